/*
 * Paints the scope window's own widgets and small pictures and supplies their shared colours and
 * twip helpers. ScopeGraphView draws the display model in layers, from paper through grid, traces,
 * trigger lines, cursor and legend to the frame, mapping plot coordinates (twips offset by an
 * inset) to pixels. MouseRelayWidget forwards mouse events to optional callbacks that the owner
 * sets; both the graph and ZeroStripView inherit it. Most colours come through Looks::Pick as a
 * light/dark pair, and trace colours also go through ScopeLook::OnPaper so they stay legible on
 * dark paper. FloodGauge paints a ScopeGauge it holds by reference, and SlideSwitch paints the
 * state set through setOn.
 */
#include "scope/ui/ScopeWidgets.h"

#include "kit/ui/Looks.h"
#include "kit/ui/Twips.h"
#include "scope/ScopeAcquisition.h"
#include "scope/ScopeDisplay.h"
#include "scope/ScopeSettings.h"

#include <QFrame>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <numbers>

namespace
{
const QColor TriggerColour(128, 0, 128); // palette colour 5
const QColor CursorColour(0, 128, 0);    // palette colour 2
const QColor Accent(86, 140, 222);

using ScopeLook::OnPaper;
using ScopeLook::Paper;
QColor GridColour()
{
    return ScopeLook::Grid();
}
QColor Frame()
{
    return Looks::Pick(QColor(184, 190, 199), QColor(0x4e, 0x56, 0x60));
}
// Lines of the small pictures on the panels.
QColor PictureInk()
{
    return Looks::Pick(QColor(40, 44, 52), QColor(0xdc, 0xe0, 0xe6));
}
// The trigger's colour on the panels.
QColor PanelTrigger()
{
    return Looks::Pick(TriggerColour, QColor(0xd9, 0x7a, 0xd9));
}

QPixmap TransparentPixmap(int width, int height, qreal ratio)
{
    // Device pixels are the logical size times the ratio, truncated; with the ratio set, painters
    // still draw in logical units, e.g. 16 × 16 at ratio 2 is a 32 × 32 buffer painted as 0..16.
    QPixmap pixmap(int(width * ratio), int(height * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}
} // namespace

namespace ScopeLook
{
// The traces keep their colours, lightened where they would not stand out on the
// dark screen.
QColor Paper()
{
    return Looks::Pick(Qt::white, QColor(0x1b, 0x1f, 0x24));
}
QColor Grid()
{
    return Looks::Pick(QColor(200, 200, 200), QColor(0x6a, 0x73, 0x7d));
}
QColor OnPaper(const QColor &colour)
{
    // In the light look colours pass through unchanged; only the dark look adjusts them against
    // the dark paper.
    return Looks::IsDark() ? Looks::Legible(colour, Paper()) : colour;
}
}

double PixelsPerTwip(const QWidget *widget)
{
    // Converting 144000 twips (100 inches) and dividing back keeps TwipsToPixels' rounding
    // negligible; at 96 dpi this gives 9600 / 144000 ≈ 0.0667 pixel per twip.
    return TwipsToPixels(144000, widget) / 144000.0;
}

void SetGeometryTwips(QWidget *widget, int left, int top, int width, int height)
{
    // Each edge is converted on its own, so a widget's size in pixels may differ by one from
    // converting its far edge and subtracting.
    widget->setGeometry(TwipsToPixels(left, widget), TwipsToPixels(top, widget), TwipsToPixels(width, widget),
                        TwipsToPixels(height, widget));
}

QFrame *ScopeGroupBox(QWidget *parent, const QString &name)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    Looks::FollowStyle(frame, [name] {
        // The id selector limits the box style to this frame, so QFrames inside it do not take the
        // border and background.
        return QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 6px; }")
            .arg(name, Looks::Css("#f6f7f9", "#2b3036"), Looks::Css("#d3d8df", "#4a525b"));
    });
    frame->setMouseTracking(true);
    return frame;
}

QString ColourChipStyle(const QColor &background)
{
    return QStringLiteral("QLabel { background: %1; color: white; font-weight: bold; border-radius: 3px; }")
        .arg(background.name());
}

