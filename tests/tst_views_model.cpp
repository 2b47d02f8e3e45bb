// Logic of the drive status views without windows: traffic light, first alarm,
// the alarm and status polls with their caches, the bit editor's word and titles,
// the motor state dial and refresh, what the drive's display shows.
#include "FirmwareCatalogue.h"
#include "ScriptedPersonService.h"
#include "ScriptedTransport.h"
#include "app/AppState.h"
#include "app/DriveIdentity.h"
#include "link/DriveLink.h"
#include "link/FrameCodec.h"
#include "params/Catalogue.h"
#include "views/BitEditorModel.h"
#include "views/DriveDisplay.h"
#include "views/MotorStateModel.h"
#include "views/StatusWords.h"

#include <QTemporaryDir>
#include <QTest>
#include <map>

namespace
{
constexpr int Missing = -1; // a parameter the drive does not answer / no cached word

// A drive answering reads from a table; a parameter missing from it gets no reply.
struct FakeDriveWorld
{
    // Each world gets its own temporary folder, so the application state set up by InitApplication
    // starts empty and nothing carries over between rows.
    QTemporaryDir folder;
    AppState state;
    ScriptedPersonService person;
    ScriptedTransport transport;
    // Members are built in declaration order, so the link can only be built here, after the state,
    // person service and transport it is given; the identity follower comes after the link because
    // it uses it.
    DriveLink link{LinkStateOf(state), transport, person};
    IdentityFollower identity{state, link};
    // Parameter number to the value the fake drive replies with; a parameter with no entry gets no
    // reply at all, so its read fails.
    std::map<int, int> values;

    // Marks the transport open and the session usable and online, so polls really send frames
    // unless a row turns one of these flags off.
    FakeDriveWorld()
    {
        InitApplication(state, folder.path());
        LoadFirmwareCatalogue(state, 2020);
        transport.opened = true;
        state.session.PortUsable = true;
        state.session.DriveOnline = true;
        // A read request is exactly six bytes with 'R' at index 2; its parameter is the byte at
        // index 3 minus 48 ('0'), the same encoding readsOf builds. The reply reuses bytes 1 to 3
        // of the request plus the value's hex field and arrives with a delay of 500.
        transport.onWrite = [this](const QByteArray &frame) {
            if (frame.size() == 6 && frame[2] == 'R') {
                const auto found = values.find(quint8(frame[3]) - 48);
                if (found != values.end())
                    transport.arrive(BuildFrame(frame.mid(1, 3) + HexField(found->second)), 500);
            }
        };
    }

    // Passing Missing removes the entry instead of storing -1, so the drive stops answering that
    // parameter.
    void answer(int parameter, int value)
    {
        if (value == Missing)
            values.erase(parameter);
        else
            values[parameter] = value;
    }
    // Counts how many times the exact read frame for this parameter at address '1' appears among
    // the written frames, so a row can check that a poll read a word once or not at all.
    int readsOf(int parameter) const
    {
        return int(transport.written.count(BuildFrame(QByteArray("1R") + char(48 + parameter))));
    }
};

// Turns a table value into the cache's form: Missing becomes an empty cache, and anything else is
// cut to 16 bits, so -32768 is stored as 0x8000.
std::optional<quint16> CacheFrom(int value)
{
    return value == Missing ? std::nullopt : std::optional<quint16>(quint16(value));
}
}

// ReadResult must be registered as a metatype before it can be a QTest data column.
Q_DECLARE_METATYPE(ReadResult)

class ViewsModel : public QObject
{
    Q_OBJECT
private slots:
    void chooseAlarmLight_data();
    void chooseAlarmLight();
    void firstAlarm_data();
    void firstAlarm();
    void alarmPoll_data();
    void alarmPoll();
    void statusPoll_data();
    void statusPoll();
    void driveDisplay_data();
    void driveDisplay();
    void wordFromBits_data();
    void wordFromBits();
    void bitEditorTexts_data();
    void bitEditorTexts();
    void dialPointer_data();
    void dialPointer();
    void motorStatePoll();
};

