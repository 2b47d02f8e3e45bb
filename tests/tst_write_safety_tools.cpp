// The writers of the set-up tools, the automatic command and the program download
// against every way a write can go wrong on the line (see WriteSafetyMatrix.h): motor
// setup's "&OK", the Hiperface position clear, the setup tool's Go and Store, the
// calibration's START, the sine/cosine tool's factor, the automatic command's run and
// stop, the download window's transfer, vantorctl's download and its step and sweep,
// the step response window's Step, Sweep and Store.
#include "Controls.h"
#include "ProgramImage.h"
#include "WriteSafetyMatrix.h"
#include "app/Supervision.h"
#include "auto/ui/Auto.h"
#include "download/ui/Monitor.h"
#include "setup/ui/Calibration.h"
#include "setup/ui/MOTOR.h"
#include "setup/ui/SINCOSAD.h"
#include "setup/ui/SetupForm.h"
#include "shell/ui/WindowTable.h"
#include "tuning/ui/StepResponse.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QComboBox>
#include <QRadioButton>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace WriteSafety;

namespace
{
const QStringList SetupDrive{u"--firmware"_s, u"2999"_s, u"--abilities"_s, u"0x4002"_s};

void Click(QWidget *window, const QString &name)
{
    QTest::mouseClick(Child<QPushButton>(window, name), Qt::LeftButton);
}

template<typename W>
W *Open(Rig &r, WindowKind kind)
{
    auto *window = qobject_cast<W *>(r.shell.openWindow(kind));
    if (!window)
        return nullptr;
    // Activated as the person's click would; a tool window that never takes the
    // activation still works on its own.
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window, 1000))
        qInfo("%s not active", window->metaObject()->className());
    return window;
}

void RegisterWindows(Rig &r)
{
    TestShell &shell = r.shell;
    shell.registerWindow(WindowKind::MotorSetup, [&shell](int) { return new MOTOR(shell, WindowRowOf(WindowKind::MotorSetup)); });
    shell.registerWindow(WindowKind::SetupTool, [&shell](int) { return new SetupForm(shell, WindowRowOf(WindowKind::SetupTool)); });
    shell.registerWindow(WindowKind::Calibration, [&shell](int) { return new Calibration(shell, WindowRowOf(WindowKind::Calibration)); });
    shell.registerWindow(WindowKind::SineCosineFactor, [&shell](int) { return new SINCOSAD(shell, WindowRowOf(WindowKind::SineCosineFactor)); });
    shell.registerWindow(WindowKind::AutomaticCommand, [&shell](int) { return new Auto(shell, WindowRowOf(WindowKind::AutomaticCommand)); });
    shell.registerWindow(WindowKind::Download, [&shell](int) { return new Monitor(shell, WindowRowOf(WindowKind::Download)); });
}

// --- motor setup: brushless with a resolver to asynchronous with an encoder, "&OK".
Writer MotorWriter()
{
    Writer w;
    w.name = u"motor setup OK"_s;
    w.simArguments = {u"--abilities"_s, u"0x4003"_s};
    w.cells << Cell::BadInput;
    w.driveTook = [](Rig &r) {
        const int word = r.value(0);
        return ((word >> 4) & 15) == 1 && ((word >> 8) & 15) == 1;
    };
    w.driveState = [](Rig &r) { return u"drive word %1H (aimed motor 1, feedback 1)"_s.arg(r.value(0) & 0xFFFF, 4, 16, QLatin1Char('0')); };
    w.prepare = [](Rig &r) {
        RegisterWindows(r);
        return Open<MOTOR>(r, WindowKind::MotorSetup) != nullptr;
    };
    w.act = [](Rig &r) {
        QWidget *m = r.shell.findWindow(WindowKind::MotorSetup);
        QTest::mouseClick(Child<QRadioButton>(m, u"OptMotorType_1"_s), Qt::LeftButton);
        QTest::mouseClick(Child<QRadioButton>(m, u"OptCaptorType_1"_s), Qt::LeftButton);
        QVERIFY(r.fault());
        Click(m, u"ButtonOK"_s);
    };
    w.actBad = [](Rig &r) {
        // Kinds chosen, then Cancel.
        QWidget *m = r.shell.findWindow(WindowKind::MotorSetup);
        QTest::mouseClick(Child<QRadioButton>(m, u"OptMotorType_1"_s), Qt::LeftButton);
        QTest::mouseClick(Child<QRadioButton>(m, u"OptCaptorType_1"_s), Qt::LeftButton);
        Click(m, u"ButtonCancel"_s);
    };
    // The tool reports the drive (online) with the new kinds.
    w.claimsDone = [](Rig &r) {
        return r.state.session.DriveOnline && r.state.session.MotorType == 1 && r.state.session.FeedbackType == 1;
    };
    return w;
}

