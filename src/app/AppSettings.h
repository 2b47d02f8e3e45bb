#pragma once

#include <QString>
#include <QVector>
#include <optional>

class PersonService;
struct AppState;

#include "core/Profile.h"


// The settings held in memory (loaded at start-up, saved at exit).
struct AppSettings
{
    QString MonitorDefaultPath;
    QString ScopeFolder;          // SCOPEDEFAULTPATH
    QString ParamFileDefaultPath;
    QString PictureFolder;        // WMFDEFAULTPATH
    QString ScopeFileTitle;       // last trace file name chosen (not saved)
    QString LastParamFileName;    // last parameter file name chosen (not saved)
    QString PictureFileTitle;     // last picture file name chosen (not saved)
    int ScopeTraceWidth = 1;
    bool ScopeParamListFull = false;
    int ParamEditorRows = 15;     // row count − 1, 0..15
    bool ParamEditorFullList = true;
    bool DriveOnBackground = true;
    bool LogoOnBackground = true;
    bool SaveWindowsWhenQuit = false;
    QString ParameterFileExtension = QStringLiteral("VRX");
    QString WindowLayoutList;     // ",code,left,top,width,height" records of the closing windows
    bool RecordLineLog = false;   // the line log always written to a capped file in the user's data folder
};

QString NormaliseParameterFileExtension(const QString &text);

// Reads the settings file of the state into AppSettings and the DriveSession.
void LoadSettings(AppState &state);
// Writes the settings in their fixed order; on the first failed write shows
// "Error in initialisation file update" and stops. Returns false then.
bool SaveSettings(AppState &state, PersonService &person);

// What a network port adds to every reply time-out (NETWORK_ALLOWANCE, "SERIAL LINK"), in ms.
constexpr int DefaultNetworkAllowanceMs = 50;
constexpr int MaxNetworkAllowanceMs = 5000;

enum class WindowState { Normal, Minimised, Maximised };

struct WindowLayoutRecord
{
    int top = 0;
    int left = 0;
    int width = 0;
    int height = 0;
    WindowState state = WindowState::Normal;
    QString tag; // adjust group number for adjust windows
};

struct WindowToOpen
{
    int code = 0;
    WindowLayoutRecord record;
};

// Layout codes of the adjust windows: 100 + group. Older layouts name the loop
// adjust window (group 5) by 3.
constexpr int AdjustLayoutCodeBase = 100;
// The highest code of a window that is not an adjust window (11: the step response).
constexpr int HighestLayoutCode = 11;
// The adjust group a layout record's code names, or nothing.
std::optional<int> AdjustGroupOfLayoutCode(int code);

// Parses a WINDOWS_TO_OPEN text into the records to reopen, in order.
// mainWindowWidth decides which wide records are maximised.
// Only records that open a window are returned: codes 1..10 and the adjust windows
// (code 3, group 5, and 100 + g for the groups 0..9); their record's tag holds the
// group. Codes 0, 11..99, negative codes and unknown groups are left out.
QVector<WindowToOpen> ParseWindowLayout(const QString &text, int mainWindowWidth);
