// The line log on the simulator's pseudo-terminal and the real serial port: the
// frames of an identification and a list read with their meanings, the faults
// marked, the saved forms, and the capped file that keeps the newest traffic. Each
// session names its port and wall-clock start, times go on across sessions, and a
// network line lost behind the real ser2net shows its cause and the reconnection.
#include "FileLimits.h"
#include "PtyWorld.h"
#include "Ser2NetProcess.h"
#include "SimWorld.h"
#include "app/AppSettings.h"
#include "app/Supervision.h"
#include "linelog/LineLogSetting.h"
#include "linelog/LineLog.h"
#include "params/ParameterCatalogue.h"
#include "params/ValueFormat.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace
{
using D = LineEntry::Direction;

QList<LineMeaning> Meanings(const LineLog &log, D direction)
{
    QList<LineMeaning> list;
    for (const LineEntry &e : log.entries()) {
        if (e.direction == direction)
            list.append(LineLogFormat::Describe(e, log.catalogue()));
    }
    return list;
}

QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The entries of the log whose meaning is of this kind.
QVector<LineEntry> OfKind(const LineLog &log, const QString &kind)
{
    QVector<LineEntry> found;
    for (const LineEntry &e : log.entries()) {
        if (LineLogFormat::Describe(e, log.catalogue()).kind == kind)
            found.append(e);
    }
    return found;
}

bool TimesNeverGoBack(const LineLog &log)
{
    qint64 last = 0;
    for (const LineEntry &e : log.entries()) {
        if (e.timeUs < last)
            return false;
        last = e.timeUs;
    }
    return true;
}

QJsonObject JsonOf(const LineEntry &entry)
{
    return QJsonDocument::fromJson(LineLogFormat::JsonLine(entry, nullptr)).object();
}
} // namespace

Q_DECLARE_METATYPE(Ser2NetProcess::Mode)

class TestLinkLineLog : public QObject
{
    Q_OBJECT
private slots:
    void identificationAndListRead();
    void faultsAreMarked_data();
    void faultsAreMarked();
    void refusedExchangeIsMarked();
    void sessionsGoOnInOneLog();
    void lossAndReconnection_data();
    void lossAndReconnection();
    void quietWaitIsNoFault();
    void cappedFileKeepsTheNewest();
    void failedAppendKeepsTheFile();
    void recordingSettingWritesTheFile();
};

