#include "setup/ui/SINCOSAD.h"

#include "app/AppState.h"
#include "link/DriveLink.h"
#include "link/QuietWrite.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace
{
constexpr int FormWidth = 6600;
constexpr int FormHeight = 3300;
}

SINCOSAD::SINCOSAD(Shell &shell, QWidget *parent) : ChildWindow(shell, {0, true, {}, false}, parent)
{
    setObjectName(QStringLiteral("SINCOSAD"));
    setWindowTitle(QStringLiteral("Sine/Cosine Factor adjusting"));
    const auto caption = [this](const QString &text, int top) {
        auto *l = new QLabel(text, this);
        setGeometryTwips(l, 120, top, 3000, 300);
    };
    caption(QStringLiteral("Sine max value :"), 150);
    caption(QStringLiteral("Cosine max value :"), 540);
    caption(QStringLiteral("Cosine/Sine factor value :"), 930);
    caption(QStringLiteral("Original Cosine/Sine factor value :"), 1320);
    m_sine = panel("TxtSineMax", 3300, 150, 1300);
    m_cosine = panel("TxtCosineMax", 3300, 540, 1300);
    m_factor = panel("TxtFactor", 3300, 930, 1300);
    m_factorNorm = panel("TxtFactorNorm", 4750, 930, 1300);
    m_old = panel("TxtOldFactor", 3300, 1320, 1300);
    m_oldNorm = panel("TxtOldFactorNorm", 4750, 1320, 1300);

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
        QuietWriteScope quiet(state.flags);
        m_shell.link().WriteParameter(state.session.AxisNumber, qint16(SineCosine::Unity), SineCosine::FactorParameter);
    }
    showFactor();

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("TimerRefresh"));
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

void SINCOSAD::showFactor()
{
    m_sine->setText(QString::number(m_maxima.sine));
    m_cosine->setText(QString::number(m_maxima.cosine));
    const int f = SineCosine::Factor(m_maxima.sine, m_maxima.cosine);
    m_factor->setText(SineCosine::FactorText(f));
    m_factorNorm->setText(SineCosine::NormalisedText(f));
    m_write->setEnabled(m_oldFactor.has_value() && m_maxima.measured());
}

void SINCOSAD::TimerRefresh_Timer()
{
    const AppState &state = m_shell.state();
    DriveLink &link = m_shell.link();
    const ReadResult s = link.ReadParameter(state.session.AxisNumber, SineCosine::SineParameter);
    const ReadResult c = link.ReadParameter(state.session.AxisNumber, SineCosine::CosineParameter);
    if (m_maxima.update(s.isValue() ? s.toInt() : 0, c.isValue() ? c.toInt() : 0) != SineCosine::Maxima::Raised::None)
        showFactor();
}

void SINCOSAD::ButtonReset_Click()
{
    m_maxima.reset();
    showFactor();
}

void SINCOSAD::ButtonWrite_Click()
{
    const std::optional<int> factor = SineCosine::FactorFromText(m_factor->text());
    if (!m_write->isEnabled() || !factor)
        return;
    m_written = true;
    m_shell.link().WriteParameter(m_shell.state().session.AxisNumber, qint16(quint16(*factor)),
                                  SineCosine::FactorParameter);
    closeWindow();
}

void SINCOSAD::ButtonCancel_Click()
{
    closeWindow();
}

void SINCOSAD::Form_Unload()
{
    m_timer->stop();
    if (m_written || !m_oldFactor)
        return;
    m_shell.link().WriteParameter(m_shell.state().session.AxisNumber, *m_oldFactor, SineCosine::FactorParameter);
}
