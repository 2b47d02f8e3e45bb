/*
 * The main window of the drive tool: it builds the toolbar, the multi-document workspace, the port
 * label in the status bar and the menus, then turns toolbar clicks and menu commands into opening,
 * closing and arranging child windows through WindowHost. A timer drives Supervision::Tick, and
 * the hooks set in connectSupervision call back here to refresh alarms, status and the scope. Menu
 * check marks are kept in m_checks so toggles and supervision can read them without the menus.
 * Drive commands go through DriveLink and are refused while a download reserves the line. Closing
 * waits for a running download, collects the window layout, saves the settings, stops the timer
 * and closes the port.
 */
#include "shell/ui/start.h"

#include "app/AppState.h"
#include "connection/ui/AXISCHG.h"
#include "download/ui/Monitor.h"
#include "files/ui/COMPFILE.h"
#include "files/ui/EDITFILE.h"
#include "files/ui/ParameterFileCommands.h"
#include "kit/ui/ChildWindow.h"
#include "kit/ui/Looks.h"
#include "kit/ui/Twips.h"
#include "link/DriveLink.h"
#include "link/NetworkTransport.h"
#include "link/SerialTransport.h"
#include "scope/ui/Oscillo.h"
#include "setup/ui/Calibration.h"
#include "shell/ui/BackGRD.h"
#include "shell/ui/MainMenus.h"
#include "shell/ui/MainToolbar.h"
#include "shell/ui/PROGRESS.h"
#include "shell/ui/Pictures.h"
#include "shell/ui/WindowHost.h"
#include "shell/ui/WindowTable.h"
#include "views/StatusWords.h"
#include "views/ui/Alarms.h"
#include "views/ui/Statemot.h"
#include "views/ui/Status.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <utility>

// m_supervision is built in the initializer list from the same state and link, so it exists before
// connectSupervision fills its hooks at the end of this constructor.
start::start(AppState &state, DriveLink &link, PersonService &person, const MakerInfo &maker, QWidget *parent)
    : QMainWindow(parent), m_state(state), m_link(link), m_person(person), m_maker(maker), m_supervision(state, link)
{
    setObjectName(QStringLiteral("start"));
    setWindowIcon(Pictures::ApplicationIcon());
    setWindowTitle(MainWindowCaption(maker.MakerShortName));

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolbar = new MainToolbar(central);
    // The toolbar is added with no stretch and the workspace with stretch 1, so the workspace
    // takes all the height the toolbar leaves.
    m_workspace = new QMdiArea(central);
    m_workspace->setObjectName(QStringLiteral("Workspace"));
    m_workspace->setBackground(QGuiApplication::palette().color(QPalette::Dark));
    // With history order, closing the active child hands activation back to the one used before
    // it, not to the next one created.
    m_workspace->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    // The filter on the viewport lets eventFilter refit the background picture on every viewport
    // resize.
    m_workspace->viewport()->installEventFilter(this);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_workspace, 1);
    setCentralWidget(central);
    // The port the line uses, under the drive's panels; it follows every identification,
    // which follows every change of port.
    m_port = new QLabel(this);
    m_port->setObjectName(QStringLiteral("LblPort"));
    statusBar()->addWidget(m_port, 1);
    statusBar()->setSizeGripEnabled(false);

    m_windows = new WindowHost(*this, m_workspace);
    connect(m_windows, &WindowHost::gone, this, &start::windowGone);
    m_menus = new MainMenus(*this, m_workspace);
    // The items are found by object name and hidden at once; showCaptions and setDebugMenuVisible
    // show them later from the drive's captions and the start-up.
    m_softwareEnable = m_menus->item("MenuUtilities_soft_ena");
    m_debugWindow = m_menus->item("MenuUtilities_Debug");
    m_calibration = m_menus->item("MenuUtilities_Calibration");
    m_scopeItem = m_menus->item("MenuUtilities_Scope");
    // The filter sees the scope item's Shortcut event, so OpenScope can tell a shortcut trigger
    // from a click made with Ctrl held.
    m_scopeItem->installEventFilter(this);
    m_softwareEnable->setVisible(false);
    m_debugWindow->setVisible(false);
    m_calibration->setVisible(false);
    connectToolbar();
    // Panels are placed once for the first width; resizeEvent places them again on every later
    // width.
    m_toolbar->placePanels(mainWidthTwips());
    // The callback sets the same palette colour as above, so the workspace background follows each
    // call Follow makes.
    Looks::Follow(this, [this] { m_workspace->setBackground(QGuiApplication::palette().color(QPalette::Dark)); });

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("TimerOnOffLineTest"));
    // The interval is set here but the timer is not started: startSupervision starts it as a later
    // start-up step.
    m_timer->setInterval(Supervision::IntervalMs);
    connect(m_timer, &QTimer::timeout, this, &start::TimerOnOffLineTest_Timer);
    connectSupervision();

    connect(&m_state.events, &AppEvents::captionsChanged, this, &start::showCaptions);
    // The list read falls back on its own; the person hears of it once it is over,
    // so that the read is not held up by the message.
    connect(&m_link, &DriveLink::overlappedReadsSuspended, this, [this] {
        QTimer::singleShot(0, this, [this] {
            m_person.showMessage(OverlappedReadsSuspendedText, QStringLiteral("Serial link"), PersonService::Icon::Information);
        });
    });
    connect(&m_link, &DriveLink::progressWindowStep, this, [this] {
        // m_progress is a QPointer, so a progress window already deleted reads as null and the
        // step is dropped.
        if (m_progress)
            m_progress->Step();
    });
    // The first call fills the port label, the toolbar and the menu items from the state as it is
    // now; later calls come from captionsChanged.
    showCaptions();
}

