// Byte-level behaviour of the drive link against a scripted line: frames,
// reply reception and timing, read validation, drive word, reminders.
#include "ScriptedPersonService.h"
#include "ScriptedTransport.h"
#include "app/AppState.h"
#include "app/DriveIdentity.h"
#include "link/DriveLink.h"
#include "link/FrameCodec.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace
{
// Strips the spaces and reads the rest as hex digit pairs, so the frames below can be written the
// way a line monitor shows them, e.g. "02 31 52" gives the three bytes 0x02, 0x31, 0x52.
QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Builds the frame a drive sends back to a read: axis character, 'R', parameter character and the
// value's four hex digits, wrapped by BuildFrame. ReadParameter's tests feed this to the link
// through the transport's onWrite hook.
QByteArray ReadReply(int axis, int parameter, int value)
{
    QByteArray body;
    body.append(AxisCharacter(axis));
    body.append('R');
    body.append(ParameterCharacter(parameter));
    body.append(HexField(value));
    return BuildFrame(body);
}

// Members are built in declaration order, so state, transport and person exist before link is
// built from them, and link exists before identity; moving link above them would hand it members
// that are not yet built.
struct LinkWorld
{
    QTemporaryDir folder;
    AppState state;
    ScriptedTransport transport;
    ScriptedPersonService person;
    DriveLink link{LinkStateOf(state), transport, person};
    IdentityFollower identity{state, link};

    // InitApplication needs a writable folder, which the temporary directory gives and removes
    // afterwards. The port is then marked open and usable and the drive online, so requests go out
    // at once with no identification on the line.
    LinkWorld()
    {
        InitApplication(state, folder.path());
        transport.opened = true;
        state.session.PortUsable = true;
        state.session.DriveOnline = true;
    }
    // Virtual time in microseconds: a 0.25 s timeout shows up as 250000. It moves only while the
    // link waits, so a test can bound exactly how long a call waited.
    qint64 now() const { return transport.virtualClock.now; }
};
}

class LinkFrames : public QObject
{
    Q_OBJECT
private slots:
    void framesAreByteExact_data();
    void framesAreByteExact();
    void outOfRangeParameterSendsNothing();
    void replyBccCheck_data();
    void replyBccCheck();

    void shortReplyReturnedAfterTimeout();
    void zeroTimeoutReturnsWhatIsBuffered();
    void surplusStaysBufferedUntilClearInput();
    void unusablePortNeitherWaitsNorWrites();
    void portErrorClearsPortUsable();

    void readValidatesReply_data();
    void readValidatesReply();
    void readWhileOfflineSendsNothing();
    void randomRepliesNeverGiveWrongValues();

    void driveWordDecoding_data();
    void driveWordDecoding();
    void driveWordEncodingOnWrite_data();
    void driveWordEncodingOnWrite();
    void quietWriteSendsWordUnchanged();

    void reminders_data();
    void reminders();
    void missingAcknowledgeReconnects();

    void blockReadAndDownloadFrames();
    void downloadHandshakeStopsWithoutAcknowledge();
};

// The parameter character is the parameter plus 48, so 23 gives 'G' (0x47) and 207 gives 0xFF, the
// largest that fits a byte. The last byte is the XOR of all bytes from 0x02 up to 0x03: for read
// 50, 02^31^52^62^03 = 00. Values are four upper-case hex digits: 1500 is 05DC and -1 is FFFF.
void LinkFrames::framesAreByteExact_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("parameter");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("read 23") << "R" << 23 << 0 << Hex("02 31 52 47 03 25");
    QTest::newRow("write 1500 to 23") << "W" << 23 << 1500 << Hex("02 31 57 47 30 35 44 43 03 22");
    QTest::newRow("command CH") << "CH" << 0 << 0 << Hex("02 31 43 48 03 3B");
    QTest::newRow("command ST") << "ST" << 0 << 0 << Hex("02 31 53 54 03 37");
    QTest::newRow("read 207 as byte 255") << "R" << 207 << 0 << Hex("02 31 52 FF 03 9D");
    QTest::newRow("read 50 with BCC 0") << "R" << 50 << 0 << Hex("02 31 52 62 03 00");
    QTest::newRow("write -1 as FFFF") << "W" << 60 << -1 << BuildFrame(QByteArray("1W") + char(108) + "FFFF");
}

