#pragma once

#include "params/FixedLists.h"
#include "scope/ScopeData.h"

#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>

// The drive's recorder, seen from the tool: the words written to parameters
// 41..46 to set up and start a record, and the decoding of what comes back.
// Pure computations; the window does the reads and writes.

namespace ScopeRecorder {
constexpr int PeriodParameter = 41;        // 0 = stopped; non-zero starts a record
constexpr int TriggerChannelParameter = 42; // channel word of the trigger channel
constexpr int OtherChannelParameter = 43;  // channel word of the other channel
constexpr int TriggerParameter = 44;       // trigger word
constexpr int PositionParameter = 45;      // samples after the trigger; after a record, the ring's place
constexpr int OptionsParameter = 46;       // bit 15: no value saturation
constexpr int FirstRingParameter = 100;
constexpr int LastRingParameter = 179;
constexpr int SampleCount = 80;
constexpr int SamplesPerDivision = 8;
constexpr int StepsPerDivision = 32; // sample steps in one vertical division
constexpr quint16 NoValueSaturationBit = 0x8000;
constexpr double PeriodPerMillisecond = 0.9375; // period word per ms/div
constexpr int MinShift = -7;
constexpr int MaxShift = 15;
constexpr int MaxParameter = 207;
} // namespace ScopeRecorder

// A value that does not fit a signed word is written minus 65536 (32768 → −32768).
int ToWrittenWord(qint64 value);

// Period word of 41: nearest(0.9375 × nearest(ms per division)), 65536 → −4096.
int TimeBaseWord(double msPerDivision);

// Channel word of 42/43: high byte = parameter, low byte = shift as a
// two's-complement byte (−7 → 249); above 32767 written minus 65536.
// The parameter must be 0..207 and the shift −7..15.
int ChannelWord(int parameter, int shift);

// Trigger word of 44. Off: 0. Positive edge: nearest(32 × level + 256), 512 → 511;
// negative edge: nearest(32 × level − 256), 0 → −1. With a bit trigger the
// level does not matter: −128 positive, 384 negative.
int TriggerWord(bool triggerOn, bool positiveEdge, double levelDivisions, bool bitTrigger);

// Word of 45: the samples after the trigger, 78 − nearest(8 × position)
// (0 when that is negative); 80 with the trigger off.
int PositionWord(bool triggerOn, double positionDivisions);

// Options word to write back to 46 after reading it, or nothing when its
// "No value saturation" bit already matches the tick.
std::optional<int> OptionsWriteBack(int readValue, bool valuesSaturation);

// One channel as the set-up reads it from the settings.
struct ScopeChannelSetup
{
    double parameterNumber = 0; // leading number of the channel text
    double scaleShift = 0;
    int bitSelection = -1;      // -1: none; else 0..15
};

// Everything the set-up needs from the settings.
struct ScopeSetupInput
{
    std::array<ScopeChannelSetup, 2> channels; // [0] = channel 1, [1] = channel 2
    double timeBase = 1;        // ms per division
    bool triggerOn = false;
    int triggerChannel = 1;     // 1 or 2
    bool positiveEdge = true;
    double triggerLevel = 0;    // divisions from the bottom
    double triggerPosition = 5; // divisions from the left
};

// The words of one set-up, in the order they are written: 41 = 0 first, then
// (when shiftsValid) 42, 43, 44, 45, the 46 write-back, and 41 last.
struct ScopeSetupWords
{
    std::array<int, 2> parameters{};        // parameter recorded by channel 1, 2
    std::array<bool, 2> textReplaced{};     // the channel's number was outside 0..207: its text becomes "0"
    std::array<int, 2> shifts{};            // shift sent for channel 1, 2 (15 − bit with a bit selection)
    bool shiftsValid = false;               // false: the recorder stays stopped (only 41 = 0 written)
    bool bitTrigger = false;                // the trigger channel has a bit selection
    bool levelReset = false;                // bit trigger with the trigger on: the level text becomes "4.0 div"
    bool triggerOnChannel2 = false;
    int word41 = 0;
    int word42 = 0;
    int word43 = 0;
    int word44 = 0;
    int word45 = 0;
};

ScopeSetupWords ComputeScopeSetup(const ScopeSetupInput &input);

// The first sample's parameter number (100..179) from two readings of 45 after
// a record: X = high byte of the first + (low byte of the second mod 80);
// X + 1 when X < 179, else X − 79; at least 100. Nothing when the high byte lies
// past the ring (180 and above): the record's start is unknown.
std::optional<int> FirstSampleParameter(int first45, int second45);

// The two channel samples of a sample word (high and low byte as signed bytes).
struct SamplePair
{
    qint16 channel1 = 0;
    qint16 channel2 = 0;
};
SamplePair SplitSampleWord(int word, bool triggerOnChannel2);

// A bit channel's sample: 32 when the byte's sign bit is set, else 0.
qint16 BitSample(qint16 byteSample);

// The walk through the recorder's ring, for both scopes: the 80 parameters of the
// sample words, oldest first, from firstParameter round 100..179. Nothing when
// firstParameter lies outside the ring.
std::optional<std::array<int, ScopeRecorder::SampleCount>> RingOrder(int firstParameter);

// Decodes the ring as read into values (indexed by parameter number) into
// traces 0 (channel 2) and 1 (channel 1) of store; traces 2 and 3 are kept.
// A channel with a bit selection shows 0/32. False, with store untouched, when
// firstParameter lies outside the ring.
[[nodiscard]] bool DecodeSampleRing(const LastReadValues &values, int firstParameter, bool triggerOnChannel2,
                                    bool channel1Bit, bool channel2Bit, TraceStore &store);

// The set-up found in the drive (adopt mode), from 41..46 as read.
struct AdoptedScopeSetup
{
    std::array<int, 2> parameters{}; // channel 1 from 42's high byte, channel 2 from 43's (0..255)
    std::array<int, 2> shifts{};     // low bytes as signed bytes
    bool triggerOn = false;
    bool positiveEdge = true;
    int triggerChannel = 1;          // the drive's 42 is always the trigger channel
    QString positionText;            // "(78 − low byte of 45) / 8" with one decimal, " div"
    QString levelText;               // "low byte of 44 / 32" with one decimal, " div"
    bool valuesSaturation = true;    // 46 not negative
    bool recordRunning = false;      // 41 non-zero
    QString timeBaseText;            // 41 / 0.9375 as a whole number, " ms/div" (only when running)
};

// words = the readings of 41, 42, 43, 44, 45, 46 in that order.
AdoptedScopeSetup DecodeAdoptedSetup(const std::array<int, 6> &words);

// Text of a number with one decimal followed by " div" (4 → "4.0 div").
QString DivisionText(double value);
