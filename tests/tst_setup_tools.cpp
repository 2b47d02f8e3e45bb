// The feedback set-up tools offscreen against the simulated drive: the setup
// tool's zero search and Store by feedback kind (shift written, stored, drive
// restarted; refused with torque; a drive going silent), its setup-mode check on
// close; the sine/cosine factor tool (maxima, limits, write, restore, a failed
// load); the calibration window following the drive's steps through the supervision.
#include "Controls.h"
#include "KeepingDrive.h"
#include "SimWorld.h"
#include "app/AppState.h"
#include "app/Supervision.h"
#include "link/DriveLink.h"
#include "model/DriveModel.h"
#include "setup/FeedbackTools.h"
#include "setup/ui/Calibration.h"
#include "setup/ui/SINCOSAD.h"
#include "setup/ui/SetupForm.h"
#include "shell/ui/WindowTable.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace
{
// Converts milliseconds into the microseconds that World::wait takes. For example, 400 * Ms
// advances the simulated clock by 400000 us.
constexpr qint64 Ms = 1000;

// Builds a simulated drive for one feedback kind, with three pole pairs unless told otherwise. The
// abilities word gets one extra bit only when feedback is 2 and another only when it is 4.
SimConfig Config(int feedback, int polePairs = 3)
{
    SimConfig c;
    c.feedbackType = feedback;
    c.polePairs = polePairs;
    c.abilities = 0x4002 | (feedback == 2 ? 0x0800 : 0) | (feedback == 4 ? 0x2000 : 0);
    c.firmwareVersion = 2999;
    return c;
}

// A shell world whose drive is connected before any window opens. Each of the three set-up windows
// is registered with a factory that builds the form on the row WindowRowOf gives for its kind.
struct World : ShellWorld
{
    explicit World(const SimConfig &config) : ShellWorld(config)
    {
        link.ConnectDrive();
        shell.registerWindow(WindowKind::SetupTool, [this](int) { return new SetupForm(shell, WindowRowOf(WindowKind::SetupTool)); });
        shell.registerWindow(WindowKind::SineCosineFactor, [this](int) { return new SINCOSAD(shell, WindowRowOf(WindowKind::SineCosineFactor)); });
        shell.registerWindow(WindowKind::Calibration, [this](int) { return new Calibration(shell, WindowRowOf(WindowKind::Calibration)); });
    }
    // Opens a window through the shell and casts it to the expected form type. A null result,
    // whether nothing opened or another type came back, stops the run with qFatal instead of
    // letting a test use a null pointer.
    template<typename T>
    T *open(WindowKind kind)
    {
        auto *window = qobject_cast<T *>(shell.openWindow(kind));
        if (!window)
            qFatal("window not opened");
        return window;
    }
    // Reads straight from the simulated drive's model, so tests see what the drive actually holds
    // after a write or a refused write.
    int value(int parameter) { return drive().parameter(parameter); }
    // Axis 1 becomes a drive that may keep its values against writes.
    KeepingDrive *keepingDrive(const SimConfig &config)
    {
        // The raw pointer is taken before the move, because model is empty once addAxis has it.
        auto model = std::make_unique<KeepingDrive>(1, config);
        KeepingDrive *keeping = model.get();
        line.addAxis(std::move(model));
        return keeping;
    }
    // The clock moves first because the line is advanced to now(), which reads that clock.
    void wait(qint64 us)
    {
        clock().advanceBy(us);
        line.advanceTo(now());
    }
};

// Finds a child widget by object name and left-clicks it. Text below reads a label the same way.
void Click(QWidget *window, const QString &name)
{
    QTest::mouseClick(Child<QWidget>(window, name), Qt::LeftButton);
}

QString Text(QWidget *window, const QString &name)
{
    return Child<QLabel>(window, name)->text();
}
}