void LinkFrames::framesAreByteExact()
{
    QFETCH(QString, kind);
    QFETCH(int, parameter);
    QFETCH(int, value);
    QFETCH(QByteArray, expected);
    LinkWorld w;
    w.state.flags.QuietWrite = true;
    if (kind == QLatin1String("R"))
        w.link.SendReadRequest(1, parameter);
    else if (kind == QLatin1String("W"))
        w.link.SendWriteRequest(1, value, parameter);
    else
        w.link.SendCommand(1, kind.toLatin1());
    // Comparing the hex forms with spaces makes a failure print both frames byte by byte.
    QCOMPARE(w.transport.written.toHex(' '), expected.toHex(' '));
}

void LinkFrames::outOfRangeParameterSendsNothing()
{
    LinkWorld w;
    w.link.SendReadRequest(1, 208);
    w.link.SendReadRequest(1, -1);
    w.state.flags.QuietWrite = true;
    w.link.SendWriteRequest(1, 5, 208);
    QVERIFY(w.transport.written.isEmpty());
}

// Flipping bit 0x10 of any single byte changes the XOR of the whole reply, so each of these rows
// must fail. The single zero byte passes because its XOR is already zero, while an empty reply
// fails although its XOR is zero too.
void LinkFrames::replyBccCheck_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("valid");
    const QByteArray good = ReadReply(1, 23, 1500);
    QTest::newRow("good reply") << good << true;
    for (int i = 0; i < good.size(); ++i) {
        QByteArray changed = good;
        changed[i] = char(changed[i] ^ 0x10);
        QTest::addRow("byte %d changed", i + 1) << changed << false;
    }
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("single zero") << QByteArray(1, '\0') << true;
    QTest::newRow("single non-zero") << QByteArray(1, '\x06') << false;
}

void LinkFrames::replyBccCheck()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, valid);
    QCOMPARE(CheckReplyBcc(reply), valid);
}

// The seven bytes arrive 5000 µs in, but ten were asked for, so the call waits out the full 0.25 s
// and then returns the short reply; the upper bound keeps the wait from running far past it.
void LinkFrames::shortReplyReturnedAfterTimeout()
{
    LinkWorld w;
    w.transport.arrive("1234567", 5000);
    const QByteArray reply = w.link.ReceiveReply(10, 0.25);
    QCOMPARE(reply, QByteArray("1234567"));
    QVERIFY(w.now() >= 250000);
    QVERIFY(w.now() < 260000);
}

// With a zero timeout the call takes only what is already buffered: nothing at first, then the one
// byte asked for out of the two waiting, and the clock does not move.
void LinkFrames::zeroTimeoutReturnsWhatIsBuffered()
{
    LinkWorld w;
    QCOMPARE(w.link.ReceiveReply(1, 0), QByteArray());
    QVERIFY(w.now() < 1000);
    w.transport.arrive("AB");
    const qint64 before = w.now();
    QCOMPARE(w.link.ReceiveReply(1, 0), QByteArray("A"));
    QCOMPARE(w.now(), before);
}

// Ten of the twelve buffered bytes satisfy the request at once, so no time passes; the other two
// stay in the transport until ClearInput drops them.
void LinkFrames::surplusStaysBufferedUntilClearInput()
{
    LinkWorld w;
    w.transport.arrive("0123456789AB");
    QCOMPARE(w.link.ReceiveReply(10, 0.25), QByteArray("0123456789"));
    QCOMPARE(w.now(), 0);
    QCOMPARE(w.transport.bytesWaiting(), 2);
    w.link.ClearInput();
    QCOMPARE(w.transport.bytesWaiting(), 0);
}

// With PortUsable false the buffered reply is left unread, the read request is not written, and no
// virtual time is spent on either.
void LinkFrames::unusablePortNeitherWaitsNorWrites()
{
    LinkWorld w;
    w.state.session.PortUsable = false;
    w.transport.arrive("0123456789");
    QCOMPARE(w.link.ReceiveReply(10, 0.25), QByteArray());
    w.link.SendReadRequest(1, 23);
    QCOMPARE(w.now(), 0);
    QVERIFY(w.transport.written.isEmpty());
}

