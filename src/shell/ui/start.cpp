#include "shell/ui/start.h"

#include "app/AppState.h"
#include "connection/ui/AXISCHG.h"
#include "shell/ui/BackGRD.h"
#include "kit/ui/ChildWindow.h"
#include "shell/ui/HelpTopics.h"
#include "kit/ui/Looks.h"
#include "shell/ui/Pictures.h"
#include "shell/ui/PROGRESS.h"
#include "kit/ui/Twips.h"
#include "shell/ui/WindowTable.h"
#include "files/ui/COMPFILE.h"
#include "download/ui/Monitor.h"
#include "files/ui/EDITFILE.h"
#include "files/ui/ParameterFileCommands.h"
#include "link/DriveLink.h"
#include "scope/ui/Oscillo.h"
#include "setup/ui/Calibration.h"
#include "views/ui/Alarms.h"
#include "views/ui/Statemot.h"
#include "views/ui/Status.h"
#include "views/StatusWords.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <utility>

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
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(PanelBorder());
        p.setBrush(palette().color(QPalette::Window));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
};

// A label on a coloured rounded background (its palette's Window colour), when it has one.
class PanelLabel : public QLabel
{
public:
    using QLabel::QLabel;
    bool filled = false;

protected:
    void paintEvent(QPaintEvent *event) override
    {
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

class ToolbarPanel : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient fill(0, 0, 0, height());
        fill.setColorAt(0, Looks::Pick(QColor(0xfb, 0xfc, 0xfd), QColor(0x3a, 0x40, 0x47)));
        fill.setColorAt(1, Looks::Pick(QColor(0xe4, 0xe9, 0xef), QColor(0x2c, 0x31, 0x37)));
        p.fillRect(rect(), fill);
        p.setPen(Looks::Pick(QColor(0xb9, 0xc3, 0xcd), QColor(0x1a, 0x1d, 0x21)));
        p.drawLine(0, height() - 1, width(), height() - 1);
    }
};

QString ToolButtonStyle()
{
    return QStringLiteral(
               "QToolButton { border: 1px solid transparent; border-radius: 6px; padding: 1px; background: transparent; }"
               "QToolButton:hover { background: %1; border-color: %2; }"
               "QToolButton:pressed { background: %3; border-color: %4; }")
        .arg(Looks::Css("#dce9f7", "#34506e"), Looks::Css("#a9c6e6", "#4f79a6"), Looks::Css("#c4daf2", "#2a4460"),
             Looks::Css("#7fa9d6", "#6a94c2"));
}

}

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
    m_toolbar = new ToolbarPanel(central);
    m_toolbar->setObjectName(QStringLiteral("Toolbar"));
    m_toolbar->setFixedHeight(TwipsToPixels(ToolbarHeight, this));
    m_workspace = new QMdiArea(central);
    m_workspace->setObjectName(QStringLiteral("Workspace"));
    m_workspace->setBackground(QGuiApplication::palette().color(QPalette::Dark));
    m_workspace->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    m_workspace->viewport()->installEventFilter(this);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_workspace, 1);
    setCentralWidget(central);

    buildMenus();
    buildToolbar();
    buildPanels();
    Looks::Follow(this, [this] { applyLook(); });

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("TimerOnOffLineTest"));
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
        if (m_progress)
            m_progress->Step();
    });
    showCaptions();
}

start::~start()
{
    m_timer->stop();
    // Child windows talk to the shell while they go: close them while it still stands.
    for (QMdiSubWindow *sub : m_workspace->subWindowList())
        delete sub;
    for (const QPointer<QWidget> &window : std::as_const(m_open)) {
        if (window && window->isWindow())
            delete window.data();
    }
}

// ---------------------------------------------------------------------------
// Menus, tool bar, panels

