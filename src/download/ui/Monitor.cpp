/*
 * Runs the window that puts a program file into the drive or compares the drive's memory with one.
 * From construction it holds the drive line, through the DownloadInProgress flag and a
 * DriveLink::Reservation. Form_Load then shows a wait panel over the form while
 * ProgramDownload::EnterMonitor waits for the drive's loader. Each transfer or compare runs inside
 * ProgramDownload::TransferOrCompare, which calls back through hooks for wait dots, progress,
 * blinking and event pumping. A close asked for during a run is kept in m_closePending and carried
 * out when the run ends. Form_Unload restarts the drive if the loader was entered, then gives the
 * line back.
 */
#include "download/ui/Monitor.h"

#include "app/AppState.h"
#include "core/PersonService.h"
#include "kit/ui/Twips.h"
#include "link/DriveLink.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

namespace
{
// Form in 1/1440 inch.
constexpr int WidthTwips = 7200;
// With these values the window is 2400 + 420 + 120 + 180 = 3120 twips high; the buttons are drawn
// ButtonHeight + 120 tall, so their row ends exactly Margin above the bottom.
constexpr int Margin = 180;
constexpr int RowHeight = 315;
constexpr int ButtonHeight = 420;
constexpr int ButtonsTop = 2400;
constexpr int ButtonGap = 120;
// The buttons' row ends the margin above the window's bottom.
constexpr int HeightTwips = ButtonsTop + ButtonHeight + 120 + Margin;

const QColor Grey(192, 192, 192);
const QColor White(255, 255, 255);
const QColor LightGreen(0, 255, 0);
const QColor LightRed(255, 0, 0);

// Key of the dynamic property on state.events under which the last chosen file title is kept, read
// and written only through LastProgramFileName and SetLastProgramFileName.
const char *const LastProgramFileNameProperty = "LastProgramFileName";
// Start of the wait panel's text: every wait tick and every restartWaitDot appends one dot to it,
// and Form_Load puts it back before each wait.
const QString WaitText = QStringLiteral("Waiting for drive response..");

QString RemainText(int seconds)
{
    // For example, RemainText(12) gives "Remaining :  12 sec".
    return QStringLiteral("Remaining :  ") + QString::number(seconds) + QStringLiteral(" sec");
}

// The width a button needs for its whole caption in the window's font.
int ButtonTextTwips(const QWidget *window, const QString &caption)
{
    // A throw-away button with the caption and the window's font gives a size hint in pixels; this
    // is turned into twips and 15 twips are added.
    QPushButton probe(caption);
    probe.setFont(window->font());
    return PixelsToTwips(probe.sizeHint().width(), window) + 15;
}

QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text = {})
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}
} // namespace

