// Every line fault against every drive operation, end to end: the real serial port on
// the simulator's pseudo-terminal (unpaced), the fault injected on the simulator's
// standard input while the tool is connected. Each cell checks that the operation ends
// within its time bound, leaves the state it must (offline, failed read, message),
// leaves the user's parameter file whole, and that one connection check after the
// drive returns finds it online again.
//
// The same cells run on network ports, through the real ser2net on loopback (raw and
// RFC 2217) bridging to the simulator's pseudo-terminal: the line faults a drive's
// replies can have there, and the network's own — the server killed in the middle of
// the operation, the serial side silent behind a live server, replies later than the
// time-outs with the network's allowance.
//
// The cells need no window: they run the model-level commands, each in a thread of its
// own with its own simulator, so the cells that must wait out a list read's whole
// time-out (24 s for 96 parameters) do so side by side. The data rows then judge the
// outcomes; cleanupTestCase prints the matrix (cells held / tried).
#include "PtyWorld.h"
#include "Ser2NetProcess.h"
#include "app/Supervision.h"
#include "diag/MemoryReadout.h"
#include "files/ParameterTransfer.h"
#include "link/LineTap.h"
#include "link/NetworkTransport.h"
#include "scope/ScopeAcquisition.h"
#include "scope/ScopeData.h"
#include "scope/ScopeSettings.h"
#include "tuning/ScopeStepRecorder.h"
#include "tuning/StepRun.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <tuple>

