#pragma once

#include "model/SimControl.h"
#include "model/SimLine.h"

#include <QTest>

// A table of the simulator's control commands, a row each: the command and the
// reply it must get.
inline void AddControlCommandColumns()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("reply");
}

// The current row's command run alone, at time 0, on a fresh line of axes 1 and 4;
// the line is kept for the row's own checks of what the command did.
struct ControlCommandRow
{
    const QString command = Fetch("command");
    const QString reply = Fetch("reply");
    SimLine line{{1, 4}};
    const ControlResult result = runControlCommand(line, command, 0);

private:
    static QString Fetch(const char *column)
    {
        return *static_cast<QString *>(QTest::qData(column, qMetaTypeId<QString>()));
    }
};
