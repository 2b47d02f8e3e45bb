// Sample rate of the live plot against the simulator paced at 9600 baud over a real
// pseudo-terminal: rows a second for one, two and four parameters, polled by the
// window's own timer, next to what the bytes allow (one row of n parameters: n read
// exchanges, two requests out at a time), and the processor time it costs.
//   bench_live_plot            full run (5 s per case)
//   bench_live_plot --smoke    one quick pass (CI)
#include "BenchSupport.h"
#include "views/LivePlotModel.h"

#include <QElapsedTimer>
#include <QTimer>
#include <ctime>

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

    Bench::PacedDrive drive;
    if (!drive.start(true))
        return 1;

    const QVector<QVector<int>> cases{{68}, {68, 66}, {68, 66, 52, 69}};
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
        // another while the next request goes out alongside.
        const double rowLine = (6 + n * 10) * Bench::SecondsPerByte;
        std::printf("%d parameter%s  %6.1f rows/s  %6.1f reads/s  line limit %6.1f rows/s  ratio %.3f  "
                    "cpu %4.1f %%  (%d rows in %.1f s, %d failed)\n",
                    n, n == 1 ? " " : "s", record.sampleRate(), record.sampleRate() * n, 1.0 / rowLine,
                    record.sampleRate() * rowLine, 100.0 * cpu / elapsed, record.size(), elapsed, poller.failedReads());
        if (record.size() == 0)
            return 1;
    }
    return 0;
}