void TestLinkLineLog::identificationAndListRead()
{
    PtyWorld w;
    LineLog &log = LineLog::of(w.link, &w.state.catalogue);
    QCOMPARE(&LineLog::of(w.link), &log); // one log per link
    QVERIFY(w.sim.start());
    QVERIFY(w.sim.setParameter(1, 21, -4321));
    QVERIFY(w.connect(w.sim.devicePath()));
    QCOMPARE(log.entries().first().direction, D::Opened);

    const qsizetype identification = log.entries().size();
    QVERIFY(identification > 2);
    QVERIFY(w.link.ReadParameterList(1, w.state.lists.ParameterFileList, 95));

    // One request and one reply for each of the 96 entries, in order, each reply naming
    // the parameter its request asked for.
    QList<LineMeaning> requests, replies;
    QVector<LineEntry> listEntries = log.entries().mid(identification);
    for (const LineEntry &e : std::as_const(listEntries))
        (e.direction == D::Sent ? requests : replies).append(LineLogFormat::Describe(e, log.catalogue()));
    QCOMPARE(requests.size(), 96);
    QCOMPARE(replies.size(), 96);
    for (int j = 0; j < 96; ++j) {
        const int parameter = w.state.lists.ParameterFileList[j];
        QCOMPARE(requests[j].kind, QStringLiteral("read"));
        QCOMPARE(requests[j].axis, 1);
        QCOMPARE(requests[j].parameter, parameter);
        QCOMPARE(replies[j].kind, QStringLiteral("reply"));
        QCOMPARE(replies[j].parameter, parameter);
        QCOMPARE(replies[j].name, w.state.catalogue.name(parameter).trimmed());
        QVERIFY(!replies[j].fault);
    }
    const qsizetype at21 = w.state.lists.ParameterFileList.indexOf(21);
    QVERIFY(at21 >= 0);
    QVERIFY(!replies[at21].name.isEmpty());
    QCOMPARE(replies[at21].value, FormatParameterValue(w.state.catalogue, -4321, 21).trimmed());

    // Times count from the port's opening and never go back.
    qint64 last = 0;
    for (const LineEntry &e : log.entries()) {
        QVERIFY(e.timeUs >= last);
        last = e.timeUs;
    }

    // Both saved forms carry each frame's bytes and meaning.
    QTemporaryDir dir;
    QString error;
    const QString jsonPath = dir.filePath(QStringLiteral("line.jsonl"));
    const QString textPath = dir.filePath(QStringLiteral("line.txt"));
    QVERIFY2(log.save(jsonPath, LineLogFile::Form::JsonLines, &error), qPrintable(error));
    QVERIFY2(log.save(textPath, LineLogFile::Form::Text, &error), qPrintable(error));
    const QList<QByteArray> json = FileBytes(jsonPath).split('\n');
    QCOMPARE(json.size(), log.entries().size() + 1);
    // Overlapped reads put the next request before a reply: find the reply itself.
    qsizetype replyLine = -1;
    for (qsizetype i = identification; i < log.entries().size() && replyLine < 0; ++i)
        if (log.entries()[i].direction == D::Received && LineLogFormat::Describe(log.entries()[i], log.catalogue()).parameter == 21)
            replyLine = i;
    QVERIFY(replyLine >= 0);
    const QJsonObject o = QJsonDocument::fromJson(json[replyLine]).object();
    QCOMPARE(o.value(QStringLiteral("direction")).toString(), QStringLiteral("received"));
    QCOMPARE(o.value(QStringLiteral("parameter")).toInt(), 21);
    QCOMPARE(o.value(QStringLiteral("name")).toString(), replies[at21].name);
    QCOMPARE(LineLogFormat::ParseHex(o.value(QStringLiteral("hex")).toString(), nullptr), log.entries()[replyLine].bytes);
    QVERIFY(o.value(QStringLiteral("text")).toString().startsWith(QLatin1String("<02>1RE")));
    const QList<QByteArray> text = FileBytes(textPath).split('\n');
    QCOMPARE(text.size(), json.size());
    QVERIFY(text[replyLine].contains("received"));
    QVERIFY(text[replyLine].contains("axis 1 reply P21 " + replies[at21].name.toUtf8()));
    QVERIFY(text[replyLine].contains(LineLogFormat::Hex(log.entries()[replyLine].bytes).toUtf8()));
}

void TestLinkLineLog::faultsAreMarked_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");
    QTest::newRow("lost reply") << QStringLiteral("drop 1") << QStringLiteral("time-out") << QStringLiteral("waited 250 ms");
    QTest::newRow("damaged reply") << QStringLiteral("corrupt 1") << QStringLiteral("bad check") << QString();
}

void TestLinkLineLog::faultsAreMarked()
{
    QFETCH(QString, fault);
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    PtyWorld w;
    LineLog &log = LineLog::of(w.link, &w.state.catalogue);
    QVERIFY(w.startOnline());
    QVERIFY(w.sim.command(fault).startsWith(QLatin1String("OK")));
    QVERIFY(w.link.ReadParameter(1, 60).isError());

    const QList<LineMeaning> replies = Meanings(log, D::Received);
    QVERIFY(!replies.isEmpty());
    QCOMPARE(replies.last().kind, kind);
    QVERIFY(replies.last().fault);
    QCOMPARE(replies.last().cause, cause);
    // The reply before it was a good one.
    QCOMPARE(replies[replies.size() - 2].kind, QStringLiteral("reply"));
}

