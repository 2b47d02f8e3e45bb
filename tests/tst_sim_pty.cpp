// The simulator executable end to end: a real pseudo-terminal, the real
// QSerialPort, the control channel on standard input.
#include "HandFrame.h"
#include "RawPort.h"
#include "SimProcess.h"

#include <QFileInfo>
#include <QSerialPort>
#include <QTest>

namespace {

QByteArray writeFrame(int axis, int number, int value)
{
    return HandWriteFrame(axis, number, QByteArray::number(quint16(value), 16).toUpper().rightJustified(4, '0'));
}

// The value of a 10-byte read reply, or -1 when the reply is not one.
int replyValue(const QByteArray &reply, int number)
{
    // A read reply is 10 bytes, and byte 3 must equal the requested number plus 48 (73 gives 121),
    // so a reply for another parameter is rejected.
    if (reply.size() != 10 || quint8(reply[3]) != number + 48)
        return -1;
    // The block check is the XOR of the first nine bytes, compared with the tenth; a corrupted
    // reply fails here even though its length is right.
    char bcc = 0;
    for (int i = 0; i < 9; ++i)
        bcc ^= reply[i];
    if (bcc != reply[9])
        return -1;
    bool ok = false;
    // Bytes 4 to 7 carry the value as four hex digits; unparsable digits make ok false and the
    // result -1.
    const int v = reply.mid(4, 4).toInt(&ok, 16);
    // The 16-bit word is read as signed, so "8000" gives -32768 and "05DC" gives 1500.
    return ok ? qint16(quint16(v)) : -1;
}

} // namespace

// Each slot starts its own simulator process and opens its own port, so no state carries from one
// test to the next.
class TestSimPty : public QObject
{
    Q_OBJECT

private slots:
    void identityOverThePort();
    void writeThenReadAndControlChannel();
    void faultsFromCommandLineAndControl();
    void pacedExchange();
    void vanishesAndComesBackOnTheLink();
    void calibrationOverThePort();
    void feedbackIdentityAndSetupFaults();
    void zeroSearchWithTheEnableCommand();
    void refusesBadArguments_data();
    void refusesBadArguments();
};

void TestSimPty::identityOverThePort()
{
    // Axes 1 and 4 are on the line; parameter 73 then reads the firmware and 90 the voltage, as
    // the reads below show.
    SimProcess sim({QStringLiteral("--axes"), QStringLiteral("1,4"), QStringLiteral("--firmware"),
                    QStringLiteral("3030"), QStringLiteral("--voltage"), QStringLiteral("230")});
    QVERIFY2(sim.start(), qPrintable(sim.errorOutput()));
    // The device path is a symbolic link whose target is the pseudo-terminal the simulator
    // reports.
    QCOMPARE(QFileInfo(sim.devicePath()).symLinkTarget(), sim.ptyPath());

    QSerialPort port;
    QVERIFY(OpenRawPort(port, sim.devicePath()));
    QCOMPARE(replyValue(RawExchange(port, HandReadFrame(1, 73), 10), 73), 3030);
    QCOMPARE(replyValue(RawExchange(port, HandReadFrame(4, 73), 10), 73), 3030);
    QCOMPARE(replyValue(RawExchange(port, HandReadFrame(4, 90), 10), 90), 230);
    // Axis 2 is not on the line: nothing comes back.
    QCOMPARE(RawExchange(port, HandReadFrame(2, 73), 10, 300), QByteArray());
}

