#pragma once

#include "app/HelpManual.h"
#include "kit/ui/Shell.h"

#include <optional>
#include <qnamespace.h>

// How the main window frames a child window.
enum class WindowFrame {
    Sizable,          // multi-document frame with minimise and maximise buttons
    Fixed,            // multi-document frame that neither minimises nor maximises
    FixedMinimisable, // multi-document frame with a minimise button only
    Floating,         // a window of its own that stays with the main window
};

// What the main window knows of one kind of child window. The window table holds
// one row per kind, and each window receives its row when it is made.
struct WindowRow
{
    WindowKind kind;
    // Code of the layout record the window leaves when the main window closes and is
    // reopened from; 0 for a window that is not reopened.
    int layoutCode;
    WindowFrame frame;
    // The manual's place for F1 in the window, and "&Commands" while it is in front.
    HelpManual::Topic help;
    // The menu item whose check mark follows the window's open state; for a docking
    // window it marks the docked mode, set by a restored layout and kept when it closes.
    std::optional<ShellMenu> menuItem;
    // Keeps its own place at the main window's edge rather than the saved one.
    bool docks = false;
    // One window per adjust group, whose number adds to the layout code.
    bool grouped = false;

    // The row of the window of one group.
    WindowRow ofGroup(int group) const
    {
        WindowRow own = *this;
        if (grouped)
            own.layoutCode += group;
        return own;
    }
    // The frame keeps the window's own size.
    bool fixedBorder() const { return frame != WindowFrame::Sizable; }
};

// The multi-document frame of a window with that frame: the buttons it offers
// besides close.
inline Qt::WindowFlags SubWindowFlags(WindowFrame frame)
{
    Qt::WindowFlags flags = Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    switch (frame) {
    case WindowFrame::Fixed:
        return flags | Qt::CustomizeWindowHint;
    case WindowFrame::FixedMinimisable:
        return flags | Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint;
    case WindowFrame::Sizable:
    case WindowFrame::Floating:
        break;
    }
    return flags | Qt::WindowMinMaxButtonsHint;
}
