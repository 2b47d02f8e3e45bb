#include "app/AppState.h"
#include "app/HelpManual.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

bool FolderTakesFiles(const QString &folder)
{
    // Try it: permission bits, read-only mounts and access lists all count, and for the
    // user the process runs as now.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".vantor-XXXXXX")));
    return probe.open();
}

QString SettingsFilePath(const QString &appFolder, const std::function<bool(const QString &)> &writable)
{
    const QString name = QStringLiteral("Kestrix.wui");
    const QString beside = QDir(appFolder).filePath(name);
    // Beside the program, where it can be kept there (a settings file the user may
    // write counts even in a folder that takes no new files).
    if (!QFileInfo(appFolder).isDir() || writable(appFolder))
        return beside;
    if (QFileInfo(beside).isFile()) {
        QFile file(beside);
        if (file.open(QIODevice::ReadWrite | QIODevice::Append))
            return beside;
    }
    // An installed program: the user's configuration folder, same name.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString folder = QDir(config).filePath(QStringLiteral("vantor-user"));
    QDir().mkpath(folder);
    return QDir(folder).filePath(name);
}

void InitApplication(AppState &state, const QString &appFolder)
{
    state.session.AxisNumber = 1;
    state.flags.LastWrittenParameter = -1;
    state.flags.DownloadInProgress = false;
    state.flags.RestoringLayout = false;
    state.flags.CatalogueChanged = false;
    state.flags.MainWindowClosing = false;
    state.settings.WindowLayoutList.clear();

    state.appFolder = appFolder;
    const QDir folder(appFolder);
    state.settingsFilePath = SettingsFilePath(appFolder, FolderTakesFiles);
    // Without the help file the help items simply do nothing.
    const QString help = folder.filePath(QStringLiteral("fh-kestrix.chm"));
    state.helpFilePath = QFileInfo::exists(help) ? help : QString();
    state.manualFolder = HelpManual::FindFolder(appFolder);

    InitFixedLists(state.lists);
    // Only firmware 2999 shows the calibration menu (catalogue adaptation).
    state.captions.CalibrationMenuVisible = false;
}
