// Link timings against the simulator paced at 9600 baud over a real
// pseudo-terminal, each next to its line time (bytes × 10 bits / 9600 baud),
// and the processor time spent waiting on a silent drive.
//   bench_link            full run
//   bench_link --smoke    one quick pass (CI)
#include "ScriptedPersonService.h"
#include "SimProcess.h"
#include "app/AppState.h"
#include "link/DriveLink.h"
#include "link/SerialTransport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace
{
constexpr double SecondsPerByte = 10.0 / 9600.0;
constexpr int ReadExchangeBytes = 6 + 10; // request frame + reply

void Report(const char *name, const std::vector<double> &seconds, int bytes)
{
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const double limit = bytes * SecondsPerByte;
    std::printf("%-32s median %8.1f ms  best %8.1f ms  line time %8.1f ms  ratio %.3f  (%zu runs)\n", name,
                median * 1000, sorted.front() * 1000, limit * 1000, median / limit, seconds.size());
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool smoke = app.arguments().contains(QStringLiteral("--smoke"));
    const int runs = smoke ? 1 : 7;

    SimProcess sim({QStringLiteral("--paced")});
    if (!sim.start()) {
        std::fprintf(stderr, "simulator did not start\n");
        return 1;
    }
    QTemporaryDir folder;
    AppState state;
    InitApplication(state, folder.path());
    state.session.PortDevice = sim.devicePath();
    SerialTransport transport;
    ScriptedPersonService person;
    DriveLink link(state, transport, person);
    if (link.OpenSerialPort(1, state.session.PortSettings) != 1) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(sim.devicePath()));
        return 1;
    }

    std::vector<double> connect;
    std::vector<double> list;
    QElapsedTimer timer;
    for (int run = 0; run < runs; ++run) {
        timer.start();
        link.ConnectDrive();
        connect.push_back(timer.nsecsElapsed() / 1e9);
        if (!state.session.DriveOnline) {
            std::fprintf(stderr, "drive not online\n");
            return 1;
        }
        timer.start();
        if (!link.ReadParameterList(1, state.lists.ParameterFileList, 95)) {
            std::fprintf(stderr, "list read failed\n");
            return 1;
        }
        list.push_back(timer.nsecsElapsed() / 1e9);
    }
    Report("ConnectDrive (9 reads)", connect, 9 * ReadExchangeBytes);
    Report("ReadParameterList 0..95", list, 96 * ReadExchangeBytes);

    // Waiting on a silent drive must not spin the processor.
    sim.command(QStringLiteral("silent on"));
    const int count = smoke ? 4 : 20; // 0.25 s each
    QVector<int> parameters;
    for (int n = 0; n < count; ++n)
        parameters << n;
    const std::clock_t cpuStart = std::clock();
    timer.start();
    link.ReadParameterList(1, parameters, count - 1);
    const double wall = timer.nsecsElapsed() / 1e9;
    const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    std::printf("%-32s wall %8.1f ms  processor %6.1f ms  (%.2f %% of one core)\n", "Waiting on a silent drive",
                wall * 1000, cpu * 1000, 100.0 * cpu / wall);
    return 0;
}
