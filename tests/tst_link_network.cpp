// Network serial ports: addresses, the Telnet encoding of RFC 2217, and the link end to
// end through the real ser2net (raw and RFC 2217) bridging to the simulator's
// pseudo-terminal, and through the simulator's own TCP port.
#include "Controls.h"
#include "CtlProcess.h"
#include "PtyWorld.h"
#include "Ser2NetProcess.h"
#include "app/AppSettings.h"
#include "core/Profile.h"
#include "connection/ConfigPort.h"
#include "connection/PortProblem.h"
#include "connection/ui/Config.h"
#include "link/NetworkTransport.h"
#include "model/SimConfig.h"
#include "shell/ui/WindowTable.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>

using namespace Qt::StringLiterals;

namespace
{
// The simulator listening on loopback TCP itself (raw), on a port the system picks.
class TcpSim
{
public:
    explicit TcpSim(const QStringList &arguments = {})
    {
        m_process.setProgram(QStringLiteral(VANTOR_SIM_EXECUTABLE));
        m_process.setArguments(arguments + QStringList{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--quit-on-eof")});
    }
    // Closing the write channel gives the simulator end of file, which with "--quit-on-eof" makes
    // it exit. It is killed if it has not ended within 3000 ms, and is waited for again so it has
    // ended before m_process is destroyed.
    ~TcpSim()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
    // Starts it and reads the "TCP ADDRESS:PORT" line.
    bool start()
    {
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return false;
        while (m_process.waitForReadyRead(5000) || m_process.canReadLine()) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromLocal8Bit(m_process.readLine()).trimmed();
                if (line.startsWith(QLatin1String("TCP "))) {
                    m_address = line.mid(4);
                    return true;
                }
            }
        }
        return false;
    }
    // Empty until start() has found the "TCP " line.
    QString address() const { return m_address; }

private:
    QProcess m_process;
    QString m_address;
};


// Bytes written out one by one.
QByteArray Bytes(std::initializer_list<char> bytes)
{
    // The size is passed explicitly, so a zero char in the list stays in the array instead of
    // ending it. For example Bytes({IAC, SB, ComPortOption}) is exactly three bytes.
    return QByteArray(bytes.begin(), qsizetype(bytes.size()));
}

// A Telnet server of its own, run on a thread of its own (the link blocks the test's),
// that answers the COM port option as told: a well-behaved server does not exist here.
class HostileTelnetServer : public QThread
{
public:
    enum class Manner {
        SpeaksFirst,   // agrees and confirms 9600 8N1 before the client says anything
        WrongBaud,     // agrees, then confirms every setting as asked but the baud rate as 115200
        Flood,         // agrees, then sends data without end
        SubFlood,      // agrees, then opens a subnegotiation that never ends
    };
    // Only records the manner; nothing listens until start() runs the thread.
    explicit HostileTelnetServer(Manner manner) : m_manner(manner) {}
    // quit() ends the event loop that exec() runs in run(), and wait() blocks until run() returns.
    // The server and its sockets, which are locals of run(), are therefore gone before this object
    // is. If listening failed, run() has already returned and wait() returns at once.
    ~HostileTelnetServer() override
    {
        quit();
        wait();
    }
    // Listening on loopback; 0 when it could not start.
    quint16 start()
    {
        // The test's thread polls every 5 ms until run() either publishes the port or marks a
        // failure. The two fields are atomics, so writes on the server thread are seen here. On
        // failure m_port stays 0, and that 0 is returned.
        QThread::start();
        while (m_port == 0 && !m_failed)
            QThread::msleep(5);
        return m_port;
    }
    // The running total of what write() returned across every connection, read from the test's
    // thread through the atomic.
    qint64 sent() const { return m_sent; }

protected:
    void run() override
    {
        // The server, its sockets and the lambdas below all live on this thread and are served by
        // the event loop that exec() starts.
        QTcpServer server;
        // No port is given, so the system picks one on loopback; serverPort() then reports it.
        if (!server.listen(QHostAddress::LocalHost)) {
            m_failed = true;
            return;
        }
        // Publishing the port is what lets start() return on the other thread.
        m_port = server.serverPort();
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
            // Each new connection is at once told the server agrees to the COM port option.
            // SpeaksFirst appends unasked confirmations for 9600 baud. Flood and SubFlood then
            // start pumping bytes before reading anything.
            QTcpSocket *client = server.nextPendingConnection();
            const char agree[] = {Telnet::IAC, Telnet::DO, Telnet::ComPortOption};
            QByteArray greeting(agree, sizeof agree);
            if (m_manner == Manner::SpeaksFirst)
                greeting += confirmations(9600);
            send(client, greeting);
            if (m_manner == Manner::Flood || m_manner == Manner::SubFlood)
                flood(client);
            QObject::connect(client, &QTcpSocket::readyRead, client, [this, client] {
                // m_heard and m_confirmed are touched only by lambdas on this thread, so they need
                // no atomics.
                m_heard += client->readAll();
                // Every line setting heard: its confirmation.
                if (m_manner == Manner::WrongBaud && m_heard.count(QByteArray(1, Telnet::SE)) >= 5 && !m_confirmed) {
                    m_confirmed = true;
                    send(client, confirmations(115200));
                }
            });
        });
        // Runs until quit() is called from the destructor.
        exec();
    }