start::~start()
{
    // Stopped first, so no tick runs the supervision hooks into windows that are being deleted.
    m_timer->stop();
    // Child windows talk to the shell while they go: close them while it still stands.
    m_windows->deleteAll();
    // A window still going after this (a dialog being closed) must not reach a shell
    // that is already taken apart.
    disconnect(m_windows, nullptr, this, nullptr);
}

void start::connectToolbar()
{
    using Pictures::Tool;
    connect(m_toolbar, &MainToolbar::clicked, this, [this](Tool button) {
        switch (button) {
        // Tools that open a window use the default group, -1.
        case Tool::Parameters:
            openWindow(WindowKind::ParameterEditor);
            break;
        case Tool::SaveToFile:
            // The save command gets the shell itself, through which it reaches state, link and
            // person.
            SaveParametersCommand(*this);
            break;
        case Tool::ReadFromFile:
            RecallCommand();
            break;
        case Tool::SaveInFlash:
            StoreCommand();
            break;
        case Tool::ResetDrive:
            RestartCommand();
            break;
        case Tool::Scope:
            OpenScope();
            break;
        case Tool::Monitor:
            DownloadOfPrograms();
            break;
        case Tool::AlarmStatus:
            ButtonAlarmStatus_Click();
            break;
        case Tool::AutomaticMode:
            openWindow(WindowKind::AutomaticCommand);
            break;
        case Tool::LoopSchema:
            openWindow(WindowKind::LoopDiagram);
            break;
        }
    });
    // A right click closes what the button opens.
    connect(m_toolbar, &MainToolbar::rightClicked, this, [this](Tool button) {
        switch (button) {
        case Tool::Parameters:
            closeWindow(WindowKind::ParameterEditor);
            break;
        case Tool::Scope:
            closeWindow(WindowKind::Scope);
            break;
        case Tool::AlarmStatus:
            // The alarm button's right click closes the alarm, status and bit editor windows
            // together.
            ButtonAlarmStatus_RightDown();
            break;
        case Tool::AutomaticMode:
            closeWindow(WindowKind::AutomaticCommand);
            break;
        case Tool::LoopSchema:
            closeWindow(WindowKind::LoopDiagram);
            break;
        // Tools with no window of their own (save, read, store, reset, monitor) do nothing on a
        // right click.
        default:
            break;
        }
    });
    // A double click on one of the drive panels opens the window about that panel.
    connect(m_toolbar, &MainToolbar::doubleClicked, this, [this](MainToolbar::Panel panel) {
        switch (panel) {
        case MainToolbar::Panel::Axis:
            openWindow(WindowKind::Axis);
            break;
        case MainToolbar::Panel::Motor:
            MotorType();
            break;
        case MainToolbar::Panel::Drive:
            DriveInformation();
            break;
        }
    });
}