// The failing transport makes the write clear PortUsable; after it is set again, the failing read
// clears it once more and returns before the 250 ms timeout would end.
void LinkFrames::portErrorClearsPortUsable()
{
    LinkWorld w;
    w.transport.failing = true;
    w.link.SendReadRequest(1, 23);
    QVERIFY(!w.state.session.PortUsable);
    w.state.session.PortUsable = true;
    QCOMPARE(w.link.ReceiveReply(10, 0.25), QByteArray());
    QVERIFY(!w.state.session.PortUsable);
    QVERIFY(w.now() < 250000);
}

// In these rows the link checks the parameter character, the XOR and the hex digits, and reads the
// four digits as a signed 16-bit value: 8000 is -32768. The '9' axis and 'Z' letter show that
// neither is checked. The three-byte row has 02^31^33 = 00, so its XOR passes and only its length
// fails it.
void LinkFrames::readValidatesReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("expected"); // INT_MIN: "error"
    const int error = INT_MIN;
    QTest::newRow("value") << ReadReply(1, 23, 1500) << 1500;
    QTest::newRow("FFFF is -1") << ReadReply(1, 23, -1) << -1;
    QTest::newRow("8000") << ReadReply(1, 23, -32768) << -32768;
    QTest::newRow("axis and letter not examined") << BuildFrame(QByteArray("9Z") + char(23 + 48) + "0010") << 16;
    QTest::newRow("nothing") << QByteArray() << error;
    QTest::newRow("short") << ReadReply(1, 23, 1500).left(9) << error;
    QTest::newRow("three bytes with valid BCC") << QByteArray("\x02\x31\x33", 3) << error;
    QTest::newRow("other parameter") << ReadReply(1, 24, 1500) << error;
    QByteArray badBcc = ReadReply(1, 23, 1500);
    badBcc[9] = char(badBcc[9] ^ 1);
    QTest::newRow("wrong BCC") << badBcc << error;
    QTest::newRow("not hex digits") << BuildFrame(QByteArray("1R") + char(23 + 48) + "12G4") << error;
    QTest::newRow("garbage") << QByteArray("\xff\xfe\x00\x13garbage!!", 13) << error;
}

// Each reply arrives 1000 µs after its request; the 251000 bound covers a 250 ms wait plus that
// delay.
void LinkFrames::readValidatesReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, expected);
    LinkWorld w;
    w.transport.onWrite = [&](const QByteArray &) { w.transport.arrive(reply, 1000); };
    const ReadResult result = w.link.ReadParameter(1, 23);
    if (expected == INT_MIN) {
        QVERIFY(result.isError());
    } else {
        QVERIFY(result.isValue());
        QCOMPARE(result.toInt(), expected);
    }
    QVERIFY(w.state.session.DriveOnline); // a failed read never changes it
    QVERIFY(w.now() <= 251000);
}

// While offline the read reports offline rather than an error, and neither call writes a frame or
// shows a message.
void LinkFrames::readWhileOfflineSendsNothing()
{
    LinkWorld w;
    w.state.session.DriveOnline = false;
    QVERIFY(w.link.ReadParameter(1, 23).isOffline());
    w.link.WriteParameter(1, 5, 23);
    QVERIFY(w.transport.written.isEmpty());
    QVERIFY(w.person.messages.isEmpty());
}

