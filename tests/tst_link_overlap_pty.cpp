// Whether the line carries overlapped list reads, as the link finds it out on a real
// serial port: the simulator paced at 9600 baud behind a pseudo-terminal, on a
// full-duplex and on a half-duplex line, under each value of the preference.
#include "PtyWorld.h"

#include <QSignalSpy>
#include <QTest>

namespace
{
using LineOverlap = DriveLink::LineOverlap;

// Parameters with values of their own, so that a reply taken for the wrong entry shows.
const QVector<int> List = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

bool ValuesMatch(PtyWorld &world)
{
    for (const int n : List) {
        const std::optional<int> held = world.sim.parameter(1, n);
        if (!held || world.state.lastRead[size_t(n)] != qint16(*held)) {
            qWarning("parameter %d: read %d, drive holds %d", n, world.state.lastRead[size_t(n)], held.value_or(-1));
            return false;
        }
    }
    return true;
}

// When the identification's back-to-back pair went out and its first reply came in.
struct PairTap : LineTap
{
    qint64 pairSentUs = -1;
    qint64 pairAnsweredUs = -1;
    qint64 lastSentUs = -1;
    bool replySinceSent = true;
    void portOpened(const LinePort &, qint64) override {}
    void noted(const LineNote &, qint64) override {}
    void frameSent(const QByteArray &, qint64 nowUs) override
    {
        if (pairSentUs < 0 && !replySinceSent)
            pairSentUs = lastSentUs;
        lastSentUs = nowUs;
        replySinceSent = false;
    }
    void replyTaken(const QByteArray &, const ReplyWait &, qint64 nowUs) override
    {
        if (pairSentUs >= 0 && pairAnsweredUs < 0)
            pairAnsweredUs = nowUs;
        replySinceSent = true;
    }
    void exchangeRefused(qint64) override {}
};

// 22 characters at 9600 baud: the pair's two requests and the first reply, back to back.
constexpr qint64 PairOnTheLineUs = 22 * 10 * 1000000 / 9600;
} // namespace

Q_DECLARE_METATYPE(OverlappedReadMode)
Q_DECLARE_METATYPE(DriveLink::LineOverlap)

class LinkOverlapPty : public QObject
{
    Q_OBJECT
private slots:
    void lineFoundOut_data();
    void lineFoundOut();
};

void LinkOverlapPty::lineFoundOut_data()
{
    QTest::addColumn<bool>("halfDuplex");
    QTest::addColumn<OverlappedReadMode>("mode");
    QTest::addColumn<LineOverlap>("found");
    QTest::addColumn<int>("told");

    QTest::newRow("full-duplex, automatic") << false << OverlappedReadMode::Automatic << LineOverlap::Carried << 0;
    QTest::newRow("half-duplex, automatic") << true << OverlappedReadMode::Automatic << LineOverlap::NotCarried << 0;
    QTest::newRow("full-duplex, always") << false << OverlappedReadMode::Always << LineOverlap::Carried << 0;
    QTest::newRow("half-duplex, always") << true << OverlappedReadMode::Always << LineOverlap::NotCarried << 1;
    // Never tried, never found out.
    QTest::newRow("half-duplex, never") << true << OverlappedReadMode::Never << LineOverlap::Unknown << 0;
}

void LinkOverlapPty::lineFoundOut()
{
    QFETCH(bool, halfDuplex);
    QFETCH(OverlappedReadMode, mode);
    QFETCH(LineOverlap, found);
    QFETCH(int, told);

    QStringList options{QStringLiteral("--paced")};
    if (halfDuplex)
        options << QStringLiteral("--half-duplex");
    PairTap pair;
    PtyWorld world(options);
    world.state.session.OverlappedReads = mode;
    QSignalSpy suspended(&world.link, &DriveLink::overlappedReadsSuspended);
    world.link.setLineTap(&pair);
    QVERIFY(world.startOnline());
    // Online: the identification had every read, whatever the line did to two at once.
    // "Automatic" finds the line out as the drive is identified; the others at the first list read.
    const LineOverlap identified = world.link.lineOverlap();
    if (mode != OverlappedReadMode::Automatic) {
        QCOMPARE(identified, LineOverlap::Unknown);
    } else if (identified != found) {
        // Unless the pair's first reply came in too late to have overlapped the second
        // request (a busy machine delays the simulator): then the pair shows nothing.
        QCOMPARE(identified, LineOverlap::Unknown);
        QVERIFY(pair.pairSentUs >= 0 && pair.pairAnsweredUs >= 0);
        QVERIFY2(pair.pairAnsweredUs - pair.pairSentUs > PairOnTheLineUs - 1000,
                 qPrintable(QStringLiteral("first reply of the pair in after %1 us").arg(pair.pairAnsweredUs - pair.pairSentUs)));
    }
    for (const int n : List)
        QVERIFY(world.sim.setParameter(1, n, n * 131 - 9000));
    QVERIFY(world.link.ReadParameterList(1, List, int(List.size()) - 1));
    QVERIFY(ValuesMatch(world));
    QCOMPARE(world.link.lineOverlap(), found);
    QCOMPARE(int(suspended.count()), told);

    // What was found holds for the reads that follow, with their values right.
    world.state.lastRead.fill(0);
    QVERIFY(world.link.ReadParameterList(1, List, int(List.size()) - 1));
    QVERIFY(ValuesMatch(world));
    QCOMPARE(world.link.lineOverlap(), found);
    QCOMPARE(int(suspended.count()), told);

    // A port opened again may be another line: found out afresh.
    QCOMPARE(world.link.OpenSerialPort(1, world.state.session.PortSettings), 1);
    QCOMPARE(world.link.lineOverlap(), LineOverlap::Unknown);
}

QTEST_GUILESS_MAIN(LinkOverlapPty)
#include "tst_link_overlap_pty.moc"
