// Comparing the drive with a parameter file: the differences found, the window that
// lists them, and the writes of the ticked parameters in the recall's two passes,
// checked frame by frame on the simulator's line.
#include "Controls.h"
#include "FileBytes.h"
#include "SentRequests.h"
#include "SimApplication.h"
#include "SimWorld.h"
#include "core/Profile.h"
#include "files/ParameterComparison.h"
#include "files/ParameterTransfer.h"
#include "files/ui/COMPFILE.h"
#include "files/ui/EDITFILE.h"
#include "shell/ui/WindowTable.h"
#include "shell/ui/start.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using Words = ParameterComparison::Words;

namespace
{
// An identified simulated drive, a stand-in main window with the comparison window,
// and a parameter file saved from the drive as it was at the start.
struct World : ShellWorld
{
    // Path of the reference file, saved from the drive as it stood at construction.
    QString file;
    World()
    {
        link.ConnectDrive();
        // Registers factories so that shell.openWindow can create the comparison window and the
        // file editor.
        shell.registerWindow(WindowKind::CompareFile, [this](int) { return new COMPFILE(shell, WindowRowOf(WindowKind::CompareFile)); });
        shell.registerWindow(WindowKind::ParameterFileEditor, [this](int) { return new EDITFILE(shell, WindowRowOf(WindowKind::ParameterFileEditor)); });
        file = path(u"BENCH.VRX"_s);
        ParameterTransfer transfer(state, link, person);
        // Every test compares against this file, so the run stops if it cannot be saved.
        if (transfer.SaveParametersToFile(file, u"reference"_s) != ParameterTransfer::SaveOutcome::Saved)
            qFatal("cannot save the reference file");
        // Clears the save's messages so that each test counts only its own.
        person.messages.clear();
    }
    COMPFILE *open()
    {
        return qobject_cast<COMPFILE *>(shell.openWindow(WindowKind::CompareFile));
    }
    // Chooses the file through the window's own button.
    COMPFILE *openAndCompare()
    {
        COMPFILE *window = open();
        person.fileAnswers.enqueue(file);
        // Clicking the open button takes the queued file answer.
        QTest::mouseClick(Child<QPushButton>(window, u"ButtonOpen"_s), Qt::LeftButton);
        return window;
    }
    // Write requests and stores sent since the last clearWritten(), in order:
    // "W3" for a write of parameter 3, "ST" for a store; reads are left out.
    QStringList requests() const
    {
        QStringList list;
        // Only requests to axis 1 are kept; a store is recognised by its "ST" command, a write by
        // kind 'W'.
        for (const SentRequest &r : SentRequests(transport.written())) {
            if (r.axis != 1)
                continue;
            if (r.command == "ST")
                list << u"ST"_s;
            else if (r.kind == 'W')
                list << u"W%1"_s.arg(r.parameter);
        }
        return list;
    }
};

// Copies the base and sets the given entries; std::nullopt marks a key missing from the file.
Words WordsOf(std::initializer_list<std::pair<int, std::optional<int>>> changes, const Words &base)
{
    Words words = base;
    for (const auto &[n, v] : changes)
        words[n] = v;
    return words;
}

// Every parameter present with the value 0.
Words Zeros()
{
    Words words;
    words.fill(0);
    return words;
}
} // namespace

Q_DECLARE_METATYPE(Words)

class tst_files_compare : public QObject
{
    Q_OBJECT

private slots:
    void differences_data();
    void differences();
    void fileWordsReadAsTheRecallReadsThem();
    void writesOnlyTheTickedParameters_data();
    void writesOnlyTheTickedParameters();
    void readOnlyParametersShownOnRequest();
    void refusals_data();
    void refusals();
    void fileMenuOpensTheWindowAndAsksForAFile();
    void farTooLargeFilesAreRefused_data();
    void farTooLargeFilesAreRefused();
};

// Listed parameters differ from the drive; writable ones may be ticked and written.
void tst_files_compare::differences_data()
{
    QTest::addColumn<Words>("file");
    QTest::addColumn<QList<int>>("listed");
    QTest::addColumn<QList<int>>("writable");
    const Words zeros = Zeros();
    QTest::newRow("same") << zeros << QList<int>{} << QList<int>{};
    QTest::newRow("three") << WordsOf({{3, 1200}, {20, -1}, {63, 5}}, zeros) << QList<int>{3, 20, 63}
                           << QList<int>{3, 20, 63};
    // A missing key is listed as a difference but cannot be written.
    QTest::newRow("missing key") << WordsOf({{10, std::nullopt}}, zeros) << QList<int>{10} << QList<int>{};
    // Parameters 64 and 95 differ but are read-only, so they are listed as not writable.
    QTest::newRow("read-only") << WordsOf({{64, 1}, {95, 1234}}, zeros) << QList<int>{64, 95} << QList<int>{};
}

