// Program files: the whole-file check of Intel HEX records before anything goes to
// the drive, and the 128-byte blocks the records fill.
#include "download/ProgramBlocks.h"
#include "download/ProgramDownload.h"
#include "download/ProgramFile.h"
#include "link/FrameCodec.h"

#include <QTemporaryDir>
#include <QTest>

namespace
{
// One record line with its checksum, as the HEX tools write it.
QByteArray Record(int type, int address, const QByteArray &data)
{
    // Builds the record body as count, address high byte, address low byte, type and data. The
    // checksum is the two's complement of the byte sum, so all bytes add up to 0 modulo 256. For
    // the end mark, 0+0+0+1 = 1 gives checksum FF, which is ":00000001FF".
    QByteArray bytes;
    bytes.append(char(data.size()));
    bytes.append(char(address >> 8));
    bytes.append(char(address & 0xFF));
    bytes.append(char(type));
    bytes.append(data);
    int sum = 0;
    for (char b : bytes)
        sum += quint8(b);
    bytes.append(char((256 - sum % 256) % 256));
    // Digits are upper case, matching what the HEX tools write. Rows that test lower case change
    // the text afterwards.
    return ':' + bytes.toHex().toUpper();
}

QByteArray Bytes(int count, int seed)
{
    QByteArray b(count, 0);
    // A fixed pattern that changes with the seed, so records from different seeds hold different
    // bytes. For example, seed 1 starts with 29 (0x1D) and then steps by 7.
    for (int i = 0; i < count; ++i)
        b[i] = char((seed * 29 + i * 7) & 0xFF);
    return b;
}

const QByteArray End = ":00000001FF";

// Every line, including the last, ends with CRLF.
QByteArray Join(const QList<QByteArray> &lines)
{
    return lines.join("\r\n") + "\r\n";
}

// The blocks as address -> bytes.
QMap<quint32, QByteArray> Image(const QVector<ProgramBlock> &blocks)
{
    QMap<quint32, QByteArray> image;
    for (const ProgramBlock &b : blocks)
        image.insert(b.address, QByteArray::fromHex(b.text));
    return image;
}

// 0xFF is the fill for every byte of a block that no record sets.
QByteArray Ff(int n)
{
    return QByteArray(n, char(0xFF));
}
} // namespace

using Blocks = QMap<quint32, QByteArray>;
// QTest columns can only hold types registered with the meta-type system.
Q_DECLARE_METATYPE(Blocks)
Q_DECLARE_METATYPE(ProgramFile::Fault)

class tst_download_hex : public QObject
{
    Q_OBJECT

private slots:
    void assembly_data();
    void assembly();
    void blockTextIsUpperCase();
    void refusedFiles_data();
    void refusedFiles();
    void faultTexts_data();
    void faultTexts();
    void versionStamp_data();
    void versionStamp();
    void versionFromFileName_data();
    void versionFromFileName();
    void readingFiles();
    void acceptedFiles_data();
    void acceptedFiles();
    void fileTooLarge();
    void loaderVersion_data();
    void loaderVersion();
    void blockReplies_data();
    void blockReplies();
};