Monitor::Monitor(Shell &shell, const WindowRow &windowRow, QWidget *parent)
    : ChildWindow(shell, windowRow, parent), m_download(shell.link(), shell.person())
{
    setObjectName(QStringLiteral("Monitor"));
    setWindowTitle(QStringLiteral("Download of programs"));
    // The three buttons share one row, each as wide as its caption needs and the room
    // left shared out; the window widens when the captions need more than its width.
    const QString captions[3] = {QStringLiteral("&Transfer program into Drive"),
                                 QStringLiteral("&Compare with drive contents"), QStringLiteral("&Exit Monitor")};
    int buttonWidths[3];
    int captionsWidth = 0;
    for (int i = 0; i < 3; ++i) {
        buttonWidths[i] = ButtonTextTwips(this, captions[i]);
        captionsWidth += buttonWidths[i];
    }
    // The window keeps its 7200 twips unless the captions need more. Example: captions of 5600
    // twips need 5600 + 240 + 360 = 6200, so the width stays 7200 and each button gets (7200 - 360
    // - 240 - 5600) / 3 = 333 more. Captions of 7000 widen the window to 7600 and give a share of
    // 0. Integer division can leave up to 2 twips unused at the right.
    m_widthTwips = std::max(WidthTwips, captionsWidth + 2 * ButtonGap + 2 * Margin);
    const int share = (m_widthTwips - 2 * Margin - 2 * ButtonGap - captionsWidth) / 3;
    for (int &buttonWidth : buttonWidths)
        buttonWidth += share;
    const int width = m_widthTwips;
    // The size is fixed: the layout below is placed in absolute twips and never reflows.
    setFixedSize(px(width), px(HeightTwips));
    // The window holds the line from the moment it exists: no poll, command or other
    // window may cut into the restart, the loader's acknowledge or a transfer.
    shell.state().flags.DownloadInProgress = true;
    // The reservation is released in Form_Unload after the drive restart, or with the window
    // itself, because it is owned by a unique_ptr.
    m_reservation = std::make_unique<DriveLink::Reservation>(shell.link());

    const int inner = width - 2 * Margin;
    const int searchWidth = 1500;
    m_fileName = new QLineEdit(this);
    m_fileName->setObjectName(QStringLiteral("TxtFileName"));
    setGeometryTwips(m_fileName, Margin, Margin, inner - searchWidth - 120, RowHeight + 30);
    m_fileName->installEventFilter(this);
    m_searchButton = new QPushButton(QStringLiteral("&Search File.."), this);
    m_searchButton->setObjectName(QStringLiteral("ButtonSearchFile"));
    setGeometryTwips(m_searchButton, width - Margin - searchWidth, Margin - 30, searchWidth, ButtonHeight);
    connect(m_searchButton, &QPushButton::clicked, this, &Monitor::ButtonSearchFile_Click);

    // Shows the text for -1 until Form_Load either reads the loader's version or hides the label
    // for firmware that IsVersion6000 accepts.
    m_monitorVersion = MakeLabel(this, "BoxMonitorVersion", ProgramDownload::MonitorVersionText(-1));
    setGeometryTwips(m_monitorVersion, Margin, 660, inner / 2, RowHeight);
    m_keyLabel = MakeLabel(this, "LblKey");
    // Shows "Yes" after Shift+W has sent its command; any later key other than Shift clears it.
    setGeometryTwips(m_keyLabel, width - Margin - 600, 660, 600, RowHeight);

    m_statusBox = MakeLabel(this, "BoxStatus");
    m_statusBox->setAutoFillBackground(true);
    m_statusBox->setFrameShape(QFrame::Box);
    // The square's background tells the state: white at rest, grey and white in turn while a run
    // blinks, green after success and red after a failure.
    setGeometryTwips(m_statusBox, Margin, 1080, 240, 240);
    m_sendStatus = MakeLabel(this, "LblSendStatus");
    setGeometryTwips(m_sendStatus, Margin + 360, 1050, inner - 360, RowHeight);

    m_gauge = new QProgressBar(this);
    m_gauge->setObjectName(QStringLiteral("BoxProgressGauge"));
    m_gauge->setRange(0, 100);
    m_gauge->setValue(0);
    m_gauge->setTextVisible(false);
    setGeometryTwips(m_gauge, Margin, 1500, inner - 900, RowHeight);
    m_progressValue = MakeLabel(this, "LblProgressValue", QStringLiteral("0 %"));
    m_progressValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setGeometryTwips(m_progressValue, width - Margin - 780, 1500, 780, RowHeight);
    m_debug = MakeLabel(this, "LblDebug");
    setGeometryTwips(m_debug, Margin, 1900, inner, RowHeight);

    // Each button starts where the previous one ended plus ButtonGap, so the third ends at Margin
    // + captions + 2 gaps + 3 shares, which is m_widthTwips - Margin less the division remainder.
    int buttonLeft = Margin;
    const auto makeButton = [this, &buttonLeft, &captions, &buttonWidths](const char *name, int index,
                                                                          void (Monitor::*handler)()) {
        auto *button = new QPushButton(captions[index], this);
        button->setObjectName(QString::fromLatin1(name));
        setGeometryTwips(button, buttonLeft, ButtonsTop, buttonWidths[index], ButtonHeight + 120);
        buttonLeft += buttonWidths[index] + ButtonGap;
        connect(button, &QPushButton::clicked, this, handler);
        return button;
    };
    m_transferButton = makeButton("ButtonTransfer", 0, &Monitor::ButtonTransfer_Click);
    m_compareButton = makeButton("ButtonCompare", 1, &Monitor::ButtonCompare_Click);
    m_exitButton = makeButton("ButtonExit", 2, &Monitor::ButtonExit_Click);

    // The panels over the window while the loader is awaited (and the drive reset).
    m_wait = MakeLabel(this, "BoxWait", WaitText);
    m_wait->setAutoFillBackground(true);
    m_wait->setFrameShape(QFrame::Panel);
    m_wait->setFrameShadow(QFrame::Raised);
    // The wait panel covers everything but the bottom 600 twips, which m_remain fills; both stay
    // hidden until Form_Load shows them.
    setGeometryTwips(m_wait, 0, 0, width, HeightTwips - 600);
    m_wait->setAlignment(Qt::AlignCenter);
    m_remain = MakeLabel(this, "BoxRemain", RemainText(ProgramDownload::MonitorWaitSeconds));
    m_remain->setAutoFillBackground(true);
    m_remain->setAlignment(Qt::AlignCenter);
    setGeometryTwips(m_remain, 0, HeightTwips - 600, width, 600);
    m_wait->hide();
    m_remain->hide();

    // Every child at this point is filtered, so a key press anywhere in the window reaches
    // eventFilter for Shift+W; widgets created later would not be filtered.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
    setStatusColour(White);

    ProgramDownload::Hooks hooks;
    // The events hook checks this QPointer before calling into the window, so once processEvents
    // has deleted the window it returns false instead of touching freed members.
    QPointer<Monitor> alive(this);
    // Each tick adds a dot; the seconds label is rewritten only when a whole second has passed.
    hooks.waitTick = [this](int remaining, bool secondPassed) {
        m_wait->setText(m_wait->text() + u'.');
        if (secondPassed)
            m_remain->setText(RemainText(remaining));
    };
    hooks.events = [this, alive] { return alive && letEventsRun(); };
    // The block count goes to the debug label, while the percentage goes through setProgress,
    // which clamps it.
    hooks.progress = [this](int percent, int blocks) {
        m_debug->setText(QStringLiteral("Bloc no ") + QString::number(blocks));
        setProgress(percent);
    };
    // Each call flips the colour, so the box alternates grey and white at whatever pace the
    // download calls it.
    hooks.blink = [this] {
        m_blinkGrey = !m_blinkGrey;
        setStatusColour(m_blinkGrey ? Grey : White);
    };
    m_download.setHooks(hooks);
    // Dots from the link's restart are shown only while the wait panel is up, as during
    // Form_Load's wait or the reset in Form_Unload.
    connect(&shell.link(), &DriveLink::restartWaitDot, this, [this] {
        if (m_wait->isVisible())
            m_wait->setText(m_wait->text() + u'.');
    });
}

