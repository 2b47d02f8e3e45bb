/*
 * Shows the motor's turn count, speed and resolver position as three sunken text panels placed in
 * twips, beside a painted MotorDial. The dial's pointer is set from the resolver text through
 * DialPointerOffset. RefreshMotorState drives each tick: it does nothing while the window is
 * closed or the poll gives no result, and otherwise shows either the texts or the offline text in
 * the panels. Opening the window checks its menu entry, and Form_Unload unchecks it.
 */
#include "views/ui/Statemot.h"

#include "app/AppState.h"
#include "kit/ui/Shell.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

// The motor seen from its shaft end: a flange with four bolts and, in it, the dial
// whose pointer turns with the resolver position.
class MotorDial : public QWidget
{
public:
    explicit MotorDial(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("ShapeMot_4")); }

    // The dial circle: its width sets the pointer length, its centre the pointer start.
    QRectF dialRect() const
    {
        // The dial is 62% of the smaller side and centred, so it stays round in a non-square
        // widget. For example, a 200x180 widget gives a 111.6 px dial at (44.2, 34.2).
        const double side = qMin(width(), height());
        const double d = side * 0.62;
        return {(width() - d) / 2.0, (height() - d) / 2.0, d, d};
    }

    void setResolverText(const QString &text)
    {
        // The pointer end is stored per unit of dial width, so it keeps its direction on resize;
        // paintEvent scales it by the current dial width.
        m_offset = DialPointerOffset(text, 1.0);
        update();
    }
    QPointF offset() const { return m_offset; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Using two pixels less than the smaller side keeps the 1 px outline inside the widget.
        const double side = qMin(width(), height()) - 2.0;
        const QRectF flange((width() - side) / 2.0, (height() - side) / 2.0, side, side);

        QLinearGradient body(flange.topLeft(), flange.bottomRight());
        body.setColorAt(0.0, QColor(112, 122, 136));
        body.setColorAt(1.0, QColor(58, 66, 78));
        p.setPen(QPen(QColor(40, 44, 52), 1.0));
        p.setBrush(body);
        p.drawRoundedRect(flange, side * 0.12, side * 0.12);

        // Bolts in the corners.
        const double bolt = side * 0.07;
        // Each bolt sits 13% of the side in from two edges of the flange.
        const double inset = side * 0.13;
        p.setBrush(QColor(200, 205, 212));
        p.setPen(QPen(QColor(40, 44, 52), 1.0));
        for (const QPointF &c : {QPointF(flange.left() + inset, flange.top() + inset),
                                 QPointF(flange.right() - inset, flange.top() + inset),
                                 QPointF(flange.left() + inset, flange.bottom() - inset),
                                 QPointF(flange.right() - inset, flange.bottom() - inset)})
            p.drawEllipse(c, bolt / 2.0, bolt / 2.0);

        const QRectF dial = dialRect();
        const QPointF centre = dial.center();
        const double d = dial.width();

        // Centring ring, then the dial face.
        p.setBrush(QColor(86, 94, 106));
        p.setPen(Qt::NoPen);
        // The ring's radius is 0.58 of the dial width, larger than the face's 0.5, so it shows as
        // a band around the face.
        p.drawEllipse(centre, d * 0.58, d * 0.58);
        QRadialGradient face(centre, d / 2.0);
        face.setColorAt(0.0, Qt::white);
        face.setColorAt(1.0, QColor(226, 230, 236));
        p.setBrush(face);
        p.setPen(QPen(QColor(30, 34, 40), 1.2));
        p.drawEllipse(dial);

        // Ticks every 30 degrees, the zero one longer.
        for (int k = 0; k < 12; ++k) {
            const double a = qDegreesToRadians(30.0 * k);
            const double outer = d / 2.0 - 1.5;
            const double inner = outer - (k == 0 ? d * 0.12 : d * 0.06);
            // Angle zero points straight up. Because sine is negated, larger angles move to the
            // left, that is counter-clockwise on screen.
            const QPointF dir(-std::sin(a), -std::cos(a));
            p.setPen(QPen(QColor(60, 66, 76), k == 0 ? 1.6 : 1.0));
            p.drawLine(centre + dir * inner, centre + dir * outer);
        }
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(qMax(8, int(d * 0.16)));
        p.setFont(font);
        p.setPen(QColor(30, 34, 40));
        // The "0" label sits just inside the top of the face, below the long zero tick.
        const QRectF zero(centre.x() - d * 0.2, dial.top() + d * 0.13, d * 0.4, d * 0.2);
        p.drawText(zero, Qt::AlignCenter, QStringLiteral("0"));

        // Pointer (shp_line) from the centre.
        p.setPen(QPen(QColor(200, 30, 30), qMax(2.0, d * 0.035), Qt::SolidLine, Qt::RoundCap));
        // The offset is multiplied by the dial width d. For example, (0, -0.4) draws a pointer 0.4
        // d long pointing straight up.
        p.drawLine(centre, centre + m_offset * d);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 34, 40));
        p.drawEllipse(centre, d * 0.05, d * 0.05);
    }

