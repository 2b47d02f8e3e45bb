/*
 * Builds the bytes an RFC 2217 client sends (escaped data, COM port subnegotiations, its opening
 * option offers and the line settings) and decodes what the server sends back. The settings pass
 * through SettingValues twice: once to build the commands and once to check the server's answers,
 * so both use one order and one encoding. Decoder::feed is a byte-at-a-time state machine whose
 * state carries across calls. It returns plain data plus any replies to option requests, and it
 * records agreement and the last answer value of each COM port command for
 * SettingsConfirmationProblem.
 */
#include "link/Telnet.h"

#include <QList>

namespace Telnet
{
QByteArray Escape(const QByteArray &data)
{
    // Data without IAC comes back unchanged; otherwise each IAC is doubled, so three bytes holding
    // one IAC become four.
    if (!data.contains(IAC))
        return data;
    QByteArray out;
    out.reserve(data.size() + 8);
    for (char c : data) {
        out.append(c);
        if (c == IAC)
            out.append(IAC);
    }
    return out;
}

QByteArray ComPortCommandBytes(char command, const QByteArray &value)
{
    QByteArray out;
    // Only the value is escaped; the command bytes used here (1 to 12) can never be IAC.
    out.append(IAC).append(SB).append(ComPortOption).append(command);
    out.append(Escape(value));
    out.append(IAC).append(SE);
    return out;
}

QByteArray OpeningNegotiation()
{
    const char bytes[] = {IAC, WILL, ComPortOption, IAC, WILL, Binary, IAC, DO, Binary,
                          IAC, WILL, SuppressGoAhead, IAC, DO, SuppressGoAhead};
    return QByteArray(bytes, sizeof bytes);
}

namespace
{
// The values the COM port commands carry for the settings, in the order they are sent.
struct SettingValue
{
    ComPortCommand command;
    QByteArray value;
    const char *what;
};
QList<SettingValue> SettingValues(const PortSettings &settings)
{
    // The baud rate goes out big-endian in four bytes: 9600 becomes 00 00 25 80.
    const quint32 baud = quint32(settings.baudRate);
    const char baudBytes[] = {char(baud >> 24), char(baud >> 16), char(baud >> 8), char(baud)};
    // Parity codes as SettingText names them: 1 none, 2 odd, 3 even, 4 mark, 5 space; any other
    // parity falls back to 1.
    char parity = 1;
    switch (settings.parity) {
    case QSerialPort::OddParity: parity = 2; break;
    case QSerialPort::EvenParity: parity = 3; break;
    case QSerialPort::MarkParity: parity = 4; break;
    case QSerialPort::SpaceParity: parity = 5; break;
    default: parity = 1; break;
    }
    // Stop codes: 1 for one bit, 2 for two, 3 for one and a half.
    char stop = 1;
    if (settings.stopBits == QSerialPort::TwoStop)
        stop = 2;
    else if (settings.stopBits == QSerialPort::OneAndHalfStop)
        stop = 3;
    // The data size goes out as the DataBits enumerator's number, for example Data8 as 8.
    return {{SetBaudRate, QByteArray(baudBytes, sizeof baudBytes), "baud rate"},
            {SetDataSize, QByteArray(1, char(settings.dataBits)), "data size"},
            {SetParity, QByteArray(1, parity), "parity"},
            {SetStopSize, QByteArray(1, stop), "stop size"},
            {SetControl, QByteArray(1, char(1)), "flow control"}}; // no flow control
}

// A setting's value as a person reads it.
QString SettingText(ComPortCommand command, const QByteArray &value)
{
    // This reverses the big-endian packing, so 00 00 25 80 reads back as 9600 baud; a baud answer
    // of any other length falls through to the byte count below.
    if (command == SetBaudRate && value.size() == 4) {
        quint32 baud = 0;
        for (char c : value)
            baud = baud << 8 | quint8(c);
        return QStringLiteral("%1 baud").arg(baud);
    }
    if (value.size() != 1)
        return QStringLiteral("%1 bytes").arg(value.size());
    // Single-byte answers are named per command; a code outside a table prints as a number, so an
    // unexpected answer still shows.
    const int code = quint8(value[0]);
    switch (command) {
    case SetDataSize:
        return QStringLiteral("%1 data bits").arg(code);
    case SetParity: {
        static const char *names[] = {"parity as it was", "no parity", "odd parity", "even parity", "mark parity", "space parity"};
        return code < 6 ? QString::fromLatin1(names[code]) : QStringLiteral("parity code %1").arg(code);
    }
    case SetStopSize: {
        static const char *names[] = {"stop bits as they were", "1 stop bit", "2 stop bits", "1.5 stop bits"};
        return code < 4 ? QString::fromLatin1(names[code]) : QStringLiteral("stop size code %1").arg(code);
    }
    case SetControl:
        return code == 1 ? QStringLiteral("no flow control") : QStringLiteral("flow control code %1").arg(code);
    default:
        return QString::number(code);
    }
}
}

QByteArray LineSettingsCommands(const PortSettings &settings)
{
    QByteArray out;
    for (const SettingValue &setting : SettingValues(settings))
        out += ComPortCommandBytes(setting.command, setting.value);
    return out;
}

QString SettingsConfirmationProblem(const PortSettings &settings, const Decoder &decoder)
{
    // Values are checked in send order and only the first mismatch is reported. An answer that
    // never came is empty, so it also mismatches and shows as "0 bytes".
    for (const SettingValue &setting : SettingValues(settings)) {
        const QByteArray answer = decoder.comPortAnswer(setting.command);
        if (answer != setting.value)
            return QStringLiteral("the server confirmed %1 for the %2 where %3 was asked")
                .arg(SettingText(setting.command, answer), QLatin1String(setting.what), SettingText(setting.command, setting.value));
    }
    return {};
}

namespace
{
bool Has(const quint64 (&set)[4], char option)
{
    const auto o = quint8(option);
    // Each set holds 256 bits, one per option byte: option 44 is word 0, bit 44; option 200 would
    // be word 3, bit 8.
    return set[o / 64] & (quint64(1) << (o % 64));
}
void Put(quint64 (&set)[4], char option, bool on)
{
    const auto o = quint8(option);
    if (on)
        set[o / 64] |= quint64(1) << (o % 64);
    else
        set[o / 64] &= ~(quint64(1) << (o % 64));
}
bool Ours(char option)
{
    return option == Binary || option == SuppressGoAhead || option == ComPortOption;
}
}

QByteArray Decoder::comPortAnswer(char command) const
{
    const int code = quint8(command);
    // Only answer codes 0 to 31 are stored by feed, so any other command yields an empty value.
    return code < 32 ? m_answerValues[code] : QByteArray();
}

void Decoder::opened()
{
    // These mark the offers OpeningNegotiation already sent, so the server's matching DO or WILL
    // draws no reply.
    Put(m_weWill, ComPortOption, true);
    Put(m_weWill, Binary, true);
    Put(m_weWill, SuppressGoAhead, true);
    Put(m_theyWill, Binary, true);
    Put(m_theyWill, SuppressGoAhead, true);
}

void Decoder::command(char verb, char option, QByteArray &answer)
{
    // Answer a request only when it changes the option's state: no negotiation loops.
    if (verb == DO || verb == DONT) {
        // The client agrees only to its three options. A DO for any other option gets WONT every
        // time; a DO or DONT that leaves an option as it was gets no reply.
        const bool on = verb == DO && Ours(option);
        if (option == ComPortOption) {
            m_comPortAgreed = verb == DO;
            m_comPortRefused = verb == DONT;
        }
        if (Has(m_weWill, option) != on || (verb == DO && !on)) {
            Put(m_weWill, option, on);
            answer.append(IAC).append(on ? WILL : WONT).append(option);
        }
    } else {
        // From the server only Binary and SuppressGoAhead are accepted; a WILL for any other
        // option is refused with DONT each time.
        const bool on = verb == WILL && (option == Binary || option == SuppressGoAhead);
        if (Has(m_theyWill, option) != on || (verb == WILL && !on)) {
            Put(m_theyWill, option, on);
            answer.append(IAC).append(on ? DO : DONT).append(option);
        }
    }
}

Decoder::Result Decoder::feed(const QByteArray &bytes)
{
    Result result;
    result.data.reserve(bytes.size());
    for (char c : bytes) {
        switch (m_state) {
        case State::Data:
            if (c == IAC)
                m_state = State::Iac;
            else
                result.data.append(c);
            break;
        case State::Iac:
            m_state = State::Data;
            if (c == IAC) {
                result.data.append(c);
                break;
            }
            // Any command other than a doubled IAC marks the peer as speaking Telnet.
            m_telnetSeen = true;
            if (c == WILL || c == WONT || c == DO || c == DONT) {
                m_verb = c;
                m_state = State::Verb;
            } else if (c == SB) {
                m_sub.clear();
                m_state = State::Sub;
            }
            break; // other commands (NOP, go-ahead…) carry nothing for us
        case State::Verb:
            command(m_verb, c, result.answer);
            m_state = State::Data;
            break;
        case State::Sub:
            // An IAC inside a subnegotiation is either an escaped data IAC or the terminator; the
            // next byte decides which.
            if (c == IAC)
                m_state = State::SubIac;
            else if (m_sub.size() < MaxSubnegotiation)
                m_sub.append(c);
            break;
        case State::SubIac:
            if (c == IAC) {
                if (m_sub.size() < MaxSubnegotiation)
                    m_sub.append(c);
                m_state = State::Sub;
            } else {
                // SE (or anything else) ends the subnegotiation.
                if (m_sub.size() >= 2 && m_sub[0] == ComPortOption) {
                    const int code = quint8(m_sub[1]) - 100;
                    if (code >= 0 && code < 32) {
                        m_answers |= quint32(1) << code;
                        m_answerValues[code] = m_sub.mid(2);
                    }
                }
                m_sub.clear();
                m_state = State::Data;
            }
            break;
        }
    }
    return result;
}
}
