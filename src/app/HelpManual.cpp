/*
 * Finds the HTML manual and turns a help topic into a URL. FindFolder tries the build-tree folder
 * before the installed one, and accepts a folder only when it holds index.html. Location prefers
 * an existing compiled help file. Otherwise it builds a file URL to the topic's page, with the
 * anchor as its fragment.
 */
#include "app/HelpManual.h"

#include <QDir>
#include <QFileInfo>

namespace HelpManual
{
QString FindFolder(const QString &appFolder)
{
    const QDir app(appFolder);
    const QString candidates[] = {
        app.filePath(QStringLiteral("manual")),
        app.filePath(QStringLiteral("../share/doc/vantor-user/manual")),
    };
    for (const QString &folder : candidates) {
        if (QFileInfo::exists(QDir(folder).filePath(QStringLiteral("index.html"))))
            return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    }
    return QString();
}

QUrl Location(const QString &helpFilePath, const QString &manualFolder, const Topic &topic)
{
    if (!helpFilePath.isEmpty() && QFileInfo::exists(helpFilePath))
        return QUrl::fromLocalFile(helpFilePath);
    if (manualFolder.isEmpty())
        return QUrl();
    // An empty page name falls back to index.html; a page that is not there yields an empty URL.
    const QString page = QDir(manualFolder).filePath(topic.page.isEmpty() ? QStringLiteral("index.html") : topic.page);
    if (!QFileInfo::exists(page))
        return QUrl();
    QUrl url = QUrl::fromLocalFile(page);
    if (!topic.anchor.isEmpty())
        url.setFragment(topic.anchor);
    return url;
}

Topic Contents()
{
    return {QStringLiteral("index.html"), QStringLiteral("contents")};
}

Topic Commands()
{
    return {QStringLiteral("index.html"), QStringLiteral("commands")};
}

Topic KeyboardShortcuts()
{
    return {QStringLiteral("index.html"), QStringLiteral("keyboard")};
}

Topic UsingHelp()
{
    return {QStringLiteral("index.html"), QStringLiteral("using-help")};
}
} // namespace HelpManual
