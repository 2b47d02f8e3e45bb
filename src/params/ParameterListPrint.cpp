/*
 * Builds the printed parameter list as positioned texts. Fixed-pitch lines are padded with blanks
 * to the character columns of ParameterListLayout, and LayOutParameterList stacks them down the
 * page in 1/1440-inch steps. The first page carries the page line, date line, drive line and
 * column titles; each later page repeats only the page line and titles. Parameters 0..95 are read
 * one by one through the caller's reader as their lines are placed, so a failed read prints the
 * name alone.
 */
#include "params/ParameterListPrint.h"

#include "params/ParameterCatalogue.h"
#include "params/ValueFormat.h"

namespace
{
// Blanks up to the column; a text already past it gets one blank so columns never run together.
void FillTo(QString &line, int column)
{
    // "Date:     " plus an 8-character date is 18 characters, so 22 blanks bring "Time:" to column
    // 40.
    if (line.size() < column)
        line += QString(column - line.size(), QLatin1Char(' '));
    else if (line.size() > column)
        line += QLatin1Char(' ');
}

PrintedText Text(int x, int y, int points, bool bold, const QString &text)
{
    return PrintedText{x, y, points, bold, text};
}
}

QString PageLineText(int page)
{
    // The list always fills two pages on the printers it was made for; the total stays 2.
    return QStringLiteral("            Page ") + QString::number(page) + QStringLiteral("/2");
}

QString DateLineText(const QString &date, const QString &time)
{
    QString line = QStringLiteral("Date:     ") + date;
    FillTo(line, 40);
    return line + QStringLiteral("Time:     ") + time;
}

QString DriveLineText(const QString &driveTypeCaption, int serialNumber, int firmwareVersion)
{
    QString line = QStringLiteral("Drive:    ") + LastWord(driveTypeCaption) + QStringLiteral("            S/N: ")
        + QString::number(serialNumber);
    FillTo(line, 40);
    return line + QStringLiteral("Firmware: ") + QString::number(firmwareVersion);
}

QString ColumnTitlesText()
{
    using namespace ParameterListLayout;
    QString line = QStringLiteral("Parameter name :");
    FillTo(line, NameColumn);
    line += QStringLiteral("Decimal");
    FillTo(line, HexColumn);
    line += QStringLiteral("Hexa");
    FillTo(line, MeaningColumn);
    return line + QStringLiteral("Meaning");
}

QString ParameterLineText(const ParameterCatalogue &catalogue, int parameter, std::optional<int> raw)
{
    using namespace ParameterListLayout;
    QString line = catalogue.name(parameter);
    // A blank name prints the parameter's number instead.
    if (line.trimmed().isEmpty())
        line = QString::number(parameter);
    if (!raw)
        return line;
    // A minus sign stands one column to the left, so the digits line up with positive values.
    const int sign = *raw < 0 ? 1 : 0;
    FillTo(line, NameColumn - sign);
    line += QString::number(*raw);
    FillTo(line, HexColumn);
    line += ToHex4(*raw) + QLatin1Char('H');
    FillTo(line, MeaningColumn - sign);
    return line + FormatParameterValue(catalogue, *raw, parameter).trimmed();
}

QVector<PrintedPage> LayOutParameterList(const ParameterListHeader &header, const PrintLineHeights &heights,
                                         const ParameterCatalogue &catalogue, const ParameterReader &read)
{
    using namespace ParameterListLayout;
    QVector<PrintedPage> pages(1);
    PrintedPage *page = &pages.last();
    page->texts << Text(PageLineX, PageLineY, HeaderPoints, true, PageLineText(1));
    int y = HeaderY;
    page->texts << Text(Left, y, HeaderPoints, true, DateLineText(header.date, header.time));
    y += heights.header + AfterDateLine;
    page->texts << Text(Left, y, HeaderPoints, true,
                        DriveLineText(header.driveType, header.serialNumber, header.firmwareVersion));
    y += heights.header + AfterDriveLine;
    page->texts << Text(Left, y, TablePoints, true, ColumnTitlesText());
    y += heights.titles + AfterTitlesFirstPage;

    for (int n = 0; n <= LastParameter; ++n) {
        y += BeforeParameterLine;
        // y is advanced before the bottom test, so a line whose top would fall below 15000 opens a
        // new page.
        if (y > PageBottom) {
            pages.append(PrintedPage{});
            // page is taken again after the append, because appending may move the vector's
            // storage and leave the old pointer dangling.
            page = &pages.last();
            page->texts << Text(PageLineX, PageLineY, HeaderPoints, true, PageLineText(int(pages.size())));
            y = HeaderY;
            page->texts << Text(Left, y, TablePoints, true, ColumnTitlesText());
            y += heights.titles + AfterTitlesLaterPages;
        }
        // read(n) runs here, so the parameters are read in printed order as each line is laid out.
        page->texts << Text(Left, y, TablePoints, false, ParameterLineText(catalogue, n, read(n)));
        y += heights.values;
    }
    return pages;
}
