/*
 * Draws the drive's regulation chain as push-button blocks and labels placed in 1/1440 inch, with
 * the signal wires painted under them by paintEvent. Form_Activate reads the loop mode and the
 * encoder input bits from an online drive, asks LoopDiagram for the look, then applyLoopMode,
 * applyLook and applyPaths set visibility, captions and the wire paths before repainting. Each
 * click writes a parameter and reads it back, so the controls show what the drive holds and a
 * warning appears when the readback differs. m_currentLoop, m_look and m_paths are the state
 * shared with paintEvent, and m_groups maps each block to its adjust-window group.
 */
#include "setup/ui/SCHEMA.h"

#include "app/AppState.h"
#include "core/PersonService.h"
#include "kit/ui/Looks.h"
#include "link/DriveLink.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>

namespace
{
// Drawing in 1/1440 inch.
constexpr int FormWidth = 9900;
constexpr int FormHeight = 5760;
constexpr int SpeedRowY = 2220;   // centre line of the speed controller row
constexpr int CurrentRowY = 2910; // centre line of the current controller row
constexpr int FeedbackRowY = 4140;
constexpr int SpeedSumX = 1560;
constexpr int CurrentSumX = 4500;
// Wires stop at the circle's edge. For example, the speed command wire ends at 1560 - 120 = 1440.
constexpr int SumRadius = 120;
constexpr int CommandWidth = 1200;
constexpr int CommandHeight = 360;
// This is the right edge of the limitation panel (3250 + 1000), where the wire to the current
// summing point starts.
constexpr int LimitationRight = 4250;
constexpr int BridgeLeft = 6250;
constexpr int BridgeRight = 7450;
// The motor block spans 7800 to 8700, so ShaftX 8250 is its middle.
constexpr int MotorLeft = 7800;
constexpr int MotorRight = 8700;
// The motor block is 720 high and centred on CurrentRowY: 2910 - 360 + 720 = 3270.
constexpr int MotorBottom = 3270;
constexpr int ShaftX = 8250;
constexpr int MotorCurrentY = 3480;
// The feedback block spans 3900 to 4380, and its centre of 4140 is FeedbackRowY.
constexpr int FeedbackTop = 3900;
constexpr int FeedbackBottom = 4380;
constexpr int SignalLeft = 5600;
constexpr int SignalRight = 7400;
// This is the middle of the signal computing panel: (5600 + 7400) / 2.
constexpr int SimulX = 6500;
constexpr int SimulTop = 4740;
constexpr int SimulBottom = 5160;
constexpr int InputLeft = 1200;
constexpr int InputRight = 2600;
constexpr int CounterLeft = 3000;
// This row sits below the simulation row (bottom 5160) and carries the direct encoder path.
constexpr int DirectPathY = 5460;

// Light blocks and panels on white paper; deeper ones under light text in the dark look.
QString BlockStyle()
{
    // block() hands this function itself to Looks::FollowStyle rather than a fixed string. Each
    // colour comes as a pair for Looks::Css, one for the light look and one for the dark look.
    return QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 3px; }"
                          "QPushButton:hover { background: %3; }")
        .arg(Looks::Css("#dee8f6", "#2d4463"), Looks::Css("#30507a", "#7d9fcf"), Looks::Css("#f4f8ff", "#3a5577"));
}

QString PanelStyle()
{
    return QStringLiteral("QLabel { background: %1; border: 1px solid %2; }")
        .arg(Looks::Css("#f6f0dc", "#463f2b"), Looks::Css("#6b5a2e", "#b09a60"));
}

// This colour serves as both the window background and the fill of the summing circles, so a wire
// under a circle is hidden.
QColor Paper()
{
    return Looks::Pick(Qt::white, QColor(0x23, 0x27, 0x2c));
}
}

