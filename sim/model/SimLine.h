#pragma once

#include "DriveModel.h"
#include "SimConfig.h"
#include "SimReplay.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QQueue>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The RS-485 line with one or more simulated axes. Takes the tool's bytes with
// the time they were sent, assembles frames (STX .. ETX BCC), hands each valid
// frame to the axis it names and queues the reply bytes, each with the time it
// has fully arrived at the tool. Frames with a bad BCC or for an axis that is
// not on the line get no answer.
//
// Time is the caller's, in microseconds, and never goes back. Work happens
// lazily: advanceTo(t) processes everything due up to t.
class SimLine
{
public:
    // 9600 baud, 10 bits a byte: 1041.67 µs.
    static constexpr qint64 ByteTimeNumeratorUs = 3125; // byte time = 3125/3 µs
    static constexpr qint64 ByteTimeDenominator = 3;
    // Time of k bytes back to back on the line, rounded up to the microsecond.
    static qint64 bytesTimeUs(qint64 k) { return (k * ByteTimeNumeratorUs + ByteTimeDenominator - 1) / ByteTimeDenominator; }

    enum class FaultKind {
        Drop,    // the next N replies are lost
        Corrupt, // the next N replies have one byte changed (their check fails)
        Delay,   // every reply leaves D ms late (0 ends it)
        Garbage, // the next N replies are replaced by noise of the same length
        Silent,  // 1: the axes neither act on requests nor answer; 0: back to normal
        Vanish,  // the line is gone for T ms (a port whose device disappeared)
        // Faults of the drives' program loader (SimLoader), on every axis:
        NoAck,        // the N-th download frame from now is neither programmed nor acknowledged (0 ends it)
        CorruptBlock, // one byte of program block B changes at once
        LoaderSilent, // 1: the loader neither catches "kvKV" nor answers; 0: back to normal
        LoseWrite,    // the next N write requests are lost on their way: the drive never sees them
        LoseAck,      // the drive takes the next N writes, but their acknowledges are lost
        DropRead,     // the next reply to a read of parameter P is lost
    };
    struct Fault
    {
        FaultKind kind;
        qint64 argument = 0;
    };

    explicit SimLine(const QList<int> &axes = {1}, const SimConfig &config = {});
    ~SimLine();
    SimLine(const SimLine &) = delete;
    SimLine &operator=(const SimLine &) = delete;

    // Off: a reply is ready as soon as its request is complete. On: 9600 baud
    // in each direction, byte after byte.
    void setPaced(bool paced) { paced_ = paced; }
    bool paced() const { return paced_; }
    // On (paced lines only): one pair of wires for both directions (RS-485 two-wire).
    // A request byte on the line while a reply byte is on it collides with it: the
    // request is lost, the reply garbled so that its check character fails.
    void setHalfDuplex(bool on) { halfDuplex_ = on; }
    bool halfDuplex() const { return halfDuplex_; }
    // Request bytes that collided with reply bytes so far.
    int collisions() const { return collisions_; }
    // The drive's turnaround: each reply starts this long after its request is complete,
    // drawn anew for every reply between min and max (µs). A two-wire line's drive must
    // wait at least until the request is off the wires before it answers.
    void setTurnaround(qint64 minUs, qint64 maxUs);
    qint64 turnaroundMinUs() const { return turnaroundMinUs_; }
    qint64 turnaroundMaxUs() const { return turnaroundMaxUs_; }
    // "10" or "8-15" (ms, 0 to 1000) as microseconds; nothing, with why in error, when malformed.
    static std::optional<std::pair<qint64, qint64>> parseTurnaround(const QString &text, QString *error = nullptr);
    // On: every byte the tool sends comes back to it as it leaves the wires, as a
    // two-wire adapter whose receiver hears its own transmitter returns it.
    void setEcho(bool on) { echo_ = on; }
    bool echo() const { return echo_; }

    QList<int> axisNumbers() const;
    // nullptr when the axis is not on the line.
    DriveModel *axis(int number);
    const DriveModel *axis(int number) const;
    // Adds (or replaces) an axis, for models derived from DriveModel.
    void addAxis(std::unique_ptr<DriveModel> model);

    // Requests a replay holds are answered with its recorded replies (the model still
    // sees them); the others by the model, or not at all when strict. Null: no replay.
    void setReplay(SimReplay *replay, bool strict) { replay_ = replay; replayStrict_ = strict; }

