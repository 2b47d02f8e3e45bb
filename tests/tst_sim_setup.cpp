// The simulated drive's side of the motor and feedback set-up: the drive word
// and what storing it reconfigures, the encoder identity in 14 and the EnDat
// block 112..159, the command words of 48 (zero search, Hiperface zero,
// calibration), the feedback signals 180/181, the set-up faults. Mostly driven
// by the tool's own link over the loopback line, the way the set-up windows
// of the motor and feedback set-up windows drive it.
#include "HandFrame.h"
#include "SimWorld.h"
#include "link/QuietWrite.h"
#include "model/DriveModel.h"
#include "model/SimControl.h"
#include "model/SimSetupTools.h"

#include <QTest>

#include <cmath>

Q_DECLARE_METATYPE(SimConfig)

namespace {

constexpr qint64 Ms = 1000;
using Fault = SimSetupTools::Fault;

SimConfig Config(int motor, int feedback, int polePairs = 3, int encoderType = -1)
{
    SimConfig c;
    c.motorType = motor;
    c.feedbackType = feedback;
    c.polePairs = polePairs;
    c.encoderType = encoderType;
    return c;
}

// A value the tool read, or a sentinel that fails any comparison with a word.
int Read(SimWorld &w, int parameter)
{
    const ReadResult r = w.link.ReadParameter(1, parameter);
    return r.isValue() ? r.toInt() : 0x7FFFFFFF;
}

// The feedback report's check: the sum of 116..158 as signed words,
// its low 16 bits compared as a pattern with 159. Read over the line, as the report does.
bool ReportChecksumOk(SimWorld &w, quint16 *sum = nullptr)
{
    int total = 0;
    for (int n = 116; n <= 158; ++n)
        total += Read(w, n);
    const quint16 low = quint16(total & 0xFFFF);
    if (sum)
        *sum = low;
    return low == quint16(Read(w, 159));
}

// Distance of an angle from 0 on a circle of 65536.
int CircularDistance(qint64 a)
{
    const int m = int(((a % 65536) + 65536) % 65536);
    return std::min(m, 65536 - m);
}

// The shift the setup tool's "Store" writes, reduced to 16 bits.
int NewShift(int feedback, int oldShift, int position, int polePairs)
{
    const qint64 x = position;
    const qint64 shift = feedback == 3 ? oldShift - x * polePairs : -(x * polePairs);
    return qint16(quint16(shift & 0xFFFF));
}

// Changes the drive's kinds as the motor setup window applies them.
void ApplyKinds(SimWorld &w, int motor, int feedback)
{
    const ReadResult p = w.link.ReadParameter(1, 0);
    QVERIFY(p.isValue());
    w.state.session.MotorType = motor;
    w.state.session.FeedbackType = feedback;
    w.link.WriteParameter(1, p.toInt(), 0);
    w.link.StoreParametersInDrive();
}

// Polls 57 at the supervision's pace (450 ms) until it reads 0; the values seen, each once.
QList<int> PollCalibration(SimWorld &w, int ticks = 30)
{
    QList<int> seen;
    for (int i = 0; i < ticks; ++i) {
        const int step = Read(w, 57);
        if (seen.isEmpty() || seen.last() != step)
            seen << step;
        if (step == 0)
            break;
        w.clock().sleepUs(450 * Ms);
    }
    return seen;
}

// "START" of the calibration window.
void StartCalibration(SimWorld &w)
{
    QuietWriteScope quiet(w.state.flags);
    w.link.WriteParameter(1, 0, 12);
    w.link.WriteParameter(1, 0, 57);
    w.link.WriteParameter(1, qint16(0xAD05), 48);
    w.link.WriteParameter(1, qint16(0xAD05), 48);
}

// The tool's 50 ms timer on a busy user-interface thread: 50 to 60 ms apart.
// (Sampled at an exact period, an encoder with 1024 sines a turn aliases.)
qint64 TimerTickUs(int i)
{
    return 50 * Ms + (qint64(i) * 7919) % (10 * Ms);
}

// The sine/cosine factor tool's measurement: 180/181 every 50 ms,
// one maximum updated a tick.
struct FactorTool
{
    int sineMax = 0;
    int cosineMax = 0;
    void tick(SimWorld &w)
    {
        const ReadResult s = w.link.ReadParameter(1, 180);
        const ReadResult c = w.link.ReadParameter(1, 181);
        const int sv = s.isValue() ? s.toInt() : 0;
        const int cv = c.isValue() ? c.toInt() : 0;
        if (sv > sineMax)
            sineMax = sv;
        else if (cv > cosineMax)
            cosineMax = cv;
    }
    int factor() const
    {
        if (sineMax == 0)
            return 0;
        return std::clamp(int(std::lround(double(cosineMax) / sineMax * 32768)), 0x6000, 0xA000);
    }
};

} // namespace