private:
    QPointF m_offset{0.0, 0.0}; // per unit of dial width; starts at the centre
};

namespace
{
// Layout in 1/1440 inch.
constexpr int WidthTwips = 5400;
constexpr int HeightTwips = 2700;
constexpr int CaptionLeft = 60;
constexpr int CaptionWidth = 1380;
constexpr int PanelLeft = 1440;
constexpr int PanelWidth = 1740;
constexpr int PanelHeight = 330;
constexpr int FirstPanelTop = 300;
// Rows are 330 twips high and 600 apart, so the three rows start at 300, 900 and 1500.
constexpr int PanelPitch = 600;
// The panels end at 1440 + 1740 = 3180 twips, so the dial square starts 180 twips to their right.
constexpr int DialLeft = 3360;
constexpr int DialTop = 150;
constexpr int DialSide = 1860;
}

Statemot::Statemot(Shell &shell, const WindowRow &windowRow, QWidget *parent)
    : ChildWindow(shell, windowRow, parent, TextSize::Compact)
{
    setObjectName(QStringLiteral("Statemot"));
    setWindowTitle(QStringLiteral("Motor State"));

    // Each entry of the row table holds the address of the member pointer that receives its panel.
    const struct
    {
        const char *caption;
        const char *name;
        QLabel **panel;
    } rows[] = {
        {"Nr of turns :", "BoxNrTurns", &m_turns},
        {"Speed :", "BoxSpeed", &m_speed},
        {"Resolver pos :", "BoxResolverPos", &m_resolver},
    };
    int top = FirstPanelTop;
    for (const auto &row : rows) {
        auto *caption = new QLabel(QString::fromLatin1(row.caption), this);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Subtracting 90 twips ends the caption at 1350, leaving a gap before the panel at 1440.
        setGeometryTwips(caption, CaptionLeft, top, CaptionWidth - 90, PanelHeight);
        auto *panel = new QLabel(this);
        panel->setObjectName(QString::fromLatin1(row.name));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        panel->setAutoFillBackground(true);
        panel->setBackgroundRole(QPalette::Base);
        panel->setIndent(4);
        setGeometryTwips(panel, PanelLeft, top, PanelWidth, PanelHeight);
        *row.panel = panel;
        top += PanelPitch;
    }

    m_dial = new MotorDial(this);
    setGeometryTwips(m_dial, DialLeft, DialTop, DialSide, DialSide);

    // Checked here and unchecked in Form_Unload, so the menu mark follows the window's lifetime.
    shell.setMenuChecked(ShellMenu::MotorState, true);
}

QSize Statemot::designSizeTwips() const
{
    return {WidthTwips, HeightTwips};
}

void Statemot::showValues(const MotorStateTexts &texts)
{
    m_turns->setText(texts.turns);
    m_speed->setText(texts.speed);
    m_resolver->setText(texts.resolver);
    // Only this path turns the pointer; showOffline leaves it where it was.
    m_dial->setResolverText(texts.resolver);
}

void Statemot::showOffline()
{
    m_turns->setText(OfflineText);
    m_speed->setText(OfflineText);
    m_resolver->setText(OfflineText);
}

QPointF Statemot::pointerEnd() const
{
    return m_dial->offset();
}

void Statemot::Form_Unload()
{
    m_shell.setMenuChecked(ShellMenu::MotorState, false);
}

void RefreshMotorState(Shell &shell)
{
    // Nothing is polled while the window is closed.
    Statemot *window = FindChildWindow<Statemot>(shell, WindowKind::MotorState);
    if (!window)
        return;
    const std::optional<MotorStateTexts> texts = PollMotorState(shell.state(), shell.link());
    // An empty result leaves the window unchanged. The offline case comes as a flag inside a
    // non-empty result.
    if (!texts)
        return;
    if (texts->offline)
        window->showOffline();
    else
        window->showValues(*texts);
    // setResolverText already schedules the dial's own repaint; this repaints the window itself.
    window->update();
}
