/*
 * Shows the software preferences as a child window: general and line options, the parameter file
 * extension, scope and parameters-utility options, and the names that sign the commissioning
 * report. The constructor builds each panel with MakePanel and MakeControl, lays the panels out in
 * one fixed-size column, and ends with Form_Load. Form_Load fills the controls from the stored
 * settings and from the session's line fields. Close reads everything back, writes it, and closes.
 * Cancel and Escape close without writing anything. An event filter selects a box's whole text
 * when it gains focus, so that typing replaces it.
 */
#include "shell/ui/PREFEREN.h"

#include "report/ReportContent.h"

#include "app/AppSettings.h"
#include "app/AppState.h"
#include "app/PreferenValues.h"
#include "core/PersonService.h"
#include "kit/ui/Shell.h"
#include "linelog/LineLogSetting.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QGridLayout>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace
{
// A raised panel with a bold title; its controls keep the normal font.
QGroupBox *MakePanel(const QString &title, const QString &name, QWidget *parent)
{
    // The group box's own font is made bold so its title is bold. Child widgets take this font,
    // which is why MakeControl clears the bold again.
    auto *panel = new QGroupBox(title, parent);
    panel->setObjectName(name);
    QFont bold = panel->font();
    bold.setBold(true);
    panel->setFont(bold);
    return panel;
}

// The arguments are forwarded ahead of the parent, so W needs a constructor of the form (args...,
// parent). A QCheckBox gets (text, panel); a QComboBox gets only (panel).
template<typename W, typename... Args>
W *MakeControl(QGroupBox *panel, const QString &name, Args &&...args)
{
    auto *control = new W(std::forward<Args>(args)..., panel);
    control->setObjectName(name);
    QFont plain = panel->font();
    plain.setBold(false);
    control->setFont(plain);
    return control;
}

// One table serves both directions. Each item stores int(mode) as its data; Form_Load finds the
// session's mode with findData, and Close turns the current data back into a LineEchoMode. The
// order here is the order in the list.
const std::pair<LineEchoMode, QString> AdapterEchoChoices[] = {
    {LineEchoMode::Automatic, QStringLiteral("Automatic")},
    {LineEchoMode::On, QStringLiteral("On (the adapter returns what it sends)")},
    {LineEchoMode::Off, QStringLiteral("Off")},
};
}