void tst_files_compare::differences()
{
    QFETCH(Words, file);
    QFETCH(QList<int>, listed);
    QFETCH(QList<int>, writable);
    SimWorld w;
    w.link.ConnectDrive();
    // The drive side is all zeros, so each listed entry shows a drive value of 0.
    const auto found = ParameterComparison::Differences(Zeros(), file, w.state.catalogue);
    QList<int> numbers, canWrite;
    for (const auto &d : found) {
        numbers << d.parameter;
        if (d.writable)
            canWrite << d.parameter;
        QCOMPARE(d.driveRaw, std::optional<int>(0));
        QCOMPARE(d.fileRaw, file[d.parameter]);
        // The file's shown value is empty exactly when the file has no value for that key.
        QCOMPARE(d.fileValue.isEmpty(), !file[d.parameter].has_value());
    }
    QCOMPARE(numbers, listed);
    QCOMPARE(canWrite, writable);
}

void tst_files_compare::fileWordsReadAsTheRecallReadsThem()
{
    SimWorld w;
    w.link.ConnectDrive();
    // Values followed by comments, a fraction, an out-of-range number and a non-number, plus
    // parameter 8 absent.
    const QByteArray text = ";Filename: X.VRX\r\n;Drive: X\r\n;Notes: \r\n[PARAMETERS]\r\n"
                            "Param.0=-28381  ;drive word\r\nParam.3=1200   ;name\r\nParam.5=2.5\r\n"
                            "Param.6=99999\r\nParam.7=abc\r\n";
    const Words words = ParameterComparison::FileWords(text);
    QCOMPARE(words[0], std::optional<int>(-28381));
    QCOMPARE(words[3], std::optional<int>(1200));
    // 2.5 is cut to 2, 99999 is held to 32767, and "abc" or an absent key give no value.
    QCOMPARE(words[5], std::optional<int>(2));
    QCOMPARE(words[6], std::optional<int>(32767));
    QCOMPARE(words[7], std::optional<int>());
    QCOMPARE(words[8], std::optional<int>());
    // The drive word is shown by its pole-pair count (bits 0..3 and 12..13).
    QCOMPARE(ParameterComparison::PolePairsOf(0x2003), 35);
    // A negative word is read through its unsigned 16-bit form for the upper bits.
    QCOMPARE(ParameterComparison::PolePairsOf(-28381), (-28381 & 0xF) | ((quint16(-28381) >> 12) & 3) << 4);
}

// In each of the two passes the ticked parameters are written in ascending order, then stored.
void tst_files_compare::writesOnlyTheTickedParameters_data()
{
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QStringList>("requests");
    QTest::newRow("one") << QList<int>{20} << QStringList{u"W20"_s, u"ST"_s, u"W20"_s, u"ST"_s};
    QTest::newRow("two") << QList<int>{3, 33}
                         << QStringList{u"W3"_s, u"W33"_s, u"ST"_s, u"W3"_s, u"W33"_s, u"ST"_s};
    QTest::newRow("all three") << QList<int>{3, 20, 33}
                               << QStringList{u"W3"_s, u"W20"_s, u"W33"_s, u"ST"_s,
                                              u"W3"_s, u"W20"_s, u"W33"_s, u"ST"_s};
}