void TestLinkLineLog::refusedExchangeIsMarked()
{
    PtyWorld w;
    LineLog &log = LineLog::of(w.link, &w.state.catalogue);
    QVERIFY(w.startOnline());
    const qsizetype before = log.entries().size();
    {
        // A read started while another exchange lets window events run.
        const DriveLink::EventsRunScope events(w.link);
        QVERIFY(w.link.ReadParameter(1, 60).isError());
    }
    QCOMPARE(log.entries().size(), before + 1);
    const LineMeaning m = LineLogFormat::Describe(log.entries().last(), log.catalogue());
    QCOMPARE(m.kind, QStringLiteral("refused"));
    QVERIFY(m.fault);
}

void TestLinkLineLog::sessionsGoOnInOneLog()
{
    PtyWorld w;
    LineLog &log = LineLog::of(w.link, &w.state.catalogue);
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    QVERIFY(w.startOnline());
    QVERIFY(w.link.ReadParameter(1, 60).isValue());
    const qint64 firstSessionEnd = log.entries().last().timeUs;
    // The port opened again: a second session in the same log.
    w.link.ClosePort();
    QVERIFY(w.connect(w.sim.devicePath()));
    const QDateTime after = QDateTime::currentDateTime().addMSecs(1);

    const QVector<LineEntry> opened = OfKind(log, QStringLiteral("port opened"));
    QCOMPARE(opened.size(), 2);
    for (const LineEntry &e : opened) {
        const QJsonObject o = JsonOf(e);
        QCOMPARE(o.value(QStringLiteral("port")).toString(), w.sim.devicePath());
        QCOMPARE(o.value(QStringLiteral("mode")).toString(), QStringLiteral("serial"));
        QCOMPARE(o.value(QStringLiteral("settings")).toString(), w.state.session.PortSettings);
        // The wall clock, with its offset from UTC written out.
        const QString started = o.value(QStringLiteral("started")).toString();
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$")).match(started).hasMatch(),
                 qPrintable(started));
        const QDateTime time = QDateTime::fromString(started, Qt::ISODateWithMs);
        QVERIFY2(time >= before && time <= after, qPrintable(started));
        QVERIFY(LineLogFormat::MeaningText(LineLogFormat::Describe(e, log.catalogue())).contains(w.sim.devicePath()));
    }
    // The second session goes on from where the first ended.
    QVERIFY(opened[1].timeUs >= firstSessionEnd);
    QVERIFY(opened[1].timeUs > 0);
    QVERIFY(TimesNeverGoBack(log));
    // Each session tells when the drive answered its identification.
    QCOMPARE(OfKind(log, QStringLiteral("drive online")).size(), 2);
}

void TestLinkLineLog::lossAndReconnection_data()
{
    QTest::addColumn<Ser2NetProcess::Mode>("mode");
    QTest::addColumn<QString>("modeName");
    QTest::newRow("raw") << Ser2NetProcess::Mode::Raw << QStringLiteral("raw");
    QTest::newRow("rfc2217") << Ser2NetProcess::Mode::Rfc2217 << QStringLiteral("rfc2217");
}

