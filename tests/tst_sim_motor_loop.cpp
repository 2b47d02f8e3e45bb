// The simulated drive's speed and current loops: a speed step answers the
// gains 20, 21 and 22 as a real drive's does, current control follows 50 in
// 67, the current stays within its limit, and a load torque step is taken up
// by the integral.
#include "model/DriveModel.h"
#include "model/SimControl.h"
#include "model/SimLine.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

constexpr double RpmPerUnit = 0.925;   // 68
constexpr double SpeedCommandUnit = 0.23125; // 50 in speed control, RPM

// The factory gains of the simulated drive.
struct Gains
{
    int proportional = 800; // 20
    int integral = 60;      // 21
    int derivative = 0;     // 22
};

// What a speed step looks like in 68, measured tick by tick.
struct Response
{
    double riseMs = -1;        // 10 % to 90 % of the step
    double overshootPercent = 0;
    double finalRpm = 0;       // at the end
    double swingRpm = 0;       // highest minus lowest over the last 100 ms
    int peakCurrentRaw = 0;    // highest |67|
};

// Runs a drive through a set of writes and reads back on its own ticks.
struct Drive
{
    DriveModel model{1};
    qint64 now = 0;

    void write(int number, int value) { QVERIFY(model.writeParameter(number, qint16(value), now)); }
    qint16 read(int number) { return model.readParameter(number, now); }
    void wait(qint64 us) { now += us; model.advanceTo(now); }
    // The next tick, then the drive as it stands after it.
    void tick()
    {
        now = DriveModel::timeOfTick(model.currentTick() + 1);
        model.advanceTo(now);
    }
    // The motor's peak current limit in 67's units: 3 is A rms, 32767 the drive's maximum.
    double currentLimitRaw()
    {
        const double amperes = read(3) * model.config().maxCurrent / 32767.0 * 1.414;
        return amperes / model.motor().currentScale();
    }
};

// Steps the speed command from fromRpm to toRpm once the drive has settled
// at fromRpm, and watches 68 and 67 for durationMs.
Response StepResponse(const Gains &gains, double fromRpm, double toRpm, int durationMs)
{
    Drive d;
    d.write(27, 0);
    d.write(20, gains.proportional);
    d.write(21, gains.integral);
    d.write(22, gains.derivative);
    d.write(50, int(std::lround(fromRpm / SpeedCommandUnit)));
    d.wait(1000000);
    const double target = std::lround(toRpm / SpeedCommandUnit) * SpeedCommandUnit;
    d.write(50, int(std::lround(toRpm / SpeedCommandUnit)));

    Response r;
    const double step = target - fromRpm;
    const qint64 start = d.model.currentTick();
    const qint64 ticks = qint64(durationMs) * DriveModel::TicksPerSecond / 1000;
    const qint64 swingFrom = ticks - DriveModel::TicksPerSecond / 10;
    double highest = fromRpm;
    double tenPercentMs = -1;
    double lowTail = 1e9;
    double highTail = -1e9;
    for (qint64 k = 1; k <= ticks; ++k) {
        d.tick();
        const double rpm = d.read(68) * RpmPerUnit;
        const double ms = double(d.model.currentTick() - start) * 1000.0 / DriveModel::TicksPerSecond;
        highest = std::max(highest, rpm);
        if (tenPercentMs < 0 && rpm - fromRpm >= 0.1 * step)
            tenPercentMs = ms;
        if (r.riseMs < 0 && rpm - fromRpm >= 0.9 * step)
            r.riseMs = ms - tenPercentMs;
        if (k > swingFrom) {
            lowTail = std::min(lowTail, rpm);
            highTail = std::max(highTail, rpm);
        }
        r.peakCurrentRaw = std::max(r.peakCurrentRaw, std::abs(int(d.read(67))));
        r.finalRpm = rpm;
    }
    r.overshootPercent = (highest - target) / step * 100.0;
    r.swingRpm = highTail - lowTail;
    return r;
}

QByteArray Describe(const Response &r)
{
    return QStringLiteral("rise %1 ms, overshoot %2 %, final %3 RPM, swing %4 RPM, peak 67 %5")
        .arg(r.riseMs)
        .arg(r.overshootPercent)
        .arg(r.finalRpm)
        .arg(r.swingRpm)
        .arg(r.peakCurrentRaw)
        .toUtf8();
}

} // namespace

