/*
 * Records live parameter values into a fixed ring of rows, summarises them and exports them as
 * CSV, fits plot axes to 1-2-5 steps, and polls the drive on a single-shot timer.
 * LivePlotPoller::start picks the channels, restarts the record and resumes. Each timer shot runs
 * pollOnce, which reads every channel in one list read, appends one row, and rearms the timer with
 * a delay chosen by what the turn did. The poller holds the record by reference, so the record
 * must outlive it.
 */
#include "views/LivePlotModel.h"

#include "app/AppState.h"
#include "core/Csv.h"
#include "link/DriveLink.h"
#include "params/ValueFormat.h"

#include <QTimer>
#include <charconv>
#include <cmath>

LivePlotRecord::LivePlotRecord(int capacity) : m_rows(qMax(2, capacity)) {}

void LivePlotRecord::start(const QVector<Channel> &channels)
{
    // Clearing drops rows made under the previous channel list, whose columns would no longer
    // match.
    m_channels = channels.mid(0, MaxChannels);
    clear();
}

void LivePlotRecord::clear()
{
    m_first = 0;
    m_count = 0;
    m_dropped = 0;
}

void LivePlotRecord::append(const Row &row)
{
    const int cap = capacity();
    // m_first is the oldest row: with capacity 4, first 0 and count 4, the next row overwrites
    // slot 0 and first becomes 1, so row(0) stays the oldest.
    if (m_count < cap) {
        m_rows[(m_first + m_count) % cap] = row;
        ++m_count;
        return;
    }
    // Full: the newest row takes the oldest one's place.
    m_rows[m_first] = row;
    m_first = (m_first + 1) % cap;
    ++m_dropped;
}

const LivePlotRecord::Row &LivePlotRecord::row(int i) const
{
    return m_rows[(m_first + i) % capacity()];
}

LivePlotRecord::Statistics LivePlotRecord::statistics(int channel, qint64 fromUs) const
{
    Statistics s;
    // An unknown channel, or no row at or after fromUs, leaves count 0 and the Statistics
    // defaults.
    if (channel < 0 || channel >= channelCount())
        return s;
    double sum = 0;
    for (int i = 0; i < m_count; ++i) {
        const Row &r = row(i);
        if (r.timeUs < fromUs)
            continue;
        const double v = r.value[channel];
        if (s.count == 0) {
            s.minimum = s.maximum = v;
        } else {
            s.minimum = qMin(s.minimum, v);
            s.maximum = qMax(s.maximum, v);
        }
        sum += v;
        s.last = v;
        ++s.count;
    }
    if (s.count > 0)
        s.mean = sum / s.count;
    return s;
}

double LivePlotRecord::sampleRate() const
{
    if (m_count < 2)
        return 0;
    const qint64 span = row(m_count - 1).timeUs - row(0).timeUs;
    // Rows per second over the kept span: 11 rows across 0.5 s give 10 intervals, so 20 per
    // second; equal timestamps give 0.
    return span > 0 ? (m_count - 1) * 1e6 / double(span) : 0;
}

namespace
{
QString CsvNumber(double value)
{
    // A value that is exactly a float came from a single-precision scale: its
    // shortest float decimal is the number meant, without the float's tail.
    const float single = float(value);
    // A reading of 0.1 scaled in single precision arrives as 0.100000001490116...; the float's
    // shortest fixed text is 0.1.
    if (std::isfinite(value) && double(single) == value) {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, single, std::chars_format::fixed);
        if (result.ec == std::errc()) {
            const QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
            return text == QLatin1String("-0") ? QStringLiteral("0") : text;
        }
    }
    // Enough digits for any 16-bit word times its scale; never an exponent for
    // ordinary values, so spreadsheets read it as a number.
    QString text = QString::number(value, 'f', 6);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    // A tiny negative value prints as -0.000000, which the trimming leaves as -0.
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}
} // namespace

