/*
 * Draws the eight-channel graph and the zero strip beside it. The graph stores its size in twips
 * through setSizeTwips and maps between widget pixels and plot coordinates inset by
 * PlotInsetTwips; painting, trace points and cursor placement all work from plot(). The cursor is
 * a 2-pixel child widget that placeCursor moves. Mouse events are converted to plot coordinates
 * and passed to the PictGraph_Mouse handlers, which start a drag near the line, move it, and emit
 * cursorMoved when the sample index changes. The strip places one "0" label per channel at centres
 * given by ZeroLabelCentres.
 */
#include "scope/ui/EightChannelGraph.h"

#include "kit/ui/Twips.h"
#include "scope/ui/ScopeWidgets.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace EightChannel;

namespace
{
// The pointer takes the cursor this close to it (1/1440 inch).
constexpr int CatchTwips = 80;
// Zero labels in the strip (1/1440 inch).
constexpr int LabelWidth = 150;
// CatchTwips is the horizontal distance within which the pointer can hover over or grab the cursor
// line.
constexpr int LabelHeight = 225;

// The cursor colour is fixed and not picked from the scope look.
const QColor CursorColour(0, 128, 0);
} // namespace

EightChannelGraph::EightChannelGraph(const EightChannelRecord &record, const ChannelTable &table, QWidget *parent)
    : QWidget(parent), m_record(record), m_table(table)
{
    setObjectName(QStringLiteral("PictGraph"));
    // Moves without a button pressed still reach PictGraph_MouseMove, which sets the hover pointer
    // shape.
    setMouseTracking(true);
    // paintEvent fills the whole rectangle itself, so Qt is told to skip erasing the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Every channel has a full scale of 1 until showRecord computes the record's maxima.
    m_maxima.fill(1);

    m_cursor = new QWidget(this);
    m_cursor->setObjectName(QStringLiteral("Cursor"));
    m_cursor->setAutoFillBackground(true);
    QPalette cursorPalette = m_cursor->palette();
    cursorPalette.setColor(QPalette::Window, CursorColour);
    m_cursor->setPalette(cursorPalette);
    // Presses over the line pass through to the graph, so they can start a drag.
    m_cursor->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_cursor->hide();
}

double EightChannelGraph::scale() const
{
    // This gives pixels per twip as a fraction; converting a large twip count keeps any rounding
    // in the conversion small.
    return TwipsToPixels(144000, this) / 144000.0;
}

QPointF EightChannelGraph::toPlot(QPointF pixels) const
{
    // Divides by pixels per twip, then removes the inset. For example, at 96/1440 pixels per twip,
    // pixel x = 100 becomes 1500 twips and then plot x = 1475.
    return pixels / scale() - QPointF(PlotInsetTwips, PlotInsetTwips);
}

QPointF EightChannelGraph::toPixels(QPointF plot) const
{
    return (plot + QPointF(PlotInsetTwips, PlotInsetTwips)) * scale();
}

bool EightChannelGraph::setSizeTwips(int width, int height)
{
    // The new size is stored even when it is zero or negative; the caller uses the result to
    // decide whether to lay out again.
    const bool changed = width != m_widthTwips || height != m_heightTwips;
    m_widthTwips = width;
    m_heightTwips = height;
    return changed;
}

PlotSize EightChannelGraph::plot() const
{
    return PlotOfGraph(m_widthTwips, m_heightTwips);
}

QVector<QPointF> EightChannelGraph::tracePoints(int channel) const
{
    // The points are computed again on each call from the current record, maxima, scaling and plot
    // size; paintEvent calls this once per channel on every paint.
    return TracePoints(m_record, m_table, m_maxima, m_scaling, channel, plot());
}

void EightChannelGraph::showRecord()
{
    // This does not repaint; the caller must trigger an update for the new maxima and note to
    // appear.
    m_recordShown = true;
    m_maxima = ChannelMaxima(m_record);
}

QString EightChannelGraph::channelsNote() const
{
    // The note stays empty before any record is shown and when the record's options match
    // RecorderOptions.
    if (!m_recordShown || m_record.options == RecorderOptions)
        return {};
    return QStringLiteral("Channels unknown: the drive recorded with options 46 = %1, not %2 (the eight-channel set).")
        .arg(m_record.options)
        .arg(RecorderOptions);
}

void EightChannelGraph::setScaling(Scaling scaling)
{
    // This only stores the scaling; traces change at the next paint.
    m_scaling = scaling;
}

// ---------------------------------------------------------------------------
// Cursor

void EightChannelGraph::setCursorShown(bool shown)
{
    m_cursorShown = shown;
    // Only the drag state and the flag change here; the cursor widget's visibility is applied by
    // placeCursor.
    if (!shown)
        m_dragging = false;
}

void EightChannelGraph::placeCursor()
{
    const PlotSize p = plot();
    // During a drag the line stays where the pointer put it; otherwise its x comes from the sample
    // index.
    if (!m_dragging)
        m_cursorX = CursorX(m_cursorIndex, p);
    const QPointF top = toPixels({m_cursorX, 0});
    const QPointF bottom = toPixels({m_cursorX, qMax(0.0, p.height)});
    // The line is 2 pixels wide, starting one pixel left of the rounded x, and its height is
    // clamped to zero or more.
    m_cursor->setGeometry(int(std::lround(top.x())) - 1, int(top.y()), 2, qMax(0, int(bottom.y() - top.y())));
    m_cursor->setVisible(m_cursorShown && p.drawable());
}

