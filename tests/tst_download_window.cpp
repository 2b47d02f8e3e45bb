// The download window against the simulated drive's loader: entering it, the
// loader version, transfers and comparisons of HEX files made by objcopy and
// srec_cat, the compatibility checks, refused files, missing acknowledges,
// closing with the restart, and the main window's command.
#include "Controls.h"
#include "ProgramImage.h"
#include "SimApplication.h"
#include "SimWorld.h"
#include "app/AppState.h"
#include "core/Profile.h"
#include "download/ui/Monitor.h"
#include "link/FrameCodec.h"
#include "model/DriveModel.h"
#include "model/SimLoader.h"
#include "setup/ui/SINCOSAD.h"
#include "shell/ui/WindowTable.h"
#include "shell/ui/start.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace ProgramImage;

namespace
{
// Converts milliseconds into the simulated clock's unit, which counts microseconds (the erase time
// is set with setEraseUs and 10'000'000 means 10 s), so 700 * Ms is 700 ms.
constexpr qint64 Ms = 1000;
// Status box colours, compared with the Window role of BoxStatus's palette: green after a
// successful run, red after an aborted one.
const QColor LightGreen(0, 255, 0);
const QColor LightRed(255, 0, 0);

// A shell over the simulated drive with the download window registered; tests open it, drive its
// buttons and then inspect what went over the line and what the drive's memory holds.
struct World : ShellWorld
{
    // Guarded pointer: it becomes null once the window is deleted, which lets tests wait on
    // !w.window after a close.
    QPointer<Monitor> window;

    explicit World(const SimConfig &config = {}) : ShellWorld(config)
    {
        link.ConnectDrive();
        // Exact memory comparisons: a frame over the hardware word writes it.
        drive().loader().setKeepHardwareWord(false);
        // The factory ignores its argument and builds a new Monitor on each open, so every test
        // starts with a fresh window.
        shell.registerWindow(WindowKind::Download, [this](int) { return new Monitor(shell, WindowRowOf(WindowKind::Download)); });
    }
    bool open()
    {
        // False when no Download window comes back or Form_Load fails; a loader that never answers
        // makes Form_Load fail, as silentLoaderFails shows.
        window = qobject_cast<Monitor *>(shell.openWindow(WindowKind::Download));
        return window && window->Form_Load();
    }
    // Clicks the push button with that object name; a transfer or comparison runs inside the
    // click, so its results can be read as soon as this returns.
    void click(const char *name) { QTest::mouseClick(Child<QPushButton>(window, QString::fromLatin1(name)), Qt::LeftButton); }
    QLabel *label(const char *name) { return Child<QLabel>(window, QString::fromLatin1(name)); }
    // The outcome line: empty when a dialog reported the problem instead, as with a missing file
    // or a refused compatibility check.
    QString status() { return label("LblSendStatus")->text(); }
    QColor statusColour() { return label("BoxStatus")->palette().color(QPalette::Window); }
    void setFile(const QString &path) { Child<QLineEdit>(window, QStringLiteral("TxtFileName"))->setText(path); }
    // Writes the image and its HEX file made by objcopy; the HEX file's path.
    QString objcopyFile(const QByteArray &image, const QString &name = QStringLiteral("prog.hex"))
    {
        // The binary copy is kept beside the HEX file, named after it with ".bin" added.
        const QString binary = path(name + QStringLiteral(".bin"));
        // An empty return means the binary could not be written.
        if (!WriteFile(binary, image))
            return {};
        const QString failure = Objcopy(binary, path(name));
        // On an objcopy failure the failure text comes back instead of a path, so a later
        // existence check fails and prints that text.
        return failure.isEmpty() ? path(name) : failure;
    }
    // A transfer of the file through the window's button; the status text.
    QString transfer(const QString &file)
    {
        // The file is taken from the name box, so the box is set first.
        setFile(file);
        click("ButtonTransfer");
        return status();
    }
    QString compare()
    {
        click("ButtonCompare");
        return status();
    }
    // Counts the frames that start with STX followed by bodyStart among all bytes written since
    // the last clearWritten; count("1CH") counts restarts, for example.
    int count(const QByteArray &bodyStart) const
    {
        // Only the frame start is matched, so "1F" counts every program frame whatever its address
        // and data.
        return int(transport.written().count(QByteArray(1, Frame::STX) + bodyStart));
    }
    int frames() const { return count("1F"); }
    // Block reads: "R" and four hex digits (parameter reads carry one character).
    int blockReads() const
    {
        int n = 0;
        const QByteArray &w = transport.written();
        // Searches restart one byte past each hit, so every STX "1R" start is checked once.
        for (qsizetype at = w.indexOf("\x02" "1R"); at >= 0; at = w.indexOf("\x02" "1R", at + 1))
            n += at + 8 < w.size() && w.at(at + 7) == Frame::ETX;
        return n;
    }
    // Program memory as a transfer of these pieces leaves it.
    QByteArray expected(const QList<QPair<int, QByteArray>> &pieces)
    {
        // Unprogrammed memory reads as 0xFF; this match needs the hardware word to be written like
        // any other byte (setKeepHardwareWord(false) above).
        QByteArray memory(drive().programMemory().size(), char(0xFF));
        // Later pieces overwrite earlier ones where they overlap, for example {{0, 20 KiB image}}
        // gives 20480 image bytes and 0xFF everywhere after them.
        for (const auto &[at, bytes] : pieces)
            memory.replace(at, bytes.size(), bytes);
        return memory;
    }
};

// Builds one Intel HEX line without its line end: byte count, address high and low, record type,
// data, then the checksum, all as upper-case hex after ':'.
QByteArray Record(int type, int address, const QByteArray &data)
{
    QByteArray bytes;
    // The address is taken as 16 bits; higher bits are dropped.
    bytes.append(char(data.size())).append(char(address >> 8)).append(char(address & 0xFF)).append(char(type)).append(data);
    int sum = 0;
    for (char b : bytes)
        sum += quint8(b);
    // Two's complement of the byte sum; the outer % 256 turns a zero sum into 00 rather than 100.
    // For the end record, Record(1, 0, {}) sums to 1 and gives FF, that is ":00000001FF".
    bytes.append(char((256 - sum % 256) % 256));
    return ':' + bytes.toHex().toUpper();
}

// A small stamped program (version 2020 like the simulated drive) as objcopy writes it.
QByteArray StampedImage(int size, int seed, int version = 2020)
{
    // The image must reach past 0x2004 for the stamp to fit, which is why every stamped size here
    // is at least 0x2010.
    QByteArray image = Pattern(size, seed);
    Stamp(image, version);
    return image;
}
} // namespace

