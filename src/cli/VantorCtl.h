#pragma once

#include <QString>
#include <QStringList>

// vantorctl: the command-line twin of the window program, for scripts and
// production lines. The same model underneath (link, catalogue, parameter files,
// scope acquisition); a console person-facing service on top.
namespace VantorCtl
{
// Exit status of the program.
enum Exit : int {
    Success = 0,
    OperationFailed = 1, // the drive answered but the operation did not succeed
    BadUsage = 2,        // unknown command or option, bad value on the command line
    DriveOffline = 3,    // the port cannot be opened or no drive answers on it
    BadFile = 4,         // the named file cannot be read or written, or is no parameter file
};

// Runs one command line (without the program name); appFolder holds the settings
// file "Kestrix.wui" unless --settings names another. Results go to standard
// output, the program's own messages to standard error.
int Run(const QStringList &arguments, const QString &appFolder);

// The help text of the program, or of one command.
QString HelpText(const QString &command = {});
}