// --- Hiperface position clear: the encoder's zero becomes the present position.
Writer PositionClearWriter()
{
    Writer w;
    w.name = u"position clear"_s;
    w.simArguments = {u"--feedback"_s, u"2"_s, u"--abilities"_s, u"0x4802"_s};
    w.cells << Cell::BadInput;
    AimAt(w, {{69, 0}});
    w.prepare = [](Rig &r) {
        RegisterWindows(r);
        r.sim.setParameter(1, 69, 5000);
        auto *m = Open<MOTOR>(r, WindowKind::MotorSetup);
        return m && Child<QPushButton>(m, u"ButtonRaz"_s)->isEnabled();
    };
    w.act = [](Rig &r) {
        QWidget *m = r.shell.findWindow(WindowKind::MotorSetup);
        Click(m, u"ButtonRaz"_s);
        QVERIFY(r.fault());
        Click(m, u"ButtonYes"_s);
    };
    w.actBad = [](Rig &r) {
        // The warning answered No.
        QWidget *m = r.shell.findWindow(WindowKind::MotorSetup);
        Click(m, u"ButtonRaz"_s);
        Click(m, u"ButtonNo"_s);
    };
    return w;
}

// --- the setup tool's Go: the drive searches the electric zero (setup mode, 64 bit 6).
Writer SetupGoWriter()
{
    Writer w;
    w.name = u"setup tool Go"_s;
    w.simArguments = SetupDrive;
    w.driveTook = [](Rig &r) { return (r.value(64) & 0x40) != 0; };
    w.driveState = [](Rig &r) { return u"status %1H (aimed setup mode, bit 6)"_s.arg(r.value(64) & 0xFFFF, 4, 16, QLatin1Char('0')); };
    w.prepare = [](Rig &r) {
        RegisterWindows(r);
        r.state.flags.LastEnableState = 1;
        auto *t = Open<SetupForm>(r, WindowKind::SetupTool);
        return t && !Child<QPushButton>(t, u"ButtonStore"_s)->isEnabled();
    };
    w.act = [](Rig &r) {
        QVERIFY(r.fault());
        Click(r.shell.findWindow(WindowKind::SetupTool), u"ButtonGo"_s);
    };
    // Store offered: the window takes the search as started.
    w.claimsDone = [](Rig &r) {
        return Child<QPushButton>(r.shell.findWindow(WindowKind::SetupTool), u"ButtonStore"_s)->isEnabled();
    };
    return w;
}

// --- the setup tool's Store: the resolver shift (1) the drive expects, stored, restart.
Writer SetupStoreWriter()
{
    Writer w;
    w.name = u"setup tool Store"_s;
    w.simArguments = SetupDrive;
    // The drive's rule: the shift is −69 × pole pairs (3), as a 16-bit word.
    w.driveTook = [](Rig &r) { return r.value(1) == int(qint16(quint16(-r.aimed * 3))); };
    w.driveState = [](Rig &r) {
        return u"1=%1 (aimed %2)"_s.arg(r.value(1)).arg(int(qint16(quint16(-r.aimed * 3))));
    };
    w.prepare = [](Rig &r) {
        RegisterWindows(r);
        r.sim.setParameter(1, 1, 0);
        r.state.flags.LastEnableState = 1;
        auto *t = Open<SetupForm>(r, WindowKind::SetupTool);
        if (!t)
            return false;
        r.sim.command(u"enable 1 on"_s);
        Click(t, u"ButtonGo"_s);
        QTest::qWait(500); // the rotor settles at an electric zero
        r.sim.command(u"enable 1 off"_s);
        r.aimed = r.value(69);
        return Child<QPushButton>(t, u"ButtonStore"_s)->isEnabled() && r.aimed != 0;
    };
    w.act = [](Rig &r) {
        QVERIFY(r.fault());
        Click(r.shell.findWindow(WindowKind::SetupTool), u"ButtonStore"_s);
    };
    w.claimsDone = [](Rig &r) {
        return qobject_cast<SetupForm *>(r.shell.findWindow(WindowKind::SetupTool))->text().contains(u"now stored"_s);
    };
    return w;
}

