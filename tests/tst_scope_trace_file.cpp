// Two-channel trace files: the file's exact text, store/recall round trips, the
// units sign of inverted channels, bit channels, comparison recall, absent-key
// markers, VALUES parsing and files that are damaged or no trace files at all.
#include "FileBytes.h"
#include "ScriptedPersonService.h"
#include "app/AppState.h"
#include "app/DriveIdentity.h"
#include "core/Profile.h"
#include "params/ValueFormat.h"
#include "scope/ScopeSettings.h"
#include "scope/TraceFile.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace
{
// A scope without a window: state, settings, traces and measurement information.
struct World
{
    // Each World gets its own temporary folder, so files written by one test never reach another
    // and are removed with the World.
    QTemporaryDir folder;
    AppState state;
    std::unique_ptr<ScopeSettings> settings;
    TraceStore traces;
    MeasurementInfo info;
    // Answers file dialogs from its fileAnswers queue in order and records each dialog request and
    // each message shown, for the checks below.
    ScriptedPersonService person;

    // The state is set up in the temporary folder and the catalogue reset before number 68 gets
    // its unit and scale; the ScopeSettings is made last because it is built from that state.
    World()
    {
        InitApplication(state, folder.path());
        ResetCatalogue(state);
        // Speed in whole rpm: one division at shift 0 is 8192 rpm.
        state.catalogue.setUnit(68, QStringLiteral("rpm"));
        state.catalogue.setScale(68, Scale::real(1.0));
        settings = std::make_unique<ScopeSettings>(state);
    }

    // Joins a bare file name onto the temporary folder; the file itself is not created.
    QString path(const QString &name) const { return QDir(folder.path()).filePath(name); }

    // Selects a list entry by its number, not its position, so the tests do not depend on the
    // list's order.
    void chooseListItem(int channel, int number)
    {
        const int index = int(settings->listNumbers().indexOf(number));
        // On failure QVERIFY records the failure and returns from this helper only; the test is
        // still marked as failed.
        QVERIFY(index >= 0);
        settings->channelListItemChosen(channel, index);
    }

    // Fills every sample of every trace with a pattern that differs by trace and by seed, so a
    // trace copied into the wrong slot shows up; for trace 0, sample 0 and seed 17 the value is 17
    // - 128 = -111.
    void fillTraces(int seed)
    {
        for (int t = 0; t < TraceStore::TraceCount; ++t)
            for (int i = 0; i < TraceStore::SampleCount; ++i)
                traces.setSample(t, i, qint16(((i * (t + 3) + seed) % 256) - 128));
    }
};

// Everything a recall may change, for before/after comparisons.
struct Snapshot
{
    ScopeChannel channel1, channel2;
    QString timeBase, level, position;
    bool triggerOn, positiveEdge, saturation;
    int triggerChannel;

    // Each value is read through the settings' getters when the Snapshot is made; later changes to
    // the settings do not reach it.
    explicit Snapshot(const ScopeSettings &s)
        : channel1(s.channel(1)), channel2(s.channel(2)), timeBase(s.timeBaseText()), level(s.triggerLevelText()),
          position(s.triggerPositionText()), triggerOn(s.triggerOn()), positiveEdge(s.positiveEdge()),
          saturation(s.valuesSaturation()), triggerChannel(s.triggerChannel())
    {
    }
    // The defaulted comparison checks every field, so two snapshots are equal only when both
    // channels and all trigger, time base and saturation values match.
    friend bool operator==(const Snapshot &, const Snapshot &) = default;
};

// Builds count consecutive numbers from first, joined by commas with no blanks: joined(1, 3) gives
// "1,2,3", and a count of 0 gives an empty string.
QString joined(int first, int count)
{
    QStringList items;
    for (int i = 0; i < count; ++i)
        items << QString::number(first + i);
    return items.join(u',');
}

// Both VALUES keys, so that a recall goes past its first check.
QByteArray valuesSections(const QString &values1 = QStringLiteral("1,2,3"), const QString &values2 = QStringLiteral("4,5,6"))
{
    // The two channel sections hold only VALUES keys, with CRLF line ends and no blank lines; the
    // texts are converted to Latin-1.
    return "[CHANNEL1]\r\nVALUES=" + values1.toLatin1() + "\r\n[CHANNEL2]\r\nVALUES=" + values2.toLatin1() + "\r\n";
}
} // namespace

class TraceFileTest : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs each private slot as a test in declaration order; a slot whose name ends in _data
    // supplies the rows for the slot of the same name without it.
    void storeWritesTheKeysInOrder();
    void roundTripRestoresTracesSettingsAndDrive();
    void invertedChannelStoresTheDriveSign_data();
    void invertedChannelStoresTheDriveSign();
    void invertedChannelRoundTripThroughTheDialogs();
    void bitChannelRoundTrip();
    void parseTraceValues_data();
    void parseTraceValues();
    void comparisonRecallChangesNothingElse();
    void absentMarkersKeepTheCurrentValue_data();
    void absentMarkersKeepTheCurrentValue();
    void storingTwiceKeepsOneCopyOfEachKey();
    void driveNumbersOverOlderLines_data();
    void driveNumbersOverOlderLines();
    void extremeScaleIsLimited_data();
    void extremeScaleIsLimited();
    void badFiles_data();
    void badFiles();
    void cancelledOrRelativeChoiceDoesNothing();
    void fileFarTooLargeOrNotWrittenIsTold();
};