// ---------------------------------------------------------------------------
// Start-up steps

void start::setDebugMenuVisible(bool visible)
{
    m_debugWindow->setVisible(visible);
}

void start::setMainCaption()
{
    setWindowTitle(MainWindowCaption(m_maker.MakerShortName));
}

void start::loadBackground(const QPixmap &logoFromFile)
{
    // The background is a child of the workspace viewport, so it lies inside the area; lower()
    // below keeps it beneath the child windows.
    m_background = new BackGRD(logoFromFile, m_workspace->viewport());
    // The preferences choose the pictures only when the maker gave a logo of his own;
    // otherwise both built-in pictures stay until the preferences window changes them.
    if (!logoFromFile.isNull())
        applyBackgroundPreferences();
    m_background->lower();
    m_background->show();

    // screen() can be null before the window is first shown; the primary screen is used then. The
    // available geometry is set before maximising, so a later showNormal returns to that size.
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    showMaximized();
    // Fitted after maximising, so the picture covers the viewport at its final size.
    m_background->fitToParent();
}

void start::rememberInitialMainSize()
{
    const QRect frame = frameGeometry();
    // The outer frame, borders included, converted to twips; AdjustWindows passes it to
    // AdjustedMainSize as the base size.
    m_initialMainSize = TwipSize{PixelsToTwips(frame.width(), this), PixelsToTwips(frame.height(), this)};
}

void start::startSupervision()
{
    m_timer->start();
}

void start::RestoreWindowLayout()
{
    const QString text = Profile::ReadText(m_state.settingsFilePath, QStringLiteral("PREFERENCES"),
                                           QStringLiteral("WINDOWS_TO_OPEN"), QString(), 200).trimmed();
    // Nothing saved: the flag below is never raised.
    if (text.isEmpty())
        return;
    // RestoringLayout stays set across the whole loop, so windows opened here can tell a restore
    // from a person's command.
    m_state.flags.RestoringLayout = true;
    for (const WindowToOpen &item : ParseWindowLayout(text, mainWidthTwips())) {
        // Stored before openWindow, so a window can read layoutRecord() while it is being built.
        m_layoutRecord = item.record;
        // An empty tag means the default group, -1; any other tag is read as a number, and
        // QString::toInt gives 0 for text that is not one.
        const int group = item.record.tag.isEmpty() ? -1 : item.record.tag.toInt();
        const WindowRow *row = WindowRowForLayout(item.code, group);
        // Codes with no matching row are skipped, so one unknown entry does not stop the rest of
        // the layout.
        if (!row)
            continue;
        QWidget *window = openWindow(row->kind, group);
        if (row->menuItem)
            setMenuChecked(*row->menuItem, true);
        // Only ChildWindow instances take the saved record; other windows keep the geometry they
        // opened with.
        if (auto *child = qobject_cast<ChildWindow *>(window))
            child->applyLayoutRecord(item.record);
    }
    m_state.flags.RestoringLayout = false;
}

// ---------------------------------------------------------------------------
// Child windows

QMdiArea *start::workspace()
{
    return m_workspace;
}

QWidget *start::openWindow(WindowKind kind, int group)
{
    // Group -1 is the default group, the one used whenever no group is given.
    return m_windows->open(kind, group);
}

void start::closeWindow(WindowKind kind, int group)
{
    m_windows->close(kind, group);
}

QWidget *start::findWindow(WindowKind kind, int group) const
{
    return m_windows->find(kind, group);
}

std::optional<WindowKind> start::activeWindowKind() const
{
    return m_windows->activeKind();
}

void start::windowGone(WindowKind kind)
{
    // Toggle windows keep their check mark in step with their open state.
    const WindowRow &row = WindowRowOf(kind);
    // A row that docks keeps its mark when its window goes; for ChangeAxis the mark makes
    // resizeEvent reopen and dock the axis window.
    if (row.menuItem && !row.docks)
        setMenuChecked(*row.menuItem, false);
}

void start::setMenuChecked(ShellMenu item, bool checked)
{
    // The cache is written first, so isMenuChecked answers from it; an item never set reads false.
    m_checks[int(item)] = checked;
    m_menus->setChecked(item, checked);
}