class tst_setup_tools : public QObject
{
    Q_OBJECT
private slots:
    // UVW (feedback 3) prompts for moving the rotor. A resolver (feedback 0) starts with the GO
    // prompt and Store disabled.
    void promptByFeedback()
    {
        World uvw(Config(3));
        auto *t = uvw.open<SetupForm>(WindowKind::SetupTool);
        QCOMPARE(t->windowTitle(), u"Setup tool"_s);
        QVERIFY(t->text().startsWith(u"Move the rotor at least 60 electric degrees"_s));
        World resolver(Config(0));
        auto *r = resolver.open<SetupForm>(WindowKind::SetupTool);
        QCOMPARE(r->text(), u"Press GO to find an electric zero position. "_s);
        QVERIFY(!Child<QPushButton>(r, u"ButtonStore"_s)->isEnabled());
    }

    // With LastEnableState at 0, Go only asks for enable, yet the drive already enters setup mode.
    // A second Go once the flag reads 1 gives the settle prompt and unlocks Store.
    void goAsksForEnable()
    {
        World w(Config(0));
        auto *t = w.open<SetupForm>(WindowKind::SetupTool);
        w.state.flags.LastEnableState = 0;
        Click(t, u"ButtonGo"_s);
        QCOMPARE(t->text(), u"Enable the drive and press GO. "_s);
        QVERIFY(!Child<QPushButton>(t, u"ButtonStore"_s)->isEnabled());
        QVERIFY(w.drive().setupTools().setupMode());
        w.state.flags.LastEnableState = 1;
        Click(t, u"ButtonGo"_s);
        QVERIFY(t->text().startsWith(u"Once the position is stable"_s));
        QVERIFY(Child<QPushButton>(t, u"ButtonStore"_s)->isEnabled());
    }

    // Go with the drive enabled, the rotor settles at an electric zero, Store keeps it.
    void storeWritesTheShiftTheDriveExpects_data()
    {
        QTest::addColumn<int>("feedback");
        QTest::addColumn<int>("pairs");
        QTest::addColumn<QString>("text");
        QTest::newRow("resolver") << 0 << 4 << u"The new resolver shift angle is now stored. The drive is reset. "_s;
        QTest::newRow("endat") << 4 << 3 << u"The new resolver shift angle is now stored. The drive is reset. "_s;
        QTest::newRow("uvw") << 3 << 3 << u"The new feedback shift angle is now stored. The drive is reset. "_s;
    }
    void storeWritesTheShiftTheDriveExpects()
    {
        QFETCH(int, feedback);
        QFETCH(int, pairs);
        World w(Config(feedback, pairs));
        w.set(69, 5000);
        if (feedback == 3)
            w.set(1, 0);
        auto *t = w.open<SetupForm>(WindowKind::SetupTool);
        w.enable(true);
        w.state.flags.LastEnableState = 1;
        Click(t, u"ButtonGo"_s);
        // 400 ms of simulated time lets the rotor settle. The drive is then disabled because Store
        // is refused under torque, as storeRefusedWithTorque shows.
        w.wait(400 * Ms);
        w.enable(false);
        // Read after disabling and before Store. NewShiftAngle turns this position into the shift
        // the drive should receive.
        const int position = w.value(69);
        Click(t, u"ButtonStore"_s);
        QTEST(t->text(), "text");
        const int expected = SetupTool::NewShiftAngle(feedback, position, pairs, 0).value();
        QCOMPARE(w.value(1), expected);
        // The rotor's electric offset, within the resolution one position step gives.
        const int error = qint16(quint16(w.value(1)) - w.drive().setupTools().electricOffset());
        QVERIFY2(qAbs(error) <= pairs, qPrintable(QString::number(error)));
        // One store only, the stored copy equal to the expected shift as a 16-bit value, and a
        // restart recorded.
        QCOMPARE(w.stores(), 1);
        QCOMPARE(w.drive().storedParameter(1), qint16(expected));
        QVERIFY(w.state.flags.DriveRestarted);
        QVERIFY(!w.drive().setupTools().setupMode()); // the restart left setup mode
    }

