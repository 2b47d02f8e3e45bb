/*
 * Runs one command line: help first, then the matching command inside a Session, turning usage
 * errors into BadUsage.
 */
#include "cli/VantorCtl.h"

#include "cli/CommandLine.h"
#include "cli/CommandTable.h"
#include "cli/ConsoleOutput.h"
#include "cli/ConsolePersonService.h"
#include "cli/Session.h"

#include <QDir>

#include <cstdio>

namespace VantorCtl
{
int Run(const QStringList &arguments, const QString &appFolder)
{
    ConsolePersonService errors;
    try {
        const CommandLine line = Parse(arguments);
        // --help is honoured before the command is looked up, so it works even when no command
        // entry matched.
        if (line.has(QStringLiteral("help"))) {
            Print(HelpText(line.command));
            return Success;
        }
        // With no known command, the full help goes to standard error and the status is BadUsage.
        if (!line.entry) {
            std::fputs(qPrintable(HelpText()), stderr);
            return BadUsage;
        }
        Session session(line, appFolder.isEmpty() ? QDir::currentPath() : appFolder);
        return session.exitCode(line.entry->run(session, line));
    } catch (const UsageError &error) {
        errors.note(error.text);
        return BadUsage;
    }
}
}