class TestSimMotorLoop : public QObject
{
    Q_OBJECT

public:
    enum class Expect { FewPercentOvershoot, FasterRise, MoreOvershoot, Oscillates, Settles };
    Q_ENUM(Expect)

private slots:
    void speedStep_data();
    void speedStep();
    void currentControl_data();
    void currentControl();
    void loadStepIsTakenUpByTheIntegral();
};

// Steps of 80 RPM from a steady 200 RPM: small enough for the factory gains
// to answer without reaching the current limit, away from the dry friction's
// soft start at standstill.
void TestSimMotorLoop::speedStep_data()
{
    QTest::addColumn<int>("proportional");
    QTest::addColumn<int>("integral");
    QTest::addColumn<int>("derivative");
    QTest::addColumn<Expect>("expect");

    const Gains factory;
    QTest::newRow("factory gains") << factory.proportional << factory.integral << 0 << Expect::FewPercentOvershoot;
    QTest::newRow("20 doubled") << 2 * factory.proportional << factory.integral << 0 << Expect::FasterRise;
    QTest::newRow("21 doubled") << factory.proportional << 2 * factory.integral << 0 << Expect::MoreOvershoot;
    QTest::newRow("20 far too high") << 20 * factory.proportional << factory.integral << 0 << Expect::Oscillates;
    QTest::newRow("21 far too high") << factory.proportional << 50 * factory.integral << 0 << Expect::Oscillates;
    QTest::newRow("22 steadies 20 far too high") << 20 * factory.proportional << factory.integral << 300 << Expect::Settles;
}

void TestSimMotorLoop::speedStep()
{
    QFETCH(int, proportional);
    QFETCH(int, integral);
    QFETCH(int, derivative);
    QFETCH(Expect, expect);

    constexpr double From = 200;
    constexpr double To = 280;
    const Response factory = StepResponse(Gains{}, From, To, 500);
    const Response r = StepResponse(Gains{proportional, integral, derivative}, From, To, 500);
    const double target = std::lround(To / SpeedCommandUnit) * SpeedCommandUnit;
    double limitRaw = 0;
    {
        Drive d;
        limitRaw = d.currentLimitRaw();
    }
    QVERIFY2(r.peakCurrentRaw <= std::ceil(limitRaw), Describe(r));

    const bool settles = expect != Expect::Oscillates;
    if (settles) {
        QVERIFY2(std::abs(r.finalRpm - target) <= RpmPerUnit, Describe(r));
        QVERIFY2(r.swingRpm <= RpmPerUnit, Describe(r));
    } else {
        // A sustained oscillation, not a slow approach.
        QVERIFY2(r.swingRpm > 10.0, Describe(r));
    }
    switch (expect) {
    case Expect::FewPercentOvershoot:
        QVERIFY2(r.overshootPercent > 1.0 && r.overshootPercent < 10.0, Describe(r));
        QVERIFY2(r.peakCurrentRaw < limitRaw, Describe(r)); // the step stays below the limit
        break;
    case Expect::FasterRise:
        QVERIFY2(r.riseMs > 0 && r.riseMs < 0.8 * factory.riseMs, Describe(r) + " against " + Describe(factory));
        break;
    case Expect::MoreOvershoot:
        QVERIFY2(r.overshootPercent > factory.overshootPercent + 2.0, Describe(r) + " against " + Describe(factory));
        break;
    case Expect::Oscillates:
        // Held by the current limit: the current swings near it both ways.
        QVERIFY2(r.peakCurrentRaw > 0.5 * limitRaw, Describe(r));
        break;
    case Expect::Settles:
        break;
    }
}

// Current control (26 = 1): 50 is the current set-point in half 67's unit;
// the current loop reaches it with a lag that its gain 6 sets, never beyond
// the limit.
void TestSimMotorLoop::currentControl_data()
{
    QTest::addColumn<double>("amperes");
    QTest::addColumn<int>("gain");
    QTest::newRow("2 A, factory gain") << 2.0 << 1200;
    QTest::newRow("-5 A, gain 600") << -5.0 << 600;
    QTest::newRow("25 A, beyond the limit") << 25.0 << 1200;
}

