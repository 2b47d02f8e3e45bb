#include "download/ProgramFile.h"

#include <QBitArray>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>

namespace
{
// A record line holds at most 255 data bytes: 11 + 510 characters.
constexpr qint64 LongestLine = 11 + 2 * 255;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

int byteAt(const QByteArray &line, int position)
{
    return hexValue(line.at(position)) * 16 + hexValue(line.at(position + 1));
}

ProgramFile failed(ProgramFile::Fault fault, int line)
{
    ProgramFile file;
    file.fault = fault;
    file.line = line;
    return file;
}

// Checks one line that starts with ":" and decodes it.
ProgramFile::Fault checkRecord(const QByteArray &line, HexRecord &record)
{
    if (line.size() < 11 || line.size() % 2 == 0)
        return ProgramFile::Fault::BadRecord;
    for (qsizetype i = 1; i < line.size(); ++i) {
        if (hexValue(line.at(i)) < 0)
            return ProgramFile::Fault::BadRecord;
    }
    const int count = byteAt(line, 1);
    if (line.size() != 11 + 2 * count)
        return ProgramFile::Fault::BadRecord;
    record.address = quint32(byteAt(line, 3) * 256 + byteAt(line, 5));
    record.type = byteAt(line, 7);
    int sum = count + byteAt(line, 3) + byteAt(line, 5) + record.type;
    record.data.resize(count);
    for (int k = 0; k < count; ++k) {
        const int b = byteAt(line, 9 + 2 * k);
        record.data[k] = char(b);
        sum += b;
    }
    // The checksum is compared as the upper-case text the loader's tools write.
    const QByteArray checksum = QByteArray::number((256 - sum % 256) % 256, 16).toUpper().rightJustified(2, '0');
    if (line.right(2) != checksum)
        return ProgramFile::Fault::Checksum;
    if (record.type > 5)
        return ProgramFile::Fault::UnknownType;
    const int expectedCount[] = {-1, 0, 2, 4, 2, 4};
    if (record.type != 0 && count != expectedCount[record.type])
        return ProgramFile::Fault::BadRecord;
    return ProgramFile::Fault::None;
}
} // namespace

ProgramFile ParseProgramFile(QIODevice &device)
{
    if (!device.isSequential() && device.size() > ProgramFile::MaximumFileBytes)
        return failed(ProgramFile::Fault::TooLarge, 0);
    ProgramFile file;
    // Addresses in 64 bits: an upper address near 4 GiB must not wrap into the memory.
    qint64 upper = 0;
    bool anyData = false;
    int number = 0;
    // What the records put where so far: a record that puts other bytes where an
    // earlier one put its own is refused rather than left to win silently.
    QByteArray image(ProgramFile::AddressLimit, char(0xFF));
    QBitArray written(ProgramFile::AddressLimit);
    while (!device.atEnd()) {
        QByteArray line = device.readLine(LongestLine + 3);
        ++number;
        if (!line.endsWith('\n') && !device.atEnd())
            return failed(ProgramFile::Fault::BadRecord, number); // longer than any record
        line = line.trimmed();
        if (number == 1 && !line.startsWith(':'))
            return failed(line.isEmpty() && device.atEnd() ? ProgramFile::Fault::NotFound
                                                           : ProgramFile::Fault::BadFirstLine,
                          number);
        if (line.isEmpty())
            continue; // blank lines (a last line break) carry nothing
        if (!line.startsWith(':'))
            return failed(ProgramFile::Fault::BadRecord, number);
        HexRecord record;
        record.line = number;
        if (const ProgramFile::Fault fault = checkRecord(line, record); fault != ProgramFile::Fault::None)
            return failed(fault, number);
        if (record.type == 1)
            break;
        if (record.type == 2) {
            // A segment base other than 0 would move the program elsewhere in memory.
            if (record.data != QByteArray(2, '\0'))
                return failed(ProgramFile::Fault::SegmentAddress, number);
            continue;
        }
        if (record.type == 4)
            upper = qint64(quint8(record.data[0]) * 256 + quint8(record.data[1])) << 16;
        if (record.type == 0 && !record.data.isEmpty()) {
            const qint64 from = upper + record.address;
            if (from + record.data.size() > ProgramFile::AddressLimit)
                return failed(ProgramFile::Fault::AddressRange, number);
            for (qsizetype k = 0; k < record.data.size(); ++k) {
                const qsizetype at = qsizetype(from + k);
                if (written.testBit(at) && image.at(at) != record.data.at(k))
                    return failed(ProgramFile::Fault::Overlap, number);
                written.setBit(at);
                image[at] = record.data.at(k);
            }
            anyData = true;
        }
        file.records.append(record);
    }
    if (number == 0)
        return failed(ProgramFile::Fault::NotFound, 0);
    if (!anyData)
        return failed(ProgramFile::Fault::NoData, 0);
    // The version stamp is read where the drive keeps its own: the hexadecimal digits 10
    // to 13 of block 64 (address 2000), that is the low digit of byte 2004, byte 2005
    // and the high digit of byte 2006; a zero stamp is none.
    const qsizetype stamp = ProgramFile::VersionStampAddress;
    if (written.testBit(stamp) && written.testBit(stamp + 1) && written.testBit(stamp + 2)) {
        const int version = (quint8(image.at(stamp)) & 0x0F) << 12 | quint8(image.at(stamp + 1)) << 4
                            | quint8(image.at(stamp + 2)) >> 4;
        if (version != 0)
            file.firmwareVersion = version;
    }
    return file;
}