void TestSimPty::writeThenReadAndControlChannel()
{
    SimProcess sim;
    QVERIFY(sim.start());
    QSerialPort port;
    QVERIFY(OpenRawPort(port, sim.devicePath()));

    // A write is acknowledged by the single byte 0x06; the written value is then visible both over
    // the port and through the control channel.
    QCOMPARE(RawExchange(port, writeFrame(1, 23, 1500), 1), QByteArray(1, '\x06'));
    QCOMPARE(replyValue(RawExchange(port, HandReadFrame(1, 23), 10), 23), 1500);
    QCOMPARE(sim.parameter(1, 23), std::optional<int>(1500));

    // A value set through the control channel shows on the port too.
    QVERIFY(sim.setParameter(1, 65, 8));
    QCOMPARE(replyValue(RawExchange(port, HandReadFrame(1, 65), 10), 65), 8);
    // Axis 3 is not configured, so a control query for it fails just as an unknown command does.
    QVERIFY(sim.command(QStringLiteral("get 3 65")).startsWith(QLatin1String("ERR")));
    QVERIFY(sim.command(QStringLiteral("frobnicate")).startsWith(QLatin1String("ERR")));
}

void TestSimPty::faultsFromCommandLineAndControl()
{
    SimProcess sim({QStringLiteral("--fault"), QStringLiteral("drop=1")});
    QVERIFY(sim.start());
    QSerialPort port;
    QVERIFY(OpenRawPort(port, sim.devicePath()));

    // With drop=1 the first request gets no answer within 300 ms; the next one is answered with
    // the firmware value 2020.
    QCOMPARE(RawExchange(port, HandReadFrame(1, 73), 10, 300), QByteArray());
    QCOMPARE(replyValue(RawExchange(port, HandReadFrame(1, 73), 10), 73), 2020);

    QCOMPARE(sim.command(QStringLiteral("silent on")), QStringLiteral("OK silent on"));
    QCOMPARE(RawExchange(port, HandReadFrame(1, 73), 10, 300), QByteArray());
    QCOMPARE(sim.command(QStringLiteral("silent off")), QStringLiteral("OK silent off"));
    QCOMPARE(replyValue(RawExchange(port, HandReadFrame(1, 73), 10), 73), 2020);

    QCOMPARE(sim.command(QStringLiteral("corrupt 1")), QStringLiteral("OK corrupt 1"));
    // Under "corrupt 1" the reply keeps its full length, so only the checks in replyValue reveal
    // the damage.
    const QByteArray corrupted = RawExchange(port, HandReadFrame(1, 73), 10);
    QCOMPARE(corrupted.size(), 10);
    QCOMPARE(replyValue(corrupted, 73), -1);
}

void TestSimPty::pacedExchange()
{
    SimProcess sim({QStringLiteral("--paced")});
    QVERIFY(sim.start());
    QSerialPort port;
    QVERIFY(OpenRawPort(port, sim.devicePath()));
    QCOMPARE(replyValue(RawExchange(port, HandReadFrame(1, 87), 10), 87), 10);
    // In paced mode this frame must return 264 bytes in one exchange.
    QCOMPARE(RawExchange(port, HandFrame("1R007F"), 264).size(), 264);
}

void TestSimPty::vanishesAndComesBackOnTheLink()
{
    SimProcess sim;
    QVERIFY(sim.start());
    QSerialPort port;
    QVERIFY(OpenRawPort(port, sim.devicePath()));
    QCOMPARE(RawExchange(port, writeFrame(1, 24, 3), 1), QByteArray(1, '\x06'));

    // "vanish 800" removes the device link while the simulator keeps running.
    QCOMPARE(sim.command(QStringLiteral("vanish 800")), QStringLiteral("OK vanish 800"));
    // The open port sees its device gone.
    QDeadlineTimer gone(3000);
    // Polls in 50 ms waits until the open port reports an error, for at most 3 s.
    while (port.error() == QSerialPort::NoError && !gone.hasExpired())
        port.waitForReadyRead(50);
    // Either a resource error or a read error counts as the device going away.
    QVERIFY(port.error() == QSerialPort::ResourceError || port.error() == QSerialPort::ReadError);
    QVERIFY(!QFileInfo(sim.devicePath()).isSymLink()); // nothing to reopen meanwhile
    port.close();

    // The link comes back on a new pseudo-terminal; the value 3 written to 24 before the vanish
    // must still read back.
    QVERIFY(sim.waitForNewPty());
    QCOMPARE(QFileInfo(sim.devicePath()).symLinkTarget(), sim.ptyPath());
    QVERIFY(OpenRawPort(port, sim.devicePath()));
    // Same drive, same state: only the link was gone.
    QCOMPARE(replyValue(RawExchange(port, HandReadFrame(1, 24), 10), 24), 3);
}