bool start::isMenuChecked(ShellMenu item) const
{
    return m_checks.value(int(item), false);
}

AlarmLight start::alarmLight() const
{
    return m_toolbar->alarmLight();
}

void start::setAlarmLight(AlarmLight light)
{
    m_toolbar->setAlarmLight(light);
}

void start::setDriveDisplay(const DriveDisplay &display)
{
    if (m_background)
        m_background->setDriveDisplay(display);
}

int start::mainWidthTwips() const
{
    return PixelsToTwips(width(), this);
}

// ---------------------------------------------------------------------------
// Commands

void start::ToggleView(ShellMenu item)
{
    // The cached mark decides between opening and closing, not whether the window is found open.
    const bool wasChecked = isMenuChecked(item);
    const WindowKind kind = WindowRowForMenu(item).kind;
    if (wasChecked) {
        setMenuChecked(item, false);
        closeWindow(kind);
        return;
    }
    setMenuChecked(item, true);
    if (item == ShellMenu::Alarms)
        ClearAlarmCache(m_state);
    openWindow(kind);
    if (item == ShellMenu::Alarms)
        ShowFeedbackAlarmDetail(*this);
}

void start::EditParameterFile()
{
    // The editor asks for a file as it loads: without one it is closed again.
    const bool wasOpen = findWindow(WindowKind::ParameterFileEditor);
    auto *editor = qobject_cast<EDITFILE *>(openWindow(WindowKind::ParameterFileEditor));
    if (editor && !wasOpen && editor->fileTitle().isEmpty())
        closeWindow(WindowKind::ParameterFileEditor);
}

void start::CompareDriveWithFile()
{
    // A new comparison window asks for its file at once.
    auto *compare = qobject_cast<COMPFILE *>(openWindow(WindowKind::CompareFile));
    // A comparison window reused with a file already loaded keeps it and asks for nothing.
    if (compare && compare->fileName().isEmpty())
        compare->ButtonOpen_Click();
}

void start::ButtonAlarmStatus_Click()
{
    ClearAlarmCache(m_state);
    openWindow(WindowKind::Alarms);
    openWindow(WindowKind::Status);
    setMenuChecked(ShellMenu::Alarms, true);
    setMenuChecked(ShellMenu::Status, true);
    ShowFeedbackAlarmDetail(*this);
}

void start::ButtonAlarmStatus_RightDown()
{
    closeWindow(WindowKind::Alarms);
    closeWindow(WindowKind::Status);
    closeWindow(WindowKind::BitEditor);
}

void start::DriveInformation()
{
    // ConnectDrive runs first, so DriveOnline reflects an attempt made just now.
    m_link.ConnectDrive();
    if (m_state.session.DriveOnline)
        openWindow(WindowKind::DriveInformation);
    else
        m_person.showMessage(QStringLiteral("Drive not online !"), QStringLiteral("Warning"),
                             PersonService::Icon::Exclamation);
}

bool start::refusedDuringDownload(const QString &text)
{
    // reserved() is true while a download holds the line; otherwise the command goes ahead with no
    // message.
    if (!m_link.reserved())
        return false;
    m_person.showMessage(text, QStringLiteral("Warning"), PersonService::Icon::Stop);
    return true;
}

void start::RestartCommand()
{
    if (refusedDuringDownload(RestartRefusedText))
        return;
    m_link.RestartDrive();
}

void start::StoreCommand()
{
    if (refusedDuringDownload(StoreRefusedText))
        return;
    m_link.StoreParametersInDrive();
}

void start::RecallCommand()
{
    if (refusedDuringDownload(RecallRefusedText))
        return;
    RecallParametersCommand(*this);
}

