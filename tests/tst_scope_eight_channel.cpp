// The eight-channel record: word order from 45, channel table, value scales and
// labels, the three scalings and the cursor; the ".SPY" record files; the reading
// against the simulated drive, its stop, and the line faults during the block reads.
#include "FileBytes.h"
#include "SimWorld.h"
#include "app/AppSettings.h"
#include "core/Profile.h"
#include "params/Catalogue.h"
#include "scope/EightChannelReading.h"
#include "scope/EightChannelRecord.h"
#include "scope/RecordFile.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace EightChannel;

namespace
{
// Checks the eight-channel recorder from three sides: the pure record model (ring order, channel
// table, value texts, labels, scalings, grid and cursor), the ".SPY" store and recall through a
// scripted person, and live readings from a simulated drive on a virtual clock. NumberedRecord
// gives every word a distinct value that a misplaced word would show. ReadWorld wires an
// EightChannelReading to the simulator and calls onPump on each event pump, so a test can click
// Stop or inject a line fault at a chosen point of a wait or block read. Ms is one millisecond on
// that clock, as the 250 × Ms quarter-second bound further down shows.
constexpr qint64 Ms = 1000;

// Returns a catalogue freshly loaded with the base definitions, which supply the per-parameter
// scales and units that the value texts use, such as the 0.925 speed scale.
ParameterCatalogue BaseCatalogue()
{
    ParameterCatalogue catalogue;
    LoadBaseCatalogue(catalogue);
    return catalogue;
}

// A record whose words tell channel and sample apart: 100 × c + k (negative for odd c).
EightChannelRecord NumberedRecord()
{
    // Words are laid out sample by sample, at index 8 × k + c. For example, channel 3 of sample 2
    // sits at index 19 and holds -(300 + 2) = -302, while channel 0 of sample 9 holds 9.
    EightChannelRecord record;
    for (int k = 0; k < 10; ++k)
        for (int c = 0; c < 8; ++c)
            record.words[size_t(8 * k + c)] = qint16((c % 2 ? -1 : 1) * (100 * c + k));
    // RecorderOptions is the options word that Store writes as "Param.46=16484", as
    // storeWritesKeysInOrder shows.
    record.options = RecorderOptions;
    record.driveType = 4010;
    record.serialNumber = 1234;
    record.axis = 3;
    record.firmware = 3001;
    record.date = QStringLiteral("Friday, 3 May 2024");
    record.time = QStringLiteral("14:05");
    // Code 6 is the one FullTimeLabel shows as "Full time 9.33 ms".
    record.timeScaleCode = 6;
    return record;
}

// Answers to the questions of a recall, in order; records every text asked.
struct Person : ScriptedPersonService
{
    // Queues answers that the scripted service hands out in order. With nothing queued, a Person
    // answers Yes, which junkFilesNeverCrash relies on to let every question pass.
    void answer(std::initializer_list<Answer> list)
    {
        for (Answer a : list)
            answers.enqueue(a);
    }
};

// A drive with a finished eight-channel record of an accelerating motor; the
// reading waits for it on the virtual clock.
struct ReadWorld : SimWorld
{
    // Built on the world's own state and link, so flags a test sets through w.state are seen by
    // the reading.
    EightChannelReading reading{state, link};
    // Counts the event pumps since it was last reset, so tests can check exactly where a wait
    // ended.
    int pumps = 0;
    std::function<void(int)> onPump; // called with the pump's number

    // Connects the simulated drive and marks the eight-channel window open before any reading is
    // tried.
    ReadWorld()
    {
        link.ConnectDrive();
        state.flags.EightChannelScopeOpen = true;
        // Each pump first bumps the counter and then calls the test's hook with the new count. A
        // hook that clicks the read button therefore acts as "Stop Reading" in the middle of the
        // wait.
        reading.setEventPump([this] {
            ++pumps;
            if (onPump)
                onPump(pumps);
        });
    }
    // Starts a record: no trigger, a sample every `period` ticks.
    void startRecord(int period = 2, int speed = 4000)
    {
        // Parameter 50 is the speed. The 10 ms advance lets the motor run up before the record
        // starts.
        link.WriteParameter(1, speed, 50);
        clock().advanceBy(10 * Ms);
        // Zero in 44 and 45 means no trigger. Options go to 46, and the period goes to 41 last:
        // that write starts the record. Parameter 41 reads 0 again once the record is done, as
        // driveEventsDuringTheWait checks.
        link.WriteParameter(1, 0, 44);
        link.WriteParameter(1, 0, 45);
        link.WriteParameter(1, RecorderOptions, 46);
        link.WriteParameter(1, period, 41);
    }
    // Starts a record that waits for a speed that never comes.
    void startWaitingRecord()
    {
        // Speed 0, so the trigger level set below is never crossed and the record stays pending
        // until the test stops the reading.
        link.WriteParameter(1, 0, 50);
        // Puts parameter 68, the speed, in the high byte of 42 (68 << 8 = 17408), making it the
        // trigger source.
        link.WriteParameter(1, 68 << 8, 42);
        link.WriteParameter(1, 256 + 128 + 120, 44); // rising through 15000 raw: never at 0 RPM
        link.WriteParameter(1, 4, 45);
        link.WriteParameter(1, RecorderOptions, 46);
        link.WriteParameter(1, 1, 41);
    }
    // Only warns on any outcome other than Read, then returns whatever record the reading holds,
    // which is the previous one if the read was abandoned.
    EightChannelRecord readRecord()
    {
        const auto outcome = reading.ButtonRead_Click();
        if (outcome != EightChannelReading::Outcome::Read)
            qWarning("reading ended without a record");
        return reading.record();
    }
};
} // namespace

// Each slot is a QTest case. A slot ending in _data supplies the rows that its namesake reads with
// QFETCH.
class EightChannelTest : public QObject
{
    Q_OBJECT

private slots:
    // Record model
    void firstWordFromHighByte_data();
    void firstWordFromHighByte();
    void wordsFollowTheRing();
    void channelTableFollowsTheOptions();
    void nominalCurrent_data();
    void nominalCurrent();
    void valueTexts_data();
    void valueTexts();
    void labels();
    void maximaAtLeastOne();
    void scalings_data();
    void scalings();
    void gridAndZeroLabels();
    void cursorLimits_data();
    void cursorLimits();
    void tinyPlotDrawsNothing();

