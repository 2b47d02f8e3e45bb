// The printed parameter list: its lines and character columns, the page breaks,
// the list printed from the editor to a PDF file and read back as text, and the
// messages when the drive is offline or the printer cannot print.
#include "SimWorld.h"
#include "app/AppState.h"
#include "app/DriveIdentity.h"
#include "editor/ui/Param.h"
#include "link/DriveLink.h"
#include "params/ParameterListPrint.h"
#include "shell/ui/WindowTable.h"

#include <QPrinter>
#include <QFile>
#include <QFrame>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace
{
// A text at a character column, as the list's columns are counted.
QString At(const QString &line, int column, const QString &text)
{
    // QString::leftJustified pads the line with spaces up to the column and never cuts it, so the
    // text lands exactly at that column when the line is shorter: At("ab", 5, "X") gives "ab   X".
    // A line already at or past the column gets the text appended directly.
    return line.leftJustified(column, u' ') + text;
}

// Each test world starts with the drive connected and the parameter editor registered, so a print
// runs online unless a test clears the session flag itself.
struct World : ShellWorld
{
    World()
    {
        link.ConnectDrive();
        // The factory ignores its int argument and builds the editor on the shell with the table
        // row of the parameter editor kind.
        shell.registerWindow(WindowKind::ParameterEditor, [this](int) { return new Param(shell, WindowRowOf(WindowKind::ParameterEditor)); });
    }

    Param *open()
    {
        // The cast is null both when the shell opens nothing and when it opens a window that is
        // not a Param; either way the test cannot go on, hence qFatal.
        auto *editor = qobject_cast<Param *>(shell.openWindow(WindowKind::ParameterEditor));
        if (!editor)
            qFatal("no parameter editor");
        // The periodic refresh is stopped so that no timed read reaches the simulated line while
        // the test prints or checks what was sent.
        editor->refreshTimer()->stop();
        return editor;
    }
};

// The PDF as text laid out in character columns of the table's font (10 point
// Courier: 6 points a character); empty when it cannot be read.
QStringList PdfLines(const QString &path)
{
    QProcess process;
    // "-layout" keeps the page's horizontal positions as spaces, "-fixed 6" counts one column per
    // 6 points, and "-" sends the text to standard output instead of a file.
    process.start(u"pdftotext"_s, {u"-layout"_s, u"-fixed"_s, u"6"_s, path, u"-"_s});
    // A timeout after 30 seconds or a non-zero exit gives an empty list, which the caller's
    // isEmpty check turns into a failure.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
}

// The first line holding the text; empty when none does.
QString LineWith(const QStringList &lines, const QString &text)
{
    // The scan stops at the first match, so a text that appears on several lines always yields the
    // earliest one.
    for (const QString &line : lines)
        if (line.contains(text))
            return line;
    return {};
}
} // namespace

class tst_editor_print : public QObject
{
    Q_OBJECT
private slots:
    void headerLines();
    void parameterLine_data();
    void parameterLine();
    void pageBreaks_data();
    void pageBreaks();
    void printedFromTheEditor();
    void offlinePrintsNothing();
    void printerFault();
    void printsToFileAfterNoPrinter();
};

void tst_editor_print::headerLines()
{
    // The page line for page 2 is the words "Page 2/2" after twelve leading spaces; the total page
    // count is not a parameter of PageLineText.
    QCOMPARE(PageLineText(2), u"            Page 2/2"_s);
    // "Time:" must start at character column 40, whatever the length of the date text before it.
    QCOMPARE(DateLineText(u"05/03/2024"_s, u"14:07"_s), At(u"Date:     05/03/2024"_s, 40, u"Time:     14:07"_s));
    // The drive type is passed with its "Drive type " prefix but the line shows only the last
    // word, followed by the serial number; "Firmware:" starts at column 40.
    QCOMPARE(DriveLineText(u"Drive type PB10"_s, 24001, 2020),
             At(u"Drive:    PB10            S/N: 24001"_s, 40, u"Firmware: 2020"_s));
    // The column titles sit at columns 36, 49 and 62, the same columns the parameter lines use
    // below.
    QCOMPARE(ColumnTitlesText(),
             At(At(At(u"Parameter name :"_s, 36, u"Decimal"_s), 49, u"Hexa"_s), 62, u"Meaning"_s));
}

