// The simulated drive's recorder (41..46, the ring 100..179) and motor, on
// the simulator's own clock; and one record fetched by the tool's link.
#include "model/DriveModel.h"

#include "ScriptedPersonService.h"
#include "SimWorld.h"
#include "app/AppState.h"
#include "link/DriveLink.h"
#include "scope/ScopeProtocol.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

constexpr qint64 Ms = 1000;

int high(qint16 word)
{
    return qint8(quint8(quint16(word) >> 8));
}

// A drive driven over its parameters on a clock the test moves.
struct Drive
{
    DriveModel model{1};
    qint64 now = 0;

    void write(int number, int value) { QVERIFY(model.writeParameter(number, qint16(value), now)); }
    qint16 read(int number) { return model.readParameter(number, now); }
    void wait(qint64 us) { now += us; model.advanceTo(now); }
    // Sets up and starts a record: channel words, trigger, samples after it, options, period.
    void record(int word42, int word43, int trigger, int after, int options, int period)
    {
        write(42, word42);
        write(43, word43);
        write(44, trigger);
        write(45, after);
        write(46, options);
        write(41, period);
    }
    // Waits in 1 ms steps until 41 reads 0; false after limitMs.
    bool waitForEnd(int limitMs)
    {
        for (int i = 0; i < limitMs; ++i) {
            if (read(41) == 0)
                return true;
            wait(Ms);
        }
        return read(41) == 0;
    }
    // The record as the tool reads it: 45 twice, then the ring from the first sample.
    QVector<qint16> ringAsTheToolReadsIt()
    {
        const int first = FirstSampleParameter(read(45), read(45)).value_or(-1);
        QVector<qint16> words;
        const auto ring = RingOrder(first).value();
        for (int k : ring)
            words.append(read(k));
        return words;
    }
};

} // namespace

class TestSimRecorder : public QObject
{
    Q_OBJECT

private slots:
    void sampleOf_data();
    void sampleOf();
    void crosses_data();
    void crosses();
    void recordWithoutTrigger();
    void positiveEdgeOnSpeedStep();
    void bitTrigger_data();
    void bitTrigger();
    void oldestSampleAfterTrigger_data();
    void oldestSampleAfterTrigger();
    void setupLost_data();
    void setupLost();
    void motorFollowsCommandWithSlope();
    void plantedValuesMoveNothing();
    void recordsAreRepeatable();
    void toolFetchesTheSimulatorsRecord();
};

void TestSimRecorder::sampleOf_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("shift");
    QTest::addColumn<bool>("saturation");
    QTest::addColumn<int>("sample");
    QTest::newRow("high byte") << 1000 << 0 << true << 3;
    QTest::newRow("shift 5") << 1000 << 5 << true << 125;
    QTest::newRow("shift 6 saturates") << 1000 << 6 << true << 127;
    QTest::newRow("shift 6 wraps without saturation") << 1000 << 6 << false << -6;
    QTest::newRow("negative saturates") << -1000 << 6 << true << -128;
    QTest::newRow("shift -2 rounds down") << -1 << -2 << true << -1;
    QTest::newRow("shift -7") << 32767 << -7 << true << 0;
    QTest::newRow("bit 3 into the sign") << 0x0008 << 12 << false << -128;
    QTest::newRow("bit 3 clear") << 0x0007 << 12 << false << 112;
    QTest::newRow("bit 3 lost to saturation") << 0x0008 << 12 << true << 127;
}

void TestSimRecorder::sampleOf()
{
    QFETCH(int, value);
    QFETCH(int, shift);
    QFETCH(bool, saturation);
    QFETCH(int, sample);
    QCOMPARE(int(SimRecorder::sampleOf(qint16(value), shift, saturation)), sample);
}