class TestSimSetup : public QObject
{
    Q_OBJECT

private slots:
    void identity_data();
    void identity();
    void storedDriveWordReconfigures_data();
    void storedDriveWordReconfigures();
    void unstoredDriveWordIsLostByRestart();
    void enDatChecksum_data();
    void enDatChecksum();
    void enDatBlockOfTheEncoder_data();
    void enDatBlockOfTheEncoder();
    void enDatChecksumFaultAndRecorder();
    void zeroSearchAndStore_data();
    void zeroSearchAndStore();
    void hiperfaceZeroStore_data();
    void hiperfaceZeroStore();
    void shiftKeptThroughStoreAndRestart_data();
    void shiftKeptThroughStoreAndRestart();
    void calibration_data();
    void calibration();
    void sineCosineFollowTheMotor_data();
    void sineCosineFollowTheMotor();
    void softwareEnableIsAcknowledged();
    void parseSetupFault_data();
    void parseSetupFault();
    void controlCommands_data();
    void controlCommands();
};

void TestSimSetup::identity_data()
{
    QTest::addColumn<SimConfig>("config");
    QTest::addColumn<int>("driveWord");
    QTest::addColumn<int>("polePairs");
    QTest::addColumn<int>("code14");

    QTest::newRow("brushless, resolver") << Config(0, 0, 3) << 0x0003 << 3 << 0;
    QTest::newRow("asynchronous, encoder") << Config(1, 1, 2) << 0x0112 << 2 << 0;
    QTest::newRow("Hiperface, SRM 1024") << Config(0, 2, 4) << 0x0204 << 4 << 39;
    QTest::newRow("Hiperface SNS 1024") << Config(0, 2, 4, 18) << 0x0204 << 4 << 18;
    QTest::newRow("ABZ+UVW") << Config(0, 3, 5) << 0x0305 << 5 << 0;
    QTest::newRow("EnDat, extended 21") << Config(0, 4, 21) << 0x9405 << 21 << int(qint16(0xE800));
    QTest::newRow("EnDat singleturn 512") << Config(1, 4, 8, 0xC200) << 0x8418 << 8 << int(qint16(0xC200));
    QTest::newRow("REXROTH") << Config(0, 5, 6) << 0x0506 << 6 << 0;
}

void TestSimSetup::identity()
{
    QFETCH(SimConfig, config);
    QFETCH(int, driveWord);
    QFETCH(int, polePairs);
    QFETCH(int, code14);

    SimWorld w(config);
    QCOMPARE(quint16(w.drive().parameter(0)), quint16(driveWord));
    w.link.ConnectDrive();
    QVERIFY(w.state.session.DriveOnline);
    QCOMPARE(w.state.session.MotorType, config.motorType);
    QCOMPARE(w.state.session.FeedbackType, config.feedbackType);
    QCOMPARE(Read(w, 0), polePairs);
    QCOMPARE(Read(w, 14), code14);
    QCOMPARE(w.drive().setupTools().feedbackKind(), config.feedbackType);
    // Only an EnDat drive has its data block; its checksum is right.
    if (config.feedbackType == 4)
        QVERIFY(ReportChecksumOk(w));
    else
        QCOMPARE(Read(w, 126), 0);
    // An asynchronous motor has its slip and cos phi.
    QCOMPARE(Read(w, 11) != 0, config.motorType == 1);
}

