// The whole application shell started against the simulated drive (in-process, on a
// virtual clock): start-up order and messages, drive panels, supervision through the
// main window, saved layout, exit sequence, single instance, bad input.
#include "LoopbackTransport.h"
#include "app/AppState.h"
#include "app/Maker.h"
#include "kit/ui/Twips.h"
#include "link/DriveLink.h"
#include "link/SerialTransport.h"
#include "model/SimLine.h"
#include "shell/ui/AboutBox.h"
#include "shell/ui/BackGRD.h"
#include "shell/ui/PROGRESS.h"
#include "shell/ui/QtPersonService.h"
#include "shell/ui/VantorApplication.h"
#include "shell/ui/WindowTable.h"
#include "shell/ui/start.h"
#include "views/ui/Alarms.h"
#include "views/ui/Status.h"

#include "ScriptedPersonService.h"

#include <QAbstractButton>
#include <QAction>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <memory>

namespace
{
using Icon = PersonService::Icon;

// Each call gives a new name made of the process id and a counter. Worlds in the same run, and
// runs on the same machine, then never find each other's single-instance server.
QString UniqueInstanceName()
{
    static int count = 0;
    return QStringLiteral("vantor-shell-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++count);
}

// One application folder, the drive line, and the application started on them.
struct ShellWorld
{
    // The application folder: the settings file, logo files and marker files are written here
    // before run.
    QTemporaryDir dir;
    SimLine line;
    // Connects the application to the simulated line, whose virtual clock the tests read.
    LoopbackTransport loopback{line};
    // Records every message the application shows and answers them from a script.
    ScriptedPersonService person;
    std::unique_ptr<VantorApplication> app;
    QString instanceName = UniqueInstanceName();

    void writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Writes the settings file the application reads at start.
    void settings(const QByteArray &text) { writeFile(QStringLiteral("Kestrix.wui"), text); }

    // realPort: the serial port itself instead of the simulator's loopback.
    bool run(int splashMs = 0, bool realPort = false)
    {
        VantorApplication::Options options;
        options.appFolder = dir.path();
        options.person = &person;
        // With realPort, no transport is given, so the application opens the port named in the
        // settings.
        options.transport = realPort ? nullptr : &loopback;
        options.splashMinimumMs = splashMs;
        options.instanceName = instanceName;
        // The time allowed for the other instance to reply. The fake first instance that does not
        // answer, in secondInstanceEnds, holds the connection 500 ms, longer than this.
        options.instanceReplyMs = 200;
        app = std::make_unique<VantorApplication>(options);
        // Returns false when the application does not start, as when another instance already
        // runs.
        return app->Start();
    }

    start &main() { return *app->mainWindow(); }
    AppState &state() { return app->state(); }
    // Finds the label by object name and returns its text.
    QString text(const char *name) { return main().findChild<QLabel *>(QString::fromLatin1(name))->text(); }
    QColor background(const char *name)
    {
        return main().findChild<QLabel *>(QString::fromLatin1(name))->palette().color(QPalette::Window);
    }
    QToolButton *button(const char *name) { return main().findChild<QToolButton *>(QString::fromLatin1(name)); }
    // Matches the exact caption, ampersand included. Returns the first action with that caption,
    // or null.
    QAction *item(const QString &caption)
    {
        for (QAction *action : main().findChildren<QAction *>()) {
            if (action->text() == caption)
                return action;
        }
        return nullptr;
    }
    // Calls the supervision timer's slot directly, n times. The virtual clock moves only as the
    // drive traffic makes it, so there is no real 450 ms wait.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            main().TimerOnOffLineTest_Timer();
    }
    QStringList windowTitles()
    {
        QStringList titles;
        // In creation order, so the titles list in the order the windows opened.
        for (QMdiSubWindow *sub : main().workspace()->subWindowList(QMdiArea::CreationOrder))
            titles << sub->widget()->windowTitle();
        return titles;
    }
};

// A 40 by 30 picture filled with one colour and saved as BMP in memory. It is a readable logo
// whose pixels can be checked.
QByteArray Bmp(const QColor &colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}
}

class TestShell : public QObject
{
    Q_OBJECT

private slots:
    void startsAgainstTheDrive()
    {
        ShellWorld w;
        // Sets the drive's parameter 66 to 30, which the fourth tick shows as "30°C".
        w.line.axis(1)->setParameter(66, 30);
        QVERIFY(w.run());
        QVERIFY(w.person.messages.isEmpty());
        QCOMPARE(w.main().windowTitle(), QStringLiteral("VRX Vantor User Software  V3.01  "));
        QCOMPARE(w.text("BoxDriveInfo_LblDriveType"), QStringLiteral("Drive type PB10"));
        QCOMPARE(w.text("LblDriveFirmware"), QStringLiteral("Vector 2020"));
        QCOMPARE(w.text("BoxMotor_LblMotorType"), QStringLiteral("Motor: Brushless"));
        QCOMPARE(w.text("BoxMotor_LblCaptorType"), QStringLiteral("Feedback: Resolver"));
        QCOMPARE(w.text("BoxAxisNumber"), QStringLiteral("Axis 1"));
        QVERIFY(w.main().isVisible());
        QVERIFY(w.main().findChild<BackGRD *>(QStringLiteral("BackGRD"))->isVisible());
        // A fresh start with no saved layout opens no inner windows.
        QVERIFY(w.windowTitles().isEmpty());

        QTimer *timer = w.main().supervisionTimer();
        QCOMPARE(timer->objectName(), QStringLiteral("TimerOnOffLineTest"));
        QCOMPARE(timer->interval(), 450);
        QVERIFY(timer->isActive());

        // The temperature comes with the fourth tick.
        w.ticks(4);
        QCOMPARE(w.text("BoxDriveTemp"), QStringLiteral("30°C"));
        QCOMPARE(w.background("BoxDriveTemp"), QColor(128, 0, 128));
        // The alarm poll of ticks 2 and 4 lit the traffic light: no alarm, drive not enabled.
        QCOMPARE(w.main().alarmLight(), AlarmLight::Orange);
    }

