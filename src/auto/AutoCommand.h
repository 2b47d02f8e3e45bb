#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

class DriveLink;
class ParameterCatalogue;
struct DriveSession;
struct ProcessFlags;

// The automatic test command: amplitude A written into parameter 50 "Digital
// command" for tx, then 0; repeated every T (mode 1), with alternating sign
// (mode 2), or once (mode 0). Times come from the link's clock, so the pulse
// pattern is the same on a real clock and on a test's virtual one.
class AutoSequence
{
public:
    static constexpr int CommandParameter = 50;
    static constexpr int ModeParameter = 27;
    static constexpr int SlopeParameter = 29;
    static constexpr int LoopParameter = 26;

    AutoSequence(DriveLink &link, ProcessFlags &flags, const DriveSession &session)
        : m_link(link), m_flags(flags), m_session(session) {}

    // Starts a run at now: false (nothing written) when tx, or T in modes 1 and 2,
    // is not above 0, or when the drive did not acknowledge the first pulse
    // (commandLost()).
    bool start(int mode, int amplitudeRaw, int txMs, int periodMs, qint64 nowUs);
    // A pulse the drive did not acknowledge: the run is not what the window shows and
    // ends (runDue returns true).
    bool commandLost() const { return m_lost; }
    // The lost pulse was refused by the link (another window holds the line), not by the drive.
    bool lineRefused() const { return m_refused; }
    // Stops the run; 50 is written 0 and read back, and written again while it does
    // not read 0. False when 0 could not be confirmed.
    [[nodiscard]] bool stop();
    // Selecting mode 0 during a repeated run ends it at the next tick.
    void setMode(int mode) { m_mode = mode; }
    // A new amplitude applied during a run: the next pulse writes it.
    void setAmplitude(int amplitudeRaw) { m_amplitude = LimitAmplitude(amplitudeRaw); }
    int amplitude() const { return m_amplitude; }

    // Runs the timer ticks due at now, in order, the period tick before a pulse end due
    // at the same moment; each timer at most once, as a late timer fires once. Period
    // ticks that fall due while a write is on the line are skipped to the next period;
    // a pulse end is late, never lost. So a slow line never builds a backlog that holds
    // the event loop (and the run button's release) for more than a write or two.
    // True when the run ended by itself (mode 0) or a pulse was lost.
    bool runDue(qint64 nowUs);

    // The raw amplitude within +-32767: -32768 has no opposite in a word, so the
    // alternating mode would write it twice.
    static int LimitAmplitude(int raw) { return qBound(-MaxAmplitude, raw, MaxAmplitude); }
    static constexpr int MaxAmplitude = 32767;

    bool running() const { return m_running; }
    std::optional<qint64> timer1DueUs() const { return m_timer1; }
    std::optional<qint64> timer2DueUs() const { return m_timer2; }

    static constexpr int StopAttempts = 3;

private:
    void Timer1_Timer(qint64 dueUs);
    void Timer2_Timer(qint64 dueUs);
    // Writes 50 quietly; a write the drive did not acknowledge marks the command lost.
    void writeCommand(int value);
    // Moves the period tick past the periods that fell due during a write.
    void skipMissedPeriods();

    DriveLink &m_link;
    ProcessFlags &m_flags;
    const DriveSession &m_session;
    bool m_running = false;
    bool m_ended = false;
    bool m_lost = false;
    bool m_refused = false;
    int m_mode = 0;
    int m_amplitude = 0;
    qint64 m_txUs = 0;
    qint64 m_periodUs = 0;
    bool m_sign = false;
    std::optional<qint64> m_timer1;
    std::optional<qint64> m_timer2;
};

// Sets the scales and units of 50 and 29 for the loop mode (parameter 26 = 1:
// current loop) and returns the amplitude unit.
QString ApplyAutoCommandScales(ParameterCatalogue &catalogue, bool currentLoop, float digitalCommandScale);

// The raw word of a display number at a parameter's scale: rounded, limited to a word.
int RawOfDisplayNumber(const ParameterCatalogue &catalogue, double number, int parameter);
// The display number of a raw word, as a plain number text.
QString DisplayNumberOfRaw(const ParameterCatalogue &catalogue, int raw, int parameter);
