// The parameter file editor: the text kept as the file holds it, the modified flag,
// open / save / save as, the questions before the text is dropped, the feedback
// report mode, the printed pages (PDF read back with pdftotext), and the File menu.
#include "FileBytes.h"
#include "FileLimits.h"
#include "SimApplication.h"
#include "SimWorld.h"
#include "app/AppState.h"
#include "files/EditorText.h"
#include "files/ParameterFileChoice.h"
#include "files/ParameterTransfer.h"
#include "files/ui/EDITFILE.h"
#include "link/DriveLink.h"
#include "shell/ui/VantorApplication.h"
#include "shell/ui/WindowTable.h"
#include "shell/ui/start.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using Answer = PersonService::Answer;
using Buttons = PersonService::Buttons;

namespace
{
// Test world for the editor: the shell with a connected drive, plus a factory that builds the
// parameter file editor whenever the shell opens that window kind.
struct World : ShellWorld
{
    World()
    {
        // The drive is connected before any window exists, so each test starts from an online
        // link.
        link.ConnectDrive();
        // The factory ignores its int argument and builds the editor on the shell, at the row the
        // window table gives for the editor kind; shell.openWindow below goes through it.
        shell.registerWindow(WindowKind::ParameterFileEditor, [this](int) { return new EDITFILE(shell, WindowRowOf(WindowKind::ParameterFileEditor)); });
    }
    // Opens the editor through the shell on a file (or with a cancelled dialog).
    EDITFILE *open(const QString &file = QString())
    {
        // Only a non-empty name is queued as the person's file answer; with none queued, open()
        // with no argument yields an editor that holds no file.
        if (!file.isEmpty())
            person.fileAnswers.enqueue(file);
        // qobject_cast gives null when the shell returns no window or one of another type, and the
        // tests check that with QVERIFY.
        return qobject_cast<EDITFILE *>(shell.openWindow(WindowKind::ParameterFileEditor));
    }
};

// Found by object name; if the widget is renamed this returns null and the test fails on first
// use.
QPlainTextEdit *Box(EDITFILE *editor)
{
    return editor->findChild<QPlainTextEdit *>(QStringLiteral("TxtFileContents"));
}

void Click(EDITFILE *editor, const char *name)
{
    // The button is found by object name, such as ButtonSave, and clicked with the mouse, so the
    // editor's own clicked handler runs as for a user.
    QTest::mouseClick(editor->findChild<QPushButton *>(QString::fromLatin1(name)), Qt::LeftButton);
}

// Types at the end of the text.
void TypeAtEnd(EDITFILE *editor, const QString &text)
{
    QPlainTextEdit *box = Box(editor);
    // The cursor goes to the end first so the keys append, rather than landing wherever loading
    // left the cursor.
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, text);
}

bool Gone(QPointer<EDITFILE> &editor)
{
    // A window that closes itself is deleted later; flushing the posted DeferredDelete events lets
    // the QPointer turn null inside the test, without an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return editor.isNull();
}

// Text of each page of a PDF, as pdftotext lays it out with one column for each
// 6 points (a character of the 10-point fixed-pitch font). Its rounding may move a
// word by one column.
QStringList PdfPages(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), QStringLiteral("-fixed"), QStringLiteral("6"), pdf, QStringLiteral("-")});
    // A failed start, a run over 30 s or a non-zero exit gives an empty list, which the page count
    // check in printsPages then rejects.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    // pdftotext ends each page with a form feed, so the split leaves an empty piece after the last
    // page, and that piece is dropped next.
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}
} // namespace

// closeQuestions reads these enums with QFETCH, which needs them registered as metatypes.
Q_DECLARE_METATYPE(PersonService::Answer)
Q_DECLARE_METATYPE(PersonService::Buttons)

class tst_files_editor : public QObject
{
    Q_OBJECT

private slots:
    // Text and pages without a window
    void fileText_data();
    // Each _data slot fills the rows that QTest runs its namesake with; the first three call
    // EditorText functions directly, with no window.
    void fileText();
    void printedLines_data();
    void printedLines();
    void pageLayout_data();
    void pageLayout();

