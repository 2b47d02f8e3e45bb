// Program files: the whole-file check of Intel HEX records before anything goes to
// the drive, and the 128-byte blocks the records fill.
#include "download/ProgramBlocks.h"
#include "download/ProgramFile.h"

#include <QTemporaryDir>
#include <QTest>

namespace
{
// One record line with its checksum, as the HEX tools write it.
QByteArray Record(int type, int address, const QByteArray &data)
{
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
    return ':' + bytes.toHex().toUpper();
}

QByteArray Bytes(int count, int seed)
{
    QByteArray b(count, 0);
    for (int i = 0; i < count; ++i)
        b[i] = char((seed * 29 + i * 7) & 0xFF);
    return b;
}

const QByteArray End = ":00000001FF";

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

QByteArray Ff(int n)
{
    return QByteArray(n, char(0xFF));
}
} // namespace

using Blocks = QMap<quint32, QByteArray>;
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
};

void tst_download_hex::assembly_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Blocks>("blocks");

    {
        // Sixteen-byte records from 0: eight records a block, block k at 128 k.
        QList<QByteArray> lines;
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
        QTest::newRow("gap in mid-block") << Join({Record(0, 0, a), Record(0, 0x40, b), End})
                                          << Blocks{{0, a + Ff(48) + b + Ff(48)}};
    }
    {
        // After a gap into another block: the first closed with FF, the next starts
        // with FF up to the record's place in it.
        const QByteArray a = Bytes(16, 3), b = Bytes(16, 4);
        QTest::newRow("gap into another block") << Join({Record(0, 0, a), Record(0, 0x1A0, b), End})
                                                << Blocks{{0, a + Ff(112)}, {0x180, Ff(32) + b + Ff(80)}};
    }
    {
        // A 24-byte record across a boundary: the bytes after it start the next block.
        const QByteArray a = Bytes(24, 5);
        QTest::newRow("24-byte record across a boundary") << Join({Record(0, 0x70, a), End})
                                                          << Blocks{{0, Ff(0x70) + a.left(16)}, {128, a.mid(16) + Ff(120)}};
    }
    {
        const QByteArray a = Bytes(16, 6), b = Bytes(16, 7);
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
        QTest::newRow("type 02 with segment 0 dropped")
            << Join({Record(2, 0, QByteArray(2, 0)), Record(0, 0x80, a), End}) << Blocks{{0x80, a + Ff(112)}};
    }
    {
        // Records in any order land where their addresses say.
        const QByteArray a = Bytes(16, 10), b = Bytes(16, 11);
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
    QCOMPARE(blocks[0].text.count('F'), 1 + 246); // the F of EF and 123 bytes FF
}

