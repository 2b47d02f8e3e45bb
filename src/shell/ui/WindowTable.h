#pragma once

#include "kit/ui/Shell.h"

#include <QString>
#include <optional>

class start;
class QWidget;

// How the main window frames a child window.
enum class WindowFrame {
    Sizable,          // multi-document frame with minimise and maximise buttons
    Fixed,            // multi-document frame that neither minimises nor maximises
    FixedMinimisable, // multi-document frame with a minimise button only
    Floating,         // a window of its own that stays with the main window
};

// What the main window knows of one kind of child window. Each kind has one row.
struct WindowEntry
{
    WindowKind kind;
    // Code of the layout record the window leaves when the main window closes and is
    // reopened from; 0 for a window that is not reopened. Adjust windows add their group.
    int layoutCode;
    // The menu item whose check mark follows the window's open state; for a docking
    // window it marks the docked mode, set by a restored layout and kept when it closes.
    std::optional<ShellMenu> checkItem;
    WindowFrame frame;
    // Keeps its own place at the main window's edge rather than the saved one.
    bool docks;
    // Builds the window (the adjust group for adjust windows).
    QWidget *(*create)(start &main, int group);
};

// The row of a kind.
const WindowEntry &WindowEntryOf(WindowKind kind);
// The row a layout record's code names (adjust windows: 100 + group), or null.
const WindowEntry *WindowEntryForCode(int code);
// Layout code of a window of that kind and adjust group.
int WindowLayoutCode(WindowKind kind, int group);
