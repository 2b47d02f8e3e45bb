/*
 * Turns a raw eight-channel record into what the window draws and prints. It builds the channel
 * tables, puts the ring's words in order and scales words into value text with units. It also
 * forms the drive's identity labels and works out the geometry of traces, grid, zero labels and
 * cursor within a plot area. The drawing helpers share one horizontal rule: sample k sits at
 * k·width/9. CursorX and CursorIndexAt are inverse maps of that rule. Every geometry helper
 * returns empty output, or a fixed fallback, when the plot is not drawable.
 */
#include "scope/EightChannelRecord.h"

#include "app/AppState.h"
#include "core/Rounding.h"
#include "params/ParameterCatalogue.h"
#include "scope/ScopeData.h"
#include "scope/ScopeProtocol.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <cstdlib>

namespace EightChannel
{
namespace
{
// The ring's words fill a 16-bit range; "Normal" draws channels without a full
// scale against this one.
constexpr double NoFullScale = 32762;
constexpr double ValueCut = 6;

// A number with one leading blank unless it is negative.
QString SignedNumber(int value)
{
    // Non-negative numbers get a leading blank: 5 gives " 5", while -5 gives "-5".
    return value < 0 ? QString::number(value) : u' ' + QString::number(value);
}

// Truncated downward to two decimals. A product such as 14.14 lands a hair under
// its decimal value in binary; the tolerance keeps it from losing a hundredth.
double TruncateToHundredths(double value)
{
    // Floors rather than truncating toward zero: 14.149 gives 14.14, but -1.234 gives -1.24.
    const double scaled = value * 100.0;
    return std::floor(scaled + 1e-9 * std::max(1.0, std::abs(scaled))) / 100.0;
}

QString PlainNumber(double value)
{
    // Drops trailing zeros and a bare point: 14.10 gives "14.1" and 3.00 gives "3". A value that
    // prints as "-0" becomes "0".
    QString text = QString::number(value, 'f', 2);
    while (text.contains(u'.') && text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}
} // namespace

ChannelTable InitialChannelTable()
{
    ChannelTable table{};
    for (int c = 0; c < EightChannelRecord::ChannelCount; ++c)
        table[size_t(c)] = {0, 0, 2 * c};
    return table;
}

const ChannelTable &RecorderChannelTable()
{
    static const ChannelTable table{{
        {65, 0, 0},
        {64, 0, 2},
        {68, 6000, 4},
        {67, 32767, 6},
        {185, 32767, 8},
        {186, 32767, 10},
        {69, 32767, 12},
        {80, 0, 14},
    }};
    return table;
}

ChannelTable ApplyOptions(const ChannelTable &current, int options)
{
    // The fixed recorder table replaces the current one only when options equals RecorderOptions
    // exactly. Any other value keeps current.
    return options == RecorderOptions ? RecorderChannelTable() : current;
}

int NominalCurrentOf(int driveTypeCode)
{
    // The last three digits of the type code, ignoring the sign: -1025 gives 25.
    return std::abs(driveTypeCode) % 1000;
}

double ScaledValue(const ParameterCatalogue &catalogue, int parameter, int nominalCurrent, int word)
{
    // Parameters 3, 4 and 10 scale linearly with the nominal current: with nominal 25, word 16384
    // gives 25.0. Parameters 67 and 182..187 get a further factor of 2·1.414. All others use the
    // catalogue's scale.
    if (parameter == 3 || parameter == 4 || parameter == 10)
        return nominalCurrent / 16384.0 * word;
    if (parameter == 67 || (parameter >= 182 && parameter <= 187))
        return 2 * 1.414 * nominalCurrent / 16384.0 * word;
    return catalogue.scale(parameter).apply(word);
}

QString ValueNumberText(double value)
{
    // After truncation the text is cut to ValueCut characters, so 1234.56 shows as "1234.5".
    return PlainNumber(TruncateToHundredths(value)).left(int(ValueCut));
}

QString ChannelValueText(const ParameterCatalogue &catalogue, int parameter, int nominalCurrent, int word)
{
    return ValueNumberText(ScaledValue(catalogue, parameter, nominalCurrent, word)) + u' ' + catalogue.unit(parameter);
}

QString FirmwareLabel(int firmware)
{
    return QStringLiteral("Firmware ") + SignedNumber(firmware);
}

QString DriveTypeLabel(int driveType)
{
    return QStringLiteral("Drive type ") + SignedNumber(driveType);
}

QString FullTimeLabel(int timeScaleCode)
{
    // For example, code 0 gives 10/7.5 = 1.333…, shown as "Full time 1.33 ms", and code 14 gives
    // "Full time 20 ms".
    const double ms = (timeScaleCode + 1) / 7.5 * 10;
    return QStringLiteral("Full time ") + PlainNumber(TruncateToHundredths(ms)).left(int(ValueCut))
           + QStringLiteral(" ms");
}

int FirstWordParameter(int parameter45)
{
    // The high byte of parameter 45 plus 8: 0x0A05 gives 10 + 8 = 18. A result outside
    // FirstRingParameter..LastRingParameter falls back to FirstRingParameter.
    const int s = int((quint16(parameter45) >> 8) & 0xFF) + 8;
    return s < FirstRingParameter || s > LastRingParameter ? FirstRingParameter : s;
}

std::optional<std::array<qint16, EightChannelRecord::WordCount>> WordsFromRing(const LastReadValues &values, int first)
{
    static_assert(EightChannelRecord::WordCount == ScopeRecorder::SampleCount);
    // When RingOrder cannot order the ring from first, no words are returned.
    const std::optional<std::array<int, ScopeRecorder::SampleCount>> order = RingOrder(first);
    if (!order)
        return std::nullopt;
    std::array<qint16, EightChannelRecord::WordCount> words{};
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = values[size_t((*order)[i])];
    return words;
}

std::array<int, EightChannelRecord::ChannelCount> ChannelMaxima(const EightChannelRecord &record)
{
    std::array<int, EightChannelRecord::ChannelCount> maxima{};
    for (int c = 0; c < EightChannelRecord::ChannelCount; ++c) {
        // Starting at 1 means no maximum is zero, since TracePoints divides by it.
        int largest = 1;
        for (int k = 0; k < EightChannelRecord::SampleCount; ++k)
            largest = std::max(largest, std::abs(int(record.word(c, k))));
        maxima[size_t(c)] = largest;
    }
    return maxima;
}

PlotSize PlotOfGraph(double graphWidth, double graphHeight)
{
    return {graphWidth - 50, graphHeight - 50};
}

QVector<QPointF> TracePoints(const EightChannelRecord &record, const ChannelTable &table,
                             const std::array<int, EightChannelRecord::ChannelCount> &maxima, Scaling scaling,
                             int channel, PlotSize plot)
{
    QVector<QPointF> points;
    if (!plot.drawable() || channel < 0 || channel >= EightChannelRecord::ChannelCount)
        return points;
    const double w = plot.width;
    const double h = plot.height;
    // Words grow upward from y0, because screen y grows downward. Normal puts a word equal to the
    // channel's full scale at the edge, or uses NoFullScale when the full scale is not positive.
    // Auto puts the channel's largest magnitude at the edge. CasePerChannel gives each channel an
    // eighth of the height, centred at (c+0.5)·h/8, and its largest magnitude reaches half that
    // strip.
    const double maximum = std::max(1, maxima[size_t(channel)]);
    double y0 = h / 2;
    double d = 0;
    switch (scaling) {
    case Scaling::Normal: {
        const int fullScale = table[size_t(channel)].fullScale;
        d = fullScale > 0 ? h / (2.0 * fullScale) : h / NoFullScale;
        break;
    }
    case Scaling::Auto:
        d = h / (2 * maximum);
        break;
    case Scaling::CasePerChannel:
        y0 = (channel + 0.5) * h / 8;
        d = h / (16 * maximum);
        break;
    }
    points.reserve(EightChannelRecord::SampleCount);
    for (int k = 0; k < EightChannelRecord::SampleCount; ++k)
        points.append({k * w / 9, y0 - record.word(channel, k) * d});
    return points;
}

QVector<QLineF> GridLines(PlotSize plot)
{
    QVector<QLineF> lines;
    if (!plot.drawable())
        return lines;
    const double w = plot.width;
    const double h = plot.height;
    // 33 horizontal lines: every fourth spans the width, and the rest are 80-wide ticks at the
    // centre. Below that, 37 vertical lines: every fourth spans the height, and the rest are
    // 72-tall ticks.
    for (int i = 0; i <= 32; ++i) {
        const double y = i * h / 32;
        if (i % 4 == 0)
            lines.append({0, y, w, y});
        else
            lines.append({w / 2 - 40, y, w / 2 + 40, y});
    }
    for (int i = 0; i <= 36; ++i) {
        const double x = i * w / 36;
        if (i % 4 == 0)
            lines.append({x, 0, x, h});
        else
            lines.append({x, h / 2 - 36, x, h / 2 + 36});
    }
    return lines;
}

QVector<double> ZeroLabelCentres(Scaling scaling, double stripHeight)
{
    if (scaling != Scaling::CasePerChannel)
        return {stripHeight / 2};
    QVector<double> centres;
    for (int c = 0; c < EightChannelRecord::ChannelCount; ++c)
        centres.append((2 * c + 1) * stripHeight / 16);
    return centres;
}

double CursorX(int index, PlotSize plot)
{
    return plot.drawable() ? index * plot.width / 9 : 0;
}

double ClampCursorX(double x, PlotSize plot)
{
    if (!plot.drawable())
        return 0;
    // The cursor may not go past 79/80 of the width.
    return std::clamp(x, 0.0, 79.0 / 80.0 * plot.width);
}

int CursorIndexAt(double x, PlotSize plot)
{
    if (!plot.drawable())
        return EightChannelRecord::SampleCount - 1;
    // Inverts CursorX with round-half-even: at width 900, x = 150 gives 1.5 and index 2, and x =
    // 250 gives 2.5 and also index 2. Indices are clamped to the samples, and an undrawable plot
    // picks the last sample.
    return int(std::clamp<qint64>(RoundHalfEven(9 * x / plot.width), 0, EightChannelRecord::SampleCount - 1));
}

void TakeDriveIdentity(EightChannelRecord &record, const AppState &state)
{
    // Date and time are the moment of reading, formatted in the default locale. The identity
    // numbers are narrowed to qint16, and timeScaleCode is reset to 0.
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    record.driveType = DriveTypeCode(state.session);
    record.firmware = qint16(state.session.FirmwareVersion);
    record.serialNumber = qint16(state.session.SerialNumber);
    record.axis = qint16(state.session.AxisNumber);
    record.date = locale.toString(now.date(), QLocale::LongFormat);
    record.time = locale.toString(now.time(), QLocale::ShortFormat);
    record.timeScaleCode = 0;
}
} // namespace EightChannel
