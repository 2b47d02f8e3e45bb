#include "scope/EightChannelReading.h"

#include "app/AppState.h"
#include "link/DriveLink.h"

#include <QPointer>

EightChannelBitLink &BitLinkOf(AppState &state)
{
    auto *link = state.events.findChild<EightChannelBitLink *>(QString(), Qt::FindDirectChildrenOnly);
    if (!link)
        link = new EightChannelBitLink(&state.events);
    return *link;
}

namespace
{
constexpr int PeriodParameter = 41;
constexpr int PositionParameter = 45;
constexpr int OptionsParameter = 46;
} // namespace

EightChannelReading::EightChannelReading(AppState &state, DriveLink &link, QObject *parent)
    : QObject(parent), m_state(state), m_link(link)
{
    connect(&m_link, &DriveLink::scopeGaugeStep, this, &EightChannelReading::gaugeStep);
}

int EightChannelReading::axis() const
{
    return m_state.session.AxisNumber;
}

bool EightChannelReading::pumpEvents()
{
    QPointer<EightChannelReading> alive(this);
    if (m_pump)
        m_pump();
    return !alive.isNull() && !m_closing;
}

void EightChannelReading::setGauge(const ScopeGauge &gauge)
{
    if (m_gauge == gauge)
        return;
    m_gauge = gauge;
    emit gaugeChanged();
}

void EightChannelReading::setCaption(const QString &caption)
{
    if (m_caption == caption)
        return;
    m_caption = caption;
    emit captionChanged();
}

// Two more samples read: the list reads advance this gauge while the window is open.
void EightChannelReading::gaugeStep()
{
    if (!m_state.flags.EightChannelScopeOpen || !m_reading)
        return;
    ScopeGauge gauge = m_gauge;
    gauge.count += 2;
    const int total = m_state.flags.ScopeProgressTotal;
    gauge.percent = total > 0 ? qBound(0, gauge.count * 100 / total, 100) : 100;
    setGauge(gauge);
}

EightChannelReading::Outcome EightChannelReading::abandon()
{
    setGauge(ScopeGauge{QString(), 100, m_gauge.count, true});
    setCaption(ReadCaption);
    return Outcome::Abandoned;
}

EightChannelReading::Outcome EightChannelReading::ButtonRead_Click()
{
    // A click while a reading runs (whatever the caption says) asks it to stop.
    if (m_reading) {
        m_stop = true;
        return Outcome::Abandoned;
    }
    m_reading = true;
    m_stop = false;
    emit readingChanged(true);

    QPointer<EightChannelReading> alive(this);
    const Outcome outcome = read();
    if (!alive)
        return Outcome::Closed;
    m_reading = false;
    m_stop = false;
    emit readingChanged(false);
    if (outcome == Outcome::Read)
        emit recordRead();
    return outcome;
}

EightChannelReading::Outcome EightChannelReading::read()
{
    ProcessFlags &flags = m_state.flags;

    // The drive's recorder set-up, read only: 41 tells whether a record is running.
    bool setupRead = true;
    int period = 0;
    for (int parameter = PeriodParameter; parameter <= OptionsParameter; ++parameter) {
        const ReadResult value = m_link.ReadParameter(axis(), parameter);
        if (!value.isValue()) {
            setupRead = false;
            break;
        }
        if (parameter == PeriodParameter)
            period = value.toInt();
    }
    if (setupRead) {
        if (period != 0)
            setGauge(ScopeGauge{WaitingForTrigger, m_gauge.percent, m_gauge.count, false});
        // Shown again on every reading: the record's full time replaced it meanwhile.
        m_timeLabel = EightChannel::WaitingTimeLabel;
        emit timeLabelChanged();
    }

    flags.DriveRestarted = false;
    flags.ParametersStored = false;
    setGauge(ScopeGauge{m_gauge.text, 0, 0, m_gauge.fill});
    setCaption(StopCaption);
    bool canComplete = m_state.session.DriveOnline;

    // Wait for the recorder to finish. A drive that went offline, restarted or
    // stored has lost its record: the wait then goes on until it is stopped.
    for (;;) {
        if (!m_state.session.DriveOnline || flags.DriveRestarted || flags.ParametersStored)
            canComplete = false;
        const ReadResult period41 = m_link.ReadParameter(axis(), PeriodParameter);
        if (period41.isValue() && period41.toInt() == 0 && canComplete)
            break;
        m_link.transport().clock().sleepUs(IdleSliceUs);
        if (!pumpEvents())
            return Outcome::Closed;
        if (m_stop || flags.DownloadInProgress) {
            setGauge(ScopeGauge{QString(), 100, m_gauge.count, true});
            setCaption(ReadCaption);
            return Outcome::Abandoned;
        }
    }

    // The record is finished: read the ring.
    setGauge(ScopeGauge{QString(), m_gauge.percent, m_gauge.count, true});
    setCaption(ReadCaption);
    flags.ScopeProgressTotal = ProgressTotal;
    const auto abandonNow = [&] {
        return m_stop || flags.DownloadInProgress || flags.DriveRestarted || flags.ParametersStored;
    };
    for (const QVector<int> &block : m_state.lists.ScopeSampleBlocks) {
        if (!pumpEvents())
            return Outcome::Closed;
        if (abandonNow())
            return abandon();
        const bool read = m_link.ReadParameterList(axis(), block, 20);
        if (!pumpEvents())
            return Outcome::Closed;
        if (!read || abandonNow())
            return abandon();
    }

    // Where the record starts, and how it was recorded. Without either the words
    // cannot be put in order: the reading is abandoned like a failed block.
    const ReadResult position = m_link.ReadParameter(axis(), PositionParameter);
    if (!position.isValue())
        return abandon();
    const ReadResult options = m_link.ReadParameter(axis(), OptionsParameter);
    if (!options.isValue())
        return abandon();

    EightChannelRecord record;
    record.options = options.toInt();
    EightChannel::TakeDriveIdentity(record, m_state);
    const auto words = EightChannel::WordsFromRing(m_state.lastRead, EightChannel::FirstWordParameter(position.toInt()));
    if (!words)
        return abandon();
    record.words = *words;
    m_record = record;
    m_parameter45 = position.toInt();
    setGauge(ScopeGauge{QString(), 100, m_gauge.count, true});
    return Outcome::Read;
}