void TestSimSetup::storedDriveWordReconfigures_data()
{
    QTest::addColumn<SimConfig>("config");
    QTest::addColumn<int>("motor");
    QTest::addColumn<int>("feedback");
    QTest::addColumn<int>("code14");

    QTest::newRow("resolver to EnDat") << Config(0, 0) << 0 << 4 << int(qint16(0xE800));
    QTest::newRow("resolver to Hiperface, asynchronous") << Config(0, 0) << 1 << 2 << 39;
    QTest::newRow("EnDat to resolver") << Config(0, 4) << 0 << 0 << 0;
    QTest::newRow("Hiperface SNS to EnDat") << Config(0, 2, 3, 18) << 0 << 4 << int(qint16(0xE800));
    QTest::newRow("EnDat to Hiperface, extended poles") << Config(1, 4, 12) << 0 << 2 << 39;
    QTest::newRow("asynchronous to brushless only") << Config(1, 1) << 0 << 1 << 0;
}

void TestSimSetup::storedDriveWordReconfigures()
{
    QFETCH(SimConfig, config);
    QFETCH(int, motor);
    QFETCH(int, feedback);
    QFETCH(int, code14);

    SimWorld w(config);
    w.link.ConnectDrive();
    w.link.WriteParameter(1, 77, 20); // an unrelated change goes into the same store
    ApplyKinds(w, motor, feedback);

    // The store's reconnection identifies the drive with its new kinds.
    QVERIFY(w.state.session.DriveOnline);
    QCOMPARE(w.state.session.MotorType, motor);
    QCOMPARE(w.state.session.FeedbackType, feedback);
    QCOMPARE(w.state.session.CatalogueKey, 2020 + 65536 * motor + 1048576 * feedback);
    QCOMPARE(Read(w, 0), config.polePairs);
    QCOMPARE(Read(w, 14), code14);
    QCOMPARE(Read(w, 11) != 0, motor == 1);
    QCOMPARE(Read(w, 20), 77);

    // And after a restart, from the stored drive word.
    w.link.RestartDrive();
    QVERIFY(w.state.session.DriveOnline);
    QCOMPARE(w.state.session.FeedbackType, feedback);
    QCOMPARE(w.state.session.MotorType, motor);
    QCOMPARE(Read(w, 14), code14);
    if (feedback == 4) {
        quint16 sum = 0;
        QVERIFY(ReportChecksumOk(w, &sum));
        QCOMPARE(Read(w, 126), code14); // the encoder's type word
    } else {
        for (int n = 112; n <= 159; ++n)
            QCOMPARE(w.drive().parameter(n), qint16(0));
    }
}

void TestSimSetup::unstoredDriveWordIsLostByRestart()
{
    SimWorld w(Config(0, 0));
    w.link.ConnectDrive();
    w.state.session.FeedbackType = 4;
    w.link.WriteParameter(1, 3, 0);
    QCOMPARE(quint16(w.drive().parameter(0)), quint16(0x0403));
    QCOMPARE(w.drive().setupTools().feedbackKind(), 0); // written, not stored: nothing reconfigured
    QCOMPARE(Read(w, 14), 0);
    w.link.RestartDrive();
    QCOMPARE(w.state.session.FeedbackType, 0);
    QCOMPARE(Read(w, 14), 0);
}

void TestSimSetup::enDatChecksum_data()
{
    QTest::addColumn<QList<int>>("words"); // 116, 117, ...
    QTest::addColumn<int>("checksum");

    QTest::newRow("empty") << QList<int>{} << 0;
    QTest::newRow("small") << QList<int>{1, 2, 3} << 6;
    QTest::newRow("bit 15 from positives") << QList<int>{0x7000, 0x2A3C} << 0x9A3C;
    QTest::newRow("bit 15 from a negative sum") << QList<int>{-1, int(qint16(0x9A3D))} << 0x9A3C;
    QTest::newRow("carries beyond 16 bits") << QList<int>{32767, 32767, 32767, 2} << 0x7FFF;
    QTest::newRow("158 counts, 159 does not") << (QList<int>(42, 0) << 5) << 5;
}