    // Record files
    void storeWritesKeysInOrder();
    void roundTripAfterTheQuestion();
    void recallFirstKeyFromParam45_data();
    void recallFirstKeyFromParam45();
    void storeOverFileWithParam45KeepsOrder_data();
    void storeOverFileWithParam45KeepsOrder();
    void recallOfAFileFarTooLargeIsRefused();
    void recallEndedWithNoKeepsRecord_data();
    void recallEndedWithNoKeepsRecord();
    void handEditedWords_data();
    void handEditedWords();
    void junkFilesNeverCrash();
    void dialogsAndRememberedFolder();

    // Reading against the simulated drive
    void readsTheSimulatorsRecord();
    void stopWhileWaitingKeepsRecord();
    void driveEventsDuringTheWait_data();
    void driveEventsDuringTheWait();
    void faultsDuringBlockReads_data();
    void faultsDuringBlockReads();
    void failedReadOf45KeepsRecord();
};

// ---------------------------------------------------------------------------
// Record model

void EightChannelTest::firstWordFromHighByte_data()
{
    // Across these rows, a high byte from 92 to 171 gives a first key of high + 8 (92 → 100, 132 →
    // 140, 171 → 179). Any byte outside that range falls back to 100.
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("first");
    QTest::newRow("171 starts at 179") << 171 << 179;
    QTest::newRow("172 is past the ring") << 172 << 100;
    QTest::newRow("92 starts at 100") << 92 << 100;
    QTest::newRow("91 is before the ring") << 91 << 100;
    QTest::newRow("173 is past the ring") << 173 << 100;
    QTest::newRow("0") << 0 << 100;
    QTest::newRow("255") << 255 << 100;
    QTest::newRow("132") << 132 << 140;
}

void EightChannelTest::firstWordFromHighByte()
{
    QFETCH(int, high);
    QFETCH(int, first);
    // The low byte does not count; the word is a signed 16-bit value.
    const int word = qint16(quint16(high << 8 | 0x5A));
    // The record model and the file recall must agree on the same first key.
    QCOMPARE(FirstWordParameter(word), first);
    QCOMPARE(RecordFile::FirstSampleKey(word), first);
}

void EightChannelTest::wordsFollowTheRing()
{
    // Values are indexed by parameter number. Only 100–179, the ring, are filled, each with n × 3
    // - 400, so every slot is distinct.
    LastReadValues values{};
    for (int n = 100; n <= 179; ++n)
        values[size_t(n)] = qint16(n * 3 - 400);
    // Starting at 179, the walk wraps: word 0 is from 179, word 1 from 100, and word 79 from 178.
    const auto words = WordsFromRing(values, 179).value();
    QCOMPARE(words[0], values[179]);
    QCOMPARE(words[1], values[100]);
    QCOMPARE(words[79], values[178]);
    // 172 << 8 is -21504 as a qint16. Its high byte is past the ring, so the first key is 100 and
    // the words come out in plain 100…179 order.
    const auto straight = WordsFromRing(values, FirstWordParameter(qint16(172 << 8))).value();
    for (int i = 0; i < 80; ++i)
        QCOMPARE(straight[size_t(i)], values[size_t(100 + i)]);
    // The walk never leaves the ring.
    QVERIFY(!WordsFromRing(values, 180));
    QVERIFY(!WordsFromRing(values, 99));
}

void EightChannelTest::channelTableFollowsTheOptions()
{
    // The initial table has no parameter on any channel. Colours are 2 × c, i.e. 0, 2, …, 14, and
    // the recorder table keeps them.
    const ChannelTable initial = InitialChannelTable();
    for (int c = 0; c < 8; ++c) {
        QCOMPARE(initial[size_t(c)].parameter, 0);
        QCOMPARE(initial[size_t(c)].colour, 2 * c);
    }
    // The exact recorder options word gives the fixed eight parameters. Only channels 2 to 6 get a
    // full scale: 6000 for the speed on channel 2, 32767 for the others.
    const ChannelTable recorder = ApplyOptions(initial, RecorderOptions);
    const int parameters[8] = {65, 64, 68, 67, 185, 186, 69, 80};
    const int fullScales[8] = {0, 0, 6000, 32767, 32767, 32767, 32767, 0};
    for (int c = 0; c < 8; ++c) {
        QCOMPARE(recorder[size_t(c)].parameter, parameters[c]);
        QCOMPARE(recorder[size_t(c)].fullScale, fullScales[c]);
        QCOMPARE(recorder[size_t(c)].colour, 2 * c);
    }
    // Any other options word keeps the table in force.
    QCOMPARE(ApplyOptions(initial, 0), initial);
    // Neither the added high bit nor a word one larger matches, so the table passed in comes back
    // unchanged.
    QCOMPARE(ApplyOptions(recorder, RecorderOptions | 0x8000), recorder);
    QCOMPARE(ApplyOptions(recorder, RecorderOptions + 1), recorder);
}

void EightChannelTest::nominalCurrent_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("current");
    // Every row equals the type code modulo 1000: 4010 → 10, 4120 → 120 and 45 → 45. A code
    // without a voltage part is taken whole.
    QTest::newRow("400 V, 10 A") << 4010 << 10;
    QTest::newRow("230 V, 5 A") << 2005 << 5;
    QTest::newRow("400 V, 120 A: not the last two digits") << 4120 << 120;
    QTest::newRow("400 V, 100 A") << 4100 << 100;
    QTest::newRow("no line voltage") << 45 << 45;
}

void EightChannelTest::nominalCurrent()
{
    QFETCH(int, code);
    QFETCH(int, current);
    QCOMPARE(NominalCurrentOf(code), current);
}

