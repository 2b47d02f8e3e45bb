#pragma once

#include "report/ReportContent.h"

#include <QPageSize>
#include <QString>

class QImage;
class QLocale;

// Writing the report: the PDF through Qt's PDF writer, and the same content as one
// self-contained HTML file. Needs a QGuiApplication (fonts).
namespace ReportOutput
{
// A4, or Letter where the locale's measurement system is the US one.
QPageSize::PageSizeId PageSizeFor(const QLocale &locale);

// A picture as the report keeps it (ReportPicture::png); empty if it cannot be encoded.
QByteArray PictureBytes(const QImage &image);

// False, with the reason in *error, when the file could not be written.
bool WritePdf(const ReportContent &content, const QString &file, QPageSize::PageSizeId size, QString *error = nullptr);
bool WriteHtml(const ReportContent &content, const QString &file, QString *error = nullptr);
}
