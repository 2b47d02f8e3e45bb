#include "tuning/ScopeStepRecorder.h"

#include "app/AppState.h"
#include "link/DriveLink.h"
#include "params/Catalogue.h"
#include "scope/ScopeProtocol.h"
#include "tuning/StepRecordScale.h"

#include <cmath>

namespace
{
// Replies in a row that did not come while the record is waited for: the drive is silent.
constexpr int SilentReplies = 3;
} // namespace

// Watches the replies taken while the record is waited for, passing each on to the
// tap it stands in for (the line log).
class ScopeStepRecorder::ReplyWatch : public LineTap
{
public:
    explicit ReplyWatch(DriveLink &link) : m_link(link), m_next(link.lineTap()) { m_link.setLineTap(this); }
    ~ReplyWatch() override { m_link.setLineTap(m_next); }
    ReplyWatch(const ReplyWatch &) = delete;
    ReplyWatch &operator=(const ReplyWatch &) = delete;

    // Replies in a row whose time-out ran out.
    int missed() const { return m_missed; }

    void portOpened(const LinePort &port, qint64 nowUs) override
    {
        if (m_next)
            m_next->portOpened(port, nowUs);
    }
    void frameSent(const QByteArray &frame, qint64 nowUs) override
    {
        if (m_next)
            m_next->frameSent(frame, nowUs);
    }
    void replyTaken(const QByteArray &bytes, const ReplyWait &wait, qint64 nowUs) override
    {
        // A quiet wait expects nothing: it neither misses nor answers.
        if (!wait.quiet)
            m_missed = bytes.size() < wait.expected ? m_missed + 1 : 0;
        if (m_next)
            m_next->replyTaken(bytes, wait, nowUs);
    }
    void exchangeRefused(qint64 nowUs) override
    {
        if (m_next)
            m_next->exchangeRefused(nowUs);
    }
    void noted(const LineNote &note, qint64 nowUs) override
    {
        if (m_next)
            m_next->noted(note, nowUs);
    }

private:
    DriveLink &m_link;
    LineTap *m_next;
    int m_missed = 0;
};

ScopeStepRecorder::~ScopeStepRecorder() = default;

ScopeStepRecorder::ScopeStepRecorder(AppState &state, DriveLink &link, double timeoutSeconds)
    : m_state(state), m_link(link), m_settings(state), m_acquisition(state, link, m_settings, m_traces, m_info),
      m_timeoutSeconds(timeoutSeconds)
{
    QObject::connect(&m_acquisition, &ScopeAcquisition::tracesCollected, [this] { m_collected = true; });
    QObject::connect(&m_acquisition, &ScopeAcquisition::collectionFailed,
                     [this](const QString &reason) { m_collectionFailure = reason; });
    m_acquisition.setEventPump([this] {
        if (m_pump)
            m_pump();
        // The drive stopped answering or the connection closed: the record of this step
        // is lost, no use waiting for it.
        if (!m_lost) {
            if (!m_state.session.PortUsable) {
                const QString fault = m_link.transport().lineFault();
                m_lostReason = fault.isEmpty() ? QStringLiteral("the connection to the drive closed during the record")
                                               : QStringLiteral("the connection to the drive closed during the record (%1)").arg(fault);
            } else if (!m_state.session.DriveOnline || (m_replies && m_replies->missed() >= SilentReplies)) {
                m_lostReason = QStringLiteral("the drive stopped answering during the record");
            }
            if (!m_lostReason.isEmpty()) {
                m_lost = true;
                m_acquisition.requestAbort();
            }
        }
        if (!m_timedOut && m_waited.isValid() && m_waited.elapsed() > qint64(m_timeoutSeconds * 1000)) {
            m_timedOut = true;
            m_acquisition.requestAbort();
        }
        if (m_aborted)
            m_acquisition.requestAbort();
    });
}

void ScopeStepRecorder::abort()
{
    m_aborted = true;
    m_acquisition.requestAbort();
}