    // The window
    void openShowsFileAndRemembersChoice();
    void savedFileUnchangedIsSameFile();
    void modifiedFlagFollowsText();
    void closeQuestions_data();
    void closeQuestions();
    void openAsksAboutModifiedText();
    void saveWithoutFileIsSaveAs_data();
    void saveWithoutFileIsSaveAs();
    void failedWrite_data();
    void failedWrite();
    void fullDiskKeepsFile();
    void printsPages();
    void printerFault();
    void printsToFileAfterNoPrinter();
    void fileMenuKeepsEditorOnlyWithFile();
};

void tst_files_editor::fileText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("saved");
    // Both rules at once: the two empty lines at the end are dropped on reading, and saving writes
    // one CR LF after the last line, so "A\r\nB\r\n\r\n\r\n" comes back as "A\r\nB\r\n".
    QTest::newRow("CR LF, trailing line ends dropped then one written")
        << QByteArray("A\r\nB\r\n\r\n\r\n") << u"A\nB"_s << QByteArray("A\r\nB\r\n");
    QTest::newRow("LF only") << QByteArray("A\nB\n") << u"A\nB"_s << QByteArray("A\r\nB\r\n");
    QTest::newRow("lone CR is a line break") << QByteArray("A\rB") << u"A\nB"_s << QByteArray("A\r\nB\r\n");
    // Bytes B0 and A0 read as the degree sign and the non-breaking space, and they are written
    // back as the same single bytes.
    QTest::newRow("code page kept") << QByteArray("T=25 \xB0" "C\xA0x") << u"T=25 °C\u00A0x"_s
                                    << QByteArray("T=25 \xB0" "C\xA0x\r\n");
    QTest::newRow("empty lines inside kept") << QByteArray("A\r\n\r\nB") << u"A\n\nB"_s << QByteArray("A\r\n\r\nB\r\n");
    // Even an empty text is saved as one line end of two bytes.
    QTest::newRow("empty file") << QByteArray() << QString() << QByteArray("\r\n");
}

void tst_files_editor::fileText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QByteArray, saved);
    // Each row checks both directions, so it also fixes what the next save writes for a file that
    // was just loaded.
    QCOMPARE(EditorText::FromFileBytes(bytes), text);
    QCOMPARE(EditorText::ToFileBytes(text), saved);
}

void tst_files_editor::printedLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // Only the last line can be left out: nine characters are too few and ten are enough, while
    // every earlier line prints whatever its length.
    QTest::newRow("last line of nine characters left out")
        << u"first line\n123456789"_s << QStringList{u"first line"_s};
    QTest::newRow("last line of ten characters printed")
        << u"first line\n1234567890"_s << QStringList{u"first line"_s, u"1234567890"_s};
    // "ABCD" CR LF "EFGH" is ten characters in the file.
    QTest::newRow("line ends count as in the file")
        << u"first line\nABCD\nEFGH"_s << QStringList{u"first line"_s, u"ABCD"_s};
    // The only line is also the last, yet it prints, so the length rule never empties a one-line
    // text.
    QTest::newRow("short first line printed all the same") << u"ab"_s << QStringList{u"ab"_s};
    // An empty text still gives one empty printed line, so a print always has at least one line.
    QTest::newRow("empty text: one empty line") << QString() << QStringList{QString()};
    QTest::newRow("empty lines printed") << u"first line\n\nthird line"_s
                                         << QStringList{u"first line"_s, QString(), u"third line"_s};
}

void tst_files_editor::printedLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(EditorText::PrintedLines(text), lines);
}

void tst_files_editor::pageLayout_data()
{
    // 226 units a line, 60 between lines: 50 lines on each page.
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("top");
    QTest::newRow("first line") << 0 << 1 << 960;
    QTest::newRow("second line") << 1 << 1 << 1246;
    QTest::newRow("last of page 1") << 49 << 1 << 14974;
    QTest::newRow("first of page 2, at the header's y") << 50 << 2 << 900;
    QTest::newRow("last of page 2") << 99 << 2 << 14914;
    QTest::newRow("first of page 3") << 100 << 3 << 900;
}

