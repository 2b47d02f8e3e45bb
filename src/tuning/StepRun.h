#pragma once

#include "tuning/StepMeasure.h"

#include <QString>
#include <QVector>
#include <functional>
#include <optional>
#include <utility>

struct AppState;
class DriveLink;

// The loop a step is made in: the speed loop (command 50 against the speed 68) or
// the current loop (50 against the current 67).
enum class StepLoop { Speed, Current };

// What a step try asks of the drive's recorder. The recorder lives above the
// tuning, so whoever runs the try hands one in.
class StepRecorder
{
public:
    virtual ~StepRecorder() = default;

    struct Setup
    {
        int commandParameter = 50;   // channel 1, the trigger channel
        int responseParameter = 68;  // channel 2
        double triggerLevel = 0;     // on the command, in its units
        bool risingEdge = true;
        int msPerDivision = 2;
        double triggerDivision = 1;  // divisions of the record before the trigger
        double largestValue = 1;     // in units: the recorder's scale is chosen to hold it
    };
    // The two channels sampled together, oldest first, in their units.
    struct Samples
    {
        double samplePeriodMs = 0;
        QVector<double> command;
        QVector<double> response;
        double resolution = 0; // one count of the response, in its units
    };

    // Writes the set-up and starts a record that waits for the trigger. False: not started.
    virtual bool arm(const Setup &setup, QString &failure) = 0;
    // Waits for the record and reads it. False: no record (the reason in failure).
    virtual bool collect(Samples &samples, QString &failure) = 0;
    // Gives up the record waited for (the person's Abort); collect then returns false.
    virtual void abort() {}
};

struct StepRequest
{
    StepLoop loop = StepLoop::Speed;
    double from = 0;         // level before the step, in the units of 50 (RPM or A)
    double to = 0;           // level after it
    int msPerDivision = 2;   // the recorder's time base (10 divisions a record)
    double bandPercent = 2;  // settling band
    int settleTimeoutMs = 3000; // waiting for the first level to settle
};

// One try: the levels, the gains it was made with, the record and its figures.
struct StepTry
{
    enum class Outcome { Measured, Refused, Failed };
    Outcome outcome = Outcome::Failed;
    QString failure;                 // why refused or failed
    bool levelRefused = false;       // refused for a level beyond the drive's limits
    bool aborted = false;            // the person aborted it
    StepRequest request;
    QVector<std::pair<int, int>> gains; // parameter, raw word, read before the step
    int rawFrom = 0;
    int rawTo = 0;
    StepRecord record;
    StepFigures figures;
    // The command ends at the first level and then 0, read back as 0.
    bool commandStopped = false;
    // The stop's 0 was not confirmed: the command may still hold a level.
    bool commandLeft = false;
    QString stopFailure;             // what of the stop did not happen
};

// What a step or a sweep changed in the drive and could not put back yet: the command
// not confirmed at 0, a gain away from its original value, the command mode (27) not
// back where the step found it. Retried until it is all back, and said until then.
struct StepRestore
{
    bool command = false;
    std::optional<std::pair<int, int>> gain; // parameter, original value
    std::optional<int> mode;                 // 27 before the step changed it

    bool pending() const { return command || gain || mode; }
    // What is not back, for the person; empty when nothing is pending.
    QString text() const;
    // What was put back by the last restore that ended it, for the person.
    QString doneText;
};

// One row of a gain sweep.
struct SweepRow
{
    int value = 0;
    bool written = false;
    StepTry step;
};

struct SweepResult
{
    int parameter = 0;
    int original = 0;
    bool originalRead = false;
    QVector<SweepRow> rows;
    bool refused = false;     // the checks before the first write refused it: nothing written
    bool levelRefused = false;
    bool completed = false;   // every value written and measured
    QString failure;          // why it stopped early or did not start
    bool restored = false;    // the original value is in the drive again (read back)
    QString restoreFailure;   // said until the original is back
    StepRestore left;         // what is not back yet
};