void TestSimSetup::enDatChecksum()
{
    QFETCH(QList<int>, words);
    QFETCH(int, checksum);

    SimSetupTools::ParameterTable table{};
    for (int i = 0; i < words.size(); ++i)
        table[116 + i] = qint16(words[i]);
    table[115] = 0x1111; // outside the sum
    table[159] = 0x2222;
    QCOMPARE(SimSetupTools::enDatChecksum(table), quint16(checksum));
}

void TestSimSetup::enDatBlockOfTheEncoder_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("serial");
    QTest::addColumn<bool>("bit15");

    QTest::newRow("multiturn 2048, default serial") << 0xE800 << 24001 << true;
    QTest::newRow("multiturn 2048, serial 65535") << 0xE800 << 65535 << false;
    QTest::newRow("singleturn 1024") << 0xC400 << 24001 << false;
    QTest::newRow("multiturn 1024") << 0xE400 << 30000 << true;
    QTest::newRow("linear") << 0x4123 << 1 << false;
    QTest::newRow("singleturn 2048, serial with bit 15") << 0xC800 << 40000 << true;
}

void TestSimSetup::enDatBlockOfTheEncoder()
{
    QFETCH(int, type);
    QFETCH(int, serial);
    QFETCH(bool, bit15);

    SimConfig config = Config(0, 4, 3, type);
    config.serialNumber = serial;
    SimWorld w(config);
    w.link.ConnectDrive();
    QCOMPARE(Read(w, 14), int(qint16(type)));
    quint16 sum = 0;
    QVERIFY(ReportChecksumOk(w, &sum));
    QCOMPARE((sum & 0x8000) != 0, bit15);
    QCOMPARE(Read(w, 126), int(qint16(type)));
    QCOMPARE(Read(w, 127), type & 0x0FFF);
    QCOMPARE(Read(w, 139), int(qint16(serial)));
    QCOMPARE(Read(w, 112), 0); // no alarm
}

void TestSimSetup::enDatChecksumFaultAndRecorder()
{
    SimWorld w(Config(0, 4));
    w.link.ConnectDrive();
    QVERIFY(ReportChecksumOk(w));

    w.setupFault(Fault::EnDatChecksum);
    QVERIFY(!ReportChecksumOk(w));
    w.link.RestartDrive(); // the fault stays: the encoder's block is read again, still wrong
    QVERIFY(!ReportChecksumOk(w));
    w.setupFault(Fault::EnDatChecksum, false);
    QVERIFY(ReportChecksumOk(w));

    // A record fills the ring 100..179 over the block: "stop the scope, reset the drive".
    w.link.WriteParameter(1, 73 * 256, 42); // the firmware version, no shift: every word 0x0700
    w.link.WriteParameter(1, 87 * 256, 43);
    w.link.WriteParameter(1, 0, 44);
    w.link.WriteParameter(1, 0, 45);
    w.link.WriteParameter(1, 0, 46);
    w.link.WriteParameter(1, 1, 41);
    w.clock().sleepUs(200 * Ms);
    QCOMPARE(Read(w, 41), 0);
    QVERIFY(!ReportChecksumOk(w));
    w.link.RestartDrive();
    QVERIFY(ReportChecksumOk(w));
    // The config knob sets it from power-on.
    SimConfig faulty = Config(0, 4);
    faulty.endatChecksumFault = true;
    SimWorld f(faulty);
    f.link.ConnectDrive();
    QVERIFY(!ReportChecksumOk(f));
}

void TestSimSetup::zeroSearchAndStore_data()
{
    QTest::addColumn<int>("feedback");
    QTest::addColumn<int>("polePairs");
    QTest::addColumn<int>("start");  // 69 before the search
    QTest::addColumn<int>("offset"); // the rotor's electric angle at position 0

    QTest::newRow("resolver, 4 pole pairs") << 0 << 4 << 5000 << 0x2AAA;
    QTest::newRow("resolver, 3, across 0") << 0 << 3 << 65000 << 1000;
    QTest::newRow("EnDat, 6") << 4 << 6 << 30000 << 0xF000;
    QTest::newRow("EnDat, extended 20") << 4 << 20 << 12345 << 777;
    QTest::newRow("ABZ+UVW, 3") << 3 << 3 << 12000 << 0x4000;
}

