/*
 * Draws a stylised drive housing with QPainter in a fixed 200 x 260 model space, which
 * PaintDriveHousing scales into the caller's area. ShapeOf turns a size class into a HousingShape,
 * and PaintHousing builds the picture from back to front: floor shadow, mounting tabs, side
 * heatsink, top cover, then the front cover with its stripe, label, terminal blocks and controls.
 * Each part comes from a small painter (seven-segment display, LEDs, keys, sub-D connectors,
 * terminal blocks, grille) working in model units, and later parts cover earlier ones.
 * PaintDriveHousing saves and restores the painter, so the caller's transform, brush and hints are
 * unchanged afterwards. DriveHousingPicture repaints its fixed housing on every paint event.
 */
#include "connection/ui/DRVINFOHousing.h"

#include "kit/ui/Looks.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace
{
// Model space: every housing is drawn in a 200 x 260 canvas, standing on its floor.
constexpr double CanvasWidth = 200.0;
constexpr double CanvasHeight = 260.0;
// The front face's bottom edge sits 10 units above Floor (PaintHousing subtracts 10 from the top),
// which leaves room below it for the lower mounting tab and the shadow.
constexpr double Floor = 250.0;

struct HousingShape
{
    double width;
    double height;
    // Not drawn to scale: PaintHousing turns depth into an oblique offset of 0.42 across and 0.30
    // up per unit, so Large's 78 gives about 32.8 right and 23.4 up.
    double depth;
    int connectors;     // sub-D connectors on the front
    int terminals;      // poles of the power terminal block
    bool vent;          // air grille for the fan
    bool keys;          // two keys under the display
    bool wide;          // controls side by side instead of stacked
    const char *label;
};

// None and any value outside the switch fall through to an all-zero shape with an empty label;
// PaintDriveHousing returns early for None, so that shape is not painted from there.
HousingShape ShapeOf(DriveHousing housing)
{
    switch (housing) {
    case DriveHousing::Compact: return {132, 120, 60, 2, 7, false, true, true, "COMPACT"};
    // Large is the only shape with at most 4 terminals and a width above 100, so it alone takes
    // PaintHousing's two rows of two-pole blocks; Mini also has 4 terminals but is only 48 wide.
    case DriveHousing::Large: return {112, 204, 78, 3, 4, true, true, false, "LARGE"};
    case DriveHousing::Medium: return {90, 188, 70, 2, 6, true, true, false, "MEDIUM"};
    case DriveHousing::Small: return {66, 172, 62, 2, 5, false, false, false, "SMALL"};
    case DriveHousing::Mini: return {48, 150, 56, 1, 4, false, false, false, "MINI"};
    case DriveHousing::None: break;
    }
    return {0, 0, 0, 0, 0, false, false, false, ""};
}

// The housing's edges: light on a dark window, where a dark edge would vanish.
QColor Outline()
{
    return Looks::Pick(QColor(62, 70, 80), QColor(176, 184, 194));
}
const QColor Accent(18, 110, 158);
const QColor AccentDark(10, 82, 122);
const QColor Graphite(52, 58, 66);
const QColor GraphiteLight(88, 96, 108);
const QColor TerminalGreen(44, 150, 88);
const QColor TerminalGreenDark(28, 108, 62);
const QColor Metal(186, 193, 202);
const QColor MetalDark(132, 140, 150);
const QColor SegmentOn(64, 232, 128);

QLinearGradient Vertical(const QRectF &r, const QColor &top, const QColor &bottom)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// Seven-segment characters: bits a b c d e f g.
int SegmentsOf(char c)
{
    // Characters not listed give 0 and are drawn with every segment dark. Segment a is the highest
    // of the seven bits, matching the order PaintSegments reads them in.
    switch (c) {
    case '0': return 0b1111110;
    case '1': return 0b0110000;
    case '2': return 0b1101101;
    case '3': return 0b1111001;
    case '8': return 0b1111111;
    case 'r': return 0b0000101;
    case 'd': return 0b0111101;
    case 'y': return 0b0111011;
    default: return 0;
    }
}

void PaintSegments(QPainter &p, const QRectF &cell, char c)
{
    const int bits = SegmentsOf(c);
    const double w = cell.width();
    const double h = cell.height();
    const double t = qMax(0.8, w * 0.18);
    const double x = cell.left();
    const double y = cell.top();
    const QRectF segments[7] = {
        {x + t * 0.6, y, w - 1.2 * t, t},                       // a
        {x + w - t, y + t * 0.6, t, h / 2 - t * 0.9},           // b
        {x + w - t, y + h / 2 + t * 0.3, t, h / 2 - t * 0.9},   // c
        {x + t * 0.6, y + h - t, w - 1.2 * t, t},               // d
        {x, y + h / 2 + t * 0.3, t, h / 2 - t * 0.9},           // e
        {x, y + t * 0.6, t, h / 2 - t * 0.9},                   // f
        {x + t * 0.6, y + h / 2 - t / 2, w - 1.2 * t, t},       // g
    };
    for (int i = 0; i < 7; ++i) {
        // Segment i reads bit 6 - i, so a takes bit 6 and g bit 0. Dark segments are still
        // painted, in a dim green, so the outline of the whole digit shows.
        const bool on = bits & (1 << (6 - i));
        p.setBrush(on ? SegmentOn : QColor(34, 52, 44));
        p.drawRoundedRect(segments[i], t / 2, t / 2);
    }
}

void PaintDisplay(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(QColor(20, 24, 30), 0.8));
    p.setBrush(Vertical(r, QColor(18, 24, 30), QColor(30, 38, 46)));
    p.drawRoundedRect(r, 2.2, 2.2);
    p.setPen(Qt::NoPen);
    const char text[] = "rdy";
    const double margin = r.height() * 0.2;
    // Each cell takes 72% of a third of the width inside the margins, but at most 45% of the
    // display's height; the gap then spreads the leftover width so the three cells fill the space
    // between the margins. A 46 x 18 display gives margin 3.6, cells 8.1 wide and gaps of about
    // 7.25.
    const double cellW = qMin((r.width() - 2 * margin) / 3.0 * 0.72, r.height() * 0.45);
    const double gap = ((r.width() - 2 * margin) - 3 * cellW) / 2.0;
    for (int i = 0; i < 3; ++i) {
        const QRectF cell(r.left() + margin + i * (cellW + gap), r.top() + margin, cellW, r.height() - 2 * margin);
        PaintSegments(p, cell, text[i]);
    }
}