SCHEMA::SCHEMA(Shell &shell, const WindowRow &windowRow, QWidget *parent)
    : ChildWindow(shell, windowRow, parent, TextSize::Compact)
{
    setObjectName(QStringLiteral("SCHEMA"));
    setWindowTitle(QStringLiteral("Regulation loop "));
    // Without auto-fill, the Window colour set in the palette below would not be painted behind
    // the drawing.
    setAutoFillBackground(true);
    Looks::Follow(this, [this] {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Paper());
        setPalette(palette);
    });

    // Control panel and the encoder input bits.
    m_control = new QGroupBox(QStringLiteral("Control :"), this);
    m_control->setObjectName(QStringLiteral("OptSpeedorCurrentLoop"));
    setGeometryTwips(m_control, 90, 90, 2700, 1020);
    // Index 0 is the current loop and index 1 the speed loop. The same index selects
    // SpeedCommandLeft and SpeedCommandTop in applyLoopMode.
    const QString options[2] = {QStringLiteral("Current loop"), QStringLiteral("Speed loop")};
    for (int i = 0; i < 2; ++i) {
        m_option[i] = new QRadioButton(options[i], m_control);
        m_option[i]->setObjectName(QStringLiteral("OptSpeedorCurrentLoop_%1").arg(i));
        setGeometryTwips(m_option[i], 180, 300 + i * 330, 2300, 300);
        connect(m_option[i], &QRadioButton::clicked, this, [this, i] { OptSpeedorCurrentLoop_Click(i); });
    }
    // The speed loop is the default until Form_Activate reads the drive, which matches
    // m_currentLoop starting as false.
    m_option[1]->setChecked(true);
    m_chkEncoderInput = new QCheckBox(QStringLiteral("Encoder input direct to output"), this);
    m_chkEncoderInput->setObjectName(QStringLiteral("ChkEncoderInput"));
    setGeometryTwips(m_chkEncoderInput, 3000, 240, 3400, 300);
    connect(m_chkEncoderInput, &QCheckBox::clicked, this, &SCHEMA::ChkEncoderInput_Click);
    m_chkResetCounter = new QCheckBox(QStringLiteral("Counter reset on Z input"), this);
    m_chkResetCounter->setObjectName(QStringLiteral("ChkResetCounter"));
    setGeometryTwips(m_chkResetCounter, 3000, 600, 3400, 300);
    connect(m_chkResetCounter, &QCheckBox::clicked, this, &SCHEMA::ChkResetCounter_Click);

    // Blocks.
    m_command = block("ButtonSpeedCommand", QStringLiteral("Command"), 6, SpeedCommandLeft[1], SpeedCommandTop[1],
                      CommandWidth, CommandHeight);
    // The speed controller block spans 1860 to 2960. paintEvent's speed-row wires end and start at
    // exactly those x values.
    m_speedLabel = label("LblSpeedController", QStringLiteral("Speed controller"), 1740, 1680, 1400, 240);
    m_speedController = block("ButtonSpeedController", QStringLiteral("PID\nn"), 4, 1860, SpeedRowY - 270, 1100, 540);
    m_limitation = label("BoxLimitation", QStringLiteral("Limitation"), 3250, SpeedRowY - 270, 1000, 540, true);
    label("LblCurrentController", QStringLiteral("Current controller"), 4800, CurrentRowY - 540, 1500, 240);
    // The block spans 4860 to 5960, the ends of the wires into and out of it in paintEvent.
    m_currentController = block("ButtonCurrentController", QStringLiteral("PI\ni"), 3, 4860, CurrentRowY - 270, 1100, 540);
    QLabel *bridge = label("LblPowerBridge", QStringLiteral("Power transistor bridge"), BridgeLeft, CurrentRowY - 330,
                           BridgeRight - BridgeLeft, 660, true);
    bridge->setWordWrap(true);
    label("LblMotor", QStringLiteral("Motor"), MotorLeft, CurrentRowY - 630, MotorRight - MotorLeft, 240);
    // This is the block that stands for the motor itself, not the m_motor radio buttons of the
    // motor setup window.
    m_motor = block("ButtonMotor", QStringLiteral("M\n3~"), 1, MotorLeft, CurrentRowY - 360, MotorRight - MotorLeft, 720);
    label("LblMotorCurrent", QStringLiteral("Motor Current"), 5300, MotorCurrentY + 30, 1500, 240);
    // The letter beside the shaft is replaced by m_look.letter in applyLook.
    m_letter = label("LblLetter", QStringLiteral("R"), ShaftX + 60, 3480, 300, 300);
    // Its caption "Feedback" is replaced by m_look.feedbackCaption once the drive has been read.
    m_resolver = block("ButtonResolver", QStringLiteral("Feedback"), 2, MotorLeft, FeedbackTop, MotorRight - MotorLeft,
                       FeedbackBottom - FeedbackTop);
    m_feedbackLabel = label("LblFeedback", QStringLiteral("Resolver"), MotorRight + 60, FeedbackRowY - 120, 1080, 240);
    label("LblSignalComputing", QStringLiteral("Signal computing"), SignalLeft, FeedbackTop, SignalRight - SignalLeft,
          FeedbackBottom - FeedbackTop, true);
    // Group 0 here is only the starting value: applyLook sets the group from the look.
    m_encoderSimul = block("ButtonEncoderSimul", QStringLiteral("Encoder Simulation"), 0, SignalLeft, SimulTop,
                           SignalRight - SignalLeft, SimulBottom - SimulTop);
    m_encoderOutput = label("LblEncoderOutput", QStringLiteral("Encoder output"), SignalRight + 90, SimulTop + 90, 1300, 240);
    m_encoderInput = label("LblEncoderInput", QStringLiteral("Encoder input"), InputLeft, SimulTop, InputRight - InputLeft,
                           SimulBottom - SimulTop, true);
    m_counter = label("LblCounter", QStringLiteral("Counter"), CounterLeft, SimulTop, 1100, SimulBottom - SimulTop, true);
    m_can = block("Button_CAN_adj", QStringLiteral("CAN"), 8, 8200, 150, 1300, 360);
    m_codslave = block("Button_codslave_adj", QStringLiteral("Encoder input"), 9, 8200, 600, 1300, 360);
    // The CAN and encoder-slave blocks stay hidden until applyLook shows them for a look that has
    // them.
    m_can->hide();
    m_codslave->hide();

    // The loops drawn here measured: a step of the speed or current loop.
    auto *stepResponse = new QPushButton(QStringLiteral("Step &response..."), this);
    stepResponse->setObjectName(QStringLiteral("ButtonStepResponse"));
    setGeometryTwips(stepResponse, 6600, 150, 1500, 360);
    connect(stepResponse, &QPushButton::clicked, this, [this] { m_shell.openWindow(WindowKind::StepResponse); });
}