void TraceFileTest::storeWritesTheKeysInOrder()
{
    World w;
    w.chooseListItem(1, 68);
    // At shift 3 one division is 8192 / 8 = 1024 rpm, which the expected text shows as
    // UNIT=1024_RPM/DIV.
    w.settings->setScaleShift(1, 3);
    // The blanks around 61 do not reach the file, which writes PARAMETER=61 with no name after it,
    // unlike catalogue entry 68.
    w.settings->channelTextChanged(2, QStringLiteral(" 61 "));
    w.settings->setScaleShift(2, -2);
    w.settings->timeBaseTextChanged(QStringLiteral("1.5 ms/div"));
    w.settings->setTriggerSwitch(true);
    w.settings->selectTriggerEdge(false);
    w.settings->selectTriggerChannel(2);
    // Levels and positions are written in tenths of a division: "4.5 div" becomes
    // TRIG_THRESHOLD=45 and "-3 div" becomes TRIG_PRETRIG=-30.
    w.settings->triggerLevelTextChanged(QStringLiteral("4.5 div"));
    w.settings->triggerPositionTextChanged(QStringLiteral("-3 div"));
    w.settings->setValuesSaturation(false);
    // Trace index 1 holds channel 1 and index 0 holds channel 2: the ramp lands under CHANNEL1 and
    // the alternating 127/-128 pattern under CHANNEL2.
    for (int i = 0; i < TraceStore::SampleCount; ++i) {
        w.traces.setSample(1, i, qint16(i - 40));
        w.traces.setSample(0, i, qint16(i % 2 ? 127 : -128));
    }
    // The four numbers are written to the DRIVE section as TYPE, S/N, AXIS and FIRMWARE_VER; the
    // non-negative ones get a blank after the equals sign.
    w.info = {QStringLiteral("Friday, 13 December 2024"), QStringLiteral("09:41"), 4008, 1234, 3, -2};

    const QString file = w.path(QStringLiteral("A.SCO"));
    QVERIFY(TraceFile::Store(file, *w.settings, w.traces, w.info));

    QStringList ramp, square;
    for (int i = 0; i < TraceStore::SampleCount; ++i) {
        ramp << QString::number(i - 40);
        square << (i % 2 ? QStringLiteral("127") : QStringLiteral("-128"));
    }
    // Sections come as GENERAL, DRIVE, TRIG, CHANNEL1, CHANNEL2, every line ends in CRLF, and a
    // blank line separates sections but none follows the last; TRIG_CHOICE=-1 stands for a trigger
    // switched on with the negative edge.
    const QString expected = QStringLiteral(
        "[GENERAL]\r\nDATE=Friday, 13 December 2024\r\nTIME=09:41\r\nVALUES_SATURATION=0\r\n\r\n"
        "[DRIVE]\r\nTYPE= 4008\r\nS/N= 1234\r\nAXIS= 3\r\nFIRMWARE_VER=-2\r\n\r\n"
        "[TRIG]\r\nTIME_SCALE=1.5\r\nTRIG_CHOICE=-1\r\nTRIG_THRESHOLD=45\r\nTRIG_PRETRIG=-30\r\nTRIG_CHANNEL=2\r\n\r\n"
        "[CHANNEL1]\r\nPARAMETER=68:Instant speed\r\nSCALE=3\r\nUNIT=1024_RPM/DIV\r\nVALUES=%1\r\n\r\n"
        "[CHANNEL2]\r\nPARAMETER=61\r\nSCALE=-2\r\nUNIT=%3\r\nVALUES=%2\r\n")
                                 .arg(ramp.join(u','), square.join(u','),
                                      ToUpperUnderscore(w.settings->unitText(2)));
    // The whole file is read back as Latin-1 and compared at once, so any extra, missing or
    // reordered byte is caught.
    QCOMPARE(QString::fromLatin1(ReadBytes(file)), expected);
}

void TraceFileTest::roundTripRestoresTracesSettingsAndDrive()
{
    World source;
    source.chooseListItem(1, 182);
    source.settings->setScaleShift(1, 5);
    source.settings->channelTextChanged(2, QStringLiteral("61"));
    source.settings->setScaleShift(2, -7);
    source.settings->timeBaseTextChanged(QStringLiteral("4096 ms/div"));
    source.settings->setTriggerSwitch(true);
    source.settings->selectTriggerEdge(false);
    source.settings->selectTriggerChannel(2);
    source.settings->triggerLevelTextChanged(QStringLiteral("6.5 div"));
    // The position -12.5 div is stored as -125 tenths and must come back exactly through the
    // snapshot comparison below.
    source.settings->triggerPositionTextChanged(QStringLiteral("-12.5 div"));
    source.settings->setValuesSaturation(false);
    source.fillTraces(17);
    source.info = {QStringLiteral("Monday, 2 June 2025"), QStringLiteral("17:05"), 3010, 777, 15, 2020};
    const QString file = source.path(QStringLiteral("trip.SCO"));
    QVERIFY(TraceFile::Store(file, *source.settings, source.traces, source.info));

    World target;
    // The target's traces use another seed, so a trace the recall leaves alone can be told from
    // one it overwrote.
    target.fillTraces(99);
    const TraceStore before = target.traces;
    // A recall without comparison writes the file's channels 1 and 2 into traces 1 and 0 and
    // leaves traces 2 and 3 as they were.
    QCOMPARE(TraceFile::Recall(file, false, *target.settings, target.traces, target.info),
             TraceFile::RecallOutcome::Recalled);

    QCOMPARE(target.traces.trace(0), source.traces.trace(0));
    QCOMPARE(target.traces.trace(1), source.traces.trace(1));
    QCOMPARE(target.traces.trace(2), before.trace(2));
    QCOMPARE(target.traces.trace(3), before.trace(3));
    QCOMPARE(target.info, source.info);

    // The units box shows the stored form of the units text.
    QCOMPARE(target.settings->unitText(1), ToUpperUnderscore(source.settings->unitText(1)));
    QCOMPARE(target.settings->unitText(2), ToUpperUnderscore(source.settings->unitText(2)));
    // Copying the source's unit texts into the target removes the one known difference, the stored
    // upper-case form, before all other settings are compared.
    target.settings->setUnitText(1, source.settings->unitText(1));
    target.settings->setUnitText(2, source.settings->unitText(2));
    QCOMPARE(Snapshot(*target.settings), Snapshot(*source.settings));
    // A normal recall marks the settings as changed.
    QVERIFY(target.settings->settingsChanged());
}

