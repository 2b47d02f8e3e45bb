/*
 * Builds the main window's tool bar: a row of icon buttons at fixed twip offsets, a hidden yellow
 * twin of the flash button, three hidden traffic-light pictures, and motor, drive and axis panels
 * of labels. The constructor builds the buttons, then the panels, and only then hands applyLook to
 * Looks::Follow, because applyLook touches widgets from both steps; it sets pictures, style sheets
 * and card colours for the present look and again when the look changes. placePanels moves the
 * panels for the main window's width, and showCaptions, setAlarmLight and showSaveF2 update what
 * is shown. The tool bar runs no command itself: the event filter on each button and label turns
 * clicks into the clicked, rightClicked and doubleClicked signals.
 */
#include "shell/ui/MainToolbar.h"

#include "app/MainGeometry.h"
#include "kit/ui/Looks.h"
#include "kit/ui/Twips.h"
#include "link/DriveSession.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace
{
// Tool bar geometry, 1/1440 inch.
constexpr int ToolbarHeight = 630;
constexpr int ButtonSize = 555;
constexpr int ButtonTop = 38;
constexpr int ButtonPitch = 600;
constexpr int GroupGap = 180;
constexpr int PanelTop = 38;
constexpr int PanelHeight = 555;
constexpr int MotorPanelWidth = 2700;
constexpr int DrivePanelWidth = 3500;
constexpr int AxisPanelWidth = 960;
constexpr int AxisPanelHeight = 240;
constexpr int RowTop1 = 40;
constexpr int RowTop2 = 290;
constexpr int RowHeight = 240;

QColor PanelBorder()
{
    // The border colour of both raised panels, as a light-look and dark-look pair, for PanelFrame
    // to draw with.
    return Looks::Pick(QColor(0xc3, 0xcc, 0xd6), QColor(0x4c, 0x55, 0x5f));
}

// The panels' cards: white in the light look, a raised grey in the dark one.
QColor PanelCard()
{
    return Looks::Pick(Qt::white, QColor(0x33, 0x39, 0x40));
}

// A raised panel of the tool bar: a rounded white card.
class PanelFrame : public QFrame
{
public:
    using QFrame::QFrame;

protected:
    // The card colour comes from the frame's palette Window colour, which applyLook sets to
    // PanelCard. The frame does not read PanelCard itself.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(PanelBorder());
        p.setBrush(palette().color(QPalette::Window));
        // The half-pixel inset puts the one-pixel antialiased pen on pixel centres inside the
        // widget, so no edge of the border is clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
};

// A label on a coloured rounded background (its palette's Window colour), when it has one.
class PanelLabel : public QLabel
{
public:
    using QLabel::QLabel;
    // Only labels that set this draw a background: the drive temperature and the axis number. The
    // motor and drive texts draw plain on their card.
    bool filled = false;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The rounded fill is painted before QLabel draws, so the text lands on top of it.
        if (filled) {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(palette().color(QPalette::Window));
            p.drawRoundedRect(QRectF(rect()), 4, 4);
        }
        QLabel::paintEvent(event);
    }
};

// Each placeholder gets a light and dark colour pair through Looks::Css, in this order: hover
// background, hover border, pressed background, pressed border. applyLook calls this again on each
// change of look.
QString ToolButtonStyle()
{
    return QStringLiteral(
               "QToolButton { border: 1px solid transparent; border-radius: 6px; padding: 1px; background: transparent; }"
               "QToolButton:hover { background: %1; border-color: %2; }"
               "QToolButton:pressed { background: %3; border-color: %4; }")
        .arg(Looks::Css("#dce9f7", "#34506e"), Looks::Css("#a9c6e6", "#4f79a6"), Looks::Css("#c4daf2", "#2a4460"),
             Looks::Css("#7fa9d6", "#6a94c2"));
}
} // namespace

MainToolbar::MainToolbar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Toolbar"));
    // The height is given in twips and turned into pixels for this widget: 630 twips, a little
    // under half an inch.
    setFixedHeight(TwipsToPixels(ToolbarHeight, this));
    buildButtons();
    buildPanels();
    Looks::Follow(this, [this] { applyLook(); });
}

// A vertical gradient from the top colour to the bottom colour, with a one-pixel line on the last
// row as the tool bar's lower edge.
void MainToolbar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, Looks::Pick(QColor(0xfb, 0xfc, 0xfd), QColor(0x3a, 0x40, 0x47)));
    fill.setColorAt(1, Looks::Pick(QColor(0xe4, 0xe9, 0xef), QColor(0x2c, 0x31, 0x37)));
    p.fillRect(rect(), fill);
    p.setPen(Looks::Pick(QColor(0xb9, 0xc3, 0xcd), QColor(0x1a, 0x1d, 0x21)));
    p.drawLine(0, height() - 1, width(), height() - 1);
}