// Lets the icon be a QTest data column in closeDuringARunTellsTheOutcome_data.
Q_DECLARE_METATYPE(PersonService::Icon)

class tst_download_window : public QObject
{
    Q_OBJECT

private slots:
    // Each X_data slot supplies the rows that QtTest runs through the slot X that follows it.
    void enteringTheLoader_data();
    void enteringTheLoader();
    void silentLoaderFails();
    void transferLeavesTheImage_data();
    void transferLeavesTheImage();
    void comparisonNamesTheChangedBlock_data();
    void comparisonNamesTheChangedBlock();
    void missingAcknowledgeStops_data();
    void missingAcknowledgeStops();
    void refusedFilesSendNothing_data();
    void refusedFilesSendNothing();
    void compatibilityChecks_data();
    void compatibilityChecks();
    void closingRestartsTheDrive();
    void closeDuringARunWaitsForItsEnd();
    void searchFileAndShiftW();
    void downloadCommandStopsPolls();
    void singleBlockWaitsForTheErase();
    void closeDuringARunTellsTheOutcome_data();
    void closeDuringARunTellsTheOutcome();
    void focusLossAfterARun_data();
    void focusLossAfterARun();
    void nothingElseTalksDuringARun_data();
    void nothingElseTalksDuringARun();
};

void tst_download_window::enteringTheLoader_data()
{
    QTest::addColumn<bool>("shift");
    QTest::addColumn<int>("firmware");
    QTest::addColumn<QString>("version"); // empty: the version box hidden

    // Without Shift the drive is restarted once and the loader entered with "kvKV", after which
    // the version is asked and shown.
    QTest::newRow("restart and kvKV") << false << 2020 << "Monitor version : 520";
    // With Shift held nothing reaches the line and the loader stays inactive, yet the version box
    // still appears and reads unknown.
    QTest::newRow("Shift: nothing sent, ready at once") << true << 2020 << "Monitor version : unknown";
    // With such firmware the version request is skipped and the version box stays hidden.
    QTest::newRow("firmware 6000..6999: no version asked") << false << 6010 << "";
}

void tst_download_window::enteringTheLoader()
{
    QFETCH(bool, shift);
    QFETCH(int, firmware);
    QFETCH(QString, version);

    SimConfig config;
    config.firmwareVersion = firmware;
    World w(config);
    // The simulated person holds Shift while the window opens.
    w.person.shiftDown = shift;
    // Only what the opening writes is counted below.
    w.transport.clearWritten();
    const qint64 start = w.now();
    QVERIFY(w.open());
    QVERIFY(w.state.flags.DownloadInProgress);
    QVERIFY(!w.label("BoxWait")->isVisible());
    QVERIFY(!w.label("BoxRemain")->isVisible());
    // Exactly one restart without Shift; none with it.
    QCOMPARE(w.count("1CH"), shift ? 0 : 1);
    QCOMPARE(w.count("1kvKV") > 0, !shift);
    // The simulated loader only becomes active when the window entered it.
    QCOMPARE(w.drive().loader().active(), !shift);
    QCOMPARE(w.count("1V"), version.isEmpty() ? 0 : 1);
    QCOMPARE(w.label("BoxMonitorVersion")->isVisible(), !version.isEmpty());
    if (!version.isEmpty())
        QCOMPARE(w.label("BoxMonitorVersion")->text(), version);
    // The loader wakes 150 ms into the restart; with Shift only the version wait.
    QVERIFY(w.now() - start < (shift ? 300 : 700) * Ms);
    // A successful entry shows no dialog.
    QVERIFY(w.person.messages.isEmpty());
}

void tst_download_window::silentLoaderFails()
{
    World w;
    // The loader stays silent, so opening the window must give up.
    w.fault(SimLine::FaultKind::LoaderSilent, 1);
    const qint64 start = w.now();
    QVERIFY(!w.open());
    // The window waits at least 8 s of simulated time before failing.
    QVERIFY(w.now() - start >= 8000 * Ms);
    // The countdown has reached zero when the failure is reported.
    QCOMPARE(w.label("BoxRemain")->text(), QStringLiteral("Remaining :  0 sec"));
    QVERIFY(w.label("BoxWait")->text().startsWith(QStringLiteral("Waiting for drive response..")));
    // The two dots of the text itself plus sixteen added during the wait.
    QCOMPARE(w.label("BoxWait")->text().count(u'.'), 2 + 16);
    QCOMPARE(w.person.messages.size(), 1);
    QCOMPARE(w.person.messages[0].text, QStringLiteral("Monitor request failed !"));
    QCOMPARE(w.person.messages[0].title, QStringLiteral("Message"));
    QCOMPARE(w.person.messages[0].icon, PersonService::Icon::Stop);
    // The window reports that it never entered the loader, and closing depends on this.
    QVERIFY(!w.window->monitorEntered());
    // Closed at once: no restart of a drive that never left its program.
    w.transport.clearWritten();
    w.window->close();
    QCOMPARE(w.count("1CH"), 0);
    QVERIFY(!w.state.flags.DownloadInProgress);
}

