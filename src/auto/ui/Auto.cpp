/*
 * Window for the automatic test command. It has three mode buttons with drawn pictures, fields for
 * amplitude A, pulse time tx, period T and slope S, two edge buttons and a latching Run button.
 * The amplitude is kept as a raw word and shown through the parameter catalogue at the scale of
 * the loop mode in force. S is written to the drive as it is applied, while A, tx and T only feed
 * the AutoSequence. Pressing Run takes a holder on the link, starts the sequence and arms two
 * single-shot QTimers to its due times. Each timeout runs the sequence and rearms the timers.
 * Releasing the button stops the sequence and confirms the command at 0.
 */
#include "auto/ui/Auto.h"

#include "app/AppState.h"
#include "core/PersonService.h"
#include "core/Profile.h"
#include "kit/ui/Looks.h"
#include "link/DriveLink.h"
#include "link/QuietWrite.h"
#include "params/ValueFormat.h"

#include <QButtonGroup>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <utility>

namespace
{
constexpr int WidthTwips = 5400;
constexpr int HeightTwips = 3300;
const QString Section = QStringLiteral("AUTOMATIC_COMMAND");

// The command over time a mode gives, with vertical or sloped edges.
QPixmap ModePicture(int mode, bool sloped, int size)
{
    // At the screen's resolution: sharp at any scale factor.
    const qreal ratio = Looks::PictureRatio();
    // The pixmap has ratio times the pixels and carries the ratio, so it paints at size logical
    // pixels.
    QPixmap picture(qRound(size * ratio), qRound(size * ratio));
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::darkGray, 1));
    // Logical geometry: a 10% margin on each side, and pulses 30% of the size high from the mid
    // line.
    const double mid = size / 2.0, m = size * 0.1, w = size - 2 * m, h = size * 0.3;
    painter.drawLine(QPointF(m, mid), QPointF(size - m, mid));
    painter.setPen(QPen(QColor(0, 0, 160), 2));
    const double edge = sloped ? w * 0.06 : 0;
    // Mode 0 draws one pulse and modes 1 and 2 draw two; in mode 2 the second pulse goes below the
    // line.
    const int pulses = mode == 0 ? 1 : 2;
    QPolygonF line;
    line << QPointF(m, mid);
    for (int p = 0; p < pulses; ++p) {
        // Pulses start at 10% and 55% of the width and are each 20% wide. A sloped edge takes
        // another 6% of the width.
        const double x = m + w * (0.1 + 0.45 * p);
        const double level = mode == 2 && p == 1 ? mid + h : mid - h;
        line << QPointF(x, mid) << QPointF(x + edge, level) << QPointF(x + w * 0.2, level)
             << QPointF(x + w * 0.2 + edge, mid);
    }
    line << QPointF(size - m, mid);
    painter.drawPolyline(line);
    return picture;
}

QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}
} // namespace