void tst_editor_print::parameterLine_data()
{
    QTest::addColumn<int>("parameter");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("expected");

    // A parameter without a catalogue name shows its number in the name column; the meaning is the
    // bare decimal because no unit or scale applies.
    QTest::newRow("undefined 47 prints its number")
        << 47 << true << 5 << At(At(At(u"47"_s, 36, u"5"_s), 49, u"0005H"_s), 62, u"5"_s);
    QTest::newRow("alarm register clear")
        << 65 << true << 0 << At(At(At(u"Alarm register"_s, 36, u"0"_s), 49, u"0000H"_s), 62, u"0"_s);
    // For a negative value the decimal and the meaning each start one column earlier (35 and 61),
    // so the digits after the sign stay aligned with positive values. The hexadecimal is the
    // 16-bit two's complement: -5 is FFFBH.
    QTest::newRow("negative: sign one column left")
        << 20 << true << -5
        << At(At(At(u"Speed loop Proportional gain"_s, 35, u"-5"_s), 49, u"FFFBH"_s), 61, u"-5"_s);
    // The meaning column applies the catalogue's scale and unit: raw 3 prints as "0.900 mV".
    QTest::newRow("scaled with unit")
        << 28 << true << 3 << At(At(At(u"Analog command offset"_s, 36, u"3"_s), 49, u"0003H"_s), 62, u"0.900 mV"_s);
    // When the read fails the line carries only the name, with no padding and no value columns.
    QTest::newRow("read failed: name only") << 20 << false << 0 << u"Speed loop Proportional gain"_s;
}

void tst_editor_print::parameterLine()
{
    QFETCH(int, parameter);
    QFETCH(bool, read);
    QFETCH(int, raw);
    QFETCH(QString, expected);

    AppState state;
    ResetCatalogue(state);
    // The read flag picks between a value and std::nullopt, which is how a failed read reaches the
    // line builder.
    QCOMPARE(ParameterLineText(state.catalogue, parameter, read ? std::optional<int>(raw) : std::nullopt), expected);

    // A parameter the firmware left without a name prints its number.
    state.catalogue.undefine(parameter);
    // Undefining the parameter after the check shows that the name falls back to the number even
    // when no value was read, leaving the number as the whole line.
    QVERIFY(ParameterLineText(state.catalogue, parameter, std::nullopt) == QString::number(parameter));
}

void tst_editor_print::pageBreaks_data()
{
    QTest::addColumn<int>("lineHeight");
    QTest::addColumn<int>("pages");

    // With these line heights the same 96 parameter lines need three pages at 227 units and only
    // two at 200.
    QTest::newRow("10 point Courier New") << 227 << 3;
    QTest::newRow("tight lines") << 200 << 2;
}

void tst_editor_print::pageBreaks()
{
    QFETCH(int, lineHeight);
    QFETCH(int, pages);
    using namespace ParameterListLayout;

    AppState state;
    ResetCatalogue(state);
    // The first height (276) spaces the header lines; the other two are the line height under
    // test, used both for the titles line and for the parameter lines.
    const PrintLineHeights heights{276, lineHeight, lineHeight};
    QList<int> asked;
    // The header is given with placeholder date and time texts; the reader lambda records every
    // parameter asked and reports a failed read for parameter 7 only, so a failed read must still
    // take its line.
    const QVector<PrintedPage> printed = LayOutParameterList(
        {u"d"_s, u"t"_s, u"Drive type PB10"_s, 24001, 2020}, heights, state.catalogue, [&asked](int n) {
            asked << n;
            return n == 7 ? std::optional<int>() : std::optional<int>(n);
        });
    // 96 reads are made and the last one asks parameter 95.
    QCOMPARE(asked.size(), 96);
    QCOMPARE(asked.last(), 95);
    QCOMPARE(printed.size(), pages);

    // First page: page line, date, drive, titles, then the parameters 60 units apart.
    const QVector<PrintedText> &first = printed[0].texts;
    QCOMPARE(first[0].text, PageLineText(1));
    // The page line sits at x 6900, y 100, in 12 point bold.
    QCOMPARE(first[0].x, 6900);
    QCOMPARE(first[0].y, 100);
    QVERIFY(first[0].bold && first[0].points == 12);
    QCOMPARE(first[1].y, 900);
    // The drive line comes one header height plus 60 below the date line: 900 + 276 + 60 = 1236.
    QCOMPARE(first[2].y, 900 + 276 + 60);
    // The titles come a further header height plus 160 below: 900 + 552 + 60 + 160 = 1672.
    QCOMPARE(first[3].y, 900 + 2 * 276 + 60 + 160);
    QCOMPARE(first[3].text, ColumnTitlesText());
    QVERIFY(first[3].bold && first[3].points == 10);
    // The first parameter line is one line height plus 80 below the titles; at 227 that is 1672 +
    // 307 = 1979.
    QCOMPARE(first[4].y, first[3].y + lineHeight + 20 + 60);
    QVERIFY(!first[4].bold);
    // Parameter lines start at x 500 and are not bold.
    QCOMPARE(first[4].x, 500);
    // Consecutive parameter lines are one line height plus 60 apart, so 287 units at a line height
    // of 227.
    QCOMPARE(first[5].y, first[4].y + lineHeight + 60);

    int lines = 0;
    for (int p = 0; p < printed.size(); ++p) {
        const QVector<PrintedText> &texts = printed[p].texts;
        if (p > 0) {
            QCOMPARE(texts[0].text, PageLineText(p + 1));
            QCOMPARE(texts[1].text, ColumnTitlesText());
            QCOMPARE(texts[1].y, 900);
            // On later pages the titles take the date's place at 900, and the first parameter line
            // follows one line height plus 80 below them.
            QCOMPARE(texts[2].y, 900 + lineHeight + 80);
        }
        // The first page carries four header texts (page, date, drive, titles); the later pages
        // carry two (page, titles). Everything after the header is a parameter line.
        const int header = p == 0 ? 4 : 2;
        lines += int(texts.size()) - header;
        // No line starts below 15000; the next one would have.
        QVERIFY(texts.last().y <= PageBottom);
        // Every page but the last must be full: placing one more line on it would cross
        // PageBottom.
        if (p + 1 < printed.size())
            QVERIFY(texts.last().y + lineHeight + 60 > PageBottom);
    }
    // The parameter lines over all pages total 96, one for each read, including the failed read of
    // parameter 7.
    QCOMPARE(lines, 96);
}