private:
    static QByteArray confirmations(quint32 baud)
    {
        // Apart from the baud rate, the settings are left at PortSettings defaults.
        PortSettings settings;
        settings.baudRate = int(baud);
        // The commands a client sends, answered with each code + 100.
        QByteArray bytes = Telnet::LineSettingsCommands(settings);
        // The byte at at + 3 is the command code right after IAC SB ComPortOption. Adding 100
        // turns a request into its answer, so SET-BAUDRATE's code 1 becomes 101. The next search
        // starts at at + 4, past that code byte.
        for (qsizetype at = bytes.indexOf(Bytes({Telnet::IAC, Telnet::SB, Telnet::ComPortOption})); at >= 0;
             at = bytes.indexOf(Bytes({Telnet::IAC, Telnet::SB, Telnet::ComPortOption}), at + 4))
            bytes[at + 3] = char(bytes[at + 3] + 100);
        return bytes;
    }
    void send(QTcpSocket *client, const QByteArray &bytes)
    {
        // Adds what write() returned to the total. flush() hands the queued bytes to the socket
        // now rather than on a later pass of the event loop.
        m_sent += client->write(bytes);
        client->flush();
    }
    void flood(QTcpSocket *client)
    {
        // For SubFlood the subnegotiation opened here is never closed, so every 'x' that follows
        // falls inside it.
        if (m_manner == Manner::SubFlood)
            send(client, Bytes({Telnet::IAC, Telnet::SB, Telnet::ComPortOption}));
        const QByteArray chunk(256 * 1024, 'x');
        // The timer is a child of the socket and goes with it. With interval 0 it fires on every
        // pass of the event loop.
        auto *pump = new QTimer(client);
        QObject::connect(pump, &QTimer::timeout, client, [this, client, chunk] {
            // Another 256 KiB chunk is queued only while connected and while less than four chunks
            // (1 MiB) wait to be written. The client is flooded, but the server's own buffer stays
            // bounded.
            if (client->state() == QAbstractSocket::ConnectedState && client->bytesToWrite() < 4 * chunk.size())
                send(client, chunk);
        });
        pump->start(0);
    }

    Manner m_manner;
    // These three are shared with the test's thread, hence atomic: start() polls m_port and
    // m_failed, and sent() reads m_sent.
    std::atomic<quint16> m_port{0};
    std::atomic<bool> m_failed{false};
    std::atomic<qint64> m_sent{0};
    QByteArray m_heard;
    bool m_confirmed = false;
};

// The drive's identifying values as kept in the session after connecting. The defaulted ==
// compares all seven fields, so QCOMPARE can show that two links reached the same drive.
struct Identity
{
    int firmware, maxCurrent, nominalCurrent, voltage, serial, abilities, speedLimit;
    friend bool operator==(const Identity &, const Identity &) = default;
};
Identity IdentityOf(const DriveSession &s)
{
    return {s.FirmwareVersion, s.MaxDriveCurrent, s.NominalDriveCurrent, s.LineVoltage,
            s.SerialNumber, s.FirmwareAbilities, s.SpeedLimitRpm};
}
}

// QtTest runs each private slot as a test. A slot ending in _data supplies rows for the slot of
// the same name without it, which runs once per row.
class LinkNetwork : public QObject
{
    Q_OBJECT
private slots:
    void addresses_data();
    void addresses();
    void acceptedAddressesReadBackAsTheSame_data();
    void acceptedAddressesReadBackAsTheSame();
    void malformedAddressesAreRefusedWithTheirCause_data();
    void malformedAddressesAreRefusedWithTheirCause();
    void telnetEncoding();
    void telnetDecodingAnswersOnlyWhatIsNew();
    void telnetSubnegotiationIsBounded();
    void serversThatMisbehaveWhileOpening_data();
    void serversThatMisbehaveWhileOpening();
    void throughSer2NetAsOverThePseudoTerminal_data();
    void throughSer2NetAsOverThePseudoTerminal();
    void saveAndScopeThroughSer2NetAsOverThePseudoTerminal_data();
    void saveAndScopeThroughSer2NetAsOverThePseudoTerminal();
    void ser2NetStoppedMidListGoesOffline_data();
    void ser2NetStoppedMidListGoesOffline();
    void openFailuresNameTheCause();
    void simulatorListensOnTcp();
    void networkAllowanceLengthensReplyTimeOuts();
    void serialLinkWindowChoosesANetworkPort();
    void vantorctlTakesANetworkPort();
};