// left is in twips from the tool bar's left edge. Each button is square at ButtonSize. Its icon is
// 9 pixels smaller, which leaves room for the style sheet's border and padding.
QToolButton *MainToolbar::addButton(const char *name, const QString &tip, Pictures::Tool tool, int left)
{
    auto *button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(tip);
    // Registering the button here is what makes applyLook give it an icon and style, and what lets
    // the event filter report its right clicks.
    m_toolButtons.append({button, tool});
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    const int size = TwipsToPixels(ButtonSize, this);
    button->setIconSize(QSize(size - 9, size - 9));
    button->setGeometry(TwipsToPixels(left, this), TwipsToPixels(ButtonTop, this), size, size);
    // Right clicks reach the tool bar only through this filter. QToolButton::clicked covers left
    // clicks alone.
    button->installEventFilter(this);
    connect(button, &QToolButton::clicked, this, [this, tool] { emit clicked(tool); });
    return button;
}

void MainToolbar::buildButtons()
{
    using Pictures::Tool;
    // Positions in twips. next returns the current left, then moves it one ButtonPitch on, plus
    // GroupGap when a group ends. Traced: Parameters 90, Save 690, Read 1290, Flash 1890, Reset
    // 2490, and after the gap Scope 2490+600+180 = 3270, Monitor 3870, Alarm 4470, Automatic 5070,
    // Loop 5670.
    int left = 90;
    auto next = [&left](bool gapAfter = false) {
        const int here = left;
        left += ButtonPitch + (gapAfter ? GroupGap : 0);
        return here;
    };
    addButton("ButtonParametersUtility", QStringLiteral("Parameters"), Tool::Parameters, next());
    addButton("ButtonSaveParamInFile", QStringLiteral("Save param"), Tool::SaveToFile, next());
    addButton("ButtonReadParamFromFile", QStringLiteral("Read param"), Tool::ReadFromFile, next());
    m_buttonSaveFlash = addButton("ButtonSaveParamInFlash", QStringLiteral("Save param in flash"), Tool::SaveInFlash, next());
    addButton("ButtonResetDrive", QStringLiteral("Reset drive"), Tool::ResetDrive, next(true));
    addButton("ButtonScope", QStringLiteral("Scope"), Tool::Scope, next());
    addButton("ButtonMonitor", QStringLiteral("Monitor"), Tool::Monitor, next());
    m_buttonAlarmStatus = addButton("ButtonAlarmStatus", QStringLiteral("Alarms, status"), Tool::AlarmStatus, next());
    addButton("ButtonAutomaticMode", QStringLiteral("Automatic command"), Tool::AutomaticMode, next());
    addButton("ButtonLoopSchema", QStringLiteral("Diagram loop"), Tool::LoopSchema, next());

    // A plain button over the flash button, doing what it does.
    m_buttonSaveF2 = new QToolButton(this);
    m_buttonSaveF2->setObjectName(QStringLiteral("ButtonSaveF2"));
    m_buttonSaveF2->setToolTip(QStringLiteral("Save param in flash"));
    m_buttonSaveF2->setFocusPolicy(Qt::NoFocus);
    // It copies the flash button's geometry, so it must be created after that button has been
    // placed.
    m_buttonSaveF2->setGeometry(m_buttonSaveFlash->geometry());
    m_buttonSaveF2->hide();
    connect(m_buttonSaveF2, &QToolButton::clicked, this, [this] { emit clicked(Tool::SaveInFlash); });

    // The three traffic lights, hidden: copied onto ButtonAlarmStatus by the alarm poll.
    const char *const names[] = {"TL_RED", "TL_GN", "TL_OR"};
    // The order of names matches the lights array in applyLook and the index in setAlarmLight: 0
    // red, 1 green, 2 orange.
    for (int i = 0; i < 3; ++i) {
        m_lights[i] = new QLabel(this);
        m_lights[i]->setObjectName(QString::fromLatin1(names[i]));
        m_lights[i]->hide();
    }
}