// The gradient's centre is moved up and left for a highlight. A lit LED gets a lighter centre and,
// drawn over it, a halo three times the radius fading from alpha 70 to 0; an unlit one is only
// darkened.
void PaintLed(QPainter &p, const QPointF &c, double radius, const QColor &colour, bool lit)
{
    QRadialGradient g(c - QPointF(radius * 0.3, radius * 0.3), radius * 1.4);
    g.setColorAt(0, lit ? colour.lighter(160) : colour.darker(250));
    g.setColorAt(1, lit ? colour : colour.darker(400));
    p.setPen(QPen(QColor(40, 44, 50), 0.5));
    p.setBrush(g);
    p.drawEllipse(c, radius, radius);
    if (lit) {
        QRadialGradient glow(c, radius * 3);
        QColor halo = colour;
        halo.setAlpha(70);
        glow.setColorAt(0, halo);
        halo.setAlpha(0);
        glow.setColorAt(1, halo);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(c, radius * 3, radius * 3);
    }
}

void PaintKey(QPainter &p, const QPointF &c, double radius)
{
    QRadialGradient g(c - QPointF(radius * 0.4, radius * 0.4), radius * 1.6);
    g.setColorAt(0, QColor(250, 251, 252));
    g.setColorAt(1, QColor(170, 178, 188));
    p.setPen(QPen(QColor(120, 128, 138), 0.6));
    p.setBrush(g);
    p.drawEllipse(c, radius, radius);
}