void tst_download_hex::assembly_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Blocks>("blocks");

    {
        // Sixteen-byte records from 0: eight records a block, block k at 128 k.
        QList<QByteArray> lines;
        // 24 records of 16 bytes make 384 bytes, which fill exactly three blocks, at 0, 128 and
        // 256.
        QByteArray all;
        for (int r = 0; r < 24; ++r) {
            const QByteArray b = Bytes(16, r);
            lines << Record(0, r * 16, b);
            all += b;
        }
        lines << End;
        QTest::newRow("16-byte records from 0") << Join(lines)
                                                << Blocks{{0, all.mid(0, 128)}, {128, all.mid(128, 128)}, {256, all.mid(256, 128)}};
    }
    {
        // A gap inside one block is FF and the block is sent once.
        const QByteArray a = Bytes(16, 1), b = Bytes(16, 2);
        // Block 0 holds a at 0, then 48 FF bytes up to 0x40, then b, then 48 FF bytes up to 0x80:
        // 16 + 48 + 16 + 48 = 128.
        QTest::newRow("gap in mid-block") << Join({Record(0, 0, a), Record(0, 0x40, b), End})
                                          << Blocks{{0, a + Ff(48) + b + Ff(48)}};
    }
    {
        // After a gap into another block: the first closed with FF, the next starts
        // with FF up to the record's place in it.
        const QByteArray a = Bytes(16, 3), b = Bytes(16, 4);
        // 0x1A0 is 416, which lies in the block at 384 (0x180), at offset 32. The empty blocks at
        // 0x80 and 0x100 are not produced at all. 32 + 16 + 80 = 128.
        QTest::newRow("gap into another block") << Join({Record(0, 0, a), Record(0, 0x1A0, b), End})
                                                << Blocks{{0, a + Ff(112)}, {0x180, Ff(32) + b + Ff(80)}};
    }
    {
        // A 24-byte record across a boundary: the bytes after it start the next block.
        const QByteArray a = Bytes(24, 5);
        // The record starts at 112, so 16 of its bytes complete block 0 and the remaining 8 open
        // block 128, followed by 120 FF bytes.
        QTest::newRow("24-byte record across a boundary") << Join({Record(0, 0x70, a), End})
                                                          << Blocks{{0, Ff(0x70) + a.left(16)}, {128, a.mid(16) + Ff(120)}};
    }
    {
        const QByteArray a = Bytes(16, 6), b = Bytes(16, 7);
        // Type 04 with data 0001 sets the upper address word, so the second record's field 0x10
        // means 0x10010, at offset 16 of the block at 0x10000.
        QTest::newRow("type 04 moves the addresses up 64 KiB")
            << Join({Record(0, 0x10, a), Record(4, 0, QByteArray::fromHex("0001")), Record(0, 0x10, b), End})
            << Blocks{{0, Ff(16) + a + Ff(96)}, {0x10000, Ff(16) + b + Ff(96)}};
    }
    {
        // Start addresses (objcopy and srec_cat write them) carry no memory.
        const QByteArray a = Bytes(16, 8);
        QTest::newRow("types 03 and 05 ignored")
            << Join({Record(0, 0, a), Record(3, 0, QByteArray::fromHex("00001234")),
                     Record(5, 0, QByteArray::fromHex("00000100")), End})
            << Blocks{{0, a + Ff(112)}};
    }
    {
        const QByteArray a = Bytes(16, 9);
        // A type 02 record with segment 0 shifts nothing and is accepted. Any other segment is
        // refused, as refusedFiles shows.
        QTest::newRow("type 02 with segment 0 dropped")
            << Join({Record(2, 0, QByteArray(2, 0)), Record(0, 0x80, a), End}) << Blocks{{0x80, a + Ff(112)}};
    }
    {
        // Records in any order land where their addresses say.
        const QByteArray a = Bytes(16, 10), b = Bytes(16, 11);
        // 0x90 falls in the block at 0x80 at offset 16, and 0x10 falls in block 0 at offset 16.
        QTest::newRow("descending records") << Join({Record(0, 0x90, a), Record(0, 0x10, b), End})
                                            << Blocks{{0, Ff(16) + b + Ff(96)}, {0x80, Ff(16) + a + Ff(96)}};
    }
    {
        const QByteArray a = Bytes(16, 12);
        QTest::newRow("lines after the end mark are not read")
            << Join({Record(0, 0, a), End, Record(0, 0x100, Bytes(16, 13))}) << Blocks{{0, a + Ff(112)}};
    }
    {
        const QByteArray a = Bytes(4, 14);
        // left(9) is the colon with the count, address and type fields. mid(9, 8) is the four data
        // bytes, lowered to lower case. The checksum stays upper case. The line ends with a single
        // LF and has no end mark. The four bytes at 0x7C end exactly at 0x80, so they fill the
        // tail of block 0.
        QTest::newRow("no end mark, LF line ends, lower-case data digits")
            << (Record(0, 0x7C, a).left(9) + Record(0, 0x7C, a).mid(9, 8).toLower() + Record(0, 0x7C, a).right(2) + "\n")
            << Blocks{{0, Ff(0x7C) + a}};
    }
}