QAction *start::addItem(QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

void start::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MenuBar"));

    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("MenuFile"));
    connect(addItem(file, "MenuFile_Recall", QStringLiteral("&Recall parameters from a file"), QKeySequence(QStringLiteral("Ctrl+R"))),
            &QAction::triggered, this, [this] { RecallParametersCommand(*this); });
    connect(addItem(file, "MenuFile_Save", QStringLiteral("&Save parameters in a file"), QKeySequence(QStringLiteral("Ctrl+S"))),
            &QAction::triggered, this, [this] { SaveParametersCommand(*this); });
    connect(addItem(file, "MenuFile_Edit", QStringLiteral("Edi&t a parameter file"), QKeySequence(QStringLiteral("Ctrl+E"))),
            &QAction::triggered, this, [this] {
                // The editor asks for a file as it loads: without one it is closed again.
                const bool wasOpen = findWindow(WindowKind::ParameterFileEditor);
                auto *editor = qobject_cast<EDITFILE *>(openWindow(WindowKind::ParameterFileEditor));
                if (editor && !wasOpen && editor->fileTitle().isEmpty())
                    closeWindow(WindowKind::ParameterFileEditor);
            });
    connect(addItem(file, "MenuFile_Compare", QStringLiteral("&Compare drive with file...")), &QAction::triggered, this,
            [this] {
                // A new comparison window asks for its file at once.
                auto *compare = qobject_cast<COMPFILE *>(openWindow(WindowKind::CompareFile));
                if (compare && compare->fileName().isEmpty())
                    compare->ButtonOpen_Click();
            });
    file->addSeparator();
    connect(addItem(file, "MenuFile_PrinterSetup", QStringLiteral("&Printer setup...")), &QAction::triggered, this,
            [this] { m_person.printerSetup(m_printer); });
    file->addSeparator();
    connect(addItem(file, "MenuFile_Exit", QStringLiteral("&Exit"), QKeySequence(QStringLiteral("Ctrl+Q"))),
            &QAction::triggered, this, &QWidget::close);

    QMenu *view = bar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("MenuView"));
    auto checkItem = [this](QMenu *menu, const char *name, const QString &caption, ShellMenu item,
                            const QKeySequence &shortcut = {}) {
        QAction *action = addItem(menu, name, caption, shortcut);
        action->setCheckable(true);
        m_checkItems[int(item)] = action;
        return action;
    };
    connect(checkItem(view, "MenuView_Status", QStringLiteral("&Status"), ShellMenu::Status), &QAction::triggered,
            this, [this] { ToggleView(ShellMenu::Status); });
    connect(checkItem(view, "MenuView_Alarms", QStringLiteral("&Alarms"), ShellMenu::Alarms, QKeySequence(QStringLiteral("Ctrl+A"))),
            &QAction::triggered, this, [this] { ToggleView(ShellMenu::Alarms); });
    connect(checkItem(view, "MenuView_MotorState", QStringLiteral("&Motor State"), ShellMenu::MotorState),
            &QAction::triggered, this, [this] { ToggleView(ShellMenu::MotorState); });

    QMenu *config = bar->addMenu(QStringLiteral("&Configuration"));
    config->setObjectName(QStringLiteral("MenuConfiguration"));
    connect(addItem(config, "MenuConfiguration_MotorType", QStringLiteral("Motor &type..")), &QAction::triggered, this,
            &start::MotorType);
    connect(addItem(config, "MenuConfiguration_MotorParameters", QStringLiteral("&Motor parameters...")),
            &QAction::triggered, this, [this] { openWindow(WindowKind::Adjust, 1); });
    connect(checkItem(config, "MenuConfiguration_ChangeAxis", QStringLiteral("&Change drive axis"), ShellMenu::ChangeAxis),
            &QAction::triggered, this, [this] {
                setMenuChecked(ShellMenu::ChangeAxis, isMenuChecked(ShellMenu::ChangeAxis)); // the menu never toggles it
                openWindow(WindowKind::Axis);
            });
    connect(addItem(config, "MenuConfiguration_SerialLink", QStringLiteral("&Serial Link...")), &QAction::triggered,
            this, [this] { openWindow(WindowKind::SerialLink); });
    connect(addItem(config, "MenuConfiguration_Preferences", QStringLiteral("Software &Preferences...")),
            &QAction::triggered, this, [this] { openWindow(WindowKind::Preferences); });

    QMenu *utilities = bar->addMenu(QStringLiteral("&Utilities"));
    utilities->setObjectName(QStringLiteral("MenuUtilities"));
    connect(addItem(utilities, "MenuUtilities_Download", QStringLiteral("&Download of programs..."), QKeySequence(QStringLiteral("Ctrl+M"))),
            &QAction::triggered, this, &start::DownloadOfPrograms);
    connect(addItem(utilities, "MenuUtilities_Restart", QStringLiteral("&Restart CU"), QKeySequence(QStringLiteral("Shift+F7"))),
            &QAction::triggered, this, &start::RestartCommand);
    m_softwareEnable = addItem(utilities, "MenuUtilities_soft_ena", QStringLiteral("software_enable"), QKeySequence(Qt::Key_F4));
    connect(m_softwareEnable, &QAction::triggered, this, &start::SoftwareEnable);
    m_debugWindow = addItem(utilities, "MenuUtilities_Debug", QStringLiteral("DebugWindow"), QKeySequence(QStringLiteral("Ctrl+D")));
    connect(m_debugWindow, &QAction::triggered, this, [this] { openWindow(WindowKind::Debug); });
    m_calibration = addItem(utilities, "MenuUtilities_Calibration", QStringLiteral("Calibration"));
    connect(m_calibration, &QAction::triggered, this, [this] { openWindow(WindowKind::Calibration); });
    connect(checkItem(utilities, "MenuUtilities_Macro", QStringLiteral("Macro"), ShellMenu::Macro, QKeySequence(QStringLiteral("Ctrl+X"))),
            &QAction::triggered, this, [this] {
                setMenuChecked(ShellMenu::Macro, isMenuChecked(ShellMenu::Macro));
                openWindow(WindowKind::Macro);
            });
    utilities->addSeparator();
    connect(addItem(utilities, "MenuUtilities_SaveInDrive", QStringLiteral("Sa&ve parameters in drive"), QKeySequence(Qt::Key_F2)),
            &QAction::triggered, this, &start::StoreCommand);
    connect(addItem(utilities, "MenuUtilities_DriveParameters", QStringLiteral("&Drive parameters..."), QKeySequence(QStringLiteral("Ctrl+P"))),
            &QAction::triggered, this, [this] { openWindow(WindowKind::ParameterEditor); });
    connect(addItem(utilities, "MenuUtilities_LoopAdjust", QStringLiteral("Loop &parameters adjust...")),
            &QAction::triggered, this, [this] { openWindow(WindowKind::Adjust, 5); });
    connect(addItem(utilities, "MenuUtilities_LoopDiagram", QStringLiteral("&Loop diagram.."), QKeySequence(QStringLiteral("Ctrl+L"))),
            &QAction::triggered, this, [this] { openWindow(WindowKind::LoopDiagram); });
    m_scopeItem = addItem(utilities, "MenuUtilities_Scope", QStringLiteral("&Scope..."), QKeySequence(QStringLiteral("Ctrl+O")));
    m_scopeItem->installEventFilter(this);
    connect(m_scopeItem, &QAction::triggered, this, &start::OpenScope);
    connect(addItem(utilities, "MenuUtilities_Scope8", QStringLiteral("Scope &8 channels..."),
                    QKeySequence(QStringLiteral("Ctrl+Shift+O"))),
            &QAction::triggered, this, [this] { openWindow(WindowKind::EightChannelScope); });
    connect(addItem(utilities, "MenuUtilities_AutomaticCommand", QStringLiteral("&Automatic command...")),
            &QAction::triggered, this, [this] { openWindow(WindowKind::AutomaticCommand); });
    connect(addItem(utilities, "MenuUtilities_LivePlot", QStringLiteral("Live plo&t...")), &QAction::triggered, this,
            [this] { openWindow(WindowKind::LivePlot); });
    connect(addItem(utilities, "MenuUtilities_DriveInformation", QStringLiteral("Drive &information..."), QKeySequence(QStringLiteral("Ctrl+I"))),
            &QAction::triggered, this, &start::DriveInformation);
    m_softwareEnable->setVisible(false);
    m_debugWindow->setVisible(false);
    m_calibration->setVisible(false);

    m_windowMenu = bar->addMenu(QStringLiteral("&Window"));
    m_windowMenu->setObjectName(QStringLiteral("MenuWindow"));
    connect(m_windowMenu, &QMenu::aboutToShow, this, &start::buildWindowMenu);
    buildWindowMenu();

    QMenu *help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("MenuHelp"));
    connect(addItem(help, "MenuHelp_Index", QStringLiteral("&Index")), &QAction::triggered, this,
            [this] { OpenHelp(HelpManual::Contents()); });
    connect(addItem(help, "MenuHelp_Commands", QStringLiteral("&Commands")), &QAction::triggered, this, [this] {
        const std::optional<WindowKind> kind = activeWindowKind();
        OpenHelp(kind ? HelpTopicOf(*kind) : HelpManual::Commands());
    });
    connect(addItem(help, "MenuHelp_Keyboard", QStringLiteral("&Keyboard shortcuts")), &QAction::triggered, this,
            [this] { OpenHelp(HelpManual::KeyboardShortcuts()); });
    connect(addItem(help, "MenuHelp_Using", QStringLiteral("&Using help")), &QAction::triggered, this,
            [this] { OpenHelp(HelpManual::UsingHelp()); });
    // F1 anywhere in the program: the help of the window in front.
    auto *contextHelp = new QAction(this);
    contextHelp->setObjectName(QStringLiteral("ContextHelp"));
    contextHelp->setShortcut(QKeySequence::HelpContents);
    contextHelp->setShortcutContext(Qt::ApplicationShortcut);
    addAction(contextHelp);
    connect(contextHelp, &QAction::triggered, this, &start::ContextHelp);
    help->addSeparator();
    connect(addItem(help, "MenuHelp_About", QStringLiteral("About Vantor User"), QKeySequence(QStringLiteral("Ctrl+B"))),
            &QAction::triggered, this, &start::OpenAbout);
}