void tst_files_editor::pageLayout()
{
    QFETCH(int, index);
    QFETCH(int, page);
    QFETCH(int, top);
    QStringList lines;
    // 120 lines fill pages 1 and 2 and put 20 on page 3, so every row's index exists.
    for (int i = 0; i < 120; ++i)
        lines << QString::number(i);
    const auto placed = EditorText::LayoutPages(lines, 226);
    // LayoutPages places each line exactly once and in order, so placed[index] can be matched
    // against its own number.
    QCOMPARE(placed.size(), 120);
    QCOMPARE(placed[index].page, page);
    QCOMPARE(placed[index].top, top);
    QCOMPARE(placed[index].text, QString::number(index));
}

void tst_files_editor::openShowsFileAndRemembersChoice()
{
    World w;
    // The dialog's filter and default extension checked below stay VRX whatever this setting
    // holds.
    w.state.settings.ParameterFileExtension = QStringLiteral("PAR"); // the editor keeps VRX
    w.state.settings.ParamFileDefaultPath = QStringLiteral("/srv/sets");
    // The last chosen name is what the dialog proposes, as request.initialName shows.
    ParameterFileChoice::SetLastParamFileName(w.state, QStringLiteral("OLD.VRX"));
    const QString path = w.path(QStringLiteral("AXIS1.VRX"));
    // The empty line at the end is dropped on loading, as in fileText, so the box shows two lines.
    WriteBytes(path, "[PARAMETERS]\r\nParam.1=5\r\n\r\n");

    EDITFILE *editor = w.open(path);

    QVERIFY(editor);
    // Opening through the shell asked for exactly one file.
    QCOMPARE(w.person.fileRequests.size(), 1);
    const PersonService::FileDialogRequest &request = w.person.fileRequests.first();
    QCOMPARE(request.title, QStringLiteral("Edit file parameters"));
    QCOMPARE(request.filter, QStringLiteral("Parameter files(*.VRX)|*.vrx|All files(*.*)|*.*"));
    QCOMPARE(request.defaultExtension, QStringLiteral("VRX"));
    QCOMPARE(request.initialFolder, QStringLiteral("/srv/sets"));
    QCOMPARE(request.initialName, QStringLiteral("OLD.VRX"));
    // mustExist: the open dialog accepts only files that already exist.
    QVERIFY(request.mustExist);

    QCOMPARE(editor->windowTitle(), QStringLiteral("Edit AXIS1.VRX"));
    QCOMPARE(editor->fileName(), path);
    QCOMPARE(editor->fileTitle(), QStringLiteral("AXIS1.VRX"));
    QCOMPARE(Box(editor)->toPlainText(), QStringLiteral("[PARAMETERS]\nParam.1=5"));
    QVERIFY(!editor->isModified());
    // A successful open is remembered: the bare file name becomes the last name, and its folder,
    // in native separators, becomes the default folder for the next dialog.
    QCOMPARE(ParameterFileChoice::LastParamFileName(w.state), QStringLiteral("AXIS1.VRX"));
    QCOMPARE(w.state.settings.ParamFileDefaultPath, QDir::toNativeSeparators(w.folder.path()));
    QVERIFY(w.person.messages.isEmpty());
}

void tst_files_editor::savedFileUnchangedIsSameFile()
{
    World w;
    const QString path = w.path(QStringLiteral("DRIVE.VRX"));
    // The file is written by the drive transfer rather than the editor, so it holds the bytes a
    // real parameter save produces, notes included.
    ParameterTransfer transfer(w.state, w.link, w.person);
    // Notes with a non-breaking space: a plain-text view would write a blank instead.
    QCOMPARE(transfer.SaveParametersToFile(path, u"cabinet\u00A04 \u00B0C"_s), ParameterTransfer::SaveOutcome::Saved);
    const QByteArray original = ReadBytes(path);
    // The non-breaking space reached the file as the single byte A0.
    QVERIFY(original.contains("\xA0"));

    EDITFILE *editor = w.open(path);
    // Save with no edit rewrites the file from the box; identical bytes show that loading and
    // saving keep every character and line end.
    Click(editor, "ButtonSave");

    QCOMPARE(ReadBytes(path), original);
    QVERIFY(!editor->isModified());
    QVERIFY(w.person.messages.isEmpty());
}

