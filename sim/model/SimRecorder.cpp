/*
 * Runs the drive's built-in recorder. start copies the set-up in 41..46 into setup_ and clears the
 * counters; the caller then takes each sample at nextSampleTick() through sample, which stores it
 * in ring_ and in the table from 100 on, and decides when the record is complete. Without a
 * trigger the record ends after recordSamples() samples; with one, the trigger arms once enough
 * samples lie before it, and afterTrigger further samples end it. finish writes 0 to 41 and the
 * oldest sample's place into 45's high byte; recordWords and triggerIndex read the record back
 * oldest first. start never resets slot_, so the eight-channel write position carries on from
 * record to record.
 */
#include "SimRecorder.h"

#include <algorithm>

namespace {

int triggerDirection(qint16 trigger)
{
    // An arithmetic shift keeps the high byte's sign: 0x0100 gives 1 and 0xFF00 (-256) gives -1;
    // crosses treats any positive result as rising and any negative one as falling.
    return int(trigger) >> 8; // -1, 0 or +1 for the words the tool writes
}

} // namespace

void SimRecorder::start(const ParameterTable &table, qint64 nowTick)
{
    setup_ = {};
    // Read as unsigned; a period of 0 leaves running_ false, so nothing is sampled.
    setup_.period = quint16(table[41]);
    for (int i = 0; i < 2; ++i) {
        const quint16 word = quint16(table[size_t(42 + i)]);
        setup_.parameters[i] = word >> 8;
        // The low byte is a signed shift: 0xFE gives -2.
        setup_.shifts[i] = qint8(quint8(word & 0xFF));
    }
    setup_.trigger = table[44];
    // A negative count is taken as 0, so the record would end with the trigger sample.
    setup_.afterTrigger = std::max<int>(table[45], 0);
    setup_.saturation = (quint16(table[46]) & 0x8000) == 0;
    setup_.eightChannel = table[OptionsParameter] == EightChannelOptions;
    // Ten samples in all, so at most nine can follow the trigger sample.
    if (setup_.eightChannel)
        setup_.afterTrigger = std::min(setup_.afterTrigger, EightChannelSamples - 1);

    running_ = setup_.period != 0;
    // The first sample is due one tick after start, whatever the period.
    nextTick_ = nowTick + 1;
    count_ = 0;
    triggerSample_ = -1;
    triggered_ = false;
    previous_ = 0;
    remaining_ = 0;
    // Only the local copy is cleared; the table's 100..179 keep the last record until overwritten.
    ring_.fill(0);
}

qint64 SimRecorder::endTick() const
{
    if (!running_)
        return -1;
    if (triggerDirection(setup_.trigger) == 0)
        return nextTick_ + (recordSamples() - count_ - 1) * qint64(setup_.period);
    if (triggered_)
        return nextTick_ + (remaining_ - 1) * qint64(setup_.period);
    return -1;
}

qint8 SimRecorder::sampleOf(qint16 value, int shift, bool saturation)
{
    // Clamping keeps the 64-bit shift in range; a left shift of 16 already moves any non-zero
    // value out of 16 bits.
    shift = std::clamp(shift, -16, 16);
    qint64 v = value;
    // Value 0x1234, shift 4 gives 74560: saturated it becomes 32767 and the sample 0x7F (127);
    // wrapped it becomes 0x2340 and the sample 0x23 (35). Value -1 with shift -3 stays -1, sample
    // -1.
    v = shift >= 0 ? v * (qint64(1) << shift) : (v >> -shift); // arithmetic: rounds down
    const qint16 word = saturation ? qint16(std::clamp<qint64>(v, -32768, 32767))
                                   : qint16(quint16(quint64(v) & 0xFFFF));
    return qint8(quint8(quint16(word) >> 8));
}

bool SimRecorder::crosses(qint16 trigger, qint8 previous, qint8 current)
{
    const int direction = triggerDirection(trigger);
    // Low byte minus 128: 0x80 puts the level at 0, 0x00 at -128.
    const int level = int(quint16(trigger) & 0xFF) - 128;
    if (direction > 0)
        return previous < level && current >= level;
    if (direction < 0)
        return previous >= level && current < level;
    return false;
}