void LinkNetwork::addresses_data()
{
    // The name, whether it parses, whether it is expected as RFC 2217 rather than raw, the host
    // and port expected, and a fragment the refusal reason must contain. The kind, host and port
    // are checked only for valid rows.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("telnet");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("problem");
    QTest::newRow("raw") << "tcp://127.0.0.1:4001" << true << false << "127.0.0.1" << 4001 << "";
    // Blanks around the name are trimmed and the scheme is matched regardless of case.
    QTest::newRow("rfc2217, blanks around") << "  RFC2217://cabinet-3.plant:2217 " << true << true << "cabinet-3.plant" << 2217 << "";
    // The brackets around an IPv6 host are not part of the host that is kept.
    QTest::newRow("ipv6") << "tcp://[::1]:5000" << true << false << "::1" << 5000 << "";
    QTest::newRow("no host") << "tcp://" << false << false << "" << 0 << "no host";
    QTest::newRow("port too big") << "rfc2217://host:99999" << false << true << "" << 0 << "1 to 65535";
    QTest::newRow("port zero") << "tcp://host:0" << false << false << "" << 0 << "1 to 65535";
    QTest::newRow("no port") << "tcp://host" << false << false << "" << 0 << "no port";
    QTest::newRow("empty port") << "tcp://host:" << false << false << "" << 0 << "no port";
    QTest::newRow("port not a number") << "tcp://host:4k" << false << false << "" << 0 << "1 to 65535";
    QTest::newRow("space inside") << "tcp://plant host:4001" << false << false << "" << 0 << "spaces";
    QTest::newRow("not a host") << "tcp://ho$t:4001" << false << false << "" << 0 << "not a host";
    QTest::newRow("ipv6 with its interface") << "rfc2217://[fe80::1%eth0]:2217" << true << true << "fe80::1%eth0" << 2217 << "";
    // What would not read back as the same address, or would be read only up to a
    // control character, is refused.
    QTest::newRow("NUL in the port") << u"tcp://host:3\u0000" "000"_s << false << false << "" << 0 << "control character";
    // As in the NUL row, the QString carries the control character itself, not an escape.
    QTest::newRow("escape in the host") << u"tcp://ho\u001bst:4001"_s << false << false << "" << 0 << "control character";
    QTest::newRow("port with a sign") << "tcp://host:+80" << false << false << "" << 0 << "1 to 65535";
    QTest::newRow("interface with a bracket") << "tcp://fe80::1%a]:2000" << false << false << "" << 0 << "not a host";
    QTest::newRow("empty interface") << "tcp://[fe80::1%]:2000" << false << false << "" << 0 << "not a host";
    // 254 characters, one past the limit. The 253-character name in
    // acceptedAddressesReadBackAsTheSame_data is accepted.
    QTest::newRow("host name too long") << u"tcp://%1:2000"_s.arg(QString(254, u'a')) << false << false << "" << 0
                                        << "at most 253";
}

void LinkNetwork::acceptedAddressesReadBackAsTheSame_data()
{
    // Every row here must be accepted. The rows cover an IPv6 interface with and without brackets,
    // a bare HOST:PORT without scheme, and the longest host name with the highest port.
    QTest::addColumn<QString>("name");
    QTest::newRow("ipv4") << u"tcp://127.0.0.1:4001"_s;
    QTest::newRow("ipv6 with its interface") << u"rfc2217://[fe80::1%eth0]:2217"_s;
    QTest::newRow("ipv6 with its interface, no brackets") << u"tcp://fe80::1%eth0:2000"_s;
    QTest::newRow("bare HOST:PORT") << u"[::1]:5000"_s;
    QTest::newRow("longest host name") << u"rfc2217://%1:65535"_s.arg(QString(253, u'h'));
}

// An accepted address, written to the settings as the serial link window writes it and
// read back as the program reads it at start, is the same address; so is the name the
// program shows for it.
void LinkNetwork::acceptedAddressesReadBackAsTheSame()
{
    QFETCH(QString, name);
    // An empty PortRefusal means accepted; otherwise its text is printed with the failure.
    // choice.device is the text that gets stored, parsed here as the reference.
    const PortChoice choice = PortChoiceForNetwork(name, 1);
    QVERIFY2(PortRefusal(choice).isEmpty(), qPrintable(PortRefusal(choice)));
    const std::optional<NetworkAddress> address = ParseNetworkAddress(choice.device);
    QVERIFY(address);

    // A fresh application state writes its settings under a temporary folder, so the value written
    // and then loaded comes from nowhere else.
    QTemporaryDir folder;
    AppState state;
    InitApplication(state, folder.path());
    QVERIFY(Profile::WriteText(state.settingsFilePath, QStringLiteral("SERIAL LINK"), QStringLiteral("NETWORK"), choice.device));
    LoadSettings(state);
    // The parsed forms are compared, not the strings, so a stored spelling that differs only in
    // form still passes as long as it means the same address.
    const std::optional<NetworkAddress> kept = ParseNetworkAddress(state.session.PortDevice);
    QVERIFY2(kept, qPrintable(state.session.PortDevice));
    QCOMPARE(*kept, *address);
    // The shown name has to parse back to the same address too, including the IPv6 interface
    // cases.
    const std::optional<NetworkAddress> shown = ParseNetworkAddress(NetworkPortName(*address));
    QVERIFY2(shown, qPrintable(NetworkPortName(*address)));
    QCOMPARE(*shown, *address);
}

void LinkNetwork::addresses()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QFETCH(bool, telnet);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, problem);
    // Every row, malformed or not, must be recognised as a network port name; only the parser then
    // accepts or refuses it.
    QVERIFY(IsNetworkPortName(name));
    QString why;
    const std::optional<NetworkAddress> address = ParseNetworkAddress(name, &why);
    QCOMPARE(address.has_value(), valid);
    if (valid) {
        QCOMPARE(address->kind, telnet ? NetworkAddress::Kind::Rfc2217 : NetworkAddress::Kind::Raw);
        QCOMPARE(address->host, host);
        QCOMPARE(int(address->port), port);
    } else {
        // Only a fragment of the reason is required, and the whole reason is printed when it is
        // missing.
        QVERIFY2(why.contains(problem), qPrintable(why));
    }
}

void LinkNetwork::malformedAddressesAreRefusedWithTheirCause_data()
{
    // Each name must be refused both in the window and when opened, and both texts must carry the
    // cause.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cause");
    QTest::newRow("tcp://") << "tcp://" << "no host";
    QTest::newRow("port too big") << "rfc2217://host:99999" << "1 to 65535";
    QTest::newRow("spaces") << "tcp://host :4001" << "spaces";
    QTest::newRow("NUL") << u"tcp://127.0.0.1:4\u0000" "001"_s << "control character";
}

