// The simulated drive's program loader: caught by
// "kvKV" during the restart after "CH", its version, block reads, download
// frames programmed into memory, leaving by "CH"; its faults; and the same
// end to end over the pseudo-terminal.
#include "ControlCommandTable.h"
#include "HandFrame.h"
#include "RawPort.h"
#include "SimProcess.h"
#include "SimWorld.h"
#include "model/DriveModel.h"
#include "model/SimControl.h"
#include "model/SimLine.h"
#include "model/SimLoader.h"

#include <QSerialPort>
#include <QTest>

namespace {

constexpr qint64 Ms = 1000;
const QByteArray Ack(1, '\x06');

QByteArray hex4(int value)
{
    return QByteArray::number(quint16(value), 16).toUpper().rightJustified(4, '0');
}

// One unpaced exchange at time t on the line: the reply bytes ready then.
QByteArray RawExchange(SimLine &line, const QByteArray &request, qint64 t)
{
    line.receive(request, t);
    return line.takeOutput(t);
}

QByteArray blockRequest(int block)
{
    return HandFrame("1R" + hex4(block));
}

// A download frame for 128 bytes at a load address (a multiple of 16).
QByteArray downloadFrame(int address, const QByteArray &bytes)
{
    return HandFrame("1F" + hex4(address / 16) + bytes.toHex().toUpper());
}

// 128 bytes that differ from block to block and from the simulator's own image.
QByteArray pattern(int seed)
{
    QByteArray b(DriveModel::BlockBytes, 0);
    for (int i = 0; i < b.size(); ++i)
        b[i] = char((seed * 37 + i * 11 + (i >> 3)) & 0xFF);
    return b;
}

// The data characters 8-263 of a 264-character block reply.
QByteArray blockData(const QByteArray &reply)
{
    return reply.size() == 264 ? reply.mid(7, 256) : QByteArray();
}

// "CH" at t, then "kvKV" every 50 ms as the download window sends it; the
// time of the acknowledge, or -1 after 8 s.
qint64 enterLoader(SimLine &line, qint64 t)
{
    line.receive(HandFrame("1CH"), t);
    for (qint64 s = t + 50 * Ms; s <= t + 8000 * Ms; s += 50 * Ms) {
        if (RawExchange(line, HandFrame("1kvKV"), s) == Ack)
            return s;
    }
    return -1;
}

// The same through the tool's link on the virtual clock.
bool enterLoader(SimWorld &w)
{
    w.link.ClearInput();
    w.link.SendCommand(1, "CH");
    const qint64 end = w.now() + 8000 * Ms;
    while (w.now() < end) {
        w.link.WaitSeconds(0.05);
        w.link.SendCommand(1, "kvKV");
        if (w.link.ReceiveReply(1, 0) == Ack)
            return true;
    }
    return false;
}

// A transfer with the tool's handshake: the acknowledge of each
// frame is awaited just before the next, that of the last one at once.
int transfer(SimWorld &w, const QList<QPair<int, QByteArray>> &blocks)
{
    w.link.download = {};
    w.link.download.DownloadFirstFrame = true;
    for (int i = 0; i < blocks.size(); ++i) {
        if (i == blocks.size() - 1)
            w.link.download.DownloadLastFrame = true;
        w.link.SendDownloadFrame(1, blocks[i].first, blocks[i].second.toHex().toUpper());
        if (w.link.download.DownloadStatus != 0)
            break;
    }
    return w.link.download.DownloadStatus;
}

QByteArray readBlock(SimWorld &w, int block)
{
    w.link.ClearInput();
    w.link.SendBlockReadRequest(1, block);
    return blockData(w.link.ReceiveReply(264, 2.0));
}

// The memory a transfer of these blocks leaves: erased, the blocks, and
// (when kept) the hardware word of block 127.
QByteArray expectedMemory(const DriveModel &drive, const QList<QPair<int, QByteArray>> &blocks, bool keepHardware)
{
    QByteArray memory(drive.programMemory().size(), char(0xFF));
    if (keepHardware) {
        for (int i = 0; i < 2; ++i)
            memory[DriveModel::HardwareWordAddress + i] = drive.programMemory().at(DriveModel::HardwareWordAddress + i);
    }
    for (const auto &[address, bytes] : blocks)
        memory.replace(address, bytes.size(), bytes);
    return memory;
}

} // namespace

