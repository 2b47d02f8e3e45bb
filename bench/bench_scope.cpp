// Collection of one two-channel scope record against the simulator paced at 9600 baud
// over a real pseudo-terminal: one read of 41, the four sample blocks of 21 reads
// (two requests in flight) and two reads of 45, next to its line time
// (bytes × 10 bits / 9600 baud).
//   bench_scope            full run
//   bench_scope --smoke    one quick pass (CI)
#include "BenchSupport.h"
#include "scope/ScopeAcquisition.h"
#include "scope/ScopeSettings.h"

#include <QElapsedTimer>

namespace
{
using Bench::ReadExchangeBytes;
using Bench::SecondsPerByte;
constexpr int ReplyBytes = 10;
// 41 once, 45 twice, four blocks of 21 parameters.
constexpr int CollectionReads = 1 + 2 + 4 * 21;

void Report(const char *name, const std::vector<double> &seconds, int bytes)
{
    Bench::Report(name, seconds, bytes * SecondsPerByte, 36);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool smoke = Bench::IsSmoke(app);
    const int runs = smoke ? 1 : 7;

    Bench::PacedDrive drive;
    if (!drive.start(true))
        return 1;
    AppState &state = drive.state;
    DriveLink &link = drive.link;

    ScopeSettings settings(state);
    TraceStore traces;
    MeasurementInfo info;
    ScopeAcquisition acquisition(state, link, settings, traces, info);
    settings.setChannelText(1, QStringLiteral("68"));
    settings.setChannelText(2, QStringLiteral("67"));
    settings.setTimeBaseText(QStringLiteral("1 ms/div")); // a record of about 11 ms
    settings.setTriggerSwitch(false);
    int collected = 0;
    QObject::connect(&acquisition, &ScopeAcquisition::tracesCollected, [&collected] { ++collected; });

    std::vector<double> collection;
    std::vector<double> start;
    QElapsedTimer timer;
    for (int run = 0; run < runs; ++run) {
        timer.start();
        acquisition.ButtonSingleShoot_Click(false);
        start.push_back(timer.nsecsElapsed() / 1e9);
        // As the supervision does: wait for the recorder to stop.
        for (;;) {
            const ReadResult running = link.ReadParameter(1, 41);
            if (!running.isValue() || running.toInt() == 0)
                break;
        }
        state.flags.ScopeMeasurePending = false;

        timer.start();
        acquisition.StartMeasure_suite();
        collection.push_back(timer.nsecsElapsed() / 1e9);
    }
    if (collected != runs) {
        std::fprintf(stderr, "%d of %d collections gave traces\n", collected, runs);
        return 1;
    }
    Report("Collection (41, 4 x 21 list, 2 x 45)", collection, CollectionReads * ReadExchangeBytes);
    std::printf("%-36s %8.1f ms of replies alone (%d x %d bytes)\n", "  reply direction bound",
                CollectionReads * ReplyBytes * SecondsPerByte * 1000, CollectionReads, ReplyBytes);
    // The start: 41, 42..45 written with their acknowledges, 46 read, 41 written.
    Report("Start (6 writes, 1 read)", start, 6 * (10 + 1) + ReadExchangeBytes);
    return 0;
}
