// Overlapped list reads: two requests on the line at once on a full-duplex line,
// the fall-back on a half-duplex one, and list reads that never return a wrong value.
// On the simulated line paced at 9600 baud, on a virtual clock (exact and fast).
#include "SimWorld.h"

#include <QSignalSpy>
#include <QTest>
#include <optional>

namespace
{
constexpr int RequestBytes = 6;
constexpr int ReplyBytes = 10;

// A paced world with every listed parameter holding a value of its own.
struct PacedWorld : SimWorld
{
    // mode: the overlapped reads preference from the identification on (none: the default).
    // turnaroundUs: how long the drive waits before it answers (at most turnaroundMaxUs).
    explicit PacedWorld(bool halfDuplex, std::optional<OverlappedReadMode> mode = OverlappedReadMode::Never,
                        qint64 turnaroundUs = 0, qint64 turnaroundMaxUs = 0)
    {
        line.setPaced(true);
        line.setHalfDuplex(halfDuplex);
        line.setTurnaround(turnaroundUs, qMax(turnaroundUs, turnaroundMaxUs));
        if (mode)
            state.session.OverlappedReads = *mode;
        link.ConnectDrive();
        for (int n = 1; n < 208; ++n)
            if (n != 41) // a non-zero 41 would start the recorder
                set(n, n * 131 - 9000);
    }
    // The list read timed on the virtual clock, in µs; -1 when it failed.
    qint64 timedRead(const QVector<int> &list, int last)
    {
        transport.clearWritten();
        const qint64 t0 = now();
        if (!link.ReadParameterList(1, list, last))
            return -1;
        return now() - t0;
    }
    // Every listed value as the drive holds it (parameter 0 as its pole-pair count).
    bool valuesMatch(const QVector<int> &list, int last)
    {
        for (int k = 0; k <= last; ++k) {
            const int n = list[k];
            const int held = n == 0 ? drive().config().polePairs : drive().parameter(n);
            if (state.lastRead[size_t(n)] != held) {
                qWarning("parameter %d: read %d, drive holds %d", n, state.lastRead[size_t(n)], held);
                return false;
            }
        }
        return true;
    }
};

struct ListCase
{
    QVector<int> list;
    int last;
};
} // namespace

Q_DECLARE_METATYPE(QVector<int>)

class LinkOverlapped : public QObject
{
    Q_OBJECT
private slots:
    void fullDuplexNearTheReplyBound_data();
    void fullDuplexNearTheReplyBound();
    void halfDuplex_data();
    void halfDuplex();
    void faultsNeverGiveWrongValues_data();
    void faultsNeverGiveWrongValues();
    void silentDriveFailsWithoutSuspending();
    void theDefaultFindsOutTheLine_data();
    void theDefaultFindsOutTheLine();
    void aSlowDriveShowsNothingOfTheLine_data();
    void aSlowDriveShowsNothingOfTheLine();
    void aLineFoundFullDuplexThatGarbles_data();
    void aLineFoundFullDuplexThatGarbles();
};

static void AddLists()
{
    QTest::addColumn<QVector<int>>("list");
    QTest::addColumn<int>("last");
    const FixedLists lists = [] {
        AppState state;
        InitApplication(state, QString());
        return state.lists;
    }();
    QTest::newRow("parameter file 0..95") << lists.ParameterFileList << 95;
    QTest::newRow("scope samples, block 1") << lists.ScopeSampleBlocks[0] << 20;
    QTest::newRow("scope samples, block 4") << lists.ScopeSampleBlocks[3] << 20;
}

void LinkOverlapped::fullDuplexNearTheReplyBound_data()
{
    AddLists();
}