void TestSimPty::calibrationOverThePort()
{
    SimProcess sim({QStringLiteral("--firmware"), QStringLiteral("2999")});
    QVERIFY(sim.start());
    QSerialPort port;
    QVERIFY(OpenRawPort(port, sim.devicePath()));

    // "START" of the calibration window: 12 and 57 to 0, then 0xAD05 twice to 48.
    QCOMPARE(RawExchange(port, writeFrame(1, 12, 0), 1), QByteArray(1, '\x06'));
    QCOMPARE(RawExchange(port, writeFrame(1, 57, 0), 1), QByteArray(1, '\x06'));
    QCOMPARE(RawExchange(port, writeFrame(1, 48, 0xAD05), 1), QByteArray(1, '\x06'));
    QCOMPARE(RawExchange(port, writeFrame(1, 48, 0xAD05), 1), QByteArray(1, '\x06'));

    // 57 polled as the supervision does, a little faster: every step is seen.
    QList<int> steps;
    // Polls 57 every 150 ms for up to 15 s. Failed reads (-1) are skipped, only changes are kept,
    // and the loop ends once 0 is seen.
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        const int step = replyValue(RawExchange(port, HandReadFrame(1, 57), 10), 57);
        if (step >= 0 && (steps.isEmpty() || steps.last() != step))
            steps << step;
        if (step == 0)
            break;
        QTest::qWait(150);
    }
    QCOMPARE(steps, (QList<int>{8, 7, 6, 5, 1, 0}));
    // After the sequence ends, 12 reads 0x1234.
    QCOMPARE(replyValue(RawExchange(port, HandReadFrame(1, 12), 10), 12), 0x1234);
}

void TestSimPty::feedbackIdentityAndSetupFaults()
{
    SimProcess sim({QStringLiteral("--feedback"), QStringLiteral("4"), QStringLiteral("--encoder-type"),
                    QStringLiteral("0xE400"), QStringLiteral("--pole-pairs"), QStringLiteral("8"),
                    QStringLiteral("--fault"), QStringLiteral("endat-checksum")});
    QVERIFY2(sim.start(), qPrintable(sim.errorOutput()));
    QSerialPort port;
    QVERIFY(OpenRawPort(port, sim.devicePath()));
    // Returns -1 for a missing or invalid reply, which would spoil the checksum sum below.
    auto read = [&port](int number) { return replyValue(RawExchange(port, HandReadFrame(1, number), 10), number); };
    // The checksum holds when the low 16 bits of the sum of 116..158 equal 159.
    auto checksumOk = [&read] {
        int sum = 0;
        for (int n = 116; n <= 158; ++n)
            sum += read(n);
        // Sum and stored word are both cut to 16 bits, so overflow beyond 0xFFFF does not matter.
        return quint16(sum & 0xFFFF) == quint16(read(159));
    };

    QCOMPARE(quint16(read(0)), quint16(0x8408)); // extended word: 8 pole pairs, EnDat
    QCOMPARE(quint16(read(14)), quint16(0xE400));
    QVERIFY(read(96) & (1 << 13)); // EnDat firmware without --abilities
    QVERIFY(!checksumOk());
    // The control channel turns the checksum fault off and on; "clear" removes it as well.
    QCOMPARE(sim.command(QStringLiteral("endat-checksum off")), QStringLiteral("OK endat-checksum off"));
    QVERIFY(checksumOk());
    QCOMPARE(sim.command(QStringLiteral("endat-checksum on")), QStringLiteral("OK endat-checksum on"));
    QVERIFY(!checksumOk());
    QCOMPARE(sim.command(QStringLiteral("clear")), QStringLiteral("OK clear"));
    QVERIFY(checksumOk());

    // A stored drive word with Hiperface feedback: the drive reconfigures itself.
    QCOMPARE(RawExchange(port, writeFrame(1, 0, 0x8208), 1), QByteArray(1, '\x06'));
    // The store command "1ST" gets no reply within 300 ms; afterwards 14 reads 39 and 159 reads 0.
    QCOMPARE(RawExchange(port, HandFrame("1ST"), 1, 300), QByteArray());
    QCOMPARE(read(14), 39);
    QCOMPARE(read(159), 0);
}

