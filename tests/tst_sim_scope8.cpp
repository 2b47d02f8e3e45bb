// The simulated recorder's eight-channel record (options word 16484 in 46):
// ten samples of 65, 64, 68, 67, 185, 186, 69, 80 in the ring 100..179, its
// rotation, and 45's high byte as the eight-channel window turns
// it into the first word; and the record fetched by the tool's link.
#include "SimWorld.h"
#include "model/DriveModel.h"

#include <QSet>
#include <QTest>

#include <functional>

namespace {

constexpr qint64 Ms = 1000;
constexpr int Options8 = 16484;
constexpr int Channels[8] = {65, 64, 68, 67, 185, 186, 69, 80};

// As the window reads it: the first word from 45's high byte h.
int FirstWordOfTheWindow(int high)
{
    const int s = high + 8;
    return s >= 180 || s < 100 ? 100 : s;
}

// The 80 words in the window's order from the ring as a table holds it.
QVector<qint16> WindowOrder(int high, const std::function<qint16(int)> &value)
{
    QVector<qint16> words;
    int s = FirstWordOfTheWindow(high);
    for (int i = 0; i < 80; ++i) {
        words.append(value(s));
        s = s == 179 ? 100 : s + 1;
    }
    return words;
}

int HighByte(qint16 word)
{
    return quint16(word) >> 8;
}

// A drive driven over its parameters on a clock the test moves.
struct Drive
{
    SimConfig config;
    DriveModel model{1, config};
    qint64 now = 0;

    void write(int number, int value) { QVERIFY(model.writeParameter(number, qint16(value), now)); }
    qint16 read(int number) { return model.readParameter(number, now); }
    void wait(qint64 us) { now += us; model.advanceTo(now); }
    bool waitForEnd(int limitMs)
    {
        for (int i = 0; i < limitMs && read(41) != 0; ++i)
            wait(Ms);
        return read(41) == 0;
    }
};

// What a test does to the drive before and while recording.
struct Scenario
{
    int trigger = 0;        // 44
    int after = 0;          // 45
    int period = 1;         // 41, ticks a sample
    int slope = 0;          // 29
    int before = 0;         // 50 written before the record ...
    qint64 runBefore = 0;   // ... this long before it starts
    int later = 0;          // 50 written after the start (0: nothing written) ...
    qint64 startAfter = 0;  // ... this long after it

    // Writes in time order, the same on every drive it runs on; returns the tick of the start.
    qint64 play(Drive &d) const
    {
        d.write(29, slope);
        if (before != 0) {
            d.write(50, before);
            d.wait(runBefore);
        }
        d.write(42, 68 << 8); // the speed, unshifted, triggers
        d.write(44, trigger);
        d.write(45, after);
        d.write(46, Options8);
        d.write(41, period);
        const qint64 startTick = d.model.currentTick();
        if (later != 0) {
            d.wait(startAfter);
            d.write(50, later);
        }
        return startTick;
    }
};

} // namespace

Q_DECLARE_METATYPE(Scenario)

class TestSimScope8 : public QObject
{
    Q_OBJECT

private slots:
    void windowRule_data();
    void windowRule();
    void record_data();
    void record();
    void rotationRunsOn();
    void otherOptionsRecordTwoChannels();
    void toolReadsTheRecord();
};

// The drive's 45 for each ring slot of the oldest sample gives the window that slot's first word.
void TestSimScope8::windowRule_data()
{
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("first");
    QTest::newRow("171") << 171 << 179;
    QTest::newRow("172") << 172 << 100;
    for (int slot = 0; slot < 10; ++slot)
        QTest::addRow("slot %d", slot) << 92 + 8 * slot << 100 + 8 * slot;
}

void TestSimScope8::windowRule()
{
    QFETCH(int, high);
    QFETCH(int, first);
    QCOMPARE(FirstWordOfTheWindow(high), first);
}

