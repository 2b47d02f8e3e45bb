#pragma once

#include "core/PersonService.h"

#include <QString>
#include <cstdio>

// The person-facing service of the command line: messages go to standard error as
// "Title: text" lines, questions are answered from the command's flags, the input
// box from a given text, the file dialogs from the path named on the command line.
// Nobody sits at the keyboard: nothing here ever waits.
class ConsolePersonService : public PersonService
{
public:
    explicit ConsolePersonService(std::FILE *err = stderr) : m_err(err) {}

    // --yes: questions are answered Yes (or Ok); otherwise No (or Cancel).
    void setAssumeYes(bool yes) { m_assumeYes = yes; }
    // The answer of the input box (for example the notes of a saved file); none: cancelled.
    void setInputAnswer(const QString &text) { m_input = text; m_hasInput = true; }
    // The answer of the next file dialog.
    void setFileAnswer(const QString &path) { m_file = path; }

    Answer showMessage(const QString &text, const QString &title, Icon icon, Buttons buttons) override;
    bool inputBox(const QString &prompt, const QString &title, QString &value) override;
    QString openFileName(const FileDialogRequest &request) override;
    QString saveFileName(const FileDialogRequest &request) override;
    bool printerSetup(QPrinter &printer) override;
    bool isCtrlDown() const override { return false; }
    bool isShiftDown() const override { return false; }

    // One line on standard error, prefixed with the program's name.
    void note(const QString &text);

private:
    std::FILE *m_err;
    bool m_assumeYes = false;
    bool m_hasInput = false;
    QString m_input;
    QString m_file;
};
