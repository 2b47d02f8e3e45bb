// The drive simulator's model: raw frames in, reply bytes out, on the
// caller's clock; faults; the loopback transport on its virtual clock.
#include "ControlCommandTable.h"
#include "HandFrame.h"
#include "LoopbackTransport.h"
#include "model/DriveModel.h"
#include "model/SimControl.h"
#include "model/SimLine.h"

#include <QTest>

namespace {

// Turns a hex literal into raw frame bytes, so hand-built requests can be written as hex digits.
QByteArray bytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// Gives the value's low 16 bits as four upper-case hex digits, zero-padded, the way a read reply
// carries them: -1 becomes quint16 65535 and so "FFFF", and 100 becomes "64" and so "0064".
QByteArray hex4(int value)
{
    return QByteArray::number(quint16(value), 16).toUpper().rightJustified(4, '0');
}

// XORs every byte but the last and compares the result with the last byte. An empty reply fails. A
// one-byte reply passes only if that byte is zero, so it is used on full replies only.
bool bccOk(const QByteArray &reply)
{
    char bcc = 0;
    for (qsizetype i = 0; i + 1 < reply.size(); ++i)
        bcc ^= reply[i];
    return !reply.isEmpty() && bcc == reply.back();
}

// One unpaced exchange at time t: the reply is ready at once.
QByteArray exchange(SimLine &line, const QByteArray &request, qint64 t)
{
    line.receive(request, t);
    return line.takeOutput(t);
}

} // namespace

// Each private slot is one test. A slot named X_data supplies the rows that QTest runs X with,
// once per row.
class TestSimModel : public QObject
{
    Q_OBJECT

private slots:
    void readReplyLayout_data();
    void readReplyLayout();
    void writeIsAcknowledgedAndKept_data();
    void writeIsAcknowledgedAndKept();
    void requestsWithoutAnswer_data();
    void requestsWithoutAnswer();
    void framesFromAnyChunks();
    void axesAnswerOnlyForThemselves();
    void configuredIdentity();
    void storeAndRestart();
    void blockRead();
    void memoryWindow();
    void pacedTiming();
    void countedFaults_data();
    void countedFaults();
    void delayAndSilence();
    void vanishAndReturn();
    void parseFault_data();
    void parseFault();
    void controlCommands_data();
    void controlCommands();
    void loopbackTimeOutsAreInstant();
    void loopbackPacedExchange();
    void loopbackPortDiesWithVanish();
};

// Each row gives the axis, the parameter number, the value stored before the read, the raw
// request, and the four hex digits the reply must carry. Some requests are spelled out in hex and
// others are built with HandReadFrame.
void TestSimModel::readReplyLayout_data()
{
    QTest::addColumn<int>("axis");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("value"); // set before the read
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("hex");

    // 1500 is 0x05DC.
    QTest::newRow("23 of axis 1") << 1 << 23 << 1500 << bytes("023152470325") << QByteArray("05DC");
    // The parameter byte is the number plus 48, so 207 needs the byte 255, the highest one.
    QTest::newRow("207 as byte 255") << 1 << 207 << 10 << bytes("023152FF039D") << QByteArray("000A");
    // -1 comes back as its 16-bit pattern, FFFF.
    QTest::newRow("50, request BCC 0") << 1 << 50 << -1 << bytes("023152620300") << QByteArray("FFFF");
    QTest::newRow("0 of axis 4") << 4 << 0 << 0x0123 << HandReadFrame(4, 0) << QByteArray("0123");
    // -32768 has the pattern 0x8000, so the value is sent as a bit pattern and not as a signed
    // number.
    QTest::newRow("most negative") << 4 << 65 << -32768 << HandReadFrame(4, 65) << QByteArray("8000");
}

