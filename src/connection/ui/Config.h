#pragma once

#include "connection/SystemPorts.h"
#include "kit/ui/ChildWindow.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Serial link": chooses the serial port, opens it at once and remembers it.
class Config : public ChildWindow
{
    Q_OBJECT
public:
    explicit Config(Shell &shell, const WindowRow &windowRow, QWidget *parent = nullptr,
                    PortLister ports = SystemPorts);

public slots:
    void ButtonClose_Click();
    void ButtonCancel_Click();

private:
    void Form_Load();
    // Fills the list under "Other" with the ports the machine has now.
    void listSystemPorts();
    void SystemPortChosen(int index);

    QRadioButton *m_options[8] = {};
    QRadioButton *m_optOther = nullptr;
    QLineEdit *m_txtComOther = nullptr;
    QComboBox *m_cboSystemPorts = nullptr;
    QRadioButton *m_optNetwork = nullptr;
    QLineEdit *m_txtNetwork = nullptr;
    PortLister m_ports;
};