// A sub-D connector lying across: metal shell, dark trapezoid, two rows of pins.
void PaintSubD(QPainter &p, const QRectF &r, int pins)
{
    p.setPen(QPen(MetalDark, 0.6));
    p.setBrush(Vertical(r, Metal.lighter(112), MetalDark));
    p.drawRoundedRect(r, 1.6, 1.6);
    // Screw locks at both ends.
    const double screw = r.height() * 0.22;
    for (const double x : {r.left() + r.height() * 0.35, r.right() - r.height() * 0.35}) {
        p.setBrush(QColor(210, 214, 220));
        p.drawEllipse(QPointF(x, r.center().y()), screw, screw);
    }
    const QRectF inner = r.adjusted(r.height() * 0.8, r.height() * 0.18, -r.height() * 0.8, -r.height() * 0.18);
    QPainterPath shell;
    const double slant = inner.height() * 0.28;
    shell.moveTo(inner.topLeft());
    shell.lineTo(inner.topRight());
    shell.lineTo(inner.right() - slant, inner.bottom());
    shell.lineTo(inner.left() + slant, inner.bottom());
    shell.closeSubpath();
    p.setPen(QPen(QColor(30, 34, 40), 0.5));
    p.setBrush(QColor(34, 38, 46));
    p.drawPath(shell);
    // For an odd count the top row takes the extra pin: 15 pins give 8 above and 7 below, 9 give 5
    // and 4. The bottom row is spread over a width narrower by one slant at each side, following
    // the trapezoid.
    const int top = (pins + 1) / 2;
    const int bottom = pins / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(214, 176, 84));
    const double pin = qMax(0.35, inner.height() * 0.11);
    for (int i = 0; i < top; ++i)
        p.drawEllipse(QPointF(inner.left() + slant * 0.5 + (i + 0.5) * (inner.width() - slant) / top,
                              inner.top() + inner.height() * 0.3),
                      pin, pin);
    for (int i = 0; i < bottom; ++i)
        p.drawEllipse(QPointF(inner.left() + slant + (i + 0.5) * (inner.width() - 2 * slant) / bottom,
                              inner.top() + inner.height() * 0.72),
                      pin, pin);
}

// A pluggable power terminal block: green body, screw heads above wire openings.
void PaintTerminals(QPainter &p, const QRectF &r, int poles)
{
    p.setPen(QPen(TerminalGreenDark, 0.7));
    p.setBrush(Vertical(r, TerminalGreen.lighter(115), TerminalGreenDark));
    p.drawRoundedRect(r, 1.8, 1.8);
    // Each pole gets an equal pitch, with its screw and wire opening centred in it; divider lines
    // are drawn between poles only, at the left edge of every pole after the first.
    const double pitch = r.width() / poles;
    for (int i = 0; i < poles; ++i) {
        const double cx = r.left() + pitch * (i + 0.5);
        const double radius = qMin(pitch * 0.32, r.height() * 0.2);
        const QPointF screw(cx, r.top() + r.height() * 0.3);
        QRadialGradient g(screw - QPointF(radius * 0.3, radius * 0.3), radius * 1.5);
        g.setColorAt(0, QColor(236, 238, 240));
        g.setColorAt(1, QColor(150, 156, 164));
        p.setPen(QPen(QColor(90, 96, 104), 0.4));
        p.setBrush(g);
        p.drawEllipse(screw, radius, radius);
        p.setPen(QPen(QColor(80, 86, 94), qMax(0.3, radius * 0.25)));
        p.drawLine(screw + QPointF(-radius * 0.65, radius * 0.35), screw + QPointF(radius * 0.65, -radius * 0.35));
        const QRectF hole(cx - radius * 0.9, r.top() + r.height() * 0.6, radius * 1.8, r.height() * 0.28);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(18, 52, 32));
        p.drawRoundedRect(hole, 0.6, 0.6);
        if (i > 0) {
            p.setPen(QPen(TerminalGreenDark, 0.4));
            p.drawLine(QPointF(r.left() + pitch * i, r.top() + 1.2), QPointF(r.left() + pitch * i, r.bottom() - 1.2));
        }
    }
}