void EightChannelTest::valueTexts_data()
{
    QTest::addColumn<int>("parameter");
    QTest::addColumn<int>("driveType");
    QTest::addColumn<int>("word");
    QTest::addColumn<QString>("text");
    // The value scales with the nominal current: 8192 reads 14.14 at 10 A and 169.68 at 120 A,
    // exactly twelve times more.
    QTest::newRow("current 8192 at 10 A") << 67 << 4010 << 8192 << "14.14 Apeak";
    QTest::newRow("phase current 8192 at 120 A") << 185 << 4120 << 8192 << "169.68 Apeak";
    QTest::newRow("negative truncates downward") << 67 << 4010 << -100 << "-0.18 Apeak";
    // 1000 × 0.925 = 925, shown as a whole number with the catalogue's unit.
    QTest::newRow("speed in its catalogue scale 0.925") << 68 << 4010 << 1000 << "925 RPM";
    // Type 4999 gives a 999 A nominal. Full range reads about 5650.17, and only its first six
    // characters are kept.
    QTest::newRow("cut to six characters") << 67 << 4999 << 32767 << "5650.1 Apeak";
    // The status parameter has no unit and no scale, so the raw word is shown, followed by an
    // empty unit after the space.
    QTest::newRow("status word") << 64 << 4010 << -32768 << "-32768 ";
}

void EightChannelTest::valueTexts()
{
    QFETCH(int, parameter);
    QFETCH(int, driveType);
    QFETCH(int, word);
    QFETCH(QString, text);
    const ParameterCatalogue catalogue = BaseCatalogue();
    // The value text takes the nominal current derived from the type code, not the code itself.
    const QString shown = ChannelValueText(catalogue, parameter, NominalCurrentOf(driveType), word);
    QCOMPARE(shown, text);
}

void EightChannelTest::labels()
{
    // A non-negative number gets a space where the minus sign would go, hence two spaces before
    // 3001 and one before -2.
    QCOMPARE(FirmwareLabel(3001), "Firmware  3001");
    QCOMPARE(FirmwareLabel(-2), "Firmware -2");
    QCOMPARE(DriveTypeLabel(4010), "Drive type  4010");
    // The rows match (code + 1) × 4/3 ms: 0 gives 1.33, 6 gives 7 × 4/3 = 9.33, and 74 gives 100.
    // Code 32767 gives 43690.67, which is cut to "43690.".
    QCOMPARE(FullTimeLabel(0), "Full time 1.33 ms");
    QCOMPARE(FullTimeLabel(6), "Full time 9.33 ms");
    QCOMPARE(FullTimeLabel(74), "Full time 100 ms");
    QCOMPARE(FullTimeLabel(32767), "Full time 43690. ms");
}

void EightChannelTest::maximaAtLeastOne()
{
    // A default record is all zeros, so only the words set below count.
    EightChannelRecord record;
    record.words[size_t(8 * 4 + 2)] = -5000;
    record.words[size_t(8 * 9 + 2)] = 4000;
    record.words[size_t(8 * 0 + 7)] = -32768;
    // The maxima are absolute values per channel. Channel 2 takes 5000 from -5000 over 4000.
    // Channel 7's -32768 gives 32768, which is outside the qint16 range, and channel 0, all zero,
    // gets 1.
    const auto maxima = ChannelMaxima(record);
    QCOMPARE(maxima[0], 1);
    QCOMPARE(maxima[2], 5000);
    QCOMPARE(maxima[7], 32768);
}

void EightChannelTest::scalings_data()
{
    QTest::addColumn<int>("scaling");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("word");      // word of sample 3; the channel's largest
    QTest::addColumn<double>("above"); // expected height of that sample above its zero line, in H
    QTest::addColumn<double>("zero");  // the zero line, in H from the top
    // Channel 2 has a 6000 full scale, so 3000 is half of it and sits half of the upper half, 0.25
    // H, above the middle zero line.
    QTest::newRow("Normal, speed to its 6000 full scale") << 0 << 2 << 3000 << 0.25 << 0.5;
    // Channel 0 has no full scale, so its own maximum, 16381, reaches the top half's full 0.5 H.
    QTest::newRow("Normal, alarm word without full scale") << 0 << 0 << 16381 << 0.5 << 0.5;
    // Auto scales by the channel's own maximum, here 700, so -700 goes a full half-height down.
    QTest::newRow("Auto, largest word at the top") << 1 << 4 << -700 << -0.5 << 0.5;
    QTest::newRow("Auto, all zero on the zero line") << 1 << 5 << 0 << 0.0 << 0.5;
    // Each channel gets a band of H/8 with its zero at (c + 0.5)/8. Channel 3's zero is at 3.5/8,
    // and its largest word, 1000, rises half a band, 1/16 H.
    QTest::newRow("1 Case/Chan, 1000 a sixteenth above its band") << 2 << 3 << 1000 << 1.0 / 16 << 3.5 / 8;
    QTest::newRow("1 Case/Chan, all zero in its band") << 2 << 7 << 0 << 0.0 << 7.5 / 8;
}

void EightChannelTest::scalings()
{
    QFETCH(int, scaling);
    QFETCH(int, channel);
    QFETCH(int, word);
    QFETCH(double, above);
    QFETCH(double, zero);
    EightChannelRecord record;
    record.words[size_t(8 * 3 + channel)] = qint16(word);
    // The plot is the graph less 50 in each direction.
    const PlotSize plot = PlotOfGraph(3650, 3250);
    QCOMPARE(plot.width, 3600.0);
    QCOMPARE(plot.height, 3200.0);
    const QVector<QPointF> points = TracePoints(record, RecorderChannelTable(), ChannelMaxima(record),
                                                Scaling(scaling), channel, plot);
    // One point per sample. The x values are k × 400, since nine steps span the 3600 width.
    QCOMPARE(points.size(), 10);
    for (int k = 0; k < 10; ++k) {
        QCOMPARE(points[k].x(), k * 400.0);
        // y grows downward from the top, so a height above the zero line is subtracted from it.
        // Every sample other than 3 is zero and lies on its zero line.
        const double expected = k == 3 ? (zero - above) * plot.height : zero * plot.height;
        QVERIFY2(qAbs(points[k].y() - expected) < 1e-6,
                 qPrintable(QStringLiteral("sample %1 at %2, expected %3").arg(k).arg(points[k].y()).arg(expected)));
    }
}

