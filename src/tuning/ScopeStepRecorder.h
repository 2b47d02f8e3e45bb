#pragma once

#include "scope/ScopeAcquisition.h"
#include "scope/ScopeData.h"
#include "scope/ScopeSettings.h"
#include "tuning/StepRun.h"

#include <QElapsedTimer>
#include <array>
#include <functional>
#include <memory>

// The two-channel scope as the step's recorder: the command on channel 1 with the
// trigger on it, the response on channel 2, each channel's scale shift chosen so the
// largest value fills most of the 8-bit sample. A record that does not come within
// its time-out ends the wait; a drive that stops answering or a connection that
// closes ends it at once.
class ScopeStepRecorder : public StepRecorder
{
public:
    ScopeStepRecorder(AppState &state, DriveLink &link, double timeoutSeconds);
    ~ScopeStepRecorder() override;

    // Time given to a record of this time base: twice the record and 5 s for the trigger.
    static double TimeoutSeconds(int msPerDivision) { return 2 * msPerDivision * 10 / 1000.0 + 5; }

    bool arm(const Setup &setup, QString &failure) override;
    bool collect(Samples &samples, QString &failure) override;
    void abort() override;

    void setTimeoutSeconds(double seconds) { m_timeoutSeconds = seconds; }
    // Runs at the recorder's waiting points beside its own checks (a window's events).
    void setEventPump(std::function<void()> pump) { m_pump = std::move(pump); }
    // The collection's gauge, as the scope shows it.
    const ScopeAcquisition &acquisition() const { return m_acquisition; }
    ScopeAcquisition &acquisition() { return m_acquisition; }

private:
    AppState &m_state;
    DriveLink &m_link;
    ScopeSettings m_settings;
    TraceStore m_traces;
    MeasurementInfo m_info;
    ScopeAcquisition m_acquisition;
    double m_timeoutSeconds;
    std::function<void()> m_pump;
    std::array<int, 2> m_shifts{};
    std::array<int, 2> m_parameters{};
    int m_msPerDivision = 1;
    bool m_collected = false;
    bool m_timedOut = false;
    bool m_lost = false;
    bool m_aborted = false;
    QString m_collectionFailure;
    QString m_lostReason;
    QElapsedTimer m_waited;
    class ReplyWatch;
    std::unique_ptr<ReplyWatch> m_replies;
};
