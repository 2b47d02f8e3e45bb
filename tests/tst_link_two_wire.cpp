// Two-wire RS-485 lines as they really are: a drive that waits before it answers (its
// turnaround), and adapters that return every byte sent (their echo). In-process on the
// simulated line (virtual clock), and end to end with the real vantorctl on the
// simulator paced at 9600 baud behind a pseudo-terminal.
#include "CtlProcess.h"
#include "FileBytes.h"
#include "SimProcess.h"
#include "SimWorld.h"
#include "core/Profile.h"
#include "link/LineTap.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace
{
// Keeps what the link tells of the line: the frames sent and the echoes taken out.
struct EchoTap : LineTap
{
    QList<QByteArray> sent;
    QList<QByteArray> echoes;
    void portOpened(const LinePort &, qint64) override {}
    void frameSent(const QByteArray &frame, qint64) override { sent.append(frame); }
    void replyTaken(const QByteArray &, const ReplyWait &, qint64) override {}
    void exchangeRefused(qint64) override {}
    void noted(const LineNote &note, qint64) override
    {
        if (note.kind == QLatin1String(EchoNoteKind))
            echoes.append(note.bytes);
    }
};

// The kinds of the entries of a line log in JSON lines.
QStringList LogKinds(const QString &path)
{
    QStringList kinds;
    for (const QByteArray &line : ReadBytes(path).split('\n'))
        if (!line.isEmpty())
            kinds << QJsonDocument::fromJson(line).object().value(QStringLiteral("kind")).toString();
    return kinds;
}
} // namespace

Q_DECLARE_METATYPE(LineEchoMode)

class LinkTwoWire : public QObject
{
    Q_OBJECT
private slots:
    void echoTakenOutAheadOfTheReply_data();
    void echoTakenOutAheadOfTheReply();
    void vantorctlOnTwoWireLines_data();
    void vantorctlOnTwoWireLines();
};

void LinkTwoWire::echoTakenOutAheadOfTheReply_data()
{
    QTest::addColumn<bool>("echoing");
    QTest::addColumn<bool>("paced"); // paced: a half-duplex line at 9600 baud
    QTest::addColumn<LineEchoMode>("mode");
    QTest::addColumn<bool>("online");
    for (const bool paced : {false, true}) {
        const char *line = paced ? "two-wire line" : "unpaced";
        QTest::addRow("%s, echo, automatic", line) << true << paced << LineEchoMode::Automatic << true;
        QTest::addRow("%s, echo, on", line) << true << paced << LineEchoMode::On << true;
        // Expecting none, the echo is taken for the reply.
        QTest::addRow("%s, echo, off", line) << true << paced << LineEchoMode::Off << false;
        QTest::addRow("%s, no echo, automatic", line) << false << paced << LineEchoMode::Automatic << true;
    }
}

void LinkTwoWire::echoTakenOutAheadOfTheReply()
{
    QFETCH(bool, echoing);
    QFETCH(bool, paced);
    QFETCH(LineEchoMode, mode);
    QFETCH(bool, online);
    SimWorld world;
    world.line.setEcho(echoing);
    world.line.setPaced(paced);
    world.line.setHalfDuplex(paced);
    world.state.session.LineEcho = mode;
    EchoTap tap;
    world.link.setLineTap(&tap);
    world.link.ConnectDrive();
    QCOMPARE(world.state.session.DriveOnline, online);
    if (!online)
        return;
    // Every frame sent came back whole and was told, none else.
    QCOMPARE(tap.echoes, echoing ? tap.sent : QList<QByteArray>());

    world.set(21, -1234);
    world.set(60, 4321);
    QVERIFY(world.link.ReadParameterList(1, world.state.lists.ParameterFileList, 95));
    QCOMPARE(world.state.lastRead[21], qint16(-1234));
    QCOMPARE(world.state.lastRead[60], qint16(4321));
    QVERIFY(world.link.WriteParameter(1, 777, 60));
    QCOMPARE(world.drive().parameter(60), qint16(777));
    QCOMPARE(tap.echoes, echoing ? tap.sent : QList<QByteArray>());
    // A line that returns what it sends is a two-wire line: one request at a time.
    if (echoing)
        QCOMPARE(world.link.lineOverlap(), DriveLink::LineOverlap::NotCarried);
}