    void overlappedReadsThatFailAreTold_data()
    {
        // Columns: the settings text, and how many times the suspended-overlap notice is shown
        // after the parameter list read.
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("toldAfterRead");
        // Asked for: a garbling line is worth a word. Found out: nothing to tell.
        QTest::newRow("always") << QByteArray("[PREFERENCES]\r\nOVERLAPPED_READS=YES\r\n") << 1;
        QTest::newRow("automatic (no key)") << QByteArray("[PREFERENCES]\r\n") << 0;
    }

    void overlappedReadsThatFailAreTold()
    {
        QFETCH(QByteArray, settings);
        QFETCH(int, toldAfterRead);
        ShellWorld w;
        w.settings(settings);
        // A paced half-duplex line garbles overlapped reads, which makes the link fall back to one
        // read at a time.
        w.line.setPaced(true);
        w.line.setHalfDuplex(true);
        QVERIFY(w.run());
        // Overlap must be on at start, in both rows, for the fallback to happen at all.
        QVERIFY(w.state().session.OverlappedReads != OverlappedReadMode::Never);
        // Counts only the suspended-overlap notices among all messages shown.
        const auto told = [&w] {
            int count = 0;
            for (const auto &m : w.person.messages)
                count += m.text == start::OverlappedReadsSuspendedText ? 1 : 0;
            return count;
        };
        QCOMPARE(told(), 0);
        // The parameter editor's list read meets the garbling line: the person is told
        // once, after the read; the reads that follow go one at a time with right values.
        QTest::mouseClick(w.button("ButtonParametersUtility"), Qt::LeftButton);
        // The parameter editor's list read suspends overlap. QTRY waits because the read runs
        // while events are processed.
        QTRY_VERIFY(w.app->link().overlapSuspended());
        QTRY_COMPARE(told(), toldAfterRead);
        QCOMPARE(w.app->link().lineOverlap(), DriveLink::LineOverlap::NotCarried);
        w.line.axis(1)->setParameter(21, -1234);
        // After the fallback a direct read still returns the value just set in the drive.
        QVERIFY(w.app->link().ReadParameterList(1, w.state().lists.ParameterFileList, 95));
        QCOMPARE(w.state().lastRead[21], -1234);
        // Lets any late queued notice arrive. The count must stay where it was after the first
        // read.
        QTest::qWait(10);
        QCOMPARE(told(), toldAfterRead);
    }