void tst_download_window::transferLeavesTheImage_data()
{
    QTest::addColumn<QString>("maker");

    // A single piece, so the HEX file has no extended address records.
    QTest::newRow("objcopy, 20 KiB from 0") << "objcopy";
    QTest::newRow("srec_cat, above 64 KiB (type 04)") << "srec_cat";
    // The image ends at 0x2010 and the next piece starts at 0x2050, a gap inside the 128-byte
    // block 0x2000..0x207F; the piece at 0x3010 runs to 0x3114 and crosses the block boundary at
    // 0x3080.
    QTest::newRow("srec_cat, gaps inside and across blocks") << "gaps";
}

void tst_download_window::transferLeavesTheImage()
{
    QFETCH(QString, maker);

    World w;
    QList<QPair<int, QByteArray>> pieces;
    QString file;
    if (maker == QLatin1String("objcopy")) {
        pieces = {{0, StampedImage(20 * 1024, 1)}};
        file = w.objcopyFile(pieces[0].second);
    } else {
        if (maker == QLatin1String("srec_cat"))
            pieces = {{0, StampedImage(0x2100, 2)}, {0x10000, Pattern(0x3000, 3)}, {0x2FF00, Pattern(0x100, 4)}};
        else
            pieces = {{0, StampedImage(0x2010, 5)}, {0x2050, Pattern(0x30, 6)}, {0x3010, Pattern(0x105, 7)}};
        // Each binary goes to srec_cat with the address at which it belongs.
        QList<QPair<QString, int>> inputs;
        for (int i = 0; i < pieces.size(); ++i) {
            const QString binary = w.path(QStringLiteral("piece%1.bin").arg(i));
            QVERIFY(WriteFile(binary, pieces[i].second));
            inputs.append({binary, pieces[i].first});
        }
        file = w.path(QStringLiteral("prog.hex"));
        const QString failure = SrecCat(inputs, file);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    // The file name is printed on failure, which for objcopy may be its failure text.
    QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    if (maker == QLatin1String("srec_cat")) {
        QFile hex(file);
        QVERIFY(hex.open(QIODevice::ReadOnly));
        QVERIFY(hex.readAll().contains(":02000004"));
    }

    QVERIFY(w.open());
    // The transfer must succeed without any compatibility question, since the stamped version
    // matches the drive's 2020.
    QCOMPARE(w.transfer(file), QStringLiteral("Transfer successfully ended"));
    QCOMPARE(w.statusColour(), LightGreen);
    QCOMPARE(w.label("LblProgressValue")->text(), QStringLiteral("100 %"));
    QVERIFY(w.person.messages.isEmpty());
    // Everything outside the pieces must still read 0xFF, so gaps were not programmed with filler.
    QVERIFY(w.drive().programMemory() == w.expected(pieces));
    const QString sent = w.label("LblDebug")->text();
    // The debug label names the last frame sent, which must be the number the loader programmed.
    QCOMPARE(sent, QStringLiteral("Bloc no %1").arg(w.drive().loader().framesProgrammed()));

    // A comparison of the same file reads the memory back and must find it identical.
    QCOMPARE(w.compare(), QStringLiteral("Comparison successfully ended"));
    QCOMPARE(w.statusColour(), LightGreen);
}

void tst_download_window::comparisonNamesTheChangedBlock_data()
{
    QTest::addColumn<int>("block");
    QTest::newRow("first block") << 0;
    QTest::newRow("block 64 (version stamp)") << 64;
    // 20 KiB in 128-byte blocks is 160 blocks, so the last is 159; block 64 starts at 0x2000,
    // where the version stamp lies.
    QTest::newRow("last block") << 20 * 1024 / 128 - 1;
}

void tst_download_window::comparisonNamesTheChangedBlock()
{
    QFETCH(int, block);

    World w;
    const QString file = w.objcopyFile(StampedImage(20 * 1024, 8));
    QVERIFY(w.open());
    QCOMPARE(w.transfer(file), QStringLiteral("Transfer successfully ended"));
    // Changes the drive's memory in that block only after the transfer, so the file and the drive
    // differ there alone.
    QVERIFY(SimLoader::corruptBlock(w.drive(), block));
    w.transport.clearWritten();
    QCOMPARE(w.compare(), QStringLiteral("Compare aborted, error in comparison of bloc %1").arg(block));
    QCOMPARE(w.statusColour(), LightRed);
    // One request ahead of the reply checked, and no further.
    QCOMPARE(w.blockReads(), qMin(block + 2, 160));
    // A comparison never writes program frames.
    QCOMPARE(w.frames(), 0);
}

void tst_download_window::missingAcknowledgeStops_data()
{
    QTest::addColumn<int>("refused");
    QTest::newRow("first frame") << 1;
    QTest::newRow("fifth frame") << 5;
    // 72 frames: the image below is 72 * 128 bytes.
    QTest::newRow("last frame") << 72;
}

void tst_download_window::missingAcknowledgeStops()
{
    QFETCH(int, refused);

    World w;
    const QString file = w.objcopyFile(StampedImage(72 * 128, 9));
    QVERIFY(w.open());
    // Set after the window is open so that entering the loader is not affected; the frame with
    // that number goes unacknowledged.
    w.fault(SimLine::FaultKind::NoAck, refused);
    w.transport.clearWritten();
    QCOMPARE(w.transfer(file), QStringLiteral("Tansfer aborted, no ACK !"));
    QCOMPARE(w.statusColour(), LightRed);
    // The frame left unacknowledged is the last one sent.
    QCOMPARE(w.frames(), refused);
    // Every frame before the refused one was programmed.
    QCOMPARE(w.drive().loader().framesProgrammed(), refused - 1);
    // The run stopped short, so progress never reached 100 %.
    QVERIFY(w.label("LblProgressValue")->text() != QStringLiteral("100 %"));
}

void tst_download_window::refusedFilesSendNothing_data()
{
    QTest::addColumn<QByteArray>("content"); // "-" for a missing file
    QTest::addColumn<bool>("compare");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("status");

    // Good records at 0x00 and 0x10, 16 bytes each.
    const QByteArray good = Record(0, 0, Pattern(16, 1));
    const QByteArray good2 = Record(0, 0x10, Pattern(16, 2));
    QByteArray bad = Record(0, 0x20, Pattern(16, 3));
    // Flips the last checksum digit between '0' and '1', so the checksum is always wrong whatever
    // digit it had.
    bad[bad.size() - 1] = bad.at(bad.size() - 1) == '0' ? '1' : '0';
    const QByteArray end = ":00000001FF\r\n";
    // A missing and an empty file both end in a Stop dialog and leave the status line empty.
    QTest::newRow("missing file") << QByteArray("-") << false << "File not found !" << "";
    QTest::newRow("empty file") << QByteArray() << false << "File not found !" << "";
    QTest::newRow("bad first line") << QByteArray("hello\r\n" + good + "\r\n") << false << "Bad format of file !" << "";
    // The fault lies after two good records, yet no frame may go out, so the whole file is checked
    // before anything is sent.
    QTest::newRow("checksum on line 3, after two good blocks' worth")
        << QByteArray(good + "\r\n" + good2 + "\r\n" + bad + "\r\n" + end) << false << ""
        << "Tansfer aborted, checksum error in input file, line 3";
    QTest::newRow("checksum, compare") << QByteArray(good + "\r\n" + bad + "\r\n" + end) << true << ""
                                       << "Compare aborted, checksum error in input file, line 2";
    // good2.mid(11) drops ':', the eight header digits and the first data byte, so "ZZ" takes that
    // byte's place and the line keeps its length.
    QTest::newRow("non-hex character") << QByteArray(good + "\r\n:10001000ZZ" + good2.mid(11) + "\r\n") << false
                                       << "" << "Tansfer aborted, bad record in input file, line 2";
    // One extra digit gives an odd number of hex digits.
    QTest::newRow("odd length") << QByteArray(good + "\r\n" + good2 + "0\r\n") << false << ""
                                << "Tansfer aborted, bad record in input file, line 2";
    QTest::newRow("unknown type") << QByteArray(good + "\r\n" + Record(7, 0, "ab") + "\r\n") << false << ""
                                  << "Tansfer aborted, unknown record type in input file, line 2";
    // Type 02 records are refused, not applied.
    QTest::newRow("segment address") << QByteArray(good + "\r\n" + Record(2, 0, QByteArray::fromHex("1000")) + "\r\n")
                                     << false << "" << "Tansfer aborted, segment address not supported, line 2";
    // A type 03 record and the end record, with no type 00 data.
    QTest::newRow("no data records") << QByteArray(Record(3, 0, QByteArray(4, 0)) + "\r\n" + end) << false << ""
                                     << "Tansfer aborted, no data in input file";
}

void tst_download_window::refusedFilesSendNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, compare);
    QFETCH(QString, message);
    QFETCH(QString, status);

    World w;
    const QString file = w.path(QStringLiteral("bad.hex"));
    // The "-" row leaves the file unwritten.
    if (content != "-")
        QVERIFY(WriteFile(file, content));
    QVERIFY(w.open());
    const QByteArray before = w.drive().programMemory();
    w.transport.clearWritten();
    w.person.ctrlDown = true; // no compatibility reads either way
    w.setFile(file);
    w.click(compare ? "ButtonCompare" : "ButtonTransfer");
    QCOMPARE(w.status(), status);
    // Either one dialog with the message or none at all.
    QCOMPARE(w.person.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty()) {
        QCOMPARE(w.person.messages[0].title, QStringLiteral("Message"));
        QCOMPARE(w.person.messages[0].icon, PersonService::Icon::Stop);
    } else {
        // A rejected file reported on the status line shows red.
        QCOMPARE(w.statusColour(), LightRed);
    }
    QCOMPARE(w.frames(), 0);
    // Nothing was read back either, so a comparison stops before its first block read.
    QCOMPARE(w.blockReads(), 0);
    // The drive's memory is untouched.
    QVERIFY(w.drive().programMemory() == before);
}

