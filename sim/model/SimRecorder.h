#pragma once

#include <QVector>
#include <QtGlobal>
#include <array>
#include <functional>

// The drive's built-in recorder. Writing 41 non-zero starts a record with the
// set-up then in 42..46:
//   41  sample period: one sample every |41| ticks of 1/7500 s (the word taken
//       as unsigned), so 8 samples — one division — last 41 × 1.0667 ms and
//       the tool's 0.9375 × ms/div gives back its time base
//   42  trigger channel: high byte parameter, low byte shift (signed byte)
//   43  other channel, same layout
//   44  trigger: 0 none; high byte +1 rising, -1 falling through the level
//       low byte - 128 (a sample value); a sample crosses rising when the one
//       before is below the level and it is not, falling when the one before
//       is at or above it and it is below
//   45  samples kept after the trigger sample
//   46  bit 15: no value saturation
// A sample is the high byte of value × 2^shift; with saturation the product
// is first limited to 16 bits, without it wraps (so a bit shifted into the
// sign position shows as the sample's sign). The sample word holds the 42
// channel in its high byte, the 43 channel in its low byte. The trigger is
// armed once enough samples are taken for a full record before it. Without a
// trigger the record is 80 samples.
//
// The words go into the ring 100..179 from 100 on. At the end 41 reads 0 and
// 45 keeps its low byte; its high byte is set so that high byte + (low byte
// mod 80) + 1 is the parameter holding the oldest sample.
//
// Eight-channel record: when 46 holds 16484 (0x4064) as 41 is written, a
// sample is the eight quantities 65, 64, 68, 67, 185, 186, 69, 80 as whole
// words, written to the eight words 100 + 8s .. 107 + 8s of ring slot s
// (0..9). The record is ten samples: 45 (0..9) of them after the trigger
// sample; 41..44 and the trigger keep their meaning (the trigger compares the
// 42 channel's sample as above). The write position runs on from record to
// record (after power-on it stands at slot PowerOnSlot), so the oldest sample
// seldom lies in slot 0. At the end 41 reads 0 and 45's high byte is
// 92 + 8 × the oldest slot: the tool's first word, high byte + 8, is then
// 100 + 8 × that slot (92 gives 100).
class SimRecorder
{
public:
    using ParameterTable = std::array<qint16, 208>;
    // Reads a parameter as the drive sees it at the sample instant.
    using Reader = std::function<qint16(int)>;

    static constexpr int PeriodParameter = 41;
    static constexpr int PositionParameter = 45;
    static constexpr int RingFirst = 100;
    static constexpr int RingSize = 80;
    static constexpr int OptionsParameter = 46;
    static constexpr qint16 EightChannelOptions = 16484;
    static constexpr int EightChannelSamples = 10;
    static constexpr int EightChannelCount = 8;
    static constexpr std::array<int, EightChannelCount> EightChannelParameters{65, 64, 68, 67, 185, 186, 69, 80};
    static constexpr int PowerOnSlot = 3;

    struct Setup
    {
        quint16 period = 0;
        int parameters[2] = {0, 0}; // [0] from 42 (trigger channel), [1] from 43
        int shifts[2] = {0, 0};
        qint16 trigger = 0;
        int afterTrigger = 0;
        bool saturation = true;
        bool eightChannel = false;
    };

    // Starts a record at tick nowTick with the set-up in the table.
    void start(const ParameterTable &table, qint64 nowTick);
    // Stops without finishing (41 = 0 written, restart, store).
    void stop() { running_ = false; }
    bool running() const { return running_; }

    // Tick of the next sample; only while running.
    qint64 nextSampleTick() const { return nextTick_; }
    // Tick of the last sample when it is known (trigger found or none); -1 otherwise.
    qint64 endTick() const;

    // Takes the sample due at nextSampleTick(); finishes the record when it is complete.
    void sample(ParameterTable &table, const Reader &read);

    const Setup &setup() const { return setup_; }

    // The last record's sample words, oldest first (80 once complete); for an
    // eight-channel record word 8k + c is sample k of channel c.
    QVector<qint16> recordWords() const;
    // Index of the trigger sample in the record (a word of recordWords(), or
    // for an eight-channel record a sample k); -1 without a trigger.
    int triggerIndex() const;
    // Eight-channel record: the ring slot the next sample goes to (after a
    // complete record the slot of its oldest sample).
    int eightChannelSlot() const { return slot_; }
    // Samples taken in this record.
    qint64 sampleCount() const { return count_; }
    bool triggered() const { return triggered_; }

    // The sample of one value (see above).
    static qint8 sampleOf(qint16 value, int shift, bool saturation);
    // The trigger condition on two successive samples.
    static bool crosses(qint16 trigger, qint8 previous, qint8 current);

private:
    void finish(ParameterTable &table);
    // Samples a complete record holds.
    int recordSamples() const { return setup_.eightChannel ? EightChannelSamples : RingSize; }
    // Writes one sample into the ring; returns the trigger channel's sample.
    qint8 store(ParameterTable &table, const Reader &read);

    Setup setup_;
    bool running_ = false;
    qint64 nextTick_ = 0;
    qint64 count_ = 0;          // samples taken
    qint64 triggerSample_ = -1; // number (0-based) of the trigger sample
    bool triggered_ = false;
    qint8 previous_ = 0;
    qint64 remaining_ = 0;      // samples still to take after the trigger
    std::array<qint16, RingSize> ring_{};
    int slot_ = PowerOnSlot;    // eight-channel write position, kept between records
};
