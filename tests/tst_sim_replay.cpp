// A field session played back at the desk: vantorctl --log records a save and a
// scope shot against one drive, one after the other into the same log; the
// simulator, started as another drive with --replay, answers from the log, and the
// same commands give the same files. Logs that are none, cut off or too large are
// refused with a message; a log that cannot be added to is told and kept.
#include "CtlProcess.h"
#include "FileLimits.h"
#include "PtyWorld.h"
#include "linelog/LineLog.h"
#include "SimProcess.h"
#include "core/Profile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace
{
enum Exit { Success = 0 };

QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// vantorctl in a folder of its own, its settings file pointing at a simulator.
struct Desk
{
    SimProcess sim;
    QTemporaryDir folder;
    QString settings;

    explicit Desk(const QStringList &simArguments) : sim(simArguments)
    {
        settings = folder.filePath(QStringLiteral("Kestrix.wui"));
    }
    bool start()
    {
        return sim.start() && Profile::WriteText(settings, QStringLiteral("SERIAL LINK"), QStringLiteral("DEVICE"), sim.devicePath());
    }
    QString path(const QString &name) const { return folder.filePath(name); }
    CtlResult run(const QStringList &arguments) const { return RunCtl(settings, arguments, 60000); }
};

QStringList SaveCommand(const QString &file)
{
    return {QStringLiteral("save"), file, QStringLiteral("--date"), QStringLiteral("2024-03-05")};
}

QStringList ScopeCommand(const QString &csv)
{
    return {QStringLiteral("scope"), QStringLiteral("--ch1"), QStringLiteral("68"), QStringLiteral("--ch2"), QStringLiteral("67"),
            QStringLiteral("--time"), QStringLiteral("2"), QStringLiteral("--csv"), csv};
}

// The simulator's exit status and message for a replay log, without a terminal.
std::pair<int, QString> StartWithLog(const QString &log)
{
    QProcess p;
    p.start(QStringLiteral(VANTOR_SIM_EXECUTABLE), {QStringLiteral("--replay"), log, QStringLiteral("--quit-on-eof")});
    p.closeWriteChannel();
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit)
        return {-1, QString()};
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
}
} // namespace

class TestSimReplay : public QObject
{
    Q_OBJECT
private slots:
    void replayGivesTheSameFiles();
    void requestNeverSeen_data();
    void requestNeverSeen();
    void badLogs_data();
    void badLogs();
    void oversizeLogRefused();
    void failedLogAppendIsTold();
    void logNamesParametersAsTheWindowProgram();
    void retriesAreLogged();

private:
    QTemporaryDir m_logs;
};

void TestSimReplay::replayGivesTheSameFiles()
{
    QString session;
    QByteArray fieldFile, fieldCsv;
    {
        // The field: a Hiperface drive with its own settings, the motor running.
        Desk field({QStringLiteral("--feedback"), QStringLiteral("2")});
        QVERIFY(field.start());
        QVERIFY(field.sim.setParameter(1, 21, -4321));
        QVERIFY(field.sim.setParameter(1, 60, 1234));
        QVERIFY(field.sim.command(QStringLiteral("set 1 27 0")).startsWith(QLatin1String("OK")));
        QCOMPARE(field.run({QStringLiteral("write"), QStringLiteral("50=2000")}).code, int(Success));
        QTest::qWait(500);
        // Both commands into one log, as support receives it: the second adds to the first.
        session = m_logs.filePath(QStringLiteral("field.jsonl"));
        QCOMPARE(field.run(QStringList{QStringLiteral("--log"), session} + SaveCommand(field.path(QStringLiteral("DRIVE.VRX")))).code, int(Success));
        const QByteArray saveLog = FileBytes(session);
        QCOMPARE(field.run(QStringList{QStringLiteral("--log"), session} + ScopeCommand(field.path(QStringLiteral("shot.csv")))).code, int(Success));
        QVERIFY(FileBytes(session).startsWith(saveLog));
        QVERIFY(FileBytes(session).size() > saveLog.size());
        fieldFile = FileBytes(field.path(QStringLiteral("DRIVE.VRX")));
        fieldCsv = FileBytes(field.path(QStringLiteral("shot.csv")));
        QVERIFY(fieldFile.contains("Param.21=-4321"));
        // The record shows the motor turning; the desk's drive stands still.
        const QList<QByteArray> rows = fieldCsv.split('\n');
        QCOMPARE(rows.size(), 82);
        QVERIFY2(qAbs(rows[80].split(',').value(1).toDouble()) > 100, rows[80].constData());

        // vantorctl --log: every frame with its meaning, the reply of 21 named.
        bool named21 = false;
        QStringList ports;
        for (const QByteArray &line : saveLog.split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.value(QStringLiteral("direction")) == QStringLiteral("received") && o.value(QStringLiteral("parameter")).toInt(-1) == 21)
                named21 = !o.value(QStringLiteral("name")).toString().isEmpty() && o.value(QStringLiteral("kind")) == QStringLiteral("reply");
        }
        for (const QByteArray &line : FileBytes(session).split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.value(QStringLiteral("kind")) == QStringLiteral("port opened"))
                ports << o.value(QStringLiteral("port")).toString();
        }
        QVERIFY(named21);
        // Each session names its port.
        QCOMPARE(ports, QStringList(2, field.sim.devicePath()));
        // A row of a kind this replay does not know, between the sessions.
        QVERIFY(WriteFile(session, saveLog + R"({"ms":1,"direction":"event","kind":"a kind to come","hex":"02 31 52 30 03 52"})" "\n"
                                       + FileBytes(session).mid(saveLog.size())));
    }

    // At the desk: a drive of another kind, at rest, plays the field back.
    Desk desk({QStringLiteral("--replay"), session});
    QVERIFY(desk.start());
    QCOMPARE(desk.run(SaveCommand(desk.path(QStringLiteral("DRIVE.VRX")))).code, int(Success));
    QCOMPARE(desk.run(ScopeCommand(desk.path(QStringLiteral("shot.csv")))).code, int(Success));
    QCOMPARE(FileBytes(desk.path(QStringLiteral("DRIVE.VRX"))), fieldFile);
    QCOMPARE(FileBytes(desk.path(QStringLiteral("shot.csv"))), fieldCsv);
}