Auto::Auto(Shell &shell, const WindowRow &windowRow, QWidget *parent)
    : ChildWindow(shell, windowRow, parent),
      m_sequence(shell.link(), shell.state().flags, shell.state().session)
{
    setObjectName(QStringLiteral("Auto"));
    setWindowTitle(QStringLiteral("Automatic command mode"));
    setFixedSize(px(WidthTwips), px(HeightTwips));

    auto *modes = new QButtonGroup(this);
    // The group ids 0..2 are the mode numbers that selectedMode returns.
    for (int i = 0; i < 3; ++i) {
        auto *button = new QPushButton(this);
        button->setObjectName(QStringLiteral("ButtonAutoMode(%1)").arg(i));
        button->setCheckable(true);
        setGeometryTwips(button, 120 + i * 1080, 120, 960, 960);
        button->setIconSize(QSize(px(840), px(840)));
        modes->addButton(button, i);
        connect(button, &QPushButton::clicked, this, [this, i] { ButtonAutoMode_Click(i); });
        m_modeButtons[size_t(i)] = button;
    }

    // Builds a caption, an edit box and a unit label on one row at a given top in twips. The box
    // gets this window's event filter, so its focus decides which field ENTER applies.
    const auto field = [this](const char *label, const char *name, int top, const char *unitName, const QString &unit,
                              QLabel **labelOut, QLabel **unitOut) {
        QLabel *caption = MakeLabel(this, (QByteArray("Lbl") + name).constData(), QString::fromLatin1(label));
        setGeometryTwips(caption, 120, top, 600, 300);
        auto *box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        setGeometryTwips(box, 720, top, 1200, 300);
        QLabel *unitLabel = MakeLabel(this, unitName, unit);
        setGeometryTwips(unitLabel, 1980, top, 900, 300);
        box->installEventFilter(this);
        if (labelOut)
            *labelOut = caption;
        if (unitOut)
            *unitOut = unitLabel;
        return box;
    };
    m_a = field(" A =", "TxtAValue", 1200, "LblAUnit", QStringLiteral("RPM"), nullptr, &m_aUnit);
    m_tx = field(" tx =", "TxtTxValue", 1560, "LblTxUnit", QStringLiteral("ms"), nullptr, nullptr);
    m_t = field(" T =", "TxtTValue", 1920, "LblTUnit", QStringLiteral("ms"), &m_tLabel, &m_tUnit);
    m_s = field("S =", "TxtDValue", 2640, "LblDUnit", QStringLiteral("RPM/s"), &m_sLabel, &m_sUnit);
    // Fields apply on editingFinished, that is on Return or when the box loses focus.
    connect(m_a, &QLineEdit::editingFinished, this, [this] { applyField(Field::A); });
    connect(m_tx, &QLineEdit::editingFinished, this, [this] { applyField(Field::Tx); });
    connect(m_t, &QLineEdit::editingFinished, this, [this] { applyField(Field::T); });
    connect(m_s, &QLineEdit::editingFinished, this, [this] { applyField(Field::S); });

    auto *edges = MakeLabel(this, "LblEdges", QStringLiteral("Edges :"));
    setGeometryTwips(edges, 120, 2280, 720, 300);
    auto *edgeGroup = new QButtonGroup(this);
    m_edgeRight = new QPushButton(QStringLiteral("|"), this);
    m_edgeRight->setObjectName(QStringLiteral("ButtonEdgeRight"));
    m_edgeOblic = new QPushButton(QStringLiteral("/"), this);
    m_edgeOblic->setObjectName(QStringLiteral("ButtonEdgeOblic"));
    // The group makes the two edge buttons exclusive; the click handlers do the work through
    // pressEdge.
    for (QPushButton *b : {m_edgeRight, m_edgeOblic}) {
        b->setCheckable(true);
        edgeGroup->addButton(b);
    }
    setGeometryTwips(m_edgeRight, 840, 2250, 480, 330);
    setGeometryTwips(m_edgeOblic, 1380, 2250, 480, 330);
    connect(m_edgeRight, &QPushButton::clicked, this, &Auto::ButtonEdgeRight_Click);
    connect(m_edgeOblic, &QPushButton::clicked, this, &Auto::ButtonEdgeOblic_Click);

    m_run = new QPushButton(RunCaption, this);
    m_run->setObjectName(QStringLiteral("ButtonRun"));
    m_run->setCheckable(true);
    setGeometryTwips(m_run, 3360, 1200, 1920, 1020);
    // The handler reacts to toggled rather than clicked, so an uncheck from code in release() also
    // runs the release path and stops the run.
    connect(m_run, &QPushButton::toggled, this, [this](bool down) {
        // A latched button alone does not say clearly that the motor is being driven.
        m_run->setText(down ? RunningCaption : RunCaption);
        if (down)
            ButtonRun_Pressed();
        else
            ButtonRun_Released();
    });
    auto *save = new QPushButton(QStringLiteral("&Save Configuration"), this);
    save->setObjectName(QStringLiteral("ButtonSaveConfig"));
    setGeometryTwips(save, 3360, 2640, 1920, 420);
    connect(save, &QPushButton::clicked, this, &Auto::ButtonSaveConfig_Click);
    // A measured step of the loop the command drives.
    auto *stepResponse = new QPushButton(QStringLiteral("Step &response..."), this);
    stepResponse->setObjectName(QStringLiteral("ButtonStepResponse"));
    setGeometryTwips(stepResponse, 120, 2640, 1920, 420);
    connect(stepResponse, &QPushButton::clicked, this, [this] { m_shell.openWindow(WindowKind::StepResponse); });
    auto *enter = new QPushButton(QStringLiteral("ENTER"), this);
    enter->setObjectName(QStringLiteral("ButtonEnter"));
    enter->hide();
    connect(enter, &QPushButton::clicked, this, &Auto::ButtonEnter_Click);
    auto *exit = new QPushButton(QStringLiteral("&Close"), this);
    exit->setObjectName(QStringLiteral("ButtonExit"));
    exit->hide();
    connect(exit, &QPushButton::clicked, this, [this] { closeWindow(); });

    // Both timers are single-shot. After each timeout, rearmTimers starts them again at the
    // sequence's next due times.
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setSingleShot(true);
    connect(m_timer1, &QTimer::timeout, this, &Auto::Timer1_Timer);
    m_timer2 = new QTimer(this);
    m_timer2->setObjectName(QStringLiteral("Timer2"));
    m_timer2->setSingleShot(true);
    connect(m_timer2, &QTimer::timeout, this, &Auto::Timer2_Timer);

    // Load.
    AppState &state = shell.state();
    DriveLink &link = shell.link();
    // Mode 0 is selected first so that a button is checked even when no saved mode exists; this
    // also sets the sequence's mode.
    selectMode(0);
    askDigitalMode(QStringLiteral("Drive is not in digital command mode."));
    const QString file = state.settingsFilePath;
    // A missing saved mode reads as -1, and that or any value outside 0..2 keeps mode 0.
    const int savedMode = Profile::ReadInteger(file, Section, QStringLiteral("MODE"), -1);
    if (savedMode >= 0 && savedMode <= 2)
        selectMode(savedMode);
    // Negative saved times become 0. A run with tx 0 is then refused by start until a time is
    // entered.
    m_txMs = qMax(0, Profile::ReadInteger(file, Section, QStringLiteral("Tx"), 0));
    m_periodMs = qMax(0, Profile::ReadInteger(file, Section, QStringLiteral("T"), 0));
    m_tx->setText(QString::number(m_txMs));
    m_t->setText(QString::number(m_periodMs));
    // The loop mode is read before the amplitude is shown, so its text uses the scale now in
    // force.
    applyLoopMode();
    setAmplitudeRaw(Profile::ReadInteger(file, Section, QStringLiteral("A"), 0));
    m_a->setText(DisplayNumberOfRaw(state.catalogue, m_amplitudeRaw, AutoSequence::CommandParameter));
    // m_loading is still set here, so neither the default vertical edges nor a non-zero slope read
    // from the drive is written back.
    pressEdge(false);
    const ReadResult slope = link.ReadParameter(state.session.AxisNumber, AutoSequence::SlopeParameter);
    if (slope.isValue() && slope.toInt() != 0) {
        m_s->setText(DisplayNumberOfRaw(state.catalogue, slope.toInt(), AutoSequence::SlopeParameter));
        pressEdge(true);
    }
    // From here on, applied fields and edge clicks write to the drive.
    m_loading = false;
}

