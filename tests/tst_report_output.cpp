// The commissioning report as the engineer hands it over: read from the simulated
// drive in one list read, written as PDF and HTML, and read back with poppler's
// tools and an XML parser: identity, every parameter row whole on one page with its
// unit, the difference and not-stored marks, the pictures and their notes.
#include "SimWorld.h"
#include "files/ParameterTransfer.h"
#include "report/ReportContent.h"
#include "report/print/ReportPdf.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace
{
QString Run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("%s failed", qPrintable(program));
    return QString::fromUtf8(process.readAllStandardOutput());
}

int PageCount(const QString &pdf)
{
    const QRegularExpressionMatch m = QRegularExpression(u"Pages:\\s+(\\d+)"_s).match(Run(u"pdfinfo"_s, {pdf}));
    return m.captured(1).toInt();
}

QString PageText(const QString &pdf, int page)
{
    return Run(u"pdftotext"_s, {u"-layout"_s, u"-f"_s, QString::number(page), u"-l"_s, QString::number(page), pdf, u"-"_s});
}

// A picture with something on it, as PNG bytes.
QByteArray Png(QColor colour)
{
    QImage image(480, 240, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(colour, 3));
    for (int x = 0; x < 480; x += 8)
        painter.drawLine(x, 120, x + 8, 120 + int(80 * std::sin((x + 8) / 40.0)));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The line of a parameter row as pdftotext -layout lays it out: number, name, value,
// unit and raw word in that order on one line.
QRegularExpression RowPattern(const ReportRow &row)
{
    QString pattern = u"^\\s*"_s + QString::number(row.parameter) + u"\\s+"_s;
    // A long name may be cut by the line's layout; its first word is enough to place it.
    pattern += QRegularExpression::escape(row.name.section(u' ', 0, 0, QString::SectionSkipEmpty)) + u".*\\s"_s;
    pattern += QRegularExpression::escape(row.value) + u"\\s+"_s;
    if (!row.unit.isEmpty())
        pattern += QRegularExpression::escape(row.unit) + u"\\s+"_s;
    pattern += QString::number(row.raw) + u"(\\s|$)"_s;
    return QRegularExpression(pattern, QRegularExpression::MultilineOption);
}

// An identified simulated drive and a reference file saved from it.
struct World : SimWorld
{
    QString reference;
    World()
    {
        link.ConnectDrive();
        reference = folder.filePath(u"REF.VRX"_s);
        ParameterTransfer transfer(state, link, person);
        if (transfer.SaveParametersToFile(reference, u"handover"_s) != ParameterTransfer::SaveOutcome::Saved)
            qFatal("cannot save the reference file");
    }
    ReportRequest request() const
    {
        ReportRequest r;
        r.engineer = u"Ada Engineer"_s;
        r.company = u"Drives & Co"_s;
        r.customer = u"Mill Works"_s;
        r.machine = u"Press 7"_s;
        r.referenceFile = reference;
        r.made = QDateTime(QDate(2024, 5, 17), QTime(14, 30));
        return r;
    }
};
}