void TraceFileTest::invertedChannelStoresTheDriveSign_data()
{
    QTest::addColumn<QString>("unitText");
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<QString>("stored");
    // The inverted flag flips the written sign, "-8192 rpm/div" becoming 8192 and "1024 RPM/div"
    // becoming -1024; in every row the text is also trimmed, upper-cased and has its blanks turned
    // into underscores.
    QTest::newRow("inverted negative") << "-8192 rpm/div" << true << "8192_RPM/DIV";
    QTest::newRow("inverted positive") << "1024 RPM/div" << true << "-1024_RPM/DIV";
    QTest::newRow("not inverted") << " 32 rpm/div " << false << "32_RPM/DIV";
    QTest::newRow("bit display") << "Bit 12 (1/div)" << false << "BIT_12_(1/DIV)";
}

void TraceFileTest::invertedChannelStoresTheDriveSign()
{
    QFETCH(QString, unitText);
    QFETCH(bool, inverted);
    QFETCH(QString, stored);
    QCOMPARE(TraceFile::StoredUnitText(unitText, inverted), stored);
}

void TraceFileTest::invertedChannelRoundTripThroughTheDialogs()
{
    World w;
    // Pointing the scope folder at the temporary folder makes it the save dialog's initial folder,
    // as checked below.
    w.state.settings.ScopeFolder = w.folder.path();
    w.chooseListItem(1, 68);
    // Inverting channel 1 at shift 0 shows the unit with a minus sign, as the next check confirms.
    w.settings->setInverted(1, true);
    QCOMPARE(w.settings->unitText(1), QStringLiteral("-8192 rpm/div"));

    // The answer uses native separators, as a file dialog would return it; the file is read back
    // below through the plain path.
    const QString file = QDir::toNativeSeparators(w.path(QStringLiteral("INV.SCO")));
    w.person.fileAnswers.enqueue(file);
    QVERIFY(TraceFile::StoreTraces(w.state.settings, w.person, *w.settings, w.traces, w.info));
    // The file holds 8192 without the minus because the channel was inverted when stored.
    QVERIFY(ReadBytes(w.path(QStringLiteral("INV.SCO"))).contains("\r\nUNIT=8192_RPM/DIV\r\n"));

    const PersonService::FileDialogRequest &save = w.person.fileRequests.at(0);
    QCOMPARE(save.title, QStringLiteral("Save scope in a file"));
    QCOMPARE(save.filter, QStringLiteral("Scope files(*.SCO)|*.SCO|All files(*.*)|*.*"));
    QCOMPARE(save.defaultExtension, QStringLiteral("SCO"));
    QCOMPARE(save.initialFolder, w.folder.path());
    QCOMPARE(save.initialName, QString());
    QVERIFY(save.overwritePrompt);
    // After a store the chosen file's name and folder are kept in the application settings; the
    // folder is compared with forward slashes.
    QCOMPARE(w.state.settings.ScopeFileTitle, QStringLiteral("INV.SCO"));
    QCOMPARE(QDir::fromNativeSeparators(w.state.settings.ScopeFolder), QDir(w.folder.path()).absolutePath());

    w.person.fileAnswers.enqueue(file);
    QCOMPARE(TraceFile::RecallTraces(w.state.settings, w.person, false, *w.settings, w.traces, w.info),
             TraceFile::RecallOutcome::Recalled);
    const PersonService::FileDialogRequest &open = w.person.fileRequests.at(1);
    QCOMPARE(open.title, QStringLiteral("Recall Scope file"));
    QVERIFY(open.mustExist);
    // The recall dialog opens on the name kept by the store.
    QCOMPARE(open.initialName, QStringLiteral("INV.SCO"));
    // A recall clears the inverted flag on both channels, so the unit text read from the file,
    // 8192_RPM/DIV, is shown as stored.
    QVERIFY(!w.settings->channel(1).inverted);
    QVERIFY(!w.settings->channel(2).inverted);
    QCOMPARE(w.settings->unitText(1), QStringLiteral("8192_RPM/DIV"));
}

void TraceFileTest::bitChannelRoundTrip()
{
    World source;
    source.chooseListItem(1, 68);
    // Choosing bit 12 replaces the unit text with the bit form checked next, which the file then
    // stores upper-cased with underscores.
    source.settings->setBitSelection(1, 12);
    QCOMPARE(source.settings->unitText(1), QStringLiteral("Bit 12 (1/div)"));
    const QString file = source.path(QStringLiteral("BIT.SCO"));
    QVERIFY(TraceFile::Store(file, *source.settings, source.traces, source.info));
    QVERIFY(ReadBytes(file).contains("\r\nUNIT=BIT_12_(1/DIV)\r\n"));

    World target;
    QCOMPARE(TraceFile::Recall(file, false, *target.settings, target.traces, target.info),
             TraceFile::RecallOutcome::Recalled);
    QCOMPARE(target.settings->channel(1).bitSelection, 12);
    QCOMPARE(target.settings->unitText(1), QStringLiteral("BIT_12_(1/DIV)"));
    // The scale bar's colours run from bit 15 downwards, so bit 12 sits at index 15 - 12 = 3.
    QCOMPARE(target.settings->scaleBarColours(1)[15 - 12], ScopeSettings::BarBitColour);
    // Channel 2 had no bit chosen in the source and comes back with a selection of -1.
    QCOMPARE(target.settings->channel(2).bitSelection, -1);
}

