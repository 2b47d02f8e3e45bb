/*
 * Simulates the serial line joining the tool to its drives. receive() queues each incoming byte
 * with its arrival time, paced by byte times when pacing is on; advanceTo() feeds due bytes to
 * processByte(), which assembles STX…ETX BCC frames. dispatch() checks each frame, routes it by
 * its address byte to a DriveModel and hands the reply to queueReply(), which times it as outbound
 * bytes that takeOutput() releases once due. Injected faults act in dispatch() and queueReply();
 * with half-duplex pacing, a request byte overlapping a reply byte garbles both.
 */
#include "SimLine.h"

#include "SimFrames.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// Longest frame the drive accepts: a download frame carries 256 data characters.
constexpr qsizetype MaxFrameBytes = 600;

} // namespace

// If the channel is idle at startUs a new burst is anchored there, otherwise the byte joins the
// running burst. Each byte completes bytesTimeUs(count) after the anchor, so three bytes placed at
// once finish one, two and three byte times later.
qint64 SimLine::Channel::place(qint64 startUs)
{
    if (startUs >= busyUntilUs) {
        anchorUs = startUs;
        count = 0;
    }
    ++count;
    busyUntilUs = anchorUs + bytesTimeUs(count);
    return busyUntilUs;
}

SimLine::SimLine(const QList<int> &axes, const SimConfig &config)
{
    for (int n : axes) {
        SimConfig c = config;
        // Each axis gets its own serial number: base 24001 gives axis 3 the number 24003.
        c.serialNumber = config.serialNumber + n - 1; // drives on one line differ
        addAxis(std::make_unique<DriveModel>(n, c));
    }
}

SimLine::~SimLine() = default;

QList<int> SimLine::axisNumbers() const
{
    QList<int> numbers;
    for (const auto &a : axes_)
        numbers.append(a->axisNumber());
    return numbers;
}

DriveModel *SimLine::axis(int number)
{
    for (const auto &a : axes_)
        if (a->axisNumber() == number)
            return a.get();
    return nullptr;
}

const DriveModel *SimLine::axis(int number) const
{
    return const_cast<SimLine *>(this)->axis(number);
}

// A model whose number is already on the line replaces the old one; a new number is appended and
// the list re-sorted, so axes_ stays in ascending axis order.
void SimLine::addAxis(std::unique_ptr<DriveModel> model)
{
    for (auto &a : axes_) {
        if (a->axisNumber() == model->axisNumber()) {
            a = std::move(model);
            return;
        }
    }
    axes_.push_back(std::move(model));
    std::sort(axes_.begin(), axes_.end(),
              [](const auto &x, const auto &y) { return x->axisNumber() < y->axisNumber(); });
}

void SimLine::receive(const QByteArray &bytes, qint64 nowUs)
{
    advanceTo(nowUs);
    // While the device has vanished, incoming bytes are lost.
    if (!present(nowUs_))
        return;
    for (char b : bytes)
        inbound_.enqueue({b, paced_ ? inChannel_.place(nowUs_) : nowUs_});
    advanceTo(nowUs_);
}

void SimLine::advanceTo(qint64 nowUs)
{
    // Time never runs backwards: an earlier nowUs is treated as the current time.
    nowUs = std::max(nowUs, nowUs_);
    // Inbound bytes are handled in arrival order at their own times before the axes move on to
    // nowUs, so a request reaches its drive when its last byte arrives.
    while (!inbound_.isEmpty() && inbound_.head().timeUs <= nowUs) {
        const TimedByte b = inbound_.dequeue();
        processByte(b.byte, b.timeUs);
    }
    advanceAxes(nowUs);
    nowUs_ = nowUs;
}

void SimLine::advanceAxes(qint64 nowUs)
{
    for (auto &a : axes_)
        a->advanceTo(nowUs);
}