// Text in model units: fonts take whole pixel sizes, so draw ten times larger, scaled down.
void DrawModelText(QPainter &p, const QRectF &r, const QString &text, double size, const QColor &colour,
                   int spacingPercent)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setBold(true);
    // A size of 6 model units becomes a 60-pixel font drawn at scale 0.1, and the rectangle is
    // multiplied by 10 to match; qMax keeps a valid pixel size for sizes below 0.1.
    font.setPixelSize(qMax(1, int(size * 10)));
    font.setLetterSpacing(QFont::PercentageSpacing, spacingPercent);
    p.save();
    p.scale(0.1, 0.1);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRectF(r.left() * 10, r.top() * 10, r.width() * 10, r.height() * 10), Qt::AlignCenter, text);
    p.restore();
}

void PaintVent(QPainter &p, const QRectF &r)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(196, 202, 210));
    p.drawRoundedRect(r, 2, 2);
    // One slot per 4.2 units of height, at least three; each slot fills 42% of its pitch, starting
    // 30% down. A grille 50 tall gives 11 slots about 4.55 apart.
    const int slotCount = qMax(3, int(r.height() / 4.2));
    const double pitch = r.height() / slotCount;
    p.setBrush(QColor(58, 64, 72));
    for (int i = 0; i < slotCount; ++i)
        p.drawRoundedRect(QRectF(r.left() + 3, r.top() + pitch * i + pitch * 0.3, r.width() - 6, pitch * 0.42), 1, 1);
}

