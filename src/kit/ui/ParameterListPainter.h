#pragma once

#include "params/ParameterListPrint.h"

#include <QFont>
#include <QString>

class QPainter;
class QPrinter;

// Printing of the parameter list on a QPrinter: the fixed-pitch font, the line
// heights it gives on that printer, and the pages laid out by the model.
namespace ParameterListPainter
{
// "Courier New" (or the system's metric-compatible substitute) of that many points,
// sized in units of 1/1440 inch.
QFont PrintFont(int points, bool bold);
// Line heights of the list's fonts, in 1/1440 inch.
PrintLineHeights MeasureLineHeights();
// Paints the pages, starting a new sheet before each page after the first.
void PaintPages(QPainter &painter, QPrinter &printer, const QVector<PrintedPage> &pages);
// Begins painting on the printer, or returns false when it cannot print: a PDF
// output without a file name (no printer installed and none chosen), a printer that
// is not installed. Those are caught before QPainter::begin, since a QPrinter whose
// begin failed on them stays marked active for the rest of the run and refuses every
// later set-up and print.
[[nodiscard]] bool BeginPrinting(QPainter &painter, QPrinter &printer);
// Text shown when the printer refuses to print.
QString PrinterFaultText(const QPrinter &printer);
}