QColor PaletteQColor(int index)
{
    // Palette indices go through PaletteColour; its Rgb components map directly onto QColor.
    const Rgb rgb = PaletteColour(index);
    return QColor(rgb.red, rgb.green, rgb.blue);
}

// ---------------------------------------------------------------------------
// Graph

ScopeGraphView::ScopeGraphView(ScopeDisplay &display, const ScopeSettings &settings, QWidget *parent)
    : MouseRelayWidget(parent), m_display(display), m_settings(settings)
{
    setMouseTracking(true);
    setAutoFillBackground(false);
    // paintEvent always fills the whole rectangle with paper first, so Qt need not clear the
    // background before painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Click focus is what lets the panel's widget-only Ctrl+C shortcut reach the graph.
    setFocusPolicy(Qt::ClickFocus);
}

QPointF ScopeGraphView::toPlot(QPointF pixels) const
{
    const double s = PixelsPerTwip(this);
    // At 96 dpi, pixel x 100 gives 100 / 0.0667 = 1500 twips, minus the 25-twip inset = plot x
    // 1475; toPixels is the exact inverse.
    return {pixels.x() / s - InsetTwips, pixels.y() / s - InsetTwips};
}

QPointF ScopeGraphView::toPixels(QPointF plot) const
{
    const double s = PixelsPerTwip(this);
    return {(plot.x() + InsetTwips) * s, (plot.y() + InsetTwips) * s};
}

void ScopeGraphView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Paper());
    const double w = m_display.plotWidth();
    const double h = m_display.plotHeight();
    if (w <= 0 || h <= 0)
        return;
    const auto at = [this](double x, double y) { return toPixels({x, y}); };
    // Rounding to whole pixels keeps one-pixel lines from being spread over two by antialiasing.
    const auto crisp = [](QPointF p) { return QPoint(qRound(p.x()), qRound(p.y())); };

    // Grid: whole pixels, no smoothing, so every line is one sharp pixel wide.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // A zero-width pen is Qt's cosmetic one-pixel pen.
    painter.setPen(QPen(GridColour(), 0));
    for (const GridLine &line : m_display.grid())
        painter.drawLine(crisp(at(line.line.x1(), line.line.y1())), crisp(at(line.line.x2(), line.line.y2())));

    // Traces: smooth, round joins.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setClipRect(rect());
    // Trace widths of 2 or more draw 2.4-pixel lines, anything less 1.4-pixel ones.
    const qreal penWidth = m_traceWidth >= 2 ? 2.4 : 1.4;
    for (const ScopeDisplay::TraceLine &trace : m_display.traceLines()) {
        QPolygonF polyline;
        polyline.reserve(trace.points.size());
        for (const QPointF &point : trace.points)
            polyline << at(point.x(), point.y());
        // The model's Rgb colour goes through OnPaper before drawing.
        QPen pen(OnPaper(QColor(trace.colour.red, trace.colour.green, trace.colour.blue)), penWidth);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.drawPolyline(polyline);
    }

    if (m_display.triggerLinesShown()) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        // The panels' brighter trigger colour: the level line often lies on a grid
        // line, and on the dark screen a merely legible purple would not stand out from it.
        const QColor trigger = PanelTrigger();
        QPen dotted(trigger, 0, Qt::DotLine);
        painter.setPen(dotted);
        // Only the level's y and the position's x matter; the other coordinate is passed as 0.
        const int y = crisp(at(0, m_display.levelLineY())).y();
        const int x = crisp(at(m_display.positionLineX(), 0)).x();
        painter.drawLine(0, y, this->width() - 1, y);
        painter.drawLine(x, 0, x, height() - 1);
        // Small flags where the lines can be taken.
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(trigger);
        const qreal r = 4.5;
        const qreal right = this->width() - 1;
        // The level flag points left from the right edge, the position flag points down from the
        // top; with r = 4.5 each is 9 pixels across and 7.2 deep.
        painter.drawPolygon(QPolygonF({QPointF(right, y - r), QPointF(right - 1.6 * r, y), QPointF(right, y + r)}));
        painter.drawPolygon(QPolygonF({QPointF(x - r, 0), QPointF(x + r, 0), QPointF(x, 1.6 * r)}));
        painter.setBrush(Qt::NoBrush);
    }

    if (m_display.cursorShown()) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(OnPaper(CursorColour), 0));
        const int x = crisp(at(m_display.cursorX(), 0)).x();
        painter.drawLine(x, 0, x, height() - 1);
    }

    // The plot rectangle in pixels spans plot (0, 0) to (w, h), i.e. the graph less its inset.
    paintLegend(painter, QRectF(at(0, 0), at(w, h)));

    // A thin frame around the whole graph.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setClipping(false);
    painter.setPen(QPen(Frame(), 0));
    // Shrinking by one keeps the one-pixel frame's right and bottom lines inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Units of each channel and the time base in the top-right corner, when there is room.
