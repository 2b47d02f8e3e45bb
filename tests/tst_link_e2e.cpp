// The drive link end to end: the real serial port on the simulator's real
// pseudo-terminal, with faults injected while it runs.
#include "PtyWorld.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

namespace
{
// Runs a call and returns its duration in milliseconds.
template<typename Call>
qint64 Timed(Call call)
{
    // QElapsedTimer is monotonic, so the figure includes any time-out the call waits out, and the
    // timing checks below bound exactly that wait.
    QElapsedTimer timer;
    timer.start();
    call();
    return timer.elapsed();
}
}

// Each test builds and starts its own PtyWorld, so faults injected into one simulator do not reach
// the next test.
class LinkEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void identifyReadWriteList();
    void storeAndRestart();
    void severalAxesOnOneLine();
    void silentDriveTimesOut();
    void corruptedReplyIsAnError();
    void garbageNeverBecomesAValue();
    void vanishingDriveGoesOfflineAndIsFoundAgain();
    void missingDeviceFailsToOpen();
};

void LinkEndToEnd::identifyReadWriteList()
{
    PtyWorld w;
    QVERIFY(w.start());
    w.link.ConnectDrive();
    QVERIFY(w.state.session.DriveOnline);
    QCOMPARE(w.state.captions.DriveType, QStringLiteral("Drive type PB10"));
    QCOMPARE(w.state.captions.Firmware, QStringLiteral("Vector 2020"));

    // The value is set on the simulator's side, so the read checks what actually crosses the line;
    // the negative number checks that the sign survives the trip.
    QVERIFY(w.sim.setParameter(1, 21, -4321));
    QCOMPARE(w.link.ReadParameter(1, 21), ReadResult::value(-4321));
    w.link.WriteParameter(1, 1500, 23);
    QCOMPARE(w.sim.parameter(1, 23), std::optional<int>(1500));
    // A successful write leaves exactly one message for the person: the reminder to save.
    QCOMPARE(w.person.texts(), QStringList{QStringLiteral("Activ only after save!")});

    QVERIFY(w.link.ReadParameterList(1, w.state.lists.ParameterFileList, 95));
    // Each sampled number, spread over 1..95, must match the simulator's own value after the list
    // read.
    for (int n : {1, 20, 21, 23, 64, 86, 95})
        QCOMPARE(std::optional<int>(w.state.lastRead[n]), w.sim.parameter(1, n));
    QVERIFY(w.state.session.DriveOnline);
}

void LinkEndToEnd::storeAndRestart()
{
    PtyWorld w;
    QVERIFY(w.start());
    w.link.ConnectDrive();
    w.link.WriteParameter(1, 77, 20);
    w.link.StoreParametersInDrive();
    QVERIFY(w.state.session.DriveOnline);
    w.link.WriteParameter(1, 99, 20);
    w.link.RestartDrive();
    QVERIFY(w.state.session.DriveOnline);
    QCOMPARE(w.link.ReadParameter(1, 20), ReadResult::value(77));
}

void LinkEndToEnd::severalAxesOnOneLine()
{
    // The simulator answers on axes 1 and 4 only. Axes 2, 3 and 5 must show offline, while the
    // axis caption follows whichever axis was chosen.
    PtyWorld w({QStringLiteral("--axes"), QStringLiteral("1,4")});
    QVERIFY(w.start());
    for (int axis = 1; axis <= 5; ++axis) {
        w.state.session.AxisNumber = axis;
        w.link.ConnectDrive();
        QCOMPARE(w.state.session.DriveOnline, axis == 1 || axis == 4);
        QCOMPARE(w.state.captions.AxisPanel, QStringLiteral("Axis %1").arg(axis));
    }
}

