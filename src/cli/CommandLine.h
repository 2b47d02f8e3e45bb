#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace VantorCtl
{
struct Command;

// One command line, read: the command, its words and its options.
struct CommandLine
{
    QString command;
    const Command *entry = nullptr; // the command's row of the command table; none without a command
    QStringList positional;
    QMap<QString, QString> values;
    QSet<QString> switches;
    bool has(const QString &name) const { return switches.contains(name) || values.contains(name); }
    QString value(const QString &name) const { return values.value(name); }
};

// A command-line mistake, said once and answered with BadUsage.
struct UsageError
{
    QString text;
};

// Reads the arguments (without the program name); a mistake throws UsageError.
CommandLine Parse(const QStringList &arguments);

// A whole number, decimal or 0x hexadecimal (one optional sign before either), from
// minimum to maximum; `what` names the word in the message of a mistake.
int ParseInteger(const QString &text, int minimum, int maximum, const QString &what);

// A finite number; text with a control character in it is none.
double ParseReal(const QString &text, const QString &what);
}
