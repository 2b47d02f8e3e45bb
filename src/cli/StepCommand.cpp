/*
 * Runs one step of the drive's speed or current loop, or a sweep of one parameter over several
 * values, and reports the measured figures as text or JSON. Step parses the options into a
 * StepRequest and connects. It checks the command mode and the run's refusal before anything is
 * written, switches to digital command mode only with --yes, then hands the work to StepRun, which
 * records through ScopeStepRecorder. Whatever it changed is put back through a StepRestore. SIGINT
 * and SIGTERM are caught by StopSignals, whose pipe is polled by an event pump that asks the run
 * to abort; an interrupted command exits with 128 plus the signal number.
 */
#include "cli/StepCommand.h"

#include "cli/ConsoleOutput.h"
#include "cli/Session.h"
#include "cli/VantorCtl.h"
#include "tuning/ScopeStepRecorder.h"
#include "tuning/StepRun.h"
#include "tuning/StepTries.h"

#include <QJsonArray>

#include <cmath>
#include <optional>
#include <utility>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace VantorCtl
{
namespace
{
// A missing figure becomes a null value with its reason, so a reader can tell "not measured" apart
// from a measured zero.
QJsonObject FigureJson(const StepFigure &figure)
{
    if (figure.available)
        return {{QStringLiteral("value"), figure.value}};
    return {{QStringLiteral("value"), QJsonValue()}, {QStringLiteral("reason"), figure.reason}};
}

QJsonObject FiguresJson(const StepFigures &f)
{
    return {{QStringLiteral("settlingBand"), f.band},
            {QStringLiteral("settlingBandWidened"), f.bandWidened},
            {QStringLiteral("stepTimeMs"), FigureJson(f.stepTime)},
            {QStringLiteral("riseTimeMs"), FigureJson(f.riseTime)},
            {QStringLiteral("peakTimeMs"), FigureJson(f.peakTime)},
            {QStringLiteral("overshootPercent"), FigureJson(f.overshoot)},
            {QStringLiteral("settlingTimeMs"), FigureJson(f.settlingTime)},
            {QStringLiteral("steadyStateError"), FigureJson(f.steadyStateError)},
            {QStringLiteral("steadyStateErrorPercent"), FigureJson(f.steadyStateErrorPercent)},
            {QStringLiteral("currentLimited"), f.currentLimited}};
}

// Keys are the parameter numbers as strings, because JSON object keys are strings; if a parameter
// appeared twice, the later value would replace the earlier one.
QJsonObject GainsJson(const StepTry &t)
{
    QJsonObject gains;
    for (const auto &[parameter, value] : t.gains)
        gains.insert(QString::number(parameter), value);
    return gains;
}

// withSamples adds the full sample list; single steps ask for it, sweep rows do not.
QJsonObject TryJson(const StepTry &t, bool withSamples)
{
    QJsonObject object{{QStringLiteral("loop"), t.request.loop == StepLoop::Speed ? QStringLiteral("speed") : QStringLiteral("current")},
                       {QStringLiteral("from"), t.record.levelBefore},
                       {QStringLiteral("to"), t.record.levelAfter},
                       {QStringLiteral("rawFrom"), t.rawFrom},
                       {QStringLiteral("rawTo"), t.rawTo},
                       {QStringLiteral("msPerDivision"), t.request.msPerDivision},
                       {QStringLiteral("msPerSample"), t.record.samplePeriodMs},
                       {QStringLiteral("bandPercent"), t.request.bandPercent},
                       {QStringLiteral("unit"), StepTries::Unit(t.request.loop)},
                       // One count of the recorded response: no figure is finer.
                       {QStringLiteral("resolution"), t.record.resolution},
                       {QStringLiteral("gains"), GainsJson(t)},
                       {QStringLiteral("figures"), FiguresJson(t.figures)}};
    if (withSamples) {
        QJsonArray samples;
        // The response length sets the sample count; command.value(i) yields a default value where
        // the command list is shorter. Sample i lies at i times the sample period, so with 0.5 ms
        // per sample, sample 10 is at 5 ms.
        for (int i = 0; i < t.record.response.size(); ++i)
            samples.append(QJsonObject{{QStringLiteral("timeMs"), i * t.record.samplePeriodMs},
                                       {QStringLiteral("command"), t.record.command.value(i)},
                                       {QStringLiteral("response"), t.record.response[i]}});
        object.insert(QStringLiteral("samples"), samples);
    }
    return object;
}

QString FigureText(const StepFigure &figure, int decimals, const QString &unit)
{
    // A missing figure prints as "- (reason)" in place of the number and unit.
    return figure.available ? QString::number(figure.value, 'f', decimals) + unit : QStringLiteral("- (%1)").arg(figure.reason);
}

QString GainsText(const StepTry &t)
{
    QStringList parts;
    for (const auto &[parameter, value] : t.gains)
        parts << QStringLiteral("%1=%2").arg(parameter).arg(value);
    // Gains are printed as parameter=value pairs separated by spaces, e.g. "12=300 13=40".
    return parts.join(u' ');
}

#ifdef Q_OS_UNIX
// Ctrl-C or a termination request during a step ends it through its stop and restores:
// the handler only writes the signal's number into a pipe the step's waiting points
// read; a second signal ends the program at once.
int StopPipe[2] = {-1, -1};
// Only a volatile sig_atomic_t can be touched from the handler with defined behaviour; it marks
// that a first signal has come.
volatile std::sig_atomic_t StopSignalSeen = 0;

extern "C" void OnStopSignal(int signal)
{
    // A second signal skips every restore and exits at once, e.g. SIGINT (2) gives status 130.
    if (StopSignalSeen)
        ::_exit(128 + signal);
    StopSignalSeen = 1;
    // SIGINT and SIGTERM are small numbers, so one char carries the number through the pipe.
    const char number = char(signal);
    // The result of write is ignored: nothing useful can be done about a failure inside a handler.
    [[maybe_unused]] const auto written = ::write(StopPipe[1], &number, 1);
}

class StopSignals
{
public:
    // If the pipe cannot be made, no handler is installed, so the signals keep their previous
    // behaviour and received() stays 0.
    StopSignals()
    {
        if (::pipe(StopPipe) != 0)
            return;
        // Non-blocking ends mean the handler's write and received()'s read never wait;
        // close-on-exec keeps the descriptors out of child processes.
        for (const int end : StopPipe) {
            ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
            ::fcntl(end, F_SETFD, FD_CLOEXEC);
        }
        struct sigaction action = {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        // SA_RESTART lets system calls interrupted by the signal resume instead of failing with
        // EINTR.
        action.sa_flags = SA_RESTART;
        // The previous dispositions are kept in m_before so the destructor can put them back.
        for (int i = 0; i < 2; ++i)
            ::sigaction(Signals[i], &action, &m_before[i]);
    }
    // Dispositions are restored before the pipe is closed, so the handler can never write to a
    // closed descriptor. Resetting StopSignalSeen lets a later StopSignals start fresh.
    ~StopSignals()
    {
        for (int i = 0; i < 2; ++i)
            ::sigaction(Signals[i], &m_before[i], nullptr);
        for (int &end : StopPipe) {
            if (end >= 0)
                ::close(end);
            end = -1;
        }
        StopSignalSeen = 0;
    }
    // Copying is deleted because the pipe and the handlers are process-wide; a destroyed copy
    // would close and restore them under the original.
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    // The signal that came, 0 for none.
    int received()
    {
        char number = 0;
        // Once a signal is latched in m_signal, no more is read, so every later call returns the
        // first signal's number.
        if (m_signal == 0 && StopPipe[0] >= 0 && ::read(StopPipe[0], &number, 1) == 1)
            m_signal = number;
        return m_signal;
    }

private:
    static constexpr int Signals[2] = {SIGINT, SIGTERM};
    struct sigaction m_before[2] = {};
    int m_signal = 0;
};
#else
class StopSignals
{
public:
    int received() { return 0; }
};
#endif

// Builds the multi-line text report of one measured step; the resolution line appears only for a
// positive resolution.
QString FiguresText(const StepTry &t)
{
    const StepFigures &f = t.figures;
    const QString unit = StepTries::Unit(t.request.loop);
    QString text = QStringLiteral("step %1 -> %2 %3, gains %4, %5 ms/div\n")
                       .arg(t.record.levelBefore).arg(t.record.levelAfter).arg(unit, GainsText(t)).arg(t.request.msPerDivision);
    if (t.record.resolution > 0)
        text += QStringLiteral("  resolution           %1 %2 a sample count\n").arg(t.record.resolution, 0, 'f', 3).arg(unit);
    const QString ms = QStringLiteral(" ms");
    text += QStringLiteral("  rise time (10-90 %)  %1\n").arg(FigureText(f.riseTime, 3, ms));
    text += QStringLiteral("  peak time            %1\n").arg(FigureText(f.peakTime, 3, ms));
    text += QStringLiteral("  overshoot            %1\n").arg(FigureText(f.overshoot, 1, QStringLiteral(" %")));
    // The header shows the requested band percent; when the band had to be widened, the next line
    // gives the band actually used, in the loop's unit.
    text += QStringLiteral("  settling time (%1 %)  %2\n").arg(t.request.bandPercent).arg(FigureText(f.settlingTime, 3, ms));
    if (f.bandWidened)
        text += QStringLiteral("    settling band      \u00b1%1 %2, %3\n").arg(f.band, 0, 'f', 3).arg(unit, StepMeasure::BandWidenedText);
    text += QStringLiteral("  steady-state error   %1\n").arg(FigureText(f.steadyStateError, 3, u' ' + unit));
    if (f.currentLimited)
        text += QStringLiteral("  %1\n").arg(f.currentLimitedText);
    return text;
}
} // namespace

// Returns the process exit status: Success, BadUsage, the session's failure status, or 128 plus a
// signal number.
int Step(Session &s, const CommandLine &line)
{
    if (!line.positional.isEmpty())
        throw UsageError{QStringLiteral("step: unexpected \"%1\"").arg(line.positional[0])};
    // --loop, --from and --to have no defaults; the others keep the StepRequest defaults when
    // absent.
    for (const char *required : {"loop", "from", "to"})
        if (!line.has(QString::fromLatin1(required)))
            throw UsageError{QStringLiteral("step: --%1 is required").arg(QString::fromLatin1(required))};
    StepRequest request;
    const QString loop = line.value(QStringLiteral("loop"));
    if (loop == QLatin1String("speed"))
        request.loop = StepLoop::Speed;
    else if (loop == QLatin1String("current"))
        request.loop = StepLoop::Current;
    else
        throw UsageError{QStringLiteral("--loop: expected speed or current, got \"%1\"").arg(loop)};
    request.from = ParseReal(line.value(QStringLiteral("from")), QStringLiteral("--from"));
    request.to = ParseReal(line.value(QStringLiteral("to")), QStringLiteral("--to"));
    // NaN or infinite levels are rejected before they can reach the drive.
    if (!std::isfinite(request.from) || !std::isfinite(request.to))
        throw UsageError{QStringLiteral("--from, --to: expected numbers")};
    // Equal levels would give no step to measure.
    if (request.from == request.to)
        throw UsageError{QStringLiteral("step: --from and --to are the same level")};
    if (line.has(QStringLiteral("timebase")))
        request.msPerDivision = ParseInteger(line.value(QStringLiteral("timebase")), 1, 30000, QStringLiteral("--timebase"));
    if (line.has(QStringLiteral("band"))) {
        request.bandPercent = ParseReal(line.value(QStringLiteral("band")), QStringLiteral("--band"));
        // The negated test also rejects NaN, which fails every comparison; so 0, 60 and NaN are
        // all refused, while 50 passes.
        if (!(request.bandPercent > 0 && request.bandPercent <= 50))
            throw UsageError{QStringLiteral("--band: expected a share above 0 and at most 50 %")};
    }
    // The sweep list is parsed against the chosen loop before connecting, so a bad list costs no
    // traffic to the drive.
    std::optional<SweepList> sweep;
    if (line.has(QStringLiteral("sweep"))) {
        QString error;
        sweep = StepRun::ParseSweep(line.value(QStringLiteral("sweep")), request.loop, error);
        if (!sweep)
            throw UsageError{QStringLiteral("--sweep: %1").arg(error)};
    }

    // Handlers are installed before connecting, so a Ctrl-C during the connection is reported as
    // 128 plus the signal rather than as the connection's status.
    StopSignals stopSignals;
    if (const int status = s.connect())
        return stopSignals.received() ? 128 + stopSignals.received() : status;
    // A signal that arrives after connecting but before any write ends the command here, with
    // nothing to restore.
    if (stopSignals.received())
        return 128 + stopSignals.received(); // nothing written yet
    AppState &state = s.state();
    // The recorder's timeout is derived from the timebase, so slower timebases wait longer for a
    // capture.
    ScopeStepRecorder recorder(state, s.link(), ScopeStepRecorder::TimeoutSeconds(request.msPerDivision));
    StepRun run(state, s.link(), recorder);
    // The pump requests an abort at most once. It is given to both the run and the recorder so
    // that a wait in either notices a signal.
    const auto pump = [&] {
        if (stopSignals.received() && !run.abortRequested())
            run.requestAbort();
    };
    run.setEventPump(pump);
    recorder.setEventPump(pump);

    // The mode, the loop and the levels are checked before anything is written.
    const std::optional<int> mode = run.readMode();
    if (!mode)
        return s.failure(QStringLiteral("the command mode (parameter 27) could not be read"));
    {
        // A level refusal counts as bad usage and only gets a note; any other refusal goes through
        // the session's failure path.
        StepTry check;
        if (const QString refused = run.refusal(request, check, false); !refused.isEmpty()) {
            const QString text = QStringLiteral("%1 refused, nothing written: %2").arg(sweep ? QStringLiteral("sweep") : QStringLiteral("step"), refused);
            if (!check.levelRefused)
                return s.failure(text);
            s.person().note(text);
            return BadUsage;
        }
    }
    // Digital command mode, asked as the automatic command asks; --yes sets it.
    StepRestore left;
    // A mode other than 0 is not digital command mode; without --yes the command fails before
    // writing anything.
    if (*mode != 0) {
        if (!line.has(QStringLiteral("yes")))
            return s.failure(QStringLiteral("Drive is not in digital command mode (parameter 27 is %1): the step needs "
                                            "it, nothing written (--yes sets the drive in digital mode)")
                                 .arg(*mode));
        QString failure;
        // When switching fails, left tells what is still pending or what was already put back, and
        // this is shown before the failure.
        if (!run.enterDigitalMode(*mode, left, failure)) {
            if (left.pending())
                s.person().note(left.text());
            else if (!left.doneText.isEmpty())
                s.person().note(left.doneText);
            return s.failure(failure);
        }
        s.person().note(QStringLiteral("the drive is now in digital command mode (parameter 27 was %1)").arg(*mode));
    }
    // Whatever ends the command early puts back what this command changed and says so;
    // a stop that was not confirmed is tried again.
    const auto putBack = [&](bool commandLeft, bool modeBack) {
        left.command = commandLeft;
        if (modeBack && *mode != 0)
            left.mode = *mode;
        if (!left.pending())
            return;
        run.restore(left);
        if (!left.doneText.isEmpty())
            s.person().note(left.doneText);
        if (left.pending())
            s.person().note(QStringLiteral("not back: %1").arg(left.text()));
    };
    // For example, SIGTERM (15) gives 143.
    const auto interrupted = [&] { return stopSignals.received() ? 128 + stopSignals.received() : 0; };

    if (!sweep) {
        const StepTry t = run.run(request);
        const bool refused = t.outcome == StepTry::Outcome::Refused;
        // The mode is put back only on a refusal or an interrupt; after a measured or failed step
        // the drive stays in digital command mode.
        putBack(t.commandLeft, refused || interrupted());
        if (const int status = interrupted()) {
            s.person().note(QStringLiteral("step interrupted by a signal"));
            return status;
        }
        if (refused) {
            // "nothing written" is only claimed when the mode was not changed by this command.
            const QString text = *mode != 0 ? QStringLiteral("step refused: %1").arg(t.failure)
                                            : QStringLiteral("step refused, nothing written: %1").arg(t.failure);
            if (t.levelRefused) {
                s.person().note(text);
                return BadUsage;
            }
            return s.failure(text);
        }
        if (t.outcome == StepTry::Outcome::Failed) {
            QString text = QStringLiteral("step failed: %1").arg(t.failure);
            // The stop failure is added only when the stop was not confirmed and it says something
            // different from the main failure.
            if (!t.commandStopped && !t.stopFailure.isEmpty() && t.stopFailure != t.failure)
                text += QStringLiteral("; ") + t.stopFailure;
            return s.failure(text);
        }
        // A single step prints its samples in JSON; the text form gives the figures only.
        if (s.json())
            PrintJson(TryJson(t, true));
        else
            Print(FiguresText(t));
        return Success;
    }

    // The parameter is captured by value, so the progress callback does not depend on sweep after
    // this point.
    run.setSweepProgress([&s, parameter = sweep->parameter](int value, int place, int count) {
        s.person().note(QStringLiteral("sweep: parameter %1 = %2 (%3 of %4)").arg(parameter).arg(value).arg(place).arg(count));
    });
    const SweepResult result = run.sweep(request, sweep->parameter, sweep->values);
    // Same rule as for a single step: the mode goes back only on a refusal or an interrupt.
    putBack(result.left.command, result.refused || interrupted());
    if (const int status = interrupted()) {
        if (result.restored && result.originalRead)
            s.person().note(QStringLiteral("parameter %1 back at %2").arg(result.parameter).arg(result.original));
        else if (!result.restored)
            s.person().note(result.restoreFailure);
        s.person().note(QStringLiteral("sweep interrupted by a signal"));
        return status;
    }
    if (s.json()) {
        QJsonArray rows;
        for (const SweepRow &row : result.rows) {
            // A row that was not measured carries only its value, whether it was written, and a
            // failure if one was given.
            QJsonObject object = row.step.outcome == StepTry::Outcome::Measured ? TryJson(row.step, false) : QJsonObject{};
            object.insert(QStringLiteral("value"), row.value);
            object.insert(QStringLiteral("written"), row.written);
            if (row.step.outcome != StepTry::Outcome::Measured && !row.step.failure.isEmpty())
                object.insert(QStringLiteral("failure"), row.step.failure);
            rows.append(object);
        }
        PrintJson({{QStringLiteral("parameter"), result.parameter},
                   {QStringLiteral("original"), result.original},
                   {QStringLiteral("restored"), result.restored},
                   {QStringLiteral("completed"), result.completed},
                   {QStringLiteral("rows"), rows}});
    } else {
        // The header is printed only when there are rows; the parameter number is right-aligned in
        // five columns to line up with the row values.
        if (!result.rows.isEmpty())
            Print(QStringLiteral("%1  rise ms  peak ms  overshoot %  settling ms\n").arg(result.parameter, 5));
        for (const SweepRow &row : result.rows) {
            if (row.step.outcome != StepTry::Outcome::Measured) {
                // A row that was never written shows "not written" rather than its failure text.
                Print(QStringLiteral("%1  %2\n").arg(row.value, 5).arg(row.written ? row.step.failure : QStringLiteral("not written")));
                continue;
            }
            const StepFigures &f = row.step.figures;
            // The widths 7, 7, 11 and 11 are the lengths of the header labels "rise ms", "peak
            // ms", "overshoot %" and "settling ms".
            const auto cell = [](const StepFigure &figure, int decimals, int width) {
                return (figure.available ? QString::number(figure.value, 'f', decimals) : QStringLiteral("-")).rightJustified(width);
            };
            Print(QStringLiteral("%1  %2  %3  %4  %5%6\n")
                      .arg(row.value, 5)
                      .arg(cell(f.riseTime, 3, 7), cell(f.peakTime, 3, 7), cell(f.overshoot, 1, 11), cell(f.settlingTime, 3, 11),
                           f.currentLimited ? QStringLiteral("  current limited") : QString()));
        }
        if (result.restored && result.originalRead)
            Print(QStringLiteral("parameter %1 back at %2\n").arg(result.parameter).arg(result.original));
    }
    // A failed restore of the parameter is reported in both output forms.
    if (!result.restored)
        s.person().note(result.restoreFailure);
    if (result.refused) {
        const QString text = *mode != 0 ? QStringLiteral("sweep refused: %1").arg(result.failure)
                                        : QStringLiteral("sweep refused, nothing written: %1").arg(result.failure);
        if (!result.levelRefused)
            return s.failure(text);
        s.person().note(text);
        return BadUsage;
    }
    // An incomplete or unrestored sweep is a failure; with no failure text, an empty message is
    // passed.
    if (!result.completed || !result.restored)
        return s.failure(result.failure.isEmpty() ? QString() : QStringLiteral("sweep stopped: %1").arg(result.failure));
    return Success;
}
}
