// One step try of the speed loop, from "Step" to figures, against the simulator paced
// at 9600 baud over a real pseudo-terminal: the checks, the gains read, the first
// level and its settle, the recorder set up, the step, the record waited for and
// collected, the stop. Its bound is the record time (10 divisions, the part before the
// trigger included) plus the line time of every exchange the try makes (bytes × 10
// bits / 9600 baud, requests and replies; the paced simulator adds no turnaround of
// its own). The reads of 41 that poll while the record runs overlap the record time:
// only the one that finds it ended counts.
//   bench_step            full run
//   bench_step --smoke    one quick pass (CI)
//   bench_step --timeline also each frame of a try with its time beyond the line time
#include "BenchSupport.h"
#include "link/FrameCodec.h"
#include "scope/ScopeProtocol.h"
#include "tuning/ScopeStepRecorder.h"
#include "tuning/StepRun.h"

#include <QElapsedTimer>

namespace
{
using Bench::ReadExchangeBytes;
using Bench::SecondsPerByte;

// The serial port, counting the bytes each way and the reads of the recorder's 41.
class CountingTransport : public SerialTransport
{
public:
    qint64 sent = 0;
    qint64 received = 0;
    int periodReads = 0;
    // When the step level's write went out and when the last read of 41 did.
    qint64 stepUs = -1;
    qint64 lastPeriodReadUs = -1;
    QByteArray stepFrame;
    // Every frame sent: when, and its bytes (for --timeline).
    std::vector<std::pair<qint64, QByteArray>> frames;

    bool write(const QByteArray &bytes) override
    {
        sent += bytes.size();
        const qint64 now = clock().nowUs();
        if (bytes.size() == Bench::ReadRequestBytes && bytes[2] == 'R'
            && bytes[3] == ParameterCharacter(ScopeRecorder::PeriodParameter)) {
            ++periodReads;
            lastPeriodReadUs = now;
        }
        if (bytes == stepFrame)
            stepUs = now;
        frames.emplace_back(now, bytes);
        return SerialTransport::write(bytes);
    }
    QByteArray read(qint64 maxBytes) override
    {
        const QByteArray bytes = SerialTransport::read(maxBytes);
        received += bytes.size();
        return bytes;
    }
    void reset()
    {
        sent = received = 0;
        periodReads = 0;
        stepUs = lastPeriodReadUs = -1;
        frames.clear();
    }
};

// Bench::PacedDrive with the counting port.
struct CountedDrive
{
    SimProcess sim{QStringList{QStringLiteral("--paced")}};
    QTemporaryDir folder;
    AppState state;
    CountingTransport transport;
    ScriptedPersonService person;
    DriveLink link{LinkStateOf(state), transport, person};
    IdentityFollower identity{state, link};

    bool start()
    {
        if (!sim.start()) {
            std::fprintf(stderr, "simulator did not start\n");
            return false;
        }
        // Digital command mode, as the person sets it before stepping.
        if (!sim.setParameter(1, StepRun::ModeParameter, 0)) {
            std::fprintf(stderr, "digital mode not set\n");
            return false;
        }
        InitApplication(state, folder.path());
        state.session.PortDevice = sim.devicePath();
        if (link.OpenSerialPort(1, state.session.PortSettings) != 1) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(sim.devicePath()));
            return false;
        }
        link.ConnectDrive();
        if (!state.session.DriveOnline) {
            std::fprintf(stderr, "drive not online\n");
            return false;
        }
        return true;
    }
};

