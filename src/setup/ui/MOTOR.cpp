/*
 * Lets the person choose the motor and feedback kinds of the current axis, clear the feedback
 * position, get a feedback report and open the setup tool. Form_Load reads drive facts,
 * DecideMotorOptions turns them into m_options, and showOptions mirrors m_options onto the
 * buttons. Clicks change m_options, and applySelection writes them when OK is pressed or the
 * window deactivates. m_applying blocks re-entry while a write or position clear runs, m_closing
 * keeps a closing window from applying, and m_ask makes a deactivation ask before writing.
 */
#include "setup/ui/MOTOR.h"

#include "app/AppState.h"
#include "core/PersonService.h"
#include "files/ui/EDITFILE.h"
#include "link/DriveLink.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>

namespace
{
constexpr int FormWidth = 6300;
// The feedback frame and "&Cancel" end at 3600; below them the same margin as at the left.
constexpr int FormHeight = 3600 + 120;
const QString WarningTitle = QStringLiteral("Warning");

// Exclusivity is off while setting states because an exclusive group will not uncheck its checked
// button; a selected index out of range then leaves none checked.
void Select(QButtonGroup *group, QAbstractButton *const *buttons, int count, int selected, const bool *enabled)
{
    group->setExclusive(false);
    for (int i = 0; i < count; ++i) {
        buttons[i]->setChecked(i == selected);
        buttons[i]->setEnabled(enabled[i]);
    }
    group->setExclusive(true);
}
}

MOTOR::MOTOR(Shell &shell, const WindowRow &windowRow, QWidget *parent) : ChildWindow(shell, windowRow, parent)
{
    setObjectName(QStringLiteral("MOTOR"));
    setWindowTitle(QStringLiteral("Motor setup"));

    auto *motorFrame = new QGroupBox(QStringLiteral("Motor type"), this);
    motorFrame->setObjectName(QStringLiteral("FrameMotorType"));
    setGeometryTwips(motorFrame, 120, 90, 2400, 1200);
    m_motorGroup = new QButtonGroup(this);
    const QString motors[2] = {QStringLiteral("Brushless"), QStringLiteral("Asynchron")};
    for (int i = 0; i < 2; ++i) {
        m_motor[i] = new QRadioButton(motors[i], motorFrame);
        m_motor[i]->setObjectName(QStringLiteral("OptMotorType_%1").arg(i));
        setGeometryTwips(m_motor[i], 180, 330 + i * 390, 2100, 330);
        // Button ids equal the indices used in m_options.
        m_motorGroup->addButton(m_motor[i], i);
        connect(m_motor[i], &QRadioButton::clicked, this, [this, i] { OptMotorType_Click(i); });
    }

    auto *captorFrame = new QGroupBox(QStringLiteral("Motor feedback"), this);
    captorFrame->setObjectName(QStringLiteral("FrameCaptorType"));
    setGeometryTwips(captorFrame, 120, 1380, 2400, 2220);
    m_captorGroup = new QButtonGroup(this);
    const QString captors[5] = {QStringLiteral("Resolver"), QStringLiteral("Encoder"), QStringLiteral("HIPERFACE"),
                                QStringLiteral("UVW"), QStringLiteral("EnDat")};
    for (int i = 0; i < 5; ++i) {
        m_captor[i] = new QRadioButton(captors[i], captorFrame);
        m_captor[i]->setObjectName(QStringLiteral("OptCaptorType_%1").arg(i));
        setGeometryTwips(m_captor[i], 180, 330 + i * 360, 2100, 330);
        m_captorGroup->addButton(m_captor[i], i);
        connect(m_captor[i], &QRadioButton::clicked, this, [this, i] { OptCaptorType_Click(i); });
    }

    m_detected = new QGroupBox(QStringLiteral("Detected type :"), this);
    m_detected->setObjectName(QStringLiteral("BoxHiperfaceType"));
    setGeometryTwips(m_detected, 2700, 90, 3480, 1200);
    m_detectedText = new QLabel(m_detected);
    m_detectedText->setObjectName(QStringLiteral("TxtDetectedHiperface"));
    setGeometryTwips(m_detectedText, 150, 330, 3180, 330);
    m_raz = new QPushButton(QStringLiteral("Position clear"), m_detected);
    m_raz->setObjectName(QStringLiteral("ButtonRaz"));
    setGeometryTwips(m_raz, 150, 720, 1800, 360);
    connect(m_raz, &QPushButton::clicked, this, &MOTOR::ButtonRaz_Click);

    const auto button = [this](const char *name, const QString &caption, int top, void (MOTOR::*handler)()) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        setGeometryTwips(b, 2700, top, 3480, 420);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    m_fbInfo = button("FbInfoCmd", QStringLiteral("Feedback Info"), 1470, &MOTOR::FbInfoCmd_Click);
    // Enabled later by showOptions if m_options allows it.
    m_fbInfo->setEnabled(false);
    m_setupTool = button("MotorSetupToolCmd", QStringLiteral("Motor setup tool"), 1980, &MOTOR::MotorSetupToolCmd_Click);
    QPushButton *ok = button("ButtonOK", QStringLiteral("&OK"), 2640, &MOTOR::ButtonOK_Click);
    ok->setDefault(true);
    button("ButtonCancel", QStringLiteral("&Cancel"), 3180, &MOTOR::ButtonCancel_Click);

    // The warning before a position clear covers the whole window.
    m_warning = new QFrame(this);
    m_warning->setObjectName(QStringLiteral("BoxWarning"));
    m_warning->setAutoFillBackground(true);
    m_warning->setFrameShape(QFrame::Box);
    // Covers the whole form and stays hidden until a position clear is requested; ButtonRaz_Click
    // raises it above the other widgets.
    setGeometryTwips(m_warning, 0, 0, FormWidth, FormHeight);
    auto *picture = new QLabel(m_warning);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    setGeometryTwips(picture, 300, 300, 800, 800);
    auto *text1 = new QLabel(QStringLiteral("The clear of the HIPERFACE position is not recoverable !"), m_warning);
    text1->setObjectName(QStringLiteral("LblWarning1"));
    text1->setWordWrap(true);
    setGeometryTwips(text1, 1300, 300, 4700, 600);
    auto *text2 = new QLabel(QStringLiteral("Are you really sure to clear HIPERFACE position ?"), m_warning);
    text2->setObjectName(QStringLiteral("LblWarning2"));
    text2->setWordWrap(true);
    setGeometryTwips(text2, 1300, 1000, 4700, 600);
    m_gauge = new QProgressBar(m_warning);
    m_gauge->setObjectName(QStringLiteral("Gauge"));
    m_gauge->setRange(0, 100);
    setGeometryTwips(m_gauge, 600, 1900, 5100, 360);
    auto *yes = new QPushButton(QStringLiteral("&Yes"), m_warning);
    yes->setObjectName(QStringLiteral("ButtonYes"));
    setGeometryTwips(yes, 1200, 2700, 1500, 420);
    connect(yes, &QPushButton::clicked, this, &MOTOR::ButtonYes_Click);
    m_no = new QPushButton(QStringLiteral("&No"), m_warning);
    m_no->setObjectName(QStringLiteral("ButtonNo"));
    // No is the default, so Enter in the warning clears nothing.
    m_no->setDefault(true);
    setGeometryTwips(m_no, 3600, 2700, 1500, 420);
    connect(m_no, &QPushButton::clicked, this, &MOTOR::ButtonNo_Click);
    m_warning->hide();

    // Options are decided once at construction and again after a position clear.
    Form_Load();
}