// Returns true when a reply byte is on the wire during the request byte completing at timeUs,
// garbling each such byte. With a byte time of 1000 µs and timeUs 5000, a reply byte due at 5500
// overlaps, one due at 4000 has finished, and one due at 6000 starts at 5000 and ends the scan,
// outbound_ being in time order.
bool SimLine::collide(qint64 timeUs)
{
    const qint64 byteUs = bytesTimeUs(1);
    // Each byte occupies the line for one byte time before the time it is complete.
    QList<quint32> garbled;
    for (TimedByte &b : outbound_) {
        if (b.timeUs - byteUs >= timeUs)
            break;
        // An echo is the request byte itself, not a second sender.
        if (b.timeUs <= timeUs - byteUs || b.reply == 0)
            continue;
        noise_ = noise_ * 1103515245u + 12345u;
        // OR-ing 0x01 makes the mask non-zero, so every overlapping byte really changes.
        b.byte = char(b.byte ^ (char(noise_ >> 16) | 0x01));
        if (!garbled.contains(b.reply))
            garbled.append(b.reply);
    }
    if (garbled.isEmpty())
        return false;
    // However the bytes were garbled, the reply's check must fail: its bytes must no
    // longer add up (exclusive-or) to zero. Its last byte is still on its way.
    for (quint32 reply : std::as_const(garbled)) {
        // The reply's check is the XOR of its bytes still queued and those the tool already took
        // (replyTakenSum_); if that equals the XOR it had when queued, the garbling cancelled out
        // and one more bit is flipped.
        quint8 sum = 0;
        TimedByte *lastByte = nullptr;
        for (TimedByte &b : outbound_) {
            if (b.reply == reply) {
                sum ^= quint8(b.byte);
                lastByte = &b;
            }
        }
        sum ^= replyTakenSum_.value(reply);
        if (sum == replyOriginalSum_.value(reply) && lastByte)
            lastByte->byte = char(lastByte->byte ^ 0x01);
    }
    ++collisions_;
    return true;
}

void SimLine::processByte(char byte, qint64 timeUs)
{
    if (halfDuplex_ && paced_ && collide(timeUs)) {
        // The request byte is lost in the collision, and with it the frame it belonged to;
        // an adapter that echoes hears the garble.
        if (echo_)
            queueEcho(char(byte ^ 0x55), timeUs);
        frame_.clear();
        awaitingBcc_ = false;
        return;
    }
    if (echo_)
        queueEcho(byte, timeUs);
    if (frame_.isEmpty()) {
        if (byte == SimFrames::Stx)
            frame_.append(byte);
        return;
    }
    // The byte after ETX is taken as the BCC whatever its value, completing the frame.
    if (awaitingBcc_) {
        frame_.append(byte);
        const QByteArray complete = frame_;
        frame_.clear();
        awaitingBcc_ = false;
        dispatch(complete, timeUs);
        return;
    }
    if (byte == SimFrames::Stx) { // a new frame starts: drop the unfinished one
        frame_ = QByteArray(1, byte);
        return;
    }
    frame_.append(byte);
    // An overlong frame without ETX is thrown away and reception waits for the next STX.
    if (byte == SimFrames::Etx)
        awaitingBcc_ = true;
    else if (frame_.size() > MaxFrameBytes)
        frame_.clear();
}

void SimLine::dispatch(const QByteArray &frame, qint64 timeUs)
{
    // A frame whose BCC does not match gets no reply at all.
    if (SimFrames::bcc(frame.constData(), frame.size() - 1) != quint8(frame.back()))
        return;
    const QByteArray body = frame.mid(1, frame.size() - 3);
    // While silent, valid frames neither reach a model nor get a reply.
    if (body.isEmpty() || silent_)
        return;
    // Replay answers a frame found in the recording with its recorded reply, at the request time
    // without the model's reply delay; strict replay ignores any frame not recorded.
    if (replay_) {
        const std::optional<QByteArray> recorded = replay_->take(frame);
        if (recorded) {
            // The model still sees the request (unless strict), so that what it is
            // asked later and the log never saw follows from what came before.
            if (DriveModel *model = replayStrict_ ? nullptr : axis(quint8(body.at(0)) - 48)) {
                advanceAxes(timeUs);
                model->handleRequest(body.mid(1), timeUs);
            }
            if (!recorded->isEmpty())
                queueReply(*recorded, timeUs);
            return;
        }
        if (replayStrict_)
            return;
    }
    // The address is the first body byte less '0': '1' selects axis 1.
    DriveModel *model = axis(quint8(body.at(0)) - 48);
    if (!model)
        return;
    // A write body is address, 'W', parameter character and four hex digits, seven bytes; a read
    // is address, 'R' and parameter character.
    const bool write = body.size() == 7 && body.at(1) == 'W';
    const bool dropRead = body.size() == 3 && body.at(1) == 'R' && quint8(body.at(2)) - 48 == dropReadParameter_;
    if (write) {
        if (loseWriteCount_ > 0) {
            --loseWriteCount_;
            return;
        }
        // Example: body "1Wb03E8" records axis 1, parameter 'b' − 48 = 50, value 0x03E8 = 1000.
        const int value = SimFrames::parseHex4(body.mid(1), 2);
        if (value >= 0)
            writes_.append({quint8(body.at(0)) - 48, quint8(body.at(2)) - 48, qint16(quint16(value))});
    }
    // Axes are brought to the request time so the model answers from its state at that moment.
    advanceAxes(timeUs);
    const QByteArray reply = model->handleRequest(body.mid(1), timeUs);
    // The model has already taken the write; only its non-empty reply is discarded, and only such
    // a reply uses up the lose-ack count.
    if (write && !reply.isEmpty() && loseAckCount_ > 0) {
        --loseAckCount_;
        return;
    }
    if (dropRead && !reply.isEmpty()) {
        // drop-read acts once: after one reply for that parameter is dropped, it is off.
        dropReadParameter_ = -1;
        return;
    }
    if (!reply.isEmpty())
        queueReply(reply, timeUs + model->replyDelayUs());
}