void tst_download_hex::assembly()
{
    QFETCH(QByteArray, text);
    QFETCH(Blocks, blocks);

    const ProgramFile file = ParseProgramText(text);
    QCOMPARE(file.fault, ProgramFile::Fault::None);
    const QVector<ProgramBlock> assembled = AssembleBlocks(file.records);
    QCOMPARE(Image(assembled), blocks);
    // Every block must start on a multiple of 128 and carry 256 hex characters, which is exactly
    // 128 bytes.
    for (const ProgramBlock &b : assembled) {
        QCOMPARE(b.address % 128, 0u);
        QCOMPARE(b.text.size(), 256);
    }
}

void tst_download_hex::blockTextIsUpperCase()
{
    const ProgramFile file = ParseProgramText(Join({Record(0, 0, QByteArray::fromHex("abcdef0123")), End}));
    const QVector<ProgramBlock> blocks = AssembleBlocks(file.records);
    QCOMPARE(blocks.size(), 1);
    QCOMPARE(blocks[0].text.left(12), QByteArray("ABCDEF0123FF"));
    // The five data bytes spell "ABCDEF0123", which holds one F. The remaining 123 bytes are FF,
    // which adds 246 more F characters.
    QCOMPARE(blocks[0].text.count('F'), 1 + 246); // the F of EF and 123 bytes FF
}

// The line column is 1-based. Faults that belong to no single line, such as an empty file or no
// data, report 0.
void tst_download_hex::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<ProgramFile::Fault>("fault");
    QTest::addColumn<int>("line");

    using F = ProgramFile::Fault;
    const QByteArray good = Record(0, 0, Bytes(16, 1));
    QByteArray badSum = Record(0, 0x10, Bytes(16, 2));
    // Changes the last checksum digit to '0', or to '1' when it already is '0', so the checksum is
    // always wrong.
    badSum[badSum.size() - 1] = badSum.at(badSum.size() - 1) == '0' ? '1' : '0';
    // Fifteen zero bytes and 0x0A at 0x10 give a byte sum of 0x10 + 0x10 + 0x0A = 42, so the
    // checksum is 256 - 42 = 0xD6. Lowering it gives "d6". That counts as a checksum fault, while
    // lower-case data digits are accepted.
    QByteArray lowerSum = Record(0, 0x10, QByteArray::fromHex("0000000000000000000000000000000A"));
    lowerSum = lowerSum.left(lowerSum.size() - 2) + lowerSum.right(2).toLower();

    QTest::newRow("empty file") << QByteArray() << F::NotFound << 0;
    QTest::newRow("bad first line") << Join({"garbage", good, End}) << F::BadFirstLine << 1;
    QTest::newRow("wrong checksum on line 3, after good lines") << Join({good, good, badSum, End}) << F::Checksum << 3;
    QTest::newRow("lower-case checksum") << Join({good, lowerSum, End}) << F::Checksum << 2;
    QTest::newRow("odd length") << Join({good, Record(0, 0x10, Bytes(4, 3)) + "0", End}) << F::BadRecord << 2;
    // The count field says two bytes, but the line carries four data bytes plus a checksum.
    QTest::newRow("count does not match the length")
        << Join({good, ":02001000AABBCCDD" + QByteArray("00"), End}) << F::BadRecord << 2;
    // Position 9 is the first data character. A 'G' there makes the line non-hexadecimal.
    QTest::newRow("non-hex character") << Join({good, Record(0, 0x10, Bytes(4, 3)).replace(9, 1, "G"), End})
                                       << F::BadRecord << 2;
    QTest::newRow("line without colon") << Join({good, Record(0, 0x10, Bytes(4, 3)).mid(1), End}) << F::BadRecord << 2;
    QTest::newRow("too short") << Join({good, ":0000", End}) << F::BadRecord << 2;
    QTest::newRow("unknown type 06") << Join({good, Record(6, 0, Bytes(2, 1)), End}) << F::UnknownType << 2;
    QTest::newRow("type 04 with three bytes") << Join({good, Record(4, 0, Bytes(3, 1)), End}) << F::BadRecord << 2;
    QTest::newRow("type 02 with a segment") << Join({good, Record(2, 0, QByteArray::fromHex("1000")), End})
                                            << F::SegmentAddress << 2;
    // Upper word 0008 puts the next record at 0x80000, the first byte past 512 KiB. The fault is
    // reported on that record's line, not on the type 04 line.
    QTest::newRow("beyond 512 KiB") << Join({good, Record(4, 0, QByteArray::fromHex("0008")), good, End})
                                    << F::AddressRange << 3;
    // The record starts at 0x70000 + 0xFFF8 = 0x7FFF8, so its last byte is 0x80007, past 0x7FFFF.
    QTest::newRow("last byte beyond 512 KiB")
        << Join({Record(4, 0, QByteArray::fromHex("0007")), Record(0, 0xFFF8, Bytes(16, 1)), End}) << F::AddressRange << 2;
    // 0xFFFF0000 + 0xFFF0 + 31 passes 32 bits and would wrap to 0xF. The file must still be
    // refused for its range.
    QTest::newRow("type 04 FFFF, 32 bytes at FFF0 (wraps in 32 bits)")
        << Join({good, Record(4, 0, QByteArray::fromHex("FFFF")), Record(0, 0xFFF0, Bytes(32, 2)), End})
        << F::AddressRange << 3;
    // The record at 0x08 covers bytes 0x08 to 0x17, which were already set with different values.
    QTest::newRow("overlap with other bytes")
        << Join({good, Record(0, 0x10, Bytes(16, 2)), Record(0, 0x08, Bytes(16, 3)), End}) << F::Overlap << 3;
    // good now lies at 0x10000 to 0x1000F. Its byte 15 is (29 + 105) & 0xFF = 0x86, which is not
    // the zero written over it.
    QTest::newRow("overlap above a type 04, one byte differs")
        << Join({Record(4, 0, QByteArray::fromHex("0001")), good, Record(0, 0x0F, QByteArray(1, 0)), End})
        << F::Overlap << 3;
    QTest::newRow("no data records") << Join({Record(4, 0, QByteArray::fromHex("0000")), End}) << F::NoData << 0;
    QTest::newRow("only an end mark") << Join({End}) << F::NoData << 0;
    // The longest possible record is 521 characters: a colon and 2 × (5 + 255). A line of 601
    // characters must be refused.
    QTest::newRow("line longer than any record") << Join({good, ":" + QByteArray(600, '0'), End}) << F::BadRecord << 2;
}