// m_unloaded is set only by Form_Unload, which has already cleared the flag itself.
Monitor::~Monitor()
{
    // A window taken away without its close still gives the line back.
    if (!m_unloaded)
        m_shell.state().flags.DownloadInProgress = false;
}

// Reports m_widthTwips, so a window widened for its captions also asks for that width.
QSize Monitor::sizeHint() const
{
    return {px(m_widthTwips), px(HeightTwips)};
}

QString Monitor::LastProgramFileName(const AppState &state)
{
    // An unset property gives an invalid QVariant, which converts to an empty string.
    return state.events.property(LastProgramFileNameProperty).toString();
}

void Monitor::SetLastProgramFileName(AppState &state, const QString &title)
{
    state.events.setProperty(LastProgramFileNameProperty, title);
}

QString Monitor::statusText() const
{
    return m_sendStatus->text();
}

// Always true: whether the window still exists is checked by the events hook before this is
// called.
bool Monitor::letEventsRun()
{
    QCoreApplication::processEvents();
    return true;
}

void Monitor::setStatusColour(const QColor &colour)
{
    QPalette palette = m_statusBox->palette();
    palette.setColor(QPalette::Window, colour);
    m_statusBox->setPalette(palette);
}

void Monitor::setProgress(int percent)
{
    // The value is clamped to 0..100, for example 130 to 100 and -5 to 0; the label reads the
    // value back from the gauge so it matches the bar.
    m_gauge->setValue(qBound(0, percent, 100));
    m_progressValue->setText(QString::number(m_gauge->value()) + QStringLiteral(" %"));
}

