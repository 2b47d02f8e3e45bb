/*
 * Runs the two-channel scope's record cycle over DriveLink. ConfigureScope writes the computed
 * set-up words to the recorder's parameters. StartAcquisition, started by the single-shot or
 * continuous button, begins a record. StartMeasure_suite waits until the recorder's period
 * parameter reads 0, reads the sample blocks, orders them by the ring start and stores them in
 * TraceStore. State is shared with the rest of the application through AppState flags, and with
 * the buttons through m_abortRequested and m_closeRequested. Long waits run m_pump to let events
 * in. Gauge and caption changes go out as signals only when a value changes.
 */
#include "scope/ScopeAcquisition.h"

#include "app/AppState.h"
#include "link/DriveLink.h"
#include "params/ValueFormat.h"
#include "scope/ScopeProtocol.h"
#include "scope/ScopeSettings.h"

#include <QPointer>

using namespace ScopeRecorder;

namespace
{
// An offline drive answers a read at once: the loop waits this long instead of spinning.
constexpr qint64 IdleSliceUs = 10000;
} // namespace

ScopeAcquisition::ScopeAcquisition(AppState &state, DriveLink &link, ScopeSettings &settings, TraceStore &traces,
                                   MeasurementInfo &info, QObject *parent)
    : QObject(parent), m_state(state), m_link(link), m_settings(settings), m_traces(traces), m_info(info)
{
    // The link reports each pair of samples read, and this feeds the progress gauge.
    connect(&m_link, &DriveLink::scopeGaugeStep, this, &ScopeAcquisition::gaugeStep);
    connect(&m_settings, &ScopeSettings::configureRequested, this, &ScopeAcquisition::ConfigureScope);
}

int ScopeAcquisition::axis() const
{
    // The axis is read at every call, so a change of axis in the session applies to the next
    // exchange.
    return m_state.session.AxisNumber;
}

qint64 ScopeAcquisition::nowUs() const
{
    return m_link.transport().clock().nowUs();
}

void ScopeAcquisition::sleepUs(qint64 us) const
{
    // Waits of zero or less are skipped, since the settle loop can compute a remainder that has
    // already run out.
    if (us > 0)
        m_link.transport().clock().sleepUs(us);
}

bool ScopeAcquisition::pumpEvents()
{
    // The pump can run a handler that destroys this object. On false, callers return at once
    // without touching any member.
    QPointer<ScopeAcquisition> alive(this);
    if (m_pump)
        m_pump();
    return !alive.isNull();
}

void ScopeAcquisition::setGauge(const ScopeGauge &gauge)
{
    // Equal gauges emit nothing, so repeated updates do not cause redraws.
    if (m_gauge == gauge)
        return;
    m_gauge = gauge;
    emit gaugeChanged();
}

void ScopeAcquisition::setGaugeText(const QString &text)
{
    ScopeGauge gauge = m_gauge;
    gauge.text = text;
    setGauge(gauge);
}

void ScopeAcquisition::setSingleShotCaption(const QString &caption)
{
    if (m_singleShotCaption == caption)
        return;
    m_singleShotCaption = caption;
    emit singleShotCaptionChanged();
}

void ScopeAcquisition::setContinuous(bool down, bool enabled)
{
    if (m_continuousDown == down && m_continuousEnabled == enabled)
        return;
    m_continuousDown = down;
    m_continuousEnabled = enabled;
    emit continuousChanged();
}

// Two more samples read. The eight-channel scope has the steps while it is open.
void ScopeAcquisition::gaugeStep()
{
    if (m_state.flags.EightChannelScopeOpen)
        return;
    ScopeGauge gauge = m_gauge;
    // Each step adds 2 to the count. The percent is count × 100 / total, clamped to 0..100: a
    // count of 30 of 120 gives 25. A total of 0 or less shows 100.
    gauge.count += 2;
    const int total = m_state.flags.ScopeProgressTotal;
    gauge.percent = total > 0 ? qBound(0, gauge.count * 100 / total, 100) : 100;
    setGauge(gauge);
}

// ---------------------------------------------------------------------------
// Set-up

