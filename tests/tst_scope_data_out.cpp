// Data out of both scopes: the values tables (time, channels in their units), their
// CSV and tab-separated texts, the SVG picture, the CSV/PNG/SVG targets of the
// "Print scope" dialog pressed on a real scope window, Ctrl+C on the graphs, and the
// eight-channel record read from the simulator stored as CSV. CSV files are read
// back with Python's csv module.
#include "FileBytes.h"
#include "ScriptedPersonService.h"
#include "ScriptedTransport.h"
#include "SimWorld.h"
#include "TestShell.h"
#include "app/AppState.h"
#include "app/DriveIdentity.h"
#include "link/DriveLink.h"
#include "params/ParameterCatalogue.h"
#include "params/ValueFormat.h"
#include "scope/EightChannelReading.h"
#include "scope/RecordFile.h"
#include "scope/ScopeDisplay.h"
#include "scope/ScopeExport.h"
#include "scope/ScopePrint.h"
#include "scope/ScopeSettings.h"
#include "scope/ui/Oscillo.h"
#include "scope/ui/PRINTSCO.h"
#include "scope/ui/Scope8ca.h"
#include "shell/ui/WindowTable.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>
#include <cmath>

using namespace ScopeExport;

// Registers Table as a metatype so the _data slots can put whole tables into their rows and QFETCH
// can take them out again.
Q_DECLARE_METATYPE(ScopeExport::Table)

namespace
{
// Multiplier for clock().advanceBy; openWithDriveRecord moves the clock by 10 * Ms between its
// first write and the recorder setup.
constexpr qint64 Ms = 1000;

// Rows of a CSV file as Python's csv module reads them; empty without python3.
QList<QStringList> PythonCsvRows(const QString &path, bool *ran)
{
    *ran = false;
    // ran stays false only when no python3 is on the PATH; the callers skip their test in that
    // case.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return {};
    QProcess process;
    // The script gets the file path as sys.argv[1]. It opens the file with newline='' so the csv
    // module handles quoted line breaks and CRLF endings itself. It prints the rows as one JSON
    // list of lists of strings.
    process.start(python, {QStringLiteral("-c"),
                           QStringLiteral("import csv, json, sys\n"
                                          "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                          "    rows = list(csv.reader(f))\n"
                                          "print(json.dumps(rows))\n"),
                           path});
    // A timeout after 30 s or a nonzero exit still sets ran, so the caller does not skip. It gets
    // no rows and then fails on the row count, with Python's error text in the warning.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        qWarning("python3: %s", process.readAllStandardError().constData());
        *ran = true;
        return {};
    }
    *ran = true;
    QList<QStringList> rows;
    // Output that is not a JSON array gives an empty array here, so no rows. Each field is read
    // with toString because csv.reader yields only strings.
    for (const QJsonValue &row : QJsonDocument::fromJson(process.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue &field : row.toArray())
            fields << field.toString();
        rows << fields;
    }
    return rows;
}

// The number a text starts with ("1024 RPM" -> 1024).
double Leading(const QString &text)
{
    return text.section(u' ', 0, 0).toDouble();
}

// Trace index 1 holds channel 1 and trace index 0 holds channel 2. Channel 1 runs from −40 to 39
// over the 80 samples; channel 2 repeats 0, 3, …, 18. The "-2.5 A/div" unit text makes channel 2
// read inverted. "4 ms/div" gives 0.5 ms a sample, since a division is 8 samples.
ScopePicture KnownPicture()
{
    ScopePicture p;
    for (int i = 0; i < TraceStore::SampleCount; ++i) {
        p.traces.setSample(1, i, qint16(i - 40));     // channel 1
        p.traces.setSample(0, i, qint16(3 * (i % 7))); // channel 2
    }
    p.channelText = {QStringLiteral("68:Instant speed"), QStringLiteral("67:Current, Iq")};
    p.unitText = {QStringLiteral("1024 RPM/div"), QStringLiteral("-2.5 A/div")};
    p.unit = {QStringLiteral("RPM"), QStringLiteral("A")};
    p.timeBaseText = QStringLiteral("4 ms/div");
    return p;
}

// Polylines of an SVG document as point lists.
QList<QVector<QPointF>> SvgPolylines(const QByteArray &svg, QString *rootName, QString *error)
{
    // rootName is set from the first start element only while it is empty, so callers must pass an
    // empty string.
    QList<QVector<QPointF>> lines;
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (rootName->isEmpty())
            *rootName = xml.name().toString();
        if (xml.name() == QLatin1String("polyline")) {
            QVector<QPointF> points;
            // points is split on single spaces into "x,y" pairs. A piece without exactly one comma
            // is dropped, such as the empty piece after a trailing space.
            for (const QString &pair : xml.attributes().value(QLatin1String("points")).toString().split(u' ')) {
                const QStringList xy = pair.split(u',');
                if (xy.size() == 2)
                    points << QPointF(xy[0].toDouble(), xy[1].toDouble());
            }
            lines << points;
        }
    }
    // error is written only when the reader failed, so a clean parse leaves the caller's string
    // empty.
    if (xml.hasError())
        *error = xml.errorString();
    return lines;
}