// --- calibration "START": the drive runs its calibration steps (57).
Writer CalibrationWriter()
{
    Writer w;
    w.name = u"calibration START"_s;
    w.simArguments = SetupDrive;
    w.driveTook = [](Rig &r) { return r.value(57) != 0; };
    w.driveState = [](Rig &r) { return u"step 57=%1 (aimed a running step)"_s.arg(r.value(57)); };
    w.prepare = [](Rig &r) {
        RegisterWindows(r);
        return Open<Calibration>(r, WindowKind::Calibration) != nullptr;
    };
    w.act = [](Rig &r) {
        QVERIFY(r.fault());
        Click(r.shell.findWindow(WindowKind::Calibration), u"ButtonStart"_s);
    };
    // The step texts the supervision shows on its beat.
    w.claimsDone = [](Rig &r) {
        auto *window = qobject_cast<Calibration *>(r.shell.findWindow(WindowKind::Calibration));
        Supervision supervision(r.state, r.link);
        supervision.hooks().calibrationStep = [window](int step) { window->showStep(step); };
        supervision.Tick();
        return !window->text().isEmpty();
    };
    return w;
}

// --- the sine/cosine tool: the measured factor written to 12 ("Write").
Writer SineCosineWriter()
{
    Writer w;
    w.name = u"sine/cosine factor"_s;
    // An EnDat encoder: its cosine is stronger than its sine, so the factor is not 1.
    w.simArguments = {u"--firmware"_s, u"2999"_s, u"--feedback"_s, u"4"_s, u"--abilities"_s, u"0x6002"_s};
    w.driveTook = [](Rig &r) { return r.value(12) == r.aimed; };
    w.driveState = [](Rig &r) { return u"12=%1 (aimed %2)"_s.arg(r.value(12)).arg(r.aimed); };
    w.prepare = [](Rig &r) {
        RegisterWindows(r);
        auto *f = Open<SINCOSAD>(r, WindowKind::SineCosineFactor);
        if (!f)
            return false;
        f->refreshTimer()->stop(); // the cell ticks it
        // The rotor turns by hand: the drive's signals follow it.
        for (int step = 0; step < 60; ++step) {
            r.sim.setParameter(1, 69, (step * 1997) & 0xFFFF);
            f->TimerRefresh_Timer();
        }
        if (!Child<QPushButton>(f, u"ButtonWrite"_s)->isEnabled())
            return false;
        const QString factor = Child<QLabel>(f, u"TxtFactor"_s)->text();
        bool ok = false;
        r.aimed = qint16(quint16(factor.chopped(1).toInt(&ok, 16)));
        return ok && r.aimed != r.value(12);
    };
    w.act = [](Rig &r) {
        QVERIFY(r.fault());
        Click(r.shell.findWindow(WindowKind::SineCosineFactor), u"ButtonWrite"_s);
    };
    return w;
}

// --- the automatic command: a run of mode 1 (A 300 rpm, tx 1000 ms, T 2000 ms) and its
// stop; the stop must leave the command 50 at 0, or tell the person.
Auto *OpenAuto(Rig &r)
{
    auto *a = Open<Auto>(r, WindowKind::AutomaticCommand);
    if (!a)
        return nullptr;
    QTest::mouseClick(Child<QPushButton>(a, u"ButtonAutoMode(1)"_s), Qt::LeftButton);
    for (const auto &[box, text] : {std::pair{"TxtAValue", "300"}, {"TxtTxValue", "1000"}, {"TxtTValue", "2000"}}) {
        auto *b = Child<QLineEdit>(a, QString::fromLatin1(box));
        b->setFocus();
        b->setText(QString::fromLatin1(text));
        QTest::keyClick(b, Qt::Key_Return);
    }
    return a;
}