void tst_files_editor::modifiedFlagFollowsText()
{
    World w;
    const QString path = w.path(QStringLiteral("A.VRX"));
    WriteBytes(path, "Param.1=5\r\n");
    QPointer<EDITFILE> editor = w.open(path);

    TypeAtEnd(editor, u"7"_s);
    // One typed character sets the flag.
    QVERIFY(editor->isModified());
    QTest::keyClick(Box(editor), Qt::Key_Backspace);
    // Deleting that character clears the flag again, so the flag does not stay set after the first
    // edit.
    QVERIFY(!editor->isModified());

    // Back to the text as loaded: closing asks nothing.
    Click(editor, "ButtonClose");
    QVERIFY(w.person.messages.isEmpty());
    QVERIFY(Gone(editor));
    // The file is untouched: no question was asked and nothing was saved.
    QCOMPARE(ReadBytes(path), QByteArray("Param.1=5\r\n"));
}

void tst_files_editor::closeQuestions_data()
{
    QTest::addColumn<int>("how"); // 0 "&Close", 1 the frame's close box, 2 with the main window
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<Buttons>("offered");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("closed");
    QTest::newRow("&Close, Yes: saved, closed") << 0 << Answer::Yes << Buttons::YesNo << true << true;
    QTest::newRow("&Close, No: closed unsaved") << 0 << Answer::No << Buttons::YesNo << false << true;
    QTest::newRow("close box, Yes") << 1 << Answer::Yes << Buttons::YesNoCancel << true << true;
    QTest::newRow("close box, No") << 1 << Answer::No << Buttons::YesNoCancel << false << true;
    QTest::newRow("close box, Cancel: stays open") << 1 << Answer::Cancel << Buttons::YesNoCancel << false << false;
    QTest::newRow("main window closing, Yes") << 2 << Answer::Yes << Buttons::YesNo << true << true;
    QTest::newRow("main window closing, No") << 2 << Answer::No << Buttons::YesNo << false << true;
}

void tst_files_editor::closeQuestions()
{
    QFETCH(int, how);
    QFETCH(Answer, answer);
    QFETCH(Buttons, offered);
    QFETCH(bool, saved);
    QFETCH(bool, closed);
    World w;
    const QString path = w.path(QStringLiteral("SET.VRX"));
    WriteBytes(path, "Param.1=5\r\n");
    QPointer<EDITFILE> editor = w.open(path);
    // The typed 0 turns Param.1=5 into Param.1=50, which are the bytes expected after a Yes.
    TypeAtEnd(editor, u"0"_s);
    w.state.flags.FeedbackInfoMode = true; // cleared by closing
    // One answer is queued for the single question the close should ask.
    w.person.answers.enqueue(answer);

    if (how == 0) {
        Click(editor, "ButtonClose");
    } else {
        // Set before closing so the close handler can tell whether the main window is closing; how
        // 1 leaves it false.
        w.state.flags.MainWindowClosing = how == 2;
        // close() sends the same close event as the frame's close box.
        editor->close();
    }

    QCOMPARE(w.person.messages.size(), 1);
    QCOMPARE(w.person.messages[0].text, QStringLiteral("Save SET.VRX modification ?"));
    QCOMPARE(w.person.messages[0].title, QStringLiteral("Warning"));
    QCOMPARE(w.person.messages[0].icon, PersonService::Icon::Question);
    // Only the close box with the main window staying offers Cancel; &Close and a closing main
    // window offer only Yes and No.
    QCOMPARE(w.person.messages[0].buttons, offered);
    QCOMPARE(ReadBytes(path), saved ? QByteArray("Param.1=50\r\n") : QByteArray("Param.1=5\r\n"));
    // Cancel keeps the editor alive; Yes and No both close it, Yes after saving.
    QCOMPARE(Gone(editor), closed);
    // The report mode flag survives only when the editor stays open.
    QCOMPARE(w.state.flags.FeedbackInfoMode, !closed);
}

