/*
 * Builds the file dialog requests shared by the parameter file commands and takes their answers
 * back into the application state. Request seeds a dialog from settings.ParamFileDefaultPath and
 * the remembered title; Remember, given a full path, stores its file name through
 * SetLastParamFileName and its folder in native separators, so the next Request from any caller
 * starts there.
 */
#include "files/ParameterFileChoice.h"

#include "app/AppState.h"

#include <QDir>
#include <QFileInfo>

QString ParameterFileChoice::Filter(const QString &extension)
{
    return QStringLiteral("Parameter files(*.%1)|*.%1|All files(*.*)|*.*").arg(extension);
}

QString ParameterFileChoice::EditorFilter()
{
    return QStringLiteral("Parameter files(*.VRX)|*.vrx|All files(*.*)|*.*");
}

QString ParameterFileChoice::LastParamFileName(const AppState &state)
{
    return state.settings.LastParamFileName;
}

void ParameterFileChoice::SetLastParamFileName(AppState &state, const QString &title)
{
    state.settings.LastParamFileName = title;
}

PersonService::FileDialogRequest ParameterFileChoice::Request(const AppState &state, const QString &title,
                                                              const QString &filter, const QString &defaultExtension)
{
    PersonService::FileDialogRequest request;
    request.title = title;
    request.filter = filter;
    request.defaultExtension = defaultExtension;
    request.initialFolder = state.settings.ParamFileDefaultPath;
    request.initialName = LastParamFileName(state);
    return request;
}

bool ParameterFileChoice::IsFullName(const QString &name)
{
    // A relative name, or one ending in a separator such as "C:/data/" (whose fileName() is
    // empty), counts as nothing chosen.
    return !name.isEmpty() && QFileInfo(name).isAbsolute() && !QFileInfo(name).fileName().isEmpty();
}

QString ParameterFileChoice::FolderOf(const QString &fullName)
{
    return QDir::toNativeSeparators(QFileInfo(fullName).absolutePath());
}

bool ParameterFileChoice::Remember(AppState &state, const QString &fullName)
{
    // Checked first, so a cancelled dialog's empty answer leaves the remembered title and folder
    // as they were.
    if (!IsFullName(fullName))
        return false;
    SetLastParamFileName(state, QFileInfo(fullName).fileName());
    state.settings.ParamFileDefaultPath = FolderOf(fullName);
    return true;
}
