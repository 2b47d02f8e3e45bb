// The simulated drive's command input for the automatic command:
// the command mode 27, the slope 29, and the timed history of writes of 50.
#include "SimWorld.h"
#include "model/DriveModel.h"
#include "model/SimControl.h"

#include <QTest>

#include <cmath>
#include <optional>

namespace {

// The model's clock counts microseconds, so n * Ms is n ms; for example, 2000 * Ms is 2 s.
constexpr qint64 Ms = 1000;

// A single DriveModel on a virtual clock. Every read and write is stamped with now, and only wait
// moves time on.
struct Drive
{
    DriveModel model{1};
    qint64 now = 0;

    // The value is narrowed to qint16, and a write the model refuses fails the test.
    void write(int number, int value) { QVERIFY(model.writeParameter(number, qint16(value), now)); }
    qint16 read(int number) { return model.readParameter(number, now); }
    // The model is advanced to the new time, so speeds and ramps are computed up to it.
    void wait(qint64 us) { now += us; model.advanceTo(now); }
    // Parameter 68 counts 0.925 RPM a unit, so 925 RPM reads as 1000.
    double rpm() { return read(68) * 0.925; }
};

} // namespace

// This declaration lets the volts column hold std::optional<double>, where empty means nothing
// wired.
Q_DECLARE_METATYPE(std::optional<double>)

class TestSimCommand : public QObject
{
    Q_OBJECT

private slots:
    void commandMode_data();
    void commandMode();
    void switchingModeWhileRunning();
    void slope_data();
    void slope();
    void historyOfTheToolsPulses_data();
    void historyOfTheToolsPulses();
    void pacedWritesAreTimedOnArrival();
    void restartDropsTheCommand();
    void controlCommands_data();
    void controlCommands();
};

void TestSimCommand::commandMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<std::optional<double>>("volts");
    QTest::addColumn<double>("rpm");

    // 50 = 4000: 925 RPM. 23 = 3243: 2999.8 RPM for 10 V.
    QTest::newRow("digital") << 0 << std::optional<double>() << 925.0;
    QTest::newRow("digital ignores the analog input") << 0 << std::optional<double>(5.0) << 925.0;
    QTest::newRow("analog, nothing wired: the digital command stands in") << 1 << std::optional<double>() << 925.0;
    QTest::newRow("analog at 0 V") << 1 << std::optional<double>(0.0) << 0.0;
    // From the 10 V figure above: 5 / 10 × 2999.8 = 1499.9 RPM.
    QTest::newRow("analog at 5 V") << 1 << std::optional<double>(5.0) << 1499.9;
    // Likewise, -2 / 10 × 2999.8 ≈ -600 RPM.
    QTest::newRow("analog at -2 V") << 1 << std::optional<double>(-2.0) << -600.0;
    // Modes 2 and 3 take neither the digital nor the analog command here, so the motor rests.
    QTest::newRow("other source") << 2 << std::optional<double>() << 0.0;
    QTest::newRow("other source with a voltage") << 3 << std::optional<double>(5.0) << 0.0;
}

void TestSimCommand::commandMode()
{
    QFETCH(int, mode);
    QFETCH(std::optional<double>, volts);
    QFETCH(double, rpm);

    Drive d;
    QCOMPARE(d.read(27), qint16(1)); // the factory set-up: analog
    // The voltage is applied before the mode is written; an empty optional leaves the input
    // unwired.
    d.model.applyAnalogVoltage(volts);
    d.write(27, mode);
    d.write(50, 4000);
    // Two seconds are allowed for the speed to settle before it is measured.
    d.wait(2000 * Ms);
    // The 1.5 RPM tolerance is a little over one unit of parameter 68.
    QVERIFY2(std::abs(d.rpm() - rpm) < 1.5, qPrintable(QString::number(d.rpm())));
    // Parameter 50 is stored as the digital command whatever the mode, even when another source
    // drives the motor.
    QCOMPARE(d.model.commandInput().digital(), qint16(4000));
    // Only the one write of 50 enters the history; the write of 27 does not.
    QCOMPARE(d.model.commandInput().history().size(), 1);
    if (rpm == 0.0)
        QVERIFY(d.model.motor().resting());
}