void TestLinkLineLog::lossAndReconnection()
{
    QFETCH(Ser2NetProcess::Mode, mode);
    QFETCH(QString, modeName);
    SimProcess sim(QStringList{});
    Ser2NetProcess server;
    QString error;
    QVERIFY(sim.start());
    QVERIFY2(server.start(sim.devicePath(), mode, &error), qPrintable(error));
    NetLink w;
    LineLog &log = LineLog::of(w.link, &w.state.catalogue);
    QVERIFY(w.connect(server.portName()));
    QCOMPARE(JsonOf(log.entries().first()).value(QStringLiteral("mode")).toString(), modeName);
    QCOMPARE(JsonOf(log.entries().first()).value(QStringLiteral("port")).toString(), server.portName());

    // The server goes: the read finds the line lost, with its cause.
    server.kill();
    QVERIFY(w.link.ReadParameter(1, 60).isError());
    const QString cause = w.transport.lineFault();
    QVERIFY(!cause.isEmpty());
    const LineMeaning lost = LineLogFormat::Describe(log.entries().last(), log.catalogue());
    QCOMPARE(lost.kind, QStringLiteral("line lost"));
    QCOMPARE(lost.cause, cause);
    QVERIFY(lost.fault);

    // The supervision opens the port again while the server is away, in vain, and once
    // it is back, the drive answers again.
    Supervision supervision(w.state, w.link);
    supervision.hooks().mainWindowActive = [] { return true; };
    const auto cycle = [&] {
        for (int tick = 0; tick < 4; ++tick)
            supervision.Tick();
    };
    cycle();
    const QVector<LineEntry> reconnects = OfKind(log, QStringLiteral("reconnect"));
    QCOMPARE(reconnects.size(), 1);
    QCOMPARE(JsonOf(reconnects[0]).value(QStringLiteral("cause")).toString(), cause);
    const QVector<LineEntry> failed = OfKind(log, QStringLiteral("open failed"));
    QCOMPARE(failed.size(), 1);
    QVERIFY(JsonOf(failed[0]).value(QStringLiteral("cause")).toString().contains(QStringLiteral("connection refused")));
    QVERIFY(!w.state.session.DriveOnline);
    QVERIFY2(server.restart(&error), qPrintable(error));
    cycle();
    QVERIFY(w.state.session.DriveOnline);
    QCOMPARE(OfKind(log, QStringLiteral("reconnect")).size(), 2);
    QCOMPARE(OfKind(log, QStringLiteral("port opened")).size(), 2);
    QCOMPARE(OfKind(log, QStringLiteral("drive online")).size(), 2);
    QCOMPARE(LineLogFormat::Describe(OfKind(log, QStringLiteral("drive offline")).value(0), log.catalogue()).fault, true);
    QVERIFY(TimesNeverGoBack(log));
}

void TestLinkLineLog::quietWaitIsNoFault()
{
    // Two reads back to back on a half-duplex line collide during the identification:
    // the garbled reply is a fault; the wait for the line to fall quiet is not.
    PtyWorld w({QStringLiteral("--paced"), QStringLiteral("--half-duplex")});
    w.state.session.OverlappedReads = OverlappedReadMode::Automatic;
    LineLog &log = LineLog::of(w.link, &w.state.catalogue);
    QVERIFY(w.startOnline());
    QCOMPARE(w.link.lineOverlap(), DriveLink::LineOverlap::NotCarried);
    QVERIFY(!OfKind(log, QStringLiteral("bad check")).isEmpty());
    const QVector<LineEntry> quiet = OfKind(log, QStringLiteral("quiet wait"));
    QVERIFY(!quiet.isEmpty());
    for (const LineEntry &e : quiet) {
        QVERIFY(!LineLogFormat::Describe(e, log.catalogue()).fault);
        QVERIFY(!JsonOf(e).contains(QStringLiteral("fault")));
    }
    // Every read was answered in the end: nothing timed out.
    QCOMPARE(OfKind(log, QStringLiteral("time-out")).size(), 0);
}

void TestLinkLineLog::cappedFileKeepsTheNewest()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logs/line-log.jsonl"));
    constexpr qint64 Cap = 4000;
    {
        LineLogFile file(path, LineLogFile::Form::JsonLines, Cap);
        QString error;
        QVERIFY2(file.open(&error), qPrintable(error));
        QCOMPARE(file.previousPath(), dir.filePath(QStringLiteral("logs/line-log.1.jsonl")));
        for (int i = 0; i < 400; ++i)
            file.write({i * 1000, D::Sent, QByteArray::number(i).rightJustified(6, '0'), 0}, nullptr);
    }
    const QByteArray current = FileBytes(path);
    const QByteArray previous = FileBytes(dir.filePath(QStringLiteral("logs/line-log.1.jsonl")));
    QVERIFY(current.size() < Cap);
    QVERIFY(previous.size() >= Cap);
    QVERIFY(previous.size() < Cap + 200);
    // The newest entry is in the current file; the oldest ones are gone.
    QVERIFY(current.endsWith(LineLogFormat::JsonLine({399000, D::Sent, "000399", 0}, nullptr) + '\n'));
    QVERIFY(!previous.contains(LineLogFormat::JsonLine({0, D::Sent, "000000", 0}, nullptr)));
    QVERIFY(!current.contains(LineLogFormat::JsonLine({0, D::Sent, "000000", 0}, nullptr)));

    // A capped log goes on where the last run stopped.
    {
        LineLogFile again(path, LineLogFile::Form::JsonLines, Cap);
        QVERIFY(again.open(nullptr));
        again.write({0, D::Opened, {}, 0}, nullptr);
    }
    QVERIFY(FileBytes(path).startsWith(current));
}