namespace
{
enum class Port { Pty, Raw, Rfc2217 };
enum class Fault { Drop, Corrupt, Garbage, Late, Silence, Vanish };
enum class Operation { Identify, ListRead, Write, StoreRestart, SaveFile, RecallFile, ScopeShot, DebugReadout, GainSweep };

constexpr std::array<Port, 3> Ports{Port::Pty, Port::Raw, Port::Rfc2217};
constexpr std::array<Fault, 6> Faults{Fault::Drop, Fault::Corrupt, Fault::Garbage,
                                      Fault::Late, Fault::Silence, Fault::Vanish};
// Through ser2net: one lost and one noisy reply stand for the one-shot faults (noise
// may hold 0xFF, which Telnet must carry escaped), and the lasting ones, vanishing as
// the server killed.
constexpr std::array<Fault, 5> NetworkFaults{Fault::Drop, Fault::Garbage, Fault::Late, Fault::Silence, Fault::Vanish};

bool Network(Port p)
{
    return p != Port::Pty;
}

QList<Fault> FaultsOn(Port p)
{
    return Network(p) ? QList<Fault>(NetworkFaults.begin(), NetworkFaults.end()) : QList<Fault>(Faults.begin(), Faults.end());
}
constexpr std::array<Operation, 9> Operations{Operation::Identify,     Operation::ListRead,  Operation::Write,
                                              Operation::StoreRestart, Operation::SaveFile,  Operation::RecallFile,
                                              Operation::ScopeShot,    Operation::DebugReadout, Operation::GainSweep};

const char *FaultName(Port p, Fault f)
{
    if (Network(p) && f == Fault::Vanish)
        return "server killed";
    static const char *names[] = {"dropped reply", "corrupt check", "garbage", "late reply", "silence", "port vanishes"};
    return names[int(f)];
}

const char *PortName(Port p)
{
    static const char *names[] = {"pty", "ser2net raw", "ser2net rfc2217"};
    return names[int(p)];
}

const char *OperationName(Operation o)
{
    static const char *names[] = {"identify", "list 0..95", "write+reminder", "store+restart",
                                  "save over file", "recall file", "scope shot", "debug read-out", "gain sweep"};
    return names[int(o)];
}

// The simulator command that starts the fault. One-shot faults hit the next reply;
// the others last until the drive "returns".
QString FaultCommand(Fault f)
{
    switch (f) {
    case Fault::Drop:
        return QStringLiteral("drop 1");
    case Fault::Corrupt:
        return QStringLiteral("corrupt 1");
    case Fault::Garbage:
        return QStringLiteral("garbage 1");
    case Fault::Late:
        return QStringLiteral("delay 600"); // later than both the read (0.25 s) and the acknowledge (0.5 s) time-outs
    case Fault::Silence:
        return QStringLiteral("silent on");
    case Fault::Vanish:
        return QStringLiteral("vanish 1500");
    }
    return {};
}

bool Lasting(Fault f)
{
    return f == Fault::Late || f == Fault::Silence || f == Fault::Vanish;
}

// Longest time each operation may block under a fault, in ms, from the link's own
// time-outs: a read 250, an acknowledge 500 (each with the network's allowance on a
// network port), a list one read per entry, an identification nine reads, a store 100
// and a restart 2000 of waiting.
qint64 BoundMs(Operation o, qint64 allowanceMs)
{
    const qint64 Read = 250 + allowanceMs, Ack = 500 + allowanceMs, Identify = 9 * Read;
    switch (o) {
    case Operation::Identify:
        return Identify;
    case Operation::ListRead:
    case Operation::SaveFile:
        return 96 * Read + Identify;
    case Operation::Write:
        return Ack + Identify;
    case Operation::StoreRestart:
        return (Read + 100 + Identify) + (Read + 2000 + Identify);
    case Operation::RecallFile:
        // Two passes of 64 quiet writes and two stores; a lasting fault takes the drive
        // offline at the first missing acknowledge, so later writes cost nothing.
        return 2 * (Read + 100 + Identify) + 2 * (Ack + Identify) + 4000;
    case Operation::ScopeShot:
        // The set-up writes, the person's abort after 3 s of waiting, the four sample blocks.
        return 7 * (Ack + Identify) + 3000 + 4 * 21 * Read + Identify;
    case Operation::DebugReadout:
        return Ack + Identify + Read + 1000;
    case Operation::GainSweep:
        // Up to the fault: 20 written and read, the try's checks, the first level, well
        // under a second. Then the failed read or acknowledge, and the stop's and the
        // restore's attempts (three for the first level, three for 0, three for the gain),
        // each identifying a drive found offline, which ends at its first unanswered read.
        return 1000 + Ack + Read + 9 * Read;
    }
    return 0;
}

// What one cell observed.
struct Outcome
{
    QString setupError;
    qint64 ms = -1;
    bool result = false;          // the operation's own success (list read, save, traces collected, ...)
    bool onlineAfter = false;
    QString driveTypeAfter;
    QStringList messages;
    QByteArray fileBefore;
    QByteArray fileAfter;
    int lines = 0;                // debug read-out lines
    bool scopePendingAfter = false;
    bool recovered = false;
    QString driveTypeRecovered;
    int messagesFromSupervision = 0;
    int offlineShown = 0;         // times the operation showed the drive offline
    // The gain sweep: what it said and what the drive held, read on the simulator's own input.
    bool faultInjected = false;
    SweepResult sweep;
    int gainAfter = -1;           // 20 as the sweep ended
    bool restoredLater = false;   // the restore once the drive was back (when the sweep said it could not)
    int gainAtEnd = -1;           // 20 and 50 once all is done
    int commandAtEnd = -1;
};

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The simulated drive's gain 20 as it starts.
constexpr int SweepOriginal = 800;

// A short step of the speed loop: 10 to 50 RPM on 2 ms a division.
StepRequest SweepRequest()
{
    StepRequest request;
    request.from = 10;
    request.to = 50;
    request.msPerDivision = 2;
    return request;
}

// The tool's link on a port chosen by its name, as the programs build it, with the
// simulator behind a pseudo-terminal and, for a network port, ser2net in front of it.
struct CellWorld : SimBehindLine, NetLink
{
    Ser2NetProcess ser2net;
    // Counts the times the drive is shown offline, passing each on to the captions.
    struct OfflineCount : DriveIdentityListener
    {
        DriveIdentityListener &inner;
        int shown = 0;
        explicit OfflineCount(DriveIdentityListener &i) : inner(i) {}
        void driveIdentified(const ReadResult &mode) override { inner.driveIdentified(mode); }
        void driveOffline() override
        {
            ++shown;
            inner.driveOffline();
        }
    } offline{identity};

    CellWorld() : SimBehindLine({}) { link.setIdentityListener(&offline); }

