#include "app/AppState.h"
#include "app/HelpManual.h"

#include <QDir>
#include <QFileInfo>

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
    state.settingsFilePath = folder.filePath(QStringLiteral("Kestrix.wui"));
    // Without the help file the help items simply do nothing.
    const QString help = folder.filePath(QStringLiteral("fh-kestrix.chm"));
    state.helpFilePath = QFileInfo::exists(help) ? help : QString();
    state.manualFolder = HelpManual::FindFolder(appFolder);

    InitFixedLists(state.lists);
    // Only firmware 2999 shows the calibration menu (catalogue adaptation).
    state.captions.CalibrationMenuVisible = false;
}
