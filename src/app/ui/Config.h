#pragma once

#include <QWidget>

class Shell;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Serial link": chooses the serial port, opens it at once and remembers it.
class Config : public QWidget
{
    Q_OBJECT
public:
    explicit Config(Shell &shell, QWidget *parent = nullptr);

public slots:
    void ButtonClose_Click();
    void ButtonCancel_Click();

protected:
    bool event(QEvent *event) override;

private:
    void Form_Load();

    Shell &m_shell;
    QRadioButton *m_options[8] = {};
    QRadioButton *m_optOther = nullptr;
    QLineEdit *m_txtComOther = nullptr;
};