void LinkNetwork::malformedAddressesAreRefusedWithTheirCause()
{
    QFETCH(QString, name);
    QFETCH(QString, cause);
    // The serial link window refuses it before opening.
    const QString refusal = PortRefusal(PortChoiceForNetwork(name, 1));
    // The refusal names the address as trimmed, followed by its cause.
    QVERIFY2(refusal.contains(name.trimmed()) && refusal.contains(cause), qPrintable(refusal));
    // Opened anyway (a settings file, the command line), the link gets no port and says why.
    NetLink w;
    // Open returns 1 on success, as the other tests expect; anything else is a failure here.
    QVERIFY(w.open(name) != 1);
    QVERIFY(!w.state.session.PortUsable);
    // The failure text is built from the name and the transport's recorded failure, so both have
    // to appear in it.
    const QString text = PortOpenFailureText(name, w.transport.openFailure());
    QVERIFY2(text.contains(name) && text.contains(cause), qPrintable(text));
    // Connecting after a failed open must leave the drive offline rather than try the link.
    w.link.ConnectDrive();
    QVERIFY(!w.state.session.DriveOnline);
}

void LinkNetwork::telnetEncoding()
{
    using namespace Telnet;
    // Each 0xff byte is doubled and the rest is copied, so these four bytes become six.
    QCOMPARE(Escape(QByteArray("\x02\xff\x03\xff", 4)), QByteArray("\x02\xff\xff\x03\xff\xff", 6));
    // Without any 0xff byte, the bytes come out unchanged.
    QCOMPARE(Escape(QByteArray("\x02" "1R" "\x03", 4)), QByteArray("\x02" "1R" "\x03", 4));
    // 9600 8N1 without flow control: SET-BAUDRATE, -DATASIZE, -PARITY, -STOPSIZE, -CONTROL.
    const std::optional<PortSettings> standard = ParsePortSettings(QStringLiteral("9600,n,8,1"));
    QVERIFY(standard);
    // The expected bytes are compared as spaced hex text, so a mismatch prints readably.
    QCOMPARE(LineSettingsCommands(*standard).toHex(' '),
             QByteArray("ff fa 2c 01 00 00 25 80 ff f0 ff fa 2c 02 08 ff f0 ff fa 2c 03 01 ff f0 "
                        "ff fa 2c 04 01 ff f0 ff fa 2c 05 01 ff f0"));
    const std::optional<PortSettings> other = ParsePortSettings(QStringLiteral("19200,e,7,2"));
    QVERIFY(other);
    // Only the first 30 bytes are compared.
    QCOMPARE(LineSettingsCommands(*other).left(30).toHex(' '),
             QByteArray("ff fa 2c 01 00 00 4b 00 ff f0 ff fa 2c 02 07 ff f0 ff fa 2c 03 03 ff f0 ff fa 2c 04 02 ff"));
    // An IAC inside a value is doubled too (a baud rate with a 255 byte).
    QCOMPARE(ComPortCommandBytes(SetBaudRate, QByteArray("\x00\x00\x00\xff", 4)).toHex(' '),
             QByteArray("ff fa 2c 01 00 00 00 ff ff ff f0"));
    QCOMPARE(ComPortCommandBytes(PurgeData, QByteArray(1, PurgeReceive)).toHex(' '), QByteArray("ff fa 2c 0c 01 ff f0"));
    QCOMPARE(OpeningNegotiation().toHex(' '), QByteArray("ff fb 2c ff fb 00 ff fd 00 ff fb 03 ff fd 03"));
}

void LinkNetwork::telnetDecodingAnswersOnlyWhatIsNew()
{
    using namespace Telnet;
    Decoder decoder;
    decoder.opened();
    // What ser2net sends on a new RFC 2217 connection, cut in the middle of a command.
    const QByteArray greeting = QByteArray::fromHex("fffb03fffd03fffb01fffe01fffd00fffb00fffd2cfffa2c6b00fff0");
    // The second feed has to finish the command the first one cut, so the decoder keeps a partial
    // command between calls. The answers of both feeds together are what counts.
    Decoder::Result first = decoder.feed(greeting.left(5));
    const Decoder::Result rest = decoder.feed(greeting.mid(5));
    QVERIFY(first.data.isEmpty() && rest.data.isEmpty());
    // Only the echo is new and refused; everything else agrees with what the client asked.
    QCOMPARE((first.answer + rest.answer).toHex(' '), QByteArray("ff fe 01"));
    QVERIFY(decoder.comPortAgreed());
    QVERIFY(!decoder.comPortRefused());
    // Data with a doubled IAC and a subnegotiation answer (SET-BAUDRATE confirmed) in it.
    const Decoder::Result data = decoder.feed(QByteArray::fromHex("0231ff") + QByteArray::fromHex("ff32fffa2c6500002580fff003"));
    QCOMPARE(data.data.toHex(' '), QByteArray("02 31 ff 32 03"));
    QVERIFY(data.answer.isEmpty());
    // The greeting's modem state notice (107) and the baud rate's confirmation (101).
    QCOMPARE(decoder.comPortAnswers(), (quint32(1) << 7) | (quint32(1) << SetBaudRate));
    // A server refusing the option.
    Decoder refusing;
    refusing.opened();
    // This decoder is fed only the refusal.
    refusing.feed(QByteArray::fromHex("fffe2c"));
    QVERIFY(refusing.comPortRefused());
}