void TestSimSetup::zeroSearchAndStore()
{
    QFETCH(int, feedback);
    QFETCH(int, polePairs);
    QFETCH(int, start);
    QFETCH(int, offset);

    SimConfig config = Config(0, feedback, polePairs);
    config.electricOffset = offset;
    SimWorld w(config);
    w.link.ConnectDrive();
    w.set(69, start);
    w.link.WriteParameter(1, 1000, 1);

    // "Go" with the drive disabled: setup mode, the rotor stays.
    w.link.WriteParameter(1, qint16(0xCA1E), 48);
    QVERIFY(Read(w, 64) & 0x0040);
    w.clock().sleepUs(500 * Ms);
    QCOMPARE(quint16(Read(w, 69)), quint16(start));

    // Enabled, the rotor turns to its electric zero and stays there.
    w.enable(true);
    QCOMPARE(Read(w, 64) & 0x8000, 0); // torque on
    QCOMPARE(Read(w, 80) & 0x0004, 4);
    w.clock().sleepUs(SimSetupTools::ZeroSearchUs + 50 * Ms);
    const int x = quint16(Read(w, 69));
    w.clock().sleepUs(500 * Ms);
    QCOMPARE(quint16(Read(w, 69)), quint16(x));
    QVERIFY2(CircularDistance(qint64(x) * polePairs + offset) <= polePairs,
             qPrintable(QString::number(x)));
    // The nearest zero: less than half an electric turn away.
    QVERIFY(CircularDistance(x - start) <= 65536 / polePairs / 2 + 1);

    // "Store" as the setup tool does it, the drive disabled first.
    w.enable(false);
    const int p = Read(w, 0) == 0 ? 16 : Read(w, 0);
    QCOMPARE(p, polePairs);
    const int shift = NewShift(feedback, Read(w, 1), x, p);
    {
        QuietWriteScope quiet(w.state.flags);
        w.link.WriteParameter(1, shift, 1);
    }
    w.link.StoreParametersInDrive();
    w.link.RestartDrive();
    QVERIFY(w.state.session.DriveOnline);
    QCOMPARE(Read(w, 1), shift);
    QCOMPARE(Read(w, 64) & 0x0040, 0); // the restart ends setup mode
    if (feedback != 3) {
        // The shift found is the rotor's electric offset; the absolute feedback still knows the position.
        QVERIFY2(CircularDistance(shift - offset) <= polePairs, qPrintable(QString::number(shift)));
        QCOMPARE(quint16(Read(w, 69)), quint16(x));
    } else {
        QCOMPARE(Read(w, 69), 0); // an incremental count starts again
    }
}

void TestSimSetup::hiperfaceZeroStore_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("clears");

    QTest::newRow("SRM 1024") << 39 << true;
    QTest::newRow("SCS 512") << 2 << true;
    QTest::newRow("SKM 128") << 55 << true;
    QTest::newRow("SNS 1024 cannot") << 18 << false;
}

void TestSimSetup::hiperfaceZeroStore()
{
    QFETCH(int, type);
    QFETCH(bool, clears);

    SimConfig config = Config(0, 2, 3, type);
    config.electricOffset = 0x1234;
    SimWorld w(config);
    w.link.ConnectDrive();
    w.set(52, 7);
    w.set(69, 20000);

    w.link.WriteParameter(1, qint16(0xCA1E), 48);
    w.enable(true);
    w.clock().sleepUs(SimSetupTools::ZeroSearchUs + 50 * Ms);
    const int x = quint16(Read(w, 69));
    w.enable(false);

    // "Store" with Hiperface: 0xCA00 twice, 0.5 s, restart.
    w.link.WriteParameter(1, qint16(0xCA00), 48);
    w.link.WriteParameter(1, qint16(0xCA00), 48);
    w.link.WaitSeconds(0.5);
    w.link.RestartDrive();
    QVERIFY(w.state.session.DriveOnline);
    QCOMPARE(Read(w, 64) & 0x0040, 0);
    if (clears) {
        // The encoder's zero is the rotor's electric zero now, kept through the restart.
        QCOMPARE(Read(w, 69), 0);
        QCOMPARE(Read(w, 52), 0);
        QVERIFY(CircularDistance(w.drive().setupTools().electricOffset()) <= 3);
        // A new search finds the rotor already there.
        w.link.WriteParameter(1, qint16(0xCA1E), 48);
        w.enable(true);
        w.clock().sleepUs(SimSetupTools::ZeroSearchUs + 50 * Ms);
        QVERIFY(CircularDistance(quint16(Read(w, 69))) <= 1);
    } else {
        QCOMPARE(quint16(Read(w, 69)), quint16(x)); // the multiturn encoder keeps its count
        QCOMPARE(Read(w, 52), 7);
        QCOMPARE(w.drive().setupTools().electricOffset(), quint16(0x1234));
    }
}

