/*
 * Keeps a bounded, numbered list of measured step tries, tracks which one is selected and picks
 * the best of those comparable to the newest. It also writes the list out as CSV sample rows, a
 * tab-separated figures table and JSON, and rebuilds it from that JSON. Numbers come from
 * m_nextNumber, which only grows, so a removed try's number is not handed out again. Reading
 * checks each saved try field by field and makes its figures again with StepMeasure. It leaves out
 * any try it cannot read or whose number repeats, and keeps the newest Capacity entries. Each
 * Entry's storeRefusal holds why its gains may not be stored, and toJson carries that reason into
 * the next save.
 */
#include "tuning/StepTries.h"

#include "scope/ScopeExport.h"

#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace
{
// A saved try larger than this is not one the recorder made.
constexpr int MaxSavedSamples = 100000;

// An unavailable figure gives an empty field, so the CSV columns stay in place.
QString FigureField(const StepFigure &figure)
{
    return figure.available ? ScopeExport::NumberText(figure.value) : QString();
}

// Time of sample i from the step, as the plot and the files show it.
double TimeFromStep(const StepTry &step, int i)
{
    // Without a step time, times count from the record's first sample. With a 0.5 ms period and a
    // step at 2 ms, sample 10 is at 5 - 2 = 3 ms.
    const double stepTime = step.figures.stepTime.available ? step.figures.stepTime.value : 0.0;
    return i * step.record.samplePeriodMs - stepTime;
}

QJsonArray Numbers(const QVector<double> &values)
{
    QJsonArray array;
    for (const double v : values)
        array.append(v);
    return array;
}

// Rejects a non-array, more than MaxSavedSamples values, or any value that is not a finite number.
// `out` may be part-filled on failure, but ReadEntry then drops the whole try.
bool ReadNumbers(const QJsonValue &value, QVector<double> &out)
{
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
    // The size is checked before reserve, so an oversized array is refused before any memory is
    // set aside for it.
    if (array.size() > MaxSavedSamples)
        return false;
    out.clear();
    out.reserve(array.size());
    for (const QJsonValue &v : array) {
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            return false;
        out.append(v.toDouble());
    }
    return true;
}

bool FiniteNumber(const QJsonObject &o, const char *key, double &out)
{
    // A missing key gives an undefined value, which is not a double, so a missing key fails like a
    // wrong one.
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return false;
    out = v.toDouble();
    return true;
}

// A whole number from min to max; anything else (text, a fraction, a number beyond
// the range an int holds) is not one.
bool WholeNumber(const QJsonValue &v, int min, int max, int &out)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // Written as a negated range test so that NaN also fails. With a max of 32767, both 40000 and
    // 2.5 are refused.
    if (!(d >= min && d <= max) || d != std::floor(d))
        return false;
    out = int(d);
    return true;
}

QString NumberText(const QJsonValue &v)
{
    // Seventeen significant digits let a refusal quote the saved number as written, such as 20.5
    // for a parameter.
    return QString::number(v.toDouble(), 'g', 17);
}

QString LoopName(StepLoop loop)
{
    return loop == StepLoop::Speed ? QStringLiteral("speed") : QStringLiteral("current");
}

// The gains saved with a try: a list of pairs of numbers, else the try is not one the
// window saved (false). Only the loop's gain parameters, each once, with a word of 0
// to MaxGain, may be written into a drive: those are kept in `gains`, and the first
// pair that may not be gives `refusal`.
bool ReadGains(const QJsonValue &value, StepLoop loop, QVector<std::pair<int, int>> &gains, QString &refusal)
{
    // Only a non-array, or a pair that is not two numbers, rejects the whole try. Wrong parameters
    // or values only set the refusal and are skipped, so the try is still kept.
    if (!value.isArray())
        return false;
    const QVector<int> loopGains = StepRun::GainParameters(loop);
    const QJsonArray array = value.toArray();
    // Keeps the first reason only; later faults do not overwrite it.
    const auto refuse = [&refusal](const QString &why) {
        if (refusal.isEmpty())
            refusal = why;
    };
    // An empty list still returns true, so the try loads but is marked as not for a store.
    if (array.isEmpty())
        refuse(QStringLiteral("no gains were saved with it"));
    for (const QJsonValue &gain : array) {
        const QJsonArray pair = gain.toArray();
        if (pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble())
            return false;
        int parameter = 0, word = 0;
        // For the speed loop, the pair [7, 100] is refused as "parameter 7 is not a gain of the
        // speed loop" and is not kept.
        if (!WholeNumber(pair[0], 0, std::numeric_limits<int>::max(), parameter) || !loopGains.contains(parameter)) {
            refuse(QStringLiteral("parameter %1 is not a gain of the %2 loop").arg(NumberText(pair[0]), LoopName(loop)));
        } else if (!WholeNumber(pair[1], 0, StepTries::MaxGain, word)) {
            refuse(QStringLiteral("%1 is not a value of 0 to %2 for parameter %3")
                       .arg(NumberText(pair[1])).arg(StepTries::MaxGain).arg(parameter));
        } else if (std::any_of(gains.cbegin(), gains.cend(), [parameter](const auto &g) { return g.first == parameter; })) {
            refuse(QStringLiteral("parameter %1 is saved twice").arg(parameter));
        } else {
            gains.append({parameter, word});
        }
    }
    return true;
}