    // Enabling after Go puts torque on the rotor. Store then refuses, nothing reaches parameter 1,
    // and exactly one message is shown.
    void storeRefusedWithTorque()
    {
        World w(Config(0));
        auto *t = w.open<SetupForm>(WindowKind::SetupTool);
        w.state.flags.LastEnableState = 1;
        Click(t, u"ButtonGo"_s);
        w.enable(true);
        Click(t, u"ButtonStore"_s);
        QCOMPARE(t->text(), u"Please, disable the drive and press STORE. "_s);
        QCOMPARE(w.writesOf(1), 0);
        QCOMPARE(w.person.messages.size(), 1);
    }

    // Nothing is stored, and the person is told so (never a stored text).
    void storeOnASilentDriveTellsNothingWasStored()
    {
        World w(Config(0));
        auto *t = w.open<SetupForm>(WindowKind::SetupTool);
        w.state.flags.LastEnableState = 1;
        Click(t, u"ButtonGo"_s);
        // Cleared after Go, so the messages compared below are only what Store produced.
        w.person.messages.clear();
        w.fault(SimLine::FaultKind::Silent, 1);
        Click(t, u"ButtonStore"_s);
        QCOMPARE(t->text(), SetupTool::NotStoredText);
        QCOMPARE(w.person.texts(), QStringList{SetupTool::NotStoredText});
        // Store stays enabled so the person can try again once the drive answers.
        QVERIFY(Child<QPushButton>(t, u"ButtonStore"_s)->isEnabled());
        QCOMPARE(w.stores(), 0);
        QCOMPARE(w.writesOf(1), 0);
    }

    // Hiperface (feedback 2) writes no shift at all. Store zeroes the encoder, so parameter 69,
    // set to 777 first, reads back 0 over the link.
    void hiperfaceStoresTheEncoderZero()
    {
        World w(Config(2));
        w.set(69, 777);
        auto *t = w.open<SetupForm>(WindowKind::SetupTool);
        w.state.flags.LastEnableState = 1;
        Click(t, u"ButtonGo"_s);
        Click(t, u"ButtonStore"_s);
        QCOMPARE(t->text(), u"The new zero position is now stored. The drive is reset. "_s);
        QCOMPARE(w.writesOf(48), 3); // Go, then the zero store twice
        QCOMPARE(w.writesOf(1), 0);
        QCOMPARE(w.link.ReadParameter(1, 69).toInt(), 0);
    }

    // Go without enable already enters setup mode. Close must leave it, which here shows up as a
    // drive restart.
    void closeInSetupModeResets()
    {
        World w(Config(0));
        auto *t = w.open<SetupForm>(WindowKind::SetupTool);
        QPointer<SetupForm> alive = t;
        w.state.flags.LastEnableState = 0;
        Click(t, u"ButtonGo"_s);
        QVERIFY(w.drive().setupTools().setupMode());
        Click(t, u"ButtonClose"_s);
        QVERIFY(!w.drive().setupTools().setupMode());
        QVERIFY(w.state.flags.DriveRestarted);
        // Not in setup mode: closing restarts nothing.
        World quiet(Config(0));
        auto *q = quiet.open<SetupForm>(WindowKind::SetupTool);
        q->close();
        QVERIFY(!quiet.state.flags.DriveRestarted);
    }