void TraceFileTest::parseTraceValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("filled"); // samples from index 0; the rest keep 7
    QTest::addColumn<bool>("complete");

    // Only the first 80 samples are filled, so 85 items fill samples 0..79 and an out-of-range
    // item after the 80th is never looked at.
    QList<int> ten, eighty;
    for (int i = 0; i < 80; ++i)
        eighty << i;
    for (int i = 1; i <= 10; ++i)
        ten << i;
    QTest::newRow("ten values") << joined(1, 10) << ten << true;
    QTest::newRow("85 values: the rest ignored") << joined(0, 85) << eighty << true;
    // Non-numbers, empty items and x7 read as 0; decimals round with halves to the even neighbour
    // (3.5 gives 4, 2.5 gives 2, -2.5 gives -2), 1e2 reads as 100 and blanks around 12 are
    // ignored, all still complete.
    QTest::newRow("non-numeric and empty items")
        << "abc,,-5,x7,3.5,2.5,-2.5,1e2, 12 " << QList<int>{0, 0, -5, 0, 4, 2, -2, 100, 12} << true;
    // A trailing comma adds one empty item, so "1,2," fills three samples with the third at 0;
    // empty text is one empty item and sets sample 0 to 0.
    QTest::newRow("trailing comma: one more empty item") << "1,2," << QList<int>{1, 2, 0} << true;
    QTest::newRow("empty text") << "" << QList<int>{0} << true;
    QTest::newRow("16-bit limits") << "-32768,32767" << QList<int>{-32768, 32767} << true;
    // An item outside the 16-bit range stops parsing and returns false; samples before it stay
    // written, while it and every later one keep their old value, so "5,40000,6" leaves sample 1
    // at 7.
    QTest::newRow("beyond 16 bits ends it") << "5,40000,6" << QList<int>{5} << false;
    QTest::newRow("beyond 16 bits at once") << "-32769,1" << QList<int>{} << false;
    QTest::newRow("beyond 16 bits after 80 is ignored") << joined(0, 80) + ",99999" << eighty << true;
}

void TraceFileTest::parseTraceValues()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, filled);
    QFETCH(bool, complete);

    TraceStore store;
    // Every trace starts at 7, so untouched samples of trace 2 and any write to another trace both
    // show.
    for (int t = 0; t < TraceStore::TraceCount; ++t)
        store.trace(t).fill(7);
    // The return value tells whether the text was read to its end, not whether any sample changed.
    QCOMPARE(TraceFile::ParseTraceValues(text, store, 2), complete);
    for (int i = 0; i < TraceStore::SampleCount; ++i)
        QCOMPARE(int(store.sample(2, i)), i < filled.size() ? filled[i] : 7);
    // Parsing into trace 2 must leave traces 0, 1 and 3 untouched.
    for (int t : {0, 1, 3})
        QVERIFY(std::all_of(store.trace(t).begin(), store.trace(t).end(), [](qint16 s) { return s == 7; }));
}

void TraceFileTest::comparisonRecallChangesNothingElse()
{
    World source;
    source.chooseListItem(1, 50);
    source.settings->setTriggerSwitch(true);
    source.settings->setValuesSaturation(false);
    source.fillTraces(3);
    source.info = {QStringLiteral("then"), QStringLiteral("10:00"), 1, 2, 3, 4};
    const QString file = source.path(QStringLiteral("CMP.SCO"));
    QVERIFY(TraceFile::Store(file, *source.settings, source.traces, source.info));

    World w;
    w.chooseListItem(1, 68);
    w.settings->setBitSelection(1, 4);
    w.settings->timeBaseTextChanged(QStringLiteral("8 ms/div"));
    w.fillTraces(50);
    w.info = {QStringLiteral("now"), QStringLiteral("11:00"), 5, 6, 7, 8};
    // Clearing the changed flag first lets the final check see whether the comparison recall sets
    // it again.
    w.settings->clearSettingsChanged();
    const Snapshot settingsBefore(*w.settings);
    const TraceStore tracesBefore = w.traces;
    const MeasurementInfo infoBefore = w.info;
    // The spy counts configure requests made during the recall; a comparison must send none.
    QSignalSpy configure(w.settings.get(), &ScopeSettings::configureRequested);

    // With comparison on, the file's channels 1 and 2 go into traces 2 and 3 and the outcome is
    // Compared instead of Recalled.
    QCOMPARE(TraceFile::Recall(file, true, *w.settings, w.traces, w.info), TraceFile::RecallOutcome::Compared);
    QCOMPARE(w.traces.trace(2), source.traces.channel(1));
    QCOMPARE(w.traces.trace(3), source.traces.channel(2));
    QCOMPARE(w.traces.trace(0), tracesBefore.trace(0));
    QCOMPARE(w.traces.trace(1), tracesBefore.trace(1));
    // Settings, measurement info and the changed flag stay as they were, although the file holds
    // another channel parameter, a trigger switched on and saturation unticked.
    QCOMPARE(Snapshot(*w.settings), settingsBefore);
    QCOMPARE(w.info, infoBefore);
    QVERIFY(!w.settings->settingsChanged());
    QCOMPARE(configure.count(), 0);
}

