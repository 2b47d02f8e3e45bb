#pragma once

#include "core/PersonService.h"

#include <QString>

struct AppState;

// The file choice shared by the parameter file commands, the file editor and the
// debug read-out: the same titles and filters, and one remembered file title and
// folder, so whichever of them runs next starts where the last one left off.
namespace ParameterFileChoice
{
inline const QString SaveTitle = QStringLiteral("Save Drive parameters in a file");
inline const QString RecallTitle = QStringLiteral("Recall parameters from a file");
inline const QString EditTitle = QStringLiteral("Edit file parameters");
// The editor always works with this extension, whatever the preference says.
inline const QString EditorExtension = QStringLiteral("VRX");

// Feedback information reports written from the editor for the motor setup.
inline const QString ReportSaveTitle = QStringLiteral("Save FB infos in a file");
inline const QString ReportExtension = QStringLiteral("FBI");
inline const QString ReportFilter = QStringLiteral("FB info files(*.FBI)|*.FBI|All files(*.*)|*.*");

// "Parameter files(*.EXT)|*.EXT|All files(*.*)|*.*" for the preferred extension.
QString Filter(const QString &extension);
// The editor's own filter, with the lower-case pattern it has always had.
QString EditorFilter();

// The file title last chosen in any parameter file dialog; empty until one is chosen.
// It lives as long as the application state and is not saved.
QString LastParamFileName(const AppState &state);
void SetLastParamFileName(AppState &state, const QString &title);

// A dialog request that starts in the remembered folder with the remembered title.
PersonService::FileDialogRequest Request(const AppState &state, const QString &title, const QString &filter,
                                         const QString &defaultExtension);

// A dialog's answer names a file only when it is a full (absolute) path; anything
// else means nothing was chosen.
bool IsFullName(const QString &name);
// The folder part of a full name, in the platform's separators.
QString FolderOf(const QString &fullName);
// Takes a dialog's answer: false, changing nothing, when it is no full name;
// otherwise remembers its title and folder (ParamFileDefaultPath).
bool Remember(AppState &state, const QString &fullName);
}