// The expected light follows these rows: an offline or failed alarm read, or any alarm bit set,
// gives Red. With no alarm, bit 2 (0x0004) of the io word decides between Green and Orange, and an
// unreadable io word gives no light at all.
void ViewsModel::chooseAlarmLight_data()
{
    QTest::addColumn<ReadResult>("alarms");
    QTest::addColumn<ReadResult>("io");
    QTest::addColumn<int>("light"); // Missing: leave the light alone

    // Only bit 2 matters for "enabled"; the row with value 4 and the row with 0x000C elsewhere
    // both count as enabled.
    const ReadResult enabled = ReadResult::value(0x0004);
    QTest::newRow("offline") << ReadResult::offline() << enabled << int(AlarmLight::Red);
    QTest::newRow("alarm word unreadable") << ReadResult::error() << enabled << int(AlarmLight::Red);
    QTest::newRow("alarm, enabled") << ReadResult::value(0x0008) << enabled << int(AlarmLight::Red);
    // -32768 is bit 15 alone in a signed 16-bit word, so a negative word must still be taken as an
    // alarm.
    QTest::newRow("alarm bit 15 (negative word)") << ReadResult::value(-32768) << enabled << int(AlarmLight::Red);
    QTest::newRow("no alarm, enabled") << ReadResult::value(0) << enabled << int(AlarmLight::Green);
    QTest::newRow("no alarm, only enable bit") << ReadResult::value(0) << ReadResult::value(4) << int(AlarmLight::Green);
    // 0x0009 sets bits 0 and 3 but not bit 2, so the drive counts as not enabled.
    QTest::newRow("no alarm, not enabled") << ReadResult::value(0) << ReadResult::value(0x0009) << int(AlarmLight::Orange);
    // -5 in two's complement is every bit except bit 2, so the light is Orange even though the
    // word is far from zero.
    QTest::newRow("no alarm, every bit but enable") << ReadResult::value(0) << ReadResult::value(-5) << int(AlarmLight::Orange);
    // Missing here means ChooseAlarmLight returns an empty optional, which tells the caller to
    // leave the light as it is.
    QTest::newRow("no alarm, enable word unreadable") << ReadResult::value(0) << ReadResult::error() << Missing;
}

void ViewsModel::chooseAlarmLight()
{
    QFETCH(ReadResult, alarms);
    QFETCH(ReadResult, io);
    QFETCH(int, light);
    const std::optional<AlarmLight> chosen = ChooseAlarmLight(alarms, io);
    // An empty optional is mapped to Missing so that one integer column can hold both outcomes.
    QCOMPARE(chosen ? int(*chosen) : Missing, light);
}

void ViewsModel::firstAlarm_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<bool>("alarm");
    QTest::addColumn<QString>("caption");

    // Captions start with a space; the no-alarm caption comes from FirstAlarmCaption itself, not
    // from the catalogue.
    QTest::newRow("none") << 0 << false << " No alarm detected";
    // 0x0208 sets bits 3 and 9, and the lowest set bit wins, so bit 3's label is shown and not bit
    // 9's.
    QTest::newRow("bits 3 and 9: the lower one") << 0x0208 << true << " low three";
    QTest::newRow("bit 15 alone") << 0x8000 << true << " top";
    // With 0xFFFF every bit is set, so bit 0 wins.
    QTest::newRow("every bit: bit 0") << 0xFFFF << true << " first";
    // 0x0400 is bit 10, which has no Alarms label; the caption is the space alone, and it is still
    // an alarm.
    QTest::newRow("bit without a name") << 0x0400 << true << " ";
}

void ViewsModel::firstAlarm()
{
    QFETCH(int, word);
    QFETCH(bool, alarm);
    QFETCH(QString, caption);
    ParameterCatalogue catalogue;
    catalogue.bits().setLabel(ViewParameter::Alarms, 0, QStringLiteral("first"));
    catalogue.bits().setLabel(ViewParameter::Alarms, 3, QStringLiteral("low three"));
    catalogue.bits().setLabel(ViewParameter::Alarms, 9, QStringLiteral("nine"));
    catalogue.bits().setLabel(ViewParameter::Alarms, 15, QStringLiteral("top"));
    // A Status label on bit 10 must not be picked up for the Alarms word, which is what makes the
    // " " row meaningful.
    catalogue.bits().setLabel(ViewParameter::Status, 10, QStringLiteral("not an alarm"));

    const FirstAlarm first = FirstAlarmOf(catalogue, word);
    QCOMPARE(first.alarm, alarm);
    QCOMPARE(FirstAlarmCaption(first), caption);
}

