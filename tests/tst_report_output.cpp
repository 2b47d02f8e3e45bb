// The commissioning report as the engineer hands it over: read from the simulated
// drive in one list read, written as PDF and HTML, and read back with poppler's
// tools and an XML parser: identity, every parameter row whole on one page with its
// unit, the difference and not-stored marks, the pictures and their notes.
#include "FileBytes.h"
#include "FileLimits.h"
#include "PdfText.h"
#include "SimWorld.h"
#include "core/Profile.h"
#include "files/ParameterTransfer.h"
#include "report/ReportContent.h"
#include "report/print/ReportPdf.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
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
    return ReportOutput::PictureBytes(image);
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

// A report without a drive whose first group has filler rows, then what the case
// puts after it: a second group, a picture, or only the signature block.
ReportContent PagedContent(int fillerRows, const QString &kind, const QByteArray &picture)
{
    ReportContent c;
    c.driveType = u"PB10"_s;
    c.serialNumber = u"4711"_s;
    c.firmware = u"410"_s;
    c.axis = u"1"_s;
    c.made = QDateTime(QDate(2024, 5, 17), QTime(14, 30));
    c.engineer = u"Ada Engineer"_s;
    c.customer = u"Mill Works"_s;
    ReportGroup filler{u"Filler group"_s, {}};
    for (int i = 0; i < fillerRows; ++i)
        filler.rows << ReportRow{i, u"Filler parameter %1"_s.arg(i), QString::number(i), u"ms"_s, i, false, {}, false};
    c.groups << filler;
    if (kind == u"heading"_s)
        c.groups << ReportGroup{u"Bravo group"_s,
                                {ReportRow{200, u"Bravo first"_s, u"12"_s, u"RPM"_s, 13, false, {}, false},
                                 ReportRow{201, u"Bravo second"_s, u"14"_s, u"RPM"_s, 15, false, {}, false}}};
    if (kind == u"picture"_s)
        c.pictures << ReportPicture{u"Kept scope"_s, u"Kept settings one\nKept settings two"_s, picture, u"Kept note"_s};
    return c;
}

// The page (1-based) of the first line matching each pattern; 0 where none does.
QList<int> PagesOf(const QStringList &pageTexts, const QList<QRegularExpression> &patterns)
{
    QList<int> pages;
    for (const QRegularExpression &pattern : patterns) {
        int found = 0;
        for (int p = 0; p < pageTexts.size() && !found; ++p)
            found = pageTexts[p].contains(pattern) ? p + 1 : 0;
        pages << found;
    }
    return pages;
}

QStringList PageTexts(const QString &pdf)
{
    QStringList texts;
    for (int p = 1, pages = PageCount(pdf); p <= pages; ++p)
        texts << PdfText(pdf, p);
    return texts;
}

QRegularExpression Line(const QString &text)
{
    return QRegularExpression(u"^\\s*"_s + QRegularExpression::escape(text), QRegularExpression::MultilineOption);
}

