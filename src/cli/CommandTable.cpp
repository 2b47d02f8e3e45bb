/*
 * Holds the program's command table: one row for each of the twelve commands, each pairing the
 * word typed on the command line with the function that runs it, the options it takes beyond the
 * common ones, its lines in the program's help and its own help text. Commands() builds the list
 * once and hands out that same list on every call, so the help and the lookup both see the rows in
 * one fixed order. FindCommand looks a typed word up in the list and returns a pointer into it,
 * which CommandLine::entry can hold for the rest of the run.
 */
#include "cli/CommandTable.h"

#include "cli/DownloadCommand.h"
#include "cli/DriveCommands.h"
#include "cli/ParameterCommands.h"
#include "cli/ReportCommand.h"
#include "cli/ScopeCommands.h"
#include "cli/StepCommand.h"

namespace VantorCtl
{
// Returns a reference to a function-local static: the list is built on the first call, with
// initialisation guarded by the C++ rules for local statics, and never changed afterwards. Because
// it is const and lives until the program ends, every row and every pointer to a row stays valid
// for the whole run. Adding a command means adding a row here, and its position decides where the
// program's help shows its summary.
const QList<Command> &Commands()
{
    // Each row reads name, run function, value options, switches, summary, help. The third field
    // lists options that carry a value (save's --notes TEXT, --date YYYY-MM-DD) and the fourth
    // those that stand alone (write's --store and --force). The typed word comes from the name,
    // not the function: "report" runs MakeReport. Summary lines put the description after 32
    // characters of name and arguments, and continuation lines start with 32 spaces so they line
    // up. A usage too wide for that column, as for report, scope, step and download, gets its own
    // line, with the description on the next. Help texts start with the usage line and indent the
    // rest by two spaces.
    static const QList<Command> commands = {
        {QStringLiteral("identify"), Identify, {}, {},
         QStringLiteral("  identify                      type, firmware, ratings, motor and feedback of the drive\n"),
         QStringLiteral("vantorctl [OPTIONS] identify\n"
                        "  Identifies the drive: type, firmware, serial number, ratings, motor, feedback.\n")},
        {QStringLiteral("read"), Read, {}, {},
         QStringLiteral("  read PARAMETERS...            read parameters (23 65..70)\n"),
         QStringLiteral("vantorctl [OPTIONS] read PARAMETERS...\n"
                        "  Reads parameters in one list read, e.g. read 23 65..70 or read 1,5,9.\n"
                        "  Prints number, raw word, value with unit and name (--json: an array).\n"
                        "  --overlapped  keep two requests on the line (full-duplex RS-232 only)\n")},
        {QStringLiteral("write"), Write, {}, {QStringLiteral("store"), QStringLiteral("force")},
         QStringLiteral("  write PARAMETER=VALUE         write a parameter (23=3000) and read it back;\n"
                        "                                64 and above are read-only unless --force\n"),
         QStringLiteral("vantorctl [OPTIONS] write PARAMETER=VALUE [--store] [--force]\n"
                        "  Writes a raw word (decimal, or 0x hexadecimal) and reads it back; parameter 0\n"
                        "  takes the pole-pair count. The save reminder goes to standard error.\n"
                        "  Parameters 64 and above (status, alarms, measured values) are read-only, as in\n"
                        "  the parameter editor: writing one is refused (exit status 2).\n"
                        "  --store  stores the parameters in the drive afterwards\n"
                        "  --force  writes a read-only parameter all the same\n")},
        {QStringLiteral("store"), Store, {}, {},
         QStringLiteral("  store                         store the parameters in the drive\n"),
         QStringLiteral("vantorctl [OPTIONS] store\n  Stores the parameters in the drive (refused while the torque is enabled).\n")},
        {QStringLiteral("restart"), Restart, {}, {},
         QStringLiteral("  restart                       restart the drive\n"),
         QStringLiteral("vantorctl [OPTIONS] restart\n  Restarts the drive and identifies it again (refused while the torque is enabled).\n")},
        {QStringLiteral("save"), Save, {QStringLiteral("notes"), QStringLiteral("date")}, {},
         QStringLiteral("  save FILE.VRX [--notes TEXT]  save parameters 0..95 in a parameter file\n"),
         QStringLiteral("vantorctl [OPTIONS] save FILE.VRX [--notes TEXT] [--date YYYY-MM-DD]\n"
                        "  Saves parameters 0..95 in a parameter file, the same bytes as the window program.\n"
                        "  --notes  the file's notes (default: those of the file overwritten, else none)\n"
                        "  --date   the date written in the file (default today)\n")},
        {QStringLiteral("recall"), Recall, {}, {QStringLiteral("yes")},
         QStringLiteral("  recall FILE.VRX [--yes]       write a parameter file into the drive and store it\n"),
         QStringLiteral("vantorctl [OPTIONS] recall FILE.VRX [--yes]\n"
                        "  Writes Param.0..63 of the file into the drive and stores them; the file's\n"
                        "  Param.64 and above are read-only (status, alarms, measured values) and never\n"
                        "  written.\n"
                        "  --yes  go on when the file lacks a parameter (otherwise the recall stops)\n")},
        {QStringLiteral("report"), MakeReport,
         {QStringLiteral("html"), QStringLiteral("reference"), QStringLiteral("from-file"), QStringLiteral("customer"),
          QStringLiteral("machine"), QStringLiteral("engineer")},
         {},
         QStringLiteral("  report FILE.pdf [--html FILE.html] [--reference FILE.VRX]\n"
                        "                                the commissioning report of the drive\n"),
         QStringLiteral("vantorctl [OPTIONS] report FILE.pdf [--html FILE.html] [--reference FILE.VRX]\n"
                        "                          [--from-file FILE.VRX] [--customer TEXT] [--machine TEXT]\n"
                        "  Writes the commissioning report: the drive's identity, its state (alarms,\n"
                        "  status, motor, heatsink), every defined parameter read in one list read with\n"
                        "  value, unit and raw word, grouped as the adjust groups, and signature lines.\n"
                        "  The page is A4, or Letter in a US locale. Nothing is written to the drive.\n"
                        "  --html       the same report as one self-contained HTML file\n"
                        "  --reference  marks the parameters that differ from this parameter file\n"
                        "  --from-file  no drive: the report of this parameter file alone, marked so\n"
                        "               on every page\n"
                        "  --customer, --machine, --engineer  override the names the window program\n"
                        "               remembered (settings file section REPORT)\n")},
        {QStringLiteral("scope"), Scope,
         {QStringLiteral("ch1"), QStringLiteral("ch2"), QStringLiteral("time"), QStringLiteral("trigger"), QStringLiteral("csv"),
          QStringLiteral("timeout"), QStringLiteral("shift1"), QStringLiteral("shift2")},
         {},
         QStringLiteral("  scope --ch1 P --ch2 P --time MS [--trigger C,+,LEVEL,POS] --csv FILE\n"
                        "                                one single shot of the two-channel recorder as CSV\n"),
         QStringLiteral("vantorctl [OPTIONS] scope --ch1 P --ch2 P --time MS [--trigger C,+|-,LEVEL,POS] --csv FILE\n"
                        "  One single shot of the drive's recorder: 80 samples of two parameters.\n"
                        "  --time     milliseconds a division (10 divisions, 8 samples a division)\n"
                        "  --shift1, --shift2  scale shift of a channel, -7..15 (default 0): each step\n"
                        "             up doubles the resolution and halves the range\n"
                        "  --trigger  channel 1|2, edge + or -, level and position in divisions\n"
                        "  --timeout  seconds to wait for the record (default 2 x record + 10)\n"
                        "  --csv      one row a sample: time (ms), then each channel in its units\n")},
        {QStringLiteral("scope8"), Scope8, {QStringLiteral("spy"), QStringLiteral("timeout")}, {QStringLiteral("any")},
         QStringLiteral("  scope8 --spy FILE.SPY         one read-out of the eight-channel recorder\n"),
         QStringLiteral("vantorctl [OPTIONS] scope8 --spy FILE.SPY [--timeout S] [--any]\n"
                        "  One read-out of the eight-channel recorder: waits until the drive's record is\n"
                        "  finished, reads its 80 words and stores them in a record file, the same bytes\n"
                        "  as the eight-channel scope's \"Store Traces\" (other keys of the file stay).\n"
                        "  The drive makes an eight-channel record when its recorder options (46) are\n"
                        "  16484 and a record is started through 41; another options word is refused.\n"
                        "  --timeout  seconds to wait for the record to finish (default 60)\n"
                        "  --any      store a record made with other recorder options all the same\n")},
        {QStringLiteral("step"), Step,
         {QStringLiteral("loop"), QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("timebase"), QStringLiteral("band"),
          QStringLiteral("sweep")},
         {QStringLiteral("yes")},
         QStringLiteral("  step --loop speed|current --from A --to B [--timebase MS] [--sweep P=V1,V2,...]\n"
                        "                                record a step of a loop and measure it\n"),
         QStringLiteral("vantorctl [OPTIONS] step --loop speed|current --from A --to B [--timebase MS] [--band PCT]\n"
                        "                        [--sweep P=V1,V2,...] [--yes]\n"
                        "  Writes the level A to the command (50), waits until the speed (68) or, in\n"
                        "  current control, the current (67) settles, starts the recorder with its\n"
                        "  trigger on the step, writes the level B and reads the record (command and\n"
                        "  response). The command then goes back to A and to 0, read back as 0, also\n"
                        "  after a failure. Prints rise time (10-90 %), peak time, overshoot, settling\n"
                        "  time and steady-state error with the gains read before the step (20/21/22,\n"
                        "  or 6/7/8 in current control); --json adds the levels and the samples.\n"
                        "  Levels are in RPM (speed) or A (current) and must lie within the maximum\n"
                        "  speed (23) or the smaller maximum current (3, 86): otherwise nothing is\n"
                        "  written (exit status 2). Nothing is stored in the drive.\n"
                        "  --loop      speed or current; the drive's loop option (26) must agree\n"
                        "  --timebase  milliseconds a division of the record (10 divisions, default 2)\n"
                        "  --band      settling band, +- percent of the step (default 2)\n"
                        "  --sweep     P=V1,V2,...: writes each value into the gain P (one of the\n"
                        "              loop's gains), records a step with each, prints a row a value\n"
                        "              and writes the original value back, also after a failure\n"
                        "  --yes       sets a drive that is not in digital command mode (27) in it;\n"
                        "              otherwise the step is refused\n")},
        {QStringLiteral("download"), Download, {}, {QStringLiteral("compare-only"), QStringLiteral("yes")},
         QStringLiteral("  download FILE.hex [--compare-only]\n"
                        "                                transfer a program into the drive, or compare it\n"),
         QStringLiteral("vantorctl [OPTIONS] download FILE.hex [--compare-only] [--yes]\n"
                        "  Restarts the drive into its loader, transfers the Intel HEX program file\n"
                        "  (every line checked first), and restarts the drive into it. A drive whose\n"
                        "  program does not answer is tried through its loader all the same.\n"
                        "  --compare-only  compares the drive's program memory with the file instead\n"
                        "  --yes           go on when the file may not suit the drive's hardware or is\n"
                        "                  older than its firmware (otherwise the transfer stops)\n"
                        "  Refused while the torque is enabled.\n")},
    };
    // Every call returns this same object. Callers get it only as a const reference, so none of
    // them can reorder, add or change rows behind the others' backs.
    return commands;
}

// Linear search over the rows, comparing the whole typed word with each name exactly and
// case-sensitively. "scope8" finds the eight-channel recorder row and not the "scope" row, because
// names are never matched by prefix; "Scope8" or "scope 8" finds nothing. If two rows ever shared
// a name, the first in table order would win.
const Command *FindCommand(const QString &name)
{
    // Iterates by const reference, so the address returned is that of the row inside the static
    // list and not of a loop copy. A copy would be gone when the loop ends and leave the caller a
    // dangling pointer.
    for (const Command &command : Commands())
        if (command.name == name)
            return &command;
    // No row matched, for example for an unknown word such as "status". Callers get nullptr and
    // must check it before calling run or reading the help.
    return nullptr;
}
}