// y of the metafile layout's trace point: yc − (offset + s) × H/255, limited to the grid.
int PictureY(int sample, int offset)
{
    // The grid spans y 1900 to 5900 with its centre at 3900, and 255 steps cover 4000 units.
    // Sample 0 at offset 0 gives 3900. Sample 127 at offset 32 gives 3900 − 159 × 15.686 ≈ 1406,
    // which is clamped to the top edge, 1900.
    return int(std::lround(std::clamp(3900 - (offset + sample) * 4000.0 / 255, 1900.0, 5900.0)));
}

// Members are built in declaration order, so state, person and transport exist before link takes
// references to them, and link exists before identity and shell. scope is a QPointer so the tests
// can check that the window is still alive after printing.
struct OscilloWorld
{
    QTemporaryDir folder;
    AppState state;
    ScriptedPersonService person;
    ScriptedTransport transport;
    DriveLink link{LinkStateOf(state), transport, person};
    IdentityFollower identity{state, link};
    TestShell shell{state, link, person};
    QPointer<Oscillo> scope;

    OscilloWorld()
    {
        // The temporary folder serves as the application's folder, so the exported files land
        // there and are removed with it.
        InitApplication(state, folder.path());
        ResetCatalogue(state);
        shell.registerWindow(WindowKind::Scope, [this](int) { return new Oscillo(shell, WindowRowOf(WindowKind::Scope)); });
        shell.area().show();
        scope = qobject_cast<Oscillo *>(shell.openWindow(WindowKind::Scope));
    }
    QString path(const QString &name) const { return QDir(folder.path()).filePath(name); }
    // Known traces on two real channels, as a measurement leaves them.
    void fill()
    {
        for (int i = 0; i < TraceStore::SampleCount; ++i) {
            // traceOfChannel maps the channel number to its trace index. Channel 1 again runs from
            // −40 to 39, and channel 2 runs 60, 58, … down to −98.
            scope->traces().setSample(TraceStore::traceOfChannel(1), i, qint16(i - 40));
            scope->traces().setSample(TraceStore::traceOfChannel(2), i, qint16(60 - 2 * i));
        }
        scope->settings().channelTextChanged(1, QStringLiteral("68"));
        scope->settings().channelTextChanged(2, QStringLiteral("67"));
        // At "2 ms/div" with 8 samples a division, sample i falls at i × 0.25 ms; sample 10 is at
        // 2.5 ms.
        scope->settings().timeBaseTextChanged(QStringLiteral("2 ms/div"));
        scope->display().DrawTraces(2);
    }
    // Chooses the target in the dialog once it is up, then presses "&Print".
    void print(const char *target, const QString &file)
    {
        // The file answer is queued before the click, because the save request comes from inside
        // the dialog's handling of "&Print".
        person.fileAnswers.enqueue(QDir::toNativeSeparators(file));
        QPointer<Oscillo> window = scope;
        const QString name = QString::fromLatin1(target);
        // The timer is armed before the click because the click on the scope's button only returns
        // once the dialog is gone. The lambda runs from the dialog's own event loop. A failing
        // QVERIFY returns only from the lambda, but the failure is still recorded.
        QTimer::singleShot(0, scope, [window, name] {
            auto *dialog = window->findChild<PRINTSCO *>();
            QVERIFY(dialog);
            QVERIFY(dialog->isVisible());
            auto *option = dialog->findChild<QRadioButton *>(name);
            QVERIFY(option);
            QTest::mouseClick(option, Qt::LeftButton);
            QVERIFY(option->isChecked());
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("ButtonPrint")), Qt::LeftButton);
        });
        QTest::mouseClick(scope->findChild<QPushButton *>(QStringLiteral("ButtonPrint")), Qt::LeftButton);
    }
};

// Builds on ShellWorld's link, shell, clock, drive and folder. The drive is connected before any
// window opens.
struct RecordWorld : ShellWorld
{
    RecordWorld()
    {
        link.ConnectDrive();
        shell.mainWidth = 40000;
        shell.registerWindow(WindowKind::EightChannelScope, [this](int) { return new Scope8ca(shell, WindowRowOf(WindowKind::EightChannelScope), WindowRowOf(WindowKind::PictureViewer)); });
    }
    // A finished record of the motor speeding up, read by the window's own button.
    Scope8ca *openWithDriveRecord()
    {
        // The parameter writes go over the link to the simulated drive before ButtonRead is
        // pressed. This way the record exists when the window reads it, and the clock moves
        // between the first write and the recorder setup.
        auto *scope = qobject_cast<Scope8ca *>(shell.openWindow(WindowKind::EightChannelScope));
        link.WriteParameter(1, 4000, 50);
        clock().advanceBy(10 * Ms);
        link.WriteParameter(1, 0, 44);
        link.WriteParameter(1, 0, 45);
        link.WriteParameter(1, EightChannel::RecorderOptions, 46);
        link.WriteParameter(1, 2, 41);
        QTest::mouseClick(scope->findChild<QPushButton *>(QStringLiteral("ButtonRead")), Qt::LeftButton);
        return scope;
    }
};
} // namespace