// The pictures in a PDF as pdfimages lists them: page and vertical resolution.
struct PdfImage
{
    int page = 0;
    double yPpi = 0;
    int height = 0;
};
QList<PdfImage> ImagesOf(const QString &pdf)
{
    QList<PdfImage> images;
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    for (const QString &line : Run(u"pdfimages"_s, {u"-list"_s, pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2)) {
        const QStringList f = line.simplified().split(u' ');
        if (f.size() >= 14 && f[2] == u"image"_s)
            images << PdfImage{f[0].toInt(), f[13].toDouble(), f[4].toInt()};
    }
    return images;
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
    // The report's row of a parameter (nothing when it has none).
    static std::optional<ReportRow> RowOf(const ReportContent &content, int parameter, const QString &group = {})
    {
        for (const ReportGroup &g : content.groups)
            for (const ReportRow &row : g.rows)
                if (row.parameter == parameter && (group.isEmpty() || g.title == group))
                    return row;
        return std::nullopt;
    }
    ReportContent report(const ReportRequest &request)
    {
        QString error;
        std::optional<ReportContent> content = Report::FromDrive(state, link, request, {}, &error);
        if (!content)
            qFatal("no report: %s", qPrintable(error));
        return *content;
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
            pageTexts << PdfText(pdf, p);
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

    // Whatever ends the first page, a group heading keeps its first row, a picture
    // its title, settings and note, and the signature block stays whole: at the
    // fewest filler rows that push the kept stretch's last line onto page 2, all
    // of it is on that page (and a picture with it).
    void keptTogether_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("lines"); // patterns of the lines that share a page, in order
        QTest::newRow("group heading and its first row")
            << u"heading"_s << QStringList{u"^\\s*Bravo group"_s, u"^\\s*200\\s+Bravo first\\s+12\\s+RPM\\s+13"_s};
        QTest::newRow("picture, title, settings and note")
            << u"picture"_s
            << QStringList{u"^\\s*1\\. Kept scope"_s, u"^\\s*Kept settings one"_s, u"^\\s*Kept settings two"_s,
                           u"^\\s*Note: Kept note"_s};
        QTest::newRow("signature block")
            << u"signature"_s
            << QStringList{u"^\\s*Signatures"_s, u"^\\s*Commissioning engineer\\s+Customer"_s, u"^\\s*Name: Ada Engineer"_s,
                           u"^\\s*Signature:\\s+Signature:"_s};
    }
    void keptTogether()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, lines);
        QList<QRegularExpression> patterns;
        for (const QString &line : std::as_const(lines))
            patterns << QRegularExpression(line, QRegularExpression::MultilineOption);
        QTemporaryDir folder;
        const QByteArray png = Png(Qt::blue);
        const QString pdf = folder.filePath(u"paged.pdf"_s);
        auto pagesWith = [&](int fillerRows) {
            QString error;
            if (!ReportOutput::WritePdf(PagedContent(fillerRows, kind, png), pdf, QPageSize::A4, &error))
                qFatal("%s", qPrintable(error));
            return PagesOf(PageTexts(pdf), patterns);
        };
        // Filler rows: at low the last line is on page 1, at high it is not.
        int low = 1;
        int high = 160;
        QCOMPARE(pagesWith(low), QList<int>(patterns.size(), 1));
        QVERIFY(pagesWith(high).last() >= 2);
        while (high - low > 1) {
            const int middle = (low + high) / 2;
            (pagesWith(middle).last() >= 2 ? high : low) = middle;
        }
        const QList<int> pages = pagesWith(high);
        QCOMPARE(pages.last(), 2);
        for (int i = 0; i < pages.size(); ++i)
            QVERIFY2(pages[i] == 2, qPrintable(u"\"%1\" on page %2 at %3 filler rows"_s.arg(lines[i]).arg(pages[i]).arg(high)));
        const QList<PdfImage> images = ImagesOf(pdf);
        QCOMPARE(images.size(), kind == u"picture"_s ? 1 : 0);
        if (!images.isEmpty())
            QCOMPARE(images[0].page, 2);
    }

    // A picture taller than a page is drawn smaller, whole on one page with its title,
    // settings and note.
    void tallPictureFitsOnePage()
    {
        QImage tall(200, 1600, QImage::Format_RGB32);
        tall.fill(Qt::white);
        QPainter painter(&tall);
        painter.setPen(QPen(Qt::red, 4));
        painter.drawLine(0, 0, 200, 1600);
        painter.end();
        const QByteArray png = ReportOutput::PictureBytes(tall);

        QTemporaryDir folder;
        const QString pdf = folder.filePath(u"tall.pdf"_s);
        QString error;
        QVERIFY2(ReportOutput::WritePdf(PagedContent(30, u"picture"_s, png), pdf, QPageSize::A4, &error), qPrintable(error));
        const QList<PdfImage> images = ImagesOf(pdf);
        QCOMPARE(images.size(), 1);
        // Drawn no taller than the page's body: A4 less two 15 mm margins and the footer.
        const double bodyInches = QPageSize(QPageSize::A4).size(QPageSize::Inch).height() - (2 * 15 + 8) / 25.4;
        QVERIFY2(images[0].height / images[0].yPpi <= bodyInches,
                 qPrintable(u"%1 in high"_s.arg(images[0].height / images[0].yPpi)));
        const QList<int> pages = PagesOf(PageTexts(pdf), {Line(u"1. Kept scope"_s), Line(u"Kept settings two"_s),
                                                          Line(u"Note: Kept note"_s)});
        QCOMPARE(pages, QList<int>(3, images[0].page));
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
            QVERIFY2(PdfText(pdf, p).simplified().contains(Report::FileOnlyText), qPrintable(QString::number(p)));
        QVERIFY(Run(u"pdfinfo"_s, {pdf}).contains(u"letter"_s));
        // Parameter 23 as the file holds it.
        for (const ReportGroup &group : content->groups)
            for (const ReportRow &row : group.rows)
                if (row.parameter == 23)
                    QCOMPARE(row.raw, int(world.state.lastRead[23]));

        QVERIFY(!Report::FromFile(world.state, world.folder.filePath(u"missing.VRX"_s), request, {}, &error));
        QVERIFY(error.contains(u"missing.VRX"_s));
    }

    // The report replaces its file through the file replacer: on a full disk the write
    // fails, an earlier report stays byte for byte, and no cut file is left.
    void fullDiskKeepsTheEarlierFile_data()
    {
        QTest::addColumn<bool>("pdf");
        QTest::addColumn<bool>("earlier");
        QTest::newRow("PDF over an earlier one") << true << true;
        QTest::newRow("new PDF") << true << false;
        QTest::newRow("HTML over an earlier one") << false << true;
        QTest::newRow("new HTML") << false << false;
    }
    void fullDiskKeepsTheEarlierFile()
    {
#ifdef Q_OS_UNIX
        QFETCH(bool, pdf);
        QFETCH(bool, earlier);
        World world;
        const ReportContent small = world.report(world.request());
        ReportContent large = small;
        large.pictures << ReportPicture{u"Scope"_s, u"Settings"_s, Png(Qt::blue), u"Note"_s};
        const QString file = world.folder.filePath(pdf ? u"reports/report.pdf"_s : u"reports/report.html"_s);
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        const auto write = [&](const ReportContent &content, QString *error) {
            return pdf ? ReportOutput::WritePdf(content, file, QPageSize::A4, error) : ReportOutput::WriteHtml(content, file, error);
        };
        QString error;
        QVERIFY(write(small, &error));
        const QByteArray before = ReadBytes(file);
        if (!earlier)
            QVERIFY(QFile::remove(file));
        bool written = true;
        {
            FileSizeLimit limit(before.size() / 2);
            QVERIFY(limit.active());
            written = write(large, &error);
        }
        QVERIFY(!written);
        QVERIFY(!error.isEmpty());
        QCOMPARE(QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden),
                 earlier ? QStringList{QFileInfo(file).fileName()} : QStringList{});
        if (earlier)
            QCOMPARE(ReadBytes(file), before);
