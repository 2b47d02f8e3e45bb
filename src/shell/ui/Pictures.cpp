/*
 * Paints every tool-bar icon, the alarm traffic light, the emblem and the drive picture with
 * QPainter at run time. Small pictures go through Draw, which makes a transparent pixmap at the
 * Looks::PictureRatio device ratio and scales the painter so the paint code works in a 32 × 32
 * grid. Drive does the same by hand in a 300 × 500 grid. Colours drawn straight on the tool bar or
 * background come from Looks::Pick while painting, so a pixmap keeps the look that was current
 * when it was made.
 */
#include "shell/ui/Pictures.h"

#include "kit/ui/Looks.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <functional>

namespace
{
// Fixed colours for the pictures' own fills and details; unlike Outline and Stroke they are the
// same in both looks.
const QColor Ink(0x2b, 0x3a, 0x4a);
const QColor Blue(0x25, 0x74, 0xc9);
const QColor LightBlue(0xd8, 0xe8, 0xf8);
const QColor Green(0x2e, 0x9e, 0x5b);
const QColor Orange(0xe8, 0x91, 0x2d);
const QColor Red(0xd6, 0x45, 0x41);
const QColor Paper(0xfb, 0xfc, 0xfe);

// Lines drawn straight on the tool bar or the background: dark ink in the light
// look, light ink in the dark one. Lines on the pictures' own light fills keep Ink.
QColor Outline()
{
    return Looks::Pick(Ink, QColor(0xd5, 0xdd, 0xe6));
}

// Blue strokes on the tool bar.
QColor Stroke()
{
    return Looks::Pick(Blue, QColor(0x6a, 0xae, 0xf2));
}

// A crisp pixmap of size × size logical pixels; the painter works in a 32 × 32 grid.
QPixmap Draw(int size, const std::function<void(QPainter &)> &paint, qreal gridSize = 32.0)
{
    // With ratio 2 and size 28 the pixmap has 56 × 56 device pixels, and the device ratio makes it
    // 28 × 28 logical. The scale of 28 / 32 = 0.875 then maps grid coordinate 32 onto the far
    // edge.
    const qreal ratio = Looks::PictureRatio();
    QPixmap pixmap(int(size * ratio), int(size * ratio));
    pixmap.setDevicePixelRatio(ratio);
    // A transparent start lets the tool bar show through wherever the paint code draws nothing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / gridSize, size / gridSize);
    paint(p);
    return pixmap;
}

// The default colour is evaluated at each call, so every pen follows the look current at painting
// time.
QPen InkPen(qreal width = 1.8, const QColor &colour = Outline())
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The head is two 4.5-unit strokes at ±0.6 rad from the reversed shaft, and the sine is negated
// because y grows downward. Tracing from (23, 18.5) to (23, 27): the reversed line points up,
// angle 90°, which gives a ≈ (20.5, 23.3) and b ≈ (25.5, 23.3), just above the tip.
void Arrow(QPainter &p, QPointF from, QPointF to, const QColor &colour, qreal width = 2.6)
{
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    const QLineF line(to, from);
    const qreal angle = qDegreesToRadians(line.angle());
    const qreal head = 4.5;
    const QPointF a = to + QPointF(std::cos(angle + 0.6) * head, -std::sin(angle + 0.6) * head);
    const QPointF b = to + QPointF(std::cos(angle - 0.6) * head, -std::sin(angle - 0.6) * head);
    p.drawPolyline(QPolygonF{a, to, b});
}

// A page with its top-right corner cut from (19, 3) to (25, 9). The outline follows the look,
// while the fold and the text lines lie on Paper.
void Document(QPainter &p)
{
    QPainterPath page;
    page.moveTo(6, 3);
    page.lineTo(19, 3);
    page.lineTo(25, 9);
    page.lineTo(25, 28);
    page.lineTo(6, 28);
    page.closeSubpath();
    p.setPen(InkPen(1.6));
    p.setBrush(Paper);
    p.drawPath(page);
    p.setPen(InkPen(1.6, Ink)); // on the paper
    p.drawPolyline(QPolygonF{{19, 3}, {19, 9}, {25, 9}});
    p.setPen(InkPen(1.2, QColor(0x9a, 0xa8, 0xb6)));
    // Two text lines, at y 13 and 17.
    for (int y = 13; y <= 17; y += 4)
        p.drawLine(QPointF(10, y), QPointF(21, y));
}

// A disc at (23, 23) with radius 7.5 over the page's lower right corner. The white rim keeps it
// apart from the page beneath, so it must be drawn after Document.
void Badge(QPainter &p, const QColor &colour)
{
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(colour);
    p.drawEllipse(QPointF(23, 23), 7.5, 7.5);
}

void Chip(QPainter &p)
{
    p.setPen(InkPen(1.6));
    // Four pins on each side at 9, 13.5, 18 and 22.5, each running from the grid edge to the
    // body's edge at 7 or 25.
    for (int i = 0; i < 4; ++i) {
        const qreal t = 9 + i * 4.5;
        p.drawLine(QPointF(t, 3), QPointF(t, 7));
        p.drawLine(QPointF(t, 25), QPointF(t, 29));
        p.drawLine(QPointF(3, t), QPointF(7, t));
        p.drawLine(QPointF(25, t), QPointF(29, t));
    }
    QLinearGradient body(0, 7, 0, 25);
    body.setColorAt(0, QColor(0x4a, 0x5a, 0x6c));
    body.setColorAt(1, QColor(0x2b, 0x3a, 0x4a));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(7, 7, 18, 18), 2.5, 2.5);
}