// The fixed seed makes every run draw the same 3000 replies of 0 to 13 bytes, so a failure repeats
// and its hex is printed.
void LinkFrames::randomRepliesNeverGiveWrongValues()
{
    // Any byte sequence: either the exact value of a well-formed reply, or "error".
    QRandomGenerator random(20261213);
    for (int round = 0; round < 3000; ++round) {
        QByteArray reply(int(random.bounded(14)), Qt::Uninitialized);
        for (char &c : reply)
            c = char(random.bounded(256));
        // Every third long enough reply keeps the parameter character and gets value digits from a
        // set holding lower-case letters, 'G' and a space. Byte 9 is set to the XOR of bytes 0 to
        // 8, so all ten XOR to zero, while bytes 0, 1, 2 and 8 stay random.
        if (round % 3 == 0 && reply.size() >= 10) {
            // Keep the parameter character and a valid BCC so the value digits are what varies.
            static const char digits[] = "0123456789ABCDEFabcdefG ";
            reply[3] = ParameterCharacter(23);
            for (int i = 4; i < 8; ++i)
                reply[i] = digits[random.bounded(int(sizeof digits - 1))];
            reply.truncate(10);
            reply[9] = 0;
            char bcc = 0;
            for (int i = 0; i < 9; ++i)
                bcc ^= reply[i];
            reply[9] = bcc;
        }
        LinkWorld w;
        w.transport.onWrite = [&](const QByteArray &) { w.transport.arrive(reply); };
        const ReadResult result = w.link.ReadParameter(1, 23);
        qint16 expected = 0;
        // Only the first ten bytes decide what counts as well-formed, so bytes past them must not
        // change the result.
        const bool wellFormed = reply.size() >= 10 && reply[3] == ParameterCharacter(23)
            && CheckReplyBcc(reply.left(10)) && ParseHexField(reply.mid(4, 4), expected);
        if (wellFormed)
            QCOMPARE(result, ReadResult::value(expected));
        else
            QVERIFY2(result.isError(), reply.toHex().constData());
    }
}

// The rows fit this layout: the low four bits plus bits 12 and 13 times 16 give the pole pairs,
// bits 4 and 5 the motor, bits 8 to 11 the feedback, and bit 15 the extended flag. For 0x9025 that
// is 5 + 1*16 = 21, motor 2, feedback 0, extended. 0x3014 gives 4 + 3*16 = 52 with bit 15 clear,
// so the limit stays 6.
void LinkFrames::driveWordDecoding_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<int>("polePairs");
    QTest::addColumn<int>("motor");
    QTest::addColumn<int>("feedback");
    QTest::addColumn<bool>("extended");
    QTest::newRow("0x0123") << 0x0123 << 3 << 2 << 1 << false;
    QTest::newRow("0x9025") << int(qint16(0x9025)) << 21 << 2 << 0 << true;
    QTest::newRow("bits 12-13 without bit 15") << 0x3014 << 52 << 1 << 0 << false;
}

void LinkFrames::driveWordDecoding()
{
    QFETCH(int, word);
    QFETCH(int, polePairs);
    QFETCH(int, motor);
    QFETCH(int, feedback);
    QFETCH(bool, extended);
    LinkWorld w;
    w.transport.onWrite = [&](const QByteArray &) { w.transport.arrive(ReadReply(1, 0, word)); };
    const ReadResult result = w.link.ReadParameter(1, 0);
    QCOMPARE(result.toInt(), polePairs);
    QCOMPARE(w.state.session.MotorType, motor);
    QCOMPARE(w.state.session.FeedbackType, feedback);
    QCOMPARE(w.state.session.ExtendedPolePairs, extended);
    QCOMPARE(w.state.session.MaxPolePairs, extended ? 32 : 6);
}

// The same layout is used when writing: 20 becomes 0x8000 + 0x1000 + 4 = 9004. Pole pairs are
// clamped to 1..MaxPolePairs first, so 40 with extended gives 32, i.e. A000, and 9 without gives
// 6.
void LinkFrames::driveWordEncodingOnWrite_data()
{
    QTest::addColumn<bool>("extended");
    QTest::addColumn<int>("motor");
    QTest::addColumn<int>("feedback");
    QTest::addColumn<int>("polePairs");
    QTest::addColumn<QByteArray>("hex");
    QTest::newRow("4 pairs, async, Hiperface") << false << 1 << 2 << 4 << QByteArray("0214");
    QTest::newRow("extended 20") << true << 0 << 0 << 20 << QByteArray("9004");
    QTest::newRow("extended 40 limited to 32") << true << 0 << 0 << 40 << QByteArray("A000");
    QTest::newRow("extended 0 limited to 1") << true << 0 << 0 << 0 << QByteArray("8001");
    QTest::newRow("0 limited to 1") << false << 0 << 3 << 0 << QByteArray("0301");
    QTest::newRow("9 limited to 6") << false << 0 << 0 << 9 << QByteArray("0006");
}

