/*
 * Scope and Scope8 are the drive's two recorders as commands. Scope parses channels, time base,
 * optional trigger, scale shifts and timeout, and only then connects. It sets up ScopeSettings as
 * the window would and runs one ScopeAcquisition single shot. An event pump aborts the shot once
 * the timeout passes. The traces go into a CSV table written through FileReplacer. Scope8 checks
 * its target file can be written before connecting, reads the eight-channel record under a
 * timeout, refuses a record with other recorder options unless --any is given, and stores it as a
 * record file. Both finish with a summary as JSON or text.
 */
#include "cli/ScopeCommands.h"

#include "cli/ConsoleOutput.h"
#include "cli/Session.h"
#include "cli/VantorCtl.h"
#include "core/FileReplace.h"
#include "scope/EightChannelReading.h"
#include "scope/RecordFile.h"
#include "scope/ScopeAcquisition.h"
#include "scope/ScopeData.h"
#include "scope/ScopeDisplay.h"
#include "scope/ScopeExport.h"
#include "scope/ScopePrint.h"
#include "scope/ScopeProtocol.h"
#include "scope/ScopeSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>

#include <array>
#include <optional>

namespace VantorCtl
{
namespace
{
// Seconds to wait: above 0 and at most a day (a wait the clock cannot count is no wait).
double ParseTimeout(const QString &text)
{
    // 86400 seconds.
    constexpr double MaxSeconds = 24 * 3600;
    const double value = ParseReal(text, QStringLiteral("--timeout"));
    // 0 and -1 are refused, 86400 is accepted, 86400.5 is refused.
    if (value <= 0 || value > MaxSeconds)
        throw UsageError{QStringLiteral("--timeout: expected a number of seconds above 0 and at most %1, got \"%2\"")
                             .arg(MaxSeconds)
                             .arg(text)};
    return value;
}

// Files named on the command line are written only where a file can be.
bool WritableFileTarget(Session &s, const QString &path)
{
    // True when the path is not a folder and its parent folder exists; "missing/out.csv" with no
    // "missing" folder gives false, as does the name of an existing folder.
    if (!QFileInfo(path).isDir() && QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return true;
    s.person().note(QStringLiteral("cannot write %1: no such folder, or a folder of that name").arg(QDir::toNativeSeparators(path)));
    return false;
}
} // namespace

int Scope(Session &s, const CommandLine &line)
{
    using namespace ScopeRecorder;
    if (!line.positional.isEmpty())
        throw UsageError{QStringLiteral("scope: unexpected \"%1\"").arg(line.positional[0])};
    // All four options are checked before any value is parsed, so a missing one is reported first.
    for (const char *required : {"ch1", "ch2", "time", "csv"})
        if (!line.has(QString::fromLatin1(required)))
            throw UsageError{QStringLiteral("scope: --%1 is required").arg(QString::fromLatin1(required))};
    // A channel names a parameter number from 0 to MaxParameter.
    const int ch1 = ParseInteger(line.value(QStringLiteral("ch1")), 0, MaxParameter, QStringLiteral("--ch1"));
    const int ch2 = ParseInteger(line.value(QStringLiteral("ch2")), 0, MaxParameter, QStringLiteral("--ch2"));
    // The drive takes whole milliseconds a division; the period word must stay a positive word.
    const int msPerDivision = ParseInteger(line.value(QStringLiteral("time")), 1, 30000, QStringLiteral("--time"));
    struct Trigger
    {
        int channel = 1;
        bool positive = true;
        double level = 0;
        double position = 5;
    };
    std::optional<Trigger> trigger;
    if (line.has(QStringLiteral("trigger"))) {
        const QStringList parts = line.value(QStringLiteral("trigger")).split(u',');
        // Exactly four comma-separated parts with "+" or "-" second; "1,+,4.0,5.0" passes,
        // "1,up,4,5" and "1,+,4" do not.
        if (parts.size() != 4 || (parts[1] != QLatin1String("+") && parts[1] != QLatin1String("-")))
            throw UsageError{QStringLiteral("--trigger: expected CHANNEL,+|-,LEVEL,POSITION, e.g. 1,+,4.0,5.0")};
        Trigger t;
        t.channel = ParseInteger(parts[0], 1, 2, QStringLiteral("--trigger channel"));
        t.positive = parts[1] == QLatin1String("+");
        t.level = ParseReal(parts[2], QStringLiteral("--trigger level (divisions)"));
        t.position = ParseReal(parts[3], QStringLiteral("--trigger position (divisions)"));
        // Level stays within the screen's -8..8 divisions and position within its 0..10 divisions.
        if (t.level < -8 || t.level > 8 || t.position < 0 || t.position > 10)
            throw UsageError{QStringLiteral("--trigger: level -8..8 divisions, position 0..10 divisions")};
        trigger = t;
    }
    // Zero-initialised, so a channel without --shiftN keeps shift 0.
    std::array<int, 2> shifts{};
    for (int c = 1; c <= 2; ++c) {
        const QString name = QStringLiteral("shift%1").arg(c);
        if (line.has(name))
            shifts[size_t(c - 1)] = ParseInteger(line.value(name), MinShift, MaxShift, QStringLiteral("--") + name);
    }
    // A record spans ten divisions: 20 ms/div gives 0.2 s, and the default timeout then is 2 × 0.2
    // + 10 = 10.4 s.
    const double recordSeconds = msPerDivision * 10 / 1000.0;
    const double timeoutSeconds = line.has(QStringLiteral("timeout")) ? ParseTimeout(line.value(QStringLiteral("timeout")))
                                                                      : 2 * recordSeconds + 10;
    const QString csvPath = QFileInfo(line.value(QStringLiteral("csv"))).absoluteFilePath();

    // Connecting comes only after every option is parsed, so a usage error never reaches the
    // drive.
    if (const int status = s.connect())
        return status;
    AppState &state = s.state();

    ScopeSettings settings(state);
    // As typed into the window's channel box and entered: a listed parameter takes its
    // list text ("68:Instant speed"), which heads its column.
    for (int c = 1; c <= 2; ++c) {
        settings.setChannelText(c, QString::number(c == 1 ? ch1 : ch2));
        settings.channelTextEnter(c);
    }
    settings.setScaleShift(1, shifts[0]);
    settings.setScaleShift(2, shifts[1]);
    // The time base goes in as text with its unit, e.g. "20 ms/div", as the window's box takes it.
    settings.setTimeBaseText(QString::number(msPerDivision) + QStringLiteral(" ms/div"));
    if (trigger) {
        settings.setTriggerOn(true);
        settings.setTriggerChannel(trigger->channel);
        settings.setPositiveEdge(trigger->positive);
        // Level and position are written with a " div" unit, e.g. "4 div" and "5 div".
        settings.setTriggerLevelText(QString::number(trigger->level) + QStringLiteral(" div"));
        settings.setTriggerPositionText(QString::number(trigger->position) + QStringLiteral(" div"));
    } else {
        settings.setTriggerOn(false);
    }
    TraceStore traces;
    MeasurementInfo info;
    // The acquisition fills traces and info, which later build the exported picture.
    ScopeAcquisition acquisition(state, s.link(), settings, traces, info);
    bool collected = false;
    QString collectionFailure;
    // The two signals only set locals; the result is judged after StartMeasure_suite returns.
    QObject::connect(&acquisition, &ScopeAcquisition::tracesCollected, [&collected] { collected = true; });
    QObject::connect(&acquisition, &ScopeAcquisition::collectionFailed,
                     [&collectionFailure](const QString &reason) { collectionFailure = reason; });
    QElapsedTimer waited;
    bool timedOut = false;
    acquisition.setEventPump([&] {
        // The timer is invalid until started, so no abort can come while the single shot is being
        // armed. timedOut makes the abort happen at most once.
        if (!timedOut && waited.isValid() && waited.elapsed() > qint64(timeoutSeconds * 1000)) {
            timedOut = true;
            acquisition.requestAbort();
        }
    });

    // The single shot is armed first; the timeout counts only from the start of the measurement.
    acquisition.ButtonSingleShoot_Click(false);
    waited.start();
    acquisition.StartMeasure_suite();
    if (!collected) {
        if (timedOut)
            s.link().WriteParameter(s.axis(), 0, PeriodParameter); // the recorder stops waiting too
        // Timeout wins over a reported failure, which wins over the generic text; with a trigger
        // set, the timeout message adds a hint that it may not have fired.
        return s.failure(timedOut                        ? QStringLiteral("no record within %1 s%2").arg(timeoutSeconds).arg(trigger ? QStringLiteral(" (no trigger?)") : QString())
                         : !collectionFailure.isEmpty() ? collectionFailure
                                                        : QStringLiteral("the record could not be read"));
    }

    // The table the two-channel scope exports: time from the time base, then each
    // channel in its units.
    const ScopeExport::Table table = ScopeExport::TwoChannelTable(PictureFromSettings(settings, traces, info));
    FileReplacer out(csvPath);
    // A folder at the path, a failed open or a failed commit all end as BadFile with the
    // replacer's error text.
    if (QFileInfo(csvPath).isDir() || !out.open() || !out.commit(ScopeExport::CsvText(table))) {
        s.person().note(QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(csvPath), out.errorString()));
        return BadFile;
    }
    // The time base divided by SamplesPerDivision gives the milliseconds between samples.
    const double msPerSample = double(msPerDivision) / SamplesPerDivision;
    if (s.json()) {
        QJsonArray channels;
        for (int c = 1; c <= 2; ++c) {
            const int parameter = c == 1 ? ch1 : ch2;
            // Column c of the table is channel c, since column 0 holds the time.
            channels.append(QJsonObject{{QStringLiteral("channel"), c},
                                        {QStringLiteral("parameter"), parameter},
                                        {QStringLiteral("name"), state.catalogue.name(parameter).trimmed()},
                                        {QStringLiteral("unit"), state.catalogue.unit(parameter).trimmed()},
                                        {QStringLiteral("heading"), table.columns[c].heading},
                                        {QStringLiteral("step"), SampleStepValue(settings.unitText(c))}});
        }
        PrintJson({{QStringLiteral("csv"), QDir::toNativeSeparators(csvPath)},
                   {QStringLiteral("samples"), SampleCount},
                   {QStringLiteral("msPerSample"), msPerSample},
                   {QStringLiteral("channels"), channels}});
    } else {
        Print(QStringLiteral("%1 samples of parameters %2 and %3 (%4 ms/div) in %5\n")
                  .arg(SampleCount).arg(ch1).arg(ch2).arg(msPerDivision).arg(QDir::toNativeSeparators(csvPath)));
    }
    return Success;
}

int Scope8(Session &s, const CommandLine &line)
{
    if (!line.positional.isEmpty())
        throw UsageError{QStringLiteral("scope8: unexpected \"%1\"").arg(line.positional[0])};
    if (!line.has(QStringLiteral("spy")))
        throw UsageError{QStringLiteral("scope8: --spy FILE is required")};
    const QString path = QFileInfo(line.value(QStringLiteral("spy"))).absoluteFilePath();
    // Without --timeout the eight-channel reading waits 60 s.
    const double timeoutSeconds = line.has(QStringLiteral("timeout")) ? ParseTimeout(line.value(QStringLiteral("timeout")))
                                                                      : 60;
    // Checked before the drive is asked: a record read for nothing is a long wait.
    if (!WritableFileTarget(s, path))
        return BadFile;
    if (const int status = s.connect())
        return status;

    EightChannelReading reading(s.state(), s.link());
    QElapsedTimer waited;
    // The timer starts before the pump is installed, so unlike Scope the pump needs no validity
    // check.
    waited.start();
    bool timedOut = false;
    reading.setEventPump([&] {
        if (!timedOut && waited.elapsed() > qint64(timeoutSeconds * 1000)) {
            timedOut = true;
            reading.ButtonRead_Click(); // a click during a reading asks it to stop
        }
    });
    // Any outcome but Read fails; timedOut tells a timeout apart from a failed reading.
    if (reading.ButtonRead_Click() != EightChannelReading::Outcome::Read)
        return s.failure(timedOut ? QStringLiteral("the drive's recorder did not finish within %1 s").arg(timeoutSeconds)
                                  : QStringLiteral("the record could not be read"));
    // Another options word means the recorder held some other record: its words are
    // not the eight fixed quantities a reader of the file expects.
    if (reading.record().options != EightChannel::RecorderOptions && !line.has(QStringLiteral("any")))
        return s.failure(QStringLiteral("the drive's recorder options (parameter 46) are %1, not %2: the record is not "
                                        "an eight-channel record, nothing stored (--any stores it all the same)")
                             .arg(reading.record().options)
                             .arg(EightChannel::RecorderOptions));
    // A failed store is a bad file, not a drive failure.
    if (!RecordFile::Store(path, reading.record())) {
        s.person().note(QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(path)));
        return BadFile;
    }
    const EightChannelRecord &record = reading.record();
    if (s.json()) {
        QJsonArray words;
        // Each 16-bit word is listed as a signed integer.
        for (qint16 word : record.words)
            words.append(int(word));
        PrintJson({{QStringLiteral("spy"), QDir::toNativeSeparators(path)},
                   {QStringLiteral("options"), record.options},
                   {QStringLiteral("position"), reading.parameter45()},
                   {QStringLiteral("words"), words}});
    } else {
        Print(QStringLiteral("%1 words of the eight-channel record in %2\n").arg(record.words.size()).arg(QDir::toNativeSeparators(path)));
    }
    return Success;
}
}