// QTest runs the private slots in declaration order. Each xxx_data slot supplies the rows for the
// slot named xxx.
class ScopeDataOutTest : public QObject
{
    Q_OBJECT

private slots:
    void tableTexts_data();
    void tableTexts();
    void twoChannelValues_data();
    void twoChannelValues();
    void twoChannelHeadings();
    void comparisonTracesAreKept();
    void eightChannelValues();
    void svgPictureHoldsTheTraces_data();
    void svgPictureHoldsTheTraces();
    void exportDialogsProposeTheShotsName();
    void printDialogExports_data();
    void printDialogExports();
    void printDialogExportCancelled();
    void ctrlCCopiesTheTraces();
    void eightChannelRecordAsCsv();
};

// --- Texts ------------------------------------------------------------------------

void ScopeDataOutTest::tableTexts_data()
{
    // Each row gives a table with its exact CSV bytes and its tab-separated text.
    QTest::addColumn<Table>("table");
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("tsv");

    // CSV lines end in CRLF, and so does the last one. Tab text lines end in LF. Numbers print as
    // 0.5 and −1024, without padding.
    QTest::newRow("plain") << Table{{{QStringLiteral("Time (ms)"), {0, 0.5}}, {QStringLiteral("Speed (RPM)"), {32, -1024}}}}
                           << QByteArray("Time (ms),Speed (RPM)\r\n0,32\r\n0.5,-1024\r\n")
                           << QStringLiteral("Time (ms)\tSpeed (RPM)\n0\t32\n0.5\t-1024\n");
    // A heading holding a comma or quotes is quoted in CSV with its quotes doubled. The tab text
    // keeps it as it is.
    QTest::newRow("comma and quote in a heading")
        << Table{{{QStringLiteral("Channel 2 - 67:Current, \"Iq\" (A)"), {1.25}}}}
        << QByteArray("\"Channel 2 - 67:Current, \"\"Iq\"\" (A)\"\r\n1.25\r\n")
        << QStringLiteral("Channel 2 - 67:Current, \"Iq\" (A)\n1.25\n");
    // In CSV a tab or line break inside a field is kept within quotes. The tab text has no
    // quoting, so each one becomes a space.
    QTest::newRow("tab and line break in a heading")
        << Table{{{QStringLiteral("a\tb\nc"), {2}}}} << QByteArray("\"a\tb\nc\"\r\n2\r\n")
        << QStringLiteral("a b c\n2\n");
    // −0.0 is written as 0. Values keep twelve significant digits, so 1/3 gives 0.333333333333.
    // 123456789012345 has fifteen digits and switches to exponent form, 1.23456789012e+14.
    QTest::newRow("no minus zero, twelve digits, tiny values")
        << Table{{{QStringLiteral("v"), {-0.0, 1.0 / 3, 1e-7, 123456789012345.0}}}}
        << QByteArray("v\r\n0\r\n0.333333333333\r\n1e-07\r\n1.23456789012e+14\r\n")
        << QStringLiteral("v\n0\n0.333333333333\n1e-07\n1.23456789012e+14\n");
    // The row count follows the longest column. A missing cell is left empty, but its separator
    // stays: "1," and "1\t".
    QTest::newRow("short column leaves its cells empty")
        << Table{{{QStringLiteral("t"), {0, 1}}, {QStringLiteral("x"), {5}}}} << QByteArray("t,x\r\n0,5\r\n1,\r\n")
        << QStringLiteral("t\tx\n0\t5\n1\t\n");
    // Heading joins a name and a unit as "Angle (°)". CsvText writes the degree sign as the UTF-8
    // bytes C2 B0.
    QTest::newRow("units outside ASCII are UTF-8")
        << Table{{{Heading(QStringLiteral("Angle"), QStringLiteral("°")), {90}}}}
        << QByteArray("Angle (\xC2\xB0)\r\n90\r\n") << QStringLiteral("Angle (°)\n90\n");
}

void ScopeDataOutTest::tableTexts()
{
    QFETCH(Table, table);
    QFETCH(QByteArray, csv);
    QFETCH(QString, tsv);
    // CsvText yields bytes ready for a file, while TabText yields a QString for the clipboard.
    QCOMPARE(CsvText(table), csv);
    QCOMPARE(TabText(table), tsv);
}

void ScopeDataOutTest::twoChannelValues_data()
{
    // bit is −1 when no bit is selected on the channel; otherwise it is the selected bit.
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("bit");
    QTest::addColumn<int>("sample");
    QTest::addColumn<double>("time");
    QTest::addColumn<double>("value");

    // Channel 1: sample i − 40, 1024 RPM a division of 32 steps; channel 2: 3 × (i mod 7)
    // at −2.5 A a division (inverted). 4 ms a division of 8 samples.
    QTest::newRow("ch1 first") << 1 << -1 << 0 << 0.0 << -40 * 32.0;
    // Worked: 1024 RPM over 32 steps is 32 RPM a step. Sample 0 is −40 steps, so −1280 RPM. Sample
    // 40 is 0 steps at 40 × 0.5 = 20 ms, and sample 79 is at 39.5 ms.
    QTest::newRow("ch1 zero") << 1 << -1 << 40 << 20.0 << 0.0;
    QTest::newRow("ch1 last") << 1 << -1 << 79 << 39.5 << 39 * 32.0;
    // Sample 6 of channel 2 is 3 × 6 = 18 steps, times −2.5/32 A a step, giving −1.40625 A.
    QTest::newRow("ch2 inverted") << 2 << -1 << 6 << 3.0 << 18 * -2.5 / 32;
    QTest::newRow("ch2 bit set") << 2 << 4 << 6 << 3.0 << 18.0 / 32;
}

