/*
 * Probes drive axes on a multi-drop line by reading parameter 0, selects the axis that requests
 * address, and gives the indicator colour and tag for a probe result.
 */
#include "connection/AxisScan.h"

#include "app/AppState.h"
#include "link/DriveLink.h"

Rgb AxisIndicatorColour(bool answered)
{
    return answered ? Rgb{0, 255, 0} : Rgb{255, 0, 0};
}

QString AxisIndicatorTag(bool answered)
{
    return answered ? QStringLiteral("X") : QString();
}

bool ProbeAxis(DriveLink &link, int axis)
{
    return link.ReadParameter(axis, 0).isValue();
}

bool SelectAxis(AppState &state, DriveLink &link, int axis)
{
    // The axis is selected and the caption changed even when the probe gets no answer.
    state.session.AxisNumber = axis;
    const bool answered = ProbeAxis(link, axis);
    // The drive on the new axis is identified by the next connection check.
    state.captions.AxisPanel = QStringLiteral("Axis ") + QString::number(axis);
    emit state.events.captionsChanged();
    return answered;
}

AxisScanResult ScanAxes(DriveLink &link, const std::function<void(int, bool)> &onAxis)
{
    // Value-initialised, so the unused slot [0] stays false.
    AxisScanResult result{};
    for (int axis = FirstAxis; axis <= LastAxis; ++axis) {
        // The online flag is set before each probe, so an earlier unanswered axis cannot stop the
        // following probes from reaching the line.
        link.session().DriveOnline = true;
        result[axis] = ProbeAxis(link, axis);
        if (onAxis)
            onAxis(axis, result[axis]);
    }
    return result;
}