void EightChannelTest::gridAndZeroLabels()
{
    const PlotSize plot{3600, 3200};
    const QVector<QLineF> lines = GridLines(plot);
    // 70 lines in all. Most are shorter ticks, and the full-length ones are counted below.
    QCOMPARE(lines.size(), 33 + 37);
    int across = 0, down = 0;
    for (const QLineF &line : lines) {
        if (line.dy() == 0 && line.length() == 3600)
            ++across;
        if (line.dx() == 0 && line.length() == 3200)
            ++down;
    }
    QCOMPARE(across, 9); // 8 major divisions
    QCOMPARE(down, 10);  // one major line on each of the ten samples
    // With one common zero line, the label sits at half of 1600. In the per-channel case there are
    // eight labels at (c + 0.5) × 200, i.e. 100 through 1500.
    QCOMPARE(ZeroLabelCentres(Scaling::Auto, 1600), QVector<double>{800});
    QCOMPARE(ZeroLabelCentres(Scaling::Normal, 1600), QVector<double>{800});
    const QVector<double> bands = ZeroLabelCentres(Scaling::CasePerChannel, 1600);
    QCOMPARE(bands.size(), 8);
    QCOMPARE(bands.first(), 100.0);
    QCOMPARE(bands.last(), 1500.0);
}

void EightChannelTest::cursorLimits_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("placed");
    QTest::addColumn<int>("index");
    QTest::newRow("left of the plot") << -300.0 << 0.0 << 0;
    // The cursor is clamped to the range 0 to 79/80 of the width, i.e. 3555, and 3555 / 400 ≈ 8.89
    // rounds to the last sample, 9.
    QTest::newRow("past the right end") << 5000.0 << 3600.0 * 79 / 80 << 9;
    // 200 / 400 = 0.5 rounds half to even, giving 0. At 201, 0.5025 gives 1.
    QTest::newRow("half way to sample 1 rounds to even") << 200.0 << 200.0 << 0;
    QTest::newRow("just past half way") << 201.0 << 201.0 << 1;
    QTest::newRow("sample 5") << 2000.0 << 2000.0 << 5;
}

void EightChannelTest::cursorLimits()
{
    QFETCH(double, x);
    QFETCH(double, placed);
    QFETCH(int, index);
    const PlotSize plot{3600, 3200};
    const double at = ClampCursorX(x, plot);
    QCOMPARE(at, placed);
    // The index comes from the clamped x, and CursorX snaps back to that sample's own x.
    QCOMPARE(CursorIndexAt(at, plot), index);
    QCOMPARE(CursorX(index, plot), index * 400.0);
}

void EightChannelTest::tinyPlotDrawsNothing()
{
    const EightChannelRecord record = NumberedRecord();
    // Width 50 minus 50 leaves zero, height 20 minus 50 goes negative, and 0 × 0 goes negative on
    // both sides. None of these is drawable.
    for (const PlotSize plot : {PlotOfGraph(50, 800), PlotOfGraph(800, 20), PlotOfGraph(0, 0)}) {
        QVERIFY(!plot.drawable());
        for (int s = 0; s < 3; ++s)
            QVERIFY(TracePoints(record, RecorderChannelTable(), ChannelMaxima(record), Scaling(s), 2, plot).isEmpty());
        QVERIFY(GridLines(plot).isEmpty());
        // Even with nothing drawn, the cursor x clamps to 0 and the index reports the last sample,
        // 9.
        QCOMPARE(ClampCursorX(100, plot), 0.0);
        QCOMPARE(CursorIndexAt(100, plot), 9);
    }
}

// ---------------------------------------------------------------------------
// Record files

void EightChannelTest::storeWritesKeysInOrder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("R.SPY"));
    EightChannelRecord record = NumberedRecord();
    // A negative serial number shows that "S/N" is written without the sign-slot space that TYPE,
    // AXIS and FIRMWARE_VER get.
    record.serialNumber = -7;
    QVERIFY(RecordFile::Store(path, record));
    // Lines are split on CRLF, and empty lines are dropped, so blank separators between sections
    // are not compared.
    const QStringList lines = QString::fromLatin1(ReadBytes(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QStringList expected{QStringLiteral("[PARAMETERS]")};
    for (int i = 0; i < 80; ++i)
        expected << QStringLiteral("Param.%1=%2").arg(100 + i).arg(record.words[size_t(i)]);
    expected << QStringLiteral("Param.46=16484") << QStringLiteral("[GENERAL]")
             << QStringLiteral("DATE=Friday, 3 May 2024") << QStringLiteral("TIME=14:05") << QStringLiteral("[DRIVE]")
             << QStringLiteral("TYPE= 4010") << QStringLiteral("S/N=-7") << QStringLiteral("AXIS= 3")
             << QStringLiteral("FIRMWARE_VER= 3001") << QStringLiteral("[TRIG]") << QStringLiteral("TIME_SCALE=6");
    QCOMPARE(lines, expected);
}

void EightChannelTest::roundTripAfterTheQuestion()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("R.SPY"));
    const EightChannelRecord stored = NumberedRecord();
    // Storing again over the same file must replace each key, not add a second entry.
    QVERIFY(RecordFile::Store(path, stored));
    // Stored twice over itself: still one entry each.
    QVERIFY(RecordFile::Store(path, stored));

    Person person;
    EightChannelRecord recalled; // another record on screen
    // Filling with 77 makes any word left untouched by the recall show up in the comparison below.
    recalled.words.fill(77);
    QCOMPARE(RecordFile::Recall(path, QStringLiteral("R.SPY"), person, recalled), RecordFile::RecallOutcome::Recalled);
    // The whole record must come back, including the options, the drive identity, the date, the
    // time and the time scale.
    QCOMPARE(recalled, stored);
    // The file has no "Param.45": the question, answered Yes.
    QCOMPARE(person.messages.size(), 1);
    QCOMPARE(person.messages[0].text, "File R.SPY not includes parameter 45 value\nContinue ?");
    QCOMPARE(person.messages[0].title, "Warning");
    QCOMPARE(person.messages[0].icon, PersonService::Icon::Question);
    QCOMPARE(person.messages[0].buttons, PersonService::Buttons::YesNo);
}

