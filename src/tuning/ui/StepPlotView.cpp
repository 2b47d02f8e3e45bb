/*
 * Draws the kept step tries as one plot: each try's response against time from its step, plus the
 * selected try's command, settling band and measured marks, with tick grids and a legend. Layout
 * works out the axes, the plot rectangle and the legend's box, and Paint draws from that Geometry.
 * Paint calls PlaceMarks, which needs the legend box to keep labels off it. Paint takes any
 * painter, area and palette, so the widget's paintEvent and off-screen pictures share one drawing.
 * A try's colour follows its number rather than its index, so it keeps its colour when older tries
 * go.
 */
#include "tuning/ui/StepPlotView.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Room between the plot's frame and the legend, and inside the legend.
constexpr double LegendMargin = 8;
constexpr double LegendPadding = 6;
// SwatchLength is the colour line before each legend entry; LegendColumnGap separates legend
// columns.
constexpr double SwatchLength = 20;
constexpr double LegendColumnGap = 12;
// MarkerBox adds 2 to this for the outline, and PlaceMarks keeps labels MarkerRadius + 3 from a
// mark.
constexpr double MarkerRadius = 4;

// The try whose loop and direction the axes and the legend's corner follow.
const StepTries::Entry *Leading(const StepTries &tries)
{
    if (tries.isEmpty())
        return nullptr;
    // A selection outside the list falls back to the newest try, so any non-empty list has a
    // leading try.
    const int selected = tries.selected();
    return &tries.at(selected >= 0 && selected < tries.count() ? selected : tries.count() - 1);
}

const StepTries::Entry *Selected(const StepTries &tries)
{
    // Unlike Leading there is no fallback: an out-of-range selection means none, so no command,
    // band or marks are drawn.
    const int selected = tries.selected();
    return selected >= 0 && selected < tries.count() ? &tries.at(selected) : nullptr;
}

// The level the response settles at: the command after the step as recorded less
// the steady-state error when it was measured.
double FinalLevel(const StepTry &step)
{
    const StepFigure &error = step.figures.steadyStateError;
    const StepRecord &r = step.record;
    // Without a recorded command the level after the step is used. Example: a command ending at
    // 1000 with a measured steady-state error of 12 gives a final level of 988.
    const double command = r.command.isEmpty() ? r.levelAfter : r.command.last();
    return command - (error.available ? error.value : 0.0);
}

// The band the settling was measured in: the share asked for, or wider for a coarse record.
double BandHalfWidth(const StepTry &step)
{
    // A positive band from the figures is used as measured; otherwise it comes from the step size.
    // Levels 0 and 1000 with bandPercent 2 give a half-width of 20.
    if (step.figures.band > 0)
        return step.figures.band;
    return std::fabs(step.record.levelAfter - step.record.levelBefore) * step.record.bandPercent / 100.0;
}

bool StepsDown(const StepTry &step)
{
    // Equal levels count as a rise.
    return step.record.levelAfter < step.record.levelBefore;
}

QString LegendText(const StepTries &tries, int index, int best, bool withGains)
{
    // Layout and Paint both build legend text here, so the widths Layout measures match what Paint
    // draws.
    const StepTries::Entry &entry = tries.at(index);
    QString text = StepTries::Name(entry);
    const QString gains = StepTries::GainsText(entry.step);
    if (withGains && !gains.isEmpty())
        text += QStringLiteral("  ") + gains;
    if (index == best)
        text += QStringLiteral("  ") + StepPlotView::BestText;
    return text;
}

// The command as drawn: the recorded one, or the two levels about the step.
QPolygonF CommandLine(const StepTry &step, const StepPlotView::Geometry &g)
{
    const StepRecord &r = step.record;
    const double offset = StepPlotView::TimeOffset(step);
    QPolygonF line;
    // A recorded command is drawn sample by sample from the same time origin as the response.
    if (!r.command.isEmpty()) {
        for (qsizetype i = 0; i < r.command.size(); ++i)
            line << g.map(offset + double(i) * r.samplePeriodMs, r.command[i]);
        return line;
    }
    // Otherwise the step is drawn at 0 ms and held to the response's last sample. Example: step
    // time 50 and 101 samples at 1 ms give offset -50 and end 50. An empty response leaves end at
    // the offset.
    const double end = offset + double(qMax<qsizetype>(0, r.response.size() - 1)) * r.samplePeriodMs;
    line << g.map(offset, r.levelBefore) << g.map(0, r.levelBefore) << g.map(0, r.levelAfter)
         << g.map(end, r.levelAfter);
    return line;
}

