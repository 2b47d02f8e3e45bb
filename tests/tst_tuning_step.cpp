// Step tries end to end: vantorctl on the simulator's pseudo-terminal records steps
// of the simulated speed loop through the drive's recorder, measures them, sweeps a
// gain and always puts the original gain and a stopped command back.
#include "CtlProcess.h"
#include "PtyWorld.h"
#include "core/Profile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace
{
enum Exit { Success = 0, OperationFailed = 1, BadUsage = 2, DriveOffline = 3 };

using Result = CtlResult;

// The simulator in digital command mode, and vantorctl pointed at it.
struct StepWorld
{
    explicit StepWorld(const QStringList &simArguments = {}) : sim(simArguments) {}
    SimProcess sim;
    QTemporaryDir folder;
    QString settings = folder.filePath(QStringLiteral("Kestrix.wui"));

    bool start(bool digital = true)
    {
        return sim.start()
               && Profile::WriteText(settings, QStringLiteral("SERIAL LINK"), QStringLiteral("DEVICE"), sim.devicePath())
               && (!digital || sim.setParameter(1, 27, 0));
    }
    QStringList arguments(const QStringList &arguments) const { return CtlArguments(settings, arguments); }
    static Result finish(QProcess &p) { return FinishCtl(p, 90000); }
    Result run(const QStringList &args) const { return RunCtl(settings, args, 90000); }
    // The writes that reached the drive over the line, "P:V" each.
    QStringList writes()
    {
        const QStringList words = sim.command(QStringLiteral("writes 1")).split(u' ', Qt::SkipEmptyParts);
        return words.mid(3);
    }
};

// A step of the speed loop well inside the current limit, on a short time base.
const QStringList SpeedStep = {QStringLiteral("step"), QStringLiteral("--loop"), QStringLiteral("speed"),
                               QStringLiteral("--from"), QStringLiteral("10"), QStringLiteral("--to"),
                               QStringLiteral("50"), QStringLiteral("--timebase"), QStringLiteral("3")};

// The simulated drive's speed command scale above 6000 RPM of 23, RPM a word of 50.
constexpr double FastCommandScale = 0.4625;

// Starts vantorctl and waits until the simulated drive's 50 holds a step level above
// `word`; false when it never does.
bool StartUntilCommandAbove(StepWorld &w, QProcess &p, const QStringList &arguments, int word)
{
    p.start(QStringLiteral(VANTOR_CTL_EXECUTABLE), w.arguments(arguments));
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000 && p.state() != QProcess::NotRunning) {
        if (w.sim.parameter(1, 50).value_or(0) > word)
            return true;
        QTest::qWait(5);
    }
    return false;
}

// The last value the simulated drive's 50 was written with ("HISTORY 1 T:V ...").
QString LastCommandWritten(StepWorld &w)
{
    return w.sim.command(QStringLiteral("history 1")).split(u' ', Qt::SkipEmptyParts).last().section(u':', 1);
}

double Figure(const QJsonObject &t, const char *name)
{
    return t.value(QStringLiteral("figures")).toObject().value(QString::fromLatin1(name)).toObject().value(QStringLiteral("value")).toDouble(qQNaN());
}
} // namespace

class TuningStep : public QObject
{
    Q_OBJECT
private slots:
    void stepIsRecordedMeasuredAndStopped();
    void gainChangesTheResponse_data();
    void gainChangesTheResponse();
    void sweepPutsTheGainBackWhenTheLineFails_data();
    void sweepPutsTheGainBackWhenTheLineFails();
    void levelsBeyondTheLimitsWriteNothing_data();
    void levelsBeyondTheLimitsWriteNothing();
    void analogModeIsRefusedUnlessYes();
    void commandWordStaysWithinTheMaximumSpeed();
    void signalEndsTheStepWithEverythingBack_data();
    void signalEndsTheStepWithEverythingBack();
    void recordWaitEndsWhenTheDriveFallsSilent();
};