void LinkNetwork::throughSer2NetAsOverThePseudoTerminal_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("raw") << int(Ser2NetProcess::Mode::Raw);
    QTest::newRow("rfc2217") << int(Ser2NetProcess::Mode::Rfc2217);
}

void LinkNetwork::throughSer2NetAsOverThePseudoTerminal()
{
    // The mode column holds a Ser2NetProcess::Mode as an int.
    QFETCH(int, mode);
    SimProcess sim;
    QVERIFY(sim.start());
    // A known value for parameter 40, checked again when read through the network.
    QVERIFY(sim.setParameter(1, 40, 1234));

    // Over the pseudo-terminal with the serial port.
    LastReadValues serialValues;
    Identity serialIdentity;
    {
        PtyLink serial;
        QVERIFY(serial.connect(sim.devicePath()));
        QVERIFY(serial.link.ReadParameterList(1, serial.state.lists.ParameterFileList, 95));
        serialValues = serial.state.lastRead;
        serialIdentity = IdentityOf(serial.state.session);
        serial.link.ClosePort();
    }

    Ser2NetProcess ser2net;
    QString error;
    QVERIFY2(ser2net.start(sim.devicePath(), Ser2NetProcess::Mode(mode), &error), qPrintable(error));
    NetLink net;
    QVERIFY(net.connect(ser2net.portName()));
    QVERIFY(net.transport.isNetwork());
    // The identity the network link got while connecting must match the serial one field by field.
    QCOMPARE(IdentityOf(net.state.session), serialIdentity);
    QVERIFY(net.link.ReadParameterList(1, net.state.lists.ParameterFileList, 95));
    // The whole list read through ser2net must equal the list read over the pseudo-terminal.
    QCOMPARE(net.state.lastRead, serialValues);
    QCOMPARE(net.state.lastRead[40], qint16(1234));
    // A write goes through and is acknowledged.
    QVERIFY(net.link.WriteParameter(1, 321, 40));
    QCOMPARE(sim.parameter(1, 40), std::optional<int>(321));
}

void LinkNetwork::saveAndScopeThroughSer2NetAsOverThePseudoTerminal_data()
{
    throughSer2NetAsOverThePseudoTerminal_data();
}

