/*
 * Runs one step test on the drive and sweeps a loop gain through a list of values, each value with
 * its own step. refusal checks the drive and the request and turns the two levels into raw command
 * words. runTry then holds the first level until the measured quantity settles, arms the recorder,
 * waits out its pre-trigger time, writes the step level and collects the record. stop returns the
 * command to the first level and then to a confirmed 0, and StepMeasure turns the record into
 * figures. sweep writes each gain value before its try, and restore puts the gain, command and
 * mode back by writing each and reading it back.
 */
#include "tuning/StepRun.h"

#include "app/AppState.h"
#include "core/InputText.h"
#include "link/DriveLink.h"
#include "link/QuietWrite.h"
#include "params/Catalogue.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace
{
// Reads of the measured quantity in a row that must lie in the band before the step.
constexpr int SettledReads = 3;
// Least time from one of those reads to the next.
constexpr qint64 SettleReadGapUs = 2000;
// The recorder needs the samples before its trigger before a crossing counts.
constexpr qint64 ArmMarginUs = 5000;
} // namespace

// Only references are held: the state, the link and the recorder must outlive this object.
StepRun::StepRun(AppState &state, DriveLink &link, StepRecorder &recorder)
    : m_state(state), m_link(link), m_recorder(recorder)
{
}

// The three gain parameters of each loop. sweep and ParseSweep accept only these, and runTry reads
// all three before writing anything.
QVector<int> StepRun::GainParameters(StepLoop loop)
{
    return loop == StepLoop::Speed ? QVector<int>{20, 21, 22} : QVector<int>{6, 7, 8};
}

int StepRun::axis() const
{
    return m_state.session.AxisNumber;
}

// Applies the catalogue's scale for the parameter to a raw word. unitsOf(p, 1) is therefore one
// count of p, which settle uses as the floor of its band.
double StepRun::unitsOf(int parameter, int raw) const
{
    return m_state.catalogue.scale(parameter).apply(raw);
}

// The write runs inside a QuietWriteScope on the state's flags and returns what WriteParameter
// returns, which the failure texts treat as the acknowledge.
bool StepRun::write(int parameter, int value)
{
    QuietWriteScope quiet(m_state.flags);
    return m_link.WriteParameter(axis(), value, parameter);
}

// Returns an empty string when the try may go ahead, else the reason. Along the way it fills
// rawFrom and rawTo. Before any level is checked it also sets DigitalCommandScale and the
// catalogue's loop mode from the values it reads.
QString StepRun::refusal(const StepRequest &request, StepTry &result, bool digitalRequired)
{
    if (!m_state.session.DriveOnline)
        return QStringLiteral("the drive is offline");
    if (digitalRequired) {
        const ReadResult mode = m_link.ReadParameter(axis(), ModeParameter);
        if (!mode.isValue())
            return QStringLiteral("the command mode (parameter 27) could not be read");
        if (mode.toInt() != 0)
            return NotDigitalText.arg(mode.toInt());
    }
    const ReadResult loop = m_link.ReadParameter(axis(), LoopParameter);
    if (!loop.isValue())
        return QStringLiteral("the loop option (parameter 26) could not be read");
    // Only the value 1 means current control; any other value is taken as speed control.
    const bool currentLoop = loop.toInt() == 1;
    if (currentLoop != (request.loop == StepLoop::Current))
        return currentLoop ? QStringLiteral("the drive is in current control (parameter 26 is 1), not in speed control")
                           : QStringLiteral("the drive is in speed control (parameter 26 is %1), not in current control")
                                 .arg(loop.toInt());
    double limit = 0;
    QString limitText;
    if (request.loop == StepLoop::Speed) {
        const ReadResult maxSpeed = m_link.ReadParameter(axis(), MaxSpeedParameter);
        if (!maxSpeed.isValue())
            return QStringLiteral("the maximum speed (parameter 23) could not be read");
        limit = std::abs(unitsOf(MaxSpeedParameter, maxSpeed.toInt()));
        limitText = QStringLiteral("the maximum speed (parameter 23), %1 %2")
                        .arg(limit).arg(m_state.catalogue.unit(MaxSpeedParameter).trimmed());
        // The drive scales 50 by the 23 it holds now, whatever was read when it was identified.
        m_state.session.DigitalCommandScale = SpeedLoopCommandScale(m_state.session.FirmwareAbilities, limit);
        FollowLoopMode(m_state.catalogue, false, m_state.session.DigitalCommandScale);
    } else {
        // 50 reads in A in the current loop.
        FollowLoopMode(m_state.catalogue, true, m_state.session.DigitalCommandScale);
        const ReadResult drive = m_link.ReadParameter(axis(), MaxCurrentParameter);
        const ReadResult motor = m_link.ReadParameter(axis(), MotorCurrentParameter);
        if (!drive.isValue() || !motor.isValue())
            return QStringLiteral("the maximum currents (parameters 3 and 86) could not be read");
        limit = std::min(std::abs(unitsOf(MaxCurrentParameter, drive.toInt())),
                         std::abs(unitsOf(MotorCurrentParameter, motor.toInt())));
        limitText = QStringLiteral("the smaller maximum current (parameters 3 and 86), %1 A").arg(limit);
    }
    // NaN and infinities fail isfinite, so they are refused like a level beyond the limit.
    for (const double level : {request.from, request.to}) {
        if (!std::isfinite(level) || std::abs(level) > limit) {
            result.levelRefused = true;
            return QStringLiteral("the level %1 is beyond %2").arg(level).arg(limitText);
        }
    }
    const double scale = m_state.catalogue.scale(CommandParameter).value;
    if (scale == 0)
        return QStringLiteral("the command (parameter 50) has no scale");
    // Example: scale 0.5 and from 10.3 give 20.6, which rounds to 21 raw.
    const double rawFrom = std::round(request.from / scale);
    const double rawTo = std::round(request.to / scale);
    // levelRefused stays set through the word-size and equal-level checks and is cleared only once
    // both raw levels pass, so a bad time base is not counted as a refused level.
    result.levelRefused = true;
    if (std::abs(rawFrom) > 32767 || std::abs(rawTo) > 32767)
        return QStringLiteral("a level does not fit the command word");
    result.rawFrom = int(rawFrom);
    result.rawTo = int(rawTo);
    if (result.rawFrom == result.rawTo)
        return QStringLiteral("the levels before and after the step are the same");
    result.levelRefused = false;
    if (request.msPerDivision < 1 || request.msPerDivision > 30000)
        return QStringLiteral("the time base must be 1 to 30000 ms a division");
    return {};
}

