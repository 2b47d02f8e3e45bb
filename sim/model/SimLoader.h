#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <algorithm>
#include <optional>

class DriveModel;

// The drive's program loader (the "monitor"), as the download window talks to it.
//
// Entering: after "CH" the control unit restarts (DriveModel::restart, a silence
// of SimConfig::restartSilenceUs). The loader wakes BootDelayUs into that
// silence and, until the silence ends, answers "kvKV" with ACK and keeps the
// drive in the loader. A "kvKV" before it wakes, or after the program started,
// gets no answer.
//
// In the loader (parameters are not answered there):
//   "kvKV"            ACK again (the tool may still have one on its way)
//   "V"               STX axis "V" four hex digits of the loader version ETX BCC
//                     (parameter 72 of the program, SimConfig::monitorVersion)
//   "R" + 4 hex       block read, the same 264-byte reply as the running program
//   "F" + 4 hex + 256 hex
//                     download frame: 128 bytes programmed at (4 hex) × 16, then
//                     ACK; the first frame after entering first erases the whole
//                     program memory to FF (EraseUs), later frames take FrameUs.
//                     The hardware word of block 127 survives the erase (it
//                     belongs to the loader's own identity) unless
//                     setKeepHardwareWord(false); a frame that covers it writes it
//                     like any byte.
//   "CH"              leaves the loader: the drive restarts into its program
//   anything else     no answer ("W " included)
//
// Faults: refuse the acknowledge of the n-th download frame from now (that
// frame is not programmed either); answer nothing at all (the loader neither
// catches "kvKV" nor answers inside; "CH" still restarts the drive).
class SimLoader
{
public:
    static constexpr qint64 BootDelayUs = 150'000;
    static constexpr qint64 EraseUs = 2'000'000;
    static constexpr qint64 FrameUs = 5'000;
    static constexpr int FrameDataCharacters = 256;

    struct Reply
    {
        QByteArray bytes;     // empty: no answer
        qint64 delayUs = 0;   // the reply leaves this long after the request
    };

    // The loader's part of a request (the frame body after the axis
    // character); nullopt when the running program handles it instead.
    std::optional<Reply> handle(DriveModel &drive, const QByteArray &request, qint64 nowUs);

    bool active() const { return active_; }
    // Back to the running program's view (a restart); faults stay.
    void leave() { active_ = false; }
    // Puts the drive in its loader at once (tests that skip the restart).
    void enter();

    // Download frames programmed since the loader was entered.
    int framesProgrammed() const { return framesProgrammed_; }
    bool erased() const { return erased_; }

    void setKeepHardwareWord(bool keep) { keepHardwareWord_ = keep; }
    // How long the erase before the first frame takes (a larger memory takes longer).
    void setEraseUs(qint64 us) { eraseUs_ = us; }

    // Faults.
    // The n-th download frame from now (1: the next) is neither programmed
    // nor acknowledged; 0 ends the fault.
    void refuseAck(int n) { refuseIn_ = std::max(n, 0); }
    int pendingRefusal() const { return refuseIn_; }
    void setSilent(bool silent) { silent_ = silent; }
    bool silent() const { return silent_; }
    void clearFaults() { refuseIn_ = 0; silent_ = false; }

    // Changes one byte of a program block (byte 64, lowest bit flipped) as a
    // memory fault would; false when the block lies outside the memory.
    static bool corruptBlock(DriveModel &drive, int block);

    // The version reply of "V" for a loader version.
    static QByteArray versionReply(char axisChar, int version);

private:
    Reply download(DriveModel &drive, const QByteArray &request);

    bool active_ = false;
    bool erased_ = false;
    bool keepHardwareWord_ = true;
    qint64 eraseUs_ = EraseUs;
    int framesProgrammed_ = 0;
    int refuseIn_ = 0;
    bool silent_ = false;
};