void EightChannelTest::recallFirstKeyFromParam45_data()
{
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("first");
    QTest::newRow("92") << 92 << 100;
    QTest::newRow("91") << 91 << 100;
    QTest::newRow("171 wraps") << 171 << 179;
    QTest::newRow("173") << 173 << 100;
    QTest::newRow("130") << 130 << 138;
}

// A file written elsewhere with a genuine "Param.45" is read from its high byte on.
void EightChannelTest::recallFirstKeyFromParam45()
{
    QFETCH(int, high);
    QFETCH(int, first);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("D.SPY"));
    // The low byte 3 is ignored. For 171 the pattern goes negative as a qint16, which is written
    // with its sign.
    QByteArray text = "[PARAMETERS]\r\nParam.45=" + QByteArray::number(qint16(quint16(high << 8 | 3))) + "\r\n";
    for (int n = 100; n <= 179; ++n)
        text += "Param." + QByteArray::number(n) + "=" + QByteArray::number(n * 10) + "\r\n";
    text += "Param.46=16484\r\n";
    WriteBytes(path, text);
    Person person;
    EightChannelRecord record;
    QCOMPARE(RecordFile::Recall(path, QStringLiteral("D.SPY"), person, record), RecordFile::RecallOutcome::Recalled);
    // A genuine Param.45 means no question is asked.
    QVERIFY(person.messages.isEmpty());
    int s = first;
    for (int i = 0; i < 80; ++i) {
        QCOMPARE(int(record.words[size_t(i)]), s * 10);
        // The walk wraps from 179 back to 100. For example, high 130 gives keys 138…179 and then
        // 100…137.
        s = s == 179 ? 100 : s + 1;
    }
}

// Storing over a file that holds a "Param.45" drops it: the words come back in
// the order stored, after the question a file of this window always asks.
void EightChannelTest::storeOverFileWithParam45KeepsOrder_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QString>("note");
    // The spaced, lower-case "param.45" in [PARAMETERS] counts as the key and must go. The one in
    // [NOTES] must stay, and so must the leading comment line.
    QTest::newRow("code page") << QByteArray("; taken at the bench\r\n[PARAMETERS]\r\nParam.100=1\r\n  param.45 = 30000\r\n"
                                             "Param.46=0\r\n[NOTES]\r\nParam.45=keep me\r\n")
                               << QByteArray("; taken at the bench\r\n") << QStringLiteral("keep me");
    // As the program writes a file whose text left the code page (a long date in
    // Cyrillic): UTF-8 behind the byte order mark, the section on the first line.
    QTest::newRow("UTF-8 with the mark, section first")
        << QByteArray("\xEF\xBB\xBF[PARAMETERS]\r\nParam.100=1\r\nParam.45=30000\r\n[GENERAL]\r\n"
                      "DATE=\xD1\x81\xD1\x80\xD0\xB5\xD0\xB4\xD0\xB0\r\n[NOTES]\r\nParam.45=keep me\r\n")
        << QByteArray("\xEF\xBB\xBF[PARAMETERS]\r\n") << QStringLiteral("keep me");
}

void EightChannelTest::storeOverFileWithParam45KeepsOrder()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, start);
    QFETCH(QString, note);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("OLD.SPY"));
    WriteBytes(path, content);
    EightChannelRecord stored = NumberedRecord();
    // When the old file carries the byte order mark, a date outside the code page makes the store
    // write UTF-8 again.
    if (content.startsWith(Profile::Utf8Mark))
        stored.date = QStringLiteral("\u0441\u0440\u0435\u0434\u0430"); // a long date beyond the code page
    QVERIFY(RecordFile::Store(path, stored));

    Profile::Document file;
    QVERIFY(file.load(path));
    // No Param.45 of any spelling may remain in the parameters section.
    QVERIFY(!file.contains(RecordFile::Parameters, QStringLiteral("Param.45")));
    // Whatever else the file held stays.
    QCOMPARE(file.readText(QStringLiteral("NOTES"), QStringLiteral("Param.45"), QString(), 40), note);
    // The bytes before the first key survive the rewrite: the leading comment, or the byte order
    // mark with the section header on the first line.
    QVERIFY(ReadBytes(path).startsWith(start));

    Person person;
    EightChannelRecord recalled;
    QCOMPARE(RecordFile::Recall(path, QStringLiteral("OLD.SPY"), person, recalled), RecordFile::RecallOutcome::Recalled);
    QCOMPARE(recalled.words, stored.words);
    // With Param.45 gone, the recall asks its usual question, and the default Yes lets it finish.
    QCOMPARE(person.messages.size(), 1);
    QVERIFY(person.messages[0].text.contains(QStringLiteral("parameter 45 value")));
}

// A record file is a few KB: one far larger is refused with a message, before it is read.
void EightChannelTest::recallOfAFileFarTooLargeIsRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("BIG.SPY"));
    QVERIFY(RecordFile::Store(path, NumberedRecord()));
    // The file is grown to one byte past the limit without writing its content.
    QVERIFY(QFile::resize(path, Profile::MaxFileBytes + 1)); // sparse

    AppSettings settings;
    Person person;
    // The path goes through the open dialog, the same way a person picks the file.
    person.fileAnswers.enqueue(QDir::toNativeSeparators(path));
    EightChannelRecord record;
    const EightChannelRecord before = record;
    QCOMPARE(RecordFile::RecallTraces(settings, person, record), RecordFile::RecallOutcome::Stopped);
    // The record on screen is left as it was.
    QCOMPARE(record, before);
    QCOMPARE(person.messages.size(), 1);
    QVERIFY2(person.messages[0].text.contains(QStringLiteral("larger than 1024 KB")), qPrintable(person.messages[0].text));
}