void TestSimReplay::requestNeverSeen_data()
{
    QTest::addColumn<bool>("strict");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("the model answers") << false << int(Success);
    QTest::newRow("strict: silence") << true << 3; // the drive taken as offline
}

void TestSimReplay::requestNeverSeen()
{
    QFETCH(bool, strict);
    QFETCH(int, exitCode);
    // A log of an identification only.
    QString log = m_logs.filePath(QStringLiteral("identify.jsonl"));
    if (!QFile::exists(log)) {
        Desk field({});
        QVERIFY(field.start());
        QCOMPARE(field.run({QStringLiteral("--log"), log, QStringLiteral("identify")}).code, int(Success));
    }
    QStringList arguments{QStringLiteral("--replay"), log};
    if (strict)
        arguments << QStringLiteral("--strict");
    Desk desk(arguments);
    QVERIFY(desk.start());
    // The identification is in the log; the write of 60 is not.
    const CtlResult r = desk.run({QStringLiteral("--retries=0"), QStringLiteral("write"), QStringLiteral("60=5")});
    QVERIFY2(r.code == exitCode, qPrintable(r.err));
    QCOMPARE(desk.sim.parameter(1, 60) == std::optional<int>(5), !strict);
}

void TestSimReplay::badLogs_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    const QByteArray request = R"({"ms":1.5,"direction":"sent","kind":"read","hex":"02 31 52 30 03 52","axis":1})";
    QTest::newRow("not a log") << QByteArray("[SERIAL LINK]\nDEVICE=/dev/ttyS0\n") << QStringLiteral("not a line log");
    QTest::newRow("text form") << QByteArray("       1.500 ms  sent      axis 1 read P0\n") << QStringLiteral("JSON lines");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("no frames");
    QTest::newRow("cut in a frame") << request + "\n" + request.left(40) << QStringLiteral("ends in the middle of a frame");
    QTest::newRow("frame cut short") << QByteArray(R"({"ms":1.5,"direction":"sent","hex":"02 31 52"})") + "\n"
                                     << QStringLiteral("line 1: the frame sent is cut off");
    QTest::newRow("bytes not hex") << QByteArray(R"({"ms":1.5,"direction":"sent","hex":"02 3X"})") + "\n"
                                   << QStringLiteral("line 1: the bytes are not hexadecimal");
    QTest::newRow("endless line") << request + "\n{\"hex\":\"" + QByteArray(100000, '0') + "\"}\n"
                                  << QStringLiteral("line 2 is longer than any line log entry");
}

void TestSimReplay::badLogs()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString path = m_logs.filePath(QStringLiteral("bad.jsonl"));
    QVERIFY(WriteFile(path, content));
    const auto [code, err] = StartWithLog(path);
    QCOMPARE(code, 1);
    QVERIFY2(err.contains(path) && err.contains(message), qPrintable(err));
}

