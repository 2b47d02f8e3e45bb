/*
 * The Serial link window offers numbered COM options, an Other option with a free text box and a
 * drop-down of the machine's ports, and a Network option with a URL box. Form_Load checks the
 * option that matches the session's port name. Close turns the checked option into a PortChoice
 * and applies it to the session, restoring the previous choice when PortRefusal objects. It then
 * reopens the link, writes the choice to the settings file's SERIAL LINK section and reconnects
 * the drive. Cancel and Escape close the window without touching the session.
 */
#include "connection/ui/Config.h"

#include "app/AppState.h"
#include "connection/ConfigPort.h"
#include "connection/PortProblem.h"
#include "link/NetworkTransport.h"
#include "core/PersonService.h"
#include "kit/ui/Shell.h"
#include "link/DriveLink.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace
{
const QString SerialLinkSection = QStringLiteral("SERIAL LINK");
// The Other box is reset to this text whenever a numbered option is used.
const QString UnknownPortText = QStringLiteral("COM?");

// Asks for the ports again each time the list drops down: adapters come and go
// while the window is open.
class PortListBox : public QComboBox
{
public:
    PortListBox(std::function<void()> refresh, QWidget *parent) : QComboBox(parent), m_refresh(std::move(refresh)) {}
    void showPopup() override
    {
        // The refresh runs before the popup opens, so the popup shows the ports as they are at
        // that moment.
        m_refresh();
        // An empty list opens no popup. The placeholder set by listSystemPorts explains why.
        if (count() > 0)
            QComboBox::showPopup();
    }

private:
    std::function<void()> m_refresh;
};
}

