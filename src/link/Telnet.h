#pragma once

#include "link/PortSettings.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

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
    // The value of the last answer to a COM port command (empty when none came).
    QByteArray comPortAnswer(char command) const;
    // Bytes of the subnegotiation under way kept so far.
    qsizetype subnegotiationKept() const { return m_sub.size(); }
    // The longest subnegotiation kept; the rest of a longer one is passed over.
    static constexpr qsizetype MaxSubnegotiation = 64;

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
    QByteArray m_answerValues[32];
    // Options already answered, so that a repeated request gets no second answer.
    quint64 m_weWill[4] = {};
    quint64 m_theyWill[4] = {};
};

// Why the server's answers to LineSettingsCommands(settings) do not confirm them (a
// value other than the one asked for); empty when they all do.
QString SettingsConfirmationProblem(const PortSettings &settings, const Decoder &decoder);
}
