/*
 * Prints the parameter list in units of 1/1440 inch on any printer. PrintFont sizes fonts in
 * pixels, and once UseTwips scales the painter, each of those pixels is one unit.
 * MeasureLineHeights measures the same fonts, so the line heights the page model uses match what
 * PaintPages draws. BeginPrinting must succeed before PaintPages is called, and PrinterFaultText
 * gives the message when it fails.
 */
#include "kit/ui/ParameterListPainter.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace
{
constexpr double TwipsPerInch = 1440.0;
constexpr int TwipsPerPoint = 20;

// Paints in 1/1440 inch, whatever the printer's resolution: positions and font
// sizes stay exact, so the character columns line up on every printer.
void UseTwips(QPainter &painter)
{
    const QPaintDevice *device = painter.device();
    // A 600 dpi printer is scaled by 600/1440, about 0.42, so text at x = 1440 lands one inch from
    // the left.
    painter.scale(device->logicalDpiX() / TwipsPerInch, device->logicalDpiY() / TwipsPerInch);
}
}

namespace ParameterListPainter
{
QFont PrintFont(int points, bool bold)
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // A point is 20 units, so a 10 point font gets a pixel size of 200 units, which is 10/72 inch.
    font.setPixelSize(points * TwipsPerPoint); // one pixel is one unit of 1/1440 inch
    font.setBold(bold);
    return font;
}

PrintLineHeights MeasureLineHeights()
{
    const auto height = [](int points, bool bold) {
        // The font is sized in units, so its height is in units too, rounded to the nearest whole
        // one.
        return int(QFontMetricsF(PrintFont(points, bold)).height() + 0.5);
    };
    PrintLineHeights heights;
    heights.header = height(ParameterListLayout::HeaderPoints, true);
    heights.titles = height(ParameterListLayout::TablePoints, true);
    heights.values = height(ParameterListLayout::TablePoints, false);
    return heights;
}

void PaintPages(QPainter &painter, QPrinter &printer, const QVector<PrintedPage> &pages)
{
    // save and restore keep the twips scale from carrying over to later use of the painter.
    painter.save();
    UseTwips(painter);
    for (qsizetype p = 0; p < pages.size(); ++p) {
        if (p > 0)
            printer.newPage();
        for (const PrintedText &text : pages[p].texts) {
            const QFont font = PrintFont(text.points, text.bold);
            painter.setFont(font);
            // Positions name the top of the text; QPainter draws on the baseline.
            painter.drawText(QPointF(text.x, text.y + QFontMetricsF(font).ascent()), text.text);
        }
    }
    painter.restore();
}

bool BeginPrinting(QPainter &painter, QPrinter &printer)
{
    // PDF output needs only a file name. A printer with a name must be installed under that name,
    // and one without a name needs a default printer.
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        if (printer.outputFileName().isEmpty())
            return false;
    } else if (printer.printerName().isEmpty() ? QPrinterInfo::defaultPrinter().isNull()
                                               : QPrinterInfo::printerInfo(printer.printerName()).isNull()) {
        return false;
    }
    return painter.begin(&printer);
}

QString PrinterFaultText(const QPrinter &printer)
{
    // The checks follow the order BeginPrinting uses: a file name first, then a missing default
    // printer, then a named printer.
    if (!printer.outputFileName().isEmpty())
        return QStringLiteral("Printer error: the file %1 cannot be written.")
            .arg(QDir::toNativeSeparators(printer.outputFileName()));
    if (printer.printerName().isEmpty() && QPrinterInfo::defaultPrinter().isNull())
        return QStringLiteral("Printer error: no printer is installed.");
    return QStringLiteral("Printer error: the printer %1 does not answer.").arg(printer.printerName());
}
}