void EightChannelTest::recallEndedWithNoKeepsRecord_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QString>("lastQuestion");
    // 120 << 8 is 30720, so the first key is 128, and key 130 is left out of the file.
    QByteArray partial = "[PARAMETERS]\r\nParam.45=" + QByteArray::number(120 << 8) + "\r\n";
    for (int n = 100; n <= 179; ++n) {
        if (n != 130)
            partial += "Param." + QByteArray::number(n) + "=" + QByteArray::number(n) + "\r\n";
    }
    // A different drive type in the file lets the check below show that no identity was taken
    // over.
    partial += "[DRIVE]\r\nTYPE=2005\r\n";
    // First word key 128: 128, 129, then 130 is missing.
    QTest::newRow("No to a missing word") << partial << 1 << "File X.SPY not includes parameter 130 value\nContinue ?";
    QTest::newRow("No to the missing 45") << QByteArray("[PARAMETERS]\r\nParam.100=5\r\n[DRIVE]\r\nTYPE=2005\r\n") << 1
                                          << "File X.SPY not includes parameter 45 value\nContinue ?";
}

void EightChannelTest::recallEndedWithNoKeepsRecord()
{
    QFETCH(QByteArray, file);
    QFETCH(int, questions);
    QFETCH(QString, lastQuestion);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("X.SPY"));
    WriteBytes(path, file);
    Person person;
    person.answer({PersonService::Answer::No});
    const EightChannelRecord before = NumberedRecord();
    EightChannelRecord record = before;
    // No to any question stops the recall, and nothing recalled before that point reaches the
    // record.
    QCOMPARE(RecordFile::Recall(path, QStringLiteral("X.SPY"), person, record), RecordFile::RecallOutcome::Stopped);
    QCOMPARE(record, before); // neither words nor identity of the file
    QCOMPARE(person.messages.size(), questions);
    QCOMPARE(person.messages.last().text, lastQuestion);
}

void EightChannelTest::handEditedWords_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("word");
    // Values outside the 16-bit range are clamped to its ends.
    QTest::newRow("above 32767") << QByteArray("40000") << 32767;
    QTest::newRow("below -32768") << QByteArray("-99999") << -32768;
    // Only the first six characters, 123456, are read, which then clamps to 32767.
    QTest::newRow("huge, cut to six characters") << QByteArray("12345678901234567890") << 32767;
    QTest::newRow("decimal rounds half to even") << QByteArray("2.5") << 2;
    QTest::newRow("letters") << QByteArray("abc") << 0;
    QTest::newRow("empty") << QByteArray("") << 0;
    // An exponent far beyond the range clamps to the maximum rather than failing.
    QTest::newRow("exponent") << QByteArray("1e9999") << 32767;
}

void EightChannelTest::handEditedWords()
{
    QFETCH(QByteArray, value);
    QFETCH(int, word);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("H.SPY"));
    EightChannelRecord record = NumberedRecord();
    QVERIFY(RecordFile::Store(path, record));
    QByteArray bytes = ReadBytes(path);
    // Word 3 of the numbered record is -300, so the exact line "Param.103=-300" is swapped for the
    // hand-edited value.
    bytes.replace("Param.103=" + QByteArray::number(record.words[3]), "Param.103=" + value);
    WriteBytes(path, bytes);
    Person person;
    QCOMPARE(RecordFile::Recall(path, QStringLiteral("H.SPY"), person, record), RecordFile::RecallOutcome::Recalled);
    QCOMPARE(int(record.words[3]), word);
    // The next word, 400, must not be affected by the bad neighbour.
    QCOMPARE(record.words[4], NumberedRecord().words[4]);
}

void EightChannelTest::junkFilesNeverCrash()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("J.SPY"));
    QByteArray junk;
    for (int i = 0; i < 4096; ++i)
        junk += char((i * 131 + 7) & 0xFF);
    const QList<QByteArray> files{
        junk,
        "[PARAMETERS]\r\n" + junk + "\r\nParam.45=\xff\xfe\r\n",
        "[PARAMETERS]\r\nParam.46=99999999999999\r\n[DRIVE]\r\nTYPE=abc\r\nS/N=99999999999\r\n",
        QByteArray(),
    };
    for (const QByteArray &bytes : files) {
        WriteBytes(path, bytes);
        Person person; // Yes to every question: all 81 keys may be missing
        EightChannelRecord record = NumberedRecord();
        QCOMPARE(RecordFile::Recall(path, QStringLiteral("J.SPY"), person, record), RecordFile::RecallOutcome::Recalled);
        // At most one question per key: the 80 words plus Param.45.
        QVERIFY(person.messages.size() <= 81);
        // However large the file's number is, the options must stay inside the 16-bit range.
        QVERIFY(record.options >= -32768 && record.options <= 32767);
    }
    // A missing file: every key is asked for; No at the first ends it.
    Person person;
    person.answer({PersonService::Answer::No});
    EightChannelRecord record;
    QCOMPARE(RecordFile::Recall(dir.filePath(QStringLiteral("none.SPY")), QStringLiteral("none.SPY"), person, record),
             RecordFile::RecallOutcome::Stopped);
}