// The motor follows the source of the moment: switching to analog at 0 V
// stops it, back to digital it runs again on the last digital command.
void TestSimCommand::switchingModeWhileRunning()
{
    Drive d;
    // 27 still holds its factory value 1, so the analog input at 0 V is the command.
    d.model.applyAnalogVoltage(0.0);
    // This digital command is stored but not followed while the mode is analog.
    d.write(50, 4000);
    d.wait(1000 * Ms);
    QCOMPARE(d.read(68), qint16(0)); // analog: 0 V
    d.write(27, 0);
    d.wait(1000 * Ms);
    QVERIFY(std::abs(d.rpm() - 925) < 1.5);
    d.write(27, 1);
    d.wait(2000 * Ms);
    QCOMPARE(d.read(68), qint16(0));
    d.model.applyAnalogVoltage(std::nullopt); // unwired: the digital command again
    d.wait(2000 * Ms);
    QVERIFY(std::abs(d.rpm() - 925) < 1.5);
    // The analog offset 28 (0.3 mV a unit) adds to the input.
    d.model.applyAnalogVoltage(1.0);
    // -3333 × 0.3 mV ≈ -1 V, which cancels the +1 V input, so the motor should stand.
    d.write(28, -3333); // -1 V
    d.wait(2000 * Ms);
    QVERIFY(std::abs(d.rpm()) < 1.0);
}

void TestSimCommand::slope_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("slope");
    QTest::addColumn<int>("command");
    QTest::addColumn<double>("unitsAfter100ms"); // the ramped command 99

    // Speed control: 29 in 55.5 RPM/s, 50 in 0.23125 RPM.
    QTest::newRow("vertical edge") << 0 << 0 << 4000 << 4000.0;
    // 100 × 55.5 RPM/s gives 555 RPM after 0.1 s, and 555 / 0.23125 = 2400 units of parameter 99.
    QTest::newRow("100: 555 RPM in 100 ms") << 0 << 100 << 4000 << 555 / 0.23125;
    QTest::newRow("falling edge") << 0 << 100 << -4000 << -555 / 0.23125;
    // Slope 1000 would reach 5550 RPM in 100 ms, far past the 1000-unit (231 RPM) step, so the
    // ramp ends at the command.
    QTest::newRow("slope past the step") << 0 << 1000 << 1000 << 1000.0;
    // Current control: 29 in 120 × the current unit a second, 50 in half the current unit.
    QTest::newRow("current, vertical") << 1 << 0 << 3000 << 3000.0;
    // 10 × 120 = 1200 current units a second, which is 120 units in 100 ms. That doubles to 240
    // because parameter 50 counts half units.
    QTest::newRow("current, 10") << 1 << 10 << 3000 << 10 * 120 * 0.1 * 2;
}

void TestSimCommand::slope()
{
    QFETCH(int, current);
    QFETCH(int, slope);
    QFETCH(int, command);
    QFETCH(double, unitsAfter100ms);

    Drive d;
    // Parameter 26 selects the control kind from the data row: 0 is speed, 1 is current.
    d.write(26, current);
    // Digital mode, so parameter 50 is the ramped command.
    d.write(27, 0);
    d.write(29, slope);
    d.write(50, command);
    d.wait(100 * Ms);
    // A tolerance of 2 units covers rounding of the ramp at the 100 ms sample.
    QVERIFY2(std::abs(d.read(99) - unitsAfter100ms) <= 2, qPrintable(QString::number(d.read(99))));
}

