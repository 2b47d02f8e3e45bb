#pragma once

// The cells of the write-safety matrix: one writer of the tool (a real window's
// controls, or the real vantorctl process) against one way a write can go wrong on
// the line, with the simulator behind a pseudo-terminal and the real serial port,
// one simulator a cell. A cell is judged from the simulator's side: what the drive
// holds, which write requests reached it, what the person was told, and whether the
// writer shows as done what the drive did not take.
#include "Controls.h"
#include "CtlProcess.h"
#include "FileLimits.h"
#include "ProgramImage.h"
#include "PtyWorld.h"
#include "core/Profile.h"
#include "download/ui/Monitor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMetaType>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

namespace WriteSafety
{
// DiskFull is a fault of the disk, not of the line: files may grow only to the
// writer's diskRoom while it writes (as a full disk, for the vantorctl it starts too).
enum class Cell { Healthy, RequestLost, AckLost, Silent, Vanish, BadInput, DuringDownload, DiskFull };
inline const QList<Cell> AllCells{Cell::Healthy, Cell::RequestLost, Cell::AckLost,      Cell::Silent,
                                  Cell::Vanish,  Cell::BadInput,    Cell::DuringDownload, Cell::DiskFull};

inline const char *CellName(Cell c)
{
    static const char *names[] = {"healthy",       "request lost", "ack lost",     "silent",
                                  "port vanishes", "bad input",    "mid-download", "disk full"};
    return names[int(c)];
}

// The simulator command that starts the cell's fault.
inline QString FaultCommand(Cell c)
{
    switch (c) {
    case Cell::RequestLost:
        return QStringLiteral("lose-write 1");
    case Cell::AckLost:
        return QStringLiteral("lose-ack 1");
    case Cell::Silent:
        return QStringLiteral("silent on");
    case Cell::Vanish:
        return QStringLiteral("vanish 800");
    default:
        break;
    }
    return {};
}

// The tool on the simulator: the window program's link on the pseudo-terminal and a
// stand-in main window that the writers register their real windows with, or the
// simulator alone for the command line.
struct Rig : PtyShellWorld
{
    using PtyShellWorld::PtyShellWorld;

    // Starts the cell's fault; every writer calls it at the moment the fault is to hit.
    std::function<bool()> fault = [] { return true; };
    QStringList writesAtFault;
    qsizetype messagesAtFault = 0; // what the person had been told when the fault started
    bool faultStarted = false;

    // The write requests that reached axis 1 so far ("P:V" each).
    QStringList lineWrites()
    {
        const QStringList words = sim.command(QStringLiteral("writes 1")).split(u' ', Qt::SkipEmptyParts);
        return words.size() >= 3 ? words.mid(3) : QStringList{QStringLiteral("?")};
    }
    int value(int parameter) { return sim.parameter(1, parameter).value_or(-100000); }
    // Program memory of axis 1, 256 bytes a request.
    QByteArray peek(int from, int size)
    {
        QByteArray bytes;
        for (int at = from; at < from + size; at += 256) {
            const QString reply = sim.command(QStringLiteral("peek 1 %1 %2").arg(at).arg(qMin(256, from + size - at)));
            bytes += QByteArray::fromHex(reply.section(u' ', 3).toLatin1());
        }
        return bytes;
    }