void TestSimSetup::shiftKeptThroughStoreAndRestart_data()
{
    QTest::addColumn<int>("feedback");
    QTest::addColumn<int>("shift");

    // The documented examples, reduced modulo 65536.
    QTest::newRow("resolver -20000") << 0 << -20000;
    QTest::newRow("resolver 25536") << 0 << 25536;
    QTest::newRow("UVW 30536") << 3 << 30536;
    QTest::newRow("EnDat -32768") << 4 << -32768;
}

void TestSimSetup::shiftKeptThroughStoreAndRestart()
{
    QFETCH(int, feedback);
    QFETCH(int, shift);

    SimWorld w(Config(0, feedback));
    w.link.ConnectDrive();
    {
        QuietWriteScope quiet(w.state.flags);
        w.link.WriteParameter(1, shift, 1);
    }
    QCOMPARE(Read(w, 1), shift);
    w.link.StoreParametersInDrive();
    QCOMPARE(Read(w, 1), shift);
    w.link.RestartDrive();
    QVERIFY(w.state.session.DriveOnline);
    QCOMPARE(Read(w, 1), shift);
    QCOMPARE(w.drive().storedParameter(1), qint16(shift));
}

void TestSimSetup::calibration_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<int>("factor"); // 12 at the end

    QTest::newRow("success") << "run" << QList<int>{8, 7, 6, 5, 1, 0} << 0x1234;
    QTest::newRow("failure") << "fail" << QList<int>{8, 7, 0} << 0;
    QTest::newRow("cancel at 6") << "cancel" << QList<int>{8, 7, 6, 0} << 0;
    // 12 comes back with its stored value 32767 (1.0); 57 with 0.
    QTest::newRow("restart at 5") << "restart" << QList<int>{8, 7, 6, 5, 0} << 32767;
}

void TestSimSetup::calibration()
{
    QFETCH(QString, scenario);
    QFETCH(QList<int>, steps);
    QFETCH(int, factor);

    SimConfig config;
    config.firmwareVersion = 2999;
    SimWorld w(config);
    w.link.ConnectDrive();
    if (scenario == QLatin1String("fail"))
        w.setupFault(Fault::CalibrationFailure);

    StartCalibration(w);
    QVERIFY(w.drive().setupTools().calibrating());
    QList<int> seen;
    for (int i = 0; i < 30; ++i) {
        const int step = Read(w, 57);
        if (seen.isEmpty() || seen.last() != step)
            seen << step;
        if (step == 0)
            break;
        if (step == 6 && scenario == QLatin1String("cancel")) {
            QuietWriteScope quiet(w.state.flags);
            w.link.WriteParameter(1, 0, 57); // "Cancel"
            continue;
        }
        if (step == 5 && scenario == QLatin1String("restart")) {
            w.link.RestartDrive();
            continue;
        }
        w.clock().sleepUs(450 * Ms); // the supervision's pace
    }
    QCOMPARE(seen, steps);
    QCOMPARE(Read(w, 12), factor);
    // Nothing goes on behind: 57 and 12 stay.
    w.clock().sleepUs(5000 * Ms);
    QCOMPARE(Read(w, 57), 0);
    QCOMPARE(Read(w, 12), factor);
    QVERIFY(!w.drive().setupTools().calibrating());

    // The fault ends with "clear": the next calibration succeeds.
    w.setupFault(Fault::CalibrationFailure, false);
    StartCalibration(w);
    QCOMPARE(PollCalibration(w), (QList<int>{8, 7, 6, 5, 1, 0}));
    QCOMPARE(Read(w, 12), 0x1234);
}

