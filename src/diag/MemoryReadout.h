#pragma once

#include <QString>
#include <functional>

class DriveLink;

// Reading the drive's internal memory word by word: an address written to parameter
// 62 makes the drive present the word stored there in parameter 63.
namespace MemoryReadout
{
constexpr int AddressRegister = 62; // "Internal register3"
constexpr int ValueRegister = 63;   // "Internal register4"
// Window events run after every address divisible by this.
constexpr int EventInterval = 10;

// A typed address: its leading hexadecimal digits (blanks skipped), without
// prefix; an empty or invalid text is 0.
quint32 ParseAddress(const QString &text);

// The two header lines of a list, without line ends:
// "Start = 1A00,   End = 1A13" and "No   Add.   Value".
QString StartLine(quint32 first, quint32 last);
QString ColumnsLine();
// One list line, without line end: the index with a leading blank, padded and cut to
// four characters, the address, the word in four hex digits and in signed decimal:
// " 3  , 1A03, $FFFE, -2".
QString WordLine(qint64 index, quint32 address, int value);

// Reads first..last (nothing when last < first). Each word read is handed to line;
// after every address divisible by EventInterval, pause runs (it lets window events
// run) and the read-out ends when it returns false. A read that gives no value ends
// it too. QuietWrite is set while it runs and always clear afterwards. Nothing is
// read when it is started while the link is busy. Returns the number of words read.
qint64 ReadWords(DriveLink &link, int axis, quint32 first, quint32 last,
                 const std::function<void(const QString &line)> &line, const std::function<bool()> &pause);
}