void tst_download_window::compatibilityChecks_data()
{
    QTest::addColumn<int>("firmware");
    QTest::addColumn<int>("hardware");
    QTest::addColumn<int>("loader");
    QTest::addColumn<int>("fileVersion");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("transferred");

    // Columns: drive firmware, hardware and loader versions, the version stamped in the file, Ctrl
    // held, the answer to any question, the expected dialog and its title, and whether frames went
    // out.
    QTest::newRow("same version: no question") << 2020 << 210 << 0x520 << 2020 << false << true << "" << "" << true;
    QTest::newRow("older file, No") << 2020 << 210 << 0x520 << 2010 << false << false
                                    << "Firmware V2010 may be older than version V2020 actually in the drive. Continue ?"
                                    << "Warning" << false;
    QTest::newRow("older file, Yes") << 2020 << 210 << 0x520 << 2010 << false << true
                                     << "Firmware V2010 may be older than version V2020 actually in the drive. Continue ?"
                                     << "Warning" << true;
    QTest::newRow("older file, Ctrl skips the checks") << 2020 << 210 << 0x520 << 2010 << true << false << "" << ""
                                                       << true;
    // No question is asked for this file version.
    QTest::newRow("9000 versions never older") << 2020 << 210 << 0x520 << 9001 << false << false << "" << "" << true;
    QTest::newRow("old hardware, Yes") << 2020 << 50 << 0x520 << 2020 << false << true
                                       << "Firmware V2020 may be not compatible with detected hardware V50 . Continue ?"
                                       << "Warning" << true;
    // Refused without a question: the queued Yes is never used and the title is "Transfer
    // aborted".
    QTest::newRow("3000 file on hardware 150") << 2020 << 150 << 0x520 << 3030 << false << true
                                               << "Firmware V3030 is not compatible with detected hardware V150."
                                               << "Transfer aborted" << false;
    QTest::newRow("3000 file with loader 600") << 2020 << 210 << 0x600 << 3030 << false << true
                                               << "Firmware V3030 is not compatible with detected monitor V600."
                                               << "Transfer aborted" << false;
    // Firmware 6010 gives 6010 / 1000 == 6, so no check runs and even an old file on old hardware
    // goes through.
    QTest::newRow("drive firmware 6000: no checks") << 6010 << 50 << 0x520 << 2010 << false << false << "" << ""
                                                    << true;
}

