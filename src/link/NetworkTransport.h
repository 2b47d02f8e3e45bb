#pragma once

#include "link/PortSettings.h"
#include "link/SerialTransport.h"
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

// Telnet and its COM port control option (RFC 2217), the bytes this client sends.
namespace Telnet
{
constexpr char IAC = char(0xFF);
constexpr char DONT = char(0xFE);
constexpr char DO = char(0xFD);
constexpr char WONT = char(0xFC);
constexpr char WILL = char(0xFB);
constexpr char SB = char(0xFA);
constexpr char SE = char(0xF0);
constexpr char Binary = char(0);
constexpr char SuppressGoAhead = char(3);
constexpr char ComPortOption = char(44);
// Client to server commands; the server answers each with the code + 100.
enum ComPortCommand : char {
    SetBaudRate = 1,
    SetDataSize = 2,
    SetParity = 3,
    SetStopSize = 4,
    SetControl = 5,
    PurgeData = 12,
};
enum Purge : char { PurgeReceive = 1, PurgeTransmit = 2 };

// Data bytes with every IAC doubled.
QByteArray Escape(const QByteArray &data);
// IAC SB COM-PORT-OPTION command value… IAC SE, IAC in the value doubled.
QByteArray ComPortCommandBytes(char command, const QByteArray &value);
// What the client says right after connecting: it will use the COM port option,
// binary both ways, no go-ahead.
QByteArray OpeningNegotiation();
// The four line settings and no flow control.
QByteArray LineSettingsCommands(const PortSettings &settings);

// Splits what the server sends into data and Telnet commands, keeping its state
// across calls (a command may arrive cut in two).
class Decoder
{
public:
    struct Result
    {
        QByteArray data;
        QByteArray answer; // what the client must send back (option refusals and acceptances)
    };
    Result feed(const QByteArray &bytes);
    // The client sent OpeningNegotiation(): the server's agreement to it needs no answer.
    void opened();
    // The server agreed to COM port control (DO COM-PORT-OPTION seen).
    bool comPortAgreed() const { return m_comPortAgreed; }
    bool comPortRefused() const { return m_comPortRefused; }
    // Any Telnet command seen at all.
    bool telnetSeen() const { return m_telnetSeen; }
    // Answers (command + 100) to the COM port commands seen, as a bit set.
    quint32 comPortAnswers() const { return m_answers; }

private:
    void command(char verb, char option, QByteArray &answer);
    enum class State { Data, Iac, Verb, Sub, SubIac };
    State m_state = State::Data;
    char m_verb = 0;
    QByteArray m_sub;
    bool m_comPortAgreed = false;
    bool m_comPortRefused = false;
    bool m_telnetSeen = false;
    quint32 m_answers = 0;
    // Options already answered, so that a repeated request gets no second answer.
    quint64 m_weWill[4] = {};
    quint64 m_theyWill[4] = {};
};
}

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

    QTcpSocket m_socket;
    SteadyClock m_clock;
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
