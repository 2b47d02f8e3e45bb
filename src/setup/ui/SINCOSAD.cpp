/*
 * Measures the largest sine and cosine values an encoder delivers and shows the cosine/sine factor
 * made from them. The constructor reads the drive's current factor and puts 1.0 in its place,
 * because the measurement is only valid under 1.0. A timer then polls both signals into m_maxima.
 * "Write" stores the measured factor and closes; any other close writes the original factor back.
 * m_oldFactor, m_unitySet and m_written decide what is enabled and what happens at close.
 */
#include "setup/ui/SINCOSAD.h"

#include "app/AppState.h"
#include "core/PersonService.h"
#include "link/DriveLink.h"
#include "link/QuietWrite.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace
{
// The rightmost button ends at 5220 + 1200 = 6420, leaving a margin up to 6600.
constexpr int FormWidth = 6600;
// The buttons end at 2520; below them the same margin as at the left.
constexpr int FormHeight = 2520 + 120;
}

SINCOSAD::SINCOSAD(Shell &shell, const WindowRow &windowRow, QWidget *parent) : ChildWindow(shell, windowRow, parent)
{
    setObjectName(QStringLiteral("SINCOSAD"));
    setWindowTitle(QStringLiteral("Sine/Cosine Factor adjusting"));
    const auto caption = [this](const QString &text, int top) {
        auto *l = new QLabel(text, this);
        // Up to the value boxes: the longest caption needs all of it.
        setGeometryTwips(l, 120, top, 3150, 300);
    };
    caption(QStringLiteral("Sine max value :"), 150);
    caption(QStringLiteral("Cosine max value :"), 540);
    caption(QStringLiteral("Cosine/Sine factor value :"), 930);
    caption(QStringLiteral("Original Cosine/Sine factor value :"), 1320);
    // Measured values go in the left column and normalised factors in the right column at 4750.
    m_sine = panel("TxtSineMax", 3300, 150, 1300);
    m_cosine = panel("TxtCosineMax", 3300, 540, 1300);
    m_factor = panel("TxtFactor", 3300, 930, 1300);
    m_factorNorm = panel("TxtFactorNorm", 4750, 930, 1300);
    m_old = panel("TxtOldFactor", 3300, 1320, 1300);
    m_oldNorm = panel("TxtOldFactorNorm", 4750, 1320, 1300);

    // Every button sits at top 2100 with height 420, so each ends at 2520, the figure FormHeight
    // is built on.
    const auto button = [this](const char *name, const QString &text, int left, int width, void (SINCOSAD::*handler)()) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        setGeometryTwips(b, left, 2100, width, 420);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    m_write = button("ButtonWrite", QStringLiteral("&Write factor into the drive and close"), 120, 3600,
                     &SINCOSAD::ButtonWrite_Click);
    button("ButtonReset", QStringLiteral("&Reset"), 3870, 1200, &SINCOSAD::ButtonReset_Click);
    button("ButtonCancel", QStringLiteral("&Cancel"), 5220, 1200, &SINCOSAD::ButtonCancel_Click);

    // Form_Load: the old factor kept, 1.0 while measuring. A factor that could not be
    // read is left in the drive and nothing can be written over it.
    AppState &state = m_shell.state();
    const ReadResult old = m_shell.link().ReadParameter(state.session.AxisNumber, SineCosine::FactorParameter);
    if (old.isValue()) {
        m_oldFactor = old.toInt();
        m_old->setText(SineCosine::FactorText(*m_oldFactor));
        m_oldNorm->setText(SineCosine::NormalisedText(*m_oldFactor));
        // Measured only with 1.0 in the drive: a factor from another one would be wrong.
        m_unitySet = writeFactor(qint16(SineCosine::Unity), true);
        if (!m_unitySet)
            m_shell.person().showMessage(QStringLiteral("The factor 1.0 (8000H) could not be set in the drive:\n"
                                                        "no factor can be measured."),
                                         QStringLiteral("Warning"), PersonService::Icon::Exclamation);
    }
    // Nothing has been measured yet, so showFactor leaves "Write" disabled.
    showFactor();

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("TimerRefresh"));
    // Each timeout reads both signals once.
    m_timer->setInterval(SineCosine::RefreshMs);
    connect(m_timer, &QTimer::timeout, this, &SINCOSAD::TimerRefresh_Timer);
    m_timer->start();
}

