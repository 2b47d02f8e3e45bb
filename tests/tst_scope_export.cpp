// Printing and metafile export of the scope picture: the placeable header, the
// metafile's records, the two page layouts (traces, pens, limits, texts), the
// metafile opened by another program (libwmf's wmf2svg), the printed page read
// back from a PDF, and the "Print scope" dialog.
#include "FileBytes.h"
#include "FileLimits.h"
#include "ScriptedPersonService.h"
#include "ScriptedTransport.h"
#include "TestShell.h"
#include "app/AppState.h"
#include "app/DriveIdentity.h"
#include "link/DriveLink.h"
#include "scope/Metafile.h"
#include "scope/ScopeDisplay.h"
#include "scope/ScopeExport.h"
#include "scope/ScopePrint.h"
#include "scope/ScopeSettings.h"
#include "scope/ui/Oscillo.h"
#include "scope/ui/PRINTSCO.h"
#include "shell/ui/WindowTable.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>

namespace
{
using Pen = ScopeCanvas::Pen;
using LineStyle = ScopeCanvas::LineStyle;

// Builds the picture most tests share. Index 1 holds 1.5 sine periods of amplitude 90, because the
// argument reaches 3π after 80 samples. Index 0 is a step: -40 below sample 30, 60 up to sample
// 49, then 10. Indices 2 and 3 are opposite ramps (-40..39 and 40..-39), which the layouts draw as
// the comparison traces.
ScopePicture SamplePicture()
{
    ScopePicture p;
    for (int i = 0; i < TraceStore::SampleCount; ++i) {
        p.traces.setSample(1, i, qint16(std::lround(90 * std::sin(i * 3 * M_PI / 80))));
        p.traces.setSample(0, i, qint16(i < 30 ? -40 : (i < 50 ? 60 : 10)));
        p.traces.setSample(2, i, qint16(i - 40));
        p.traces.setSample(3, i, qint16(40 - i));
    }
    // The channel texts and unit texts come back as "Channel 1 - Param. 68:Instant speed" and
    // "1024 RPM/div" in the drawn pictures.
    p.channelText = {QStringLiteral("68:Instant speed"), QStringLiteral("182:Current Iq")};
    p.unitText = {QStringLiteral("1024 RPM/div"), QStringLiteral("2.83 A/div")};
    p.timeBaseText = QStringLiteral("4 ms/div");
    p.levelText = QStringLiteral("4.5 div");
    p.positionText = QStringLiteral("3 div");
    p.triggerOn = true;
    // Trigger on channel 2 with a falling edge gives the text "Trigger :    Channel 2  Slope -".
    p.triggerChannel = 2;
    p.positiveEdge = false;
    // Each channel has five values in the order the layouts label them: mean, min, max, standard
    // deviation and resolution. For example, "Min : -3 A" is channel 2's second entry and "Resol.:
    // 0.09 A" its fifth.
    p.statistics = {{{"512 RPM", "-1500 RPM", "1800 RPM", "900 RPM", "32 RPM"},
                     {"1.2 A", "-3 A", "5 A", "2 A", "0.09 A"}}};
    // The four numbers are printed as "Type 4008   S/N 1234   Axis 3   Firmware version 300", so
    // they are type, serial, axis and firmware, in that order.
    p.info = {QStringLiteral("Friday, 13 December 2024"), QStringLiteral("09:41"), 4008, 1234, 3, 300};
    return p;
}

// Every text box is on, so the layouts draw the title, drive line, date, time and trigger or
// statistics. The black and metafile choices keep their defaults.
PrintChoices AllChoices()
{
    PrintChoices c;
    c.title = QStringLiteral("Speed step response");
    c.driveType = c.driveSerial = c.driveFirmware = c.driveAxis = c.date = c.time = c.trigger = true;
    return c;
}

// Keeps what the layouts draw.
struct RecordingCanvas : ScopeCanvas
{
    // Each shape keeps the pen that was in force when it was drawn, so tests can tell which pen
    // drew which trace or line.
    struct Polyline
    {
        Pen pen;
        QVector<QPoint> points;
    };
    struct Line
    {
        Pen pen;
        QLine line;
    };
    // Current pen. line and polyline copy it at the time of the call.
    Pen pen;
    QList<Polyline> polylines;
    QList<Line> lines;
    QStringList texts;

    void setPen(const Pen &p) override { pen = p; }
    void setFont(const Font &) override {}
    void line(int x1, int y1, int x2, int y2) override { lines.append({pen, QLine(x1, y1, x2, y2)}); }
    void polyline(const QVector<QPoint> &points) override { polylines.append({pen, points}); }
    void filledRectangle(int, int, int, int) override {}
    void text(int, int, const QString &t) override { texts << t; }
    // A fixed 100 units per character makes any width-based placement predictable without real
    // fonts.
    int textWidth(const QString &t) override { return 100 * int(t.size()); }
};

// The painter canvas of the PNG picture, keeping where each text went and how wide
// it was drawn.
struct MeasuringPainterCanvas : PainterCanvas
{
    using PainterCanvas::PainterCanvas;
    // Rectangle of each drawn text, keyed by the text. A text drawn twice keeps only its last
    // rectangle, because insert replaces the entry.
    QHash<QString, QRect> placed;
    void text(int x, int y, const QString &t) override
    {
        // The width is the one the painter canvas itself measures; the height is a fixed 180
        // units. The rectangle is used to compare neighbouring texts.
        placed.insert(t, QRect(x, y, textWidth(t), 180));
        PainterCanvas::text(x, y, t);
    }
};

// Reads a 16-bit little-endian word at a byte offset, as the header and the records store them.
// For example, the checksum 0xA341 is stored as the bytes 41 A3.
quint16 Word(const QByteArray &b, qsizetype at)
{
    return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8));
}

// Low word first, then the high word shifted up by 16.
quint32 Dword(const QByteArray &b, qsizetype at)
{
    return Word(b, at) | (quint32(Word(b, at + 2)) << 16);
}