bool ScopeStepRecorder::arm(const Setup &setup, QString &failure)
{
    using namespace ScopeRecorder;
    const ParameterCatalogue &catalogue = m_state.catalogue;
    m_parameters = {setup.commandParameter, setup.responseParameter};
    m_shifts = StepRecordScale::Shifts(catalogue.scale(setup.commandParameter).value,
                                       catalogue.scale(setup.responseParameter).value, setup.largestValue);
    m_settings.setChannelText(1, QString::number(setup.commandParameter));
    m_settings.channelTextEnter(1);
    m_settings.setChannelText(2, QString::number(setup.responseParameter));
    m_settings.channelTextEnter(2);
    m_settings.setScaleShift(1, m_shifts[0]);
    m_settings.setScaleShift(2, m_shifts[1]);
    m_settings.setTimeBaseText(QString::number(setup.msPerDivision) + QStringLiteral(" ms/div"));
    // Channel 1's sample of the level: 32 sample steps a division, 0 at 4 divisions.
    const double scale = catalogue.scale(setup.commandParameter).value;
    const double sample = scale != 0 ? setup.triggerLevel / scale * std::pow(2.0, m_shifts[0]) / 256.0 : 0;
    const double divisions = qBound(0.0, (sample + 128.0) / StepsPerDivision, 8.0);
    m_settings.setTriggerOn(true);
    m_settings.setTriggerChannel(1);
    m_settings.setPositiveEdge(setup.risingEdge);
    m_settings.setTriggerLevelText(QString::number(divisions, 'f', 3) + QStringLiteral(" div"));
    m_settings.setTriggerPositionText(QString::number(setup.triggerDivision) + QStringLiteral(" div"));
    m_msPerDivision = setup.msPerDivision;
    m_collected = false;
    m_timedOut = false;
    m_lost = false;
    m_lostReason.clear();
    m_aborted = false;
    m_collectionFailure.clear();
    m_waited.invalidate();
    // A record still waited for from an earlier try is abandoned first.
    if (m_acquisition.singleShotCaption() == ScopeAcquisition::AbortCaption)
        m_acquisition.ButtonSingleShoot_Click(false);
    m_acquisition.ButtonSingleShoot_Click(false);
    if (!m_state.session.DriveOnline) {
        failure = QStringLiteral("the drive stopped answering while the recorder was set up");
        return false;
    }
    return true;
}

bool ScopeStepRecorder::collect(Samples &samples, QString &failure)
{
    m_waited.start();
    m_replies = std::make_unique<ReplyWatch>(m_link);
    if (!m_aborted)
        m_acquisition.StartMeasure_suite();
    m_replies.reset();
    if (!m_collected) {
        // A record that never came, or one given up, would still be waited for by the drive.
        if (m_timedOut || m_aborted)
            m_link.WriteParameter(m_state.session.AxisNumber, 0, ScopeRecorder::PeriodParameter);
        failure = m_aborted  ? StepRun::AbortedText
                  : m_lost     ? m_lostReason
                  : m_timedOut ? QStringLiteral("no record within %1 s (the step did not trigger the recorder)").arg(m_timeoutSeconds)
                  : !m_collectionFailure.isEmpty() ? m_collectionFailure
                                                   : QStringLiteral("the record could not be read");
        return false;
    }
    samples.samplePeriodMs = double(m_msPerDivision) / ScopeRecorder::SamplesPerDivision;
    // The counts in units through the exact count: the scope's units text is rounded for
    // reading (118 RPM/div for 118.4), a figure must not be.
    const auto values = [this](int channel) {
        const double scale = m_state.catalogue.scale(m_parameters[size_t(channel - 1)]).value;
        const double count = std::copysign(StepRecordScale::Count(scale, m_shifts[size_t(channel - 1)]), scale);
        QVector<double> out;
        for (const qint16 sample : m_traces.channel(channel))
            out.append(sample * count);
        return out;
    };
    samples.command = values(1);
    samples.response = values(2);
    samples.resolution = StepRecordScale::Count(m_state.catalogue.scale(m_parameters[1]).value, m_shifts[1]);
    return true;
}
