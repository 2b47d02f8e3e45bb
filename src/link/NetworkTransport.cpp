#include "link/NetworkTransport.h"

#include "core/InputText.h"

#include <QHostAddress>
#include <QRegularExpression>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

// ---- Addresses --------------------------------------------------------------

namespace
{
const QString RawScheme = QStringLiteral("tcp://");
const QString Rfc2217Scheme = QStringLiteral("rfc2217://");
// The longest name the name service resolves.
constexpr int MaxHostLength = 253;

bool IsHostName(const QString &host)
{
    static const QRegularExpression hostName(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return hostName.match(host).hasMatch();
}

// A numeric address as the settings write it back: an IPv6 address may carry the
// interface it is reached through ("fe80::1%eth0"), named as interfaces are named, so
// that the bracket and the port's colon after it can never be read as part of it.
bool IsNumericHost(const QString &host)
{
    const qsizetype percent = host.indexOf(QLatin1Char('%'));
    if (percent >= 0) {
        static const QRegularExpression interfaceName(QStringLiteral("^[A-Za-z0-9._-]+$"));
        const QHostAddress address(host.left(percent));
        return address.protocol() == QAbstractSocket::IPv6Protocol
            && interfaceName.match(host.mid(percent + 1)).hasMatch();
    }
    return !QHostAddress(host).isNull();
}
}

bool IsNetworkPortName(const QString &name)
{
    const QString text = name.trimmed();
    return text.startsWith(RawScheme, Qt::CaseInsensitive) || text.startsWith(Rfc2217Scheme, Qt::CaseInsensitive);
}

std::optional<NetworkAddress> ParseNetworkAddress(const QString &name, QString *problem)
{
    auto refuse = [&](const QString &why) -> std::optional<NetworkAddress> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    // Read whole or not at all: a host or port cut at a NUL is an address nobody wrote.
    if (InputText::HoldsControlCharacter(name))
        return refuse(QStringLiteral("the address holds a control character"));
    const QString text = name.trimmed();
    if (text.size() > MaxNetworkPortNameLength)
        return refuse(QStringLiteral("a port name has at most %1 characters").arg(MaxNetworkPortNameLength));
    NetworkAddress address;
    QString rest;
    if (text.startsWith(RawScheme, Qt::CaseInsensitive)) {
        rest = text.mid(RawScheme.size());
    } else if (text.startsWith(Rfc2217Scheme, Qt::CaseInsensitive)) {
        address.kind = NetworkAddress::Kind::Rfc2217;
        rest = text.mid(Rfc2217Scheme.size());
    } else {
        return refuse(QStringLiteral("a network port is named tcp://HOST:PORT or rfc2217://HOST:PORT"));
    }
    static const QRegularExpression blank(QStringLiteral("\\s"), QRegularExpression::UseUnicodePropertiesOption);
    if (rest.contains(blank))
        return refuse(QStringLiteral("an address has no spaces in it"));
    if (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    // A numeric IPv6 host is written in brackets: [::1]:2000.
    qsizetype colon;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0)
            return refuse(QStringLiteral("the host's \"[\" has no \"]\""));
        address.host = rest.mid(1, close - 1);
        colon = close + 1;
        if (colon < rest.size() && rest[colon] != QLatin1Char(':'))
            return refuse(QStringLiteral("a \":\" and the port number follow the host"));
    } else {
        colon = rest.lastIndexOf(QLatin1Char(':'));
        address.host = rest.left(colon < 0 ? rest.size() : colon);
    }
    if (address.host.isEmpty())
        return refuse(QStringLiteral("no host named (tcp://HOST:PORT)"));
    if (address.host.size() > MaxHostLength)
        return refuse(QStringLiteral("a host name has at most %1 characters").arg(MaxHostLength));
    if (!IsHostName(address.host) && !IsNumericHost(address.host))
        return refuse(QStringLiteral("\"%1\" is not a host name").arg(address.host));
    if (colon < 0 || colon >= rest.size() || colon + 1 == rest.size())
        return refuse(QStringLiteral("no port number (HOST:PORT)"));
    const QString portText = rest.mid(colon + 1);
    const std::optional<qint64> port = InputText::Digits(portText, 10);
    if (!port || *port < 1 || *port > 65535)
        return refuse(QStringLiteral("the port number must be 1 to 65535, not \"%1\"").arg(portText));
    address.port = quint16(*port);
    return address;
}

QString NetworkPortName(const NetworkAddress &address)
{
    const QString scheme = address.kind == NetworkAddress::Kind::Rfc2217 ? Rfc2217Scheme : RawScheme;
    const QString host = address.host.contains(QLatin1Char(':')) ? QLatin1Char('[') + address.host + QLatin1Char(']')
                                                                 : address.host;
    return scheme + host + QLatin1Char(':') + QString::number(address.port);
}

// ---- Transport --------------------------------------------------------------

