// Any bytes from the drive's program loader: its version reply gives a 16-bit
// version or none, and a transfer or comparison succeeds only when every block reply
// is the file's block exactly and every download frame was acknowledged.
//
// Input: a mode byte (bit 0 transfer, bit 1 no compatibility checks, bit 2 a 6000
// series drive), a length n (low 4 bits) and n bytes answering the version request,
// then the replies in turn: 264 characters for each block read, one for each
// download frame.
#include "FuzzFolder.h"
#include "ScriptedPersonService.h"
#include "ScriptedTransport.h"
#include "app/AppState.h"
#include "download/ProgramDownload.h"
#include "link/DriveLink.h"
#include "link/FrameCodec.h"

#include <QFile>

#include <cstdlib>

namespace
{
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
    return ':' + bytes.toHex().toUpper() + "\r\n";
}

// A small program: a block at 0, the version stamp block at 0x2000 and one beyond 64 KB.
QString ProgramPath()
{
    static const QDir folder(FuzzFolder());
    const QString path = folder.filePath(QStringLiteral("V3010.HEX"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(Record(0, 0x0000, QByteArray::fromHex("0123456789ABCDEF0011223344556677")));
        file.write(Record(0, 0x2000, QByteArray::fromHex("000000003010FFFF0102030405060708")));
        file.write(Record(4, 0x0000, QByteArray::fromHex("0001")));
        file.write(Record(0, 0x0080, QByteArray::fromHex("55AA55AA")));
        file.write(":00000001FF\r\n");
    }
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = ProgramPath();
    static const QVector<ProgramBlock> blocks = AssembleBlocks(ReadProgramFile(path).records);
    if (size < 2)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const int mode = quint8(input[0]);
    const qsizetype versionLength = qMin<qsizetype>(quint8(input[1]) & 0x0F, input.size() - 2);
    const QByteArray versionReply = input.mid(2, versionLength);
    qsizetype next = 2 + versionLength;

    AppState state;
    state.session.PortUsable = true;
    state.session.DriveOnline = true;
    state.session.AxisNumber = 1;
    state.session.FirmwareVersion = (mode & 4) ? 6500 : 3010;
    ScriptedTransport transport;
    transport.opened = true;
    ScriptedPersonService person;
    DriveLink link(LinkStateOf(state), transport, person);

    QList<QByteArray> blockReplies;
    QList<QByteArray> acknowledges;
    transport.onWrite = [&](const QByteArray &frame) {
        if (frame.size() < 4)
            return;
        const char command = frame[2];
        if (command == 'V') {
            transport.arrive(versionReply, 10000);
        } else if (command == 'R' && frame.size() == 9) {
            blockReplies.append(input.mid(next, ProgramDownload::BlockReplyLength));
            next += ProgramDownload::BlockReplyLength;
            transport.arrive(blockReplies.last(), 280000);
        } else if (command == 'F') {
            acknowledges.append(input.mid(next, 1));
            next += 1;
            transport.arrive(acknowledges.last(), 2000);
        }
    };

    ProgramDownload download(link, person);
    // A version is four hexadecimal digits or none (-1); none is asked of a 6000
    // series drive.
    const int version = download.ReadLoaderVersion();
    if (version < -1 || version > 0xFFFF || ((mode & 4) && version != -1))
        std::abort();

    const ProgramDownload::Mode runMode = (mode & 1) ? ProgramDownload::Mode::Transfer : ProgramDownload::Mode::Compare;
    const ProgramDownload::Outcome outcome = download.TransferOrCompare(runMode, path, (mode & 2) != 0);
    if (outcome.kind != ProgramDownload::Outcome::Kind::Success)
        return 0;
    if (outcome.blocks != blocks.size())
        std::abort();
    if (runMode == ProgramDownload::Mode::Compare) {
        if (blockReplies.size() != blocks.size())
            std::abort();
        for (qsizetype i = 0; i < blocks.size(); ++i)
            if (blockReplies[i].mid(7, 256) != blocks[i].text)
                std::abort(); // a damaged reply passed for the drive's memory
    } else {
        if (acknowledges.size() != blocks.size())
            std::abort();
        for (const QByteArray &ack : acknowledges)
            if (ack != QByteArray(1, Frame::ACK))
                std::abort(); // a frame counted as programmed without its acknowledge
    }
    return 0;
}
