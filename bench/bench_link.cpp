// Link timings against the simulator paced at 9600 baud over a real
// pseudo-terminal, each next to its line time (bytes × 10 bits / 9600 baud),
// and the processor time spent waiting on a silent drive.
//   bench_link            full run
//   bench_link --smoke    one quick pass (CI)
#include "BenchSupport.h"

#include <QElapsedTimer>
#include <ctime>

namespace
{
using Bench::ReadExchangeBytes;
using Bench::SecondsPerByte;

void Report(const char *name, const std::vector<double> &seconds, int bytes)
{
    Bench::Report(name, seconds, bytes * SecondsPerByte, 32);
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool smoke = Bench::IsSmoke(app);
    const int runs = smoke ? 1 : 7;

    Bench::PacedDrive drive;
    if (!drive.start(false))
        return 1;
    AppState &state = drive.state;
    DriveLink &link = drive.link;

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
    drive.sim.command(QStringLiteral("silent on"));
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
