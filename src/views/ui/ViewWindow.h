#pragma once

#include "app/AppSettings.h"
#include "app/ui/Shell.h"
#include "link/DriveSession.h"

#include <QPoint>
#include <QSize>
#include <QWidget>
#include <optional>

class QLabel;
struct BitLook;

// Common behaviour of the drive status windows: design size and place in 1/1440 inch,
// placement from a saved layout, the layout record appended when the main window
// closes, and activation (a maximised window comes back to normal).
class ViewWindow : public QWidget
{
    Q_OBJECT
public:
    // Takes the saved place, or the default place when it was saved minimised or
    // maximised; a layout saved minimised also minimises the window.
    void applyLayoutRecord(const WindowLayoutRecord &record);

    // The frame the window lives in: its multi-document sub-window, or itself.
    QWidget *outerWindow() const;

protected:
    // layoutCode: code of the saved layout record; 0 for a window that is not saved.
    ViewWindow(Shell &shell, int layoutCode, QWidget *parent);

    virtual QSize designSizeTwips() const = 0;
    // Default place of the frame; an empty coordinate keeps the current one.
    virtual std::optional<int> defaultLeftTwips() const { return std::nullopt; }
    virtual std::optional<int> defaultTopTwips() const { return std::nullopt; }
    virtual void Form_Activate() {}
    // The window's own work when it closes (check marks, caches, timers).
    virtual void Form_Unload() {}

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

    int px(int twips) const;
    void setGeometryTwips(QWidget *child, int left, int top, int width, int height) const;
    void resizeOuterTwips(int width, int height);
    bool isOuterMaximised() const;
    // Closes the frame, so a sub-window does not stay behind empty.
    void closeWindow();

    Shell &m_shell;

private:
    void placeDefault();
    void activated();

    int m_layoutCode;
    bool m_shown = false;
    bool m_placed = false;
    bool m_closing = false;
};

// One-character indicator box of a bit display.
QLabel *MakeBitBox(QWidget *parent, const QString &objectName);
// Colour of a box as last set, or empty while it has none.
std::optional<Rgb> BoxColour(const QLabel *box);
// Sets colour and text together, only when the colour changes; true when it did.
bool SetBoxLook(QLabel *box, const BitLook &look);
// Sets colour and text unconditionally.
void ForceBoxLook(QLabel *box, const BitLook &look);
QColor ToColor(const Rgb &rgb);

// The open window of a kind as its class, or null (the shell may hand back the
// sub-window that holds it).
template<typename T>
T *FindViewWindow(const Shell &shell, WindowKind kind)
{
    QWidget *window = shell.findWindow(kind);
    if (!window)
        return nullptr;
    if (T *view = qobject_cast<T *>(window))
        return view;
    return window->findChild<T *>();
}