void tst_files_compare::writesOnlyTheTickedParameters()
{
    QFETCH(QList<int>, ticked);
    QFETCH(QStringList, requests);
    World w;
    const auto saved = w.snapshot();
    // Moves three parameters away from the file; XOR with 0x0101 makes parameter 33 surely differ.
    const QMap<int, int> changed{{3, 1200}, {20, -77}, {33, saved[33] ^ 0x0101}};
    for (auto it = changed.begin(); it != changed.end(); ++it)
        w.set(it.key(), it.value());

    COMPFILE *window = w.openAndCompare();
    QCOMPARE(window->listedParameters(), (QVector<int>{3, 20, 33}));
    QTreeWidgetItem *row20 = window->itemOf(20);
    // Column 2 holds the drive's value and column 3 the file's; columns 1 and 5 must not be empty.
    QCOMPARE(row20->text(2), u"-77"_s);
    QCOMPARE(row20->text(3), QString::number(saved[20]));
    QVERIFY(!row20->text(1).isEmpty());
    QVERIFY(!row20->text(5).isEmpty());
    QVERIFY(Child<QLabel>(window, u"LabelSummary"_s)->text().startsWith(u"3 parameter(s)"_s));

    auto *write = Child<QPushButton>(window, u"ButtonWrite"_s);
    QVERIFY(!write->isEnabled()); // nothing ticked yet
    for (int n : ticked)
        window->itemOf(n)->setCheckState(0, Qt::Checked);
    QVERIFY(write->isEnabled());

    w.transport.clearWritten();
    QTest::mouseClick(write, Qt::LeftButton);

    QCOMPARE(w.requests(), requests);
    QCOMPARE(w.person.messages.size(), 1); // the confirmation, nothing else
    QCOMPARE(w.person.messages[0].title, u"Compare drive with file"_s);
    // The question says that the store takes the unticked differences too.
    QVERIFY2(w.person.messages[0].text.contains(u"not ticked are stored as the drive holds them now"_s),
             qPrintable(w.person.messages[0].text));
    for (auto it = changed.begin(); it != changed.end(); ++it) {
        const int n = it.key();
        // Ticked parameters return to the file's value; unticked ones keep the changed value and
        // are stored as well.
        const qint16 expected = ticked.contains(n) ? saved[n] : qint16(it.value());
        QCOMPARE(w.drive().parameter(n), expected);
        QCOMPARE(w.drive().storedParameter(n), expected);
    }
    QVERIFY(!w.state.flags.QuietWrite);
    QVERIFY(w.state.flags.ParametersStored);
    QVERIFY(!w.shell.progressOpen);

    // The list is compared again: what was not written is still there.
    QVector<int> left;
    // changed.keys() is ascending, matching the order of the list after it is compared again.
    for (int n : changed.keys()) {
        if (!ticked.contains(n))
            left << n;
    }
    QCOMPARE(window->listedParameters(), left);
}

// A difference in a read-only parameter is hidden until the read-only box is ticked, and even then
// it cannot be ticked for writing.
void tst_files_compare::readOnlyParametersShownOnRequest()
{
    World w;
    QByteArray bytes = ReadBytes(w.file);
    // Adding 11, the length of "\r\nParam.90=", points at the value, which is replaced up to the
    // following space.
    const qsizetype at = bytes.indexOf("\r\nParam.90=") + 11;
    bytes.replace(at, bytes.indexOf(' ', at) - at, "4321");
    QFile out(w.file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();

    COMPFILE *window = w.openAndCompare();
    QCOMPARE(window->listedParameters(), QVector<int>{});
    QTest::mouseClick(Child<QCheckBox>(window, u"CheckReadOnly"_s), Qt::LeftButton);
    QCOMPARE(window->listedParameters(), QVector<int>{90});
    QTreeWidgetItem *row = window->itemOf(90);
    QCOMPARE(row->text(3), u"4321"_s);
    // The read-only row has no tick box, so the write button stays disabled.
    QVERIFY(!(row->flags() & Qt::ItemIsUserCheckable));
    QVERIFY(!Child<QPushButton>(window, u"ButtonWrite"_s)->isEnabled());
}

void tst_files_compare::refusals_data()
{
    QTest::addColumn<bool>("offline");
    QTest::addColumn<QString>("message");
    QTest::newRow("offline") << true << u"Drive not online !\nFunction unavailable "_s;
    QTest::newRow("torque enabled") << false << QString();
}

// Offline, the open button refuses before asking for a file; with torque enabled the list appears,
// but a write sends nothing.
void tst_files_compare::refusals()
{
    QFETCH(bool, offline);
    QFETCH(QString, message);
    World w;
    w.set(20, 555);
    if (offline) {
        w.state.session.DriveOnline = false;
        COMPFILE *window = w.open();
        QTest::mouseClick(Child<QPushButton>(window, u"ButtonOpen"_s), Qt::LeftButton);
        QCOMPARE(w.person.fileRequests.size(), 0);
        QCOMPARE(w.person.texts(), QStringList{message});
        QCOMPARE(window->listedParameters(), QVector<int>{});
        return;
    }
    // Torque enabled: the list is shown, but nothing is written.
    COMPFILE *window = w.openAndCompare();
    QCOMPARE(window->listedParameters(), QVector<int>{20});
    window->itemOf(20)->setCheckState(0, Qt::Checked);
    // Torque is enabled only after the list is built, so the refusal comes at the write.
    w.enable(true);
    w.transport.clearWritten();
    QTest::mouseClick(Child<QPushButton>(window, u"ButtonWrite"_s), Qt::LeftButton);
    QCOMPARE(w.requests(), QStringList{});
    QCOMPARE(w.drive().parameter(20), qint16(555));
    // The only message is the refusal; no write request reaches the line.
    QCOMPARE(w.person.messages.size(), 1); // the link's refusal
}

void tst_files_compare::fileMenuOpensTheWindowAndAsksForAFile()
{
    // The full application: a file saved from the drive, then parameter 21 changed so that the
    // comparison lists only it.
    SimApplication w(UniqueInstanceName(u"compare"_s));
    QVERIFY(w.launch());
    start &main = w.mainWindow();
    const QString path = QDir::toNativeSeparators(w.dir.filePath(u"MAIN.VRX"_s));
    ParameterTransfer transfer(main.state(), main.link(), w.person);
    QCOMPARE(transfer.SaveParametersToFile(path, QString()), ParameterTransfer::SaveOutcome::Saved);
    w.line.axis(1)->setParameter(21, 321);

    w.person.fileAnswers.enqueue(path);
    // The File menu item opens the window and asks for a file straight away.
    main.findChild<QAction *>(u"MenuFile_Compare"_s)->trigger();
    auto *window = main.findChild<COMPFILE *>();
    QVERIFY(window);
    QCOMPARE(w.person.fileRequests.last().title, u"Compare drive with file"_s);
    QCOMPARE(window->fileName(), path);
    QCOMPARE(window->listedParameters(), QVector<int>{21});
}

void tst_files_compare::farTooLargeFilesAreRefused_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<bool>("device"); // /dev/zero: no size to look at, no end
    // Each reader is tried on an oversized regular file; Unix adds a device that has no end.
    for (const char *reader : {"recall", "compare", "edit"})
        QTest::newRow(reader) << QString::fromLatin1(reader) << false;
#ifdef Q_OS_UNIX
    QTest::newRow("recall of a device") << u"recall"_s << true;
    QTest::newRow("compare with a device") << u"compare"_s << true;
#endif
}