void StepRun::requestAbort()
{
    m_abortRequested = true;
    m_recorder.abort();
}

// Returns true once the time has passed and false on an abort. Example: 25 ms goes as slices of
// 10, 10 and 5 ms. The flag is tested after the pump, so an Abort taken from the window's events
// is seen in the same slice.
bool StepRun::wait(qint64 us)
{
    // Short slices keep the window answering and an Abort quick.
    constexpr qint64 SliceUs = 10000;
    LinkClock &clock = m_link.transport().clock();
    const qint64 end = clock.nowUs() + us;
    for (;;) {
        if (m_pump)
            m_pump();
        if (m_abortRequested)
            return false;
        const qint64 left = end - clock.nowUs();
        if (left <= 0)
            return true;
        clock.sleepUs(std::min(left, SliceUs));
    }
}

// The band is bandPercent of the step, never narrower than one count of the measured parameter.
// Example: a step from 0 to 100 at 2 % gives a band of ±2. An out-of-band read resets the run of
// in-band reads, and a failed read, an abort or the time-out each returns false.
bool StepRun::settle(const StepRequest &request, double level)
{
    const int measured = request.loop == StepLoop::Speed ? SpeedParameter : CurrentParameter;
    const double band = std::max(std::abs(request.to - request.from) * request.bandPercent / 100.0,
                                 std::abs(unitsOf(measured, 1)));
    LinkClock &clock = m_link.transport().clock();
    const qint64 end = clock.nowUs() + qint64(request.settleTimeoutMs) * 1000;
    int inBand = 0;
    while (clock.nowUs() < end) {
        const qint64 readStart = clock.nowUs();
        const ReadResult value = m_link.ReadParameter(axis(), measured);
        if (!value.isValue())
            return false;
        inBand = std::abs(unitsOf(measured, value.toInt()) - level) <= band ? inBand + 1 : 0;
        if (inBand >= SettledReads)
            return true;
        // The gap runs from the read's start: a slow line's read already spans it.
        if (!wait(std::max<qint64>(0, readStart + SettleReadGapUs - clock.nowUs())))
            return false;
    }
    return false;
}

// ConnectDrive is tried only when the session shows the drive offline; the session flag afterwards
// decides the answer.
bool StepRun::online()
{
    // A reply lost on the way left the drive offline: identify it again first.
    if (!m_state.session.DriveOnline)
        m_link.ConnectDrive();
    return m_state.session.DriveOnline;
}