void tst_download_hex::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<ProgramFile::Fault>("fault");
    QTest::addColumn<int>("line");

    using F = ProgramFile::Fault;
    const QByteArray good = Record(0, 0, Bytes(16, 1));
    QByteArray badSum = Record(0, 0x10, Bytes(16, 2));
    badSum[badSum.size() - 1] = badSum.at(badSum.size() - 1) == '0' ? '1' : '0';
    QByteArray lowerSum = Record(0, 0x10, QByteArray::fromHex("0000000000000000000000000000000A"));
    lowerSum = lowerSum.left(lowerSum.size() - 2) + lowerSum.right(2).toLower();

    QTest::newRow("empty file") << QByteArray() << F::NotFound << 0;
    QTest::newRow("bad first line") << Join({"garbage", good, End}) << F::BadFirstLine << 1;
    QTest::newRow("wrong checksum on line 3, after good lines") << Join({good, good, badSum, End}) << F::Checksum << 3;
    QTest::newRow("lower-case checksum") << Join({good, lowerSum, End}) << F::Checksum << 2;
    QTest::newRow("odd length") << Join({good, Record(0, 0x10, Bytes(4, 3)) + "0", End}) << F::BadRecord << 2;
    QTest::newRow("count does not match the length")
        << Join({good, ":02001000AABBCCDD" + QByteArray("00"), End}) << F::BadRecord << 2;
    QTest::newRow("non-hex character") << Join({good, Record(0, 0x10, Bytes(4, 3)).replace(9, 1, "G"), End})
                                       << F::BadRecord << 2;
    QTest::newRow("line without colon") << Join({good, Record(0, 0x10, Bytes(4, 3)).mid(1), End}) << F::BadRecord << 2;
    QTest::newRow("too short") << Join({good, ":0000", End}) << F::BadRecord << 2;
    QTest::newRow("unknown type 06") << Join({good, Record(6, 0, Bytes(2, 1)), End}) << F::UnknownType << 2;
    QTest::newRow("type 04 with three bytes") << Join({good, Record(4, 0, Bytes(3, 1)), End}) << F::BadRecord << 2;
    QTest::newRow("type 02 with a segment") << Join({good, Record(2, 0, QByteArray::fromHex("1000")), End})
                                            << F::SegmentAddress << 2;
    QTest::newRow("beyond 512 KiB") << Join({good, Record(4, 0, QByteArray::fromHex("0008")), good, End})
                                    << F::AddressRange << 3;
    QTest::newRow("last byte beyond 512 KiB")
        << Join({Record(4, 0, QByteArray::fromHex("0007")), Record(0, 0xFFF8, Bytes(16, 1)), End}) << F::AddressRange << 2;
    QTest::newRow("no data records") << Join({Record(4, 0, QByteArray::fromHex("0000")), End}) << F::NoData << 0;
    QTest::newRow("only an end mark") << Join({End}) << F::NoData << 0;
    QTest::newRow("line longer than any record") << Join({good, ":" + QByteArray(600, '0'), End}) << F::BadRecord << 2;
    {
        QList<QByteArray> many;
        for (int i = 0; i <= ProgramFile::MaximumRecords; ++i)
            many << Record(0, (i * 16) & 0xFFFF, Bytes(16, i));
        QTest::newRow("more than 20000 records") << Join(many) << F::NotFound << ProgramFile::MaximumRecords + 1;
    }
}

void tst_download_hex::refusedFiles()
{
    QFETCH(QByteArray, text);
    QFETCH(ProgramFile::Fault, fault);
    QFETCH(int, line);

    const ProgramFile file = ParseProgramText(text);
    QCOMPARE(file.fault, fault);
    QCOMPARE(file.line, line);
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
    QTest::newRow("the last record at 2000 counts")
        << Join({Record(0, 0x2000, QByteArray::fromHex("0000000000123000")), Record(0, 0x2000, stamp), End}) << 0x0BD6;
    QTest::newRow("no record at 2000") << Join({Record(0, 0x2010, stamp), End}) << -1;
    QTest::newRow("a zero stamp is none") << Join({Record(0, 0x2000, QByteArray(9, 0)), End}) << -1;
}

void tst_download_hex::versionStamp()
{
    QFETCH(QByteArray, text);
    QFETCH(int, version);
    const ProgramFile file = ParseProgramText(text);
    QVERIFY(file.ok());
    QCOMPARE(file.firmwareVersion.value_or(-1), version);
}

void tst_download_hex::versionFromFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("version");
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
    QCOMPARE(ReadProgramFile(dir.path()).fault, ProgramFile::Fault::NotFound);
    QFile file(dir.filePath("p.hex"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(Join({Record(0, 0x100, Bytes(8, 1)), End}));
    file.close();
    const ProgramFile read = ReadProgramFile(file.fileName());
    QVERIFY(read.ok());
    QCOMPARE(read.records.size(), 1);
    QCOMPARE(read.records[0].line, 1);
    QCOMPARE(read.records[0].address, 0x100u);
}

QTEST_GUILESS_MAIN(tst_download_hex)
#include "tst_download_hex.moc"