void tst_files_editor::openAsksAboutModifiedText()
{
    World w;
    const QString first = w.path(QStringLiteral("FIRST.VRX"));
    const QString second = w.path(QStringLiteral("SECOND.VRX"));
    WriteBytes(first, "one\r\n");
    WriteBytes(second, "two\r\n");
    EDITFILE *editor = w.open(first);
    TypeAtEnd(editor, u"!"_s);
    // The answers are queued in the order the editor asks for them: Yes to the save question
    // first, then the second file for the open dialog.
    w.person.answers.enqueue(Answer::Yes);
    w.person.fileAnswers.enqueue(second);

    Click(editor, "ButtonOpen");

    // Opening asked exactly one question, about the file being left.
    QCOMPARE(w.person.texts(), QStringList{u"Save FIRST.VRX modification ?"_s});
    QCOMPARE(w.person.messages[0].buttons, Buttons::YesNo);
    // Yes saved the edit into the first file before the second file was loaded.
    QCOMPARE(ReadBytes(first), QByteArray("one!\r\n"));
    QCOMPARE(editor->windowTitle(), QStringLiteral("Edit SECOND.VRX"));
    QCOMPARE(Box(editor)->toPlainText(), QStringLiteral("two"));
    QVERIFY(!editor->isModified());

    // A cancelled dialog changes nothing.
    Click(editor, "ButtonOpen");
    QCOMPARE(editor->fileName(), second);
    QCOMPARE(Box(editor)->toPlainText(), QStringLiteral("two"));
}

void tst_files_editor::saveWithoutFileIsSaveAs_data()
{
    QTest::addColumn<bool>("report");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("extension");
    // Without a file, Save asks for one as Save As does; the dialog's title, filter and extension
    // depend on whether the editor holds a feedback report.
    QTest::newRow("text typed into an empty editor")
        << false << "Save Drive parameters in a file" << "Parameter files(*.VRX)|*.vrx|All files(*.*)|*.*" << "VRX";
    QTest::newRow("feedback information report")
        << true << "Save FB infos in a file" << "FB info files(*.FBI)|*.FBI|All files(*.*)|*.*" << "FBI";
}

void tst_files_editor::saveWithoutFileIsSaveAs()
{
    QFETCH(bool, report);
    QFETCH(QString, title);
    QFETCH(QString, filter);
    QFETCH(QString, extension);
    World w;
    // Set before opening, so the editor starts in report mode.
    w.state.flags.FeedbackInfoMode = report;
    EDITFILE *editor = w.open(); // a report asks for no file; otherwise the choice is cancelled
    // A report editor opens without a file dialog; otherwise the one dialog finds no queued answer
    // and the editor is left with no file.
    QCOMPARE(w.person.fileRequests.size(), report ? 0 : 1);
    QVERIFY(editor->fileTitle().isEmpty());
    QCOMPARE(editor->windowTitle(), QStringLiteral("Edit file parameters"));
    if (report) {
        // setReportText replaces the text and appendReportText adds to it; both take CR LF line
        // ends, and they leave the editor modified, as checked below.
        editor->setReportText(u"ENDAT feedback information\r\n\r\n"_s);
        editor->appendReportText(u"P 0 = 1234H  ; word\r\nThe checksum 1234 is OK.\r\n"_s);
    } else {
        TypeAtEnd(editor, u"Param.1=5"_s);
    }
    QVERIFY(editor->isModified());
    const QString path = w.path(QStringLiteral("OUT.") + extension);
    w.person.fileAnswers.enqueue(path);

    Click(editor, "ButtonSave");

    const PersonService::FileDialogRequest &request = w.person.fileRequests.last();
    QCOMPARE(request.title, title);
    QCOMPARE(request.filter, filter);
    QCOMPARE(request.defaultExtension, extension);
    QVERIFY(request.overwritePrompt);
    // The report keeps the empty line under its heading and ends with an empty line, while the
    // typed text gets a single CR LF, as in fileText.
    QCOMPARE(ReadBytes(path), report ? QByteArray("ENDAT feedback information\r\n\r\nP 0 = 1234H  ; word\r\n"
                                                  "The checksum 1234 is OK.\r\n\r\n")
                                     : QByteArray("Param.1=5\r\n"));
    QVERIFY(!editor->isModified());
    QCOMPARE(editor->fileName(), path);
    // Saving gives the editor a file name but not a new caption, whereas opening a file sets "Edit
    // <name>".
    QCOMPARE(editor->windowTitle(), QStringLiteral("Edit file parameters")); // the caption stays
    // The saved name becomes the last parameter file name, even for an FBI report.
    QCOMPARE(ParameterFileChoice::LastParamFileName(w.state), QStringLiteral("OUT.") + extension);
}