void LinkFrames::driveWordEncodingOnWrite()
{
    QFETCH(bool, extended);
    QFETCH(int, motor);
    QFETCH(int, feedback);
    QFETCH(int, polePairs);
    QFETCH(QByteArray, hex);
    LinkWorld w;
    w.state.session.ExtendedPolePairs = extended;
    w.state.session.MaxPolePairs = extended ? 32 : 6;
    w.state.session.MotorType = motor;
    w.state.session.FeedbackType = feedback;
    // The drive acknowledges each write, so only the write frame goes out and no identification
    // follows; the "1W0" prefix is axis 1, write, parameter 0.
    w.transport.onWrite = [&](const QByteArray &) { w.transport.arrive(QByteArray(1, Frame::ACK)); };
    w.link.WriteParameter(1, polePairs, 0);
    QCOMPARE(w.transport.writes.size(), 1);
    QCOMPARE(w.transport.writes.first(), BuildFrame(QByteArray("1W0") + hex));
}

// With QuietWrite the word 0x0523 goes out as given, with no encoding from the session fields, and
// no reminder is shown.
void LinkFrames::quietWriteSendsWordUnchanged()
{
    LinkWorld w;
    w.state.flags.QuietWrite = true;
    w.transport.onWrite = [&](const QByteArray &) { w.transport.arrive(QByteArray(1, Frame::ACK)); };
    w.link.WriteParameter(1, 0x0523, 0);
    QCOMPARE(w.transport.writes.first(), BuildFrame("1W00523"));
    QVERIFY(w.person.messages.isEmpty());
    QCOMPARE(w.state.flags.LastWrittenParameter, 0);
}

// An empty taken list means the drive acknowledges every write. The rows show that the general
// reminder comes once, and not at all once an after-save parameter left changes unsaved. The
// after-save reminder repeats only when the parameter differs from the last one written. A write
// that is not acknowledged shows nothing and leaves no unsaved change.
void LinkFrames::reminders_data()
{
    QTest::addColumn<QList<int>>("writes");
    QTest::addColumn<QList<bool>>("taken"); // the drive acknowledges the write; every one when empty
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("unsaved");
    const QString general = QStringLiteral("Save to fix changes!");
    const QString afterSave = QStringLiteral("Activ only after save!");
    QTest::newRow("ordinary twice") << QList<int>{60, 20} << QList<bool>{} << QStringList{general} << true;
    QTest::newRow("23 twice") << QList<int>{23, 23} << QList<bool>{} << QStringList{afterSave} << true;
    QTest::newRow("23, 24, 23") << QList<int>{23, 24, 23} << QList<bool>{} << QStringList{afterSave, afterSave, afterSave} << true;
    QTest::newRow("scope parameter 45") << QList<int>{45} << QList<bool>{} << QStringList{} << false;
    QTest::newRow("41 and 52 silent, 40 and 53 remind") << QList<int>{41, 52, 40} << QList<bool>{} << QStringList{general} << true;
    QTest::newRow("53 reminds") << QList<int>{53} << QList<bool>{} << QStringList{general} << true;
    QTest::newRow("after-save then ordinary") << QList<int>{23, 60} << QList<bool>{} << QStringList{afterSave} << true;
    // A write the drive did not acknowledge is no change to save.
    QTest::newRow("ordinary not taken") << QList<int>{60} << QList<bool>{false} << QStringList{} << false;
    QTest::newRow("after-save not taken") << QList<int>{23} << QList<bool>{false} << QStringList{} << false;
    QTest::newRow("23 not taken, then taken") << QList<int>{23, 23} << QList<bool>{false, true} << QStringList{afterSave} << true;
    QTest::newRow("ordinary not taken, then taken") << QList<int>{60, 20} << QList<bool>{false, true} << QStringList{general} << true;
}