void start::buildWindowMenu()
{
    m_windowMenu->clear();
    connect(addItem(m_windowMenu, "MenuWindow_Adjust", QStringLiteral("Adjust windows"), QKeySequence(QStringLiteral("Alt+Backspace"))),
            &QAction::triggered, this, &start::AdjustWindows);
    connect(addItem(m_windowMenu, "MenuWindow_Cascade", QStringLiteral("&Cascade")), &QAction::triggered, this,
            &start::Cascade);
    const QList<QMdiSubWindow *> windows = m_workspace->subWindowList(QMdiArea::CreationOrder);
    if (windows.isEmpty())
        return;
    m_windowMenu->addSeparator();
    auto *group = new QActionGroup(m_windowMenu);
    int number = 0;
    for (QMdiSubWindow *sub : windows) {
        ++number;
        const QString title = sub->widget() ? sub->widget()->windowTitle() : sub->windowTitle();
        QAction *item = m_windowMenu->addAction(number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(title) : title);
        item->setCheckable(true);
        item->setChecked(sub == m_workspace->activeSubWindow());
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
            if (sub)
                m_workspace->setActiveSubWindow(sub);
        });
    }
}

QToolButton *start::addButton(const char *name, const QString &tip, Pictures::Tool tool, int left)
{
    auto *button = new QToolButton(m_toolbar);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(tip);
    m_toolButtons.append({button, tool});
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    const int size = TwipsToPixels(ButtonSize, this);
    button->setIconSize(QSize(size - 9, size - 9));
    button->setGeometry(TwipsToPixels(left, this), TwipsToPixels(ButtonTop, this), size, size);
    button->installEventFilter(this);
    return button;
}

