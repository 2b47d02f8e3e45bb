/*
 * Builds the main window's menu bar from static tables: each MenuRow names a menu and its
 * ItemRows, and AddItem turns a row into an action whose trigger calls the row's run on the main
 * window. The Window menu is rebuilt before each showing from its fixed rows plus one checkable
 * entry per workspace window. Actions made from the other menus are kept by object name for item()
 * and, when they carry a check, by ShellMenu for setChecked. A separate F1 action opens the help
 * of the window in front.
 */
#include "shell/ui/MainMenus.h"

#include "app/HelpManual.h"
#include "core/PersonService.h"
#include "files/ui/ParameterFileCommands.h"
#include "report/ui/ReportDialog.h"
#include "shell/ui/start.h"

#include <QAction>
#include <QActionGroup>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <optional>
#include <span>

namespace
{
// One menu entry; the four-field Separator row stands for a separator line.
struct ItemRow
{
    const char *name; // object name; null for a separator
    const char *caption;
    const char *shortcut;
    // Captureless lambdas in the tables convert to this plain function pointer.
    void (*run)(start &main);
    // Its check mark is the main window's, whatever the click did to it.
    std::optional<ShellMenu> check = std::nullopt;
};

// Recognised in the constructor by its null name.
constexpr ItemRow Separator{nullptr, nullptr, nullptr, nullptr};

using K = WindowKind;

// The order of the rows is the order in the menu.
const ItemRow FileItems[] = {
    {"MenuFile_Recall", "&Recall parameters from a file", "Ctrl+R", [](start &m) { m.RecallCommand(); }},
    {"MenuFile_Save", "&Save parameters in a file", "Ctrl+S", [](start &m) { SaveParametersCommand(m); }},
    {"MenuFile_Edit", "Edi&t a parameter file", "Ctrl+E", [](start &m) { m.EditParameterFile(); }},
    {"MenuFile_Compare", "&Compare drive with file...", nullptr, [](start &m) { m.CompareDriveWithFile(); }},
    {"MenuFile_Report", "Commissioning &report...", nullptr, [](start &m) { ReportDialog(m, &m).exec(); }},
    Separator,
    {"MenuFile_PrinterSetup", "&Printer setup...", nullptr, [](start &m) { m.person().printerSetup(m.printer()); }},
    Separator,
    {"MenuFile_Exit", "&Exit", "Ctrl+Q", [](start &m) { m.close(); }},
};

// Each View item is checkable; its mark follows the main window's state for that ShellMenu.
const ItemRow ViewItems[] = {
    {"MenuView_Status", "&Status", nullptr, [](start &m) { m.ToggleView(ShellMenu::Status); }, ShellMenu::Status},
    {"MenuView_Alarms", "&Alarms", "Ctrl+A", [](start &m) { m.ToggleView(ShellMenu::Alarms); }, ShellMenu::Alarms},
    {"MenuView_MotorState", "&Motor State", nullptr, [](start &m) { m.ToggleView(ShellMenu::MotorState); },
     ShellMenu::MotorState},
};

const ItemRow ConfigurationItems[] = {
    {"MenuConfiguration_MotorType", "Motor &type..", nullptr, [](start &m) { m.MotorType(); }},
    {"MenuConfiguration_MotorParameters", "&Motor parameters...", nullptr, [](start &m) { m.openWindow(K::Adjust, 1); }},
    {"MenuConfiguration_ChangeAxis", "&Change drive axis", nullptr, [](start &m) { m.openWindow(K::Axis); },
     ShellMenu::ChangeAxis},
    {"MenuConfiguration_SerialLink", "&Serial Link...", nullptr, [](start &m) { m.openWindow(K::SerialLink); }},
    {"MenuConfiguration_Preferences", "Software &Preferences...", nullptr, [](start &m) { m.openWindow(K::Preferences); }},
};

const ItemRow UtilitiesItems[] = {
    {"MenuUtilities_Download", "&Download of programs...", "Ctrl+M", [](start &m) { m.DownloadOfPrograms(); }},
    {"MenuUtilities_Restart", "&Restart CU", "Shift+F7", [](start &m) { m.RestartCommand(); }},
    {"MenuUtilities_soft_ena", "software_enable", "F4", [](start &m) { m.SoftwareEnable(); }},
    {"MenuUtilities_Debug", "DebugWindow", "Ctrl+D", [](start &m) { m.openWindow(K::Debug); }},
    {"MenuUtilities_Calibration", "Calibration", nullptr, [](start &m) { m.openWindow(K::Calibration); }},
    {"MenuUtilities_Macro", "Macro", "Ctrl+X", [](start &m) { m.openWindow(K::Macro); }, ShellMenu::Macro},
    Separator,
    {"MenuUtilities_SaveInDrive", "Sa&ve parameters in drive", "F2", [](start &m) { m.StoreCommand(); }},
    {"MenuUtilities_DriveParameters", "&Drive parameters...", "Ctrl+P", [](start &m) { m.openWindow(K::ParameterEditor); }},
    {"MenuUtilities_LoopAdjust", "Loop &parameters adjust...", nullptr, [](start &m) { m.openWindow(K::Adjust, 5); }},
    {"MenuUtilities_LoopDiagram", "&Loop diagram..", "Ctrl+L", [](start &m) { m.openWindow(K::LoopDiagram); }},
    {"MenuUtilities_StepResponse", "Step &response...", nullptr, [](start &m) { m.openWindow(K::StepResponse); }},
    {"MenuUtilities_Scope", "&Scope...", "Ctrl+O", [](start &m) { m.OpenScope(); }},
    {"MenuUtilities_Scope8", "Scope &8 channels...", "Ctrl+Shift+O", [](start &m) { m.openWindow(K::EightChannelScope); }},
    {"MenuUtilities_AutomaticCommand", "&Automatic command...", nullptr, [](start &m) { m.openWindow(K::AutomaticCommand); }},
    {"MenuUtilities_LivePlot", "Live plo&t...", nullptr, [](start &m) { m.openWindow(K::LivePlot); }},
    {"MenuUtilities_LineLog", "Line lo&g...", nullptr, [](start &m) { m.openWindow(K::LineLog); }},
    {"MenuUtilities_DriveInformation", "Drive &information...", "Ctrl+I", [](start &m) { m.DriveInformation(); }},
};

// These rows are added only by buildWindowMenu, so they are never entered in m_items and item()
// returns null for their names.
const ItemRow WindowItems[] = {
    {"MenuWindow_Adjust", "Adjust windows", "Alt+Backspace", [](start &m) { m.AdjustWindows(); }},
    {"MenuWindow_Cascade", "&Cascade", nullptr, [](start &m) { m.Cascade(); }},
};

const ItemRow HelpItems[] = {
    {"MenuHelp_Index", "&Index", nullptr, [](start &m) { m.OpenHelp(HelpManual::Contents()); }},
    {"MenuHelp_Commands", "&Commands", nullptr, [](start &m) { m.OpenWindowHelp(HelpManual::Commands()); }},
    {"MenuHelp_Keyboard", "&Keyboard shortcuts", nullptr, [](start &m) { m.OpenHelp(HelpManual::KeyboardShortcuts()); }},
    {"MenuHelp_Using", "&Using help", nullptr, [](start &m) { m.OpenHelp(HelpManual::UsingHelp()); }},
    Separator,
    {"MenuHelp_About", "About Vantor User", "Ctrl+B", [](start &m) { m.OpenAbout(); }},
};

struct MenuRow
{
    const char *name;
    const char *caption;
    std::span<const ItemRow> items;
};

const MenuRow Menus[] = {
    {"MenuFile", "&File", FileItems},
    {"MenuView", "&View", ViewItems},
    {"MenuConfiguration", "&Configuration", ConfigurationItems},
    {"MenuUtilities", "&Utilities", UtilitiesItems},
    {"MenuWindow", "&Window", WindowItems},
    {"MenuHelp", "&Help", HelpItems},
};
// Compared by qstrcmp with each menu's name to pick the Window menu.
constexpr const char *WindowMenu = "MenuWindow";

QAction *AddItem(QMenu *menu, const ItemRow &row, start &main)
{
    QAction *action = menu->addAction(QString::fromLatin1(row.caption));
    action->setObjectName(QString::fromLatin1(row.name));
    // A null shortcut leaves the action without one.
    if (row.shortcut)
        action->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
    action->setCheckable(row.check.has_value());
    // The row is captured by value; the mark is set from isMenuChecked before run is called, so a
    // change made by run reaches the mark only through setChecked.
    QObject::connect(action, &QAction::triggered, &main, [&main, action, row] {
        if (row.check)
            action->setChecked(main.isMenuChecked(*row.check));
        row.run(main);
    });
    return action;
}
} // namespace

