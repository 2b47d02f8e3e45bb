#pragma once

// What the benchmarks share: the simulator paced at 9600 baud behind a real
// pseudo-terminal with the tool's link opened on it, and the report line that sets
// a median next to its line time.
#include "ScriptedPersonService.h"
#include "SimProcess.h"
#include "app/AppState.h"
#include "app/DriveIdentity.h"
#include "link/DriveLink.h"
#include "link/SerialTransport.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace Bench
{
constexpr double SecondsPerByte = 10.0 / 9600.0;
constexpr int ReadRequestBytes = 6;
constexpr int ReadReplyBytes = 10;
constexpr int ReadExchangeBytes = ReadRequestBytes + ReadReplyBytes; // request frame + reply

// True when the benchmark is asked for one quick pass (CI).
inline bool IsSmoke(const QCoreApplication &app)
{
    return app.arguments().contains(QStringLiteral("--smoke"));
}

// One line: the median and best of the runs against the time the bytes take on the
// line (limitSeconds); nameWidth lines the columns up within one benchmark.
inline void Report(const char *name, const std::vector<double> &seconds, double limitSeconds, int nameWidth)
{
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    std::printf("%-*s median %8.1f ms  best %8.1f ms  line time %8.1f ms  ratio %.3f  (%zu runs)\n", nameWidth, name,
                median * 1000, sorted.front() * 1000, limitSeconds * 1000, median / limitSeconds, seconds.size());
}

// The tool's link on the paced simulator, in a fresh application folder.
struct PacedDrive
{
    SimProcess sim;
    // More simulator options after --paced (for example --half-duplex).
    explicit PacedDrive(const QStringList &options = {}) : sim(QStringList{QStringLiteral("--paced")} + options) {}
    QTemporaryDir folder;
    AppState state;
    SerialTransport transport;
    ScriptedPersonService person;
    DriveLink link{LinkStateOf(state), transport, person};
    IdentityFollower identity{state, link};

    // Starts the simulator and opens its line; with connect, also brings the drive
    // online. On failure says why on standard error and returns false.
    bool start(bool connect)
    {
        if (!sim.start()) {
            std::fprintf(stderr, "simulator did not start\n");
            return false;
        }
        InitApplication(state, folder.path());
        state.session.PortDevice = sim.devicePath();
        if (link.OpenSerialPort(1, state.session.PortSettings) != 1) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(sim.devicePath()));
            return false;
        }
        if (!connect)
            return true;
        link.ConnectDrive();
        if (!state.session.DriveOnline) {
            std::fprintf(stderr, "drive not online\n");
            return false;
        }
        return true;
    }
};
} // namespace Bench