void tst_files_editor::failedWrite_data()
{
    QTest::addColumn<bool>("direct");
    QTest::addColumn<int>("messages");
    // The rows differ in which button runs into the failed write and in whether the failure is
    // shown.
    QTest::newRow("&Save on the open file: reported") << true << 1;
    QTest::newRow("Save &As: ends silently") << false << 0;
}

void tst_files_editor::failedWrite()
{
    QFETCH(bool, direct);
    QFETCH(int, messages);
    World w;
    const QString path = w.path(QStringLiteral("SET.VRX"));
    WriteBytes(path, "Param.1=5\r\n");
    EDITFILE *editor = w.open(path);
    TypeAtEnd(editor, u"0"_s);
    // A folder where the file should be: it cannot be written.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir(w.folder.path()).mkdir(QStringLiteral("SET.VRX")));
    if (!direct) {
        // For Save As the chosen target is also a folder, so that write fails as well.
        QVERIFY(QDir(w.folder.path()).mkdir(QStringLiteral("NEW.VRX")));
        w.person.fileAnswers.enqueue(w.path(QStringLiteral("NEW.VRX")));
    }

    Click(editor, direct ? "ButtonSave" : "ButtonSaveAs");

    QCOMPARE(w.person.messages.size(), messages);
    if (messages) {
        // The message starts with "Cannot write " followed by the path as the editor holds it.
        QVERIFY(w.person.messages[0].text.startsWith(u"Cannot write "_s + path));
        QCOMPARE(w.person.messages[0].title, QStringLiteral("Warning"));
    }
    // A failed write leaves the text modified and the editor open, so nothing typed is lost.
    QVERIFY(editor->isModified());
    QVERIFY(editor->isVisible());
}

// A disk that fills up during the save: the old file stays byte for byte, no
// temporary is left beside it, and the failure is shown.
void tst_files_editor::fullDiskKeepsFile()
{
#ifdef Q_OS_UNIX
    World w;
    const QString path = w.path(QStringLiteral("SET.VRX"));
    const QByteArray original = "Param.1=5\r\n";
    WriteBytes(path, original);
    EDITFILE *editor = w.open(path);
    // 300 characters push the saved file well past the 100-byte limit set below.
    TypeAtEnd(editor, QString(300, u'7'));
    {
        // The limit lasts only for this block and is lifted when the block ends, before the second
        // save.
        FileSizeLimit limit(100);
        // active() is checked so the test fails, rather than passing for the wrong reason, when no
        // limit could be set.
        QVERIFY(limit.active());
        Click(editor, "ButtonSave");
    }
    QCOMPARE(ReadBytes(path), original);
    // Hidden files are listed too, so a hidden temporary file beside SET.VRX would show up.
    QCOMPARE(QDir(w.folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"SET.VRX"_s});
    QCOMPARE(w.person.messages.size(), 1);
    // Here the path appears in native separators, followed by ": " and the reason.
    QVERIFY2(w.person.messages[0].text.startsWith(u"Cannot write "_s + QDir::toNativeSeparators(path) + u": "_s),
             qPrintable(w.person.messages[0].text));
    QCOMPARE(w.person.messages[0].title, QStringLiteral("Warning"));
    QVERIFY(editor->isModified());

    // With room again the same save goes through.
    w.person.messages.clear();
    Click(editor, "ButtonSave");
    // The text "Param.1=5" plus 300 sevens gets one CR LF, so the file holds 9 + 300 + 2 = 311
    // bytes, which is the 11 original bytes plus 300.
    QCOMPARE(ReadBytes(path).size(), original.size() + 300);
    QVERIFY(w.person.messages.isEmpty());
#else
    QSKIP("needs a file-size limit");
#endif
}