void TestSimModel::readReplyLayout()
{
    QFETCH(int, axis);
    QFETCH(int, number);
    QFETCH(int, value);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, hex);

    // Axes 1 and 4 are both on the line, so the rows for axis 4 are answered.
    SimLine line({1, 4});
    // The value is set on the model directly, so only the read goes through the line.
    line.axis(axis)->setParameter(number, qint16(value));
    const QByteArray reply = exchange(line, request, 1000);

    // Ten bytes: STX, the axis digit, 'R', the parameter byte, four hex digits, ETX and the BCC.
    QCOMPARE(reply.size(), 10);
    QCOMPARE(reply[0], '\x02');
    QCOMPARE(reply[1], char('0' + axis));
    QCOMPARE(reply[2], 'R');
    // The bytes are compared as unsigned, because number + 48 can pass 127 (255 for parameter 207)
    // and char may be signed.
    QCOMPARE(quint8(reply[3]), quint8(number + 48));
    QCOMPARE(reply.mid(4, 4), hex);
    QCOMPARE(reply[8], '\x03');
    QVERIFY(bccOk(reply));
}

// Each row gives a write request, the parameter it targets and the signed 16-bit value that must
// be kept.
void TestSimModel::writeIsAcknowledgedAndKept_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("value");

    // The last byte is a separate literal. The "bad BCC on a write" row differs from this one only
    // in that byte.
    QTest::newRow("1500 to 23") << bytes("023157473035444303" "22") << 23 << 1500;
    QTest::newRow("-1 to 28") << HandWriteFrame(1, 28, "FFFF") << 28 << -1;
    // Lower-case digits are accepted. 0xABCD taken as qint16 is -21555.
    QTest::newRow("lower-case hex") << HandWriteFrame(1, 60, "abcd") << 60 << int(qint16(0xABCD));
    // 7FFF is 32767, the largest positive value.
    QTest::newRow("207") << HandWriteFrame(1, 207, "7FFF") << 207 << 32767;
    QTest::newRow("status word too") << HandWriteFrame(1, 64, "0000") << 64 << 0;
}

void TestSimModel::writeIsAcknowledgedAndKept()
{
    QFETCH(QByteArray, request);
    QFETCH(int, number);
    QFETCH(int, value);

    SimLine line;
    // A write is answered with the single byte 0x06 and nothing else.
    QCOMPARE(exchange(line, request, 0), QByteArray(1, '\x06'));
    QCOMPARE(int(line.axis(1)->parameter(number)), value);
    const QByteArray reply = exchange(line, HandReadFrame(1, number), 10);
    // toInt on four hex digits gives 0 to 65535, so the expected value is cast to quint16 as well,
    // and -1 is compared as 65535.
    QCOMPARE(reply.mid(4, 4).toInt(nullptr, 16), int(quint16(value)));
}

// Each request here must get no answer and must change nothing. They include a bad BCC, an absent
// axis, bad or short write data, the store command, an unknown command, a missing STX and an empty
// body.
void TestSimModel::requestsWithoutAnswer_data()
{
    QTest::addColumn<QByteArray>("request");

    QTest::newRow("bad BCC") << bytes("023152470326");
    QTest::newRow("bad BCC on a write") << bytes("023157473035444303" "23");
    QTest::newRow("axis not on the line") << HandReadFrame(2, 23);
    QTest::newRow("parameter char below 48") << HandFrame("1R/");
    QTest::newRow("write with a non-hex digit") << HandWriteFrame(1, 23, "05DG");
    QTest::newRow("write too short") << HandFrame("1WG05D");
    QTest::newRow("store") << HandFrame("1ST");
    QTest::newRow("unknown command") << HandFrame("1XY");
    // Dropping the first byte removes the STX.
    QTest::newRow("no STX") << HandReadFrame(1, 23).mid(1);
    QTest::newRow("empty body") << bytes("020301");
}

void TestSimModel::requestsWithoutAnswer()
{
    QFETCH(QByteArray, request);

    SimLine line({1, 4});
    const qint16 before = line.axis(1)->parameter(23);
    QCOMPARE(exchange(line, request, 0), QByteArray());
    // Moving the clock on by 5 s lets any delayed output come due. -1 then shows that nothing was
    // ever queued.
    line.advanceTo(5'000'000);
    QCOMPARE(line.nextOutputTimeUs(), -1);
    QCOMPARE(line.axis(1)->parameter(23), before);
    // The line is still in step: the next good request is answered.
    QCOMPARE(exchange(line, HandReadFrame(1, 73), 5'000'000).size(), 10);
}