#else
        QSKIP("needs a file-size limit");
#endif
    }

    // "not stored" compares with what the drive keeps in its memory: a saved file is
    // not a store, a store after a write is one, and what the drive never stores
    // (commands, counters, measured values) is never marked.
    void notStoredFollowsTheDrive_data()
    {
        QTest::addColumn<int>("after"); // what happens after the drive stored and was reported
        QTest::addColumn<QList<int>>("parameters");
        QTest::addColumn<bool>("marked");
        QTest::newRow("written, saved to a file") << 0 << QList<int>{21} << true;
        QTest::newRow("written, stored") << 1 << QList<int>{21} << false;
        QTest::newRow("command, counter, position while turning") << 2 << QList<int>{50, 52, 69} << false;
    }
    void notStoredFollowsTheDrive()
    {
        QFETCH(int, after);
        QFETCH(QList<int>, parameters);
        QFETCH(bool, marked);
        World world;
        world.link.StoreParametersInDrive();
        world.report(world.request()); // the kept values read
        switch (after) {
        case 0: {
            QVERIFY(world.link.WriteParameter(1, 7, 21));
            ParameterTransfer transfer(world.state, world.link, world.person);
            QCOMPARE(transfer.SaveParametersToFile(world.folder.filePath(u"LATER.VRX"_s), u"x"_s),
                     ParameterTransfer::SaveOutcome::Saved);
            break;
        }
        case 1:
            QVERIFY(world.link.WriteParameter(1, 7, 21));
            world.link.StoreParametersInDrive();
            break;
        default:
            QVERIFY(world.link.WriteParameter(1, 2000, 50)); // the digital command turns the motor
            break;
        }
        const ReportContent content = world.report(world.request());
        for (int n : std::as_const(parameters)) {
            const std::optional<ReportRow> row = World::RowOf(content, n);
            QVERIFY2(row, qPrintable(QString::number(n)));
            QVERIFY2(row->notStored == marked, qPrintable(u"%1 = %2"_s.arg(n).arg(row->raw)));
        }
    }

    // Every row is formatted with the scales that follow the 26 the report read, not
    // those of the identification: 50 and 29 in amperes once the drive runs the
    // current loop.
    void unitsFollowTheLoopModeRead()
    {
        World world;
        world.set(26, 1); // as a recall of a file with 26 = 1 leaves it
        const ReportContent content = world.report(world.request());
        QCOMPARE(World::RowOf(content, 26)->value, u"1"_s);
        QCOMPARE(World::RowOf(content, 50)->unit, u"Apeak"_s);
        QCOMPARE(World::RowOf(content, 29)->unit, u"A/s"_s);
        QCOMPARE(world.state.catalogue.unit(50), u"RPM"_s); // the program's own catalogue stays
    }

    // The Raw column holds the drive word as the drive holds it (its value is the
    // pole-pair count), and the identity names the motor and feedback kinds.
    void rawDriveWordAndKinds_data()
    {
        QTest::addColumn<int>("motor");
        QTest::addColumn<int>("feedback");
        QTest::addColumn<QString>("motorKind");
        QTest::addColumn<QString>("feedbackKind");
        QTest::newRow("brushless, resolver") << 0 << 0 << u"Brushless"_s << u"Resolver"_s;
        QTest::newRow("asynchronous, Hiperface") << 1 << 2 << u"Asynchronous"_s << u"Hiperface"_s;
    }
    void rawDriveWordAndKinds()
    {
        QFETCH(int, motor);
        QFETCH(int, feedback);
        QFETCH(QString, motorKind);
        QFETCH(QString, feedbackKind);
        SimConfig config;
        config.motorType = motor;
        config.feedbackType = feedback;
        SimWorld world(config);
        world.link.ConnectDrive();
        QString error;
        const std::optional<ReportContent> content = Report::FromDrive(world.state, world.link, {}, {}, &error);
        QVERIFY2(content, qPrintable(error));
        const std::optional<ReportRow> row = World::RowOf(*content, 0);
        QVERIFY(row);
        QCOMPARE(row->raw, int(world.drive().parameter(0)));
        QCOMPARE(row->value, QString::number(config.polePairs));
        QCOMPARE(content->motorKind, motorKind);
        QCOMPARE(content->feedbackKind, feedbackKind);
        const QString html = Report::Html(*content, [](int) { return QString(); });
        QVERIFY(html.contains(u"<th>Motor</th><td>%1</td>"_s.arg(motorKind)));
        QVERIFY(html.contains(u"<th>Feedback</th><td>%1</td>"_s.arg(feedbackKind)));
    }

    // Against the reference: a word that reads the same in its unit shows the raw
    // word, and a parameter the drive does not have is listed, not dropped, and not
    // asked of the drive.
    void referenceDifferencesAllShown()
    {
        World world;
        int lacking = -1;
        for (int n = 1; n < ParameterFile::SavedCount && lacking < 0; ++n)
            lacking = world.state.catalogue.isDefined(n) ? -1 : n;
        QVERIFY(lacking > 0);
        const int current = world.drive().parameter(3);
        QCOMPARE(ParameterComparison::ValueText(world.state.catalogue, 3, current + 1),
                 ParameterComparison::ValueText(world.state.catalogue, 3, current)); // the case: the same text
        QVERIFY(Profile::WriteText(world.reference, ParameterFile::Section, u"Param.3"_s, QString::number(current + 1)));
        // As a drive that has the parameter saves it: the word, then its name.
        QVERIFY(Profile::WriteText(world.reference, ParameterFile::Section, u"Param.%1"_s.arg(lacking),
                                   u"1234    ;Brake delay"_s));

        const int readsBefore = world.readsOf(lacking);
        const ReportContent content = world.report(world.request());
        const std::optional<ReportRow> same = World::RowOf(content, 3);
        QVERIFY(same && same->differs);
        QVERIFY2(same->referenceValue.contains(QString::number(current + 1)), qPrintable(same->referenceValue));
        const std::optional<ReportRow> listed = World::RowOf(content, lacking, Report::ReferenceOnlyTitle);
        QVERIFY2(listed, qPrintable(QString::number(lacking)));
        QVERIFY(!listed->inDrive);
        QVERIFY(listed->referenceValue.contains(u"1234"_s));
        QCOMPARE(content.differenceCount, 1); // the one the drive has, compared
        QCOMPARE(world.readsOf(lacking), readsBefore);
    }

    // The customer's signature line is for a person's name, written by hand: the
    // customer field (a company) does not fill it.
    void signatureLeftForTheSigner()
    {
        QTemporaryDir folder;
        const QString pdf = folder.filePath(u"signed.pdf"_s);
        QString error;
        QVERIFY2(ReportOutput::WritePdf(PagedContent(1, u"signature"_s, {}), pdf, QPageSize::A4, &error), qPrintable(error));
        QVERIFY(PdfText(pdf).contains(QRegularExpression(u"^\\s*Name: Ada Engineer\\s+Name:\\s*$"_s,
                                                         QRegularExpression::MultilineOption)));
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