class TestSimLoader : public QObject
{
    Q_OBJECT

private slots:
    void catchingTheLoader_data();
    void catchingTheLoader();
    void versionReply_data();
    void versionReply();
    void loaderAnswersOnlyItsRequests_data();
    void loaderAnswersOnlyItsRequests();
    void identityBlocks();
    void transferWithTheToolsHandshake_data();
    void transferWithTheToolsHandshake();
    void badFramesAreNotAcknowledged_data();
    void badFramesAreNotAcknowledged();
    void leavingTheLoader();
    void refusedAcknowledge_data();
    void refusedAcknowledge();
    void silentLoader();
    void corruptBlock();
    void controlCommands_data();
    void controlCommands();
    void loaderOverThePseudoTerminal();
    void silentLoaderFromTheCommandLine();
};

// The loader listens from 150 ms into the restart's silence of 1 s until the
// program starts; before and after, "kvKV" gets no answer.
void TestSimLoader::catchingTheLoader_data()
{
    QTest::addColumn<bool>("restart");
    QTest::addColumn<qint64>("after");
    QTest::addColumn<bool>("caught");

    QTest::newRow("without a restart") << false << 200 * Ms << false;
    QTest::newRow("50 ms after CH: still booting") << true << 50 * Ms << false;
    QTest::newRow("149 ms") << true << 149 * Ms << false;
    QTest::newRow("150 ms: the loader wakes") << true << 150 * Ms << true;
    QTest::newRow("999 ms") << true << 999 * Ms << true;
    QTest::newRow("1000 ms: the program runs") << true << 1000 * Ms << false;
}

void TestSimLoader::catchingTheLoader()
{
    QFETCH(bool, restart);
    QFETCH(qint64, after);
    QFETCH(bool, caught);

    SimLine line;
    const qint64 t0 = 10 * Ms;
    if (restart)
        QCOMPARE(RawExchange(line, HandFrame("1CH"), t0), QByteArray());
    QCOMPARE(RawExchange(line, HandFrame("1kvKV"), t0 + after), caught ? Ack : QByteArray());
    QCOMPARE(line.axis(1)->loader().active(), caught);
    // Caught, the drive stays in its loader long after the restart's silence:
    // it answers the loader's requests and no parameter.
    const qint64 later = t0 + 5000 * Ms;
    QCOMPARE(RawExchange(line, HandReadFrame(1, 73), later).size(), caught ? 0 : 10);
    QCOMPARE(RawExchange(line, HandFrame("1V"), later).isEmpty(), !caught);
}

void TestSimLoader::versionReply_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("digits");

    QTest::newRow("default 0x0520") << 0x0520 << QByteArray("0520");
    QTest::newRow("0x05FF") << 0x05FF << QByteArray("05FF");
    QTest::newRow("0x1A3") << 0x01A3 << QByteArray("01A3");
}

// STX axis "V" four hex digits ETX BCC: within the 10 characters the window
// reads, the four characters after the first "V" are the version.
void TestSimLoader::versionReply()
{
    QFETCH(int, version);
    QFETCH(QByteArray, digits);

    SimConfig config;
    config.monitorVersion = version;
    SimLine line({1}, config);
    const qint64 ack = enterLoader(line, 0);
    QVERIFY(ack > 0);
    const QByteArray reply = RawExchange(line, HandFrame("1V"), ack + 10 * Ms);
    QCOMPARE(reply, HandFrame("1V" + digits));
    QVERIFY(reply.size() <= 10);
    QCOMPARE(reply.mid(reply.indexOf('V') + 1, 4), digits);
    QCOMPARE(reply.mid(reply.indexOf('V') + 1, 4).toInt(nullptr, 16), version);
}

void TestSimLoader::loaderAnswersOnlyItsRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("length");

    QTest::newRow("kvKV again") << HandFrame("1kvKV") << 1;
    QTest::newRow("V") << HandFrame("1V") << 9;
    QTest::newRow("block read") << blockRequest(3) << 264;
    QTest::newRow("parameter read") << HandReadFrame(1, 73) << 0;
    QTest::newRow("parameter write") << HandWriteFrame(1, 23, "0001") << 0;
    QTest::newRow("store") << HandFrame("1ST") << 0;
    QTest::newRow("W and a blank") << HandFrame("1W ") << 0;
    QTest::newRow("another axis") << HandFrame("2V") << 0;
}

