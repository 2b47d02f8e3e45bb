/*
 * Runs the setup tool window: a text panel over four buttons, built from a table in the
 * constructor. Go writes the zero-search command and enables Store only when the drive is online,
 * enabled and reports the setup-mode bit in its status parameter. Store either writes the
 * zero-store command and restarts the drive (feedback type 2), or computes a new shift angle,
 * writes it, checks it by reading it back, stores the drive's parameters and restarts. Every
 * parameter read goes through read(), whose empty result each caller treats as a failure.
 */
#include "setup/ui/SetupForm.h"

#include "app/AppState.h"
#include "core/PersonService.h"
#include "link/DriveLink.h"
#include "link/QuietWrite.h"
#include "setup/FeedbackTools.h"

#include <QLabel>
#include <QPushButton>

namespace
{
// Form size in twips; sizeHint turns it into pixels with px.
constexpr int FormWidth = 6000;
constexpr int FormHeight = 2700;
}

SetupForm::SetupForm(Shell &shell, const WindowRow &windowRow, QWidget *parent) : ChildWindow(shell, windowRow, parent)
{
    setObjectName(QStringLiteral("SetupForm"));
    setWindowTitle(QStringLiteral("Setup tool"));
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("SetupToolTxt"));
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setFrameShape(QFrame::StyledPanel);
    m_text->setMargin(6);
    // The text panel keeps a 120-twip margin on each side of the form width.
    setGeometryTwips(m_text, 120, 120, FormWidth - 240, 1500);
    struct ButtonEntry
    {
        const char *name;
        const char *caption;
        void (SetupForm::*handler)();
    };
    // The order is relied on below: entry 0 becomes the default button and entry 2 is kept as
    // m_store, so reordering the table changes both.
    const ButtonEntry buttons[] = {{"ButtonZeroAdjust", "Feebback zero adjustement", &SetupForm::ButtonZeroAdjust_Click},
                            {"ButtonGo", "Go", &SetupForm::ButtonGo_Click},
                            {"ButtonStore", "Store", &SetupForm::ButtonStore_Click},
                            {"ButtonClose", "Close", &SetupForm::ButtonClose_Click}};
    const int widths[] = {2400, 1000, 1000, 1000};
    int left = 120;
    // The bound 4 must match the lengths of both buttons and widths.
    for (int i = 0; i < 4; ++i) {
        auto *b = new QPushButton(QString::fromLatin1(buttons[i].caption), this);
        b->setObjectName(QString::fromLatin1(buttons[i].name));
        setGeometryTwips(b, left, 1800, widths[i], 420);
        // Each button starts 150 twips after the previous one ends: lefts 120, 2670, 3820, 4970,
        // so the last ends at 5970, inside the 6000-twip form.
        left += widths[i] + 150;
        connect(b, &QPushButton::clicked, this, buttons[i].handler);
        if (i == 0)
            b->setDefault(true);
        if (i == 2)
            m_store = b;
    }
    // Store stays off until a Go has found the drive in setup mode.
    m_store->setEnabled(false);
    setText(SetupTool::PromptText(m_shell.state().session.FeedbackType));
}

QSize SetupForm::sizeHint() const
{
    return {px(FormWidth), px(FormHeight)};
}

QString SetupForm::text() const
{
    return m_text->text();
}

void SetupForm::setText(const QString &text)
{
    m_text->setText(text);
}

// Any result that is not a value (a failed or refused read) becomes nullopt.
std::optional<int> SetupForm::read(int parameter)
{
    const ReadResult r = m_shell.link().ReadParameter(m_shell.state().session.AxisNumber, parameter);
    if (!r.isValue())
        return std::nullopt;
    return r.toInt();
}

void SetupForm::Form_Activate()
{
    // Each activation puts the prompt for the current feedback type back in the panel.
    ButtonZeroAdjust_Click();
}

void SetupForm::ButtonZeroAdjust_Click()
{
    setText(SetupTool::PromptText(m_shell.state().session.FeedbackType));
}