void start::buildToolbar()
{
    using Pictures::Tool;
    int left = 90;
    auto next = [&left](bool gapAfter = false) {
        const int here = left;
        left += ButtonPitch + (gapAfter ? GroupGap : 0);
        return here;
    };
    QToolButton *parameters = addButton("ButtonParametersUtility", QStringLiteral("Parameters"), Tool::Parameters, next());
    QToolButton *saveFile = addButton("ButtonSaveParamInFile", QStringLiteral("Save param"), Tool::SaveToFile, next());
    QToolButton *readFile = addButton("ButtonReadParamFromFile", QStringLiteral("Read param"), Tool::ReadFromFile, next());
    m_buttonSaveFlash = addButton("ButtonSaveParamInFlash", QStringLiteral("Save param in flash"), Tool::SaveInFlash, next());
    QToolButton *reset = addButton("ButtonResetDrive", QStringLiteral("Reset drive"), Tool::ResetDrive, next(true));
    QToolButton *scope = addButton("ButtonScope", QStringLiteral("Scope"), Tool::Scope, next());
    QToolButton *monitor = addButton("ButtonMonitor", QStringLiteral("Monitor"), Tool::Monitor, next());
    m_buttonAlarmStatus = addButton("ButtonAlarmStatus", QStringLiteral("Alarms, status"), Tool::AlarmStatus, next());
    QToolButton *automatic = addButton("ButtonAutomaticMode", QStringLiteral("Automatic command"), Tool::AutomaticMode, next());
    QToolButton *loop = addButton("ButtonLoopSchema", QStringLiteral("Diagram loop"), Tool::LoopSchema, next());

    // A plain button over the flash button: shown and hidden by the supervision, it
    // makes the flash button blink while changes are not stored in the drive.
    m_buttonSaveF2 = new QToolButton(m_toolbar);
    m_buttonSaveF2->setObjectName(QStringLiteral("ButtonSaveF2"));
    m_buttonSaveF2->setToolTip(QStringLiteral("Save param in flash"));
    m_buttonSaveF2->setFocusPolicy(Qt::NoFocus);
    m_buttonSaveF2->setGeometry(m_buttonSaveFlash->geometry());
    m_buttonSaveF2->hide();

    connect(parameters, &QToolButton::clicked, this, [this] { openWindow(WindowKind::ParameterEditor); });
    connect(saveFile, &QToolButton::clicked, this, [this] { SaveParametersCommand(*this); });
    connect(readFile, &QToolButton::clicked, this, [this] { RecallParametersCommand(*this); });
    connect(m_buttonSaveFlash, &QToolButton::clicked, this, &start::StoreCommand);
    connect(m_buttonSaveF2, &QToolButton::clicked, this, &start::StoreCommand);
    connect(reset, &QToolButton::clicked, this, &start::RestartCommand);
    connect(scope, &QToolButton::clicked, this, &start::OpenScope);
    connect(monitor, &QToolButton::clicked, this, &start::DownloadOfPrograms);
    connect(m_buttonAlarmStatus, &QToolButton::clicked, this, &start::ButtonAlarmStatus_Click);
    connect(automatic, &QToolButton::clicked, this, [this] { openWindow(WindowKind::AutomaticCommand); });
    connect(loop, &QToolButton::clicked, this, [this] { openWindow(WindowKind::LoopDiagram); });

    // The three traffic lights, hidden: copied onto ButtonAlarmStatus by the alarm poll.
    const char *const names[] = {"TL_RED", "TL_GN", "TL_OR"};
    for (int i = 0; i < 3; ++i) {
        m_lights[i] = new QLabel(m_toolbar);
        m_lights[i]->setObjectName(QString::fromLatin1(names[i]));
        m_lights[i]->hide();
    }
}

