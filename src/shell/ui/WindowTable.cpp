/*
 * Holds one entry for each kind of child window: its row (layout code, frame, help topic, menu
 * item and flags) and a builder that creates the window. The table is a function-local static
 * array built on the first lookup. Each lookup walks it from the start and returns the first
 * match. WindowEntryOf and WindowRowForMenu treat a missing row as impossible, while
 * WindowRowForLayout returns null.
 */
#include "shell/ui/WindowTable.h"

#include "app/AppState.h"
#include "auto/ui/Auto.h"
#include "auto/ui/FMacro.h"
#include "connection/ui/AXISCHG.h"
#include "connection/ui/Config.h"
#include "connection/ui/DRVINFO.h"
#include "diag/ui/Debug_var.h"
#include "download/ui/Monitor.h"
#include "editor/ui/Param.h"
#include "files/ui/COMPFILE.h"
#include "files/ui/EDITFILE.h"
#include "linelog/ui/LineLogWindow.h"
#include "scope/ui/Oscillo.h"
#include "scope/ui/Scope8ca.h"
#include "setup/ui/ADJUST.h"
#include "setup/ui/Calibration.h"
#include "setup/ui/MOTOR.h"
#include "setup/ui/SCHEMA.h"
#include "setup/ui/SINCOSAD.h"
#include "setup/ui/SetupForm.h"
#include "shell/ui/AboutBox.h"
#include "shell/ui/PREFEREN.h"
#include "shell/ui/start.h"
#include "tuning/ui/StepResponse.h"
#include "views/ui/Alarms.h"
#include "views/ui/BITEDIT.h"
#include "views/ui/LivePlot.h"
#include "views/ui/Statemot.h"
#include "views/ui/Status.h"

#include <array>