QSize SINCOSAD::sizeHint() const
{
    return {px(FormWidth), px(FormHeight)};
}

QLabel *SINCOSAD::panel(const char *name, int left, int top, int width)
{
    auto *l = new QLabel(this);
    l->setObjectName(QString::fromLatin1(name));
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAlignment(Qt::AlignCenter);
    setGeometryTwips(l, left, top, width, 300);
    return l;
}

// The factor is computed again from the maxima on every call. "Write" is enabled only when the old
// factor was read, 1.0 is in the drive and the maxima count as measured.
void SINCOSAD::showFactor()
{
    m_sine->setText(QString::number(m_maxima.sine));
    m_cosine->setText(QString::number(m_maxima.cosine));
    const int f = SineCosine::Factor(m_maxima.sine, m_maxima.cosine);
    m_factor->setText(SineCosine::FactorText(f));
    m_factorNorm->setText(SineCosine::NormalisedText(f));
    m_write->setEnabled(m_oldFactor.has_value() && m_unitySet && m_maxima.measured());
}

void SINCOSAD::TimerRefresh_Timer()
{
    const AppState &state = m_shell.state();
    DriveLink &link = m_shell.link();
    const ReadResult s = link.ReadParameter(state.session.AxisNumber, SineCosine::SineParameter);
    const ReadResult c = link.ReadParameter(state.session.AxisNumber, SineCosine::CosineParameter);
    // A failed read counts as 0. The panels are refreshed only when one of the maxima rose.
    if (m_maxima.update(s.isValue() ? s.toInt() : 0, c.isValue() ? c.toInt() : 0) != SineCosine::Maxima::Raised::None)
        showFactor();
}

void SINCOSAD::ButtonReset_Click()
{
    m_maxima.reset();
    showFactor();
}

bool SINCOSAD::writeFactor(int value, bool quiet)
{
    AppState &state = m_shell.state();
    DriveLink &link = m_shell.link();
    // The quiet scope covers only the write, not the readback.
    if (quiet) {
        QuietWriteScope scope(state.flags);
        link.WriteParameter(state.session.AxisNumber, value, SineCosine::FactorParameter);
    } else {
        link.WriteParameter(state.session.AxisNumber, value, SineCosine::FactorParameter);
    }
    const ReadResult back = link.ReadParameter(state.session.AxisNumber, SineCosine::FactorParameter);
    // Comparing as quint16 accepts a sign-extended readback. For example, 8000H written as -32768
    // matches whether it reads back as -32768 or 32768.
    return back.isValue() && quint16(back.toInt()) == quint16(value);
}

void SINCOSAD::ButtonWrite_Click()
{
    // The factor is parsed from the shown text, so the value written is the one displayed. The
    // enabled check also covers calls not made from the button.
    const std::optional<int> factor = SineCosine::FactorFromText(m_factor->text());
    if (!m_write->isEnabled() || !factor)
        return;
    // The parsed value is folded into 16 bits. For example, 40000 becomes -25536.
    if (!writeFactor(qint16(quint16(*factor)), false)) {
        // The window stays: Cancel can still put the original factor back.
        m_shell.person().showMessage(QStringLiteral("The factor ") + m_factor->text()
                                         + QStringLiteral(" could not be written into the drive!"),
                                     QStringLiteral("Warning"), PersonService::Icon::Exclamation);
        return;
    }
    // This flag is set before closing so that Form_QueryUnload does not put the old factor back.
    m_written = true;
    closeWindow();
}

void SINCOSAD::ButtonCancel_Click()
{
    closeWindow();
}

bool SINCOSAD::Form_QueryUnload(CloseReason reason)
{
    // With no old factor, nothing was written at load, so there is nothing to restore.
    if (m_written || !m_oldFactor)
        return true;
    // The drive gets its own value back: nothing to store, so no save reminder.
    if (writeFactor(*m_oldFactor, true))
        return true;
    m_shell.person().showMessage(QStringLiteral("The original factor ") + SineCosine::FactorText(*m_oldFactor)
                                     + QStringLiteral(" could not be written back into the drive!"),
                                 QStringLiteral("Warning"), PersonService::Icon::Exclamation);
    // Kept open to try again, unless the program is closing.
    return reason == CloseReason::MainWindowClosing;
}

void SINCOSAD::Form_Unload()
{
    // Stopping the timer ends the polling of the drive once the window goes.
    m_timer->stop();
}