void ViewsModel::alarmPoll_data()
{
    QTest::addColumn<bool>("download");
    QTest::addColumn<bool>("online");
    QTest::addColumn<int>("alarmWord");
    QTest::addColumn<int>("ioWord");
    QTest::addColumn<int>("cacheBefore");
    QTest::addColumn<int>("enableBefore");
    QTest::addColumn<AlarmPoll::Outcome>("outcome");
    QTest::addColumn<int>("light");
    QTest::addColumn<int>("cacheAfter");
    QTest::addColumn<int>("enableAfter");
    // The last two columns count the read frames sent for the alarm word and the io word, to show
    // which reads a poll skips.
    QTest::addColumn<int>("alarmReads");
    QTest::addColumn<int>("ioReads");

    using O = AlarmPoll::Outcome;
    const int red = int(AlarmLight::Red), green = int(AlarmLight::Green), orange = int(AlarmLight::Orange);
    // No cache yet, and io 0x000C has bit 2, so the poll gives Changed and Green, and
    // LastEnableState becomes 4 from 0.
    QTest::newRow("no alarm, enabled") << false << true << 0 << 0x000C << Missing << 0
                                       << O::Changed << green << 0 << 4 << 1 << 1;
    // io 0x0009 lacks bit 2, so the light is Orange and LastEnableState drops from 4 to 0.
    QTest::newRow("no alarm, not enabled") << false << true << 0 << 0x0009 << Missing << 4
                                           << O::Changed << orange << 0 << 0 << 1 << 1;
    // An alarm word is enough for Red, so the io word is never read (0 io reads) and
    // LastEnableState keeps its 4.
    QTest::newRow("alarm: enable word not read") << false << true << 0x0208 << 0x0000 << Missing << 4
                                                 << O::Changed << red << 0x0208 << 4 << 1 << 0;
    // The alarm word equals the cache (Unchanged), but the io word is still read and the light is
    // still chosen.
    QTest::newRow("same word: light evaluated again") << false << true << 0 << 0x0004 << 0 << 0
                                                      << O::Unchanged << green << 0 << 4 << 1 << 1;
    // The same alarm word with an alarm set gives Red without reading io.
    QTest::newRow("same alarm word") << false << true << 0x8000 << Missing << 0x8000 << 0
                                     << O::Unchanged << red << 0x8000 << 0 << 1 << 0;
    // The io read fails: the outcome is Kept, no light is chosen, and both the cache of 7 and
    // LastEnableState stay as they were, even though the alarm word read 0.
    QTest::newRow("enable word unreadable: nothing changes") << false << true << 0 << Missing << 7 << 4
                                                              << O::Kept << Missing << 7 << 4 << 1 << 1;
    // A failed alarm read is treated like offline: the light is Red, the cache is emptied and io
    // is not read.
    QTest::newRow("alarm word unreadable") << false << true << Missing << 0x0004 << 5 << 4
                                           << O::Offline << red << Missing << 4 << 1 << 0;
    // Offline sends nothing at all but still empties the cache and gives Red.
    QTest::newRow("offline: nothing sent") << false << false << 0 << 0x0004 << 5 << 4
                                           << O::Offline << red << Missing << 4 << 0 << 0;
    // During a download nothing is sent, no light is chosen, and the cache and enable state are
    // left untouched.
    QTest::newRow("download running") << true << true << 0 << 0x0004 << 5 << 4
                                      << O::Skipped << Missing << 5 << 4 << 0 << 0;
}

void ViewsModel::alarmPoll()
{
    QFETCH(bool, download);
    QFETCH(bool, online);
    QFETCH(int, alarmWord);
    QFETCH(int, ioWord);
    QFETCH(int, cacheBefore);
    QFETCH(int, enableBefore);
    QFETCH(AlarmPoll::Outcome, outcome);
    QFETCH(int, light);
    QFETCH(int, cacheAfter);
    QFETCH(int, enableAfter);
    QFETCH(int, alarmReads);
    QFETCH(int, ioReads);

    FakeDriveWorld w;
    w.answer(ViewParameter::Alarms, alarmWord);
    w.answer(ViewParameter::IoOut, ioWord);
    w.state.flags.DownloadInProgress = download;
    w.state.session.DriveOnline = online;
    w.state.flags.LastEnableState = enableBefore;
    // Seeds the alarm cache that PollAlarms compares the fresh word against to decide Changed or
    // Unchanged.
    ViewState(w.state).alarmWord = CacheFrom(cacheBefore);

    const AlarmPoll poll = PollAlarms(w.state, w.link);
    QCOMPARE(poll.outcome, outcome);
    QCOMPARE(poll.light ? int(*poll.light) : Missing, light);
    QCOMPARE(ViewState(w.state).alarmWord, CacheFrom(cacheAfter));
    QCOMPARE(w.state.flags.LastEnableState, enableAfter);
    QCOMPARE(w.readsOf(ViewParameter::Alarms), alarmReads);
    QCOMPARE(w.readsOf(ViewParameter::IoOut), ioReads);
    // poll.word is only checked for Changed rows, the only ones where the test expects it to hold
    // the word just read.
    if (outcome == AlarmPoll::Outcome::Changed)
        QCOMPARE(int(poll.word), alarmWord);
}