class TestReportOutput : public QObject
{
    Q_OBJECT

private slots:
    // The drive's report: one list read of every defined parameter, a changed value
    // marked against the reference with the file's value beside, a written value
    // marked as not stored; the PDF holds it all, each row whole on one page.
    void driveReportPdf()
    {
        World world;
        const int before = world.drive().parameter(23);
        world.set(23, before + 100); // differs from the reference file
        world.state.stored.storedInDrive(world.state.session);
        QString error;
        QVERIFY(Report::FromDrive(world.state, world.link, world.request(), {}, &error)); // the stored values are read
        QVERIFY(world.link.WriteParameter(1, 5, 20));
        world.state.stored.noteWrite(20);

        ReportPictures pictures;
        pictures.add({u"Scope"_s, u"Channel 1: speed\nTime base: 2 ms/div"_s, Png(Qt::blue), {}});
        pictures.add({u"Step response"_s, u"Rise time 4.2 ms"_s, Png(Qt::red), {}});
        pictures.setNote(0, u"Note alpha after tuning"_s);
        pictures.setNote(1, u"Note beta final gains"_s);

        const std::optional<ReportContent> content =
            Report::FromDrive(world.state, world.link, world.request(), pictures.items(), &error);
        QVERIFY2(content, qPrintable(error));

        int rows = 0;
        for (const ReportGroup &group : content->groups)
            rows += int(group.rows.size());
        int defined = 0;
        for (int n = 0; n < ParameterCatalogue::Count; ++n)
            defined += world.state.catalogue.isDefined(n) ? 1 : 0;
        QVERIFY(rows >= defined); // a parameter of two adjust groups is listed in the first only
        QCOMPARE(content->differenceCount, 2); // 23, and 20 written since the save
        QVERIFY(content->notStoredCount >= 1);

        const QString pdf = world.folder.filePath(u"report.pdf"_s);
        QVERIFY2(ReportOutput::WritePdf(*content, pdf, QPageSize::A4, &error), qPrintable(error));
        const int pages = PageCount(pdf);
        QVERIFY(pages >= 3);
        QStringList pageTexts;
        for (int p = 1; p <= pages; ++p)
            pageTexts << PageText(pdf, p);
        const QString all = pageTexts.join(u'\n');

        for (const QString &identity : {content->driveType, u"Serial number"_s, content->serialNumber, content->firmware,
                                         u"Ada Engineer"_s, u"Drives & Co"_s, u"Mill Works"_s, u"Press 7"_s, u"REF.VRX"_s})
            QVERIFY2(all.contains(identity), qPrintable(identity));
        QVERIFY(!content->driveType.isEmpty());

        for (const ReportGroup &group : content->groups) {
            QVERIFY2(all.contains(group.title), qPrintable(group.title));
            for (const ReportRow &row : group.rows) {
                const QRegularExpression pattern = RowPattern(row);
                int pagesWithRow = 0;
                for (const QString &text : std::as_const(pageTexts))
                    pagesWithRow += text.contains(pattern) ? 1 : 0;
                // Whole on exactly one page: a split row matches on none.
                QVERIFY2(pagesWithRow == 1, qPrintable(u"row %1 %2 on %3 pages"_s.arg(row.parameter).arg(row.name).arg(pagesWithRow)));
                QVERIFY2(all.contains(row.name.simplified().left(20)), qPrintable(row.name));
            }
        }
        // The changed parameter: marked, with the file's value beside it.
        const QRegularExpression differs(u"^\\s*23\\s.*\\s%1\\s.*differs\\s+\\S"_s.arg(before + 100), QRegularExpression::MultilineOption);
        QVERIFY(all.contains(differs));
        const QRegularExpression notStored(u"^\\s*20\\s.*\\s5\\s+differs, not stored\\s+800"_s, QRegularExpression::MultilineOption);
        QVERIFY(all.contains(notStored));
        QVERIFY(all.contains(u"Note alpha after tuning"_s));
        QVERIFY(all.contains(u"Note beta final gains"_s));
        QVERIFY(all.contains(u"Time base: 2 ms/div"_s));
        QVERIFY(all.contains(u"Signature"_s));
        QVERIFY(pageTexts.last().contains(u"Page %1 of %1"_s.arg(pages)));

        // The two pictures are images in the PDF.
        const QStringList images = Run(u"pdfimages"_s, {u"-list"_s, pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
        QCOMPARE(images.size(), 2);
    }

    // The HTML file stands alone: well-formed XHTML, the pictures inline as data: URIs
    // that decode to the pictures added, one table row a parameter.
    void driveReportHtml()
    {
        World world;
        ReportPictures pictures;
        const QByteArray png = Png(Qt::darkGreen);
        pictures.add({u"Eight-channel scope"_s, u"Channels 1..8"_s, png, u"Note <gamma> & more"_s});
        QString error;
        const std::optional<ReportContent> content =
            Report::FromDrive(world.state, world.link, world.request(), pictures.items(), &error);
        QVERIFY2(content, qPrintable(error));
        const QString file = world.folder.filePath(u"report.html"_s);
        QVERIFY(ReportOutput::WriteHtml(*content, file, &error));

        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&in);
        int bodyRows = 0;
        int depthInBody = 0;
        QStringList images;
        QString text;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"tbody")
                ++depthInBody;
            else if (xml.isEndElement() && xml.name() == u"tbody")
                --depthInBody;
            else if (xml.isStartElement() && xml.name() == u"tr" && depthInBody > 0)
                ++bodyRows;
            else if (xml.isStartElement() && xml.name() == u"img")
                images << xml.attributes().value(u"src"_s).toString();
            else if (xml.isCharacters())
                text += xml.text();
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString() + u" at line "_s + QString::number(xml.lineNumber())));
        int rows = 0;
        for (const ReportGroup &group : content->groups)
            rows += int(group.rows.size());
        QCOMPARE(bodyRows, rows);
        QCOMPARE(images.size(), 1);
        QVERIFY(images[0].startsWith(u"data:image/png;base64,"_s));
        QCOMPARE(QByteArray::fromBase64(images[0].mid(images[0].indexOf(u',') + 1).toLatin1()), png);
        QVERIFY(text.contains(u"Note <gamma> & more"_s));
        QVERIFY(text.contains(content->serialNumber));
    }

    // Offline, the drive's report is refused with the reason; from a parameter file
    // alone it is made, every page marked, the values those of the file.
    void offlineAndFileOnly()
    {
        World world;
        world.link.ShowDriveOffline();
        QString error;
        QVERIFY(!Report::FromDrive(world.state, world.link, world.request(), {}, &error));
        QCOMPARE(error, Report::OfflineRefusal);

        ReportRequest request = world.request();
        request.referenceFile.clear();
        const std::optional<ReportContent> content = Report::FromFile(world.state, world.reference, request, {}, &error);
        QVERIFY2(content, qPrintable(error));
        QVERIFY(!content->stateKnown);
        QCOMPARE(content->serialNumber, QString::number(world.state.session.SerialNumber));
        const QString pdf = world.folder.filePath(u"file-only.pdf"_s);
        QVERIFY(ReportOutput::WritePdf(*content, pdf, QPageSize::Letter, &error));
        const int pages = PageCount(pdf);
        QVERIFY(pages >= 2);
        for (int p = 1; p <= pages; ++p)
            QVERIFY2(PageText(pdf, p).simplified().contains(Report::FileOnlyText), qPrintable(QString::number(p)));
        QVERIFY(Run(u"pdfinfo"_s, {pdf}).contains(u"letter"_s));
        // Parameter 23 as the file holds it.
        for (const ReportGroup &group : content->groups)
            for (const ReportRow &row : group.rows)
                if (row.parameter == 23)
                    QCOMPARE(row.raw, int(world.state.lastRead[23]));

        QVERIFY(!Report::FromFile(world.state, world.folder.filePath(u"missing.VRX"_s), request, {}, &error));
        QVERIFY(error.contains(u"missing.VRX"_s));
    }

    void pageSizeByLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("size");
        QTest::newRow("US") << u"en_US"_s << int(QPageSize::Letter);
        QTest::newRow("Germany") << u"de_DE"_s << int(QPageSize::A4);
        QTest::newRow("Britain") << u"en_GB"_s << int(QPageSize::A4);
    }
    void pageSizeByLocale()
    {
        QFETCH(QString, locale);
        QFETCH(int, size);
        QCOMPARE(int(ReportOutput::PageSizeFor(QLocale(locale))), size);
    }

    // Reorder, remove and notes of the added pictures.
    void pictureList()
    {
        ReportPictures pictures;
        for (const QString &title : {u"A"_s, u"B"_s, u"C"_s})
            pictures.add({title, {}, {}, {}});
        QVERIFY(pictures.move(2, -1));
        QVERIFY(!pictures.move(0, -1));
        QVERIFY(!pictures.move(2, +1));
        pictures.setNote(1, u"n"_s);
        pictures.remove(0);
        QCOMPARE(pictures.size(), 2);
        QCOMPARE(pictures.items()[0].title, u"C"_s);
        QCOMPARE(pictures.items()[0].note, u"n"_s);
        QCOMPARE(pictures.items()[1].title, u"B"_s);
    }
};

QTEST_MAIN(TestReportOutput)
#include "tst_report_output.moc"
