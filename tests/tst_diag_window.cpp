// The debug window: words of the drive's internal memory read through the register
// window (parameters 62/63) of the simulated drive, the list lines, stop, save, and
// the main window's "DebugWindow" item.
#include "FileBytes.h"
#include "FileLimits.h"
#include "SimApplication.h"
#include "SimWorld.h"
#include "app/AppState.h"
#include "diag/MemoryReadout.h"
#include "diag/ui/Debug_var.h"
#include "files/ParameterFileChoice.h"
#include "link/DriveLink.h"
#include "link/FrameCodec.h"
#include "shell/ui/VantorApplication.h"
#include "shell/ui/WindowTable.h"
#include "shell/ui/start.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace Qt::StringLiterals;

namespace
{
// Fixture for one test, built on ShellWorld: it brings the drive online and then opens a debug
// window through the shell's window table. The window is held in a QPointer, so it reads as null
// once Qt has deleted it; closingDuringReadOut relies on that.
struct World : ShellWorld
{
    QPointer<Debug_var> window;

    World()
    {
        link.ConnectDrive();
        // The factory ignores its int argument and always builds a Debug_var for the debug row. If
        // the opened window is not a Debug_var, qobject_cast leaves window null.
        shell.registerWindow(WindowKind::Debug, [this](int) { return new Debug_var(shell, WindowRowOf(WindowKind::Debug)); });
        window = qobject_cast<Debug_var *>(shell.openWindow(WindowKind::Debug));
    }
    void click(const char *name)
    {
        // Buttons are found by object name, so the names the tests pass must match the form's
        // object names exactly.
        QTest::mouseClick(window->findChild<QPushButton *>(QString::fromLatin1(name)), Qt::LeftButton);
    }
    void setRange(const QString &start, const QString &end)
    {
        // Only fills the two address boxes. Tests that must queue an event before GO starts call
        // this and then start the read-out themselves.
        window->findChild<QLineEdit *>(QStringLiteral("StartAdd"))->setText(start);
        window->findChild<QLineEdit *>(QStringLiteral("EndAdd"))->setText(end);
    }
    // Types the range and presses "GO".
    void readOut(const QString &start, const QString &end)
    {
        setRange(start, end);
        click("ButtonGo");
    }
    QStringList lines() const
    {
        // The list box is split on '\n'. For example, "A\nB\n" splits into "A", "B" and an empty
        // last element, which the next step removes.
        QStringList list = window->findChild<QPlainTextEdit *>(QStringLiteral("Text1"))->toPlainText().split(u'\n');
        if (!list.isEmpty() && list.last().isEmpty())
            list.removeLast(); // every line ends with a line break
        return list;
    }
};

// Upper-case hexadecimal with no padding or prefix, matching the address field of a list line. For
// example, 0x1A03 gives "1A03" and 0 gives "0".
QString Hex(quint32 value)
{
    return QString::number(value, 16).toUpper();
}
} // namespace

class tst_diag_window : public QObject
{
    Q_OBJECT

private slots:
    void wordLine_data();
    void wordLine();
    void parseAddress_data();
    void parseAddress();
    void readsRange_data();
    void readsRange();
    void stopEndsAtNextPause();
    void closingDuringReadOut();
    void saveWritesList();
    void saveOnFullDiskKeepsFile();
    void utilitiesMenuOpensWindow();
};

// A word line has four fields separated by ", ". The index comes first: a blank, then the number,
// padded or cut to four characters, so 12345 becomes " 123". Next is the address in unpadded
// upper-case hex, then "$" with the four hex digits of the 16-bit word, then the word as a signed
// number. For example, -2 gives $FFFE.
void tst_diag_window::wordLine_data()
{
    QTest::addColumn<qint64>("index");
    QTest::addColumn<quint32>("address");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("line");
    QTest::newRow("index 3, negative word") << qint64(3) << quint32(0x1A03) << -2 << " 3  , 1A03, $FFFE, -2";
    QTest::newRow("index 0, address 0") << qint64(0) << quint32(0) << 0x1234 << " 0  , 0, $1234, 4660";
    QTest::newRow("two-digit index") << qint64(19) << quint32(0x13) << 5 << " 19 , 13, $0005, 5";
    QTest::newRow("long index cut to four") << qint64(12345) << quint32(0xFFFF) << 32767 << " 123, FFFF, $7FFF, 32767";
    QTest::newRow("lowest word") << qint64(7) << quint32(0xABC) << -32768 << " 7  , ABC, $8000, -32768";
}