void TestLinkLineLog::failedAppendKeepsTheFile()
{
    // A log that already holds a run; the disk fills up in the middle of the next one.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("line.jsonl"));
    QByteArray earlier;
    for (int i = 0; i < 20; ++i)
        earlier += LineLogFormat::JsonLine({i * 1000, D::Sent, "0" + QByteArray::number(i), 0}, nullptr) + '\n';
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(earlier) == earlier.size());
    }
    LineLog log;
    QString told;
    connect(&log, &LineLog::fileFailed, this, [&told](const QString &error) { told += error; });
    auto file = std::make_unique<LineLogFile>(path, LineLogFile::Form::JsonLines);
    QVERIFY(file->open(nullptr));
    log.setFile(std::move(file));
    const QByteArray frame = "A frame that fills the disk";
    const QByteArray line = LineLogFormat::JsonLine({0, D::Sent, frame, 0}, nullptr) + '\n';
    {
        // Room for two and a half more lines.
        const FileSizeLimit limit(earlier.size() + 2 * line.size() + line.size() / 2);
        QVERIFY(limit.active());
        for (int i = 0; i < 5; ++i)
            log.frameSent(frame, 0);
    }
    QCOMPARE(log.entries().size(), 5); // the log in memory goes on
    QVERIFY2(told.contains(path), qPrintable(told));
    // The earlier run is kept, and the file ends with the last whole line.
    QCOMPARE(FileBytes(path), earlier + line + line);
}

void TestLinkLineLog::recordingSettingWritesTheFile()
{
    QStandardPaths::setTestModeEnabled(true);
    QFile::remove(RecordedLineLogPath());
    SimWorld w;
    w.link.ConnectDrive();
    QVERIFY(FollowLineLogSetting(w.state, w.link));
    QVERIFY(!LineLog::of(w.link).file()); // off by default

    // On, kept in the settings file and followed from there.
    w.state.settings.RecordLineLog = true;
    QVERIFY(SaveSettings(w.state, w.person));
    w.state.settings.RecordLineLog = false;
    LoadSettings(w.state);
    QVERIFY(w.state.settings.RecordLineLog);
    QString error;
    QVERIFY2(FollowLineLogSetting(w.state, w.link, &error), qPrintable(error));
    QVERIFY(w.link.ReadParameter(1, 60).isValue());
    const QList<QByteArray> lines = FileBytes(RecordedLineLogPath()).split('\n');
    QCOMPARE(lines.size(), 3); // request, reply, the empty rest
    QCOMPARE(QJsonDocument::fromJson(lines[1]).object().value(QStringLiteral("parameter")).toInt(), 60);

    // Off again: nothing more is written.
    w.state.settings.RecordLineLog = false;
    QVERIFY(FollowLineLogSetting(w.state, w.link));
    QVERIFY(w.link.ReadParameter(1, 60).isValue());
    QCOMPARE(FileBytes(RecordedLineLogPath()).split('\n').size(), 3);
    QFile::remove(RecordedLineLogPath());
}

QTEST_GUILESS_MAIN(TestLinkLineLog)
#include "tst_link_line_log.moc"