void TestSimRecorder::crosses_data()
{
    QTest::addColumn<int>("trigger");
    QTest::addColumn<int>("previous");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("crosses");
    // Words as the tool writes them: 4 div positive 384 (level 0), 5 div 416 (32).
    QTest::newRow("rising through 0") << 384 << -1 << 0 << true;
    QTest::newRow("already above") << 384 << 0 << 5 << false;
    QTest::newRow("rising through 32") << 416 << 31 << 40 << true;
    QTest::newRow("falling is no rising edge") << 416 << 40 << 20 << false;
    QTest::newRow("8 div positive: only 127") << 511 << 100 << 127 << true;
    QTest::newRow("falling through 0") << -128 << 0 << -1 << true;
    QTest::newRow("falling from above") << -128 << 20 << -20 << true;
    QTest::newRow("staying below") << -128 << -1 << -5 << false;
    QTest::newRow("0 div negative never") << -256 << 127 << -128 << false;
    QTest::newRow("bit trigger positive: sign set") << -128 << 32 << -96 << true;
    QTest::newRow("bit trigger negative: sign cleared") << 384 << -96 << 32 << true;
    QTest::newRow("no trigger") << 0 << -100 << 100 << false;
}

void TestSimRecorder::crosses()
{
    QFETCH(int, trigger);
    QFETCH(int, previous);
    QFETCH(int, current);
    QFETCH(bool, crosses);
    QCOMPARE(SimRecorder::crosses(qint16(trigger), qint8(previous), qint8(current)), crosses);
}

void TestSimRecorder::recordWithoutTrigger()
{
    Drive d;
    d.now = 10 * Ms;
    d.model.setParameter(30, 0x1234);
    // 66 (35 °C) and 87 (10 A) shifted by 8: their own values as samples.
    d.record(66 << 8 | 8, 87 << 8 | 8, 0, 80, 0, 3);

    // 80 samples, one every 3 ticks from the tick after the start.
    const qint64 lastTick = DriveModel::tickAt(d.now) + 1 + 79 * 3;
    const qint64 end = DriveModel::timeOfTick(lastTick);
    QCOMPARE(d.model.nextEventTimeUs(), end);
    d.now = end - 1;
    QCOMPARE(d.read(41), qint16(3));
    QVERIFY(d.model.recorder().running());
    d.now = end;
    QCOMPARE(d.read(41), qint16(0));
    QCOMPARE(d.model.nextEventTimeUs(), qint64(-1));

    const QVector<qint16> words = d.model.recorder().recordWords();
    QCOMPARE(words.size(), 80);
    for (qint16 word : words)
        QCOMPARE(word, qint16(0x230A));
    QCOMPARE(d.model.recorder().triggerIndex(), -1);
    // The ring starts at 100; 45 keeps its low byte and points there.
    QCOMPARE(quint16(d.read(45)) & 0xFF, 80);
    QCOMPARE(FirstSampleParameter(d.read(45), d.read(45)), std::optional<int>(100));
    QCOMPARE(d.ringAsTheToolReadsIt(), words);
    QCOMPARE(d.read(30), qint16(0x1234)); // nothing else touched
}

void TestSimRecorder::positiveEdgeOnSpeedStep()
{
    Drive d;
    // Speed 68 shifted by 4 (16 raw a step) against the current 67 shifted by 2;
    // rising through 5 div (sample 32), 5 div before the trigger, 4.3 ms a division.
    d.record(68 << 8 | 4, 67 << 8 | 2, 416, 38, 0, 4);
    d.wait(60 * Ms);
    QVERIFY(d.model.recorder().running());
    QVERIFY(!d.model.recorder().triggered());

    d.write(50, 4000); // 925 RPM
    QVERIFY(d.waitForEnd(200));

    const SimRecorder &recorder = d.model.recorder();
    const QVector<qint16> words = recorder.recordWords();
    QCOMPARE(recorder.triggerIndex(), 41);
    QVERIFY(high(words[40]) < 32);
    QVERIFY(high(words[41]) >= 32);
    QCOMPARE(words[0], qint16(0)); // at rest before the step
    // The current rises first (acceleration), the speed follows it.
    const int firstCurrent = int(std::find_if(words.begin(), words.end(), [](qint16 w) { return qint8(w) != 0; }) - words.begin());
    const int firstSpeed = int(std::find_if(words.begin(), words.end(), [](qint16 w) { return high(w) != 0; }) - words.begin());
    QVERIFY(firstCurrent > 0);
    QVERIFY(firstCurrent <= firstSpeed);
    QCOMPARE(d.ringAsTheToolReadsIt(), words);
}