ProgramFile ParseProgramText(const QByteArray &text)
{
    QByteArray copy = text;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return ParseProgramFile(buffer);
}

ProgramFile ReadProgramFile(const QString &path)
{
    QFile device(path);
    if (QFileInfo(path).isDir() || !device.open(QIODevice::ReadOnly) || device.size() == 0)
        return failed(ProgramFile::Fault::NotFound, 0);
    return ParseProgramFile(device);
}

QString ProgramFileFaultText(const ProgramFile &file)
{
    const QString line = QString::number(file.line);
    switch (file.fault) {
    case ProgramFile::Fault::Checksum:
        return QStringLiteral("checksum error in input file, line ") + line;
    case ProgramFile::Fault::BadRecord:
        return QStringLiteral("bad record in input file, line ") + line;
    case ProgramFile::Fault::SegmentAddress:
        return QStringLiteral("segment address not supported, line ") + line;
    case ProgramFile::Fault::UnknownType:
        return QStringLiteral("unknown record type in input file, line ") + line;
    case ProgramFile::Fault::AddressRange:
        return QStringLiteral("address out of range in input file, line ") + line;
    case ProgramFile::Fault::NoData:
        return QStringLiteral("no data in input file");
    case ProgramFile::Fault::Overlap:
        return QStringLiteral("record overlaps earlier data with other bytes, line ") + line;
    case ProgramFile::Fault::TooLarge:
        return QStringLiteral("input file larger than %1 MiB").arg(ProgramFile::MaximumFileBytes / (1024 * 1024));
    case ProgramFile::Fault::None:
    case ProgramFile::Fault::NotFound:
    case ProgramFile::Fault::BadFirstLine:
        break;
    }
    return {};
}

int VersionFromFileName(const QString &fileName)
{
    // The name without its folder; a digit in the last character does not count.
    const QString name = fileName.mid(qMax(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\')) + 1);
    qsizetype first = -1;
    for (qsizetype i = 0; i + 1 < name.size(); ++i) {
        if (name.at(i).isDigit() && name.at(i).unicode() < 128) {
            first = i;
            break;
        }
    }
    if (first < 0)
        return 0;
    qint64 value = 0;
    for (qsizetype i = first; i < name.size() && name.at(i) >= u'0' && name.at(i) <= u'9'; ++i)
        value = qMin<qint64>(value * 10 + (name.at(i).unicode() - '0'), 0x7FFFFFFF);
    return int(value);
}

namespace ProgramFileName
{
QString BoxText(const QString &folder, const QString &title, bool folderUsable)
{
    if (folder.isEmpty())
        return title;
    if (!folderUsable)
        return {};
    return folder.endsWith(u'/') || folder.endsWith(u'\\') ? folder + title : folder + u'/' + title;
}

QString FullPath(const QString &boxText, const QString &folder)
{
    if (boxText.contains(u':') || QFileInfo(boxText).isAbsolute() || folder.isEmpty())
        return boxText;
    return folder.endsWith(u'/') || folder.endsWith(u'\\') ? folder + boxText : folder + u'/' + boxText;
}

void Split(const QString &boxText, QString &folder, QString &title)
{
    const qsizetype cut = qMax(boxText.lastIndexOf(u'/'), boxText.lastIndexOf(u'\\'));
    if (cut >= 0) {
        // The root folder keeps its separator: "/" rather than an empty folder.
        folder = boxText.left(cut == 0 ? 1 : cut);
        title = boxText.mid(cut + 1);
    } else if (boxText.size() >= 2 && boxText.at(1) == u':') {
        folder = boxText.left(2);
        title = boxText.mid(2);
    } else {
        title = boxText; // a bare title stays in the folder it was taken from
    }
}
} // namespace ProgramFileName