void TuningStep::stepIsRecordedMeasuredAndStopped()
{
    StepWorld w;
    QVERIFY(w.start());
    const Result r = w.run(QStringList{QStringLiteral("--json")} + SpeedStep);
    QVERIFY2(r.code == Success, qPrintable(r.err));
    const QJsonObject t = r.json();
    const QJsonArray samples = t.value(QStringLiteral("samples")).toArray();
    QCOMPARE(samples.size(), 80);
    QCOMPARE(samples[1].toObject().value(QStringLiteral("timeMs")).toDouble(), t.value(QStringLiteral("msPerSample")).toDouble());
    // The record holds the step: the command before it at the first level, at the end the second.
    QVERIFY(samples.first().toObject().value(QStringLiteral("command")).toDouble() < 30);
    QVERIFY(samples.last().toObject().value(QStringLiteral("command")).toDouble() > 30);
    const QJsonObject gains = t.value(QStringLiteral("gains")).toObject();
    for (int gain : {20, 21, 22})
        QCOMPARE(gains.value(QString::number(gain)).toInt(), *w.sim.parameter(1, gain));
    QVERIFY(Figure(t, "riseTimeMs") > 0);
    QVERIFY(Figure(t, "settlingTimeMs") >= Figure(t, "riseTimeMs"));
    // The command went to the first level and then to 0, and the drive holds 0.
    const QStringList commands = w.writes().filter(QStringLiteral("50:"));
    QVERIFY2(commands.size() >= 4, qPrintable(commands.join(u' ')));
    QCOMPARE(commands.last(), QStringLiteral("50:0"));
    QVERIFY(commands.first() != commands.last());
    QCOMPARE(commands[commands.size() - 2], commands.first());
    QCOMPARE(*w.sim.parameter(1, 50), 0);
    QVERIFY(!w.writes().contains(QStringLiteral("ST")));

    // The record's resolution, one 8-bit count of 68 at the finest scale for 50 RPM and
    // half the step over it: 70 RPM in 0.925 RPM counts.
    QCOMPARE(t.value(QStringLiteral("unit")).toString(), QStringLiteral("RPM"));
    QVERIFY(std::abs(t.value(QStringLiteral("resolution")).toDouble() - 0.925) < 1e-6);

    const Result text = w.run(SpeedStep);
    QCOMPARE(text.code, int(Success));
    QVERIFY2(text.out.contains(QStringLiteral("rise time (10-90 %)")), qPrintable(text.out));
    // Every figure with its unit.
    QVERIFY2(text.out.contains(QRegularExpression(QStringLiteral("steady-state error +-?[0-9.]+ RPM\n"))), qPrintable(text.out));
    QVERIFY2(text.out.contains(QStringLiteral("resolution           0.925 RPM a sample count")), qPrintable(text.out));
}

void TuningStep::gainChangesTheResponse_data()
{
    QTest::addColumn<int>("gain");
    QTest::addColumn<int>("factor");
    QTest::addColumn<QString>("figure");
    // The recorder's 8-bit samples resolve about 1 % of this step: the integral gain
    // is raised far enough for its overshoot to stand clear of that.
    QTest::newRow("20 doubled rises sooner") << 20 << 2 << QStringLiteral("riseTimeMs");
    QTest::newRow("21 four times overshoots more") << 21 << 4 << QStringLiteral("overshootPercent");
}

