#pragma once

#include "scope/ScopeData.h"

#include <QObject>
#include <QString>
#include <functional>

struct AppState;
class DriveLink;
class ScopeSettings;

// The flood panel under the graph: a text and a proportional fill whose count
// (advanced by the sample block reads) is kept beside it.
struct ScopeGauge
{
    QString text;
    int percent = 100;
    int count = 0;
    bool fill = true; // false: only the text is shown
    friend bool operator==(const ScopeGauge &, const ScopeGauge &) = default;
};

// Acquisition of the two-channel scope through the drive's recorder: the set-up
// written to parameters 41..46, the start of single and continuous records, the
// collection of a finished record into the traces, and the window's close rules
// while a start runs. No widgets: the window shows the gauge, the captions and the
// Continuous button from here and forwards its clicks.
class ScopeAcquisition : public QObject
{
    Q_OBJECT
public:
    // Lets pending window events run at the loop's waiting points.
    using EventPump = std::function<void()>;

    static inline const QString SingleShotCaption = QStringLiteral("Single Shot");
    static inline const QString SingleShotDesignCaption = QStringLiteral("&Single Shot");
    static inline const QString AbortCaption = QStringLiteral("Abort measure");
    static inline const QString WaitingForTrigger = QStringLiteral("Waiting for trigger");
    static inline const QString WaitingForEnd = QStringLiteral("Waiting for the end of the measure");
    static constexpr int ProgressTotal = 80; // 4 blocks × 10 steps × 2
    // A record whose start parameter 45 does not place in the ring.
    static QString RingStartFailure(int parameter45);

    ScopeAcquisition(AppState &state, DriveLink &link, ScopeSettings &settings, TraceStore &traces,
                     MeasurementInfo &info, QObject *parent = nullptr);

    void setEventPump(EventPump pump) { m_pump = std::move(pump); }

    // Writes the set-up and starts a record.
    void ConfigureScope();
    // Reads the drive's running set-up into the settings (Single Shot with Ctrl).
    void AdoptDriveScope();
    // Common start of Single Shot and Continuous.
    void StartAcquisition();
    // Collects a finished record; called after the supervision found 41 back at 0.
    void StartMeasure_suite();

    // ButtonSingleShoot clicked; ctrlDown adopts the drive's running set-up.
    void ButtonSingleShoot_Click(bool ctrlDown);
    // ButtonContinous clicked, with the button's new state.
    void ButtonContinous_Click(bool pressed);

    // A close request: false when it must wait for the start in progress (which
    // then asks for the close itself through closeWindowRequested).
    bool QueryUnload();
    // The window goes: every loop returns at its next check.
    void Unload();
    // A recall of traces ends a running collection without samples.
    void requestAbort() { m_abortRequested = true; }

    const ScopeGauge &gauge() const { return m_gauge; }
    QString singleShotCaption() const { return m_singleShotCaption; }
    bool continuousDown() const { return m_continuousDown; }
    bool continuousEnabled() const { return m_continuousEnabled; }

    bool AbortRequested() const { return m_abortRequested; }
    bool CloseRequested() const { return m_closeRequested; }
    bool AdoptMode() const { return m_adoptMode; }
    // Channel 2 was the trigger channel when the set-up was last written.
    bool triggerOnChannel2() const { return m_triggerOnChannel2; }
    // True while StartMeasure_suite runs.
    bool collecting() const { return m_collecting; }

signals:
    void gaugeChanged();
    void singleShotCaptionChanged();
    void continuousChanged();
    // The set-up was written: there is something to store.
    void storeTracesEnabled();
    // New traces are in the store: draw them (and their statistics).
    void tracesCollected();
    // A close refused during a start is due now.
    void closeWindowRequested();
    // The record was read but cannot be put in order: no traces (the reason for the person).
    void collectionFailed(const QString &reason);

private:
    // False when the window (and this object with it) went while events ran.
    [[nodiscard]] bool pumpEvents();
    void setGauge(const ScopeGauge &gauge);
    void setGaugeText(const QString &text);
    void setSingleShotCaption(const QString &caption);
    void setContinuous(bool down, bool enabled);
    void gaugeStep();
    void endWithoutSamples();
    qint64 nowUs() const;
    void sleepUs(qint64 us) const;
    int axis() const;

    AppState &m_state;
    DriveLink &m_link;
    ScopeSettings &m_settings;
    TraceStore &m_traces;
    MeasurementInfo &m_info;
    EventPump m_pump;

    ScopeGauge m_gauge;
    QString m_singleShotCaption = SingleShotDesignCaption;
    bool m_continuousDown = false;
    bool m_continuousEnabled = true;

    bool m_abortRequested = false;
    bool m_closeRequested = false;
    bool m_adoptMode = false;
    bool m_triggerOnChannel2 = false;
    bool m_configuring = false;
    bool m_collecting = false;
};