void SimRecorder::sample(ParameterTable &table, const Reader &read)
{
    if (!running_)
        return;
    const qint8 first = store(table, read);
    // 0-based number of this sample, which becomes triggerSample_ when it triggers.
    const qint64 before = count_; // samples taken before this one
    ++count_;
    nextTick_ += setup_.period;

    if (triggerDirection(setup_.trigger) == 0) {
        if (count_ >= recordSamples())
            finish(table);
    } else if (!triggered_) {
        // Armed once a whole record's worth of samples lies before the trigger.
        const qint64 needed = std::max<qint64>(1, recordSamples() - 1 - setup_.afterTrigger);
        if (before >= needed && crosses(setup_.trigger, previous_, first)) {
            triggered_ = true;
            triggerSample_ = before;
            remaining_ = setup_.afterTrigger;
            if (remaining_ == 0)
                finish(table);
        }
    } else if (--remaining_ <= 0) {
        finish(table);
    }
    // The trigger channel's sample, kept even in eight-channel mode where it is not stored.
    previous_ = first;
}

qint8 SimRecorder::store(ParameterTable &table, const Reader &read)
{
    const qint8 first = sampleOf(read(setup_.parameters[0]), setup_.shifts[0], setup_.saturation);
    if (setup_.eightChannel) {
        for (int c = 0; c < EightChannelCount; ++c) {
            const int index = slot_ * EightChannelCount + c;
            // Whole words, neither shifted nor saturated; 42's channel is sampled only for the
            // trigger comparison.
            ring_[size_t(index)] = read(EightChannelParameters[size_t(c)]);
            table[size_t(RingFirst + index)] = ring_[size_t(index)];
        }
        slot_ = (slot_ + 1) % EightChannelSamples;
        return first;
    }
    const qint8 second = sampleOf(read(setup_.parameters[1]), setup_.shifts[1], setup_.saturation);
    const qint16 word = qint16(quint16((quint16(quint8(first)) << 8) | quint8(second)));
    // Sample number count_ (not yet incremented) lands at 100 + count_ mod 80, so from the 81st
    // sample on the oldest word is overwritten.
    const int index = int(count_ % RingSize);
    ring_[size_t(index)] = word;
    table[size_t(RingFirst + index)] = word;
    return first;
}

// 41 back to 0; 45's high byte places the oldest sample for the tool's
// decoding (first parameter = high + (low mod 80) + 1; for an eight-channel
// record high + 8).
void SimRecorder::finish(ParameterTable &table)
{
    running_ = false;
    // 45's low byte, the after-trigger count the tool wrote, is kept.
    const int low = quint16(table[PositionParameter]) & 0xFF;
    table[PeriodParameter] = 0;
    if (setup_.eightChannel) {
        // The ring is full: the next slot to write holds the oldest sample.
        const int high = RingFirst - EightChannelCount + EightChannelCount * slot_;
        table[PositionParameter] = qint16(quint16((high << 8) | low));
        return;
    }
    const int oldest = int(count_ % RingSize);
    // high + (low mod 80) + 1 = 100 + oldest: 130 samples taken put the oldest at 50; with low 20,
    // high is 99 + 50 - 20 = 129 and 129 + 20 + 1 = 150.
    const int high = RingFirst - 1 + oldest - low % RingSize;
    table[PositionParameter] = qint16(quint16((high << 8) | low));
}

QVector<qint16> SimRecorder::recordWords() const
{
    if (setup_.eightChannel) {
        const int samples = int(std::min<qint64>(count_, EightChannelSamples));
        // Counts back from the next write slot: ten samples with slot_ 3 start at slot 3.
        const int firstSlot = (slot_ - samples + EightChannelSamples) % EightChannelSamples;
        QVector<qint16> words;
        words.reserve(samples * EightChannelCount);
        for (int k = 0; k < samples; ++k)
            for (int c = 0; c < EightChannelCount; ++c)
                words.append(ring_[size_t(((firstSlot + k) % EightChannelSamples) * EightChannelCount + c)]);
        return words;
    }
    const int n = int(std::min<qint64>(count_, RingSize));
    // Until the ring has filled the words start at 100; after that the oldest sits where the next
    // sample would go.
    const int start = count_ >= RingSize ? int(count_ % RingSize) : 0;
    QVector<qint16> words;
    words.reserve(n);
    for (int i = 0; i < n; ++i)
        words.append(ring_[size_t((start + i) % RingSize)]);
    return words;
}

int SimRecorder::triggerIndex() const
{
    if (triggerSample_ < 0)
        return -1;
    // Number of the oldest sample still kept: with 85 taken of an 80-sample record it is 5, so
    // trigger sample 30 is index 25; a trigger sample already overwritten gives -1.
    const qint64 first = count_ - std::min<qint64>(count_, recordSamples());
    const qint64 index = triggerSample_ - first;
    return index >= 0 ? int(index) : -1;
}