Config::Config(Shell &shell, const WindowRow &windowRow, QWidget *parent, PortLister ports)
    : ChildWindow(shell, windowRow, parent), m_ports(std::move(ports))
{
    setObjectName(QStringLiteral("Config"));
    setWindowTitle(QStringLiteral("Serial link"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *panel = new QGroupBox(QStringLiteral("Serial port :"), this);
    panel->setObjectName(QStringLiteral("FrameSerialPort"));
    QFont bold = panel->font();
    bold.setBold(true);
    panel->setFont(bold);
    QFont plain = bold;
    plain.setBold(false);

    auto *grid = new QGridLayout(panel);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(6);
    for (int n = 1; n <= ConfigPortOptions; ++n) {
        auto *option = new QRadioButton(QStringLiteral("COM%1").arg(n), panel);
        option->setObjectName(QStringLiteral("OptSerialPort%1").arg(n));
        option->setFont(plain);
        // Four options per column. For example, n = 5 goes to row 0, column 1. Other and Network
        // sit below, in rows 4 and 6.
        grid->addWidget(option, (n - 1) % 4, (n - 1) / 4);
        m_options[n - 1] = option;
    }
    m_optOther = new QRadioButton(QStringLiteral("Other"), panel);
    m_optOther->setObjectName(QStringLiteral("OptSerialPortOther"));
    m_optOther->setFont(plain);
    m_txtComOther = new QLineEdit(UnknownPortText, panel);
    m_txtComOther->setObjectName(QStringLiteral("txtComOther"));
    m_txtComOther->setFont(plain);
    m_txtComOther->setMinimumWidth(150);
    m_txtComOther->setToolTip(QStringLiteral("A port name such as COM12, or a device such as /dev/ttyUSB0"));
    grid->addWidget(m_optOther, 4, 0);
    grid->addWidget(m_txtComOther, 4, 1, 1, 2);
    // Typing a port name means choosing "Other".
    connect(m_txtComOther, &QLineEdit::textEdited, m_optOther, [this] { m_optOther->setChecked(true); });
    m_cboSystemPorts = new PortListBox([this] { listSystemPorts(); }, panel);
    m_cboSystemPorts->setObjectName(QStringLiteral("CboSystemPorts"));
    m_cboSystemPorts->setFont(plain);
    m_cboSystemPorts->setMinimumWidth(150);
    m_cboSystemPorts->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_cboSystemPorts->setToolTip(QStringLiteral("The serial ports of this machine: choosing one puts its device above"));
    grid->addWidget(m_cboSystemPorts, 5, 1, 1, 2);
    // activated fires only for the user's choice, not for listSystemPorts changing the current
    // index.
    connect(m_cboSystemPorts, &QComboBox::activated, this, &Config::SystemPortChosen);
    m_optNetwork = new QRadioButton(QStringLiteral("Network"), panel);
    m_optNetwork->setObjectName(QStringLiteral("OptSerialPortNetwork"));
    m_optNetwork->setFont(plain);
    m_txtNetwork = new QLineEdit(panel);
    m_txtNetwork->setObjectName(QStringLiteral("txtNetwork"));
    m_txtNetwork->setFont(plain);
    m_txtNetwork->setMinimumWidth(150);
    m_txtNetwork->setPlaceholderText(QStringLiteral("tcp://HOST:PORT"));
    m_txtNetwork->setToolTip(QStringLiteral("A serial port on the network: tcp://HOST:PORT (raw) or rfc2217://HOST:PORT (Telnet)"));
    grid->addWidget(m_optNetwork, 6, 0);
    grid->addWidget(m_txtNetwork, 6, 1, 1, 2);
    connect(m_txtNetwork, &QLineEdit::textEdited, m_optNetwork, [this] { m_optNetwork->setChecked(true); });

    auto *close = new QPushButton(QStringLiteral("Clos&e"), this);
    close->setObjectName(QStringLiteral("ButtonClose"));
    close->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(close, &QPushButton::clicked, this, &Config::ButtonClose_Click);
    connect(cancel, &QPushButton::clicked, this, &Config::ButtonCancel_Click);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape cancels only while the focus is in this window or one of its children.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &Config::ButtonCancel_Click);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(close);
    buttons->addWidget(cancel);
    buttons->addStretch();

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    layout->addWidget(panel);
    layout->addLayout(buttons);
    // Fixed border: the window keeps the size of its content.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    listSystemPorts();
    Form_Load();
}

void Config::listSystemPorts()
{
    // Keeps the user's pick across refills. If that device is still listed it stays selected;
    // otherwise findData gives −1 and nothing is selected.
    const QString shown = m_cboSystemPorts->currentData().toString();
    // Without a lister, the list is empty and shows "No serial port found".
    const QList<SystemPort> ports = m_ports ? m_ports() : QList<SystemPort>();
    m_cboSystemPorts->clear();
    for (const SystemPort &port : ports)
        m_cboSystemPorts->addItem(SystemPortLabel(port), port.device);
    // Nothing picked until the user picks: the text box holds the choice.
    m_cboSystemPorts->setCurrentIndex(shown.isEmpty() ? -1 : m_cboSystemPorts->findData(shown));
    m_cboSystemPorts->setPlaceholderText(ports.isEmpty() ? QStringLiteral("No serial port found")
                                                         : QStringLiteral("Ports on this machine"));
}

void Config::SystemPortChosen(int index)
{
    // −1 means no entry, and it leaves the text box as it is.
    if (index < 0)
        return;
    // The device path, not the label, goes into the box.
    m_txtComOther->setText(m_cboSystemPorts->itemData(index).toString());
    m_optOther->setChecked(true);
}

void Config::Form_Load()
{
    const DriveSession &session = m_shell.state().session;
    const int option = ConfigOptionForPortName(session.PortName);
    // The network test comes first, so a network name is always shown under Network. A name with
    // no numbered option goes, as it is, to Other.
    if (IsNetworkPortName(session.PortName)) {
        m_optNetwork->setChecked(true);
        m_txtNetwork->setText(session.PortName);
    } else if (option > 0) {
        m_options[option - 1]->setChecked(true);
    } else {
        m_optOther->setChecked(true);
        m_txtComOther->setText(session.PortName);
    }
}

void Config::ButtonClose_Click()
{
    AppState &state = m_shell.state();
    DriveSession &session = state.session;
    DriveLink &link = m_shell.link();
    PersonService &person = m_shell.person();

    const PortChoice previous = CurrentPortChoice(session);

    int option = 0;
    for (int n = 1; n <= ConfigPortOptions; ++n)
        if (m_options[n - 1]->isChecked())
            option = n;
    PortChoice chosen;
    if (option > 0) {
        chosen = PortChoiceForOption(option);
        // Clears any name left in the Other box once a numbered option wins.
        m_txtComOther->setText(UnknownPortText);
    } else if (m_optNetwork->isChecked()) {
        chosen = PortChoiceForNetwork(m_txtNetwork->text(), session.PortNumber);
        // Shown as it is used: trimmed, with its scheme.
        m_txtNetwork->setText(chosen.name);
    } else {
        chosen = PortChoiceForOther(m_txtComOther->text(), session.PortNumber);
    }
    ApplyPortChoice(session, chosen);

    // Closed before any reopen, whether or not the new choice is refused.
    if (link.transport().isOpen())
        link.ClosePort();

    const QString refusal = PortRefusal(chosen);
    // On refusal, the session goes back to its previous choice, so the open below retries the old
    // port.
    if (!refusal.isEmpty()) {
        person.showMessage(refusal, QStringLiteral("Serial port error"), PersonService::Icon::Exclamation);
        // Back to the port the line had.
        (IsNetworkPortName(previous.name) ? m_txtNetwork : m_txtComOther)->setText(previous.name);
        ApplyPortChoice(session, previous);
    }

    // A negative result means the open failed. The message is built from the transport's own
    // record of the failure.
    if (link.OpenSerialPort(session.PortNumber, session.PortSettings) < 0)
        person.showMessage(PortOpenFailureText(session.PortName, link.transport().openFailure()),
                           QStringLiteral("ERROR"), PersonService::Icon::Exclamation);

    // The options are remembered as chosen, even when refused; "Other" as the port kept.
    const QString portValue = QString::number(option > 0 ? option : session.PortNumber);
    bool written = Profile::WriteText(state.settingsFilePath, SerialLinkSection, QStringLiteral("PORT"), portValue);
    // "DEVICE" is only written once a device path has been used, so plain files stay as they were.
    // A network port goes under its own key: "DEVICE" keeps the last device for readers that
    // know only it.
    const bool network = IsNetworkPortName(session.PortDevice);
    // NETWORK holds the network URL. For a device it is written empty only when a value is already
    // stored, so files that never had one gain no key.
    if (written && (network || !Profile::ReadText(state.settingsFilePath, SerialLinkSection, QStringLiteral("NETWORK"),
                                                  QString(), 256).isEmpty())) {
        written = Profile::WriteText(state.settingsFilePath, SerialLinkSection, QStringLiteral("NETWORK"),
                                     network ? session.PortDevice : QString());
    }
    // A network port never overwrites DEVICE. Writing an empty PortDevice clears a stored one.
    if (written && !network && (!session.PortDevice.isEmpty()
                    || Profile::ReadText(state.settingsFilePath, SerialLinkSection, QStringLiteral("DEVICE"),
                                         QString(), 256).size() > 0)) {
        written = Profile::WriteText(state.settingsFilePath, SerialLinkSection, QStringLiteral("DEVICE"),
                                     session.PortDevice);
    }
    // Each write runs only if the previous one succeeded, so one failure stops the rest and shows
    // one message.
    if (!written)
        person.showMessage(QStringLiteral("Error in initialisation file update"), QStringLiteral("ERROR"),
                           PersonService::Icon::Exclamation);

    // Runs even after an open failure or a failed write.
    link.ConnectDrive();
    closeWindow();
}

void Config::ButtonCancel_Click()
{
    closeWindow();
}