// The whole housing in model units, front face at (left, top).
void PaintHousing(QPainter &p, const HousingShape &s)
{
    // The back plane is the front moved by (dx, dy); dy is negative because y grows downward. left
    // centres front plus depth across the canvas: Medium gives dx 29.4, dy -21, left (200 - 90 -
    // 29.4) / 2 = 40.3 and top 250 - 188 - 10 = 52.
    const double dx = s.depth * 0.42;
    const double dy = -s.depth * 0.30;
    const double left = (CanvasWidth - s.width - dx) / 2.0;
    const double top = Floor - s.height - 10.0;
    const QRectF front(left, top, s.width, s.height);
    const QPointF back(dx, dy);

    // Soft shadow on the floor.
    {
        // The shadow is a round gradient squashed vertically by ry / rx. The
        // translate-scale-translate pattern scales about the centre, not the origin, so the
        // ellipse stays under the housing. Medium gives rx about 74.0 and ry 18.5.
        const QPointF centre(front.center().x() + dx * 0.5, front.bottom() + dy * 0.5 + 5);
        const double rx = (s.width + dx) * 0.62;
        const double ry = qAbs(dy) * 0.5 + 8;
        QRadialGradient g(centre, rx);
        g.setColorAt(0, QColor(0, 0, 0, 80));
        g.setColorAt(0.7, QColor(0, 0, 0, 25));
        g.setColorAt(1, QColor(0, 0, 0, 0));
        p.save();
        p.translate(centre);
        p.scale(1.0, ry / rx);
        p.translate(-centre);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(centre, rx, rx);
        p.restore();
    }

    // Mounting plate tabs, on the back plane, with their slotCount.
    {
        // The tabs are centred on the back plane and drawn before the side, top and front, so the
        // box covers their middle and only their ends show, each with one dark hole.
        const double tabWidth = qMin(s.width * 0.42, 34.0);
        const double cx = front.center().x() + dx;
        const QRectF upper(cx - tabWidth / 2, front.top() + dy - 11, tabWidth, 14);
        const QRectF lower(cx - tabWidth / 2, front.bottom() + dy - 4, tabWidth, qAbs(dy) + 11);
        for (const QRectF &tab : {upper, lower}) {
            p.setPen(QPen(MetalDark.darker(115), 0.7));
            p.setBrush(Vertical(tab, Metal.lighter(108), MetalDark));
            p.drawRoundedRect(tab, 3, 3);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 44, 50));
        p.drawRoundedRect(QRectF(cx - 3.2, upper.top() + 3, 6.4, 5), 2.5, 2.5);
        p.drawRoundedRect(QRectF(cx - 3.2, lower.bottom() - 8, 6.4, 5), 2.5, 2.5);
    }

    // Side: the heatsink, vertical fins seen at an angle.
    {
        QPolygonF side;
        side << front.topRight() << front.topRight() + back << front.bottomRight() + back << front.bottomRight();
        QLinearGradient g(front.topRight(), front.topRight() + QPointF(dx, 0));
        g.setColorAt(0, GraphiteLight);
        g.setColorAt(1, Graphite.darker(120));
        p.setPen(QPen(Outline(), 0.8));
        p.setBrush(g);
        p.drawPolygon(side);

        // The transform sends (u, v) to front.topRight() + u * (dx, dy) + (0, v), so u = 1 lies on
        // the back edge of the side. Pens of width 0 are cosmetic, one device pixel wide, so fin
        // lines stay thin despite the large stretch along u.
        p.save();
        // Side coordinates: u across the depth (0..1), v down the height.
        p.setTransform(QTransform(dx, dy, 0, 1, front.right(), front.top()), true);
        // One fin per 7 units of depth, at least five; lines are drawn for i from 1 to fins - 1,
        // so none falls on the side's edges, each with a light line just behind it as a highlight.
        const int fins = qMax(5, int(s.depth / 7));
        for (int i = 1; i < fins; ++i) {
            const double u = double(i) / fins;
            p.setPen(QPen(QColor(30, 34, 40), 0));
            p.drawLine(QPointF(u, 4), QPointF(u, s.height - 4));
            p.setPen(QPen(QColor(128, 136, 148), 0));
            p.drawLine(QPointF(u + 0.35 / fins, 4), QPointF(u + 0.35 / fins, s.height - 4));
        }
        p.restore();
    }

    // Top: cover with ventilation slotCount.
    {
        QPolygonF topFace;
        topFace << front.topLeft() << front.topLeft() + back << front.topRight() + back << front.topRight();
        p.setPen(QPen(Outline(), 0.8));
        p.setBrush(Vertical(QRectF(front.topLeft() + back, front.topRight()), QColor(150, 158, 168), QColor(118, 126, 138)));
        p.drawPolygon(topFace);

        // Here (x, u) maps to front.topLeft() + (x, 0) + u * (dx, dy); slots run across the middle
        // of the depth, from u 0.22 to 0.78. Width 90 gives 10 slots, 2.8 wide, centred over the
        // width minus 7 at each side.
        p.save();
        // Top coordinates: x across the width, u across the depth (0..1).
        p.setTransform(QTransform(1, 0, dx, dy, front.left(), front.top()), true);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(50, 56, 64));
        const int slotCount = qMax(3, int(s.width / 9));
        const double span = s.width - 14;
        for (int i = 0; i < slotCount; ++i) {
            const double x = 7 + span * (i + 0.5) / slotCount - 1.4;
            p.drawRect(QRectF(x, 0.22, 2.8, 0.56));
        }
        p.restore();
    }

    // Front cover.
    p.setPen(QPen(Outline(), 0.9));
    // The diagonal gradient shades the front from its top-left to its bottom-right corner.
    QLinearGradient cover(front.topLeft(), front.bottomRight());
    cover.setColorAt(0, QColor(248, 249, 251));
    cover.setColorAt(1, QColor(214, 219, 226));
    p.setBrush(cover);
    p.drawRoundedRect(front, 3, 3);
    // A light bevel along the top and left edges.
    p.setPen(QPen(QColor(255, 255, 255, 200), 0.8));
    p.drawLine(front.topLeft() + QPointF(3, 1), front.topRight() + QPointF(-3, 1));
    p.drawLine(front.topLeft() + QPointF(1, 3), front.bottomLeft() + QPointF(1, -3));

    // Margin is 8% of the width, at least 4: Medium's 90 gives 7.2 and an inner area of 75.6 x
    // 173.6, while Mini's 48 keeps the minimum 4.
    const double margin = qMax(4.0, s.width * 0.08);
    const QRectF inner = front.adjusted(margin, margin, -margin, -margin);

    // Brand stripe.
    const double stripeHeight = qMin(14.0, inner.width() * 0.28);
    // Stripe height is at most 14 and 28% of the inner width, so Mini's inner width 40 gives 11.2.
    const QRectF stripe(inner.left(), inner.top(), inner.width(), stripeHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(Vertical(stripe, Accent, AccentDark));
    p.drawRoundedRect(stripe, 2, 2);
    // The text size is capped by both the stripe height and the inner width, so the brand fits on
    // narrow housings.
    DrawModelText(p, stripe, QStringLiteral("VANTOR"), qMin(stripeHeight * 0.62, inner.width() / 5.2), Qt::white, 108);
    const QRectF labelRect(inner.left(), stripe.bottom() + 2, inner.width(), 8);
    DrawModelText(p, labelRect, QString::fromLatin1(s.label), qMin(6.0, inner.width() / 6.5), QColor(98, 108, 120), 115);

    // Terminal block along the bottom.
    const double terminalHeight = s.wide ? 18.0 : qMin(22.0, inner.width() * 0.42 + 4);
    const QRectF terminals(inner.left(), inner.bottom() - terminalHeight, inner.width(), terminalHeight);
    // For Large a second pair of blocks sits 4 units above the first, the same size; this
    // condition is repeated where terminalsTop is computed and both must stay in step.
    if (s.terminals <= 4 && s.width > 100) {
        // Large drives: two heavy blocks (mains and motor).
        const double gap = 4;
        const double w = (terminals.width() - gap) / 2;
        PaintTerminals(p, QRectF(terminals.left(), terminals.top(), w, terminals.height()), 2);
        PaintTerminals(p, QRectF(terminals.left() + w + gap, terminals.top(), w, terminals.height()), 2);
        const QRectF second = terminals.translated(0, -terminals.height() - 4);
        PaintTerminals(p, QRectF(second.left(), second.top(), w, second.height()), 2);
        PaintTerminals(p, QRectF(second.left() + w + gap, second.top(), w, second.height()), 2);
    } else {
        PaintTerminals(p, terminals, s.terminals);
    }
    // terminalsTop is the top of the upper row when there are two, so the grille below stops above
    // both rows.
    const double terminalsTop = (s.terminals <= 4 && s.width > 100) ? terminals.top() - terminals.height() - 4 : terminals.top();

    // The label rectangle ends 10 below the stripe, so the controls start 13 below the stripe's
    // bottom.
    const double controlsTop = labelRect.bottom() + 3;
    if (s.wide) {
        // Compact: display, lights and keys on the left, connectors on the right.
        const double half = inner.width() * 0.5;
        // On the wide layout the display takes the left half less 6 units; LEDs and keys sit under
        // it, and each connector is 11 tall and 16 below the one before in the right half.
        const QRectF display(inner.left(), controlsTop, half - 6, 22);
        PaintDisplay(p, display);
        PaintLed(p, QPointF(display.left() + 4, display.bottom() + 7), 2.2, QColor(40, 210, 90), true);
        PaintLed(p, QPointF(display.left() + 12, display.bottom() + 7), 2.2, QColor(240, 170, 30), false);
        PaintKey(p, QPointF(display.right() - 14, display.bottom() + 8), 3.6);
        PaintKey(p, QPointF(display.right() - 4, display.bottom() + 8), 3.6);
        const double connectorWidth = inner.width() - half;
        // The first connector has 15 pins and each one after it has 9, here and in the stacked
        // layout.
        for (int i = 0; i < s.connectors; ++i)
            PaintSubD(p, QRectF(inner.left() + half, controlsTop + i * 16, connectorWidth, 11), i == 0 ? 15 : 9);
        // The wide layout ends here and draws no grille, even if vent were set.
        return;
    }

    // Tall housings: display, lights, keys, connectors, grille, stacked.
    double y = controlsTop;
    // The display is at most 46 wide and 42% of its width tall, at most 18, centred on the inner
    // area.
    const double displayWidth = qMin(inner.width(), 46.0);
    const QRectF display(inner.center().x() - displayWidth / 2, y, displayWidth, qMin(18.0, displayWidth * 0.42));
    PaintDisplay(p, display);
    y = display.bottom() + 6;
    // LED radius is at most 2.2 and 5% of the inner width, so Mini's inner width 40 gives 2.0.
    const double led = qMin(2.2, inner.width() * 0.05);
    PaintLed(p, QPointF(inner.left() + led + 1, y), led, QColor(40, 210, 90), true);
    PaintLed(p, QPointF(inner.left() + 3 * led + 4, y), led, QColor(240, 170, 30), false);
    if (s.keys) {
        PaintKey(p, QPointF(inner.right() - 14, y), 3.4);
        PaintKey(p, QPointF(inner.right() - 4, y), 3.4);
    }
    // Moves down from the LED centres to the first connector's top edge.
    y += 8;
    // Connectors are at most 40 wide, 36% of that tall up to 11, and stacked 5 apart.
    const double connectorWidth = qMin(inner.width(), 40.0);
    const double connectorHeight = qMin(11.0, connectorWidth * 0.36);
    for (int i = 0; i < s.connectors; ++i) {
        PaintSubD(p, QRectF(inner.center().x() - connectorWidth / 2, y, connectorWidth, connectorHeight),
                  i == 0 ? 15 : 9);
        y += connectorHeight + 5;
    }
    // The grille fills the space from just below the last connector to 8 above the terminal
    // blocks; when that leaves 8 or less it is left out rather than drawn squashed.
    if (s.vent) {
        const QRectF grille(inner.left() + 2, y + 2, inner.width() - 4, terminalsTop - y - 8);
        if (grille.height() > 8)
            PaintVent(p, grille);
    }
}
}

// Every size uses one canvas and one scale rule, so the smaller classes keep their smaller size on
// screen.
void PaintDriveHousing(QPainter &painter, const QRectF &area, DriveHousing housing)
{
    if (housing == DriveHousing::None)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // One scale for both axes keeps the proportions: an area of 186 x 226 gives min(0.93, 0.869) =
    // 0.869.
    const double scale = qMin(area.width() / CanvasWidth, area.height() / CanvasHeight);
    // The canvas is centred across the area and its bottom is placed on the area's bottom.
    painter.translate(area.center().x() - CanvasWidth * scale / 2, area.bottom() - CanvasHeight * scale);
    painter.scale(scale, scale);
    PaintHousing(painter, ShapeOf(housing));
    painter.restore();
}

DriveHousingPicture::DriveHousingPicture(DriveHousing housing, QWidget *parent) : QWidget(parent), m_housing(housing)
{
}

void DriveHousingPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A 2-pixel inset on every side keeps antialiased edges inside the widget.
    PaintDriveHousing(painter, QRectF(rect()).adjusted(2, 2, -2, -2), m_housing);
}