    void factorMeasuredAndWritten()
    {
        World w(Config(0));
        // 0x7000 is 28672, which shows as 28672 / 32768 = 0.8750, with 8000H as 1.0.
        w.set(12, 0x7000);
        auto *f = w.open<SINCOSAD>(WindowKind::SineCosineFactor);
        // With the timer stopped, each TimerRefresh_Timer call below is the only sampling, so the
        // number of samples is fixed by the test.
        f->refreshTimer()->stop();
        QCOMPARE(f->windowTitle(), u"Sine/Cosine Factor adjusting"_s);
        QCOMPARE(Text(f, u"TxtOldFactor"_s), u"7000H"_s);
        QCOMPARE(Text(f, u"TxtOldFactorNorm"_s), u"(0.8750)"_s);
        // Opening puts 8000H, the 1.0 of that scale, into the drive, while the old 7000H is only
        // shown.
        QCOMPARE(quint16(w.value(12)), quint16(0x8000));
        auto *write = Child<QPushButton>(f, u"ButtonWrite"_s);
        QVERIFY(!write->isEnabled());
        // Parameters 180 and 181 feed the sine and cosine maxima. A cosine of 0 leaves only the
        // sine measured, so Write stays off.
        w.set(180, 1000);
        w.set(181, 0);
        f->TimerRefresh_Timer();
        QVERIFY(!write->isEnabled()); // only the sine measured
        w.set(181, 1300);
        f->TimerRefresh_Timer();
        QCOMPARE(Text(f, u"TxtSineMax"_s), u"1000"_s);
        QCOMPARE(Text(f, u"TxtCosineMax"_s), u"1300"_s);
        // 1300 / 1000 would be 1.3, yet the expected factor is A000H, 40960 / 32768 = 1.25. The
        // test expects the factor held at that bound.
        QCOMPARE(Text(f, u"TxtFactor"_s), u"A000H"_s);
        QCOMPARE(Text(f, u"TxtFactorNorm"_s), u"(1.2500)"_s);
        QVERIFY(write->isEnabled());
        // Reset clears the maxima and disables Write. The two refreshes after it measure 1000 and
        // 1300 again, which re-enables Write.
        Click(f, u"ButtonReset"_s);
        QCOMPARE(Text(f, u"TxtSineMax"_s), u"0"_s);
        QVERIFY(!write->isEnabled());
        f->TimerRefresh_Timer();
        f->TimerRefresh_Timer();
        Click(f, u"ButtonWrite"_s);
        QCOMPARE(quint16(w.value(12)), quint16(0xA000));
        // The window is gone only after events run, so QTRY_VERIFY keeps polling.
        QTRY_VERIFY(!w.shell.findWindow(WindowKind::SineCosineFactor));
    }

    void factorMeasuredOnTheTurningRotor()
    {
        World w(Config(4));
        auto *f = w.open<SINCOSAD>(WindowKind::SineCosineFactor);
        f->refreshTimer()->stop();
        // The rotor turns: the drive's signals follow it.
        for (int step = 0; step < 400; ++step) {
            w.set(69, (step * 997) & 0xFFFF);
            w.drive().setupTools().afterMotorStep();
            f->TimerRefresh_Timer();
        }
        QVERIFY(f->maxima().measured());
        // The factor is parsed back from the hex label text.
        const int factor = SineCosine::FactorFromText(Text(f, u"TxtFactor"_s)).value();
        // The cosine is 5 % stronger than the sine.
        QVERIFY2(qAbs(factor - 34406) < 400, qPrintable(QString::number(factor)));
    }

    void cancelRestoresTheOldFactor()
    {
        World w(Config(0));
        w.set(12, 0x7000);
        auto *f = w.open<SINCOSAD>(WindowKind::SineCosineFactor);
        f->refreshTimer()->stop();
        // Cancel writes the old 7000H back over the 8000H that the load put in.
        Click(f, u"ButtonCancel"_s);
        QCOMPARE(quint16(w.value(12)), quint16(0x7000));
        // The drive holds its own value again: nothing to store, no reminder.
        QVERIFY(w.person.messages.isEmpty());
        QVERIFY(!w.state.flags.UnsavedChanges);
        QTRY_VERIFY(!w.shell.findWindow(WindowKind::SineCosineFactor));
    }

