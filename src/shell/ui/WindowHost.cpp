/*
 * Keeps at most one child window per kind, or per kind and adjust group, in a hash of guarded
 * pointers, so a window that was closed and deleted reads as null and the next open builds a fresh
 * one. open builds or reuses the window from its table entry and frames it as a sub-window of the
 * multi-document area or as a window of its own. find, close and bringToFront use the same key and
 * the frame around the window, and activeKind maps the focused window back to its kind.
 */
#include "shell/ui/WindowHost.h"

#include "kit/ui/ChildWindow.h"
#include "shell/ui/WindowTable.h"
#include "shell/ui/start.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

WindowHost::WindowHost(start &main, QMdiArea *workspace) : QObject(&main), m_main(main), m_workspace(workspace) {}

QWidget *WindowHost::open(WindowKind kind, int group)
{
    const WindowEntry &entry = WindowEntryOf(kind);
    // Ungrouped kinds always use group -1, so their key stays one per kind whatever group the
    // caller passes.
    if (!entry.row.grouped)
        group = -1;
    if (QWidget *open = find(kind, group)) {
        bringToFront(open);
        return open;
    }
    if (!entry.build)
        return nullptr;
    QWidget *window = entry.build(m_main, entry.row, group);
    // Once deleted on close, its guarded entry in m_open turns null, and find then reports the
    // kind as not open.
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_open[key(kind, group)] = window;
    connect(window, &QObject::destroyed, this, [this, kind] { emit gone(kind); });

    if (entry.row.frame == WindowFrame::Floating) {
        // A window of its own that stays with the main window.
        if (window->parentWidget() != &m_main)
            window->setParent(&m_main, window->windowFlags() | Qt::Window);
        window->show();
        window->raise();
        window->activateWindow();
        return window;
    }
    QMdiSubWindow *sub = m_workspace->addSubWindow(window, SubWindowFlags(entry.row.frame));
    sub->setWindowIcon(window->windowIcon().isNull() ? m_main.windowIcon() : window->windowIcon());
    sub->show();
    m_workspace->setActiveSubWindow(sub);
    return window;
}

void WindowHost::close(WindowKind kind, int group)
{
    if (QWidget *window = find(kind, group))
        frameOf(window)->close();
}

QWidget *WindowHost::find(WindowKind kind, int group) const
{
    if (!WindowRowOf(kind).grouped)
        group = -1;
    return m_open.value(key(kind, group)).data();
}

QWidget *WindowHost::frameOf(QWidget *window) const
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        return sub;
    return window;
}

void WindowHost::bringToFront(QWidget *window)
{
    QWidget *frame = frameOf(window);
    if (frame->isMinimized())
        frame->showNormal();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(frame)) {
        m_workspace->setActiveSubWindow(sub);
        sub->raise();
    } else {
        frame->raise();
        frame->activateWindow();
    }
}

std::optional<WindowKind> WindowHost::activeKind() const
{
    QWidget *active = nullptr;
    if (QWidget *window = QApplication::activeWindow(); window && window != &m_main)
        active = window; // a floating window of ours (About box, download)
    else if (QMdiSubWindow *sub = m_workspace->activeSubWindow())
        active = sub->widget();
    if (!active)
        return std::nullopt;
    for (auto it = m_open.cbegin(); it != m_open.cend(); ++it) {
        if (it.value() && (it.value() == active || it.value()->isAncestorOf(active)))
            return WindowKind(it.key() / 1000);
    }
    // A window that another one opened (the picture viewer) knows its row.
    if (auto *child = qobject_cast<ChildWindow *>(active))
        return child->row().kind;
    return std::nullopt;
}

void WindowHost::closeAll()
{
    for (QMdiSubWindow *sub : m_workspace->subWindowList(QMdiArea::CreationOrder))
        sub->close();
    for (const QPointer<QWidget> &window : std::as_const(m_open)) {
        // The inner widgets of sub-windows are not top-level, so only the windows of their own are
        // closed here.
        if (window && window->isWindow())
            window->close();
    }
}

void WindowHost::deleteAll()
{
    for (QMdiSubWindow *sub : m_workspace->subWindowList())
        delete sub;
    for (const QPointer<QWidget> &window : std::as_const(m_open)) {
        // Deleting the sub-windows above has already nulled their guarded pointers, so only the
        // windows of their own are left to delete.
        if (window && window->isWindow())
            delete window.data();
    }
}