void tst_files_editor::printsPages()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    World w;
    // 120 numbered lines (more than two pages) and a last line too short to print.
    QByteArray text;
    // Each line starts with "Param.n=", which the loop below uses to find and count printed lines.
    for (int i = 1; i <= 120; ++i)
        text += "Param." + QByteArray::number(i) + "=" + QByteArray::number(1000 + i) + "       ;line "
            + QByteArray::number(i) + "\r\n";
    // "END." is four characters, below the ten a last line needs to be printed, as printedLines
    // shows.
    text += "END.\r\n";
    const QString path = w.path(QStringLiteral("LONG.VRX"));
    WriteBytes(path, text);
    EDITFILE *editor = w.open(path);
    const QString pdf = w.folder.filePath(QStringLiteral("print.pdf"));
    // The shell's printer writes to this PDF, so the print runs through real page painting and can
    // be read back.
    w.shell.printer().setOutputFileName(pdf);

    Click(editor, "ButtonPrint");

    QVERIFY(w.person.messages.isEmpty());
    // The printing notice is hidden again once the print ends.
    QVERIFY(!editor->findChild<QLabel *>(QStringLiteral("BoxPrinting"))->isVisible());
    const QStringList pages = PdfPages(pdf);
    // 120 lines at about 50 per page make three pages.
    QCOMPARE(pages.size(), 3);
    int printed = 0;
    for (int p = 0; p < pages.size(); ++p) {
        QStringList lines = pages[p].split(u'\n');
        // Blank lines from the top margin are skipped so that the header is the first line.
        while (!lines.isEmpty() && lines.first().trimmed().isEmpty())
            lines.removeFirst();
        QCOMPARE(lines.value(0).simplified(), u"LONG.VRX - Page %1 /2"_s.arg(p + 1)); // the total is always 2
        // The header's column is the reference for the column of each printed line.
        const qsizetype headerColumn = lines.value(0).indexOf(u"LONG.VRX"_s);
        for (const QString &line : std::as_const(lines)) {
            const qsizetype column = line.indexOf(u"Param."_s);
            if (column < 0)
                continue;
            // printed doubles as the expected line number, so the lines must come in order across
            // all pages.
            ++printed;
            // Lines keep their order; the header stands 6400 units (53 characters) right of them.
            QCOMPARE(line.simplified(), u"Param.%1=%2 ;line %1"_s.arg(printed).arg(1000 + printed));
            // One column of slack covers the rounding pdftotext may apply (see PdfPages).
            QVERIFY2(qAbs(headerColumn - column - 53) <= 1, qPrintable(lines.value(0) + u'\n' + line));
        }
    }
    // Each of the 120 lines was printed exactly once across the pages.
    QCOMPARE(printed, 120);
    QVERIFY(!pages.join(QString()).contains(u"END."_s));
    // The page break follows the printer's line height: about 50 lines on each page.
    QVERIFY(pages[0].count(u"Param."_s) >= 45 && pages[0].count(u"Param."_s) <= 55);
}

