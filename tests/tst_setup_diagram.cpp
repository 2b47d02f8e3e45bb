// The regulation loop diagram offscreen against the simulated drive: the drawing
// in speed-loop and current-loop modes, the loop option writing 26 and changing
// the scales of 50 and 29, the encoder input check boxes and 14 (with the type
// code of an EnDat encoder kept), the blocks by firmware and feedback, blocks
// opening and closing their adjust windows, an offline activation, the layout code.
#include "Controls.h"
#include "KeepingDrive.h"
#include "SimWorld.h"
#include "app/AppState.h"
#include "editor/ui/Param.h"
#include "link/DriveLink.h"
#include "setup/ui/ADJUST.h"
#include "setup/ui/SCHEMA.h"
#include "shell/ui/WindowTable.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
// Defaults used by most tests: feedback 0, firmware 2020, abilities 0x0002; the data rows vary
// these.
SimConfig Config(int feedback = 0, int firmware = 2020, int abilities = 0x0002)
{
    SimConfig c;
    c.feedbackType = feedback;
    c.firmwareVersion = firmware;
    c.abilities = abilities;
    return c;
}

// Registers the adjust window too, because clicking a diagram block opens the adjust window of
// that block's group through the shell.
struct World : ShellWorld
{
    explicit World(const SimConfig &config = Config()) : ShellWorld(config)
    {
        link.ConnectDrive();
        shell.registerWindow(WindowKind::LoopDiagram, [this](int) { return new SCHEMA(shell, WindowRowOf(WindowKind::LoopDiagram)); });
        shell.registerWindow(WindowKind::Adjust, [this](int group) { return new ADJUST(shell, WindowRowOf(WindowKind::Adjust), group); });
    }
    // Unlike the adjust helper, this calls Form_Activate explicitly; that call reads the drive's
    // state into the drawing.
    SCHEMA *open()
    {
        auto *diagram = qobject_cast<SCHEMA *>(shell.openWindow(WindowKind::LoopDiagram));
        if (!diagram)
            qFatal("no diagram");
        diagram->activateWindow();
        if (!QTest::qWaitForWindowActive(diagram))
            qFatal("diagram not active");
        diagram->Form_Activate();
        return diagram;
    }
    // Cast to quint16 so words with the top bit set compare as positive numbers, e.g. 0xE803 reads
    // 59395 rather than a negative int16.
    int value(int parameter) { return quint16(drive().parameter(parameter)); }
};

QCheckBox *Box(SCHEMA *d, const QString &name)
{
    return Child<QCheckBox>(d, name);
}

// Saves the diagram as a picture when SCREENSHOT_DIR is set.
void Shoot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(w->grab().save(QDir(dir).filePath(name)));
}
}

// Declared so SimConfig can be used as a data column in blocksByDrive_data.
Q_DECLARE_METATYPE(SimConfig)

