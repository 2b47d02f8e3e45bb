/*
 * Frames requests and checks replies: BuildFrame wraps a body in STX and ETX and appends an
 * exclusive-or check byte, CheckReplyBcc verifies that byte on a reply, and the helpers encode
 * axis, parameter and 16-bit values as the bytes and hex digits of a body.
 */
#include "link/FrameCodec.h"

QByteArray BuildFrame(const QByteArray &body)
{
    QByteArray frame;
    frame.reserve(body.size() + 3);
    frame.append(Frame::STX);
    frame.append(body);
    frame.append(Frame::ETX);
    // The check byte covers STX and ETX too: body "A" gives 0x02^0x41^0x03 = 0x40.
    char bcc = 0;
    for (char c : frame)
        bcc ^= c;
    frame.append(bcc);
    return frame;
}

bool CheckReplyBcc(const QByteArray &reply)
{
    if (reply.isEmpty())
        return false;
    char bcc = 0;
    for (qsizetype i = 0; i + 1 < reply.size(); ++i)
        bcc ^= reply[i];
    return bcc == reply.back();
}

char AxisCharacter(int axis)
{
    return char(axis + 48);
}

char ParameterCharacter(int parameter)
{
    // The cast to quint8 wraps above 255: parameter 210 gives 258, sent as 2.
    return char(quint8(parameter + 48));
}

QByteArray HexField(int value)
{
    // Negative values become two's complement: -1 gives "FFFF".
    return QByteArray::number(quint16(value), 16).toUpper().rightJustified(4, '0');
}

bool ParseHexField(const QByteArray &digits, qint16 &value)
{
    if (digits.size() != 4)
        return false;
    quint16 result = 0;
    for (char c : digits) {
        int nibble;
        if (c >= '0' && c <= '9')
            nibble = c - '0';
        else if (c >= 'A' && c <= 'F')
            nibble = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            nibble = c - 'a' + 10;
        else
            return false;
        result = quint16(result << 4 | nibble);
    }
    // "FFFF" reads back as -1.
    value = qint16(result);
    return true;
}
