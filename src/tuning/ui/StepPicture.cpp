/*
 * Renders the step tries' plot off screen through StepPlotView::Paint with the white paper
 * palette, into a raster image or into SVG bytes, and writes either to a file through
 * ReplaceFileContent. The PNG path encodes into memory first, so a failed encoding returns before
 * the file is touched.
 */
#include "tuning/ui/StepPicture.h"

#include "core/FileReplace.h"
#include "tuning/ui/StepPlotView.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>

QPalette StepPicture::Paper()
{
    QPalette palette;
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::black);
    return palette;
}

QImage StepPicture::Image(const StepTries &tries, int best, QSize size)
{
    // expandedTo keeps a zero or negative size from making a null image that a painter could not
    // draw on; a 0×0 request still gives a 1×1 white picture.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    StepPlotView::Paint(p, image.rect(), tries, best, Paper());
    return image;
}

QByteArray StepPicture::Svg(const StepTries &tries, int best, QSize size)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(QStringLiteral("Step response"));
    {
        QPainter p(&svg);
        StepPlotView::Paint(p, QRect(QPoint(0, 0), size), tries, best, Paper());
    }
    return bytes;
}

bool StepPicture::WritePng(const QString &path, const StepTries &tries, int best, QSize size, QString *error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The buffer's bytes are handed to ReplaceFileContent only after encoding succeeds.
    if (!Image(tries, best, size).save(&buffer, "PNG")) {
        if (error)
            *error = QStringLiteral("the picture could not be made");
        return false;
    }
    return ReplaceFileContent(path, bytes, error);
}

bool StepPicture::WriteSvg(const QString &path, const StepTries &tries, int best, QSize size, QString *error)
{
    return ReplaceFileContent(path, Svg(tries, best, size), error);
}
