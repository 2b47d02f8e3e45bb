/*
 * Answers the loader's requests for one drive. `handle` first decides whether the loader owns a
 * request at all, taking "kvKV" only inside the restart window, then routes the body by its first
 * character. `download` erases the memory on the first frame after `enter` and then copies each
 * frame's data in. `corruptBlock` flips one bit of a block's memory.
 */
#include "SimLoader.h"

#include "DriveModel.h"
#include "SimFrames.h"

namespace {

// The caller must make sure `from + count` lies within `bytes`; `download` checks only after
// `handle` has matched the request length.
bool allHex(const QByteArray &bytes, qsizetype from, qsizetype count)
{
    for (qsizetype i = from; i < from + count; ++i)
        if (SimFrames::hexDigit(bytes.at(i)) < 0)
            return false;
    return true;
}

QByteArray ack() { return QByteArray(1, SimFrames::Ack); }

} // namespace

// Clearing `erased_` makes the next download frame erase the memory again.
void SimLoader::enter()
{
    active_ = true;
    erased_ = false;
    framesProgrammed_ = 0;
}

QByteArray SimLoader::versionReply(char axisChar, int version)
{
    QByteArray body;
    body.append(axisChar).append('V').append(SimFrames::hex4(version));
    return SimFrames::frame(body);
}

std::optional<SimLoader::Reply> SimLoader::handle(DriveModel &drive, const QByteArray &request, qint64 nowUs)
{
    if (!active_) {
        // Only the restart window is the loader's: it wakes a little after the
        // restart began and listens until the program starts.
        if (request != "kvKV" || drive.responsive(nowUs))
            return std::nullopt;
        // For example, a silence of 500000 µs ending at 1000000 began at 500000, so "kvKV" is
        // caught from 650000 on.
        const qint64 restartBegan = drive.restartEndUs() - drive.config().restartSilenceUs;
        // An empty Reply, unlike nullopt, keeps the request away from the running program.
        if (silent_ || nowUs < restartBegan + BootDelayUs)
            return Reply{};
        enter();
        return Reply{ack()};
    }

    // Checked before `silent_`, so a silent loader still restarts the drive.
    if (request == "CH") {
        leave();
        drive.restart(nowUs);
        return Reply{};
    }
    if (silent_)
        return Reply{};
    if (request == "kvKV")
        return Reply{ack()};
    if (request == "V")
        return Reply{versionReply(char(drive.axisNumber() + 48), drive.config().monitorVersion)};
    if (request.size() == 5 && request.at(0) == 'R') {
        const int block = SimFrames::parseHex4(request, 1);
        return block < 0 ? Reply{} : Reply{drive.blockReply(block)};
    }
    if (request.size() == 5 + FrameDataCharacters && request.at(0) == 'F')
        return download(drive, request);
    return Reply{};
}

SimLoader::Reply SimLoader::download(DriveModel &drive, const QByteArray &request)
{
    const int paragraph = SimFrames::parseHex4(request, 1);
    if (paragraph < 0 || !allHex(request, 5, FrameDataCharacters))
        return {};
    const qint64 address = qint64(paragraph) * 16;
    QByteArray &memory = drive.programMemory();
    if (address + DriveModel::BlockBytes > memory.size())
        return {}; // beyond the memory: the loader cannot program it
    // Only frames that passed the checks above count down. With refuseAck(2), the next frame is
    // programmed and the one after it is refused, which ends the fault.
    if (refuseIn_ > 0 && --refuseIn_ == 0)
        return {};

    qint64 delay = FrameUs;
    if (!erased_) {
        // The first frame erases the whole memory; the board's identity stays.
        const qint64 hw = DriveModel::HardwareWordAddress;
        const bool keep = keepHardwareWord_ && hw + 2 <= memory.size();
        const char saved[2] = {keep ? memory.at(hw) : char(0xFF), keep ? memory.at(hw + 1) : char(0xFF)};
        memory.fill(char(0xFF));
        if (keep) {
            memory[hw] = saved[0];
            memory[hw + 1] = saved[1];
        }
        erased_ = true;
        // Only the first frame's acknowledge is delayed by the erase time.
        delay += eraseUs_;
    }
    const QByteArray data = QByteArray::fromHex(request.mid(5, FrameDataCharacters));
    std::copy(data.begin(), data.end(), memory.begin() + address);
    ++framesProgrammed_;
    return {ack(), delay};
}

bool SimLoader::corruptBlock(DriveModel &drive, int block)
{
    QByteArray &memory = drive.programMemory();
    const qint64 at = qint64(block) * DriveModel::BlockBytes + 64;
    if (block < 0 || at >= memory.size())
        return false;
    memory[at] = char(memory.at(at) ^ 0x01);
    return true;
}
