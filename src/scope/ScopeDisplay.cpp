/*
 * Turns the shared TraceStore and the channel settings into plot geometry: trace points, grid,
 * zero markers, trigger lines, cursor read-outs and statistics. The free functions do the
 * arithmetic, and ScopeDisplay keeps the picture's state. ScopeDisplay holds ScopeSettings and the
 * store by reference and writes the sum trace into trace 2 of that store. Mouse handling runs in
 * three steps: a move without a button arms a handle, a press grabs what is armed, and later moves
 * drag it. On release the dragged position goes back into the settings. setGraphSize must give a
 * positive plot before the drawing functions return anything useful.
 */
#include "scope/ScopeDisplay.h"

#include "app/AppState.h"
#include "params/ValueFormat.h"
#include "scope/ScopeExport.h"
#include "scope/ScopeProtocol.h"
#include "scope/ScopeSettings.h"

#include <cmath>

using namespace ScopeGeometry;

namespace
{
constexpr int SampleCount = TraceStore::SampleCount;
} // namespace

// The index is clamped to 0..15, so an index out of range gives black or white rather than a read
// past the table.
Rgb PaletteColour(int index)
{
    static const Rgb palette[16] = {
        {0, 0, 0},       {0, 0, 128},     {0, 128, 0},   {0, 128, 128}, {128, 0, 0},   {128, 0, 128},
        {128, 128, 0},   {192, 192, 192}, {128, 128, 128}, {0, 0, 255}, {0, 255, 0},   {0, 255, 255},
        {255, 0, 0},     {255, 0, 255},   {255, 255, 0}, {255, 255, 255},
    };
    return palette[qBound(0, index, 15)];
}

int TraceColourIndex(int trace)
{
    static const int colours[TraceStore::TraceCount] = {9, 12, 2, 5};
    return colours[qBound(0, trace, TraceStore::TraceCount - 1)];
}

// yc is half the height rounded half-even, and f spreads 255 sample steps over h. Inversion
// negates the sample but not the offset. Example: h = 2550 and sample 64 with offset 0 give 1275 −
// 640 = 635, or 1275 + 640 = 1915 when inverted.
double TraceY(double h, int sample, int zeroOffset, bool inverted)
{
    const double yc = double(RoundHalfEven(h / 2));
    const double f = h / 255.0;
    return inverted ? yc - (zeroOffset - sample) * f : yc - (zeroOffset + sample) * f;
}

QVector<QPointF> TracePoints(double w, double h, const TraceStore::Trace &trace, int zeroOffset, bool inverted)
{
    QVector<QPointF> points;
    points.reserve(SampleCount);
    // A trace pushed beyond the plot by its offset runs along the edge rather than out of sight.
    for (int j = 0; j < SampleCount; ++j)
        points.append(QPointF(j * w / SampleCount, qBound(0.0, TraceY(h, trace[size_t(j)], zeroOffset, inverted), h)));
    return points;
}

TraceStore::Trace SumTrace(const TraceStore::Trace &channel1, const TraceStore::Trace &channel2, bool inverted1,
                           bool inverted2)
{
    TraceStore::Trace sum{};
    for (int j = 0; j < SampleCount; ++j) {
        const int d1 = inverted1 ? -channel1[size_t(j)] : channel1[size_t(j)];
        const int d2 = inverted2 ? -channel2[size_t(j)] : channel2[size_t(j)];
        // The sum is taken in int, so two large qint16 samples cannot overflow before the clamp.
        // Example: 100 and 60 give −160, clamped to −128. With channel 1 inverted, −(−100 + 60) =
        // 40.
        sum[size_t(j)] = qint16(qBound(-128, -(d1 + d2), 127));
    }
    return sum;
}

QVector<GridLine> GridLines(double w, double h)
{
    QVector<GridLine> lines;
    // An empty or negative plot has no grid.
    if (w <= 0 || h <= 0)
        return lines;
    // Gives 33 rows, one every h/32. Every fourth row spans the width (9 lines, 8 divisions), and
    // the others are 80-unit ticks centred on x = w/2. Because 32 is a power of two, k = 32 lands
    // exactly on h and the bottom line is kept.
    for (int k = 0; k * h / 32 <= h; ++k) {
        const double y = k * h / 32;
        if (k % 4 == 0)
            lines.append({QLineF(0, y, w, y), true});
        else
            lines.append({QLineF(w / 2 - 40, y, w / 2 + 40, y), false});
    }
    // Columns are every w/40, with every fourth a full line (10 divisions) and the rest ticks
    // about y = h/2.
    for (int k = 0; k * w / 40 <= w; ++k) {
        const double x = k * w / 40;
        if (k % 4 == 0)
            lines.append({QLineF(x, 0, x, h), true});
        else
            lines.append({QLineF(x, h / 2 - 40, x, h / 2 + 40), false});
    }
    return lines;
}

