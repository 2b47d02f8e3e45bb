// The motor setup window offscreen against the simulated drive: options by
// firmware and abilities, the encoder models, the option coupling, "&OK" writing
// and storing the drive word, the question when the window loses activation, a
// failed load writing nothing, REXROTH, the Hiperface position clear, and the
// feedback information report with its checksum and an editor already open.
#include "Controls.h"
#include "KeepingDrive.h"
#include "SimWorld.h"
#include "app/AppState.h"
#include "files/ui/EDITFILE.h"
#include "link/DriveLink.h"
#include "model/DriveModel.h"
#include "params/ValueFormat.h"
#include "setup/ui/MOTOR.h"
#include "shell/ui/WindowTable.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
// Fills a simulated drive configuration; firmware defaults to 2020 and encoderType to -1, so only
// the rows where the encoder model matters pass one, e.g. 18 for the SNS 1024 row or 0xE400 for
// the EnDat row.
SimConfig Config(int motor, int feedback, int abilities, int firmware = 2020, int encoderType = -1)
{
    SimConfig c;
    c.motorType = motor;
    c.feedbackType = feedback;
    c.abilities = abilities;
    c.firmwareVersion = firmware;
    c.encoderType = encoderType;
    return c;
}

// Each test builds its own World, so no drive state, queued answer or open window carries over
// from one test to the next.
struct World : ShellWorld
{
    explicit World(const SimConfig &config) : ShellWorld(config)
    {
        // Connects before any window opens, so the motor window's load reads from an online drive;
        // okAfterAFailedLoadWritesNothing calls it again after lifting its fault.
        link.ConnectDrive();
        // The factory's int argument is ignored; each window gets the row that WindowRowOf gives
        // for its own kind.
        shell.registerWindow(WindowKind::MotorSetup, [this](int) { return new MOTOR(shell, WindowRowOf(WindowKind::MotorSetup)); });
        shell.registerWindow(WindowKind::ParameterFileEditor, [this](int) { return new EDITFILE(shell, WindowRowOf(WindowKind::ParameterFileEditor)); });
        // The setup tool is a bare QWidget, and only the counter records that the shell asked for
        // one; setupToolButton checks that count.
        shell.registerWindow(WindowKind::SetupTool, [this](int) {
            ++setupTools;
            return new QWidget;
        });
    }
    // qFatal stops the whole run rather than failing one test, since every check after it needs an
    // active motor window; losingActivationAsks depends on this window being the active one before
    // another takes activation from it.
    MOTOR *open()
    {
        auto *window = qobject_cast<MOTOR *>(shell.openWindow(WindowKind::MotorSetup));
        if (!window)
            qFatal("no motor window");
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            qFatal("motor window not active");
        return window;
    }
    int setupTools = 0;
};

// Options are found by object name with the index as suffix, e.g. Motor(m, 1) looks up
// "OptMotorType_1".
QRadioButton *Motor(MOTOR *m, int i)
{
    return Child<QRadioButton>(m, u"OptMotorType_%1"_s.arg(i));
}
QRadioButton *Captor(MOTOR *m, int i)
{
    return Child<QRadioButton>(m, u"OptCaptorType_%1"_s.arg(i));
}
// Writes the two motor options and the five feedback options as digits around a slash, e.g.
// "10/00100" means only motor option 0 and feedback option 2 are enabled.
QString Enabled(MOTOR *m)
{
    QString s;
    for (int i = 0; i < 2; ++i)
        s += Motor(m, i)->isEnabled() ? u'1' : u'0';
    s += u'/';
    for (int i = 0; i < 5; ++i)
        s += Captor(m, i)->isEnabled() ? u'1' : u'0';
    return s;
}
void Click(QWidget *window, const QString &name)
{
    QTest::mouseClick(Child<QWidget>(window, name), Qt::LeftButton);
}
}

// Needed so SimConfig can be a QTest data column.
Q_DECLARE_METATYPE(SimConfig)