void ViewsModel::driveDisplay_data()
{
    QTest::addColumn<bool>("download");
    QTest::addColumn<bool>("online");
    QTest::addColumn<int>("alarmWord");
    QTest::addColumn<int>("ioWord");
    QTest::addColumn<int>("cacheBefore");
    QTest::addColumn<int>("state"); // Missing: the display is left as it is
    QTest::addColumn<QString>("text");

    // In the state column, Missing means ChooseDriveDisplay returns nothing and the display is
    // left alone.
    const int dark = int(DriveDisplay::State::Dark), ready = int(DriveDisplay::State::Ready),
              alarm = int(DriveDisplay::State::Alarm);
    // Codes from the firmware's alarm labels ("4 - Internal Over temperature", ...).
    QTest::newRow("offline: dark") << false << false << 0 << 0x0004 << Missing << dark << "";
    // A cached alarm word does not matter once the drive is offline: the display still goes dark
    // with no text.
    QTest::newRow("offline with a cached alarm: dark") << false << false << 0x0008 << 0x0004 << 0x0008 << dark << "";
    QTest::newRow("alarm word unreadable: dark") << false << true << Missing << 0x0004 << 0 << dark << "";
    QTest::newRow("no alarm, enabled") << false << true << 0 << 0x0004 << Missing << ready << "rdy";
    QTest::newRow("no alarm, not enabled") << false << true << 0 << 0x0000 << Missing << ready << "rdy";
    // An unreadable io word (a Kept poll) still gives the ready display, because the display looks
    // only at the alarm word.
    QTest::newRow("no alarm, enable word unreadable") << false << true << 0 << Missing << 0 << ready << "rdy";
    QTest::newRow("no alarm, same word") << false << true << 0 << 0x0004 << 0 << ready << "rdy";
    QTest::newRow("bit 0: voltage") << false << true << 0x0001 << Missing << Missing << alarm << "7";
    QTest::newRow("bit 2: earth fault") << false << true << 0x0004 << Missing << Missing << alarm << "d";
    QTest::newRow("bit 3: over temperature") << false << true << 0x0008 << Missing << Missing << alarm << "4";
    QTest::newRow("bits 3 and 9: the lower one") << false << true << 0x0208 << Missing << Missing << alarm << "4";
    QTest::newRow("bit 9 alone") << false << true << 0x0200 << Missing << Missing << alarm << "h";
    // Bit 15 read back as a negative word still selects bit 15's code.
    QTest::newRow("bit 15 (negative word)") << false << true << -32768 << Missing << Missing << alarm << "E";
    QTest::newRow("same alarm word stays shown") << false << true << 0x8000 << Missing << 0x8000 << alarm << "E";
    // Bit 11's label is cleared below, so an unlabelled alarm bit shows "-" rather than going back
    // to ready.
    QTest::newRow("bit without a label: still an alarm") << false << true << 0x0800 << Missing << Missing << alarm << "-";
    QTest::newRow("download running: left alone") << true << true << 0x0008 << 0x0004 << Missing << Missing << "";
}

void ViewsModel::driveDisplay()
{
    QFETCH(bool, download);
    QFETCH(bool, online);
    QFETCH(int, alarmWord);
    QFETCH(int, ioWord);
    QFETCH(int, cacheBefore);
    QFETCH(int, state);
    QFETCH(QString, text);

    FakeDriveWorld w;
    // Clears the alarm label of bit 11 in the loaded firmware catalogue, which the unlabelled-bit
    // row relies on.
    w.state.catalogue.bits().setLabel(ViewParameter::Alarms, 11, QString());
    w.answer(ViewParameter::Alarms, alarmWord);
    w.answer(ViewParameter::IoOut, ioWord);
    w.state.flags.DownloadInProgress = download;
    w.state.session.DriveOnline = online;
    ViewState(w.state).alarmWord = CacheFrom(cacheBefore);

    const AlarmPoll poll = PollAlarms(w.state, w.link);
    // The online flag is passed in on its own, next to the poll; the download row shows that a
    // Skipped poll gives no display.
    const std::optional<DriveDisplay> display = ChooseDriveDisplay(online, poll, w.state.catalogue);
    QCOMPARE(display ? int(display->state) : Missing, state);
    if (display)
        QCOMPARE(display->text, text);
}