void tst_editor_print::printedFromTheEditor()
{
    // The PDF is read back through the pdftotext tool, so the test is skipped where that tool is
    // not on the path.
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    World w;
    // These are the values used in parameterLine's rows, so the printed lines can be compared with
    // the same expected texts.
    w.set(20, -5);
    w.set(28, 3);
    w.set(47, 4242);
    Param *editor = w.open();
    const QString pdf = w.folder.filePath(u"list.pdf"_s);
    // Giving the shell's printer a file name sends the print to a PDF file instead of a device.
    w.shell.printer().setOutputFileName(pdf);

    // The PDF is read right after the click returns, so the print must be complete by then.
    QTest::mouseClick(editor->findChild<QPushButton *>(u"Button_Print_All"_s), Qt::LeftButton);
    // Any message shown means the print failed; the failure text lists all the messages joined by
    // '|'.
    QVERIFY2(w.person.messages.isEmpty(), qPrintable(w.person.texts().join(u'|')));
    // The wait box that shows during printing must be hidden again once the print is done.
    QVERIFY(!editor->findChild<QFrame *>(u"BoxWaitPrint"_s)->isVisible());
    const QStringList lines = PdfLines(pdf);
    QVERIFY(!lines.isEmpty());

    // The page line is 12 point too: compare it word by word.
    QVERIFY(LineWith(lines, u"1/2"_s).simplified().endsWith(u"Page 1/2"_s));
    QVERIFY(LineWith(lines, u"2/2"_s).simplified().endsWith(u"Page 2/2"_s));
    // Columns relative to the left margin, where every table line starts.
    const QString titles = LineWith(lines, u"Parameter name :"_s);
    // The table's left margin may start several columns into the extracted text, so every column
    // below is measured from this offset.
    const int left = int(titles.indexOf(u"Parameter name :"_s));
    QCOMPARE(titles.indexOf(u"Decimal"_s) - left, 36);
    QCOMPARE(titles.indexOf(u"Hexa"_s) - left, 49);
    QCOMPARE(titles.indexOf(u"Meaning"_s) - left, 62);

    // The header lines are 12 point: their column 40 falls on column 48 of the table.
    const QString date = LineWith(lines, u"Date:"_s);
    QCOMPARE(date.indexOf(u"Date:"_s), left);
    // At 12 point Courier a character is 7.2 points wide, so 40 header columns span 288 points,
    // which is 48 columns of 6 points.
    QCOMPARE(date.indexOf(u"Time:"_s) - left, 48);
    const QString drive = LineWith(lines, u"Drive:"_s);
    QCOMPARE(drive.indexOf(u"Drive:"_s), left);
    QVERIFY2(drive.contains(u"PB10"_s) && drive.contains(u"24001"_s), qPrintable(drive));
    QCOMPARE(drive.indexOf(u"Firmware:"_s) - left, 48);

    const QString negative = LineWith(lines, u"Speed loop Proportional gain"_s).mid(left);
    // The sign of the decimal sits at column 35; lastIndexOf finds the second "-5", the meaning,
    // at column 61.
    QCOMPARE(negative.indexOf(u"-5"_s), 35);
    QCOMPARE(negative.indexOf(u"FFFBH"_s), 49);
    QCOMPARE(negative.lastIndexOf(u"-5"_s), 61);
    const QString scaled = LineWith(lines, u"Analog command offset"_s).mid(left);
    QCOMPARE(scaled, At(At(At(u"Analog command offset"_s, 36, u"3"_s), 49, u"0003H"_s), 62, u"0.900 mV"_s));
    // The undefined parameter's name is its number, which is also a common text, so the line is
    // found by its hexadecimal: 4242 is 1092H.
    const QString undefined = LineWith(lines, u"1092H"_s).mid(left);
    QCOMPARE(undefined, At(At(At(u"47"_s, 36, u"4242"_s), 49, u"1092H"_s), 62, u"4242"_s));
    // The last parameter of a parameter file closes the list.
    QVERIFY(!LineWith(lines, u"Serial Number"_s).isEmpty());
    QVERIFY(LineWith(lines, u"Firmware abilities"_s).isEmpty());
}

