#pragma once

enum class AlarmLight;
struct AppState;
class DriveLink;
struct DriveDisplay;
class PersonService;
class QMdiArea;
class QPrinter;
class QString;
class QWidget;

// Child windows the main window can open, close and find.
enum class WindowKind {
    Alarms, Status, MotorState, BitEditor,
    SerialLink, Axis, Preferences, DriveInformation, About,
    ParameterEditor, ParameterFileEditor, Scope, EightChannelScope,
    MotorSetup, LoopDiagram, Adjust, AutomaticCommand, Macro,
    Download, Debug, Calibration, SetupTool, SineCosineFactor,
    CompareFile, LivePlot, PictureViewer, StepResponse, LineLog
};

// Menu items whose check mark follows a window.
enum class ShellMenu { Status, Alarms, MotorState, ChangeAxis, Macro };

// What the main window offers every child window. Implemented by the main window
// (and by a small test double in window tests).
class Shell
{
public:
    virtual ~Shell() = default;

    virtual AppState &state() = 0;
    virtual DriveLink &link() = 0;
    virtual PersonService &person() = 0;

    // The multi-document area the child windows live in (may be null in tests).
    virtual QMdiArea *workspace() = 0;

    // Opens (or brings to the front) a child window; group is the adjust group.
    virtual QWidget *openWindow(WindowKind kind, int group = -1) = 0;
    virtual void closeWindow(WindowKind kind, int group = -1) = 0;
    // The open window of that kind, or null.
    virtual QWidget *findWindow(WindowKind kind, int group = -1) const = 0;

    virtual void setMenuChecked(ShellMenu item, bool checked) = 0;
    virtual bool isMenuChecked(ShellMenu item) const = 0;

    virtual void setAlarmLight(AlarmLight light) = 0;
    // What the drive picture on the background shows of the connected drive.
    virtual void setDriveDisplay(const DriveDisplay &display) = 0;

    // The printer shared by the print commands (the one chosen with "&Printer setup...").
    virtual QPrinter &printer() = 0;
    // The progress window of long transfers: a title and ProgressTotal steps; the
    // steps of ReadParameterList over 0..95 advance it by themselves.
    virtual void beginProgress(const QString &title, int total) = 0;
    virtual void stepProgress() = 0;
    virtual void endProgress() = 0;
    // Width of the main window in 1/1440 inch (axis window docking, layout restore).
    virtual int mainWidthTwips() const = 0;
};
