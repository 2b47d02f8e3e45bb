/*
 * Runs the three commands that act on the drive as a whole. Identify connects and prints the
 * identification the session gathered, as aligned text or one JSON object. Store and Restart share
 * one routine that connects, triggers the action through the link and checks the process flag the
 * link sets. Both then require the drive to be online again before printing a confirmation.
 */
#include "cli/DriveCommands.h"

#include "cli/ConsoleOutput.h"
#include "cli/Session.h"
#include "cli/VantorCtl.h"
#include "params/ValueFormat.h"

namespace VantorCtl
{
namespace
{
// The restart flag picks the action. Any positional word is a usage mistake, and it is thrown
// before a connection is made.
int StoreOrRestart(Session &s, const CommandLine &line, bool restart)
{
    if (!line.positional.isEmpty())
        throw UsageError{QStringLiteral("%1 takes no arguments").arg(line.command)};
    // connect returns 0 when the drive is reached. Any other value is the exit status and is
    // passed straight on.
    if (const int status = s.connect())
        return status;
    ProcessFlags &flags = s.state().flags;
    if (restart) {
        s.link().RestartDrive();
        // The link reports success only through the process flags. A flag left unset means the
        // drive did not confirm, and the command fails with that reason.
        if (!flags.DriveRestarted)
            return s.failure(QStringLiteral("the drive was not restarted"));
    } else {
        s.link().StoreParametersInDrive();
        if (!flags.ParametersStored)
            return s.failure(QStringLiteral("the parameters were not stored"));
    }
    // Both end with an identification: the drive must be back.
    if (!s.state().session.DriveOnline)
        return s.failure(QString());
    // JSON gives a one-key object, "restarted" or "stored", set to true.
    if (s.json())
        PrintJson({{restart ? QStringLiteral("restarted") : QStringLiteral("stored"), true}});
    else
        Print(restart ? QStringLiteral("Drive restarted\n") : QStringLiteral("Parameters stored in the drive\n"));
    return Success;
}
} // namespace

int Identify(Session &s, const CommandLine &)
{
    if (const int status = s.connect())
        return status;
    const AppState &state = s.state();
    const DriveSession &d = state.session;
    const MainCaptions &c = state.captions;
    // section(':', 1) keeps everything after the first colon: "Motor: A: B" becomes "A: B" once
    // trimmed. A caption without a colon gives an empty text.
    const QString motor = c.MotorType.section(u':', 1).trimmed();
    const QString feedback = c.FeedbackType.section(u':', 1).trimmed();
    if (s.json()) {
        QJsonObject o;
        o[QStringLiteral("port")] = d.PortName;
        o[QStringLiteral("axis")] = d.AxisNumber;
        o[QStringLiteral("driveType")] = LastWord(c.DriveType);
        o[QStringLiteral("firmware")] = c.Firmware;
        o[QStringLiteral("firmwareVersion")] = d.FirmwareVersion;
        o[QStringLiteral("serialNumber")] = d.SerialNumber;
        o[QStringLiteral("maxCurrent")] = d.MaxDriveCurrent;
        o[QStringLiteral("nominalCurrent")] = d.NominalDriveCurrent;
        o[QStringLiteral("lineVoltage")] = d.LineVoltage;
        o[QStringLiteral("abilities")] = d.FirmwareAbilities;
        o[QStringLiteral("motorType")] = d.MotorType;
        o[QStringLiteral("motor")] = motor;
        o[QStringLiteral("feedbackType")] = d.FeedbackType;
        o[QStringLiteral("feedback")] = feedback;
        PrintJson(o);
        return Success;
    }
    QString text;
    text += QStringLiteral("Port           %1, axis %2\n").arg(d.PortName).arg(d.AxisNumber);
    text += QStringLiteral("Drive type     %1\n").arg(LastWord(c.DriveType));
    text += QStringLiteral("Firmware       %1 (version %2)\n").arg(c.Firmware).arg(d.FirmwareVersion);
    text += QStringLiteral("Serial number  %1\n").arg(d.SerialNumber);
    text += QStringLiteral("Ratings        %1 A maximum, %2 A nominal, %3 V line\n")
                .arg(d.MaxDriveCurrent).arg(d.NominalDriveCurrent).arg(d.LineVoltage);
    text += QStringLiteral("Motor          %1\n").arg(motor);
    text += QStringLiteral("Feedback       %1\n").arg(feedback);
    text += QStringLiteral("Abilities      0x%1\n").arg(ToHex4(d.FirmwareAbilities));
    Print(text);
    return Success;
}

int Store(Session &s, const CommandLine &line)
{
    return StoreOrRestart(s, line, false);
}

int Restart(Session &s, const CommandLine &line)
{
    return StoreOrRestart(s, line, true);
}
}