QSize Auto::sizeHint() const
{
    return {px(WidthTwips), px(HeightTwips)};
}

// This is the clock the sequence uses, so the QTimer delays line up with its due times.
qint64 Auto::nowUs() const
{
    return m_shell.link().transport().clock().nowUs();
}

// Returns 0 when no mode button is checked.
int Auto::selectedMode() const
{
    for (int i = 0; i < 3; ++i) {
        if (m_modeButtons[size_t(i)]->isChecked())
            return i;
    }
    return 0;
}

void Auto::selectMode(int mode)
{
    // Checking a button from code does not emit clicked, so the handler is called directly to
    // update the T row and the sequence.
    m_modeButtons[size_t(mode)]->setChecked(true);
    ButtonAutoMode_Click(mode);
}

void Auto::ButtonAutoMode_Click(int index)
{
    // Mode 0 has no period, so the T caption, box and unit are disabled.
    for (QWidget *w : {static_cast<QWidget *>(m_tLabel), static_cast<QWidget *>(m_t), static_cast<QWidget *>(m_tUnit)})
        w->setEnabled(index != 0);
    m_sequence.setMode(index);
}

// Asks only when the mode parameter reads non-zero; an unreadable mode or mode 0 leaves the drive
// alone. The earlier mode is remembered before 0 is written, so closing the window can offer to
// restore it.
void Auto::askDigitalMode(const QString &firstLine)
{
    AppState &state = m_shell.state();
    DriveLink &link = m_shell.link();
    const ReadResult mode = link.ReadParameter(state.session.AxisNumber, AutoSequence::ModeParameter);
    if (!mode.isValue() || mode.toInt() == 0)
        return;
    const QString text = firstLine + QStringLiteral("\nAutomatic command available only in digital\n"
                                                    "Would you to set the drive in digital mode ?");
    if (m_shell.person().showMessage(text, QStringLiteral("Warning"), PersonService::Icon::Exclamation,
                                     PersonService::Buttons::YesNo)
        != PersonService::Answer::Yes)
        return;
    m_priorCommandMode = mode.toInt();
    QuietWriteScope quiet(state.flags);
    link.WriteParameter(state.session.AxisNumber, 0, AutoSequence::ModeParameter);
}