void LinkOverlapped::fullDuplexNearTheReplyBound()
{
    QFETCH(QVector<int>, list);
    QFETCH(int, last);
    const int count = last + 1;
    PacedWorld world(false);
    QSignalSpy steps(&world.link, &DriveLink::listProgress);

    world.state.session.OverlappedReads = OverlappedReadMode::Never;
    const qint64 plain = world.timedRead(list, last);
    QVERIFY(world.valuesMatch(list, last));
    const QByteArray plainFrames = world.transport.written();
    const int plainSteps = int(steps.count());

    world.state.lastRead.fill(0);
    world.state.session.OverlappedReads = OverlappedReadMode::Always;
    steps.clear();
    const qint64 overlapped = world.timedRead(list, last);
    QVERIFY(world.valuesMatch(list, last));
    // The same requests in the same order; only their timing differs.
    QCOMPARE(world.transport.written(), plainFrames);
    QCOMPARE(int(steps.count()), plainSteps);
    QVERIFY(!world.link.overlapSuspended());

    const qint64 oneByOneBound = SimLine::bytesTimeUs(qint64(count) * (RequestBytes + ReplyBytes));
    const qint64 replyBound = SimLine::bytesTimeUs(qint64(count) * ReplyBytes);
    qInfo("%d reads: one by one %.1f ms, overlapped %.1f ms; bounds %.1f ms (requests + replies), %.1f ms (replies)",
          count, plain / 1000.0, overlapped / 1000.0, oneByOneBound / 1000.0, replyBound / 1000.0);
    QVERIFY(plain >= oneByOneBound);
    QVERIFY(overlapped >= replyBound);
    QVERIFY2(overlapped <= replyBound * 110 / 100, "overlapped reads within 1.10 x the time of the replies alone");
}

void LinkOverlapped::halfDuplex_data()
{
    AddLists();
}

void LinkOverlapped::halfDuplex()
{
    QFETCH(QVector<int>, list);
    QFETCH(int, last);
    PacedWorld world(true);

    // One request at a time never collides.
    world.state.session.OverlappedReads = OverlappedReadMode::Never;
    QVERIFY(world.timedRead(list, last) > 0);
    QVERIFY(world.valuesMatch(list, last));
    QCOMPARE(world.line.collisions(), 0);

    // Overlapped: the first collision garbles a reply; the read goes on one by one.
    world.state.lastRead.fill(0);
    world.state.session.OverlappedReads = OverlappedReadMode::Always;
    QSignalSpy suspended(&world.link, &DriveLink::overlappedReadsSuspended);
    QVERIFY(world.timedRead(list, last) > 0);
    QVERIFY(world.valuesMatch(list, last));
    QVERIFY(world.line.collisions() > 0);
    QCOMPARE(suspended.count(), 1);
    QVERIFY(world.link.overlapSuspended());

    // The next list reads stay one by one: no further collision.
    const int collisions = world.line.collisions();
    world.state.lastRead.fill(0);
    QVERIFY(world.timedRead(list, last) > 0);
    QVERIFY(world.valuesMatch(list, last));
    QCOMPARE(world.line.collisions(), collisions);
    QCOMPARE(suspended.count(), 1);

    // Another port (maybe another line) tries the overlap again.
    world.link.OpenSerialPort(1, world.state.session.PortSettings);
    QVERIFY(!world.link.overlapSuspended());
}

void LinkOverlapped::faultsNeverGiveWrongValues_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("halfDuplex");
    for (const bool half : {false, true}) {
        const char *line = half ? "half-duplex" : "full-duplex";
        QTest::addRow("%s, one reply lost", line) << int(SimLine::FaultKind::Drop) << half;
        QTest::addRow("%s, one reply damaged", line) << int(SimLine::FaultKind::Corrupt) << half;
        QTest::addRow("%s, one reply of noise", line) << int(SimLine::FaultKind::Garbage) << half;
    }
}

