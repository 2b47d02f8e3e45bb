// Link timings against the simulator paced at 9600 baud over a real
// pseudo-terminal, each next to its line time (bytes × 10 bits / 9600 baud),
// and the processor time spent waiting on a silent drive.
//   bench_link            full run
//   bench_link --smoke    one quick pass (CI)
#include "BenchSupport.h"

#include <QElapsedTimer>
#include <ctime>
#include <utility>

namespace
{
using Bench::ReadExchangeBytes;
using Bench::SecondsPerByte;

void Report(const char *name, const std::vector<double> &seconds, int bytes)
{
    Bench::Report(name, seconds, bytes * SecondsPerByte, 32);
}

// One mode of the list reads against both bounds: the line time of requests and
// replies one after the other, and that of the replies alone (the overlap's limit).
void ReportBoth(const char *name, const std::vector<double> &seconds, int reads)
{
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const double oneByOne = reads * Bench::ReadExchangeBytes * SecondsPerByte;
    const double replies = reads * Bench::ReadReplyBytes * SecondsPerByte;
    std::printf("%-50s median %7.1f ms  best %7.1f ms  | requests+replies %7.1f ms ratio %.3f"
                "  | replies %7.1f ms ratio %.3f  (%zu runs)\n",
                name, median * 1000, sorted.front() * 1000, oneByOne * 1000, median / oneByOne, replies * 1000,
                median / replies, seconds.size());
}

// The 96-parameter read and the scope collection's four sample lists (4 x 21) under
// each value of the preference ("never": one request at a time; "automatic", the
// default: overlapped where the first list read finds the line carries it; "always"),
// on one line; false when a read failed.
bool CompareModes(Bench::PacedDrive &drive, const char *lineName, int runs)
{
    AppState &state = drive.state;
    DriveLink &link = drive.link;
    QElapsedTimer timer;
    const std::pair<OverlappedReadMode, const char *> modes[] = {{OverlappedReadMode::Never, "never (one by one)"},
                                                                 {OverlappedReadMode::Automatic, "automatic (default)"},
                                                                 {OverlappedReadMode::Always, "always"}};
    for (const auto &[overlapped, mode] : modes) {
        std::vector<double> file;
        std::vector<double> scope;
        for (int run = 0; run < runs; ++run) {
            // Each run on a freshly opened port: the line is found out, and a half-duplex
            // line shows its fall-back, every time.
            if (link.OpenSerialPort(1, state.session.PortSettings) != 1)
                return false;
            link.ConnectDrive();
            state.session.OverlappedReads = overlapped;
            timer.start();
            if (!link.ReadParameterList(1, state.lists.ParameterFileList, 95))
                return false;
            file.push_back(timer.nsecsElapsed() / 1e9);
            timer.start();
            for (const QVector<int> &block : state.lists.ScopeSampleBlocks)
                if (!link.ReadParameterList(1, block, 20))
                    return false;
            scope.push_back(timer.nsecsElapsed() / 1e9);
        }
        ReportBoth(qPrintable(QStringLiteral("%1, %2: 0..95").arg(QLatin1String(lineName), QLatin1String(mode))), file, 96);
        ReportBoth(qPrintable(QStringLiteral("%1, %2: scope 4 x 21").arg(QLatin1String(lineName), QLatin1String(mode))), scope, 84);
        state.session.OverlappedReads = OverlappedReadMode::Automatic;
    }
    return true;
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
    // With the preference at its default: overlapped once the first read found the line full-duplex.
    Report("ReadParameterList 0..95", list, 96 * ReadExchangeBytes);
    Report("  the same against its replies", list, 96 * Bench::ReadReplyBytes);

    // List reads in each mode, on a full-duplex line and on a half-duplex one.
    if (!CompareModes(drive, "full-duplex", runs)) {
        std::fprintf(stderr, "list read failed (full-duplex)\n");
        return 1;
    }
    {
        Bench::PacedDrive halfDuplex({QStringLiteral("--half-duplex")});
        if (!halfDuplex.start(true) || !CompareModes(halfDuplex, "half-duplex", runs)) {
            std::fprintf(stderr, "list read failed (half-duplex)\n");
            return 1;
        }
    }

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