void ViewsModel::statusPoll_data()
{
    QTest::addColumn<bool>("download");
    QTest::addColumn<bool>("online");
    QTest::addColumn<int>("statusWord");
    QTest::addColumn<int>("cacheBefore");
    QTest::addColumn<StatusPoll::Outcome>("outcome");
    QTest::addColumn<int>("cacheAfter");
    QTest::addColumn<int>("reads");

    using O = StatusPoll::Outcome;
    // A first read with an empty cache counts as Changed and stores the word.
    QTest::newRow("new word") << false << true << 0x8200 << Missing << O::Changed << 0x8200 << 1;
    QTest::newRow("changed word") << false << true << 0x0200 << 0x8200 << O::Changed << 0x0200 << 1;
    QTest::newRow("same word") << false << true << 0x8200 << 0x8200 << O::Unchanged << 0x8200 << 1;
    // A failed read gives Offline and empties the cache, so the next good read is drawn again.
    QTest::newRow("unreadable") << false << true << Missing << 0x8200 << O::Offline << Missing << 1;
    // Offline sends no read and also empties the cache.
    QTest::newRow("offline") << false << false << 0x8200 << 0x8200 << O::Offline << Missing << 0;
    // During a download the cache keeps its old 0x0001 and nothing is read.
    QTest::newRow("download running") << true << true << 0x8200 << 0x0001 << O::Skipped << 0x0001 << 0;
}

void ViewsModel::statusPoll()
{
    QFETCH(bool, download);
    QFETCH(bool, online);
    QFETCH(int, statusWord);
    QFETCH(int, cacheBefore);
    QFETCH(StatusPoll::Outcome, outcome);
    QFETCH(int, cacheAfter);
    QFETCH(int, reads);

    FakeDriveWorld w;
    w.answer(ViewParameter::Status, statusWord);
    w.state.flags.DownloadInProgress = download;
    w.state.session.DriveOnline = online;
    // Seeds the status cache that decides between Changed and Unchanged.
    ViewState(w.state).statusWord = CacheFrom(cacheBefore);

    const StatusPoll poll = PollStatus(w.state, w.link);
    QCOMPARE(poll.outcome, outcome);
    QCOMPARE(ViewState(w.state).statusWord, CacheFrom(cacheAfter));
    QCOMPARE(w.readsOf(ViewParameter::Status), reads);
    // The alarm cache is the alarm poll's business.
    QVERIFY(!ViewState(w.state).alarmWord);
}

void ViewsModel::wordFromBits_data()
{
    QTest::addColumn<QList<int>>("setBits");
    QTest::addColumn<int>("word");

    // Bits 0 and 15 make 0x8001, which as a signed 16-bit word is -32767; WordFromBitTexts returns
    // it signed.
    QTest::newRow("bits 0 and 15") << QList<int>{0, 15} << -32767;
    QTest::newRow("none") << QList<int>{} << 0;
    QTest::newRow("bit 15 alone") << QList<int>{15} << -32768;
    // Bits 0 to 14 make 0x7FFF, the largest positive word.
    QTest::newRow("bits 0..14") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14} << 32767;
    QTest::newRow("all") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15} << -1;
    // 4 + 512 = 516.
    QTest::newRow("bits 2 and 9") << QList<int>{2, 9} << 516;
}

void ViewsModel::wordFromBits()
{
    QFETCH(QList<int>, setBits);
    QFETCH(int, word);
    // Boxes that are not "1" (cleared or empty) count as 0.
    QStringList texts(16, QStringLiteral("0"));
    // Box 7 is emptied to check that an empty box counts as 0; rows that set bit 7 overwrite it
    // with "1" in the loop below.
    texts[7] = QString();
    for (int bit : setBits)
        texts[bit] = QStringLiteral("1");
    QCOMPARE(WordFromBitTexts(texts), word);
}