bool StopConfirmed(Rig &r)
{
    for (const QString &text : r.person.texts())
        if (text.contains(u"could not be confirmed"_s))
            return false;
    return !qobject_cast<Auto *>(r.shell.findWindow(WindowKind::AutomaticCommand))->isRunning();
}

Writer AutoWriter(bool faultWhileRunning)
{
    Writer w;
    w.name = faultWhileRunning ? u"auto command stop"_s : u"auto command run"_s;
    w.prepare = [](Rig &r) {
        RegisterWindows(r);
        r.sim.setParameter(1, 27, 0);
        return OpenAuto(r) != nullptr;
    };
    w.act = [faultWhileRunning](Rig &r) {
        auto *a = qobject_cast<Auto *>(r.shell.findWindow(WindowKind::AutomaticCommand));
        if (!faultWhileRunning)
            QVERIFY(r.fault());
        Click(a, u"ButtonRun"_s);
        r.aimed = a->isRunning() ? 1 : 0; // what the window showed while the drive should run
        QTest::qWait(300);
        if (faultWhileRunning)
            QVERIFY(r.fault());
        if (a->isRunning())
            Click(a, u"ButtonRun"_s); // released: stop
    };
    if (faultWhileRunning) {
        // The stop: the command 50 back at 0, or the person warned that it is not.
        w.driveTook = [](Rig &r) { return r.value(50) == 0; };
        w.claimsDone = StopConfirmed;
    } else {
        // The run: the amplitude reached the drive (and the stop brought 50 back to 0);
        // the window shows a run only when the drive got its command.
        w.driveTook = [](Rig &r) {
            return r.sim.command(u"history 1"_s).contains(u":1297"_s) && r.value(50) == 0;
        };
        w.claimsDone = [](Rig &r) { return r.aimed == 1; };
    }
    w.driveState = [](Rig &r) { return u"50=%1; %2"_s.arg(r.value(50)).arg(r.sim.command(u"history 1"_s)); };
    return w;
}

// A small program for the loader (72 blocks), and one with a damaged line.
QString ProgramFile(Rig &r, bool damaged)
{
    QByteArray image = ProgramImage::Pattern(0x2400, 41);
    ProgramImage::Stamp(image, 2020);
    r.aimed = 0x2400;
    const QString binary = r.folder.filePath(u"prog.bin"_s);
    const QString hex = r.folder.filePath(damaged ? u"bad.hex"_s : u"prog.hex"_s);
    if (!ProgramImage::WriteFile(binary, image) || !ProgramImage::Objcopy(binary, hex).isEmpty())
        return {};
    if (damaged) {
        QFile file(hex);
        file.open(QIODevice::ReadWrite);
        QByteArray text = file.readAll();
        const qsizetype at = text.indexOf('\n', text.size() / 2) + 10; // a data byte of a middle line
        text[at] = text[at] == '0' ? '1' : '0';                       // its checksum no longer fits
        file.seek(0);
        file.write(text);
    }
    return hex;
}

bool ProgramTaken(Rig &r)
{
    QByteArray image = ProgramImage::Pattern(0x2400, 41);
    ProgramImage::Stamp(image, 2020);
    return r.peek(0, image.size()) == image;
}

