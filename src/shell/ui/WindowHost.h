#pragma once

#include "kit/ui/Shell.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <optional>

class start;
class QMdiArea;
class QWidget;

// The child windows the main window holds: each kind made from its row in the window
// table, framed in the multi-document area as its row says (or as a window of its
// own), at most one window of a kind (of an adjust group).
class WindowHost : public QObject
{
    Q_OBJECT
public:
    WindowHost(start &main, QMdiArea *workspace);

    // The open window of that kind brought to the front, or a new one; null for a
    // kind the window showing it opens.
    QWidget *open(WindowKind kind, int group);
    void close(WindowKind kind, int group);
    QWidget *find(WindowKind kind, int group) const;
    void bringToFront(QWidget *window);
    // The kind of the active child window, when there is one.
    std::optional<WindowKind> activeKind() const;
    // Asks every window to close: the sub-windows in the order they were opened, then
    // the windows of their own.
    void closeAll();
    // Deletes every window now, while the main window still stands.
    void deleteAll();

signals:
    // A window of that kind is gone.
    void gone(WindowKind kind);

private:
    QWidget *frameOf(QWidget *window) const;
    static int key(WindowKind kind, int group) { return int(kind) * 1000 + qMax(group, -1) + 1; }

    start &m_main;
    QMdiArea *m_workspace;
    QHash<int, QPointer<QWidget>> m_open;
};