void TestSimRecorder::bitTrigger_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("trigger");
    QTest::addColumn<int>("options");
    QTest::addColumn<bool>("triggers");
    // Parameter 80 holds 0x0009; bit 2 goes to the sign with shift 13.
    QTest::newRow("positive: bit set") << 0x0009 << 0x000D << -128 << int(qint16(0x8000)) << true;
    QTest::newRow("negative: bit cleared") << 0x000D << 0x0009 << 384 << int(qint16(0x8000)) << true;
    QTest::newRow("saturation hides the bit") << 0x0009 << 0x000D << -128 << 0 << false;
}

void TestSimRecorder::bitTrigger()
{
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(int, trigger);
    QFETCH(int, options);
    QFETCH(bool, triggers);

    Drive d;
    d.model.setParameter(80, qint16(before));
    d.record(80 << 8 | 13, 66 << 8, trigger, 38, options, 2);
    d.wait(100 * Ms);
    d.model.setParameter(80, qint16(after));
    QCOMPARE(d.waitForEnd(100), triggers);
    if (!triggers)
        return;

    const QVector<qint16> words = d.model.recorder().recordWords();
    QCOMPARE(words.size(), 80);
    QCOMPARE(d.model.recorder().triggerIndex(), 41);
    TraceStore store;
    LastReadValues values{};
    const int first = FirstSampleParameter(d.read(45), d.read(45)).value_or(-1);
    for (int k = 100; k <= 179; ++k)
        values[size_t(k)] = d.read(k);
    QVERIFY(DecodeSampleRing(values, first, false, true, false, store));
    const bool risesTo32 = trigger < 0;
    for (int i = 0; i < 80; ++i)
        QCOMPARE(store.channel(1)[size_t(i)], qint16((i >= 41) == risesTo32 ? 32 : 0));
}

void TestSimRecorder::oldestSampleAfterTrigger_data()
{
    QTest::addColumn<int>("after");
    QTest::newRow("5 div: 38 after") << 38;
    QTest::newRow("10 div: trigger last") << 0;
    QTest::newRow("0 div") << 78;
    QTest::newRow("-2 div: 94 after") << 94;
    QTest::newRow("-20 div: 238 after") << 238;
}

void TestSimRecorder::oldestSampleAfterTrigger()
{
    QFETCH(int, after);
    Drive d;
    // 30 jumps from 0 to 0x4000 (sample 64) through 5 div (32).
    d.record(30 << 8, 66 << 8 | 8, 416, after, 0, 5);
    d.wait(77 * Ms); // not a whole number of records
    d.model.setParameter(30, 0x4000);
    QVERIFY(d.waitForEnd(200));

    const SimRecorder &recorder = d.model.recorder();
    const QVector<qint16> words = recorder.recordWords();
    QCOMPARE(words.size(), 80);
    QVERIFY(recorder.sampleCount() % 80 != 0);
    QCOMPARE(quint16(d.read(45)) & 0xFF, after);
    QCOMPARE(FirstSampleParameter(d.read(45), d.read(45)), std::optional<int>(100 + int(recorder.sampleCount() % 80)));
    QCOMPARE(d.ringAsTheToolReadsIt(), words);

    const int trigger = after <= 79 ? 79 - after : -1;
    QCOMPARE(recorder.triggerIndex(), trigger);
    for (int i = 0; i < 80; ++i)
        QCOMPARE(high(words[i]), i >= trigger ? 64 : 0);
}

void TestSimRecorder::setupLost_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("word42");
    QTest::newRow("restart") << QByteArray("CH") << 0;
    QTest::newRow("store") << QByteArray("ST") << (68 << 8);
    QTest::newRow("41 = 0 written") << QByteArray() << (68 << 8);
}

