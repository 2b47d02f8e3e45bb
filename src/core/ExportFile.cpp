/*
 * Export helpers: AskExportPath runs the save dialog with its overwrite prompt on, and WriteExport
 * runs the caller's writer and shows one warning naming the path when it cannot.
 */
#include "core/ExportFile.h"

#include <QDir>
#include <QFileInfo>

QString AskExportPath(PersonService &person, PersonService::FileDialogRequest request)
{
    request.overwritePrompt = true;
    QString path = person.saveFileName(request);
    // A cancelled dialog stays empty; with extension csv, "report" becomes "report.csv".
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += u'.' + request.defaultExtension;
    return path;
}

bool WriteExport(PersonService &person, const QString &path, const std::function<bool(QString *error)> &write)
{
    QString error;
    // A folder path is refused before write runs.
    if (!QFileInfo(path).isDir() && write(&error))
        return true;
    person.showMessage(QStringLiteral("Cannot write ") + QDir::toNativeSeparators(path)
                           + (error.isEmpty() ? QString() : QStringLiteral("\n") + error),
                       QStringLiteral("Warning"), PersonService::Icon::Exclamation);
    return false;
}