class tst_setup_motor : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives the drive, the expected enabled pattern, option 4's caption, the detected
    // encoder text, whether the position clear is enabled and the one message expected, empty
    // meaning none at all.
    void loadByDrive_data()
    {
        QTest::addColumn<SimConfig>("config");
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<QString>("caption4");
        QTest::addColumn<QString>("detected");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<QString>("message");
        // Firmware 999 leaves only brushless and resolver enabled and tells the user so, whatever
        // kinds the drive reports.
        QTest::newRow("firmware 999") << Config(0, 0, 0x4003, 999) << u"10/10000"_s << u"EnDat"_s << QString() << false
                                      << u"The firmware version 999 includes regulation only for brushless motor with a resolver feedback"_s;
        // The same drive as the next row but with encoder type 18: the text names SNS 1024 and the
        // clear stays disabled.
        QTest::newRow("hiperface SNS 1024") << Config(0, 2, 0x4802, 2020, 18) << u"10/00100"_s << u"EnDat"_s
                                            << u"SNS 1024"_s << false << QString();
        // With the simulator's default encoder type the detected text is SRM 1024 and the clear is
        // enabled.
        QTest::newRow("hiperface SRM 1024") << Config(0, 2, 0x4802) << u"10/00100"_s << u"EnDat"_s << u"SRM 1024"_s
                                            << true << QString();
        QTest::newRow("endat 0xE400") << Config(0, 4, 0x6002, 2020, 0xE400) << u"10/00001"_s << u"Endat "_s
                                      << u"Multiturn / 1024 sines/turn"_s << false << QString();
        // An asynchronous motor on an encoder enables both motor options and both resolver and
        // encoder.
        QTest::newRow("asynchronous encoder") << Config(1, 1, 0x4003) << u"11/11000"_s << u"EnDat"_s << QString()
                                              << false << QString();
    }
    void loadByDrive()
    {
        QFETCH(SimConfig, config);
        QFETCH(QString, message);
        World w(config);
        MOTOR *m = w.open();
        QCOMPARE(m->windowTitle(), u"Motor setup"_s);
        QTEST(Enabled(m), "enabled");
        QTEST(Captor(m, 4)->text(), "caption4");
        QTEST(Child<QLabel>(m, u"TxtDetectedHiperface"_s)->text(), "detected");
        QTEST(Child<QPushButton>(m, u"ButtonRaz"_s)->isEnabled(), "clear");
        // An empty message column means the person service showed nothing, not even an empty text.
        QCOMPARE(w.person.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        // Below firmware 1000 the brushless option is checked whatever motor kind the drive holds.
        QVERIFY(Motor(m, config.firmwareVersion < 1000 ? 0 : config.motorType)->isChecked());
    }

    void brushlessMovesEncoderToResolver()
    {
        // Loads an asynchronous motor with the encoder (option 1) selected, so the brushless click
        // must move that selection.
        World w(Config(1, 1, 0x4003));
        MOTOR *m = w.open();
        QVERIFY(Captor(m, 1)->isChecked());
        Click(m, u"OptMotorType_0"_s);
        QVERIFY(Captor(m, 0)->isChecked());
        QVERIFY(!Captor(m, 1)->isEnabled());
        // Going back to asynchronous only re-enables the encoder; the selection is not checked
        // here and stays on the resolver.
        Click(m, u"OptMotorType_1"_s);
        QVERIFY(Captor(m, 1)->isEnabled());
    }

    // Without "Resolver" (EnDat firmware) "Brushless" moves the selection to an option
    // the firmware offers, never to a disabled one.
    void brushlessNeverSelectsADisabledOption()
    {
        // With these abilities the resolver is disabled from load on, so the coupling has to pick
        // another option.
        World w(Config(1, 1, 0x6001));
        MOTOR *m = w.open();
        QVERIFY(Captor(m, 1)->isChecked());
        QVERIFY(!Captor(m, 0)->isEnabled());
        Click(m, u"OptMotorType_0"_s);
        QVERIFY(!Captor(m, 0)->isChecked());
        QVERIFY(!Captor(m, 1)->isEnabled());
        QVERIFY(Captor(m, 4)->isChecked());
        QVERIFY(Captor(m, 4)->isEnabled());
    }

    // Closing by the frame's close box, or with the program, is "&Cancel": no question,
    // nothing written, whatever was chosen.
    void closeBoxCancels_data()
    {
        QTest::addColumn<bool>("quitting");
        QTest::newRow("close box") << false;
        QTest::newRow("program quits") << true;
    }
    void closeBoxCancels()
    {
        QFETCH(bool, quitting);
        World w(Config(0, 0, 0x4003));
        MOTOR *m = w.open();
        Click(m, u"OptMotorType_1"_s);
        // A Yes is queued so that any question would be answered by writing; the checks that no
        // message appeared and nothing was written show that no question was asked at all.
        w.person.answers.enqueue(PersonService::Answer::Yes);
        // Only the "program quits" row marks the main window as closing.
        w.state.flags.MainWindowClosing = quitting;
        // Closes the outer frame, not the MOTOR widget, the way the frame's close box does.
        m->outerWindow()->close();
        // The window's removal from the shell may be deferred, hence the retrying check.
        QTRY_VERIFY(!w.shell.findWindow(WindowKind::MotorSetup));
        // Lets queued events run, so a late write or question would still be caught by the checks
        // below.
        QTest::qWait(0);
        QVERIFY(w.person.messages.isEmpty());
        QCOMPARE(w.writesOf(0), 0);
        QCOMPARE(w.stores(), 0);
        QCOMPARE(w.drive().setupTools().motorKind(), 0);
    }

    // A drive word that does not take the new kinds: told, nothing stored, and "&OK"
    // leaves the window open.
    void okTellsAFailedWrite()
    {
        const SimConfig config = Config(0, 0, 0x4003);
        World w(config);
        // Axis 1 becomes a KeepingDrive with kept set to {0}, so the motor kind written by "&OK"
        // does not stay in the drive.
        auto drive = std::make_unique<KeepingDrive>(1, config);
        drive->kept = {0};
        w.line.addAxis(std::move(drive));
        MOTOR *m = w.open();
        Click(m, u"OptMotorType_1"_s);
        Click(m, u"ButtonOK"_s);
        // The write is attempted exactly once, yet nothing is stored and the session keeps motor
        // kind 0.
        QCOMPARE(w.writesOf(0), 1);
        QCOMPARE(w.stores(), 0);
        // After the write's own reminder.
        QCOMPARE(w.person.texts().last(), u"The motor type could not be changed in the drive!"_s);
        QCOMPARE(w.person.texts().count(u"The motor type could not be changed in the drive!"_s), 1);
        QCOMPARE(w.state.session.MotorType, 0);
        // Gives a deferred close its chance to run before checking that the window is still open.
        QTest::qWait(0);
        QVERIFY(w.shell.findWindow(WindowKind::MotorSetup));
        Click(m, u"ButtonCancel"_s);
        QTRY_VERIFY(!w.shell.findWindow(WindowKind::MotorSetup));
    }

    void okWritesAndStoresTheKinds()
    {
        World w(Config(0, 0, 0x4003));
        MOTOR *m = w.open();
        Click(m, u"OptMotorType_1"_s);
        Click(m, u"OptCaptorType_1"_s);
        Click(m, u"ButtonOK"_s);
        // One store follows the write, and both the drive's setup tools and the session take the
        // new kinds 1 and 1.
        QCOMPARE(w.stores(), 1);
        QCOMPARE(w.drive().setupTools().motorKind(), 1);
        QCOMPARE(w.drive().setupTools().feedbackKind(), 1);
        QCOMPARE(w.state.session.MotorType, 1);
        QCOMPARE(w.state.session.FeedbackType, 1);
        QTRY_VERIFY(!w.shell.findWindow(WindowKind::MotorSetup));
        // "&OK" closes without asking the question that losing activation asks.
        QVERIFY(!w.person.texts().contains(u"Motor type has been changed, consider modifications ?"_s));
    }

    void okWithoutChangeWritesNothing()
    {
        World w(Config(0, 0, 0x4003));
        MOTOR *m = w.open();
        // With the loaded choice unchanged, "&OK" neither writes nor stores.
        Click(m, u"ButtonOK"_s);
        QCOMPARE(w.writesOf(0), 0);
        QCOMPARE(w.stores(), 0);
    }

    void okRefusedWhileTorqueEnabled()
    {
        World w(Config(0, 0, 0x4003));
        MOTOR *m = w.open();
        Click(m, u"OptMotorType_1"_s);
        // Torque is enabled after choosing and before "&OK": the only message is the "Function
        // ABORTED" one, nothing is written and the window stays visible.
        w.enable(true);
        Click(m, u"ButtonOK"_s);
        QCOMPARE(w.writesOf(0), 0);
        QCOMPARE(w.person.messages.size(), 1);
        QCOMPARE(w.person.messages[0].title, u"Function ABORTED"_s);
        QVERIFY(m->isVisible());
    }

    void okAfterAFailedLoadWritesNothing()
    {
        World w(Config(0, 0, 0x4003));
        // A Silent fault of 1 makes the load's reads fail, so the window opens with the offline
        // text and every option disabled.
        w.fault(SimLine::FaultKind::Silent, 1);
        MOTOR *m = w.open();
        QCOMPARE(w.person.texts(), QStringList{u"Drive offline, function unavailable"_s});
        QCOMPARE(Enabled(m), u"00/00000"_s);
        // The fault is lifted and the drive reconnected before "&OK", which still writes nothing:
        // the outcome rests on the failed load, not on the current link.
        w.fault(SimLine::FaultKind::Silent, 0);
        w.link.ConnectDrive();
        Click(m, u"ButtonOK"_s);
        QCOMPARE(w.writesOf(0), 0);
        QCOMPARE(w.stores(), 0);
    }

    void losingActivationAsks_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void losingActivationAsks()
    {
        QFETCH(bool, yes);
        World w(Config(0, 0, 0x4003));
        MOTOR *m = w.open();
        Click(m, u"OptMotorType_1"_s);
        // The queued answer decides the outcome: Yes writes and stores once and leaves motor kind
        // 1 in the drive, No writes nothing; the window closes in both cases.
        w.person.answers.enqueue(yes ? PersonService::Answer::Yes : PersonService::Answer::No);
        QWidget other;
        other.show();
        other.activateWindow();
        // Activating another top-level window is what makes the motor window ask.
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTRY_VERIFY(!w.shell.findWindow(WindowKind::MotorSetup));
        QCOMPARE(w.person.texts().first(), u"Motor type has been changed, consider modifications ?"_s);
        QCOMPARE(w.person.texts().count(u"Motor type has been changed, consider modifications ?"_s), 1);
        // The question comes first, exactly once, with Yes and No buttons.
        QCOMPARE(w.person.messages[0].buttons, PersonService::Buttons::YesNo);
        QCOMPARE(w.writesOf(0), yes ? 1 : 0);
        QCOMPARE(w.stores(), yes ? 1 : 0);
        QCOMPARE(w.drive().setupTools().motorKind(), yes ? 1 : 0);
    }

    void rexrothOnlyCloses()
    {
        // Feedback kind 5 puts "REXROTH " on option 4 and selects it, and the setup tool button
        // stays disabled even though abilities 0x4003 carry bit 14.
        World w(Config(0, 5, 0x4003));
        MOTOR *m = w.open();
        QCOMPARE(Captor(m, 4)->text(), u"REXROTH "_s);
        QVERIFY(Captor(m, 4)->isChecked());
        QVERIFY(!Child<QPushButton>(m, u"MotorSetupToolCmd"_s)->isEnabled());
        Click(m, u"OptMotorType_1"_s);
        Click(m, u"ButtonOK"_s);
        QCOMPARE(w.writesOf(0), 0);
        // Changing the motor and pressing "&OK" writes nothing; only the identification and load
        // reads reach the drive.
        QCOMPARE(w.readsOf(0), 2); // identification and load only
    }

    void setupToolButton()
    {
        World w(Config(0, 0, 0x4002));
        MOTOR *m = w.open();
        // The click goes through the shell's SetupTool factory, counted once.
        Click(m, u"MotorSetupToolCmd"_s);
        QCOMPARE(w.setupTools, 1);
    }

    void positionClear()
    {
        World w(Config(0, 2, 0x4802));
        // Parameter 69 holds 12345 before the window opens, so its zero after the clear shows that
        // the clear reached the drive.
        w.set(69, 12345);
        MOTOR *m = w.open();
        auto *warning = Child<QFrame>(m, u"BoxWarning"_s);
        QVERIFY(!warning->isVisible());
        Click(m, u"ButtonRaz"_s);
        QVERIFY(warning->isVisible());
        // Focus goes to "No", so a stray Enter would not clear the position.
        QVERIFY(Child<QPushButton>(m, u"ButtonNo"_s)->hasFocus());
        Click(m, u"ButtonNo"_s);
        QVERIFY(!warning->isVisible());
        QCOMPARE(w.writesOf(48), 0);
        Click(m, u"ButtonRaz"_s);
        Click(m, u"ButtonYes"_s);
        // "Yes" counts two writes under 48, fills the gauge to 100, hides the warning and marks
        // the drive as restarted.
        QCOMPARE(w.writesOf(48), 2);
        QCOMPARE(Child<QProgressBar>(m, u"Gauge"_s)->value(), 100);
        QVERIFY(!warning->isVisible());
        QVERIFY(w.state.flags.DriveRestarted);
        QCOMPARE(w.link.ReadParameter(1, 69).toInt(), 0);
    }

    void feedbackReport_data()
    {
        QTest::addColumn<bool>("corrupt");
        QTest::newRow("checksum OK") << false;
        QTest::newRow("checksum wrong") << true;
    }
    void feedbackReport()
    {
        QFETCH(bool, corrupt);
        World w(Config(0, 4, 0x6002));
        // The EnDatChecksum fault is set before the window opens, so the report built from the
        // drive carries a wrong checksum.
        if (corrupt)
            w.setupFault(SimSetupTools::Fault::EnDatChecksum);
        MOTOR *m = w.open();
        QVERIFY(Child<QPushButton>(m, u"FbInfoCmd"_s)->isEnabled());
        Click(m, u"FbInfoCmd"_s);
        auto *editor = qobject_cast<EDITFILE *>(w.shell.findWindow(WindowKind::ParameterFileEditor));
        QVERIFY(editor);
        const QStringList lines = editor->text().split(u'\n');
        QVERIFY(lines[0].startsWith(u"ENDAT feedback information"_s));
        QVERIFY(lines[1].startsWith(u"Drive: PB10    S/N:  24001"_s));
        QCOMPARE(lines[3], u"P 0 = %1H  ; EnDat alarm            "_s.arg(ToHex4(w.drive().parameter(112))));
        // Only the first nine characters are compared, the label and the start of the value.
        QCOMPARE(lines[3 + 47].left(9), u"P 47= %1"_s.arg(ToHex4(w.drive().parameter(159))).left(9));
        // The line after P 47 is the conclusion: it ends in " is OK." only when the checksum
        // matches.
        QCOMPARE(lines[3 + 48].endsWith(u" is OK."_s), !corrupt);
        if (corrupt)
            QVERIFY(lines[3 + 48].startsWith(u"Warming : the checksum "_s));
        // Saved through "Save &As" with the report's settings.
        QVERIFY(w.state.flags.FeedbackInfoMode);
        // The file answer is queued before Save, so the save dialog returns report.FBI.
        w.person.fileAnswers.enqueue(w.path(u"report.FBI"_s));
        Click(editor, u"ButtonSave"_s);
        QCOMPARE(w.person.fileRequests.last().title, u"Save FB infos in a file"_s);
        QVERIFY(QFile::exists(w.path(u"report.FBI"_s)));
    }

    void feedbackReportBesideAnOpenFile()
    {
        World w(Config(0, 4, 0x6002));
        QFile file(w.path(u"drive.VRX"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("P0=3\r\n");
        file.close();
        // The queued answer is the file the first editor opens, written just above as "P0=3" with
        // CRLF.
        w.person.fileAnswers.enqueue(w.path(u"drive.VRX"_s));
        auto *first = qobject_cast<EDITFILE *>(w.shell.openWindow(WindowKind::ParameterFileEditor));
        QCOMPARE(first->fileTitle(), u"drive.VRX"_s);
        // Makes the first editor hold an unsaved change, so the report has to ask about it before
        // replacing it.
        first->setReportText(u"P0=4"_s);
        QVERIFY(first->isModified());
        MOTOR *m = w.open();
        // Answers No to "Save drive.VRX modification ?", so the change is dropped, not written.
        w.person.answers.enqueue(PersonService::Answer::No);
        Click(m, u"FbInfoCmd"_s);
        QVERIFY(w.person.texts().contains(u"Save drive.VRX modification ?"_s));
        auto *report = qobject_cast<EDITFILE *>(w.shell.findWindow(WindowKind::ParameterFileEditor));
        QVERIFY(report);
        // The report replaces the file in the only editor window and has no file name of its own.
        QVERIFY(report->fileName().isEmpty());
        QVERIFY(report->text().startsWith(u"ENDAT feedback information"_s));
        w.person.fileAnswers.enqueue(w.path(u"report.FBI"_s));
        Click(report, u"ButtonSave"_s);
        QCOMPARE(w.person.fileRequests.last().title, u"Save FB infos in a file"_s);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file keeps its original bytes: neither the dropped "P0=4" nor the saved report went
        // into it.
        QCOMPARE(file.readAll(), QByteArray("P0=3\r\n"));
    }
};

// A full GUI application is needed because the tests open real windows.
QTEST_MAIN(tst_setup_motor)
#include "tst_setup_motor.moc"
