#pragma once

#include "app/AppSettings.h"
#include "kit/ui/Shell.h"
#include "kit/ui/WindowRow.h"

#include <QSize>
#include <QWidget>
#include <optional>

class QMdiSubWindow;

// Every child window of the main window: the frame it lives in (a multi-document
// sub-window, or itself), sizes and places in 1/1440 inch, activation, the close
// request with its reason, and the layout record it leaves when the main window
// closes and takes back when the layout is restored.
class ChildWindow : public QWidget
{
    Q_OBJECT
public:
    // Why a close was asked for: by the window or the person (close box, a button,
    // Esc), or because the main window is closing.
    enum class CloseReason { Own, MainWindowClosing };

    ~ChildWindow() override;

    // What the main window knows of the window, received when it was made.
    const WindowRow &row() const { return m_row; }
    // Code of the window's layout record; 0 for a window that is not saved.
    int layoutCode() const { return m_row.layoutCode; }
    // The frame the window lives in: its multi-document sub-window, or itself.
    QWidget *outerWindow() const;
    // Takes the saved place, or the default place when it was saved minimised or
    // maximised; a layout saved minimised also minimises the window.
    virtual void applyLayoutRecord(const WindowLayoutRecord &record);
    // Closes the frame, so a sub-window does not stay behind empty.
    void closeWindow();

protected:
    // Rows 240 units apart keep long names inside them with a compact font.
    enum class TextSize { Standard, Compact };

    // A fixed border (any frame but a sizable one) takes the window's size hint.
    ChildWindow(Shell &shell, const WindowRow &row, QWidget *parent, TextSize text = TextSize::Standard);

    // Size of the frame when first shown; an empty size keeps the frame's own.
    virtual QSize designSizeTwips() const { return {}; }
    // Default place of the frame; an empty coordinate keeps the current one.
    virtual std::optional<int> defaultLeftTwips() const { return std::nullopt; }
    virtual std::optional<int> defaultTopTwips() const { return std::nullopt; }

    virtual void Form_Activate() {}
    virtual void Form_Deactivate() {}
    // Asked first when a close comes; false keeps the window open.
    virtual bool Form_QueryUnload(CloseReason) { return true; }
    // The window's own work when it closes (check marks, caches, timers).
    virtual void Form_Unload() {}
    // The record appended to the layout list when the main window closes.
    virtual QString layoutRecordText() const;
    // Extra work when the main window closes with layouts saved (configurations).
    virtual void saveWithLayout() {}

    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    CloseReason closeReason() const;
    int px(int twips) const;
    void setGeometryTwips(QWidget *child, int left, int top, int width, int height) const;
    void resizeOuterTwips(int width, int height);
    bool isOuterMaximised() const;

    Shell &m_shell;

private:
    void firstShow();
    void placeDefault();
    void placeAfterLastOpened();
    void activated();
    void watchFrame(QMdiSubWindow *frame);

    WindowRow m_row;
    QMdiSubWindow *m_watchedFrame = nullptr;
    bool m_shown = false;
    bool m_placed = false;
    bool m_closing = false;
};

// The open window of a kind as its class, or null (the shell may hand back the
// sub-window that holds it).
template<typename T>
T *FindChildWindow(const Shell &shell, WindowKind kind, int group = -1)
{
    QWidget *window = shell.findWindow(kind, group);
    if (!window)
        return nullptr;
    if (T *child = qobject_cast<T *>(window))
        return child;
    return window->findChild<T *>();
}
