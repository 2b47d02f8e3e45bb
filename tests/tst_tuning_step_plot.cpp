/*
 * Builds measured speed-step tries from a closed-form second-order response and checks what the
 * step plot makes of them: the SVG written by StepPicture, PNG and window pixels in each try's
 * colour, the peak mark of the selected try, the empty-view prompt, and label placement.
 * SecondOrderTry feeds StepMeasure::measure, ThreeTries groups three such tries, and the image
 * checks compare pixels against the rectangles StepPlotView::Layout returns for the same size,
 * best index and font. ReadSvg follows SVG stroke inheritance so that each trace polyline is
 * counted under the colour a viewer would draw it in.
 */
#include "tuning/StepMeasure.h"
#include "tuning/StepTries.h"
#include "tuning/ui/StepPicture.h"
#include "tuning/ui/StepPlotView.h"

#include <QHash>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>
#include <cmath>

using namespace Qt::StringLiterals;

namespace
{
constexpr double Period = 0.5; // ms
constexpr int StepAt = 40;     // samples before the step
// 400 samples at 0.5 ms make a 200 ms record, with the step at 20 ms (sample 40).
constexpr int Samples = 400;
constexpr double Level = 500;  // RPM

// A speed step 0 -> 500 RPM answered by a second-order loop of the given damping,
// measured as the assistant measures a recorded one.
StepTry SecondOrderTry(double damping, int proportional, int integral)
{
    // The gains are stored as the number pairs shown; only their text, through
    // StepTries::GainsText, is checked below.
    StepTry t;
    t.outcome = StepTry::Outcome::Measured;
    t.request.loop = StepLoop::Speed;
    t.request.from = 0;
    t.request.to = Level;
    t.gains = {{20, proportional}, {21, integral}, {22, 0}};
    StepRecord &r = t.record;
    r.samplePeriodMs = Period;
    r.levelBefore = 0;
    r.levelAfter = Level;
    // With wn 0.25 and damping 0.3, wd is about 0.238 rad/ms, so the peak comes at pi / wd, about
    // 13.2 ms (26 samples after the step), roughly 37 % over, near 686 RPM.
    const double wn = 0.25; // rad/ms
    const double wd = wn * std::sqrt(1 - damping * damping);
    for (int i = 0; i < Samples; ++i) {
        const double time = (i - StepAt) * Period;
        // The command steps at sample 40, where the response is still 0 because time is 0 there.
        r.command << (i < StepAt ? 0 : Level);
        // Underdamped closed form; damping must stay below 1, or the square root turns NaN.
        const double y = time <= 0 ? 0
                                   : 1 - std::exp(-damping * wn * time) / std::sqrt(1 - damping * damping) *
                                             std::sin(wd * time + std::acos(damping));
        r.response << Level * y;
    }
    // Figures come from the real measurement, so the plot tests depend on StepMeasure finding the
    // peak and settling marks.
    t.figures = StepMeasure::measure(r);
    return t;
}

// Three tries, damping 0.3, 0.5 and 0.7; the first selected.
StepTries ThreeTries()
{
    StepTries tries;
    tries.add(SecondOrderTry(0.3, 80, 600));
    tries.add(SecondOrderTry(0.5, 100, 400));
    tries.add(SecondOrderTry(0.7, 120, 200));
    // Index 0 is selected, so the 0.3 try carries the marks in the pictures drawn from this set.
    tries.setSelected(0);
    return tries;
}

// Only these four roles are set; the other roles keep QPalette's defaults.
QPalette DarkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    palette.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    palette.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    return palette;
}

