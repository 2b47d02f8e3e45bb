#pragma once

#include <QStringView>
#include <QtGlobal>
#include <optional>

// Text from outside (typed, pasted, given on the command line or read from a file)
// before it becomes a number, an address or a write. Qt's and C's number readers stop
// at a NUL or take blanks and signs in odd places, so a text like "3<NUL>2767" would
// read as 3: these readers take the whole text or nothing.
namespace InputText
{
// True when the text holds a control character (NUL, escape, DEL, the C1 codes...).
// Tab, line feed and carriage return are blanks, not control characters: each reader
// decides where it allows blanks.
bool HoldsControlCharacter(QStringView text);

// At least one digit of the base (10 or 16) and nothing else; nothing when the value
// is beyond qint64.
std::optional<qint64> Digits(QStringView digits, int base);

// A decimal whole number: one optional sign and digits, the blanks around it aside.
// Nothing for anything else: a control character, a second sign, a blank between the
// digits, trailing text, a value beyond qint64.
std::optional<qint64> WholeNumber(QStringView text);
}
