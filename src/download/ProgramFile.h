#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <optional>

class QIODevice;

// One Intel HEX record of a program file, as the loader takes it.
struct HexRecord
{
    int line = 0;         // line number in the file, from 1
    int type = 0;
    quint32 address = 0;  // the 16-bit address field
    QByteArray data;      // the data bytes
};

// A program file read and checked as a whole. Nothing of a file goes to the drive
// before every line of it has been checked: a damaged line found after the first
// blocks were programmed would leave half a program in the drive.
struct ProgramFile
{
    enum class Fault {
        None,
        NotFound,       // missing, unreadable or empty
        BadFirstLine,   // the first line is not a record
        BadRecord,      // a line that is not a record: form, length, hex digits
        Checksum,       // a record whose checksum does not match
        SegmentAddress, // a type 02 record with a segment other than 0
        UnknownType,    // a record type the loader does not know
        AddressRange,   // data beyond what a download frame can address
        NoData,         // not one data byte
        Overlap,        // a record puts other bytes where an earlier one put its own
        TooLarge,       // more bytes than any program file for the drive's memory needs
    };

    // Even one-byte records (15 characters a byte with the line break) of the whole
    // address range stay below this.
    static constexpr qint64 MaximumFileBytes = 16 * 1024 * 1024;
    // A download frame carries the load address divided by 16 in 15 bits.
    static constexpr quint32 AddressLimit = 0x80000;
    // Where the firmware version stamp starts in the program memory (bytes 2004..2006).
    static constexpr quint32 VersionStampAddress = 0x2004;

    Fault fault = Fault::None;
    int line = 0; // the line at fault
    // The records kept, in file order: data, extended addresses and start
    // addresses; type 02 records and the end mark are not kept.
    QVector<HexRecord> records;
    // The firmware version stamp in the memory the records fill (block 64, its
    // hexadecimal digits 10 to 13).
    std::optional<int> firmwareVersion;

    bool ok() const { return fault == Fault::None; }
};

ProgramFile ReadProgramFile(const QString &path);
ProgramFile ParseProgramFile(QIODevice &device);
ProgramFile ParseProgramText(const QByteArray &text);

// The status text of a fault found inside the file (after "Tansfer aborted, "); empty
// for the faults that are told by a message box.
QString ProgramFileFaultText(const ProgramFile &file);

// The version a file name carries: the number at its first digit, 0 without one.
int VersionFromFileName(const QString &fileName);

// Where the person's program file lives: the name box and the remembered folder
// (MONITORDEFAULTPATH) and file title (LastProgramFileName).
namespace ProgramFileName
{
// The name box's text when the window opens: the title alone without a folder, the
// folder and the title when the folder is usable, nothing otherwise.
QString BoxText(const QString &folder, const QString &title, bool folderUsable);
// The file a run reads: the box text, completed by the folder when it is not a full name.
QString FullPath(const QString &boxText, const QString &folder);
// The box text split at its last separator into folder and title; a drive letter
// and ":" alone is the folder; a bare title leaves the folder as it is.
void Split(const QString &boxText, QString &folder, QString &title);
}
