// Parameter file timings against the simulator paced at 9600 baud over a real
// pseudo-terminal, each next to its line time (bytes × 10 bits / 9600 baud).
//   bench_parameter_file            full run
//   bench_parameter_file --smoke    one quick pass
#include "ScriptedPersonService.h"
#include "SimProcess.h"
#include "app/AppState.h"
#include "files/ParameterTransfer.h"
#include "link/DriveLink.h"
#include "link/SerialTransport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
constexpr double SecondsPerByte = 10.0 / 9600.0;
constexpr int ReadExchangeBytes = 6 + 10;  // request frame + reply
constexpr int WriteExchangeBytes = 10 + 1; // write frame + acknowledge
constexpr int CommandBytes = 6;            // "ST" frame

void Report(const char *name, const std::vector<double> &seconds, double limit)
{
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    std::printf("%-34s median %8.1f ms  best %8.1f ms  line time %8.1f ms  ratio %.3f  (%zu runs)\n", name,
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
    link.ConnectDrive();
    if (!state.session.DriveOnline) {
        std::fprintf(stderr, "drive not online\n");
        return 1;
    }

    ParameterTransfer transfer(link, person);
    const QString path = folder.filePath(QStringLiteral("BENCH.VRX"));
    std::vector<double> save;
    std::vector<double> recall;
    QElapsedTimer timer;
    for (int run = 0; run < runs; ++run) {
        timer.start();
        if (transfer.SaveParametersToFile(path, QStringLiteral("bench")) != ParameterTransfer::SaveOutcome::Saved) {
            std::fprintf(stderr, "save failed\n");
            return 1;
        }
        save.push_back(timer.nsecsElapsed() / 1e9);

        timer.start();
        if (transfer.RecallParametersFromFile(path) != ParameterTransfer::RecallOutcome::Recalled) {
            std::fprintf(stderr, "recall failed\n");
            return 1;
        }
        recall.push_back(timer.nsecsElapsed() / 1e9);
    }
    // The save is one list read of 96 parameters (a Hiperface drive adds one read).
    Report("Save parameters 0..95", save, 96 * ReadExchangeBytes * SecondsPerByte);
    // The recall: 2 × 64 writes, two stores and their two 0.1 s pauses.
    Report("Recall parameters 0..63", recall, (128 * WriteExchangeBytes + 2 * CommandBytes) * SecondsPerByte + 0.2);
    if (!person.messages.isEmpty())
        std::fprintf(stderr, "unexpected message: %s\n", qPrintable(person.messages.first().text));
    return 0;
}