// Waits up to 60 s. If the process did not exit normally, the exit code is -1. Only standard
// output is returned.
QString Run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Drives the dialog once it is shown: options, title, then "&Print" (or "&Cancel").
void AnswerDialog(QWidget *scopeWindow, const std::function<void(PRINTSCO *)> &fill, const char *button = "ButtonPrint")
{
    // The zero-delay timer fires only once an event loop runs, so it has to be set up before the
    // call that shows the dialog. It then finds the dialog among the window's children. A failing
    // QVERIFY inside the lambda only leaves the lambda, so no button is clicked.
    QTimer::singleShot(0, scopeWindow, [scopeWindow, fill, button] {
        auto *dialog = scopeWindow->findChild<PRINTSCO *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        if (fill)
            fill(dialog);
        // The button is found by its object name. The default clicks "&Print".
        QTest::mouseClick(dialog->findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
    });
}

// Builds the application around a bare scope window. Members are constructed in declaration order:
// link needs state, transport and person; identity needs state and link; shell needs all three.
// Reordering these members therefore breaks construction.
struct DialogWorld
{
    QTemporaryDir folder;
    AppState state;
    ScriptedPersonService person;
    ScriptedTransport transport;
    DriveLink link{LinkStateOf(state), transport, person};
    IdentityFollower identity{state, link};
    TestShell shell{state, link, person};
    QWidget scopeWindow;
    // source.picture hands out a copy of this on every call, so a test can change it between two
    // runs of the dialog.
    ScopePicture picture = SamplePicture();
    QStringList waitPanel; // "on"/"off" in order
    bool closing = false;
    // RunScopePrint receives these callbacks. They read the picture, its analysis flag and the
    // closing flag, and they log each wait-panel change.
    ScopePrintSource source;

    DialogWorld()
    {
        InitApplication(state, folder.path());
        source.picture = [this] { return picture; };
        source.analysisShown = [this] { return picture.analysisShown; };
        source.closeRequested = [this] { return closing; };
        source.showWaitPanel = [this](bool on) { waitPanel << (on ? QStringLiteral("on") : QStringLiteral("off")); };
        // A printed page lands in page.pdf inside the temporary folder, so tests can tell whether
        // printing happened.
        shell.printer().setOutputFileName(path(QStringLiteral("page.pdf")));
    }
    QString path(const QString &name) const { return QDir(folder.path()).filePath(name); }
};
} // namespace

// QTest runs each private slot as a test. A slot ending in _data supplies the rows for the slot of
// the same name.
class ScopeExportTest : public QObject
{
    Q_OBJECT

private slots:
    void placeableHeader_data();
    void placeableHeader();
    void pictureBounds_data();
    void pictureBounds();
    void metafileRecordsAreWellFormed();
    void exportToAMissingFolderFails();
    void exportOnFullDiskKeepsFile();
    void channelPens_data();
    void channelPens();
    void tracePoints();
    void triggerOrStatistics_data();
    void triggerOrStatistics();
    void metafileOpensInWmf2svg();
    void exportedPicturesSpeakAsTheScreen();
    void printedPage_data();
    void printedPage();
    void printerFaultIsShown();
    void dialogExportsToTheChosenFile();
    void dialogPrintsAndKeepsItsChoices();
    void dialogCancelled_data();
    void dialogCancelled();
    void scopeWindowButtons();
};

// Row 2's checksum differs from row 1's by 0x0300 (768). Row 3 is row 1 with the old bottom 6144
// (0x1800) XORed out and 1068 and 8064 XORed in. So the checksum is the XOR of the header words,
// and a top of 0 adds nothing.
void ScopeExportTest::placeableHeader_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<quint16>("checksum");
    QTest::newRow("top 0, bottom 6144") << 0 << 6144 << quint16(0xA341);
    QTest::newRow("top 768, bottom 6144") << 768 << 6144 << quint16(0xA041);
    QTest::newRow("top 1068, bottom 8064") << 1068 << 8064 << quint16(0xA341 ^ 1068 ^ 0x1800 ^ 8064);
}