    // Starts the simulator (and ser2net) and opens the port; empty, or what failed.
    QString start(Port port)
    {
        if (!sim.start())
            return QStringLiteral("simulator did not start");
        QString portName = sim.devicePath();
        if (Network(port)) {
            QString error;
            if (!ser2net.start(sim.devicePath(), port == Port::Raw ? Ser2NetProcess::Mode::Raw : Ser2NetProcess::Mode::Rfc2217,
                               &error))
                return QStringLiteral("ser2net did not start: ") + error;
            portName = ser2net.portName();
        }
        return open(portName) == 1 ? QString() : QStringLiteral("port did not open");
    }
};

// Kills ser2net as the operation's nth frame leaves: the request is out, the server
// is gone before its reply.
struct KillAtFrame : LineTap
{
    int left;
    std::function<void()> kill;
    KillAtFrame(int nth, std::function<void()> k) : left(nth), kill(std::move(k)) {}
    void portOpened(const LinePort &, qint64) override {}
    void noted(const LineNote &, qint64) override {}
    void frameSent(const QByteArray &, qint64) override
    {
        if (left > 0 && --left == 0)
            kill();
    }
    void replyTaken(const QByteArray &, const ReplyWait &, qint64) override {}
    void exchangeRefused(qint64) override {}
};

Outcome RunCell(Port port, Fault fault, Operation operation)
{
    Outcome out;
    CellWorld w;
    SimProcess &sim = w.sim;
    AppState &state = w.state;
    DriveLink &link = w.link;
    ScriptedPersonService &person = w.person;
    const QTemporaryDir &folder = w.folder;
    out.setupError = w.start(port);
    if (!out.setupError.isEmpty())
        return out;
    // On a network port the server's death is the vanishing; the drive stays.
    const bool serverKilled = Network(port) && fault == Fault::Vanish;
    Supervision supervision{state, link};
    supervision.hooks().mainWindowActive = [] { return true; };
    link.ConnectDrive();
    if (!state.session.DriveOnline) {
        out.setupError = QStringLiteral("drive not online before the fault");
        return out;
    }

    // The person's parameter file, saved while the drive is healthy.
    ParameterTransfer transfer(state, link, person);
    const QString userFile = folder.filePath(QStringLiteral("KEEP.VRX"));
    if (transfer.SaveParametersToFile(userFile, QStringLiteral("kept")) != ParameterTransfer::SaveOutcome::Saved) {
        out.setupError = QStringLiteral("parameter file not saved before the fault");
        return out;
    }
    out.fileBefore = ReadAll(userFile);
    // The drive's parameters differ from the file, so a save really rewrites it. The
    // sweep steps the motor instead: its own gain 20 and digital command mode.
    if (operation == Operation::GainSweep)
        sim.setParameter(1, StepRun::ModeParameter, 0);
    else
        sim.setParameter(1, 20, 4321);

    ScopeSettings scopeSettings(state);
    scopeSettings.rebuildLists();
    scopeSettings.setChannelText(1, QStringLiteral("68"));
    scopeSettings.setTriggerSwitch(false);
    TraceStore traces;
    MeasurementInfo info;
    ScopeAcquisition acquisition(state, link, scopeSettings, traces, info);
    QElapsedTimer waiting;
    acquisition.setEventPump([&] {
        QThread::msleep(5);
        if (waiting.elapsed() > 3000) // the person gives up and aborts
            acquisition.requestAbort();
    });
    bool collected = false;
    QObject::connect(&acquisition, &ScopeAcquisition::tracesCollected, [&collected] { collected = true; });

    // The sweep of 20 over two values; its fault comes in the middle of the first try,
    // once that value is in the drive and the command at the first level.
    ScopeStepRecorder stepRecorder(state, link, ScopeStepRecorder::TimeoutSeconds(SweepRequest().msPerDivision));
    StepRun stepRun(state, link, stepRecorder);
    stepRun.setEventPump([&] {
        if (out.faultInjected)
            return;
        if (serverKilled) {
            w.ser2net.kill();
            out.faultInjected = true;
        } else {
            out.faultInjected = sim.command(FaultCommand(fault)).startsWith(QLatin1String("OK"));
        }
    });

    // The server dies as the operation's second frame leaves. A write has one frame,
    // whose acknowledge can still come back through a server dying as it leaves (the
    // write then was done): there the server is gone before the write.
    KillAtFrame killer(2, [&w] { w.ser2net.kill(); });
    if (serverKilled && operation == Operation::Write)
        w.ser2net.kill();
    else if (serverKilled && operation != Operation::GainSweep)
        link.setLineTap(&killer);

    person.messages.clear();
    if (operation != Operation::GainSweep && !serverKilled
        && !sim.command(FaultCommand(fault)).startsWith(QLatin1String("OK"))) {
        out.setupError = QStringLiteral("fault not accepted");
        return out;
    }

    w.offline.shown = 0;
    QElapsedTimer timer;
    timer.start();
    switch (operation) {
    case Operation::Identify:
        link.ConnectDrive();
        out.result = state.session.DriveOnline;
        break;
    case Operation::ListRead:
        out.result = link.ReadParameterList(1, state.lists.ParameterFileList, 95);
        break;
    case Operation::Write:
        out.result = link.WriteParameter(1, 1234, 60);
        break;
    case Operation::StoreRestart:
        link.StoreParametersInDrive();
        link.RestartDrive();
        out.result = state.flags.ParametersStored && state.flags.DriveRestarted;
        break;
    case Operation::SaveFile:
        out.result = transfer.SaveParametersToFile(userFile, QStringLiteral("kept"))
                     == ParameterTransfer::SaveOutcome::Saved;
        break;
    case Operation::RecallFile:
        out.result = transfer.RecallParametersFromFile(userFile) == ParameterTransfer::RecallOutcome::Recalled;
        break;
    case Operation::ScopeShot:
        acquisition.ButtonSingleShoot_Click(false);
        waiting.start();
        acquisition.StartMeasure_suite();
        out.result = collected;
        out.scopePendingAfter = state.flags.ScopeMeasurePending;
        break;
    case Operation::DebugReadout:
        out.lines = int(MemoryReadout::ReadWords(
            link, 1, 0x100, 0x12F, [](const QString &) {}, [] { return true; }));
        out.result = out.lines == 0x30;
        break;
    case Operation::GainSweep:
        out.sweep = stepRun.sweep(SweepRequest(), 20, {SweepOriginal + 200, SweepOriginal + 400});
        out.result = out.sweep.completed;
        break;
    }
    out.ms = timer.elapsed();
    out.offlineShown = w.offline.shown;
    link.setLineTap(nullptr);
    if (serverKilled && operation != Operation::GainSweep && w.ser2net.isRunning()) {
        out.setupError = QStringLiteral("the operation sent too few frames for the server to be killed");
        return out;
    }
    if (operation == Operation::GainSweep) {
        if (!out.faultInjected) {
            out.setupError = QStringLiteral("fault not injected during the sweep");
            return out;
        }
        out.gainAfter = sim.parameter(1, 20).value_or(-1);
    }
    out.onlineAfter = state.session.DriveOnline;
    out.driveTypeAfter = state.captions.DriveType;
    out.messages = person.texts();
    out.fileAfter = ReadAll(userFile);

    // The drive returns; one connection check (four ticks) must find it.
    if (serverKilled) {
        QString error;
        if (!w.ser2net.restart(&error)) {
            out.setupError = QStringLiteral("ser2net did not come back: ") + error;
            return out;
        }
    } else if (fault == Fault::Vanish) {
        if (!sim.waitForNewPty()) {
            out.setupError = QStringLiteral("simulator did not come back");
            return out;
        }
    } else {
        sim.command(QStringLiteral("clear"));
        QThread::msleep(700); // late replies still under way have arrived
    }
    const qsizetype shown = person.messages.size();
    for (int tick = 0; tick < 4; ++tick)
        supervision.Tick();
    out.recovered = state.session.DriveOnline;
    out.driveTypeRecovered = state.captions.DriveType;
    out.messagesFromSupervision = int(person.messages.size() - shown);
    if (operation == Operation::GainSweep) {
        // Said it could not: put back once the drive answers again.
        if (!out.sweep.restored) {
            StepRestore left = out.sweep.left;
            out.restoredLater = stepRun.restore(left);
        }
        out.gainAtEnd = sim.parameter(1, 20).value_or(-1);
        out.commandAtEnd = sim.parameter(1, StepRun::CommandParameter).value_or(-1);
    }
    return out;
}

// The pseudo-terminal's cells keep their plain names; a network port's are prefixed.
QString CellKey(Port p, Fault f, Operation o)
{
    const QString key = QStringLiteral("%1 / %2").arg(QLatin1String(FaultName(p, f)), QLatin1String(OperationName(o)));
    return Network(p) ? QLatin1String(PortName(p)) + QStringLiteral(": ") + key : key;
}

using CellId = std::tuple<int, int, int>;
CellId IdOf(Port p, Fault f, Operation o)
{
    return {int(p), int(f), int(o)};
}
} // namespace