void ScopeGraphView::paintLegend(QPainter &painter, const QRectF &plot)
{
    // These limits are pixels of plot area; smaller graphs get no legend.
    if (plot.width() < 330 || plot.height() < 160)
        return;
    QFont font = this->font();
    // Half a point smaller than the widget's font, but never below 7 points.
    font.setPointSizeF(qMax(7.0, font.pointSizeF() - 0.5));
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QString time = m_settings.timeBaseText().trimmed();
    struct Row
    {
        QColor colour;
        QString name;
        QString value;
    };
    const Row rows[] = {
        {OnPaper(PaletteQColor(12)), QStringLiteral("Ch 1"), m_settings.unitText(1)},
        {OnPaper(PaletteQColor(9)), QStringLiteral("Ch 2"), m_settings.unitText(2)},
        {Looks::Pick(QColor(70, 76, 86), QColor(170, 176, 186)), QStringLiteral("Time"), time},
    };
    qreal nameWidth = 0;
    qreal valueWidth = 0;
    for (const Row &row : rows) {
        nameWidth = qMax(nameWidth, metrics.horizontalAdvance(row.name));
        valueWidth = qMax(valueWidth, metrics.horizontalAdvance(row.value));
    }
    const qreal line = metrics.height() + 1;
    const qreal pad = 6;
    // The box hangs from the plot's top-right corner, pad in from both edges; e.g. names 30 and
    // values 50 wide give 30 + 50 + 18 + 8 = 106 pixels.
    const QRectF box(plot.right() - pad - (nameWidth + valueWidth + 3 * pad + 8), plot.top() + pad,
                     nameWidth + valueWidth + 3 * pad + 8, 3 * line + pad);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const bool dark = Looks::IsDark();
    painter.setPen(QPen(dark ? QColor(70, 76, 86) : QColor(214, 218, 224), 1));
    // Alpha 225 lets the grid and traces show faintly through the legend.
    painter.setBrush(dark ? QColor(36, 41, 47, 225) : QColor(255, 255, 255, 225));
    painter.drawRoundedRect(box, 4, 4);
    qreal y = box.top() + pad / 2;
    for (const Row &row : rows) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(row.colour);
        // A 6 × 6 swatch centred vertically on the row's line.
        painter.drawRoundedRect(QRectF(box.left() + pad, y + line / 2 - 3, 6, 6), 1.5, 1.5);
        // In the light look the channel name is darkened slightly so it reads on the white box.
        painter.setPen(dark ? row.colour : row.colour.darker(115));
        painter.drawText(QRectF(box.left() + pad + 10, y, nameWidth, line), Qt::AlignVCenter | Qt::AlignLeft,
                         row.name);
        painter.setPen(dark ? QColor(222, 226, 232) : QColor(40, 44, 52));
        painter.drawText(QRectF(box.left() + 2 * pad + 10 + nameWidth, y, valueWidth, line),
                         Qt::AlignVCenter | Qt::AlignLeft, row.value);
        y += line;
    }
    painter.setBrush(Qt::NoBrush);
}

// ---------------------------------------------------------------------------
// Mouse relay

void MouseRelayWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Without a callback the event is not passed to QWidget's handler, so it stays accepted and
    // does not propagate to the parent.
    if (mouseMoved)
        mouseMoved(event);
}