void tst_files_editor::printerFault()
{
    World w;
    const QString path = w.path(QStringLiteral("SET.VRX"));
    WriteBytes(path, "Param.1=5\r\n");
    EDITFILE *editor = w.open(path);
    // A PDF in a folder that does not exist: the print job cannot begin.
    w.shell.printer().setOutputFileName(w.folder.filePath(QStringLiteral("missing/print.pdf")));

    // Printing is refused when the job cannot begin.
    Click(editor, "ButtonPrint");

    QCOMPARE(w.person.messages.size(), 1);
    QCOMPARE(w.person.messages[0].title, QStringLiteral("Warning"));
    // The fault is shown as a warning with the exclamation icon.
    QCOMPARE(w.person.messages[0].icon, PersonService::Icon::Exclamation);
    QVERIFY(!editor->findChild<QLabel *>(QStringLiteral("BoxPrinting"))->isVisible());
    // No PDF was created at the unreachable path.
    QVERIFY(!QFile::exists(w.folder.filePath(QStringLiteral("missing/print.pdf"))));
}

// No printer installed and none chosen: refused with the fault; the printer set-up's
// "Print to File (PDF)" then works.
void tst_files_editor::printsToFileAfterNoPrinter()
{
    World w;
    const QString path = w.path(QStringLiteral("SET.VRX"));
    WriteBytes(path, "Param.1=5\r\n");
    EDITFILE *editor = w.open(path);
    w.shell.printer().setOutputFormat(QPrinter::PdfFormat);
    // PDF format with an empty output name is the no-printer state that the print refuses.
    w.shell.printer().setOutputFileName(QString());
    Click(editor, "ButtonPrint");
    QCOMPARE(w.person.messages.size(), 1);
    QVERIFY(w.person.messages[0].text.startsWith(u"Printer error"_s));

    const QString pdf = w.folder.filePath(QStringLiteral("print.pdf"));
    // The scripted set-up answer switches the printer it receives to PDF output into the test
    // folder.
    w.person.printerSetupResult = [pdf](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    };
    // The set-up runs on the shell's own printer, the one the editor prints with.
    QVERIFY(w.person.printerSetup(w.shell.printer()));
    Click(editor, "ButtonPrint");
    // Still one message, so the second print raised none.
    QCOMPARE(w.person.messages.size(), 1);
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A PDF file starts with "%PDF".
    QVERIFY(file.readAll().startsWith("%PDF"));
}

// The real main window: "Edi&t a parameter file" keeps the editor only when a file was chosen.
void tst_files_editor::fileMenuKeepsEditorOnlyWithFile()
{
    // The whole application runs under a name unique to this test and is launched with its real
    // main window.
    SimApplication w(UniqueInstanceName(u"editfile"_s));
    QVERIFY(w.launch());
    start &main = w.mainWindow();
    QAction *item = main.findChild<QAction *>(QStringLiteral("MenuFile_Edit"));
    QVERIFY(item);

    item->trigger(); // the file choice is cancelled
    // The editor whose file choice was cancelled is deleted later; flushing deferred deletes lets
    // the checks below see it gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Neither the window table nor the MDI area keeps the editor.
    QVERIFY(!main.findWindow(WindowKind::ParameterFileEditor));
    QVERIFY(main.workspace()->subWindowList().isEmpty());

    const QString path = QDir::toNativeSeparators(w.dir.filePath(QStringLiteral("SET.VRX")));
    WriteBytes(path, "Param.1=5\r\n");
    w.person.fileAnswers.enqueue(path);
    item->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *editor = qobject_cast<EDITFILE *>(main.findWindow(WindowKind::ParameterFileEditor));
    QVERIFY(editor);
    QCOMPARE(editor->windowTitle(), QStringLiteral("Edit SET.VRX"));
    auto *frame = qobject_cast<QMdiSubWindow *>(editor->parentWidget());
    QVERIFY(frame);
    // The editor's frame sits at the top of the workspace and has no maximize button.
    QCOMPARE(frame->y(), 0);
    QVERIFY(!(frame->windowFlags() & Qt::WindowMaximizeButtonHint));

    // Chosen again while open: the same editor comes forward, nothing is asked.
    item->trigger();
    QCOMPARE(main.findWindow(WindowKind::ParameterFileEditor), editor);
    // The two file requests come from the first two triggers; the third opened nothing new and
    // asked nothing.
    QCOMPARE(w.person.fileRequests.size(), 2);
}

QTEST_MAIN(tst_files_editor)
#include "tst_files_editor.moc"