// The tool bar's pictures, style sheets and panel cards for the present look; again
// whenever the desktop's palette changes.
void start::applyLook()
{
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
    setAlarmLight(m_alarmLight);

    for (QWidget *frame : {static_cast<QWidget *>(m_boxMotor), static_cast<QWidget *>(m_boxDriveInfo)}) {
        QPalette palette = frame->palette();
        palette.setColor(QPalette::Window, PanelCard());
        frame->setPalette(palette);
    }
    QPalette beta = m_lblBeta->palette();
    beta.setColor(QPalette::WindowText, Looks::Pick(QColor(0xc0, 0x39, 0x2b), QColor(0xff, 0x7a, 0x6b)));
    m_lblBeta->setPalette(beta);
    m_workspace->setBackground(QGuiApplication::palette().color(QPalette::Dark));
    m_toolbar->update();
}

void start::buildPanels()
{
    const auto px = [this](int twips) { return TwipsToPixels(twips, this); };
    QFont small = font();
    small.setPointSizeF(qMax(8.0, small.pointSizeF() - 0.5));
    QFont bold = small;
    bold.setBold(true);

    auto panel = [this](const char *name) {
        auto *frame = new PanelFrame(m_toolbar);
        frame->setObjectName(QString::fromLatin1(name));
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
    m_lblDriveType->setGeometry(px(110), px(RowTop1), px(DrivePanelWidth - AxisPanelWidth - 200), px(RowHeight));
    m_lblDriveFirmware = label(m_boxDriveInfo, "LblDriveFirmware", QString(), small);
    m_lblDriveFirmware->setGeometry(px(110), px(RowTop2), px(DrivePanelWidth - AxisPanelWidth - 420), px(RowHeight));
    m_lblBeta = label(m_boxDriveInfo, "LblBeta", QStringLiteral("β"), bold);
    m_lblBeta->setGeometry(px(DrivePanelWidth - AxisPanelWidth - 300), px(RowTop2), px(200), px(RowHeight));
    m_lblBeta->hide();

    auto *temperature = label(m_boxDriveInfo, "BoxDriveTemp", QString(), bold);
    temperature->filled = true;
    temperature->setAlignment(Qt::AlignCenter);
    temperature->setGeometry(px(DrivePanelWidth - AxisPanelWidth - 60), px(RowTop2), px(AxisPanelWidth), px(RowHeight));
    m_boxDriveTemp = temperature;

    auto *axis = label(m_toolbar, "BoxAxisNumber", QStringLiteral("Axis 1"), bold);
    axis->filled = true;
    axis->setAlignment(Qt::AlignCenter);
    QPalette axisPalette = axis->palette();
    axisPalette.setColor(QPalette::Window, QColor(0x25, 0x74, 0xc9));
    axisPalette.setColor(QPalette::WindowText, Qt::white);
    axis->setPalette(axisPalette);
    axis->resize(px(AxisPanelWidth), px(AxisPanelHeight));
    m_boxAxisNumber = axis;
    placeToolbarPanels();
}

void start::placeToolbarPanels()
{
    if (!m_boxDriveInfo)
        return;
    const auto px = [this](int twips) { return TwipsToPixels(twips, this); };
    const ToolbarPanelLefts lefts = PlaceToolbarPanels(mainWidthTwips(), DrivePanelWidth, MotorPanelWidth, AxisPanelWidth);
    m_boxDriveInfo->move(px(lefts.drive), px(PanelTop));
    m_boxMotor->move(px(lefts.motor), px(PanelTop));
    // The axis panel sits on the drive panel's upper right corner.
    m_boxAxisNumber->move(px(lefts.axis), px(PanelTop + RowTop1));
    m_boxAxisNumber->raise();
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
    m_background = new BackGRD(logoFromFile, m_workspace->viewport());
    // The preferences choose the pictures only when the maker gave a logo of his own;
    // otherwise both built-in pictures stay until the preferences window changes them.
    if (!logoFromFile.isNull())
        applyBackgroundPreferences();
    m_background->lower();
    m_background->show();

    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    showMaximized();
    m_background->fitToParent();
}

void start::rememberInitialMainSize()
{
    const QRect frame = frameGeometry();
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
    if (text.isEmpty())
        return;
    m_state.flags.RestoringLayout = true;
    for (const WindowToOpen &item : ParseWindowLayout(text, mainWidthTwips())) {
        m_layoutRecord = item.record;
        const int group = item.record.tag.isEmpty() ? -1 : item.record.tag.toInt();
        const WindowEntry *entry = group >= 0 ? &WindowEntryOf(WindowKind::Adjust) : WindowEntryForCode(item.code);
        if (!entry)
            continue;
        QWidget *window = openWindow(entry->kind, group);
        if (entry->checkItem)
            setMenuChecked(*entry->checkItem, true);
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

QWidget *start::frameOf(QWidget *window) const
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        return sub;
    return window;
}

void start::bringToFront(QWidget *window)
{
    QWidget *frame = frameOf(window);
    if (frame->isMinimized())
        frame->showNormal();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(frame)) {
        m_workspace->setActiveSubWindow(sub);
        sub->raise();
    } else {
        frame->raise();
        frame->activateWindow();
    }
}

QWidget *start::openWindow(WindowKind kind, int group)
{
    if (kind != WindowKind::Adjust)
        group = -1;
    if (QWidget *open = findWindow(kind, group)) {
        bringToFront(open);
        return open;
    }
    const WindowEntry &entry = WindowEntryOf(kind);
    QWidget *window = entry.create(*this, group);
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_open[key(kind, group)] = window;
    connect(window, &QObject::destroyed, this, [this, kind] { windowGone(kind); });

    if (entry.frame == WindowFrame::Floating) {
        // A window of its own that stays with the main window.
        if (window->parentWidget() != this)
            window->setParent(this, window->windowFlags() | Qt::Window);
        window->show();
        window->raise();
        window->activateWindow();
        return window;
    }
    Qt::WindowFlags flags = Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    switch (entry.frame) {
    case WindowFrame::Fixed:
        flags |= Qt::CustomizeWindowHint;
        break;
    case WindowFrame::FixedMinimisable:
        flags |= Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint;
        break;
    case WindowFrame::Sizable:
    case WindowFrame::Floating:
        flags |= Qt::WindowMinMaxButtonsHint;
        break;
    }
    QMdiSubWindow *sub = m_workspace->addSubWindow(window, flags);
    sub->setWindowIcon(window->windowIcon().isNull() ? windowIcon() : window->windowIcon());
    sub->show();
    m_workspace->setActiveSubWindow(sub);
    return window;
}

void start::closeWindow(WindowKind kind, int group)
{
    if (QWidget *window = findWindow(kind, group))
        frameOf(window)->close();
}

QWidget *start::findWindow(WindowKind kind, int group) const
{
    if (kind != WindowKind::Adjust)
        group = -1;
    return m_open.value(key(kind, group)).data();
}

void start::windowGone(WindowKind kind)
{
    // Toggle windows keep their check mark in step with their open state.
    const WindowEntry &entry = WindowEntryOf(kind);
    if (entry.checkItem && !entry.docks)
        setMenuChecked(*entry.checkItem, false);
}

void start::setMenuChecked(ShellMenu item, bool checked)
{
    m_checks[int(item)] = checked;
    if (QAction *action = m_checkItems.value(int(item)))
        action->setChecked(checked);
}

bool start::isMenuChecked(ShellMenu item) const
{
    return m_checks.value(int(item), false);
}

void start::setAlarmLight(AlarmLight light)
{
    m_alarmLight = light;
    const int index = light == AlarmLight::Red ? 0 : light == AlarmLight::Green ? 1 : 2;
    m_buttonAlarmStatus->setIcon(QIcon(m_lights[index]->pixmap()));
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
    const bool wasChecked = isMenuChecked(item);
    WindowKind kind = WindowKind::Status;
    if (item == ShellMenu::Alarms)
        kind = WindowKind::Alarms;
    else if (item == ShellMenu::MotorState)
        kind = WindowKind::MotorState;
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
    m_link.ConnectDrive();
    if (m_state.session.DriveOnline)
        openWindow(WindowKind::DriveInformation);
    else
        m_person.showMessage(QStringLiteral("Drive not online !"), QStringLiteral("Warning"),
                             PersonService::Icon::Exclamation);
}

bool start::refusedDuringDownload(const QString &text)
{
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

void start::DownloadOfPrograms()
{
    // Open already: it holds the line, the person goes back to it.
    if (QWidget *open = findWindow(WindowKind::Download)) {
        bringToFront(open);
        return;
    }
    if (m_link.IsTorqueEnabled())
        return;
    // No poll may cut into the restart and the loader's acknowledge.
    m_state.flags.DownloadInProgress = true;
    auto *monitor = qobject_cast<Monitor *>(openWindow(WindowKind::Download));
    if (!monitor) {
        m_state.flags.DownloadInProgress = false;
        return;
    }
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
    if (url.isEmpty())
        return;
    const bool opened = m_openUrl ? m_openUrl(url) : QDesktopServices::openUrl(url);
    if (opened)
        return;
    // No program to show it (no browser on this machine): the person can still open
    // it by hand.
    const QString path = QDir::toNativeSeparators(url.isLocalFile() ? url.toLocalFile() : url.toString());
    const QString text = QStringLiteral("No program on this computer could open the manual. It is here:\n\n%1\n\n"
                                        "Copy this path to the clipboard?")
                             .arg(path);
    if (m_person.showMessage(text, QStringLiteral("Help"), PersonService::Icon::Information,
                             PersonService::Buttons::YesNo)
        == PersonService::Answer::Yes)
        QGuiApplication::clipboard()->setText(path);
}

std::optional<WindowKind> start::activeWindowKind() const
{
    QWidget *active = nullptr;
    if (QWidget *window = QApplication::activeWindow(); window && window != this)
        active = window; // a floating window of ours (About box, download)
    else if (QMdiSubWindow *sub = m_workspace->activeSubWindow())
        active = sub->widget();
    if (!active)
        return std::nullopt;
    for (auto it = m_open.cbegin(); it != m_open.cend(); ++it) {
        if (it.value() && (it.value() == active || it.value()->isAncestorOf(active)))
            return WindowKind(it.key() / 1000);
    }
    return std::nullopt;
}

void start::ContextHelp()
{
    const std::optional<WindowKind> kind = activeWindowKind();
    OpenHelp(kind ? HelpTopicOf(*kind) : HelpManual::Contents());
}

void start::AdjustWindows()
{
    // A minimised main window stays as it is.
    if (isMinimized())
        return;
    if (isMaximized())
        showNormal();
    const QList<QMdiSubWindow *> windows = m_workspace->subWindowList();
    if (windows.isEmpty())
        return;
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
        if (!it.key()->isMinimized() && !it.key()->isMaximized())
            it.key()->resize(it.value());
    }
    if (isMenuChecked(ShellMenu::ChangeAxis))
        dockAxisWindow(false);
}

void start::dockAxisWindow(bool openIfClosed)
{
    QWidget *window = findWindow(WindowKind::Axis);
    if (!window && openIfClosed)
        window = openWindow(WindowKind::Axis);
    if (auto *axis = qobject_cast<AXISCHG *>(window))
        axis->dockTopRight();
}

PROGRESS *start::showProgress(const QString &title, int total)
{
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
    if (m_progress)
        m_progress->close();
}

// ---------------------------------------------------------------------------
// Supervision and panels

void start::connectSupervision()
{
    Supervision::Hooks &hooks = m_supervision.hooks();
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
    hooks.showSaveF2 = [this](bool visible) {
        m_buttonSaveF2->setVisible(visible);
        if (visible)
            m_buttonSaveF2->raise();
    };
    // The collection runs after the tick: its loop lets events run, and the ticks that
    // come meanwhile keep watching the connection (the flag keeps them out of the scope).
    hooks.scopeMeasureFinished = [this] {
        QTimer::singleShot(0, this, [this] {
            if (auto *scope = qobject_cast<Oscillo *>(findWindow(WindowKind::Scope)))
                scope->StartMeasure_suite();
        });
    };
    hooks.calibrationStep = [this](int step) {
        if (auto *calibration = FindChildWindow<Calibration>(*this, WindowKind::Calibration))
            calibration->showStep(step);
    };
}

void start::TimerOnOffLineTest_Timer()
{
    m_supervision.Tick();
}

void start::showCaptions()
{
    const MainCaptions &c = m_state.captions;
    m_lblDriveType->setText(c.DriveType);
    m_lblDriveFirmware->setText(c.Firmware);
    m_lblBeta->setVisible(c.BetaVisible);
    m_lblMotorType->setText(c.MotorType);
    m_lblCaptorType->setText(c.FeedbackType);
    m_boxAxisNumber->setText(c.AxisPanel.isEmpty() ? QStringLiteral("Axis %1").arg(m_state.session.AxisNumber)
                                                   : c.AxisPanel);
    m_boxDriveTemp->setText(c.TemperatureText);
    QPalette palette = m_boxDriveTemp->palette();
    const QColor colour(c.TemperatureColour.red, c.TemperatureColour.green, c.TemperatureColour.blue);
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::WindowText, Qt::white);
    m_boxDriveTemp->setPalette(palette);
    m_boxDriveTemp->update();
    m_softwareEnable->setVisible(c.SoftwareEnableVisible);
    m_calibration->setVisible(c.CalibrationMenuVisible);
}

