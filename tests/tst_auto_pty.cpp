// The automatic command window on the simulator paced at 9600 baud, behind a real
// pseudo-terminal: with pulses shorter than two writes the line cannot keep up, and
// the run button's release must still reach the drive at once.
#include "Controls.h"
#include "PtyWorld.h"
#include "auto/ui/Auto.h"
#include "shell/ui/WindowTable.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace
{
struct Write
{
    qint64 timeUs;
    int value;
};

// The simulator's writes of 50 on axis 1: "HISTORY 1 T:V ...".
QList<Write> History(SimProcess &sim)
{
    QList<Write> writes;
    const QStringList words = sim.command(u"history 1"_s).split(u' ', Qt::SkipEmptyParts);
    for (qsizetype i = 2; i < words.size(); ++i) {
        const QStringList pair = words[i].split(u':');
        if (pair.size() == 2)
            writes.append({pair[0].toLongLong(), pair[1].toInt()});
    }
    return writes;
}

void Type(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->setText(text);
    QTest::keyClick(box, Qt::Key_Return);
}
} // namespace

class tst_auto_pty : public QObject
{
    Q_OBJECT
private slots:
    void releaseStopsAtOnceOnASlowLine()
    {
        PtyShellWorld w({u"--paced"_s});
        QVERIFY(w.startOnline());
        w.shell.registerWindow(WindowKind::AutomaticCommand, [&w](int) { return new Auto(w.shell, WindowRowOf(WindowKind::AutomaticCommand)); });
        auto *window = qobject_cast<Auto *>(w.shell.openWindow(WindowKind::AutomaticCommand));
        QVERIFY(window);
        QTest::mouseClick(Child<QPushButton>(window, u"ButtonAutoMode(1)"_s), Qt::LeftButton);
        Type(Child<QLineEdit>(window, u"TxtAValue"_s), u"300"_s);
        Type(Child<QLineEdit>(window, u"TxtTxValue"_s), u"10"_s);
        Type(Child<QLineEdit>(window, u"TxtTValue"_s), u"20"_s);
        auto *run = Child<QPushButton>(window, u"ButtonRun"_s);

        // The person releases the button 2.5 s into the run (the first pulse has just
        // reached the drive when the press returns).
        constexpr int ReleaseMs = 2500;
        QTest::mouseClick(run, Qt::LeftButton);
        QVERIFY(window->isRunning());
        QTimer::singleShot(ReleaseMs, Qt::PreciseTimer, run, [run] { QTest::mouseClick(run, Qt::LeftButton); });
        QElapsedTimer elapsed;
        elapsed.start();
        while (window->isRunning() && elapsed.elapsed() < 30000)
            QTest::qWait(20);
        QVERIFY(!window->isRunning());

        const QList<Write> writes = History(w.sim);
        QVERIFY2(writes.size() > 40, qPrintable(u"%1 writes"_s.arg(writes.size())));
        QCOMPARE(writes.first().value, 1297);
        QCOMPARE(writes.last().value, 0);
        // On the drive's clock from the first pulse: after the release only the writes
        // of the timer event under way (two at most) and the stop's 0, and one more for
        // the first pulse's own time on the line.
        const qint64 releaseUs = writes.first().timeUs + qint64(ReleaseMs) * 1000;
        QStringList after;
        for (const Write &write : writes) {
            if (write.timeUs >= releaseUs)
                after << u"%1:%2"_s.arg((write.timeUs - releaseUs) / 1000).arg(write.value);
        }
        QVERIFY2(after.size() <= 4, qPrintable(u"writes after the release (ms:value): "_s + after.join(u' ')));
        QCOMPARE(w.sim.parameter(1, 50), std::optional<int>(0));
    }
};

QTEST_MAIN(tst_auto_pty)
#include "tst_auto_pty.moc"