void LinkNetwork::saveAndScopeThroughSer2NetAsOverThePseudoTerminal()
{
    QFETCH(int, mode);
    // A drive whose parameters are not the simulator's own, its motor at rest so that a
    // record holds the same samples whenever it is taken; 40 and 21 are recorded.
    SimProcess sim;
    QVERIFY(sim.start());
    QVERIFY(sim.setParameter(1, 40, 1234));
    QVERIFY(sim.setParameter(1, 21, -4321));
    QVERIFY(sim.setParameter(1, 60, 777));
    QTemporaryDir folder;
    // Every command-line run below shares this one settings file.
    const QString settings = folder.filePath(QStringLiteral("Kestrix.wui"));
    // vantorctl's command on a port, and the bytes of the file it wrote. Each port's file
    // goes into a folder of its own under the same name (a parameter file holds its name).
    auto run = [&](const QString &port, const QString &file, const QStringList &command) -> QByteArray {
        // FILE in a command becomes this path, and the path's own folder, such as "pty" for
        // "pty/shot.csv", is made first. Any failure returns an empty array, so it shows up as a
        // mismatch in the comparisons below. The warning prints the port, the command word, the
        // exit code and the error output.
        const QString path = folder.filePath(file);
        if (!QDir(folder.path()).mkpath(QFileInfo(file).path()))
            return {};
        QStringList arguments{QStringLiteral("--port"), port};
        for (const QString &word : command)
            arguments << (word == QLatin1String("FILE") ? path : word);
        const CtlResult result = RunCtl(settings, arguments, 30000);
        if (result.code != 0) {
            qWarning("%s %s: %d %s", qPrintable(port), qPrintable(command[0]), result.code, qPrintable(result.err));
            return {};
        }
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The date is fixed so the files saved on the two ports can differ in nothing else.
    const QStringList save{QStringLiteral("save"), QStringLiteral("FILE"), QStringLiteral("--date"), QStringLiteral("2024-03-05")};
    // Parameters 40 and 21 go to the two channels, and the CSV goes to FILE.
    const QStringList scope{QStringLiteral("scope"), QStringLiteral("--ch1"), QStringLiteral("40"), QStringLiteral("--shift1"),
                            QStringLiteral("2"), QStringLiteral("--ch2"), QStringLiteral("21"), QStringLiteral("--time"),
                            QStringLiteral("2"), QStringLiteral("--csv"), QStringLiteral("FILE")};

    // The shot first, then the save, on each port: a shot writes the recorder's set-up
    // (41..46), which the save then holds, the same both times. The pseudo-terminal's
    // turn comes before ser2net starts, which may hold the device open and take its bytes.
    const QByteArray ptyCsv = run(sim.devicePath(), QStringLiteral("pty/shot.csv"), scope);
    QCOMPARE(ptyCsv.split('\n').size(), 82); // heading, 80 samples, the last line's end
    const QByteArray ptyFile = run(sim.devicePath(), QStringLiteral("pty/DRIVE.VRX"), save);
    QVERIFY(ptyFile.contains("Param.40=1234") && ptyFile.contains("Param.21=-4321") && ptyFile.contains("Param.60=777"));

    Ser2NetProcess ser2net;
    QString error;
    QVERIFY2(ser2net.start(sim.devicePath(), Ser2NetProcess::Mode(mode), &error), qPrintable(error));
    // Through ser2net, the CSV and the saved file must match the pseudo-terminal's byte for byte.
    QCOMPARE(run(ser2net.portName(), QStringLiteral("net/shot.csv"), scope), ptyCsv);
    QCOMPARE(run(ser2net.portName(), QStringLiteral("net/DRIVE.VRX"), save), ptyFile);
}

void LinkNetwork::ser2NetStoppedMidListGoesOffline_data()
{
    throughSer2NetAsOverThePseudoTerminal_data();
}

void LinkNetwork::ser2NetStoppedMidListGoesOffline()
{
    QFETCH(int, mode);
    SimProcess sim;
    QVERIFY(sim.start());
    Ser2NetProcess ser2net;
    QString error;
    QVERIFY2(ser2net.start(sim.devicePath(), Ser2NetProcess::Mode(mode), &error), qPrintable(error));
    NetLink net;
    QVERIFY(net.connect(ser2net.portName()));
    int offline = 0;
    // Counts the offline notices and forwards both callbacks to the link's own listener, so the
    // usual handling still happens.
    struct Watch : DriveIdentityListener
    {
        DriveIdentityListener &inner;
        int &offline;
        Watch(DriveIdentityListener &i, int &o) : inner(i), offline(o) {}
        void driveIdentified(const ReadResult &mode) override { inner.driveIdentified(mode); }
        void driveOffline() override
        {
            ++offline;
            inner.driveOffline();
        }
    } watch(net.identity, offline);
    net.link.setIdentityListener(&watch);
    // Killing ser2net once 20 entries are done cuts the link in the middle of the list.
    QObject::connect(&net.link, &DriveLink::listProgress, [&](int done, int) {
        if (done == 20)
            ser2net.kill();
    });
    // The read fails, and afterwards the drive is offline, the port unusable and the transport
    // closed.
    QVERIFY(!net.link.ReadParameterList(1, net.state.lists.ParameterFileList, 95));
    QVERIFY(!net.state.session.DriveOnline);
    QVERIFY(!net.state.session.PortUsable);
    QVERIFY(!net.transport.isOpen());
    // A single offline notice, however many reads were left in the list.
    QCOMPARE(offline, 1);
    QVERIFY2(net.transport.lineFault().contains(QLatin1String("connection")), qPrintable(net.transport.lineFault()));
    // Reads after that find the drive offline and send nothing.
    QCOMPARE(net.link.ReadParameter(1, 73), ReadResult::offline());
}

void LinkNetwork::openFailuresNameTheCause()
{
    struct Case
    {
        QString port;
        QString cause;
    };
    // A loopback port with nothing listening, so a connection is refused; 0 means none was found.
    const quint16 unused = UnusedLoopbackPort();
    QVERIFY(unused != 0);
    // The .invalid top-level domain is reserved and never resolves, so the host is always unknown.
    QList<Case> cases = {{QStringLiteral("tcp://127.0.0.1:%1").arg(unused), QStringLiteral("connection refused")},
                         {QStringLiteral("rfc2217://127.0.0.1:%1").arg(unused), QStringLiteral("connection refused")},
                         {QStringLiteral("tcp://no-such-host.invalid:4001"), QStringLiteral("host unknown")}};
    // A raw server (the simulator's own port) answers no Telnet.
    TcpSim raw;
    QVERIFY(raw.start());
    cases.append({QStringLiteral("rfc2217://") + raw.address(), QStringLiteral("does not speak Telnet")});
    // std::as_const keeps the range loop from detaching the list.
    for (const Case &c : std::as_const(cases)) {
        NetLink w;
        // Each attempt is limited to 1000 ms, so a server that never answers the Telnet
        // negotiation fails quickly.
        w.transport.network().setOpenTimeoutMs(1000);
        QVERIFY2(w.open(c.port) != 1, qPrintable(c.port));
        const QString text = PortOpenFailureText(c.port, w.transport.openFailure());
        // The failure text must start with the port as given, then carry its cause.
        QVERIFY2(text.startsWith(c.port) && text.contains(c.cause), qPrintable(text));
        w.link.ConnectDrive();
        QVERIFY(!w.state.session.DriveOnline);
    }
}

void LinkNetwork::telnetSubnegotiationIsBounded()
{
    Telnet::Decoder decoder;
    // Opens a subnegotiation and never closes it before the flood below.
    decoder.feed(Bytes({Telnet::IAC, Telnet::SB, Telnet::ComPortOption}));
    const QByteArray chunk(1024 * 1024, 'x');
    // 20 MiB in 1 MiB pieces. None of it may come out as data, and what the decoder keeps of the
    // subnegotiation never passes MaxSubnegotiation.
    for (int mb = 0; mb < 20; ++mb) {
        QVERIFY(decoder.feed(chunk).data.isEmpty());
        QVERIFY(decoder.subnegotiationKept() <= Telnet::Decoder::MaxSubnegotiation);
    }
    // Ended, the next subnegotiation is read as ever: an answer to the baud rate.
    const QByteArray answer = Telnet::ComPortCommandBytes(char(Telnet::SetBaudRate + 100), QByteArray("\0\0\x25\x80", 4));
    // IAC SE ends the long subnegotiation, the answer follows, and "data" after it must come out
    // as plain data.
    const Telnet::Decoder::Result result = decoder.feed(Bytes({Telnet::IAC, Telnet::SE}) + answer + "data");
    QCOMPARE(result.data, QByteArray("data"));
    // The answer is looked up by the request's code, SetBaudRate, not by the answer's code plus
    // 100.
    QCOMPARE(decoder.comPortAnswer(Telnet::SetBaudRate), QByteArray("\0\0\x25\x80", 4));
}

// Registers the enum with the metatype system, which QTest::addColumn needs for it to be a column
// type.
Q_DECLARE_METATYPE(HostileTelnetServer::Manner)

void LinkNetwork::serversThatMisbehaveWhileOpening_data()
{
    QTest::addColumn<HostileTelnetServer::Manner>("manner");
    // Compared exactly against the open failure's text.
    QTest::addColumn<QString>("cause"); // empty: the port opens
    using Manner = HostileTelnetServer::Manner;
    QTest::newRow("agrees and confirms before being asked") << Manner::SpeaksFirst << QString();
    QTest::newRow("confirms 115200 baud for 9600") << Manner::WrongBaud
                                                   << "the server confirmed 115200 baud for the baud rate where 9600 baud was asked (RFC 2217)";
    QTest::newRow("floods while opening") << Manner::Flood << "the server sent more than 64 KiB while opening (RFC 2217)";
    QTest::newRow("subnegotiation without end") << Manner::SubFlood
                                                << "the server sent more than 64 KiB while opening (RFC 2217)";
}

void LinkNetwork::serversThatMisbehaveWhileOpening()
{
    QFETCH(HostileTelnetServer::Manner, manner);
    QFETCH(QString, cause);
    HostileTelnetServer server(manner);
    // 0 means the server thread could not listen.
    const quint16 port = server.start();
    QVERIFY(port != 0);
    NetLink w;
    const QString name = QStringLiteral("rfc2217://127.0.0.1:%1").arg(port);
    // Open blocks this thread, while the server answers on its own.
    const int opened = w.open(name);
    if (cause.isEmpty()) {
        // Confirmations that arrive before the client asks are still accepted, and the port opens.
        QVERIFY2(opened == 1, qPrintable(w.transport.openFailure().text));
        return;
    }
    QVERIFY(opened != 1);
    // The whole message must match, not just a fragment.
    QCOMPARE(w.transport.openFailure().text, cause);
    QVERIFY(PortOpenFailureText(name, w.transport.openFailure()).contains(cause));
}

void LinkNetwork::simulatorListensOnTcp()
{
    TcpSim sim;
    QVERIFY(sim.start());
    NetLink w;
    // connect() identifies the drive, so its caption is already filled in.
    QVERIFY(w.connect(QStringLiteral("tcp://") + sim.address()));
    QCOMPARE(w.state.captions.DriveType, QStringLiteral("Drive type PB10"));
    QVERIFY(w.link.ReadParameterList(1, w.state.lists.ParameterFileList, 95));
}

void LinkNetwork::networkAllowanceLengthensReplyTimeOuts()
{
    // Replies 280 ms late: past the 250 ms read time-out, within it plus the 50 ms allowance.
    TcpSim sim({QStringLiteral("--fault"), QStringLiteral("delay=280")});
    QVERIFY(sim.start());
    NetLink w;
    // Only opened, not identified; marking the drive online by hand lets ReadParameter go straight
    // to the wire.
    QCOMPARE(w.open(QStringLiteral("tcp://") + sim.address()), 1);
    w.state.session.DriveOnline = true;
    // With no setting given, the allowance is 50 ms, so 250 + 50 = 300 ms covers the 280 ms delay.
    QCOMPARE(w.state.session.NetworkAllowanceMs, 50);
    QVERIFY(w.link.ReadParameter(1, 73).isValue());
    // With no allowance, 250 ms is less than 280, so the same read times out.
    w.state.session.NetworkAllowanceMs = 0;
    QVERIFY(w.link.ReadParameter(1, 73).isError());
}

void LinkNetwork::serialLinkWindowChoosesANetworkPort()
{
    TcpSim sim;
    QVERIFY(sim.start());
    NetLink w;
    TestShell shell(w.state, w.link, w.person);
    // Opening the SerialLink window builds a Config window for it.
    shell.registerWindow(WindowKind::SerialLink, [&shell](int) { return new Config(shell, WindowRowOf(WindowKind::SerialLink)); });
    // Reads a key in the settings file, or "<missing>" when the key is absent.
    auto setting = [&w](const QString &key) {
        return Profile::ReadText(w.state.settingsFilePath, QStringLiteral("SERIAL LINK"), key, QStringLiteral("<missing>"), 256);
    };
    // Picks the Network option, types the address and closes the window, which applies the choice.
    auto choose = [&shell](const QString &address) {
        QPointer<QWidget> window = shell.openWindow(WindowKind::SerialLink);
        QTest::mouseClick(Child<QAbstractButton>(window, QStringLiteral("OptSerialPortNetwork")), Qt::LeftButton);
        Child<QLineEdit>(window, QStringLiteral("txtNetwork"))->setText(address);
        QTest::mouseClick(Child<QAbstractButton>(window, QStringLiteral("ButtonClose")), Qt::LeftButton);
    };
    // A numbered port set beforehand, to show that choosing a network port leaves "PORT" as it
    // was.
    w.state.session.PortNumber = 3;

    const QString port = QStringLiteral("tcp://") + sim.address();
    // The blanks around the address are trimmed away before it is kept as the port name.
    choose(QStringLiteral(" ") + port + QStringLiteral(" "));
    QCOMPARE(w.person.messages.size(), 0);
    QCOMPARE(w.state.session.PortName, port);
    QVERIFY(w.transport.isNetwork());
    QVERIFY(w.state.session.DriveOnline);
    // Its own key; "PORT" keeps the numbered port, "DEVICE" is not written.
    QCOMPARE(setting(QStringLiteral("NETWORK")), port);
    QCOMPARE(setting(QStringLiteral("PORT")), QStringLiteral("3"));
    QCOMPARE(setting(QStringLiteral("DEVICE")), QStringLiteral("<missing>"));
    // A second state loading the same folder reads the port back as the program would at start.
    AppState restarted;
    InitApplication(restarted, w.folder.path());
    LoadSettings(restarted);
    QCOMPARE(restarted.session.PortDevice, port);
    // 50 while the file has no NETWORK_ALLOWANCE key, and 120 once the key has been written and
    // loaded again.
    QCOMPARE(restarted.session.NetworkAllowanceMs, 50);
    QVERIFY(Profile::WriteText(w.state.settingsFilePath, QStringLiteral("SERIAL LINK"), QStringLiteral("NETWORK_ALLOWANCE"), QStringLiteral("120")));
    LoadSettings(restarted);
    QCOMPARE(restarted.session.NetworkAllowanceMs, 120);
    // The window shows it again under "Network".
    {
        QPointer<QWidget> window = shell.openWindow(WindowKind::SerialLink);
        QVERIFY(Child<QAbstractButton>(window, QStringLiteral("OptSerialPortNetwork"))->isChecked());
        QCOMPARE(Child<QLineEdit>(window, QStringLiteral("txtNetwork"))->text(), port);
        QTest::mouseClick(Child<QAbstractButton>(window, QStringLiteral("ButtonCancel")), Qt::LeftButton);
    }

    // A malformed address is refused with its cause, and the line goes back to the port it had.
    choose(QStringLiteral("rfc2217://host:99999"));
    // The exact message names the address, the rule and the rejected text. The port and the online
    // drive are left as they were.
    QCOMPARE(w.person.messages.size(), 1);
    QCOMPARE(w.person.messages[0].text,
             QStringLiteral("Invalid network port: rfc2217://host:99999: the port number must be 1 to 65535, not \"99999\""));
    QCOMPARE(w.state.session.PortName, port);
    QVERIFY(w.state.session.DriveOnline);

    // Back to a serial device: the network key is emptied, the device written.
    const QString device = w.folder.filePath(QStringLiteral("ttyUSB0"));
    // An ordinary file is created so the device path exists.
    QFile file(device);
    QVERIFY(file.open(QIODevice::WriteOnly));
    {
        QPointer<QWidget> window = shell.openWindow(WindowKind::SerialLink);
        QTest::mouseClick(Child<QAbstractButton>(window, QStringLiteral("OptSerialPortOther")), Qt::LeftButton);
        Child<QLineEdit>(window, QStringLiteral("txtComOther"))->setText(device);
        QTest::mouseClick(Child<QAbstractButton>(window, QStringLiteral("ButtonClose")), Qt::LeftButton);
    }
    // The NETWORK key is still present but emptied, since reading it gives an empty string and not
    // "<missing>".
    QCOMPARE(setting(QStringLiteral("NETWORK")), QString());
    QCOMPARE(setting(QStringLiteral("DEVICE")), device);
    QCOMPARE(w.state.session.PortName, device);
    QVERIFY(!w.transport.isNetwork());
}

void LinkNetwork::vantorctlTakesANetworkPort()
{
    QTemporaryDir folder;
    const QString settings = folder.filePath(QStringLiteral("Kestrix.wui"));
    // Each malformed address makes the tool exit with code 2, and its error names the option and
    // the address.
    for (const QString &bad : {QStringLiteral("tcp://"), QStringLiteral("rfc2217://host:99999"), QStringLiteral("tcp://a b:4001")}) {
        const CtlResult result = RunCtl(settings, {QStringLiteral("--port"), bad, QStringLiteral("identify")}, 10000);
        QCOMPARE(result.code, 2);
        QVERIFY2(result.err.contains(QStringLiteral("--port: ") + bad + QStringLiteral(": ")), qPrintable(result.err));
    }
    const quint16 unused = UnusedLoopbackPort();
    const QString refused = QStringLiteral("tcp://127.0.0.1:%1").arg(unused);
    const CtlResult closed = RunCtl(settings, {QStringLiteral("--port"), refused, QStringLiteral("identify")}, 10000);
    // A refused connection gives exit code 3 and names the address and the cause.
    QCOMPARE(closed.code, 3);
    QVERIFY2(closed.err.contains(refused + QStringLiteral(" cannot be opened: connection refused")), qPrintable(closed.err));

    TcpSim sim;
    QVERIFY(sim.start());
    const QString port = QStringLiteral("tcp://") + sim.address();
    const CtlResult identify = RunCtl(settings, {QStringLiteral("--port"), port, QStringLiteral("identify"), QStringLiteral("--json")}, 10000);
    QCOMPARE(identify.code, 0);
    // The JSON reply echoes the address as the port, and the firmware version is the simulator's
    // default.
    QCOMPARE(identify.json().value(QStringLiteral("port")).toString(), port);
    QCOMPARE(identify.json().value(QStringLiteral("firmwareVersion")).toInt(), SimConfig().firmwareVersion);
}

QTEST_MAIN(LinkNetwork)
#include "tst_link_network.moc"
