// The list read 0..95 against the simulator paced at 9600 baud over a real
// pseudo-terminal, with the line log off and on (kept in memory and written to a
// JSON lines file as it goes), runs taken in turn so both see the same machine.
//   bench_line_log            full run
//   bench_line_log --smoke    one quick pass (CI)
#include "BenchSupport.h"
#include "linelog/LineLog.h"

#include <QElapsedTimer>

#include <algorithm>

namespace
{
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool smoke = Bench::IsSmoke(app);
    const int runs = smoke ? 1 : 15;

    Bench::PacedDrive drive;
    if (!drive.start(true))
        return 1;
    AppState &state = drive.state;
    DriveLink &link = drive.link;
    LineLog log;
    log.setCatalogue(&state.catalogue);
    auto file = std::make_unique<LineLogFile>(drive.folder.filePath(QStringLiteral("line.jsonl")), LineLogFile::Form::JsonLines);
    QString error;
    if (!file->open(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    log.setFile(std::move(file));

    std::vector<double> off, on;
    QElapsedTimer timer;
    for (int run = 0; run < 2 * runs; ++run) {
        const bool logging = run % 2 == 1;
        link.setLineTap(logging ? &log : nullptr);
        timer.start();
        if (!link.ReadParameterList(1, state.lists.ParameterFileList, 95)) {
            std::fprintf(stderr, "list read failed\n");
            return 1;
        }
        (logging ? on : off).push_back(timer.nsecsElapsed() / 1e9);
    }
    link.setLineTap(nullptr);
    if (log.entries().size() != qsizetype(runs) * 2 * 96) {
        std::fprintf(stderr, "the log holds %lld entries, not %d\n", qint64(log.entries().size()), runs * 2 * 96);
        return 1;
    }
    Bench::Report("ReadParameterList 0..95, log off", off, 96 * Bench::ReadExchangeBytes * Bench::SecondsPerByte, 32);
    Bench::Report("ReadParameterList 0..95, log on", on, 96 * Bench::ReadExchangeBytes * Bench::SecondsPerByte, 32);
    std::printf("log on / log off (medians): %.4f\n", Median(on) / Median(off));
    return 0;
}