void TestSimScope8::record_data()
{
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<int>("triggerSample");

    Scenario running;
    running.before = 4000; // 925 RPM, still accelerating after 8 ms
    running.runBefore = 8 * Ms;
    QTest::newRow("no trigger, the motor accelerating") << running << -1;
    Scenario slow = running;
    slow.period = 7;
    QTest::newRow("no trigger, a sample every 7 ticks") << slow << -1;

    // Rising through sample 2 of the unshifted speed (512 raw, 474 RPM).
    Scenario rising;
    rising.trigger = 256 + 128 + 2;
    rising.later = 4000;
    rising.startAfter = 5 * Ms;
    for (int after : {0, 3, 9}) {
        rising.after = after;
        QTest::addRow("rising speed, %d after", after) << rising << 9 - after;
    }
    Scenario ramp = rising;
    ramp.after = 4;
    ramp.slope = 100;
    ramp.period = 3;
    QTest::newRow("ramped command, 3 ticks a sample") << ramp << 5;
    // Falling through sample 2 when the motor reverses from 925 RPM.
    Scenario falling;
    falling.trigger = -256 + 128 + 2;
    falling.before = 4000;
    falling.runBefore = 300 * Ms;
    falling.later = -4000;
    falling.startAfter = 5 * Ms;
    falling.after = 5;
    QTest::newRow("falling speed") << falling << 4;
}

void TestSimScope8::record()
{
    QFETCH(Scenario, scenario);
    QFETCH(int, triggerSample);

    Drive d;
    const qint64 startTick = scenario.play(d);
    QVERIFY(d.waitForEnd(2000));

    const SimRecorder &recorder = d.model.recorder();
    QVERIFY(recorder.setup().eightChannel);
    const QVector<qint16> words = recorder.recordWords();
    QCOMPARE(words.size(), 80);
    QCOMPARE(recorder.triggerIndex(), triggerSample);
    QCOMPARE(d.read(46), qint16(Options8));
    QCOMPARE(quint16(d.read(45)) & 0xFF, scenario.after);

    // 45's high byte leads the window to the oldest sample.
    const int high = HighByte(d.read(45));
    QCOMPARE(high, 92 + 8 * recorder.eightChannelSlot());
    QCOMPARE(WindowOrder(high, [&d](int n) { return d.read(n); }), words);

    // The words are the drive's quantities at the sample instants: a twin
    // drive run through the same writes, read at those ticks.
    Drive twin;
    scenario.play(twin);
    const qint64 firstSample = recorder.sampleCount() - 10;
    QSet<qint16> speeds;
    for (int k = 0; k < 10; ++k) {
        const qint64 tick = startTick + 1 + (firstSample + k) * scenario.period; // from the tick after the start
        QVERIFY(DriveModel::timeOfTick(tick) >= twin.now);
        twin.now = DriveModel::timeOfTick(tick);
        twin.model.advanceTo(twin.now);
        QCOMPARE(twin.model.currentTick(), tick);
        for (int c = 0; c < 8; ++c)
            QCOMPARE(words[8 * k + c], twin.model.parameter(Channels[c]));
        speeds.insert(words[8 * k + 2]);
    }
    QVERIFY(speeds.size() > 1); // a moving motor, not a still picture
    if (triggerSample >= 0) {
        const int level = 2 * 256;
        const qint16 at = words[8 * triggerSample + 2];
        const qint16 before = triggerSample > 0 ? words[8 * (triggerSample - 1) + 2] : twin.model.parameter(68);
        if (scenario.trigger > 0)
            QVERIFY(at >= level && (triggerSample == 0 || before < level));
        else
            QVERIFY(at < level && (triggerSample == 0 || before >= level));
    }
}