void TestSimLoader::loaderAnswersOnlyItsRequests()
{
    QFETCH(QByteArray, request);
    QFETCH(int, length);

    SimLine line;
    const qint64 ack = enterLoader(line, 0);
    QCOMPARE(ack, 150 * Ms);
    QCOMPARE(RawExchange(line, request, ack + 20 * Ms).size(), length);
    QVERIFY(line.axis(1)->loader().active());
    // The running program does not know "V".
    SimLine running;
    QCOMPARE(RawExchange(running, HandFrame("1V"), 0), QByteArray());
}

// The blocks the compatibility checks read: hardware version at data
// characters 113-116 of block 127, firmware version at 10-13 of block 64.
void TestSimLoader::identityBlocks()
{
    SimConfig config;
    config.hardwareVersion = 0x0123;
    config.firmwareVersion = 3030;
    SimWorld w(config);
    QVERIFY(enterLoader(w));
    QCOMPARE(w.line.axis(1)->loader().active(), true);

    const QByteArray b127 = readBlock(w, 127);
    QCOMPARE(b127.size(), 256);
    QCOMPARE(b127.mid(112, 4), QByteArray("2301")); // low byte first
    const QByteArray b64 = readBlock(w, 64);
    QCOMPARE(b64.mid(9, 4), hex4(3030));
    QCOMPARE(b64, w.drive().programMemory().mid(64 * 128, 128).toHex().toUpper());
}

void TestSimLoader::transferWithTheToolsHandshake_data()
{
    QTest::addColumn<QList<int>>("addresses");
    QTest::addColumn<bool>("keepHardware");

    QTest::newRow("one block") << QList<int>{0} << true;
    QTest::newRow("three blocks and a gap") << QList<int>{0, 128, 256, 0x2000} << true;
    QTest::newRow("over the hardware word, kept") << QList<int>{0x3F00, 0x3F80} << true;
    QTest::newRow("over the hardware word, plain flash") << QList<int>{0x3F00, 0x3F80} << false;
    QTest::newRow("above 64 KiB") << QList<int>{0x10000, 0x3FF80} << false;
}

