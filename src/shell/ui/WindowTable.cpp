#include "shell/ui/WindowTable.h"

#include "app/AppState.h"
#include "shell/ui/AboutBox.h"
#include "connection/ui/AXISCHG.h"
#include "connection/ui/Config.h"
#include "connection/ui/DRVINFO.h"
#include "shell/ui/PREFEREN.h"
#include "shell/ui/start.h"
#include "auto/ui/Auto.h"
#include "auto/ui/FMacro.h"
#include "diag/ui/Debug_var.h"
#include "download/ui/Monitor.h"
#include "files/ui/COMPFILE.h"
#include "files/ui/EDITFILE.h"
#include "editor/ui/Param.h"
#include "scope/ui/Oscillo.h"
#include "scope/ui/Scope8ca.h"
#include "setup/ui/ADJUST.h"
#include "setup/ui/Calibration.h"
#include "setup/ui/MOTOR.h"
#include "setup/ui/SCHEMA.h"
#include "setup/ui/SINCOSAD.h"
#include "setup/ui/SetupForm.h"
#include "views/ui/Alarms.h"
#include "views/ui/BITEDIT.h"
#include "views/ui/LivePlot.h"
#include "views/ui/Statemot.h"
#include "views/ui/Status.h"

#include <array>

namespace
{
constexpr int AdjustCodeBase = 100;

template<typename Window>
QWidget *Create(start &main, int)
{
    return new Window(main);
}

QWidget *CreateAdjust(start &main, int group)
{
    return new ADJUST(main, group);
}

QWidget *CreatePreferences(start &main, int)
{
    auto *preferences = new PREFEREN(main);
    QObject::connect(preferences, &PREFEREN::backgroundPicturesChanged, &main, &start::applyBackgroundPreferences);
    return preferences;
}

QWidget *CreateAbout(start &main, int)
{
    return new AboutBox(main.state().appFolder, main.maker(), &main);
}

using Frame = WindowFrame;
const std::array<WindowEntry, 25> Table{{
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
    {WindowKind::EightChannelScope,   0,                     std::nullopt,           Frame::Sizable,          false, Create<Scope8ca>},
    {WindowKind::MotorSetup,          0,                     std::nullopt,           Frame::Sizable,          false, Create<MOTOR>},
    {WindowKind::LoopDiagram,         6,                     std::nullopt,           Frame::Sizable,          false, Create<SCHEMA>},
    {WindowKind::Adjust,              AdjustCodeBase,        std::nullopt,           Frame::Sizable,          false, CreateAdjust},
    {WindowKind::AutomaticCommand,    2,                     std::nullopt,           Frame::Sizable,          false, Create<Auto>},
    {WindowKind::Macro,               10,                    ShellMenu::Macro,       Frame::Sizable,          false, Create<FMacro>},
    {WindowKind::Download,            0,                     std::nullopt,           Frame::Floating,         false, Create<Monitor>},
    {WindowKind::Debug,               0,                     std::nullopt,           Frame::Sizable,          false, Create<Debug_var>},
    {WindowKind::Calibration,         0,                     std::nullopt,           Frame::Sizable,          false, Create<Calibration>},
    {WindowKind::SetupTool,           0,                     std::nullopt,           Frame::Fixed,            false, Create<SetupForm>},
    {WindowKind::SineCosineFactor,    0,                     std::nullopt,           Frame::Fixed,            false, Create<SINCOSAD>},
    {WindowKind::CompareFile,         0,                     std::nullopt,           Frame::FixedMinimisable, false, Create<COMPFILE>},
    {WindowKind::LivePlot,            0,                     std::nullopt,           Frame::Sizable,          false, Create<LivePlot>},
}};
} // namespace

const WindowEntry &WindowEntryOf(WindowKind kind)
{
    for (const WindowEntry &entry : Table) {
        if (entry.kind == kind)
            return entry;
    }
    Q_UNREACHABLE();
}

const WindowEntry *WindowEntryForCode(int code)
{
    // Code 3 is the loop adjust window of older layouts.
    if (code == 3 || code >= AdjustCodeBase)
        return &WindowEntryOf(WindowKind::Adjust);
    for (const WindowEntry &entry : Table) {
        if (code > 0 && entry.layoutCode == code)
            return &entry;
    }
    return nullptr;
}

int WindowLayoutCode(WindowKind kind, int group)
{
    const int code = WindowEntryOf(kind).layoutCode;
    return kind == WindowKind::Adjust ? code + group : code;
}