// One saved try, or the reason it is left out.
std::optional<StepTries::Entry> ReadEntry(const QJsonValue &value, QString &why)
{
    if (!value.isObject()) {
        why = QStringLiteral("not a try");
        return std::nullopt;
    }
    const QJsonObject o = value.toObject();
    StepTries::Entry entry;
    StepTry &s = entry.step;
    // Fields are checked in order, and the first failure sets `why` and drops the try.
    if (!WholeNumber(o.value(QStringLiteral("number")), 1, StepTries::MaxNumber, entry.number)) {
        why = QStringLiteral("no try number of 1 to %1").arg(StepTries::MaxNumber);
        return std::nullopt;
    }
    const QString loop = o.value(QStringLiteral("loop")).toString();
    if (loop != QLatin1String("speed") && loop != QLatin1String("current")) {
        why = QStringLiteral("no loop (speed or current)");
        return std::nullopt;
    }
    s.request.loop = loop == QLatin1String("speed") ? StepLoop::Speed : StepLoop::Current;
    StepRecord &r = s.record;
    double resolution = 0;
    // Resolution is optional. When absent it stays 0, which the tab text shows as "not known".
    // When present it must be finite and not negative.
    const bool resolutionRead = !o.contains(QStringLiteral("resolution"))
        || (FiniteNumber(o, "resolution", resolution) && resolution >= 0);
    if (!FiniteNumber(o, "from", r.levelBefore) || !FiniteNumber(o, "to", r.levelAfter)
        || !WholeNumber(o.value(QStringLiteral("rawFrom")), -32768, 32767, s.rawFrom)
        || !WholeNumber(o.value(QStringLiteral("rawTo")), -32768, 32767, s.rawTo)
        || !WholeNumber(o.value(QStringLiteral("msPerDivision")), 1, 30000, s.request.msPerDivision)
        || !FiniteNumber(o, "bandPercent", r.bandPercent) || !FiniteNumber(o, "msPerSample", r.samplePeriodMs)
        || !resolutionRead || !(r.samplePeriodMs > 0) || !(r.bandPercent > 0 && r.bandPercent <= 100)) {
        why = QStringLiteral("its levels or its time base are not ones a step is made with");
        return std::nullopt;
    }
    // Command and response must be the same length. The CSV writer still guards the command index
    // on its own.
    if (!ReadNumbers(o.value(QStringLiteral("command")), r.command)
        || !ReadNumbers(o.value(QStringLiteral("response")), r.response) || r.command.size() != r.response.size()) {
        why = QStringLiteral("its samples are not a record");
        return std::nullopt;
    }
    r.resolution = resolution;
    if (!ReadGains(o.value(QStringLiteral("gains")), s.request.loop, s.gains, entry.storeRefusal)) {
        why = QStringLiteral("its gains are not a list of parameters and values");
        return std::nullopt;
    }
    // A try saved as not for a store stays so, with the reason it was saved with.
    if (o.contains(QStringLiteral("notForStore"))) {
        const QString saved = o.value(QStringLiteral("notForStore")).toString();
        if (!saved.isEmpty())
            entry.storeRefusal = saved;
        else if (entry.storeRefusal.isEmpty())
            entry.storeRefusal = QStringLiteral("it was saved as not for a store");
    }
    // The request is rebuilt from the record, so Comparable and the tables see the same levels as
    // the samples.
    s.request.from = r.levelBefore;
    s.request.to = r.levelAfter;
    s.request.bandPercent = r.bandPercent;
    // Marked Measured with its command stopped, the same state add() requires of a try it keeps.
    s.outcome = StepTry::Outcome::Measured;
    s.commandStopped = true;
    // The figures are the measure's: made again rather than trusted from the file.
    s.figures = StepMeasure::measure(r);
    return entry;
}
} // namespace

int StepTries::add(const StepTry &step)
{
    // Only Measured tries are kept; anything else returns -1 and changes nothing.
    if (step.outcome != StepTry::Outcome::Measured)
        return -1;
    // The number is taken before the counter grows. A fresh try has no store refusal.
    m_entries.append({m_nextNumber++, step, {}});
    // Past Capacity the oldest tries go, and the new try is selected at the last index.
    while (m_entries.size() > Capacity)
        m_entries.removeFirst();
    m_selected = count() - 1;
    return m_selected;
}