void start::DownloadOfPrograms()
{
    // Open already: it holds the line, the person goes back to it.
    if (QWidget *open = findWindow(WindowKind::Download)) {
        // Checked before the torque test, so a download window already open stays reachable even
        // with torque on.
        m_windows->bringToFront(open);
        return;
    }
    // With torque enabled no download starts and nothing is shown.
    if (m_link.IsTorqueEnabled())
        return;
    // No poll may cut into the restart and the loader's acknowledge.
    m_state.flags.DownloadInProgress = true;
    auto *monitor = qobject_cast<Monitor *>(openWindow(WindowKind::Download));
    if (!monitor) {
        // The window could not be made: the flag is dropped so supervision polling resumes.
        m_state.flags.DownloadInProgress = false;
        return;
    }
    // Form_Load returning false closes the window that was just opened.
    if (!monitor->Form_Load())
        closeWindow(WindowKind::Download);
}

void start::MotorType()
{
    if (m_state.session.DriveOnline)
        openWindow(WindowKind::MotorSetup);
    else
        m_person.showMessage(QStringLiteral("Drive offline, function unavailable"), QStringLiteral("Warning"),
                             PersonService::Icon::Information);
}

void start::SoftwareEnable()
{
    m_link.WriteParameter(m_state.session.AxisNumber, 174, 48);
}

void start::OpenScope()
{
    // exchange reads the shortcut mark and clears it in one step, so the next click does not see a
    // stale mark. A click with Ctrl held gives the eight-channel scope; the shortcut always gives
    // the plain scope.
    const bool byShortcut = std::exchange(m_scopeByShortcut, false);
    openWindow(!byShortcut && m_person.isCtrlDown() ? WindowKind::EightChannelScope : WindowKind::Scope);
}

void start::OpenAbout()
{
    openWindow(WindowKind::About);
}

void start::OpenHelp(const HelpManual::Topic &topic)
{
    // Without the help file and the manual the help items do nothing.
    const QUrl url = HelpManual::Location(m_state.helpFilePath, m_state.manualFolder, topic);
    // Location gives an empty URL when no help location is found for the topic.
    if (url.isEmpty())
        return;
    // An opener set through setUrlOpener replaces the desktop service.
    const bool opened = m_openUrl ? m_openUrl(url) : QDesktopServices::openUrl(url);
    if (opened)
        return;
    // No program to show it (no browser on this machine): the person can still open
    // it by hand.
    const QString path = QDir::toNativeSeparators(url.isLocalFile() ? url.toLocalFile() : url.toString());
    const QString text = QStringLiteral("No program on this computer could open the manual. It is here:\n\n%1\n\n"
                                        "Copy this path to the clipboard?")
                             .arg(path);
    // The clipboard is written only when the person answers Yes.
    if (m_person.showMessage(text, QStringLiteral("Help"), PersonService::Icon::Information,
                             PersonService::Buttons::YesNo)
        == PersonService::Answer::Yes)
        QGuiApplication::clipboard()->setText(path);
}

void start::OpenWindowHelp(const HelpManual::Topic &otherwise)
{
    const std::optional<WindowKind> kind = activeWindowKind();
    // The row of the active child's kind supplies its help topic; with no active child the given
    // fallback is used.
    OpenHelp(kind ? WindowRowOf(*kind).help : otherwise);
}

void start::ContextHelp()
{
    OpenWindowHelp(HelpManual::Contents());
}

void start::AdjustWindows()
{
    // A minimised main window stays as it is.
    if (isMinimized())
        return;
    // A maximised window does not take a new size, so it is restored before the resize below.
    if (isMaximized())
        showNormal();
    const QList<QMdiSubWindow *> windows = m_workspace->subWindowList();
    if (windows.isEmpty())
        return;
    // right and bottom end as the furthest child edges in twips, in workspace coordinates; with
    // children ending at x 300 px and 500 px, right becomes the twips of 500 px.
    int right = 0;
    int bottom = 0;
    for (const QMdiSubWindow *sub : windows) {
        const QRect g = sub->geometry();
        right = qMax(right, PixelsToTwips(g.x() + g.width(), this));
        bottom = qMax(bottom, PixelsToTwips(g.y() + g.height(), this));
    }
    const QRect frame = frameGeometry();
    const TwipSize size = AdjustedMainSize(PixelsToTwips(frame.x(), this), PixelsToTwips(frame.y(), this),
                                           m_initialMainSize, right, bottom);
    // The rule works on the outer size; the frame's own borders come off it.
    const QSize borders = frame.size() - geometry().size();
    // qMax keeps each side at least one pixel when the borders exceed the computed size.
    resize(qMax(1, TwipsToPixels(size.width, this) - borders.width()),
           qMax(1, TwipsToPixels(size.height, this) - borders.height()));
}