// The current loop applies only when the loop parameter reads 1; an unreadable value counts as not
// the current loop.
void Auto::applyLoopMode()
{
    AppState &state = m_shell.state();
    const ReadResult loop = m_shell.link().ReadParameter(state.session.AxisNumber, AutoSequence::LoopParameter);
    m_amplitudeUnit = ApplyAutoCommandScales(state.catalogue, loop.isValue() && loop.toInt() == 1,
                                             state.session.DigitalCommandScale);
    m_aUnit->setText(m_amplitudeUnit);
    m_sUnit->setText(state.catalogue.unit(AutoSequence::SlopeParameter));
}

// Returns false, leaving the S box and the edges unchanged, when the slope cannot be read.
bool Auto::readSlope()
{
    AppState &state = m_shell.state();
    const ReadResult slope = m_shell.link().ReadParameter(state.session.AxisNumber, AutoSequence::SlopeParameter);
    if (!slope.isValue())
        return false;
    const bool sloped = slope.toInt() != 0;
    m_s->setText(sloped ? DisplayNumberOfRaw(state.catalogue, slope.toInt(), AutoSequence::SlopeParameter)
                        : QStringLiteral("0"));
    // Shown as read: no write back to the drive.
    const bool loading = m_loading;
    m_loading = true;
    pressEdge(sloped);
    m_loading = loading;
    return true;
}

// Does nothing while m_loading is set. Otherwise it re-reads the loop mode and slope, and shows
// the amplitude in the unit now in force.
void Auto::Form_Activate()
{
    if (m_loading)
        return;
    AppState &state = m_shell.state();
    // The raw amplitude in the unit in force before, then shown in the unit now in force.
    // A text still showing the raw value keeps it whole: the rounded display number
    // would move it by one at every activation.
    if (m_a->text() != DisplayNumberOfRaw(state.catalogue, m_amplitudeRaw, AutoSequence::CommandParameter))
        setAmplitudeRaw(ParseParameterValue(state.catalogue, ParseNumber(m_a->text()), AutoSequence::CommandParameter));
    applyLoopMode();
    m_a->setText(DisplayNumberOfRaw(state.catalogue, m_amplitudeRaw, AutoSequence::CommandParameter));
    readSlope();
}

