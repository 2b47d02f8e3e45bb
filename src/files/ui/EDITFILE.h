#pragma once

#include "core/PersonService.h"
#include "kit/ui/ChildWindow.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

// "Edit file parameters": a plain text editor for parameter files and other small
// text files (open, save, save as, print). The motor setup also opens it, with
// FeedbackInfoMode set, to show a feedback information report instead of a file.
// The text is never interpreted: what the person types is saved as it stands.
class EDITFILE : public ChildWindow
{
    Q_OBJECT
public:
    // Asks for a file at once, unless FeedbackInfoMode is set.
    explicit EDITFILE(Shell &shell, const WindowRow &windowRow, QWidget *parent = nullptr);

    // Full name of the open file (the window's tag) and its title (the Save button's
    // tag); both empty while no file is open.
    QString fileName() const { return m_fileName; }
    QString fileTitle() const { return m_fileTitle; }
    // The text differs from the text as loaded.
    bool isModified() const { return m_modified; }
    // The box's text, lines separated by "\n".
    QString text() const;

    // For the feedback information report: replace the text, or add to its end.
    // Line ends may be CR LF or LF.
    void setReportText(const QString &text);
    void appendReportText(const QString &text);

    void ButtonOpen_Click();
    void ButtonSave_Click();
    void ButtonSaveAs_Click();
    void ButtonPrint_Click();
    void ButtonClose_Click();
    void TxtFileContents_Change();

    QSize sizeHint() const override;

protected:
    std::optional<int> defaultTopTwips() const override { return 0; }
    bool Form_QueryUnload(CloseReason reason) override;
    void Form_Unload() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Writes the text to the open file; reportFailure: tell the person when it fails.
    bool save(bool reportFailure);
    PersonService::Answer askToSave(PersonService::Buttons buttons);
    void setBoxText(const QString &text);
    void printText();
    void showPrinterFault(const QString &description);

    QString m_fileName;
    QString m_fileTitle;
    QString m_loadedText;
    bool m_modified = false;
    bool m_closeAnswered = false;

    QPushButton *m_open = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_saveAs = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_close = nullptr;
    QPlainTextEdit *m_box = nullptr;
    QLabel *m_printing = nullptr;
};