class tst_setup_diagram : public QObject
{
    Q_OBJECT
private slots:
    void loopModeAtActivation_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("current");
        QTest::addColumn<QPoint>("command");
        QTest::addColumn<QString>("unit50");
        // Mode 0 draws the speed loop and 1 the current loop; any other value, such as 2, is drawn
        // as the speed loop. The command block's expected position and the unit of 50 change with
        // the mode.
        QTest::newRow("speed loop") << 0 << false << QPoint(90, 2040) << u"RPM"_s;
        QTest::newRow("current loop") << 1 << true << QPoint(1590, 2730) << u"Apeak"_s;
        QTest::newRow("other value is speed") << 2 << false << QPoint(90, 2040) << u"RPM"_s;
    }
    void loopModeAtActivation()
    {
        QFETCH(int, mode);
        QFETCH(bool, current);
        QFETCH(QPoint, command);
        World w;
        w.set(26, mode);
        SCHEMA *d = w.open();
        QCOMPARE(d->windowTitle(), u"Regulation loop "_s);
        QCOMPARE(d->isCurrentLoop(), current);
        QCOMPARE(Child<QRadioButton>(d, u"OptSpeedorCurrentLoop_0"_s)->isChecked(), current);
        QCOMPARE(Child<QRadioButton>(d, u"OptSpeedorCurrentLoop_1"_s)->isChecked(), !current);
        QCOMPARE(Child<QPushButton>(d, u"ButtonSpeedController"_s)->isVisible(), !current);
        QCOMPARE(Child<QLabel>(d, u"BoxLimitation"_s)->isVisible(), !current);
        // The block position is measured in twips, within 15 twips; QVERIFY2 prints the actual
        // position when it fails.
        const QPoint at = d->blockPositionTwips(u"ButtonSpeedCommand"_s);
        QVERIFY2(qAbs(at.x() - command.x()) <= 15 && qAbs(at.y() - command.y()) <= 15,
                 qPrintable(u"%1,%2"_s.arg(at.x()).arg(at.y())));
        QTEST(w.state.catalogue.unit(50), "unit50");
        QCOMPARE(w.writesOf(26), 0); // showing the drive's state writes nothing
        Shoot(d, current ? u"loop-diagram-current.png"_s : u"loop-diagram-speed.png"_s);
    }

    void loopOptionWrites()
    {
        World w;
        SCHEMA *d = w.open();
        // Button _0 selects the current loop: it writes 1 to parameter 26 and switches parameters
        // 50 and 29 to current units.
        QTest::mouseClick(Child<QRadioButton>(d, u"OptSpeedorCurrentLoop_0"_s), Qt::LeftButton);
        QCOMPARE(w.value(26), 1);
        QVERIFY(d->isCurrentLoop());
        QCOMPARE(w.state.catalogue.unit(50), u"Apeak"_s);
        QCOMPARE(w.state.catalogue.unit(29), u"A/s"_s);
        // In current mode the scale of 50 is half the scale of 67, rounded through float, so the
        // comparison expects single precision.
        QCOMPARE(w.state.catalogue.scale(50).value, double(float(w.state.catalogue.scale(67).value / 2.0)));
        QTest::mouseClick(Child<QRadioButton>(d, u"OptSpeedorCurrentLoop_1"_s), Qt::LeftButton);
        QCOMPARE(w.value(26), 0);
        QCOMPARE(w.state.catalogue.unit(50), u"RPM"_s);
        QCOMPARE(w.state.catalogue.unit(29), u"RPM/s"_s);
        // Back in speed mode, 29 returns to a scale of 54 and 50 to the session's digital command
        // scale.
        QCOMPARE(w.state.catalogue.scale(29).value, 54.0);
        QCOMPARE(w.state.catalogue.scale(50), Scale::single(w.state.session.DigitalCommandScale));
    }

    // A drive that keeps 26: the diagram, the option and the units show its speed
    // loop, and the person is told.
    void loopOptionFollowsTheDrive()
    {
        World w;
        // A KeepingDrive on axis 1 accepts the write to 26 (one write counted) but still reads 0
        // afterwards.
        auto drive = std::make_unique<KeepingDrive>(1, Config());
        drive->kept = {26, 14};
        w.line.addAxis(std::move(drive));
        SCHEMA *d = w.open();
        QTest::mouseClick(Child<QRadioButton>(d, u"OptSpeedorCurrentLoop_0"_s), Qt::LeftButton);
        QCOMPARE(w.writesOf(26), 1);
        QCOMPARE(w.value(26), 0);
        QVERIFY(!d->isCurrentLoop());
        QVERIFY(Child<QRadioButton>(d, u"OptSpeedorCurrentLoop_1"_s)->isChecked());
        QCOMPARE(w.state.catalogue.unit(50), u"RPM"_s);
        QCOMPARE(w.state.catalogue.unit(29), u"RPM/s"_s);
        // After the write's own save reminder.
        QCOMPARE(w.person.texts().last(), u"The loop mode could not be changed in the drive!"_s);
        // 14 likewise: the box shows the drive's bit again.
        QTest::mouseClick(Box(d, u"ChkEncoderInput"_s), Qt::LeftButton);
        QCOMPARE(w.value(14), 0);
        QVERIFY(!Box(d, u"ChkEncoderInput"_s)->isChecked());
        QVERIFY(d->paths().encoderSimu);
        QCOMPARE(w.person.texts().last(), u"The encoder input configuration could not be changed in the drive!"_s);
        // The loop mode message appears only once: reverting the encoder box does not repeat it.
        QCOMPARE(w.person.texts().count(u"The loop mode could not be changed in the drive!"_s), 1);
    }

    // The units and scales of 50 and 29 follow 26 at a reconnection and after a change
    // in the parameter editor, also back from the current loop.
    void unitsFollowTheDrivesLoopMode()
    {
        World w;
        const ParameterCatalogue &c = w.state.catalogue;
        w.set(26, 1);
        // Reconnecting reads 26 and sets the units of 50 and 29 from it, with no diagram open.
        w.link.ConnectDrive();
        QCOMPARE(c.unit(50), u"Apeak"_s);
        QCOMPARE(c.unit(29), u"A/s"_s);
        w.set(26, 0);
        w.link.ConnectDrive();
        QCOMPARE(c.unit(50), u"RPM"_s);
        QCOMPARE(c.unit(29), u"RPM/s"_s);
        QCOMPARE(c.scale(29).value, 54.0);
        QCOMPARE(c.scale(50), Scale::single(w.state.session.DigitalCommandScale));

        // Typed into the editor's row of 26 (row 10 at position 16).
        w.shell.registerWindow(WindowKind::ParameterEditor, [&w](int) { return new Param(w.shell, WindowRowOf(WindowKind::ParameterEditor)); });
        w.state.settings.ParamEditorRows = 15;
        auto *editor = qobject_cast<Param *>(w.shell.openWindow(WindowKind::ParameterEditor));
        QVERIFY(editor);
        editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor));
        // The editor's refresh timer is stopped so no refresh overwrites the typed text.
        editor->refreshTimer()->stop();
        Child<QScrollBar>(editor, u"VScroll1"_s)->setValue(16);
        QLineEdit *box = Child<QLineEdit>(editor, u"TxtParameterDec_10"_s);
        // Typing 1 and then 0 shows that a write from the editor switches the units in both
        // directions.
        for (const auto &[typed, unit50, unit29] :
             {std::tuple{u"1"_s, u"Apeak"_s, u"A/s"_s}, std::tuple{u"0"_s, u"RPM"_s, u"RPM/s"_s}}) {
            box->setFocus(Qt::OtherFocusReason);
            box->selectAll();
            QTest::keyClicks(box, typed);
            QTest::keyClick(box, Qt::Key_Return);
            QCOMPARE(w.value(26), typed.toInt());
            QCOMPARE(c.unit(50), unit50);
            QCOMPARE(c.unit(29), unit29);
        }
        // After returning to 0, parameter 29 has its speed scale of 54 again rather than keeping
        // the current-loop scale.
        QCOMPARE(c.scale(29).value, 54.0);
    }

    void checkBoxesWriteFourteen()
    {
        World w;
        // 0x0107 sets bits 0, 1, 2 and 8; the two boxes start checked and the encoder input path
        // is shown.
        w.set(14, 0x0107);
        SCHEMA *d = w.open();
        QVERIFY(Box(d, u"ChkEncoderInput"_s)->isChecked());
        QVERIFY(Box(d, u"ChkResetCounter"_s)->isChecked());
        QVERIFY(d->paths().encoderInp);
        QVERIFY(!d->paths().encoderSimu);
        QTest::mouseClick(Box(d, u"ChkResetCounter"_s), Qt::LeftButton);
        // 0x0107 becomes 1, so bits 1 and 2 go as well as bit 8: the written word is built from
        // the boxes' states.
        QCOMPARE(w.value(14), 1); // bit 8 cleared, as the boxes say
        QTest::mouseClick(Box(d, u"ChkEncoderInput"_s), Qt::LeftButton);
        QCOMPARE(w.value(14), 0);
        QVERIFY(d->paths().encoderSimu);
        QVERIFY(!d->paths().encoderInp);
    }

    void enDatKeepsItsTypeCode()
    {
        World w(Config(4, 2020, 0x2002));
        // With EnDat feedback, the top bits (0xE800) are kept when a box is written: clicking the
        // reset counter box turns 0xE801 into 0xE803.
        w.set(14, 0xE801);
        SCHEMA *d = w.open();
        QVERIFY(Box(d, u"ChkEncoderInput"_s)->isChecked());
        QTest::mouseClick(Box(d, u"ChkResetCounter"_s), Qt::LeftButton);
        QCOMPARE(w.value(14), 0xE803);
        // The fresh read fails: nothing is written and the box shows the drive's state.
        const int writes = w.writesOf(14);
        // A dropped reply makes the read before the write fail, so no write is sent and the box is
        // set back to checked.
        w.fault(SimLine::FaultKind::Drop, 1);
        QTest::mouseClick(Box(d, u"ChkEncoderInput"_s), Qt::LeftButton);
        QCOMPARE(w.writesOf(14), writes);
        QVERIFY(Box(d, u"ChkEncoderInput"_s)->isChecked());
        QCOMPARE(w.value(14), 0xE803);
    }

    void blocksByDrive_data()
    {
        QTest::addColumn<SimConfig>("config");
        QTest::addColumn<bool>("can");
        QTest::addColumn<bool>("slave");
        QTest::addColumn<QString>("feedback");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<bool>("simulation");
        QTest::addColumn<bool>("boxesShown");
        QTest::addColumn<bool>("boxesEnabled");
        // Each row sets which blocks are visible, the feedback button's text, the letter label and
        // whether the encoder boxes are shown and enabled.
        QTest::newRow("2760 with CAN") << Config(0, 2760) << true << false << u"Feedback"_s << u"R"_s << true << true << true;
        QTest::newRow("2800 without") << Config(0, 2800) << false << false << u"Feedback"_s << u"R"_s << true << true << true;
        QTest::newRow("encoder slave") << Config(1, 2020, 0x000A) << false << true << u"Feedback"_s << u"R"_s << true << true
                                       << true;
        QTest::newRow("hiperface") << Config(2, 2020, 0x0802) << false << false << u"Hiperface"_s << u"H"_s << true << false
                                   << true;
        // UVW hides the encoder simulation block and shows the boxes disabled.
        QTest::newRow("uvw") << Config(3) << false << false << u"Feedback"_s << u"F"_s << false << true << false;
    }
    void blocksByDrive()
    {
        QFETCH(SimConfig, config);
        World w(config);
        SCHEMA *d = w.open();
        QTEST(Child<QPushButton>(d, u"Button_CAN_adj"_s)->isVisible(), "can");
        QTEST(Child<QPushButton>(d, u"Button_codslave_adj"_s)->isVisible(), "slave");
        QTEST(Child<QPushButton>(d, u"ButtonResolver"_s)->text(), "feedback");
        QTEST(Child<QLabel>(d, u"LblLetter"_s)->text(), "letter");
        QTEST(Child<QPushButton>(d, u"ButtonEncoderSimul"_s)->isVisible(), "simulation");
        QTEST(Box(d, u"ChkEncoderInput"_s)->isVisible(), "boxesShown");
        QTEST(Box(d, u"ChkResetCounter"_s)->isEnabled(), "boxesEnabled");
        if (config.feedbackType == 2)
            QCOMPARE(Child<QPushButton>(d, u"ButtonEncoderSimul"_s)->text(), u"SSI OUTPUT"_s);
        if (config.feedbackType == 3)
            QCOMPARE(Child<QLabel>(d, u"LblFeedback"_s)->text(), u"  UVW"_s);
    }

    // A left click opens the adjust window of the block's group: current controller 3, speed
    // command 6, and encoder simulation 7 for EnDat. A right-button press closes a window; QTRY
    // waits until it is gone.
    void blocksOpenAndCloseAdjustWindows()
    {
        World w(Config(4, 2020, 0x2002));
        SCHEMA *d = w.open();
        QTest::mouseClick(Child<QPushButton>(d, u"ButtonCurrentController"_s), Qt::LeftButton);
        auto *current = qobject_cast<ADJUST *>(w.shell.findWindow(WindowKind::Adjust, 3));
        QVERIFY(current);
        QCOMPARE(current->windowTitle(), u"Adjust Current Loop Parameters"_s);
        QTest::mouseClick(Child<QPushButton>(d, u"ButtonSpeedCommand"_s), Qt::LeftButton);
        QVERIFY(w.shell.findWindow(WindowKind::Adjust, 6));
        QTest::mouseClick(Child<QPushButton>(d, u"ButtonEncoderSimul"_s), Qt::LeftButton);
        QVERIFY(w.shell.findWindow(WindowKind::Adjust, 7)); // EnDat: the SSI output group
        QTest::mousePress(Child<QPushButton>(d, u"ButtonCurrentController"_s), Qt::RightButton);
        QTRY_VERIFY(!w.shell.findWindow(WindowKind::Adjust, 3));
        QVERIFY(w.shell.findWindow(WindowKind::Adjust, 6));
        // The encoder simulation's right button closes group 0's window, not group 7's.
        w.shell.openWindow(WindowKind::Adjust, 0);
        QTest::mousePress(Child<QPushButton>(d, u"ButtonEncoderSimul"_s), Qt::RightButton);
        QTRY_VERIFY(!w.shell.findWindow(WindowKind::Adjust, 0));
        QVERIFY(w.shell.findWindow(WindowKind::Adjust, 7));
    }

    void offlineActivationLeavesTheDrawing()
    {
        World w;
        w.set(26, 1);
        SCHEMA *d = w.open();
        QVERIFY(d->isCurrentLoop());
        w.set(26, 0);
        w.state.session.DriveOnline = false;
        // Offline, activation sends nothing on the transport and keeps the current-loop drawing,
        // although the drive now holds 0.
        const qsizetype sent = w.transport.written().size();
        d->Form_Activate();
        QCOMPARE(w.transport.written().size(), sent);
        QVERIFY(d->isCurrentLoop());
    }

    void layoutCodeSix()
    {
        World w;
        SCHEMA *d = w.open();
        w.state.settings.SaveWindowsWhenQuit = true;
        w.state.flags.MainWindowClosing = true;
        d->close();
        // The diagram's layout record has 6 as its second field.
        QCOMPARE(w.state.settings.WindowLayoutList.split(u',').value(1), u"6"_s);
    }
};

// QTEST_MAIN creates the application object and runs the private slots as test functions.
QTEST_MAIN(tst_setup_diagram)
#include "tst_setup_diagram.moc"
