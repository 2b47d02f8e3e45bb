// Sample rate of the live plot against the simulator paced at 9600 baud over a real
// pseudo-terminal: rows a second for one, two and four parameters, polled by the
// window's own timer, on a full-duplex and on a half-duplex line, with the overlapped
// reads preference at its default ("automatic") and at "never" (one request at a
// time), next to what the bytes allow, and the processor time it costs.
//   bench_live_plot            full run (5 s per case)
//   bench_live_plot --smoke    one quick pass (CI)
#include "BenchSupport.h"
#include "views/LivePlotModel.h"

#include <QElapsedTimer>
#include <QTimer>
#include <ctime>
#include <utility>

namespace
{
double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool smoke = Bench::IsSmoke(app);
    const int seconds = smoke ? 1 : 5;

    const std::pair<const char *, QStringList> lines[] = {{"full-duplex", {}},
                                                          {"half-duplex", {QStringLiteral("--half-duplex")}}};
    const std::pair<OverlappedReadMode, const char *> modes[] = {{OverlappedReadMode::Automatic, "automatic"},
                                                                 {OverlappedReadMode::Never, "never"}};
    const QVector<QVector<int>> cases{{68}, {68, 66}, {68, 66, 52, 69}};
    for (const auto &[lineName, options] : lines) {
        Bench::PacedDrive drive(options);
        if (!drive.start(true))
            return 1;
        for (const auto &[mode, modeName] : modes) {
            // A fresh port: the live plot's own first read finds the line out.
            if (drive.link.OpenSerialPort(1, drive.state.session.PortSettings) != 1)
                return 1;
            drive.link.ConnectDrive();
            drive.state.session.OverlappedReads = mode;
            for (const QVector<int> &parameters : cases) {
                LivePlotRecord record;
                LivePlotPoller poller(drive.state, drive.link, record);
                const double cpu0 = ProcessSeconds();
                QElapsedTimer wall;
                wall.start();
                poller.start(parameters);
                QTimer::singleShot(seconds * 1000, &app, [&] {
                    poller.pause();
                    app.quit();
                });
                app.exec();
                const double elapsed = wall.nsecsElapsed() / 1e9;
                const double cpu = ProcessSeconds() - cpu0;
                const int n = int(parameters.size());
                // Best case on a full-duplex line: the first request, then one reply after
                // another while the next request goes out alongside. One request at a
                // time (all a half-duplex line carries): request and reply, n times.
                const double rowLine = (Bench::ReadRequestBytes + n * Bench::ReadReplyBytes) * Bench::SecondsPerByte;
                const double rowOneByOne = n * Bench::ReadExchangeBytes * Bench::SecondsPerByte;
                std::printf("%s, %-9s %d parameter%s  %6.1f rows/s  line limit %6.1f rows/s  ratio %.3f  | one by one "
                            "%6.1f rows/s  ratio %.3f  cpu %4.1f %%  (%d rows in %.1f s, %d failed)\n",
                            lineName, modeName, n, n == 1 ? " " : "s", record.sampleRate(), 1.0 / rowLine,
                            record.sampleRate() * rowLine, 1.0 / rowOneByOne, record.sampleRate() * rowOneByOne,
                            100.0 * cpu / elapsed, record.size(), elapsed, poller.failedReads());
                if (record.size() == 0)
                    return 1;
            }
        }
    }
    return 0;
}