void TestSimRecorder::setupLost()
{
    QFETCH(QByteArray, command);
    QFETCH(int, word42);
    Drive d;
    d.record(68 << 8, 66 << 8 | 8, 511, 38, 0, 4); // waits for a trigger that never comes
    d.wait(200 * Ms);
    QVERIFY(d.model.recorder().running());
    const qint16 ring = d.read(120);
    QCOMPARE(ring, qint16(35)); // the heatsink's 35 °C in the low byte

    if (command.isEmpty())
        d.write(41, 0);
    else
        d.model.handleRequest(command, d.now);
    QVERIFY(!d.model.recorder().running());
    d.wait(2000 * Ms); // past the restart's silence
    QCOMPARE(d.read(41), qint16(0));
    QCOMPARE(d.read(42), qint16(word42));
    QCOMPARE(d.read(120), command == "CH" ? qint16(0) : ring);
    QCOMPARE(d.model.nextEventTimeUs(), qint64(-1));
}

void TestSimRecorder::motorFollowsCommandWithSlope()
{
    Drive d;
    const SimMotor &motor = d.model.motor();
    d.write(29, 100); // 5550 RPM/s: 925 RPM in 167 ms
    d.write(50, 4000);

    // The ramped command (99, in 50's units) and the speed behind it.
    double turns = 0;
    double lastSpeed = 0;
    for (int ms = 1; ms <= 1000; ++ms) {
        d.wait(Ms);
        const double speed = d.read(68) * 0.925;
        turns += (speed + lastSpeed) / 2 / 60 / 1000;
        lastSpeed = speed;
        const double ramp = std::min(925.0, 5.55 * ms);
        if (ms % 50 == 0) {
            QVERIFY2(std::abs(d.read(99) * 0.23125 - ramp) < 0.5, qPrintable(QString::number(ms)));
            // The speed loop follows the ramp closely and settles on the command.
            QVERIFY2(std::abs(speed - ramp) < (ms < 300 ? 25.0 : 1.0), qPrintable(QString::number(speed)));
        }
        if (ms == 100)
            QVERIFY(d.read(67) > 0); // accelerating
    }
    QCOMPARE(d.read(68), qint16(1000));

    // Steady current: the load of 925 RPM, (1.3 × 925 + 800) / 2000 A.
    const double amperesPerUnit = motor.currentScale();
    QVERIFY(std::abs(d.read(67) * amperesPerUnit - 1.00125) < 0.01);
    QCOMPARE(d.read(182), d.read(67));
    // Three phases of that current at the electrical angle.
    const double electrical = 3 * 2 * M_PI * quint16(d.read(69)) / 65536.0;
    const int current = d.read(67);
    QVERIFY(std::abs(d.read(185) - current * std::cos(electrical)) <= 1);
    QVERIFY(std::abs(d.read(186) - current * std::cos(electrical - 2 * M_PI / 3)) <= 1);
    QVERIFY(std::abs(d.read(185) + d.read(186) + d.read(187)) <= 2);
    // Position and revolutions integrate the speed; the resolver follows the position.
    const double counted = d.read(52) + quint16(d.read(69)) / 65536.0;
    QVERIFY2(std::abs(counted - turns) < 0.05, qPrintable(QString("%1 %2").arg(counted).arg(turns)));
    const double mechanical = 2 * M_PI * quint16(d.read(69)) / 65536.0;
    QVERIFY(std::abs(d.read(180) - 13106 * std::sin(mechanical)) <= 1);
    QVERIFY(std::abs(d.read(181) - 13106 * std::cos(mechanical)) <= 1);

    // A position clear is counted on from: 60 ms at 925 RPM is 0.925 turn.
    d.write(52, 0);
    d.write(69, 0);
    d.wait(60 * Ms);
    QCOMPARE(d.read(52), qint16(0));
    QVERIFY(std::abs(quint16(d.read(69)) - 0.925 * 65536) < 100);

    // Back to 0: the motor stops and rests.
    d.write(50, 0);
    d.wait(3000 * Ms);
    QCOMPARE(d.read(68), qint16(0));
    QCOMPARE(d.read(67), qint16(0));
    QCOMPARE(d.read(99), qint16(0));
    QVERIFY(motor.resting());
}