void Monitor::setRunning(bool running)
{
    // Besides disabling the buttons, m_running is what the click handlers, the close checks and
    // the Shift+W filter test before acting.
    m_running = running;
    m_transferButton->setEnabled(!running);
    m_compareButton->setEnabled(!running);
    m_searchButton->setEnabled(!running);
    m_exitButton->setEnabled(!running);
}

bool Monitor::Form_Load()
{
    // A second call does not wait for the loader again; it only reports whether the loader is
    // held.
    if (m_loaded)
        return m_download.monitorEntered();
    m_loaded = true;
    AppState &state = m_shell.state();
    state.flags.DownloadInProgress = true;
    // The Shift state is read before the wait starts and passed to EnterMonitor.
    const bool shift = m_shell.person().isShiftDown();
    m_remain->setText(RemainText(ProgramDownload::MonitorWaitSeconds));
    // Centred over the main window, as a window of its own.
    if (isWindow() && parentWidget())
        move(parentWidget()->window()->geometry().center() - QPoint(width() / 2, height() / 2));
    m_sendStatus->clear();
    m_wait->setText(WaitText);
    m_wait->show();
    m_remain->show();
    m_wait->raise();
    m_remain->raise();

    QPointer<Monitor> alive(this);
    setRunning(true);
    // The raised counter keeps closeIfFocusLeft from closing the window while a message box shown
    // during the wait is active.
    ++m_ownDialogs; // the failure message is the window's own
    const bool entered = m_download.EnterMonitor(shift);
    // EnterMonitor pumps events, so the window may be gone on return; then no member is touched
    // and the counter is left as it is.
    if (!alive)
        return false;
    --m_ownDialogs;
    setRunning(false);
    if (!entered)
        return false;

    m_wait->hide();
    m_remain->hide();
    // Shift+W is handled only from here on, once the loader has answered.
    m_keysArmed = true;
    const QString folder = state.settings.MonitorDefaultPath;
    // The box text is built from the default folder and the last title; the third argument says
    // whether that folder is set and exists.
    m_fileName->setText(ProgramFileName::BoxText(folder, LastProgramFileName(state), !folder.isEmpty() && QDir(folder).exists()));
    if (ProgramDownload::IsVersion6000(state.session.FirmwareVersion))
        m_monitorVersion->hide();
    else
        m_monitorVersion->setText(ProgramDownload::MonitorVersionText(m_download.ReadLoaderVersion()));
    // A close asked for while the wait ran is carried out through a zero-delay timer, so this call
    // still returns true to its caller first.
    if (m_closePending)
        QTimer::singleShot(0, this, [this] { closeWindow(); });
    return true;
}