double ZeroLineY(double stripHeight, int zeroOffset)
{
    // Offset 0 puts the line at mid-strip. Example: strip 1280 and offset 32 give (128 − 32)·5 =
    // 480.
    return (128 - zeroOffset) * stripHeight / 256;
}

int ZeroOffsetFromY(double y, double stripHeight)
{
    // A zero-height strip returns 0 instead of dividing by zero. Inverse of ZeroLineY: y 480 in a
    // 1280 strip gives 128 − 96 = 32.
    if (stripHeight <= 0)
        return 0;
    return int(RoundHalfEven(128 - y / stripHeight * 256));
}

double LevelLineY(double h, double level, int zeroOffset, bool inverted)
{
    // 32 offset steps make one division. Levels count from the bottom, or from the top when
    // inverted. Example: h = 800, level 2 and offset 32 give 800 − 100·3 = 500, or 100·(2 − 1) =
    // 100 inverted.
    const double off = zeroOffset / 32.0;
    return inverted ? h / 8 * (level - off) : h - h / 8 * (level + off);
}

double LevelFromY(double y, double h, int zeroOffset, bool inverted)
{
    if (h <= 0)
        return 0;
    const double off = zeroOffset / 32.0;
    // Inverse of LevelLineY: y 500 with h 800 and offset 32 gives 8 − 5 − 1 = 2.
    return inverted ? 8 * y / h + off : 8 - 8 * y / h - off;
}

double PositionLineX(double w, double position)
{
    // The position is rounded to the nearest eighth of a division, one sample at 8 samples per
    // division, plus half an eighth. Example: 2.3 gives (18 + 0.5)/8 = 2.3125, so w = 4000 gives x
    // = 925.
    double a = (double(RoundHalfEven(8 * position)) + 0.5) / 8;
    if (a > 10)
        a = 10;
    return double(RoundHalfEven(w / 10 * a));
}

double SampleStepValue(const QString &unitText)
{
    // If the unit text's leading number reads 1024, one step is worth 32.
    return ParseNumber(unitText) / 32;
}

QString ValueText(double value, const QString &unit)
{
    return FormatNumber(value) + QLatin1Char(' ') + unit;
}

TraceStatistics ComputeStatistics(const TraceStore::Trace &trace, const QString &unitText, const QString &unit)
{
    qint64 sum = 0;
    qint64 squares = 0;
    // Minimum and maximum start at opposite ends of the qint16 range, so the first sample replaces
    // both.
    int minimum = 32767;
    int maximum = -32768;
    for (const qint16 x : trace) {
        sum += x;
        squares += qint64(x) * x;
        minimum = qMin(minimum, int(x));
        maximum = qMax(maximum, int(x));
    }
    const double n = SampleCount;
    // (Σx² − (Σx)²/n)/n with exact sums: n·Σx² − (Σx)² is never negative.
    const double variance = double(qint64(SampleCount) * squares - sum * sum) / (n * n);
    const double f = SampleStepValue(unitText);
    TraceStatistics s;
    s.mean = ValueText(sum / n * f, unit);
    s.minimum = ValueText(minimum * f, unit);
    s.maximum = ValueText(maximum * f, unit);
    s.deviation = ValueText(std::sqrt(variance) * f, unit);
    s.resolution = ValueText(f, unit);
    return s;
}

// ---------------------------------------------------------------------------

ScopeDisplay::ScopeDisplay(ScopeSettings &settings, TraceStore &traces, QObject *parent)
    : QObject(parent), m_settings(settings), m_traces(traces)
{
}

void ScopeDisplay::setGraphSize(double graphWidth, double graphHeight)
{
    // The plot is the graph less GraphMargin: a graph 4050 wide gives a plot 4000 wide.
    m_w = graphWidth - GraphMargin;
    m_h = graphHeight - GraphMargin;
}

int ScopeDisplay::offsetOf(int channel) const
{
    return m_settings.channel(channel).zeroOffset;
}