void tst_download_hex::refusedFiles()
{
    QFETCH(QByteArray, text);
    QFETCH(ProgramFile::Fault, fault);
    QFETCH(int, line);

    const ProgramFile file = ParseProgramText(text);
    QCOMPARE(file.fault, fault);
    QCOMPARE(file.line, line);
    // A refused file returns no records, so nothing from it can reach the drive.
    QVERIFY(file.records.isEmpty());
}

void tst_download_hex::faultTexts_data()
{
    QTest::addColumn<ProgramFile::Fault>("fault");
    QTest::addColumn<QString>("text");

    using F = ProgramFile::Fault;
    QTest::newRow("checksum") << F::Checksum << "checksum error in input file, line 7";
    QTest::newRow("bad record") << F::BadRecord << "bad record in input file, line 7";
    QTest::newRow("segment") << F::SegmentAddress << "segment address not supported, line 7";
    QTest::newRow("type") << F::UnknownType << "unknown record type in input file, line 7";
    QTest::newRow("range") << F::AddressRange << "address out of range in input file, line 7";
    QTest::newRow("no data") << F::NoData << "no data in input file";
    // A bad first line has no text here. Its row name says it is reported by a message box
    // instead.
    QTest::newRow("told by a message box") << F::BadFirstLine << "";
}

void tst_download_hex::faultTexts()
{
    QFETCH(ProgramFile::Fault, fault);
    QFETCH(QString, text);
    ProgramFile file;
    file.fault = fault;
    file.line = 7;
    QCOMPARE(ProgramFileFaultText(file), text);
}

void tst_download_hex::versionStamp_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("version");

    // Line positions 19-22 (data characters 10-13) of the record at address 2000.
    const QByteArray stamp = QByteArray::fromHex("0000000000BD6000");
    QTest::newRow("stamp 0BD6") << Join({Record(0, 0x2000, stamp), End}) << 0x0BD6;
    // The record starts below 0x2000 but its data covers 0x2000, so the stamp is still found.
    QTest::newRow("a record from before 2000 that covers the stamp")
        << Join({Record(0, 0x1FF8, QByteArray(8, 0) + stamp), End}) << 0x0BD6;
    // After type 04 0001 the record lies at 0x12000, so its address field alone does not make a
    // stamp.
    QTest::newRow("address field 2000 above 64 KiB is no stamp")
        << Join({Record(4, 0, QByteArray::fromHex("0001")), Record(0, 0x2000, stamp), End}) << -1;
    QTest::newRow("no record at 2000") << Join({Record(0, 0x2010, stamp), End}) << -1;
    QTest::newRow("stamp under type 04 0000")
        << Join({Record(4, 0, QByteArray::fromHex("0000")), Record(0, 0x2000, stamp), End}) << 0x0BD6;
    QTest::newRow("a zero stamp is none") << Join({Record(0, 0x2000, QByteArray(9, 0)), End}) << -1;
}