QSize SCHEMA::designSizeTwips() const
{
    return {FormWidth, FormHeight};
}

// px converts twips to pixels, so the hint follows the screen's logical DPI.
QSize SCHEMA::sizeHint() const
{
    return {px(FormWidth), px(FormHeight)};
}

// The click handler looks up the group in m_groups when the click happens, not when the block is
// made, so a later change of the group (as applyLook does for the simulation block) takes effect.
// The event filter catches right-button presses.
QPushButton *SCHEMA::block(const char *name, const QString &caption, int group, int left, int top, int width, int height)
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(QString::fromLatin1(name));
    setGeometryTwips(button, left, top, width, height);
    Looks::FollowStyle(button, BlockStyle);
    m_groups.insert(button, group);
    connect(button, &QPushButton::clicked, this, [this, button] { Block_Click(m_groups.value(button)); });
    button->installEventFilter(this);
    return button;
}

// Only framed labels get the panel style. Plain labels are bare captions on the paper.
QLabel *SCHEMA::label(const char *name, const QString &text, int left, int top, int width, int height, bool framed)
{
    auto *l = new QLabel(text, this);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignCenter);
    setGeometryTwips(l, left, top, width, height);
    if (framed)
        Looks::FollowStyle(l, PanelStyle);
    return l;
}