    void toolBarButtons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tip");
        QTest::newRow("parameters") << "ButtonParametersUtility" << "Parameters";
        QTest::newRow("save file") << "ButtonSaveParamInFile" << "Save param";
        QTest::newRow("read file") << "ButtonReadParamFromFile" << "Read param";
        QTest::newRow("flash") << "ButtonSaveParamInFlash" << "Save param in flash";
        QTest::newRow("reset") << "ButtonResetDrive" << "Reset drive";
        QTest::newRow("scope") << "ButtonScope" << "Scope";
        QTest::newRow("monitor") << "ButtonMonitor" << "Monitor";
        QTest::newRow("alarms") << "ButtonAlarmStatus" << "Alarms, status";
        QTest::newRow("automatic") << "ButtonAutomaticMode" << "Automatic command";
        QTest::newRow("loop") << "ButtonLoopSchema" << "Diagram loop";
    }
    void toolBarButtons()
    {
        QFETCH(QString, name);
        QFETCH(QString, tip);
        ShellWorld w;
        QVERIFY(w.run());
        auto *button = w.main().findChild<QToolButton *>(name);
        QVERIFY(button);
        QCOMPARE(button->toolTip(), tip);
        QVERIFY(!button->icon().isNull());
        QVERIFY(button->isVisible());
        // 555 twips, converted with the button's own screen resolution.
        QCOMPARE(button->height(), TwipsToPixels(555, button));
    }

    void menuItems_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        // Pairs of caption, ampersand included, and shortcut. An empty shortcut gives an empty
        // QKeySequence, so those items must have no shortcut.
        const char *const items[][2] = {
            {"&Recall parameters from a file", "Ctrl+R"}, {"&Save parameters in a file", "Ctrl+S"},
            {"Edi&t a parameter file", "Ctrl+E"}, {"&Printer setup...", ""}, {"&Exit", "Ctrl+Q"},
            {"&Status", ""}, {"&Alarms", "Ctrl+A"}, {"&Motor State", ""}, {"Motor &type..", ""},
            {"&Motor parameters...", ""}, {"&Change drive axis", ""}, {"&Serial Link...", ""},
            {"Software &Preferences...", ""}, {"&Download of programs...", "Ctrl+M"}, {"&Restart CU", "Shift+F7"},
            {"software_enable", "F4"}, {"DebugWindow", "Ctrl+D"}, {"Calibration", ""}, {"Macro", "Ctrl+X"},
            {"Sa&ve parameters in drive", "F2"}, {"&Drive parameters...", "Ctrl+P"},
            {"Loop &parameters adjust...", ""}, {"&Loop diagram..", "Ctrl+L"}, {"&Scope...", "Ctrl+O"},
            {"Scope &8 channels...", "Ctrl+Shift+O"},
            {"&Automatic command...", ""}, {"Drive &information...", "Ctrl+I"}, {"Adjust windows", "Alt+Backspace"},
            {"&Cascade", ""}, {"&Index", ""}, {"&Commands", ""}, {"&Keyboard shortcuts", ""}, {"&Using help", ""},
            {"About Vantor User", "Ctrl+B"},
        };
        for (const auto &item : items)
            QTest::newRow(item[0]) << QString::fromUtf8(item[0]) << QString::fromLatin1(item[1]);
    }
    void menuItems()
    {
        QFETCH(QString, caption);
        QFETCH(QString, shortcut);
        ShellWorld w;
        QVERIFY(w.run());
        QAction *action = w.item(caption);
        QVERIFY(action);
        // Compares with QKeySequence built from text, so "Ctrl+Shift+O" and the like must parse to
        // the action's exact key sequence.
        QCOMPARE(action->shortcut(), QKeySequence(shortcut));
    }

    void hiddenMenuItems()
    {
        // Firmware 2020: no software enable, no calibration; no marker file: no debug window.
        ShellWorld w;
        QVERIFY(w.run());
        QVERIFY(!w.item(QStringLiteral("software_enable"))->isVisible());
        QVERIFY(!w.item(QStringLiteral("Calibration"))->isVisible());
        QVERIFY(!w.item(QStringLiteral("DebugWindow"))->isVisible());

        ShellWorld marked;
        // An empty file is enough: only its presence makes the debug item visible.
        marked.writeFile(QStringLiteral("VRX.SA"), QByteArray());
        QVERIFY(marked.run());
        QVERIFY(marked.item(QStringLiteral("DebugWindow"))->isVisible());
    }

    void driveGoneAndBack()
    {
        ShellWorld w;
        QVERIFY(w.run());
        w.ticks(5);
        QVERIFY(!w.text("BoxDriveTemp").isEmpty());
        w.line.injectFault(SimLine::FaultKind::Silent, 1, w.loopback.virtualClock().nowUs());
        // Within 1.8 s (four ticks) the panels show the drive offline.
        w.ticks(4);
        QCOMPARE(w.text("BoxDriveInfo_LblDriveType"), QStringLiteral("Drive Offline"));
        QCOMPARE(w.text("LblDriveFirmware"), QString());
        QCOMPARE(w.text("BoxDriveTemp"), QString());
        QCOMPARE(w.background("BoxDriveTemp"), QColor(192, 192, 192));
        QCOMPARE(w.text("BoxMotor_LblMotorType"), QStringLiteral("Motor :"));
        QCOMPARE(w.text("BoxMotor_LblCaptorType"), QStringLiteral("Feedback :"));
        // A silent drive turns the traffic light red.
        QCOMPARE(w.main().alarmLight(), AlarmLight::Red);

        w.line.injectFault(SimLine::FaultKind::Silent, 0, w.loopback.virtualClock().nowUs());
        w.ticks(4);
        QCOMPARE(w.text("BoxDriveInfo_LblDriveType"), QStringLiteral("Drive type PB10"));
        QCOMPARE(w.text("LblDriveFirmware"), QStringLiteral("Vector 2020"));
        QCOMPARE(w.text("BoxDriveTemp"), QStringLiteral("35°C"));
    }

    void startUpMessages_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("serialLinkWindow");
        // A device path that does not exist. It is reported with the same "already used" text as a
        // busy port.
        const QString missing = QStringLiteral("/nonexistent/vantor-tty");
        QTest::newRow("device does not exist")
            << "missing" << QStringList{missing + QStringLiteral(" already used\nSelect another port")}
            << "Serial port error" << true;
        QTest::newRow("port in use") << "in use"
                                     << QStringList{QStringLiteral("COM1 already used\nSelect another port")}
                                     << "Serial port error" << true;
        QTest::newRow("no drive") << "silent" << QStringList{QStringLiteral("Drive not online !")} << "Warning"
                                  << false;
    }
    void startUpMessages()
    {
        QFETCH(QString, situation);
        QFETCH(QStringList, texts);
        QFETCH(QString, title);
        QFETCH(bool, serialLinkWindow);
        ShellWorld w;
        bool realPort = false;
        if (situation == QLatin1String("missing")) {
            w.settings("[SERIAL LINK]\r\nDEVICE=/nonexistent/vantor-tty\r\n");
            // Uses the real serial code so the missing device is actually opened and fails.
            realPort = true;
        } else if (situation == QLatin1String("in use")) {
            // A port that refuses to open, as one held by another program.
            w.line.injectFault(SimLine::FaultKind::Vanish, 60000, 0);
        } else {
            w.line.injectFault(SimLine::FaultKind::Silent, 1, 0);
        }
        // Start-up succeeds in every row: a bad line only produces one message and an offline main
        // window.
        QVERIFY(w.run(0, realPort));
        QCOMPARE(w.person.texts(), texts);
        QCOMPARE(w.person.messages.first().title, title);
        QCOMPARE(w.person.messages.first().icon, Icon::Exclamation);
        // Only port errors open the serial link window; a silent drive does not.
        QCOMPARE(w.main().findWindow(WindowKind::SerialLink) != nullptr, serialLinkWindow);
        QCOMPARE(w.text("BoxDriveInfo_LblDriveType"), QStringLiteral("Drive Offline"));
        // It keeps running: the supervision goes on without any message.
        w.ticks(8);
        // Eight further ticks add no message to the one shown at start.
        QCOMPARE(w.person.messages.size(), 1);
    }

    void offlineStartUsesRememberedCatalogue()
    {
        ShellWorld w;
        w.settings("[GENERAL]\r\nLASTFIRMWAREVERSION=2020\r\nLASTMOTORTYPE=1\r\nLASTCAPTORTYPE=2\r\n");
        w.line.injectFault(SimLine::FaultKind::Silent, 1, 0);
        QVERIFY(w.run());
        // The key combines the remembered values from the settings above: 2020 + 65536 × 1 +
        // 1048576 × 2 = 2164708.
        QCOMPARE(w.state().session.CatalogueKey, 2020 + 65536 * 1 + 1048576 * 2);
        // The asynchronous motor's own parameter is in the catalogue.
        QCOMPARE(w.state().catalogue.name(9).trimmed(), QStringLiteral("Slip factor"));
    }

    void makerText_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QString>("text");
        // Columns: the raw LOGO.TXT bytes, the short name taken from the first item, and the text,
        // whose items are joined with CR LF.
        QTest::newRow("two items on one line") << QByteArray("ACME Drives,Service 24h\r\n") << "ACME Drives"
                                               << "ACME Drives\r\nService 24h";
        QTest::newRow("quoted, comma inside") << QByteArray("\"ACME, Inc\",\"Line 2\"\r\n") << "ACME, Inc"
                                              << "ACME, Inc\r\nLine 2";
        QTest::newRow("no line end") << QByteArray("A,B") << "A" << "A\r\nB";
        QTest::newRow("quote never closed") << QByteArray("\"ACME\r\nNext") << "ACME" << "ACME\r\nNext";
        // Text between a closing quote and the next comma is dropped.
        QTest::newRow("text after the closing quote") << QByteArray("\"A\" junk,B\n") << "A" << "A\r\nB";
        QTest::newRow("quote inside an item") << QByteArray("A\"B,C\n") << "A\"B" << "A\"B\r\nC";
        // An empty line is kept as an empty item between its neighbours.
        QTest::newRow("lines and an empty line") << QByteArray("A\n\nB\nC\n") << "A" << "A\r\n\r\nB\r\nC";
        QTest::newRow("blanks around items") << QByteArray("  A  ,  B  \n") << "A" << "A\r\nB";
        // The bytes are read as Windows-1252, so \xE9 becomes é.
        QTest::newRow("Windows-1252") << QByteArray("Soci\xE9t\xE9\n") << QString::fromUtf8("Société")
                                      << QString::fromUtf8("Société");
        // An empty file falls back to the built-in maker information.
        QTest::newRow("empty file") << QByteArray() << DefaultMakerInfo().MakerShortName
                                    << DefaultMakerInfo().MakerText;
    }
    void makerText()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, shortName);
        QFETCH(QString, text);
        const MakerInfo maker = MakerInfoFromItems(ReadMakerItems(file));
        QCOMPARE(maker.MakerShortName, shortName);
        QCOMPARE(maker.MakerText, text);
    }

    void makerTextInCaptionAndAboutBox()
    {
        ShellWorld w;
        w.writeFile(QStringLiteral("LOGO.TXT"), "ACME Drives,Service 24h\r\n");
        QVERIFY(w.run());
        // The maker's short name comes before the product name in the caption.
        QCOMPARE(w.main().windowTitle(), QStringLiteral("ACME Drives Vantor User Software  V3.01  "));
        w.main().OpenAbout();
        auto *about = qobject_cast<AboutBox *>(w.main().findWindow(WindowKind::About));
        QVERIFY(about);
        QCOMPARE(about->windowTitle(), QStringLiteral("About ACME Drives Vantor User"));
        // In the About box the items appear on separate lines joined with '\n', not with CR LF.
        QCOMPARE(about->findChild<QLabel *>(QStringLiteral("LblFirmTitle"))->text(),
                 QStringLiteral("ACME Drives\nService 24h"));
        QCOMPARE(about->findChild<QLabel *>(QStringLiteral("LblVersion"))->text(),
                 QStringLiteral("Version 3.01   22.03.2011"));
    }

    void backgroundPictures_data()
    {
        QTest::addColumn<QByteArray>("logoFile");
        QTest::addColumn<bool>("logoVisible");
        QTest::addColumn<bool>("driveVisible");
        // The preferences rule the pictures only when the maker's logo could be read.
        QTest::newRow("no logo file") << QByteArray() << true << true;
        QTest::newRow("maker logo") << Bmp(Qt::red) << true << false;
        QTest::newRow("unreadable logo") << QByteArray("BM not a picture") << true << true;
    }
    void backgroundPictures()
    {
        QFETCH(QByteArray, logoFile);
        QFETCH(bool, logoVisible);
        QFETCH(bool, driveVisible);
        ShellWorld w;
        w.settings("[PREFERENCES]\r\nDRIVE_ON_BACKGROUND=NO\r\n");
        if (!logoFile.isEmpty())
            w.writeFile(QStringLiteral("LOGO.BMP"), logoFile);
        QVERIFY(w.run());
        BackGRD *background = w.main().background();
        QCOMPARE(background->isLogoVisible(), logoVisible);
        QCOMPARE(background->isDriveVisible(), driveVisible);
        const QPixmap logo = background->findChild<QLabel *>(QStringLiteral("ImgLogo"))->pixmap();
        // A logo is shown in every row, even when LOGO.BMP cannot be read.
        QVERIFY(!logo.isNull());
        // Only the real BMP is over 100 bytes and starts with "BM". That separates it from the
        // 16-byte unreadable file, whose pixels are not checked.
        if (logoFile.startsWith("BM") && logoFile.size() > 100)
            QCOMPARE(logo.toImage().pixelColor(5, 5), QColor(Qt::red));
    }

    void savedLayoutReopensWindows()
    {
        ShellWorld w;
        // Each window takes five fields: first the number naming the window, then x, y, width and
        // height in twips. The record starting 5 reopens the parameter editor at x = 120 twips,
        // and the second record reopens the alarm window.
        w.settings("[PREFERENCES]\r\nSAVE_WINDOWS_WHEN_QUIT=YES\r\n"
                   "WINDOWS_TO_OPEN=5,120,0,9000,6000,1,0,0,800,600\r\n");
        QVERIFY(w.run());
        // The restoring flag is cleared once start-up has reopened the windows.
        QVERIFY(!w.state().flags.RestoringLayout);

        auto *alarms = qobject_cast<Alarms *>(w.main().findWindow(WindowKind::Alarms));
        QVERIFY(alarms);
        QVERIFY(alarms->outerWindow()->isMinimized());
        QVERIFY(w.main().isMenuChecked(ShellMenu::Alarms));
        QVERIFY(w.item(QStringLiteral("&Alarms"))->isChecked());

        // The parameter editor reopens where it was left.
        QWidget *editor = w.main().findWindow(WindowKind::ParameterEditor);
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), QStringLiteral("Parameters Values"));
        QWidget *frame = editor->parentWidget();
        QCOMPARE(frame->pos(), QPoint(TwipsToPixels(120, frame), 0));
        QVERIFY(!frame->isMinimized());
        QVERIFY(!frame->isMaximized());
    }

    void exitSavesLayoutAndSettings()
    {
        ShellWorld w;
        w.settings("[PREFERENCES]\r\nSAVE_WINDOWS_WHEN_QUIT=YES\r\nWINDOWS_TO_OPEN=5,120,0,9000,6000,8,3495,0,3480,4920\r\n");
        QVERIFY(w.run());
        // Moves the status window to 1500 twips across, in pixels, so the saved layout can be
        // checked against it.
        w.main().findWindow(WindowKind::Status)->parentWidget()->move(TwipsToPixels(1500, &w.main()), 30);
        w.main().close();
        QVERIFY(w.state().flags.MainWindowClosing);
        QVERIFY(w.windowTitles().isEmpty());
        // Closing the main window also closes every inner window and stops supervision.
        QVERIFY(!w.main().supervisionTimer()->isActive());

        const QString file = w.state().settingsFilePath;
        const QString layout = Profile::ReadText(file, QStringLiteral("PREFERENCES"), QStringLiteral("WINDOWS_TO_OPEN"), QString(), 200);
        const QStringList fields = layout.split(u',');
        QCOMPARE(fields.size(), 10);
        QCOMPARE(fields[0], QStringLiteral("5"));
        QCOMPARE(fields[5], QStringLiteral("8"));
        // The saved x is the moved pixel position converted back to twips. Rounding may make it
        // differ from 1500, so the expected value goes through the same round trip.
        QCOMPARE(fields[6], QString::number(PixelsToTwips(TwipsToPixels(1500, &w.main()), &w.main())));
        QCOMPARE(Profile::ReadInteger(file, QStringLiteral("GENERAL"), QStringLiteral("LASTFIRMWAREVERSION"), 0), 2020);

        // The next run finds the same windows.
        ShellWorld again;
        // A second world starts from the file the first one saved.
        QFile::copy(file, again.dir.filePath(QStringLiteral("Kestrix.wui")));
        QVERIFY(again.run());
        // The layout reopens both windows, the parameter editor first.
        QCOMPARE(again.windowTitles(), (QStringList{QStringLiteral("Parameters Values"), QStringLiteral("Status")}));
        QVERIFY(again.main().isMenuChecked(ShellMenu::Status));
    }

    void splashStaysAtLeastItsMinimum_data()
    {
        QTest::addColumn<int>("minimumMs");
        QTest::newRow("no minimum") << 0;
        QTest::newRow("1.5 s") << 1500;
    }
    void splashStaysAtLeastItsMinimum()
    {
        QFETCH(int, minimumMs);
        ShellWorld w;
        // Start-up time is measured on the virtual clock, in microseconds.
        const qint64 before = w.loopback.virtualClock().nowUs();
        QVERIFY(w.run(minimumMs));
        const qint64 took = w.loopback.virtualClock().nowUs() - before;
        // The drive answers at once: only the splash minimum makes the start-up last.
        if (minimumMs == 0)
            QVERIFY(took < 500'000);
        else
            QVERIFY(took >= 1'500'000);
        // The splash window, named LOGON, is gone and no visible top-level window of that name
        // remains.
        QVERIFY(!w.main().findChild<QWidget *>(QStringLiteral("LOGON")));
        for (QWidget *top : QApplication::topLevelWidgets())
            QVERIFY(top->objectName() != QLatin1String("LOGON") || !top->isVisible());
    }

    void firstInstanceComesToFront()
    {
        ShellWorld w;
        QVERIFY(w.run());
        QLocalSocket second;
        second.connectToServer(w.instanceName);
        QVERIFY(second.waitForConnected(2000));
        // Line protocol: a second instance sends "raise\n" and the running one replies "ok\n".
        second.write("raise\n");
        QTRY_VERIFY(second.canReadLine());
        QCOMPARE(second.readLine(), QByteArray("ok\n"));
    }

    void secondInstanceEnds_data()
    {
        QTest::addColumn<bool>("firstAnswers");
        QTest::newRow("first answers") << true;
        QTest::newRow("first cannot be reached") << false;
    }
    void secondInstanceEnds()
    {
        QFETCH(bool, firstAnswers);
        ShellWorld w;
        // A first instance in another thread, answering as the real one does or not at all.
        std::atomic<bool> listening = false;
        // The fake first instance runs in its own thread with its own event handling, so its waits
        // do not block the application under test.
        QThread *first = QThread::create([name = w.instanceName, firstAnswers, &listening] {
            QLocalServer server;
            // The atomic flag lets the test thread see when the name is taken, before run starts
            // the second instance.
            listening = server.listen(name);
            if (!listening || !server.waitForNewConnection(5000))
                return;
            QLocalSocket *socket = server.nextPendingConnection();
            if (firstAnswers && socket->waitForReadyRead(5000) && socket->readAll() == "raise\n") {
                socket->write("ok\n");
                socket->waitForBytesWritten(2000);
                socket->waitForDisconnected(2000);
            } else {
                // Holds the connection without replying, longer than the 200 ms the application
                // waits.
                QThread::msleep(500);
            }
        });
        first->start();
        QTRY_VERIFY(listening);
        // The application sees the name taken and must not start.
        QVERIFY(!w.run());
        // Waits for the fake instance to finish before deleting the thread.
        first->wait();
        delete first;
        QVERIFY(!w.app->mainWindow());
        if (firstAnswers) {
            // When the first instance answers, the second ends without showing anything.
            QVERIFY(w.person.messages.isEmpty());
        } else {
            QCOMPARE(w.person.texts(), QStringList{QStringLiteral("Vantor User application already opened")});
            QCOMPARE(w.person.messages.first().title, QStringLiteral("Vantor User Run Error"));
            QCOMPARE(w.person.messages.first().icon, Icon::Information);
        }
    }

    void flashButtonBlinksUntilStored()
    {
        ShellWorld w;
        QVERIFY(w.run());
        QToolButton *flash = w.button("ButtonSaveParamInFlash");
        QToolButton *blink = w.button("ButtonSaveF2");
        // The blinking button lies exactly over the flash button and has no icon of its own.
        QCOMPARE(blink->geometry(), flash->geometry());
        QCOMPARE(blink->toolTip(), QStringLiteral("Save param in flash"));
        QVERIFY(blink->icon().isNull());
        w.state().flags.UnsavedChanges = true;
        QList<bool> shown;
        for (int i = 0; i < 8; ++i) {
            w.ticks(1);
            shown << blink->isVisibleTo(blink->parentWidget());
        }
        // With unsaved changes the button alternates every two ticks: hidden, shown twice, hidden
        // twice, and so on.
        QCOMPARE(shown, (QList<bool>{false, true, true, false, false, true, true, false}));
        // Two more ticks bring the cycle back to a shown phase.
        w.ticks(2);
        QVERIFY(blink->isVisibleTo(blink->parentWidget()));
        // Storing in the drive: steady again from the next blink on.
        QTest::mouseClick(blink, Qt::LeftButton);
        QVERIFY(!w.state().flags.UnsavedChanges);
        // The next two ticks finish the cycle in progress. After that the button must stay hidden
        // for the six ticks checked below.
        w.ticks(2);
        for (int i = 0; i < 6; ++i) {
            w.ticks(1);
            QVERIFY(!blink->isVisibleTo(blink->parentWidget()));
        }
    }

    void noDriveTrafficWhileDownloading()
    {
        ShellWorld w;
        QVERIFY(w.run());
        // Opens the alarm and status windows. Adding the motor state window gives supervision more
        // to poll.
        w.main().ButtonAlarmStatus_Click();
        w.main().ToggleView(ShellMenu::MotorState);
        QVERIFY(w.main().findWindow(WindowKind::MotorState));
        w.ticks(4);
        // Four ticks with these windows open must send something to the drive.
        QVERIFY(!w.loopback.written().isEmpty());
        w.state().flags.DownloadInProgress = true;
        // Clears the record so that only traffic sent during the download would show.
        w.loopback.clearWritten();
        // Twelve ticks, three full polling cycles, send no byte while the download flag is set.
        w.ticks(12);
        QCOMPARE(w.loopback.written(), QByteArray());
    }

    void alarmStatusButton()
    {
        ShellWorld w;
        QVERIFY(w.run());
        QTest::mouseClick(w.button("ButtonAlarmStatus"), Qt::LeftButton);
        QVERIFY(w.main().findWindow(WindowKind::Alarms));
        QVERIFY(w.main().findWindow(WindowKind::Status));
        QVERIFY(w.item(QStringLiteral("&Alarms"))->isChecked());
        QVERIFY(w.item(QStringLiteral("&Status"))->isChecked());
        // A right press, not a full click, closes both windows. QTRY waits for the closing to take
        // effect.
        QTest::mousePress(w.button("ButtonAlarmStatus"), Qt::RightButton);
        QTRY_VERIFY(!w.main().findWindow(WindowKind::Alarms));
        QTRY_VERIFY(!w.main().findWindow(WindowKind::Status));
        QVERIFY(!w.item(QStringLiteral("&Alarms"))->isChecked());
        QVERIFY(!w.item(QStringLiteral("&Status"))->isChecked());

        // The View item toggles its window.
        w.item(QStringLiteral("&Status"))->trigger();
        QVERIFY(w.main().findWindow(WindowKind::Status));
        QVERIFY(w.item(QStringLiteral("&Status"))->isChecked());
        w.item(QStringLiteral("&Status"))->trigger();
        QTRY_VERIFY(!w.main().findWindow(WindowKind::Status));
        QVERIFY(!w.item(QStringLiteral("&Status"))->isChecked());
    }

    void builtFunctionsOpenTheirWindows_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("title");
        // Whether the scripted person reports Ctrl held when the item is triggered.
        QTest::addColumn<bool>("ctrl");
        QTest::newRow("drive parameters") << "&Drive parameters..." << "Parameters Values" << false;
        QTest::newRow("scope") << "&Scope..." << "Scope" << false;
        // The "&Scope..." item with Ctrl held opens the eight-channel scope.
        QTest::newRow("scope with Ctrl") << "&Scope..." << "Scope 8 channels" << true;
        QTest::newRow("eight-channel scope") << "Scope &8 channels..." << "Scope 8 channels" << false;
        QTest::newRow("loop adjust") << "Loop &parameters adjust..." << "Adjust Loop Parameters" << false;
        QTest::newRow("motor parameters") << "&Motor parameters..." << "Motor features" << false;
        // The window title has a trailing blank.
        QTest::newRow("loop diagram") << "&Loop diagram.." << "Regulation loop " << false;
        QTest::newRow("motor type, online") << "Motor &type.." << "Motor setup" << false;
        QTest::newRow("automatic") << "&Automatic command..." << "Automatic command mode" << false;
        QTest::newRow("macro") << "Macro" << "Macro" << false;
    }
    void builtFunctionsOpenTheirWindows()
    {
        QFETCH(QString, caption);
        QFETCH(QString, title);
        QFETCH(bool, ctrl);
        ShellWorld w;
        QVERIFY(w.run());
        // Must be set before the trigger, since the item reads Ctrl at the moment it runs.
        w.person.ctrlDown = ctrl;
        w.item(caption)->trigger();
        QCOMPARE(w.windowTitles(), QStringList{title});
    }

    // The scope's shortcut holds Ctrl itself: that Ctrl never turns it into the
    // eight-channel scope, which has a shortcut of its own.
    void scopeShortcuts_data()
    {
        QTest::addColumn<QKeyCombination>("keys");
        QTest::addColumn<QString>("title");
        QTest::newRow("Ctrl+O") << QKeyCombination(Qt::ControlModifier, Qt::Key_O) << "Scope";
        QTest::newRow("Ctrl+Shift+O") << QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_O)
                                      << "Scope 8 channels";
    }
    void scopeShortcuts()
    {
        QFETCH(QKeyCombination, keys);
        QFETCH(QString, title);
        ShellWorld w;
        QVERIFY(w.run());
        w.main().activateWindow();
        // Key events reach the shortcut only once the main window is active.
        QVERIFY(QTest::qWaitForWindowActive(&w.main()));
        // Ctrl is reported as held in both rows, as it is during a real Ctrl+O.
        w.person.ctrlDown = true;
        QTest::keyClick(&w.main(), keys.key(), keys.keyboardModifiers());
        QCOMPARE(w.windowTitles(), QStringList{title});
    }

    // Windows open refreshed, and without a place of their own step from the one opened last instead of
    // piling up in the corner; Window / Cascade moves windows but keeps their sizes
    // (the alarm window was cut down to its title bar).
    void windowsOpenAwayFromEachOtherAndCascadeWhole()
    {
        ShellWorld w;
        QVERIFY(w.run());
        // A larger main window leaves room for windows to step away from each other.
        w.main().resize(1200, 900);
        const QStringList captions = {QStringLiteral("&Drive parameters..."), QStringLiteral("Loop &parameters adjust..."),
                                      QStringLiteral("&Automatic command..."), QStringLiteral("&Alarms")};
        for (const QString &caption : captions)
            w.item(caption)->trigger();
        const QList<QMdiSubWindow *> frames = w.main().workspace()->subWindowList(QMdiArea::CreationOrder);
        QCOMPARE(frames.size(), captions.size());
        // A window that opens active refreshes at once: the adjust window shows values.
        auto *value = frames[1]->widget()->findChild<QLineEdit *>(QStringLiteral("Parameter_Meaning_0"));
        QVERIFY(value);
        QVERIFY(!value->text().isEmpty());
        // The editor and the adjust window have no place of their own.
        QVERIFY2(frames[1]->pos().x() > frames[0]->pos().x() && frames[1]->pos().y() > frames[0]->pos().y(),
                 qPrintable(QStringLiteral("%1,%2 after %3,%4").arg(frames[1]->x()).arg(frames[1]->y())
                                .arg(frames[0]->x()).arg(frames[0]->y())));

        QHash<QMdiSubWindow *, QSize> sizes;
        for (QMdiSubWindow *frame : frames)
            sizes[frame] = frame->size();
        w.item(QStringLiteral("&Cascade"))->trigger();
        for (QMdiSubWindow *frame : frames)
            QCOMPARE(frame->size(), sizes[frame]);
        // The alarm window and the automatic command window do not end up at the same place after
        // cascading.
        QVERIFY(frames[2]->pos() != frames[3]->pos());
    }

    // The main window says which port the line uses, under the drive's panels, and
    // follows a port chosen in the serial link window.
    void showsThePortInUse_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("shown");
        QTest::newRow("numbered port") << QByteArray("[SERIAL LINK]\r\nPORT=3\r\n")
                                       << QStringLiteral("Port: COM3 (%1)").arg(SerialDeviceForPort(3));
        QTest::newRow("device") << QByteArray("[SERIAL LINK]\r\nDEVICE=/dev/ttyUSB7\r\n") << QStringLiteral("Port: /dev/ttyUSB7");
        // The network address is shown in lower case, with its protocol named.
        QTest::newRow("network port") << QByteArray("[SERIAL LINK]\r\nNETWORK=RFC2217://plant:2217\r\n")
                                      << QStringLiteral("Port: rfc2217://plant:2217 (network, RFC 2217)");
    }
    void showsThePortInUse()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, shown);
        ShellWorld w;
        w.settings(settings);
        QVERIFY(w.run());
        auto *port = w.main().findChild<QLabel *>(QStringLiteral("LblPort"));
        QVERIFY(port);
        QVERIFY(port->isVisible());
        QCOMPARE(port->text(), shown);

        const QString device = w.dir.filePath(QStringLiteral("ttyUSB9"));
        // An empty file in the temporary folder gives a device path that exists.
        w.writeFile(QStringLiteral("ttyUSB9"), QByteArray());
        QWidget *window = w.main().openWindow(WindowKind::SerialLink);
        QVERIFY(window);
        QTest::mouseClick(window->findChild<QAbstractButton *>(QStringLiteral("OptSerialPortOther")), Qt::LeftButton);
        window->findChild<QLineEdit *>(QStringLiteral("txtComOther"))->setText(device);
        // Close applies the choice. The label must follow at once, with no tick.
        QTest::mouseClick(window->findChild<QAbstractButton *>(QStringLiteral("ButtonClose")), Qt::LeftButton);
        QCOMPARE(w.state().session.PortDevice, device);
        QCOMPARE(port->text(), QStringLiteral("Port: ") + device);
    }

    // Windows whose place is the top left corner (alarms, loop diagram, scope) do not
    // open stacked on each other: each steps off the places taken, its title bar in sight.
    void windowsWithTheSamePlaceDoNotStack()
    {
        ShellWorld w;
        QVERIFY(w.run());
        w.main().resize(1200, 900);
        // Lets the resize take effect before the windows are placed.
        QCoreApplication::processEvents();
        for (WindowKind kind : {WindowKind::Alarms, WindowKind::LoopDiagram, WindowKind::Scope})
            QVERIFY(w.main().openWindow(kind));
        const QList<QMdiSubWindow *> frames = w.main().workspace()->subWindowList(QMdiArea::CreationOrder);
        QCOMPARE(frames.size(), 3);
        // The first window takes the corner itself.
        QCOMPARE(frames[0]->pos(), QPoint(0, 0));
        // Each window is compared with every window opened before it, not only with its
        // predecessor.
        for (qsizetype i = 1; i < frames.size(); ++i)
            for (qsizetype j = 0; j < i; ++j)
                QVERIFY2(frames[i]->pos() != frames[j]->pos(),
                         qPrintable(QStringLiteral("%1 on %2 at %3,%4").arg(frames[i]->widget()->windowTitle(),
                                        frames[j]->widget()->windowTitle()).arg(frames[i]->x()).arg(frames[i]->y())));
    }

    void offlineCommandsRefuse()
    {
        ShellWorld w;
        w.line.injectFault(SimLine::FaultKind::Silent, 1, 0);
        QVERIFY(w.run());
        // Drops the "Drive not online !" message from start-up, so only the two refusals below are
        // counted.
        w.person.messages.clear();
        w.item(QStringLiteral("Motor &type.."))->trigger();
        QTest::mouseDClick(w.main().findChild<QLabel *>(QStringLiteral("BoxDriveTemp")), Qt::LeftButton);
        // The menu item and the temperature panel refuse with different texts, titles and icons,
        // in the order they were used.
        QCOMPARE(w.person.texts(), (QStringList{QStringLiteral("Drive offline, function unavailable"),
                                                QStringLiteral("Drive not online !")}));
        QCOMPARE(w.person.messages[0].icon, Icon::Information);
        QCOMPARE(w.person.messages[0].title, QStringLiteral("Warning"));
        QCOMPARE(w.person.messages[1].icon, Icon::Exclamation);
        QVERIFY(w.windowTitles().isEmpty());

        // Online, the double click opens the drive information; on the axis panel, the axis window.
        w.line.injectFault(SimLine::FaultKind::Silent, 0, w.loopback.virtualClock().nowUs());
        QTest::mouseDClick(w.main().findChild<QLabel *>(QStringLiteral("LblDriveFirmware")), Qt::LeftButton);
        QVERIFY(w.main().findWindow(WindowKind::DriveInformation));
        QTest::mouseDClick(w.main().findChild<QLabel *>(QStringLiteral("BoxAxisNumber")), Qt::LeftButton);
        QVERIFY(w.main().findWindow(WindowKind::Axis));
    }

    void progressWindowFollowsTheTransfer()
    {
        ShellWorld w;
        QVERIFY(w.run());
        // A progress window for a transfer of 95 steps.
        PROGRESS *progress = w.main().showProgress(QStringLiteral("Save Drive parameters in file X"), 95);
        QCOMPARE(progress->findChild<QLabel *>(QStringLiteral("LblProgressValue"))->text(), QStringLiteral("0 %"));
        for (int i = 0; i < 19; ++i)
            emit w.app->link().progressWindowStep();
        // 19 of 95 steps is 20 %.
        QCOMPARE(progress->findChild<QLabel *>(QStringLiteral("LblProgressValue"))->text(), QStringLiteral("20 %"));
        w.main().closeProgress();
        // The window closes later, so QTRY waits for it to go.
        QTRY_VERIFY(!w.main().progressWindow());
    }

    void fileDialogFilters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("nameFilters");
        QTest::newRow("parameter files")
            << "Parameter files (*.VRX)|*.VRX|All files (*.*)|*.*"
            << QStringList{QStringLiteral("Parameter files (*.VRX *.vrx)"), QStringLiteral("All files (*.*)")};
        QTest::newRow("several patterns") << "Pictures|*.WMF;*.bmp"
                                          << QStringList{QStringLiteral("Pictures (*.WMF *.wmf *.bmp *.BMP)")};
        // A description with no pattern is kept alone.
        QTest::newRow("no pattern") << "Trace files" << QStringList{QStringLiteral("Trace files")};
        QTest::newRow("empty") << "" << QStringList();
    }
    void fileDialogFilters()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, nameFilters);
        QCOMPARE(QtPersonService::NameFilters(filter), nameFilters);
    }

    void nonsenseEverywhere()
    {
        ShellWorld w;
        // Every key holds nonsense: letters for numbers, control bytes in paths, empty values, and
        // a bare '[' and '=' line.
        w.settings("[SERIAL LINK]\r\nPORT=abc\r\nDEVICE=\x01\x02 /no/such/dir/\xff\r\n"
                   "[GENERAL]\r\nMONITORDEFAULTPATH=\x7f\x7f\r\nLASTFIRMWAREVERSION=-99999999999\r\n"
                   "LASTMOTORTYPE=zz\r\nLASTCAPTORTYPE=9e9\r\n"
                   "[PREFERENCES]\r\nSCOPE_TRACE_WIDTH=x\r\nPARAM_UTILITY_NBLIST=-7\r\n"
                   "SAVE_WINDOWS_WHEN_QUIT=YES\r\nWINDOWS_TO_OPEN=abc,,-5,x,,99,1e9,,,\r\n"
                   "DRIVE_ON_BACKGROUND=\r\nPARAMETERFILEEXTENSION=....\r\n[\r\n=\r\n");
        w.writeFile(QStringLiteral("LOGO.TXT"), "\"\"\"\",,\"");
        w.writeFile(QStringLiteral("LOGO.BMP"), QByteArray(300, '\xff'));
        // A header-like start followed by junk, 11 bytes in all including the zero bytes.
        w.writeFile(QStringLiteral("LOGO.ICO"), QByteArray("\0\0\1\0garbage", 11));
        // Uses the real port code, so the garbled device path is actually tried.
        QVERIFY(w.run(0, true));
        // Of all the bad input, only the port error is told to the person.
        QCOMPARE(w.person.messages.size(), 1);
        QCOMPARE(w.person.messages.first().title, QStringLiteral("Serial port error"));
        QVERIFY(w.main().findWindow(WindowKind::SerialLink));
        QVERIFY(w.main().isVisible());
        // The caption keeps its product part whatever LOGO.TXT contained.
        QVERIFY(w.main().windowTitle().endsWith(QStringLiteral(" Vantor User Software  V3.01  ")));
        w.ticks(8);
        w.main().OpenAbout();
        // A logo is still shown in the About box, even though LOGO.BMP is not a picture.
        QVERIFY(!w.main().findWindow(WindowKind::About)->findChild<QLabel *>(QStringLiteral("ImgLogo"))->pixmap().isNull());
        QCOMPARE(w.text("BoxDriveInfo_LblDriveType"), QStringLiteral("Drive Offline"));
    }
};

QTEST_MAIN(TestShell)
#include "tst_shell_main_window.moc"