void TestSimReplay::oversizeLogRefused()
{
    // Rotated logs reach 40 MB a file; one far larger is refused before it is read.
    const QString path = m_logs.filePath(QStringLiteral("huge.jsonl"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray request = R"({"ms":1.5,"direction":"sent","kind":"read","hex":"02 31 52 30 03 52","axis":1})" "\n";
        QVERIFY(f.write(request) == request.size());
        QVERIFY(f.resize(300LL * 1024 * 1024)); // sparse: no disk is filled
    }
    const auto [code, err] = StartWithLog(path);
    QFile::remove(path);
    QCOMPARE(code, 1);
    QVERIFY2(err.contains(path) && err.contains(QStringLiteral("more than the 256 MB a replay reads")), qPrintable(err));
}

void TestSimReplay::failedLogAppendIsTold()
{
    Desk field({});
    QVERIFY(field.start());
    const QString log = field.path(QStringLiteral("line.jsonl"));
    QCOMPARE(field.run({QStringLiteral("--log"), log, QStringLiteral("identify")}).code, int(Success));
    const QByteArray earlier = FileBytes(log);
    QVERIFY(earlier.size() > 1000);
    CtlResult r;
    {
        // The disk fills up half-way through the second run's log.
        const FileSizeLimit limit(earlier.size() * 3 / 2);
        QVERIFY(limit.active());
        r = field.run({QStringLiteral("--log"), log, QStringLiteral("identify")});
    }
    QCOMPARE(r.code, 4);
    QVERIFY2(r.err.contains(QStringLiteral("Line log cannot be written")) && r.err.contains(log), qPrintable(r.err));
    // The first run's log is whole, and the second's ends with its last whole line.
    const QByteArray bytes = FileBytes(log);
    QVERIFY(bytes.startsWith(earlier));
    QVERIFY(bytes.size() > earlier.size());
    QVERIFY(bytes.endsWith('\n'));
    for (const QByteArray &line : bytes.trimmed().split('\n'))
        QVERIFY2(QJsonDocument::fromJson(line).isObject(), line.constData());
}

void TestSimReplay::logNamesParametersAsTheWindowProgram()
{
    // The window program's log of an identification, its drive known from the one before.
    PtyWorld window;
    LineLog &windowLog = LineLog::of(window.link, &window.state.catalogue);
    QVERIFY(window.startOnline());
    const qsizetype from = windowLog.entries().size();
    window.link.ConnectDrive();
    QStringList expected;
    for (qsizetype i = from; i < windowLog.entries().size(); ++i) {
        const LineMeaning m = LineLogFormat::Describe(windowLog.entries()[i], windowLog.catalogue());
        if (windowLog.entries()[i].direction == LineEntry::Direction::Received)
            expected << QStringLiteral("P%1 %2 = %3").arg(m.parameter).arg(m.name, m.value);
    }
    QCOMPARE(expected.size(), 9);

    // vantorctl's log of the same drive's identification: every reply named alike.
    Desk field({});
    QVERIFY(field.start());
    const QString log = field.path(QStringLiteral("line.jsonl"));
    QCOMPARE(field.run({QStringLiteral("--log"), log, QStringLiteral("identify")}).code, int(Success));
    QStringList named;
    for (const QByteArray &line : FileBytes(log).split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.value(QStringLiteral("direction")) == QStringLiteral("received"))
            named << QStringLiteral("P%1 %2 = %3")
                         .arg(o.value(QStringLiteral("parameter")).toInt())
                         .arg(o.value(QStringLiteral("name")).toString(), o.value(QStringLiteral("value")).toString());
    }
    QCOMPARE(named, expected);
}

void TestSimReplay::retriesAreLogged()
{
    // The first identification loses a reply: vantorctl identifies the drive again.
    Desk field({QStringLiteral("--fault"), QStringLiteral("drop=1")});
    QVERIFY(field.start());
    const QString log = field.path(QStringLiteral("line.jsonl"));
    QCOMPARE(field.run({QStringLiteral("--log"), log, QStringLiteral("identify")}).code, int(Success));
    QStringList kinds;
    QJsonObject retry;
    for (const QByteArray &line : FileBytes(log).split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.value(QStringLiteral("direction")) == QStringLiteral("event"))
            kinds << o.value(QStringLiteral("kind")).toString();
        if (o.value(QStringLiteral("kind")) == QStringLiteral("retry"))
            retry = o;
    }
    QCOMPARE(kinds, QStringList({QStringLiteral("port opened"), QStringLiteral("drive offline"), QStringLiteral("retry"),
                                 QStringLiteral("drive online")}));
    QCOMPARE(retry.value(QStringLiteral("note")).toString(), QStringLiteral("the identification again (try 2 of 3)"));
    QCOMPARE(retry.value(QStringLiteral("cause")).toString(), QStringLiteral("the drive is offline"));
}

QTEST_GUILESS_MAIN(TestSimReplay)
#include "tst_sim_replay.moc"