void start::applyBackgroundPreferences()
{
    if (!m_background)
        return;
    m_background->setLogoVisible(m_state.settings.LogoOnBackground);
    m_background->setDriveVisible(m_state.settings.DriveOnBackground);
}

// ---------------------------------------------------------------------------
// Events

void start::closeEvent(QCloseEvent *event)
{
    if (m_state.flags.MainWindowClosing) {
        event->accept();
        return;
    }
    // A program download holds the line: the window closes once its run has ended
    // (and restarts the drive), then the main window follows.
    if (auto *monitor = FindChildWindow<Monitor>(*this, WindowKind::Download); monitor && monitor->isRunning()) {
        event->ignore();
        if (!m_closeAfterDownload) {
            m_closeAfterDownload = true;
            connect(monitor, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, &QWidget::close); });
        }
        monitor->closeAfterRun();
        return;
    }
    m_state.flags.MainWindowClosing = true;
    m_state.settings.WindowLayoutList.clear();
    // Each child appends its layout record as it is asked to close, in this order.
    for (QMdiSubWindow *sub : m_workspace->subWindowList(QMdiArea::CreationOrder))
        sub->close();
    for (const QPointer<QWidget> &window : std::as_const(m_open)) {
        if (window && window->isWindow())
            window->close();
    }
    closeProgress();
    SaveSettings(m_state, m_person);
    m_timer->stop();
    m_link.ClosePort();
    event->accept();
}