void ScopeDataOutTest::twoChannelValues()
{
    QFETCH(int, channel);
    QFETCH(int, bit);
    QFETCH(int, sample);
    QFETCH(double, time);
    QFETCH(double, value);
    ScopePicture p = KnownPicture();
    // bitSelection is indexed from 0, so channel 1 is entry 0.
    p.bitSelection[size_t(channel - 1)] = bit;
    if (bit >= 0)
        p.traces.channel(channel)[size_t(sample)] = 32; // a bit sample: one division or nothing
    const Table table = TwoChannelTable(p);
    QCOMPARE(table.columns.size(), 3);
    QCOMPARE(table.rowCount(), TraceStore::SampleCount);
    QCOMPARE(table.columns[0].values[sample], time);
    // A bit sample of 32 steps, one full division, reads as 1 in the table.
    QCOMPARE(table.columns[channel].values[sample], bit >= 0 ? 1.0 : value);
    // The read-out of the scope shows the same number.
    if (bit < 0)
        QCOMPARE(table.columns[channel].values[sample],
                 p.traces.channel(channel)[size_t(sample)] * SampleStepValue(p.unitText[size_t(channel - 1)]));
}

void ScopeDataOutTest::twoChannelHeadings()
{
    ScopePicture p = KnownPicture();
    // Headings are "Channel N - " plus the channel text, with the unit in parentheses.
    QCOMPARE(TwoChannelTable(p).columns[0].heading, QStringLiteral("Time (ms)"));
    QCOMPARE(TwoChannelTable(p).columns[1].heading, QStringLiteral("Channel 1 - 68:Instant speed (RPM)"));
    QCOMPARE(TwoChannelTable(p).columns[2].heading, QStringLiteral("Channel 2 - 67:Current, Iq (A)"));
    p.bitSelection[0] = 3;
    // A bit selection replaces the unit with "bit".
    QCOMPARE(TwoChannelTable(p).columns[1].heading, QStringLiteral("Channel 1 - 68:Instant speed (bit)"));
    p.unit[1].clear();
    // An empty unit drops the parentheses altogether.
    QCOMPARE(TwoChannelTable(p).columns[2].heading, QStringLiteral("Channel 2 - 67:Current, Iq"));
    // The header line of the file quotes the heading holding a comma.
    QVERIFY(CsvText(TwoChannelTable(p)).startsWith("Time (ms),Channel 1 - 68:Instant speed (bit),\"Channel 2 - 67:Current, Iq\"\r\n"));
}

void ScopeDataOutTest::comparisonTracesAreKept()
{
    ScopePicture p = KnownPicture();
    for (int i = 0; i < TraceStore::SampleCount; ++i) {
        // Trace indices 2 and 3 hold comparison traces, which belong to neither channel.
        p.traces.setSample(2, i, qint16(-i));
        p.traces.setSample(3, i, qint16(2 * i));
    }
    // Without compare mode the comparison traces are left out of the table.
    QCOMPARE(TwoChannelTable(p).columns.size(), 3);
    p.compareMode = true;
    const Table table = TwoChannelTable(p);
    QCOMPARE(table.columns.size(), 5);
    // Comparison columns are numbered from 1, so trace index 2 becomes "Trace 3". They hold raw
    // samples: sample 7 is −7 there, and 14 in trace index 3.
    QCOMPARE(table.columns[3].heading, QStringLiteral("Trace 3 (samples)"));
    QCOMPARE(table.columns[3].values[7], -7.0);
    QCOMPARE(table.columns[4].values[7], 14.0);
}

void ScopeDataOutTest::eightChannelValues()
{
    AppState state;
    ResetCatalogue(state);
    EightChannelRecord record;
    for (int k = 0; k < EightChannelRecord::SampleCount; ++k)
        for (int c = 0; c < EightChannelRecord::ChannelCount; ++c)
            record.words[size_t(8 * k + c)] = qint16(100 * c - 37 * k);
    record.driveType = 4010;
    record.timeScaleCode = 9; // full time (9 + 1) / 7.5 × 10 = 13.33 ms
    const EightChannel::ChannelTable &channels = EightChannel::RecorderChannelTable();
    const Table table = EightChannelTable(record, channels, state.catalogue);
    // One time column plus eight channel columns, over ten samples.
    QCOMPARE(table.columns.size(), 9);
    QCOMPARE(table.rowCount(), 10);
    QCOMPARE(table.columns[0].values[0], 0.0);
    // Times run from 0 to the full time in equal steps over nine intervals. With 13.33 ms over 9
    // steps, sample 3 is at about 4.444 ms.
    QCOMPARE(table.columns[0].values[9], 100.0 / 7.5);
    QVERIFY(std::abs(table.columns[0].values[3] - 3 * 100.0 / 7.5 / 9) < 1e-12);
    for (int c = 0; c < 8; ++c) {
        const int parameter = channels[size_t(c)].parameter;
        QCOMPARE(table.columns[c + 1].heading,
                 Heading(QString::number(parameter) + u':' + state.catalogue.name(parameter).trimmed(),
                         state.catalogue.unit(parameter)));
        for (int k = 0; k < 10; ++k) {
            const double value = table.columns[c + 1].values[k];
            // The third argument, 10, is the nominal current used below; the table's values equal
            // ScaledValue for each word.
            QCOMPARE(value, EightChannel::ScaledValue(state.catalogue, parameter, 10, record.word(c, k)));
            // What the value column shows is this number cut down to hundredths.
            const QString shown = EightChannel::ChannelValueText(state.catalogue, parameter, 10, record.word(c, k));
            // The displayed number is cut to hundredths, so it may lie up to 0.01 below the
            // table's value. A number field exactly six characters wide is let through without
            // this check.
            QVERIFY2(std::abs(Leading(shown) - value) < 0.01 + 1e-9 || shown.section(u' ', 0, 0).size() == 6,
                     qPrintable(shown));
        }
    }
    // Current channels scale by the nominal current: 67 is 2·1.414·In/16384 a step.
    for (int c = 0; c < 8; ++c) {
        // Worked: word(c, 1) is 100c − 37, and each step is 2 × 1.414 × 10 / 16384 ≈ 0.001726 A.
        if (channels[size_t(c)].parameter == 67)
            QCOMPARE(table.columns[c + 1].values[1], 2 * 1.414 * 10 / 16384.0 * record.word(c, 1));
    }
}

