/*
 * Runs the drive's calibration from a small window. START clears the factor and step parameters
 * inside a quiet-write scope, then writes the start command outside it; Cancel and unloading write
 * 0 to the step parameter. showStep is given a step number from outside and turns it into the
 * shown text, reading the factor first when that step needs it. CalibrationRunning is true from
 * construction until Form_Unload.
 */
#include "setup/ui/Calibration.h"

#include "app/AppState.h"
#include "link/DriveLink.h"
#include "link/QuietWrite.h"
#include "setup/FeedbackTools.h"

#include <QLabel>
#include <QPushButton>

namespace
{
constexpr int FormWidth = 6000;
constexpr int FormHeight = 2800;
}

Calibration::Calibration(Shell &shell, const WindowRow &windowRow, QWidget *parent)
    : ChildWindow(shell, windowRow, parent)
{
    setObjectName(QStringLiteral("Calibration"));
    setWindowTitle(QStringLiteral("Calibration"));
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("CalibText"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    QFont big = m_text->font();
    big.setPointSizeF(14);
    big.setBold(true);
    m_text->setFont(big);
    setGeometryTwips(m_text, 120, 120, FormWidth - 240, 1500);
    const auto button = [this](const char *name, const QString &caption, int left, void (Calibration::*handler)()) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        setGeometryTwips(b, left, 1900, 1600, 420);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    button("ButtonStart", QStringLiteral("START"), 240, &Calibration::ButtonStart_Click);
    button("ButtonCancel", QStringLiteral("Cancel"), 2200, &Calibration::ButtonCancel_Click);
    QPushButton *close = button("ButtonClose", QStringLiteral("Close"), 4160, &Calibration::ButtonClose_Click);
    // Escape acts as Close.
    close->setShortcut(Qt::Key_Escape);
    // Cleared in Form_Unload, so the flag covers the window's whole life.
    m_shell.state().flags.CalibrationRunning = true;
}

QSize Calibration::sizeHint() const
{
    return {px(FormWidth), px(FormHeight)};
}

QString Calibration::text() const
{
    return m_text->text();
}

void Calibration::writeQuietly(int value, int parameter)
{
    AppState &state = m_shell.state();
    // The write happens within a QuietWriteScope over the shared flags, ended when the function
    // returns.
    QuietWriteScope quiet(state.flags);
    m_shell.link().WriteParameter(state.session.AxisNumber, value, parameter);
}

void Calibration::ButtonStart_Click()
{
    AppState &state = m_shell.state();
    {
        QuietWriteScope quiet(state.flags);
        m_shell.link().WriteParameter(state.session.AxisNumber, 0, CalibrationSteps::FactorParameter);
        m_shell.link().WriteParameter(state.session.AxisNumber, 0, CalibrationSteps::StepParameter);
    }
    m_shell.link().WriteParameter(state.session.AxisNumber, CalibrationSteps::StartCommand, CalibrationSteps::CommandParameter);
    m_shell.link().WriteParameter(state.session.AxisNumber, CalibrationSteps::StartCommand, CalibrationSteps::CommandParameter);
}

void Calibration::ButtonCancel_Click()
{
    writeQuietly(0, CalibrationSteps::StepParameter);
}

void Calibration::ButtonClose_Click()
{
    closeWindow();
}

void Calibration::Form_Unload()
{
    writeQuietly(0, CalibrationSteps::StepParameter);
    m_shell.state().flags.CalibrationRunning = false;
}

// A failed factor read, or a step with no text, leaves the shown text unchanged.
void Calibration::showStep(int step)
{
    std::optional<int> factor;
    if (CalibrationSteps::NeedsFactor(step)) {
        const ReadResult r = m_shell.link().ReadParameter(m_shell.state().session.AxisNumber,
                                                          CalibrationSteps::FactorParameter);
        if (!r.isValue())
            return;
        factor = r.toInt();
    }
    if (const std::optional<QString> text = CalibrationSteps::StepText(step, factor))
        m_text->setText(*text);
}