void start::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    placeToolbarPanels();
    if (isMenuChecked(ShellMenu::ChangeAxis) && !m_state.flags.MainWindowClosing)
        dockAxisWindow(true);
}

bool start::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scopeItem && event->type() == QEvent::Shortcut) {
        m_scopeByShortcut = true;
        return false;
    }
    if (watched == m_workspace->viewport() && event->type() == QEvent::Resize) {
        if (m_background)
            m_background->fitToParent();
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        const QString name = watched->objectName();
        if (name == QLatin1String("ButtonParametersUtility"))
            closeWindow(WindowKind::ParameterEditor);
        else if (name == QLatin1String("ButtonScope"))
            closeWindow(WindowKind::Scope);
        else if (name == QLatin1String("ButtonAlarmStatus"))
            ButtonAlarmStatus_RightDown();
        else if (name == QLatin1String("ButtonAutomaticMode"))
            closeWindow(WindowKind::AutomaticCommand);
        else if (name == QLatin1String("ButtonLoopSchema"))
            closeWindow(WindowKind::LoopDiagram);
        return false;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget == m_boxAxisNumber) {
            openWindow(WindowKind::Axis);
            return true;
        }
        if (widget == m_boxMotor || (widget && widget->parentWidget() == m_boxMotor)) {
            MotorType();
            return true;
        }
        if (widget == m_boxDriveInfo || (widget && widget->parentWidget() == m_boxDriveInfo)) {
            DriveInformation();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