    // vantorctl with a settings file that points at the simulator; its exit status
    // and standard error are noted as what the person was told.
    int ctl(const QStringList &arguments)
    {
        const QString settings = folder.filePath(QStringLiteral("ctl/Kestrix.wui"));
        QDir().mkpath(folder.filePath(QStringLiteral("ctl")));
        Profile::WriteText(settings, QStringLiteral("SERIAL LINK"), QStringLiteral("DEVICE"), sim.devicePath());
        const CtlResult result = RunCtl(settings, arguments, 60000);
        const int code = result.code;
        const QString err = result.err.trimmed();
        ctlExits << code;
        person.messages.append({QStringLiteral("exit %1: %2").arg(code).arg(err), QStringLiteral("vantorctl"),
                                PersonService::Icon::None, PersonService::Buttons::Ok});
        return code;
    }
    QList<int> ctlExits;
    int aimed = 0; // a value the writer aims at that only its window knows (a measured factor)
    qint64 diskRoom = 0; // DiskFull: the size files may grow to while the writer writes
    std::unique_ptr<FileSizeLimit> diskLimit;
};

// One writer of the tool.
struct Writer
{
    QString name;
    bool commandLine = false;                 // the vantorctl process: no window program on the line
    QStringList simArguments;
    QList<Cell> cells{Cell::Healthy, Cell::RequestLost, Cell::AckLost, Cell::Silent, Cell::Vanish};
    std::function<bool(Rig &)> prepare;       // drive and windows before the fault; false: set-up failed
    std::function<void(Rig &)> act;           // the person's action
    std::function<void(Rig &)> actBad;        // bad or empty input
    std::function<void(Rig &)> actMidDownload; // a download runs, this writer is tried in the middle
    std::function<bool(Rig &)> driveTook;     // the drive holds what the writer aimed at
    std::function<QString(Rig &)> driveState; // what the drive holds, for the report
    std::function<bool(Rig &)> claimsDone;    // the writer shows the write as done (none: shows nothing)
    std::map<Cell, QString> faults;           // a fault of its own for a cell (the program loader's)
    // A writer of files: what is wrong with its files after the cell (empty: each is
    // either the new content whole or the earlier one byte for byte, with nothing cut
    // or left beside it).
    std::function<QString(Rig &)> fileDamage;
};

// The drive holds these values (parameter, raw value).
inline void AimAt(Writer &w, const QList<std::pair<int, int>> &targets)
{
    w.driveTook = [targets](Rig &r) {
        for (const auto &[number, value] : targets)
            if (r.value(number) != value)
                return false;
        return true;
    };
    w.driveState = [targets](Rig &r) {
        QStringList text;
        for (const auto &[number, value] : targets)
            text << QStringLiteral("%1=%2 (aimed %3)").arg(number).arg(r.value(number)).arg(value);
        return text.join(QStringLiteral(", "));
    };
}

struct Observed
{
    QString setupError;
    qint64 ms = 0;
    bool took = false;
    bool claims = false;
    bool onlineAfter = false;
    QString driveType;
    QString driveState;
    QStringList messages;
    QStringList messagesAfterFault;
    QStringList writesBefore;
    QStringList writesAtFault;
    QStringList writesAfter;
    QString fileDamage;
};

inline Observed RunCell(const Writer &writer, Cell cell)
{
    Observed out;
    Rig r(writer.simArguments);
    if (writer.commandLine ? !r.sim.start() : !r.startOnline()) {
        out.setupError = QStringLiteral("drive not online before the write");
        return out;
    }
    if (writer.prepare && !writer.prepare(r)) {
        out.setupError = QStringLiteral("writer not set up");
        return out;
    }
    r.person.messages.clear();
    r.ctlExits.clear();
    out.writesBefore = r.lineWrites();
    const auto own = writer.faults.find(cell);
    const QString fault = own != writer.faults.end() ? own->second : FaultCommand(cell);
    r.writesAtFault = out.writesBefore;
    r.fault = [&r, fault, cell] {
        r.faultStarted = true;
        r.messagesAtFault = r.person.messages.size();
        if (cell == Cell::DiskFull) {
            r.diskLimit = std::make_unique<FileSizeLimit>(r.diskRoom);
            return r.diskRoom > 0 && r.diskLimit->active();
        }
        if (fault.isEmpty())
            return true;
        r.writesAtFault = r.lineWrites();
        return r.sim.command(fault).startsWith(QLatin1String("OK"));
    };
    QElapsedTimer timer;
    timer.start();
    switch (cell) {
    case Cell::BadInput:
        writer.actBad(r);
        break;
    case Cell::DuringDownload:
        writer.actMidDownload(r);
        break;
    default:
        writer.act(r);
        break;
    }
    out.ms = timer.elapsed();
    r.diskLimit.reset();
    if ((!fault.isEmpty() || cell == Cell::DiskFull) && !r.faultStarted) {
        out.setupError = QStringLiteral("the fault was never started");
        return out;
    }
    out.writesAtFault = r.writesAtFault;
    out.onlineAfter = r.state.session.DriveOnline;
    out.driveType = r.state.captions.DriveType;
    if (writer.claimsDone)
        out.claims = writer.claimsDone(r);
    out.messages = r.person.texts();
    out.messagesAfterFault = out.messages.mid(r.messagesAtFault);
    out.writesAfter = r.lineWrites();
    out.took = writer.driveTook(r);
    out.driveState = writer.driveState(r);
    if (writer.fileDamage)
        out.fileDamage = writer.fileDamage(r);
    return out;
}

// Judges one cell; the verdict goes into the table.
class Matrix
{
public:
    void check(const Writer &w, Cell cell)
    {
        QString &verdict = m_table[w.name][int(cell)];
        verdict = QStringLiteral("FAILED");
        const Observed out = RunCell(w, cell);
        QVERIFY2(out.setupError.isEmpty(), qPrintable(out.setupError));
        const QString context =
            QStringLiteral("drive %1; line writes [%2] -> [%3]; online %4; shown as done %5; told: %6; %7 ms")
                .arg(out.driveState, out.writesAtFault.join(u' '), out.writesAfter.join(u' '),
                     out.onlineAfter ? QStringLiteral("yes") : QStringLiteral("no"),
                     w.claimsDone ? (out.claims ? QStringLiteral("yes") : QStringLiteral("no")) : QStringLiteral("-"),
                     out.messages.join(QStringLiteral(" | ")))
                .arg(out.ms);
        qInfo("%s", qPrintable(context));
        const QByteArray why = context.toLocal8Bit();

        switch (cell) {
        case Cell::Healthy:
            // The writer writes at all, and shows it; else the other cells prove nothing.
            QVERIFY2(out.took, why);
            if (w.claimsDone)
                QVERIFY2(out.claims, why);
            break;
        case Cell::BadInput:
            // Nothing the person did not choose reaches the drive.
            QVERIFY2(out.writesAfter == out.writesBefore, why);
            QVERIFY2(!out.took, why);
            break;
        case Cell::DuringDownload:
            // While a download runs, nothing else talks to the drive.
            QVERIFY2(out.writesAfter == out.writesBefore, why);
            QVERIFY2(!out.took, why);
            break;
        case Cell::AckLost:
            // The drive took it; the tool finds the drive again.
            QVERIFY2(out.took, why);
            if (!w.commandLine)
                QVERIFY2(out.onlineAfter, why);
            break;
        case Cell::RequestLost:
            if (!w.commandLine)
                QVERIFY2(out.onlineAfter, why);
            // A write the drive never saw calls for no save.
            if (!out.took)
                QVERIFY2(!remindsOfSave(out.messagesAfterFault), why);
            break;
        case Cell::DiskFull:
            // Not written, and the person is told.
            QVERIFY2(!out.took, why);
            QVERIFY2(toldBeyondReminders(out.messages), why);
            break;
        case Cell::Silent:
        case Cell::Vanish:
            // Nothing reached the drive after the fault, and the person is told: the drive
            // shown offline, or a message beyond the save reminders.
            QVERIFY2(out.writesAfter == out.writesAtFault, why);
            QVERIFY2(!out.took, why);
            QVERIFY2(!remindsOfSave(out.messagesAfterFault), why);
            if (!w.commandLine) {
                const bool shownOffline = !out.onlineAfter && out.driveType == QLatin1String("Drive Offline");
                QVERIFY2(shownOffline || toldBeyondReminders(out.messages), why);
            }
            break;
        }
        // Every cell: shown as done only when the drive holds it; files whole.
        QVERIFY2(!out.claims || out.took, why);
        QVERIFY2(out.fileDamage.isEmpty(), qPrintable(out.fileDamage + QStringLiteral("; ") + context));
        verdict = QStringLiteral("held");
    }

