/*
 * Ties the link's line log to the record setting. Turned off, it detaches any file; turned on, it
 * attaches a capped JSON-lines file in the per-user application data folder.
 */
#include "linelog/LineLogSetting.h"

#include "app/AppState.h"
#include "linelog/LineLog.h"

#include <QDir>
#include <QStandardPaths>

QString RecordedLineLogPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return QDir(folder).filePath(QStringLiteral("line-log.jsonl"));
}

bool FollowLineLogSetting(AppState &state, DriveLink &link, QString *error)
{
    LineLog &log = LineLog::of(link, &state.catalogue);
    if (!state.settings.RecordLineLog) {
        log.setFile(nullptr);
        return true;
    }
    // Already writing to that path: making a second LineLogFile for the same file is not needed.
    if (log.file() && log.file()->path() == RecordedLineLogPath())
        return true;
    auto file = std::make_unique<LineLogFile>(RecordedLineLogPath(), LineLogFile::Form::JsonLines, RecordedLineLogCapBytes);
    if (!file->open(error)) {
        // A file that cannot open also detaches any earlier file, so the log then writes to no
        // file.
        log.setFile(nullptr);
        return false;
    }
    log.setFile(std::move(file));
    return true;
}
