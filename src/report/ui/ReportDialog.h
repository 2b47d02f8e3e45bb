#pragma once

#include "report/ReportContent.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class Shell;

// "Commissioning report": the pictures added during the session (note, order,
// removal), the customer and machine, the reference file, and "&Make", which reads
// the drive and writes the PDF (and on request the HTML file).
// The report only reads the drive: nothing is ever written to it.
class ReportDialog : public QDialog
{
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("Commissioning report");

    ReportDialog(Shell &shell, QWidget *parent = nullptr);

    void ButtonUp_Click();
    void ButtonDown_Click();
    void ButtonRemove_Click();
    void ButtonReference_Click();
    // Returns true when a report was written.
    bool ButtonMake_Click();

private:
    void showPictures(int current);
    void ListPictures_Change();
    void TxtNote_Change();
    ReportRequest request() const;

    Shell &m_shell;
    QListWidget *m_list = nullptr;
    QLineEdit *m_note = nullptr;
    QPushButton *m_up = nullptr;
    QPushButton *m_down = nullptr;
    QPushButton *m_remove = nullptr;
    QLineEdit *m_customer = nullptr;
    QLineEdit *m_machine = nullptr;
    QLineEdit *m_reference = nullptr;
    QCheckBox *m_html = nullptr;
    bool m_showing = false;
};