// Ends in two stages: the first level goes back, then the command goes to 0. commandLeft is
// cleared only when 0 is read back from the drive. commandStopped also needs the first level to
// have been acknowledged.
void StepRun::stop(StepTry &result)
{
    result.commandLeft = true;
    QStringList failures;
    bool firstLevel = false;
    for (int attempt = 0; attempt < StopAttempts && !firstLevel; ++attempt)
        firstLevel = online() && write(CommandParameter, result.rawFrom);
    if (!firstLevel)
        failures << QStringLiteral("the first level was not acknowledged");
    for (int attempt = 0; attempt < StopAttempts; ++attempt) {
        if (!online())
            continue;
        // The write's own result is ignored; the read-back decides whether the command is at 0.
        write(CommandParameter, 0);
        const ReadResult back = m_link.ReadParameter(axis(), CommandParameter);
        if (back.isValue() && back.toInt() == 0) {
            result.commandLeft = false;
            result.commandStopped = failures.isEmpty();
            result.stopFailure = failures.join(QStringLiteral("; "));
            return;
        }
    }
    failures << QStringLiteral("the command (parameter 50) could not be confirmed at 0");
    result.commandStopped = false;
    result.stopFailure = failures.join(QStringLiteral("; "));
}

// The abort flag is cleared here, so an Abort asked before run is dropped. sweep calls runTry
// instead, so an abort during one row is not cleared for the next.
StepTry StepRun::run(const StepRequest &request)
{
    m_abortRequested = false;
    return runTry(request);
}

// The order matters. The first level settles before the recorder is armed, and the trigger is past
// its pre-trigger samples before the step is written. From the first write on, every exit goes
// through stop.
StepTry StepRun::runTry(const StepRequest &request)
{
    StepTry result;
    result.request = request;
    if (const QString refused = refusal(request, result); !refused.isEmpty()) {
        result.outcome = StepTry::Outcome::Refused;
        result.failure = refused;
        return result;
    }
    for (const int gain : GainParameters(request.loop)) {
        const ReadResult value = m_link.ReadParameter(axis(), gain);
        if (!value.isValue()) {
            result.failure = QStringLiteral("the gain %1 could not be read").arg(gain);
            // Nothing has been written yet, so no stop is needed.
            return result; // nothing written yet
        }
        result.gains.append({gain, value.toInt()});
    }

    // From here on the command is the tool's: whatever happens, it ends in the stop.
    const auto fail = [&](const QString &why) {
        // An abort replaces the reason with AbortedText. The returned StepTry is a copy taken
        // after stop has filled the stop fields.
        result.outcome = StepTry::Outcome::Failed;
        result.aborted = m_abortRequested;
        result.failure = m_abortRequested ? AbortedText : why;
        stop(result);
        return result;
    };
    const double from = unitsOf(CommandParameter, result.rawFrom);
    const double to = unitsOf(CommandParameter, result.rawTo);
    if (!write(CommandParameter, result.rawFrom))
        return fail(QStringLiteral("the first level was not acknowledged"));
    if (!settle(request, from))
        return fail(QStringLiteral("the %1 did not settle at the first level")
                        .arg(request.loop == StepLoop::Speed ? QStringLiteral("speed") : QStringLiteral("current")));

    StepRecorder::Setup setup;
    setup.commandParameter = CommandParameter;
    setup.responseParameter = request.loop == StepLoop::Speed ? SpeedParameter : CurrentParameter;
    // The trigger sits halfway between the two levels, on the edge the step takes.
    setup.triggerLevel = (from + to) / 2;
    setup.risingEdge = to > from;
    setup.msPerDivision = request.msPerDivision;
    // The response may overshoot the larger level.
    setup.largestValue = std::max(std::abs(from), std::abs(to)) + 0.5 * std::abs(to - from);
    QString failure;
    if (!m_recorder.arm(setup, failure))
        return fail(failure.isEmpty() ? QStringLiteral("the recorder could not be set up") : failure);
    // The recorder takes a trigger only after the samples that go before it.
    if (!wait(qint64(setup.triggerDivision * request.msPerDivision * 1000) + ArmMarginUs))
        return fail(AbortedText);
    if (!write(CommandParameter, result.rawTo))
        return fail(QStringLiteral("the step level was not acknowledged"));
    StepRecorder::Samples samples;
    if (!m_recorder.collect(samples, failure))
        return fail(failure.isEmpty() ? QStringLiteral("the record could not be read") : failure);
    // Stopping comes before measuring, so the drive is released even when the record turns out
    // useless.
    stop(result);

    // No stepTimeMs, current or currentLimit is set, so StepMeasure finds the step in the recorded
    // command and skips the current check.
    StepRecord &record = result.record;
    record.samplePeriodMs = samples.samplePeriodMs;
    record.command = samples.command;
    record.response = samples.response;
    record.levelBefore = from;
    record.levelAfter = to;
    record.bandPercent = request.bandPercent;
    record.resolution = samples.resolution;
    result.figures = StepMeasure::measure(record);
    // The figures are kept even when the stop failed; the outcome then carries the stop's failure.
    if (!result.commandStopped) {
        result.outcome = StepTry::Outcome::Failed;
        result.failure = result.stopFailure;
    } else {
        result.outcome = StepTry::Outcome::Measured;
    }
    return result;
}