// Each channel must be within the tolerance on its own; alpha is not compared.
bool Near(QRgb pixel, const QColor &colour, int tolerance)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// Pixels of a colour in the plot, the legend left out (its swatches are that colour too).
int CountInPlot(const QImage &image, const StepPlotView::Geometry &g, const QColor &colour)
{
    int count = 0;
    // The plot rectangle is clipped to the image, so a layout larger than the picture cannot index
    // outside it.
    const QRect plot = g.plot.toAlignedRect().intersected(image.rect());
    const QRect legend = g.legend.toAlignedRect();
    for (int y = plot.top(); y <= plot.bottom(); ++y)
        for (int x = plot.left(); x <= plot.right(); ++x)
            if (!legend.contains(x, y) && Near(image.pixel(x, y), colour, 48))
                ++count;
    return count;
}

// Dark-ink pixels in a square about a point.
int InkAround(const QImage &image, QPoint at, int half)
{
    int count = 0;
    // The square is 2 * half + 1 pixels on a side (121 for half 5), clipped to the image; a pixel
    // counts as ink only when all three channels are below 70.
    for (int y = at.y() - half; y <= at.y() + half; ++y)
        for (int x = at.x() - half; x <= at.x() + half; ++x)
            if (image.rect().contains(x, y) && qRed(image.pixel(x, y)) < 70 && qGreen(image.pixel(x, y)) < 70 &&
                qBlue(image.pixel(x, y)) < 70)
                ++count;
    return count;
}

struct SvgContent
{
    // Keyed by the lower-cased stroke inherited at that element; an empty key means no stroke was
    // set on it or any ancestor.
    QHash<QString, int> polylinesByStroke; // traces only
    int polylines = 0;
    QStringList texts;
};

// Reads an SVG the way a viewer would: every polyline with the stroke it inherits, every text.
SvgContent ReadSvg(const QByteArray &svg, QString *error)
{
    SvgContent content;
    QXmlStreamReader xml(svg);
    // A stack of inherited strokes with an empty root entry, so an element with no stroke in its
    // ancestry gets the empty string.
    QStringList strokes{QString()};
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString stroke = xml.attributes().hasAttribute("stroke"_L1)
                                       ? xml.attributes().value("stroke"_L1).toString().toLower()
                                       : strokes.last();
            // Every start element pushes exactly one entry, which keeps the stack balanced with
            // the pops on end elements.
            strokes << stroke;
            // Straight lines come out as polylines of two points: a trace has many.
            if (xml.name() == "polyline"_L1 &&
                xml.attributes().value("points"_L1).trimmed().split(u' ', Qt::SkipEmptyParts).size() > 2) {
                ++content.polylines;
                ++content.polylinesByStroke[stroke];
            } else if (xml.name() == "text"_L1) {
                content.texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
                // readElementText consumes the text's end tag, so no end element event follows;
                // the pop is done here instead.
                strokes.removeLast();
            }
        } else if (xml.isEndElement()) {
            strokes.removeLast();
        }
    }
    // Only a parse error writes to error; the callers pass an empty string and expect it to stay
    // empty.
    if (xml.hasError())
        *error = xml.errorString();
    return content;
}
} // namespace

class tst_tuning_step_plot : public QObject
{
    Q_OBJECT
private slots:
    void svgHoldsEveryTryAndTheLegend();
    void tracesInTheirColours_data();
    void tracesInTheirColours();
    void selectedPeakIsMarked();
    void emptyViewAsksForAStep();
    void labelsNeverCoverMarks_data();
    void labelsNeverCoverMarks();
};

