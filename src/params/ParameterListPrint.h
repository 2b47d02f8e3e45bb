#pragma once

#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class ParameterCatalogue;

// The printed list of parameters 0..95: a header that names the drive, then one
// line per parameter. Columns are counted in characters of a fixed-pitch font;
// positions are in 1/1440 inch on the printable page.
namespace ParameterListLayout
{
constexpr int PageLineX = 6900;
constexpr int PageLineY = 100;
constexpr int Left = 500;
constexpr int HeaderY = 900;          // date line, and the column titles of later pages
constexpr int AfterDateLine = 60;
constexpr int AfterDriveLine = 160;
constexpr int AfterTitlesFirstPage = 20;
constexpr int AfterTitlesLaterPages = 80;
constexpr int BeforeParameterLine = 60;
constexpr int PageBottom = 15000;     // a line starting below this goes to the next page
constexpr int HeaderPoints = 12;
constexpr int TablePoints = 10;
constexpr int NameColumn = 36;
constexpr int HexColumn = 49;
constexpr int MeaningColumn = 62;
constexpr int LastParameter = 95;
}

// One text of the printed page, at its top-left corner.
struct PrintedText
{
    int x = 0;
    int y = 0;
    int points = 10;
    bool bold = false;
    QString text;
};

struct PrintedPage
{
    QVector<PrintedText> texts;
};

// Heights of one printed line in each font, in 1/1440 inch (measured on the printer).
struct PrintLineHeights
{
    int header = 276; // 12 point bold
    int titles = 227; // 10 point bold
    int values = 227; // 10 point
};

struct ParameterListHeader
{
    QString date;       // short date form
    QString time;       // short time form
    QString driveType;  // the main window's drive-type caption
    int serialNumber = 0;
    int firmwareVersion = 0;
};

QString PageLineText(int page);
QString DateLineText(const QString &date, const QString &time);
QString DriveLineText(const QString &driveTypeCaption, int serialNumber, int firmwareVersion);
QString ColumnTitlesText();
// A parameter's line: its name, and the three values when it was read.
QString ParameterLineText(const ParameterCatalogue &catalogue, int parameter, std::optional<int> raw);

// Reads parameter n; nothing when the read failed.
using ParameterReader = std::function<std::optional<int>(int)>;

// The pages of the list, reading every parameter as its line is laid out.
QVector<PrintedPage> LayOutParameterList(const ParameterListHeader &header, const PrintLineHeights &heights,
                                         const ParameterCatalogue &catalogue, const ParameterReader &read);