// Moves a label's box inside the plot.
QRectF Inside(QRectF box, const QRectF &plot)
{
    // The 2 px side and 1 px top and bottom insets keep a label off the frame. Left is checked
    // after right and top after bottom, so a box bigger than the plot ends up against the left and
    // top edges.
    if (box.right() > plot.right() - 2)
        box.moveRight(plot.right() - 2);
    if (box.left() < plot.left() + 2)
        box.moveLeft(plot.left() + 2);
    if (box.bottom() > plot.bottom() - 1)
        box.moveBottom(plot.bottom() - 1);
    if (box.top() < plot.top() + 1)
        box.moveTop(plot.top() + 1);
    return box;
}

enum class Shape { Circle, Triangle, Diamond };

// The box a marker's shape is drawn in, its outline's pen included.
QRectF MarkerBox(const QPointF &at)
{
    // The extra 2 px cover the pen and the diamond's larger reach, so labels stay clear of the
    // whole drawn shape.
    const double r = MarkerRadius + 2;
    return {at - QPointF(r, r), QSizeF(2 * r, 2 * r)};
}

void DrawMarker(QPainter &p, const QPointF &at, Shape shape, bool pointsDown)
{
    const double r = MarkerRadius;
    switch (shape) {
    case Shape::Circle:
        p.drawEllipse(at, r, r);
        break;
    case Shape::Triangle: {
        // Screen y grows downwards, so with pointsDown the tip sits below the point and the base r
        // above it.
        const double tip = pointsDown ? r : -r;
        p.drawPolygon(QPolygonF({at + QPointF(0, tip), at + QPointF(-r, -tip), at + QPointF(r, -tip)}));
        break;
    }
    case Shape::Diamond:
        // The diamond reaches MarkerRadius + 1 from the point along each axis.
        p.drawPolygon(QPolygonF({at + QPointF(0, -r - 1), at + QPointF(r + 1, 0), at + QPointF(0, r + 1),
                                 at + QPointF(-r - 1, 0)}));
        break;
    }
}
} // namespace