    void addRows(const QList<Writer> &writers)
    {
        QTest::addColumn<int>("writer");
        QTest::addColumn<int>("cell");
        for (int i = 0; i < writers.size(); ++i)
            for (Cell c : writers[i].cells)
                QTest::newRow(qPrintable(QStringLiteral("%1 / %2").arg(writers[i].name, QLatin1String(CellName(c)))))
                    << i << int(c);
    }

    void print(const char *title) const
    {
        int held = 0;
        int tried = 0;
        std::printf("\n%s (held / tried per cell)\n%-22s", title, "");
        for (Cell c : AllCells)
            std::printf(" | %-13s", CellName(c));
        std::printf("\n");
        for (const auto &[writer, cells] : m_table) {
            std::printf("%-22s", qPrintable(writer));
            for (Cell c : AllCells) {
                const auto found = cells.find(int(c));
                if (found != cells.end()) {
                    ++tried;
                    held += found->second == QLatin1String("held") ? 1 : 0;
                }
                std::printf(" | %-13s", found == cells.end() ? "-" : qPrintable(found->second));
            }
            std::printf("\n");
        }
        std::printf("cells held %d / tried %d\n", held, tried);
        std::fflush(stdout);
    }

private:
    // A save reminder among the messages, also inside what vantorctl printed.
    static bool remindsOfSave(const QStringList &messages)
    {
        for (const QString &m : messages)
            if (m.contains(QLatin1String("Save to fix changes!")) || m.contains(QLatin1String("Activ only after save!")))
                return true;
        return false;
    }