NetworkTransport::NetworkTransport()
{
    // No delay: each frame goes out at once, as on a serial line.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

bool NetworkTransport::configure(const QString &settings)
{
    const std::optional<PortSettings> parsed = ParsePortSettings(settings);
    if (!parsed)
        return false;
    m_settings = *parsed;
    return true;
}

void NetworkTransport::fail(const QString &cause)
{
    m_openFailure = {QSerialPort::UnknownError, 0, cause};
    m_socket.abort();
    m_open = false;
}

void NetworkTransport::lose(const QString &cause)
{
    if (m_lineFault.isEmpty())
        m_lineFault = cause;
    m_socket.abort();
    m_open = false;
}

bool NetworkTransport::open(const QString &device)
{
    close();
    m_openFailure = {};
    m_lineFault.clear();
    m_input.clear();
    m_decoder = {};
    QString problem;
    const std::optional<NetworkAddress> address = ParseNetworkAddress(device, &problem);
    if (!address) {
        fail(problem);
        return false;
    }
    m_address = *address;
    m_socket.connectToHost(m_address.host, m_address.port);
    if (!m_socket.waitForConnected(m_openTimeoutMs)) {
        switch (m_socket.error()) {
        case QAbstractSocket::HostNotFoundError:
            fail(QStringLiteral("host unknown (%1)").arg(m_address.host));
            break;
        case QAbstractSocket::ConnectionRefusedError:
            fail(QStringLiteral("connection refused (nothing listens on port %1 of %2)").arg(int(m_address.port)).arg(m_address.host));
            break;
        case QAbstractSocket::SocketTimeoutError:
            fail(QStringLiteral("no answer from %1 within %2 s").arg(m_address.host).arg(m_openTimeoutMs / 1000.0));
            break;
        default:
            fail(m_socket.errorString());
            break;
        }
        return false;
    }
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_open = true;
    if (m_address.kind == NetworkAddress::Kind::Rfc2217 && !negotiate(device))
        return false;
    return true;
}

bool NetworkTransport::negotiate(const QString &device)
{
    Q_UNUSED(device);
    m_decoder.opened();
    if (!send(Telnet::OpeningNegotiation())) {
        fail(QStringLiteral("connection lost while opening"));
        return false;
    }
    const qint64 deadline = m_clock.nowUs() + qint64(m_openTimeoutMs) * 1000;
    m_negotiationBytes = 0;
    auto waitUntil = [&](auto done) {
        for (;;) {
            // What came while a send waited is in the socket already: take it first, as
            // the next wait only wakes for more.
            if (!pull() || m_negotiationBytes > MaxNegotiationBytes)
                return false;
            if (done())
                return true;
            const qint64 left = deadline - m_clock.nowUs();
            if (left <= 0)
                return false;
            if (!m_socket.waitForReadyRead(int((left + 999) / 1000)) && m_socket.state() != QAbstractSocket::ConnectedState)
                return false;
        }
    };
    const auto flooded = [this] {
        if (m_negotiationBytes <= MaxNegotiationBytes)
            return false;
        fail(QStringLiteral("the server sent more than %1 KiB while opening (RFC 2217)").arg(MaxNegotiationBytes / 1024));
        return true;
    };
    // The server must agree to COM port control before it is used.
    if (!waitUntil([this] { return m_decoder.comPortAgreed() || m_decoder.comPortRefused(); })) {
        if (flooded())
            return false;
        if (!m_open || m_socket.state() != QAbstractSocket::ConnectedState)
            fail(QStringLiteral("the server closed the connection while opening"));
        else if (!m_decoder.telnetSeen())
            fail(QStringLiteral("the server does not speak Telnet (RFC 2217); is it a raw port (tcp://)?"));
        else
            fail(QStringLiteral("the server did not agree to COM port control (RFC 2217)"));
        return false;
    }
    if (m_decoder.comPortRefused()) {
        fail(QStringLiteral("the server refuses COM port control (RFC 2217)"));
        return false;
    }
    if (!send(Telnet::LineSettingsCommands(m_settings))) {
        fail(QStringLiteral("connection lost while opening"));
        return false;
    }
    // The line is usable once the far port has taken its settings (the server answers
    // each command); data before that would go out at the old speed.
    constexpr quint32 SettingsAnswers = (1u << Telnet::SetBaudRate) | (1u << Telnet::SetDataSize)
        | (1u << Telnet::SetParity) | (1u << Telnet::SetStopSize) | (1u << Telnet::SetControl);
    if (!waitUntil([this] { return (m_decoder.comPortAnswers() & SettingsAnswers) == SettingsAnswers; })) {
        if (flooded())
            return false;
        fail(m_open ? QStringLiteral("the server did not confirm the line settings (RFC 2217)")
                    : QStringLiteral("the server closed the connection while opening"));
        return false;
    }
    // A server that set other values than those asked for would carry the drive's bytes
    // at a speed or framing the drive does not use.
    if (const QString problem = Telnet::SettingsConfirmationProblem(m_settings, m_decoder); !problem.isEmpty()) {
        fail(problem + QStringLiteral(" (RFC 2217)"));
        return false;
    }
    // Whatever the line held before this open is stale.
    m_input.clear();
    return true;
}

void NetworkTransport::close()
{
    if (m_socket.state() != QAbstractSocket::UnconnectedState) {
        m_socket.disconnectFromHost();
        if (m_socket.state() != QAbstractSocket::UnconnectedState)
            m_socket.abort();
    }
    m_open = false;
}

void NetworkTransport::acknowledgeAtOnce()
{
#ifdef Q_OS_LINUX
    // Request and reply make the system hold back its acknowledges (up to 40 ms) for a
    // reply to ride on; a server that sends a reply in pieces and waits for the
    // acknowledge of the first (Nagle) would stall that long. The flag wears off, so
    // it is set again after every read.
    const int on = 1;
    ::setsockopt(int(m_socket.socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#endif
}

bool NetworkTransport::pull()
{
    if (!m_open)
        return false;
    if (m_socket.bytesAvailable() > 0) {
        const QByteArray bytes = m_socket.readAll();
        m_negotiationBytes += bytes.size();
        acknowledgeAtOnce();
        if (m_address.kind == NetworkAddress::Kind::Raw) {
            m_input.append(bytes);
        } else {
            const Telnet::Decoder::Result result = m_decoder.feed(bytes);
            m_input.append(result.data);
            if (!result.answer.isEmpty() && !send(result.answer))
                return false;
        }
    }
    if (m_socket.state() != QAbstractSocket::ConnectedState) {
        lose(m_socket.error() == QAbstractSocket::RemoteHostClosedError ? QStringLiteral("connection closed by the server")
                                                                          : QStringLiteral("connection lost: ") + m_socket.errorString());
        return false;
    }
    return true;
}

bool NetworkTransport::send(const QByteArray &bytes)
{
    if (m_socket.state() != QAbstractSocket::ConnectedState) {
        lose(QStringLiteral("connection lost"));
        return false;
    }
    if (m_socket.write(bytes) != bytes.size()) {
        lose(QStringLiteral("connection lost: ") + m_socket.errorString());
        return false;
    }
    while (m_socket.bytesToWrite() > 0) {
        if (!m_socket.waitForBytesWritten(1000)) {
            lose(m_socket.state() == QAbstractSocket::ConnectedState ? QStringLiteral("the server takes no data")
                                                                     : QStringLiteral("connection lost: ") + m_socket.errorString());
            return false;
        }
    }
    return true;
}

bool NetworkTransport::clearInput()
{
    if (!m_open)
        return false;
    m_socket.waitForReadyRead(0);
    if (!pull())
        return false;
    m_input.clear();
    if (m_address.kind == NetworkAddress::Kind::Rfc2217)
        return send(Telnet::ComPortCommandBytes(Telnet::PurgeData, QByteArray(1, Telnet::PurgeReceive)));
    return true;
}

bool NetworkTransport::clearOutput()
{
    if (!m_open)
        return false;
    // Our own writes are handed over whole; what the server still holds is purged there.
    if (m_address.kind == NetworkAddress::Kind::Rfc2217)
        return send(Telnet::ComPortCommandBytes(Telnet::PurgeData, QByteArray(1, Telnet::PurgeTransmit)));
    return true;
}

bool NetworkTransport::write(const QByteArray &bytes)
{
    if (!m_open)
        return false;
    return send(m_address.kind == NetworkAddress::Kind::Rfc2217 ? Telnet::Escape(bytes) : bytes);
}

qint64 NetworkTransport::bytesWaiting()
{
    if (!m_open)
        return 0;
    m_socket.waitForReadyRead(0);
    if (!pull())
        return 0;
    return m_input.size();
}

QByteArray NetworkTransport::read(qint64 maxBytes)
{
    const QByteArray bytes = m_input.left(maxBytes);
    m_input.remove(0, bytes.size());
    return bytes;
}

bool NetworkTransport::waitForInput(qint64 timeoutUs)
{
    if (!m_open)
        return false;
    const qint64 deadline = m_clock.nowUs() + qMax<qint64>(0, timeoutUs);
    const qsizetype had = m_input.size();
    // What came while a send waited is in the socket already, and a wait wakes only for
    // more: take it first. Telnet commands alone are no input: go on waiting for data.
    if (!pull())
        return false;
    if (m_input.size() > had)
        return true;
    for (;;) {
        const qint64 left = deadline - m_clock.nowUs();
        m_socket.waitForReadyRead(int(qMax<qint64>(0, (left + 999) / 1000)));
        if (!pull())
            return false;
        if (m_input.size() > had || deadline - m_clock.nowUs() <= 0)
            return true;
    }
}

// ---- Port by name -----------------------------------------------------------

bool PortTransport::configure(const QString &settings)
{
    // Both, so that the next open takes the settings whichever kind it is.
    const bool serial = m_serial.configure(settings);
    const bool network = m_network.configure(settings);
    return serial && network;
}

bool PortTransport::open(const QString &device)
{
    close();
    m_useNetwork = IsNetworkPortName(device);
    return current().open(device);
}
