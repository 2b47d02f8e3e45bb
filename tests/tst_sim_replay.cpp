// A field session played back at the desk: vantorctl --log records a save and a
// scope shot against one drive; the simulator, started as another drive with
// --replay, answers from the log, and the same commands give the same files.
// Logs that are none, or cut off, are refused with a message.
#include "CtlProcess.h"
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
        const QString saveLog = field.path(QStringLiteral("save.jsonl"));
        const QString scopeLog = field.path(QStringLiteral("scope.jsonl"));
        QCOMPARE(field.run(QStringList{QStringLiteral("--log"), saveLog} + SaveCommand(field.path(QStringLiteral("DRIVE.VRX")))).code, int(Success));
        QCOMPARE(field.run(QStringList{QStringLiteral("--log"), scopeLog} + ScopeCommand(field.path(QStringLiteral("shot.csv")))).code, int(Success));
        fieldFile = FileBytes(field.path(QStringLiteral("DRIVE.VRX")));
        fieldCsv = FileBytes(field.path(QStringLiteral("shot.csv")));
        QVERIFY(fieldFile.contains("Param.21=-4321"));
        // The record shows the motor turning; the desk's drive stands still.
        const QList<QByteArray> rows = fieldCsv.split('\n');
        QCOMPARE(rows.size(), 82);
        QVERIFY2(qAbs(rows[80].split(',').value(1).toDouble()) > 100, rows[80].constData());

        // vantorctl --log: every frame with its meaning, the reply of 21 named.
        bool named21 = false;
        for (const QByteArray &line : FileBytes(saveLog).split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.value(QStringLiteral("direction")) == QStringLiteral("received") && o.value(QStringLiteral("parameter")).toInt(-1) == 21)
                named21 = !o.value(QStringLiteral("name")).toString().isEmpty() && o.value(QStringLiteral("kind")) == QStringLiteral("reply");
        }
        QVERIFY(named21);
        // Both sessions in one log, as support receives it.
        session = m_logs.filePath(QStringLiteral("field.jsonl"));
        QVERIFY(WriteFile(session, FileBytes(saveLog) + FileBytes(scopeLog)));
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

QTEST_GUILESS_MAIN(TestSimReplay)
#include "tst_sim_replay.moc"