// The write position runs on from record to record, so a record without a
// trigger after a triggered one starts where that one left the ring.
void TestSimScope8::rotationRunsOn()
{
    Drive d;
    QCOMPARE(d.model.recorder().eightChannelSlot(), SimRecorder::PowerOnSlot);
    d.write(46, Options8);
    d.write(44, 0);
    d.write(41, 1);
    QVERIFY(d.waitForEnd(10));
    QCOMPARE(HighByte(d.read(45)), 92 + 8 * SimRecorder::PowerOnSlot); // ten samples: one turn
    QCOMPARE(FirstWordOfTheWindow(HighByte(d.read(45))), 124);

    QSet<int> highs;
    for (int wait : {3, 7, 11, 13}) {
        // A trigger after a wait of some samples turns the ring on.
        d.write(50, 0);
        d.wait(2000 * Ms);
        d.write(42, 68 << 8);
        d.write(44, 256 + 128 + 2);
        d.write(45, 2);
        d.write(41, 1);
        d.wait(DriveModel::timeOfTick(wait) + 1);
        d.write(50, 4000);
        QVERIFY(d.waitForEnd(200));
        const int high = HighByte(d.read(45));
        QCOMPARE(high, 92 + 8 * d.model.recorder().eightChannelSlot());
        QCOMPARE(WindowOrder(high, [&d](int n) { return d.read(n); }), d.model.recorder().recordWords());
        highs.insert(high);
    }
    QVERIFY(highs.size() > 1);
    // A restart does not move it.
    const int slot = d.model.recorder().eightChannelSlot();
    d.model.restart(d.now);
    QCOMPARE(d.model.recorder().eightChannelSlot(), slot);
}

// Any other options word keeps the two-channel record.
void TestSimScope8::otherOptionsRecordTwoChannels()
{
    for (int options : {0, Options8 | 0x8000, Options8 + 1}) {
        Drive d;
        d.write(42, 66 << 8 | 8);
        d.write(43, 87 << 8 | 8);
        d.write(44, 0);
        d.write(45, 80);
        d.write(46, options);
        d.write(41, 1);
        QVERIFY(d.waitForEnd(50));
        QVERIFY(!d.model.recorder().setup().eightChannel);
        QCOMPARE(d.read(100), qint16(0x230A));
        QCOMPARE(d.read(179), qint16(0x230A));
    }
}

// The tool's side: 41 polled to 0, the four sample blocks read with
// ReadParameterList, 45 and 46 read after them; the window's rule gives
// exactly the recorded words.
void TestSimScope8::toolReadsTheRecord()
{
    SimWorld w;
    w.link.ConnectDrive();
    QVERIFY(w.state.session.DriveOnline);
    w.link.WriteParameter(1, 4000, 50);
    w.clock().advanceBy(10 * Ms);
    w.link.WriteParameter(1, 0, 44);
    w.link.WriteParameter(1, 0, 45);
    w.link.WriteParameter(1, Options8, 46);
    w.link.WriteParameter(1, 2, 41);

    int polls = 0;
    while (w.link.ReadParameter(1, 41).toInt() != 0) {
        w.clock().advanceBy(450 * Ms);
        QVERIFY(++polls < 5);
    }
    for (const QVector<int> &block : w.state.lists.ScopeSampleBlocks)
        QVERIFY(w.link.ReadParameterList(1, block, 20));
    const int high = HighByte(qint16(w.link.ReadParameter(1, 45).toInt()));
    QCOMPARE(w.link.ReadParameter(1, 46).toInt(), Options8);

    const QVector<qint16> words = WindowOrder(high, [&w](int n) { return qint16(w.state.lastRead[n]); });
    QCOMPARE(words, w.drive().recorder().recordWords());
    // Channel 2 is the speed of the accelerating motor, channel 1 the status word.
    QVERIFY(words[8 * 9 + 2] > words[2]);
    QCOMPARE(words[1], w.drive().parameter(64));
}

QTEST_GUILESS_MAIN(TestSimScope8)
#include "tst_sim_scope8.moc"