namespace
{
template<typename Window>
QWidget *Build(start &main, const WindowRow &row, int)
{
    return new Window(main, row);
}

QWidget *BuildAdjust(start &main, const WindowRow &row, int group)
{
    return new ADJUST(main, row, group);
}

QWidget *BuildEightChannelScope(start &main, const WindowRow &row, int)
{
    // The picture viewer has no builder, so the eight-channel scope receives that row and opens
    // the viewer itself.
    return new Scope8ca(main, row, WindowRowOf(WindowKind::PictureViewer));
}

QWidget *BuildPreferences(start &main, const WindowRow &row, int)
{
    auto *preferences = new PREFEREN(main, row);
    // Lets the main window redraw its background when the preferences change the background
    // pictures.
    QObject::connect(preferences, &PREFEREN::backgroundPicturesChanged, &main, &start::applyBackgroundPreferences);
    return preferences;
}

QWidget *BuildAbout(start &main, const WindowRow &, int)
{
    // Takes the application folder and the maker text instead of its row.
    return new AboutBox(main.state().appFolder, main.maker(), &main);
}

HelpManual::Topic Help(const char *page, const char *anchor)
{
    // The page and anchor are Latin-1 literals turned into QStrings.
    return {QString::fromLatin1(page), QString::fromLatin1(anchor)};
}

const std::array<WindowEntry, 28> &Table()
{
    using K = WindowKind;
    using F = WindowFrame;
    using M = ShellMenu;
    // No fills the menu column of rows that no menu item's check mark follows; WindowRowForMenu
    // never matches those rows.
    constexpr std::nullopt_t No = std::nullopt;
    // The parameter editor still names its own layout code.
    constexpr int Editor = Param::LayoutCode;
    constexpr int AdjustBase = AdjustLayoutCodeBase; // the window adds its group
    // A layout code of 0 marks a row that no layout record names, because WindowRowForLayout only
    // matches positive codes. The adjust row is the only grouped one.
    static const std::array<WindowEntry, 28> table{{
        // kind, layout code, frame, help topic, menu item, docks, grouped; builder
        {{K::Alarms,              1,      F::Sizable,          Help("status.html", "alarms"),                M::Alarms,     false, false}, Build<Alarms>},
        {{K::Status,              8,      F::Sizable,          Help("status.html", "status"),                M::Status,     false, false}, Build<Status>},
        {{K::MotorState,          7,      F::Sizable,          Help("status.html", "motor-state"),           M::MotorState, false, false}, Build<Statemot>},
        {{K::BitEditor,           0,      F::Sizable,          Help("status.html", "bit-editor"),            No,            false, false}, Build<BITEDIT>},
        {{K::SerialLink,          0,      F::FixedMinimisable, Help("connecting.html", "serial-link"),       No,            false, false}, Build<Config>},
        {{K::Axis,                9,      F::Fixed,            Help("connecting.html", "axis"),              M::ChangeAxis, true,  false}, Build<AXISCHG>},
        {{K::Preferences,         0,      F::FixedMinimisable, Help("connecting.html", "preferences"),       No,            false, false}, BuildPreferences},
        {{K::DriveInformation,    0,      F::Fixed,            Help("connecting.html", "drive-information"), No,            false, false}, Build<DRVINFO>},
        {{K::About,               0,      F::Floating,         Help("index.html", "about"),                  No,            false, false}, BuildAbout},
        {{K::ParameterEditor,     Editor, F::Sizable,          Help("parameters.html", "editor"),            No,            false, false}, Build<Param>},
        {{K::ParameterFileEditor, 0,      F::FixedMinimisable, Help("files.html", "file-editor"),            No,            false, false}, Build<EDITFILE>},
        {{K::Scope,               4,      F::Sizable,          Help("scopes.html", "two-channel"),           No,            false, false}, Build<Oscillo>},
        {{K::EightChannelScope,   0,      F::Sizable,          Help("scopes.html", "eight-channel"),         No,            false, false}, BuildEightChannelScope},
        {{K::MotorSetup,          0,      F::FixedMinimisable, Help("setup.html", "motor-type"),             No,            false, false}, Build<MOTOR>},
        {{K::LoopDiagram,         6,      F::Sizable,          Help("setup.html", "loop-diagram"),           No,            false, false}, Build<SCHEMA>},
        {{K::Adjust,              AdjustBase, F::Sizable,          Help("setup.html", "adjust"),                 No,            false, true}, BuildAdjust},
        {{K::AutomaticCommand,    2,      F::FixedMinimisable, Help("automatic.html", "automatic-command"),  No,            false, false}, Build<Auto>},
        {{K::Macro,               10,     F::FixedMinimisable, Help("automatic.html", "macro"),              M::Macro,      false, false}, Build<FMacro>},
        {{K::Download,            0,      F::Floating,         Help("automatic.html", "download"),           No,            false, false}, Build<Monitor>},
        {{K::Debug,               0,      F::FixedMinimisable, Help("parameters.html", "debug"),             No,            false, false}, Build<Debug_var>},
        {{K::Calibration,         0,      F::Fixed,            Help("setup.html", "calibration"),            No,            false, false}, Build<Calibration>},
        {{K::SetupTool,           0,      F::Fixed,            Help("setup.html", "setup-tool"),             No,            false, false}, Build<SetupForm>},
        {{K::SineCosineFactor,    0,      F::Fixed,            Help("setup.html", "sine-cosine-factor"),     No,            false, false}, Build<SINCOSAD>},
        {{K::CompareFile,         0,      F::FixedMinimisable, Help("files.html", "compare"),                No,            false, false}, Build<COMPFILE>},
        {{K::LivePlot,            0,      F::Sizable,          Help("scopes.html", "live-plot"),             No,            false, false}, Build<LivePlot>},
        {{K::StepResponse,        11,     F::Sizable,          Help("setup.html", "step-response"),          No,            false, false}, Build<StepResponse>},
        {{K::LineLog,             0,      F::Sizable,          Help("connecting.html", "line-log"),          No,            false, false}, Build<LineLogWindow>},
        // Opened by the eight-channel scope's "&Print", which the manual describes with it.
        {{K::PictureViewer,       0,      F::Sizable,          Help("scopes.html", "eight-channel"),         No,            false, false}, nullptr},
    }};
    return table;
}
} // namespace

std::span<const WindowEntry> WindowEntries()
{
    // The array converts to a span over all 28 entries.
    return Table();
}

const WindowEntry &WindowEntryOf(WindowKind kind)
{
    // Linear search, with the first row of that kind winning.
    for (const WindowEntry &entry : Table()) {
        if (entry.row.kind == kind)
            return entry;
    }
    // Reaching here means a kind with no row, so every WindowKind value must appear in the table.
    Q_UNREACHABLE();
}

const WindowRow &WindowRowOf(WindowKind kind)
{
    return WindowEntryOf(kind).row;
}

const WindowRow *WindowRowForLayout(int code, int group)
{
    for (const WindowEntry &entry : Table()) {
        const WindowRow &row = entry.row;
        // With code 4 and group -1 this matches the Scope row; code 0 with group -1 matches
        // nothing, since the code must be positive. Any group of 0 or more returns the first
        // grouped row, the adjust one, whatever the code.
        if (group >= 0 ? row.grouped : (code > 0 && !row.grouped && row.layoutCode == code))
            return &row;
    }
    return nullptr;
}

const WindowRow &WindowRowForMenu(ShellMenu item)
{
    for (const WindowEntry &entry : Table()) {
        // Rows whose menu item is empty never compare equal, so only the five rows with a menu
        // item (alarms, status, motor state, axis, macro) can match.
        if (entry.row.menuItem == item)
            return entry.row;
    }
    // A menu item without a row here is treated as impossible, like an unknown kind.
    Q_UNREACHABLE();
}