void TuningStep::gainChangesTheResponse()
{
    QFETCH(int, gain);
    QFETCH(int, factor);
    QFETCH(QString, figure);
    StepWorld w;
    QVERIFY(w.start());
    const int original = *w.sim.parameter(1, gain);
    const Result r = w.run(QStringList{QStringLiteral("--json")} + SpeedStep
                           + QStringList{QStringLiteral("--sweep"), QStringLiteral("%1=%2,%3").arg(gain).arg(original).arg(factor * original)});
    QVERIFY2(r.code == Success, qPrintable(r.err + r.out));
    const QJsonArray rows = r.json().value(QStringLiteral("rows")).toArray();
    QCOMPARE(rows.size(), 2);
    const double before = Figure(rows[0].toObject(), qPrintable(figure));
    const double after = Figure(rows[1].toObject(), qPrintable(figure));
    QVERIFY2(!qIsNaN(before) && !qIsNaN(after), qPrintable(r.out));
    if (figure == QLatin1String("riseTimeMs"))
        QVERIFY2(after < before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    else
        QVERIFY2(after > before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    QCOMPARE(rows[1].toObject().value(QStringLiteral("gains")).toObject().value(QString::number(gain)).toInt(), factor * original);
    QCOMPARE(*w.sim.parameter(1, gain), original);
    QCOMPARE(*w.sim.parameter(1, 50), 0);
}

void TuningStep::sweepPutsTheGainBackWhenTheLineFails_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("restorable");
    QTest::newRow("acknowledges lost") << QStringLiteral("lose-ack 40") << true;
    QTest::newRow("replies lost") << QStringLiteral("drop 3") << true;
    QTest::newRow("drive silent") << QStringLiteral("silent on") << false;
}

void TuningStep::sweepPutsTheGainBackWhenTheLineFails()
{
    QFETCH(QString, fault);
    QFETCH(bool, restorable);
    StepWorld w;
    QVERIFY(w.start());
    const int original = *w.sim.parameter(1, 20);
    const int first = original + 100;
    QProcess p;
    p.start(QStringLiteral(VANTOR_CTL_EXECUTABLE),
            w.arguments(SpeedStep + QStringList{QStringLiteral("--sweep"), QStringLiteral("20=%1,%2,%3,%4").arg(first).arg(first + 100).arg(first + 200).arg(first + 300)}));
    // The fault comes once the first value is in the drive.
    QTRY_VERIFY_WITH_TIMEOUT(w.writes().contains(QStringLiteral("20:%1").arg(first)), 30000);
    QCOMPARE(w.sim.command(fault).left(2), QStringLiteral("OK"));
    const Result r = w.finish(p);
    QVERIFY2(r.code != -1, qPrintable(r.err + r.out));
    const QString notBack = QStringLiteral("the original value %1 of parameter 20 could not be written back").arg(original);
    w.sim.command(QStringLiteral("clear"));
    if (restorable) {
        QVERIFY2(*w.sim.parameter(1, 20) == original, qPrintable(r.err + r.out));
        QVERIFY2(!r.err.contains(notBack), qPrintable(r.err));
        QCOMPARE(*w.sim.parameter(1, 50), 0);
    } else {
        // Said, and true: the drive still holds a value of the sweep.
        QCOMPARE(r.code, int(DriveOffline));
        QVERIFY2(r.err.contains(notBack), qPrintable(r.err));
        QVERIFY(*w.sim.parameter(1, 20) != original);
    }
}

void TuningStep::levelsBeyondTheLimitsWriteNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("currentLoop");
    QTest::addColumn<bool>("digital");
    const auto step = [](const char *loop, const char *from, const char *to) {
        return QStringList{QStringLiteral("step"), QStringLiteral("--loop"), QString::fromLatin1(loop), QStringLiteral("--from"),
                           QString::fromLatin1(from), QStringLiteral("--to"), QString::fromLatin1(to)};
    };
    // 23 = 3243 is 3000 RPM; the simulated drive's smaller maximum current is 3 (15 A).
    const QStringList yes{QStringLiteral("--yes")};
    QTest::newRow("speed above 23") << step("speed", "0", "3100") << false << true;
    QTest::newRow("first level below -23") << step("speed", "-3100", "0") << false << true;
    QTest::newRow("current above 3 and 86") << step("current", "0", "40") << true << true;
    QTest::newRow("sweep with a speed above 23") << (step("speed", "0", "3100") + QStringList{QStringLiteral("--sweep"), QStringLiteral("20=900")}) << false << true;
    // --yes agrees to digital mode, but the levels are checked before the mode changes.
    QTest::newRow("analog, --yes, speed above 23") << (step("speed", "0", "99999") + yes) << false << false;
    QTest::newRow("analog, --yes, sweep above 23") << (step("speed", "0", "3100") + yes + QStringList{QStringLiteral("--sweep"), QStringLiteral("20=900")}) << false << false;
}

void TuningStep::levelsBeyondTheLimitsWriteNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, currentLoop);
    QFETCH(bool, digital);
    StepWorld w;
    QVERIFY(w.start(digital));
    if (currentLoop)
        QVERIFY(w.sim.setParameter(1, 26, 1));
    const Result r = w.run(arguments);
    QCOMPARE(r.code, int(BadUsage));
    QVERIFY2(r.err.contains(QStringLiteral("nothing written")), qPrintable(r.err));
    QVERIFY2(w.writes().isEmpty(), qPrintable(w.writes().join(u' ')));
}

void TuningStep::analogModeIsRefusedUnlessYes()
{
    StepWorld w;
    QVERIFY(w.start(false));
    const Result refused = w.run(SpeedStep);
    QCOMPARE(refused.code, int(OperationFailed));
    QVERIFY2(refused.err.contains(QStringLiteral("not in digital command mode")), qPrintable(refused.err));
    QVERIFY(w.writes().isEmpty());

    const Result r = w.run(SpeedStep + QStringList{QStringLiteral("--yes")});
    QVERIFY2(r.code == Success, qPrintable(r.err));
    QCOMPARE(*w.sim.parameter(1, 27), 0);
}