bool ScopeDisplay::invertedOf(int channel) const
{
    return m_settings.channel(channel).inverted;
}

QString ScopeDisplay::channelUnit(int channel) const
{
    const int p = m_settings.channelParameter(channel);
    // A negative parameter means the channel shows none, and its unit is empty.
    return p >= 0 ? m_settings.state().catalogue.unit(p) : QString();
}

// ---------------------------------------------------------------------------
// Traces

void ScopeDisplay::DrawTraces(int count)
{
    int drawn = count;
    // The sum is rebuilt at each two-channel drawing, so it follows the current samples and
    // inversions. Hiding the sum with count 2 also leaves compare mode. Counts 0 and 4 are stored
    // unchanged.
    if (count == 2) {
        if (m_sumShown) {
            m_traces.trace(2) = SumTrace(m_traces.channel(1), m_traces.channel(2), invertedOf(1), invertedOf(2));
            drawn = 3;
        } else {
            m_compareMode = false;
        }
    }
    m_drawn = drawn;
    emit pictureChanged();
}

QVector<ScopeDisplay::TraceLine> ScopeDisplay::traceLines() const
{
    QVector<TraceLine> lines;
    // Trace 0 is channel 2 and trace 1 is channel 1, so each takes that channel's offset and
    // inversion. Traces 2 and 3 are drawn at offset 0, not inverted, because SumTrace has already
    // applied the inversions.
    for (int t = 1; t <= m_drawn; ++t) {
        const int index = t - 1;
        int offset = 0;
        bool inverted = false;
        if (t == 1) {
            offset = offsetOf(2);
            inverted = invertedOf(2);
        } else if (t == 2) {
            offset = offsetOf(1);
            inverted = invertedOf(1);
        }
        lines.append({index, PaletteColour(TraceColourIndex(index)),
                      TracePoints(m_w, m_h, m_traces.trace(index), offset, inverted)});
    }
    return lines;
}

void ScopeDisplay::toggleSum()
{
    m_sumShown = !m_sumShown;
    // Drawing with count 2 also leaves a four-trace comparison view.
    DrawTraces(2);
}

// ---------------------------------------------------------------------------
// Zero strip

void ScopeDisplay::PlaceZeroMarkers()
{
    // Red is channel 1 and blue channel 2, matching the trace colours.
    m_redY = ZeroLineY(m_stripHeight, offsetOf(1));
    m_blueY = ZeroLineY(m_stripHeight, offsetOf(2));
    emit zeroMarkersChanged();
}

void ScopeDisplay::splitZeroDisplay()
{
    m_split = true;
    // Each zero moves one division (32 steps) from the centre, channel 1 up and channel 2 down.
    // The trigger level is re-entered against the new offsets before the lines are placed.
    m_settings.setZeroOffset(1, 32);
    m_settings.setZeroOffset(2, -32);
    m_settings.triggerLevelEnter();
    PlaceTriggerLines(0);
    PlaceZeroMarkers();
    DrawTraces(2);
}

void ScopeDisplay::commonZeroDisplay()
{
    m_split = false;
    m_settings.setZeroOffset(1, 0);
    m_settings.setZeroOffset(2, 0);
    m_settings.triggerLevelEnter();
    DrawTraces(2);
    PlaceTriggerLines(0);
    PlaceZeroMarkers();
}

PointerShape ScopeDisplay::stripMouseMove(double y, bool leftButton)
{
    // Over the strip nothing of the graph stays armed.
    m_armed = {};
    // While a zero line is dragged it stays within 1/16..15/16 of the strip. A strip of 1600
    // allows 100..1500, which maps to offsets 112..−112.
    if (leftButton && m_zeroGrabbed != ZeroLine::None) {
        const double limited = qBound(m_stripHeight / 16, y, m_stripHeight * 15 / 16);
        (m_zeroGrabbed == ZeroLine::Red ? m_redY : m_blueY) = limited;
        emit zeroMarkersChanged();
        return PointerShape::VerticalResize;
    }
    if (leftButton)
        return m_zeroArmed != ZeroLine::None ? PointerShape::VerticalResize : PointerShape::Default;
    // Only split zeros can be caught. Red is tested first, so it wins when both lines are near the
    // pointer.
    if (m_split && std::abs(y - m_redY) < ZeroCatchDistance)
        m_zeroArmed = ZeroLine::Red;
    else if (m_split && std::abs(y - m_blueY) < ZeroCatchDistance)
        m_zeroArmed = ZeroLine::Blue;
    else
        m_zeroArmed = ZeroLine::None;
    return m_zeroArmed != ZeroLine::None ? PointerShape::VerticalResize : PointerShape::Default;
}

