#pragma once

#include "link/DriveSession.h"

#include <QString>
#include <array>
#include <functional>

class DriveLink;
struct AppState;

// Axis addresses of one multi-drop line.
constexpr int FirstAxis = 1;
constexpr int LastAxis = 15;

// What an axis indicator shows: light green with tag "X" for an axis that
// answered, light red and no tag otherwise; grey while a scan starts.
Rgb AxisIndicatorColour(bool answered);
QString AxisIndicatorTag(bool answered);
constexpr Rgb AxisIndicatorScanning{192, 192, 192};

// Reads parameter 0 of the axis; true when a value came back. Sends nothing
// while the drive is offline.
bool ProbeAxis(DriveLink &link, int axis);

// Makes the axis the one every request addresses, probes it and shows
// "Axis " + axis in the main window's axis panel. Returns the probe result.
bool SelectAxis(AppState &state, DriveLink &link, int axis);

using AxisScanResult = std::array<bool, LastAxis + 1>; // index = axis, [0] unused

// Probes the fifteen addresses one after another. Each probe first marks the
// drive online, so the read goes to the line whatever the connection state is.
// onAxis is told each result as soon as it is known (for the indicators).
AxisScanResult ScanAxes(DriveLink &link, const std::function<void(int axis, bool answered)> &onAxis = {});
