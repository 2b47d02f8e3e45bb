#pragma once

#include "link/PortSettings.h"
#include "link/SerialTransport.h"
#include "link/Telnet.h"
#include "link/Transport.h"

#include <QByteArray>
#include <QString>
#include <QTcpSocket>
#include <optional>

// A serial line reached over the network: "tcp://HOST:PORT" carries the line's bytes
// as they are (a raw device server, ser2net in raw mode); "rfc2217://HOST:PORT" speaks
// Telnet with the COM port control option, which sets the far port's line settings and
// purges its buffers.
struct NetworkAddress
{
    enum class Kind { Raw, Rfc2217 };
    Kind kind = Kind::Raw;
    QString host;
    quint16 port = 0;
    friend bool operator==(const NetworkAddress &, const NetworkAddress &) = default;
};

// The longest port name the settings keep (the longest host name with either scheme
// and a port fits).
constexpr int MaxNetworkPortNameLength = 300;

// True when the name asks for a network port (its scheme), well formed or not.
bool IsNetworkPortName(const QString &name);
// The address a network port name gives; nothing, with why in problem, when it is malformed.
// A name that holds a control character, or that would not read back as the same
// address once written (the settings keep the name), is refused.
std::optional<NetworkAddress> ParseNetworkAddress(const QString &name, QString *problem = nullptr);
// The name of an address as it is shown and kept: "tcp://HOST:PORT", an IPv6 host in
// brackets. It reads back as the same address.
QString NetworkPortName(const NetworkAddress &address);

// A network serial port used in blocking style on the caller's thread, like the
// serial transport: reads wait with time-outs, nothing waits past them.
class NetworkTransport : public Transport
{
public:
    NetworkTransport();

    bool configure(const QString &settings) override;
    bool open(const QString &device) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    OpenFailure openFailure() const override { return m_openFailure; }
    bool clearInput() override;
    bool clearOutput() override;
    bool write(const QByteArray &bytes) override;
    qint64 bytesWaiting() override;
    QByteArray read(qint64 maxBytes) override;
    bool waitForInput(qint64 timeoutUs) override;
    int lastEvent() const override { return 0; }
    LinkClock &clock() override { return m_clock; }
    bool isNetwork() const override { return true; }
    QString lineFault() const override { return m_lineFault; }

    // How long an open may wait for the host to accept and, with RFC 2217, to agree.
    void setOpenTimeoutMs(int ms) { m_openTimeoutMs = ms; }

private:
    // Takes in what the socket holds; false when the connection is gone.
    bool pull();
    void acknowledgeAtOnce();
    bool send(const QByteArray &bytes);
    void fail(const QString &cause);
    void lose(const QString &cause);
    bool negotiate(const QString &device);

    // What a server may send while the port opens: a few hundred bytes of Telnet
    // negotiation; more is a server gone wrong, not one to keep reading.
    static constexpr qint64 MaxNegotiationBytes = 64 * 1024;

    QTcpSocket m_socket;
    SteadyClock m_clock;
    qint64 m_negotiationBytes = 0;
    PortSettings m_settings;
    NetworkAddress m_address;
    Telnet::Decoder m_decoder;
    QByteArray m_input;
    bool m_open = false;
    int m_openTimeoutMs = 3000;
    OpenFailure m_openFailure;
    QString m_lineFault;
};

// The port the link opens, chosen by its name: a network address goes over the
// network, anything else is a serial device.
class PortTransport : public Transport
{
public:
    bool configure(const QString &settings) override;
    bool open(const QString &device) override;
    void close() override { m_serial.close(); m_network.close(); }
    bool isOpen() const override { return current().isOpen(); }
    OpenFailure openFailure() const override { return current().openFailure(); }
    bool clearInput() override { return current().clearInput(); }
    bool clearOutput() override { return current().clearOutput(); }
    bool write(const QByteArray &bytes) override { return current().write(bytes); }
    qint64 bytesWaiting() override { return current().bytesWaiting(); }
    QByteArray read(qint64 maxBytes) override { return current().read(maxBytes); }
    bool waitForInput(qint64 timeoutUs) override { return current().waitForInput(timeoutUs); }
    int lastEvent() const override { return current().lastEvent(); }
    LinkClock &clock() override { return current().clock(); }
    bool isNetwork() const override { return m_useNetwork; }
    QString lineFault() const override { return current().lineFault(); }

    NetworkTransport &network() { return m_network; }

private:
    Transport &current() { return m_useNetwork ? static_cast<Transport &>(m_network) : m_serial; }
    const Transport &current() const { return m_useNetwork ? static_cast<const Transport &>(m_network) : m_serial; }

    SerialTransport m_serial;
    NetworkTransport m_network;
    bool m_useNetwork = false;
};
