#pragma once

#include "kit/ui/ChildWindow.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Debug_var": lists a range of words of the drive's internal memory, read one
// address at a time through the register window (parameters 62/63), and saves the
// list to a text file.
class Debug_var : public ChildWindow
{
    Q_OBJECT
public:
    explicit Debug_var(Shell &shell, const WindowRow &windowRow, QWidget *parent = nullptr);

    // The list as shown, lines separated by "\n".
    QString listText() const;

    void ButtonGo_Click();
    void ButtonStop_Click();
    void ButtonSave_Click();
    void ButtonClose_Click();

    QSize sizeHint() const override;

protected:
    void Form_Unload() override;

private:
    void appendLine(const QString &line);

    bool m_stop = false;
    bool m_reading = false;
    QLineEdit *m_start = nullptr;
    QLineEdit *m_end = nullptr;
    QPushButton *m_go = nullptr;
    QPushButton *m_stopButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QPlainTextEdit *m_list = nullptr;
};
