/*
 * Decides what the drive's seven-segment picture shows after each alarm poll: dark when offline,
 * "rdy" for a zero alarm word, else the first character of the lowest set alarm bit's label.
 */
#include "views/DriveDisplay.h"

#include "params/ParameterCatalogue.h"

const QString DriveReadyText = QStringLiteral("rdy");

DriveDisplay DarkDriveDisplay()
{
    return {DriveDisplay::State::Dark, QString()};
}

QString DriveAlarmCode(const ParameterCatalogue &catalogue, quint16 word)
{
    // Scans from bit 0 upward, so with word 0x0006 the label of bit 1 decides and bit 2 is never
    // looked at.
    for (int bit = 0; bit < 16; ++bit) {
        if (!(word & (1u << bit)))
            continue;
        const QString label = catalogue.bitLabel(ViewParameter::Alarms, bit).trimmed();
        // A bit without a label still is an alarm: the display must not read "rdy".
        return label.isEmpty() ? QStringLiteral("-") : label.left(1);
    }
    return QString();
}

std::optional<DriveDisplay> ChooseDriveDisplay(bool driveOnline, const AlarmPoll &poll,
                                               const ParameterCatalogue &catalogue)
{
    using Outcome = AlarmPoll::Outcome;
    // Offline is handled here, before the switch, so its case below only keeps the switch
    // complete.
    if (!driveOnline || poll.outcome == Outcome::Offline)
        return DarkDriveDisplay();
    switch (poll.outcome) {
    case Outcome::Skipped:
        return std::nullopt;
    case Outcome::Kept: // the alarm word was read as 0; only the enable word failed
        return DriveDisplay{DriveDisplay::State::Ready, DriveReadyText};
    case Outcome::Unchanged:
    case Outcome::Changed:
        if (poll.word == 0)
            return DriveDisplay{DriveDisplay::State::Ready, DriveReadyText};
        return DriveDisplay{DriveDisplay::State::Alarm, DriveAlarmCode(catalogue, poll.word)};
    case Outcome::Offline:
        break;
    }
    return DarkDriveDisplay();
}
