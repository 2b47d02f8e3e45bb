// Making the commissioning report of a drive whose catalogue defines all 208
// parameters, on the simulator paced at 9600 baud over a real pseudo-terminal: the
// one list read, then the PDF with three pictures. Its bound is the list read's line
// time (bytes × 10 bits / 9600 baud) plus one second of drawing; the ratio printed is
// the median against that sum, and should stay within 1.05.
//   bench_report            full run
//   bench_report --smoke    one quick pass (CI)
#include "BenchSupport.h"
#include "report/ReportContent.h"
#include "report/print/ReportPdf.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

namespace
{
constexpr double DrawingAllowance = 1.0; // seconds

// A plot-sized picture with a trace and a grid, as the scopes add them.
QByteArray PicturePng(int seed)
{
    QImage image(900, 450, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QColor(210, 210, 210));
    for (int x = 0; x < image.width(); x += 90)
        painter.drawLine(x, 0, x, image.height());
    for (int y = 0; y < image.height(); y += 45)
        painter.drawLine(0, y, image.width(), y);
    painter.setPen(QPen(QColor::fromHsv(seed * 100 % 360, 220, 200), 2));
    QPointF last(0, 225);
    for (int x = 1; x < image.width(); ++x) {
        const QPointF next(x, 225 + 180 * std::exp(-x / 300.0) * std::sin(x / (20.0 + seed)));
        painter.drawLine(last, next);
        last = next;
    }
    painter.end();
    return ReportOutput::PictureBytes(image);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Makes the report runs times on one line and prints its figures; false when a run failed.
bool MakeReports(Bench::PacedDrive &drive, const char *lineName, int runs)
{
    // The largest report: every parameter number defined, as on a drive whose
    // catalogue has no gaps.
    ParameterCatalogue &catalogue = drive.state.catalogue;
    for (int n = 0; n < ParameterCatalogue::Count; ++n)
        if (!catalogue.isDefined(n))
            catalogue.define(n, QStringLiteral("Reserved word %1").arg(n), QString(), Scale::integer(1));

    ReportPictures pictures;
    const char *titles[] = {"Scope", "Eight-channel scope", "Step response"};
    for (int i = 0; i < 3; ++i)
        pictures.add({QString::fromLatin1(titles[i]), QStringLiteral("Time base: 2 ms/div\nChannel 1: speed\nChannel 2: current"),
                      PicturePng(i), QStringLiteral("Taken after tuning.")});
    ReportRequest request;
    request.engineer = QStringLiteral("Bench Engineer");
    request.company = QStringLiteral("Bench Company");
    request.customer = QStringLiteral("Bench Customer");
    request.machine = QStringLiteral("Bench Machine");

    const QString pdf = drive.folder.filePath(QStringLiteral("report.pdf"));
    std::vector<double> total;
    std::vector<double> read;
    std::vector<double> drawing;
    int rows = 0;
    QElapsedTimer timer;
    for (int run = 0; run < runs; ++run) {
        QString error;
        timer.start();
        const std::optional<ReportContent> content =
            Report::FromDrive(drive.state, drive.link, request, pictures.items(), &error);
        if (!content) {
            std::fprintf(stderr, "%s: report not made: %s\n", lineName, qPrintable(error));
            return false;
        }
        const qint64 readNs = timer.nsecsElapsed();
        if (!ReportOutput::WritePdf(*content, pdf, QPageSize::A4, &error)) {
            std::fprintf(stderr, "%s: PDF not written: %s\n", lineName, qPrintable(error));
            return false;
        }
        const qint64 totalNs = timer.nsecsElapsed();
        total.push_back(totalNs / 1e9);
        read.push_back(readNs / 1e9);
        drawing.push_back((totalNs - readNs) / 1e9);
        rows = 0;
        for (const ReportGroup &group : content->groups)
            rows += int(group.rows.size());
    }

    // The list read holds every defined parameter (the state words are among them).
    int listed = 0;
    for (int n = 0; n < ParameterCatalogue::Count; ++n)
        listed += catalogue.isDefined(n) ? 1 : 0;
    const double lineTime = listed * Bench::ReadExchangeBytes * Bench::SecondsPerByte;
    const double bound = lineTime + DrawingAllowance;
    std::printf("%s: %d parameters in the list read, %d rows in the report, %d pictures\n", lineName, listed, rows,
                pictures.size());
    Bench::Report("  list read (inside the report)", read, lineTime, 32);
    std::printf("  %-30s median %8.1f ms\n", "drawing the PDF", Median(drawing) * 1000);
    std::printf("  %-30s median %8.1f ms  list line time %8.1f ms + %.0f ms drawing = %8.1f ms  ratio %.3f (bound 1.05)"
                "  (%zu runs)\n",
                "report made, PDF written", Median(total) * 1000, lineTime * 1000, DrawingAllowance * 1000, bound * 1000,
                Median(total) / bound, total.size());
    return true;
}
}

int main(int argc, char **argv)
{
    // The PDF writer needs fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = Bench::IsSmoke(app) ? 1 : 5;

    // Full duplex, where the list read overlaps its requests with the replies, and an
    // RS-485 two-wire line, where it cannot.
    {
        Bench::PacedDrive drive;
        if (!drive.start(true) || !MakeReports(drive, "full-duplex", runs))
            return 1;
    }
    Bench::PacedDrive halfDuplex({QStringLiteral("--half-duplex")});
    if (!halfDuplex.start(true) || !MakeReports(halfDuplex, "half-duplex", runs))
        return 1;
    return 0;
}