void TestSimCommand::historyOfTheToolsPulses_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("tx");
    QTest::addColumn<int>("period");

    // Mode 1 repeats positive pulses, each tx long, every period.
    QTest::newRow("mode 1, tx 100 ms, T 500 ms") << 1 << 100 << 500;
    // Mode 2 alternates the sign of each pulse.
    QTest::newRow("mode 2, tx 100 ms, T 300 ms") << 2 << 100 << 300;
    // Mode 0 is a single pulse, so period is not used.
    QTest::newRow("mode 0, tx 250 ms") << 0 << 250 << 0;
}

// The writes the automatic command makes (here by hand, on the virtual
// clock), as the drive saw them: values and times in µs.
void TestSimCommand::historyOfTheToolsPulses()
{
    QFETCH(int, mode);
    QFETCH(int, tx);
    QFETCH(int, period);

    SimWorld w;
    w.link.ConnectDrive();
    QVERIFY(w.state.session.DriveOnline);
    // Axis 1, value 0, parameter 27: digital mode, so the writes of 50 below drive the command.
    w.link.WriteParameter(1, 0, 27);
    // Writes made while connecting are dropped, so the history holds only the pulses written
    // below.
    w.drive().clearCommandHistory();

    // 1297 × 0.23125 ≈ 299.9 RPM.
    const int amplitude = 1297; // 300 RPM
    const qint64 t0 = w.now();
    QVector<SimCommandInput::Write> expected;
    auto writeAt = [&](qint64 atMs, int value) {
        // The shared clock is moved to the planned instant before each write, and the expected
        // entry carries that same time. The comparison holds only if each write is timed at that
        // instant.
        w.clock().advanceTo(t0 + atMs * Ms);
        w.link.WriteParameter(1, value, 50);
        expected.append({t0 + atMs * Ms, qint16(value)});
    };
    if (mode == 0) {
        writeAt(0, amplitude);
        writeAt(tx, 0);
    } else {
        int sign = 1;
        // In mode 2 this gives +1297 at 0, 0 at 100, -1297 at 300, 0 at 400, +1297 at 600 and 0 at
        // 700 ms.
        for (int k = 0; k < 3; ++k) {
            writeAt(k * period, sign * amplitude);
            writeAt(k * period + tx, 0);
            if (mode == 2)
                sign = -sign;
        }
    }
    QCOMPARE(w.drive().commandInput().history(), expected);

    // The pattern the test of the window will look for.
    const auto &h = w.drive().commandInput().history();
    // The history is walked in pairs: the start of a pulse and the 0 that ends it.
    for (int i = 0; i + 1 < h.size(); i += 2) {
        QCOMPARE(h[i + 1].timeUs - h[i].timeUs, tx * Ms);
        QCOMPARE(h[i + 1].value, qint16(0));
        if (i + 2 < h.size())
            QCOMPARE(h[i + 2].timeUs - h[i].timeUs, period * Ms);
        // In mode 2 each next pulse must be the negative of the one before.
        if (mode == 2 && i + 2 < h.size())
            QCOMPARE(h[i + 2].value, qint16(-h[i].value));
    }
}

// Paced at 9600 baud a write counts when its last byte has arrived.
void TestSimCommand::pacedWritesAreTimedOnArrival()
{
    SimLine line;
    line.setPaced(true);
    LoopbackTransport port(line, 1000 * Ms);
    QVERIFY(port.open(QString()));
    // The frame is STX, seven characters and ETX, nine bytes in all.
    const QByteArray frame = "\x02" "1Wb0FA0\x03";
    QByteArray withBcc = frame;
    char bcc = 0;
    // The check byte is the XOR of every frame byte, STX and ETX included. It is appended as the
    // tenth byte.
    for (char c : frame)
        bcc ^= c;
    withBcc.append(bcc);
    QVERIFY(port.write(withBcc));
    QVERIFY(port.waitForInput(500 * Ms));
    // The drive answers with the single byte 0x06 (ASCII ACK).
    QCOMPARE(port.read(1), QByteArray(1, '\x06'));
    const auto &h = line.axis(1)->commandInput().history();
    QCOMPARE(h.size(), 1);
    // 0x0FA0 is 4000.
    QCOMPARE(h[0].value, qint16(0x0FA0));
    // The write is timed when its tenth byte arrives: bytesTimeUs(10) after 1000 * Ms.
    QCOMPARE(h[0].timeUs, 1000 * Ms + SimLine::bytesTimeUs(10));
}

