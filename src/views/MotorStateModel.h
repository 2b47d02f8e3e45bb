#pragma once

#include <QPointF>
#include <QString>
#include <QVector>
#include <optional>

struct AppState;
class DriveLink;

namespace MotorStateParameter
{
constexpr int Turns = 52;
constexpr int Speed = 68;
constexpr int ResolverPosition = 69;
}

// The three parameters of the motor state window, in panel order.
const QVector<int> &MotorStateList();

extern const QString OfflineText; // "Offline"

// Pointer end for a resolver position text, relative to the dial centre, for a dial
// of width d: 0 points up, positions grow counter-clockwise, length d / 4.
QPointF DialPointerOffset(const QString &resolverText, double dialWidth);

// One refresh: the three panel texts, "Offline" when the drive is offline, nothing
// (empty) when skipped or when the list read failed.
struct MotorStateTexts
{
    QString turns;
    QString speed;
    QString resolver;
    bool offline = false;
};
std::optional<MotorStateTexts> PollMotorState(AppState &state, DriveLink &link);