MainMenus::MainMenus(start &main, QMdiArea *workspace) : QObject(&main), m_main(main), m_workspace(workspace)
{
    QMenuBar *bar = main.menuBar();
    bar->setObjectName(QStringLiteral("MenuBar"));
    for (const MenuRow &row : Menus) {
        QMenu *menu = bar->addMenu(QString::fromLatin1(row.caption));
        menu->setObjectName(QString::fromLatin1(row.name));
        // The Window menu skips the item loop; it is filled now and again before each showing.
        if (qstrcmp(row.name, WindowMenu) == 0) {
            m_windowMenu = menu;
            connect(menu, &QMenu::aboutToShow, this, &MainMenus::buildWindowMenu);
            buildWindowMenu();
            continue;
        }
        for (const ItemRow &itemRow : row.items) {
            if (!itemRow.name) {
                menu->addSeparator();
                continue;
            }
            QAction *action = AddItem(menu, itemRow, main);
            // A later row with the same name would replace the earlier one here.
            m_items.insert(action->objectName(), action);
            if (itemRow.check)
                m_checkItems[int(*itemRow.check)] = action;
        }
    }

    // F1 anywhere in the program: the help of the window in front.
    auto *contextHelp = new QAction(&main);
    contextHelp->setObjectName(QStringLiteral("ContextHelp"));
    contextHelp->setShortcut(QKeySequence::HelpContents);
    // An application-wide shortcut, so F1 works while any of the program's windows has focus.
    contextHelp->setShortcutContext(Qt::ApplicationShortcut);
    main.addAction(contextHelp);
    connect(contextHelp, &QAction::triggered, &main, &start::ContextHelp);
}

