#pragma once

#include <QByteArray>

// A frame built by hand, STX + body + ETX + BCC (the exclusive-or of every byte
// before it), so the tests do not check a codec against itself.
inline QByteArray HandFrame(const QByteArray &body)
{
    QByteArray frame = '\x02' + body + '\x03';
    char bcc = 0;
    for (char c : frame)
        bcc ^= c;
    return frame + bcc;
}

// A read request for a parameter of an axis.
inline QByteArray HandReadFrame(int axis, int parameter)
{
    return HandFrame(QByteArray(1, char('0' + axis)) + 'R' + char(48 + parameter));
}

// A write request with its value as four hexadecimal digits.
inline QByteArray HandWriteFrame(int axis, int parameter, const QByteArray &hex)
{
    return HandFrame(QByteArray(1, char('0' + axis)) + 'W' + char(48 + parameter) + hex);
}