void tst_download_window::compatibilityChecks()
{
    QFETCH(int, firmware);
    QFETCH(int, hardware);
    QFETCH(int, loader);
    QFETCH(int, fileVersion);
    QFETCH(bool, ctrl);
    QFETCH(bool, answerYes);
    QFETCH(QString, message);
    QFETCH(QString, title);
    QFETCH(bool, transferred);

    SimConfig config;
    config.firmwareVersion = firmware;
    config.hardwareVersion = hardware;
    config.monitorVersion = loader;
    World w(config);
    // 0x2080 bytes, just past the stamp's block, with the row's version stamped.
    QByteArray image = StampedImage(0x2080, 10, fileVersion);
    const QString file = w.objcopyFile(image);
    QVERIFY(w.open());
    const QByteArray before = w.drive().programMemory();
    w.person.ctrlDown = ctrl;
    // One answer is queued; rows without a question leave it unused.
    w.person.answers.enqueue(answerYes ? PersonService::Answer::Yes : PersonService::Answer::No);
    w.transport.clearWritten();
    const QString status = w.transfer(file);
    QCOMPARE(w.person.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty())
        QCOMPARE(w.person.messages[0].title, title);
    // The checks run unless Ctrl is held or the drive's firmware is in the 6000s, and each run of
    // them reads two blocks.
    const bool checked = !ctrl && firmware / 1000 != 6;
    QCOMPARE(w.blockReads(), checked ? 2 : 0);
    // When the person says No or the file is refused, the status line stays empty.
    QCOMPARE(status, transferred ? QStringLiteral("Transfer successfully ended") : QString());
    QCOMPARE(w.frames() > 0, transferred);
    // The memory changed exactly when the transfer ran.
    QVERIFY((w.drive().programMemory() == before) != transferred);
}

void tst_download_window::closingRestartsTheDrive()
{
    World w;
    const QString folder = w.folder.path();
    // The name box is filled from the saved folder joined with the last file name.
    w.state.settings.MonitorDefaultPath = folder;
    Monitor::SetLastProgramFileName(w.state, QStringLiteral("old.hex"));
    QVERIFY(w.open());
    QCOMPARE(Child<QLineEdit>(w.window, QStringLiteral("TxtFileName"))->text(), folder + QStringLiteral("/old.hex"));
    QVERIFY(w.drive().loader().active());
    w.setFile(QStringLiteral("/opt/firmware/DRV2020.hex"));
    w.transport.clearWritten();
    w.click("ButtonExit");
    // The window deletes itself after the restart, which clears the guarded pointer.
    QTRY_VERIFY(!w.window);
    // Leaving the window restarts the drive once, taking it out of the loader.
    QCOMPARE(w.count("1CH"), 1);
    QVERIFY(!w.drive().loader().active());
    QVERIFY(!w.state.flags.DownloadInProgress);
    QVERIFY(w.state.session.DriveOnline); // re-identified after the restart
    QCOMPARE(w.state.settings.MonitorDefaultPath, QStringLiteral("/opt/firmware"));
    QCOMPARE(Monitor::LastProgramFileName(w.state), QStringLiteral("DRV2020.hex"));

    // A folder that is gone leaves the name box empty.
    w.state.settings.MonitorDefaultPath = folder + QStringLiteral("/gone");
    QVERIFY(w.open());
    QCOMPARE(Child<QLineEdit>(w.window, QStringLiteral("TxtFileName"))->text(), QString());
    // Esc closes too.
    QTest::keyClick(Child<QPushButton>(w.window, QStringLiteral("ButtonCompare")), Qt::Key_Escape);
    QTRY_VERIFY(!w.window);
}

void tst_download_window::closeDuringARunWaitsForItsEnd()
{
    World w;
    const QByteArray image = StampedImage(16 * 1024, 11);
    const QString file = w.objcopyFile(image);
    QVERIFY(w.open());
    bool disabledDuringRun = false;
    // The close box and Esc while frames are going out.
    QTimer::singleShot(0, w.window.data(), [&w, &disabledDuringRun] {
        disabledDuringRun = !Child<QPushButton>(w.window, QStringLiteral("ButtonTransfer"))->isEnabled()
                            && !Child<QPushButton>(w.window, QStringLiteral("ButtonExit"))->isEnabled();
        // Both the close request and Esc are ignored during the run: the window stays visible and
        // the download stays in progress.
        w.window->close();
        QTest::keyClick(w.window, Qt::Key_Escape);
        QVERIFY(w.window->isVisible());
        QVERIFY(w.state.flags.DownloadInProgress);
    });
    w.transport.clearWritten();
    w.setFile(file);
    w.click("ButtonTransfer");
    // Set by the timer inside the run, so the click has returned only after that code ran.
    QVERIFY(disabledDuringRun);
    // The close asked for during the run happens once the run has ended.
    QTRY_VERIFY(!w.window);
    // The close did not cut the transfer short: the whole image is in memory.
    QVERIFY(w.drive().programMemory() == w.expected({{0, image}}));
    // The restart came after the last frame.
    const QByteArray &written = w.transport.written();
    // The restart went out after the last program frame, never between frames.
    QVERIFY(written.lastIndexOf(BuildFrame("1CH")) > written.lastIndexOf("\x02" "1F"));
    QCOMPARE(w.count("1CH"), 1);
    QVERIFY(!w.state.flags.DownloadInProgress);
}

