#include "report/print/ReportPdf.h"

#include "core/FileReplace.h"
#include "report/print/ReportPages.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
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

namespace
{
// The whole PDF in memory: the file is replaced only by a finished document.
bool RenderPdf(const ReportContent &content, QIODevice &out, QPageSize::PageSizeId size, QString *error)
{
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
            *error = QStringLiteral("The PDF writer cannot draw.");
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
    return true;
}
}

bool WritePdf(const ReportContent &content, const QString &file, QPageSize::PageSizeId size, QString *error)
{
    // Opened first: a folder that cannot take the file is told before the pages are drawn.
    FileReplacer out(file);
    if (!out.open()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    if (!RenderPdf(content, buffer, size, error))
        return false;
    buffer.close();
    if (!out.commit(pdf)) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return true;
}

bool WriteHtml(const ReportContent &content, const QString &file, QString *error)
{
    const QString html = Report::Html(content, [&](int i) { return Report::DataUriOf(content.pictures[i].png); });
    return ReplaceFileContent(file, html.toUtf8(), error);
}
}