    // 1.0 written at load does not hold: nothing can be measured or written.
    void unityNotHeldDisablesWrite()
    {
        World w(Config(0));
        // Axis 1 is replaced by a keeping drive that holds parameter 12 against writes. The 1.0
        // written at load therefore does not take, and opening warns once.
        KeepingDrive *drive = w.keepingDrive(Config(0));
        drive->kept = {12};
        w.set(12, 0x7000);
        auto *f = w.open<SINCOSAD>(WindowKind::SineCosineFactor);
        f->refreshTimer()->stop();
        QCOMPARE(w.person.messages.size(), 1);
        QCOMPARE(w.person.messages[0].title, u"Warning"_s);
        QCOMPARE(Text(f, u"TxtOldFactor"_s), u"7000H"_s);
        w.set(180, 1000);
        w.set(181, 1100);
        f->TimerRefresh_Timer();
        f->TimerRefresh_Timer();
        QVERIFY(f->maxima().measured());
        QVERIFY(!Child<QPushButton>(f, u"ButtonWrite"_s)->isEnabled());
        Click(f, u"ButtonCancel"_s);
        // The value never moved, so it still reads 7000H after Cancel.
        QCOMPARE(quint16(w.value(12)), quint16(0x7000));
        QTRY_VERIFY(!w.shell.findWindow(WindowKind::SineCosineFactor));
    }

    // A write of the factor or of the original one that does not hold keeps the window
    // open with a message, and the original factor can still be put back.
    void failedWritesKeepTheWindow()
    {
        World w(Config(0));
        KeepingDrive *drive = w.keepingDrive(Config(0));
        w.set(12, 0x7000);
        auto *f = w.open<SINCOSAD>(WindowKind::SineCosineFactor);
        f->refreshTimer()->stop();
        w.set(180, 1000);
        w.set(181, 1100);
        f->TimerRefresh_Timer();
        f->TimerRefresh_Timer();
        const QString factor = Text(f, u"TxtFactor"_s);
        // Parameter 12 is kept only after measuring, so the load's 1.0 held and Write is enabled.
        // The write that follows is refused, and the drive stays at 8000H.
        drive->kept = {12};
        Click(f, u"ButtonWrite"_s);
        // After the write's own save reminder.
        QCOMPARE(w.person.texts().last(), u"The factor "_s + factor + u" could not be written into the drive!"_s);
        QCOMPARE(quint16(w.value(12)), quint16(0x8000));
        // Counted before Cancel, so exactly one new message is expected from the failed restore.
        const qsizetype told = w.person.messages.size();
        Click(f, u"ButtonCancel"_s);
        QCOMPARE(w.person.messages.size(), told + 1);
        QCOMPARE(w.person.texts().last(), u"The original factor 7000H could not be written back into the drive!"_s);
        // Lets pending events run, so a queued close would already have taken effect here.
        QTest::qWait(0);
        QVERIFY(w.shell.findWindow(WindowKind::SineCosineFactor));
        QCOMPARE(Text(f, u"TxtOldFactor"_s), u"7000H"_s);
        // Once writes hold again, the second Cancel restores 7000H and closes without adding a
        // message.
        drive->kept.clear();
        Click(f, u"ButtonCancel"_s);
        QCOMPARE(quint16(w.value(12)), quint16(0x7000));
        QTRY_VERIFY(!w.shell.findWindow(WindowKind::SineCosineFactor));
        QCOMPARE(w.person.messages.size(), told + 1);
    }