void tst_download_hex::versionStamp()
{
    QFETCH(QByteArray, text);
    QFETCH(int, version);
    const ProgramFile file = ParseProgramText(text);
    QVERIFY(file.ok());
    // A file with no stamp reads as -1 through value_or.
    QCOMPARE(file.firmwareVersion.value_or(-1), version);
}

void tst_download_hex::versionFromFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("version");
    // Only digits in the file name count, never those in folder names, and backslashes also
    // separate folders. A file with no accepted number gives 0.
    QTest::newRow("digits in the name") << "/data/fw/V3012_drive.hex" << 3012;
    QTest::newRow("folder digits do not count") << "/data/fw2000/drive.hex" << 0;
    QTest::newRow("windows folder") << "C:\\FW9\\DRV3030.HEX" << 3030;
    QTest::newRow("digit only as the last character") << "drive7" << 0;
    QTest::newRow("first number only") << "2020-3.hex" << 2020;
}

void tst_download_hex::versionFromFileName()
{
    QFETCH(QString, name);
    QFETCH(int, version);
    QCOMPARE(VersionFromFileName(name), version);
}

void tst_download_hex::readingFiles()
{
    QTemporaryDir dir;
    QCOMPARE(ReadProgramFile(dir.filePath("missing.hex")).fault, ProgramFile::Fault::NotFound);
    // A directory path is reported the same way as a missing file.
    QCOMPARE(ReadProgramFile(dir.path()).fault, ProgramFile::Fault::NotFound);
    QFile file(dir.filePath("p.hex"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(Join({Record(0, 0x100, Bytes(8, 1)), End}));
    file.close();
    const ProgramFile read = ReadProgramFile(file.fileName());
    QVERIFY(read.ok());
    QCOMPARE(read.records.size(), 1);
    // Each record keeps its 1-based line number and its address.
    QCOMPARE(read.records[0].line, 1);
    QCOMPARE(read.records[0].address, 0x100u);
}

void tst_download_hex::acceptedFiles_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("image"); // the memory from 0 the blocks hold

    const QByteArray a = Bytes(16, 1), b = Bytes(16, 2);
    // Records that repeat bytes already set with the same values are accepted and change nothing.
    QTest::newRow("identical duplicate records") << Join({Record(0, 0, a), Record(0, 0x10, b), Record(0, 0, a), End})
                                                 << a + b;
    QTest::newRow("a duplicate that overlaps with the same bytes")
        << Join({Record(0, 0, a + b), Record(0, 0x08, a.mid(8) + b.left(8)), End}) << a + b;
    {
        // 400 KiB as 16-byte records: 25600 records, more than the old 20000 limit.
        QList<QByteArray> lines;
        QByteArray all;
        // 25600 records × 16 bytes = 409600 bytes, below the 512 KiB limit. Every 4096 records (64
        // KiB) a type 04 record sets the upper word to i / 4096, and the address field keeps only
        // the low 16 bits. For example, record 4096 follows "0001" at field 0.
        for (int i = 0; i < 25600; ++i) {
            if (i % 4096 == 0)
                lines << Record(4, 0, QByteArray::fromHex(QByteArray::number(i / 4096, 16).rightJustified(4, '0')));
            const QByteArray bytes = Bytes(16, i);
            lines << Record(0, (i * 16) & 0xFFFF, bytes);
            all += bytes;
        }
        lines << End;
        QTest::newRow("400 KiB in 16-byte records") << Join(lines) << all;
    }
}

void tst_download_hex::acceptedFiles()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, image);
    const ProgramFile file = ParseProgramText(text);
    QCOMPARE(file.fault, ProgramFile::Fault::None);
    QByteArray memory;
    for (const ProgramBlock &block : AssembleBlocks(file.records)) {
        // Each block must start where the previous one ended, so the blocks tile memory from 0
        // with no gap. Anything past the image must be FF fill.
        QCOMPARE(qsizetype(block.address), memory.size());
        memory += QByteArray::fromHex(block.text);
    }
    QCOMPARE(memory.left(image.size()), image);
    QCOMPARE(memory.mid(image.size()), QByteArray(memory.size() - image.size(), char(0xFF)));
}

