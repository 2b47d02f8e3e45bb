#pragma once

#include <QJsonObject>
#include <QString>

// Results go to standard output, flushed at once: a script reading the pipe sees
// each result as it is printed.
namespace VantorCtl
{
void Print(const QString &text);
void PrintJson(const QJsonObject &object);

// Progress lines are drawn only for a person watching a terminal, never into a log.
bool StandardErrorIsTerminal();
}
