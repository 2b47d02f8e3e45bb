#pragma once

#include <QList>
#include <QSet>
#include <QString>

namespace VantorCtl
{
class Session;
struct CommandLine;

// One command of vantorctl: what runs it, the options it takes beyond the common
// ones, and what the help says of it.
struct Command
{
    QString name;
    // Returns the exit status; a command-line mistake throws UsageError.
    int (*run)(Session &session, const CommandLine &line);
    QSet<QString> valueOptions;
    QSet<QString> switches;
    QString summary; // its lines in the program's help
    QString help;    // its own help (COMMAND --help)
};

// Every command, in the order the help lists them.
const QList<Command> &Commands();

// The command of that name, or none.
const Command *FindCommand(const QString &name);
}
