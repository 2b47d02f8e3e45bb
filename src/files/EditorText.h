#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// Text of the parameter file editor: how a file becomes the text that is edited,
// how the text goes back into the file, and how it is laid out on printed pages.
// The edited text separates its lines with "\n"; in the file every line ends with
// CR LF (Windows-1252), so a file opened and saved unchanged stays the same.
namespace EditorText
{
// Page layout, in 1/1440 inch from the top left of the printable area.
constexpr int HeaderLeft = 6900;
constexpr int HeaderTop = 100;
constexpr int TextLeft = 500;
constexpr int TextTop = 900;       // y after a page header
constexpr int LineGap = 60;        // added before each line
constexpr int PageBottom = 15000;  // a line whose y passes it starts a new page
constexpr double FontPoints = 10.0;
// The printed page total: always two, whatever the length of the text.
constexpr int StatedPageTotal = 2;
// A last piece of text this short (counted as in the file) is not printed.
constexpr int ShortestLastText = 9;

// The file's text with its line ends as "\n" and every line end at its end removed.
QString FromFileBytes(const QByteArray &bytes);
// The bytes written for a text: CR LF line ends and one CR LF after the last line.
QByteArray ToFileBytes(const QString &text);

// What the person is told when a text file cannot be written: "Cannot write " + the
// path + ": " + the cause (the platform's text, or a plainer one where it has none).
QString WriteFailureText(const QString &path, const QString &platformText);

// The lines that are printed: one line at a time up to the next line end, as long
// as more than ShortestLastText characters of the file remain after the line taken.
QStringList PrintedLines(const QString &text);

struct PrintedLine
{
    int page = 1; // from 1
    int top = 0;  // y of the line's top, 1/1440 inch
    QString text;
};
// Places each line: LineGap before it, a new page when y passes PageBottom (the first
// line of a following page at TextTop), lineHeight after it.
QVector<PrintedLine> LayoutPages(const QStringList &lines, int lineHeight);
// Header of each page: the file title, " - Page ", the page number with a blank on
// either side, and "/2".
QString PageHeader(const QString &fileTitle, int page);
}