void LinkEndToEnd::silentDriveTimesOut()
{
    PtyWorld w;
    QVERIFY(w.start());
    w.link.ConnectDrive();
    QCOMPARE(w.sim.command(QStringLiteral("silent on")).left(2), QStringLiteral("OK"));
    qint64 ms = Timed([&] { QVERIFY(w.link.ReadParameter(1, 20).isError()); });
    // One unanswered read waits out the read time-out, so the window rejects both an early give-up
    // and an extra wait.
    QVERIFY2(ms >= 240 && ms < 450, qPrintable(QString::number(ms)));
    ms = Timed([&] { QVERIFY(!w.link.ReadParameterList(1, {20, 21, 22, 23}, 3)); });
    QVERIFY2(ms >= 990 && ms < 1600, qPrintable(QString::number(ms))); // the list, then one identification
    QVERIFY(!w.state.session.DriveOnline);
    QCOMPARE(w.state.captions.DriveType, QStringLiteral("Drive Offline"));

    // Once silence is off, a plain ConnectDrive finds the drive again, so the time-outs left the
    // link usable.
    QCOMPARE(w.sim.command(QStringLiteral("silent off")).left(2), QStringLiteral("OK"));
    w.link.ConnectDrive();
    QVERIFY(w.state.session.DriveOnline);
}

void LinkEndToEnd::corruptedReplyIsAnError()
{
    PtyWorld w;
    QVERIFY(w.start());
    w.link.ConnectDrive();
    QVERIFY(w.sim.setParameter(1, 20, 1234));
    // "corrupt 1" spoils only the next reply. The first read is an error, and the very next read
    // returns the true value.
    QCOMPARE(w.sim.command(QStringLiteral("corrupt 1")).left(2), QStringLiteral("OK"));
    QVERIFY(w.link.ReadParameter(1, 20).isError());
    QCOMPARE(w.link.ReadParameter(1, 20), ReadResult::value(1234));
}

void LinkEndToEnd::garbageNeverBecomesAValue()
{
    PtyWorld w;
    QVERIFY(w.start());
    w.link.ConnectDrive();
    QCOMPARE(w.sim.command(QStringLiteral("garbage 20")).left(2), QStringLiteral("OK"));
    // Each of the twenty garbled replies must come back as an error, never parsed as a value. The
    // twenty-first read gets a clean reply.
    for (int i = 0; i < 20; ++i)
        QVERIFY(w.link.ReadParameter(1, 20).isError());
    QVERIFY(w.link.ReadParameter(1, 20).isValue());
}

void LinkEndToEnd::vanishingDriveGoesOfflineAndIsFoundAgain()
{
    PtyWorld w;
    QVERIFY(w.start());
    w.link.ConnectDrive();
    QVERIFY(w.state.session.DriveOnline);
    QCOMPARE(w.sim.command(QStringLiteral("vanish 700")).left(2), QStringLiteral("OK"));
    const qint64 ms = Timed([&] {
        // The list must give up in under a second instead of waiting out a read for every entry.
        QVERIFY(!w.link.ReadParameterList(1, w.state.lists.ParameterFileList, 95));
    });
    QVERIFY2(ms < 1000, qPrintable(QString::number(ms)));
    w.link.ConnectDrive();
    // After the device vanishes, the port stays marked unusable, so it must be reopened once the
    // simulator shows a new pseudo-terminal.
    QVERIFY(!w.state.session.DriveOnline);
    QVERIFY(!w.state.session.PortUsable);

    QVERIFY(w.sim.waitForNewPty());
    // OpenSerialPort returns 1 when the port opens.
    QCOMPARE(w.link.OpenSerialPort(1, w.state.session.PortSettings), 1);
    w.link.ConnectDrive();
    QVERIFY(w.state.session.DriveOnline);
    QCOMPARE(w.state.captions.DriveType, QStringLiteral("Drive type PB10"));
}

void LinkEndToEnd::missingDeviceFailsToOpen()
{
    // No simulator runs here, and opening a name inside the empty temporary folder must fail.
    PtyLink w;
    QCOMPARE(w.open(w.folder.filePath(QStringLiteral("no-such-device"))), DriveLink::PortFailure);
    QVERIFY(!w.state.session.PortUsable);
    // With the port unusable, ConnectDrive returns at once instead of waiting out read time-outs.
    const qint64 ms = Timed([&] { w.link.ConnectDrive(); });
    QVERIFY(ms < 50);
    QVERIFY(!w.state.session.DriveOnline);
}

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(LinkEndToEnd)
#include "tst_link_e2e.moc"