void TestSimSetup::sineCosineFollowTheMotor_data()
{
    QTest::addColumn<int>("feedback");
    QTest::addColumn<int>("sineAmplitude");
    QTest::addColumn<int>("cosineAmplitude");

    QTest::newRow("resolver") << 0 << 13106 << 13106;
    QTest::newRow("Hiperface") << 2 << 13000 << 13650;
    QTest::newRow("EnDat") << 4 << 13000 << 13650;
}

void TestSimSetup::sineCosineFollowTheMotor()
{
    QFETCH(int, feedback);
    QFETCH(int, sineAmplitude);
    QFETCH(int, cosineAmplitude);

    SimWorld w(Config(0, feedback));
    w.link.ConnectDrive();
    // Load of the factor tool: 12 = 1.0 so that the drive shows uncorrected signals.
    {
        QuietWriteScope quiet(w.state.flags);
        w.link.WriteParameter(1, qint16(0x8000), 12);
    }
    // At rest: the sine stays at 0, no maximum above 0.
    FactorTool tool;
    for (int i = 0; i < 10; ++i) {
        tool.tick(w);
        w.clock().sleepUs(50 * Ms);
    }
    QCOMPARE(tool.sineMax, 0);
    QCOMPARE(tool.factor(), 0);

    // The motor turns slowly (about 46 RPM): the signals sweep their whole range.
    w.link.WriteParameter(1, 200, 50);
    for (int i = 0; i < 200; ++i) {
        tool.tick(w);
        w.clock().sleepUs(TimerTickUs(i));
    }
    QVERIFY(Read(w, 68) > 0);
    QVERIFY(tool.sineMax > 0);
    QVERIFY2(std::abs(tool.sineMax - sineAmplitude) < sineAmplitude / 50, qPrintable(QString::number(tool.sineMax)));
    QVERIFY2(std::abs(tool.cosineMax - cosineAmplitude) < cosineAmplitude / 50, qPrintable(QString::number(tool.cosineMax)));
    const double expected = double(cosineAmplitude) / sineAmplitude * 32768;
    QVERIFY2(std::abs(tool.factor() - expected) < expected / 40, qPrintable(QString::number(tool.factor())));

    // The factor written, the drive corrects the sine: a new measurement gives about 1.0.
    w.link.WriteParameter(1, qint16(quint16(tool.factor())), 12);
    FactorTool again;
    for (int i = 0; i < 200; ++i) {
        again.tick(w);
        w.clock().sleepUs(TimerTickUs(i + 200));
    }
    QVERIFY2(std::abs(again.factor() - 32768) < 32768 / 40, qPrintable(QString::number(again.factor())));
}

void TestSimSetup::softwareEnableIsAcknowledged()
{
    SimConfig config;
    config.firmwareVersion = 9100;
    SimLine line({1}, config);
    DriveModel &drive = *line.axis(1);
    const auto before = [&drive] {
        std::array<qint16, 208> t{};
        for (int n = 0; n < 208; ++n)
            t[n] = drive.parameter(n);
        return t;
    }();
    line.receive(HandWriteFrame(1, 48, "00AE"), 1000);
    QCOMPARE(line.takeOutput(1000), QByteArray(1, '\x06'));
    for (int n = 0; n < 208; ++n)
        if (n != 48)
            QCOMPARE(drive.parameter(n), before[n]);
    QCOMPARE(drive.parameter(48), qint16(174));
    QVERIFY(!drive.setupTools().setupMode());
    QVERIFY(!drive.setupTools().calibrating());
}