void PaintTool(QPainter &p, Pictures::Tool tool)
{
    using Pictures::Tool;
    switch (tool) {
    case Tool::Parameters: {
        p.setPen(InkPen(1.6));
        p.setBrush(LightBlue);
        p.drawRoundedRect(QRectF(3, 4, 26, 24), 4, 4);
        // Knob x positions of the three sliders. The blue part of each track runs from the left
        // end to its knob.
        const qreal knobs[] = {20, 11, 16};
        for (int i = 0; i < 3; ++i) {
            // The sliders lie at y 10, 16 and 22.
            const qreal y = 10 + i * 6;
            p.setPen(InkPen(2.0, QColor(0x7d, 0x8d, 0x9d)));
            p.drawLine(QPointF(8, y), QPointF(24, y));
            p.setPen(InkPen(2.2, Blue));
            p.drawLine(QPointF(8, y), QPointF(knobs[i], y));
            p.setPen(QPen(Ink, 1.3));
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(knobs[i], y), 2.6, 2.6);
        }
        break;
    }
    case Tool::SaveToFile:
        Document(p);
        Badge(p, Green);
        // The arrow points down into the green badge, while ReadFromFile's points up out of the
        // blue one.
        Arrow(p, {23, 18.5}, {23, 27}, Qt::white, 2.2);
        break;
    case Tool::ReadFromFile:
        Document(p);
        Badge(p, Blue);
        Arrow(p, {23, 27.5}, {23, 19}, Qt::white, 2.2);
        break;
    case Tool::SaveInFlash: {
        Chip(p);
        // A lightning bolt: written into non-volatile memory.
        QPainterPath bolt;
        bolt.moveTo(17.5, 9);
        bolt.lineTo(11.5, 17);
        bolt.lineTo(15.5, 17);
        bolt.lineTo(14, 23);
        bolt.lineTo(20.5, 14.5);
        bolt.lineTo(16.5, 14.5);
        bolt.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xff, 0xc8, 0x3d));
        p.drawPath(bolt);
        break;
    }
    case Tool::ResetDrive: {
        // A brighter red on a dark tool bar.
        const QColor red = Looks::Pick(Red, QColor(0xff, 0x6b, 0x5e));
        p.setPen(QPen(red, 3.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree. The arc starts at 110° and sweeps 290°
        // counter-clockwise, which leaves a 70° gap near the top where the arrowhead goes.
        p.drawArc(QRectF(5, 5, 22, 22), 110 * 16, 290 * 16);
        QPainterPath head;
        head.moveTo(10.5, 2.5);
        head.lineTo(18.5, 6.5);
        head.lineTo(11, 12);
        head.closeSubpath();
        p.setPen(QPen(red, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(red);
        p.drawPath(head);
        p.setPen(Qt::NoPen);
        p.setBrush(Outline());
        // The hub uses Outline because it sits on the bare tool bar, not on a fill.
        p.drawEllipse(QPointF(16, 16), 3, 3);
        break;
    }
    case Tool::Scope: {
        p.setPen(InkPen(1.6));
        p.setBrush(QColor(0x1d, 0x28, 0x33));
        p.drawRoundedRect(QRectF(2.5, 5, 27, 22), 3, 3);
        p.setPen(QPen(QColor(0x3c, 0x5a, 0x4a), 0.8));
        // Vertical grid lines at x 9, 15, 21 and 27.
        for (int x = 9; x < 29; x += 6)
            p.drawLine(QPointF(x, 6), QPointF(x, 26));
        p.drawLine(QPointF(3.5, 16), QPointF(28.5, 16));
        QPainterPath wave;
        // 49 points from x 4 to 28 give 1.5 periods of a sine with amplitude 6.5 about the midline
        // y 16. The sine is subtracted so that positive values rise.
        for (int i = 0; i <= 48; ++i) {
            const qreal x = 4 + i * 0.5;
            const qreal y = 16 - 6.5 * std::sin(i / 48.0 * 2 * M_PI * 1.5);
            // The first point opens the path and each later one extends it.
            i == 0 ? wave.moveTo(x, y) : wave.lineTo(x, y);
        }
        p.setPen(QPen(QColor(0x6c, 0xf0, 0x9a), 1.8, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(wave);
        break;
    }
    case Tool::Monitor: {
        // A program going down into the drive's memory.
        p.setPen(InkPen(1.6));
        p.setBrush(LightBlue);
        p.drawRoundedRect(QRectF(4, 18, 24, 10), 2.5, 2.5);
        p.setPen(Qt::NoPen);
        p.setBrush(Green);
        p.drawEllipse(QPointF(23.5, 23), 1.8, 1.8);
        p.setBrush(Ink);
        for (int i = 0; i < 3; ++i)
            p.drawRect(QRectF(8 + i * 4, 21.5, 2.2, 3));
        Arrow(p, {16, 2.5}, {16, 15}, Stroke(), 3.0);
        break;
    }
    // PaintTool draws nothing here, because ToolIcon sends this tool to TrafficLight before Draw
    // is reached.
    case Tool::AlarmStatus:
        break; // drawn as a traffic light
    case Tool::AutomaticMode: {
        p.setPen(QPen(Stroke(), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        // A square wave drawn in the tool-bar stroke colour.
        p.drawPolyline(QPolygonF{{2, 20}, {7, 20}, {7, 8}, {13, 8}, {13, 20}, {19, 20}, {19, 8}, {23, 8}});
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(Green);
        // The same disc and rim as Badge, drawn here beneath a white play triangle.
        p.drawEllipse(QPointF(23, 23), 7.5, 7.5);
        QPainterPath play;
        play.moveTo(20.5, 19);
        play.lineTo(27, 23);
        play.lineTo(20.5, 27);
        play.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(play);
        break;
    }
    case Tool::LoopSchema: {
        // Controller, drive and the feedback path back to the controller.
        p.setPen(InkPen(1.6));
        p.setBrush(LightBlue);
        p.drawRoundedRect(QRectF(2.5, 4.5, 11, 11), 2, 2);
        p.setBrush(QColor(0xfd, 0xe0, 0xbd));
        p.drawRoundedRect(QRectF(18.5, 4.5, 11, 11), 2, 2);
        Arrow(p, {13.5, 10}, {18, 10}, Outline(), 1.8);
        p.setPen(QPen(Stroke(), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        // The feedback path leaves the drive's bottom, runs left along y 26, and the next Arrow
        // turns it up into the controller.
        p.drawPolyline(QPolygonF{{24, 15.5}, {24, 26}, {8, 26}});
        Arrow(p, {8, 26}, {8, 16}, Stroke(), 2.0);
        break;
    }
    }
}

void PaintTrafficLight(QPainter &p, AlarmLight light)
{
    QLinearGradient housing(8, 0, 24, 0);
    housing.setColorAt(0, QColor(0x3a, 0x47, 0x55));
    housing.setColorAt(1, QColor(0x22, 0x2c, 0x37));
    // A dark housing needs a light rim to stand out on a dark tool bar.
    p.setPen(QPen(Looks::Pick(QColor(0x16, 0x1d, 0x24), QColor(0xa9, 0xb4, 0xc0)), Looks::IsDark() ? 1.4 : 1.0));
    p.setBrush(housing);
    p.drawRoundedRect(QRectF(9, 1.5, 14, 29), 5, 5);
    // Only the lamp whose value equals light is lit. A light that matches none of the three leaves
    // all of them dark.
    const struct
    {
        AlarmLight which;
        QColor colour;
        qreal y;
    } lamps[] = {
        {AlarmLight::Red, QColor(0xff, 0x3b, 0x30), 7.5},
        {AlarmLight::Orange, QColor(0xff, 0x9f, 0x0a), 16},
        {AlarmLight::Green, QColor(0x30, 0xd1, 0x58), 24.5},
    };
    for (const auto &lamp : lamps) {
        const bool on = lamp.which == light;
        const QPointF centre(16, lamp.y);
        if (on) {
            // The focal point sits up and to the left of the centre, so each lit lamp gets a
            // highlight there.
            QRadialGradient glow(centre, 5.5, centre - QPointF(1.2, 1.2));
            glow.setColorAt(0, lamp.colour.lighter(160));
            glow.setColorAt(0.6, lamp.colour);
            glow.setColorAt(1, lamp.colour.darker(120));
            p.setBrush(glow);
        } else {
            p.setBrush(QColor(0x4c, 0x56, 0x61));
        }
        p.setPen(Qt::NoPen);
        p.drawEllipse(centre, 3.6, 3.6);
    }
}
}

namespace Pictures
{
QIcon ToolIcon(Tool tool, int size)
{
    // The icon always shows the orange light, whatever the drive's alarm state.
    if (tool == Tool::AlarmStatus)
        return QIcon(TrafficLight(AlarmLight::Orange, size));
    return QIcon(Draw(size, [tool](QPainter &p) { PaintTool(p, tool); }));
}

QPixmap TrafficLight(AlarmLight light, int size)
{
    return Draw(size, [light](QPainter &p) { PaintTrafficLight(p, light); });
}

QPixmap Logo(int size)
{
    // The emblem is drawn in fixed colours, so it looks the same in both looks.
    return Draw(size, [](QPainter &p) {
        QLinearGradient fill(0, 0, 32, 32);
        fill.setColorAt(0, QColor(0x2f, 0x86, 0xde));
        fill.setColorAt(1, QColor(0x12, 0x3f, 0x7a));
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(1, 1, 30, 30), 7, 7);
        // A "V" whose right stroke turns into a sine wave: a drive that moves a motor.
        QPainterPath v;
        v.moveTo(7, 8);
        v.lineTo(14, 24);
        v.cubicTo(16.5, 17, 18, 10, 21, 10);
        v.cubicTo(23.5, 10, 23.5, 16, 26, 16);
        p.setPen(QPen(Qt::white, 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(v);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xff, 0xc8, 0x3d));
        p.drawEllipse(QPointF(26, 16), 2.0, 2.0);
    });
}

QPixmap Drive(int height, const DriveDisplay &display, qreal ratio)
{
    // The 3:5 proportion matches the 300 × 500 grid, so the scale is uniform. For height 200 the
    // width is 120 and both factors are 0.4. Integer division makes the factors differ slightly
    // when the height is not a multiple of 5.
    const int width = height * 3 / 5;
    // Zero or a negative ratio falls back to the look's picture ratio.
    if (ratio <= 0)
        ratio = Looks::PictureRatio();
    QPixmap pixmap(int(width * ratio), int(height * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Work in a 300 × 500 grid: a housing seen a little from the right and above.
    p.scale(width / 300.0, height / 500.0);
    // The housing's outline: light in the dark look, where a dark edge would vanish.
    const QColor edge = Looks::Pick(QColor(0x1c, 0x24, 0x2c), QColor(0xb4, 0xbe, 0xc9));

    // Top face.
    QPainterPath top;
    top.moveTo(22, 40);
    top.lineTo(74, 8);
    top.lineTo(282, 8);
    top.lineTo(230, 40);
    top.closeSubpath();
    QLinearGradient topFill(0, 8, 0, 40);
    topFill.setColorAt(0, QColor(0x8f, 0x9b, 0xa8));
    topFill.setColorAt(1, QColor(0x6c, 0x78, 0x85));
    p.setPen(QPen(edge, 1.5));
    p.setBrush(topFill);
    p.drawPath(top);

    // Side face: the heat sink, its fins running front to back.
    QPainterPath side;
    side.moveTo(230, 40);
    side.lineTo(282, 8);
    side.lineTo(282, 450);
    side.lineTo(230, 482);
    side.closeSubpath();
    QLinearGradient sideFill(230, 0, 282, 0);
    sideFill.setColorAt(0, QColor(0x55, 0x61, 0x6e));
    sideFill.setColorAt(1, QColor(0x7c, 0x88, 0x95));
    p.setBrush(sideFill);
    p.drawPath(side);
    // The clip keeps the fins inside the side face. restore() lifts it before the front face is
    // drawn.
    p.save();
    p.setClipPath(side);
    for (int y = 58; y < 480; y += 18) {
        p.setPen(QPen(QColor(0xa9, 0xb4, 0xc0), 3));
        p.drawLine(QPointF(230, y), QPointF(282, y - 32));
        p.setPen(QPen(QColor(0x3a, 0x45, 0x51), 1.5));
        p.drawLine(QPointF(230, y + 3), QPointF(282, y - 29));
    }
    p.restore();

    // Front face.
    QLinearGradient body(0, 0, 230, 0);
    body.setColorAt(0, QColor(0x4b, 0x58, 0x66));
    body.setColorAt(1, QColor(0x33, 0x3e, 0x4a));
    p.setBrush(body);
    p.setPen(QPen(edge, 2));
    p.drawRoundedRect(QRectF(16, 40, 214, 444), 8, 8);

    // Front plate.
    QLinearGradient plate(0, 62, 0, 466);
    plate.setColorAt(0, QColor(0xee, 0xf2, 0xf6));
    plate.setColorAt(1, QColor(0xd3, 0xda, 0xe2));
    p.setBrush(plate);
    p.setPen(QPen(QColor(0x9d, 0xa8, 0xb3), 1.5));
    p.drawRoundedRect(QRectF(34, 62, 178, 404), 8, 8);

    // Terminal blocks at the top and the bottom.
    auto terminals = [&p](qreal y, int count) {
        p.setPen(QPen(QColor(0x1c, 0x24, 0x2c), 1.5));
        p.setBrush(QColor(0x2e, 0x9e, 0x5b));
        p.drawRoundedRect(QRectF(46, y, 156, 26), 4, 4);
        p.setBrush(QColor(0xc9, 0xd1, 0xd9));
        for (int i = 0; i < count; ++i) {
            // Six terminals spread from x 56 to 192 at 27.2-unit spacing.
            const qreal x = 56 + i * (136.0 / (count - 1));
            p.drawEllipse(QPointF(x, y + 13), 5, 5);
            p.drawLine(QPointF(x - 3, y + 13), QPointF(x + 3, y + 13));
        }
    };
    terminals(74, 6);
    terminals(428, 6);

    // Status display and lights: what the connected drive shows.
    const QRectF glass(60, 120, 128, 62);
    p.setPen(QPen(QColor(0x1c, 0x24, 0x2c), 2));
    p.setBrush(QColor(0x14, 0x1a, 0x20));
    p.drawRoundedRect(glass, 6, 6);
    QFont digits(QStringLiteral("DejaVu Sans Mono"));
    digits.setPixelSize(40);
    digits.setBold(true);
    p.setFont(digits);
    const QColor ledGreen(0x6c, 0xf0, 0x9a);
    const QColor ledRed(0xff, 0x4a, 0x3d);
    // Only Ready and Alarm light the display's text; Dark leaves the glass black.
    switch (display.state) {
    case DriveDisplay::State::Ready:
        p.setPen(ledGreen);
        p.drawText(glass, Qt::AlignCenter, display.text);
        break;
    case DriveDisplay::State::Alarm:
        p.setPen(ledRed);
        p.drawText(glass, Qt::AlignCenter, display.text);
        break;
    case DriveDisplay::State::Dark:
        break; // unlit
    }
    const QColor unlit(0x55, 0x5f, 0x69);
    // The first lamp is green only when Ready, the second is orange in every state but Dark, and
    // the third is red only in Alarm.
    const QColor lamps[] = {display.state == DriveDisplay::State::Ready ? QColor(0x30, 0xd1, 0x58) : unlit,
                            display.state == DriveDisplay::State::Dark ? unlit : QColor(0xff, 0x9f, 0x0a),
                            display.state == DriveDisplay::State::Alarm ? ledRed : unlit};
    for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(QColor(0x1c, 0x24, 0x2c), 1.5));
        p.setBrush(lamps[i]);
        p.drawEllipse(QPointF(80 + i * 44, 204), 7, 7);
    }

    // Serial connector (the line to this tool) and the name plate.
    p.setBrush(QColor(0x8a, 0x95, 0xa1));
    QPainterPath sub;
    sub.moveTo(78, 238);
    sub.lineTo(170, 238);
    sub.lineTo(162, 268);
    sub.lineTo(86, 268);
    sub.closeSubpath();
    p.drawPath(sub);
    p.setBrush(QColor(0x2b, 0x3a, 0x4a));
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QPointF(94 + i * 15, 248), 2.5, 2.5);
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPointF(101 + i * 15, 259), 2.5, 2.5);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x25, 0x74, 0xc9));
    p.drawRoundedRect(QRectF(52, 300, 144, 96), 6, 6);
    QFont name(QStringLiteral("Liberation Sans"));
    name.setPixelSize(25);
    name.setBold(true);
    name.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    p.setFont(name);
    p.setPen(Qt::white);
    p.drawText(QRectF(52, 308, 144, 44), Qt::AlignCenter, QStringLiteral("VANTOR"));
    QFont small(QStringLiteral("Liberation Sans"));
    small.setPixelSize(16);
    p.setFont(small);
    p.setPen(QColor(0xd8, 0xe8, 0xf8));
    p.drawText(QRectF(52, 350, 144, 32), Qt::AlignCenter, QStringLiteral("servo drive"));
    // Ends painting before the pixmap is returned while the painter is still open on it.
    p.end();
    return pixmap;
}

QIcon ApplicationIcon()
{
    QIcon icon;
    // Several sizes let the platform pick the closest one for each place the icon appears.
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(Logo(size));
    return icon;
}
}
