#pragma once

#include "app/AppSettings.h"
#include "app/ReportPictures.h"
#include "link/DriveLink.h"
#include "link/DriveSession.h"
#include "params/FixedLists.h"
#include "params/ParameterCatalogue.h"
#include "params/StoredParameters.h"

#include <QObject>
#include <functional>

// Notifications from the model to whatever windows are open.
class AppEvents : public QObject
{
    Q_OBJECT
signals:
    void captionsChanged();
    void catalogueApplied();
    // An adjust group's row count changed: an open window of that group must be rebuilt.
    void adjustGroupCountChanged(int group);
};

// The whole process-wide state, owned by the application object and handed by
// reference to whoever needs it; a test builds a fresh one in one line.
struct AppState
{
    DriveSession session;
    ProcessFlags flags;
    LastReadValues lastRead{};
    StoredParameters stored;
    ParameterCatalogue catalogue;
    FixedLists lists;
    MainCaptions captions;
    AppSettings settings;
    AppEvents events;
    // The pictures added to the commissioning report during this session.
    ReportPictures reportPictures;

    QString appFolder;        // the executable's folder, or a test's temporary folder
    QString settingsFilePath; // appFolder + "Kestrix.wui"
    QString helpFilePath;     // appFolder + "fh-kestrix.chm" when it exists
    QString manualFolder;     // the HTML manual's folder, empty when it is missing
};

// The parts of the state the drive link works on.
inline DriveLinkState LinkStateOf(AppState &state)
{
    return {state.session, state.flags, state.lastRead, state.lists.ActiveAfterSaveList};
}

// Start-up initialisation: defaults, fixed lists, adjust groups, file paths.
void InitApplication(AppState &state, const QString &appFolder);

// True when new files can be made in the folder by this process.
bool FolderTakesFiles(const QString &folder);
// Where the settings file "Kestrix.wui" lives: beside the program when that folder can
// be written (writable decides), otherwise in the user's configuration folder
// (…/vantor-user/Kestrix.wui), which is created.
QString SettingsFilePath(const QString &appFolder, const std::function<bool(const QString &)> &writable);