void tst_editor_print::offlinePrintsNothing()
{
    World w;
    Param *editor = w.open();
    const QString pdf = w.folder.filePath(u"list.pdf"_s);
    w.shell.printer().setOutputFileName(pdf);
    // The session flag is cleared directly, so the editor sees the drive as offline without any
    // fault on the line.
    w.state.session.DriveOnline = false;
    editor->PrintParameterList();
    QCOMPARE(w.person.messages.size(), 1);
    // The message text, title and icon must match exactly, including the trailing space after
    // "unavailable".
    QCOMPARE(w.person.messages[0].text, u"Drive not online !\nFunction unavailable "_s);
    QCOMPARE(w.person.messages[0].title, u"ERROR"_s);
    QCOMPARE(w.person.messages[0].icon, PersonService::Icon::Exclamation);
    // The refusal comes before the printer is opened, so no file is created.
    QVERIFY(!QFile::exists(pdf));
}

void tst_editor_print::printerFault()
{
    World w;
    Param *editor = w.open();
    // The PDF path points into a folder that does not exist, so the painter cannot begin on the
    // printer.
    w.shell.printer().setOutputFileName(w.folder.filePath(u"no/such/folder/list.pdf"_s));
    // Clearing the record of sent bytes lets the final check prove that no parameter was read.
    w.transport.clearWritten();
    // QTest::ignoreMessage both hides Qt's painter warning and makes the test fail if that warning
    // is never emitted.
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    editor->PrintParameterList();
    QCOMPARE(w.person.messages.size(), 1);
    QVERIFY2(w.person.messages[0].text.startsWith(u"Printer error"_s), qPrintable(w.person.messages[0].text));
    QCOMPARE(w.person.messages[0].title, u"Warning"_s);
    QCOMPARE(w.person.messages[0].icon, PersonService::Icon::Exclamation);
    // The wait box must not stay visible after a print that failed to start.
    QVERIFY(!editor->findChild<QFrame *>(u"BoxWaitPrint"_s)->isVisible());
    QVERIFY(w.transport.written().isEmpty()); // nothing read for a print that cannot begin
}

// No printer installed and none chosen: the print is refused with the fault; the
// printer set-up's "Print to File (PDF)" then works, for this print and the next.
void tst_editor_print::printsToFileAfterNoPrinter()
{
    World w;
    Param *editor = w.open();
    // A PDF format with an empty file name leaves the printer with nowhere to print, which the
    // editor reports as a printer error.
    w.shell.printer().setOutputFormat(QPrinter::PdfFormat);
    w.shell.printer().setOutputFileName(QString());
    editor->PrintParameterList();
    QCOMPARE(w.person.messages.size(), 1);
    QVERIFY2(w.person.messages[0].text.startsWith(u"Printer error"_s), qPrintable(w.person.messages[0].text));

    for (const QString &name : {u"first.pdf"_s, u"second.pdf"_s}) {
        const QString pdf = w.folder.filePath(name);
        // The scripted printer setup stands for the person choosing "Print to File (PDF)" with a
        // new file name on each pass.
        w.person.printerSetupResult = [pdf](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
        };
        // printerSetup must return true, meaning the setup was accepted and applied to the shell's
        // printer.
        QVERIFY(w.person.printerSetup(w.shell.printer()));
        editor->PrintParameterList();
        // The count stays at the first error message: neither print after the setup adds a
        // message.
        QCOMPARE(w.person.messages.size(), 1);
        QFile file(pdf);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(pdf));
        // "%PDF" is the signature every PDF file starts with.
        QVERIFY(file.readAll().startsWith("%PDF"));
    }
}

QTEST_MAIN(tst_editor_print)
#include "tst_editor_print.moc"
