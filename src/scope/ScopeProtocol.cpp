/*
 * Turns the scope settings into the words written to the recorder's parameters 41..46, and decodes
 * what the drive sends back: the ring position after a record, the packed sample words, and a
 * set-up already in the drive. ComputeScopeSetup builds the channel, trigger, position and period
 * words from a ScopeSetupInput using the small word helpers. After a record, FirstSampleParameter
 * finds the oldest sample, RingOrder lists the 80 ring parameters from there, and DecodeSampleRing
 * splits each word into the two channel traces. DecodeAdoptedSetup turns the set-up words back
 * into values and texts. Every function is pure and no state is shared.
 */
#include "scope/ScopeProtocol.h"

#include "params/ValueFormat.h"

using namespace ScopeRecorder;

namespace
{
int highByte(int word)
{
    return int((quint32(word) >> 8) & 0xFFu);
}

int lowByte(int word)
{
    return int(quint32(word) & 0xFFu);
}

// Reads the low 8 bits as a two's-complement byte: 249 gives -7, 128 gives -128.
qint16 signedByte(int byte)
{
    return qint16(qint8(quint8(byte & 0xFF)));
}

// One decimal: 4 → "4.0".
QString oneDecimal(double value)
{
    // The sign is taken from the rounded tenths, so a value that rounds to zero (-0.04) prints
    // "0.0" with no sign. The magnitude keeps the division and remainder free of negative digits.
    const qint64 tenths = RoundHalfEven(value * 10.0);
    const qint64 magnitude = tenths < 0 ? -tenths : tenths;
    const QString sign = tenths < 0 ? QStringLiteral("-") : QString();
    return sign + QString::number(magnitude / 10) + QLatin1Char('.') + QString::number(magnitude % 10);
}
} // namespace

// Example: 40000 is written as -25536. Values below -32768 pass through unchanged.
int ToWrittenWord(qint64 value)
{
    return value > 32767 ? int(value - 65536) : int(value);
}

int TimeBaseWord(double msPerDivision)
{
    // The ms/div value is rounded before it is scaled: 3.4 gives 3, 3 × 0.9375 = 2.8125 gives 3,
    // and 65536 gives 61440, written as -4096.
    const qint64 ms = RoundHalfEven(msPerDivision);
    return ToWrittenWord(RoundHalfEven(PeriodPerMillisecond * double(ms)));
}

int ChannelWord(int parameter, int shift)
{
    // Example: parameter 150 with shift 3 gives 38403, written as -27133. Shift -7 becomes the
    // byte 249.
    const int shiftByte = shift < 0 ? 256 + shift : shift;
    return ToWrittenWord(qint64(shiftByte) + 256 * qint64(parameter));
}

int TriggerWord(bool triggerOn, bool positiveEdge, double levelDivisions, bool bitTrigger)
{
    if (!triggerOn)
        return 0;
    if (positiveEdge) {
        qint64 t = bitTrigger ? -128 : RoundHalfEven(StepsPerDivision * levelDivisions + 256);
        // Level 4 div gives 384. Level 8 div would give 512, so it is held at 511.
        if (t == 512)
            t = 511;
        return int(t);
    }
    qint64 t = bitTrigger ? 384 : RoundHalfEven(StepsPerDivision * levelDivisions - 256);
    // A negative edge at 8 div would give 0, which means trigger off, so -1 is sent instead.
    if (t == 0)
        t = -1;
    return int(t);
}

int PositionWord(bool triggerOn, double positionDivisions)
{
    if (!triggerOn)
        return SampleCount;
    // Position 5 div gives 40, so 38 samples follow the trigger. Any position past 9.75 div gives
    // 0.
    const qint64 b = RoundHalfEven(SamplesPerDivision * positionDivisions);
    return b > 78 ? 0 : int(78 - b);
}