void TraceFileTest::absentMarkersKeepTheCurrentValue_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("expected");

    // Before the recall: position "2 div", level "3 div", negative edge, trigger off,
    // time "8 ms/div", drive type 1111, date "old", saturation not ticked.
    QTest::newRow("TRIG_PRETRIG=-100 keeps") << QByteArray("[TRIG]\r\nTRIG_PRETRIG=-100\r\n") << "position" << "2 div";
    // TRIG_PRETRIG=-100 in the row above means no value and keeps the current position, while -99
    // is a real position of -9.9 divisions in tenths.
    QTest::newRow("TRIG_PRETRIG=-99") << QByteArray("[TRIG]\r\nTRIG_PRETRIG=-99\r\n") << "position" << "-9.9 div";
    // For the level the no-value marker is -1000; a value of 45 tenths gives 4.5 div.
    QTest::newRow("TRIG_THRESHOLD=-1000 keeps") << QByteArray("[TRIG]\r\nTRIG_THRESHOLD=-1000\r\n") << "level" << "3 div";
    QTest::newRow("TRIG_THRESHOLD=45") << QByteArray("[TRIG]\r\nTRIG_THRESHOLD=45\r\n") << "level" << "4.5 div";
    // A missing TRIG_CHOICE switches the trigger on and keeps the edge; 0 switches it off and 1
    // on, both choosing the positive edge.
    QTest::newRow("TRIG_CHOICE absent: on, edge kept") << QByteArray() << "trigger" << "on -";
    QTest::newRow("TRIG_CHOICE=0: off, positive") << QByteArray("[TRIG]\r\nTRIG_CHOICE=0\r\n") << "trigger" << "off +";
    QTest::newRow("TRIG_CHOICE=1") << QByteArray("[TRIG]\r\nTRIG_CHOICE=1\r\n") << "trigger" << "on +";
    // Trigger channel 3 is not taken, and the current trigger channel 1 stays.
    QTest::newRow("TRIG_CHANNEL=3 keeps") << QByteArray("[TRIG]\r\nTRIG_CHANNEL=3\r\n") << "channel" << "1";
    // TIME_SCALE, TYPE and DATE use -1 as their no-value marker; any other value replaces the
    // current one.
    QTest::newRow("TIME_SCALE=-1 keeps") << QByteArray("[TRIG]\r\nTIME_SCALE=-1\r\n") << "time" << "8 ms/div";
    QTest::newRow("TIME_SCALE=1.5") << QByteArray("[TRIG]\r\nTIME_SCALE=1.5\r\n") << "time" << "1.5 ms/div";
    QTest::newRow("TYPE=-1 keeps") << QByteArray("[DRIVE]\r\nTYPE=-1\r\n") << "type" << "1111";
    QTest::newRow("TYPE= 4008") << QByteArray("[DRIVE]\r\nTYPE= 4008\r\n") << "type" << "4008";
    QTest::newRow("DATE=-1 keeps") << QByteArray("[GENERAL]\r\nDATE=-1\r\n") << "date" << "old";
    // Without VALUES_SATURATION the box ends ticked although it was unticked before; without SCALE
    // the shift of 4 set below stays.
    QTest::newRow("VALUES_SATURATION absent: ticked") << QByteArray() << "saturation" << "1";
    QTest::newRow("VALUES_SATURATION=0") << QByteArray("[GENERAL]\r\nVALUES_SATURATION=0\r\n") << "saturation" << "0";
    QTest::newRow("SCALE absent keeps") << QByteArray() << "scale" << "4";
}

void TraceFileTest::absentMarkersKeepTheCurrentValue()
{
    QFETCH(QByteArray, lines);
    QFETCH(QString, what);
    QFETCH(QString, expected);

    World w;
    w.settings->triggerPositionTextChanged(QStringLiteral("2 div"));
    w.settings->triggerLevelTextChanged(QStringLiteral("3 div"));
    w.settings->selectTriggerEdge(false);
    w.settings->setTriggerSwitch(false);
    w.settings->timeBaseTextChanged(QStringLiteral("8 ms/div"));
    w.settings->setValuesSaturation(false);
    w.info.driveTypeCode = 1111;
    w.info.dateText = QStringLiteral("old");
    const QString file = w.path(QStringLiteral("K.SCO"));
    // Both VALUES sections follow the tested lines so the recall gets past its check for the
    // channel values and reaches the keys under test.
    WriteBytes(file, lines + valuesSections());
    QSignalSpy configure(w.settings.get(), &ScopeSettings::configureRequested);
    // The spy starts before this shift is set, so the final check also needs setting a shift to
    // send no configure request.
    w.settings->setScaleShift(1, 4);

    QCOMPARE(TraceFile::Recall(file, false, *w.settings, w.traces, w.info), TraceFile::RecallOutcome::Recalled);
    const ScopeSettings &s = *w.settings;
    QString actual;
    // Each row names one value, turned into text so all rows end in the same comparison.
    if (what == QLatin1String("position"))
        actual = s.triggerPositionText();
    else if (what == QLatin1String("level"))
        actual = s.triggerLevelText();
    else if (what == QLatin1String("trigger"))
        actual = (s.triggerOn() ? QStringLiteral("on ") : QStringLiteral("off ")) + (s.positiveEdge() ? u'+' : u'-');
    else if (what == QLatin1String("channel"))
        actual = QString::number(s.triggerChannel());
    else if (what == QLatin1String("time"))
        actual = s.timeBaseText();
    else if (what == QLatin1String("type"))
        actual = QString::number(w.info.driveTypeCode);
    else if (what == QLatin1String("date"))
        actual = w.info.dateText;
    else if (what == QLatin1String("saturation"))
        actual = QString::number(int(s.valuesSaturation()));
    else if (what == QLatin1String("scale"))
        actual = QString::number(s.channel(1).scaleShift);
    QCOMPARE(actual, expected);
    // A new trigger level is sent to the drive at once, as when typed.
    QCOMPARE(configure.count() > 0, lines.contains("TRIG_THRESHOLD=45"));
}

