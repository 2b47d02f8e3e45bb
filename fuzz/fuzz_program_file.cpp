// Any program file text: the whole-file check ends with a fault or with records
// whose blocks are whole 128-byte blocks, in ascending order, inside the memory a
// download frame can address.
#include "download/ProgramBlocks.h"
#include "download/ProgramFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ProgramFile file = ParseProgramText(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    ProgramFileFaultText(file);
    if (!file.ok())
        return 0;
    if (file.records.isEmpty())
        std::abort();
    const QVector<ProgramBlock> blocks = AssembleBlocks(file.records);
    if (blocks.isEmpty())
        std::abort(); // a checked file has at least one data byte
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const ProgramBlock &block = blocks[i];
        if (block.address % ProgramBlock::Bytes != 0 || block.address >= ProgramFile::AddressLimit
            || (i > 0 && block.address <= blocks[i - 1].address) || block.text.size() != 2 * ProgramBlock::Bytes)
            std::abort();
        for (char c : block.text)
            if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
                std::abort();
    }
    return 0;
}
