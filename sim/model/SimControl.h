#pragma once

#include <QString>
#include <QtGlobal>

class SimLine;

// The simulator's control channel: one command a line, for scripts, tests and
// people. Commands:
//   drop N | corrupt N | garbage N | delay MS | silent on|off | vanish MS
//   lose-write N              the next N write requests never reach the drive
//   lose-ack N                the drive takes the next N writes; their acknowledges are lost
//   noack [N] | corrupt-block B | loader-silent on|off   faults of the program loader
//   endat-checksum on|off     every axis: a wrong EnDat checksum in 159
//   calibration-fail on|off   every axis: the calibration sequence fails
//   clear                     end every fault
//   enable AXIS on|off        the drive's enable input (80 bit 2, 64 bit 15)
//   set AXIS PARAM VALUE      set a parameter directly (no effect of a write)
//   get AXIS PARAM            answered "VALUE AXIS PARAM V"
//   analog AXIS VOLTS|off     voltage at the analog command input (off: nothing wired)
//   load AXIS NM              a constant load torque on the motor shaft (0: none)
//   history AXIS              answered "HISTORY AXIS T:V ..." (writes of 50, T in µs)
//   peek AXIS ADDRESS COUNT   answered "PROGRAM AXIS ADDRESS HEX" (program memory, COUNT <= 256)
//   loader AXIS               answered "LOADER AXIS on|off FRAMES N"
//   writes AXIS               answered "WRITES AXIS N P:V ..." (write requests that reached the axis)
//   turnaround MS|MIN-MAX     each reply starts that long after its request (MIN-MAX: drawn anew each time)
//   echo on|off               every byte the tool sends comes back to it (a two-wire adapter's echo)
//   help | quit
// Every other answer starts with "OK" or "ERR".
struct ControlResult
{
    bool ok = true;
    bool quit = false;
    QString reply; // empty for an empty line
};

ControlResult runControlCommand(SimLine &line, const QString &command, qint64 nowUs);
