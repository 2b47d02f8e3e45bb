/*
 * Maps each window kind to one table row. A row holds the kind's saved-layout code, the menu check
 * mark that follows the window, its frame style, whether it docks, and the builder that creates
 * it. A window not built yet gets a NotAvailable builder, which names the function and keeps the
 * kind's layout code. Lookups go three ways: by kind, which must have a row; by saved layout code,
 * where the Adjust group codes fold onto the single Adjust row; and from kind and group back to a
 * code.
 */
#include "app/ui/WindowTable.h"

#include "app/AppState.h"
#include "app/ui/AboutBox.h"
#include "app/ui/AXISCHG.h"
#include "app/ui/Config.h"
#include "app/ui/DRVINFO.h"
#include "app/ui/NotAvailable.h"
#include "app/ui/PREFEREN.h"
#include "app/ui/start.h"
#include "diag/ui/Debug_var.h"
#include "files/ui/EDITFILE.h"
#include "params/ui/Param.h"
#include "scope/ui/Oscillo.h"
#include "views/ui/Alarms.h"
#include "views/ui/BITEDIT.h"
#include "views/ui/LivePlot.h"
#include "views/ui/Statemot.h"
#include "views/ui/Status.h"

#include <array>

namespace
{
// Adjust windows take codes from 100 up, one for each parameter group: group g saves as 100 + g.
constexpr int AdjustCodeBase = 100;

// Builder for windows whose constructor takes only the main window; the group argument is dropped.
template<typename Window>
QWidget *Create(start &main, int)
{
    return new Window(main);
}

// Caption for an Adjust window. It uses the group's title when the index lies inside the adjust
// group table and the title is not empty. Otherwise it uses the number: group 4 with no title
// gives "Adjust: parameter group 4".
QString AdjustTitle(const AppState &state, int group)
{
    if (group >= 0 && group < int(state.lists.AdjustGroupTable.size())) {
        const QString title = state.lists.AdjustGroupTable[group].title;
        if (!title.isEmpty())
            return QStringLiteral("Adjust: ") + title;
    }
    return QStringLiteral("Adjust: parameter group %1").arg(group);
}

QWidget *CreatePreferences(start &main, int)
{
    auto *preferences = new PREFEREN(main);
    // A change of background pictures in the preferences is applied to the main window at once.
    QObject::connect(preferences, &PREFEREN::backgroundPicturesChanged, &main, &start::applyBackgroundPreferences);
    return preferences;
}

QWidget *CreateAbout(start &main, int)
{
    // The about box gets the application folder and the maker from the main window and is parented
    // to it.
    return new AboutBox(main.state().appFolder, main.maker(), &main);
}

// The function a not-yet-built window stands for, as its caption names it.
QString FunctionTitle(start &main, WindowKind kind, int group)
{
    // Each kind used with NotYet in the table is listed here; any other kind gets an empty title.
    switch (kind) {
    case WindowKind::EightChannelScope:
        return QStringLiteral("Eight-channel scope");
    case WindowKind::MotorSetup:
        return QStringLiteral("Motor type");
    case WindowKind::LoopDiagram:
        return QStringLiteral("Loop diagram");
    case WindowKind::Adjust:
        return AdjustTitle(main.state(), group);
    case WindowKind::AutomaticCommand:
        return QStringLiteral("Automatic command");
    case WindowKind::Macro:
        return QStringLiteral("Macro");
    case WindowKind::Download:
        return QStringLiteral("Download of programs");
    case WindowKind::Calibration:
        return QStringLiteral("Calibration");
    default:
        return QString();
    }
}

// A function this version does not have yet: a window that says so, keeping the
// layout code of the window it stands for.
template<WindowKind Kind>
QWidget *NotYet(start &main, int group)
{
    // WindowLayoutCode adds the group only for Adjust, so each placeholder Adjust window keeps its
    // own code. For every other kind the group does not change the code.
    return new NotAvailable(main, FunctionTitle(main, Kind, group), WindowLayoutCode(Kind, group));
}

using Frame = WindowFrame;
// Each kind appears in exactly one row. A layout code of 0 keeps the window out of the saved
// layout, and nullopt means no menu check mark follows the window. Only the Axis row docks.
const std::array<WindowEntry, 22> Table{{
    // kind                          layout code            check mark              frame                    docks  builder
    {WindowKind::Alarms,              Alarms::LayoutCode,    ShellMenu::Alarms,      Frame::Sizable,          false, Create<Alarms>},
    {WindowKind::Status,              Status::LayoutCode,    ShellMenu::Status,      Frame::Sizable,          false, Create<Status>},
    {WindowKind::MotorState,          Statemot::LayoutCode,  ShellMenu::MotorState,  Frame::Sizable,          false, Create<Statemot>},
    {WindowKind::BitEditor,           0,                     std::nullopt,           Frame::Sizable,          false, Create<BITEDIT>},
    {WindowKind::SerialLink,          0,                     std::nullopt,           Frame::FixedMinimisable, false, Create<Config>},
    {WindowKind::Axis,                AXISCHG::WindowCode,   ShellMenu::ChangeAxis,  Frame::Fixed,            true,  Create<AXISCHG>},
    {WindowKind::Preferences,         0,                     std::nullopt,           Frame::FixedMinimisable, false, CreatePreferences},
    {WindowKind::DriveInformation,    0,                     std::nullopt,           Frame::Fixed,            false, Create<DRVINFO>},
    {WindowKind::About,               0,                     std::nullopt,           Frame::Floating,         false, CreateAbout},
    {WindowKind::ParameterEditor,     Param::LayoutCode,     std::nullopt,           Frame::Sizable,          false, Create<Param>},
    {WindowKind::ParameterFileEditor, 0,                     std::nullopt,           Frame::Sizable,          false, Create<EDITFILE>},
    {WindowKind::Scope,               Oscillo::LayoutCode,   std::nullopt,           Frame::Sizable,          false, Create<Oscillo>},
    {WindowKind::EightChannelScope,   0,                     std::nullopt,           Frame::Sizable,          false, NotYet<WindowKind::EightChannelScope>},
    {WindowKind::MotorSetup,          0,                     std::nullopt,           Frame::Sizable,          false, NotYet<WindowKind::MotorSetup>},
    {WindowKind::LoopDiagram,         6,                     std::nullopt,           Frame::Sizable,          false, NotYet<WindowKind::LoopDiagram>},
    {WindowKind::Adjust,              AdjustCodeBase,        std::nullopt,           Frame::Sizable,          false, NotYet<WindowKind::Adjust>},
    {WindowKind::AutomaticCommand,    2,                     std::nullopt,           Frame::Sizable,          false, NotYet<WindowKind::AutomaticCommand>},
    {WindowKind::Macro,               10,                    ShellMenu::Macro,       Frame::Sizable,          false, NotYet<WindowKind::Macro>},
    {WindowKind::Download,            0,                     std::nullopt,           Frame::Floating,         false, NotYet<WindowKind::Download>},
    {WindowKind::Debug,               0,                     std::nullopt,           Frame::Sizable,          false, Create<Debug_var>},
    {WindowKind::Calibration,         0,                     std::nullopt,           Frame::Sizable,          false, NotYet<WindowKind::Calibration>},
    {WindowKind::LivePlot,            0,                     std::nullopt,           Frame::Sizable,          false, Create<LivePlot>},
}};
} // namespace