std::optional<int> OptionsWriteBack(int readValue, bool valuesSaturation)
{
    // With bit 15 set the drive does no saturation. With saturation ticked, 0x8005 is written back
    // as 5; unticked, 5 is written back as 0x8005, read as the signed word -32763.
    const bool noSaturation = (quint32(readValue) & NoValueSaturationBit) != 0;
    if (noSaturation && valuesSaturation)
        return int(qint16(quint16(quint32(readValue) & ~quint32(NoValueSaturationBit))));
    if (!noSaturation && !valuesSaturation)
        return int(qint16(quint16(quint32(readValue) | NoValueSaturationBit)));
    return std::nullopt;
}

ScopeSetupWords ComputeScopeSetup(const ScopeSetupInput &input)
{
    ScopeSetupWords out;
    // The trigger channel's word always goes to 42 and the other channel's word to 43.
    out.triggerOnChannel2 = input.triggerChannel == 2;
    const int triggerIndex = out.triggerOnChannel2 ? 1 : 0;

    for (int i = 0; i < 2; ++i) {
        const ScopeChannelSetup &channel = input.channels[size_t(i)];
        const double n = channel.parameterNumber;
        // A number outside 0..207 sends parameter 0 and is flagged, so the caller can show the
        // text "0".
        if (n >= 0 && n <= MaxParameter) {
            out.parameters[size_t(i)] = int(RoundHalfEven(n));
        } else {
            out.parameters[size_t(i)] = 0;
            out.textReplaced[size_t(i)] = true;
        }
        qint64 shift = RoundHalfEven(channel.scaleShift);
        // A bit selection replaces the scale: bit 15 gives shift 0 and bit 0 gives shift 15. It
        // counts as a bit trigger only on the trigger channel.
        if (channel.bitSelection >= 0) {
            shift = 15 - channel.bitSelection;
            if (i == triggerIndex)
                out.bitTrigger = true;
        }
        // The shift is clamped to 16 bits before the range check, so a huge scale cannot overflow
        // int.
        out.shifts[size_t(i)] = int(qBound(qint64(-32768), shift, qint64(32767)));
    }

    out.shiftsValid = true;
    // If either shift is outside -7..15, every word stays 0 and nothing but 41 = 0 is sent.
    for (int shift : out.shifts) {
        if (shift < MinShift || shift > MaxShift)
            out.shiftsValid = false;
    }
    if (!out.shiftsValid)
        return out; // only 41 = 0 is written: the recorder stays stopped

    const int word1 = ChannelWord(out.parameters[0], out.shifts[0]);
    const int word2 = ChannelWord(out.parameters[1], out.shifts[1]);
    out.word42 = out.triggerOnChannel2 ? word2 : word1;
    out.word43 = out.triggerOnChannel2 ? word1 : word2;
    out.word45 = PositionWord(input.triggerOn, input.triggerPosition);
    // Computed after both channels, because bitTrigger must be known first.
    out.word44 = TriggerWord(input.triggerOn, input.positiveEdge, input.triggerLevel, out.bitTrigger);
    out.levelReset = input.triggerOn && out.bitTrigger;
    out.word41 = TimeBaseWord(input.timeBase);
    return out;
}

std::optional<int> FirstSampleParameter(int first45, int second45)
{
    const int hi = highByte(first45);
    if (hi > LastRingParameter)
        return std::nullopt;
    // Example: high byte 150 and low byte 20 give X = 170, so the first sample is 171. X = 179
    // wraps to 100. A result below 100 (high byte 0) is raised to 100.
    const int lo = lowByte(second45) % SampleCount;
    const int x = hi + lo;
    int k = x < LastRingParameter ? x + 1 : x - (SampleCount - 1);
    if (k < FirstRingParameter)
        k = FirstRingParameter;
    return k;
}