PREFEREN::PREFEREN(Shell &shell, const WindowRow &windowRow, QWidget *parent) : ChildWindow(shell, windowRow, parent)
{
    setObjectName(QStringLiteral("PREFEREN"));
    setWindowTitle(QStringLiteral("Software Preferences"));
    // Closing through Close or Cancel deletes the window.
    setAttribute(Qt::WA_DeleteOnClose);

    // General options
    auto *general = MakePanel(QStringLiteral("General options :"), QStringLiteral("FrameGeneral"), this);
    m_optSaveConfig = MakeControl<QCheckBox>(general, QStringLiteral("OptSaveConfig"),
                                             QStringLiteral("Save windows configuration when quitting"));
    m_optLogoBackground = MakeControl<QCheckBox>(general, QStringLiteral("OptLogoBackground"),
                                                 QStringLiteral("Logo picture on the background"));
    m_optDriveBackground = MakeControl<QCheckBox>(general, QStringLiteral("OptDriveBackground"),
                                                  QStringLiteral("Drive picture on the background"));
    // Two read requests on the line at once: only a line with a wire each way carries
    // them. "Automatic" lets the first list read on a port find out.
    auto *overlappedLabel = MakeControl<QLabel>(general, QStringLiteral("LblOverlappedReads"),
                                                QStringLiteral("Overlapped reads (full-duplex line) :"));
    m_optOverlappedAutomatic = MakeControl<QRadioButton>(general, QStringLiteral("OptOverlappedAutomatic"), QStringLiteral("Automatic"));
    m_optOverlappedAlways = MakeControl<QRadioButton>(general, QStringLiteral("OptOverlappedAlways"), QStringLiteral("Always"));
    m_optOverlappedNever = MakeControl<QRadioButton>(general, QStringLiteral("OptOverlappedNever"), QStringLiteral("Never"));
    // A button group is exclusive by default, so at most one of the three can be checked. Its
    // parent is the panel, so it goes with it.
    auto *overlappedGroup = new QButtonGroup(general);
    overlappedGroup->addButton(m_optOverlappedAutomatic);
    overlappedGroup->addButton(m_optOverlappedAlways);
    overlappedGroup->addButton(m_optOverlappedNever);
    // The choices under their caption, so that the panel is no wider than its check boxes.
    auto *overlappedRow = new QHBoxLayout;
    overlappedRow->setSpacing(16);
    overlappedRow->addWidget(m_optOverlappedAutomatic);
    overlappedRow->addWidget(m_optOverlappedAlways);
    overlappedRow->addWidget(m_optOverlappedNever);
    overlappedRow->addStretch();
    // A two-wire RS-485 adapter may return every byte sent ahead of the reply. A list
    // rather than buttons: the caption's mnemonic reaches it without changing the choice.
    auto *echoLabel = MakeControl<QLabel>(general, QStringLiteral("LblAdapterEcho"), QStringLiteral("Adapter &echo :"));
    m_cboAdapterEcho = MakeControl<QComboBox>(general, QStringLiteral("CboAdapterEcho"));
    // Each item's text is shown and its mode is kept as item data, not as a list index.
    for (const auto &[mode, text] : AdapterEchoChoices)
        m_cboAdapterEcho->addItem(text, QVariant::fromValue(int(mode)));
    // The label's &e mnemonic moves focus to the list without changing its choice.
    echoLabel->setBuddy(m_cboAdapterEcho);
    auto *echoRow = new QHBoxLayout;
    echoRow->addWidget(m_cboAdapterEcho);
    echoRow->addStretch();
    // Support asks for the last hour of the line: kept in the user's data folder.
    m_optRecordLineLog = MakeControl<QCheckBox>(general, QStringLiteral("OptRecordLineLog"),
                                                QStringLiteral("Record the line log always (for support)"));
    // A network port's replies come later than a serial line's: every reply time-out
    // there waits this much longer. A spin box takes no value out of range.
    auto *allowanceLabel = MakeControl<QLabel>(general, QStringLiteral("LblNetworkAllowance"),
                                               QStringLiteral("Network reply allowance :"));
    m_spinNetworkAllowance = MakeControl<QSpinBox>(general, QStringLiteral("SpinNetworkAllowance"));
    // The upper bound comes from MaxNetworkAllowanceMs. The arrows step by 10 ms, and the suffix
    // is only shown, not part of the value.
    m_spinNetworkAllowance->setRange(0, MaxNetworkAllowanceMs);
    m_spinNetworkAllowance->setSingleStep(10);
    m_spinNetworkAllowance->setSuffix(QStringLiteral(" ms"));
    allowanceLabel->setBuddy(m_spinNetworkAllowance);
    auto *allowanceRow = new QHBoxLayout;
    allowanceRow->addWidget(allowanceLabel);
    allowanceRow->addStretch();
    allowanceRow->addWidget(m_spinNetworkAllowance);
    auto *generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(m_optSaveConfig);
    generalLayout->addWidget(m_optLogoBackground);
    generalLayout->addWidget(m_optDriveBackground);
    generalLayout->addWidget(overlappedLabel);
    generalLayout->addLayout(overlappedRow);
    generalLayout->addWidget(echoLabel);
    generalLayout->addLayout(echoRow);
    generalLayout->addWidget(m_optRecordLineLog);
    generalLayout->addLayout(allowanceRow);

    // Parameter files options
    auto *files = MakePanel(QStringLiteral("Parameter files options :"), QStringLiteral("FrameParameterFiles"), this);
    auto *extensionLabel = MakeControl<QLabel>(files, QStringLiteral("LblParameterFileExtension"),
                                               QStringLiteral("Default extension for parameter files :"));
    m_txtExtension = MakeControl<QLineEdit>(files, QStringLiteral("TxtParameterFileExtension"));
    // The line edit accepts at most four characters. The text is normalised only on Enter, by
    // TxtParameterFileExtension_Enter.
    m_txtExtension->setMaxLength(4);
    m_txtExtension->setFixedWidth(64);
    extensionLabel->setBuddy(m_txtExtension);
    auto *filesLayout = new QHBoxLayout(files);
    filesLayout->addWidget(extensionLabel);
    filesLayout->addStretch();
    filesLayout->addWidget(m_txtExtension);

    // Scope options
    auto *scope = MakePanel(QStringLiteral("Scope options :"), QStringLiteral("FrameScope"), this);
    auto *widthLabel = MakeControl<QLabel>(scope, QStringLiteral("LblScopeWidth"), QStringLiteral("Display trace width :"));
    m_optWidthNormal = MakeControl<QRadioButton>(scope, QStringLiteral("OptScopeWidthNormal"), QStringLiteral("Normal"));
    m_optWidthThick = MakeControl<QRadioButton>(scope, QStringLiteral("OptScopeWidthThick"), QStringLiteral("Thick"));
    auto *listLabel = MakeControl<QLabel>(scope, QStringLiteral("LblScopeParamList"), QStringLiteral("Parameter List :"));
    m_optListLimited = MakeControl<QRadioButton>(scope, QStringLiteral("OptScopeParamListLimited"), QStringLiteral("Limited"));
    m_optListFull = MakeControl<QRadioButton>(scope, QStringLiteral("OptScopeParamListFull"), QStringLiteral("Full"));
    auto *widthGroup = new QButtonGroup(scope);
    widthGroup->addButton(m_optWidthNormal);
    widthGroup->addButton(m_optWidthThick);
    auto *listGroup = new QButtonGroup(scope);
    listGroup->addButton(m_optListLimited);
    listGroup->addButton(m_optListFull);
    auto *scopeLayout = new QGridLayout(scope);
    scopeLayout->setHorizontalSpacing(16);
    scopeLayout->addWidget(widthLabel, 0, 0);
    scopeLayout->addWidget(m_optWidthNormal, 0, 1);
    scopeLayout->addWidget(m_optWidthThick, 0, 2);
    scopeLayout->addWidget(listLabel, 1, 0);
    scopeLayout->addWidget(m_optListLimited, 1, 1);
    scopeLayout->addWidget(m_optListFull, 1, 2);
    scopeLayout->setColumnStretch(0, 1);

    // Drive parameters utility options
    auto *utility = MakePanel(QStringLiteral("Drive parameters utility options :"), QStringLiteral("FramePramUtil"), this);
    auto *rowsLabel = MakeControl<QLabel>(utility, QStringLiteral("LblPramUtil_ParamListMax"),
                                          QStringLiteral("Number of listed parameters (1..16) :"));
    m_txtRows = MakeControl<QLineEdit>(utility, QStringLiteral("TxtPramUtil_ParamListMax"));
    // Two characters are enough for 16. The text goes on unchanged as rowCountText when the window
    // closes.
    m_txtRows->setMaxLength(2);
    m_txtRows->setFixedWidth(64);
    rowsLabel->setBuddy(m_txtRows);
    // The editor always lists every parameter: these two stay hidden on "Full".
    m_optEditorLimited = MakeControl<QRadioButton>(utility, QStringLiteral("OptPramUtil_ListLimited"), QStringLiteral("Limited"));
    m_optEditorFull = MakeControl<QRadioButton>(utility, QStringLiteral("OptPramUtil_ListFull"), QStringLiteral("Full"));
    // These options are hidden and not in any layout. Form_Load checks Full, and Close passes it
    // on as editorListFull.
    m_optEditorLimited->hide();
    m_optEditorFull->hide();
    auto *editorGroup = new QButtonGroup(utility);
    editorGroup->addButton(m_optEditorLimited);
    editorGroup->addButton(m_optEditorFull);
    auto *utilityLayout = new QHBoxLayout(utility);
    utilityLayout->addWidget(rowsLabel);
    utilityLayout->addStretch();
    utilityLayout->addWidget(m_txtRows);

    // The names the commissioning report is signed with.
    auto *report = MakePanel(QStringLiteral("Commissioning report :"), QStringLiteral("FrameReport"), this);
    m_txtEngineer = MakeControl<QLineEdit>(report, QStringLiteral("TxtReportEngineer"));
    m_txtCompany = MakeControl<QLineEdit>(report, QStringLiteral("TxtReportCompany"));
    // The signer's names are read from the settings file and shown as they were last stored.
    const ReportRequest signer = Report::RememberedRequest(m_shell.state().settingsFilePath);
    m_txtEngineer->setText(signer.engineer);
    m_txtCompany->setText(signer.company);
    auto *engineerLabel = MakeControl<QLabel>(report, QStringLiteral("LblReportEngineer"), QStringLiteral("Engineer's name :"));
    auto *companyLabel = MakeControl<QLabel>(report, QStringLiteral("LblReportCompany"), QStringLiteral("Company :"));
    engineerLabel->setBuddy(m_txtEngineer);
    companyLabel->setBuddy(m_txtCompany);
    auto *reportLayout = new QGridLayout(report);
    reportLayout->addWidget(engineerLabel, 0, 0);
    reportLayout->addWidget(m_txtEngineer, 0, 1);
    reportLayout->addWidget(companyLabel, 1, 0);
    reportLayout->addWidget(m_txtCompany, 1, 1);

    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("ButtonClose"));
    close->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(close, &QPushButton::clicked, this, &PREFEREN::ButtonClose_Click);
    connect(cancel, &QPushButton::clicked, this, &PREFEREN::ButtonCancel_Click);
    // With this context, Escape only works while the focus is inside this window or one of its
    // children, and it cancels like the button.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &PREFEREN::ButtonCancel_Click);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addWidget(general);
    layout->addWidget(files);
    layout->addWidget(scope);
    layout->addWidget(utility);
    layout->addWidget(report);
    layout->addLayout(buttons);
    // The window takes the layout's size hint as its fixed size, so it grows and shrinks with its
    // contents and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(420);

    // These three boxes get the select-on-focus behaviour from eventFilter.
    for (QLineEdit *box : {m_txtExtension, m_txtRows})
        box->installEventFilter(this);
    m_spinNetworkAllowance->installEventFilter(this);
    // Enter in the extension box normalises the text, and Enter in the rows box selects it again.
    // Neither one closes the window.
    connect(m_txtExtension, &QLineEdit::returnPressed, this, &PREFEREN::TxtParameterFileExtension_Enter);
    connect(m_txtRows, &QLineEdit::returnPressed, m_txtRows, &QLineEdit::selectAll);

    // Called last, once every control it sets exists.
    Form_Load();
}