void tst_download_window::searchFileAndShiftW()
{
    World w;
    QVERIFY(w.open());
    const QString chosen = w.path(QStringLiteral("Drive3030.hex"));
    // The queued name is what the file dialog returns.
    w.person.fileAnswers.enqueue(chosen);
    w.click("ButtonSearchFile");
    QCOMPARE(w.person.fileRequests.size(), 1);
    const PersonService::FileDialogRequest &request = w.person.fileRequests[0];
    QCOMPARE(request.title, QStringLiteral("Open Firmware File"));
    // The filter uses '|'-separated pairs of description and pattern.
    QCOMPARE(request.filter, QStringLiteral("Hexadecimal files(*.hex)|*.hex|All files(*.*)|*.*"));
    QCOMPARE(request.defaultExtension, QStringLiteral("HEX"));
    QVERIFY(request.mustExist);
    QCOMPARE(Child<QLineEdit>(w.window, QStringLiteral("TxtFileName"))->text(), chosen);
    QCOMPARE(Monitor::LastProgramFileName(w.state), QStringLiteral("Drive3030.hex"));
    // The chosen file's folder becomes the default folder, in native separators.
    QCOMPARE(w.state.settings.MonitorDefaultPath, QDir::toNativeSeparators(w.folder.path()));
    // Cancelled: nothing changes.
    w.click("ButtonSearchFile");
    QCOMPARE(Child<QLineEdit>(w.window, QStringLiteral("TxtFileName"))->text(), chosen);

    // Shift+W sends "W " and says so; any other key empties the label.
    w.transport.clearWritten();
    auto *box = Child<QLineEdit>(w.window, QStringLiteral("TxtFileName"));
    // Shift+W in the name box sends "W " to the drive and sets LblKey to "Yes".
    QTest::keyClick(box, Qt::Key_W, Qt::ShiftModifier);
    QCOMPARE(w.count("1W "), 1);
    QCOMPARE(w.label("LblKey")->text(), QStringLiteral("Yes"));
    QTest::keyClick(box, Qt::Key_A);
    QCOMPARE(w.label("LblKey")->text(), QString());
    // The other key sent nothing more.
    QCOMPARE(w.count("1W "), 1);
}

// Through the whole program: the menu command opens the window, every poll
// stops while it is open, and closing it gives the line back.
void tst_download_window::downloadCommandStopsPolls()
{
    // A unique instance name keeps this run apart from other instances of the program.
    SimApplication app(UniqueInstanceName(QStringLiteral("download")));
    QVERIFY(app.launch());
    start &main = app.mainWindow();
    AppState &state = app.app->state();
    main.ButtonAlarmStatus_Click();
    QAction *item = nullptr;
    // The menu item is found by its text; with duplicates, the last match is used.
    for (QAction *action : main.findChildren<QAction *>()) {
        if (action->text() == QStringLiteral("&Download of programs..."))
            item = action;
    }
    QVERIFY(item);
    app.line.axis(1)->setupTools().setEnabled(false);
    item->trigger();
    // The command opened the window and entered the loader without any other step.
    auto *monitor = qobject_cast<Monitor *>(main.findWindow(WindowKind::Download));
    QVERIFY(monitor);
    QVERIFY(monitor->monitorEntered());
    QVERIFY(state.flags.DownloadInProgress);
    QVERIFY(monitor->isWindow());
    QCOMPARE(monitor->windowTitle(), QStringLiteral("Download of programs"));

    app.loopback.clearWritten();
    // Eight ticks of the on/off-line timer write nothing while the window is open.
    for (int i = 0; i < 8; ++i)
        main.TimerOnOffLineTest_Timer();
    QCOMPARE(app.loopback.written(), QByteArray());

    QPointer<Monitor> alive(monitor);
    QTest::mouseClick(Child<QPushButton>(monitor, QStringLiteral("ButtonExit")), Qt::LeftButton);
    QTRY_VERIFY(!alive);
    QVERIFY(!state.flags.DownloadInProgress);
    app.loopback.clearWritten();
    // After closing, the same timer talks to the drive again.
    for (int i = 0; i < 4; ++i)
        main.TimerOnOffLineTest_Timer();
    QVERIFY(!app.loopback.written().isEmpty());

    // A loader that does not answer: the window closes again at once.
    app.line.injectFault(SimLine::FaultKind::LoaderSilent, 1, app.loopback.virtualClock().nowUs());
    item->trigger();
    // When the entry fails the window closes on its own and the download flag is cleared.
    QTRY_VERIFY(!main.findWindow(WindowKind::Download));
    QVERIFY(!state.flags.DownloadInProgress);
}

void tst_download_window::singleBlockWaitsForTheErase()
{
    // A drive with a large memory: the erase before the first frame takes 10 s.
    World w;
    // 10'000'000 µs is 10 s, far beyond the usual wait for an acknowledge, so the first frame must
    // wait for the erase.
    w.drive().loader().setEraseUs(10'000'000);
    const QString file = w.path(QStringLiteral("one.hex"));
    // A single 16-byte data record and the end record: one frame in all.
    QVERIFY(WriteFile(file, Record(0, 0, Pattern(16, 12)) + "\r\n:00000001FF\r\n"));
    QVERIFY(w.open());
    // Ctrl skips the compatibility reads.
    w.person.ctrlDown = true;
    QCOMPARE(w.transfer(file), QStringLiteral("Transfer successfully ended"));
    QCOMPARE(w.drive().loader().framesProgrammed(), 1);
}