QSize MOTOR::designSizeTwips() const
{
    return {FormWidth, FormHeight};
}

QSize MOTOR::sizeHint() const
{
    return {px(FormWidth), px(FormHeight)};
}

void MOTOR::Form_Load()
{
    // A fresh load writes without asking; only a deactivation sets m_ask.
    m_ask = false;
    AppState &state = m_shell.state();
    DriveLink &link = m_shell.link();
    const int axis = state.session.AxisNumber;
    MotorDriveFacts facts;
    const ReadResult word = link.ReadParameter(axis, MotorSetup::DriveWordParameter);
    // Each read runs only if the one before succeeded, otherwise it carries that failure on, so an
    // offline drive costs one call.
    const ReadResult abilities = word.isValue() ? link.ReadParameter(axis, MotorSetup::AbilitiesParameter) : word;
    const ReadResult firmware = abilities.isValue() ? link.ReadParameter(axis, MotorSetup::FirmwareParameter) : abilities;
    facts.readsOk = word.isValue() && abilities.isValue() && firmware.isValue();
    if (facts.readsOk) {
        facts.abilities = abilities.toInt();
        facts.firmwareVersion = firmware.toInt();
        facts.motorType = state.session.MotorType;
        facts.feedbackType = state.session.FeedbackType;
        facts.setupToolsAvailable = state.session.SetupToolsAvailable;
        if (NeedsEncoderType(facts.abilities)) {
            const ReadResult type = link.ReadParameter(axis, MotorSetup::EncoderTypeParameter);
            // A failed type read leaves encoderType at its default.
            if (type.isValue())
                facts.encoderType = type.toInt();
        }
    }
    m_options = DecideMotorOptions(facts);
    showOptions();
    if (m_options.message)
        m_shell.person().showMessage(*m_options.message, WarningTitle, PersonService::Icon::Information);
}

