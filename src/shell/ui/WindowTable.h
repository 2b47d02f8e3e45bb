#pragma once

#include "kit/ui/WindowRow.h"

#include <span>

class start;
class QWidget;

// One kind of child window as the main window knows it: its row, and how it is made.
struct WindowEntry
{
    WindowRow row;
    // Builds the window with its row (and its adjust group); null for a window that
    // the window showing it opens (the picture viewer).
    QWidget *(*build)(start &main, const WindowRow &row, int group);
};

// Every kind, one entry each.
std::span<const WindowEntry> WindowEntries();
const WindowEntry &WindowEntryOf(WindowKind kind);
const WindowRow &WindowRowOf(WindowKind kind);
// The row of the window a layout record names: an adjust group's window when the
// record has a group, otherwise the kind with that code; null when none has it.
const WindowRow *WindowRowForLayout(int code, int group);
// The window whose open state a menu item's check mark follows.
const WindowRow &WindowRowForMenu(ShellMenu item);