void tst_download_window::closeDuringARunTellsTheOutcome_data()
{
    QTest::addColumn<int>("refusedFrame"); // 0: none
    QTest::addColumn<QString>("text");
    QTest::addColumn<PersonService::Icon>("icon");

    // On success the outcome comes as an Information dialog.
    QTest::newRow("success") << 0 << "Transfer successfully ended" << PersonService::Icon::Information;
    // With the twentieth of the 72 frames refused it comes as a Stop dialog.
    QTest::newRow("missing acknowledge") << 20 << "Tansfer aborted, no ACK !" << PersonService::Icon::Stop;
}

void tst_download_window::closeDuringARunTellsTheOutcome()
{
    QFETCH(int, refusedFrame);
    QFETCH(QString, text);
    QFETCH(PersonService::Icon, icon);

    World w;
    const QString file = w.objcopyFile(StampedImage(0x2400, 13));
    QVERIFY(w.open());
    w.person.ctrlDown = true; // no compatibility questions
    if (refusedFrame > 0)
        w.fault(SimLine::FaultKind::NoAck, refusedFrame);
    // The close request is queued and handled during the run, so the window closes once the run
    // ends.
    QTimer::singleShot(0, w.window.data(), [&w] { w.window->close(); });
    w.setFile(file);
    w.click("ButtonTransfer");
    // Told before the window (and its status) went away.
    QCOMPARE(w.person.texts().join(u'|'), text);
    QCOMPARE(w.person.messages[0].icon, icon);
    QTRY_VERIFY(!w.window);
}

void tst_download_window::focusLossAfterARun_data()
{
    QTest::addColumn<int>("refusedFrame"); // 0: none
    QTest::addColumn<bool>("closes");

    QTest::newRow("after a success the window closes") << 0 << true;
    QTest::newRow("after a failure it stays with its outcome") << 5 << false;
}

// Another window of the program becomes active after the run.
void tst_download_window::focusLossAfterARun()
{
    QFETCH(int, refusedFrame);
    QFETCH(bool, closes);

    World w;
    const QString file = w.objcopyFile(StampedImage(0x2400, 15));
    // The area must be shown for the activation below to take place.
    w.shell.area().show();
    QVERIFY(w.open());
    w.person.ctrlDown = true;
    if (refusedFrame > 0)
        w.fault(SimLine::FaultKind::NoAck, refusedFrame);
    const QString status = w.transfer(file);
    QCOMPARE(status.startsWith(QStringLiteral("Tansfer aborted")), !closes);
    // The window is made active first so the switch below really takes focus from it.
    QApplication::setActiveWindow(w.window);
    QTRY_VERIFY(w.window->isActiveWindow());
    w.transport.clearWritten();
    // Focus moves to another window of the program.
    QApplication::setActiveWindow(&w.shell.area());
    QTRY_VERIFY(!w.window || !w.window->isActiveWindow());
    // Leaves time for a close that focus loss may start.
    QTest::qWait(50);
    QCOMPARE(!w.window, closes);
    // A window that closes restarts the drive once; one that stays leaves the loader active and
    // sends nothing.
    QCOMPARE(w.count("1CH"), closes ? 1 : 0);
    QCOMPARE(w.drive().loader().active(), !closes);
}

namespace
{
// The program's main window over the simulated drive, with a download window whose
// transfer can be interfered with at one block.
struct Program : SimApplication
{
    // Its own instance name, apart from the one downloadCommandStopsPolls uses.
    Program() : SimApplication(UniqueInstanceName(QStringLiteral("download-excl"))) {}
    start &main() { return mainWindow(); }
    // Axis 1 is the drive the download talks to.
    DriveModel &drive() { return *line.axis(1); }
    QByteArray written() const { return loopback.written(); }
};
} // namespace

void tst_download_window::nothingElseTalksDuringARun_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("told"); // the message the person gets, if any

    // Columns: what interferes and the dialog text the person must see, empty for none.
    QTest::newRow("tool bar Reset drive") << "ButtonResetDrive" << start::RestartRefusedText;
    QTest::newRow("tool bar Store") << "ButtonSaveParamInFlash" << start::StoreRefusedText;
    QTest::newRow("menu Restart CU") << "MenuUtilities_Restart" << start::RestartRefusedText;
    QTest::newRow("menu Save parameters in drive") << "MenuUtilities_SaveInDrive" << start::StoreRefusedText;
    QTest::newRow("tool bar Read param") << "ButtonReadParamFromFile" << start::RecallRefusedText;
    QTest::newRow("menu Recall parameters from a file") << "MenuFile_Recall" << start::RecallRefusedText;
    QTest::newRow("Shift+W in the file name box") << "ShiftW" << "";
    QTest::newRow("macro ON") << "Macro" << "";
    QTest::newRow("sine/cosine tool's timer") << "SineCosine" << "";
    QTest::newRow("automatic command window activated") << "Auto" << "";
    // Closing the main window ends in the transfer's outcome dialog, since the monitor closes with
    // it.
    QTest::newRow("main window closed") << "CloseMain" << "Transfer successfully ended";
}