void SetupForm::ButtonGo_Click()
{
    AppState &state = m_shell.state();
    m_shell.link().WriteParameter(state.session.AxisNumber, SetupTool::ZeroSearchCommand, SetupTool::CommandParameter);
    // A drive that did not take the command is not searching: nothing to store.
    if (!state.session.DriveOnline)
        return;
    // A drive that is not enabled gets only the enable text: no status read, and Store stays as it
    // was.
    if (state.flags.LastEnableState == 0) {
        setText(SetupTool::EnableText);
        return;
    }
    // Store is offered only for a search the drive has started: its setup mode shows it.
    const std::optional<int> status = read(SetupTool::StatusParameter);
    if (!status || !(*status & SetupTool::SetupModeBit)) {
        tell(SetupTool::NoSetupModeText);
        return;
    }
    setText(SetupTool::StableText);
    m_store->setEnabled(true);
}

void SetupForm::tell(const QString &text)
{
    setText(text);
    m_shell.person().showMessage(text, windowTitle(), PersonService::Icon::Exclamation);
}

void SetupForm::ButtonStore_Click()
{
    AppState &state = m_shell.state();
    DriveLink &link = m_shell.link();
    const int axis = state.session.AxisNumber;
    const int feedback = state.session.FeedbackType;
    // Nothing is read or written while torque is enabled.
    if (link.IsTorqueEnabled()) {
        setText(SetupTool::DisableText);
        return;
    }
    // Parameter 0 is read first and the position only when that read succeeded; a failure of
    // either gives the same not-stored message.
    const std::optional<int> decoded = read(0);
    const std::optional<int> position = decoded ? read(SetupTool::PositionParameter) : std::nullopt;
    if (!position) {
        tell(SetupTool::NotStoredText);
        return;
    }
    const int pairs = SetupTool::PolePairs(*decoded);
    // Feedback type 2 keeps its zero through the drive's command, waits half a second and
    // restarts; no shift angle is computed or checked.
    if (feedback == 2) {
        link.WriteParameter(axis, SetupTool::ZeroStoreCommand, SetupTool::CommandParameter);
        link.WriteParameter(axis, SetupTool::ZeroStoreCommand, SetupTool::CommandParameter);
        if (!state.session.DriveOnline)
            return;
        link.WaitSeconds(0.5);
        setText(SetupTool::HiperfaceStoredText);
        link.RestartDrive();
        return;
    }
    int oldShift = 0;
    // The current shift is read only for feedback types that need it; the others pass 0.
    if (SetupTool::NeedsOldShift(feedback)) {
        const std::optional<int> shift = read(SetupTool::ShiftParameter);
        if (!shift) {
            tell(SetupTool::NotStoredText);
            return;
        }
        oldShift = *shift;
    }
    const std::optional<int> shift = SetupTool::NewShiftAngle(feedback, *position, pairs, oldShift);
    // An empty result from NewShiftAngle ends the store silently, with no text or message.
    if (!shift)
        return;
    {
        // The scope covers only the write; it ends before the read-back below.
        QuietWriteScope quiet(state.flags);
        link.WriteParameter(axis, *shift, SetupTool::ShiftParameter);
    }
    // Only a shift the drive holds is stored and reported.
    const std::optional<int> held = read(SetupTool::ShiftParameter);
    if (!held || *held != *shift) {
        tell(SetupTool::NotStoredText);
        return;
    }
    // Parameters are stored in the drive only after the read-back matched the written shift.
    link.StoreParametersInDrive();
    setText(SetupTool::ShiftStoredText(feedback));
    link.RestartDrive();
}

void SetupForm::ButtonClose_Click()
{
    closeWindow();
}

bool SetupForm::Form_QueryUnload(CloseReason)
{
    // The check runs once per window even if closing is asked again; the close itself is never
    // refused.
    if (m_checkedOnClose)
        return true;
    m_checkedOnClose = true;
    const std::optional<int> status = read(SetupTool::StatusParameter);
    // A failed status read is taken as "not in setup mode", so the drive is not restarted.
    if (status && (*status & SetupTool::SetupModeBit)) {
        setText(SetupTool::SetupModeText);
        m_shell.link().RestartDrive();
    }
    return true;
}