void TestSimSetup::parseSetupFault_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("on");

    QTest::newRow("endat-checksum") << "endat-checksum" << true << int(Fault::EnDatChecksum) << true;
    QTest::newRow("endat-checksum off") << "endat-checksum off" << true << int(Fault::EnDatChecksum) << false;
    QTest::newRow("calibration-fail=1") << "calibration-fail=1" << true << int(Fault::CalibrationFailure) << true;
    QTest::newRow("upper case") << "Calibration-Fail ON" << true << int(Fault::CalibrationFailure) << true;
    QTest::newRow("calibration-fail 0") << "calibration-fail 0" << true << int(Fault::CalibrationFailure) << false;
    QTest::newRow("bad argument") << "endat-checksum maybe" << false << 0 << false;
    QTest::newRow("extra word") << "endat-checksum on now" << false << 0 << false;
    QTest::newRow("a line fault") << "drop=3" << false << 0 << false;
}

void TestSimSetup::parseSetupFault()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, kind);
    QFETCH(bool, on);

    QString error;
    const auto fault = SimSetupTools::parseFault(text, &error);
    QCOMPARE(fault.has_value(), valid);
    QCOMPARE(error.isEmpty(), valid);
    if (valid) {
        QCOMPARE(int(fault->first), kind);
        QCOMPARE(fault->second, on);
    }
    QCOMPARE(SimSetupTools::isFaultName(text), !text.startsWith(QLatin1String("drop")));
}

void TestSimSetup::controlCommands_data()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("reply"); // of the last command
    QTest::addColumn<bool>("endatFault");
    QTest::addColumn<bool>("calibrationFault");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("endat-checksum on") << QStringList{"endat-checksum on"} << "OK endat-checksum on" << true << false << false;
    QTest::newRow("calibration-fail") << QStringList{"calibration-fail"} << "OK calibration-fail on" << false << true << false;
    QTest::newRow("off again") << QStringList{"calibration-fail", "calibration-fail off"} << "OK calibration-fail off"
                               << false << false << false;
    QTest::newRow("clear ends them") << QStringList{"endat-checksum", "calibration-fail", "clear"} << "OK clear"
                                     << false << false << false;
    QTest::newRow("enable") << QStringList{"enable 1 on"} << "OK enable 1 on" << false << false << true;
    QTest::newRow("enable and disable") << QStringList{"enable 1 ON", "enable 1 off"} << "OK enable 1 off"
                                        << false << false << false;
    QTest::newRow("enable absent axis") << QStringList{"enable 2 on"} << "ERR no axis 2 on the line" << false << false << false;
    QTest::newRow("enable bad state") << QStringList{"enable 1 maybe"} << "ERR usage: enable AXIS on|off" << false << false << false;
    QTest::newRow("bad fault argument") << QStringList{"endat-checksum soon"} << "ERR endat-checksum takes on or off"
                                        << false << false << false;
}

void TestSimSetup::controlCommands()
{
    QFETCH(QStringList, commands);
    QFETCH(QString, reply);
    QFETCH(bool, endatFault);
    QFETCH(bool, calibrationFault);
    QFETCH(bool, enabled);

    SimLine line({1, 4}, Config(0, 4));
    ControlResult result;
    for (const QString &c : commands)
        result = runControlCommand(line, c, 1000);
    QCOMPARE(result.reply, reply);
    QCOMPARE(result.ok, !reply.startsWith(QLatin1String("ERR")));
    for (int axis : {1, 4}) { // set-up faults act on every axis
        const SimSetupTools &tools = line.axis(axis)->setupTools();
        QCOMPARE(tools.fault(Fault::EnDatChecksum), endatFault);
        QCOMPARE(tools.fault(Fault::CalibrationFailure), calibrationFault);
        const DriveModel &drive = *line.axis(axis);
        QCOMPARE(SimSetupTools::enDatChecksum(drive.factoryParameters()) == quint16(drive.parameter(159)), !endatFault);
    }
    const DriveModel &drive = *line.axis(1);
    QCOMPARE(drive.setupTools().enabled(), enabled);
    QCOMPARE((quint16(drive.parameter(64)) & 0x8000) == 0, enabled);
    QCOMPARE((drive.parameter(80) & 0x0004) != 0, enabled);
    QVERIFY(!line.axis(4)->setupTools().enabled());
}

QTEST_GUILESS_MAIN(TestSimSetup)
#include "tst_sim_setup.moc"