void ScopeAcquisition::ConfigureScope()
{
    // Texts the set-up itself rewrites (a bit trigger's level) must not start a
    // second set-up inside this one: this one writes everything anyway.
    if (m_configuring)
        return;
    // Leave resets the flag on every return, including the early return when the shifts are
    // invalid.
    m_configuring = true;
    struct Leave
    {
        bool &flag;
        ~Leave() { flag = false; }
    } leave{m_configuring};

    emit storeTracesEnabled();
    // The period parameter gets 0 here and words.word41 last, so the other set-up words are
    // written while it holds 0.
    m_link.WriteParameter(axis(), 0, PeriodParameter);

    const ScopeSetupInput input = m_settings.setupInput();
    const ScopeSetupWords words = ComputeScopeSetup(input);
    // The settings receive the result before the validity check, so they show even a set-up that
    // is not written.
    m_settings.applySetupResult(words);
    if (!words.shiftsValid)
        return; // the recorder stays stopped

    m_link.WriteParameter(axis(), words.word42, TriggerChannelParameter);
    m_link.WriteParameter(axis(), words.word43, OtherChannelParameter);
    // A change of level or scale sets the recorder up without a shot: only a
    // running shot waits for its record.
    if (m_state.flags.ScopeMeasurePending || m_state.flags.ScopeStarting)
        setGaugeText(input.triggerOn ? WaitingForTrigger : WaitingForEnd);
    m_link.WriteParameter(axis(), words.word44, TriggerParameter);
    m_link.WriteParameter(axis(), words.word45, PositionParameter);

    const ReadResult options = m_link.ReadParameter(axis(), OptionsParameter);
    if (options.isValue()) {
        // The options are written back only when they were read and OptionsWriteBack returns a
        // value. An unreadable options parameter is left alone.
        if (const std::optional<int> write = OptionsWriteBack(options.toInt(), m_settings.valuesSaturation()))
            m_link.WriteParameter(axis(), *write, OptionsParameter);
    }
    m_link.WriteParameter(axis(), words.word41, PeriodParameter);
    // This is kept so that SplitSampleWord can split the samples of this set-up later.
    m_triggerOnChannel2 = words.triggerOnChannel2;
}

void ScopeAcquisition::AdoptDriveScope()
{
    std::array<int, 6> words{};
    // The six parameters from PeriodParameter upward are read. Any failed read returns with the
    // settings unchanged.
    for (int i = 0; i < 6; ++i) {
        const ReadResult read = m_link.ReadParameter(axis(), PeriodParameter + i);
        if (!read.isValue())
            return;
        words[size_t(i)] = read.toInt();
    }
    const AdoptedScopeSetup adopted = DecodeAdoptedSetup(words);
    m_settings.adoptDriveSetup(adopted);
    if (adopted.recordRunning)
        setGaugeText(WaitingForTrigger);
}

void ScopeAcquisition::StartAcquisition()
{
    m_state.flags.ScopeMeasurePending = true;
    if (m_adoptMode)
        AdoptDriveScope();
    else
        ConfigureScope();
    // These flags are cleared after the set-up, so a restart or store that happened before this
    // start does not end the new record.
    m_state.flags.DriveRestarted = false;
    m_state.flags.ParametersStored = false;
    ScopeGauge gauge = m_gauge;
    gauge.percent = 0;
    gauge.count = 0;
    gauge.fill = false;
    setGauge(gauge);
    m_settings.recomputeUnitTexts();
    // The changed flag is cleared so the collection loop does not set the recorder up again
    // straight away.
    m_settings.clearSettingsChanged();
    setSingleShotCaption(AbortCaption);
}

// ---------------------------------------------------------------------------
// Buttons and closing

void ScopeAcquisition::ButtonSingleShoot_Click(bool ctrlDown)
{
    // The caption doubles as state: it reads AbortCaption while a record is pending.
    if (m_singleShotCaption == AbortCaption) {
        // The record is abandoned; the pending collection ends at the next tick.
        m_abortRequested = true;
        m_link.WriteParameter(axis(), 0, PeriodParameter);
        setSingleShotCaption(SingleShotCaption);
        m_state.flags.ScopeStarting = false;
        return;
    }
    m_abortRequested = false;
    m_state.flags.ScopeStarting = true;
    // Holding Ctrl adopts the drive's own set-up instead of writing ours, for this start only.
    m_adoptMode = ctrlDown;
    StartAcquisition();
    m_adoptMode = false;
    m_state.flags.ScopeStarting = false;
    m_abortRequested = false;
    m_state.flags.ScopeMeasurePending = true;
    // A close asked for during the start is carried out once the start has returned.
    if (m_closeRequested)
        emit closeWindowRequested();
}

