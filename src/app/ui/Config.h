#pragma once

#include "app/ui/ChildWindow.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Serial link": chooses the serial port, opens it at once and remembers it.
class Config : public ChildWindow
{
    Q_OBJECT
public:
    explicit Config(Shell &shell, QWidget *parent = nullptr);

public slots:
    void ButtonClose_Click();
    void ButtonCancel_Click();

private:
    void Form_Load();

    QRadioButton *m_options[8] = {};
    QRadioButton *m_optOther = nullptr;
    QLineEdit *m_txtComOther = nullptr;
};