void StepTries::remove(int index)
{
    if (index < 0 || index >= count())
        return;
    m_entries.removeAt(index);
    // A selection past the new end moves to the last entry, or to -1 when the list is empty.
    if (m_selected >= count())
        m_selected = count() - 1;
}

void StepTries::clear()
{
    m_entries.clear();
    m_selected = -1;
}

void StepTries::setSelected(int index)
{
    // Any index out of range means no selection (-1).
    m_selected = index >= 0 && index < count() ? index : -1;
}

bool StepTries::Comparable(const StepTry &a, const StepTry &b)
{
    // Levels must match exactly as doubles; the gains are not compared.
    return a.request.loop == b.request.loop && a.record.levelBefore == b.record.levelBefore
        && a.record.levelAfter == b.record.levelAfter;
}

int StepTries::best(double overshootLimitPercent) const
{
    // Only tries comparable to the newest, with a settling time and an overshoot within the limit,
    // compete; the lowest settling time wins. With a limit of 10, a try at 5 % and 40 ms beats one
    // at 15 % and 20 ms. On a tie the earlier try stays. An empty list returns -1 without calling
    // last().
    int best = -1;
    for (int i = 0; i < count(); ++i) {
        if (!Comparable(m_entries[i].step, m_entries.last().step))
            continue;
        const StepFigures &f = m_entries[i].step.figures;
        if (!f.settlingTime.available)
            continue;
        double overshoot = 0;
        // An unavailable overshoot counts as 0 only when its reason is NoOvershoot; any other
        // reason leaves the try out.
        if (f.overshoot.available)
            overshoot = f.overshoot.value;
        else if (f.overshoot.reason != StepMeasure::NoOvershoot)
            continue;
        if (overshoot > overshootLimitPercent)
            continue;
        if (best < 0 || f.settlingTime.value < m_entries[best].step.figures.settlingTime.value)
            best = i;
    }
    return best;
}

QString StepTries::Name(const Entry &entry)
{
    return QStringLiteral("Try %1").arg(entry.number);
}

QString StepTries::GainsText(const StepTry &step)
{
    QStringList parts;
    // Gains 20=80 and 21=100 give "20=80 21=100".
    for (const auto &[parameter, value] : step.gains)
        parts << QStringLiteral("%1=%2").arg(parameter).arg(value);
    return parts.join(u' ');
}

QString StepTries::FiguresNote(const StepTry &step)
{
    const StepFigures &f = step.figures;
    QStringList notes;
    // The note shows the widened band in the loop's unit, at two decimals.
    if (f.bandWidened)
        notes << QStringLiteral("settling band \u00b1%1 %2, %3")
                     .arg(QString::number(f.band, 'f', 2), Unit(step.request.loop), StepMeasure::BandWidenedText);
    if (!f.currentLimitedText.isEmpty())
        notes << f.currentLimitedText;
    return notes.join(QStringLiteral("; "));
}

QString StepTries::Unit(StepLoop loop)
{
    return loop == StepLoop::Speed ? QStringLiteral("RPM") : QStringLiteral("A");
}