void TestSimMotorLoop::currentControl()
{
    QFETCH(double, amperes);
    QFETCH(int, gain);

    // Ticks until 67 is within 10 % of its end value, and that value.
    auto run = [amperes](int proportionalGain, double *limitRaw) {
        Drive d;
        d.write(26, 1);
        d.write(27, 0);
        d.write(6, proportionalGain);
        const double commandUnit = d.model.motor().currentScale() / 2.0;
        const int commandRaw = int(std::lround(amperes / commandUnit));
        d.write(50, commandRaw);
        *limitRaw = d.currentLimitRaw();
        const double expected = std::clamp(commandRaw / 2.0, -*limitRaw, *limitRaw);
        int ticks = 0;
        int reached = -1;
        for (; ticks < 150; ++ticks) { // 20 ms
            d.tick();
            if (reached < 0 && std::abs(d.read(67) - expected) <= 0.1 * std::abs(expected))
                reached = ticks;
        }
        // 67 is the current, 182 the command it follows.
        return std::tuple{reached, int(d.read(67)), int(d.read(182)), expected};
    };

    double limitRaw = 0;
    const auto [reached, currentRaw, currentCommandRaw, expected] = run(gain, &limitRaw);
    QVERIFY2(std::abs(currentRaw - expected) <= 1, qPrintable(QStringLiteral("%1 %2").arg(currentRaw).arg(expected)));
    QVERIFY(std::abs(currentRaw - currentCommandRaw) <= 1); // the same current, rounded apart at most
    QVERIFY(std::abs(currentRaw) <= std::ceil(limitRaw));
    QVERIFY(reached > 0);
    // A higher gain follows sooner.
    double unused = 0;
    const int reachedFaster = std::get<0>(run(2 * gain, &unused));
    QVERIFY2(reachedFaster < reached, qPrintable(QStringLiteral("%1 ticks at 6 = %2, %3 at twice that").arg(reached).arg(gain).arg(reachedFaster)));
}

// A load torque at a steady 499.5 RPM: the speed dips, the integral raises the
// current by the load's share and brings the speed back; without the load
// the current falls back.
void TestSimMotorLoop::loadStepIsTakenUpByTheIntegral()
{
    SimLine line;
    DriveModel &drive = *line.axis(1);
    qint64 now = 0;
    auto readAt = [&](int number) { return drive.readParameter(number, now); };
    QVERIFY(drive.writeParameter(27, 0, now));
    constexpr int Command = 2160; // 499.5 RPM
    QVERIFY(drive.writeParameter(50, Command, now));
    now += 1000000;
    const int commandRaw = int(std::lround(Command * SpeedCommandUnit / RpmPerUnit));
    QCOMPARE(int(readAt(68)), commandRaw);
    const int unloadedCurrent = readAt(67);

    constexpr double Torque = 2.0; // N·m
    QCOMPARE(runControlCommand(line, QStringLiteral("load 1 2"), now).reply, QStringLiteral("OK load 1 2"));
    QCOMPARE(drive.motor().loadTorque(), Torque);
    int lowest = commandRaw;
    for (int ms = 1; ms <= 50; ++ms) {
        now += 1000;
        lowest = std::min(lowest, int(readAt(68)));
    }
    QVERIFY2(lowest < commandRaw - 5, qPrintable(QString::number(lowest)));
    now += 500000;
    QCOMPARE(int(readAt(68)), commandRaw);
    // The load's current: its torque over the torque of one ampere.
    const double loadCurrentRaw = Torque / SimMotor::TorquePerAmpere / drive.motor().currentScale();
    QVERIFY2(std::abs(readAt(67) - unloadedCurrent - loadCurrentRaw) <= 2,
             qPrintable(QStringLiteral("%1 %2 %3").arg(readAt(67)).arg(unloadedCurrent).arg(loadCurrentRaw)));

    QCOMPARE(runControlCommand(line, QStringLiteral("load 1 0"), now).reply, QStringLiteral("OK load 1 0"));
    now += 1000000;
    QCOMPARE(int(readAt(68)), commandRaw);
    QVERIFY(std::abs(readAt(67) - unloadedCurrent) <= 1);
}

QTEST_GUILESS_MAIN(TestSimMotorLoop)
#include "tst_sim_motor_loop.moc"