void TestSimRecorder::plantedValuesMoveNothing()
{
    Drive d;
    d.model.setParameter(50, 4000);
    d.model.setParameter(68, 1234);
    d.model.setParameter(41, 5);
    d.wait(1000 * Ms);
    QVERIFY(d.model.motor().resting());
    QCOMPARE(d.read(68), qint16(1234));
    QVERIFY(!d.model.recorder().running());
    QCOMPARE(d.read(41), qint16(5));
}

void TestSimRecorder::recordsAreRepeatable()
{
    auto run = [] {
        Drive d;
        d.write(29, 300);
        d.record(68 << 8 | 3, 182 << 8 | 4, 400, 30, 0, 2);
        d.wait(100 * Ms);
        d.write(50, -3000);
        d.wait(17 * Ms);
        d.write(50, 6000);
        return d.waitForEnd(500) ? d.model.recorder().recordWords() : QVector<qint16>();
    };
    const QVector<qint16> first = run();
    QCOMPARE(first.size(), 80);
    QCOMPARE(run(), first);
}

// The tool's side of a record: set-up words, polling 41, the four sample
// blocks, 45 and the decoding give exactly the simulator's own samples.
void TestSimRecorder::toolFetchesTheSimulatorsRecord()
{
    SimWorld w;
    w.link.ConnectDrive();
    QVERIFY(w.state.session.DriveOnline);

    ScopeSetupInput input;
    input.channels[0] = {67, 2, -1};
    input.channels[1] = {68, 4, -1};
    input.timeBase = 4;
    input.triggerOn = true;
    input.triggerChannel = 2; // the speed triggers: words exchanged
    input.positiveEdge = true;
    input.triggerLevel = 4.5;
    input.triggerPosition = 3;
    const ScopeSetupWords words = ComputeScopeSetup(input);
    w.link.WriteParameter(1, 0, 41);
    w.link.WriteParameter(1, words.word42, 42);
    w.link.WriteParameter(1, words.word43, 43);
    w.link.WriteParameter(1, words.word44, 44);
    w.link.WriteParameter(1, words.word45, 45);
    w.link.WriteParameter(1, words.word41, 41);
    w.transport.virtualClock().advanceBy(50 * Ms); // the samples before the trigger
    w.link.WriteParameter(1, 2000, 50);

    int polls = 0;
    while (w.link.ReadParameter(1, 41).toInt() != 0) {
        w.transport.virtualClock().advanceBy(450 * Ms);
        QVERIFY(++polls < 20);
    }
    for (const QVector<int> &block : w.state.lists.ScopeSampleBlocks)
        QVERIFY(w.link.ReadParameterList(1, block, 20));
    const int first = FirstSampleParameter(w.link.ReadParameter(1, 45).toInt(), w.link.ReadParameter(1, 45).toInt()).value_or(-1);
    TraceStore store;
    QVERIFY(DecodeSampleRing(w.state.lastRead, first, words.triggerOnChannel2, false, false, store));

    const QVector<qint16> recorded = w.line.axis(1)->recorder().recordWords();
    QCOMPARE(recorded.size(), 80);
    for (int i = 0; i < 80; ++i) {
        const SamplePair pair = SplitSampleWord(recorded[i], true);
        QCOMPARE(store.channel(1)[size_t(i)], pair.channel1);
        QCOMPARE(store.channel(2)[size_t(i)], pair.channel2);
    }
    const int trigger = w.line.axis(1)->recorder().triggerIndex();
    QCOMPARE(trigger, 79 - words.word45);
    QVERIFY(store.channel(2)[size_t(trigger)] >= 16);     // speed crossed 4.5 div (sample 16)
    QVERIFY(store.channel(2)[size_t(trigger - 1)] < 16);
    QVERIFY(store.channel(1)[size_t(trigger)] > 0);       // with current flowing
}

QTEST_GUILESS_MAIN(TestSimRecorder)
#include "tst_sim_recorder.moc"