// --- Picture ------------------------------------------------------------------------

void ScopeDataOutTest::svgPictureHoldsTheTraces_data()
{
    QTest::addColumn<bool>("compare");
    QTest::addColumn<bool>("black");
    // With compare mode on, the comparison traces add two more polylines.
    QTest::newRow("colour") << false << false;
    QTest::newRow("black, comparison traces") << true << true;
}

void ScopeDataOutTest::svgPictureHoldsTheTraces()
{
    QFETCH(bool, compare);
    QFETCH(bool, black);
    ScopePicture p = KnownPicture();
    p.compareMode = compare;
    // Channel 1 gets an offset of 32 steps, and channel 2 none.
    p.zeroOffset = {32, 0};
    // 127 + 32 = 159 steps puts this point above the grid, so it must be clamped to y 1900.
    p.traces.channel(1)[5] = 127; // above the grid with its offset: drawn on the top edge
    PrintChoices choices;
    // The title holds <, > and &, so it shows whether the SVG text is escaped.
    choices.title = QStringLiteral("Run <7> & co");
    choices.black = black;
    const QByteArray svg = PictureSvg(p, choices);

    QString root;
    QString error;
    const QList<QVector<QPointF>> lines = SvgPolylines(svg, &root, &error);
    QCOMPARE(error, QString());
    QCOMPARE(root, QStringLiteral("svg"));
    QCOMPARE(lines.size(), compare ? 4 : 2);
    // Channel 2 first, then channel 1, 80 points each, placed as in the metafile.
    for (int n = 0; n < 2; ++n) {
        const int channel = n == 0 ? 2 : 1;
        QCOMPARE(lines[n].size(), TraceStore::SampleCount);
        for (int i = 0; i < TraceStore::SampleCount; ++i) {
            // x steps 5300/80 = 66.25 units a sample from 200, rounded: sample 79 lies at 5433.75,
            // written as 5434.
            QCOMPARE(lines[n][i].x(), std::round(200 + i * 5300.0 / 80));
            // The SVG's y is truncated to an integer and compared with the rounded layout value.
            QCOMPARE(int(lines[n][i].y()),
                     PictureY(p.traces.channel(channel)[size_t(i)], p.zeroOffset[size_t(channel - 1)]));
        }
    }
    // lines[1] is channel 1, and its point 5 is the clamped one.
    QCOMPARE(int(lines[1][5].y()), 1900);
    // The texts are there, escaped.
    QVERIFY(svg.contains("Run &lt;7&gt; &amp; co"));
    QVERIFY(svg.contains("Channel 1 - Param. 68:Instant speed"));
    QVERIFY(svg.contains("Time scale : 4 ms/div"));
    // #800000 is the colour stroke, present only in the colour picture. Black mode uses #000000 in
    // its place.
    QVERIFY(svg.contains(black ? "stroke=\"#000000\"" : "stroke=\"#800000\""));
    QCOMPARE(svg.contains("stroke=\"#800000\""), !black);
    // Sized as the metafile: 5808 × 6144 units at 1280 an inch.
    QVERIFY(svg.contains("viewBox=\"-176 0 5808 6144\""));
}

