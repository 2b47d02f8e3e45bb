#include "download/ProgramBlocks.h"

#include <map>

QVector<ProgramBlock> AssembleBlocks(const QVector<HexRecord> &records)
{
    // The memory image by block: every record lands where its address says,
    // whatever the order of the records, and untouched bytes stay FF.
    std::map<quint32, QByteArray> image;
    quint32 upper = 0;
    for (const HexRecord &record : records) {
        if (record.type == 4 && record.data.size() == 2) {
            upper = quint32(quint8(record.data[0]) * 256 + quint8(record.data[1])) << 16;
            continue;
        }
        if (record.type != 0)
            continue;
        for (qsizetype k = 0; k < record.data.size(); ++k) {
            const quint32 address = upper + record.address + quint32(k);
            QByteArray &block = image[address - address % ProgramBlock::Bytes];
            if (block.isEmpty())
                block = QByteArray(ProgramBlock::Bytes, char(0xFF));
            block[address % ProgramBlock::Bytes] = record.data[k];
        }
    }
    QVector<ProgramBlock> blocks;
    blocks.reserve(qsizetype(image.size()));
    for (const auto &[address, bytes] : image)
        blocks.append({address, bytes.toHex().toUpper()});
    return blocks;
}