void TestSimPty::zeroSearchWithTheEnableCommand()
{
    SimProcess sim({QStringLiteral("--pole-pairs"), QStringLiteral("4")});
    QVERIFY(sim.start());
    QSerialPort port;
    QVERIFY(OpenRawPort(port, sim.devicePath()));
    QVERIFY(sim.setParameter(1, 69, 5000));
    // Writing 0xCA1E to 48 is acknowledged and sets bit 0x0040 of 64.
    QCOMPARE(RawExchange(port, writeFrame(1, 48, 0xCA1E), 1), QByteArray(1, '\x06'));
    QCOMPARE(sim.parameter(1, 64).value_or(0) & 0x0040, 0x0040); // setup mode
    QCOMPARE(sim.command(QStringLiteral("enable 1 on")), QStringLiteral("OK enable 1 on"));
    // 600 ms lets the search move 69 away from the planted 5000.
    QTest::qWait(600);
    const int x = sim.parameter(1, 69).value_or(-1);
    QVERIFY(x != 5000);
    // The rotor's electric angle is 0 there (offset 0x2AAA by default).
    const int electric = int((qint64(quint16(x)) * 4 + 0x2AAA) % 65536);
    // Taking the shorter way round treats 65534 as 2 from zero, within the tolerance of 4.
    QVERIFY2(std::min(electric, 65536 - electric) <= 4, qPrintable(QString::number(x)));
    QCOMPARE(sim.command(QStringLiteral("enable 1 off")), QStringLiteral("OK enable 1 off"));
    // After "enable 1 off", bit 0x8000 of 64 is set.
    QCOMPARE(quint16(sim.parameter(1, 64).value_or(0)) & 0x8000, 0x8000); // torque off
}

void TestSimPty::refusesBadArguments_data()
{
    // Each row is an argument list the simulator must refuse.
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("axis 0") << QStringList{QStringLiteral("--axes"), QStringLiteral("0")};
    QTest::newRow("axis twice") << QStringList{QStringLiteral("--axes"), QStringLiteral("1,1")};
    QTest::newRow("unknown fault") << QStringList{QStringLiteral("--fault"), QStringLiteral("melt=3")};
    QTest::newRow("delay without time") << QStringList{QStringLiteral("--fault"), QStringLiteral("delay")};
    QTest::newRow("firmware not a number") << QStringList{QStringLiteral("--firmware"), QStringLiteral("x")};
    QTest::newRow("setup fault argument") << QStringList{QStringLiteral("--fault"), QStringLiteral("endat-checksum=maybe")};
    QTest::newRow("pole pairs 33") << QStringList{QStringLiteral("--pole-pairs"), QStringLiteral("33")};
}

void TestSimPty::refusesBadArguments()
{
    QFETCH(QStringList, arguments);
    QProcess process;
    // Runs the executable directly, without SimProcess, because it is expected to exit at once.
    process.start(QStringLiteral(VANTOR_SIM_EXECUTABLE), arguments);
    QVERIFY(process.waitForFinished(5000));
    // A refused argument ends the process with exit code 2 and prints no pseudo-terminal line.
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(!process.readAllStandardOutput().contains("PTY"));
}

QTEST_GUILESS_MAIN(TestSimPty)
#include "tst_sim_pty.moc"