// The block is found by object name. A name with no match gives (0, 0). The pixel position is
// turned back into twips with the logical DPI: at 96 dpi, 6 px becomes 6 * 1440 / 96 = 90.
QPoint SCHEMA::blockPositionTwips(const QString &name) const
{
    const QWidget *w = findChild<QWidget *>(name);
    if (!w)
        return {};
    return {qRound(w->x() * 1440.0 / logicalDpiX()), qRound(w->y() * 1440.0 / logicalDpiY())};
}

// ---------------------------------------------------------------------------
// Activation

void SCHEMA::Form_Activate()
{
    AppState &state = m_shell.state();
    // Offline, no parameter is read and the controls and drawing are left as they are.
    if (!state.session.DriveOnline)
        return; // the drawing keeps its last state
    const DriveSession &session = state.session;
    m_look = LoopDiagram::DecideLook(session.FirmwareVersion, session.FirmwareAbilities, session.FeedbackType);
    const int axis = session.AxisNumber;
    DriveLink &link = m_shell.link();
    const ReadResult mode = link.ReadParameter(axis, LoopDiagram::LoopModeParameter);
    // A failed read counts as the speed loop.
    const bool current = mode.isValue() && mode.toInt() == LoopDiagram::CurrentLoop;
    m_option[current ? 0 : 1]->setChecked(true);
    applyLoopMode(current);
    // A failed read of the configuration clears both boxes, because the bits fall back to 0.
    if (m_look.readsEncoderConfig) {
        const ReadResult config = link.ReadParameter(axis, LoopDiagram::EncoderConfigParameter);
        const int bits = config.isValue() ? config.toInt() : 0;
        m_chkEncoderInput->setChecked(bits & LoopDiagram::DirectToOutputBit);
        m_chkResetCounter->setChecked(bits & LoopDiagram::ResetOnZBit);
    }
    // applyPaths comes last because the paths depend on both the look and the check box just set.
    applyLook();
    applyPaths();
}

void SCHEMA::applyLook()
{
    m_can->setVisible(m_look.canVisible);
    m_codslave->setVisible(m_look.encoderSlaveVisible);
    m_resolver->setText(m_look.feedbackCaption);
    m_feedbackLabel->setText(m_look.upperFeedbackLabel);
    m_letter->setText(m_look.letter);
    m_encoderSimul->setText(m_look.encoderSimCaption);
    m_encoderSimul->setVisible(m_look.encoderSimVisible);
    m_encoderOutput->setVisible(m_look.encoderSimVisible);
    // The simulation block's group changes with the look. Block_Click reads it from m_groups at
    // click time.
    m_groups[m_encoderSimul] = m_look.encoderSimGroup;
    m_encoderInput->setVisible(m_look.codeInputVisible);
    m_counter->setVisible(m_look.codeInputVisible);
    m_chkEncoderInput->setVisible(m_look.checkBoxesVisible);
    m_chkResetCounter->setVisible(m_look.checkBoxesVisible);
    m_chkEncoderInput->setEnabled(m_look.checkBoxesEnabled);
    m_chkResetCounter->setEnabled(m_look.checkBoxesEnabled);
    update();
}

void SCHEMA::applyPaths()
{
    // The paths depend on the "direct to output" box only, not on the counter reset box.
    m_paths = LoopDiagram::DecidePaths(m_look, m_chkEncoderInput->isChecked());
    update();
}