void EightChannelTest::dialogsAndRememberedFolder()
{
    QTemporaryDir dir;
    AppSettings settings;
    settings.ScopeFolder = QDir::toNativeSeparators(dir.path());
    // The remembered title seeds the store dialog's initial name, even though it carries another
    // extension.
    settings.ScopeFileTitle = QStringLiteral("T1.SCO");
    Person person;
    const QString path = QDir::toNativeSeparators(dir.filePath(QStringLiteral("REC.SPY")));
    person.fileAnswers.enqueue(path);
    QVERIFY(RecordFile::StoreTraces(settings, person, NumberedRecord()));
    const PersonService::FileDialogRequest store = person.fileRequests.at(0);
    QCOMPARE(store.title, "Save values in a file");
    QCOMPARE(store.filter, "Spy files(*.SPY)|*.SPY|All files(*.*)|*.*");
    QCOMPARE(store.defaultExtension, "SPY");
    QVERIFY(store.overwritePrompt);
    QCOMPARE(store.initialName, "T1.SCO");
    // A successful store remembers the chosen file's name for the next dialog.
    QCOMPARE(settings.ScopeFileTitle, "REC.SPY");

    person.fileAnswers.enqueue(path);
    EightChannelRecord record;
    QCOMPARE(RecordFile::RecallTraces(settings, person, record), RecordFile::RecallOutcome::Recalled);
    const PersonService::FileDialogRequest recall = person.fileRequests.at(1);
    QCOMPARE(recall.title, "Recall Spy file");
    QCOMPARE(recall.filter, "Scope files(*.SPY)|*.SPY|All files(*.*)|*.*");
    QVERIFY(recall.mustExist);
    // The recall dialog starts from the name the store just remembered.
    QCOMPARE(recall.initialName, "REC.SPY");
    QCOMPARE(record.words, NumberedRecord().words);

    // Cancelled: nothing stored, nothing recalled.
    const QByteArray before = ReadBytes(path);
    // A cancelled store returns false and leaves the earlier file byte for byte the same.
    QVERIFY(!RecordFile::StoreTraces(settings, person, EightChannelRecord{}));
    QCOMPARE(RecordFile::RecallTraces(settings, person, record), RecordFile::RecallOutcome::Cancelled);
    QCOMPARE(ReadBytes(path), before);
}

// ---------------------------------------------------------------------------
// Reading

void EightChannelTest::readsTheSimulatorsRecord()
{
    ReadWorld w;
    QSet<int> starts;
    // Run 0 records at once. Later runs arm a speed trigger and then raise the speed after 7 ms
    // and 11 ms, so the ring has turned a different amount each time.
    for (int run = 0; run < 3; ++run) {
        // A trigger after a few samples turns the drive's ring on.
        if (run > 0) {
            // Stopping the motor and waiting 2 s lets the speed fall back below the trigger level
            // before the record is armed.
            w.link.WriteParameter(1, 0, 50);
            w.clock().advanceBy(2000 * Ms);
            w.link.WriteParameter(1, 68 << 8, 42);
            w.link.WriteParameter(1, 256 + 128 + 2, 44);
            w.link.WriteParameter(1, 2, 45);
            w.link.WriteParameter(1, RecorderOptions, 46);
            w.link.WriteParameter(1, 1, 41);
            w.clock().advanceBy((3 + 4 * run) * Ms);
            w.link.WriteParameter(1, 4000, 50);
        } else {
            w.startRecord();
        }
        QCOMPARE(w.reading.ButtonRead_Click(), EightChannelReading::Outcome::Read);
        const EightChannelRecord record = w.reading.record();
        const QVector<qint16> drive = w.drive().recorder().recordWords();
        for (int c = 0; c < 8; ++c)
            for (int k = 0; k < 10; ++k)
                QCOMPARE(record.word(c, k), drive[8 * k + c]);
        QCOMPARE(record.options, RecorderOptions);
        QCOMPARE(record.driveType, 4010);
        QCOMPARE(record.firmware, w.state.session.FirmwareVersion);
        QCOMPARE(record.axis, 1);
        QCOMPARE(record.timeScaleCode, 0);
        starts.insert(FirstWordParameter(w.reading.parameter45()));
        // The gauge ends full after 80 words, one per word.
        QCOMPARE(w.reading.gauge().percent, 100);
        QCOMPARE(w.reading.gauge().count, 80);
        QCOMPARE(w.state.flags.ScopeProgressTotal, 80);
        QCOMPARE(w.reading.caption(), EightChannelReading::ReadCaption);
        // 133 µs is a tenth of FullTimeLabel(0)'s 1.33 ms, and time scale code 0 is what the
        // record carries.
        QCOMPARE(w.reading.timeLabel(), "133us/div");
    }
    // More than one distinct first key proves that the reordering from parameter 45 was actually
    // exercised.
    QVERIFY(starts.size() > 1); // the words were put in order from different ring places
}

void EightChannelTest::stopWhileWaitingKeepsRecord()
{
    ReadWorld w;
    w.startRecord();
    QCOMPARE(w.reading.ButtonRead_Click(), EightChannelReading::Outcome::Read);
    const EightChannelRecord first = w.reading.record();

    w.startWaitingRecord();
    // The counter is reset so that pump 5 is the fifth pump of the waiting read, not of the first.
    w.pumps = 0;
    QStringList captions, texts;
    w.onPump = [&](int n) {
        captions << w.reading.caption();
        texts << w.reading.gauge().text;
        // A click during the wait asks the running read to stop.
        if (n == 5)
            w.reading.ButtonRead_Click(); // "Stop Reading"
    };
    QCOMPARE(w.reading.ButtonRead_Click(), EightChannelReading::Outcome::Abandoned);
    // The wait ends on the very pump that clicked Stop.
    QCOMPARE(w.pumps, 5);
    // While waiting, the button offers Stop and the gauge says it waits for the trigger.
    QCOMPARE(captions.first(), EightChannelReading::StopCaption);
    QCOMPARE(texts.first(), EightChannelReading::WaitingForTrigger);
    QCOMPARE(w.reading.record(), first);
    QCOMPARE(w.reading.caption(), EightChannelReading::ReadCaption);
    // After the stop, the gauge is reset: no text, 100 percent, zero count, filled.
    QCOMPARE(w.reading.gauge(), (ScopeGauge{QString(), 100, 0, true}));
    QVERIFY(!w.reading.reading());
}

void EightChannelTest::driveEventsDuringTheWait_data()
{
    QTest::addColumn<int>("event");
    QTest::newRow("restarted") << 0;
    QTest::newRow("parameters stored") << 1;
    QTest::newRow("offline at the start") << 2;
}

