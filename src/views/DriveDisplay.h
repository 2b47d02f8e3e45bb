#pragma once

#include "views/StatusWords.h"

#include <QString>
#include <optional>

class ParameterCatalogue;

// What the seven-segment display of the connected drive shows, as the pictures of
// the drive draw it: dark while no drive answers, "rdy" online without alarm, the
// code of the first alarm otherwise.
struct DriveDisplay
{
    enum class State { Dark, Ready, Alarm };
    State state = State::Dark;
    QString text; // empty when dark
    friend bool operator==(const DriveDisplay &, const DriveDisplay &) = default;
};

extern const QString DriveReadyText; // "rdy"

DriveDisplay DarkDriveDisplay();

// The code of the lowest set alarm bit: the first character of its label (bit labels
// of the alarm register 65 start with the character the drive shows). Empty for 0.
QString DriveAlarmCode(const ParameterCatalogue &catalogue, quint16 word);

// The display after one alarm poll. Empty when the poll leaves everything as it was
// (a download is running and nothing was read).
std::optional<DriveDisplay> ChooseDriveDisplay(bool driveOnline, const AlarmPoll &poll,
                                               const ParameterCatalogue &catalogue);