void tst_tuning_step_plot::svgHoldsEveryTryAndTheLegend()
{
    const StepTries tries = ThreeTries();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"step.svg"_s);
    QString failure;
    // Written with best index 1, so the second try, numbered 2, is the one expected to say
    // "(best)".
    QVERIFY2(StepPicture::WriteSvg(path, tries, 1, QSize(800, 450), &failure), qPrintable(failure));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString error;
    const SvgContent svg = ReadSvg(file.readAll(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // One response line a try, each in its try's colour.
    QCOMPARE(svg.polylines, 3);
    const QPalette paper = StepPicture::Paper();
    for (const StepTries::Entry &entry : tries.entries())
        QCOMPARE(svg.polylinesByStroke.value(StepPlotView::tryColour(entry.number, paper).name()), 1);

    for (int n = 1; n <= 3; ++n) {
        // A trailing space after the number, so "Try 1 " cannot match a try numbered 10 or more.
        const QStringList lines = svg.texts.filter(u"Try %1 "_s.arg(n));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains(StepTries::GainsText(tries.at(n - 1).step)), qPrintable(lines[0]));
        QCOMPARE(lines[0].contains(u"(best)"_s), n == 2);
    }
    for (const QString &label : {u"10 %"_s, u"90 %"_s, u"peak"_s, u"settled"_s, u"Speed (RPM)"_s})
        QVERIFY2(svg.texts.contains(label), qPrintable(label));

    // A failed write says why.
    QVERIFY(!StepPicture::WriteSvg(dir.filePath(u"missing/step.svg"_s), tries, 1, QSize(800, 450), &failure));
    // The target directory does not exist, so the write fails and must fill in the reason.
    QVERIFY(!failure.isEmpty());
}

void tst_tuning_step_plot::tracesInTheirColours_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("png on paper") << false;
    QTest::newRow("dark window") << true;
}

void tst_tuning_step_plot::tracesInTheirColours()
{
    QFETCH(bool, dark);
    // Nothing selected: no command or band in a try's colour, only its response.
    StepTries tries = ThreeTries();
    // With no selection, only the response is drawn in each try's colour, so the pixel counts
    // measure traces alone.
    tries.setSelected(-1);
    const QSize size(800, 450);
    QImage image;
    QPalette palette;
    QFont font;
    if (dark) {
        StepPlotView view(tries);
        view.setBest(1);
        view.setPalette(DarkPalette());
        view.resize(size);
        // A grab on a high-DPI screen is larger than the widget; resetting the ratio and scaling
        // to the size puts pixels back in the coordinates Layout uses.
        image = view.grab().toImage();
        image.setDevicePixelRatio(1);
        image = image.scaled(size);
        palette = view.palette();
        font = view.font();
    } else {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"step.png"_s);
        QString failure;
        QVERIFY2(StepPicture::WritePng(path, tries, 1, size, &failure), qPrintable(failure));
        image = QImage(path);
        QCOMPARE(image.size(), size);
        palette = StepPicture::Paper();
    }
    // Pixel (2, 2) lies in the margin, so it shows the background: dark in the window, white on
    // paper.
    const QColor ground = image.pixelColor(2, 2);
    QVERIFY2(dark ? ground.lightness() < 60 : ground == QColor(Qt::white), qPrintable(ground.name()));

    // Layout gets the same best index and font as the drawing, so its plot and legend rectangles
    // match the pixels.
    const StepPlotView::Geometry g = StepPlotView::Layout(QRect(QPoint(0, 0), size), tries, 1, font);
    QVERIFY(g.plot.width() > size.width() / 2 && g.plot.height() > size.height() / 2);
    for (const StepTries::Entry &entry : tries.entries()) {
        const QColor colour = StepPlotView::tryColour(entry.number, palette);
        const int pixels = CountInPlot(image, g, colour);
        // 150 pixels is a floor well under a full trace across a plot more than 400 pixels wide.
        QVERIFY2(pixels > 150, qPrintable(u"try %1: %2 pixels of %3"_s.arg(entry.number).arg(pixels).arg(colour.name())));
    }
}