void ScopeDataOutTest::exportDialogsProposeTheShotsName()
{
    const auto csv = CsvDialog(QStringLiteral("/data/shots"), QStringLiteral("RUN7.WMF"));
    // Only the extension of the picture name is changed, and the base "RUN7" is kept.
    QCOMPARE(csv.initialName, QStringLiteral("RUN7.CSV"));
    QCOMPARE(csv.initialFolder, QStringLiteral("/data/shots"));
    QCOMPARE(csv.defaultExtension, QStringLiteral("CSV"));
    // The filter keeps the "description|pattern|…" pairs in one string.
    QCOMPARE(csv.filter, QStringLiteral("CSV files(*.CSV)|*.CSV|All files(*.*)|*.*"));
    QVERIFY(csv.overwritePrompt);
    // Only the last extension is replaced: "a.b.SVG" becomes "a.b.PNG". An empty name stays empty.
    QCOMPARE(PngDialog(QString(), QStringLiteral("a.b.SVG")).initialName, QStringLiteral("a.b.PNG"));
    QCOMPARE(SvgDialog(QString(), QString()).initialName, QString());
    // The extension test ignores case, accepts both slash kinds and looks only at the file name. A
    // folder named ".csv" does not count.
    QVERIFY(IsCsvName(QStringLiteral("/x/K.csv")));
    QVERIFY(IsCsvName(QStringLiteral("C:\\x\\K.CSV")));
    QVERIFY(!IsCsvName(QStringLiteral("/x/K.SPY")));
    QVERIFY(!IsCsvName(QStringLiteral("/x.csv/K")));
}

// --- The windows ----------------------------------------------------------------------

void ScopeDataOutTest::printDialogExports_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("dialogTitle");
    // target is the object name of the dialog's radio button. dialogTitle is the title the save
    // request must carry.
    QTest::newRow("CSV") << "OptPrintOnCsv" << "RUN.CSV" << "Export traces as CSV";
    QTest::newRow("PNG") << "OptPrintOnPng" << "RUN.PNG" << "Export to PNG picture";
    QTest::newRow("SVG") << "OptPrintOnSvg" << "RUN.SVG" << "Export to SVG picture";
}

// The scope's "&Print", the dialog's own option and button pressed: the file must come
// out holding what the window shows.
void ScopeDataOutTest::printDialogExports()
{
    QFETCH(QString, target);
    QFETCH(QString, file);
    QFETCH(QString, dialogTitle);
    // A fresh world for each row, so state, the temporary folder and the scripted answers do not
    // carry over between rows.
    OscilloWorld w;
    QVERIFY(w.scope);
    // The window must be shown before filling and printing, so its drawing and its sizes are real.
    QVERIFY(QTest::qWaitForWindowExposed(w.scope));
    w.fill();
    const QString path = w.path(file);
    w.print(target.toLatin1().constData(), path);
    // The QPointer being still set proves the window was not destroyed by printing.
    QVERIFY(w.scope);
    QCOMPARE(w.person.texts(), QStringList());
    QCOMPARE(w.person.fileRequests.size(), 1);
    QCOMPARE(w.person.fileRequests[0].title, dialogTitle);
    // Only the file name is remembered, without its folder.
    QCOMPARE(w.state.settings.PictureFileTitle, file);
    QVERIFY(!w.scope->findChild<QWidget *>(QStringLiteral("BoxWaitPrint"))->isVisible());
    QVERIFY(QFile::exists(path));
    // The picture the window shows is what every export must match.
    const ScopePicture shown = w.scope->picture();

    if (file.endsWith(QLatin1String(".PNG"))) {
        QImage image;
        QVERIFY(image.load(path, "PNG"));
        // The metafile's picture bounds for the dialog's choices, at 150 dots an inch.
        const PlaceableBounds bounds = ScopePictureBounds(w.scope->findChild<PRINTSCO *>()->choices(), false);
        QCOMPARE(image.width(), int(std::lround((bounds.right - bounds.left) * 150.0 / 1280)));
        QCOMPARE(image.height(), int(std::lround((bounds.bottom - bounds.top) * 150.0 / 1280)));
        QVERIFY(image.width() > 600);
        // Channel 1 in red is on it somewhere, and the paper is white.
        bool red = false;
        for (int y = 0; y < image.height() && !red; ++y)
            for (int x = 0; x < image.width() && !red; ++x)
                red = image.pixelColor(x, y) == QColor(0x80, 0, 0);
        QVERIFY(red);
        QCOMPARE(image.pixelColor(1, 1), QColor(Qt::white));
        return;
    }
    const QByteArray bytes = ReadBytes(path);
    if (file.endsWith(QLatin1String(".SVG"))) {
        QString root;
        QString error;
        const QList<QVector<QPointF>> lines = SvgPolylines(bytes, &root, &error);
        QCOMPARE(error, QString());
        QCOMPARE(root, QStringLiteral("svg"));
        // The window's picture is not in compare mode, so there are two polylines. Channel 1 is
        // the second, with a zero offset.
        QCOMPARE(lines.size(), 2);
        for (int i = 0; i < TraceStore::SampleCount; ++i)
            QCOMPARE(int(lines[1][i].y()), PictureY(shown.traces.channel(1)[size_t(i)], 0));
        QVERIFY(bytes.contains(("Channel 1 - Param. " + w.scope->settings().channel(1).text).toUtf8()));
        return;
    }

    // CSV: Python reads back the time and the values the read-out shows.
    QCOMPARE(bytes, CsvText(TwoChannelTable(shown)));
    bool ran = false;
    const QList<QStringList> rows = PythonCsvRows(path, &ran);
    if (!ran)
        QSKIP("python3 is not installed");
    // One header row plus one row for each of the 80 samples.
    QCOMPARE(rows.size(), 1 + TraceStore::SampleCount);
    const QString unit1 = w.state.catalogue.unit(68).trimmed();
    QCOMPARE(rows[0], QStringList({QStringLiteral("Time (ms)"),
                                   Heading(QStringLiteral("Channel 1 - ") + w.scope->settings().channel(1).text, unit1),
                                   Heading(QStringLiteral("Channel 2 - ") + w.scope->settings().channel(2).text,
                                           w.state.catalogue.unit(67))}));
    for (int i = 0; i < TraceStore::SampleCount; ++i) {
        QCOMPARE(rows[i + 1].size(), 3);
        // Worked: 2 ms a division over 8 samples is 0.25 ms a sample, so row i holds i × 0.25.
        QCOMPARE(rows[i + 1][0].toDouble(), i * 2.0 / 8);
        // Moving the cursor and refreshing makes the read-outs show sample i.
        w.scope->display().setCursorIndex(i);
        w.scope->display().updateReadouts(i);
        // The file keeps every digit; shown as the read-out shows numbers, it reads the same.
        for (int c = 1; c <= 2; ++c)
            QCOMPARE(ValueText(rows[i + 1][c].toDouble(), w.scope->display().channelUnit(c)),
                     w.scope->display().readout(c));
    }
    // Channel 1 is not all zero: the scale came through.
    QVERIFY(rows[1][1].toDouble() < 0);
}