// Linear search. A kind with no row is a programming error and reaches Q_UNREACHABLE, so callers
// must pass only kinds listed in Table.
const WindowEntry &WindowEntryOf(WindowKind kind)
{
    for (const WindowEntry &entry : Table) {
        if (entry.kind == kind)
            return entry;
    }
    Q_UNREACHABLE();
}

// Finds the row that a saved layout code names. Codes from 100 up are Adjust groups, so 104 gives
// the Adjust row. Any other code must equal a row's code. A code of 0, a negative code or an
// unknown code gives nullptr, and the caller must check for it.
const WindowEntry *WindowEntryForCode(int code)
{
    // Code 3 is the loop adjust window of older layouts.
    if (code == 3 || code >= AdjustCodeBase)
        return &WindowEntryOf(WindowKind::Adjust);
    for (const WindowEntry &entry : Table) {
        // Without the code > 0 test, a record code of 0 would match the first row whose layout
        // code is 0.
        if (code > 0 && entry.layoutCode == code)
            return &entry;
    }
    return nullptr;
}

// Inverse of WindowEntryForCode: Adjust group 4 gives 104, which reads back as the Adjust row.
// Other kinds return their row's code unchanged.
int WindowLayoutCode(WindowKind kind, int group)
{
    const int code = WindowEntryOf(kind).layoutCode;
    return kind == WindowKind::Adjust ? code + group : code;
}