QByteArray LivePlotRecord::csvText() const
{
    // Each column is titled by parameter number, then the trimmed name and unit when present, e.g.
    // "24 Speed (rpm)", and passed through CsvField.
    QStringList header{QStringLiteral("Time (s)")};
    for (const Channel &c : m_channels) {
        QString title = QString::number(c.parameter);
        if (!c.name.trimmed().isEmpty())
            title += u' ' + c.name.trimmed();
        if (!c.unit.trimmed().isEmpty())
            title += QStringLiteral(" (") + c.unit.trimmed() + u')';
        header << CsvField(title);
    }
    QString text = header.join(u',') + QStringLiteral("\r\n");
    // Times count from the oldest kept row, so a wrapped ring still starts at 0.000; lines end in
    // CRLF.
    const qint64 origin = m_count > 0 ? row(0).timeUs : 0;
    for (int i = 0; i < m_count; ++i) {
        const Row &r = row(i);
        text += QString::number(double(r.timeUs - origin) / 1e6, 'f', 3);
        for (int c = 0; c < channelCount(); ++c)
            text += u',' + CsvNumber(r.value[c]);
        text += QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

// ---------------------------------------------------------------------------

double LivePlotNiceStep(double range, int wanted)
{
    // Zero, negative and NaN ranges give step 1, so log10 never sees a non-positive value.
    if (!(range > 0))
        return 1;
    const double raw = range / qMax(1, wanted);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / power;
    // Range 37 over 5 divisions: raw 7.4, power 1, f 7.4, so the step is 5.
    return (f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10) * power;
}

namespace
{
// The next step of the 1, 2, 5 series.
double NextNiceStep(double step)
{
    // The bias keeps a step whose log10 lands just below a whole number in its own decade; f is
    // rounded because steps come from this series, so 20 gives f 2 and next step 50.
    const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    const double f = std::round(step / power);
    return (f < 1.5 ? 2 : f < 3.5 ? 5 : 10) * power;
}
} // namespace

LivePlotAxis LivePlotValueAxis(double minimum, double maximum, int wantedDivisions)
{
    double low = qMin(minimum, maximum);
    double high = qMax(minimum, maximum);
    // A flat trace at 100 gets pad 10 and spans 90 to 110; at 0 the pad is 0.001.
    if (high - low < 1e-9) {
        // A flat trace sits in the middle of a little room.
        const double pad = qMax(1e-3, std::fabs(high) * 0.1);
        low -= pad;
        high += pad;
    }
    LivePlotAxis axis;
    axis.step = LivePlotNiceStep(high - low, wantedDivisions);
    // Labels have at most three decimals (fewer for larger numbers): a step finer than
    // they show gives way to a coarser one until every label differs.
    for (int attempt = 0; attempt < 64; ++attempt) {
        // Bounds widen outward to whole steps, so the data always lies inside the axis; rounding
        // the count keeps floating error from adding or losing a tick.
        axis.low = std::floor(low / axis.step) * axis.step;
        axis.high = std::ceil(high / axis.step) * axis.step;
        axis.ticks.clear();
        axis.labels.clear();
        const int count = int(std::lround((axis.high - axis.low) / axis.step));
        for (int k = 0; k <= count; ++k) {
            double v = axis.low + k * axis.step;
            // Snaps the near-zero tick that floating sums leave to an exact 0.
            if (std::fabs(v) < axis.step * 1e-6)
                v = 0;
            axis.ticks << v;
            axis.labels << FormatNumber(v);
        }
        bool distinct = true;
        for (qsizetype k = 1; k < axis.labels.size() && distinct; ++k)
            distinct = axis.labels[k] != axis.labels[k - 1];
        if (distinct)
            break;
        axis.step = NextNiceStep(axis.step);
    }
    return axis;
}

// ---------------------------------------------------------------------------

LivePlotPoller::LivePlotPoller(AppState &state, DriveLink &link, LivePlotRecord &record, QObject *parent)
    : QObject(parent), m_state(state), m_link(link), m_record(record), m_timer(new QTimer(this))
{
    // Single-shot: each turn rearms the timer through schedule, so the next shot is timed from the
    // end of this turn.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { pollOnce(); });
}

bool LivePlotPoller::start(const QVector<int> &parameters)
{
    m_parameters.clear();
    QVector<LivePlotRecord::Channel> channels;
    for (int parameter : parameters) {
        // Out-of-range and repeated parameters are skipped, and any beyond MaxChannels dropped, so
        // channel order is the first appearance of each valid one.
        if (parameter < 0 || parameter >= ParameterCatalogue::Count || m_parameters.contains(parameter))
            continue;
        if (m_parameters.size() == LivePlotRecord::MaxChannels)
            break;
        m_parameters << parameter;
        channels << LivePlotRecord::Channel{parameter, m_state.catalogue.displayName(parameter),
                                            m_state.catalogue.unit(parameter)};
    }
    m_record.start(channels);
    // The record is restarted even when nothing will be polled, so old rows never sit under new
    // channels.
    m_failed = 0;
    if (m_parameters.isEmpty()) {
        pause();
        return false;
    }
    resume();
    return true;
}

void LivePlotPoller::pause()
{
    m_running = false;
    m_timer->stop();
    m_lastTurn = Turn::Stopped;
}

void LivePlotPoller::resume()
{
    if (m_parameters.isEmpty())
        return;
    m_running = true;
    m_timer->start(ReadIntervalMs);
}

LivePlotPoller::Turn LivePlotPoller::pollOnce()
{
    Turn turn;
    // Checks run in order: stopped, link busy, then no usable drive or line (offline, downloading,
    // link reserved, port unusable).
    if (!m_running || m_parameters.isEmpty()) {
        turn = Turn::Stopped;
    } else if (m_link.busy()) {
        turn = Turn::Busy;
    } else if (!m_state.session.DriveOnline || m_state.flags.DownloadInProgress || m_link.reserved()
               || !m_state.session.PortUsable) {
        turn = Turn::Idle;
    } else {
        // One list read: where the line carries it, two requests are out at a time and
        // the line stays full (the link decides, by the overlapped reads preference).
        const int last = int(m_parameters.size()) - 1;
        // Passing the last index asks for the whole list; on success each channel's value is taken
        // from m_state.lastRead and converted to display units.
        if (m_link.ReadParameterList(m_state.session.AxisNumber, m_parameters, last)) {
            LivePlotRecord::Row row;
            row.timeUs = m_link.transport().clock().nowUs();
            for (int c = 0; c <= last; ++c) {
                const int parameter = m_parameters[c];
                row.value[c] = ParameterDisplayValue(m_state.catalogue, m_state.lastRead[parameter], parameter);
            }
            m_record.append(row);
            turn = Turn::Sampled;
        } else {
            ++m_failed;
            turn = Turn::Failed;
        }
    }
    // The timer is rearmed before sampled is emitted, so a receiver that calls pause also stops
    // the new shot.
    schedule(turn);
    if (turn == Turn::Sampled)
        emit sampled();
    return turn;
}

int LivePlotPoller::nextIntervalMs() const
{
    switch (m_lastTurn) {
    case Turn::Sampled:
        return ReadIntervalMs;
    case Turn::Busy:
        return BusyRetryMs;
    case Turn::Failed:
    case Turn::Idle:
        return IdleRetryMs;
    case Turn::Stopped:
        return -1;
    }
    return -1;
}

void LivePlotPoller::schedule(Turn turn)
{
    // A turn taken while paused counts as Stopped, so a shot that fires after pause never rearms
    // the timer.
    m_lastTurn = m_running ? turn : Turn::Stopped;
    const int interval = nextIntervalMs();
    if (interval >= 0)
        m_timer->start(interval);
    else
        m_timer->stop();
}
