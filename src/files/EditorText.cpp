/*
 * Converts between a parameter file's bytes and the editor's text, words the message for a failed
 * write, and splits and places text for printing. Reading turns every CR LF or lone CR into \n and
 * drops the line ends at the end. Writing turns each \n into CR LF and adds one more, so
 * "a\r\nb\r\n" reads as "a\nb" and writes back the same.
 */
#include "files/EditorText.h"

#include "app/AppSettings.h"

#include <QDir>
#include <QFileInfo>

QString EditorText::FromFileBytes(const QByteArray &bytes)
{
    QString text = Profile::FromCodePage(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A lone CR is a line break in the edit box too: keep the two texts comparable.
    text.replace(u'\r', u'\n');
    // Only the trailing \n are cut, after the CR conversions, so blank lines inside the text stay.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u'\n')
        --end;
    text.truncate(end);
    return text;
}

QByteArray EditorText::ToFileBytes(const QString &text)
{
    QString out = text;
    out.replace(u'\n', QStringLiteral("\r\n"));
    out += QStringLiteral("\r\n");
    return Profile::ToCodePage(out);
}

QString EditorText::WriteFailureText(const QString &path, const QString &platformText)
{
    // Qt often says only "Unknown error": name the plain causes.
    const QFileInfo info(path);
    QString reason = platformText;
    // The checks run in order: a folder at the path, then a missing parent folder, and only then
    // the platform's text, which is replaced when it is empty or "Unknown error".
    if (info.isDir())
        reason = QStringLiteral("a folder has that name");
    else if (!info.absoluteDir().exists())
        reason = QStringLiteral("the folder does not exist");
    else if (reason.isEmpty() || reason == QLatin1String("Unknown error"))
        reason = QStringLiteral("the file cannot be written");
    return QStringLiteral("Cannot write ") + QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason;
}

QStringList EditorText::PrintedLines(const QString &text)
{
    // What remains is counted as the file holds it: each line end is two characters.
    const auto remaining = [&text](qsizetype from) {
        const QStringView rest = QStringView(text).mid(from);
        return rest.size() + rest.count(u'\n');
    };
    QStringList lines;
    qsizetype pos = 0;
    // The loop runs at least once, so an empty text gives one empty line. With "abc\nxyz", "abc"
    // is taken, then 3 characters remain, which is not more than 9, so "xyz" is left out.
    do {
        const qsizetype end = text.indexOf(u'\n', pos);
        if (end < 0) {
            lines << text.mid(pos);
            pos = text.size();
        } else {
            lines << text.mid(pos, end - pos);
            pos = end + 1;
        }
    } while (remaining(pos) > ShortestLastText);
    return lines;
}

QVector<EditorText::PrintedLine> EditorText::LayoutPages(const QStringList &lines, int lineHeight)
{
    QVector<PrintedLine> placed;
    placed.reserve(lines.size());
    int page = 1;
    int y = TextTop;
    for (const QString &line : lines) {
        // The gap is added before the page test, and a new page starts at TextTop without it. With
        // lineHeight 240 the first line sits at 960 and each following one 300 lower.
        y += LineGap;
        if (y > PageBottom) {
            ++page;
            y = TextTop;
        }
        placed.append({page, y, line});
        y += lineHeight;
    }
    return placed;
}

QString EditorText::PageHeader(const QString &fileTitle, int page)
{
    return fileTitle + QStringLiteral(" - Page ") + u' ' + QString::number(page) + u' ' + u'/'
        + QString::number(StatedPageTotal);
}