void tst_download_hex::fileTooLarge()
{
    // Bounded by its size, and told as such (not as a missing file).
    QByteArray text = Join({Record(0, 0, Bytes(16, 1))});
    // Newlines pad the text to exactly one byte over MaximumFileBytes. Removing one byte brings it
    // to the maximum, which must be accepted.
    text += QByteArray(ProgramFile::MaximumFileBytes + 1 - text.size(), '\n');
    const ProgramFile file = ParseProgramText(text);
    QCOMPARE(file.fault, ProgramFile::Fault::TooLarge);
    QCOMPARE(ProgramFileFaultText(file), QStringLiteral("input file larger than 16 MiB"));
    text.chop(1);
    QVERIFY(ParseProgramText(text).ok());
}

// The version is four hex digits right after 'V'. A leading STX or ACK is allowed and lower case
// is accepted. Three digits, a sign or a blank give -1, so "1V0520" reads as 0x520.
void tst_download_hex::loaderVersion_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("version");

    QTest::newRow("framed reply") << QByteArray("\x02" "1V0520\x03" "x") << 0x520;
    QTest::newRow("after an acknowledge") << QByteArray("\x06\x02" "1V05FF\x03" "x") << 0x5FF;
    QTest::newRow("lower-case digits") << QByteArray("V05ff") << 0x5FF;
    QTest::newRow("a sign is no version") << QByteArray("\x02" "1V-123\x03") << -1;
    QTest::newRow("a blank is no version") << QByteArray("\x02" "1V 5FF\x03") << -1;
    QTest::newRow("three digits") << QByteArray("V520") << -1;
    QTest::newRow("no V") << QByteArray("\x02" "10520\x03") << -1;
    QTest::newRow("nothing") << QByteArray() << -1;
}

void tst_download_hex::loaderVersion()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, version);
    QCOMPARE(ProgramDownload::ParseLoaderVersion(reply), version);
}

void tst_download_hex::blockReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("accepted");

    // A reply is STX, "1R", the block field, the block's data as 256 upper-case hex characters,
    // and one closing character. That last character is either the XOR of every character before
    // it or ETX. The one-short row cuts the full reply to 263 characters.
    const QByteArray data = Bytes(128, 9).toHex().toUpper();
    const QByteArray head = QByteArray("\x02" "1R") + HexField(64);
    char bcc = 0;
    for (char c : head + data)
        bcc = char(bcc ^ c);
    const QByteArray withBcc = head + data + bcc;
    const QByteArray withEtx = head + data + '\x03';
    QByteArray wrongEnd = withBcc;
    // Z or Y is chosen to differ from the correct check character. Neither is ETX, so the end is
    // always wrong.
    wrongEnd[wrongEnd.size() - 1] = char(bcc == 'Z' ? 'Y' : 'Z');

    QTest::newRow("check character") << withBcc << true;
    QTest::newRow("ETX at the end") << withEtx << true;
    QTest::newRow("neither") << wrongEnd << false;
    QTest::newRow("one short") << withEtx.left(263) << false;
    QTest::newRow("one long") << QByteArray(withEtx + '\x03') << false;
    QTest::newRow("no STX") << QByteArray("\x01" + withEtx.mid(1)) << false;
    // The reply names block 65 while block 64 was requested, so its data must not be accepted.
    QTest::newRow("another block") << QByteArray(QByteArray("\x02" "1R") + HexField(65) + data + '\x03') << false;
}

void tst_download_hex::blockReplies()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, accepted);
    // An accepted reply yields its data hex. A refused one yields an empty array.
    QCOMPARE(ProgramDownload::BlockReplyData(reply, 64), accepted ? Bytes(128, 9).toHex().toUpper() : QByteArray());
}

QTEST_GUILESS_MAIN(tst_download_hex)
#include "tst_download_hex.moc"