// The whole program: something else wants the drive in the middle of a transfer.
// Nothing of it reaches the line, the transfer ends intact, and the person learns why
// a command did not run.
void tst_download_window::nothingElseTalksDuringARun()
{
    QFETCH(QString, action);
    QFETCH(QString, told);

    Program app;
    QVERIFY(app.launch());
    start &main = app.main();
    AppState &state = app.app->state();
    // Setup tools are disabled on the simulated drive.
    app.drive().setupTools().setEnabled(false);
    app.drive().loader().setKeepHardwareWord(false);
    QPointer<SINCOSAD> sineCosine;
    if (action == QLatin1String("SineCosine")) {
        sineCosine = qobject_cast<SINCOSAD *>(main.openWindow(WindowKind::SineCosineFactor));
        // Opening may not return the window, so it is also looked up among the main window's
        // children.
        if (!sineCosine)
            sineCosine = FindChildWindow<SINCOSAD>(main, WindowKind::SineCosineFactor);
        QVERIFY(sineCosine);
    }
    if (action == QLatin1String("Auto"))
        QVERIFY(main.openWindow(WindowKind::AutomaticCommand));
    if (action == QLatin1String("Macro")) {
        // A macro definition in the settings file gives the macro window something to run.
        QVERIFY(Profile::WriteText(state.settingsFilePath, QStringLiteral("MACRO"), QStringLiteral("MACRODEFINITION"),
                                   QStringLiteral("Brake,21,100,0")));
        QVERIFY(main.openWindow(WindowKind::Macro));
    }
    app.person.messages.clear(); // what opening the windows asked is not the subject

    // 0x2400 bytes are 72 blocks of 128.
    QByteArray image = Pattern(0x2400, 14); // room for the version stamp at 0x2004
    Stamp(image, 2020);
    const QString binary = QDir(app.dir.path()).filePath(QStringLiteral("p.bin"));
    const QString file = QDir(app.dir.path()).filePath(QStringLiteral("p.hex"));
    QVERIFY(WriteFile(binary, image));
    QVERIFY(Objcopy(binary, file).isEmpty());

    // Opens the window and enters the loader as the menu command does.
    main.DownloadOfPrograms();
    QPointer<Monitor> monitor = qobject_cast<Monitor *>(main.findWindow(WindowKind::Download));
    QVERIFY(monitor && monitor->monitorEntered());
    // The compatibility checks are not the subject here.
    app.person.ctrlDown = true;
    Child<QLineEdit>(monitor, QStringLiteral("TxtFileName"))->setText(file);

    // Refused exchanges are counted from here, so only those made during the run count.
    const int refusedBefore = app.app->link().refusedExchanges();
    bool acted = false;
    QTimer interferer;
    // Fires on every pass of the event loop inside the run and acts once, when the debug label
    // first shows block 20.
    QObject::connect(&interferer, &QTimer::timeout, &main, [&] {
        if (acted || !monitor || Child<QLabel>(monitor, QStringLiteral("LblDebug"))->text() != QStringLiteral("Bloc no 20"))
            return;
        acted = true;
        if (action == QLatin1String("ShiftW")) {
            QTest::keyClick(Child<QLineEdit>(monitor, QStringLiteral("TxtFileName")), Qt::Key_W, Qt::ShiftModifier);
        } else if (action == QLatin1String("SineCosine")) {
            sineCosine->TimerRefresh_Timer();
        } else if (action == QLatin1String("Auto")) {
            QWidget *window = main.findWindow(WindowKind::AutomaticCommand);
            auto *frame = qobject_cast<QMdiSubWindow *>(window);
            if (!frame)
                frame = qobject_cast<QMdiSubWindow *>(window->parentWidget());
            // Clearing the active sub-window first makes the next call a real change of activation
            // even if that window was already active.
            main.workspace()->setActiveSubWindow(nullptr);
            main.workspace()->setActiveSubWindow(frame);
        } else if (action == QLatin1String("Macro")) {
            QWidget *window = main.findWindow(WindowKind::Macro);
            QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("ButtonOn")), Qt::LeftButton);
        } else if (action == QLatin1String("CloseMain")) {
            main.close();
        } else if (auto *button = main.findChild<QToolButton *>(action)) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            main.findChild<QAction *>(action)->trigger();
        }
    });
    // A 0 ms interval fires on every pass of the event loop, and the transfer's run passes through
    // it.
    interferer.start(0);
    app.loopback.clearWritten();
    QTest::mouseClick(Child<QPushButton>(monitor, QStringLiteral("ButtonTransfer")), Qt::LeftButton);
    // The click returns only after the run, so the timer is stopped then.
    interferer.stop();
    QVERIFY(acted);
    if (action == QLatin1String("ShiftW"))
        QCOMPARE(Child<QLabel>(monitor, QStringLiteral("LblKey"))->text(), QString());
    else if (told.isEmpty())
        QVERIFY(app.app->link().refusedExchanges() > refusedBefore); // it did try the line

    // Every frame went out and was programmed; nothing else reached the line between them.
    const int blocks = int(image.size()) / 128;
    QCOMPARE(app.drive().loader().framesProgrammed(), blocks);
    QVERIFY(app.drive().programMemory().left(image.size()) == image);
    const QByteArray written = app.written();
    // 265 bytes for each program frame, its 128 data bytes as 256 hex digits; 72 frames take 19080
    // bytes.
    const qsizetype frameBytes = 1 + 2 + 4 + 256 + 2;
    // All 72 frames lie within the first 72 * 265 bytes, so nothing else was written between or
    // before them.
    QCOMPARE(written.left(blocks * frameBytes).count("\x02" "1F"), blocks);
    QCOMPARE(app.person.texts().join(u'|'), told);

    if (action == QLatin1String("CloseMain")) {
        // The window closed the normal way after the run (restart sent), then the main window.
        QTRY_VERIFY(!monitor);
        // The restart follows the last frame directly.
        QCOMPARE(written.indexOf(BuildFrame("1CH")), blocks * frameBytes);
        QTRY_VERIFY(!main.isVisible());
        QVERIFY(!state.flags.DownloadInProgress);
        return;
    }
    // Nothing at all was written after the frames, so no refused command was sent late.
    QCOMPARE(written.size(), blocks * frameBytes);
    QCOMPARE(Child<QLabel>(monitor, QStringLiteral("LblSendStatus"))->text(), QStringLiteral("Transfer successfully ended"));
    QVERIFY(app.drive().loader().active());
    // The loader remains active until the window is left, and leaving it ends the loader.
    QTest::mouseClick(Child<QPushButton>(monitor, QStringLiteral("ButtonExit")), Qt::LeftButton);
    QTRY_VERIFY(!monitor);
    QVERIFY(!app.drive().loader().active());
}

QTEST_MAIN(tst_download_window)
#include "tst_download_window.moc"
