// The simulated half-duplex line (RS-485 two-wire): a request sent while the drive
// answers collides with the answer; one sent after it does not.
#include "HandFrame.h"
#include "model/SimLine.h"

#include <QTest>

namespace
{
// The exclusive-or of a whole reply is 0 when its check character is right.
bool CheckPasses(const QByteArray &reply)
{
    quint8 sum = 0;
    for (char c : reply)
        sum ^= quint8(c);
    return !reply.isEmpty() && sum == 0;
}
}

class SimHalfDuplex : public QObject
{
    Q_OBJECT
private slots:
    void secondRequest_data();
    void secondRequest();
    void echoAheadOfTheReply_data();
    void echoAheadOfTheReply();
};

void SimHalfDuplex::secondRequest_data()
{
    QTest::addColumn<bool>("halfDuplex");
    QTest::addColumn<qint64>("offsetUs"); // start of the second request after the first
    QTest::addColumn<bool>("collides");
    QTest::addColumn<qint64>("turnaroundUs"); // the drive's wait before it answers

    const qint64 request = SimLine::bytesTimeUs(6);
    const qint64 reply = SimLine::bytesTimeUs(10);
    for (const bool half : {true, false}) {
        const char *line = half ? "half-duplex" : "full-duplex";
        QTest::addRow("%s, back to back", line) << half << qint64(0) << half << qint64(0);
        QTest::addRow("%s, as the reply starts", line) << half << request << half << qint64(0);
        QTest::addRow("%s, during the reply's last byte", line) << half << request + reply - 500 << half << qint64(0);
        QTest::addRow("%s, when the reply has ended", line) << half << request + reply << false << qint64(0);
        // A drive that waits longer than a request takes answers after both are in.
        QTest::addRow("%s, back to back, turnaround 8 ms", line) << half << qint64(0) << false << qint64(8000);
        QTest::addRow("%s, back to back, turnaround 5 ms", line) << half << qint64(0) << half << qint64(5000);
    }
}

void SimHalfDuplex::secondRequest()
{
    QFETCH(bool, halfDuplex);
    QFETCH(qint64, offsetUs);
    QFETCH(bool, collides);
    QFETCH(qint64, turnaroundUs);

    SimLine line;
    line.setPaced(true);
    line.setHalfDuplex(halfDuplex);
    line.setTurnaround(turnaroundUs, turnaroundUs);
    line.axis(1)->setParameter(21, 1234);
    line.axis(1)->setParameter(22, 5678);
    const qint64 t0 = 100'000;
    line.receive(HandReadFrame(1, 21), t0);
    line.receive(HandReadFrame(1, 22), t0 + offsetUs);
    const QByteArray out = line.takeOutput(t0 + 1'000'000);

    QCOMPARE(line.collisions() > 0, collides);
    if (!collides) {
        // Both answered, each with its check right.
        QCOMPARE(out.size(), 20);
        QVERIFY(CheckPasses(out.left(10)));
        QVERIFY(CheckPasses(out.mid(10)));
        QCOMPARE(out.mid(4, 4), QByteArray("04D2"));
        QCOMPARE(out.mid(14, 4), QByteArray("162E"));
        return;
    }
    // The reply on the line fails its check; the garbled request gets no answer.
    QCOMPARE(out.size(), 10);
    QVERIFY(!CheckPasses(out));

    // The line is sound again for the next request alone.
    const qint64 t1 = t0 + 2'000'000;
    line.receive(HandReadFrame(1, 22), t1);
    const QByteArray again = line.takeOutput(t1 + 1'000'000);
    QCOMPARE(again.size(), 10);
    QVERIFY(CheckPasses(again));
}

void SimHalfDuplex::echoAheadOfTheReply_data()
{
    QTest::addColumn<bool>("paced");
    QTest::addColumn<QString>("turnaround");
    QTest::newRow("unpaced") << false << QString();
    QTest::newRow("paced") << true << QString();
    QTest::newRow("paced, turnaround 8-15 ms") << true << QStringLiteral("8-15");
}

void SimHalfDuplex::echoAheadOfTheReply()
{
    QFETCH(bool, paced);
    QFETCH(QString, turnaround);
    SimLine line;
    line.setPaced(paced);
    line.setHalfDuplex(paced);
    line.setEcho(true);
    if (!turnaround.isEmpty()) {
        const auto range = SimLine::parseTurnaround(turnaround);
        QVERIFY(range);
        line.setTurnaround(range->first, range->second);
    }
    line.axis(1)->setParameter(21, 1234);
    const QByteArray request = HandReadFrame(1, 21);
    const qint64 t0 = 100'000;
    line.receive(request, t0);
    // The request comes back whole, then the reply.
    const QByteArray out = line.takeOutput(t0 + 1'000'000);
    QCOMPARE(out.left(6), request);
    const QByteArray reply = out.mid(6);
    QCOMPARE(reply.size(), 10);
    QVERIFY(CheckPasses(reply));
    QCOMPARE(reply.mid(4, 4), QByteArray("04D2"));
    QCOMPARE(line.collisions(), 0);
}

QTEST_GUILESS_MAIN(SimHalfDuplex)
#include "tst_sim_half_duplex.moc"