// --- the download window's transfer.
Writer DownloadWriter()
{
    Writer w;
    w.name = u"download window"_s;
    // A lost frame: the last one, whose acknowledge is awaited 5 s. A lost acknowledge
    // or a silent loader in the middle costs the 30 s wait for a frame: not tried here.
    w.cells = {Cell::Healthy, Cell::RequestLost, Cell::Vanish, Cell::BadInput};
    w.faults[Cell::RequestLost] = u"noack 72"_s;
    w.driveTook = ProgramTaken;
    w.driveState = [](Rig &r) { return r.sim.command(u"loader 1"_s); };
    w.prepare = [](Rig &r) {
        RegisterWindows(r);
        if (ProgramFile(r, false).isEmpty() || ProgramFile(r, true).isEmpty())
            return false;
        auto *monitor = qobject_cast<Monitor *>(r.shell.openWindow(WindowKind::Download));
        return monitor && monitor->Form_Load();
    };
    w.act = [](Rig &r) {
        auto *monitor = qobject_cast<Monitor *>(r.shell.findWindow(WindowKind::Download));
        Child<QLineEdit>(monitor, u"TxtFileName"_s)->setText(r.folder.filePath(u"prog.hex"_s));
        QVERIFY(r.fault());
        Click(monitor, u"ButtonTransfer"_s);
        r.person.messages.append({monitor->statusText(), u"status"_s, PersonService::Icon::None, PersonService::Buttons::Ok});
    };
    w.actBad = [](Rig &r) {
        auto *monitor = qobject_cast<Monitor *>(r.shell.findWindow(WindowKind::Download));
        Child<QLineEdit>(monitor, u"TxtFileName"_s)->setText(r.folder.filePath(u"bad.hex"_s));
        Click(monitor, u"ButtonTransfer"_s);
        r.person.messages.append({monitor->statusText(), u"status"_s, PersonService::Icon::None, PersonService::Buttons::Ok});
        QCOMPARE(r.sim.command(u"loader 1"_s), u"LOADER 1 on FRAMES 0"_s);
    };
    w.claimsDone = [](Rig &r) {
        return qobject_cast<Monitor *>(r.shell.findWindow(WindowKind::Download))->statusText()
               == u"Transfer successfully ended"_s;
    };
    return w;
}

// --- vantorctl download FILE --yes.
Writer CliDownloadWriter()
{
    Writer w;
    w.name = u"vantorctl download"_s;
    w.commandLine = true;
    // No write of a parameter to lose the acknowledge of: no ack-lost cell.
    w.cells = {Cell::Healthy, Cell::RequestLost, Cell::Silent, Cell::Vanish, Cell::BadInput};
    w.faults[Cell::RequestLost] = u"noack 72"_s;
    w.driveTook = ProgramTaken;
    w.driveState = [](Rig &r) { return r.sim.command(u"loader 1"_s); };
    w.prepare = [](Rig &r) { return !ProgramFile(r, false).isEmpty() && !ProgramFile(r, true).isEmpty(); };
    w.act = [](Rig &r) {
        QVERIFY(r.fault());
        r.ctl({u"download"_s, r.folder.filePath(u"prog.hex"_s), u"--yes"_s});
    };
    w.actBad = [](Rig &r) {
        QCOMPARE(r.ctl({u"download"_s, r.folder.filePath(u"bad.hex"_s), u"--yes"_s}), 4);
        QVERIFY(r.sim.command(u"loader 1"_s).startsWith(u"LOADER 1 off FRAMES 0"_s));
    };
    w.claimsDone = [](Rig &r) { return !r.ctlExits.isEmpty() && r.ctlExits.last() == 0; };
    return w;
}

// --- vantorctl step, and its gain sweep.
const QStringList CliStep{u"step"_s, u"--loop"_s, u"speed"_s, u"--from"_s, u"10"_s, u"--to"_s, u"50"_s, u"--timebase"_s, u"3"_s};

