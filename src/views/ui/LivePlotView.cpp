/*
 * Paints a LivePlotRecord that it holds by reference and only reads, so the owner must keep the
 * record alive and call update as it grows. The widget is split into one horizontal lane per
 * channel under a shared time axis. Each lane gets a value axis built from the statistics of the
 * samples in view, a grid, the trace and a legend. Only the last m_spanSeconds are drawn, and
 * until the recording is longer than the span the window starts at zero.
 */
#include "views/ui/LivePlotView.h"

#include "params/ValueFormat.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

LivePlotView::LivePlotView(const LivePlotRecord &record, QWidget *parent) : QWidget(parent), m_record(record)
{
    setObjectName(QStringLiteral("LivePlotView"));
    setMinimumSize(320, 200);
    // paintEvent fills the whole rect with the Base colour first, so Qt need not erase the
    // background.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LivePlotView::setSpanSeconds(int seconds)
{
    // The span is clamped to at least one second, since spanUs divides every x position.
    m_spanSeconds = qMax(1, seconds);
    update();
}

QColor LivePlotView::traceColour(int channel, const QPalette &palette)
{
    // Strong colours on a light ground, lighter ones on a dark ground.
    static const QColor light[] = {QColor(0x1f, 0x5f, 0xbf), QColor(0xc0, 0x30, 0x20), QColor(0x1b, 0x8a, 0x3a),
                                   QColor(0x8a, 0x3f, 0xb0)};
    static const QColor dark[] = {QColor(0x6f, 0xb2, 0xff), QColor(0xff, 0x80, 0x70), QColor(0x6c, 0xdc, 0x80),
                                  QColor(0xd6, 0x9c, 0xff)};
    // Channels outside 0..3 are clamped to the nearest end, so channel 5 gets the fourth colour.
    const int index = channel < 0 ? 0 : channel > 3 ? 3 : channel;
    // A dark ground is one whose Base colour has an HSL lightness below 128 of 255.
    if (palette.color(QPalette::Base).lightness() < 128)
        return dark[index];
    return light[index];
}

void LivePlotView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    const QColor text = palette().color(QPalette::Text);
    QColor grid = text;
    grid.setAlpha(40);
    QColor frame = text;
    frame.setAlpha(110);

    const QFontMetrics fm(font());
    // Reserves room for a wide value label plus a margin; the value labels are right-aligned in
    // this strip.
    const int axisWidth = fm.horizontalAdvance(QStringLiteral("-00000.0")) + 8;
    const int timeHeight = fm.height() + 6;
    const QRect plot = rect().adjusted(axisWidth, 4, -8, -timeHeight);
    const int lanes = qMax(1, m_record.channelCount());

    if (m_record.channelCount() == 0) {
        p.setPen(text);
        p.drawText(rect(), Qt::AlignCenter, tr("Choose up to four parameters and press Start."));
        return;
    }

    // Time window: the last span seconds, counted from the recording's first row.
    const qint64 origin = m_record.size() > 0 ? m_record.row(0).timeUs : 0;
    const qint64 newest = m_record.size() > 0 ? m_record.row(m_record.size() - 1).timeUs : origin;
    const double spanUs = m_spanSeconds * 1e6;
    // Until the record spans more than the window, endUs equals spanUs and startUs is 0, so traces
    // grow from the left; after that the window scrolls. For example, with a 10 s span and 25 s
    // recorded, the window runs from 15 s to 25 s.
    const double endUs = qMax<double>(newest - origin, spanUs);
    const double startUs = endUs - spanUs;
    // Maps a sample time to x. With the window starting at 15 s, a 10 s span and a 500 px plot, t
    // = 20 s lands 250 px right of plot.left.
    auto xOf = [&](qint64 t) { return plot.left() + (double(t - origin) - startUs) / spanUs * plot.width(); };

    // Time grid and labels.
    const double tStep = LivePlotNiceStep(m_spanSeconds, 8);
    p.setPen(text);
    // Ticks start at the first multiple of tStep at or after the window start. The 1e-9 keeps a
    // tick that falls exactly on the end from being lost to rounding.
    for (double t = std::ceil(startUs / 1e6 / tStep) * tStep; t <= endUs / 1e6 + 1e-9; t += tStep) {
        const double x = plot.left() + (t * 1e6 - startUs) / spanUs * plot.width();
        p.setPen(grid);
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        p.setPen(text);
        // Labels get one decimal only when the step is below one second.
        const QString label = QString::number(t, 'f', tStep < 1 ? 1 : 0) + QStringLiteral(" s");
        const int w = fm.horizontalAdvance(label);
        p.drawText(QRectF(x - w / 2.0 - 2, plot.bottom() + 3, w + 4, fm.height()), Qt::AlignCenter, label);
    }

    // This is the absolute start time of the window, used both for the statistics and to skip
    // older rows.
    const qint64 fromUs = origin + qint64(startUs);
    const double laneHeight = double(plot.height()) / lanes;
    for (int c = 0; c < m_record.channelCount(); ++c) {
        const QRectF lane(plot.left(), plot.top() + c * laneHeight, plot.width(), laneHeight);
        // Leaves a text line plus margin at the top of each lane for the legend.
        const QRectF inner = lane.adjusted(0, fm.height() + 4, 0, -4);
        const LivePlotRecord::Statistics s = m_record.statistics(c, fromUs);
        // With no samples in view the axis falls back to -1..1. The tick count aims at one label
        // per two text heights, and at least one.
        const LivePlotAxis axis = LivePlotValueAxis(s.count ? s.minimum : -1, s.count ? s.maximum : 1,
                                                     qMax(1, int(inner.height() / (fm.height() * 2))));
        const double low = axis.low;
        const double high = axis.high;
        // Maps low to the inner bottom and high to the inner top.
        auto yOf = [&](double v) { return inner.bottom() - (v - low) / (high - low) * inner.height(); };

        // Value grid with labels in the channel's unit.
        for (qsizetype k = 0; k < axis.ticks.size(); ++k) {
            const double y = yOf(axis.ticks[k]);
            p.setPen(grid);
            p.drawLine(QPointF(lane.left(), y), QPointF(lane.right(), y));
            p.setPen(text);
            p.drawText(QRectF(0, y - fm.height() / 2.0, axisWidth - 4, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                       axis.labels[k]);
        }

        // The trace.
        const QColor colour = traceColour(c, palette());
        QPainterPath path;
        bool first = true;
        for (int i = 0; i < m_record.size(); ++i) {
            const LivePlotRecord::Row &r = m_record.row(i);
            // Rows older than the window are skipped, and the first row kept starts the path with
            // moveTo.
            if (r.timeUs < fromUs)
                continue;
            const QPointF point(xOf(r.timeUs), yOf(r.value[c]));
            if (first)
                path.moveTo(point);
            else
                path.lineTo(point);
            first = false;
        }
        p.save();
        // The trace is clipped to its own lane. save and restore keep the clip, antialiasing and
        // pen from reaching the legend and frame.
        p.setClipRect(lane);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(colour, 1.5));
        p.drawPath(path);
        p.restore();

        // Legend: name, last value and statistics of the window in view.
        const LivePlotRecord::Channel &channel = m_record.channels()[c];
        QString legend = QString::number(channel.parameter) + u' ' + channel.name.trimmed();
        if (s.count) {
            const QString unit = channel.unit.trimmed().isEmpty() ? QString() : u' ' + channel.unit.trimmed();
            legend += QStringLiteral(":  %1%2   min %3  max %4  mean %5")
                          .arg(FormatNumber(s.last), unit, FormatNumber(s.minimum), FormatNumber(s.maximum),
                               FormatNumber(std::round(s.mean * 1000) / 1000));
        }
        p.setPen(colour);
        p.drawText(lane.adjusted(6, 2, -6, 0), Qt::AlignLeft | Qt::AlignTop, legend);
        p.setPen(frame);
        // The right edge is pulled in by one pixel so the frame's right line falls inside the
        // lane.
        p.drawRect(lane.adjusted(0, 0, -1, 0));
    }
}