void SimLine::queueReply(QByteArray reply, qint64 completeUs)
{
    // At most one fault hits a reply, in this order: drop, then garbage, then corrupt; each uses
    // up one of its count.
    if (dropCount_ > 0) {
        --dropCount_;
        return;
    }
    if (garbageCount_ > 0) {
        --garbageCount_;
        for (char &c : reply) {
            noise_ = noise_ * 1103515245u + 12345u;
            c = char(noise_ >> 16);
        }
        // Noise must never pass for an answer: no acknowledge, no valid check.
        if (reply.size() == 1) {
            // A one-byte reply of noise must read neither as ACK nor as 0, so either becomes 0x7F.
            if (reply[0] == SimFrames::Ack || reply[0] == 0)
                reply[0] = char(0x7F);
        } else if (SimFrames::bcc(reply.constData(), reply.size() - 1) == quint8(reply.back())) {
            // If the noise happens to carry a valid BCC, its last byte is altered so the check
            // fails.
            reply.back() = char(reply.back() ^ 0x55);
        }
    } else if (corruptCount_ > 0) {
        --corruptCount_;
        // Flip one bit in the middle: the value changes and the check fails.
        reply[reply.size() / 2] = char(reply[reply.size() / 2] ^ 0x01);
    }

    // The reply starts after the drive's completion time plus the delay fault plus the turnaround
    // drawn for it.
    const qint64 startUs = completeUs + delayUs_ + nextTurnaroundUs();
    const quint32 id = ++replyCount_;
    quint8 sum = 0;
    for (char c : reply) {
        // Unpaced bytes are never timed before earlier output, which keeps outbound_ in order.
        const qint64 t = paced_ ? outChannel_.place(startUs) : std::max(startUs, lastOutputUs_);
        lastOutputUs_ = std::max(lastOutputUs_, t);
        outbound_.enqueue({c, t, id});
        sum ^= quint8(c);
    }
    // The reply's XOR as queued is kept only in half-duplex, where collide() compares against it.
    if (halfDuplex_)
        replyOriginalSum_.insert(id, sum);
}

void SimLine::queueEcho(char byte, qint64 timeUs)
{
    // Scans back from the end to keep outbound_ sorted by time; an echo timed equal to queued
    // bytes goes after them. Reply id 0 marks it as an echo, which collide() and takeOutput() pass
    // over.
    auto at = outbound_.end();
    while (at != outbound_.begin() && std::prev(at)->timeUs > timeUs)
        --at;
    outbound_.insert(at, {byte, timeUs, 0});
}

void SimLine::setTurnaround(qint64 minUs, qint64 maxUs)
{
    // The minimum is clamped to at least 0, the maximum to at least the minimum.
    turnaroundMinUs_ = std::max<qint64>(0, minUs);
    turnaroundMaxUs_ = std::max(turnaroundMinUs_, maxUs);
}

qint64 SimLine::nextTurnaroundUs()
{
    const qint64 span = turnaroundMaxUs_ - turnaroundMinUs_;
    if (span <= 0)
        return turnaroundMinUs_;
    turnaroundNoise_ = turnaroundNoise_ * 1103515245u + 12345u;
    // The draw is inclusive: min 2000 and max 5000 give a value from 2000 to 5000 µs.
    return turnaroundMinUs_ + qint64((turnaroundNoise_ >> 8) % quint32(span + 1));
}