// Every amplitude passes the word limit: 40000 becomes 32767 and -32768 becomes -32767.
void Auto::setAmplitudeRaw(int raw)
{
    m_amplitudeRaw = AutoSequence::LimitAmplitude(raw);
    // During a run the next pulse carries what the box shows.
    if (m_sequence.running())
        m_sequence.setAmplitude(m_amplitudeRaw);
}

void Auto::applyField(Field field)
{
    AppState &state = m_shell.state();
    switch (field) {
    case Field::Tx:
    case Field::T: {
        QLineEdit *box = field == Field::Tx ? m_tx : m_t;
        int &stored = field == Field::Tx ? m_txMs : m_periodMs;
        // Text that is not positive or does not parse brings back the stored value. Text above
        // 32767 is capped and shown as 32767. Otherwise the value is rounded half to even, so 12.5
        // stores 12.
        double n = ParseNumber(box->text());
        if (n > 0) {
            if (n > 32767) {
                box->setText(QStringLiteral("32767"));
                n = 32767;
            }
            stored = int(RoundHalfEven(n));
        } else {
            box->setText(QString::number(stored));
        }
        box->selectAll();
        break;
    }
    case Field::A: {
        // An unchanged text keeps the raw value it shows (no drift by rounding).
        if (m_a->text() == DisplayNumberOfRaw(state.catalogue, m_amplitudeRaw, AutoSequence::CommandParameter)) {
            m_a->selectAll();
            break;
        }
        // The text is rounded to a raw word and shown back as its display number. That shown text
        // is then parsed for the stored raw, so the box and the stored value agree.
        const int raw = AutoSequence::LimitAmplitude(
            RawOfDisplayNumber(state.catalogue, ParseNumber(m_a->text()), AutoSequence::CommandParameter));
        m_a->setText(DisplayNumberOfRaw(state.catalogue, raw, AutoSequence::CommandParameter));
        setAmplitudeRaw(ParseParameterValue(state.catalogue, ParseNumber(m_a->text()), AutoSequence::CommandParameter));
        m_a->selectAll();
        break;
    }
    case Field::S: {
        // S is written to the drive on every apply, even when the text did not change.
        const int raw = RawOfDisplayNumber(state.catalogue, ParseNumber(m_s->text()), AutoSequence::SlopeParameter);
        m_s->setText(DisplayNumberOfRaw(state.catalogue, raw, AutoSequence::SlopeParameter));
        QuietWriteScope quiet(state.flags);
        m_shell.link().WriteParameter(state.session.AxisNumber, raw, AutoSequence::SlopeParameter);
        m_s->selectAll();
        break;
    }
    }
}

void Auto::ButtonEnter_Click()
{
    // m_focused is the field that last received focus, as set in eventFilter.
    applyField(m_focused);
}

void Auto::pressEdge(bool sloped)
{
    (sloped ? m_edgeOblic : m_edgeRight)->setChecked(true);
    const int icon = px(840);
    // The mode pictures are redrawn with vertical or sloped edges to match.
    for (int i = 0; i < 3; ++i)
        m_modeButtons[size_t(i)]->setIcon(ModePicture(i, sloped, icon));
    m_sLabel->setVisible(sloped);
    m_s->setVisible(sloped);
    m_sUnit->setVisible(sloped);
    if (sloped) {
        if (!m_loading)
            applyField(Field::S);
        return;
    }
    m_s->setText(QStringLiteral("0"));
    if (!m_loading) {
        AppState &state = m_shell.state();
        QuietWriteScope quiet(state.flags);
        m_shell.link().WriteParameter(state.session.AxisNumber, 0, AutoSequence::SlopeParameter);
    }
}