// A parameter file is a few KB: one far larger (here a real file's text followed by
// nothing up to one byte past the bound) is refused with a message, before it is read
// whole, and nothing reaches the drive.
void tst_files_compare::farTooLargeFilesAreRefused()
{
    QFETCH(QString, reader);
    QFETCH(bool, device);
    World w;
    QString big = u"/dev/zero"_s;
    if (!device) {
        big = w.path(u"BIG.VRX"_s);
        QVERIFY(QFile::copy(w.file, big));
        // Resizing to one byte past Profile::MaxFileBytes makes the file just over the bound.
        QVERIFY(QFile::resize(big, Profile::MaxFileBytes + 1)); // sparse
    }
    w.set(20, 555); // differs from the file: a comparison would list it, a recall write it
    w.transport.clearWritten();

    if (reader == u"recall") {
        ParameterTransfer transfer(w.state, w.link, w.person);
        // The recall reports a file failure rather than writing anything.
        QCOMPARE(transfer.RecallParametersFromFile(big), ParameterTransfer::RecallOutcome::FileFailed);
    } else if (reader == u"compare") {
        w.person.fileAnswers.enqueue(big);
        COMPFILE *window = w.open();
        QTest::mouseClick(Child<QPushButton>(window, u"ButtonOpen"_s), Qt::LeftButton);
        QCOMPARE(window->listedParameters(), QVector<int>{});
    } else {
        w.person.fileAnswers.enqueue(big);
        auto *editor = qobject_cast<EDITFILE *>(w.shell.openWindow(WindowKind::ParameterFileEditor));
        QVERIFY(editor);
        // The editor opens with no file name and empty text.
        QVERIFY(editor->fileName().isEmpty());
        QVERIFY(editor->text().isEmpty());
    }
    // Messages are joined so that the phrase may appear in any one of them.
    QVERIFY2(w.person.texts().join(u'|').contains(u"larger than 1024 KB"_s), qPrintable(w.person.texts().join(u'|')));
    // No write or store was sent, and parameter 20 keeps its changed value.
    QCOMPARE(w.requests(), QStringList{});
    QCOMPARE(w.drive().parameter(20), qint16(555));
}

QTEST_MAIN(tst_files_compare)
#include "tst_files_compare.moc"
