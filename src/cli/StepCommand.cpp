#include "cli/StepCommand.h"

#include "cli/ConsoleOutput.h"
#include "cli/Session.h"
#include "cli/VantorCtl.h"
#include "link/QuietWrite.h"
#include "tuning/ScopeStepRecorder.h"
#include "tuning/StepRun.h"
#include "tuning/StepTries.h"

#include <QJsonArray>

#include <cmath>
#include <optional>
#include <utility>

namespace VantorCtl
{
namespace
{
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

QJsonObject GainsJson(const StepTry &t)
{
    QJsonObject gains;
    for (const auto &[parameter, value] : t.gains)
        gains.insert(QString::number(parameter), value);
    return gains;
}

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
    return figure.available ? QString::number(figure.value, 'f', decimals) + unit : QStringLiteral("- (%1)").arg(figure.reason);
}

QString GainsText(const StepTry &t)
{
    QStringList parts;
    for (const auto &[parameter, value] : t.gains)
        parts << QStringLiteral("%1=%2").arg(parameter).arg(value);
    return parts.join(u' ');
}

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
    text += QStringLiteral("  settling time (%1 %)  %2\n").arg(t.request.bandPercent).arg(FigureText(f.settlingTime, 3, ms));
    if (f.bandWidened)
        text += QStringLiteral("    settling band      \u00b1%1 %2, %3\n").arg(f.band, 0, 'f', 3).arg(unit, StepMeasure::BandWidenedText);
    text += QStringLiteral("  steady-state error   %1\n").arg(FigureText(f.steadyStateError, 3, u' ' + unit));
    if (f.currentLimited)
        text += QStringLiteral("  %1\n").arg(f.currentLimitedText);
    return text;
}
} // namespace

int Step(Session &s, const CommandLine &line)
{
    if (!line.positional.isEmpty())
        throw UsageError{QStringLiteral("step: unexpected \"%1\"").arg(line.positional[0])};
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
    if (!std::isfinite(request.from) || !std::isfinite(request.to))
        throw UsageError{QStringLiteral("--from, --to: expected numbers")};
    if (request.from == request.to)
        throw UsageError{QStringLiteral("step: --from and --to are the same level")};
    if (line.has(QStringLiteral("timebase")))
        request.msPerDivision = ParseInteger(line.value(QStringLiteral("timebase")), 1, 30000, QStringLiteral("--timebase"));
    if (line.has(QStringLiteral("band"))) {
        request.bandPercent = ParseReal(line.value(QStringLiteral("band")), QStringLiteral("--band"));
        if (!(request.bandPercent > 0 && request.bandPercent <= 50))
            throw UsageError{QStringLiteral("--band: expected a share above 0 and at most 50 %")};
    }
    std::optional<SweepList> sweep;
    if (line.has(QStringLiteral("sweep"))) {
        QString error;
        sweep = StepRun::ParseSweep(line.value(QStringLiteral("sweep")), request.loop, error);
        if (!sweep)
            throw UsageError{QStringLiteral("--sweep: %1").arg(error)};
    }

    if (const int status = s.connect())
        return status;
    AppState &state = s.state();

    // Digital command mode, asked as the automatic command asks; --yes sets it.
    const ReadResult mode = s.link().ReadParameter(s.axis(), StepRun::ModeParameter);
    if (!mode.isValue())
        return s.failure(QStringLiteral("the command mode (parameter 27) could not be read"));
    if (mode.toInt() != 0) {
        if (!line.has(QStringLiteral("yes")))
            return s.failure(QStringLiteral("Drive is not in digital command mode (parameter 27 is %1): the step needs "
                                            "it, nothing written (--yes sets the drive in digital mode)")
                                 .arg(mode.toInt()));
        bool set = false;
        {
            QuietWriteScope quiet(state.flags);
            set = s.link().WriteParameter(s.axis(), 0, StepRun::ModeParameter);
        }
        if (!set)
            return s.failure(QStringLiteral("the drive did not acknowledge digital command mode (parameter 27 = 0)"));
        s.person().note(QStringLiteral("the drive is now in digital command mode (parameter 27 was %1)").arg(mode.toInt()));
    }

    ScopeStepRecorder recorder(state, s.link(), ScopeStepRecorder::TimeoutSeconds(request.msPerDivision));
    StepRun run(state, s.link(), recorder);

    if (!sweep) {
        const StepTry t = run.run(request);
        if (t.outcome == StepTry::Outcome::Refused) {
            if (t.levelRefused) {
                s.person().note(QStringLiteral("step refused, nothing written: %1").arg(t.failure));
                return BadUsage;
            }
            return s.failure(QStringLiteral("step refused, nothing written: %1").arg(t.failure));
        }
        if (t.outcome == StepTry::Outcome::Failed) {
            QString text = QStringLiteral("step failed: %1").arg(t.failure);
            if (!t.commandStopped && !t.stopFailure.isEmpty() && t.stopFailure != t.failure)
                text += QStringLiteral("; ") + t.stopFailure;
            return s.failure(text);
        }
        if (s.json())
            PrintJson(TryJson(t, true));
        else
            Print(FiguresText(t));
        return Success;
    }

    run.setSweepProgress([&s, parameter = sweep->parameter](int value, int place, int count) {
        s.person().note(QStringLiteral("sweep: parameter %1 = %2 (%3 of %4)").arg(parameter).arg(value).arg(place).arg(count));
    });
    const SweepResult result = run.sweep(request, sweep->parameter, sweep->values);
    if (s.json()) {
        QJsonArray rows;
        for (const SweepRow &row : result.rows) {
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
        if (!result.rows.isEmpty())
            Print(QStringLiteral("%1  rise ms  peak ms  overshoot %  settling ms\n").arg(result.parameter, 5));
        for (const SweepRow &row : result.rows) {
            if (row.step.outcome != StepTry::Outcome::Measured) {
                Print(QStringLiteral("%1  %2\n").arg(row.value, 5).arg(row.written ? row.step.failure : QStringLiteral("not written")));
                continue;
            }
            const StepFigures &f = row.step.figures;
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
    if (!result.restored)
        s.person().note(result.restoreFailure);
    if (result.refused) {
        const QString text = QStringLiteral("sweep refused, nothing written: %1").arg(result.failure);
        if (!result.levelRefused)
            return s.failure(text);
        s.person().note(text);
        return BadUsage;
    }
    if (!result.completed || !result.restored)
        return s.failure(result.failure.isEmpty() ? QString() : QStringLiteral("sweep stopped: %1").arg(result.failure));
    return Success;
}
}