void Auto::ButtonEdgeRight_Click()
{
    pressEdge(false);
}

void Auto::ButtonEdgeOblic_Click()
{
    pressEdge(true);
}

void Auto::ButtonRun_Pressed()
{
    // Another window holds the line: its work is not the drive's failure, and this run
    // does not start.
    DriveLink &link = m_shell.link();
    // A holder name or a reservation refuses the run. With no name, the reservation is reported as
    // a program download.
    if (const QString holder = link.holder(); !holder.isEmpty() || link.reserved()) {
        m_lineRefused = true;
        m_shell.person().showMessage(
            QStringLiteral("The window \"%1\" is using the drive: the run is not started.")
                .arg(holder.isEmpty() ? QStringLiteral("Download of programs") : holder),
            QStringLiteral("Warning"), PersonService::Icon::Exclamation);
        // The uncheck is queued because this runs inside the toggled handler. m_lineRefused makes
        // the release skip stop(), so a run that never started writes nothing.
        QTimer::singleShot(0, this, [this] { release(); });
        return;
    }
    // Before start, the window re-reads the loop mode and slope, then validates T and A and tx.
    // The sequence then starts from the values the boxes now show.
    askDigitalMode(QStringLiteral("Drive is in analog command mode."));
    Form_Activate();
    applyField(Field::T);
    applyField(Field::A);
    applyField(Field::Tx);
    if (m_s->isVisible())
        applyField(Field::S);
    if (!m_sequence.start(selectedMode(), m_amplitudeRaw, m_txMs, m_periodMs, nowUs())) {
        // Nothing to run, or the drive did not take the command: the button pops up at
        // once (which writes 0).
        tellIfCommandLost();
        QTimer::singleShot(0, this, [this] { release(); });
        return;
    }
    // The holder keeps other windows off the line for the whole run and is dropped on release.
    m_holder = std::make_unique<DriveLink::Holder>(link, windowTitle());
    rearmTimers();
}

void Auto::ButtonRun_Released()
{
    // The timers and the holder go before stop(), so no run tick follows the stop writes and the
    // line is free for them.
    m_timer1->stop();
    m_timer2->stop();
    m_holder.reset();
    if (std::exchange(m_lineRefused, false))
        return;
    const bool confirmed = m_sequence.stop();
    if (!confirmed)
        m_shell.person().showMessage(QStringLiteral("The command (parameter 50) could not be confirmed at 0 !\n"
                                                    "Check the drive before going on."),
                                     QStringLiteral("Warning"), PersonService::Icon::Exclamation);
    // Form_Unload sets m_releasing, so a window that is closing is not refreshed from the drive.
    if (!m_releasing)
        Form_Activate();
}

void Auto::release()
{
    // Unchecks only a checked button, so a second release does nothing.
    if (m_run->isChecked())
        m_run->setChecked(false); // the release handler stops the run
}

void Auto::runDue()
{
    // When the run ended by itself or lost a pulse, the person is told and the button pops up,
    // which stops the sequence. The rearm afterwards then stops both timers because the sequence
    // is no longer running.
    if (m_sequence.runDue(nowUs())) {
        tellIfCommandLost();
        release();
    }
    rearmTimers();
}

void Auto::tellIfCommandLost()
{
    // A refused line names the holder window; any other lost pulse is reported as the drive's
    // failure. Nothing is shown when no pulse was lost.
    if (m_sequence.commandLost() && m_sequence.lineRefused()) {
        const QString holder = m_shell.link().holder();
        m_shell.person().showMessage(QStringLiteral("The window \"%1\" is using the drive: the run is stopped.")
                                         .arg(holder.isEmpty() ? QStringLiteral("another window") : holder),
                                     QStringLiteral("Warning"), PersonService::Icon::Exclamation);
    } else if (m_sequence.commandLost())
        m_shell.person().showMessage(QStringLiteral("The drive did not take the command (parameter 50): the run is stopped."),
                                     QStringLiteral("Warning"), PersonService::Icon::Exclamation);
}