QByteArray StepTries::csv() const
{
    QStringList lines;
    // Each try gives one row per response sample, with the try's columns repeated at the head of
    // every row.
    lines << QStringLiteral("Try,Loop,Unit,From,To,Gains,Band (%),Rise time (ms),Peak time (ms),Overshoot (%),"
                            "Settling time (ms),Steady-state error,Current limited,Time from step (ms),Command,Response,"
                            "Resolution,Settling band");
    for (const Entry &entry : m_entries) {
        const StepTry &s = entry.step;
        const StepFigures &f = s.figures;
        const QString head = QStringList{Name(entry),
                                         LoopName(s.request.loop),
                                         Unit(s.request.loop),
                                         ScopeExport::NumberText(s.record.levelBefore),
                                         ScopeExport::NumberText(s.record.levelAfter),
                                         GainsText(s),
                                         ScopeExport::NumberText(s.record.bandPercent),
                                         FigureField(f.riseTime),
                                         FigureField(f.peakTime),
                                         FigureField(f.overshoot),
                                         FigureField(f.settlingTime),
                                         FigureField(f.steadyStateError),
                                         f.currentLimited ? QStringLiteral("yes") : QStringLiteral("no")}
                                 .join(u',');
        // A command column shorter than the response leaves an empty field rather than reading
        // past its end.
        for (int i = 0; i < s.record.response.size(); ++i)
            lines << head + u',' + ScopeExport::NumberText(TimeFromStep(s, i)) + u','
                         + (i < s.record.command.size() ? ScopeExport::NumberText(s.record.command[i]) : QString()) + u','
                         + ScopeExport::NumberText(s.record.response[i]) + u','
                         + ScopeExport::NumberText(s.record.resolution) + u',' + ScopeExport::NumberText(f.band);
    }
    // CRLF line ends, with one after the last row too.
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

QString StepTries::figuresTabText() const
{
    // An unavailable figure shows its reason text in place of a number.
    const auto cell = [](const StepFigure &figure, int decimals) {
        return figure.available ? QString::number(figure.value, 'f', decimals) : figure.reason;
    };
    QStringList lines;
    lines << QStringLiteral("Try\tGains\tFrom\tTo\tRise time (ms)\tPeak time (ms)\tOvershoot (%)\tSettling time (ms)\t"
                            "Steady-state error\tResolution\tNote");
    const auto withUnit = [](const QString &text, bool number, const QString &unit) {
        return number ? text + u' ' + unit : text;
    };
    for (const Entry &entry : m_entries) {
        const StepTry &s = entry.step;
        const StepFigures &f = s.figures;
        const QString unit = Unit(s.request.loop);
        lines << QStringList{Name(entry), GainsText(s),
                             QStringLiteral("%1 %2").arg(QString::number(s.record.levelBefore, 'g', 6), Unit(s.request.loop)),
                             QStringLiteral("%1 %2").arg(QString::number(s.record.levelAfter, 'g', 6), Unit(s.request.loop)),
                             cell(f.riseTime, 3), cell(f.peakTime, 3), cell(f.overshoot, 1), cell(f.settlingTime, 3),
                             withUnit(cell(f.steadyStateError, 3), f.steadyStateError.available, unit),
                             withUnit(cell({s.record.resolution > 0, s.record.resolution, QStringLiteral("not known")}, 3),
                                      s.record.resolution > 0, unit),
                             FiguresNote(s)}
                     .join(u'\t');
    }
    return lines.join(u'\n') + u'\n';
}

QJsonArray StepTries::toJson() const
{
    QJsonArray array;
    for (const Entry &entry : m_entries) {
        const StepTry &s = entry.step;
        QJsonArray gains;
        for (const auto &[parameter, value] : s.gains)
            gains.append(QJsonArray{parameter, value});
        // The keys match those ReadEntry reads. The figures are not saved, since reading makes
        // them again from the samples.
        QJsonObject o{{QStringLiteral("number"), entry.number},
                      {QStringLiteral("loop"), LoopName(s.request.loop)},
                      {QStringLiteral("from"), s.record.levelBefore},
                      {QStringLiteral("to"), s.record.levelAfter},
                      {QStringLiteral("rawFrom"), s.rawFrom},
                      {QStringLiteral("rawTo"), s.rawTo},
                      {QStringLiteral("msPerDivision"), s.request.msPerDivision},
                      {QStringLiteral("bandPercent"), s.record.bandPercent},
                      {QStringLiteral("gains"), gains},
                      {QStringLiteral("msPerSample"), s.record.samplePeriodMs},
                      {QStringLiteral("resolution"), s.record.resolution},
                      {QStringLiteral("command"), Numbers(s.record.command)},
                      {QStringLiteral("response"), Numbers(s.record.response)}};
        // A try read with gains that may not be stored stays so when written again.
        if (!entry.storeRefusal.isEmpty())
            o.insert(QStringLiteral("notForStore"), entry.storeRefusal);
        array.append(o);
    }
    return array;
}

StepTries StepTries::FromJson(const QJsonArray &array, QStringList *leftOut)
{
    StepTries tries;
    const auto leave = [leftOut](const QString &why) {
        if (leftOut)
            leftOut->append(why);
    };
    for (qsizetype i = 0; i < array.size(); ++i) {
        QString why;
        // Each try left out is reported as "saved try N: reason", counting from 1 in file order.
        const std::optional<Entry> entry = ReadEntry(array[i], why);
        if (!entry) {
            leave(QStringLiteral("saved try %1: %2").arg(i + 1).arg(why));
            continue;
        }
        // Numbers are never reused: a second try under one number is not one the window saved.
        if (std::any_of(tries.m_entries.cbegin(), tries.m_entries.cend(),
                        [&entry](const Entry &kept) { return kept.number == entry->number; })) {
            leave(QStringLiteral("saved try %1: %2 is in the file twice").arg(i + 1).arg(Name(*entry)));
            continue;
        }
        tries.m_entries.append(*entry);
        // The counter moves past the highest number read, so new tries never take a saved number.
        tries.m_nextNumber = std::max(tries.m_nextNumber, entry->number + 1);
    }
    // Trimming keeps the last Capacity entries in file order, while m_nextNumber still counts past
    // the dropped ones.
    while (tries.m_entries.size() > Capacity)
        tries.m_entries.removeFirst();
    // The last entry read is selected, or none (-1) when nothing was read.
    tries.m_selected = tries.count() - 1;
    return tries;
}