void MOTOR::showOptions()
{
    Select(m_motorGroup, reinterpret_cast<QAbstractButton *const *>(m_motor), 2, m_options.motorSelected,
           m_options.motorEnabled.data());
    Select(m_captorGroup, reinterpret_cast<QAbstractButton *const *>(m_captor), 5, m_options.feedbackSelected,
           m_options.feedbackEnabled.data());
    m_captor[4]->setText(m_options.option4Caption);
    m_detected->setEnabled(m_options.detectedPanelEnabled);
    m_raz->setEnabled(m_options.positionClearEnabled);
    m_detectedText->setText(m_options.detectedText);
    m_fbInfo->setEnabled(m_options.feedbackInfoEnabled);
    m_setupTool->setEnabled(m_options.setupToolEnabled);
}

void MOTOR::OptMotorType_Click(int index)
{
    // A motor click can change which feedback kinds are enabled or selected, so everything is
    // shown again.
    ClickMotorOption(m_options, m_shell.state().session.FirmwareAbilities, index);
    showOptions();
}

void MOTOR::OptCaptorType_Click(int index)
{
    // Only recorded; nothing else depends on it until applySelection.
    m_options.feedbackSelected = index;
}

// Returns whether the window may close. Nothing is written when the kinds are unchanged, when the
// drive word cannot be read, or when the person answers No. With torque enabled the result is
// activationLost: OK keeps the window, a deactivation closes it.
bool MOTOR::applySelection(bool activationLost)
{
    AppState &state = m_shell.state();
    DriveSession &session = state.session;
    // This feedback kind is left as it is and closes without writing.
    if (session.FeedbackType == MotorSetup::Rexroth)
        return true;
    // A load that did not finish, or a kind outside the options, writes nothing.
    const std::optional<ChosenKinds> kinds = KindsToApply(m_options);
    if (!kinds)
        return true;
    DriveLink &link = m_shell.link();
    const ReadResult word = link.ReadParameter(session.AxisNumber, MotorSetup::DriveWordParameter);
    if (!word.isValue()) {
        m_shell.person().showMessage(MotorSetup::ApplyOfflineText, WarningTitle, PersonService::Icon::Information);
        return true;
    }
    if (kinds->motor == session.MotorType && kinds->feedback == session.FeedbackType)
        return true;
    if (link.IsTorqueEnabled())
        return activationLost;
    if (m_ask
        && m_shell.person().showMessage(MotorSetup::ChangedQuestion, WarningTitle, PersonService::Icon::Exclamation,
                                        PersonService::Buttons::YesNo)
            == PersonService::Answer::No)
        return true;
    const int oldMotor = session.MotorType;
    const int oldFeedback = session.FeedbackType;
    // The session holds the new kinds while the drive word read above is written back.
    session.MotorType = kinds->motor;
    session.FeedbackType = kinds->feedback;
    link.WriteParameter(session.AxisNumber, word.toInt(), MotorSetup::DriveWordParameter);
    // Stored only when the drive word now holds the new kinds (the read refreshes them).
    const ReadResult check = link.ReadParameter(session.AxisNumber, MotorSetup::DriveWordParameter);
    if (check.isValue() && session.MotorType == kinds->motor && session.FeedbackType == kinds->feedback) {
        link.StoreParametersInDrive();
        return true;
    }
    // When the check read succeeded but the kinds differ, the session keeps the kinds that read
    // refreshed.
    if (!check.isValue()) {
        // Unknown what the drive holds: the session keeps the kinds it last read.
        session.MotorType = oldMotor;
        session.FeedbackType = oldFeedback;
    }
    m_shell.person().showMessage(MotorSetup::NotChangedText, WarningTitle, PersonService::Icon::Exclamation);
    // "&OK" stays to try again or cancel; a lost activation closes as ever.
    return activationLost;
}

void MOTOR::ButtonOK_Click()
{
    // Guards against a second OK while a message box from applySelection is open.
    if (m_applying)
        return;
    m_applying = true;
    const bool close = applySelection(false);
    m_applying = false;
    if (close) {
        // Set before closing so the deactivation caused by the close does not apply again.
        m_closing = true;
        closeWindow();
    }
}

void MOTOR::ButtonCancel_Click()
{
    m_closing = true;
    closeWindow();
}

bool MOTOR::Form_QueryUnload(CloseReason)
{
    // The close box and quitting the program leave as "&Cancel" does: the window's
    // deactivation while it goes must not apply the selection.
    m_closing = true;
    return true;
}

void MOTOR::Form_Deactivate()
{
    // Not while OK or a position clear is applying, not for a window already closing, nor while
    // the main window closes.
    if (m_applying || m_closing || m_shell.state().flags.MainWindowClosing)
        return;
    m_ask = true;
    m_applying = true;
    applySelection(true);
    m_applying = false;
    // Set before the deferred close so later deactivations do nothing.
    m_closing = true;
    // Closed once the activation change is over.
    QTimer::singleShot(0, this, [this] { closeWindow(); });
}