// The earlier of the two due times. When only one is set, the value_or chain gives it on both
// sides: t1 unset and t2 = 5 000 give min(5 000, 5 000).
std::optional<qint64> Auto::nextDueUs() const
{
    const auto t1 = m_sequence.timer1DueUs();
    const auto t2 = m_sequence.timer2DueUs();
    if (!m_sequence.running() || (!t1 && !t2))
        return std::nullopt;
    return qMin(t1.value_or(t2.value_or(0)), t2.value_or(t1.value_or(0)));
}

void Auto::Timer1_Timer()
{
    runDue();
}

void Auto::Timer2_Timer()
{
    runDue();
}

void Auto::rearmTimers()
{
    const qint64 now = nowUs();
    // The delay is rounded up to whole milliseconds and never negative, so a timer never fires
    // before its due time. For example, a due time 1 500 µs ahead gives 2 ms.
    const auto arm = [now](QTimer *timer, std::optional<qint64> due) {
        if (!due)
            timer->stop();
        else
            timer->start(int(qMax<qint64>(0, (*due - now + 999) / 1000)));
    };
    arm(m_timer1, m_sequence.running() ? m_sequence.timer1DueUs() : std::nullopt);
    arm(m_timer2, m_sequence.running() ? m_sequence.timer2DueUs() : std::nullopt);
}

// A is saved as its raw word, and tx and T as typed after trimming. The edge kind and S are not
// saved here; S is kept in the drive.
void Auto::ButtonSaveConfig_Click()
{
    const QString file = m_shell.state().settingsFilePath;
    Profile::WriteText(file, Section, QStringLiteral("MODE"), QString::number(selectedMode()));
    Profile::WriteText(file, Section, QStringLiteral("A"), QString::number(m_amplitudeRaw));
    Profile::WriteText(file, Section, QStringLiteral("Tx"), m_tx->text().trimmed());
    Profile::WriteText(file, Section, QStringLiteral("T"), m_t->text().trimmed());
}

void Auto::saveWithLayout()
{
    ButtonSaveConfig_Click();
}

// Stops any run first, without refreshing the window. Then, if this window switched the drive out
// of another command mode, the drive is online and it still reads 0, the person is offered the
// earlier mode back.
void Auto::Form_Unload()
{
    AppState &state = m_shell.state();
    m_releasing = true;
    release();
    m_releasing = false;
    if (m_priorCommandMode != 0 && state.session.DriveOnline) {
        const ReadResult mode = m_shell.link().ReadParameter(state.session.AxisNumber, AutoSequence::ModeParameter);
        if (mode.isValue() && mode.toInt() == 0
            && m_shell.person().showMessage(QStringLiteral("Before the automatic command was started,\n"
                                                           "the drive was not in digital mode\n"
                                                           "Would you to restore the original mode ?"),
                                            QStringLiteral("Warning"), PersonService::Icon::Exclamation,
                                            PersonService::Buttons::YesNo)
                   == PersonService::Answer::Yes) {
            QuietWriteScope quiet(state.flags);
            m_shell.link().WriteParameter(state.session.AxisNumber, m_priorCommandMode, AutoSequence::ModeParameter);
        }
    }
    // Cleared so that the offer is made once.
    m_priorCommandMode = 0;
}

bool Auto::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_a)
            m_focused = Field::A;
        else if (watched == m_tx)
            m_focused = Field::Tx;
        else if (watched == m_t)
            m_focused = Field::T;
        else if (watched == m_s)
            m_focused = Field::S;
        // The select-all is queued, so it runs after the focus event has been handled.
        if (auto *box = qobject_cast<QLineEdit *>(watched))
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
    }
    return ChildWindow::eventFilter(watched, event);
}
