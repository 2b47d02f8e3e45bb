/*
 * Answers the shared person-facing interface without asking anybody: each message becomes one
 * "vantorctl:" line on the chosen stream, and questions, the input box and the file dialogs get
 * the answers set beforehand. The printer dialog is always refused, and no modifier key is ever
 * reported down.
 */
#include "cli/ConsolePersonService.h"

namespace
{
// A message box's text on one line: its line breaks become " / ".
QString OneLine(QString text)
{
    text = text.trimmed();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // "  Warning\r\n\r\nCheck it " becomes "Warning / Check it": trimming drops the outer blanks,
    // CRLF turns into LF, and SkipEmptyParts drops the blank line between.
    return text.split(u'\n', Qt::SkipEmptyParts).join(QStringLiteral(" / "));
}
}

void ConsolePersonService::note(const QString &text)
{
    std::fprintf(m_err, "vantorctl: %s\n", qPrintable(text));
    std::fflush(m_err);
}

PersonService::Answer ConsolePersonService::showMessage(const QString &text, const QString &title, Icon,
                                                        Buttons buttons)
{
    Answer answer = Answer::Ok;
    QString shown;
    // An Ok-only box always answers Ok and shows no answer. YesNoCancel never answers Cancel:
    // without --yes it is No.
    switch (buttons) {
    case Buttons::Ok:
        answer = Answer::Ok;
        break;
    case Buttons::OkCancel:
        answer = m_assumeYes ? Answer::Ok : Answer::Cancel;
        shown = m_assumeYes ? QStringLiteral("Ok (--yes)") : QStringLiteral("Cancel (no --yes)");
        break;
    case Buttons::YesNo:
    case Buttons::YesNoCancel:
        answer = m_assumeYes ? Answer::Yes : Answer::No;
        shown = m_assumeYes ? QStringLiteral("Yes (--yes)") : QStringLiteral("No (no --yes)");
        break;
    }
    // An untitled message prints only its text. A question then appends the answer it got, e.g.
    // "Download: Go on? -> No (no --yes)".
    QString line = title.trimmed().isEmpty() ? OneLine(text) : title.trimmed() + QStringLiteral(": ") + OneLine(text);
    if (!shown.isEmpty())
        line += QStringLiteral(" -> ") + shown;
    note(line);
    return answer;
}

bool ConsolePersonService::inputBox(const QString &, const QString &, QString &value)
{
    // With no answer set the box counts as cancelled. Both file dialogs below return one path,
    // empty until setFileAnswer is called.
    if (!m_hasInput)
        return false;
    value = m_input;
    return true;
}

QString ConsolePersonService::openFileName(const FileDialogRequest &)
{
    return m_file;
}

QString ConsolePersonService::saveFileName(const FileDialogRequest &)
{
    return m_file;
}

bool ConsolePersonService::printerSetup(QPrinter &)
{
    return false;
}
