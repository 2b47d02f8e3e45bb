// Parameter file timings against the simulator paced at 9600 baud over a real
// pseudo-terminal, each next to its line time (bytes × 10 bits / 9600 baud).
//   bench_parameter_file            full run
//   bench_parameter_file --smoke    one quick pass
#include "BenchSupport.h"
#include "files/ParameterTransfer.h"

#include <QElapsedTimer>

namespace
{
using Bench::ReadExchangeBytes;
using Bench::SecondsPerByte;
constexpr int WriteExchangeBytes = 10 + 1; // write frame + acknowledge
constexpr int CommandBytes = 6;            // "ST" frame

void Report(const char *name, const std::vector<double> &seconds, double limit)
{
    Bench::Report(name, seconds, limit, 34);
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool smoke = Bench::IsSmoke(app);
    const int runs = smoke ? 1 : 7;

    Bench::PacedDrive drive;
    if (!drive.start(true))
        return 1;
    ScriptedPersonService &person = drive.person;

    ParameterTransfer transfer(drive.state, drive.link, person);
    const QString path = drive.folder.filePath(QStringLiteral("BENCH.VRX"));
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
