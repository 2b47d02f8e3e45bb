#pragma once

// Geometry rules of the main window, in 1/1440 inch.

struct TwipSize
{
    int width = 0;
    int height = 0;
    friend bool operator==(const TwipSize &, const TwipSize &) = default;
};

// "Adjust windows": the main window shrinks around its child windows (largest right and
// bottom edges over them, in client coordinates), never beyond its size at start-up.
TwipSize AdjustedMainSize(int mainLeft, int mainTop, TwipSize initialSize, int largestRight, int largestBottom);

struct ToolbarPanelLefts
{
    int drive = 0;
    int motor = 0;
    int axis = 0;
    friend bool operator==(const ToolbarPanelLefts &, const ToolbarPanelLefts &) = default;
};

// The drive panels keep to the right end of the tool bar; the width counts as at least 9600.
ToolbarPanelLefts PlaceToolbarPanels(int mainWidth, int driveWidth, int motorWidth, int axisWidth);

// Progress window: count of total steps as a whole percentage (0 when there is no total).
int ProgressPercent(int count, int total);
