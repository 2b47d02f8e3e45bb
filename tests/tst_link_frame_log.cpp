// The requests the tool puts on the line for identification, a list read of
// 0..95, a save to a parameter file, a recall from it and a scope single shot,
// byte for byte and in order, against a log kept in tests/data. Drives in the
// field and other programs that watch the line rely on these bytes: a change
// of the code's shape must not change them.
//
// VANTOR_WRITE_FRAME_LOG=<file> writes the log instead of comparing it.
#include "SimWorld.h"
#include "app/AppState.h"
#include "app/Supervision.h"
#include "files/ParameterTransfer.h"
#include "link/DriveLink.h"
#include "scope/ScopeAcquisition.h"
#include "scope/ScopeSettings.h"

#include <QFile>
#include <QTest>

namespace
{
constexpr qint64 Ms = 1000;

// One frame a line: printable bytes as they are, the others as <hex>.
QByteArray Readable(const QByteArray &bytes)
{
    QByteArray text;
    for (char c : bytes) {
        const auto u = quint8(c);
        if (u == 0x02)
            text += "\n";
        if (u >= 0x20 && u < 0x7F && c != '<')
            text += c;
        else
            text += '<' + QByteArray::number(u, 16).rightJustified(2, '0') + '>';
    }
    return text;
}

struct World : SimWorld
{
    Supervision supervision{state, link};
    ScopeSettings settings{state};
    TraceStore traces;
    MeasurementInfo info;
    ScopeAcquisition acquisition{state, link, settings, traces, info};
    bool collectDue = false;
    qsizetype mark = 0;

    World()
    {
        supervision.hooks().scopeMeasureFinished = [this] { collectDue = true; };
        acquisition.setEventPump([this] { clock().advanceBy(10 * Ms); });
    }

    // What went on the line since the last section.
    QByteArray section(const char *name)
    {
        const QByteArray &all = transport.written();
        QByteArray text = QByteArray("== ") + name + Readable(all.mid(mark)) + "\n";
        mark = all.size();
        return text;
    }
};
}

class TestLinkFrameLog : public QObject
{
    Q_OBJECT
private slots:
    void framesOfTheMainOperations();
};

void TestLinkFrameLog::framesOfTheMainOperations()
{
    World w;
    QByteArray log;

    w.link.ConnectDrive();
    QVERIFY(w.state.session.DriveOnline);
    log += w.section("identification");

    QVERIFY(w.link.ReadParameterList(1, w.state.lists.ParameterFileList, 95));
    log += w.section("list read 0..95");

    ParameterTransfer transfer{w.state, w.link, w.person};
    const QString file = w.path(QStringLiteral("frames.VRX"));
    QCOMPARE(transfer.SaveParametersToFile(file, QStringLiteral("notes")), ParameterTransfer::SaveOutcome::Saved);
    log += w.section("save");
    QCOMPARE(transfer.RecallParametersFromFile(file), ParameterTransfer::RecallOutcome::Recalled);
    log += w.section("recall");

    w.settings.rebuildLists();
    w.settings.setChannelText(1, QStringLiteral("68"));
    w.settings.setChannelText(2, QStringLiteral("67"));
    w.settings.setTimeBaseText(QStringLiteral("5 ms/div"));
    w.settings.setTriggerSwitch(false);
    w.acquisition.ButtonSingleShoot_Click(false);
    bool collected = false;
    for (int tick = 0; tick < 40 && !collected; ++tick) {
        w.clock().advanceBy(450 * Ms);
        w.supervision.Tick();
        if (w.collectDue) {
            w.acquisition.StartMeasure_suite();
            collected = true;
        }
    }
    QVERIFY(collected);
    log += w.section("scope single shot (with the supervision ticks)");

    const QString logFile = QStringLiteral(VANTOR_SOURCE_DIR) + QStringLiteral("/tests/data/frame-log.txt");
    if (const QByteArray target = qgetenv("VANTOR_WRITE_FRAME_LOG"); !target.isEmpty()) {
        QFile out(QString::fromLocal8Bit(target));
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(log), log.size());
        return;
    }
    QFile in(logFile);
    QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(logFile));
    const QList<QByteArray> expected = in.readAll().split('\n');
    const QList<QByteArray> actual = log.split('\n');
    for (qsizetype i = 0; i < qMin(expected.size(), actual.size()); ++i)
        QVERIFY2(actual[i] == expected[i], qPrintable(QStringLiteral("line %1: %2 instead of %3")
                                                          .arg(i + 1)
                                                          .arg(QString::fromLatin1(actual[i]), QString::fromLatin1(expected[i]))));
    QCOMPARE(actual.size(), expected.size());
}

QTEST_GUILESS_MAIN(TestLinkFrameLog)
#include "tst_link_frame_log.moc"
