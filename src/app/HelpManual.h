#pragma once

#include <QString>
#include <QUrl>

// The program's manual: HTML pages shipped beside the executable ("manual") or in the
// installed documentation folder. A help topic is a page and an anchor in it.
namespace HelpManual
{
struct Topic
{
    QString page;   // file name in the manual folder
    QString anchor; // empty: the top of the page
};

// The manual's folder for a program in appFolder, or empty when it is not there:
// appFolder/manual (build tree), then appFolder/../share/doc/vantor-user/manual
// (installed).
QString FindFolder(const QString &appFolder);

// What a help request opens: the maker's compiled help file when it exists (as
// before, without a topic), otherwise the manual page at the topic; an empty URL when
// neither is there.
QUrl Location(const QString &helpFilePath, const QString &manualFolder, const Topic &topic);

// Topics of the Help menu.
Topic Contents();
Topic Commands();
Topic KeyboardShortcuts();
Topic UsingHelp();
} // namespace HelpManual