void MainToolbar::applyLook()
{
    // The same icon size that addButton used, so a change of look keeps the pictures the size of
    // their buttons.
    const int icon = TwipsToPixels(ButtonSize, this) - 9;
    const QString style = ToolButtonStyle();
    for (const auto &[button, tool] : std::as_const(m_toolButtons)) {
        button->setStyleSheet(style);
        button->setIcon(Pictures::ToolIcon(tool, icon));
    }
    // The blinking flash button keeps its warning colour in both looks.
    m_buttonSaveF2->setStyleSheet(QStringLiteral(
        "QToolButton { background: #ffd27a; border: 1px solid #e0a83a; border-radius: 6px; }"
        "QToolButton:hover { background: #ffdf9e; }"));
    const AlarmLight lights[] = {AlarmLight::Red, AlarmLight::Green, AlarmLight::Orange};
    for (int i = 0; i < 3; ++i)
        m_lights[i]->setPixmap(Pictures::TrafficLight(lights[i], icon));
    // The traffic-light pixmaps were just made again, so the alarm button's icon is copied again
    // from the one that is current.
    setAlarmLight(m_alarmLight);

    // PanelFrame paints its card in the palette Window colour, so setting the palette is enough to
    // recolour both panels.
    for (QWidget *frame : {static_cast<QWidget *>(m_boxMotor), static_cast<QWidget *>(m_boxDriveInfo)}) {
        QPalette palette = frame->palette();
        palette.setColor(QPalette::Window, PanelCard());
        frame->setPalette(palette);
    }
    QPalette beta = m_lblBeta->palette();
    beta.setColor(QPalette::WindowText, Looks::Pick(QColor(0xc0, 0x39, 0x2b), QColor(0xff, 0x7a, 0x6b)));
    m_lblBeta->setPalette(beta);
    update();
}

void MainToolbar::buildPanels()
{
    // Every size here is in twips and goes through px. The small font is half a point under the
    // tool bar's font, but never below 8 points.
    const auto px = [this](int twips) { return TwipsToPixels(twips, this); };
    QFont small = font();
    small.setPointSizeF(qMax(8.0, small.pointSizeF() - 0.5));
    QFont bold = small;
    bold.setBold(true);

    auto panel = [this](const char *name) {
        auto *frame = new PanelFrame(this);
        frame->setObjectName(QString::fromLatin1(name));
        // The filter goes on the panel and on each of its labels, because a double click lands on
        // whichever widget is under the mouse.
        frame->installEventFilter(this);
        return frame;
    };
    auto label = [this](QWidget *parent, const char *name, const QString &text, const QFont &font) {
        auto *l = new PanelLabel(text, parent);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(font);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        l->installEventFilter(this);
        return l;
    };

    m_boxMotor = panel("BoxMotor");
    m_boxMotor->resize(px(MotorPanelWidth), px(PanelHeight));
    m_lblMotorType = label(m_boxMotor, "BoxMotor_LblMotorType", QStringLiteral("Motor :"), small);
    m_lblMotorType->setGeometry(px(110), px(RowTop1), px(MotorPanelWidth - 200), px(RowHeight));
    m_lblCaptorType = label(m_boxMotor, "BoxMotor_LblCaptorType", QStringLiteral("Feedback :"), small);
    m_lblCaptorType->setGeometry(px(110), px(RowTop2), px(MotorPanelWidth - 200), px(RowHeight));

    m_boxDriveInfo = panel("BoxDriveInfo");
    m_boxDriveInfo->resize(px(DrivePanelWidth), px(PanelHeight));
    m_lblDriveType = label(m_boxDriveInfo, "BoxDriveInfo_LblDriveType", QString(), bold);
    // The drive type row stops short of the axis panel, which placePanels puts over this panel's
    // upper right. 3500 − 960 − 200 = 2340 twips wide.
    m_lblDriveType->setGeometry(px(110), px(RowTop1), px(DrivePanelWidth - AxisPanelWidth - 200), px(RowHeight));
    m_lblDriveFirmware = label(m_boxDriveInfo, "LblDriveFirmware", QString(), small);
    m_lblDriveFirmware->setGeometry(px(110), px(RowTop2), px(DrivePanelWidth - AxisPanelWidth - 420), px(RowHeight));
    m_lblBeta = label(m_boxDriveInfo, "LblBeta", QStringLiteral("β"), bold);
    // The rows are laid out left to right. Firmware ends at 110 + 2120 = 2230, beta runs from 2240
    // to 2440, and the temperature from 2480 to 3440, 60 twips inside the panel's 3500.
    m_lblBeta->setGeometry(px(DrivePanelWidth - AxisPanelWidth - 300), px(RowTop2), px(200), px(RowHeight));
    m_lblBeta->hide();

    auto *temperature = label(m_boxDriveInfo, "BoxDriveTemp", QString(), bold);
    temperature->filled = true;
    temperature->setAlignment(Qt::AlignCenter);
    temperature->setGeometry(px(DrivePanelWidth - AxisPanelWidth - 60), px(RowTop2), px(AxisPanelWidth), px(RowHeight));
    m_boxDriveTemp = temperature;

    // The axis label's parent is the tool bar, not the drive panel. That is why placePanels
    // positions and raises it separately. Its blue and white are fixed and do not follow the look.
    auto *axis = label(this, "BoxAxisNumber", QStringLiteral("Axis 1"), bold);
    axis->filled = true;
    axis->setAlignment(Qt::AlignCenter);
    QPalette axisPalette = axis->palette();
    axisPalette.setColor(QPalette::Window, QColor(0x25, 0x74, 0xc9));
    axisPalette.setColor(QPalette::WindowText, Qt::white);
    axis->setPalette(axisPalette);
    axis->resize(px(AxisPanelWidth), px(AxisPanelHeight));
    m_boxAxisNumber = axis;
}