    // Bytes the tool sent at nowUs. Ignored while the line is gone.
    void receive(const QByteArray &bytes, qint64 nowUs);
    void advanceTo(qint64 nowUs);
    // Time at which the next reply byte is ready; -1 when none is queued.
    qint64 nextOutputTimeUs() const;
    // Earliest time at which advanceTo has anything to do (a request byte
    // arriving, a reply byte ready, an axis event); -1 when nothing is pending.
    qint64 nextEventTimeUs() const;
    // Reply bytes ready at nowUs, in order; they leave the queue.
    QByteArray takeOutput(qint64 nowUs);

    void injectFault(FaultKind kind, qint64 argument, qint64 nowUs);
    void injectFault(const Fault &fault, qint64 nowUs) { injectFault(fault.kind, fault.argument, nowUs); }
    // Ends every fault except a running vanish (and a block already corrupted).
    void clearFaults();
    // Parses "drop=3", "drop 3", "silent", "silent off", "delay=100", "vanish=1500",
    // "noack", "noack=2", "corrupt-block=64", "loader-silent", "loader-silent off", ...
    static std::optional<Fault> parseFault(const QString &text, QString *error = nullptr);
    static QString faultName(FaultKind kind);

    // False while the line has vanished.
    bool present(qint64 nowUs) const { return nowUs >= vanishedUntilUs_; }
    qint64 vanishedUntilUs() const { return vanishedUntilUs_; }
    // Counts vanishes: a port opened before a vanish stays dead after it.
    int generation() const { return generation_; }

    // A write request that reached an axis over the line.
    struct LineWrite
    {
        int axis;
        int number;
        qint16 value;
    };
    // Every write request that reached an axis, in order (not those lost or ignored while silent).
    const QList<LineWrite> &writes() const { return writes_; }

    int pendingDrops() const { return dropCount_; }
    qint64 replyDelayUs() const { return delayUs_; }
    bool silent() const { return silent_; }

private:
    struct TimedByte
    {
        char byte;
        qint64 timeUs;
        quint32 reply = 0; // which reply an outbound byte belongs to; 0 for an echo
    };
    // Byte timing of one direction of the paced line.
    struct Channel
    {
        qint64 anchorUs = 0;
        qint64 count = 0;
        qint64 busyUntilUs = 0;
        qint64 place(qint64 startUs);
    };

    void processByte(char byte, qint64 timeUs);
    // True when a request byte that ends at timeUs met reply bytes (now garbled).
    bool collide(qint64 timeUs);
    void dispatch(const QByteArray &frame, qint64 timeUs);
    void queueReply(QByteArray reply, qint64 completeUs);
    // Puts one byte into the outbound queue at its time, after the bytes due before it.
    void queueEcho(char byte, qint64 timeUs);
    qint64 nextTurnaroundUs();
    void advanceAxes(qint64 nowUs);

    std::vector<std::unique_ptr<DriveModel>> axes_;
    bool paced_ = false;
    bool halfDuplex_ = false;
    bool echo_ = false;
    qint64 turnaroundMinUs_ = 0;
    qint64 turnaroundMaxUs_ = 0;
    quint32 turnaroundNoise_ = 0x2545F491u;
    int collisions_ = 0;
    quint32 replyCount_ = 0;
    qint64 nowUs_ = 0;

    QQueue<TimedByte> inbound_;
    QQueue<TimedByte> outbound_;
    Channel inChannel_;
    Channel outChannel_;
    qint64 lastOutputUs_ = 0;

    QByteArray frame_; // frame being assembled, from its STX
    bool awaitingBcc_ = false;

    int dropCount_ = 0;
    int loseWriteCount_ = 0;
    int loseAckCount_ = 0;
    int dropReadParameter_ = -1;
    QList<LineWrite> writes_;
    int corruptCount_ = 0;
    int garbageCount_ = 0;
    qint64 delayUs_ = 0;
    bool silent_ = false;
    qint64 vanishedUntilUs_ = 0;
    int generation_ = 0;
    quint32 noise_ = 0x1234567u;
    SimReplay *replay_ = nullptr;
    bool replayStrict_ = false;
    // Half-duplex: exclusive-or of each reply's bytes as sent, and of those already taken.
    QHash<quint32, quint8> replyOriginalSum_;
    QHash<quint32, quint8> replyTakenSum_;
};