    void failedLoadLeavesTheFactor()
    {
        World w(Config(0));
        w.set(12, 0x7000);
        // Axis 1 drops traffic from before the window opens. The load fails, leaving 7000H
        // unchanged and the old-factor label empty.
        w.fault(SimLine::FaultKind::Drop, 1);
        auto *f = w.open<SINCOSAD>(WindowKind::SineCosineFactor);
        f->refreshTimer()->stop();
        QCOMPARE(quint16(w.value(12)), quint16(0x7000));
        QCOMPARE(Text(f, u"TxtOldFactor"_s), QString());
        w.set(180, 1000);
        w.set(181, 1100);
        f->TimerRefresh_Timer();
        f->TimerRefresh_Timer();
        QVERIFY(!Child<QPushButton>(f, u"ButtonWrite"_s)->isEnabled());
        // Neither Write nor Cancel may touch parameter 12 after a failed load; the write count
        // checks both.
        const int writes = w.writesOf(12);
        Click(f, u"ButtonWrite"_s);
        Click(f, u"ButtonCancel"_s);
        QCOMPARE(w.writesOf(12), writes);
        QCOMPARE(quint16(w.value(12)), quint16(0x7000));
    }

    // Each row lists the step texts the window should show, in order, ending with the final
    // verdict.
    void calibrationFollowsTheDrive_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("success") << false
                                 << QStringList{u"Attend une consigne 0"_s, u"Mesure de l'offset..."_s,
                                                u"Attend une consigne 5V"_s, u"Calcule le facteur 5V"_s,
                                                u"Calcule le facteur SINCOS\nAttend 1 tour moteur."_s,
                                                u"Calibration OK"_s};
        QTest::newRow("failure") << true
                                 << QStringList{u"Attend une consigne 0"_s, u"Mesure de l'offset..."_s,
                                                u"Drive non calibré !!"_s};
    }
    void calibrationFollowsTheDrive()
    {
        QFETCH(bool, fails);
        QFETCH(QStringList, texts);
        World w(Config(0));
        if (fails)
            w.setupFault(SimSetupTools::Fault::CalibrationFailure);
        auto *c = w.open<Calibration>(WindowKind::Calibration);
        // The running flag is set as soon as the window opens, before Start.
        QVERIFY(w.state.flags.CalibrationRunning);
        // Built after the window, its calibrationStep hook forwards each step to showStep. The
        // window text therefore changes only as Tick reads the drive.
        Supervision supervision(w.state, w.link);
        supervision.hooks().calibrationStep = [c](int step) { c->showStep(step); };
        Click(c, u"ButtonStart"_s);
        // Start makes two writes to parameter 48.
        QCOMPARE(w.writesOf(48), 2);
        QStringList seen;
        // At most 40 ticks of 450 ms, which is 18 s of simulated time, stopping early once the
        // final expected text appears. Only non-empty texts that differ from the last one are
        // recorded, so a step repeated over several ticks counts once.
        for (int tick = 0; tick < 40 && (seen.isEmpty() || seen.last() != texts.last()); ++tick) {
            w.wait(450 * Ms);
            supervision.Tick();
            if (!c->text().isEmpty() && (seen.isEmpty() || seen.last() != c->text()))
                seen << c->text();
        }
        QCOMPARE(seen, texts);
    }

    void calibrationCancelAndClose()
    {
        World w(Config(0));
        auto *c = w.open<Calibration>(WindowKind::Calibration);
        Click(c, u"ButtonStart"_s);
        // After 700 ms the drive is calibrating. Cancel must stop it and leave QuietWrite cleared.
        w.wait(700 * Ms);
        QVERIFY(w.drive().setupTools().calibrating());
        Click(c, u"ButtonCancel"_s);
        QVERIFY(!w.drive().setupTools().calibrating());
        QVERIFY(!w.state.flags.QuietWrite);
        // Close then makes exactly one more write to parameter 57 and clears CalibrationRunning.
        const int writes = w.writesOf(57);
        Click(c, u"ButtonClose"_s);
        QTRY_VERIFY(!w.shell.findWindow(WindowKind::Calibration));
        QCOMPARE(w.writesOf(57), writes + 1);
        QVERIFY(!w.state.flags.CalibrationRunning);
    }
};

// Supplies main for the test class. The .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(tst_setup_tools)
#include "tst_setup_tools.moc"