// Checks the parameter, the drive and its original value, and refuses as the first try would
// before any gain is written. Then each value is written and stepped in turn. The first write that
// fails or the first try that is not Measured ends the sweep.
SweepResult StepRun::sweep(const StepRequest &request, int parameter, const QVector<int> &values)
{
    m_abortRequested = false;
    SweepResult result;
    result.parameter = parameter;
    if (!GainParameters(request.loop).contains(parameter)) {
        result.failure = QStringLiteral("parameter %1 is not a gain of this loop").arg(parameter);
        return result;
    }
    if (!m_state.session.DriveOnline) {
        result.failure = QStringLiteral("the drive is offline");
        return result;
    }
    const ReadResult original = m_link.ReadParameter(axis(), parameter);
    if (!original.isValue()) {
        result.failure = QStringLiteral("the gain %1 could not be read").arg(parameter);
        return result;
    }
    result.original = original.toInt();
    result.originalRead = true;

    // The first try's checks (mode, loop, levels) come before any gain is written.
    {
        // probe only carries the levelRefused flag out; its raw levels are set again by each row's
        // own try.
        StepTry probe;
        if (const QString refused = refusal(request, probe); !refused.isEmpty()) {
            result.failure = refused;
            result.refused = true;
            result.levelRefused = probe.levelRefused;
            result.restored = true; // nothing was written
            return result;
        }
    }

    result.completed = true;
    int place = 0;
    for (const int value : values) {
        if (m_sweepProgress)
            m_sweepProgress(value, ++place, int(values.size()));
        SweepRow row;
        row.value = value;
        row.written = write(parameter, value);
        if (!row.written) {
            result.failure = QStringLiteral("the value %1 of parameter %2 was not acknowledged").arg(value).arg(parameter);
            result.rows.append(row);
            result.completed = false;
            break;
        }
        row.step = runTry(request);
        result.rows.append(row);
        if (row.step.outcome != StepTry::Outcome::Measured) {
            result.failure = row.step.failure;
            result.completed = false;
            break;
        }
    }

    // The original value goes back whatever happened, confirmed by reading it.
    result.left.gain = std::make_pair(parameter, result.original);
    result.left.command = std::any_of(result.rows.cbegin(), result.rows.cend(),
                                      [](const SweepRow &row) { return row.step.commandLeft; });
    restore(result.left);
    // restored depends on the gain alone: a command still pending shows in restoreFailure but not
    // here.
    result.restored = !result.left.gain;
    if (!result.restored)
        result.restoreFailure = result.left.text();
    return result;
}

std::optional<int> StepRun::readMode()
{
    const ReadResult mode = m_link.ReadParameter(axis(), ModeParameter);
    return mode.isValue() ? std::optional<int>(mode.toInt()) : std::nullopt;
}

// The command goes to 0 before the mode changes. The mode is switched only after a confirmed 0
// command.
bool StepRun::enterDigitalMode(int priorMode, StepRestore &left, QString &failure)
{
    // A write whose acknowledge was lost may still have been taken: the drive is asked.
    const auto taken = [this](int parameter, int value) {
        if (write(parameter, value))
            return true;
        const ReadResult back = m_link.ReadParameter(axis(), parameter);
        return back.isValue() && back.toInt() == value;
    };
    // If the command is never taken, the mode was not touched and nothing is restored.
    if (!taken(CommandParameter, 0)) {
        failure = QStringLiteral("the drive did not take the command 0 (parameter 50) before digital command mode");
        return false;
    }
    if (taken(ModeParameter, 0))
        return true;
    failure = QStringLiteral("the drive did not take digital command mode (parameter 27 = 0)");
    // Its acknowledge may be what was lost: the mode goes back where it was.
    left.mode = priorMode;
    restore(left);
    return false;
}

