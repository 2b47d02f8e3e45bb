#pragma once

#include <QByteArray>
#include <QtGlobal>

// Byte-level helpers of the drive's framing: STX body ETX BCC, where BCC is
// the exclusive-or of every byte before it.
namespace SimFrames {

constexpr char Stx = 2;
constexpr char Etx = 3;
constexpr char Ack = 6;

inline quint8 bcc(const char *data, qsizetype size)
{
    quint8 x = 0;
    for (qsizetype i = 0; i < size; ++i)
        x ^= quint8(data[i]);
    return x;
}

inline quint8 bcc(const QByteArray &bytes) { return bcc(bytes.constData(), bytes.size()); }

// STX + body + ETX + BCC.
inline QByteArray frame(const QByteArray &body)
{
    QByteArray f;
    f.reserve(body.size() + 3);
    f.append(Stx).append(body).append(Etx);
    f.append(char(bcc(f)));
    return f;
}

// Four upper-case hex digits of the 16-bit pattern (two's complement).
inline QByteArray hex4(int value)
{
    return QByteArray::number(quint16(value), 16).toUpper().rightJustified(4, '0');
}

inline int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Four hex digits at offset as a 16-bit pattern; -1 if they are not hex digits.
inline int parseHex4(const QByteArray &bytes, qsizetype offset)
{
    if (offset < 0 || offset + 4 > bytes.size())
        return -1;
    int v = 0;
    for (qsizetype i = offset; i < offset + 4; ++i) {
        const int d = hexDigit(bytes.at(i));
        if (d < 0)
            return -1;
        v = v * 16 + d;
    }
    return v;
}

} // namespace SimFrames
