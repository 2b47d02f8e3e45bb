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

    struct Setup
    {
        quint16 period = 0;
        int parameters[2] = {0, 0}; // [0] from 42 (trigger channel), [1] from 43
        int shifts[2] = {0, 0};
        qint16 trigger = 0;
        int afterTrigger = 0;
        bool saturation = true;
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

    // The last record's sample words, oldest first (80 once complete).
    QVector<qint16> recordWords() const;
    // Index in recordWords() of the trigger sample; -1 without a trigger.
    int triggerIndex() const;
    // Samples taken in this record.
    qint64 sampleCount() const { return count_; }
    bool triggered() const { return triggered_; }

    // The sample of one value (see above).
    static qint8 sampleOf(qint16 value, int shift, bool saturation);
    // The trigger condition on two successive samples.
    static bool crosses(qint16 trigger, qint8 previous, qint8 current);

private:
    void finish(ParameterTable &table);

    Setup setup_;
    bool running_ = false;
    qint64 nextTick_ = 0;
    qint64 count_ = 0;          // samples taken
    qint64 triggerSample_ = -1; // number (0-based) of the trigger sample
    bool triggered_ = false;
    qint8 previous_ = 0;
    qint64 remaining_ = 0;      // samples still to take after the trigger
    std::array<qint16, RingSize> ring_{};
};
