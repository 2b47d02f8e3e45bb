#pragma once

#include "app/AppSettings.h"

#include <cstdlib>

// Every record a layout parse returns names a window the program has: an adjust
// window, whose record carries the group its code names, or one of the codes up to
// the highest the window table gives, with no group.
inline void CheckLayoutOpensRealWindows(const QVector<WindowToOpen> &windows)
{
    for (const WindowToOpen &entry : windows) {
        if (const std::optional<int> group = AdjustGroupOfLayoutCode(entry.code)) {
            if (entry.record.tag != QString::number(*group))
                std::abort();
        } else if (entry.code < 1 || entry.code > HighestLayoutCode || !entry.record.tag.isEmpty()) {
            std::abort();
        }
    }
}