// The request is fed one byte per call, 10 µs apart. The output must be exactly the read reply
// followed by the write's acknowledge.
void TestSimModel::framesFromAnyChunks()
{
    SimLine line;
    const QByteArray first = HandReadFrame(1, 73);
    const QByteArray second = HandWriteFrame(1, 23, "0064");
    qint64 t = 0;
    // Noise, a broken-off frame, then two frames fed one byte at a time.
    const QByteArray stream = QByteArray("\x55\x03\xff", 3) + QByteArray("\x02" "1R", 3) + first + second;
    for (char c : stream)
        line.receive(QByteArray(1, c), t += 10);
    const QByteArray out = line.takeOutput(t);
    // 11 bytes means the 10-byte read reply plus the one-byte acknowledge. So the noise and the
    // broken-off frame produce nothing and do not swallow the frames after them.
    QCOMPARE(out.size(), 11);
    QCOMPARE(out.mid(4, 4), QByteArray("07E4"));
    QCOMPARE(out.back(), '\x06');
    // 0x0064 is 100.
    QCOMPARE(line.axis(1)->parameter(23), qint16(100));
}

void TestSimModel::axesAnswerOnlyForThemselves()
{
    SimLine line({1, 4});
    QCOMPARE(line.axisNumbers(), QList<int>({1, 4}));
    // An axis that is not on the line gives a null pointer.
    QVERIFY(!line.axis(2));

    QCOMPARE(exchange(line, HandWriteFrame(4, 23, "1000"), 0), QByteArray(1, '\x06'));
    QCOMPARE(line.axis(4)->parameter(23), qint16(0x1000));
    // A write addressed to axis 4 leaves axis 1 untouched.
    QVERIFY(line.axis(1)->parameter(23) != 0x1000);

    const QByteArray reply = exchange(line, HandReadFrame(4, 95), 10);
    QCOMPARE(reply[1], '4');
    QVERIFY(line.axis(1)->parameter(95) != line.axis(4)->parameter(95));
    QCOMPARE(line.axis(4)->parameter(71), qint16(4));
}

// Checks that each SimConfig field shows up in its parameter: 73, 0, 96, 86, 87 and 90.
void TestSimModel::configuredIdentity()
{
    SimConfig config;
    config.firmwareVersion = 3030;
    config.motorType = 1;
    config.feedbackType = 2;
    config.polePairs = 21; // extended drive word
    config.abilities = 0x4602;
    config.maxCurrent = 40;
    config.nominalCurrent = 16;
    config.lineVoltage = 480;
    SimLine line({3}, config);

    // Goes through quint16 so that patterns with bit 15 set, such as 0x9215, come back negative
    // like the parameter itself.
    auto value = [&line](int number) {
        const QByteArray reply = exchange(line, HandReadFrame(3, number), 0);
        return qint16(quint16(reply.mid(4, 4).toInt(nullptr, 16)));
    };
    QCOMPARE(value(73), qint16(3030));
    QCOMPARE(value(0), qint16(quint16(0x9215))); // bit 15, bits 12-13 = 1, feedback 2, motor 1, 5
    QCOMPARE(value(96), qint16(0x4602));
    QCOMPARE(value(86), qint16(40));
    QCOMPARE(value(87), qint16(16));
    QCOMPARE(value(90), qint16(480));
    QVERIFY(value(64) & 0x8000); // torque disabled at power-on
    QCOMPARE(value(65), qint16(0));
    QVERIFY(value(66) >= 20 && value(66) <= 50);
}

