/*
 * Pure size rules for the main window, its tool-bar panels and the progress percentage.
 */
#include "app/MainGeometry.h"

#include "params/ValueFormat.h"

#include <algorithm>

TwipSize AdjustedMainSize(int mainLeft, int mainTop, TwipSize initialSize, int largestRight, int largestBottom)
{
    TwipSize size;
    // For example, with top 500, bottom 4000 and start height 9000: 4500 is not above 7500, so the
    // height is 5500.
    size.height = mainTop + largestBottom > initialSize.height - 1500 ? initialSize.height - mainTop - 200
                                                                       : largestBottom + 1500;
    size.width = mainLeft + largestRight <= initialSize.width ? largestRight + 150
                                                               : initialSize.width - mainLeft - 350;
    return size;
}

ToolbarPanelLefts PlaceToolbarPanels(int mainWidth, int driveWidth, int motorWidth, int axisWidth)
{
    // The axis panel's right edge sits 30 inside the drive panel's right edge.
    const int w = std::max(mainWidth, 9600);
    ToolbarPanelLefts lefts;
    lefts.drive = w - driveWidth - 150;
    lefts.motor = lefts.drive - motorWidth - 30;
    lefts.axis = lefts.drive + driveWidth - axisWidth - 30;
    return lefts;
}

int ProgressPercent(int count, int total)
{
    if (total <= 0)
        return 0;
    // For example, 1 of 3 is 33.33 and gives 33.
    return int(RoundHalfEven(double(count) / double(total) * 100.0));
}