void LinkFrames::reminders()
{
    QFETCH(QList<int>, writes);
    QFETCH(QList<bool>, taken);
    QFETCH(QStringList, expected);
    QFETCH(bool, unsaved);
    LinkWorld w;
    qsizetype writeFrames = 0;
    int lastTaken = -1;
    // Only frames whose third byte is 'W' count as writes, so the identification reads that follow
    // an unacknowledged write do not shift the index into taken. lastTaken stays -1 until a write
    // is acknowledged, which is what LastWrittenParameter must then hold.
    w.transport.onWrite = [&](const QByteArray &frame) {
        if (frame.size() < 3 || frame[2] != 'W')
            return;
        if (taken.value(writeFrames, true)) {
            lastTaken = writes[writeFrames];
            w.transport.arrive(QByteArray(1, Frame::ACK));
        }
        ++writeFrames;
    };
    for (int parameter : writes) {
        // A write not taken identifies the drive again, which nobody answers here:
        // the drive is back for the next write.
        w.state.session.DriveOnline = true;
        w.link.WriteParameter(1, 1, parameter);
    }
    QCOMPARE(writeFrames, writes.size());
    QCOMPARE(w.person.texts(), expected);
    for (const auto &shown : w.person.messages) {
        QCOMPARE(shown.title, QStringLiteral("Parameter change..."));
        QCOMPARE(shown.icon, PersonService::Icon::Exclamation);
    }
    QCOMPARE(w.state.flags.UnsavedChanges, unsaved);
    QCOMPARE(w.state.flags.LastWrittenParameter, lastTaken);
}

// Nothing answers: the write is followed by the identification's read of 73, which also gets no
// reply, and the drive ends offline with the offline caption.
void LinkFrames::missingAcknowledgeReconnects()
{
    LinkWorld w;
    w.state.flags.QuietWrite = true;
    w.link.WriteParameter(1, 7, 60);
    // The write frame, then the identification's first read (73): nobody answers.
    QCOMPARE(w.transport.writes.size(), 2);
    QCOMPARE(w.transport.writes[1], BuildFrame(QByteArray("1R") + char(73 + 48)));
    QVERIFY(!w.state.session.DriveOnline);
    QCOMPARE(w.state.captions.DriveType, QStringLiteral("Drive Offline"));
    QVERIFY(w.now() >= 750000 && w.now() < 800000);
}

// The block read of 255.4 puts FF on the line. The download frame puts address 0x1230 as 0123, a
// sixteenth of it, ahead of the data, and the acknowledge arriving 2000 µs later leaves the status
// at 0.
void LinkFrames::blockReadAndDownloadFrames()
{
    LinkWorld w;
    w.link.SendBlockReadRequest(1, 255.4);
    QCOMPARE(w.transport.writes.last(), BuildFrame("1R00FF"));
    w.link.download = DownloadHandshake{true, true, 0};
    w.transport.onWrite = [&](const QByteArray &) { w.transport.arrive(QByteArray(1, Frame::ACK), 2000); };
    w.link.SendDownloadFrame(1, 0x1230, "ABCD");
    QCOMPARE(w.transport.writes.last(), BuildFrame("1F0123ABCD"));
    QCOMPARE(w.link.download.DownloadStatus, 0);
    QVERIFY(!w.link.download.DownloadLastFrame);
}

// Nothing acknowledges the first frame, so the second call waits 30 s of virtual time (30000000
// µs), sends nothing and leaves the status at 1.
void LinkFrames::downloadHandshakeStopsWithoutAcknowledge()
{
    LinkWorld w;
    w.link.download = DownloadHandshake{true, false, 0};
    w.link.SendDownloadFrame(1, 0, "00");
    QCOMPARE(w.transport.writes.size(), 1);
    // The drive never acknowledges the first frame: the second is not sent after 30 s.
    w.link.SendDownloadFrame(1, 16, "11");
    QCOMPARE(w.transport.writes.size(), 1);
    QCOMPARE(w.link.download.DownloadStatus, 1);
    QVERIFY(w.now() >= 30000000);
}

QTEST_GUILESS_MAIN(LinkFrames)
#include "tst_link_frames.moc"