void start::Cascade()
{
    // The area's cascade gives every frame its size hint, which cuts windows laid
    // out to a size of their own (the alarm window down to its title bar): arranging
    // moves windows and keeps their sizes.
    QHash<QMdiSubWindow *, QSize> sizes;
    for (QMdiSubWindow *sub : m_workspace->subWindowList())
        sizes.insert(sub, sub->size());
    m_workspace->cascadeSubWindows();
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it) {
        // Minimised and maximised frames keep their state; resizing them would undo it.
        if (!it.key()->isMinimized() && !it.key()->isMaximized())
            it.key()->resize(it.value());
    }
    // Cascading moves the axis window too, so it is docked again, but not reopened if it is
    // closed.
    if (isMenuChecked(ShellMenu::ChangeAxis))
        dockAxisWindow(false);
}

void start::dockAxisWindow(bool openIfClosed)
{
    QWidget *window = findWindow(WindowKind::Axis);
    // Only resizeEvent asks to reopen; Cascade docks only a window already open.
    if (!window && openIfClosed)
        window = openWindow(WindowKind::Axis);
    if (auto *axis = qobject_cast<AXISCHG *>(window))
        axis->dockTopRight();
}

PROGRESS *start::showProgress(const QString &title, int total)
{
    // The total goes into the state before Form_Load, and an existing progress window is reused
    // rather than a second one made.
    m_state.flags.ProgressTotal = total;
    if (!m_progress)
        m_progress = new PROGRESS(m_state, this);
    m_progress->Form_Load(title);
    return m_progress;
}

void start::stepProgress()
{
    if (m_progress)
        m_progress->Step();
}

void start::closeProgress()
{
    // Only closed here; a progress window that is already gone is skipped through the QPointer.
    if (m_progress)
        m_progress->close();
}

// ---------------------------------------------------------------------------
// Supervision

void start::connectSupervision()
{
    Supervision::Hooks &hooks = m_supervision.hooks();
    // Each hook captures this; m_supervision is a member, so it cannot outlive the window its
    // hooks call.
    hooks.mainWindowActive = [this] { return isActiveWindow(); };
    hooks.sendBackgroundToBack = [this] {
        if (m_background)
            m_background->lower();
    };
    hooks.refreshAlarms = [this] { RefreshAlarms(*this); };
    hooks.statusShown = [this] { return isMenuChecked(ShellMenu::Status); };
    hooks.refreshStatus = [this] { RefreshStatus(*this); };
    hooks.motorStateShown = [this] { return isMenuChecked(ShellMenu::MotorState); };
    hooks.refreshMotorState = [this] { RefreshMotorState(*this); };
    hooks.showSaveF2 = [this](bool visible) { m_toolbar->showSaveF2(visible); };
    // The collection runs after the tick: its loop lets events run, and the ticks that
    // come meanwhile keep watching the connection (the flag keeps them out of the scope).
    hooks.scopeMeasureFinished = [this] {
        QTimer::singleShot(0, this, [this] {
            // The scope is looked up when the deferred call runs; a scope closed in the meantime
            // gets nothing.
            if (auto *scope = qobject_cast<Oscillo *>(findWindow(WindowKind::Scope)))
                scope->StartMeasure_suite();
        });
    };
    // After the tick, as the other messages about the line: the tick itself never
    // waits on a person.
    hooks.lineLost = [this](const QString &text) {
        // text is captured by value because the message runs after the hook has returned.
        QTimer::singleShot(0, this, [this, text] {
            m_person.showMessage(text, QStringLiteral("Serial port error"), PersonService::Icon::Exclamation);
        });
    };
    hooks.calibrationStep = [this](int step) {
        // A calibration step is shown only while the calibration window is open; otherwise it is
        // dropped.
        if (auto *calibration = FindChildWindow<Calibration>(*this, WindowKind::Calibration))
            calibration->showStep(step);
    };
}

void start::TimerOnOffLineTest_Timer()
{
    // Each tick hands over to Supervision, which reaches back only through the hooks above.
    m_supervision.Tick();
}