void TraceFileTest::storingTwiceKeepsOneCopyOfEachKey()
{
    World w;
    w.fillTraces(5);
    w.info = {QStringLiteral("d"), QStringLiteral("t"), 4008, 12, 1, 300};
    const QString file = w.path(QStringLiteral("TWICE.SCO"));
    // Whatever else the file holds stays.
    WriteBytes(file, "[NOTES]\r\nWHO=me\r\n\r\n[TRIG]\r\nTRIG_PRETRIG=12\r\nEXTRA=keep\r\n");

    // The file already holds another section and an extra TRIG key; a store keeps both and
    // overwrites only keys it writes, such as the older TRIG_PRETRIG=12.
    QVERIFY(TraceFile::Store(file, *w.settings, w.traces, w.info));
    const QByteArray first = ReadBytes(file);
    QVERIFY(TraceFile::Store(file, *w.settings, w.traces, w.info));
    const QByteArray second = ReadBytes(file);
    // A second store over its own output leaves every byte unchanged, so no key is written twice.
    QCOMPARE(second, first);

    const QString text = QString::fromLatin1(second);
    for (const char *key : {"DATE=", "TIME=", "VALUES_SATURATION=", "TYPE=", "S/N=", "AXIS=", "FIRMWARE_VER=",
                            "TIME_SCALE=", "TRIG_CHOICE=", "TRIG_THRESHOLD=", "TRIG_PRETRIG=", "TRIG_CHANNEL=",
                            "\nPARAMETER=", "\nSCALE=", "\nUNIT=", "\nVALUES="}) {
        // Keys starting with a newline occur in both channel sections, hence twice; the newline
        // also keeps SCALE= from matching inside TIME_SCALE=.
        const int expected = QByteArray(key).startsWith('\n') ? 2 : 1;
        QCOMPARE(int(text.count(QLatin1String(key))), expected);
    }
    QVERIFY(text.contains(QLatin1String("TYPE= 4008\r\n")));
    QVERIFY(text.contains(QLatin1String("[NOTES]\r\nWHO=me\r\n")));
    QVERIFY(text.contains(QLatin1String("EXTRA=keep\r\n")));
    // The fresh settings' trigger position is written as 50 tenths, in place of the older 12.
    QVERIFY(text.contains(QLatin1String("TRIG_PRETRIG=50\r\n")));
}

// Storing over an older file writes the documented form of the drive numbers, a blank
// before a number that is not negative, whatever spacing the older line had.
void TraceFileTest::driveNumbersOverOlderLines_data()
{
    QTest::addColumn<QByteArray>("older");
    QTest::addColumn<QByteArray>("drive");

    // Every row expects this same text: a blank before each non-negative number and none before
    // -2, whatever the older line held.
    const QByteArray stored = "[DRIVE]\r\nTYPE= 4008\r\nS/N= 1234\r\nAXIS= 3\r\nFIRMWARE_VER=-2\r\n";
    QTest::newRow("no file") << QByteArray() << stored;
    QTest::newRow("same form") << stored << stored;
    QTest::newRow("negative numbers before")
        << QByteArray("[DRIVE]\r\nTYPE=-1\r\nS/N=-5\r\nAXIS=-1\r\nFIRMWARE_VER= 300\r\n") << stored;
    QTest::newRow("no blanks before") << QByteArray("[DRIVE]\r\nTYPE=1\r\nS/N=2\r\nAXIS=3\r\nFIRMWARE_VER=4\r\n")
                                      << stored;
    QTest::newRow("several blanks and a tab before")
        << QByteArray("[DRIVE]\r\nTYPE=   1\r\nS/N=\t2\r\nAXIS=  3\r\nFIRMWARE_VER=   4\r\n") << stored;
}

void TraceFileTest::driveNumbersOverOlderLines()
{
    QFETCH(QByteArray, older);
    QFETCH(QByteArray, drive);
    World w;
    w.info = {QStringLiteral("d"), QStringLiteral("t"), 4008, 1234, 3, -2};
    const QString file = w.path(QStringLiteral("OLD.SCO"));
    // The "no file" row stores into a file that does not exist yet.
    if (!older.isEmpty())
        WriteBytes(file, older);

    QVERIFY(TraceFile::Store(file, *w.settings, w.traces, w.info));
    const QByteArray bytes = ReadBytes(file);
    // On failure the file's bytes are printed as the message.
    QVERIFY2(bytes.contains(drive), bytes.constData());

    // Read back, the numbers are the stored ones.
    MeasurementInfo back;
    // A second World gives settings and traces to recall into, while the drive numbers go into a
    // fresh MeasurementInfo so only the file can supply them.
    World r;
    QCOMPARE(TraceFile::Recall(file, false, *r.settings, r.traces, back), TraceFile::RecallOutcome::Recalled);
    QCOMPARE(back.driveTypeCode, 4008);
    QCOMPARE(back.serialNumber, 1234);
    QCOMPARE(back.axis, 3);
    QCOMPARE(back.firmware, -2);
}

