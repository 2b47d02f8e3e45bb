#pragma once

#include <QString>
#include <QVector>
#include <optional>

// One recorded step: the commanded quantity and the response (a speed, a position,
// a current) sampled together, oldest first, sample i at i × samplePeriodMs.
struct StepRecord
{
    double samplePeriodMs = 1.0;
    QVector<double> command;   // may be empty when stepTimeMs is given
    QVector<double> response;
    QVector<double> current;   // optional: the motor current beside the response
    double currentLimit = 0;   // the limit the current is held to; 0: not checked
    double levelBefore = 0;    // the command before the step
    double levelAfter = 0;     // the command after it
    std::optional<double> stepTimeMs; // the step instant when known; else found in the command
    double bandPercent = 2.0;  // settling band: ± this share of the commanded step
    // One count of the recorded response, in its units: no figure is finer than it.
    // 0 when not known.
    double resolution = 0;
};

// One figure, or why it could not be had.
struct StepFigure
{
    bool available = false;
    double value = 0;
    QString reason; // set when not available
};

// A point to mark on the plot of the record: time from the record's first sample.
struct StepMark
{
    bool available = false;
    double timeMs = 0;
    double value = 0;
};

struct StepFigures
{
    StepFigure stepTime;        // ms from the record's first sample
    StepFigure riseTime;        // ms, 10 % to 90 % of the response's change
    StepFigure peakTime;        // ms from the step
    StepFigure overshoot;       // % of the response's change
    StepFigure settlingTime;    // ms from the step to the last entry into the band
    StepFigure steadyStateError;        // recorded command minus final response, in its units
    StepFigure steadyStateErrorPercent; // the same in % of the commanded step

    // The settling band's half width, in the response's units: the share of the step
    // asked for, or the record's resolution when that is wider (bandWidened).
    double band = 0;
    bool bandWidened = false;

    // The current reached its limit: the response is then not that of the linear loop.
    bool currentLimited = false;
    QString currentLimitedText; // shown beside the figures; empty when not limited

    StepMark riseStart;
    StepMark riseEnd;
    StepMark peak;
    StepMark settling;
};

// Measures a recorded step response: rise, peak, overshoot, settling and steady
// state, with the points that show them on a plot.
class StepMeasure
{
public:
    static inline const QString NoStepSeen = QStringLiteral("no step seen");
    static inline const QString RecordTooShort = QStringLiteral("record too short");
    static inline const QString NeverSettles = QStringLiteral("never settles");
    static inline const QString NoOvershoot = QStringLiteral("no overshoot");
    static inline const QString NoResponse = QStringLiteral("no response");
    static inline const QString NoSamplePeriod = QStringLiteral("no sample period");
    static inline const QString CurrentLimitedText =
        QStringLiteral("Current at its limit: not a linear response");
    static inline const QString BandWidenedText =
        QStringLiteral("widened to the record's resolution");

    // Share of the limit from which the current counts as held at it.
    static constexpr double CurrentLimitShare = 0.99;
    // The steady state is the mean of this share of the samples after the step, and
    // of at least MinFinalSamples of them.
    static constexpr double FinalShare = 0.1;
    static constexpr int MinFinalSamples = 5;
    // Fewer samples after the step than this leave nothing to measure.
    static constexpr int MinSamplesAfterStep = 2 * MinFinalSamples;
    // A response that moves less than this share of the commanded step did not follow.
    static constexpr double ResponseShare = 0.1;
    // The noise is that of the response at rest before the step: after it, a ringing
    // loop would pass for noise and hide its own peak. Fewer samples before the step
    // than this leave the samples taken as they are.
    static constexpr int MinNoiseSamples = 5;
    // A sample leaves the settling band only when it is out by more than this many
    // noise deviations.
    static constexpr double BandNoise = 3.0;
    // A peak must stand this many noise deviations above the final level and the
    // response must fall back as far after it; never less than one count of the record.
    static constexpr double NoiseMargin = 6.0;

    [[nodiscard]] static StepFigures measure(const StepRecord &record);
};