namespace
{
// The port as the person chose it: a network address with its kind, a serial device,
// a numbered port with the device it stands for; and whether it could be opened.
QString PortCaption(const DriveSession &session)
{
    // With no device named, the device is derived from the port number, and the caption then shows
    // both the port name and that device.
    const QString device = session.PortDevice.isEmpty() ? SerialDeviceForPort(session.PortNumber) : session.PortDevice;
    QString caption;
    // The network form is tried first, on a derived device as well as a named one.
    if (const std::optional<NetworkAddress> address = ParseNetworkAddress(device)) {
        caption = QStringLiteral("Port: %1 (network, %2)")
                      .arg(NetworkPortName(*address), address->kind == NetworkAddress::Kind::Rfc2217
                                                          ? QStringLiteral("RFC 2217")
                                                          : QStringLiteral("raw"));
    } else if (session.PortDevice.isEmpty()) {
        caption = QStringLiteral("Port: %1 (%2)").arg(session.PortName, device);
    } else {
        caption = QStringLiteral("Port: %1").arg(device);
    }
    // An unusable port gets the suffix whatever form its caption took.
    return session.PortUsable ? caption : caption + QStringLiteral(", not open");
}
}

void start::showCaptions()
{
    const MainCaptions &c = m_state.captions;
    // Runs on every captionsChanged, so the two menu items follow the latest captions flags.
    m_port->setText(PortCaption(m_state.session));
    m_toolbar->showCaptions(c, m_state.session.AxisNumber);
    m_softwareEnable->setVisible(c.SoftwareEnableVisible);
    m_calibration->setVisible(c.CalibrationMenuVisible);
}

void start::applyBackgroundPreferences()
{
    // Before loadBackground has run there is no background window and the preferences wait.
    if (!m_background)
        return;
    m_background->setLogoVisible(m_state.settings.LogoOnBackground);
    m_background->setDriveVisible(m_state.settings.DriveOnBackground);
}

// ---------------------------------------------------------------------------
// Events

void start::closeEvent(QCloseEvent *event)
{
    // Once closing has begun, a second close, such as the deferred one after a download, is
    // accepted at once.
    if (m_state.flags.MainWindowClosing) {
        event->accept();
        return;
    }
    // A program download holds the line: the window closes once its run has ended
    // (and restarts the drive), then the main window follows.
    if (auto *monitor = FindChildWindow<Monitor>(*this, WindowKind::Download); monitor && monitor->isRunning()) {
        // The close is refused now; the destroyed connection is made only once per wait, so
        // repeated closes do not stack deferred closes.
        event->ignore();
        if (!m_closeAfterDownload) {
            m_closeAfterDownload = true;
            // Deferred, so the new close runs after the monitor's deletion is complete and
            // closeEvent finds no running download.
            connect(monitor, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, &QWidget::close); });
        }
        monitor->closeAfterRun();
        return;
    }
    m_state.flags.MainWindowClosing = true;
    // Cleared before closeAll, so the list holds only the records the children add as they close,
    // in closing order.
    m_state.settings.WindowLayoutList.clear();
    // Each child appends its layout record as it is asked to close, in this order.
    m_windows->closeAll();
    closeProgress();
    // Settings are saved after the children have written their layout records, so the list is
    // complete.
    SaveSettings(m_state, m_person);
    // The timer is stopped before the port closes, so no tick uses a closed port.
    m_timer->stop();
    m_link.ClosePort();
    event->accept();
}

void start::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    m_toolbar->placePanels(mainWidthTwips());
    // Skipped while closing, so a resize during shutdown does not reopen the axis window.
    if (isMenuChecked(ShellMenu::ChangeAxis) && !m_state.flags.MainWindowClosing)
        dockAxisWindow(true);
}

bool start::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scopeItem && event->type() == QEvent::Shortcut) {
        m_scopeByShortcut = true;
        // Returning false lets the shortcut still trigger the action; OpenScope reads the mark.
        return false;
    }
    if (watched == m_workspace->viewport() && event->type() == QEvent::Resize) {
        if (m_background)
            m_background->fitToParent();
        // Returning false lets the viewport handle its own resize as usual.
        return false;
    }
    return QMainWindow::eventFilter(watched, event);
}