SamplePair SplitSampleWord(int word, bool triggerOnChannel2)
{
    // The high byte holds the trigger channel's sample, matching 42 carrying the trigger channel's
    // word.
    const qint16 high = signedByte(highByte(word));
    const qint16 low = signedByte(lowByte(word));
    SamplePair pair;
    if (triggerOnChannel2) {
        pair.channel2 = high;
        pair.channel1 = low;
    } else {
        pair.channel1 = high;
        pair.channel2 = low;
    }
    return pair;
}

qint16 BitSample(qint16 byteSample)
{
    // A negative byte reads as one division (32 steps), any other as 0.
    return byteSample < 0 ? qint16(StepsPerDivision) : qint16(0);
}

std::optional<std::array<int, SampleCount>> RingOrder(int firstParameter)
{
    if (firstParameter < FirstRingParameter || firstParameter > LastRingParameter)
        return std::nullopt;
    std::array<int, SampleCount> order{};
    int k = firstParameter;
    // Example: from 170 the order is 170..179, then 100..169, which is 80 entries in all.
    for (int i = 0; i < SampleCount; ++i) {
        order[size_t(i)] = k;
        k = k == LastRingParameter ? FirstRingParameter : k + 1;
    }
    return order;
}

bool DecodeSampleRing(const LastReadValues &values, int firstParameter, bool triggerOnChannel2,
                      bool channel1Bit, bool channel2Bit, TraceStore &store)
{
    const std::optional<std::array<int, SampleCount>> order = RingOrder(firstParameter);
    // Returns before any write, so store keeps its previous traces.
    if (!order)
        return false;
    for (int i = 0; i < SampleCount; ++i) {
        // values is indexed by parameter number, so it must cover up to 179.
        SamplePair pair = SplitSampleWord(values[size_t((*order)[size_t(i)])], triggerOnChannel2);
        if (channel1Bit)
            pair.channel1 = BitSample(pair.channel1);
        if (channel2Bit)
            pair.channel2 = BitSample(pair.channel2);
        store.channel(1)[size_t(i)] = pair.channel1;
        store.channel(2)[size_t(i)] = pair.channel2;
    }
    return true;
}

QString DivisionText(double value)
{
    return oneDecimal(value) + QStringLiteral(" div");
}

AdoptedScopeSetup DecodeAdoptedSetup(const std::array<int, 6> &words)
{
    const int w41 = words[0];
    const int w42 = words[1];
    const int w43 = words[2];
    const int w44 = words[3];
    const int w45 = words[4];
    const int w46 = words[5];

    AdoptedScopeSetup adopted;
    // High bytes can be anything from 0 to 255. They are not checked against 207 here.
    adopted.parameters = {highByte(w42), highByte(w43)};
    adopted.shifts = {signedByte(lowByte(w42)), signedByte(lowByte(w43))};

    // The high part with its sign: the word divided by 256, low byte dropped
    // (rounded down, so -1 is a negative edge at level 8).
    const int high = int(qint16(w44)) >> 8;
    // 0 means off. -1, the negative edge at 8 div, gives -1 here and reads as on with a negative
    // edge.
    adopted.triggerOn = high != 0;
    adopted.positiveEdge = high >= 0;
    adopted.triggerChannel = 1;

    // Example: low byte 38 gives (78 - 38) / 8 = "5.0 div".
    adopted.positionText = DivisionText(double(78 - lowByte(w45)) / SamplesPerDivision);
    // Only the low byte counts, so both 384 (positive) and -128 (negative) give 128 / 32 = "4.0
    // div".
    adopted.levelText = DivisionText(double(lowByte(w44)) / StepsPerDivision);
    // Saturation is on when bit 15 of 46 is clear.
    adopted.valuesSaturation = qint16(w46) >= 0;
    adopted.recordRunning = w41 != 0;
    // The period as the drive holds it: a word written minus 65536 counts from
    // 32768 up again, so 65536 ms/div comes back as 65536.
    if (adopted.recordRunning)
        adopted.timeBaseText = QString::number(RoundHalfEven(double(quint16(w41)) / PeriodPerMillisecond))
            + QStringLiteral(" ms/div");
    return adopted;
}