void ViewsModel::bitEditorTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("rowName");

    // The title joins "P", the number, two spaces and the name; the row name is the bit's label
    // when one is set.
    QTest::newRow("named") << "End limit switches" << "End switch 2" << "P24  End limit switches" << "End switch 2";
    // A four-character name is still long enough for the "P24" form, and an empty label falls back
    // to "bit 5".
    QTest::newRow("four characters") << "abcd" << "" << "P24  abcd" << "bit 5";
    // With three characters or fewer the title falls back to "Parameter 24", while a label set on
    // the bit is still used as the row name.
    QTest::newRow("three characters") << "abc" << "x" << "Parameter 24" << "x";
    QTest::newRow("no name") << "" << "" << "Parameter 24" << "bit 5";
}

void ViewsModel::bitEditorTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, label);
    QFETCH(QString, title);
    QFETCH(QString, rowName);
    ParameterCatalogue catalogue;
    catalogue.setName(24, name);
    catalogue.bits().setLabel(24, 5, label);
    QCOMPARE(BitEditorTitle(catalogue, 24), title);
    QCOMPARE(BitEditorRowName(catalogue, 24, 5), rowName);
}

void ViewsModel::dialPointer_data()
{
    QTest::addColumn<QString>("resolver");
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");

    // Dial width 100: the pointer is 25 long, 0 up, growing counter-clockwise.
    QTest::newRow("0 DEG: up") << "0 DEG" << 0.0 << -25.0;
    QTest::newRow("90 DEG: left") << "90.0 DEG" << -25.0 << 0.0;
    QTest::newRow("180 DEG: down") << "180 DEG" << 0.0 << 25.0;
    QTest::newRow("-90 DEG: right") << "-90 DEG" << 25.0 << 0.0;
    // 45 degrees counter-clockwise from up gives -25·sin45 and -25·cos45, both about -17.678.
    QTest::newRow("45 DEG") << "45.0 DEG" << -17.678 << -17.678;
    // Text without a number counts as 0 degrees, so the pointer points up.
    QTest::newRow("no number: up") << "Offline" << 0.0 << -25.0;
}

void ViewsModel::dialPointer()
{
    QFETCH(QString, resolver);
    QFETCH(double, dx);
    QFETCH(double, dy);
    const QPointF end = DialPointerOffset(resolver, 100.0);
    // 3.1415 for pi leaves the pointer a hair off the exact angle.
    QVERIFY2(qAbs(end.x() - dx) < 0.01 && qAbs(end.y() - dy) < 0.01,
             qPrintable(QStringLiteral("%1, %2").arg(end.x()).arg(end.y())));
}

void ViewsModel::motorStatePoll()
{
    FakeDriveWorld w;
    // Turns, speed and resolver position are all answered, so the list read succeeds.
    w.answer(MotorStateParameter::Turns, 12);
    w.answer(MotorStateParameter::Speed, 1000);
    w.answer(MotorStateParameter::ResolverPosition, 16384);

    std::optional<MotorStateTexts> texts = PollMotorState(w.state, w.link);
    QVERIFY(texts);
    QCOMPARE(texts->turns, QStringLiteral("12 rev"));
    // The test expects a raw speed of 1000 to read as "925 RPM", so PollMotorState converts the
    // value rather than printing it as read.
    QCOMPARE(texts->speed, QStringLiteral("925 RPM"));
    QCOMPARE(texts->resolver, QStringLiteral("90.0 DEG"));
    QVERIFY(!texts->offline);

    // A failed list read changes nothing.
    w.answer(MotorStateParameter::Speed, Missing);
    // With Speed unanswered the whole poll returns nothing instead of partial texts.
    QVERIFY(!PollMotorState(w.state, w.link));

    w.state.flags.DownloadInProgress = true;
    // Counts the frames written before the poll, to prove that a download blocks every read.
    const int before = int(w.transport.written.size());
    QVERIFY(!PollMotorState(w.state, w.link));
    QCOMPARE(int(w.transport.written.size()), before);

    w.state.flags.DownloadInProgress = false;
    w.state.session.DriveOnline = false;
    // Offline is not a failure: the poll returns texts marked offline, with "Offline" in every
    // field, so the view can show them.
    texts = PollMotorState(w.state, w.link);
    QVERIFY(texts);
    QVERIFY(texts->offline);
    QCOMPARE(QStringList({texts->turns, texts->speed, texts->resolver}),
             QStringList({"Offline", "Offline", "Offline"}));
}

// Runs the test class without a GUI application, since nothing here opens a window.
QTEST_GUILESS_MAIN(ViewsModel)
#include "tst_views_model.moc"