void MouseRelayWidget::mousePressEvent(QMouseEvent *event)
{
    if (mousePressed)
        mousePressed(event);
}

void MouseRelayWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (mouseReleased)
        mouseReleased(event);
}

// ---------------------------------------------------------------------------
// Zero strip

ZeroStripView::ZeroStripView(QWidget *parent) : MouseRelayWidget(parent)
{
    setMouseTracking(true);
}

void ZeroStripView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Looks::Pick(QColor(241, 243, 246), QColor(0x2b, 0x30, 0x36)));
    // A ruler of the graph's divisions along the right edge.
    painter.setPen(QPen(Looks::Pick(QColor(176, 182, 191), QColor(0x7a, 0x83, 0x8d)), 0));
    for (int k = 1; k < 8; ++k) {
        // Seven ticks at eighths of the height; e.g. height 200 puts them at 25, 50 … 175, and the
        // middle one (k = 4) is 7 pixels long instead of 4.
        const int y = int(std::lround(k * height() / 8.0));
        painter.drawLine(width() - (k == 4 ? 7 : 4), y, width() - 1, y);
    }
    painter.setPen(QPen(Frame(), 0));
    // The strip's right edge gets a frame line facing the window gap.
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
}

// ---------------------------------------------------------------------------
// Gauge

FloodGauge::FloodGauge(const ScopeGauge &gauge, QWidget *parent) : QWidget(parent), m_gauge(gauge)
{
}

void FloodGauge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Half-pixel inset puts the one-pixel antialiased pen on pixel centres, so the outline is
    // sharp.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Frame(), 1));
    painter.setBrush(Looks::Pick(QColor(248, 249, 251), QColor(0x24, 0x28, 0x2e)));
    painter.drawRoundedRect(frame, 3, 3);
    // The fill is drawn only when the gauge asks for it and percent is positive.
    if (m_gauge.fill && m_gauge.percent > 0) {
        QRectF fill = frame.adjusted(1.5, 1.5, -1.5, -1.5);
        // Percent is clamped to 0..100; e.g. an inner width of 100 pixels at 40 percent fills 40.
        fill.setWidth(fill.width() * qBound(0, m_gauge.percent, 100) / 100.0);
        QLinearGradient gradient(fill.topLeft(), fill.bottomLeft());
        gradient.setColorAt(0, Accent.lighter(125));
        gradient.setColorAt(1, Accent);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(fill, 2, 2);
    }
    if (!m_gauge.text.isEmpty()) {
        painter.setPen(Looks::Pick(QColor(36, 40, 48), QColor(230, 233, 238)));
        painter.drawText(rect(), Qt::AlignCenter, m_gauge.text);
    }
}

// ---------------------------------------------------------------------------
// Slide switch

SlideSwitch::SlideSwitch(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    m_knob = new QWidget(this);
    m_knob->setObjectName(QStringLiteral("PictButtonTriggerOn"));
    // The knob lets the mouse through, so releases over it reach the switch's own
    // mouseReleaseEvent.
    m_knob->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_knob->setAttribute(Qt::WA_StyledBackground);
    Looks::FollowStyle(m_knob, [] {
        return QStringLiteral("background: %1; border: 1px solid #8a929e; border-radius: 3px;")
            .arg(Looks::Css("#ffffff", "#d0d5db"));
    });
}

void SlideSwitch::setOn(bool on)
{
    m_on = on;
    placeKnob();
    update();
}

void SlideSwitch::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeKnob();
}

// On with the knob at the left, off with it at the right.
void SlideSwitch::placeKnob()
{
    const int knobWidth = width() / 2;
    // The knob is half the switch's width and spans its full height.
    m_knob->setGeometry(m_on ? 0 : width() - knobWidth, 0, knobWidth, height());
}

void SlideSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_on ? QColor(46, 157, 87) : Looks::Pick(QColor(185, 190, 198), QColor(0x5c, 0x65, 0x70)));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

void SlideSwitch::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs a left-button release inside the switch; releasing after dragging off it does
    // nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && clicked)
        clicked();
}

// ---------------------------------------------------------------------------
// Pictures