void MainToolbar::placePanels(int mainWidthTwips)
{
    const auto px = [this](int twips) { return TwipsToPixels(twips, this); };
    // PlaceToolbarPanels returns the left edges in twips for this width. They are converted to
    // pixels only when the panels are moved.
    const ToolbarPanelLefts lefts = PlaceToolbarPanels(mainWidthTwips, DrivePanelWidth, MotorPanelWidth, AxisPanelWidth);
    m_boxDriveInfo->move(px(lefts.drive), px(PanelTop));
    m_boxMotor->move(px(lefts.motor), px(PanelTop));
    // The axis panel sits on the drive panel's upper right corner.
    m_boxAxisNumber->move(px(lefts.axis), px(PanelTop + RowTop1));
    // The axis label is a sibling laid over the drive panel, and raising it keeps it drawn on top.
    m_boxAxisNumber->raise();
}

void MainToolbar::setAlarmLight(AlarmLight light)
{
    m_alarmLight = light;
    // Maps Red to 0 and Green to 1. Any other light, Orange included, maps to 2, matching the
    // order of m_lights.
    const int index = light == AlarmLight::Red ? 0 : light == AlarmLight::Green ? 1 : 2;
    m_buttonAlarmStatus->setIcon(QIcon(m_lights[index]->pixmap()));
}

void MainToolbar::showCaptions(const MainCaptions &c, int axisNumber)
{
    m_lblDriveType->setText(c.DriveType);
    m_lblDriveFirmware->setText(c.Firmware);
    m_lblBeta->setVisible(c.BetaVisible);
    m_lblMotorType->setText(c.MotorType);
    m_lblCaptorType->setText(c.FeedbackType);
    // With no axis text, the caption falls back to the axis number: axisNumber 2 shows "Axis 2".
    m_boxAxisNumber->setText(c.AxisPanel.isEmpty() ? QStringLiteral("Axis %1").arg(axisNumber) : c.AxisPanel);
    m_boxDriveTemp->setText(c.TemperatureText);
    QPalette palette = m_boxDriveTemp->palette();
    const QColor colour(c.TemperatureColour.red, c.TemperatureColour.green, c.TemperatureColour.blue);
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::WindowText, Qt::white);
    m_boxDriveTemp->setPalette(palette);
    // The label paints its own fill from the palette, so it is repainted to show a new colour even
    // when the text is the same.
    m_boxDriveTemp->update();
}

void MainToolbar::showSaveF2(bool visible)
{
    m_buttonSaveF2->setVisible(visible);
    // Raised only when shown, so that it covers the flash button it shares a place with.
    if (visible)
        m_buttonSaveF2->raise();
}

bool MainToolbar::eventFilter(QObject *watched, QEvent *event)
{
    // Only right presses are handled here. The filter returns false, so the button still gets its
    // press.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        for (const auto &[button, tool] : std::as_const(m_toolButtons)) {
            if (button == watched)
                emit rightClicked(tool);
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        auto *widget = qobject_cast<QWidget *>(watched);
        const auto inPanel = [widget](QWidget *panel) {
            // True for the panel itself or for one of its direct child labels. The temperature
            // label is a child of the drive panel, so it reports Drive.
            return widget && (widget == panel || widget->parentWidget() == panel);
        };
        // The axis label is checked first, because it belongs to no panel. Each match consumes the
        // double click.
        if (widget && widget == m_boxAxisNumber) {
            emit doubleClicked(Panel::Axis);
            return true;
        }
        if (inPanel(m_boxMotor)) {
            emit doubleClicked(Panel::Motor);
            return true;
        }
        if (inPanel(m_boxDriveInfo)) {
            emit doubleClicked(Panel::Drive);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