// A record lost by the drive is never read: the wait goes on until stopped.
void EightChannelTest::driveEventsDuringTheWait()
{
    QFETCH(int, event);
    ReadWorld w;
    w.startRecord(2);
    // The drive is marked offline before the read starts, which must not end the wait either.
    if (event == 2)
        w.state.session.DriveOnline = false;
    w.onPump = [&](int n) {
        if (n == 1 && event == 0)
            w.state.flags.DriveRestarted = true;
        if (n == 1 && event == 1)
            w.state.flags.ParametersStored = true;
        // Only the Stop click ends the wait, after 200 pumps.
        if (n == 200)
            w.reading.ButtonRead_Click();
    };
    QCOMPARE(w.reading.ButtonRead_Click(), EightChannelReading::Outcome::Abandoned);
    QCOMPARE(w.pumps, 200);
    // Bringing the line up to the present lets the drive's state be read directly.
    w.line.advanceTo(w.now());
    QCOMPARE(w.drive().parameter(41), qint16(0)); // the record was there all along
    // This world never read a record, so the empty record stays.
    QCOMPARE(w.reading.record(), EightChannelRecord{});
    QCOMPARE(w.reading.gauge().percent, 100);
}

void EightChannelTest::faultsDuringBlockReads_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<qint64>("argument");
    QTest::addColumn<int>("afterBlock"); // the fault comes after this many blocks
    using F = SimLine::FaultKind;
    // Each row faults the line once, after the given number of blocks have been read. For a delay
    // the argument is the lateness, and for a vanishing port it is the time the port stays gone.
    QTest::newRow("dropped reply in block 1") << int(F::Drop) << qint64(1) << 0;
    QTest::newRow("dropped reply in block 3") << int(F::Drop) << qint64(1) << 2;
    QTest::newRow("corrupted check character") << int(F::Corrupt) << qint64(1) << 1;
    QTest::newRow("garbage") << int(F::Garbage) << qint64(1) << 3;
    QTest::newRow("late reply") << int(F::Delay) << qint64(400) << 1;
    QTest::newRow("silence") << int(F::Silent) << qint64(1) << 2;
    QTest::newRow("port vanishing") << int(F::Vanish) << qint64(3000) << 1;
}

void EightChannelTest::faultsDuringBlockReads()
{
    QFETCH(int, fault);
    QFETCH(qint64, argument);
    QFETCH(int, afterBlock);
    ReadWorld w;
    w.startRecord();
    QCOMPARE(w.reading.ButtonRead_Click(), EightChannelReading::Outcome::Read);
    const EightChannelRecord first = w.reading.record();

    // A new record at a period of 3 and speed -2000 differs from the first, so a mixed record
    // would not match it.
    w.startRecord(3, -2000);
    int blockPumps = 0;
    qint64 faultAt = -1;
    w.onPump = [&](int) {
        if (w.reading.caption() != EightChannelReading::ReadCaption)
            return; // still waiting for the record
        // Two pumps a block: before it and after it.
        if (blockPumps++ == 2 * afterBlock) {
            faultAt = w.now();
            w.fault(SimLine::FaultKind(fault), argument);
        }
    };
    QCOMPARE(w.reading.ButtonRead_Click(), EightChannelReading::Outcome::Abandoned);
    QVERIFY(faultAt >= 0);
    // Bounded: each block left at most 0.25 s a word, then a reconnection and the
    // single reads (late replies may still carry the blocks, slowly, up to 45).
    const qint64 bound = (4 - afterBlock) * 21 * 250 * Ms + 3000 * Ms;
    QVERIFY2(w.now() - faultAt < bound, qPrintable(QString::number(w.now() - faultAt)));
    if (SimLine::FaultKind(fault) != SimLine::FaultKind::Delay)
        QVERIFY(blockPumps <= 2 * afterBlock + 2); // abandoned with the block it hit
    // An abandoned read keeps the earlier record and resets the gauge and caption the same way a
    // Stop does.
    QCOMPARE(w.reading.record(), first);
    QCOMPARE(w.reading.gauge().percent, 100);
    QVERIFY(w.reading.gauge().fill);
    QVERIFY(w.reading.gauge().text.isEmpty());
    QCOMPARE(w.reading.caption(), EightChannelReading::ReadCaption);
    QVERIFY(!w.reading.reading());

    // Once the line is back, the next reading gets the drive's new record.
    w.line.clearFaults();
    w.clock().advanceBy(4000 * Ms);
    w.onPump = nullptr;
    w.link.ClosePort(); // a port whose device vanished is opened again
    w.link.OpenSerialPort(1, w.state.session.PortSettings);
    w.link.ConnectDrive();
    QVERIFY(w.state.session.DriveOnline);
    // A different speed gives a new record, and all 80 words must match the drive's.
    w.startRecord(2, 1000);
    QCOMPARE(w.reading.ButtonRead_Click(), EightChannelReading::Outcome::Read);
    const QVector<qint16> drive = w.drive().recorder().recordWords();
    for (int i = 0; i < 80; ++i)
        QCOMPARE(w.reading.record().words[size_t(i)], drive[i]);
}

void EightChannelTest::failedReadOf45KeepsRecord()
{
    ReadWorld w;
    w.startRecord();
    QCOMPARE(w.reading.ButtonRead_Click(), EightChannelReading::Outcome::Read);
    const EightChannelRecord first = w.reading.record();

    w.startRecord(3, -2000);
    int blockPumps = 0;
    w.onPump = [&](int) {
        // The eighth counted pump comes after the fourth block, the point where parameter 45 is
        // read.
        if (w.reading.caption() == EightChannelReading::ReadCaption && ++blockPumps == 8)
            w.fault(SimLine::FaultKind::Drop, 1); // after the fourth block: the read of 45
    };
    QCOMPARE(w.reading.ButtonRead_Click(), EightChannelReading::Outcome::Abandoned);
    QCOMPARE(blockPumps, 8);
    // Although all four blocks arrived, losing parameter 45 abandons the read, and the earlier
    // record stays.
    QCOMPARE(w.reading.record(), first);
    QCOMPARE(w.reading.gauge().percent, 100);
    QCOMPARE(w.reading.caption(), EightChannelReading::ReadCaption);
}

// Runs the cases without a GUI application. The moc include below is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(EightChannelTest)
#include "tst_scope_eight_channel.moc"