    static bool toldBeyondReminders(const QStringList &messages)
    {
        for (const QString &m : messages)
            if (m != QLatin1String("Save to fix changes!") && m != QLatin1String("Activ only after save!"))
                return true;
        return false;
    }

    std::map<QString, std::map<int, QString>> m_table;
};

// Runs a download of a small program into the drive's loader and does what the person
// tries in another window while it runs; the download itself must end well.
inline void DuringDownload(Rig &r, const std::function<void()> &attempt)
{
    QByteArray image = ProgramImage::Pattern(0x2400, 31);
    ProgramImage::Stamp(image, 2020);
    const QString binary = r.folder.filePath(QStringLiteral("prog.bin"));
    const QString hex = r.folder.filePath(QStringLiteral("prog.hex"));
    QVERIFY(ProgramImage::WriteFile(binary, image));
    QVERIFY(ProgramImage::Objcopy(binary, hex).isEmpty());
    auto *monitor = qobject_cast<Monitor *>(r.shell.openWindow(WindowKind::Download));
    QVERIFY(monitor && monitor->Form_Load());
    Child<QLineEdit>(monitor, QStringLiteral("TxtFileName"))->setText(hex);
    bool tried = false;
    QTimer::singleShot(20, [&] {
        if (r.state.flags.DownloadInProgress) {
            tried = true;
            attempt();
        }
    });
    QTest::mouseClick(Child<QPushButton>(monitor, QStringLiteral("ButtonTransfer")), Qt::LeftButton);
    r.person.messages.append({monitor->statusText(), QStringLiteral("download"), PersonService::Icon::None, PersonService::Buttons::Ok});
    QVERIFY2(tried, "the attempt came only after the transfer");
    QCOMPARE(monitor->statusText(), QStringLiteral("Transfer successfully ended"));
}

// Types into a box and presses Enter (an empty text: the box emptied first).
inline void TypeAndEnter(QLineEdit *box, const QString &text)
{
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    else
        QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}
} // namespace WriteSafety
