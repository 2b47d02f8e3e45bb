#pragma once

#include "kit/ui/Shell.h"

#include <QHash>
#include <QObject>

class start;
class QAction;
class QMdiArea;
class QMenu;

// The main window's menu bar, built from a table of menus and items; each item runs
// one of the main window's commands. The "&Window" menu lists the open windows each
// time it is opened.
class MainMenus : public QObject
{
    Q_OBJECT
public:
    MainMenus(start &main, QMdiArea *workspace);

    // The item with that object name ("MenuUtilities_Debug").
    QAction *item(const char *name) const;
    void setChecked(ShellMenu item, bool checked);

private:
    void buildWindowMenu();

    start &m_main;
    QMdiArea *m_workspace;
    QHash<QString, QAction *> m_items;
    QHash<int, QAction *> m_checkItems; // by ShellMenu
    QMenu *m_windowMenu = nullptr;
};