void ScopeDataOutTest::printDialogExportCancelled()
{
    OscilloWorld w;
    QVERIFY(QTest::qWaitForWindowExposed(w.scope));
    w.fill();
    // With no answer queued, the save request comes back without a file, which the checks below
    // treat as cancelled.
    w.person.fileAnswers.clear();
    QPointer<Oscillo> window = w.scope;
    QTimer::singleShot(0, w.scope, [window] {
        auto *dialog = window->findChild<PRINTSCO *>();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QRadioButton *>(QStringLiteral("OptPrintOnCsv")), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("ButtonPrint")), Qt::LeftButton);
    });
    QTest::mouseClick(w.scope->findChild<QPushButton *>(QStringLiteral("ButtonPrint")), Qt::LeftButton);
    // The save dialog was cancelled: nothing written, nothing remembered, no message.
    QCOMPARE(w.person.fileRequests.size(), 1);
    QCOMPARE(w.person.texts(), QStringList());
    QCOMPARE(w.state.settings.PictureFileTitle, QString());
    // No CSV file was written into the application's folder.
    QVERIFY(QDir(w.folder.path()).entryList({QStringLiteral("*.CSV")}).isEmpty());
    // The choice stays with the dialog: not the printer, not the metafile.
    const PrintChoices &choices = w.scope->findChild<PRINTSCO *>()->choices();
    // The CSV choice is kept after the cancel, and the metafile flag stays off.
    QCOMPARE(choices.target, PrintTarget::Csv);
    QVERIFY(!choices.toMetafile);
}

void ScopeDataOutTest::ctrlCCopiesTheTraces()
{
    OscilloWorld w;
    QVERIFY(QTest::qWaitForWindowExposed(w.scope));
    w.fill();
    // The clipboard gets a known text first, so a copy that does nothing cannot pass on an old
    // value.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    auto *graph = w.scope->findChild<QWidget *>(QStringLiteral("PictGraph"));
    QVERIFY(graph);
    // The key click goes to the focused graph, which is where the copy shortcut must work.
    graph->setFocus();
    QTest::keyClick(graph, Qt::Key_C, Qt::ControlModifier);
    const QString text = QGuiApplication::clipboard()->text();
    QCOMPARE(text, TabText(TwoChannelTable(w.scope->picture())));
    // SkipEmptyParts drops the empty piece after the final line break, which leaves header plus 80
    // lines.
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1 + TraceStore::SampleCount);
    // Row of sample 10: time 2.5 ms, then the read-outs' numbers.
    w.scope->display().updateReadouts(10);
    const QStringList row = lines[11].split(u'\t');
    QCOMPARE(row.size(), 3);
    QCOMPARE(row[0].toDouble(), 2.5);
    QCOMPARE(ValueText(row[1].toDouble(), w.scope->display().channelUnit(1)), w.scope->display().readout(1));
    QCOMPARE(ValueText(row[2].toDouble(), w.scope->display().channelUnit(2)), w.scope->display().readout(2));
    // Worked: sample 10 of channel 1 is 10 − 40 = −30 steps times the step value of its unit text.
    QCOMPARE(row[1].toDouble(), (10 - 40) * SampleStepValue(w.scope->settings().unitText(1)));

    // The graph's context menu offers the same.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QAction *copy = graph->findChild<QAction *>(QStringLiteral("ActionCopyTraces"));
    QVERIFY(copy);
    QVERIFY(graph->actions().contains(copy));
    // ActionsContextMenu builds the right-click menu from the widget's actions, so the action must
    // be attached to the graph itself.
    QCOMPARE(graph->contextMenuPolicy(), Qt::ActionsContextMenu);
    copy->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
}