void TestSimLoader::transferWithTheToolsHandshake()
{
    QFETCH(QList<int>, addresses);
    QFETCH(bool, keepHardware);

    SimWorld w;
    DriveModel &drive = w.drive();
    drive.loader().setKeepHardwareWord(keepHardware);
    QList<QPair<int, QByteArray>> blocks;
    for (int a : addresses)
        blocks.append({a, pattern(a / 128)});
    const QByteArray expected = expectedMemory(drive, blocks, keepHardware);

    QVERIFY(enterLoader(w));
    const qint64 start = w.now();
    QCOMPARE(transfer(w, blocks), 0);
    // The first frame erased the memory (2 s), each later one took 5 ms.
    const qint64 took = w.now() - start;
    const qint64 least = SimLoader::EraseUs + blocks.size() * SimLoader::FrameUs;
    QVERIFY2(took >= least && took < least + 10 * Ms, qPrintable(QString::number(took)));
    QVERIFY(took < 30'000 * Ms);
    QCOMPARE(drive.loader().framesProgrammed(), blocks.size());

    QCOMPARE(drive.programMemory().size(), expected.size());
    QVERIFY(drive.programMemory() == expected);
    for (const auto &[address, bytes] : blocks)
        QCOMPARE(readBlock(w, address / 128), bytes.toHex().toUpper());
    QCOMPARE(readBlock(w, 5), QByteArray(256, 'F')); // erased
    if (keepHardware)
        QCOMPARE(readBlock(w, 127).mid(112, 4), addresses.contains(0x3F80) ? pattern(0x3F80 / 128).mid(56, 2).toHex().toUpper()
                                                                            : QByteArray("D200"));
}

void TestSimLoader::badFramesAreNotAcknowledged_data()
{
    QTest::addColumn<QByteArray>("body");

    const QByteArray data = pattern(1).toHex().toUpper();
    QTest::newRow("255 data characters") << "1F0000" + data.left(255);
    QTest::newRow("257 data characters") << "1F0000" + data + "0";
    QTest::newRow("not hex") << "1F0000" + data.left(255) + "G";
    QTest::newRow("address not hex") << "1F00X0" + data;
    QTest::newRow("beyond the memory") << "1F" + hex4(0x40000 / 16) + data;
}

void TestSimLoader::badFramesAreNotAcknowledged()
{
    QFETCH(QByteArray, body);

    SimLine line;
    const QByteArray before = line.axis(1)->programMemory();
    const qint64 ack = enterLoader(line, 0);
    QVERIFY(ack > 0);
    line.receive(HandFrame(body), ack + 10 * Ms);
    QCOMPARE(line.takeOutput(ack + 5000 * Ms), QByteArray());
    QVERIFY(line.axis(1)->programMemory() == before); // not even erased
    // A good frame after it is taken.
    line.receive(downloadFrame(0, pattern(1)), ack + 6000 * Ms);
    QCOMPARE(line.takeOutput(ack + 6000 * Ms + SimLoader::EraseUs + SimLoader::FrameUs), Ack);
}

// "CH" in the loader restarts the drive into its program: silent for the
// restart, then parameters again; the programmed memory stays.
void TestSimLoader::leavingTheLoader()
{
    SimWorld w;
    QVERIFY(enterLoader(w));
    QCOMPARE(transfer(w, {{0, pattern(7)}, {128, pattern(8)}}), 0);

    w.link.SendCommand(1, "CH");
    QVERIFY(!w.drive().loader().active());
    w.link.SendCommand(1, "V");
    QCOMPARE(w.link.ReceiveReply(9, 0.5), QByteArray());
    w.link.WaitSeconds(1.0);
    w.link.ConnectDrive();
    QVERIFY(w.state.session.DriveOnline);
    QCOMPARE(w.link.ReadParameter(1, 73).toInt(), 2020);
    QCOMPARE(w.drive().programMemory().left(256), pattern(7) + pattern(8));
    // The restart the tool sends at the end can be caught again.
    QVERIFY(enterLoader(w));
    QCOMPARE(w.drive().loader().framesProgrammed(), 0);
}

void TestSimLoader::refusedAcknowledge_data()
{
    QTest::addColumn<int>("refused");
    QTest::addColumn<int>("programmed");

    QTest::newRow("the next frame") << 1 << 0;
    QTest::newRow("the second frame") << 2 << 1;
    QTest::newRow("the last frame") << 3 << 2;
    QTest::newRow("none (0 ends the fault)") << 0 << 3;
}

// The tool waits 30 s for an acknowledge due before the next frame and 5 s
// for the last one; a refused frame is not programmed and the transfer stops.
void TestSimLoader::refusedAcknowledge()
{
    QFETCH(int, refused);
    QFETCH(int, programmed);

    SimWorld w;
    QVERIFY(enterLoader(w));
    w.fault(SimLine::FaultKind::NoAck, refused);
    QCOMPARE(w.drive().loader().pendingRefusal(), refused);
    const QList<QPair<int, QByteArray>> blocks = {{0, pattern(1)}, {128, pattern(2)}, {256, pattern(3)}};
    const qint64 start = w.now();
    QCOMPARE(transfer(w, blocks), refused ? 1 : 0);
    QCOMPARE(w.drive().loader().framesProgrammed(), programmed);
    if (refused == 3)
        QVERIFY(w.now() - start >= 5000 * Ms);
    else if (refused)
        QVERIFY(w.now() - start >= 30'000 * Ms);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(w.drive().programMemory().mid(i * 128, 128) == blocks[i].second, i < programmed);
    QCOMPARE(w.drive().loader().pendingRefusal(), 0);
}

void TestSimLoader::silentLoader()
{
    SimLine line;
    line.injectFault(SimLine::FaultKind::LoaderSilent, 1, 0);
    QVERIFY(line.axis(1)->loader().silent());
    QCOMPARE(enterLoader(line, 0), qint64(-1));
    QVERIFY(!line.axis(1)->loader().active());
    // The drive came back in its program.
    QCOMPARE(RawExchange(line, HandReadFrame(1, 73), 9000 * Ms).size(), 10);

    // Gone silent inside the loader: nothing answered, "CH" still restarts.
    line.injectFault(SimLine::FaultKind::LoaderSilent, 0, 9000 * Ms);
    const qint64 ack = enterLoader(line, 10'000 * Ms);
    QVERIFY(ack > 0);
    line.injectFault(SimLine::FaultKind::LoaderSilent, 1, ack);
    QCOMPARE(RawExchange(line, HandFrame("1V"), ack + 10 * Ms), QByteArray());
    QCOMPARE(RawExchange(line, blockRequest(0), ack + 20 * Ms), QByteArray());
    QCOMPARE(RawExchange(line, downloadFrame(0, pattern(1)), ack + 30 * Ms), QByteArray());
    line.takeOutput(ack + 5000 * Ms);
    QCOMPARE(RawExchange(line, HandFrame("1CH"), ack + 5000 * Ms), QByteArray());
    QVERIFY(!line.axis(1)->loader().active());
    // "clear" ends the fault.
    line.clearFaults();
    QVERIFY(!line.axis(1)->loader().silent());
    QVERIFY(enterLoader(line, 20'000 * Ms) > 0);
}

// One byte of the block changes: byte 64, data characters 129-130.
void TestSimLoader::corruptBlock()
{
    SimLine line({1, 4});
    const QByteArray before = blockData(RawExchange(line, blockRequest(12), 0));
    line.injectFault(SimLine::FaultKind::CorruptBlock, 12, 0);
    for (int axis : {1, 4}) {
        const QByteArray request = HandFrame(QByteArray::number(axis) + "R000C");
        const QByteArray after = blockData(RawExchange(line, request, 0));
        QCOMPARE(after.size(), 256);
        int differing = 0;
        for (int i = 0; i < 256; ++i)
            differing += after[i] != before[i];
        QCOMPARE(differing, 1);
        QVERIFY(after.mid(128, 2) != before.mid(128, 2));
        QCOMPARE(quint8(line.axis(axis)->programMemory().at(12 * 128 + 64)),
                 quint8(QByteArray::fromHex(before.mid(128, 2)).at(0) ^ 0x01));
    }
    // Outside the memory nothing happens.
    line.injectFault(SimLine::FaultKind::CorruptBlock, 0x7FFF, 0);
}

void TestSimLoader::controlCommands_data()
{
    AddControlCommandColumns();

    QTest::newRow("noack") << "noack 2" << "OK noack 2";
    QTest::newRow("loader-silent on") << "loader-silent on" << "OK loader-silent on";
    QTest::newRow("corrupt-block") << "corrupt-block 5" << "OK corrupt-block 5";
    QTest::newRow("corrupt-block without block") << "corrupt-block" << "ERR corrupt-block needs a block number";
    QTest::newRow("loader") << "loader 4" << "LOADER 4 off FRAMES 0";
    QTest::newRow("peek") << "peek 1 0x3FB8 2" << "PROGRAM 1 16312 D200";
    QTest::newRow("peek past the end") << "peek 1 0x3FFFF 2" << "ERR bad count 2";
    QTest::newRow("peek too much") << "peek 1 0 257" << "ERR bad count 257";
    QTest::newRow("loader absent axis") << "loader 2" << "ERR no axis 2 on the line";
    QTest::newRow("loader usage") << "loader" << "ERR usage: loader AXIS";
}

void TestSimLoader::controlCommands()
{
    ControlCommandRow row;
    auto &[command, reply, line, result] = row;
    QCOMPARE(result.reply, reply);
    QCOMPARE(result.ok, !reply.startsWith(QLatin1String("ERR")));
    if (command == QLatin1String("noack 2"))
        QCOMPARE(line.axis(4)->loader().pendingRefusal(), 2);
    if (command == QLatin1String("loader-silent on"))
        QVERIFY(line.axis(1)->loader().silent() && line.axis(4)->loader().silent());
    if (result.ok && command.startsWith(QLatin1String("noack"))) {
        QCOMPARE(runControlCommand(line, QStringLiteral("clear"), 0).reply, QStringLiteral("OK clear"));
        QCOMPARE(line.axis(4)->loader().pendingRefusal(), 0);
    }
}

namespace {

// "CH", then "kvKV" every 50 ms until the acknowledge, at most 3 s.
bool enterLoader(QSerialPort &port)
{
    port.clear();
    port.write(HandFrame("1CH"));
    port.waitForBytesWritten(1000);
    QDeadlineTimer deadline(3000);
    while (!deadline.hasExpired()) {
        QTest::qWait(50);
        port.write(HandFrame("1kvKV"));
        port.waitForBytesWritten(1000);
        port.waitForReadyRead(1);
        if (port.bytesAvailable() > 0 && port.read(1) == Ack)
            return true;
    }
    return false;
}

} // namespace

void TestSimLoader::loaderOverThePseudoTerminal()
{
    SimProcess sim({QStringLiteral("--firmware"), QStringLiteral("3030")});
    QVERIFY2(sim.start(), qPrintable(sim.errorOutput()));
    QSerialPort port;
    QVERIFY(OpenRawPort(port, sim.devicePath()));

    QVERIFY(enterLoader(port));
    QTest::qWait(100); // a "kvKV" still on its way is acknowledged too
    port.clear();
    QCOMPARE(sim.command(QStringLiteral("loader 1")), QStringLiteral("LOADER 1 on FRAMES 0"));
    QCOMPARE(RawExchange(port, HandFrame("1V"), 9), HandFrame("1V0520"));

    const QByteArray b127 = RawExchange(port, blockRequest(127), 264);
    QCOMPARE(b127.size(), 264);
    QCOMPARE(blockData(b127).mid(112, 4), QByteArray("D200"));
    QCOMPARE(blockData(RawExchange(port, blockRequest(64), 264)).mid(9, 4), hex4(3030));

    // Two frames: the first erases (2 s), the second follows at once.
    QCOMPARE(RawExchange(port, downloadFrame(0, pattern(1)), 1, 5000), Ack);
    QCOMPARE(RawExchange(port, downloadFrame(0x2000, pattern(2)), 1), Ack);
    QCOMPARE(blockData(RawExchange(port, blockRequest(0), 264)), pattern(1).toHex().toUpper());
    QCOMPARE(blockData(RawExchange(port, blockRequest(64), 264)), pattern(2).toHex().toUpper());
    QCOMPARE(blockData(RawExchange(port, blockRequest(1), 264)), QByteArray(256, 'F'));
    QCOMPARE(sim.command(QStringLiteral("loader 1")), QStringLiteral("LOADER 1 on FRAMES 2"));
    QCOMPARE(sim.command(QStringLiteral("peek 1 0x2000 4")),
             QStringLiteral("PROGRAM 1 8192 ") + QString::fromLatin1(pattern(2).left(4).toHex().toUpper()));

    // A refused acknowledge from the control channel.
    QCOMPARE(sim.command(QStringLiteral("noack 1")), QStringLiteral("OK noack 1"));
    QCOMPARE(RawExchange(port, downloadFrame(128, pattern(3)), 1, 300), QByteArray());
    QCOMPARE(sim.command(QStringLiteral("loader 1")), QStringLiteral("LOADER 1 on FRAMES 2"));

    // The restart the tool sends at the end: the program answers again.
    port.write(HandFrame("1CH"));
    QTest::qWait(1200);
    QCOMPARE(RawExchange(port, HandReadFrame(1, 73), 10).mid(4, 4), hex4(3030));
    QCOMPARE(sim.command(QStringLiteral("loader 1")), QStringLiteral("LOADER 1 off FRAMES 2"));
}

void TestSimLoader::silentLoaderFromTheCommandLine()
{
    SimProcess sim({QStringLiteral("--fault"), QStringLiteral("loader-silent")});
    QVERIFY2(sim.start(), qPrintable(sim.errorOutput()));
    QSerialPort port;
    QVERIFY(OpenRawPort(port, sim.devicePath()));
    QVERIFY(!enterLoader(port));
    QCOMPARE(RawExchange(port, HandReadFrame(1, 73), 10).size(), 10); // the program runs
    QCOMPARE(sim.command(QStringLiteral("loader-silent off")), QStringLiteral("OK loader-silent off"));
    QVERIFY(enterLoader(port));
}

QTEST_GUILESS_MAIN(TestSimLoader)
#include "tst_sim_loader.moc"
