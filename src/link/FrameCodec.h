#pragma once

#include <QByteArray>

namespace Frame
{
constexpr char STX = 2;
constexpr char ETX = 3;
constexpr char ACK = 6;
}

// STX + body + ETX + BCC, the BCC being the exclusive-or of every byte before it.
QByteArray BuildFrame(const QByteArray &body);
// True when the last byte of a non-empty reply is the exclusive-or of all bytes before it.
bool CheckReplyBcc(const QByteArray &reply);

// Axis n as one byte (n + 48) and parameter n as one byte (n + 48, up to 255).
char AxisCharacter(int axis);
char ParameterCharacter(int parameter);
// Four upper-case hexadecimal digits of the 16-bit two's complement.
QByteArray HexField(int value);
// Reads four hexadecimal digits as a signed 16-bit value; false when they are not hex digits.
bool ParseHexField(const QByteArray &digits, qint16 &value);