void PREFEREN::Form_Load()
{
    // The check boxes and text boxes come from PreferenValues. The overlapped reads, allowance and
    // echo options come straight from the session state.
    const PreferenValues values = PreferenValuesFrom(m_shell.state().settings);
    m_optSaveConfig->setChecked(values.saveWindowsWhenQuit);
    m_optLogoBackground->setChecked(values.logoOnBackground);
    m_optDriveBackground->setChecked(values.driveOnBackground);
    switch (m_shell.state().session.OverlappedReads) {
    case OverlappedReadMode::Automatic:
        m_optOverlappedAutomatic->setChecked(true);
        break;
    case OverlappedReadMode::Always:
        m_optOverlappedAlways->setChecked(true);
        break;
    case OverlappedReadMode::Never:
        m_optOverlappedNever->setChecked(true);
        break;
    }
    (values.traceThick ? m_optWidthThick : m_optWidthNormal)->setChecked(true);
    (values.scopeListFull ? m_optListFull : m_optListLimited)->setChecked(true);
    m_txtRows->setText(values.rowCountText);
    m_optEditorFull->setChecked(true);
    m_txtExtension->setText(values.extensionText);
    m_optRecordLineLog->setChecked(values.recordLineLog);
    m_spinNetworkAllowance->setValue(m_shell.state().session.NetworkAllowanceMs);
    // If the session's mode has no matching item, findData returns -1 and the list shows no
    // choice.
    m_cboAdapterEcho->setCurrentIndex(m_cboAdapterEcho->findData(int(m_shell.state().session.LineEcho)));
}