// Each attempt works in the order command, gain, mode. A read-back that does not confirm ends that
// attempt, so a later item waits until the ones before it are done. An offline drive uses up the
// attempt. Returns whether nothing is left pending, and appends what was done to doneText.
bool StepRun::restore(StepRestore &left)
{
    QStringList done;
    for (int attempt = 0; attempt < StopAttempts && left.pending(); ++attempt) {
        if (!online())
            continue;
        if (left.command) {
            write(CommandParameter, 0);
            const ReadResult back = m_link.ReadParameter(axis(), CommandParameter);
            if (!back.isValue() || back.toInt() != 0)
                continue;
            left.command = false;
            done << QStringLiteral("the command (parameter 50) is at 0");
        }
        if (left.gain) {
            const auto [parameter, original] = *left.gain;
            write(parameter, original);
            const ReadResult back = m_link.ReadParameter(axis(), parameter);
            if (!back.isValue() || back.toInt() != original)
                continue;
            left.gain.reset();
            done << QStringLiteral("parameter %1 is back at %2").arg(parameter).arg(original);
            // A stop the drive did not answer may have left the command at a step's level:
            // the drive must not come back turning the motor.
            const ReadResult command = m_link.ReadParameter(axis(), CommandParameter);
            if (command.isValue() && command.toInt() != 0)
                write(CommandParameter, 0);
        }
        if (left.mode) {
            write(ModeParameter, *left.mode);
            const ReadResult back = m_link.ReadParameter(axis(), ModeParameter);
            if (!back.isValue() || back.toInt() != *left.mode)
                continue;
            done << QStringLiteral("the command mode (parameter 27) is back at %1").arg(*left.mode);
            left.mode.reset();
        }
    }
    if (!done.isEmpty())
        left.doneText += (left.doneText.isEmpty() ? QString() : QStringLiteral("; ")) + done.join(QStringLiteral("; "));
    return !left.pending();
}

// One clause for each item still pending, joined with "; ". The string is empty when nothing is
// left.
QString StepRestore::text() const
{
    QStringList parts;
    if (gain)
        parts << QStringLiteral("the original value %1 of parameter %2 could not be written back").arg(gain->second).arg(gain->first);
    if (command)
        parts << QStringLiteral("the command (parameter 50) could not be confirmed at 0");
    if (mode)
        parts << QStringLiteral("the command mode (parameter 27) could not be put back to %1").arg(*mode);
    return parts.join(QStringLiteral("; "));
}

// Reads text such as "20: 80, 100, 120". The gain comes before the first ':' or '=' and must be
// one of the loop's three gains. Each comma-separated field must be a whole number from 0 to
// 32767. Any bad field fails the whole list, and the count limit is checked only after every field
// has parsed.
std::optional<SweepList> StepRun::ParseSweep(const QString &text, StepLoop loop, QString &error)
{
    const QVector<int> gains = GainParameters(loop);
    const QString gainList = QStringLiteral("%1, %2, %3").arg(gains[0]).arg(gains[1]).arg(gains[2]);
    // Read whole or not at all: a value cut at a NUL would be a value nobody typed.
    if (InputText::HoldsControlCharacter(text)) {
        error = QStringLiteral("The sweep text holds a control character: type the gain and its values again.");
        return std::nullopt;
    }
    // separator > 0 also refuses text that starts with the separator, since there is no gain
    // before it.
    const qsizetype separator = text.indexOf(QRegularExpression(QStringLiteral("[:=]")));
    const std::optional<qint64> gain =
        separator > 0 ? InputText::WholeNumber(QStringView(text).left(separator)) : std::nullopt;
    if (!gain) {
        error = QStringLiteral("Type the gain and its values as \"%1: 80, 100, 120\".").arg(gains[0]);
        return std::nullopt;
    }
    if (*gain < 0 || *gain > 207 || !gains.contains(int(*gain))) {
        error = QStringLiteral("Parameter %1 is not a gain of this loop (%2).").arg(*gain).arg(gainList);
        return std::nullopt;
    }
    SweepList list;
    list.parameter = int(*gain);
    for (const QString &field : text.mid(separator + 1).split(u',')) {
        const std::optional<qint64> value = InputText::WholeNumber(field);
        if (!value || *value < 0 || *value > 32767) {
            error = QStringLiteral("\"%1\" is not a value of 0 to 32767.").arg(field.trimmed());
            return std::nullopt;
        }
        list.values.append(int(*value));
    }
    if (list.values.size() > MaxSweepValues) {
        error = QStringLiteral("At most %1 values a sweep.").arg(MaxSweepValues);
        return std::nullopt;
    }
    return list;
}