void ScopeAcquisition::ButtonContinous_Click(bool pressed)
{
    // Releasing the button stops the recorder and ends the pending collection as aborted.
    if (!pressed) {
        setContinuous(false, m_continuousEnabled);
        m_link.WriteParameter(axis(), 0, PeriodParameter);
        m_abortRequested = true;
        return;
    }
    if (m_state.flags.ScopeStarting) {
        // A second start inside a start is refused.
        setContinuous(false, true);
        return;
    }
    setContinuous(true, false);
    m_state.flags.ScopeStarting = true;
    m_state.flags.ScopeMeasurePending = true;
    StartAcquisition();
    m_abortRequested = false;
    m_state.flags.ScopeStarting = false;
    if (!m_closeRequested)
        setContinuous(m_continuousDown, true);
    else
        emit closeWindowRequested();
}

bool ScopeAcquisition::QueryUnload()
{
    if (m_continuousDown)
        ButtonContinous_Click(false);
    // While a start runs, closing is refused and remembered for later, unless the main window is
    // closing.
    if (m_state.flags.ScopeStarting && !m_state.flags.MainWindowClosing) {
        m_state.flags.ScopeMeasurePending = false;
        m_closeRequested = true;
        return false;
    }
    return true;
}

void ScopeAcquisition::Unload()
{
    m_closeRequested = true;
    m_state.flags.ScopeMeasurePending = false;
}

// ---------------------------------------------------------------------------
// Collection

QString ScopeAcquisition::RingStartFailure(int parameter45)
{
    return QStringLiteral("The drive's recorder gave a record start outside its memory (parameter 45 = %1H): no traces.")
        .arg(ToHex4(parameter45));
}

void ScopeAcquisition::endWithoutSamples()
{
    setGauge(ScopeGauge{QString(), 100, m_gauge.count, true});
    setSingleShotCaption(SingleShotCaption);
    m_state.flags.ScopeMeasurePending = false;
}