// "CH": the command goes back to 0 and the motor stops; the history stays.
void TestSimCommand::restartDropsTheCommand()
{
    Drive d;
    d.write(27, 0);
    d.write(50, 4000);
    d.wait(500 * Ms);
    QVERIFY(d.rpm() > 900);
    // The restart happens at the drive's current virtual time.
    d.model.restart(d.now);
    QCOMPARE(d.model.commandInput().digital(), qint16(0));
    QCOMPARE(d.read(27), qint16(1)); // the stored mode again
    // Three seconds are allowed for the motor to run down after the command drops to 0.
    d.wait(3000 * Ms);
    QCOMPARE(d.read(68), qint16(0));
    // The single write of 4000 is still in the history after the restart.
    QCOMPARE(d.model.commandInput().history().size(), 1);
}

void TestSimCommand::controlCommands_data()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("reply");

    // With no writes, the history reply is just the header.
    QTest::newRow("history empty") << QStringList{"history 1"} << "HISTORY 1";
    QTest::newRow("analog") << QStringList{"analog 1 2.5"} << "OK analog 1 2.5";
    QTest::newRow("analog off") << QStringList{"analog 1 off"} << "OK analog 1 off";
    // 12 V is refused, and the reply repeats the value given.
    QTest::newRow("analog too high") << QStringList{"analog 1 12"} << "ERR bad voltage 12";
    QTest::newRow("analog usage") << QStringList{"analog 1"} << "ERR usage: analog AXIS VOLTS|off";
    QTest::newRow("history absent axis") << QStringList{"history 3"} << "ERR no axis 3 on the line";
    QTest::newRow("load") << QStringList{"load 1 -2.5"} << "OK load 1 -2.5";
    // Only the last reply is compared, so this row checks that a load of 0 is accepted after a
    // load of 3.
    QTest::newRow("load taken away") << QStringList{"load 1 3", "load 1 0"} << "OK load 1 0";
    QTest::newRow("load usage") << QStringList{"load 1"} << "ERR usage: load AXIS NM";
    QTest::newRow("load beyond any motor") << QStringList{"load 1 500"} << "ERR bad torque 500";
}

void TestSimCommand::controlCommands()
{
    QFETCH(QStringList, commands);
    QFETCH(QString, reply);

    // A fresh, unpaced line, with commands run at time 0.
    SimLine line;
    QString last;
    for (const QString &c : commands)
        last = runControlCommand(line, c, 0).reply;
    QCOMPARE(last, reply);
    if (reply == QLatin1String("OK analog 1 2.5"))
        QCOMPARE(line.axis(1)->commandInput().analogVoltage(), std::optional<double>(2.5));
    if (reply.startsWith(QLatin1String("OK load 1 ")))
        QCOMPARE(line.axis(1)->motor().loadTorque(), reply.section(u' ', 3).toDouble());

    // The history as the control channel prints it: time in µs and value.
    line.axis(1)->writeParameter(50, 1297, 2500);
    line.axis(1)->writeParameter(50, 0, 102'500);
    // Each entry prints as "time:value", separated by spaces after the axis header.
    QCOMPARE(runControlCommand(line, QStringLiteral("history 1"), 200'000).reply,
             QStringLiteral("HISTORY 1 2500:1297 102500:0"));
}

// No window is created, so the GUI-less main is enough.
QTEST_GUILESS_MAIN(TestSimCommand)
#include "tst_sim_command.moc"