void TuningStep::commandWordStaysWithinTheMaximumSpeed()
{
    // 23 = 7000 is 6475 RPM: above 6000 RPM the drive takes 50 at twice the scale. The
    // reply to 26 lost while the drive is identified leaves the scale unknown there.
    StepWorld w({QStringLiteral("--fault"), QStringLiteral("drop-read=26")});
    QVERIFY(w.start());
    QVERIFY(w.sim.setParameter(1, 23, 7000));
    const Result r = w.run({QStringLiteral("step"), QStringLiteral("--loop"), QStringLiteral("speed"), QStringLiteral("--from"),
                            QStringLiteral("0"), QStringLiteral("--to"), QStringLiteral("5000"), QStringLiteral("--timebase"),
                            QStringLiteral("20")});
    QVERIFY2(r.code != -1, qPrintable(r.err));
    const QStringList commands = w.writes().filter(QStringLiteral("50:"));
    QVERIFY2(!commands.isEmpty(), qPrintable(r.err));
    const int limitWord = qRound(7000 * 0.925 / FastCommandScale);
    for (const QString &command : commands)
        QVERIFY2(qAbs(command.section(u':', 1).toInt()) <= limitWord, qPrintable(commands.join(u' ') + u'\n' + r.err));
    // The step is the one asked for: 5000 RPM at the drive's own scale.
    QVERIFY2(commands.contains(QStringLiteral("50:%1").arg(qRound(5000 / FastCommandScale))), qPrintable(commands.join(u' ')));
}

void TuningStep::signalEndsTheStepWithEverythingBack_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("sweep");
    QTest::newRow("Ctrl-C during a step from analog mode") << int(SIGINT) << false;
    QTest::newRow("termination during a sweep") << int(SIGTERM) << true;
}

void TuningStep::signalEndsTheStepWithEverythingBack()
{
    QFETCH(int, signal);
    QFETCH(bool, sweep);
    StepWorld w({QStringLiteral("--paced")});
    QVERIFY(w.start(false));
    const int mode = *w.sim.parameter(1, 27);
    QVERIFY(mode != 0);
    const int gain = *w.sim.parameter(1, 20);
    // A record of 2 s to be interrupted in.
    QStringList arguments = SpeedStep;
    arguments[8] = QStringLiteral("200");
    arguments << QStringLiteral("--yes");
    if (sweep)
        arguments << QStringLiteral("--sweep") << QStringLiteral("20=%1,%2").arg(gain + 100).arg(gain + 200);
    QProcess p;
    // The step level (50 RPM) is in the drive: the record is under way.
    QVERIFY(StartUntilCommandAbove(w, p, arguments, qRound(30 / 0.23125)));
    QCOMPARE(::kill(pid_t(p.processId()), signal), 0);
    const Result r = w.finish(p);
    QVERIFY2(r.code == 128 + signal, qPrintable(QString::number(r.code) + u' ' + r.err));
    QCOMPARE(*w.sim.parameter(1, 50), 0);
    QCOMPARE(LastCommandWritten(w), QStringLiteral("0"));
    QCOMPARE(*w.sim.parameter(1, 20), gain);
    QCOMPARE(*w.sim.parameter(1, 27), mode);
    QVERIFY2(r.err.contains(QStringLiteral("parameter 27) is back at %1").arg(mode)), qPrintable(r.err));
}

void TuningStep::recordWaitEndsWhenTheDriveFallsSilent()
{
    StepWorld w;
    QVERIFY(w.start());
    // A record of 5 s, waited for up to 15 s.
    QStringList arguments = SpeedStep;
    arguments[8] = QStringLiteral("500");
    QProcess p;
    QVERIFY(StartUntilCommandAbove(w, p, arguments, qRound(30 / 0.23125)));
    QCOMPARE(w.sim.command(QStringLiteral("silent on")).left(2), QStringLiteral("OK"));
    const Result r = w.finish(p);
    QVERIFY2(r.err.contains(QStringLiteral("the drive stopped answering during the record")), qPrintable(r.err));
    QVERIFY2(!r.err.contains(QStringLiteral("no record within")), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(TuningStep)
#include "tst_tuning_step.moc"