// The command block is moved to the entry of the loop it drives. For the current loop it goes to
// (1590, 2730), so its right edge feeds the current summing point. For the speed loop it goes to
// (90, 2040), so it feeds the speed summing point.
void SCHEMA::applyLoopMode(bool currentLoop)
{
    m_currentLoop = currentLoop;
    const int option = currentLoop ? 0 : 1;
    m_speedController->setVisible(!currentLoop);
    m_speedLabel->setVisible(!currentLoop);
    m_limitation->setVisible(!currentLoop);
    setGeometryTwips(m_command, SpeedCommandLeft[option], SpeedCommandTop[option], CommandWidth, CommandHeight);
    AppState &state = m_shell.state();
    LoopDiagram::ApplyLoopModeScales(state.catalogue, currentLoop, state.session.DigitalCommandScale);
    update();
}

// ---------------------------------------------------------------------------
// Person's actions

void SCHEMA::OptSpeedorCurrentLoop_Click(int index)
{
    // Index 0 (current loop) writes 1 and index 1 writes 0. The readback is compared with
    // LoopDiagram::CurrentLoop.
    const bool wanted = index == 0;
    AppState &state = m_shell.state();
    DriveLink &link = m_shell.link();
    link.WriteParameter(state.session.AxisNumber, wanted ? 1 : 0, LoopDiagram::LoopModeParameter);
    // The drawing and the units of 50 and 29 show the mode the drive runs in.
    const ReadResult back = link.ReadParameter(state.session.AxisNumber, LoopDiagram::LoopModeParameter);
    // When the readback fails, the mode shown stays the one shown before.
    const bool current = back.isValue() ? back.toInt() == LoopDiagram::CurrentLoop : m_currentLoop;
    // Setting the radio explicitly moves the selection back if the drive refused the switch.
    m_option[current ? 0 : 1]->setChecked(true);
    applyLoopMode(current);
    // The warning also appears when the readback failed, even though the display was kept.
    if (current != wanted || !back.isValue())
        m_shell.person().showMessage(QStringLiteral("The loop mode could not be changed in the drive!"),
                                     QStringLiteral("Warning"), PersonService::Icon::Exclamation);
}

void SCHEMA::ChkEncoderInput_Click()
{
    encoderBoxClicked(m_chkEncoderInput);
}

void SCHEMA::ChkResetCounter_Click()
{
    encoderBoxClicked(m_chkResetCounter);
}

// Qt has already toggled the clicked box before this runs. Both boxes' current states go into the
// new value.
void SCHEMA::encoderBoxClicked(QCheckBox *clicked)
{
    AppState &state = m_shell.state();
    const DriveSession &session = state.session;
    std::optional<int> fresh;
    if (LoopDiagram::KeepsOtherBits(session.FeedbackType)) {
        // 14 holds the encoder's type code besides the two bits: change only those.
        const ReadResult read = m_shell.link().ReadParameter(session.AxisNumber, LoopDiagram::EncoderConfigParameter);
        // A failed read leaves fresh empty, and EncoderConfigValue decides whether a value can be
        // made without it.
        if (read.isValue())
            fresh = read.toInt();
    }
    const std::optional<int> value = LoopDiagram::EncoderConfigValue(
        m_chkEncoderInput->isChecked(), m_chkResetCounter->isChecked(), session.FeedbackType, fresh);
    // Toggling the box back undoes the click, because nothing reached the drive.
    if (!value) {
        // Nothing written: the box shows the drive's state again.
        clicked->setChecked(!clicked->isChecked());
        return;
    }
    DriveLink &link = m_shell.link();
    link.WriteParameter(session.AxisNumber, *value, LoopDiagram::EncoderConfigParameter);
    // The boxes and the paths show what the drive holds.
    const ReadResult back = link.ReadParameter(session.AxisNumber, LoopDiagram::EncoderConfigParameter);
    // A readback that differs resets both boxes from the drive's bits. A failed readback only
    // undoes the click.
    if (!back.isValue() || back.toInt() != *value) {
        if (back.isValue()) {
            m_chkEncoderInput->setChecked(back.toInt() & LoopDiagram::DirectToOutputBit);
            m_chkResetCounter->setChecked(back.toInt() & LoopDiagram::ResetOnZBit);
        } else {
            clicked->setChecked(!clicked->isChecked());
        }
        m_shell.person().showMessage(QStringLiteral("The encoder input configuration could not be changed in the drive!"),
                                     QStringLiteral("Warning"), PersonService::Icon::Exclamation);
    }
    // The paths are redrawn whether the write held or not, because the boxes now match the drive.
    applyPaths();
}