// Where a try's time goes: each frame with the time from its start to the next frame
// beyond its exchange's line time (a read 16 bytes, a write and its acknowledge 11).
void PrintTimeline(const std::vector<std::pair<qint64, QByteArray>> &frames)
{
    double total = 0;
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
        const QByteArray &f = frames[i].second;
        const int bytes = f.size() + (f.size() == Bench::ReadRequestBytes ? Bench::ReadReplyBytes : 1);
        const double beyond = (frames[i + 1].first - frames[i].first) / 1000.0 - bytes * SecondsPerByte * 1000;
        total += beyond;
        std::printf("  %8.1f ms  %-12s +%6.1f ms\n", (frames[i].first - frames.front().first) / 1000.0,
                    qPrintable(QString::fromLatin1(f.mid(1, f.size() - 3))), beyond);
    }
    std::printf("  beyond the line time between frames: %.1f ms\n", total);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool smoke = Bench::IsSmoke(app);
    const bool timeline = app.arguments().contains(QStringLiteral("--timeline"));
    const int runs = smoke ? 1 : 5;
    const std::vector<int> timeBases = smoke ? std::vector<int>{2} : std::vector<int>{2, 5, 20};

    CountedDrive drive;
    if (!drive.start())
        return 1;
    CountingTransport &line = drive.transport;

    for (const int msPerDivision : timeBases) {
        StepRequest request;
        request.loop = StepLoop::Speed;
        request.from = 10;
        request.to = 50;
        request.msPerDivision = msPerDivision;
        ScopeStepRecorder recorder(drive.state, drive.link, ScopeStepRecorder::TimeoutSeconds(msPerDivision));
        StepRun step(drive.state, drive.link, recorder);
        const double recordSeconds = 10.0 * msPerDivision / 1000;

        std::vector<double> seconds;
        std::vector<double> bounds;
        std::vector<double> lineBytes;
        std::vector<double> pollLate;
        QElapsedTimer timer;
        for (int run = 0; run < runs; ++run) {
            line.reset();
            // The step level's frame, to see when it goes out (50 in RPM: 10 → 50).
            const double scale = drive.state.catalogue.scale(StepRun::CommandParameter).value;
            QByteArray body;
            body.append(AxisCharacter(drive.state.session.AxisNumber));
            body.append('W');
            body.append(ParameterCharacter(StepRun::CommandParameter));
            body.append(HexField(int(std::round(request.to / scale))));
            line.stepFrame = BuildFrame(body);

            timer.start();
            const StepTry t = step.run(request);
            const double elapsed = timer.nsecsElapsed() / 1e9;
            if (t.outcome != StepTry::Outcome::Measured || !t.commandStopped || !t.figures.riseTime.available) {
                std::fprintf(stderr, "%d ms/div: the try gave no figures: %s\n", msPerDivision, qPrintable(t.failure));
                return 1;
            }
            if (line.periodReads < 1 || line.stepUs < 0) {
                std::fprintf(stderr, "%d ms/div: no step or no read of 41 seen\n", msPerDivision);
                return 1;
            }
            const qint64 bytes = line.sent + line.received - qint64(line.periodReads - 1) * ReadExchangeBytes;
            seconds.push_back(elapsed);
            lineBytes.push_back(double(bytes));
            bounds.push_back(recordSeconds + bytes * SecondsPerByte);
            if (timeline && run == runs - 1)
                PrintTimeline(line.frames);
            // How long after the record's end (the step frame's arrival and 9 divisions) the
            // read that found it ended arrived.
            const double stepArrives = line.stepUs / 1e6 + line.stepFrame.size() * SecondsPerByte;
            const double readArrives = line.lastPeriodReadUs / 1e6 + Bench::ReadRequestBytes * SecondsPerByte;
            pollLate.push_back(readArrives - stepArrives - 0.9 * recordSeconds);
        }
        const QByteArray name = QStringLiteral("Step try 10 -> 50 RPM, %1 ms/div").arg(msPerDivision).toLatin1();
        Bench::Report(name.constData(), seconds, Median(bounds), 36);
        std::printf("%-36s %8.1f ms record + %.0f bytes on the line; the read of 41 that found it ended came %.1f ms after its end\n",
                    "  bound", recordSeconds * 1000, Median(lineBytes), Median(pollLate) * 1000);
    }
    return 0;
}
