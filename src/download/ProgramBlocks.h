#pragma once

#include "download/ProgramFile.h"

#include <QByteArray>
#include <QVector>

// 128 bytes of program memory as the download frame and the block read carry them.
struct ProgramBlock
{
    static constexpr int Bytes = 128;
    quint32 address = 0; // a multiple of 128
    QByteArray text;     // 256 upper-case hexadecimal characters; FF where the file has nothing
};

// The blocks a checked program file fills, in ascending address order. Type 04 sets
// the upper 16 bits of the addresses that follow; types 03 and 05 (start addresses)
// carry no memory and are left out. A block is made whole before it is sent, so a
// gap inside a block stays FF and no block is sent twice.
QVector<ProgramBlock> AssembleBlocks(const QVector<HexRecord> &records);