void LinkOverlapped::faultsNeverGiveWrongValues()
{
    QFETCH(int, fault);
    QFETCH(bool, halfDuplex);
    PacedWorld world(halfDuplex);
    world.state.session.OverlappedReads = OverlappedReadMode::Always;
    const QVector<int> list = world.state.lists.ParameterFileList;
    // A list read either fails or delivers every value right, whatever the line does.
    for (int round = 0; round < 3; ++round) {
        world.state.lastRead.fill(-1);
        world.fault(SimLine::FaultKind(fault), 1);
        if (world.link.ReadParameterList(1, list, 95))
            QVERIFY(world.valuesMatch(list, 95));
        else
            QVERIFY(!halfDuplex || world.link.overlapSuspended());
        for (int n = 0; n < 96; ++n) {
            const qint16 read = world.state.lastRead[size_t(n)];
            const int held = n == 0 ? world.drive().config().polePairs : world.drive().parameter(n);
            QVERIFY2(read == -1 || read == held, qPrintable(QStringLiteral("parameter %1 read %2").arg(n).arg(read)));
        }
    }
    world.line.clearFaults();
    world.state.lastRead.fill(-1);
    QVERIFY(world.link.ReadParameterList(1, list, 95));
    QVERIFY(world.valuesMatch(list, 95));
}

void LinkOverlapped::silentDriveFailsWithoutSuspending()
{
    PacedWorld world(false);
    world.state.session.OverlappedReads = OverlappedReadMode::Always;
    world.fault(SimLine::FaultKind::Silent, 1);
    const QVector<int> list = {1, 2, 3, 4};
    const qint64 t0 = world.now();
    QVERIFY(!world.link.ReadParameterList(1, list, 3));
    // The overall time-out of the list, then the reconnection finds nobody.
    QVERIFY(world.now() - t0 >= 1000000);
    QVERIFY(!world.state.session.DriveOnline);
    QVERIFY(!world.link.overlapSuspended());
}

void LinkOverlapped::theDefaultFindsOutTheLine_data()
{
    QTest::addColumn<bool>("halfDuplex");
    QTest::newRow("full-duplex") << false;
    QTest::newRow("half-duplex") << true;
}

void LinkOverlapped::theDefaultFindsOutTheLine()
{
    QFETCH(bool, halfDuplex);
    PacedWorld world(halfDuplex, std::nullopt);
    QCOMPARE(world.state.session.OverlappedReads, OverlappedReadMode::Automatic);
    const QVector<int> list = world.state.lists.ParameterFileList;
    QSignalSpy suspended(&world.link, &DriveLink::overlappedReadsSuspended);
    // The identification (in PacedWorld) found the line out; on a half-duplex line its
    // last two reads collided once and were made again one at a time.
    const int collisions = world.line.collisions();
    QCOMPARE(collisions > 0, halfDuplex);
    QVERIFY(world.state.session.DriveOnline);
    QCOMPARE(world.link.lineOverlap(), halfDuplex ? DriveLink::LineOverlap::NotCarried : DriveLink::LineOverlap::Carried);

    const qint64 first = world.timedRead(list, 95);
    QVERIFY(first > 0);
    QVERIFY(world.valuesMatch(list, 95));
    const QByteArray frames = world.transport.written();
    // Found out without a word to the person, and without a request of its own.
    QCOMPARE(suspended.count(), 0);
    QCOMPARE(world.line.collisions(), collisions);
    const qint64 replyBound = SimLine::bytesTimeUs(96 * ReplyBytes);
    if (halfDuplex) {
        QCOMPARE(world.link.lineOverlap(), DriveLink::LineOverlap::NotCarried);
    } else {
        QCOMPARE(world.link.lineOverlap(), DriveLink::LineOverlap::Carried);
        qInfo("default list read 0..95: %.1f ms, %.3f of the replies' time", first / 1000.0, double(first) / replyBound);
        QVERIFY2(first <= replyBound * 105 / 100, "the default read within 1.05 x the time of the replies alone");
    }

    // The reads that follow keep to what was found.
    world.state.lastRead.fill(0);
    QVERIFY(world.timedRead(list, 95) > 0);
    QVERIFY(world.valuesMatch(list, 95));
    QCOMPARE(world.line.collisions(), collisions);
    QCOMPARE(suspended.count(), 0);
    if (!halfDuplex) {
        // The requests are those of a read one at a time: the overlap shows only in time.
        world.state.session.OverlappedReads = OverlappedReadMode::Never;
        QVERIFY(world.timedRead(list, 95) > 0);
        QCOMPARE(world.transport.written(), frames);
    }
}