void tst_diag_window::wordLine()
{
    QFETCH(qint64, index);
    QFETCH(quint32, address);
    QFETCH(int, value);
    QFETCH(QString, line);
    QCOMPARE(MemoryReadout::WordLine(index, address, value), line);
}

// The parse is lenient. Outer blanks are trimmed and blanks between digits are skipped. Reading
// stops at the first non-hex character, and no digits gives 0. So "0x10" reads the single digit 0
// and stops at 'x'.
void tst_diag_window::parseAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("address");
    QTest::newRow("upper case") << "1A03" << quint32(0x1A03);
    QTest::newRow("lower case, blanks around") << " ff0 " << quint32(0xFF0);
    QTest::newRow("empty") << "" << quint32(0);
    QTest::newRow("invalid") << "xyz" << quint32(0);
    QTest::newRow("digits up to the first other character") << "12G4" << quint32(0x12);
    QTest::newRow("prefix is not hexadecimal") << "0x10" << quint32(0);
    QTest::newRow("blanks between digits skipped") << "1 0" << quint32(0x10);
}

void tst_diag_window::parseAddress()
{
    QFETCH(QString, text);
    QFETCH(quint32, address);
    QCOMPARE(MemoryReadout::ParseAddress(text), address);
}

// The header echoes both addresses as parsed, in upper-case hex, so "1a00" shows as "1A00" and an
// empty end shows as "0". The count column is the number of word lines expected after the two
// header lines.
void tst_diag_window::readsRange_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("silent"); // the drive does not answer
    QTest::addColumn<QString>("header");
    QTest::addColumn<quint32>("first");
    QTest::addColumn<int>("count");
    // 13 is hexadecimal, so the range 0 to 0x13 covers 0 to 19 inclusive, which is twenty words.
    QTest::newRow("0 to 13: twenty words") << "0" << "13" << false << "Start = 0,   End = 13" << quint32(0) << 20;
    QTest::newRow("one word") << "1a00" << "1A00" << false << "Start = 1A00,   End = 1A00" << quint32(0x1A00) << 1;
    QTest::newRow("top of memory") << "FFFC" << "FFFF" << false << "Start = FFFC,   End = FFFF" << quint32(0xFFFC) << 4;
    QTest::newRow("reversed: header only") << "10" << "F" << false << "Start = 10,   End = F" << quint32(0x10) << 0;
    // An empty end parses to 0, which lies below the start of 5, so no word is read.
    QTest::newRow("empty end below start: header only") << "5" << "" << false << "Start = 5,   End = 0" << quint32(5) << 0;
    QTest::newRow("drive silent: header only") << "0" << "13" << true << "Start = 0,   End = 13" << quint32(0) << 0;
}

void tst_diag_window::readsRange()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, silent);
    QFETCH(QString, header);
    QFETCH(quint32, first);
    QFETCH(int, count);
    // Each data row gets a fresh fixture, so words planted in earlier rows cannot leak into this
    // one.
    World w;
    // Words of every kind: negative ones, zero, the largest.
    const quint16 planted[] = {0xFFFE, 0x0000, 0x7FFF, 0x8000, 0x1234};
    // Plants five words from the first address. For the top-of-memory row, quint16(0xFFFC + 4)
    // wraps to 0, so the fifth word lands at address 0, outside the range that is read.
    for (int i = 0; i < 5; ++i)
        w.drive().setMemoryWord(quint16(first + i), planted[i]);
    if (silent)
        w.fault(SimLine::FaultKind::Silent, 1);

    w.readOut(start, end);

    const QStringList lines = w.lines();
    // Two header lines plus one line for each word read. A silent drive or an empty range leaves
    // only the header.
    QCOMPARE(lines.size(), 2 + count);
    QCOMPARE(lines[0], header);
    QCOMPARE(lines[1], QStringLiteral("No   Add.   Value"));
    // Expected values are read back from the simulated memory, not taken from the planted table.
    // This lets the twenty-word row also check the fifteen words the test never set.
    for (int i = 0; i < count; ++i) {
        const quint32 address = first + i;
        const quint16 word = w.drive().memoryWord(quint16(address));
        if (i < 5)
            QCOMPARE(word, planted[i]);
        const QStringList fields = lines[2 + i].split(u", "_s);
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields[0], (u" "_s + QString::number(i)).leftJustified(4, u' '));
        QCOMPARE(fields[1], Hex(address));
        // The value is padded to four digits, so a zero word shows as "$0000".
        QCOMPARE(fields[2], u"$"_s + Hex(word).rightJustified(4, u'0'));
        // The qint16 cast gives the signed reading, so 0x8000 shows as -32768 and 0x7FFF as 32767.
        QCOMPARE(fields[3], QString::number(qint16(word)));
    }
    // Whether the read-out ended normally, produced nothing, or met a silent drive, it must leave
    // QuietWrite clear and GO enabled again.
    QVERIFY(!w.state.flags.QuietWrite);
    QVERIFY(w.person.messages.isEmpty()); // no save reminder, no message for a failed read
    QVERIFY(w.window->findChild<QPushButton *>(QStringLiteral("ButtonGo"))->isEnabled());
}