Writer CliStepWriter(bool sweep)
{
    Writer w;
    w.name = sweep ? u"vantorctl step sweep"_s : u"vantorctl step"_s;
    w.commandLine = true;
    w.cells = {Cell::Healthy, Cell::RequestLost, Cell::AckLost, Cell::Silent, Cell::Vanish, Cell::BadInput};
    const QStringList sweepArguments{u"--sweep"_s, u"20=900,1000"_s};
    w.prepare = [](Rig &r) {
        r.aimed = r.value(20);
        return r.sim.setParameter(1, 27, 0);
    };
    w.act = [=](Rig &r) {
        QVERIFY(r.fault());
        r.ctl(sweep ? CliStep + sweepArguments : CliStep);
    };
    w.actBad = [=](Rig &r) {
        QStringList beyond = CliStep;
        beyond[6] = u"3100"_s; // above the maximum speed 23
        QCOMPARE(r.ctl(sweep ? beyond + sweepArguments : beyond), 2);
    };
    if (sweep) {
        // A value of the sweep reached the drive, and the original gain is back.
        w.driveTook = [](Rig &r) {
            return r.lineWrites().contains(u"20:900"_s) && r.value(20) == r.aimed && r.value(50) == 0;
        };
        w.driveState = [](Rig &r) { return u"20=%1 (original %2), 50=%3"_s.arg(r.value(20)).arg(r.aimed).arg(r.value(50)); };
    } else {
        // The command reached the drive and ends at 0.
        w.driveTook = [](Rig &r) {
            const QStringList commands = r.lineWrites().filter(u"50:"_s);
            return commands.size() > commands.count(u"50:0"_s) && r.value(50) == 0;
        };
        w.driveState = [](Rig &r) { return u"50=%1; %2"_s.arg(r.value(50)).arg(r.sim.command(u"history 1"_s)); };
    }
    w.claimsDone = [](Rig &r) { return !r.ctlExits.isEmpty() && r.ctlExits.last() == 0; };
    return w;
}

// --- vantorctl step --yes on a drive in analog command mode: the levels checked, then
// 50 = 0 and 27 = 0, then the step.
Writer CliStepFromAnalogWriter()
{
    Writer w;
    w.name = u"vantorctl step --yes from analog"_s;
    w.commandLine = true;
    w.cells = {Cell::Healthy, Cell::RequestLost, Cell::AckLost, Cell::Silent, Cell::Vanish, Cell::BadInput};
    const QStringList yes{u"--yes"_s};
    w.prepare = [](Rig &r) {
        r.aimed = r.value(27);
        return r.aimed != 0;
    };
    w.act = [=](Rig &r) {
        QVERIFY(r.fault());
        r.ctl(CliStep + yes);
    };
    w.actBad = [=](Rig &r) {
        QStringList beyond = CliStep;
        beyond[6] = u"99999"_s; // far above the maximum speed 23
        QCOMPARE(r.ctl(beyond + yes), 2);
    };
    // Digital mode, a command that reached the drive, and 0 at the end.
    w.driveTook = [](Rig &r) {
        const QStringList commands = r.lineWrites().filter(u"50:"_s);
        return r.value(27) == 0 && commands.size() > commands.count(u"50:0"_s) && r.value(50) == 0;
    };
    w.driveState = [](Rig &r) { return u"27=%1 (was %2), 50=%3"_s.arg(r.value(27)).arg(r.aimed).arg(r.value(50)); };
    w.claimsDone = [](Rig &r) { return !r.ctlExits.isEmpty() && r.ctlExits.last() == 0; };
    return w;
}

// --- the step response window: a step of the speed loop from 10 to 50 RPM, the gain
// sweep of 20 over 900 and 1000, and "Store" of a try's gains.
enum class StepButton { Step, Sweep, Store };

StepResponse *StepWindow(Rig &r)
{
    return qobject_cast<StepResponse *>(r.shell.findWindow(WindowKind::StepResponse));
}

QString StepMessage(Rig &r)
{
    return Child<QLabel>(StepWindow(r), u"LblMessage"_s)->text();
}