namespace ScopePictures
{
QIcon EdgeIcon(bool rising, int size)
{
    QPixmap pixmap = TransparentPixmap(size, size, Looks::PictureRatio());
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(PictureInk(), 1.6);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    const qreal low = size * 0.8;
    const qreal high = size * 0.2;
    const qreal mid = size / 2.0;
    QPainterPath path;
    // A step from 10 % to 90 % of the width, edge at the middle; rising starts low (y 0.8 × size,
    // near the bottom) and ends high.
    path.moveTo(size * 0.1, rising ? low : high);
    path.lineTo(mid, rising ? low : high);
    path.lineTo(mid, rising ? high : low);
    path.lineTo(size * 0.9, rising ? high : low);
    painter.drawPath(path);
    // Arrow on the edge.
    painter.setPen(Qt::NoPen);
    painter.setBrush(PanelTrigger());
    const qreal a = size * 0.14;
    const qreal tip = rising ? size * 0.36 : size * 0.64;
    // The arrow points along the edge: for rising at size 20, a = 2.8, the tip is at y 7.2 and the
    // base at 10.84.
    const qreal base = rising ? tip + a * 1.3 : tip - a * 1.3;
    painter.drawPolygon(QPolygonF({QPointF(mid - a, base), QPointF(mid + a, base), QPointF(mid, tip)}));
    return QIcon(pixmap);
}

QIcon InvertIcon(int size)
{
    QPixmap pixmap = TransparentPixmap(size, size, Looks::PictureRatio());
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath up;
    QPainterPath down;
    const qreal mid = size / 2.0;
    // 25 points trace one full sine period; down is its mirror, drawn dashed beneath the solid up.
    for (int i = 0; i <= 24; ++i) {
        const qreal x = size * 0.1 + size * 0.8 * i / 24;
        const qreal y = std::sin(i / 24.0 * 2 * std::numbers::pi) * size * 0.3;
        if (i == 0) {
            up.moveTo(x, mid - y);
            down.moveTo(x, mid + y);
        } else {
            up.lineTo(x, mid - y);
            down.lineTo(x, mid + y);
        }
    }
    painter.setPen(QPen(Looks::Pick(QColor(150, 156, 166), QColor(120, 128, 138)), 1.2, Qt::DashLine));
    painter.drawPath(down);
    painter.setPen(QPen(PictureInk(), 1.6));
    painter.drawPath(up);
    return QIcon(pixmap);
}

QPixmap ReturnPicture(int size)
{
    QPixmap pixmap = TransparentPixmap(size, size, Looks::PictureRatio());
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(60, 66, 76), 1.3));
    painter.setBrush(QColor(255, 255, 255));
    // Inset by 0.75 so the 1.3-pixel outline stays inside the pixmap.
    painter.drawEllipse(QRectF(0.75, 0.75, size - 1.5, size - 1.5));
    // Two arrows meeting on the common zero.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 66, 76));
    const qreal c = size / 2.0;
    const qreal a = size * 0.2;
    // Two triangles, from the top and the bottom, point at the centre, their tips one pixel short
    // of it.
    painter.drawPolygon(QPolygonF({QPointF(c - a, size * 0.18), QPointF(c + a, size * 0.18), QPointF(c, c - 1)}));
    painter.drawPolygon(QPolygonF({QPointF(c - a, size * 0.82), QPointF(c + a, size * 0.82), QPointF(c, c + 1)}));
    return pixmap;
}

QPixmap TriggerSampleLine(bool vertical, int length)
{
    // The pixmap is 3 pixels thick and the dotted line runs along its middle at 1.5.
    QPixmap pixmap = TransparentPixmap(vertical ? 3 : length, vertical ? length : 3, Looks::PictureRatio());
    QPainter painter(&pixmap);
    painter.setPen(QPen(PanelTrigger(), 1, Qt::DotLine));
    if (vertical)
        painter.drawLine(QPointF(1.5, 0), QPointF(1.5, length));
    else
        painter.drawLine(QPointF(0, 1.5), QPointF(length, 1.5));
    return pixmap;
}
} // namespace ScopePictures