// A scale shift far outside what the scale bar offers is limited to a word, as the
// configuration reader does, instead of overflowing the shift arithmetic.
void TraceFileTest::extremeScaleIsLimited_data()
{
    QTest::addColumn<QByteArray>("scale");
    QTest::addColumn<int>("shift");
    // Values outside a 16-bit word are limited to its ends, -32768 and 32767; 5 passes unchanged.
    QTest::newRow("far below") << QByteArray("-99999999999") << -32768;
    QTest::newRow("int minimum") << QByteArray("-2147483648") << -32768;
    QTest::newRow("far above") << QByteArray("99999999999") << 32767;
    QTest::newRow("just beyond a word") << QByteArray("32768") << 32767;
    QTest::newRow("in range") << QByteArray("5") << 5;
}

void TraceFileTest::extremeScaleIsLimited()
{
    QFETCH(QByteArray, scale);
    QFETCH(int, shift);
    World w;
    w.chooseListItem(1, 68);
    const QString file = w.path(QStringLiteral("SCALE.SCO"));
    // Both channels get the same SCALE text and one value each, so the recall does not stop for
    // lack of traces.
    WriteBytes(file, "[CHANNEL1]\r\nSCALE=" + scale + "\r\nVALUES=1\r\n[CHANNEL2]\r\nSCALE=" + scale
                         + "\r\nVALUES=2\r\n");
    QCOMPARE(TraceFile::Recall(file, false, *w.settings, w.traces, w.info), TraceFile::RecallOutcome::Recalled);
    QCOMPARE(w.settings->channel(1).scaleShift, shift);
    QCOMPARE(w.settings->channel(2).scaleShift, shift);
    // Even at a limited shift a unit text is still produced.
    QVERIFY(!w.settings->unitText(1).isEmpty());
    // The spin buttons bring it back into the bar's range.
    w.settings->scaleSpinUp(1);
    // One press of the up button leaves the shift between -7 and 15, the scale bar's range.
    QVERIFY(w.settings->channel(1).scaleShift >= -7 && w.settings->channel(1).scaleShift <= 15);
}

void TraceFileTest::badFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("first");  // channel 1's sample 0 afterwards
    QTest::addColumn<int>("last");   // channel 1's sample 79 afterwards
    QTest::addColumn<bool>("settingsApplied");

    using O = TraceFile::RecallOutcome;
    // Channel 1 starts at 7 everywhere.
    QTest::newRow("no CHANNEL2 section") << QByteArray("[CHANNEL1]\r\nVALUES=1,2\r\n[TRIG]\r\nTRIG_CHOICE=1\r\n")
                                         << int(O::NoTraces) << 7 << 7 << false;
    // These files all give NoTraces: no sample changes from 7 and no setting, such as the trigger,
    // is applied.
    QTest::newRow("no sections at all") << QByteArray("VALUES=1,2,3\r\n") << int(O::NoTraces) << 7 << 7 << false;
    QTest::newRow("parameter file") << QByteArray("; Vantor\r\n[PARAMETERS]\r\nParam.0=12\r\n")
                                    << int(O::NoTraces) << 7 << 7 << false;
    // The explicit length of 27 keeps the embedded zero bytes, which would otherwise end the
    // literal at its first byte.
    QTest::newRow("binary") << QByteArray("\x00\xff[\x01\x02]=\r\n\x80\x81\x82[CHANNEL1\r\nVALUES\x00=", 27)
                            << int(O::NoTraces) << 7 << 7 << false;
    QTest::newRow("empty file") << QByteArray() << int(O::NoTraces) << 7 << 7 << false;

    // 79 items, then "12" and blanks up to the 499th character, a "9" as the 500th:
    // the reader keeps 499 characters, so the last sample is 12 and not 129.
    QString long1 = joined(0, 79) + QStringLiteral(",12");
    // The numbers 0..78 take 148 digits plus 78 commas, 226 characters; ",12" brings that to 229,
    // so 270 blanks reach 499 and the 9 becomes the 500th character.
    long1 += QString(499 - long1.size(), u' ') + u'9';
    QCOMPARE(long1.size(), 500);
    QTest::newRow("500-character VALUES") << (valuesSections(long1) + "[TRIG]\r\nTRIG_CHOICE=1\r\n")
                                          << int(O::Recalled) << 0 << 12 << true;
    // An item beyond 16 bits stops the recall: sample 0 keeps the 3 read before the stop, sample
    // 79 keeps 7, and the trigger line is not applied.
    QTest::newRow("beyond 16 bits") << (valuesSections(QStringLiteral("3,70000,4")) + "[TRIG]\r\nTRIG_CHOICE=1\r\n")
                                    << int(O::Stopped) << 3 << 7 << false;
    // Items that are not numbers read as 0 and do not stop the recall, so the trigger line still
    // applies.
    QTest::newRow("non-numeric items") << (valuesSections(QStringLiteral("x,y")) + "[TRIG]\r\nTRIG_CHOICE=1\r\n")
                                       << int(O::Recalled) << 0 << 7 << true;
    QTest::newRow("unknown bit in UNIT")
        << QByteArray("[CHANNEL1]\r\nUNIT=BIT_99_(1/DIV)\r\nVALUES=1\r\n[CHANNEL2]\r\nVALUES=2\r\n"
                      "[TRIG]\r\nTRIG_CHOICE=1\r\n")
        << int(O::Stopped) << 1 << 7 << false;
    // TRIG_CHOICE=x reads as 0: trigger off.
    QTest::newRow("garbage keys") << QByteArray("[CHANNEL1]\r\nPARAMETER=\xff\xfe\r\nSCALE=99999999999\r\nUNIT=\r\n"
                                                "VALUES=1,,\r\n[CHANNEL2]\r\nVALUES=,\r\n"
                                                "[TRIG]\r\nTIME_SCALE=\r\nTRIG_CHOICE=x\r\nTRIG_CHANNEL=zz\r\n")
                                  << int(O::Recalled) << 1 << 7 << false;
}