void ScopeAcquisition::StartMeasure_suite()
{
    ProcessFlags &flags = m_state.flags;
    // Called while an exchange lets events run (a save reminder is up): every read
    // would be refused, so wait for the supervision's next turn instead.
    if (m_link.busy()) {
        flags.ScopeMeasurePending = true;
        return;
    }
    m_collecting = true;
    // m_collecting is reset only if the object still exists after the pumps.
    struct Leave
    {
        QPointer<ScopeAcquisition> self;
        ~Leave()
        {
            if (self)
                self->m_collecting = false;
        }
    } leave{this};

    setGauge(ScopeGauge{m_gauge.text, 0, 0, false});
    bool reconnect = false;
    qint64 settle = 0;

    // Wait for the record, keeping the set-up in the drive as the person and the drive change it.
    for (;;) {
        // reconnect also blocks the exit below: a period of 0 read before the recorder has been
        // set up again does not count as a finished record.
        if (!m_state.session.DriveOnline || flags.DriveRestarted || flags.ParametersStored) {
            // The drive lost its recorder set-up: this record is gone.
            flags.DriveRestarted = false;
            flags.ParametersStored = false;
            reconnect = true;
        }
        const ReadResult running = m_link.ReadParameter(axis(), PeriodParameter);
        // Only a period that reads 0, with no reconnect pending, ends the wait.
        if (running.isValue() && running.toInt() == 0 && !reconnect)
            break;
        if (running.isOffline())
            sleepUs(IdleSliceUs);

        if (!pumpEvents())
            return;
        if (m_closeRequested) {
            flags.ScopeMeasurePending = false;
            return;
        }
        if (m_abortRequested || flags.DownloadInProgress) {
            endWithoutSamples();
            return;
        }

        if (m_settings.settingsChanged()) {
            m_link.WriteParameter(axis(), 0, PeriodParameter);
            m_settings.clearSettingsChanged();
            // Later changes wait until the settings have been still for a while.
            qint64 t0 = nowUs();
            // stillUs is settle × 250 µs. On the first change settle is 0, so the loop runs once.
            // Later, settle is the rounded time base: a time base of 20 gives 5000 µs.
            const qint64 stillUs = settle * 1000000 / 4000;
            do {
                sleepUs(qMin(IdleSliceUs, t0 + stillUs - nowUs()));
                if (!pumpEvents())
                    return;
                if (m_closeRequested)
                    return;
                // Any further change restarts the still period from now.
                if (m_settings.settingsChanged()) {
                    t0 = nowUs();
                    m_settings.clearSettingsChanged();
                }
                if (m_abortRequested || m_closeRequested || flags.DownloadInProgress) {
                    endWithoutSamples();
                    return;
                }
            } while (nowUs() - t0 < stillUs);
            ConfigureScope();
            settle = RoundHalfEven(m_settings.timeBase());
            m_settings.clearSettingsChanged();
        }

        // A drive that comes back online is set up again before the loop reads the period.
        if (reconnect && m_state.session.DriveOnline) {
            ConfigureScope();
            reconnect = false;
        }
    }

    // The record is complete: read the ring.
    setGauge(ScopeGauge{QString(), m_gauge.percent, m_gauge.count, true});
    setSingleShotCaption(SingleShotCaption);
    // This total scales the gauge steps that the block reads below report.
    flags.ScopeProgressTotal = ProgressTotal;

    if (!pumpEvents())
        return;
    if (m_closeRequested)
        return;
    if (m_abortRequested || flags.DownloadInProgress || flags.DriveRestarted || flags.ParametersStored) {
        endWithoutSamples();
        return;
    }

    const auto &blocks = m_state.lists.ScopeSampleBlocks;
    for (size_t b = 0; b < blocks.size(); ++b) {
        // Between blocks, events run and restarts or stores end the collection. After the last
        // block only a failed read, an abort or a download does.
        const bool read = m_link.ReadParameterList(axis(), blocks[b], 20);
        if (b + 1 < blocks.size()) {
            if (!pumpEvents())
                return;
            if (m_closeRequested)
                return;
            if (!read || m_abortRequested || flags.DownloadInProgress || flags.DriveRestarted
                || flags.ParametersStored) {
                endWithoutSamples();
                return;
            }
        } else if (!read || m_abortRequested || flags.DownloadInProgress) {
            endWithoutSamples();
            return;
        }
    }

    // Where the ring starts: two readings of 45. A start that is not read, or lies
    // outside the ring, leaves the words without an order: no traces, and the person
    // is told.
    const ReadResult first45 = m_link.ReadParameter(axis(), PositionParameter);
    // FirstSampleParameter gets both readings of 45 and may refuse them, in which case there is no
    // order.
    const ReadResult second45 = m_link.ReadParameter(axis(), PositionParameter);
    std::optional<std::array<int, SampleCount>> order;
    if (first45.isValue() && second45.isValue()) {
        if (const std::optional<int> first = FirstSampleParameter(first45.toInt(), second45.toInt()))
            order = RingOrder(*first);
    }
    if (!order) {
        endWithoutSamples();
        emit collectionFailed(first45.isValue() ? RingStartFailure(first45.toInt())
                                                : QStringLiteral("The start of the record (parameter 45) could not be read: no traces."));
        return;
    }

    for (int i = 0; i < SampleCount; ++i) {
        // Sample i comes from lastRead at the i-th ring key, split into the two channels according
        // to the trigger channel of the set-up.
        SamplePair pair = SplitSampleWord(m_state.lastRead[size_t((*order)[size_t(i)])], m_triggerOnChannel2);
        // A channel with a bit selected takes BitSample of its raw value.
        if (m_settings.channel(1).bitSelection >= 0)
            pair.channel1 = BitSample(pair.channel1);
        if (m_settings.channel(2).bitSelection >= 0)
            pair.channel2 = BitSample(pair.channel2);
        m_traces.channel(1)[size_t(i)] = pair.channel1;
        m_traces.channel(2)[size_t(i)] = pair.channel2;
        if (!pumpEvents())
            return;
        if (m_closeRequested)
            return;
    }

    emit tracesCollected();

    // In continuous mode the recorder is set up again at once, and the pending flag lets the next
    // record be collected.
    if (m_continuousDown) {
        flags.ScopeMeasurePending = true;
        ConfigureScope();
    } else {
        flags.ScopeMeasurePending = false;
    }
    // The measurement info is captured only after the traces are stored, so it describes this
    // record.
    m_info = CaptureMeasurementInfo(m_state);
}