void Monitor::ButtonSearchFile_Click()
{
    // Searching is refused while a run holds the buttons.
    if (m_running)
        return;
    AppState &state = m_shell.state();
    PersonService::FileDialogRequest request;
    request.title = QStringLiteral("Open Firmware File");
    request.filter = QStringLiteral("Hexadecimal files(*.hex)|*.hex|All files(*.*)|*.*");
    request.defaultExtension = QStringLiteral("HEX");
    request.mustExist = true;
    request.initialName = LastProgramFileName(state);
    request.initialFolder = state.settings.MonitorDefaultPath;
    ++m_ownDialogs;
    QPointer<Monitor> alive(this);
    // The dialog is one of the window's own, counted in m_ownDialogs, so its taking the focus does
    // not close the window.
    const QString chosen = m_shell.person().openFileName(request);
    if (!alive)
        return;
    --m_ownDialogs;
    // An empty name means the dialog was cancelled: the box and the remembered values stay as they
    // were.
    if (chosen.isEmpty())
        return;
    const QFileInfo info(chosen);
#ifdef Q_OS_WIN
    m_fileName->setText(chosen.toUpper());
#else
    // Names are case-sensitive here: the name is kept as the dialog gave it.
    m_fileName->setText(chosen);
#endif
    // Only the title is remembered with the state; the folder goes to the settings in native
    // separators.
    SetLastProgramFileName(state, info.fileName());
    state.settings.MonitorDefaultPath = QDir::toNativeSeparators(info.absolutePath());
}

void Monitor::ButtonTransfer_Click()
{
    TransferOrCompare(ProgramDownload::Mode::Transfer);
}

void Monitor::ButtonCompare_Click()
{
    TransferOrCompare(ProgramDownload::Mode::Compare);
}

void Monitor::TransferOrCompare(ProgramDownload::Mode mode)
{
    // Nothing runs until the loader has been entered, nor during another run.
    if (m_running || !m_download.monitorEntered())
        return;
    const bool transfer = mode == ProgramDownload::Mode::Transfer;
    AppState &state = m_shell.state();
    DriveLink &link = m_shell.link();
    // The Ctrl state at the moment of the click is passed on to the download.
    const bool ctrl = m_shell.person().isCtrlDown();
    {
        // Both directions of the line are emptied under an ownership scope that ends at the
        // closing brace, so bytes left over from earlier traffic do not mix into the run.
        const DriveLink::OwnerScope owner(link);
        link.ClearInput();
        link.ClearOutput();
    }
    // A new run clears the failure mark, so a change of focus may close the window again unless
    // this run fails too.
    m_failedRun = false;
    m_sendStatus->setText(transfer ? QStringLiteral("Transfer File into Drive..")
                                   : QStringLiteral("Compare with Drive contents.."));
    setStatusColour(White);
    m_blinkGrey = false;
    setProgress(0);
    m_debug->clear();

    // The typed name is resolved against the default folder into the path the download opens.
    const QString path = ProgramFileName::FullPath(m_fileName->text().trimmed(), state.settings.MonitorDefaultPath);
    QPointer<Monitor> alive(this);
    setRunning(true);
    ++m_ownDialogs;
    const ProgramDownload::Outcome outcome = m_download.TransferOrCompare(mode, path, ctrl);
    // The run pumps events through the hooks, so the window may have been deleted before it
    // returned.
    if (!alive)
        return;
    --m_ownDialogs;
    setRunning(false);

    switch (outcome.kind) {
    case ProgramDownload::Outcome::Kind::NotStarted:
        m_sendStatus->clear();
        setStatusColour(White);
        break;
    case ProgramDownload::Outcome::Kind::Success:
        // A success always shows 100 %, whatever percentage was last reported.
        setProgress(100);
        m_sendStatus->setText(outcome.text);
        setStatusColour(LightGreen);
        break;
    case ProgramDownload::Outcome::Kind::Failure:
        m_sendStatus->setText(outcome.text);
        setStatusColour(LightRed);
        // This mark keeps closeIfFocusLeft from closing the window after a failure.
        m_failedRun = true;
        break;
    }
    if (m_closePending) {
        // A close asked for during the run: the person learns how it ended first.
        if (outcome.kind != ProgramDownload::Outcome::Kind::NotStarted) {
            ++m_ownDialogs;
            m_shell.person().showMessage(outcome.text, QStringLiteral("Message"),
                                         outcome.kind == ProgramDownload::Outcome::Kind::Success
                                             ? PersonService::Icon::Information
                                             : PersonService::Icon::Stop);
            // The message box can outlive the window as well, hence the second check.
            if (!alive)
                return;
            --m_ownDialogs;
        }
        closeWindow();
    }
}