QAction *MainMenus::item(const char *name) const
{
    // An unknown name gives a null action.
    return m_items.value(QString::fromLatin1(name));
}

void MainMenus::setChecked(ShellMenu item, bool checked)
{
    // A ShellMenu with no action is ignored.
    if (QAction *action = m_checkItems.value(int(item)))
        action->setChecked(checked);
}

void MainMenus::buildWindowMenu()
{
    m_windowMenu->clear();
    // The fixed rows are recreated each time, with new actions and connections.
    for (const ItemRow &row : WindowItems)
        AddItem(m_windowMenu, row, m_main);
    // Windows are numbered in creation order, not in stacking order.
    const QList<QMdiSubWindow *> windows = m_workspace->subWindowList(QMdiArea::CreationOrder);
    if (windows.isEmpty())
        return;
    m_windowMenu->addSeparator();
    auto *group = new QActionGroup(m_windowMenu);
    int number = 0;
    for (QMdiSubWindow *sub : windows) {
        ++number;
        const QString title = sub->widget() ? sub->widget()->windowTitle() : sub->windowTitle();
        // Only the first nine get a mnemonic, as "&3 Scope"; the tenth on shows the title alone.
        QAction *item = m_windowMenu->addAction(number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(title) : title);
        item->setCheckable(true);
        // The group makes the entries exclusive; the active window's entry starts checked.
        item->setChecked(sub == m_workspace->activeSubWindow());
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
            // The guarded pointer turns a click on a window closed since the menu was built into a
            // no-op.
            if (sub)
                m_workspace->setActiveSubWindow(sub);
        });
    }
}