// The simulator's record, read with the window's button: stored as CSV from the store
// dialog (a ".CSV" name), copied with Ctrl+C, and the ".SPY" store left as it was.
void ScopeDataOutTest::eightChannelRecordAsCsv()
{
    RecordWorld w;
    Scope8ca *scope = w.openWithDriveRecord();
    QVERIFY(scope);
    const QVector<qint16> drive = w.drive().recorder().recordWords();
    // Worked: channel 2 at sample 9 is word 8 × 9 + 2 = 74 of the simulator's record.
    QCOMPARE(scope->record().word(2, 9), drive[8 * 9 + 2]);

    const QString csv = w.folder.filePath(QStringLiteral("RECORD.CSV"));
    // The answer is queued before the store button asks for a file name.
    w.person.fileAnswers.enqueue(QDir::toNativeSeparators(csv));
    QTest::mouseClick(scope->findChild<QPushButton *>(QStringLiteral("ButtonStoreTrace")), Qt::LeftButton);
    // The store dialog still offers SPY files; the ".CSV" name typed into it picks the CSV output.
    QCOMPARE(w.person.fileRequests.last().filter, QStringLiteral("Spy files(*.SPY)|*.SPY|All files(*.*)|*.*"));
    QCOMPARE(w.state.settings.ScopeFileTitle, QStringLiteral("RECORD.CSV"));
    const QByteArray bytes = ReadBytes(csv);
    QCOMPARE(bytes, CsvText(scope->valuesTable()));
    // A CSV store writes only the table, and no [PARAMETERS] section from the record format.
    QVERIFY(!bytes.contains("[PARAMETERS]"));

    // Ctrl+C on the graph: the same table, tab-separated.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    auto *graph = scope->findChild<QWidget *>(QStringLiteral("PictGraph"));
    graph->setFocus();
    QTest::keyClick(graph, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), TabText(scope->valuesTable()));

    // A ".SPY" name still stores the record file.
    const QString spy = w.folder.filePath(QStringLiteral("RECORD.SPY"));
    w.person.fileAnswers.enqueue(QDir::toNativeSeparators(spy));
    QTest::mouseClick(scope->findChild<QPushButton *>(QStringLiteral("ButtonStoreTrace")), Qt::LeftButton);
    // A ".SPY" name still writes the record format with its [PARAMETERS] section.
    QVERIFY(ReadBytes(spy).contains("[PARAMETERS]"));

    // The context menu's export asks with its own dialog.
    const QString exported = w.folder.filePath(QStringLiteral("AGAIN.CSV"));
    w.person.fileAnswers.enqueue(QDir::toNativeSeparators(exported));
    graph->findChild<QAction *>(QStringLiteral("ActionExportCsv"))->trigger();
    QCOMPARE(w.person.fileRequests.last().title, QStringLiteral("Export traces as CSV"));
    // The proposed name is the last stored name, RECORD.SPY, with its extension turned to CSV.
    QCOMPARE(w.person.fileRequests.last().initialName, QStringLiteral("RECORD.CSV"));
    QCOMPARE(ReadBytes(exported), bytes);

    // Python reads the values the window's value column shows (each cut to hundredths).
    bool ran = false;
    const QList<QStringList> rows = PythonCsvRows(csv, &ran);
    if (!ran)
        QSKIP("python3 is not installed");
    // One header row plus ten samples, each with time plus eight channels.
    QCOMPARE(rows.size(), 11);
    QCOMPARE(rows[0].size(), 9);
    // Column 3 is recorder channel index 2, which holds parameter 68 in the recorder's channel
    // table.
    QCOMPARE(rows[0][3], Heading(QStringLiteral("68:") + w.state.catalogue.name(68).trimmed(), w.state.catalogue.unit(68)));
    scope->ButtonAdvanced_Click(true);
    for (int k = 0; k < 10; ++k) {
        // The time column must match RecordSampleTimeMs for the record's own time scale code.
        QVERIFY(std::abs(rows[k + 1][0].toDouble() - RecordSampleTimeMs(scope->record().timeScaleCode, k)) < 1e-9);
        // The cursor on sample k: the labels show that sample.
        const EightChannel::PlotSize plot = scope->plot();
        // The press is made at the cursor's present x, so the drag that follows moves the cursor.
        scope->PictGraph_MouseDown({EightChannel::CursorX(scope->cursorIndex(), plot), 10});
        // The drag stops at 79/80 of the width, which still reaches the last sample.
        scope->PictGraph_MouseMove({std::min(EightChannel::CursorX(k, plot), 79.0 / 80 * plot.width), 10}, true);
        scope->PictGraph_MouseUp();
        QCOMPARE(scope->cursorIndex(), k);
        for (int c = 0; c < 8; ++c) {
            const QString shown = scope->findChild<QLabel *>(QStringLiteral("ChanVal_%1").arg(c))->text();
            const double read = rows[k + 1][c + 1].toDouble();
            // The file value is cut to hundredths the way the label cuts it. 0.011 allows for
            // floating-point error at the cut. Six-character number fields are let through, as in
            // eightChannelValues.
            QVERIFY2(std::abs(std::trunc(read * 100) / 100 - Leading(shown)) < 0.011
                         || shown.section(u' ', 0, 0).size() == 6,
                     qPrintable(QStringLiteral("k %1 c %2: %3 vs %4").arg(k).arg(c).arg(read).arg(shown)));
        }
    }
    // Row 10 is the last sample, and column 3 is parameter 68's channel.
    QVERIFY(rows[10][3].toDouble() > 0); // the motor was speeding up
}

QTEST_MAIN(ScopeDataOutTest)
#include "tst_scope_data_out.moc"