void tst_tuning_step_plot::selectedPeakIsMarked()
{
    StepTries tries = ThreeTries();
    const StepTry &step = tries.at(0).step;
    QVERIFY(step.figures.peak.available && step.figures.stepTime.available);
    const QSize size(800, 450);
    // Best is -1 here and in both images, so no try is marked best in either.
    const StepPlotView::Geometry g = StepPlotView::Layout(QRect(QPoint(0, 0), size), tries, -1, QFont());
    // The peak's mark is timed from the record's start; the plot from the step.
    const QPoint peak = g.map(step.figures.peak.timeMs - step.figures.stepTime.value, step.figures.peak.value).toPoint();

    const QImage marked = StepPicture::Image(tries, -1, size);
    tries.setSelected(-1);
    // Same tries with the selection cleared, so any difference at the peak comes from the selected
    // try's mark.
    const QImage plain = StepPicture::Image(tries, -1, size);
    QVERIFY2(InkAround(marked, peak, 5) > 6, "no mark at the peak");
    // No dark ink at all without a selection: neither the trace nor anything else drawn there may
    // be dark.
    QCOMPARE(InkAround(plain, peak, 5), 0);
    // The trace itself passes there, shifted alike.
    const QColor colour = StepPlotView::tryColour(tries.at(0).number, StepPicture::Paper());
    int traced = 0;
    // A 7 by 7 square about the peak; more than 3 pixels in the try's colour show the mark sits
    // where the trace peaks.
    for (int y = peak.y() - 3; y <= peak.y() + 3; ++y)
        for (int x = peak.x() - 3; x <= peak.x() + 3; ++x)
            traced += Near(plain.pixel(x, y), colour, 48);
    QVERIFY2(traced > 3, "the trace misses its peak");
}

void tst_tuning_step_plot::emptyViewAsksForAStep()
{
    const StepTries none;
    QString error;
    const SvgContent svg = ReadSvg(StepPicture::Svg(none, -1, QSize(640, 360)), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The prompt must be the only text: no axis, legend or figure labels with no tries.
    QCOMPARE(svg.texts, QStringList{u"No tries yet: press Step"_s});
    QCOMPARE(svg.polylines, 0);
}

void tst_tuning_step_plot::labelsNeverCoverMarks_data()
{
    QTest::addColumn<double>("damping");
    QTest::addColumn<QSize>("size");
    for (const double damping : {0.3, 0.5, 0.7}) {
        // The peak is the top of the plot: a label above it has no room there.
        QTest::addRow("damping %.1f, picture", damping) << damping << QSize(1200, 675);
        QTest::addRow("damping %.1f, window", damping) << damping << QSize(640, 360);
        // The smallest size leaves the least room, so overlaps show up there first.
        QTest::addRow("damping %.1f, smallest window", damping) << damping << QSize(360, 220);
    }
}

void tst_tuning_step_plot::labelsNeverCoverMarks()
{
    QFETCH(double, damping);
    QFETCH(QSize, size);
    StepTries tries;
    tries.add(SecondOrderTry(damping, 100, 400));
    const QFont font;
    const StepPlotView::Geometry g = StepPlotView::Layout(QRect(QPoint(0, 0), size), tries, -1, font);
    const QVector<StepPlotView::MarkPlace> places = StepPlotView::PlaceMarks(g, tries.at(0).step, QFontMetricsF(font));
    int labelled = 0;
    // Places without a label are skipped here but still count as markers that labels must avoid.
    for (const StepPlotView::MarkPlace &place : places) {
        if (place.label.isEmpty())
            continue;
        ++labelled;
        QVERIFY2(g.plot.contains(place.label), qPrintable(place.text));
        QVERIFY2(!place.label.intersects(g.legend), qPrintable(place.text));
        for (const StepPlotView::MarkPlace &other : places) {
            // This loop includes the place itself, so a label may not cover its own marker either.
            QVERIFY2(!place.label.intersects(other.marker), qPrintable(place.text + u" covers the mark of "_s + other.text));
            if (&other != &place && !other.label.isEmpty())
                QVERIFY2(!place.label.intersects(other.label), qPrintable(place.text + u" covers "_s + other.text));
        }
    }
    // Every mark measured is drawn, and has its label in a plot of this size.
    const StepFigures &f = tries.at(0).step.figures;
    // Each available mark must get a label, so a label dropped for lack of room fails the count.
    const int marks = int(f.riseStart.available) + int(f.riseEnd.available) + int(f.peak.available) + int(f.settling.available);
    QCOMPARE(labelled, marks);
}

QTEST_MAIN(tst_tuning_step_plot)
#include "tst_tuning_step_plot.moc"