// Writes 1500 to parameter 23 and stores it with "ST", which gets no answer. After that come an
// unstored write of 2000 (07D0), a write to 24 and a direct set of 65, and then the "CH" restart.
void TestSimModel::storeAndRestart()
{
    SimLine line;
    DriveModel &drive = *line.axis(1);
    qint64 t = 0;
    QCOMPARE(exchange(line, HandWriteFrame(1, 23, "05DC"), t), QByteArray(1, '\x06'));
    QCOMPARE(exchange(line, bytes("023153540337"), t += 1000), QByteArray()); // "ST": no answer
    QCOMPARE(drive.storedParameter(23), qint16(1500));
    QCOMPARE(exchange(line, HandWriteFrame(1, 23, "07D0"), t += 1000), QByteArray(1, '\x06'));
    QCOMPARE(exchange(line, HandWriteFrame(1, 24, "0001"), t += 1000), QByteArray(1, '\x06'));
    drive.setParameter(65, 8);

    const qint64 restartAt = t += 1000;
    QCOMPARE(exchange(line, bytes("02314348033B"), restartAt), QByteArray()); // "CH"
    // For 1 s after "CH", requests are neither answered nor carried out.
    QCOMPARE(exchange(line, HandReadFrame(1, 23), restartAt + 500'000), QByteArray());
    // This write falls 1 µs before the restart ends, so it is dropped, and the read below still
    // shows 1500.
    QCOMPARE(exchange(line, HandWriteFrame(1, 23, "0001"), restartAt + 999'999), QByteArray());
    const QByteArray reply = exchange(line, HandReadFrame(1, 23), restartAt + 1'000'000);
    QCOMPARE(reply.mid(4, 4), QByteArray("05DC")); // the stored value, the later write is lost
    // Parameter 24 was never stored, so the restart brings back its factory value.
    QCOMPARE(drive.parameter(24), drive.factoryParameters()[24]);
    QCOMPARE(drive.parameter(65), qint16(0)); // alarms cleared by the restart
}

// A request of "1R" and four hex digits reads one 128-byte block of program memory. The block
// comes back as 256 hex characters after a 7-byte header, followed by the BCC as the 264th byte.
void TestSimModel::blockRead()
{
    SimLine line;
    const DriveModel &drive = *line.axis(1);
    auto block = [&line](int n) {
        // The block number is sent as four upper-case hex digits, so 64 becomes "0040".
        return exchange(line, HandFrame("1R" + QByteArray::number(n, 16).toUpper().rightJustified(4, '0')), 0);
    };

    const QByteArray b64 = block(64);
    QCOMPARE(b64.size(), 264);
    QCOMPARE(b64.left(7), QByteArray("\x02" "1R0040"));
    QVERIFY(bccOk(b64));
    const QByteArray data = b64.mid(7, 256); // characters 8-263
    // Block 64 starts at byte 64 * 128 = 8192.
    QCOMPARE(data, drive.programMemory().mid(64 * 128, 128).toHex().toUpper());
    QCOMPARE(data.mid(9, 4), QByteArray("07E4")); // firmware version at data characters 10-13

    const QByteArray b127 = block(127).mid(7, 256);
    QCOMPARE(b127.mid(112, 4), QByteArray("D200")); // hardware 210, little-endian, characters 113-116

    // 0x7FFF * 128 lies past the memory. Its 256 'F' characters are 128 bytes of 0xFF.
    QCOMPARE(block(0x7FFF).mid(7, 256), QByteArray(256, 'F')); // beyond the memory: erased
    QCOMPARE(block(0).mid(7, 256), drive.programMemory().left(128).toHex().toUpper());
}

// Writing an address to 62 selects a memory word, and 63 then reads or writes that word.
void TestSimModel::memoryWindow()
{
    SimLine line;
    DriveModel &drive = *line.axis(1);
    auto readWindow = [&line](const char *address) {
        exchange(line, HandWriteFrame(1, 62, address), 0);
        return exchange(line, HandReadFrame(1, 63), 0).mid(4, 4);
    };

    drive.setMemoryWord(0x1234, 0xBEEF);
    QCOMPARE(readWindow("1234"), QByteArray("BEEF"));
    // The expected digits come from the model's own word, so the test holds whatever that word
    // contains.
    QCOMPARE(readWindow("1235"), hex4(drive.memoryWord(0x1235)));
    // The parameter table lies in the memory: address 0x0400 + 73 is the firmware version.
    QCOMPARE(readWindow("0449"), QByteArray("07E4"));
    // Writing the value parameter writes the memory at the window's address.
    QCOMPARE(exchange(line, HandWriteFrame(1, 63, "0BB8"), 0), QByteArray(1, '\x06'));
    // The write to 63 uses the address left by the previous readWindow, 0x0449, so 0x0BB8 = 3000
    // lands in parameter 73.
    QCOMPARE(drive.parameter(73), qint16(3000));
    // The highest address, FFFF, can also be read.
    QCOMPARE(readWindow("FFFF"), hex4(drive.memoryWord(0xFFFF)));
}

void TestSimModel::pacedTiming()
{
    // 10 bits a byte at 9600 baud.
    QCOMPARE(SimLine::bytesTimeUs(1), 1042);
    // The times are rounded to the nearest µs: 1 byte is 1041.67 → 1042, 6 bytes are 6250, and 16
    // bytes are 16666.67 → 16667.
    QCOMPARE(SimLine::bytesTimeUs(6), 6250);
    QCOMPARE(SimLine::bytesTimeUs(16), 16667);

    SimLine line;
    line.setPaced(true);
    const qint64 t0 = 100'000;
    // HandReadFrame is six bytes, so the request is on the line until t0 + 6250.
    line.receive(HandReadFrame(1, 73), t0);
    QCOMPARE(line.nextOutputTimeUs(), -1); // the request is still on the line
    QCOMPARE(line.nextEventTimeUs(), t0 + 1042);
    line.advanceTo(t0 + 6249);
    QCOMPARE(line.nextOutputTimeUs(), -1);
    line.advanceTo(t0 + 6250);
    QCOMPARE(line.nextOutputTimeUs(), t0 + 7292); // first reply byte after 7 byte times
    // Each reply byte is due at t0 + bytesTimeUs(k), counted from the start of the run and not by
    // adding rounded 1042s. At t0 + 16666 nine bytes are out, and the tenth ends at 16 byte times,
    // t0 + 16667.
    QCOMPARE(line.takeOutput(t0 + 16666).size(), 9);
    QCOMPARE(line.nextOutputTimeUs(), t0 + 16667);
    QCOMPARE(line.takeOutput(t0 + 16667).size(), 1);

    // Bytes written late start a new run on the line: the request ends with its last byte.
    const qint64 t1 = 1'000'000;
    const QByteArray request = HandReadFrame(1, 73);
    // The bytes are 5 ms apart, longer than one byte time, so each one starts a new run.
    for (int i = 0; i < request.size(); ++i)
        line.receive(request.mid(i, 1), t1 + i * 5000);
    // The sixth byte is written at t1 + 25000 and takes 1042 µs on the line.
    const qint64 lastByteEnd = t1 + 5 * 5000 + 1042;
    line.advanceTo(lastByteEnd);
    QCOMPARE(line.nextOutputTimeUs(), lastByteEnd + 1042);
    // The whole 10-byte reply is out after bytesTimeUs(10) = 10417 µs.
    QCOMPARE(line.takeOutput(lastByteEnd + SimLine::bytesTimeUs(10)).size(), 10);
}

// "=" and a space both separate a fault from its count. "drop 0" injects nothing that affects the
// reads.
void TestSimModel::countedFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("outcomes"); // of four reads in a row

    QTest::newRow("drop 2") << "drop=2" << QStringList{"none", "none", "ok", "ok"};
    QTest::newRow("corrupt 1") << "corrupt 1" << QStringList{"bad", "ok", "ok", "ok"};
    QTest::newRow("garbage 3") << "garbage=3" << QStringList{"bad", "bad", "bad", "ok"};
    QTest::newRow("silent") << "silent" << QStringList{"none", "none", "none", "none"};
    QTest::newRow("drop 0") << "drop 0" << QStringList{"ok", "ok", "ok", "ok"};
}

void TestSimModel::countedFaults()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, outcomes);

    SimLine line;
    // The fault text must parse, because the optional is dereferenced without a check.
    line.injectFault(*SimLine::parseFault(fault), 0);
    QStringList seen;
    for (int i = 0; i < outcomes.size(); ++i) {
        // Four reads, 1 ms apart, each with the same expected answer "07E4".
        const QByteArray reply = exchange(line, HandReadFrame(1, 73), i * 1000);
        if (reply.isEmpty())
            seen << "none";
        else if (reply.size() == 10 && bccOk(reply) && reply.mid(4, 4) == "07E4")
            seen << "ok";
        else
            seen << (reply.size() == 10 && !bccOk(reply) ? "bad" : "wrong size");
    }
    QCOMPARE(seen, outcomes);
}

void TestSimModel::delayAndSilence()
{
    SimLine line;
    // The delay is given in ms. A request at 1000 µs is therefore answered at 1000 + 100'000 =
    // 101'000.
    line.injectFault(SimLine::FaultKind::Delay, 100, 0);
    line.receive(HandReadFrame(1, 73), 1000);
    QCOMPARE(line.nextOutputTimeUs(), 101'000);
    QCOMPARE(line.takeOutput(100'999), QByteArray());
    QCOMPARE(line.takeOutput(101'000).size(), 10);

    // A write while silent is not carried out either; a wrong acknowledge is no acknowledge.
    line.injectFault(SimLine::FaultKind::Delay, 0, 200'000);
    line.injectFault(SimLine::FaultKind::Silent, 1, 200'000);
    QCOMPARE(exchange(line, HandWriteFrame(1, 23, "0001"), 200'000), QByteArray());
    QVERIFY(line.axis(1)->parameter(23) != 1);
    // Garbage and silence are switched in the same call order at one time, so the next write is
    // answered with noise instead of nothing.
    line.injectFault(SimLine::FaultKind::Garbage, 1, 300'000);
    line.injectFault(SimLine::FaultKind::Silent, 0, 300'000);
    const QByteArray noise = exchange(line, HandWriteFrame(1, 23, "0001"), 300'000);
    QCOMPARE(noise.size(), 1);
    QVERIFY(noise[0] != '\x06');
    QCOMPARE(line.axis(1)->parameter(23), qint16(1)); // carried out, only the answer was lost
    line.injectFault(SimLine::FaultKind::Corrupt, 1, 400'000);
    // A corrupted answer to a write is anything but the plain acknowledge.
    QVERIFY(exchange(line, HandWriteFrame(1, 23, "0002"), 400'000) != QByteArray(1, '\x06'));
}

void TestSimModel::vanishAndReturn()
{
    SimLine line;
    line.setPaced(true);
    line.receive(HandReadFrame(1, 73), 0);
    // The 6-byte request ends at 6250 µs, so at 8000 µs the reply is being sent.
    line.advanceTo(8000); // reply under way
    QVERIFY(line.nextOutputTimeUs() > 0);
    const int generation = line.generation();

    line.injectFault(SimLine::FaultKind::Vanish, 500, 8000);
    QVERIFY(!line.present(8000));
    // Each vanish raises the generation by one.
    QCOMPARE(line.generation(), generation + 1);
    QCOMPARE(line.takeOutput(20'000), QByteArray()); // lost with the device
    line.receive(HandReadFrame(1, 73), 100'000);          // nobody hears it
    // The argument is in ms, so the device comes back at 8000 + 500 * 1000 = 508'000.
    QCOMPARE(line.nextEventTimeUs(), 508'000);
    QVERIFY(!line.present(507'999));
    QVERIFY(line.present(508'000));
    line.advanceTo(600'000);
    // Nothing heard while the device was gone is answered after it returns.
    QCOMPARE(line.nextOutputTimeUs(), -1);

    line.receive(HandReadFrame(1, 73), 600'000);
    // After the return, a new request gets its full reply at 600'000 + 16667.
    QCOMPARE(line.takeOutput(600'000 + SimLine::bytesTimeUs(16)).size(), 10);
}

// A bare name means 1 for counted faults and the on/off faults, and "off" means 0. Delay and
// corrupt-block need an argument, vanish needs a positive one, and negative values, extra words
// and words other than on/off are rejected.
void TestSimModel::parseFault_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("argument");

    using K = SimLine::FaultKind;
    QTest::newRow("drop=3") << "drop=3" << true << int(K::Drop) << qint64(3);
    QTest::newRow("drop alone") << "drop" << true << int(K::Drop) << qint64(1);
    QTest::newRow("corrupt 2") << "corrupt 2" << true << int(K::Corrupt) << qint64(2);
    QTest::newRow("garbage=1") << "garbage=1" << true << int(K::Garbage) << qint64(1);
    QTest::newRow("delay=100") << "delay=100" << true << int(K::Delay) << qint64(100);
    QTest::newRow("silent") << "silent" << true << int(K::Silent) << qint64(1);
    QTest::newRow("silent off") << "silent off" << true << int(K::Silent) << qint64(0);
    QTest::newRow("vanish 1500") << "vanish 1500" << true << int(K::Vanish) << qint64(1500);
    QTest::newRow("delay alone") << "delay" << false << 0 << qint64(0);
    QTest::newRow("vanish 0") << "vanish=0" << false << 0 << qint64(0);
    QTest::newRow("negative") << "drop=-1" << false << 0 << qint64(0);
    QTest::newRow("silent maybe") << "silent maybe" << false << 0 << qint64(0);
    QTest::newRow("unknown") << "melt=3" << false << 0 << qint64(0);
    QTest::newRow("extra word") << "drop 3 4" << false << 0 << qint64(0);
    // The program loader's faults.
    QTest::newRow("noack") << "noack" << true << int(K::NoAck) << qint64(1);
    QTest::newRow("noack=3") << "noack=3" << true << int(K::NoAck) << qint64(3);
    QTest::newRow("noack 0") << "noack 0" << true << int(K::NoAck) << qint64(0);
    QTest::newRow("corrupt-block=64") << "corrupt-block=64" << true << int(K::CorruptBlock) << qint64(64);
    QTest::newRow("corrupt-block 0") << "corrupt-block 0" << true << int(K::CorruptBlock) << qint64(0);
    QTest::newRow("loader-silent") << "loader-silent" << true << int(K::LoaderSilent) << qint64(1);
    QTest::newRow("loader-silent off") << "loader-silent off" << true << int(K::LoaderSilent) << qint64(0);
    QTest::newRow("corrupt-block alone") << "corrupt-block" << false << 0 << qint64(0);
    QTest::newRow("noack negative") << "noack=-2" << false << 0 << qint64(0);
    QTest::newRow("loader-silent maybe") << "loader-silent maybe" << false << 0 << qint64(0);
}

void TestSimModel::parseFault()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, kind);
    QFETCH(qint64, argument);

    QString error;
    // The error text must be filled exactly when no fault comes back.
    const auto fault = SimLine::parseFault(text, &error);
    QCOMPARE(fault.has_value(), valid);
    QCOMPARE(error.isEmpty(), valid);
    if (valid) {
        QCOMPARE(int(fault->kind), kind);
        QCOMPARE(fault->argument, argument);
    }
}

// Each row gives a control command and its exact reply. An empty reply is expected for a line of
// blanks.
void TestSimModel::controlCommands_data()
{
    AddControlCommandColumns();

    QTest::newRow("get") << "get 4 73" << "VALUE 4 73 2020";
    QTest::newRow("set") << "set 1 65 8" << "OK set 1 65 8";
    // A hex pattern is accepted and echoed as its signed 16-bit value.
    QTest::newRow("set a 16-bit pattern") << "set 1 64 0x8000" << "OK set 1 64 -32768";
    QTest::newRow("drop") << "drop 3" << "OK drop 3";
    QTest::newRow("silent on") << "silent on" << "OK silent on";
    QTest::newRow("vanish") << "vanish 1500" << "OK vanish 1500";
    QTest::newRow("clear") << "clear" << "OK clear";
    QTest::newRow("quit") << "quit" << "OK quit";
    QTest::newRow("empty line") << "   " << "";
    QTest::newRow("absent axis") << "get 2 73" << "ERR no axis 2 on the line";
    QTest::newRow("parameter 208") << "set 1 208 0" << "ERR no parameter 208";
    // 70000 fits no 16-bit pattern. 0x8000 fits, as the row above shows.
    QTest::newRow("value too big") << "set 1 23 70000" << "ERR bad value 70000";
    QTest::newRow("set too short") << "set 1 23" << "ERR usage: set AXIS PARAM VALUE";
    QTest::newRow("bad fault argument") << "delay soon" << "ERR bad argument for delay: soon";
    QTest::newRow("unknown") << "reboot" << "ERR unknown command: reboot";
}

void TestSimModel::controlCommands()
{
    ControlCommandRow row;
    auto &[command, reply, line, result] = row;
    QCOMPARE(result.reply, reply);
    // ok is false exactly for replies that start with "ERR", and quit is true only for "quit".
    QCOMPARE(result.ok, !reply.startsWith(QLatin1String("ERR")));
    QCOMPARE(result.quit, command == QLatin1String("quit"));
    // For a successful set, axis 1's parameter must equal the fifth word of the reply, so the echo
    // shows the stored signed value.
    if (command.startsWith(QLatin1String("set ")) && result.ok)
        QCOMPARE(QString::number(line.axis(1)->parameter(command.section(' ', 2, 2).toInt())),
                 reply.section(' ', 4, 4));
    if (command == QLatin1String("drop 3"))
        QCOMPARE(line.pendingDrops(), 3);
    if (command == QLatin1String("silent on"))
        QVERIFY(line.silent());
    if (command == QLatin1String("vanish 1500"))
        QVERIFY(!line.present(1'499'999) && line.present(1'500'000));
}

void TestSimModel::loopbackTimeOutsAreInstant()
{
    SimLine line;
    // The port's virtual clock starts at 5000 µs.
    LoopbackTransport port(line, 5000);
    QVERIFY(port.open(QStringLiteral("COM1")));
    line.injectFault(SimLine::FaultKind::Silent, 1, 5000);

    QVERIFY(port.write(HandReadFrame(1, 73)));
    // With the line silent, the wait runs to its time-out and still returns true, and the clock
    // jumps the full 250 ms without real waiting.
    QVERIFY(port.waitForInput(250'000)); // a time-out is no error
    QCOMPARE(port.clock().nowUs(), 255'000);
    QCOMPARE(port.bytesWaiting(), 0);
    // Sleeping only advances the virtual clock.
    port.clock().sleepUs(2'000'000);
    QCOMPARE(port.clock().nowUs(), 2'255'000);

    line.injectFault(SimLine::FaultKind::Silent, 0, port.clock().nowUs());
    line.injectFault(SimLine::FaultKind::Delay, 30, port.clock().nowUs());
    QVERIFY(port.clearInput());
    QVERIFY(port.write(HandReadFrame(1, 87)));
    QVERIFY(port.waitForInput(250'000));
    // The 30 ms delay puts the reply at 2'255'000 + 30'000, and the wait ends there.
    QCOMPARE(port.clock().nowUs(), 2'285'000); // woke when the reply came, not at the time-out
    QCOMPARE(port.bytesWaiting(), 10);
    QCOMPARE(port.read(4), bytes("02315287"));
    QCOMPARE(port.read(100).left(4), QByteArray("000A"));
    // written() keeps every byte sent, including the request that went unanswered.
    QCOMPARE(port.written(), HandReadFrame(1, 73) + HandReadFrame(1, 87));
}

void TestSimModel::loopbackPacedExchange()
{
    SimLine line;
    line.setPaced(true);
    LoopbackTransport port(line);
    QVERIFY(port.open(QString()));
    QVERIFY(port.write(HandReadFrame(1, 73)));
    QByteArray reply;
    // The loop reads until 10 bytes have come or 250 ms of virtual time have passed. Each wait
    // gets only what is left of that budget.
    while (reply.size() < 10 && port.clock().nowUs() < 250'000) {
        QVERIFY(port.waitForInput(250'000 - port.clock().nowUs()));
        reply += port.read(10 - reply.size());
    }
    QCOMPARE(reply.mid(4, 4), QByteArray("07E4"));
    // The clock starts at 0, so the last reply byte lands at 16 byte times, 16667 µs.
    QCOMPARE(port.clock().nowUs(), SimLine::bytesTimeUs(16));
}

void TestSimModel::loopbackPortDiesWithVanish()
{
    SimLine line;
    LoopbackTransport port(line);
    QVERIFY(port.open(QString()));
    line.injectFault(SimLine::FaultKind::Vanish, 100, 0);

    // While the device is gone, every port operation fails, opening included.
    QVERIFY(!port.write(HandReadFrame(1, 73)));
    QVERIFY(!port.clearInput());
    QVERIFY(!port.waitForInput(1000));
    QVERIFY(!port.open(QString())); // the device is not there to open
    // The vanish lasted 100 ms, so at 200 ms the device is back.
    port.clock().sleepUs(200'000);
    // Back on the line, but this port's device is gone for good.
    QVERIFY(port.isOpen());
    QVERIFY(!port.write(HandReadFrame(1, 73)));
    QVERIFY(!port.clearOutput());
    // Only closing and reopening gives a port that talks to the returned device.
    port.close();
    QVERIFY(port.open(QString()));
    QVERIFY(port.write(HandReadFrame(1, 73)));
    QVERIFY(port.waitForInput(250'000));
    QCOMPARE(port.bytesWaiting(), 10);
}

// Builds main without a GUI and runs every slot. The moc include is needed because the Q_OBJECT
// class is declared in this file.
QTEST_GUILESS_MAIN(TestSimModel)
#include "tst_sim_model.moc"