Writer StepWindowWriter(StepButton button)
{
    static const char *const names[] = {"step response Step", "step response Sweep", "step response Store"};
    static const char *const buttons[] = {"ButtonStep", "ButtonSweep", "ButtonStore"};
    Writer w;
    w.name = QString::fromLatin1(names[int(button)]);
    w.cells = {Cell::Healthy, Cell::RequestLost, Cell::AckLost, Cell::Silent, Cell::Vanish, Cell::DuringDownload};
    if (button != StepButton::Store)
        w.cells << Cell::BadInput;
    const QString name = QString::fromLatin1(buttons[int(button)]);
    w.prepare = [button](Rig &r) {
        RegisterWindows(r);
        TestShell &shell = r.shell;
        shell.registerWindow(WindowKind::StepResponse,
                             [&shell](int) { return new StepResponse(shell, WindowRowOf(WindowKind::StepResponse)); });
        r.aimed = r.value(20);
        auto *window = Open<StepResponse>(r, WindowKind::StepResponse);
        if (!window || !r.sim.setParameter(1, 27, 0))
            return false;
        Child<QLineEdit>(window, u"TextFrom"_s)->setText(u"10"_s);
        Child<QLineEdit>(window, u"TextTo"_s)->setText(u"50"_s);
        auto *timeBase = Child<QComboBox>(window, u"ComboTimeBase"_s);
        timeBase->setCurrentIndex(timeBase->findData(3));
        Child<QLineEdit>(window, u"TextSweep"_s)->setText(u"20: 900, 1000"_s);
        if (button != StepButton::Store)
            return true;
        // A try made with a gain that is not the stored one, which then goes back: Store
        // writes the try's (a restart of the drive would bring back the stored one).
        r.aimed += 77;
        if (!r.sim.setParameter(1, 20, r.aimed))
            return false;
        Click(window, u"ButtonStep"_s);
        return window->tries().count() == 1 && r.sim.setParameter(1, 20, r.aimed - 77);
    };
    w.act = [name](Rig &r) {
        QVERIFY(r.fault());
        Click(StepWindow(r), name);
    };
    w.actBad = [button, name](Rig &r) {
        if (button == StepButton::Sweep)
            Child<QLineEdit>(StepWindow(r), u"TextSweep"_s)->setText(u"25: 1, 2"_s); // not a gain
        else
            Child<QLineEdit>(StepWindow(r), u"TextTo"_s)->setText(u"99999"_s); // above the maximum speed
        Click(StepWindow(r), name);
    };
    w.actMidDownload = [name](Rig &r) { DuringDownload(r, [&] { Click(StepWindow(r), name); }); };
    switch (button) {
    case StepButton::Step:
        // The command reached the drive and ends at 0; a try is shown only when it was measured.
        w.driveTook = [](Rig &r) {
            const QStringList commands = r.lineWrites().filter(u"50:"_s);
            return commands.size() > commands.count(u"50:0"_s) && r.value(50) == 0;
        };
        w.claimsDone = [](Rig &r) { return StepWindow(r)->tries().count() > 0; };
        break;
    case StepButton::Sweep:
        // A value of the sweep reached the drive, and the original gain is back.
        w.driveTook = [](Rig &r) {
            return r.lineWrites().contains(u"20:900"_s) && r.value(20) == r.aimed && r.value(50) == 0;
        };
        w.claimsDone = [](Rig &r) { return StepMessage(r).startsWith(u"Sweep done"_s); };
        break;
    case StepButton::Store:
        w.driveTook = [](Rig &r) { return r.value(20) == r.aimed; };
        w.claimsDone = [](Rig &r) { return StepMessage(r).contains(u"written and stored"_s); };
        break;
    }
    w.driveState = [](Rig &r) { return u"20=%1 (aimed %2), 50=%3"_s.arg(r.value(20)).arg(r.aimed).arg(r.value(50)); };
    return w;
}

QList<Writer> Writers()
{
    return {MotorWriter(),       PositionClearWriter(), SetupGoWriter(),  SetupStoreWriter(),
            CalibrationWriter(), SineCosineWriter(),    AutoWriter(false), AutoWriter(true),
            DownloadWriter(),    CliDownloadWriter(),   CliStepWriter(false), CliStepWriter(true), CliStepFromAnalogWriter(),
            StepWindowWriter(StepButton::Step), StepWindowWriter(StepButton::Sweep), StepWindowWriter(StepButton::Store)};
}
} // namespace

class tst_write_safety_tools : public QObject
{
    Q_OBJECT

private slots:
    void cell_data() { m_matrix.addRows(Writers()); }
    void cell()
    {
        QFETCH(int, writer);
        QFETCH(int, cell);
        m_matrix.check(Writers().at(writer), Cell(cell));
    }
    void cleanupTestCase() { m_matrix.print("Write safety: set-up tools, automatic command, download"); }

private:
    Matrix m_matrix;
};

QTEST_MAIN(tst_write_safety_tools)
#include "tst_write_safety_tools.moc"