void Monitor::closeAfterRun()
{
    // A close during a run is only noted here; TransferOrCompare carries it out when the run ends.
    if (m_running)
        m_closePending = true;
    else
        closeWindow();
}

void Monitor::ButtonExit_Click()
{
    // Goes through the same close path as any other close, so Form_QueryUnload and Form_Unload
    // still run.
    closeWindow();
}

void Monitor::Form_Deactivate()
{
    // Losing the focus to another window of the program closes the window; its own
    // dialogs and message boxes do not count. The new active window is known only
    // once the activation has settled.
    QPointer<Monitor> self(this);
    // The check waits one turn of the event loop, until the activation has settled; the QPointer
    // guards against the window being deleted before the timer fires.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->closeIfFocusLeft();
    });
}

void Monitor::closeIfFocusLeft()
{
    // After a failed run the window stays until the person closes it: its outcome
    // and the drive left in its loader are not to vanish with a change of focus.
    if (m_ownDialogs > 0 || m_unloaded || m_running || m_failedRun)
        return;
    QWidget *active = QApplication::activeWindow();
    // With no active window (another application in front), with a dialog or with a modal widget
    // active, the window stays open.
    if (!active || active == this || qobject_cast<QDialog *>(active) || QApplication::activeModalWidget())
        return;
    closeWindow();
}

bool Monitor::Form_QueryUnload(CloseReason)
{
    // A close during a run waits for its end: a restart now would leave half a
    // program in the drive while frames are still going out.
    if (m_running) {
        // Refusing the close only postpones it: TransferOrCompare calls closeWindow once the run
        // ends.
        m_closePending = true;
        return false;
    }
    return true;
}

void Monitor::Form_Unload()
{
    AppState &state = m_shell.state();
    m_closePending = false;
    // The drive is restarted only if its loader was entered; otherwise only the line is given
    // back.
    if (m_download.monitorEntered()) {
        QString folder = state.settings.MonitorDefaultPath;
        QString title;
        // Split takes folder, starting as the current default, and title by reference and fills
        // them from the box text before they are stored.
        ProgramFileName::Split(m_fileName->text().trimmed(), folder, title);
        state.settings.MonitorDefaultPath = folder;
        SetLastProgramFileName(state, title);
        m_wait->setText(QStringLiteral("         Resetting Drive.."));
        m_wait->show();
        m_wait->raise();
        // repaint paints the panel at once, before the restart runs on this thread.
        m_wait->repaint();
        const DriveLink::OwnerScope owner(m_shell.link());
        m_shell.link().RestartDrive();
    }
    // The reservation is released only after the restart, so no other window can reach the line
    // before then.
    m_reservation.reset();
    m_unloaded = true;
    state.flags.DownloadInProgress = false;
}

bool Monitor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && m_keysArmed) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The command goes to the session's axis only when the line is idle; during a run the key
        // does nothing.
        if (key->key() == Qt::Key_W && (key->modifiers() & Qt::ShiftModifier)) {
            // Not between the frames of a run: only when the line is idle.
            if (!m_running) {
                const DriveLink::OwnerScope owner(m_shell.link());
                m_shell.link().SendCommand(m_shell.state().session.AxisNumber, QByteArrayLiteral("W "));
                m_keyLabel->setText(QStringLiteral("Yes"));
            }
        } else if (key->key() != Qt::Key_Shift) {
            m_keyLabel->clear();
        }
    }
    if (event->type() == QEvent::FocusIn && watched == m_fileName)
        QTimer::singleShot(0, m_fileName, &QLineEdit::selectAll);
    // The filter never consumes an event itself; everything is passed on to ChildWindow.
    return ChildWindow::eventFilter(watched, event);
}

void Monitor::keyPressEvent(QKeyEvent *event)
{
    // The exit button is the cancel button.
    if (event->key() == Qt::Key_Escape) {
        // Escape goes through the exit handler and is not passed on to ChildWindow.
        ButtonExit_Click();
        return;
    }
    ChildWindow::keyPressEvent(event);
}
