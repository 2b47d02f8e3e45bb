#include "report/print/ReportPdf.h"

#include "report/print/ReportPages.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QUrl>

namespace ReportOutput
{
namespace
{
constexpr int Dpi = 300;
constexpr double MarginMm = 15.0;
constexpr double FooterMm = 8.0;

int MmToDots(double mm)
{
    return int(mm / 25.4 * Dpi + 0.5);
}

QString ResourceName(int index)
{
    return QStringLiteral("report-picture-%1.png").arg(index);
}
}

QPageSize::PageSizeId PageSizeFor(const QLocale &locale)
{
    return locale.measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter : QPageSize::A4;
}

QByteArray PictureBytes(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") ? png : QByteArray();
}

bool WritePdf(const ReportContent &content, const QString &file, QPageSize::PageSizeId size, QString *error)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = out.errorString();
        return false;
    }
    QPdfWriter writer(&out);
    writer.setResolution(Dpi);
    writer.setPageSize(QPageSize(size));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(Report::Title);
    writer.setCreator(QStringLiteral("Vantor User"));

    const QRect page(QPoint(0, 0), writer.pageLayout().paintRectPixels(Dpi).size());
    const int margin = MmToDots(MarginMm);
    const int footer = MmToDots(FooterMm);
    const QRect body(margin, margin, page.width() - 2 * margin, page.height() - 2 * margin - footer);

    QTextDocument document;
    document.documentLayout()->setPaintDevice(&writer);
    document.setDocumentMargin(0);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(9);
    document.setDefaultFont(font);
    for (int i = 0; i < content.pictures.size(); ++i)
        document.addResource(QTextDocument::ImageResource, QUrl(ResourceName(i)),
                             QImage::fromData(content.pictures[i].png, "PNG"));
    document.setHtml(Report::Html(content, ResourceName));
    // Pages of the body's height: the layout moves a row that does not fit whole to
    // the next page, so no table row is split; headings, pictures and the signature
    // block are then kept with what belongs to them.
    document.setPageSize(body.size());
    ReportPages::Paginate(document);
    const int pages = document.pageCount();

    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error)
            *error = QStringLiteral("The PDF writer cannot draw on %1.").arg(file);
        return false;
    }
    QFont footerFont = font;
    footerFont.setPointSizeF(7.5);
    const QString footerText = Report::FooterText(content);
    for (int p = 0; p < pages; ++p) {
        if (p > 0)
            writer.newPage();
        painter.save();
        painter.translate(body.left(), body.top() - p * body.height());
        QAbstractTextDocumentLayout::PaintContext context;
        // Half a dot short of the next page: the layout skips only blocks that start
        // below the clip, and one starting exactly on the page's end would otherwise be
        // drawn (clipped away, yet in the text) on both pages.
        context.clip = QRectF(0, p * body.height(), body.width(), body.height() - 0.5);
        context.palette.setColor(QPalette::Text, Qt::black);
        painter.setClipRect(context.clip);
        document.documentLayout()->draw(&painter, context);
        painter.restore();

        const QRect foot(body.left(), page.height() - margin - footer / 2, body.width(), footer);
        painter.setFont(footerFont);
        painter.setPen(content.fromFileOnly.isEmpty() ? QColor(60, 60, 60) : QColor(176, 0, 0));
        painter.drawLine(foot.topLeft(), foot.topRight());
        painter.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, footerText);
        painter.drawText(foot, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages));
    }
    if (!painter.end()) {
        if (error)
            *error = QStringLiteral("The PDF could not be finished.");
        return false;
    }
    out.close();
    if (out.error() != QFileDevice::NoError) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return true;
}

bool WriteHtml(const ReportContent &content, const QString &file, QString *error)
{
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly)) {
        const QString html = Report::Html(content, [&](int i) { return Report::DataUriOf(content.pictures[i].png); });
        out.write(html.toUtf8());
        if (out.commit())
            return true;
    }
    if (error)
        *error = out.errorString();
    return false;
}
}
