/*
 * Turns the three motor-state parameters into panel texts and a resolver position into a dial
 * pointer offset. PollMotorState reads all three in one list exchange and, only when that read
 * succeeds, formats each value from state.lastRead with the catalogue, trimmed.
 */
#include "views/MotorStateModel.h"

#include "app/AppState.h"
#include "link/DriveLink.h"
#include "params/ValueFormat.h"

#include <cmath>

const QString OfflineText = QStringLiteral("Offline");

const QVector<int> &MotorStateList()
{
    // Built once on first call; the returned reference stays valid for the whole run.
    static const QVector<int> list{MotorStateParameter::Turns, MotorStateParameter::Speed,
                                   MotorStateParameter::ResolverPosition};
    return list;
}

// Example for a dial of width 200: "0" gives (0, −50), straight up since screen y grows downward;
// "90" gives about (−50, 0), a quarter turn counter-clockwise.
QPointF DialPointerOffset(const QString &resolverText, double dialWidth)
{
    // The factor is 3.1415 rather than pi: positions keep the pointer angles users know.
    const double a = ParseNumber(resolverText) / 180.0 * 3.1415;
    return {-std::sin(a) * dialWidth / 4.0, -std::cos(a) * dialWidth / 4.0};
}

std::optional<MotorStateTexts> PollMotorState(AppState &state, DriveLink &link)
{
    // A download owns the link, so nothing is read and the caller keeps what it shows.
    if (state.flags.DownloadInProgress)
        return std::nullopt;
    if (!state.session.DriveOnline)
        return MotorStateTexts{OfflineText, OfflineText, OfflineText, true};
    const QVector<int> &list = MotorStateList();
    if (!link.ReadParameterList(state.session.AxisNumber, list, int(list.size()) - 1))
        return std::nullopt;
    const auto text = [&state](int n) {
        return FormatParameterValue(state.catalogue, state.lastRead[n], n).trimmed();
    };
    return MotorStateTexts{text(MotorStateParameter::Turns), text(MotorStateParameter::Speed),
                           text(MotorStateParameter::ResolverPosition), false};
}