// Accepts "MS" or "MIN-MAX" in ms, 0 to 1000, and returns µs: "5" gives 5000 to 5000, "2-8" gives
// 2000 to 8000; "8-2", "+5" and "-5" are refused.
std::optional<std::pair<qint64, qint64>> SimLine::parseTurnaround(const QString &text, QString *error)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('-'));
    qint64 ms[2] = {0, 0};
    bool good = parts.size() <= 2;
    for (int k = 0; good && k < parts.size(); ++k) {
        bool ok = false;
        const QString part = parts[k].trimmed();
        ms[k] = part.toLongLong(&ok);
        good = ok && !part.startsWith(QLatin1Char('+')) && ms[k] >= 0 && ms[k] <= 1000;
    }
    if (parts.size() == 1)
        ms[1] = ms[0];
    if (!good || ms[1] < ms[0]) {
        if (error)
            *error = QStringLiteral("turnaround takes MS or MIN-MAX, 0 to 1000 ms, not \"%1\"").arg(text.trimmed());
        return std::nullopt;
    }
    return std::make_pair(ms[0] * 1000, ms[1] * 1000);
}

qint64 SimLine::nextOutputTimeUs() const
{
    return outbound_.isEmpty() ? -1 : outbound_.head().timeUs;
}

qint64 SimLine::nextEventTimeUs() const
{
    // The earliest of the next inbound byte, outbound byte, axis event and, while vanished, the
    // return time; -1 when none.
    qint64 next = -1;
    auto consider = [&next](qint64 t) {
        if (t >= 0 && (next < 0 || t < next))
            next = t;
    };
    if (!inbound_.isEmpty())
        consider(inbound_.head().timeUs);
    consider(nextOutputTimeUs());
    for (const auto &a : axes_)
        consider(a->nextEventTimeUs());
    if (!present(nowUs_))
        consider(vanishedUntilUs_);
    return next;
}

// Releases every outbound byte due by now, in time order. In half-duplex each taken reply byte is
// XOR-ed into replyTakenSum_ for collide(); once a reply's last byte is out, both its sums are
// forgotten.
QByteArray SimLine::takeOutput(qint64 nowUs)
{
    advanceTo(nowUs);
    QByteArray out;
    while (!outbound_.isEmpty() && outbound_.head().timeUs <= nowUs_) {
        const TimedByte b = outbound_.dequeue();
        out.append(b.byte);
        if (halfDuplex_ && b.reply != 0) {
            replyTakenSum_[b.reply] ^= quint8(b.byte);
            // A reply wholly delivered can no longer collide.
            const auto sameReply = [&b](const TimedByte &later) { return later.reply == b.reply; };
            if (std::none_of(outbound_.cbegin(), outbound_.cend(), sameReply)) {
                replyTakenSum_.remove(b.reply);
                replyOriginalSum_.remove(b.reply);
            }
        }
    }
    return out;
}

void SimLine::injectFault(FaultKind kind, qint64 argument, qint64 nowUs)
{
    advanceTo(nowUs);
    // Counts are clamped to 0 … 2^30, so a huge argument cannot overflow the int.
    const int count = int(std::clamp<qint64>(argument, 0, 1 << 30));
    switch (kind) {
    case FaultKind::Drop:
        dropCount_ = count;
        break;
    case FaultKind::Corrupt:
        corruptCount_ = count;
        break;
    case FaultKind::Garbage:
        garbageCount_ = count;
        break;
    case FaultKind::Delay:
        delayUs_ = std::max<qint64>(argument, 0) * 1000;
        break;
    case FaultKind::Silent:
        silent_ = argument != 0;
        break;
    case FaultKind::Vanish:
        if (argument <= 0)
            break;
        vanishedUntilUs_ = nowUs_ + argument * 1000;
        ++generation_;
        // Whatever was on its way is lost with the device.
        inbound_.clear();
        outbound_.clear();
        replyOriginalSum_.clear();
        replyTakenSum_.clear();
        frame_.clear();
        awaitingBcc_ = false;
        inChannel_ = {};
        outChannel_ = {};
        lastOutputUs_ = nowUs_;
        break;
    case FaultKind::NoAck:
        for (auto &a : axes_)
            a->loader().refuseAck(count);
        break;
    case FaultKind::CorruptBlock:
        for (auto &a : axes_)
            SimLoader::corruptBlock(*a, count);
        break;
    case FaultKind::LoaderSilent:
        for (auto &a : axes_)
            a->loader().setSilent(argument != 0);
        break;
    case FaultKind::LoseWrite:
        loseWriteCount_ = count;
        break;
    case FaultKind::LoseAck:
        loseAckCount_ = count;
        break;
    case FaultKind::DropRead:
        dropReadParameter_ = count;
        break;
    }
}