Q_DECLARE_METATYPE(Port)
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Operation)

class FaultMatrix : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cell_data();
    void cell();
    void cleanupTestCase();

private:
    QMutex m_lock;
    std::map<CellId, Outcome> m_outcomes;
    std::map<CellId, bool> m_held;
};

void FaultMatrix::initTestCase()
{
    QThreadPool pool;
    pool.setMaxThreadCount(16); // most of a cell's time is spent waiting on the line
    for (Port p : Ports) {
        for (Fault f : FaultsOn(p)) {
            for (Operation o : Operations) {
                pool.start([this, p, f, o] {
                    Outcome outcome = RunCell(p, f, o);
                    QMutexLocker locker(&m_lock);
                    m_outcomes[IdOf(p, f, o)] = std::move(outcome);
                });
            }
        }
    }
    pool.waitForDone();
}

void FaultMatrix::cell_data()
{
    QTest::addColumn<Port>("port");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<Operation>("operation");
    for (Port p : Ports) {
        for (Fault f : FaultsOn(p)) {
            for (Operation o : Operations)
                QTest::newRow(qPrintable(CellKey(p, f, o))) << p << f << o;
        }
    }
}

void FaultMatrix::cell()
{
    QFETCH(Port, port);
    QFETCH(Fault, fault);
    QFETCH(Operation, operation);
    const CellId key = IdOf(port, fault, operation);
    m_held[key] = false;
    const Outcome &out = m_outcomes[key];
    QVERIFY2(out.setupError.isEmpty(), qPrintable(out.setupError));

    // Bounded: the link's time-outs, and some room for a machine busy with the other cells.
    constexpr qint64 RoomMs = 2000;
    const qint64 bound = BoundMs(operation, Network(port) ? 50 : 0);
    QVERIFY2(out.ms <= bound + RoomMs, qPrintable(QStringLiteral("%1 ms, bound %2 ms").arg(out.ms).arg(bound)));

    // The state the operation must leave.
    const bool lasting = Lasting(fault);
    const QString offline = QStringLiteral("Drive Offline");
    switch (operation) {
    case Operation::Identify:
        // Every fault spoils the first identity read: shown offline.
        QVERIFY(!out.result);
        QCOMPARE(out.driveTypeAfter, offline);
        break;
    case Operation::ListRead:
        QVERIFY(!out.result);
        // A lost or bad reply ends the list at once; a time-out reconnects, which fails
        // while the fault lasts.
        QCOMPARE(out.onlineAfter, !lasting);
        break;
    case Operation::Write:
        // Every fault spoils the acknowledge: the write is not shown as done, and no save
        // reminder follows a write the drive did not take.
        QVERIFY(!out.result);
        QCOMPARE(out.messages, QStringList{});
        // A missing acknowledge reconnects: found again after a one-shot fault.
        QCOMPARE(out.onlineAfter, !lasting);
        break;
    case Operation::StoreRestart:
        QVERIFY(out.result); // nothing of the drive's answers is examined
        QCOMPARE(out.onlineAfter, !lasting);
        break;
    case Operation::SaveFile:
        QVERIFY(!out.result);
        QCOMPARE(out.messages, QStringList{QStringLiteral("Error during parameter reading")});
        break;
    case Operation::RecallFile:
        if (lasting)
            QVERIFY(!out.onlineAfter);
        break;
    case Operation::ScopeShot:
        QVERIFY(!out.scopePendingAfter);
        if (lasting)
            QVERIFY(!out.result); // no traces out of a drive that does not answer
        break;
    case Operation::DebugReadout:
        if (lasting)
            QVERIFY2(out.lines < 0x30, qPrintable(QString::number(out.lines)));
        break;
    case Operation::GainSweep: {
        const SweepResult &sweep = out.sweep;
        const QString said = QStringLiteral("%1 / %2 / %3").arg(sweep.failure, sweep.restoreFailure).arg(out.gainAfter);
        QVERIFY2(!out.result, qPrintable(said)); // the try the fault hit failed
        QVERIFY(sweep.originalRead);
        QCOMPARE(sweep.original, SweepOriginal);
        if (sweep.restored) {
            // Never said while the drive holds another value.
            QCOMPARE(out.gainAfter, SweepOriginal);
        } else {
            // The gain first; a command not confirmed at 0 either is said after it.
            const QString gainNotBack = QStringLiteral("the original value %1 of parameter 20 could not be written back").arg(SweepOriginal);
            const QString commandNotConfirmed = QStringLiteral("; the command (parameter 50) could not be confirmed at 0");
            QVERIFY2(sweep.restoreFailure == gainNotBack || sweep.restoreFailure == gainNotBack + commandNotConfirmed,
                     qPrintable(sweep.restoreFailure));
            QVERIFY2(out.restoredLater, "the restore did not put 20 back once the drive answered again");
        }
        // A reply lost once leaves the drive answering: the sweep puts the gain back itself.
        if (!lasting)
            QVERIFY2(sweep.restored, qPrintable(said));
        QCOMPARE(out.gainAtEnd, SweepOriginal);
        QCOMPARE(out.commandAtEnd, 0);
        break;
    }
    }
    // The line gone (the device, or the server in front of it): shown offline once by
    // each identification that finds it so, not again for every read after it. A store
    // and a restart identify once each, the sweep's three times three attempts to put
    // things back each once; the read-out's line may go after its last write, which its
    // failed read does not report (the next connection check does).
    if (fault == Fault::Vanish) {
        switch (operation) {
        case Operation::StoreRestart:
            QCOMPARE(out.offlineShown, 2);
            break;
        case Operation::GainSweep:
            QCOMPARE(out.offlineShown, 9);
            break;
        case Operation::DebugReadout:
            QVERIFY2(out.offlineShown <= 1, qPrintable(QString::number(out.offlineShown)));
            break;
        default:
            QCOMPARE(out.offlineShown, 1);
            break;
        }
    }
    if (!out.onlineAfter)
        QCOMPARE(out.driveTypeAfter, offline);
    else
        QVERIFY(out.driveTypeAfter != offline);

    // The person's file is never partly overwritten: a failed save leaves it as it was.
    QVERIFY(!out.fileBefore.isEmpty());
    QVERIFY(out.fileAfter == out.fileBefore);

    // Back within one connection check, without a message from the timer.
    QVERIFY(out.recovered);
    QCOMPARE(out.driveTypeRecovered, QStringLiteral("Drive type PB10"));
    QCOMPARE(out.messagesFromSupervision, 0);
    m_held[key] = true;
}

void FaultMatrix::cleanupTestCase()
{
    int held = 0;
    int tried = 0;
    std::printf("\nFault matrix (held / tried per cell; time in ms)\n%-16s | %-16s", "port", "");
    for (Operation o : Operations)
        std::printf(" | %-15s", OperationName(o));
    std::printf("\n");
    for (Port p : Ports) {
        for (Fault f : FaultsOn(p)) {
            std::printf("%-16s | %-16s", PortName(p), FaultName(p, f));
            for (Operation o : Operations) {
                const CellId key = IdOf(p, f, o);
                const auto found = m_held.find(key);
                QString cellText = QStringLiteral("-");
                if (found != m_held.end()) {
                    ++tried;
                    held += found->second ? 1 : 0;
                    cellText = QStringLiteral("%1 %2")
                                   .arg(found->second ? QStringLiteral("held") : QStringLiteral("FAILED"))
                                   .arg(m_outcomes[key].ms);
                }
                std::printf(" | %-15s", qPrintable(cellText));
            }
            std::printf("\n");
        }
    }
    std::printf("cells held %d / tried %d\n", held, tried);
    std::fflush(stdout);
}

QTEST_GUILESS_MAIN(FaultMatrix)
#include "tst_link_fault_matrix.moc"
