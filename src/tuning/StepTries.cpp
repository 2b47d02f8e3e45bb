#include "tuning/StepTries.h"

#include "scope/ScopeExport.h"

#include <QJsonObject>
#include <QStringList>
#include <cmath>

namespace
{
// A saved try larger than this is not one the recorder made.
constexpr int MaxSavedSamples = 100000;

QString FigureField(const StepFigure &figure)
{
    return figure.available ? ScopeExport::NumberText(figure.value) : QString();
}

// Time of sample i from the step, as the plot and the files show it.
double TimeFromStep(const StepTry &step, int i)
{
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

bool ReadNumbers(const QJsonValue &value, QVector<double> &out)
{
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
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
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return false;
    out = v.toDouble();
    return true;
}
} // namespace

int StepTries::add(const StepTry &step)
{
    if (step.outcome != StepTry::Outcome::Measured)
        return -1;
    m_entries.append({m_nextNumber++, step});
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
    m_selected = index >= 0 && index < count() ? index : -1;
}

int StepTries::best(double overshootLimitPercent) const
{
    int best = -1;
    for (int i = 0; i < count(); ++i) {
        const StepFigures &f = m_entries[i].step.figures;
        if (!f.settlingTime.available)
            continue;
        double overshoot = 0;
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
    for (const auto &[parameter, value] : step.gains)
        parts << QStringLiteral("%1=%2").arg(parameter).arg(value);
    return parts.join(u' ');
}

QString StepTries::Unit(StepLoop loop)
{
    return loop == StepLoop::Speed ? QStringLiteral("RPM") : QStringLiteral("A");
}

QByteArray StepTries::csv() const
{
    QStringList lines;
    lines << QStringLiteral("Try,Loop,Unit,From,To,Gains,Band (%),Rise time (ms),Peak time (ms),Overshoot (%),"
                            "Settling time (ms),Steady-state error,Current limited,Time from step (ms),Command,Response");
    for (const Entry &entry : m_entries) {
        const StepTry &s = entry.step;
        const StepFigures &f = s.figures;
        const QString head = QStringList{Name(entry),
                                         s.request.loop == StepLoop::Speed ? QStringLiteral("speed") : QStringLiteral("current"),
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
        for (int i = 0; i < s.record.response.size(); ++i)
            lines << head + u',' + ScopeExport::NumberText(TimeFromStep(s, i)) + u','
                         + (i < s.record.command.size() ? ScopeExport::NumberText(s.record.command[i]) : QString()) + u','
                         + ScopeExport::NumberText(s.record.response[i]);
    }
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

QString StepTries::figuresTabText() const
{
    const auto cell = [](const StepFigure &figure, int decimals) {
        return figure.available ? QString::number(figure.value, 'f', decimals) : figure.reason;
    };
    QStringList lines;
    lines << QStringLiteral("Try\tGains\tFrom\tTo\tRise time (ms)\tPeak time (ms)\tOvershoot (%)\tSettling time (ms)\t"
                            "Steady-state error\tNote");
    for (const Entry &entry : m_entries) {
        const StepTry &s = entry.step;
        const StepFigures &f = s.figures;
        lines << QStringList{Name(entry), GainsText(s),
                             QStringLiteral("%1 %2").arg(QString::number(s.record.levelBefore, 'g', 6), Unit(s.request.loop)),
                             QStringLiteral("%1 %2").arg(QString::number(s.record.levelAfter, 'g', 6), Unit(s.request.loop)),
                             cell(f.riseTime, 3), cell(f.peakTime, 3), cell(f.overshoot, 1), cell(f.settlingTime, 3),
                             cell(f.steadyStateError, 3), f.currentLimitedText}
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
        array.append(QJsonObject{{QStringLiteral("number"), entry.number},
                                 {QStringLiteral("loop"), s.request.loop == StepLoop::Speed ? QStringLiteral("speed")
                                                                                            : QStringLiteral("current")},
                                 {QStringLiteral("from"), s.record.levelBefore},
                                 {QStringLiteral("to"), s.record.levelAfter},
                                 {QStringLiteral("rawFrom"), s.rawFrom},
                                 {QStringLiteral("rawTo"), s.rawTo},
                                 {QStringLiteral("msPerDivision"), s.request.msPerDivision},
                                 {QStringLiteral("bandPercent"), s.record.bandPercent},
                                 {QStringLiteral("gains"), gains},
                                 {QStringLiteral("msPerSample"), s.record.samplePeriodMs},
                                 {QStringLiteral("command"), Numbers(s.record.command)},
                                 {QStringLiteral("response"), Numbers(s.record.response)}});
    }
    return array;
}

StepTries StepTries::FromJson(const QJsonArray &array)
{
    StepTries tries;
    for (const QJsonValue &value : array) {
        if (!value.isObject())
            return {};
        const QJsonObject o = value.toObject();
        StepTry s;
        const QString loop = o.value(QStringLiteral("loop")).toString();
        if (loop != QLatin1String("speed") && loop != QLatin1String("current"))
            return {};
        s.request.loop = loop == QLatin1String("speed") ? StepLoop::Speed : StepLoop::Current;
        double number = 0, msPerDivision = 0, rawFrom = 0, rawTo = 0;
        StepRecord &r = s.record;
        if (!FiniteNumber(o, "number", number) || number < 1 || !FiniteNumber(o, "from", r.levelBefore)
            || !FiniteNumber(o, "to", r.levelAfter) || !FiniteNumber(o, "rawFrom", rawFrom)
            || !FiniteNumber(o, "rawTo", rawTo) || !FiniteNumber(o, "msPerDivision", msPerDivision)
            || !FiniteNumber(o, "bandPercent", r.bandPercent) || !FiniteNumber(o, "msPerSample", r.samplePeriodMs)
            || !ReadNumbers(o.value(QStringLiteral("command")), r.command)
            || !ReadNumbers(o.value(QStringLiteral("response")), r.response))
            return {};
        if (r.samplePeriodMs <= 0 || r.bandPercent <= 0 || r.command.size() != r.response.size() || number > 1e9)
            return {};
        for (const QJsonValue &gain : o.value(QStringLiteral("gains")).toArray()) {
            const QJsonArray pair = gain.toArray();
            if (pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble())
                return {};
            s.gains.append({pair[0].toInt(), pair[1].toInt()});
        }
        s.request.from = r.levelBefore;
        s.request.to = r.levelAfter;
        s.request.msPerDivision = int(msPerDivision);
        s.request.bandPercent = r.bandPercent;
        s.rawFrom = int(rawFrom);
        s.rawTo = int(rawTo);
        s.outcome = StepTry::Outcome::Measured;
        s.commandStopped = true;
        // The figures are the measure's: made again rather than trusted from the file.
        s.figures = StepMeasure::measure(r);
        tries.m_entries.append({int(number), s});
        tries.m_nextNumber = std::max(tries.m_nextNumber, int(number) + 1);
    }
    while (tries.m_entries.size() > Capacity)
        tries.m_entries.removeFirst();
    tries.m_selected = tries.count() - 1;
    return tries;
}