// A gain and the values a sweep tries it at.
struct SweepList
{
    int parameter = 0;
    QVector<int> values;
};

// Records steps of the drive's loop through its recorder and measures them; sweeps
// one gain over a list of values. Nothing is stored in the drive's memory.
class StepRun
{
public:
    static constexpr int CommandParameter = 50;
    static constexpr int ModeParameter = 27;
    static constexpr int LoopParameter = 26;
    static constexpr int SpeedParameter = 68;
    static constexpr int CurrentParameter = 67;
    static constexpr int MaxSpeedParameter = 23;
    static constexpr int MaxCurrentParameter = 3;
    static constexpr int MotorCurrentParameter = 86;
    static constexpr int StopAttempts = 3;

    static inline const QString AbortedText = QStringLiteral("aborted");
    static inline const QString NotDigitalText =
        QStringLiteral("the drive is not in digital command mode (parameter 27 is %1, not 0)");

    StepRun(AppState &state, DriveLink &link, StepRecorder &recorder);

    // The gains of a loop: 20, 21, 22 for the speed loop, 6, 7, 8 for the current loop.
    static QVector<int> GainParameters(StepLoop loop);

    // One step try. Refused, writing nothing, when the drive is offline, not in digital
    // command mode, in the other loop, or a level is beyond the drive's limits.
    StepTry run(const StepRequest &request);

    // The command mode (27) as the drive holds it; empty when it could not be read.
    std::optional<int> readMode();
    // Digital command mode for the step, after the person agreed: the command to 0 first,
    // so that the drive takes up no level left in 50, then 27 = 0. False, with the reason,
    // when the drive did not take it; 27 is then put back (what is not back stays in left).
    bool enterDigitalMode(int priorMode, StepRestore &left, QString &failure);
    // Puts back what left holds, the command first; true when all is back (read back).
    // Clears what came back.
    bool restore(StepRestore &left);

    // Writes each value into one gain, records and measures a step with it, and always
    // writes the original value back.
    SweepResult sweep(const StepRequest &request, int parameter, const QVector<int> &values);

    // "20: 80, 100, 120" (or "20=80,100,120"): a gain of the loop and at most
    // MaxSweepValues values of 0 to 32767. Empty, with the reason, when it is not one.
    static constexpr int MaxSweepValues = 20;
    static std::optional<SweepList> ParseSweep(const QString &text, StepLoop loop, QString &error);

    // Ends the try or sweep running at its next waiting point; the stop and the
    // restore still follow. May be called from the event pump.
    void requestAbort();
    bool abortRequested() const { return m_abortRequested; }
    // Runs at every waiting point (a window's events).
    void setEventPump(std::function<void()> pump) { m_pump = std::move(pump); }
    // Told as a sweep writes each value: the value, its place from 1 and how many there are.
    void setSweepProgress(std::function<void(int value, int place, int count)> progress)
    {
        m_sweepProgress = std::move(progress);
    }

    // The checks before anything is written (online, digital mode unless not required,
    // the loop, the levels within the drive's limits as 23 and 26 read now give them);
    // empty when a try may go on. The command's scale follows what was read.
    QString refusal(const StepRequest &request, StepTry &result, bool digitalRequired = true);

private:
    StepTry runTry(const StepRequest &request);
    // Waits, letting the pump run; false when an abort came.
    bool wait(qint64 us);
    bool write(int parameter, int value);
    // Online, identified again when it was not.
    bool online();
    // Waits until the measured quantity stays near the level.
    bool settle(const StepRequest &request, double level);
    // The first level, then 0 read back as 0.
    void stop(StepTry &result);
    double unitsOf(int parameter, int raw) const;
    int axis() const;

    AppState &m_state;
    DriveLink &m_link;
    StepRecorder &m_recorder;
    std::function<void()> m_pump;
    std::function<void(int, int, int)> m_sweepProgress;
    bool m_abortRequested = false;
};
