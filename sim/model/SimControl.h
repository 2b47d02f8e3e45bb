#pragma once

#include <QString>
#include <QtGlobal>

class SimLine;

// The simulator's control channel: one command a line, for scripts, tests and
// people. Commands:
//   drop N | corrupt N | garbage N | delay MS | silent on|off | vanish MS
//   endat-checksum on|off     every axis: a wrong EnDat checksum in 159
//   calibration-fail on|off   every axis: the calibration sequence fails
//   clear                     end every fault
//   enable AXIS on|off        the drive's enable input (80 bit 2, 64 bit 15)
//   set AXIS PARAM VALUE      set a parameter directly (no effect of a write)
//   get AXIS PARAM            answered "VALUE AXIS PARAM V"
//   help | quit
// Every other answer starts with "OK" or "ERR".
struct ControlResult
{
    bool ok = true;
    bool quit = false;
    QString reply; // empty for an empty line
};

ControlResult runControlCommand(SimLine &line, const QString &command, qint64 nowUs);