void ScopeDisplay::stripMousePress()
{
    // Grabs whatever is armed, which may be None, so a press away from a line drags nothing.
    m_zeroGrabbed = m_zeroArmed;
}

void ScopeDisplay::stripMouseRelease()
{
    // Only the dragged channel's offset is written back. The trigger level and lines are redone
    // even when nothing was grabbed.
    if (m_zeroGrabbed == ZeroLine::Red) {
        m_settings.setZeroOffset(1, ZeroOffsetFromY(m_redY, m_stripHeight));
        DrawTraces(2);
    } else if (m_zeroGrabbed == ZeroLine::Blue) {
        m_settings.setZeroOffset(2, ZeroOffsetFromY(m_blueY, m_stripHeight));
        DrawTraces(2);
    }
    m_settings.triggerLevelEnter();
    PlaceTriggerLines(0);
    m_zeroGrabbed = ZeroLine::None;
    m_zeroArmed = ZeroLine::None;
}

// ---------------------------------------------------------------------------
// Trigger lines

bool ScopeDisplay::triggerLinesShown() const
{
    return m_settings.triggerOn();
}

void ScopeDisplay::PlaceTriggerLines(int which)
{
    // Uses the trigger channel's offset and inversion. The which values 0 and 2 place the level
    // line, and 1 and 2 place the position line.
    if (which == 0 || which == 2) {
        const int c = m_settings.triggerChannel();
        const int offset = offsetOf(c);
        const bool inverted = invertedOf(c);
        double y = LevelLineY(m_h, m_settings.triggerLevel(), offset, inverted);
        if (y < 0 || y > m_h) {
            // A level that cannot be shown becomes the nearest one that can.
            y = qBound(0.0, y, m_h);
            m_levelY = y;
            m_settings.triggerLevelTextChanged(DivisionText(LevelFromY(y, m_h, offset, inverted)));
        } else {
            m_levelY = y;
        }
    }
    if (which == 1 || which == 2)
        m_positionX = PositionLineX(m_w, m_settings.triggerPosition());
    // Emitted for every which value, even one that placed nothing.
    emit linesChanged();
}

double ScopeDisplay::levelFromLine() const
{
    const int c = m_settings.triggerChannel();
    return LevelFromY(m_levelY, m_h, offsetOf(c), invertedOf(c));
}

void ScopeDisplay::levelLineReleased()
{
    const double level = levelFromLine();
    // The level text is kept within the 8 divisions of the plot.
    if (level > 8)
        m_settings.triggerLevelTextChanged(QStringLiteral("8 div"));
    else if (level < 0)
        m_settings.triggerLevelTextChanged(QStringLiteral("0 div"));
    else
        m_settings.triggerLevelTextChanged(DivisionText(level));
}

// ---------------------------------------------------------------------------
// Graph mouse

PointerShape ScopeDisplay::graphMouseMove(QPointF point, bool leftButton)
{
    // Dragging: the level and position lines are clamped to the plot.
    if (leftButton && m_grabbed.any()) {
        if (m_grabbed.level)
            m_levelY = qBound(0.0, point.y(), m_h);
        if (m_grabbed.position)
            m_positionX = qBound(0.0, point.x(), m_w);
        if (m_grabbed.cursor) {
            // The cursor stops at the last sample's x, 79·w/80. The read-outs change only strictly
            // inside, so at either edge they keep their last values. Example: w = 4000 and x =
            // 1237 give index round(24.74) = 25.
            const double right = 79 * m_w / SampleCount;
            if (point.x() < 0) {
                m_cursorX = 0;
            } else if (point.x() > right) {
                m_cursorX = right;
            } else {
                m_cursorX = point.x();
                updateReadouts(int(RoundHalfEven(SampleCount * m_cursorX / m_w)));
            }
        }
        emit linesChanged();
        if (m_grabbed.level && m_grabbed.position)
            return PointerShape::FourWay;
        return m_grabbed.level ? PointerShape::VerticalResize : PointerShape::HorizontalResize;
    }
    // A button already down over nothing grabbed changes nothing.
    if (leftButton)
        return PointerShape::Default;

    m_armed = {};
    const bool linesShown = triggerLinesShown();
    // Hover order decides which handle wins: the cursor first, then the level line, with the
    // position line as well where the two cross. The trigger lines are armable only while the
    // trigger is on.
    if (m_cursorShown && std::abs(point.x() - m_cursorX) < CatchDistance) {
        m_armed.cursor = true;
        return PointerShape::HorizontalResize;
    }
    if (linesShown && std::abs(point.y() - m_levelY) < CatchDistance) {
        m_armed.level = true;
        if (std::abs(point.x() - m_positionX) < CatchDistance) {
            m_armed.position = true;
            return PointerShape::FourWay;
        }
        return PointerShape::VerticalResize;
    }
    if (linesShown && std::abs(point.x() - m_positionX) < CatchDistance) {
        m_armed.position = true;
        return PointerShape::HorizontalResize;
    }
    return PointerShape::Default;
}