StepPlotView::StepPlotView(const StepTries &tries, QWidget *parent) : QWidget(parent), m_tries(tries)
{
    // Paint fills the whole area with the Base colour before drawing, which is what
    // WA_OpaquePaintEvent lets Qt rely on to skip erasing the background.
    setObjectName(QStringLiteral("StepPlotView"));
    setMinimumSize(360, 220);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void StepPlotView::setBest(int index)
{
    // Reaches Layout and Paint as best, where it marks that legend entry with BestText; an index
    // outside the list matches no entry.
    m_best = index;
    update();
}

QColor StepPlotView::tryColour(int number, const QPalette &palette)
{
    // Twelve hues apart: strong ones on a light ground, lighter ones on a dark ground.
    static const QColor light[] = {QColor(0x1f, 0x5f, 0xbf), QColor(0xc6, 0x28, 0x28), QColor(0x1b, 0x8a, 0x3a),
                                   QColor(0x8a, 0x3f, 0xb0), QColor(0xd3, 0x54, 0x00), QColor(0x00, 0x83, 0x8f),
                                   QColor(0xc2, 0x18, 0x5b), QColor(0x8d, 0x7a, 0x00), QColor(0x39, 0x49, 0xab),
                                   QColor(0x79, 0x55, 0x48), QColor(0x55, 0x8b, 0x2f), QColor(0x54, 0x6e, 0x7a)};
    static const QColor dark[] = {QColor(0x6f, 0xb2, 0xff), QColor(0xff, 0x7b, 0x70), QColor(0x6c, 0xdc, 0x80),
                                  QColor(0xd6, 0x9c, 0xff), QColor(0xff, 0xa5, 0x52), QColor(0x4d, 0xd0, 0xe1),
                                  QColor(0xf4, 0x8f, 0xb1), QColor(0xe6, 0xd0, 0x5a), QColor(0x9f, 0xa8, 0xff),
                                  QColor(0xc9, 0xa3, 0x8a), QColor(0xae, 0xd5, 0x81), QColor(0xb0, 0xbe, 0xc5)};
    constexpr int count = int(std::size(light));
    // Numbers below 1 count as 1, then the twelve hues repeat: try 13 gets try 1's colour.
    const int index = ((qMax(1, number) - 1) % count);
    // A Base lightness below 128 counts as a dark ground; StepPicture's white paper takes the
    // strong set.
    return palette.color(QPalette::Base).lightness() < 128 ? dark[index] : light[index];
}

double StepPlotView::TimeOffset(const StepTry &step)
{
    // Shifts a record so its measured step time lands at 0 ms: a step measured at 40 ms gives
    // offset -40, putting the first sample at -40. Without a measured step time the record starts
    // at 0.
    return step.figures.stepTime.available ? -step.figures.stepTime.value : 0.0;
}

QPointF StepPlotView::Geometry::map(double timeMs, double v) const
{
    // A linear map from the axis ranges onto the plot rectangle, with y inverted so larger values
    // sit higher. Layout makes the time span positive.
    const double x = plot.left() + (timeMs - time.low) / (time.high - time.low) * plot.width();
    const double y = plot.bottom() - (v - value.low) / (value.high - value.low) * plot.height();
    return {x, y};
}

StepPlotView::Geometry StepPlotView::Layout(const QRect &area, const StepTries &tries, int best, const QFont &font)
{
    const QFontMetricsF fm(font);
    const double lh = fm.height();

    // What there is to show: every response, the selected command and its band.
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Infinite starts let the first sample set each bound; with no response at all they stay
    // crossed, and the checks below then give default ranges.
    double tLow = inf, tHigh = -inf, vLow = inf, vHigh = -inf;
    for (const StepTries::Entry &entry : tries.entries()) {
        const StepRecord &r = entry.step.record;
        if (r.response.isEmpty())
            continue;
        const double offset = TimeOffset(entry.step);
        tLow = qMin(tLow, offset);
        // Example: 201 samples at 0.5 ms with offset -20 span -20 to 80 ms.
        tHigh = qMax(tHigh, offset + double(r.response.size() - 1) * r.samplePeriodMs);
        for (double v : r.response) {
            vLow = qMin(vLow, v);
            vHigh = qMax(vHigh, v);
        }
    }
    // Only the selected try's command, levels and band widen the value range, so its band lines
    // fall within it.
    if (const StepTries::Entry *s = Selected(tries)) {
        const StepRecord &r = s->step.record;
        for (double v : r.command) {
            vLow = qMin(vLow, v);
            vHigh = qMax(vHigh, v);
        }
        const double final = FinalLevel(s->step);
        const double band = BandHalfWidth(s->step);
        vLow = std::min({vLow, r.levelBefore, r.levelAfter, final - band});
        vHigh = std::max({vHigh, r.levelBefore, r.levelAfter, final + band});
    }
    // This covers both no responses (infinite bounds) and a single-sample record (equal bounds).
    // The range is stretched to include 0 and to span at least 1 ms.
    if (!(tHigh > tLow)) {
        tLow = qMin(tLow, 0.0);
        tHigh = qMax(tLow + 1, tHigh);
    }
    // This fails only when no value was gathered; equal bounds pass the check and get no headroom.
    if (!(vHigh >= vLow)) {
        vLow = 0;
        vHigh = 1;
    }
    // A little headroom so a trace at a tick does not run along the frame.
    const double room = (vHigh - vLow) * 0.03;
    // Example: 0 to 1000 becomes -30 to 1030.
    vLow -= room;
    vHigh += room;

    Geometry g;
    // Half a line plus 4 px above the plot leaves room for the top tick label. Below it, two lines
    // and 10 px hold the time labels and the axis title that Paint places there.
    const double top = area.top() + lh / 2 + 4;
    const double bottom = area.bottom() + 1 - (2 * lh + 10);
    // Asks for about one value tick per 3.4 line heights of plot, never fewer than 2.
    g.value = LivePlotValueAxis(vLow, vHigh, qMax(2, int((bottom - top) / (lh * 3.4))));
    double labelWidth = 0;
    for (const QString &label : g.value.labels)
        labelWidth = qMax(labelWidth, fm.horizontalAdvance(label));
    // From the left edge: 4 px, the rotated axis title one line tall, 4 px, the widest value
    // label, then 6 px. Paint right-aligns the value labels in this space.
    const double left = area.left() + 4 + lh + 4 + labelWidth + 6;
    const double roughWidth = area.right() + 1 - 10 - left;
    // The right margin is not known yet, so a rough width sets the time tick count: room for a
    // label like -0000 plus 28 px per tick.
    g.time = LivePlotValueAxis(tLow, tHigh, qMax(2, int(roughWidth / (fm.horizontalAdvance(QStringLiteral("-0000")) + 28))));
    // Time runs over the records and no further; the ticks inside them.
    for (qsizetype k = g.time.ticks.size() - 1; k >= 0; --k) {
        // Ticks the axis placed beyond the records, outside a small rounding tolerance, are
        // dropped together with their labels. Walking backwards keeps the remaining indices valid
        // while removing.
        if (g.time.ticks[k] < tLow - 1e-9 || g.time.ticks[k] > tHigh + 1e-9) {
            g.time.ticks.removeAt(k);
            g.time.labels.removeAt(k);
        }
    }
    // The axis ends are then set to the records' own span, whatever range the axis chose.
    g.time.low = tLow;
    g.time.high = tHigh;
    const double lastLabel = g.time.labels.isEmpty() ? 0 : fm.horizontalAdvance(g.time.labels.last());
    // The right margin fits half of the last time label, which is centred on its tick, and is
    // never under 10 px.
    const double right = area.right() + 1 - qMax(10.0, lastLabel / 2 + 4);
    g.plot = QRectF(QPointF(left, top), QPointF(right, bottom));

    // No tries means no legend; Paint draws only the empty text in that case and never calls
    // Layout.
    if (tries.isEmpty())
        return g;

    // The legend: small enough to leave most of the plot free, in columns when the
    // rows would stand too tall, without the gains when it would stand too wide.
    const int count = tries.count();
    const double maxWidth = g.plot.width() - 2 * LegendMargin;
    const double maxHeight = g.plot.height() - 2 * LegendMargin;
    auto textWidth = [&](bool withGains) {
        double widest = 0;
        for (int i = 0; i < count; ++i)
            widest = qMax(widest, fm.horizontalAdvance(LegendText(tries, i, best, withGains)));
        return widest;
    };
    // Index 0 holds the widest entry with gains, index 1 the widest without.
    const double widths[2] = {textWidth(true), textWidth(false)};
    auto sizeOf = [&](int columns, bool withGains) {
        // Entries fill columns top to bottom: 5 tries in 2 columns give 3 rows.
        const int rows = (count + columns - 1) / columns;
        const double column = SwatchLength + 6 + widths[withGains ? 0 : 1];
        return QSizeF(columns * column + (columns - 1) * LegendColumnGap + 2 * LegendPadding,
                      rows * lh + 2 * LegendPadding);
    };
    bool chosen = false;
    const double shares[][2] = {{0.6, 0.5}, {1.0, 1.0}}; // of the plot's width and height
    // The search tries 60 % of the plot's width and half its height first, then the whole plot.
    // Within each limit it tries gains before names only, and the fewest columns first.
    for (const auto &share : shares) {
        for (bool withGains : {true, false}) {
            for (int columns = 1; columns <= count && !chosen; ++columns) {
                const QSizeF size = sizeOf(columns, withGains);
                if (size.width() <= maxWidth * share[0] && size.height() <= maxHeight * share[1]) {
                    g.legendColumns = columns;
                    g.legendShowsGains = withGains;
                    chosen = true;
                }
            }
        }
        if (chosen)
            break;
    }
    if (!chosen) { // a tiny plot: names only, as many columns as the rows need
        g.legendShowsGains = false;
        // Rows are as many as fit the height, kept between 1 and the count: 10 tries with room for
        // 3 rows give 4 columns. The legend may then be wider than the plot.
        const int rows = qBound(1, int((maxHeight - 2 * LegendPadding) / lh), count);
        g.legendColumns = (count + rows - 1) / rows;
    }
    const QSizeF size = sizeOf(g.legendColumns, g.legendShowsGains);

    // In the corner the traces and the marks leave freest; on a tie below the
    // traces after a rise, above them after a fall.
    const bool down = StepsDown(Leading(tries)->step);
    const double leftX = g.plot.left() + LegendMargin;
    const double rightX = g.plot.right() - LegendMargin - size.width();
    const double topY = g.plot.top() + LegendMargin;
    const double bottomY = g.plot.bottom() - LegendMargin - size.height();
    // The corner order settles ties, because only a strictly smaller count replaces the chosen
    // box: the right side first, below the traces after a rise and above them after a fall.
    const QPointF corners[] = {{rightX, down ? topY : bottomY}, {rightX, down ? bottomY : topY},
                               {leftX, down ? topY : bottomY}, {leftX, down ? bottomY : topY}};
    qint64 fewest = std::numeric_limits<qint64>::max();
    for (const QPointF &corner : corners) {
        const QRectF box(corner, size);
        qint64 covered = 0;
        for (const StepTries::Entry &entry : tries.entries()) {
            const StepRecord &r = entry.step.record;
            const double offset = TimeOffset(entry.step);
            for (qsizetype i = 0; i < r.response.size(); ++i)
                covered += box.contains(g.map(offset + double(i) * r.samplePeriodMs, r.response[i]));
        }
        if (const StepTries::Entry *s = Selected(tries)) {
            const StepFigures &f = s->step.figures;
            for (const StepMark *mark : {&f.riseStart, &f.riseEnd, &f.peak, &f.settling})
                if (mark->available)
                    covered += 100 * box.adjusted(-40, -20, 40, 20).contains(
                                         g.map(mark->timeMs + TimeOffset(s->step), mark->value));
        }
        if (covered < fewest) {
            fewest = covered;
            g.legend = box;
        }
    }
    return g;
}

void StepPlotView::Paint(QPainter &p, const QRect &area, const StepTries &tries, int best, const QPalette &palette)
{
    // Every return restores this save, so the caller's painter comes back unchanged.
    p.save();
    p.fillRect(area, palette.color(QPalette::Base));
    const QColor text = palette.color(QPalette::Text);
    // The grid and frame are the text colour made faint, so they follow the palette.
    QColor grid = text;
    grid.setAlpha(40);
    QColor frame = text;
    frame.setAlpha(110);

    if (tries.isEmpty()) {
        p.setPen(text);
        p.drawText(area, Qt::AlignCenter, EmptyText);
        p.restore();
        return;
    }

    // Layout measures with the same painter font that draws here, so its label widths match what
    // is drawn.
    const Geometry g = Layout(area, tries, best, p.font());
    const QFontMetricsF fm(p.font());
    const double lh = fm.height();
    const QRectF &plot = g.plot;

    // Grid and tick labels.
    for (qsizetype k = 0; k < g.time.ticks.size(); ++k) {
        // Only the x of the mapping is used; the value 0 does not matter.
        const double x = g.map(g.time.ticks[k], 0).x();
        p.setPen(grid);
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        p.setPen(text);
        const double w = fm.horizontalAdvance(g.time.labels[k]);
        p.drawText(QRectF(x - w / 2 - 2, plot.bottom() + 3, w + 4, lh), Qt::AlignCenter, g.time.labels[k]);
    }
    for (qsizetype k = 0; k < g.value.ticks.size(); ++k) {
        const double y = g.map(0, g.value.ticks[k]).y();
        p.setPen(grid);
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(text);
        p.drawText(QRectF(area.left(), y - lh / 2, plot.left() - 6 - area.left(), lh), Qt::AlignRight | Qt::AlignVCenter,
                   g.value.labels[k]);
    }

    // Axis titles, each with its unit.
    const StepTries::Entry *leading = Leading(tries);
    // The axis title follows the leading try's loop; tries of every loop are drawn on the same
    // axes.
    const StepLoop loop = leading->step.request.loop;
    const QString valueTitle = (loop == StepLoop::Current ? tr("Current") : tr("Speed")) + QStringLiteral(" (") +
                               StepTries::Unit(loop) + u')';
    p.setPen(text);
    p.drawText(QRectF(plot.left(), plot.bottom() + lh + 6, plot.width(), lh), Qt::AlignCenter,
               tr("Time from the step (ms)"));
    p.save();
    // The value title is drawn a quarter turn counter-clockwise, in the strip Layout left at the
    // left edge.
    p.translate(area.left() + 4, plot.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-plot.height() / 2, 0, plot.height(), lh), Qt::AlignCenter, valueTitle);
    p.restore();

    p.setPen(frame);
    // The -1 adjustment keeps the 1 px frame inside the plot rectangle.
    p.drawRect(plot.adjusted(0, 0, -1, -1));

    // The selected try's band and command under the traces.
    p.save();
    // Clipping keeps the band, the command and the traces inside the frame.
    p.setClipRect(plot);
    p.setRenderHint(QPainter::Antialiasing);
    const StepTries::Entry *selected = Selected(tries);
    if (selected) {
        const QColor colour = tryColour(selected->number, palette);
        QColor faint = colour;
        faint.setAlpha(110);
        p.setPen(QPen(faint, 1));
        const double final = FinalLevel(selected->step);
        const double band = BandHalfWidth(selected->step);
        for (double level : {final - band, final + band})
            p.drawLine(g.map(0, level), g.map(g.time.high, level));
        QPainterPath command;
        command.addPolygon(CommandLine(selected->step, g));
        p.setPen(QPen(colour, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawPath(command);
    }

    // The responses, the selected one last and bolder so it reads above the others.
    for (int pass = 0; pass < 2; ++pass) {
        for (const StepTries::Entry &entry : tries.entries()) {
            const bool isSelected = &entry == selected;
            if (isSelected != (pass == 1))
                continue;
            const StepRecord &r = entry.step.record;
            const double offset = TimeOffset(entry.step);
            QPolygonF trace;
            trace.reserve(r.response.size());
            for (qsizetype i = 0; i < r.response.size(); ++i)
                trace << g.map(offset + double(i) * r.samplePeriodMs, r.response[i]);
            p.setPen(QPen(tryColour(entry.number, palette), isSelected ? 2.2 : 1.5, Qt::SolidLine, Qt::RoundCap,
                          Qt::RoundJoin));
            p.drawPolyline(trace);
        }
    }
    p.restore();

    // The selected try's marks: a small shape each, with a short label where it
    // covers no mark.
    if (selected) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        const StepTry &step = selected->step;
        const bool down = StepsDown(step);
        const QVector<MarkPlace> places = PlaceMarks(g, step, fm);
        // One shape per PlaceMarks entry in its fixed order: circles at 10 % and 90 %, a triangle
        // at the peak, a diamond at the settling point.
        static const Shape shapes[] = {Shape::Circle, Shape::Circle, Shape::Triangle, Shape::Diamond};
        for (const MarkPlace &place : places) {
            // The index comes from the entry's address, so it matches the shapes array.
            const qsizetype i = &place - places.data();
            if (place.marker.isEmpty())
                continue;
            p.setPen(QPen(text, 1));
            p.setBrush(tryColour(selected->number, palette));
            // After a rise the triangle's tip points down, and after a fall it points up.
            DrawMarker(p, place.at, shapes[i], !down);
        }
        // Labels are drawn after every marker; a label PlaceMarks could not fit has an empty box
        // and is skipped.
        p.setPen(text);
        for (const MarkPlace &place : places)
            if (!place.label.isEmpty())
                p.drawText(place.label, Qt::AlignCenter, place.text);
        p.restore();
    }

    // The legend.
    QColor legendGround = palette.color(QPalette::Base);
    // A slightly see-through ground lets traces under the legend still show faintly.
    legendGround.setAlpha(235);
    p.setPen(frame);
    p.setBrush(legendGround);
    p.drawRect(g.legend);
    const int count = tries.count();
    // This is the same column-major order as Layout's sizeOf: entry i sits in column i / rows, row
    // i % rows.
    const int rows = (count + g.legendColumns - 1) / g.legendColumns;
    double columnWidth = 0;
    for (int i = 0; i < count; ++i)
        columnWidth = qMax(columnWidth, fm.horizontalAdvance(LegendText(tries, i, best, g.legendShowsGains)));
    // The column step repeats Layout's width plus swatch, spacing and gap, so the entries fill
    // exactly the box Layout sized.
    columnWidth += SwatchLength + 6 + LegendColumnGap;
    for (int i = 0; i < count; ++i) {
        const double x = g.legend.left() + LegendPadding + (i / rows) * columnWidth;
        const double y = g.legend.top() + LegendPadding + (i % rows) * lh;
        p.setPen(QPen(tryColour(tries.at(i).number, palette), 3, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(x, y + lh / 2), QPointF(x + SwatchLength, y + lh / 2));
        p.setPen(text);
        p.drawText(QRectF(x + SwatchLength + 6, y, columnWidth, lh), Qt::AlignLeft | Qt::AlignVCenter,
                   LegendText(tries, i, best, g.legendShowsGains));
    }
    p.restore();
}

QVector<StepPlotView::MarkPlace> StepPlotView::PlaceMarks(const Geometry &g, const StepTry &step, const QFontMetricsF &fm)
{
    const double lh = fm.height();
    const double offset = TimeOffset(step);
    const bool down = StepsDown(step);
    const StepMark *marks[] = {&step.figures.riseStart, &step.figures.riseEnd, &step.figures.peak, &step.figures.settling};
    // The order matches the marks array above and Paint's shapes array.
    const QString texts[] = {QStringLiteral("10 %"), QStringLiteral("90 %"), tr("peak"), tr("settled")};
    // Every mark has the same four entries; one not measured has no point and no boxes.
    QVector<MarkPlace> places;
    for (int i = 0; i < 4; ++i) {
        MarkPlace place;
        place.text = texts[i];
        if (marks[i]->available) {
            place.at = g.map(marks[i]->timeMs + offset, marks[i]->value);
            // A mark that was not measured keeps empty marker and label boxes, which the label
            // search below and Paint both skip.
            place.marker = MarkerBox(place.at);
        }
        places << place;
    }
    // Each label's places in order of preference; the first that, kept inside the plot,
    // stays clear of the legend, of every mark and of the labels placed before it.
    const double gap = MarkerRadius + 3;
    const double up = down ? 1 : -1; // towards the overshoot
    // The legend and every marker box are taken before any label is placed, so an early label
    // cannot cover a later mark.
    QVector<QRectF> taken{g.legend};
    for (const MarkPlace &place : places)
        if (!place.marker.isEmpty())
            taken << place.marker;
    for (int i = 0; i < 4; ++i) {
        MarkPlace &place = places[i];
        if (place.marker.isEmpty())
            continue;
        const QPointF at = place.at;
        // Two px wider than the text and one line tall.
        const QSizeF size(fm.horizontalAdvance(place.text) + 2, lh);
        auto rightOf = [&](double dy) { return QRectF(at + QPointF(gap, dy - lh / 2), size); };
        auto leftOf = [&](double dy) { return QRectF(at + QPointF(-gap - size.width(), dy - lh / 2), size); };
        // beyond centres the label under the mark for a positive side and over it for a negative
        // one, moving by gap plus half a line per unit; beyond(2) goes one step further out.
        auto beyond = [&](double side) { return QRectF(at + QPointF(-size.width() / 2, side * (gap + lh / 2) - lh / 2), size); };
        QVector<QRectF> preferred;
        if (i == 0) // beside the start of the rise, where the trace has not come yet
            preferred = {rightOf(0), leftOf(0), rightOf(-up * lh)};
        else if (i == 1) // before the end of the rise, where the trace has been
            preferred = {leftOf(0), leftOf(up * lh), rightOf(0)};
        else if (i == 2) // beyond the peak
            preferred = {beyond(up), rightOf(0), leftOf(0)};
        else // past the settling point, away from the overshoot
            preferred = {rightOf(-up * (lh / 2 + gap)), rightOf(up * (lh / 2 + gap)), leftOf(-up * (lh / 2 + gap))};
        // Then anywhere about the mark: beside it, over and under it, further out.
        for (const double dy : {0.0, -lh, lh})
            preferred << rightOf(dy) << leftOf(dy);
        preferred << beyond(1) << beyond(-1) << beyond(2) << beyond(-2);
        // Each candidate is first moved inside the plot, then kept only if it meets no taken box.
        // If none fits, the label stays empty and is not drawn.
        for (const QRectF &candidate : std::as_const(preferred)) {
            const QRectF box = Inside(candidate, g.plot);
            if (std::none_of(taken.begin(), taken.end(), [&](const QRectF &other) { return other.intersects(box); })) {
                place.label = box;
                taken << box;
                break;
            }
        }
    }
    return places;
}

void StepPlotView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The widget's own palette is used here, unlike StepPicture's white paper.
    Paint(p, rect(), m_tries, m_best, palette());
}