void SimLine::clearFaults()
{
    // Vanish, turnaround and echo settings are left as they are.
    dropCount_ = corruptCount_ = garbageCount_ = loseWriteCount_ = loseAckCount_ = 0;
    dropReadParameter_ = -1;
    delayUs_ = 0;
    silent_ = false;
    for (auto &a : axes_)
        a->loader().clearFaults();
}

QString SimLine::faultName(FaultKind kind)
{
    switch (kind) {
    case FaultKind::Drop: return QStringLiteral("drop");
    case FaultKind::Corrupt: return QStringLiteral("corrupt");
    case FaultKind::Delay: return QStringLiteral("delay");
    case FaultKind::Garbage: return QStringLiteral("garbage");
    case FaultKind::Silent: return QStringLiteral("silent");
    case FaultKind::Vanish: return QStringLiteral("vanish");
    case FaultKind::NoAck: return QStringLiteral("noack");
    case FaultKind::CorruptBlock: return QStringLiteral("corrupt-block");
    case FaultKind::LoaderSilent: return QStringLiteral("loader-silent");
    case FaultKind::LoseWrite: return QStringLiteral("lose-write");
    case FaultKind::LoseAck: return QStringLiteral("lose-ack");
    case FaultKind::DropRead: return QStringLiteral("drop-read");
    }
    return {};
}

std::optional<SimLine::Fault> SimLine::parseFault(const QString &text, QString *error)
{
    auto fail = [error](const QString &message) -> std::optional<Fault> {
        if (error)
            *error = message;
        return std::nullopt;
    };

    // '=' or whitespace separates name and argument, so "delay=20" and "delay 20" both parse; the
    // name matches in any case.
    const QStringList parts = text.trimmed().split(QRegularExpression(QStringLiteral("[=\\s]+")),
                                                   Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return fail(QStringLiteral("no fault given"));
    if (parts.size() > 2)
        return fail(QStringLiteral("too many arguments: %1").arg(text.trimmed()));
    const QString name = parts[0].toLower();
    const QString arg = parts.size() > 1 ? parts[1].toLower() : QString();

    static const FaultKind kinds[] = {FaultKind::Drop,    FaultKind::Corrupt,      FaultKind::Delay,
                                      FaultKind::Garbage, FaultKind::Silent,       FaultKind::Vanish,
                                      FaultKind::NoAck,   FaultKind::CorruptBlock, FaultKind::LoaderSilent,
                                      FaultKind::LoseWrite, FaultKind::LoseAck, FaultKind::DropRead};
    std::optional<FaultKind> kind;
    for (FaultKind k : kinds)
        if (faultName(k) == name)
            kind = k;
    if (!kind)
        return fail(QStringLiteral("unknown fault: %1").arg(parts[0]));

    if (*kind == FaultKind::Silent || *kind == FaultKind::LoaderSilent) {
        // A bare silent means on; 1 and 0 stand for on and off.
        if (arg.isEmpty() || arg == QLatin1String("on") || arg == QLatin1String("1"))
            return Fault{*kind, 1};
        if (arg == QLatin1String("off") || arg == QLatin1String("0"))
            return Fault{*kind, 0};
        return fail(QStringLiteral("%1 takes on or off").arg(name));
    }

    const bool timed = *kind == FaultKind::Delay || *kind == FaultKind::Vanish;
    // Without an argument a counted fault means 1; delay, vanish, corrupt-block and drop-read need
    // one.
    if (arg.isEmpty()) {
        if (timed)
            return fail(QStringLiteral("%1 needs a time in ms").arg(name));
        if (*kind == FaultKind::CorruptBlock)
            return fail(QStringLiteral("corrupt-block needs a block number"));
        if (*kind == FaultKind::DropRead)
            return fail(QStringLiteral("drop-read needs a parameter number"));
        return Fault{*kind, 1};
    }
    bool ok = false;
    const qint64 value = arg.toLongLong(&ok);
    // Negative numbers are refused, and so is vanish 0; delay 0 is allowed.
    if (!ok || value < 0 || (*kind == FaultKind::Vanish && value == 0))
        return fail(QStringLiteral("bad argument for %1: %2").arg(name, parts[1]));
    return Fault{*kind, value};
}