void SCHEMA::Block_Click(int group)
{
    m_shell.openWindow(WindowKind::Adjust, group);
}

void SCHEMA::Block_RightDown(int group)
{
    m_shell.closeWindow(WindowKind::Adjust, group);
}

bool SCHEMA::eventFilter(QObject *watched, QEvent *event)
{
    // Only right-button presses on blocks are consumed, so the button is never pressed or clicked
    // by the right button. Labels are not in m_groups and pass through.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton
        && m_groups.contains(watched)) {
        // The encoder simulation block always closes group 0's window.
        Block_RightDown(watched == m_encoderSimul ? 0 : m_groups.value(watched));
        return true;
    }
    return ChildWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Drawing: signal lines with arrows between the blocks and panels

void SCHEMA::paintEvent(QPaintEvent *event)
{
    ChildWindow::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawing works in twips, and every point is converted to pixels here.
    const auto pt = [this](int x, int y) { return QPointF(px(x), px(y)); };
    QPen pen(Looks::Pick(QColor(40, 40, 40), QColor(220, 224, 230)), 1.6);
    p.setPen(pen);

    // The line from the tip back toward the previous point is cut to 110 twips and turned 22
    // degrees each way. This gives the two back corners of a filled triangle.
    const auto arrowHead = [&](QPointF tip, QPointF from) {
        const QLineF line(tip, from);
        const double size = px(110);
        QLineF a = line;
        a.setLength(size);
        QLineF left = a, right = a;
        left.setAngle(a.angle() + 22);
        right.setAngle(a.angle() - 22);
        QPainterPath head;
        head.moveTo(tip);
        head.lineTo(left.p2());
        head.lineTo(right.p2());
        head.closeSubpath();
        // Saving and restoring the painter keeps the fill brush from filling later polylines and
        // circles.
        p.save();
        p.setBrush(p.pen().color());
        p.drawPath(head);
        p.restore();
    };
    // A polyline through the points (twips) with an arrow at its end.
    const auto wire = [&](std::initializer_list<QPoint> points, bool arrow = true) {
        QPolygonF line;
        for (const QPoint &q : points)
            line << pt(q.x(), q.y());
        p.drawPolyline(line);
        // The arrow points along the last segment, from the next-to-last point to the end.
        if (arrow && line.size() >= 2)
            arrowHead(line.last(), line[line.size() - 2]);
    };
    const auto summing = [&](int x, int y) {
        p.save();
        p.setBrush(Paper());
        p.drawEllipse(pt(x, y), px(SumRadius), px(SumRadius));
        // The arms are 85 twips along each axis, about 120 diagonally (85 * 1.414), so the cross
        // just reaches the circle of radius SumRadius.
        p.drawLine(pt(x - 85, y - 85), pt(x + 85, y + 85));
        p.drawLine(pt(x - 85, y + 85), pt(x + 85, y - 85));
        p.restore();
    };
    // This converts a widget's right edge in pixels back to twips, so the command wire starts
    // where the moved command block now ends.
    const auto rightOf = [this](const QWidget *w) { return qRound(w->geometry().right() * 1440.0 / logicalDpiX()); };

    // Command into the loop it drives.
    const int commandRight = rightOf(m_command);
    if (!m_currentLoop) {
        wire({{commandRight, SpeedRowY}, {SpeedSumX - SumRadius, SpeedRowY}});
        summing(SpeedSumX, SpeedRowY);
        wire({{SpeedSumX + SumRadius, SpeedRowY}, {1860, SpeedRowY}});
        wire({{2960, SpeedRowY}, {3250, SpeedRowY}});
        // The limitation output turns down into the top of the current summing point at 2910 - 120
        // = 2790.
        wire({{LimitationRight, SpeedRowY}, {CurrentSumX, SpeedRowY}, {CurrentSumX, CurrentRowY - SumRadius}});
        // Speed feedback from the signal computing back to the speed summing point.
        wire({{SignalLeft, FeedbackRowY}, {SpeedSumX, FeedbackRowY}, {SpeedSumX, SpeedRowY + SumRadius}});
        p.drawText(pt(SpeedSumX - 260, SpeedRowY + 330), QStringLiteral("-"));
    } else {
        // Without a speed loop, the command goes straight into the current summing point.
        wire({{commandRight, CurrentRowY}, {CurrentSumX - SumRadius, CurrentRowY}});
    }
    summing(CurrentSumX, CurrentRowY);
    wire({{CurrentSumX + SumRadius, CurrentRowY}, {4860, CurrentRowY}});
    wire({{5960, CurrentRowY}, {BridgeLeft, CurrentRowY}});
    wire({{BridgeRight, CurrentRowY}, {MotorLeft, CurrentRowY}});
    // Motor current measured between bridge and motor, back to the current summing point.
    p.save();
    p.setBrush(p.pen().color());
    // The dot marks the measuring point at 7620, between the bridge's right edge (7450) and the
    // motor (7800).
    p.drawEllipse(pt(7620, CurrentRowY), px(35), px(35));
    p.restore();
    wire({{7620, CurrentRowY}, {7620, MotorCurrentY}, {CurrentSumX, MotorCurrentY}, {CurrentSumX, CurrentRowY + SumRadius}});
    p.drawText(pt(CurrentSumX - 260, CurrentRowY + 330), QStringLiteral("-"));

    // Motor shaft to the feedback, feedback to the signal computing.
    p.drawLine(pt(ShaftX, MotorBottom), pt(ShaftX, FeedbackTop));
    // The arrow ends at the signal computing panel's right edge (7400).
    wire({{MotorLeft, FeedbackRowY}, {SignalRight, FeedbackRowY}});

    if (m_look.encoderSimVisible && m_paths.encoderSimu && m_look.arrowDownVisible)
        wire({{SimulX, FeedbackBottom}, {SimulX, SimulTop}});
    if (m_look.codeInputVisible) {
        wire({{InputRight, (SimulTop + SimulBottom) / 2}, {CounterLeft, (SimulTop + SimulBottom) / 2}});
        // The direct path runs from the input panel's bottom centre (1900, 5160) down to 5460,
        // across to 6500, and up into the simulation block's bottom.
        if (m_paths.encoderInp && m_look.encoderSimVisible)
            wire({{(InputLeft + InputRight) / 2, SimulBottom}, {(InputLeft + InputRight) / 2, DirectPathY},
                  {SimulX, DirectPathY}, {SimulX, SimulBottom}});
    }
    if (m_look.codeHipVisible) {
        // Serial-protocol or UVW feedback: its own path into the drive.
        QPen dashed = pen;
        dashed.setStyle(Qt::DashLine);
        p.setPen(dashed);
        // With the simulation shown, the dashed path goes beside the simulation block at
        // mid-height. Otherwise it loops through the free simulation row and back up to the
        // feedback row.
        if (m_look.encoderSimVisible)
            wire({{ShaftX, FeedbackBottom}, {ShaftX, (SimulTop + SimulBottom) / 2}, {SignalRight, (SimulTop + SimulBottom) / 2}});
        else
            wire({{ShaftX, FeedbackBottom}, {ShaftX, SimulTop}, {SimulX, SimulTop}, {SimulX, FeedbackBottom}});
        // The solid pen is restored for any drawing after this point.
        p.setPen(pen);
    }
}