void LinkTwoWire::vantorctlOnTwoWireLines_data()
{
    QTest::addColumn<QStringList>("line");   // the simulator's options
    QTest::addColumn<QStringList>("options"); // vantorctl's
    QTest::addColumn<QString>("echoSetting"); // ECHO in the settings file; empty: none
    QTest::addColumn<int>("code");
    const QStringList twoWire = {QStringLiteral("--paced"), QStringLiteral("--half-duplex")};
    const QStringList turnaround = {QStringLiteral("--turnaround"), QStringLiteral("8-15")};
    const QStringList echo = {QStringLiteral("--echo")};
    QTest::newRow("turnaround 8-15 ms") << twoWire + turnaround << QStringList() << QString() << 0;
    QTest::newRow("echo") << twoWire + echo << QStringList() << QString() << 0;
    QTest::newRow("echo and turnaround") << twoWire + echo + turnaround << QStringList() << QString() << 0;
    QTest::newRow("echo, --echo on") << twoWire + echo << QStringList{QStringLiteral("--echo"), QStringLiteral("on")} << QString() << 0;
    QTest::newRow("echo, ECHO=ON in the settings") << twoWire + echo << QStringList() << QStringLiteral("ON") << 0;
    // Told there is none, the echo passes for a reply and no drive is found.
    QTest::newRow("echo, --echo off") << twoWire + echo << QStringList{QStringLiteral("--echo"), QStringLiteral("off")} << QString() << 3;
    QTest::newRow("echo, ECHO=OFF in the settings") << twoWire + echo << QStringList() << QStringLiteral("OFF") << 3;
}

void LinkTwoWire::vantorctlOnTwoWireLines()
{
    QFETCH(QStringList, line);
    QFETCH(QStringList, options);
    QFETCH(QString, echoSetting);
    QFETCH(int, code);
    QTemporaryDir folder;
    const QString settings = folder.filePath(QStringLiteral("Kestrix.wui"));
    const QStringList save = {QStringLiteral("save"), QStringLiteral("--date"), QStringLiteral("2024-05-06"),
                              QStringLiteral("--notes"), QStringLiteral("line")};

    // What the same drive gives on a plain line.
    SimProcess plain;
    QVERIFY(plain.start());
    QVERIFY(plain.setParameter(1, 21, -1234));
    // The same name (the file holds it), in a folder of its own.
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("plain")));
    const QString expected = folder.filePath(QStringLiteral("plain/LINE.VRX"));
    QCOMPARE(RunCtl(settings, QStringList{QStringLiteral("--port"), plain.devicePath()} + save + QStringList{expected}, 60000).code, 0);

    SimProcess sim(line);
    QVERIFY(sim.start());
    QVERIFY(sim.setParameter(1, 21, -1234));
    if (!echoSetting.isEmpty())
        QVERIFY(Profile::WriteText(settings, QStringLiteral("SERIAL LINK"), QStringLiteral("ECHO"), echoSetting));
    const QString file = folder.filePath(QStringLiteral("LINE.VRX"));
    const QString log = folder.filePath(QStringLiteral("line.jsonl"));
    const CtlResult result = RunCtl(settings,
                                    QStringList{QStringLiteral("--port"), sim.devicePath(), QStringLiteral("--log"), log}
                                        + options + save + QStringList{file},
                                    120000);
    QVERIFY2(result.code == code, qPrintable(QStringLiteral("exit %1: %2").arg(result.code).arg(result.err)));
    if (code != 0)
        return;
    QCOMPARE(ReadBytes(file), ReadBytes(expected));
    // The log shows the echo where the line returned one, and only there.
    QCOMPARE(LogKinds(log).contains(QStringLiteral("echo")), line.contains(QStringLiteral("--echo")));
}

QTEST_GUILESS_MAIN(LinkTwoWire)
#include "tst_link_two_wire.moc"
