/*
 * Runs the automatic test command as two timers, each held as a due time on the link's clock.
 * Timer 1 ends a pulse by writing 0. Timer 2 starts the next period with the amplitude, or with
 * its opposite in mode 2. start writes the first pulse and sets the due times; the caller then
 * calls runDue whenever a due time may have passed; stop writes 0 until it reads back 0. Every
 * write goes quietly through the link, and any write the drive does not acknowledge ends the run
 * as lost. Helpers convert between display numbers and raw words at a parameter's scale.
 */
#include "auto/AutoCommand.h"

#include "core/Rounding.h"
#include "link/DriveLink.h"
#include "link/QuietWrite.h"
#include "params/Catalogue.h"
#include "params/ParameterCatalogue.h"
#include "params/ValueFormat.h"

#include <algorithm>
#include <cmath>

bool AutoSequence::start(int mode, int amplitudeRaw, int txMs, int periodMs, qint64 nowUs)
{
    // All state is reset before the inputs are checked, so a refused start leaves no timer or
    // running flag from an earlier run.
    m_timer1.reset();
    m_timer2.reset();
    m_running = false;
    m_ended = false;
    m_lost = false;
    m_refused = false;
    if (txMs <= 0 || (mode != 0 && periodMs <= 0))
        return false;
    m_mode = mode;
    m_amplitude = LimitAmplitude(amplitudeRaw);
    m_txUs = qint64(txMs) * 1000;
    m_periodUs = qint64(periodMs) * 1000;
    m_sign = true;
    m_running = true;
    // m_running is set before the first write. If that write fails, the run is undone and start
    // returns false, with commandLost() still true for the caller's message.
    writeCommand(m_amplitude);
    if (m_lost) {
        m_running = false;
        return false;
    }
    // Example: tx 200 ms at 1 000 000 µs ends the pulse at 1 200 000 µs. In mode 0 no period is
    // scheduled after that.
    m_timer1 = nowUs + m_txUs;
    if (mode != 0)
        m_timer2 = nowUs + m_periodUs;
    return true;
}

void AutoSequence::writeCommand(int value)
{
    QuietWriteScope quiet(m_flags);
    // The link's refused counter is compared across the write to tell a line held by another
    // window apart from a drive that did not answer.
    const int refusedBefore = m_link.refusedExchanges();
    if (!m_link.WriteParameter(m_session.AxisNumber, value, CommandParameter)) {
        m_lost = true;
        // Once set, m_refused stays set for the rest of the run; only start clears it.
        m_refused = m_refused || m_link.refusedExchanges() != refusedBefore;
    }
}

bool AutoSequence::stop()
{
    m_timer1.reset();
    m_timer2.reset();
    m_running = false;
    // The drive is in its loader during a download: there is no command to stop.
    if (m_flags.DownloadInProgress)
        return true;
    // A lost write must not leave the motor running while the window shows it stopped.
    for (int attempt = 0; attempt < StopAttempts; ++attempt) {
        writeCommand(0);
        // Success rests on the readback. A write that seemed to work but leaves the command
        // non-zero is tried again, up to StopAttempts times.
        const ReadResult back = m_link.ReadParameter(m_session.AxisNumber, CommandParameter);
        if (back.isValue() && back.toInt() == 0)
            return true;
    }
    return false;
}

// Example: period 100 ms, timer 2 due at 1 000 000 µs, now 1 250 000 µs after a slow write. (250
// 000 / 100 000 + 1) = 3 periods are added, giving 1 300 000 µs, the first due time after now.
void AutoSequence::skipMissedPeriods()
{
    if (!m_timer2 || m_periodUs <= 0)
        return;
    const qint64 now = m_link.transport().clock().nowUs();
    if (*m_timer2 <= now)
        *m_timer2 += ((now - *m_timer2) / m_periodUs + 1) * m_periodUs;
}

void AutoSequence::Timer1_Timer(qint64)
{
    // During a download nothing is written, but the pulse end is still used up so the run moves
    // on.
    if (!m_flags.DownloadInProgress)
        writeCommand(0);
    m_timer1.reset();
    if (m_mode == 0)
        m_ended = true;
    skipMissedPeriods();
}

void AutoSequence::Timer2_Timer(qint64 dueUs)
{
    // Mode 2 alternates: the period after a positive pulse writes the negative amplitude, and the
    // next writes the positive one. A mode switched to 0 during a run ends the run here.
    if (m_mode == 2 && m_sign && !m_flags.DownloadInProgress) {
        writeCommand(-m_amplitude);
        m_sign = false;
    } else if (m_mode == 0) {
        m_ended = true;
    } else if (!m_flags.DownloadInProgress) {
        writeCommand(m_amplitude);
        m_sign = true;
    }
    // The pulse ends again only when it is shorter than the period.
    if (m_periodUs > m_txUs)
        m_timer1 = dueUs + m_txUs;
    else
        m_timer1.reset();
    // The next period counts from the due time, not from now, so lateness of the tick does not add
    // drift.
    m_timer2 = dueUs + m_periodUs;
    skipMissedPeriods();
}

bool AutoSequence::runDue(qint64 nowUs)
{
    bool ranTimer1 = false;
    bool ranTimer2 = false;
    // The loop stops as soon as the run ends or a write is lost, so no further write follows a
    // lost one.
    while (m_running && !m_ended && !m_lost) {
        const bool due1 = !ranTimer1 && m_timer1 && *m_timer1 <= nowUs;
        const bool due2 = !ranTimer2 && m_timer2 && *m_timer2 <= nowUs;
        if (due2 && (!due1 || *m_timer2 <= *m_timer1)) {
            ranTimer2 = true;
            Timer2_Timer(*m_timer2);
        } else if (due1) {
            ranTimer1 = true;
            Timer1_Timer(*m_timer1);
        } else {
            break;
        }
    }
    // True only for a run still marked running; a run that was stopped or never started reports
    // false.
    return m_running && (m_ended || m_lost);
}

QString ApplyAutoCommandScales(ParameterCatalogue &catalogue, bool currentLoop, float digitalCommandScale)
{
    ApplyLoopModeScales(catalogue, currentLoop, digitalCommandScale);
    return catalogue.unit(AutoSequence::CommandParameter);
}

// A scale of 0 or a non-finite number gives raw 0. Otherwise the quotient is rounded half to even:
// 1500 at scale 0.5 gives 3000. Results beyond a word are clamped to -32768 or 32767.
int RawOfDisplayNumber(const ParameterCatalogue &catalogue, double number, int parameter)
{
    const double scale = catalogue.scale(parameter).value;
    if (scale == 0 || !std::isfinite(number))
        return 0;
    return int(std::clamp<qint64>(RoundHalfEven(number / scale), -32768, 32767));
}

QString DisplayNumberOfRaw(const ParameterCatalogue &catalogue, int raw, int parameter)
{
    // The value is formatted through the catalogue, then parsed and formatted again, which leaves
    // a plain number text.
    return FormatNumber(ParseNumber(FormatParameterValue(catalogue, raw, parameter)));
}