void tst_diag_window::stopEndsAtNextPause()
{
    World w;
    // "Stop" is clicked as soon as window events run: after address 10 (0x0A).
    w.setRange(u"1"_s, u"FFF"_s);
    // The zero-delay timer fires only once the read-out lets window events run. The lambda holds w
    // by reference, which is valid because w outlives the call.
    QTimer::singleShot(0, w.window, [&w] { w.click("ButtonStop"); });
    // The slot is called directly so the read-out runs here, with the queued Stop click delivered
    // during its pause. Reading from address 1 to address 0xA gives ten lines, indexed 0 to 9, and
    // the last one shows address A.
    w.window->ButtonGo_Click();

    const QStringList lines = w.lines();
    QCOMPARE(lines.size(), 2 + 10);
    QVERIFY(lines.last().startsWith(u" 9  , A, $"_s));
    QVERIFY(!w.state.flags.QuietWrite);
    QVERIFY(w.window->findChild<QPushButton *>(QStringLiteral("ButtonGo"))->isEnabled());

    // The next "GO" starts afresh.
    w.readOut(u"0"_s, u"2"_s);
    QCOMPARE(w.lines().size(), 2 + 3);
}

void tst_diag_window::closingDuringReadOut()
{
    World w;
    // Without the close, the range 0 to FFFF would mean 65536 words. The close is queued before GO
    // so that it lands at the first pause.
    w.setRange(u"0"_s, u"FFFF"_s);
    QTimer::singleShot(0, w.window, [&w] { w.click("ButtonClose"); });
    // Clears the recorded traffic, so the count below only sees writes made by this read-out.
    w.transport.clearWritten();
    w.window->ButtonGo_Click();

    // Runs the deferred deletion that the close queued, so the QPointer becomes null before it is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.window.isNull());
    QVERIFY(!w.state.flags.QuietWrite);
    // Address 0 is divisible by ten: the read-out paused, saw the window go, and ended.
    const QByteArray addressWrite = QByteArray("1W") + ParameterCharacter(MemoryReadout::AddressRegister);
    // Counts occurrences of the address-register write in the bytes sent. Exactly one means that
    // only address 0 was set before the read-out ended.
    QCOMPARE(w.transport.written().count(addressWrite), 1);
}