void ScopeDisplay::graphMousePress()
{
    m_grabbed = m_armed;
}

void ScopeDisplay::graphMouseRelease()
{
    // grabbed is copied before the handles are cleared, so the steps below still see what was
    // dragged.
    const Handles grabbed = m_grabbed;
    m_grabbed = {};
    m_armed = {};
    if (grabbed.level) {
        levelLineReleased();
        // Both lines are re-placed: the level may have been clamped to 0..8, and the position line
        // depends on none of it.
        PlaceTriggerLines(2);
    }
    if (grabbed.position) {
        // x goes back to divisions: x 925 of 4000 gives 2.3125.
        m_settings.setTriggerPositionText(DivisionText(m_w > 0 ? 10 * m_positionX / m_w : 0));
        PlaceTriggerLines(1);
    }
    if (grabbed.cursor)
        setCursorIndex(m_w > 0 ? int(RoundHalfEven(SampleCount * m_cursorX / m_w)) : 0);
}

void ScopeDisplay::releaseHandles()
{
    m_armed = {};
    m_grabbed = {};
    m_zeroArmed = ZeroLine::None;
    m_zeroGrabbed = ZeroLine::None;
}

// ---------------------------------------------------------------------------
// Cursor, read-outs, statistics

void ScopeDisplay::setCursorShown(bool shown)
{
    m_cursorShown = shown;
    if (!shown)
        m_armed.cursor = m_grabbed.cursor = false;
    emit linesChanged();
}

void ScopeDisplay::setCursorIndex(int index)
{
    m_cursorIndex = qBound(0, index, SampleCount - 1);
    // Example: index 25 with w = 4000 gives x = 1250.
    m_cursorX = m_cursorIndex * m_w / SampleCount;
    updateReadouts(m_cursorIndex);
    emit linesChanged();
}

QString ScopeDisplay::readoutText(int channel, int index) const
{
    const int i = qBound(0, index, SampleCount - 1);
    const double f = SampleStepValue(m_settings.unitText(channel));
    // The raw sample is scaled by the channel's step value and given the parameter's unit.
    return ValueText(m_traces.channel(channel)[size_t(i)] * f, channelUnit(channel));
}

QString ScopeDisplay::readoutTime() const
{
    if (m_readoutIndex < 0)
        return {};
    // Before any read-out update the time is empty.
    return QString::number(ScopeExport::SampleTimeMs(m_settings.timeBaseText(), m_readoutIndex)) + QStringLiteral(" ms");
}

void ScopeDisplay::updateReadouts(int index)
{
    // The index is clamped here for readoutTime, and readoutText clamps its own copy.
    m_readoutIndex = qBound(0, index, SampleCount - 1);
    m_readouts = {readoutText(1, index), readoutText(2, index)};
    emit readoutsChanged();
}

void ScopeDisplay::ComputeTraceStatistics()
{
    for (int c = 1; c <= 2; ++c) {
        m_statistics[size_t(c - 1)] =
            ComputeStatistics(m_traces.channel(c), m_settings.unitText(c), channelUnit(c));
    }
    // The read-outs are refreshed at the cursor so they follow the traces and units just used.
    updateReadouts(m_cursorIndex);
    emit statisticsChanged();
}

void ScopeDisplay::clearStatistics()
{
    m_statistics = {};
    m_readouts = {};
    emit statisticsChanged();
    emit readoutsChanged();
}
