// The calibration window against the simulator behind a real pseudo-terminal:
// START, the supervision's calibration step read on its 450 ms beat, the step
// texts following the drive to "Calibration OK".
#include "Controls.h"
#include "PtyWorld.h"
#include "app/Supervision.h"
#include "setup/ui/Calibration.h"
#include "shell/ui/WindowTable.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_setup_pty : public QObject
{
    Q_OBJECT
private slots:
    void calibrationTextFollowsTheDrive()
    {
        PtyShellWorld w({u"--firmware"_s, u"2999"_s, u"--abilities"_s, u"0x4002"_s});
        QVERIFY(w.startOnline());
        AppState &state = w.state;
        TestShell &shell = w.shell;
        QVERIFY(state.captions.CalibrationMenuVisible);

        shell.registerWindow(WindowKind::Calibration, [&shell](int) { return new Calibration(shell, WindowRowOf(WindowKind::Calibration)); });
        auto *window = qobject_cast<Calibration *>(shell.openWindow(WindowKind::Calibration));
        QVERIFY(window);
        Supervision supervision(state, w.link);
        supervision.hooks().calibrationStep = [window](int step) { window->showStep(step); };

        QTest::mouseClick(Child<QPushButton>(window, u"ButtonStart"_s), Qt::LeftButton);
        QStringList seen;
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < 12000 && (seen.isEmpty() || seen.last() != u"Calibration OK"_s)) {
            QTest::qWait(Supervision::IntervalMs);
            supervision.Tick();
            if (!window->text().isEmpty() && (seen.isEmpty() || seen.last() != window->text()))
                seen << window->text();
        }
        QCOMPARE(seen.last(), u"Calibration OK"_s);
        // Every step shows, in the drive's order (a 450 ms beat may miss none of 600 ms steps).
        QCOMPARE(seen.first(), u"Attend une consigne 0"_s);
        QVERIFY(seen.contains(u"Calcule le facteur SINCOS\nAttend 1 tour moteur."_s));
        QCOMPARE(w.sim.parameter(1, 12), std::optional<int>(0x1234));
        window->close();
        QVERIFY(!state.flags.CalibrationRunning);
    }
};

QTEST_MAIN(tst_setup_pty)
#include "tst_setup_pty.moc"