void EightChannelGraph::PictGraph_MouseMove(QPointF plotPoint, bool leftDown)
{
    if (!m_cursorShown)
        return;
    const PlotSize p = plot();
    // A drag continues only while the left button stays down; a move without it falls through and
    // ends the drag.
    if (m_dragging && leftDown && p.drawable()) {
        m_cursorX = ClampCursorX(plotPoint.x(), p);
        // The index follows while the pointer is inside the plot; past its ends the
        // line stops at the limit and the index keeps the last value reached.
        if (plotPoint.x() >= 0 && plotPoint.x() <= 79.0 / 80.0 * p.width) {
            // For example, with a plot 8000 twips wide the index follows only for x from 0 to
            // 7900.
            const int index = CursorIndexAt(m_cursorX, p);
            if (index != m_cursorIndex) {
                m_cursorIndex = index;
                emit cursorMoved();
            }
        }
        placeCursor();
        return;
    }
    m_dragging = false;
    // A resize pointer shape shows when the pointer is within 80 twips of the line, as a sign that
    // it can be grabbed.
    const bool hovering = p.drawable() && std::abs(plotPoint.x() - m_cursorX) <= CatchTwips;
    setCursor(hovering ? Qt::SizeHorCursor : Qt::ArrowCursor);
}

void EightChannelGraph::PictGraph_MouseDown(QPointF plotPoint)
{
    if (!m_cursorShown || !plot().drawable())
        return;
    // A drag starts only when the press lands within CatchTwips of the line.
    if (std::abs(plotPoint.x() - m_cursorX) <= CatchTwips)
        m_dragging = true;
}

void EightChannelGraph::PictGraph_MouseUp()
{
    m_dragging = false;
}

void EightChannelGraph::pointerLeft()
{
    m_dragging = false;
    // Restores the widget's default pointer shape after any hover.
    unsetCursor();
}

// ---------------------------------------------------------------------------
// Painting and the mouse

void EightChannelGraph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The paper is filled before the drawable check, so an undrawable plot shows as blank paper.
    painter.fillRect(rect(), ScopeLook::Paper());
    const PlotSize plot = this->plot();
    if (!plot.drawable())
        return;
    painter.setPen(QPen(ScopeLook::Grid(), 0));
    for (const QLineF &line : GridLines(plot)) {
        const QPointF a = toPixels(line.p1());
        const QPointF b = toPixels(line.p2());
        // Snapping to floor + 0.5 places the one-pixel grid lines on pixel centres, keeping them
        // sharp before antialiasing is turned on.
        painter.drawLine(QPointF(std::floor(a.x()) + 0.5, std::floor(a.y()) + 0.5),
                         QPointF(std::floor(b.x()) + 0.5, std::floor(b.y()) + 0.5));
    }
    // Antialiasing is turned on only after the grid, so it applies to the traces and the note.
    painter.setRenderHint(QPainter::Antialiasing);
    for (int c = 0; c < EightChannelRecord::ChannelCount; ++c) {
        const QVector<QPointF> points = tracePoints(c);
        if (points.isEmpty())
            continue;
        QPainterPath path(toPixels(points.first()));
        for (int k = 1; k < points.size(); ++k)
            path.lineTo(toPixels(points[k]));
        painter.setPen(QPen(ScopeLook::OnPaper(PaletteQColor(m_table[size_t(c)].colour)), 2, Qt::SolidLine,
                            Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
    }
    // The note is drawn last, on top of the traces, as a single line at the top left inside small
    // margins.
    if (const QString note = channelsNote(); !note.isEmpty()) {
        painter.setPen(ScopeLook::OnPaper(QColor(200, 40, 40)));
        painter.drawText(rect().adjusted(8, 4, -8, -4), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, note);
    }
}

void EightChannelGraph::mouseMoveEvent(QMouseEvent *event)
{
    // Only whether the left button is held is passed on; other buttons are ignored.
    PictGraph_MouseMove(toPlot(event->position()), event->buttons() & Qt::LeftButton);
}

void EightChannelGraph::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        PictGraph_MouseDown(toPlot(event->position()));
}

void EightChannelGraph::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        PictGraph_MouseUp();
}

// ---------------------------------------------------------------------------
// Zero strip

EightChannelZeroStrip::EightChannelZeroStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PictZeros"));
    for (int c = 0; c < EightChannelRecord::ChannelCount; ++c) {
        m_labels[size_t(c)] = new QLabel(QStringLiteral("0"), this);
        m_labels[size_t(c)]->setObjectName(QStringLiteral("LblZero_%1").arg(c));
        m_labels[size_t(c)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

void EightChannelZeroStrip::placeLabels(Scaling scaling, double stripHeight)
{
    const QVector<double> centres = ZeroLabelCentres(scaling, stripHeight);
    for (int c = 0; c < EightChannelRecord::ChannelCount; ++c) {
        QLabel *label = m_labels[size_t(c)];
        // Labels beyond the number of centres, or all labels when the strip has no height, are
        // hidden.
        if (c >= centres.size() || stripHeight <= 0) {
            label->hide();
            continue;
        }
        // Each label is centred vertically on its truncated centre and spans the 150-twip strip
        // width.
        SetGeometryTwips(label, 0, int(centres[c]) - LabelHeight / 2, LabelWidth, LabelHeight);
        label->show();
    }
}