bool PREFEREN::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (auto *box = qobject_cast<QLineEdit *>(watched)) {
            // After the click that gave the focus has placed the cursor.
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
        } else if (auto *spin = qobject_cast<QSpinBox *>(watched)) {
            QTimer::singleShot(0, spin, &QSpinBox::selectAll);
        }
    }
    // The filter never consumes an event. Focus still reaches the box normally.
    return ChildWindow::eventFilter(watched, event);
}

void PREFEREN::TxtParameterFileExtension_Enter()
{
    // The text is replaced with PreferenExtensionOnEnter's result and selected, so the next
    // keystroke replaces it.
    m_txtExtension->setText(PreferenExtensionOnEnter(m_txtExtension->text()));
    m_txtExtension->selectAll();
}

void PREFEREN::ButtonClose_Click()
{
    PreferenValues values;
    values.saveWindowsWhenQuit = m_optSaveConfig->isChecked();
    values.logoOnBackground = m_optLogoBackground->isChecked();
    values.driveOnBackground = m_optDriveBackground->isChecked();
    // Within the exclusive pair, not Normal means Thick.
    values.traceThick = !m_optWidthNormal->isChecked();
    values.scopeListFull = m_optListFull->isChecked();
    values.rowCountText = m_txtRows->text();
    values.editorListFull = m_optEditorFull->isChecked();
    values.extensionText = m_txtExtension->text();
    values.recordLineLog = m_optRecordLineLog->isChecked();
    // Automatic is chosen whenever neither Always nor Never is checked.
    m_shell.state().session.OverlappedReads = m_optOverlappedAlways->isChecked() ? OverlappedReadMode::Always
                                              : m_optOverlappedNever->isChecked() ? OverlappedReadMode::Never
                                                                                  : OverlappedReadMode::Automatic;
    // Text typed but not yet committed, such as "250" with no Enter, is taken into value() before
    // it is read.
    m_spinNetworkAllowance->interpretText();
    m_shell.state().session.NetworkAllowanceMs = m_spinNetworkAllowance->value();
    m_shell.state().session.LineEcho = LineEchoMode(m_cboAdapterEcho->currentData().toInt());
    ReportRequest signer = Report::RememberedRequest(m_shell.state().settingsFilePath);
    // The names are compared and stored after trimming, so spaces alone do not cause a write. The
    // settings file is written only when a name really changed.
    if (signer.engineer != m_txtEngineer->text().trimmed() || signer.company != m_txtCompany->text().trimmed()) {
        signer.engineer = m_txtEngineer->text().trimmed();
        signer.company = m_txtCompany->text().trimmed();
        Report::RememberRequest(m_shell.state().settingsFilePath, signer);
    }
    // The background shows or hides its pictures at once.
    if (ApplyPreferenValues(m_shell.state().settings, values))
        emit backgroundPicturesChanged();
    QString error;
    // This runs after the settings are written, so it works from the new line-log choice. A
    // failure shows a warning, but the window still closes with everything else stored.
    if (!FollowLineLogSetting(m_shell.state(), m_shell.link(), &error))
        m_shell.person().showMessage(QStringLiteral("The line log cannot be recorded:\n") + error, QStringLiteral("Warning"),
                                     PersonService::Icon::Exclamation);
    closeWindow();
}

void PREFEREN::ButtonCancel_Click()
{
    // Nothing is written, because the controls are read only in ButtonClose_Click.
    closeWindow();
}