void TraceFileTest::badFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, outcome);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(bool, settingsApplied);

    World w;
    // Channel 1 is trace index 1; filling it with 7 lets the first and last sample show what a
    // recall wrote.
    w.traces.trace(1).fill(7);
    const QString file = w.path(QStringLiteral("BAD.SCO"));
    WriteBytes(file, bytes);
    const Snapshot before(*w.settings);

    // Outcomes are compared as ints because the data column holds the enum as an int.
    QCOMPARE(int(TraceFile::Recall(file, false, *w.settings, w.traces, w.info)), outcome);
    QCOMPARE(int(w.traces.sample(1, 0)), first);
    QCOMPARE(int(w.traces.sample(1, 79)), last);
    // TRIG_CHOICE=1 switches the trigger on only when the recall gets that far.
    QCOMPARE(w.settings->triggerOn(), settingsApplied);
    // Only NoTraces must leave every snapshot value untouched; a stopped recall may already have
    // written channel 1's samples.
    if (outcome == int(TraceFile::RecallOutcome::NoTraces))
        QCOMPARE(Snapshot(*w.settings), before);
}

// A trace file is a few KB: one far larger is refused with a message before it is
// read; a store that cannot write its file says so.
void TraceFileTest::fileFarTooLargeOrNotWrittenIsTold()
{
    World w;
    w.traces.trace(1).fill(7);
    const QString big = w.path(QStringLiteral("BIG.SCO"));
    WriteBytes(big, valuesSections() + "[TRIG]\r\nTRIG_CHOICE=1\r\n");
    // The file is grown one byte past Profile::MaxFileBytes without writing data into it.
    QVERIFY(QFile::resize(big, Profile::MaxFileBytes + 1)); // sparse
    w.person.fileAnswers.enqueue(QDir::toNativeSeparators(big));
    // The size check refuses the file before reading it: sample 0 keeps 7, the trigger stays off
    // despite TRIG_CHOICE=1, and exactly one message is shown.
    QCOMPARE(TraceFile::RecallTraces(w.state.settings, w.person, false, *w.settings, w.traces, w.info),
             TraceFile::RecallOutcome::NoTraces);
    QCOMPARE(int(w.traces.sample(1, 0)), 7);
    QVERIFY(!w.settings->triggerOn());
    QCOMPARE(w.person.messages.size(), 1);
    QVERIFY2(w.person.messages[0].text.contains(QStringLiteral("larger than 1024 KB")),
             qPrintable(w.person.messages[0].text));

    // A folder that does not exist: nothing written, and the person is told where.
    const QString lost = QDir::toNativeSeparators(w.path(QStringLiteral("missing/RUN.SCO")));
    w.person.fileAnswers.enqueue(lost);
    // A store into a folder that does not exist returns false and adds a second message, titled
    // Warning, naming the path as the person chose it.
    QVERIFY(!TraceFile::StoreTraces(w.state.settings, w.person, *w.settings, w.traces, w.info));
    QCOMPARE(w.person.messages.size(), 2);
    QCOMPARE(w.person.messages[1].text, QStringLiteral("The traces could not be stored in ") + lost);
    QCOMPARE(w.person.messages[1].title, QStringLiteral("Warning"));
}

void TraceFileTest::cancelledOrRelativeChoiceDoesNothing()
{
    World w;
    w.settings->setInverted(2, true);
    // This folder and title must survive every cancelled or refused choice below.
    w.state.settings.ScopeFolder = QStringLiteral("/keep");
    w.state.settings.ScopeFileTitle = QStringLiteral("KEEP.SCO");
    const Snapshot before(*w.settings);

    // An empty queue cancels; a name without a folder is not used.
    QCOMPARE(TraceFile::RecallTraces(w.state.settings, w.person, true, *w.settings, w.traces, w.info),
             TraceFile::RecallOutcome::Cancelled);
    // A bare name with no folder is treated like a cancel: a recall reports Cancelled and a store
    // returns false.
    w.person.fileAnswers.enqueue(QStringLiteral("X.SCO"));
    QCOMPARE(TraceFile::RecallTraces(w.state.settings, w.person, false, *w.settings, w.traces, w.info),
             TraceFile::RecallOutcome::Cancelled);
    w.person.fileAnswers.enqueue(QStringLiteral("X.SCO"));
    QVERIFY(!TraceFile::StoreTraces(w.state.settings, w.person, *w.settings, w.traces, w.info));

    QCOMPARE(Snapshot(*w.settings), before);
    QCOMPARE(w.state.settings.ScopeFolder, QStringLiteral("/keep"));
    QCOMPARE(w.state.settings.ScopeFileTitle, QStringLiteral("KEEP.SCO"));
    // No X.SCO appears in the working directory, where a relative name would be resolved.
    QVERIFY(!QFileInfo::exists(QStringLiteral("X.SCO")));

    // A chosen file without traces still releases the invert buttons.
    const QString empty = w.path(QStringLiteral("EMPTY.SCO"));
    WriteBytes(empty, "[GENERAL]\r\nDATE=x\r\n");
    w.person.fileAnswers.enqueue(empty);
    QCOMPARE(TraceFile::RecallTraces(w.state.settings, w.person, false, *w.settings, w.traces, w.info),
             TraceFile::RecallOutcome::NoTraces);
    // Although the file yields NoTraces, the inverted flag set on channel 2 at the start is
    // cleared.
    QVERIFY(!w.settings->channel(2).inverted);
}

// QTEST_GUILESS_MAIN supplies a main that runs these tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TraceFileTest)
#include "tst_scope_trace_file.moc"
