#pragma once

#include <QDir>
#include <QTemporaryDir>

// A folder for the files a target writes each input: in memory where the system has
// one, since a replaced file is synced to disk and the sync would set the pace.
inline QString FuzzFolder()
{
    static QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists()
                                    ? QStringLiteral("/dev/shm/vantor-fuzz-XXXXXX")
                                    : QDir::tempPath() + QStringLiteral("/vantor-fuzz-XXXXXX"));
    return folder.path();
}