void ScopeExportTest::placeableHeader()
{
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(quint16, checksum);

    // Left -176, right 5632 and 1280 units per inch stay fixed, so across the rows only the top,
    // bottom and checksum words change.
    const QByteArray header = PlaceableHeader({-176, top, 5632, bottom, 1280});
    QCOMPARE(header.size(), 22);
    QCOMPARE(header.left(8), QByteArray::fromHex("D7CDC69A000050FF"));
    QCOMPARE(Word(header, 8), quint16(top));
    QCOMPARE(header.mid(10, 2), QByteArray::fromHex("0016"));
    QCOMPARE(Word(header, 12), quint16(bottom));
    QCOMPARE(header.mid(14, 6), QByteArray::fromHex("000500000000"));
    QCOMPARE(Word(header, 20), checksum);
    // On the first row, also checks the byte order of the stored checksum.
    if (top == 0 && bottom == 6144)
        QCOMPARE(header.mid(20), QByteArray::fromHex("41A3"));

    // Put in front of a file, which grows by exactly the header.
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(QStringLiteral("x.wmf"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("metafile body");
    out.close();
    // The header is put in front of existing content. Comparing with header + body shows the body
    // is untouched and exactly 22 bytes were added.
    QVERIFY(AddPlaceableHeader(file, {-176, top, 5632, bottom, 1280}));
    QCOMPARE(ReadBytes(file), header + "metafile body");
}

void ScopeExportTest::pictureBounds_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("drive");
    QTest::addColumn<bool>("date");
    QTest::addColumn<bool>("time");
    QTest::addColumn<bool>("trigger");
    QTest::addColumn<bool>("analysis");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    // The top follows the highest item shown: 0 with a title, 464 with any drive box, 768 with
    // date or time, 1068 with nothing. The bottom stays 6144 unless the trigger box is on. With it
    // on, the bottom is 7216 for the trigger texts, or 8064 when the analysis (statistics) is
    // shown.
    QTest::newRow("no title, no drive, date") << "" << false << true << false << false << false << 768 << 6144;
    QTest::newRow("title, all, analysis") << "T" << true << true << true << true << true << 0 << 8064;
    QTest::newRow("drive only, trigger") << "" << true << false << false << true << false << 464 << 7216;
    QTest::newRow("time only") << "" << false << false << true << false << true << 768 << 6144;
    QTest::newRow("nothing") << "" << false << false << false << false << false << 1068 << 6144;
}

void ScopeExportTest::pictureBounds()
{
    QFETCH(QString, title);
    QFETCH(bool, drive);
    QFETCH(bool, date);
    QFETCH(bool, time);
    QFETCH(bool, trigger);
    QFETCH(bool, analysis);
    QFETCH(int, top);
    QFETCH(int, bottom);

    PrintChoices c;
    c.title = title;
    c.driveSerial = drive; // any one of the four drive boxes
    c.date = date;
    c.time = time;
    c.trigger = trigger;
    // Left, right and units per inch never depend on the choices.
    const PlaceableBounds bounds = ScopePictureBounds(c, analysis);
    QCOMPARE(bounds.left, -176);
    QCOMPARE(bounds.top, top);
    QCOMPARE(bounds.right, 5632);
    QCOMPARE(bounds.bottom, bottom);
    QCOMPARE(bounds.unitsPerInch, 1280);
}

void ScopeExportTest::metafileRecordsAreWellFormed()
{
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(QStringLiteral("SCOPE.WMF"));
    ScopePicture picture = SamplePicture();
    // Compare mode adds the two comparison traces, so the walk below expects four polylines.
    picture.compareMode = true;
    PrintChoices choices = AllChoices();
    QVERIFY(ExportScopeMetafile(file, picture, choices));

    const QByteArray bytes = ReadBytes(file);
    QCOMPARE(bytes.left(22), PlaceableHeader(ScopePictureBounds(choices, false)));
    const QByteArray wmf = bytes.mid(22);
    QCOMPARE(Word(wmf, 0), quint16(1));      // metafile in a file
    QCOMPARE(Word(wmf, 2), quint16(9));      // header words
    QCOMPARE(Word(wmf, 4), quint16(0x0300)); // version
    // The size field counts 16-bit words, so twice its value equals the byte count after the
    // placeable header.
    QCOMPARE(qsizetype(Dword(wmf, 6)) * 2, wmf.size());
    // The slot count sizes the table of live objects. maxRecord is the announced largest record in
    // words.
    const int objectSlots = Word(wmf, 10);
    const quint32 maxRecord = Dword(wmf, 12);

    // Walk the records: sizes add up to the end-of-file record, objects are used
    // only while they exist and are all deleted at the end.
    QVector<bool> live(objectSlots, false);
    QSet<QString> pens; // style/width/colour reference of each pen created
    int polylines = 0;
    int lines = 0;
    QStringList texts;
    // The metafile header is 9 words, or 18 bytes, so the first record starts there.
    qsizetype at = 18;
    bool ended = false;
    // A record needs at least its size dword and function word (6 bytes). Its size must be at
    // least 3 words, no more than the announced maximum, and must not run past the end.
    while (at + 6 <= wmf.size()) {
        const quint32 size = Dword(wmf, at);
        const quint16 function = Word(wmf, at + 4);
        QVERIFY(size >= 3);
        QVERIFY(size <= maxRecord);
        QVERIFY(at + qsizetype(size) * 2 <= wmf.size());
        const qsizetype p = at + 6;
        switch (function) {
        case 0x0000:
            ended = true;
            break;
        // Each of the three creation records takes the lowest free slot, which is the number later
        // select and delete records refer to. For pens, the code reads a style word, a width word,
        // skips one word, then reads a 32-bit colour. The set keeps each distinct pen once.
        case 0x02FA: case 0x02FB: case 0x02FC: {
            if (function == 0x02FA)
                pens << QStringLiteral("%1/%2/%3")
                            .arg(Word(wmf, p))
                            .arg(Word(wmf, p + 2))
                            .arg(Word(wmf, p + 6) | (quint32(Word(wmf, p + 8)) << 16), 6, 16, QLatin1Char('0'));
            const int slot = int(live.indexOf(false));
            QVERIFY2(slot >= 0, "more objects than the header announces");
            live[slot] = true;
            break;
        }
        // A select must name a slot that currently holds an object.
        case 0x012D:
            QVERIFY(live.value(Word(wmf, p)));
            break;
        // A delete must name a live slot and frees it, so a later creation can reuse that number.
        case 0x01F0:
            QVERIFY(live.value(Word(wmf, p)));
            live[Word(wmf, p)] = false;
            break;
        // One point per sample: 3 record words, plus 1 count word, plus 2 words per point. For 80
        // samples that is 164 words.
        case 0x0325:
            ++polylines;
            QCOMPARE(int(Word(wmf, p)), TraceStore::SampleCount);
            QCOMPARE(size, quint32(3 + 1 + 2 * TraceStore::SampleCount));
            break;
        case 0x0213:
            ++lines;
            break;
        case 0x0521:
            // The text's byte length sits at p and its Latin-1 characters follow.
            texts << QString::fromLatin1(wmf.mid(p + 2, Word(wmf, p)));
            break;
        default:
            break;
        }
        // Advance by words. Stopping right after the end record means that at can equal the file
        // size only if that record is last.
        at += qsizetype(size) * 2;
        if (ended)
            break;
    }
    QVERIFY(ended);
    QCOMPARE(at, wmf.size());
    // Every object created has been deleted again.
    QVERIFY(!live.contains(true));
    QCOMPARE(polylines, 4); // two channels, two comparison traces
    // Grid and comparison traces solid black width 1, channel 1 solid red and channel 2
    // solid blue width 2, trigger dash-dot magenta (colour references are 00BBGGRR).
    QCOMPARE(pens, (QSet<QString>{QStringLiteral("0/1/000000"), QStringLiteral("0/2/000080"),
                                  QStringLiteral("0/2/800000"), QStringLiteral("3/1/800080")}));
    // At least the 9 + 11 division lines and 33 + 41 ticks counted in the wmf2svg check, plus
    // three more lines.
    QVERIFY(lines >= 9 + 33 + 11 + 41 + 1 + 2);
    QVERIFY(texts.contains(QStringLiteral("Speed step response")));
    QVERIFY(texts.contains(QStringLiteral("Channel 2 - Param. 182:Current Iq")));
    QVERIFY(texts.contains(QStringLiteral("   Type 4008   S/N 1234   Axis 3   Firmware version 300")));
    QVERIFY(texts.contains(QStringLiteral("Trigger :    Channel 2  Slope -")));
}

void ScopeExportTest::exportToAMissingFolderFails()
{
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(QStringLiteral("missing/SCOPE.WMF"));
    // The export reports failure and leaves no file behind.
    QVERIFY(!ExportScopeMetafile(file, SamplePicture(), AllChoices()));
    QVERIFY(!QFile::exists(file));
}

// A disk that fills up during the export: false, and an older picture stays whole
// (no cut-off file, no file without its header, no temporary beside it).
void ScopeExportTest::exportOnFullDiskKeepsFile()
{
#ifdef Q_OS_UNIX
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(QStringLiteral("SCOPE.WMF"));
    // A first, complete export is the older picture that must survive.
    QVERIFY(ExportScopeMetafile(file, SamplePicture(), AllChoices()));
    const QByteArray older = ReadBytes(file);
    QVERIFY(older.size() > 2000);
    ScopePicture picture = SamplePicture();
    picture.compareMode = true; // more records: a larger file
    bool exported = true;
    {
        // While it is in scope, the file size is capped at older + 100 bytes. The larger
        // compare-mode picture cannot fit, so writing fails. active() confirms the cap was really
        // set.
        FileSizeLimit limit(older.size() + 100);
        QVERIFY(limit.active());
        exported = ExportScopeMetafile(file, picture, AllChoices());
    }
    QVERIFY(!exported);
    QCOMPARE(ReadBytes(file), older);
    // Hidden files are listed too, so any leftover temporary file would show up here.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("SCOPE.WMF")});

    // The header is put in front with the same care.
    {
        // Putting 22 bytes in front of the older file needs older + 22 bytes, which is above the
        // older + 10 cap. So the call must fail and leave the file unchanged.
        FileSizeLimit limit(older.size() + 10);
        QVERIFY(limit.active());
        QVERIFY(!AddPlaceableHeader(file, ScopePictureBounds(AllChoices(), false)));
    }
    QCOMPARE(ReadBytes(file), older);
#else
    QSKIP("needs a file-size limit");
#endif
}

void ScopeExportTest::channelPens_data()
{
    QTest::addColumn<bool>("printer");
    QTest::addColumn<bool>("black");
    QTest::addColumn<int>("style2");
    QTest::addColumn<quint32>("colour2");
    QTest::addColumn<int>("style1");
    QTest::addColumn<quint32>("colour1");

    // In black, channel 2 is told apart by style: dashed on the printer page, dotted in the
    // metafile. Channel 1 stays solid. Colours are 00BBGGRR references.
    const int solid = int(LineStyle::Solid);
    QTest::newRow("printer, black") << true << true << int(LineStyle::Dash) << 0u << solid << 0u;
    QTest::newRow("printer, colour") << true << false << solid << 0x000080u << solid << 0x800000u;
    QTest::newRow("metafile, black") << false << true << int(LineStyle::Dot) << 0u << solid << 0u;
    QTest::newRow("metafile, colour") << false << false << solid << 0x000080u << solid << 0x800000u;
}

void ScopeExportTest::channelPens()
{
    QFETCH(bool, printer);
    QFETCH(bool, black);
    QFETCH(int, style2);
    QFETCH(quint32, colour2);
    QFETCH(int, style1);
    QFETCH(quint32, colour1);

    PrintChoices choices = AllChoices();
    choices.black = black;
    ScopePicture picture = SamplePicture();
    picture.compareMode = true;
    RecordingCanvas canvas;
    if (printer)
        DrawScopePrinterPage(canvas, picture, choices);
    else
        DrawScopeMetafilePicture(canvas, picture, choices);

    // Channel 2 first, then channel 1, then the comparison traces in solid black.
    QCOMPARE(canvas.polylines.size(), 4);
    QCOMPARE(int(canvas.polylines[0].pen.style), style2);
    QCOMPARE(canvas.polylines[0].pen.rgb, colour2);
    QCOMPARE(int(canvas.polylines[1].pen.style), style1);
    QCOMPARE(canvas.polylines[1].pen.rgb, colour1);
    // The comparison traces are solid black in every row.
    for (int i : {2, 3}) {
        QCOMPARE(canvas.polylines[i].pen.style, LineStyle::Solid);
        QCOMPARE(canvas.polylines[i].pen.rgb, 0u);
    }
    // The metafile's colour traces are drawn 2 wide, black ones 1 wide.
    if (!printer)
        QCOMPARE(canvas.polylines[1].pen.width, black ? 1 : 2);
}

void ScopeExportTest::tracePoints()
{
    ScopePicture picture = SamplePicture();
    // Index 1 at 127 with a zero offset of 32, index 0 at 32 and inverted, and index 2 at -128
    // give values that land past or near the grid edges.
    picture.traces.trace(1).fill(127);
    picture.traces.trace(0).fill(32);
    picture.traces.trace(2).fill(-128);
    picture.zeroOffset = {32, 0};
    picture.inverted = {false, true};
    picture.compareMode = true;
    RecordingCanvas canvas;
    DrawScopeMetafilePicture(canvas, picture, AllChoices());

    // Grid 200..5500 × 1900..5900, centre line 3900.
    const auto &channel2 = canvas.polylines[0].points;
    const auto &channel1 = canvas.polylines[1].points;
    const auto &compare = canvas.polylines[2].points;
    // 127 + 32 = 159 steps above the centre gives 3900 - 2494 = 1406, which is above the 1900
    // edge, so the point is limited to 1900. The first sample sits at the grid's left x, 200.
    QCOMPARE(channel1.first(), QPoint(200, 1900)); // 127 + 32 would be above the grid: limited
    // Sample 79 lies at 79/80 of the 5300 width: 200 + 5234 = 5434.
    QCOMPARE(channel1[79].x(), 200 + qRound(79 * 5300 / 80.0));
    // 32 × 4000 / 255 rounds to 502, so y is 4402. Inversion moves a positive value below the
    // centre.
    QCOMPARE(channel2.first().y(), 3900 + qRound(32 * 4000 / 255.0)); // inverted: below the centre
    // -128 gives 3900 + 2008 = 5908, past the 5900 bottom. This shows comparison traces get
    // neither an offset nor a limit.
    QCOMPARE(compare.first().y(), 3900 + qRound(128 * 4000 / 255.0)); // no offset, no limit
    QVERIFY(compare.first().y() > 5900);
}

void ScopeExportTest::triggerOrStatistics_data()
{
    QTest::addColumn<bool>("printer");
    QTest::addColumn<bool>("analysis");
    QTest::newRow("metafile, trigger") << false << false;
    QTest::newRow("metafile, statistics") << false << true;
    QTest::newRow("printer, trigger") << true << false;
    QTest::newRow("printer, statistics") << true << true;
}

void ScopeExportTest::triggerOrStatistics()
{
    QFETCH(bool, printer);
    QFETCH(bool, analysis);

    ScopePicture picture = SamplePicture();
    picture.analysisShown = analysis;
    // "5 div" puts the position line at a traceable place.
    picture.positionText = QStringLiteral("5 div");
    RecordingCanvas canvas;
    if (printer)
        DrawScopePrinterPage(canvas, picture, AllChoices());
    else
        DrawScopeMetafilePicture(canvas, picture, AllChoices());

    const QString texts = canvas.texts.join(u'|');
    QCOMPARE(texts.contains(QLatin1String("Moy = 512 RPM")), analysis);
    QCOMPARE(texts.contains(QLatin1String("Resolution = 0.09 A")), analysis);
    QCOMPARE(texts.contains(QLatin1String("Threshold :  4.5 div")), !analysis);
    QCOMPARE(texts.contains(QLatin1String("Pre-trig :   5 div")), !analysis);

    // The trigger lines: level 4.5 div from the bottom, position in the middle of sample 40.
    const int x0 = printer ? 1500 : 200, y0 = printer ? 4700 : 1900;
    const int w = printer ? 8500 : 5300, h = printer ? 6900 : 4000;
    // In the metafile: 1900 + 4000 - 500 × 4.5 = 3650.
    const int levelY = qRound(y0 + h - h / 8.0 * 4.5);
    // 5 divisions is sample 40. The line goes through the sample's middle at 40.5 / 8 = 5.0625
    // divisions, so in the metafile x = 200 + 530 × 5.0625 ≈ 2883.
    const int positionX = qRound(x0 + w / 10.0 * (40.5 / 8));
    bool level = false, position = false;
    for (const RecordingCanvas::Line &l : canvas.lines) {
        // Only dash-dot lines, the trigger pen, can count as trigger lines.
        if (l.pen.style != LineStyle::DashDot)
            continue;
        level |= l.line == QLine(x0, levelY, x0 + w, levelY);
        position |= l.line == QLine(positionX, y0, positionX, y0 + h);
    }
    QCOMPARE(level, !analysis);
    QCOMPARE(position, !analysis);
}

void ScopeExportTest::metafileOpensInWmf2svg()
{
    const QString wmf2svg = QStandardPaths::findExecutable(QStringLiteral("wmf2svg"));
    // Skipped where the converter is not installed.
    if (wmf2svg.isEmpty())
        QSKIP("wmf2svg (libwmf-bin) is not installed");
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(QStringLiteral("SCOPE.WMF"));
    const QString svgFile = QDir(folder.path()).filePath(QStringLiteral("scope.svg"));
    QVERIFY(ExportScopeMetafile(file, SamplePicture(), AllChoices()));

    int exitCode = -1;
    // Exit code 0 means libwmf read the whole metafile.
    Run(wmf2svg, {QStringLiteral("-o"), svgFile, file}, &exitCode);
    QCOMPARE(exitCode, 0);
    const QString svg = QString::fromUtf8(ReadBytes(svgFile));

    // Both traces, 80 points each, in their colours.
    static const QRegularExpression polyline(QStringLiteral("<polyline points=\"([^\"]*)\"\\s*style=\"([^\"]*)\""));
    QStringList colours;
    for (auto match = polyline.globalMatch(svg); match.hasNext();) {
        const auto m = match.next();
        QCOMPARE(m.captured(1).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size(), 80);
        colours << QRegularExpression(QStringLiteral("stroke:(\\w+)")).match(m.captured(2)).captured(1);
    }
    // Exactly two polylines, with these stroke names in this order.
    QCOMPARE(colours, QStringList({QStringLiteral("navy"), QStringLiteral("maroon")}));
    // The grid: 9 + 11 division lines and 33 + 41 ticks, and more.
    QVERIFY(svg.count(QLatin1String("<line ")) >= 94);
    for (const char *text : {">Speed step response<", ">Channel 1 - Param. 68:Instant speed<", ">1024 RPM/div<",
                             ">Time scale : 4 ms/div<", ">Threshold :  4.5 div<", ">Friday, 13 December 2024<"})
        QVERIFY2(svg.contains(QLatin1String(text)), text);
}

void ScopeExportTest::exportedPicturesSpeakAsTheScreen()
{
    ScopePicture picture = SamplePicture();
    picture.analysisShown = true;
    // A long date checks that the date text cannot run into "Time :".
    picture.info.dateText = QStringLiteral("Wednesday, 30 September 2026");

    // The PNG picture as its export draws it: the analysis panel's labels, and the
    // long date ends before "Time :" begins.
    QImage image(800, 900, QImage::Format_RGB32);
    QPainter painter(&image);
    // Maps the picture's 1280 units per inch to 150 pixels per inch.
    painter.scale(150.0 / 1280, 150.0 / 1280);
    MeasuringPainterCanvas png(painter, PainterCanvas::NoDeviceScale{});
    // Screen texts use the labels Mean, Min, Max, S.Dev. and Resol. in place of the printed Moy
    // and Sigma.
    DrawScopeMetafilePicture(png, picture, AllChoices(), PictureTexts::Screen);
    painter.end();
    for (const char *text : {"Mean : 512 RPM", "Min : -3 A", "Max : 1800 RPM", "S.Dev.: 900 RPM", "Resol.: 0.09 A"})
        QVERIFY2(png.placed.contains(QLatin1String(text)), text);
    for (auto it = png.placed.cbegin(); it != png.placed.cend(); ++it)
        QVERIFY2(!it.key().startsWith(QLatin1String("Moy")) && !it.key().startsWith(QLatin1String("Sigma")),
                 qPrintable(it.key()));
    const QRect date = png.placed.value(picture.info.dateText);
    const QRect time = png.placed.value(QStringLiteral("Time : "));
    QVERIFY(!date.isEmpty() && !time.isEmpty());
    // The date must end left of where "Time :" starts. The failure message shows both x values.
    QVERIFY2(date.right() < time.left(), qPrintable(QStringLiteral("%1 .. %2").arg(date.right()).arg(time.left())));

    // The SVG picture shares those texts.
    const QByteArray svg = ScopeExport::PictureSvg(picture, AllChoices());
    QVERIFY(svg.contains(">Mean : 512 RPM<"));
    QVERIFY(svg.contains(">S.Dev.: 2 A<"));
    QVERIFY(!svg.contains(">Moy = "));
}

void ScopeExportTest::printedPage_data()
{
    QTest::addColumn<bool>("analysis");
    QTest::newRow("trigger configuration") << false;
    QTest::newRow("statistics") << true;
}

void ScopeExportTest::printedPage()
{
    QFETCH(bool, analysis);
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");

    QTemporaryDir folder;
    const QString pdf = QDir(folder.path()).filePath(QStringLiteral("page.pdf"));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ScriptedPersonService person;
    ScopePicture picture = SamplePicture();
    picture.analysisShown = analysis;
    QVERIFY(PrintScopePage(printer, person, picture, AllChoices()));
    QVERIFY(person.messages.isEmpty());

    // -layout keeps the page's columns, so gaps and alignment can be checked. "-" sends the text
    // to standard output, which Run returns.
    const QStringList lines = Run(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")}).split(u'\n');
    // Returns the first line matching the pattern, or an empty string when none does.
    auto lineWith = [&lines](const QString &pattern) {
        const QRegularExpression re(pattern);
        for (const QString &line : lines)
            if (re.match(line).hasMatch())
                return line;
        return QString();
    };
    QVERIFY(!lineWith(QStringLiteral("^\\s+Speed step response\\s*$")).isEmpty());
    QVERIFY(!lineWith(QStringLiteral("Drive :\\s+Type 4008\\s+S/N 1234\\s+Axis 3\\s+Firmware version 300")).isEmpty());
    // \S+ stands for the time text.
    QVERIFY(!lineWith(QStringLiteral("Date : Friday, 13 December 2024\\s+Time : \\S+")).isEmpty());
    // The units end at the grid's right edge, right of the channel text.
    QVERIFY(!lineWith(QStringLiteral("Channel 1 - Param. 68:Instant speed\\s{4,}1024 RPM/div")).isEmpty());
    QVERIFY(!lineWith(QStringLiteral("Channel 2 - Param. 182:Current Iq\\s{4,}2.83 A/div")).isEmpty());
    QVERIFY(!lineWith(QStringLiteral("Time scale : 4 ms/div")).isEmpty());
    if (analysis) {
        QVERIFY(!lineWith(QStringLiteral("Traces Statistics")).isEmpty());
        const QString titles = lineWith(QStringLiteral("Channel 1 :\\s+Channel 2 :"));
        const QString sigma = lineWith(QStringLiteral("Sigma = 900 RPM\\s+Sigma = 2 A"));
        QVERIFY(!titles.isEmpty());
        QVERIFY(!sigma.isEmpty());
        // Both columns line up with their titles.
        QCOMPARE(sigma.indexOf(QLatin1String("Sigma = 2 A")), titles.indexOf(QLatin1String("Channel 2 :")));
        QVERIFY(lineWith(QStringLiteral("Threshold")).isEmpty());
    } else {
        QVERIFY(!lineWith(QStringLiteral("Trigger :\\s+Channel 2\\s+Slope -")).isEmpty());
        QVERIFY(!lineWith(QStringLiteral("Threshold :\\s+4.5 div")).isEmpty());
        QVERIFY(!lineWith(QStringLiteral("Pre-trig :\\s+3 div")).isEmpty());
        QVERIFY(lineWith(QStringLiteral("Moy =")).isEmpty());
    }
}

void ScopeExportTest::printerFaultIsShown()
{
    QTemporaryDir folder;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The folder does not exist, so the painter cannot begin on the printer.
    printer.setOutputFileName(QDir(folder.path()).filePath(QStringLiteral("missing/page.pdf")));
    ScriptedPersonService person;
    // QTest expects this Qt warning, and the test fails if it does not appear.
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    QVERIFY(!PrintScopePage(printer, person, SamplePicture(), AllChoices()));
    // The fault reaches the user as exactly one warning with an exclamation icon.
    QCOMPARE(person.messages.size(), 1);
    QCOMPARE(person.messages[0].title, QStringLiteral("Warning"));
    QCOMPARE(person.messages[0].icon, PersonService::Icon::Exclamation);
    QVERIFY(!person.messages[0].text.isEmpty());
}

void ScopeExportTest::dialogExportsToTheChosenFile()
{
    DialogWorld w;
    w.state.settings.PictureFolder = w.folder.path();
    const QString file = w.path(QStringLiteral("SHOT.WMF"));
    // The answer uses native separators, as a file dialog would return it.
    w.person.fileAnswers.enqueue(QDir::toNativeSeparators(file));
    AnswerDialog(&w.scopeWindow, [](PRINTSCO *dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Print scope"));
        QCOMPARE(dialog->findChild<QCheckBox *>(QStringLiteral("ChkPrintTrigger"))->text(),
                 QStringLiteral("Trigger configuration"));
        dialog->findChild<QLineEdit *>(QStringLiteral("TxtPrintTitle"))->setText(QStringLiteral("Run 7"));
        dialog->findChild<QRadioButton *>(QStringLiteral("OptPrintOnWmf"))->setChecked(true);
        dialog->findChild<QCheckBox *>(QStringLiteral("ChkPrintDriveType"))->setChecked(false);
        dialog->findChild<QCheckBox *>(QStringLiteral("ChkPrintDriveSn"))->setChecked(false);
        dialog->findChild<QCheckBox *>(QStringLiteral("ChkPrintDriveFirmware"))->setChecked(false);
        dialog->findChild<QCheckBox *>(QStringLiteral("ChkPrintDriveAxis"))->setChecked(false);
        dialog->findChild<QCheckBox *>(QStringLiteral("ChkPrintTrigger"))->setChecked(false);
    });
    RunScopePrint(w.shell, &w.scopeWindow, w.source);

    QCOMPARE(w.person.fileRequests.size(), 1);
    const PersonService::FileDialogRequest &request = w.person.fileRequests[0];
    QCOMPARE(request.title, QStringLiteral("Export to Metafile"));
    // The filter is a list of description|pattern pairs.
    QCOMPARE(request.filter, QStringLiteral("Metafile(*.WMF)|*.WMF|All files(*.*)|*.*"));
    QCOMPARE(request.defaultExtension, QStringLiteral("WMF"));
    QCOMPARE(request.initialFolder, w.folder.path());
    QVERIFY(request.overwritePrompt);
    // Only the file name is kept in the settings; the folder came from PictureFolder.
    QCOMPARE(w.state.settings.PictureFileTitle, QStringLiteral("SHOT.WMF"));
    QCOMPARE(w.waitPanel, QStringList({QStringLiteral("on"), QStringLiteral("off")}));

    // Title, no drive boxes, no trigger: top 0, bottom 6144.
    const QByteArray bytes = ReadBytes(file);
    // With a title set and the drive and trigger boxes off, the bounds are top 0 and bottom 6144,
    // as in the pictureBounds rows.
    QCOMPARE(bytes.left(22), PlaceableHeader({-176, 0, 5632, 6144, 1280}));
    QVERIFY(bytes.contains("Run 7"));
    QVERIFY(!bytes.contains("Type 4008"));
    // Export alone prints no page.
    QVERIFY(!QFile::exists(w.path(QStringLiteral("page.pdf"))));
}

void ScopeExportTest::dialogPrintsAndKeepsItsChoices()
{
    DialogWorld w;
    // With the analysis shown, the trigger box is relabelled "Advanced Values".
    w.picture.analysisShown = true;
    AnswerDialog(&w.scopeWindow, [](PRINTSCO *dialog) {
        QCOMPARE(dialog->findChild<QCheckBox *>(QStringLiteral("ChkPrintTrigger"))->text(),
                 QStringLiteral("Advanced Values"));
        dialog->findChild<QRadioButton *>(QStringLiteral("OptPrintBlack"))->setChecked(true);
        dialog->findChild<QCheckBox *>(QStringLiteral("ChkPrintDateInfo"))->setChecked(false);
    });
    RunScopePrint(w.shell, &w.scopeWindow, w.source);
    // The page went to the shell's printer, which writes page.pdf. No file was asked for.
    QVERIFY(QFileInfo(w.path(QStringLiteral("page.pdf"))).size() > 0);
    QVERIFY(w.person.fileRequests.isEmpty());
    QCOMPARE(w.waitPanel, QStringList({QStringLiteral("on"), QStringLiteral("off")}));

    // The dialog is hidden, not destroyed: the next run starts from the same choices.
    auto *dialog = w.scopeWindow.findChild<PRINTSCO *>();
    QVERIFY(dialog);
    QVERIFY(!dialog->isVisible());
    QVERIFY(dialog->choices().black);
    QVERIFY(!dialog->choices().date);
    QVERIFY(dialog->choices().time);
    QVERIFY(!dialog->choices().toMetafile);
    // After a print the title tag is empty; after a cancel it is PRINTSCO::Cancelled.
    QCOMPARE(dialog->titleTag(), QString());

    // The label follows the analysis flag each time the dialog is shown, while the ticked boxes
    // carry over.
    w.picture.analysisShown = false;
    AnswerDialog(&w.scopeWindow, [](PRINTSCO *d) {
        QVERIFY(d->findChild<QRadioButton *>(QStringLiteral("OptPrintBlack"))->isChecked());
        QVERIFY(!d->findChild<QCheckBox *>(QStringLiteral("ChkPrintDateInfo"))->isChecked());
        QCOMPARE(d->findChild<QCheckBox *>(QStringLiteral("ChkPrintTrigger"))->text(),
                 QStringLiteral("Trigger configuration"));
    }, "ButtonCancel");
    RunScopePrint(w.shell, &w.scopeWindow, w.source);
    // Still a single dialog, so it is reused rather than created again.
    QCOMPARE(w.scopeWindow.findChildren<PRINTSCO *>().size(), 1);
    QCOMPARE(dialog->titleTag(), PRINTSCO::Cancelled);
}

void ScopeExportTest::dialogCancelled_data()
{
    // Five ways to give up. In none of them may a page be printed, a picture exported, the wait
    // panel shown or a message given.
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel button") << "cancel";
    QTest::newRow("title CANCEL") << "title";
    QTest::newRow("window closing") << "closing";
    QTest::newRow("export dialog cancelled") << "file";
    QTest::newRow("file name without folder") << "relative";
}

void ScopeExportTest::dialogCancelled()
{
    QFETCH(QString, how);
    DialogWorld w;
    // "relative" queues a bare file name. "file" queues no answer at all.
    if (how == QLatin1String("relative"))
        w.person.fileAnswers.enqueue(QStringLiteral("SHOT.WMF"));
    AnswerDialog(&w.scopeWindow, [&w, how](PRINTSCO *dialog) {
        if (how == QLatin1String("title"))
            dialog->findChild<QLineEdit *>(QStringLiteral("TxtPrintTitle"))->setText(QStringLiteral("CANCEL"));
        if (how == QLatin1String("closing"))
            w.closing = true;
        if (how == QLatin1String("file") || how == QLatin1String("relative"))
            dialog->findChild<QRadioButton *>(QStringLiteral("OptPrintOnWmf"))->setChecked(true);
    }, how == QLatin1String("cancel") ? "ButtonCancel" : "ButtonPrint");
    RunScopePrint(w.shell, &w.scopeWindow, w.source);
    // Runs pending deferred deletions, so a dialog deleted later is gone before the children are
    // counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QVERIFY(!QFile::exists(w.path(QStringLiteral("page.pdf"))));
    QVERIFY(QDir(w.folder.path()).entryList({QStringLiteral("*.WMF")}).isEmpty());
    QVERIFY(w.waitPanel.isEmpty());
    QVERIFY(w.person.messages.isEmpty());
    // A closing scope window takes its dialog with it.
    QCOMPARE(w.scopeWindow.findChildren<PRINTSCO *>().isEmpty(), how == QLatin1String("closing"));
    // No file title is stored on any of these paths.
    QCOMPARE(w.state.settings.PictureFileTitle, QString());
}

void ScopeExportTest::scopeWindowButtons()
{
    DialogWorld w;
    ResetCatalogue(w.state);
    // The factory builds the Oscillo window when the shell opens the scope window.
    w.shell.registerWindow(WindowKind::Scope, [&w](int) { return new Oscillo(w.shell, WindowRowOf(WindowKind::Scope)); });
    w.shell.area().show();
    auto *scope = qobject_cast<Oscillo *>(w.shell.openWindow(WindowKind::Scope));
    QVERIFY(scope);
    // Waiting for exposure lets the layout place the buttons, so clicks land on them.
    QVERIFY(QTest::qWaitForWindowExposed(scope)); // laid out: the buttons have their places
    for (int i = 0; i < TraceStore::SampleCount; ++i) {
        scope->traces().setSample(1, i, qint16(i - 40));
        scope->traces().setSample(0, i, qint16(40 - i));
    }
    // The channel 1 parameter "61" should reach both the saved configuration and the picture's
    // channel text.
    scope->settings().channelTextChanged(1, QStringLiteral("61"));

    // Store, then recall with Ctrl held: the file comes back as the comparison traces.
    const QString traceFile = w.path(QStringLiteral("RUN.SCO"));
    w.person.fileAnswers.enqueue(QDir::toNativeSeparators(traceFile));
    // The slot is called directly because the button is enabled only after a first measurement.
    scope->ButtonStoreTrace_Click(); // the button is enabled by the first measurement
    QVERIFY(QFile::exists(traceFile));
    const TraceStore stored = scope->traces();
    // The live trace is changed after storing, so the test can see that recall leaves it alone.
    scope->traces().trace(1).fill(5);
    // With Ctrl held, recall loads the file into the comparison traces at indices 2 and 3.
    w.person.ctrlDown = true;
    w.person.fileAnswers.enqueue(QDir::toNativeSeparators(traceFile));
    QTest::mouseClick(scope->findChild<QPushButton *>(QStringLiteral("ButtonRecallTrace")), Qt::LeftButton);
    QVERIFY(scope->display().compareMode());
    QCOMPARE(scope->traces().trace(2), stored.channel(1));
    QCOMPARE(scope->traces().trace(3), stored.channel(2));
    QVERIFY(std::all_of(scope->traces().trace(1).begin(), scope->traces().trace(1).end(),
                        [](qint16 s) { return s == 5; }));

    // Save writes the channel 1 parameter to the settings file under SCOPE_PARAMETERS.
    QTest::mouseClick(scope->findChild<QPushButton *>(QStringLiteral("ButtonSaveConfig")), Qt::LeftButton);
    QCOMPARE(Profile::ReadText(w.state.settingsFilePath, QStringLiteral("SCOPE_PARAMETERS"),
                               QStringLiteral("CHANNEL1_PARAMETER"), QString(), 30),
             QStringLiteral("61"));

    // "&Print" to a metafile shows the window's own texts.
    const QString picture = w.path(QStringLiteral("RUN.WMF"));
    w.person.fileAnswers.enqueue(QDir::toNativeSeparators(picture));
    AnswerDialog(scope, [](PRINTSCO *dialog) {
        dialog->findChild<QRadioButton *>(QStringLiteral("OptPrintOnWmf"))->setChecked(true);
    });
    // The Print button opens the dialog answered above, which exports to RUN.WMF.
    QTest::mouseClick(scope->findChild<QPushButton *>(QStringLiteral("ButtonPrint")), Qt::LeftButton);
    const QByteArray bytes = ReadBytes(picture);
    // The file starts with the same four bytes that PlaceableHeader writes first.
    QVERIFY(bytes.startsWith(QByteArray::fromHex("D7CDC69A")));
    QVERIFY(bytes.contains("Channel 1 - Param. 61"));
    QVERIFY(bytes.contains(scope->settings().timeBaseText().toLatin1()));
    // The wait panel is hidden again once the export ends.
    QVERIFY(!scope->findChild<QWidget *>(QStringLiteral("BoxWaitPrint"))->isVisible());
}

QTEST_MAIN(ScopeExportTest)
#include "tst_scope_export.moc"