Q_DECLARE_METATYPE(DriveLink::LineOverlap)

void LinkOverlapped::aSlowDriveShowsNothingOfTheLine_data()
{
    using LineOverlap = DriveLink::LineOverlap;
    QTest::addColumn<bool>("halfDuplex");
    QTest::addColumn<qint64>("minUs");
    QTest::addColumn<qint64>("maxUs");
    QTest::addColumn<LineOverlap>("identified"); // what the identification found
    QTest::addColumn<LineOverlap>("found");      // and the first list read
    // A request takes 6.25 ms: a drive that waits longer answers after both requests
    // of the identification's pair are off the line, whatever the line is.
    QTest::newRow("half-duplex, turnaround 8-15 ms") << true << qint64(8000) << qint64(15000) << LineOverlap::Unknown
                                                     << LineOverlap::NotCarried;
    QTest::newRow("half-duplex, turnaround 100 ms") << true << qint64(100000) << qint64(100000) << LineOverlap::Unknown
                                                    << LineOverlap::NotCarried;
    QTest::newRow("half-duplex, turnaround 3 ms") << true << qint64(3000) << qint64(3000) << LineOverlap::NotCarried
                                                  << LineOverlap::NotCarried;
    QTest::newRow("full-duplex, turnaround 8-15 ms") << false << qint64(8000) << qint64(15000) << LineOverlap::Unknown
                                                     << LineOverlap::Carried;
}

void LinkOverlapped::aSlowDriveShowsNothingOfTheLine()
{
    using LineOverlap = DriveLink::LineOverlap;
    QFETCH(bool, halfDuplex);
    QFETCH(qint64, minUs);
    QFETCH(qint64, maxUs);
    QFETCH(LineOverlap, identified);
    QFETCH(LineOverlap, found);
    PacedWorld world(halfDuplex, std::nullopt, minUs, maxUs);
    QVERIFY(world.state.session.DriveOnline);
    QCOMPARE(world.link.lineOverlap(), identified);
    const QVector<int> list = world.state.lists.ParameterFileList;
    for (int round = 0; round < 2; ++round) {
        world.state.lastRead.fill(0);
        QVERIFY(world.timedRead(list, 95) > 0);
        QVERIFY(world.valuesMatch(list, 95));
        QCOMPARE(world.link.lineOverlap(), found);
    }
}

void LinkOverlapped::aLineFoundFullDuplexThatGarbles_data()
{
    QTest::addColumn<int>("fault"); // -1: the line turns half-duplex behind a slow drive
    QTest::addColumn<bool>("read");
    QTest::addColumn<DriveLink::LineOverlap>("found");
    // The collision's mark (the reply garbled, the request sent during it never answered)
    // sends the list one request at a time; noise spares that request, and stays a fault.
    QTest::newRow("collisions") << -1 << true << DriveLink::LineOverlap::NotCarried;
    QTest::newRow("one reply damaged") << int(SimLine::FaultKind::Corrupt) << false << DriveLink::LineOverlap::Carried;
    QTest::newRow("one reply of noise") << int(SimLine::FaultKind::Garbage) << false << DriveLink::LineOverlap::Carried;
}

void LinkOverlapped::aLineFoundFullDuplexThatGarbles()
{
    QFETCH(int, fault);
    QFETCH(bool, read);
    QFETCH(DriveLink::LineOverlap, found);
    PacedWorld world(false, std::nullopt);
    QCOMPARE(world.link.lineOverlap(), DriveLink::LineOverlap::Carried);
    if (fault < 0) {
        world.line.setHalfDuplex(true);
        world.line.setTurnaround(10000, 10000);
    } else {
        world.fault(SimLine::FaultKind(fault), 1);
    }
    const QVector<int> list = world.state.lists.ParameterFileList;
    QCOMPARE(world.timedRead(list, 95) > 0, read);
    if (read)
        QVERIFY(world.valuesMatch(list, 95));
    QCOMPARE(world.link.lineOverlap(), found);
}

QTEST_GUILESS_MAIN(LinkOverlapped)
#include "tst_link_overlapped.moc"