void tst_diag_window::saveWritesList()
{
    World w;
    // The dialog request is built from these settings: the extension goes into the filter and the
    // default extension, the folder becomes the initial folder, and the last file name becomes the
    // initial name.
    w.state.settings.ParameterFileExtension = QStringLiteral("PAR");
    w.state.settings.ParamFileDefaultPath = QStringLiteral("/srv/sets");
    ParameterFileChoice::SetLastParamFileName(w.state, QStringLiteral("OLD.PAR"));
    w.drive().setMemoryWord(0x20, 0xFFFE);
    w.drive().setMemoryWord(0x21, 0x0102);
    w.readOut(u"20"_s, u"21"_s);

    // Cancelled: nothing written, nothing remembered.
    w.click("ButtonSave");
    QCOMPARE(w.person.fileRequests.size(), 1);
    const PersonService::FileDialogRequest &request = w.person.fileRequests.first();
    QCOMPARE(request.title, QStringLiteral("Save Drive parameters in a file"));
    QCOMPARE(request.filter, QStringLiteral("Parameter files(*.PAR)|*.PAR|All files(*.*)|*.*"));
    QCOMPARE(request.defaultExtension, QStringLiteral("PAR"));
    QCOMPARE(request.initialFolder, QStringLiteral("/srv/sets"));
    QCOMPARE(request.initialName, QStringLiteral("OLD.PAR"));
    QVERIFY(request.overwritePrompt);
    QVERIFY(QDir(w.folder.path()).entryList(QDir::Files).isEmpty());
    QCOMPARE(ParameterFileChoice::LastParamFileName(w.state), QStringLiteral("OLD.PAR"));

    const QString path = w.path(QStringLiteral("MEM.PAR"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // An older file that is longer than the new list shows that the save replaces the file
    // entirely and leaves no old tail behind.
    old.write("an older, longer list that must be replaced entirely\r\n\r\n\r\n");
    old.close();
    w.person.fileAnswers.enqueue(path);
    w.click("ButtonSave");

    // In the saved file every list line ends with CRLF, while the window text uses LF, and one
    // empty CRLF line closes the file. The value 0x0102 reads as 258.
    QCOMPARE(ReadBytes(path), QByteArray("Start = 20,   End = 21\r\nNo   Add.   Value\r\n"
                                         " 0  , 20, $FFFE, -2\r\n 1  , 21, $0102, 258\r\n\r\n"));
    QCOMPARE(ParameterFileChoice::LastParamFileName(w.state), QStringLiteral("MEM.PAR"));
    // After a save, the remembered name keeps only the file name, and the default folder becomes
    // the saved file's folder with native separators.
    QCOMPARE(w.state.settings.ParamFileDefaultPath, QDir::toNativeSeparators(w.folder.path()));
    QVERIFY(w.person.messages.isEmpty());
}

void tst_diag_window::saveOnFullDiskKeepsFile()
{
#ifdef Q_OS_UNIX
    World w;
    // Each word line is about twenty bytes, so twenty lines plus the header exceed the 200-byte
    // limit set below.
    w.readOut(u"0"_s, u"13"_s); // twenty lines, well beyond the limit below
    const QString path = w.path(QStringLiteral("MEM.PAR"));
    const QByteArray original = "an older list\r\n";
    WriteBytes(path, original);
    ParameterFileChoice::SetLastParamFileName(w.state, QStringLiteral("OLD.PAR"));
    w.person.fileAnswers.enqueue(path);
    {
        // The limit lives only inside this scope. It is gone again before the file is read back,
        // and active() confirms that it took effect.
        FileSizeLimit limit(200);
        QVERIFY(limit.active());
        w.click("ButtonSave");
    }
    QCOMPARE(ReadBytes(path), original);
    // Hidden entries are listed too, so any partial or temporary file left beside MEM.PAR would
    // fail this check.
    QCOMPARE(QDir(w.folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"MEM.PAR"_s});
    QCOMPARE(w.person.messages.size(), 1);
    QVERIFY2(w.person.messages[0].text.startsWith(u"Cannot write "_s + QDir::toNativeSeparators(path) + u": "_s),
             qPrintable(w.person.messages[0].text));
    QCOMPARE(w.person.messages[0].title, QStringLiteral("Warning"));
    QCOMPARE(ParameterFileChoice::LastParamFileName(w.state), QStringLiteral("OLD.PAR")); // a failed save is not remembered
#else
    QSKIP("needs a file-size limit");
#endif
}

void tst_diag_window::utilitiesMenuOpensWindow()
{
    // Launches the whole application under a unique instance name. An empty VRX.SA file is placed
    // in its folder before launch.
    SimApplication w(UniqueInstanceName(u"debug"_s));
    QFile marker(w.dir.filePath(QStringLiteral("VRX.SA")));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    QVERIFY(w.launch());
    QAction *item = w.app->mainWindow()->findChild<QAction *>(QStringLiteral("MenuUtilities_Debug"));
    QVERIFY(item);
    QVERIFY(item->isVisible());
    QCOMPARE(item->shortcut(), QKeySequence(u"Ctrl+D"_s));

    // Triggering the menu action opens the window through the main window, which then finds it by
    // its kind.
    item->trigger();

    auto *window = qobject_cast<Debug_var *>(w.app->mainWindow()->findWindow(WindowKind::Debug));
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Debug_var"));
    // The word is planted on axis 1 of the simulated line. As a signed value, 0xBEEF is 48879 -
    // 65536 = -16657.
    w.line.axis(1)->setMemoryWord(0x100, 0xBEEF);
    window->findChild<QLineEdit *>(QStringLiteral("StartAdd"))->setText(u"100"_s);
    window->findChild<QLineEdit *>(QStringLiteral("EndAdd"))->setText(u"100"_s);
    // Return in the end box runs the read-out because GO is the window's default button. listText
    // then shows the LF line ends.
    QTest::keyClick(window->findChild<QLineEdit *>(QStringLiteral("EndAdd")), Qt::Key_Return); // GO is the default
    QCOMPARE(window->listText(), u"Start = 100,   End = 100\nNo   Add.   Value\n 0  , 100, $BEEF, -16657\n"_s);
}

QTEST_MAIN(tst_diag_window)
#include "tst_diag_window.moc"