// ---------------------------------------------------------------------------
// Hiperface position clear

void MOTOR::ButtonRaz_Click()
{
    // Refused with no message while torque is enabled.
    if (m_shell.link().IsTorqueEnabled())
        return;
    m_gauge->setValue(0);
    m_warning->raise();
    m_warning->show();
    m_no->setFocus(Qt::OtherFocusReason);
}

void MOTOR::ButtonNo_Click()
{
    m_warning->hide();
}

void MOTOR::setGauge(qint64 startUs)
{
    // Elapsed seconds as a percentage of PositionClearSeconds, capped at 100: with a clear time of
    // 3 s, 1.5 s elapsed shows 50.
    const double elapsed = double(m_shell.link().transport().clock().nowUs() - startUs) / 1e6;
    m_gauge->setValue(int(std::min(100.0, elapsed / MotorSetup::PositionClearSeconds * 100.0)));
}

void MOTOR::ButtonYes_Click()
{
    AppState &state = m_shell.state();
    DriveLink &link = m_shell.link();
    const int axis = state.session.AxisNumber;
    const qint64 start = link.transport().clock().nowUs();
    // Keeps Form_Deactivate from applying the selection while the link waits.
    m_applying = true;
    link.WriteParameter(axis, MotorSetup::PositionClearCommand, MotorSetup::CommandParameter);
    setGauge(start);
    link.WriteParameter(axis, MotorSetup::PositionClearCommand, MotorSetup::CommandParameter);
    setGauge(start);
    if (state.session.DriveOnline) {
        // After the command, 0.5 s plus five 0.4 s slices, 2.5 s in all, with the gauge updated
        // after each wait.
        link.WaitSeconds(0.5);
        setGauge(start);
        link.SendCommand(axis, QByteArrayLiteral("CH"));
        for (int slice = 0; slice < 5; ++slice) {
            link.WaitSeconds(0.4);
            setGauge(start);
        }
        // The restart is flagged before reconnecting.
        state.flags.DriveRestarted = true;
        link.ConnectDrive();
    }
    m_applying = false;
    // The drive that stopped answering shows as offline in the load.
    Form_Load();
    // Hidden only after the reload, so the warning stays up for the whole sequence.
    m_warning->hide();
}

// ---------------------------------------------------------------------------
// Feedback information report

void MOTOR::FbInfoCmd_Click()
{
    AppState &state = m_shell.state();
    // A file already in the editor: its own save question first, then the report
    // gets a fresh, untitled editor, so it is never saved over that file.
    if (EDITFILE *open = FindChildWindow<EDITFILE>(m_shell, WindowKind::ParameterFileEditor)) {
        QPointer<EDITFILE> editor = open;
        editor->ButtonClose_Click();
        // Runs pending deferred deletes now, so an editor that agreed to close is gone and the
        // QPointer turns null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (editor)
            return; // still there: the person kept it
    }
    // The mode is set before the editor opens.
    state.flags.FeedbackInfoMode = true;
    m_shell.openWindow(WindowKind::ParameterFileEditor);
    writeFeedbackReport();
}

void MOTOR::writeFeedbackReport()
{
    AppState &state = m_shell.state();
    auto *editor = FindChildWindow<EDITFILE>(m_shell, WindowKind::ParameterFileEditor);
    // No editor opened: the mode is cleared and no report is written.
    if (!editor) {
        state.flags.FeedbackInfoMode = false;
        return;
    }
    const QString date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    editor->setReportText(FeedbackReport::Header(date, state.captions.DriveType, state.session.SerialNumber,
                                                 state.session.FirmwareVersion));
    std::array<int, MotorSetup::EnDatCount> values{};
    QString lines;
    for (int i = 0; i < MotorSetup::EnDatCount; ++i) {
        const int n = MotorSetup::EnDatFirst + i;
        const ReadResult r = m_shell.link().ReadParameter(state.session.AxisNumber, n);
        // A failed read stops the report and clears the mode; blocks already appended stay in the
        // editor.
        if (!r.isValue()) {
            state.flags.FeedbackInfoMode = false;
            return;
        }
        values[i] = r.toInt();
        lines += FeedbackReport::Line(i, values[i], state.catalogue.name(n));
        // Lines go to the editor in blocks of eight.
        if (i % 8 == 7) {
            editor->appendReportText(lines);
            lines.clear();
        }
    }
    // The conclusion comes from checking all values read.
    editor->appendReportText(FeedbackReport::Conclusion(FeedbackReport::Check(values)));
}

void MOTOR::MotorSetupToolCmd_Click()
{
    m_shell.openWindow(WindowKind::SetupTool);
}
