/*
 * Tests the axis, serial link, preferences and drive information windows against a drive line
 * simulated in-process. Each test builds a World, which wires the simulated line through a
 * loopback transport into the drive link and registers a factory for each of the four windows in a
 * test shell. Most tests then call connect() to open the port and identify the drive before
 * opening a window. Interaction goes through named child widgets. Assertions read back the session
 * and settings in AppState, the bytes the transport recorded, the messages the scripted person
 * service collected, and the settings file in the temporary folder.
 */
#include "Controls.h"
#include "LoopbackTransport.h"
#include "ScriptedPersonService.h"
#include "TestShell.h"
#include "app/AppState.h"
#include "app/DriveIdentity.h"
#include "app/PreferenValues.h"
#include "connection/AxisScan.h"
#include "connection/ConfigPort.h"
#include "connection/DrvInfoContent.h"
#include "connection/ui/AXISCHG.h"
#include "connection/ui/Config.h"
#include "connection/ui/DRVINFO.h"
#include "kit/ui/Twips.h"
#include "link/DriveLink.h"
#include "link/FrameCodec.h"
#include "link/SerialTransport.h"
#include "model/SimLine.h"
#include "shell/ui/PREFEREN.h"
#include "shell/ui/WindowTable.h"

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace
{
// A fresh application around a simulated line: settings in a temporary folder,
// the drive link on the simulator in-process, a stand-in main window.
struct World
{
    // Members are built in declaration order, not list order, so dir and state exist before
    // LinkStateOf(state), the identity follower and the shell use them; moving link or shell above
    // state in the field list would hand them an unbuilt object. The default axes {1} put a single
    // drive on axis 1.
    explicit World(const QList<int> &axes = {1}, const SimConfig &config = {})
        : line(axes, config), transport(line), link(LinkStateOf(state), transport, person), identity(state, link), shell(state, link, person)
    {
        // Runs in the body, after the link exists, and points the settings file into the temporary
        // folder. Later tests expect that file not to exist yet, so this step must not create it.
        InitApplication(state, dir.path());
        // Each factory ignores its int argument and builds a new window bound to the shell and to
        // its own row in the window table; openWindow creates windows by kind through these.
        shell.registerWindow(WindowKind::SerialLink, [this](int) { return new Config(shell, WindowRowOf(WindowKind::SerialLink)); });
        shell.registerWindow(WindowKind::Axis, [this](int) { return new AXISCHG(shell, WindowRowOf(WindowKind::Axis)); });
        shell.registerWindow(WindowKind::Preferences, [this](int) { return new PREFEREN(shell, WindowRowOf(WindowKind::Preferences)); });
        shell.registerWindow(WindowKind::DriveInformation, [this](int) { return new DRVINFO(shell, WindowRowOf(WindowKind::DriveInformation)); });
    }

    // Opens the port and identifies the drive, as the start-up does.
    void connect()
    {
        // With a default state this opens port 1, which serialLinkCancelChangesNothing later
        // expects to find unchanged.
        link.OpenSerialPort(state.session.PortNumber, state.session.PortSettings);
        // Identification sets session.DriveOnline, which the axis and drive information tests then
        // read.
        link.ConnectDrive();
    }

    QString setting(const QString &key) const
    {
        // Reads one key of the SERIAL LINK section from the file itself, giving "<missing>" when
        // the key is absent, so tests see what was persisted rather than what is in memory.
        return Profile::ReadText(state.settingsFilePath, u"SERIAL LINK"_s, key, u"<missing>"_s, 256);
    }

    // A file standing for a serial device that exists.
    QString fakeDevice(const QString &name) const
    {
        // Only an empty file is made; its presence is what lets a device path pass the window's
        // existence check. The QFile closes when it leaves scope.
        const QString path = dir.filePath(name);
        QFile file(path);
        // qFatal aborts the whole run, so later comparisons never fail in a confusing way.
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot create %s", qPrintable(path));
        return path;
    }

    // Declared first, so it is destroyed last, after every member that may still use the folder.
    QTemporaryDir dir;
    AppState state;
    SimLine line;
    // Records the bytes written to it, the device it opened and a virtual clock; the tests read
    // all three.
    LoopbackTransport transport;
    // Collects the messages the windows would show; tests inspect the text, title and icon of each
    // one.
    ScriptedPersonService person;
    DriveLink link;
    IdentityFollower identity;
    TestShell shell;
};

// Radio buttons and check boxes are clicked this way too, because they are QAbstractButtons.
void Click(QWidget *window, const QString &name)
{
    QTest::mouseClick(Child<QAbstractButton>(window, name), Qt::LeftButton);
}

QColor IndicatorColour(QWidget *window, int axis)
{
    // The indicator's colour is its palette's Window role, compared exactly against Green or Red.
    return Child<QFrame>(window, u"CheckAxisDetected_%1"_s.arg(axis))->palette().color(QPalette::Window);
}

QString IndicatorTag(QWidget *window, int axis)
{
    // The dynamic "Tag" property holds "X" for an axis that answered and is empty otherwise.
    return Child<QFrame>(window, u"CheckAxisDetected_%1"_s.arg(axis))->property("Tag").toString();
}

// QColor equality is exact, so a shade that differs by one unit fails.
const QColor Green(0, 255, 0);
const QColor Red(255, 0, 0);

// The one visible housing picture, by object name; empty when none shows.
QString VisiblePicture(QWidget *window)
{
    // Every picture is checked rather than stopping at the first, so two visible pictures give
    // "A,B" and fail a comparison against a single name.
    QStringList shown;
    for (const char *name : {"PicDriveCompact", "PicDriveLarge", "PicDriveMedium", "PicDriveMini", "PicDriveSmall"})
        if (Child<QWidget>(window, QString::fromLatin1(name))->isVisibleTo(window))
            shown << QString::fromLatin1(name);
    // Joining an empty list gives an empty string, the "no picture" case.
    return shown.join(u',');
}
} // namespace

// Each private slot is one test; Qt Test runs a slot named X_data first and feeds its rows to X.
class tst_connection_dialogs : public QObject
{
    Q_OBJECT

private slots:
    // Axis window
    void scanAsksEveryAxisOnceInOrder();
    void axisScanColoursExactlyTheAnsweringAxes_data();
    void axisScanColoursExactlyTheAnsweringAxes();
    void axisSelection_data();
    void axisSelection();
    void axisActivationShowsConnectionState();
    void axisDocksTopRightWhileMenuChecked();
    void axisLayoutRecordOnMainWindowClose_data();
    void axisLayoutRecordOnMainWindowClose();

    // Serial link window
    void serialLinkLoadShowsCurrentPort_data();
    void serialLinkLoadShowsCurrentPort();
    void serialLinkOtherDevicePathReopensPort();
    void serialLinkRefusedPortFallsBack_data();
    void serialLinkRefusedPortFallsBack();
    void serialLinkOptionWritesItsNumberAndClearsDevice();
    void serialLinkPortInUse();
    void serialLinkSettingsWriteFails();
    void serialLinkCancelChangesNothing();

    // Preferences window
    void preferencesLoadShowsMemory();
    void preferencesCloseAppliesInMemory();
    void preferencesRowCount_data();
    void preferencesRowCount();
    void preferencesExtensionOnClose_data();
    void preferencesExtensionOnClose();
    void preferencesExtensionOnEnter_data();
    void preferencesExtensionOnEnter();
    void preferencesCancelChangesNothing();

    // Drive information window
    void driveInfoSizeClass_data();
    void driveInfoSizeClass();
    void driveInfoFirmwareLabel_data();
    void driveInfoFirmwareLabel();
    void driveInfoWithoutPowerModules();
    void driveInfoClosesWhenItLosesTheFocus();
    void driveInfoClosesOnAClickElsewhere();
};

// ---- Axis window ----------------------------------------------------------

void tst_connection_dialogs::scanAsksEveryAxisOnceInOrder()
{
    // Drives answer only on axes 1 and 4.
    World world({1, 4});
    world.connect();
    // Forced offline after connecting, to show that the scan still polls every axis whatever
    // DriveOnline says.
    world.state.session.DriveOnline = false;
    // Drops the connection's own frames so written() holds only the scan.
    world.transport.clearWritten();

    QList<int> reported;
    // The callback runs once per axis as that axis is polled; the QCOMPARE inside checks each
    // answer as it arrives.
    const AxisScanResult result = ScanAxes(world.link, [&](int axis, bool answered) {
        reported << axis;
        QCOMPARE(answered, axis == 1 || axis == 4);
    });

    // The expected bytes are one frame per axis from 1 to 15, each holding the axis character, 'R'
    // and the character for parameter 0. Any extra, repeated or reordered frame fails the
    // comparison.
    QByteArray expected;
    for (int axis = 1; axis <= 15; ++axis)
        expected += BuildFrame(QByteArray() + AxisCharacter(axis) + 'R' + ParameterCharacter(0));
    QCOMPARE(world.transport.written(), expected);
    QCOMPARE(reported, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    // The result is indexed by axis number, 1 to 15.
    for (int axis = 1; axis <= 15; ++axis)
        QCOMPARE(result[axis], axis == 1 || axis == 4);
}

void tst_connection_dialogs::axisScanColoursExactlyTheAnsweringAxes_data()
{
    QTest::addColumn<QList<int>>("axes");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("online");

    // The rows vary which axes answer and whether the current axis has a drive. With current 3 and
    // no drive on 3, connect leaves the drive offline.
    QTest::newRow("drives on 1 and 4, axis 4 current") << QList<int>{1, 4} << 4 << true;
    QTest::newRow("drives on 1 and 4, scan while offline") << QList<int>{1, 4} << 3 << false;
    QTest::newRow("drives on 2, 9 and 15") << QList<int>{2, 9, 15} << 9 << true;
    // An empty line, on which every indicator must end red.
    QTest::newRow("no drive on the line") << QList<int>{} << 3 << false;
}

void tst_connection_dialogs::axisScanColoursExactlyTheAnsweringAxes()
{
    QFETCH(QList<int>, axes);
    QFETCH(int, current);
    QFETCH(bool, online);

    World world(axes);
    // Set before connect so identification targets this axis, which decides whether the drive
    // comes online.
    world.state.session.AxisNumber = current;
    world.connect();
    QCOMPARE(world.state.session.DriveOnline, online);

    QWidget *window = world.shell.openWindow(WindowKind::Axis);
    QVERIFY(window);
    // Scanning repaints all 15 indicators. With axes {2, 9, 15}, only those three turn green with
    // tag "X"; the other twelve turn red with an empty tag.
    Click(window, u"ButtonScan"_s);

    for (int axis = 1; axis <= 15; ++axis) {
        const bool answered = axes.contains(axis);
        QCOMPARE(IndicatorColour(window, axis), answered ? Green : Red);
        QCOMPARE(IndicatorTag(window, axis), answered ? u"X"_s : QString());
    }
    // The current axis stays selected.
    QCOMPARE(world.state.session.AxisNumber, current);
    QVERIFY(Child<QRadioButton>(window, u"OptAxisSelected_%1"_s.arg(current))->isChecked());
    QCOMPARE(world.state.captions.AxisPanel, u"Axis %1"_s.arg(current));
}

void tst_connection_dialogs::axisSelection_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<int>("axis");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("sent");

    // Offline, choosing an axis marks it red without sending anything. Online, the window polls
    // the chosen axis and colours it by the answer, so bytes are written even for the empty axis
    // 7.
    QTest::newRow("offline: red at once, nothing sent") << false << 3 << false << false;
    QTest::newRow("online, drive there") << true << 4 << true << true;
    QTest::newRow("online, no drive there") << true << 7 << false << true;
}

void tst_connection_dialogs::axisSelection()
{
    QFETCH(bool, online);
    QFETCH(int, axis);
    QFETCH(bool, answered);
    QFETCH(bool, sent);

    World world({1, 4});
    world.connect();
    // The Silent fault stops the drive answering, so the second ConnectDrive leaves DriveOnline
    // false.
    if (!online)
        world.line.injectFault(SimLine::FaultKind::Silent, 1, world.transport.virtualClock().nowUs());
    world.link.ConnectDrive();
    QCOMPARE(world.state.session.DriveOnline, online);

    QWidget *window = world.shell.openWindow(WindowKind::Axis);
    QVERIFY(window);
    // Cleared after the window opens so only the click's traffic counts toward "sent".
    world.transport.clearWritten();
    Click(window, u"OptAxisSelected_%1"_s.arg(axis));

    QCOMPARE(world.state.session.AxisNumber, axis);
    QCOMPARE(IndicatorColour(window, axis), answered ? Green : Red);
    QCOMPARE(IndicatorTag(window, axis), answered ? u"X"_s : QString());
    QCOMPARE(world.state.captions.AxisPanel, u"Axis %1"_s.arg(axis));
    // "sent" only needs some bytes to have been written, not a particular frame.
    QCOMPARE(!world.transport.written().isEmpty(), sent);
}

void tst_connection_dialogs::axisActivationShowsConnectionState()
{
    World world({1, 4});
    world.connect();
    // Built directly rather than through openWindow so the test holds its sub-window and can
    // switch activation.
    auto *axisWindow = new AXISCHG(world.shell, WindowRowOf(WindowKind::Axis));
    QMdiSubWindow *frame = world.shell.area().addSubWindow(axisWindow);
    QMdiSubWindow *other = world.shell.area().addSubWindow(new QWidget);
    world.shell.area().show();
    frame->show();
    other->show();
    // Starts with the other window active, so activating frame later is a real change of
    // activation.
    world.shell.area().setActiveSubWindow(other);

    // Selecting axis 7 (no drive) made it red; the drive then counts as online again.
    Click(axisWindow, u"OptAxisSelected_7"_s);
    QCOMPARE(IndicatorColour(axisWindow, 7), Red);
    // Changed without any traffic, so the next activation must repaint from DriveOnline alone and
    // turn the red indicator green.
    world.state.session.DriveOnline = true;
    world.shell.area().setActiveSubWindow(frame);
    QCOMPARE(IndicatorColour(axisWindow, 7), Green);
    QCOMPARE(IndicatorTag(axisWindow, 7), u"X"_s);

    // Leaving and re-entering runs the activation handler again, now with DriveOnline false,
    // giving red and an empty tag.
    world.shell.area().setActiveSubWindow(other);
    world.state.session.DriveOnline = false;
    world.shell.area().setActiveSubWindow(frame);
    QCOMPARE(IndicatorColour(axisWindow, 7), Red);
    QCOMPARE(IndicatorTag(axisWindow, 7), QString());
}

void tst_connection_dialogs::axisDocksTopRightWhileMenuChecked()
{
    World world;
    world.connect();
    QMdiArea &area = world.shell.area();
    // The area is sized in pixels; placement is computed in twips from shell.mainWidth and
    // converted back through the frame.
    area.resize(1000, 700);
    auto *axisWindow = new AXISCHG(world.shell, WindowRowOf(WindowKind::Axis));
    QMdiSubWindow *frame = area.addSubWindow(axisWindow);
    area.show();
    frame->show();

    // Opening: top 0, 200 units in from the main window's right edge.
    const int width = PixelsToTwips(frame->width(), frame);
    QCOMPARE(frame->y(), 0);
    // x = mainWidth - width - 200 in twips, converted to pixels.
    QCOMPARE(frame->x(), TwipsToPixels(world.shell.mainWidth - width - 200, frame));

    // Without the check mark a resize leaves the window where it is.
    frame->move(40, 50);
    // mainWidth and the area size both change to trigger a resize, but with the menu unchecked the
    // window keeps its moved position.
    world.shell.mainWidth = 12000;
    area.resize(900, 700);
    QCOMPARE(frame->pos(), QPoint(40, 50));

    // Once ShellMenu::ChangeAxis is checked, a resize re-docks the window at top 0 with a 120-twip
    // right margin. For example, x = 13000 - width - 120 twips, against the 200 used when it
    // opened.
    world.shell.setMenuChecked(ShellMenu::ChangeAxis, true);
    world.shell.mainWidth = 13000;
    area.resize(950, 700);
    QCOMPARE(frame->y(), 0);
    QCOMPARE(frame->x(), TwipsToPixels(13000 - width - 120, frame));
}

void tst_connection_dialogs::axisLayoutRecordOnMainWindowClose_data()
{
    QTest::addColumn<bool>("mainClosing");
    QTest::addColumn<bool>("saveWindows");
    QTest::addColumn<bool>("recorded");

    // The layout is recorded only when the main window is closing and SaveWindowsWhenQuit is set;
    // a window closed on its own leaves the list alone.
    QTest::newRow("main window closes, layout saved") << true << true << true;
    QTest::newRow("main window closes, layout not saved") << true << false << false;
    QTest::newRow("window closed on its own") << false << true << false;
}

void tst_connection_dialogs::axisLayoutRecordOnMainWindowClose()
{
    QFETCH(bool, mainClosing);
    QFETCH(bool, saveWindows);
    QFETCH(bool, recorded);

    World world;
    world.connect();
    // A leading comma, then one existing entry of five numbers.
    world.state.settings.WindowLayoutList = u",5,120,0,9000,6000"_s;
    auto *axisWindow = new AXISCHG(world.shell, WindowRowOf(WindowKind::Axis));
    QMdiSubWindow *frame = world.shell.area().addSubWindow(axisWindow);
    world.shell.area().show();
    frame->show();
    // Moved so that the recorded x is non-zero and must come from the real geometry.
    frame->move(300, 0);
    // Captured before close, because the entry is built from the geometry at close time.
    const QRect geometry = frame->geometry();

    world.state.flags.MainWindowClosing = mainClosing;
    world.state.settings.SaveWindowsWhenQuit = saveWindows;
    frame->close();

    const QString before = u",5,120,0,9000,6000"_s;
    if (!recorded) {
        QCOMPARE(world.state.settings.WindowLayoutList, before);
        return;
    }
    const auto twips = [frame](int pixels) { return PixelsToTwips(pixels, frame); };
    // The window appends one entry: the code 9, then x, y, width and height, each converted from
    // pixels to twips through the frame.
    QCOMPARE(world.state.settings.WindowLayoutList,
             before + u",9,%1,%2,%3,%4"_s.arg(twips(geometry.x())).arg(twips(geometry.y()))
                          .arg(twips(geometry.width())).arg(twips(geometry.height())));
    // mid(1) drops the leading comma. Parsing then yields the earlier entry plus the appended one,
    // whose code must be the axis window's layout code.
    const QVector<WindowToOpen> reopened = ParseWindowLayout(world.state.settings.WindowLayoutList.mid(1), 15360);
    QCOMPARE(reopened.size(), 2);
    QCOMPARE(reopened[1].code, WindowRowOf(WindowKind::Axis).layoutCode);
}

// ---- Serial link window ---------------------------------------------------

void tst_connection_dialogs::serialLinkLoadShowsCurrentPort_data()
{
    QTest::addColumn<QString>("portName");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("text");

    // COM3 and COM8 check their numbered option and leave "COM?" in the text box. COM12 and device
    // paths select Other and show the name itself.
    QTest::newRow("COM3") << u"COM3"_s << u"OptSerialPort3"_s << u"COM?"_s;
    QTest::newRow("COM8") << u"COM8"_s << u"OptSerialPort8"_s << u"COM?"_s;
    QTest::newRow("COM12 is Other") << u"COM12"_s << u"OptSerialPortOther"_s << u"COM12"_s;
    QTest::newRow("a device path is Other") << u"/dev/pts/7"_s << u"OptSerialPortOther"_s << u"/dev/pts/7"_s;
}

void tst_connection_dialogs::serialLinkLoadShowsCurrentPort()
{
    QFETCH(QString, portName);
    QFETCH(QString, option);
    QFETCH(QString, text);

    World world;
    world.state.session.PortName = portName;
    // No connect: the window only reads session.PortName.
    QWidget *window = world.shell.openWindow(WindowKind::SerialLink);
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), u"Serial link"_s);
    QVERIFY(Child<QRadioButton>(window, option)->isChecked());
    QCOMPARE(Child<QLineEdit>(window, u"txtComOther"_s)->text(), text);
}

void tst_connection_dialogs::serialLinkOtherDevicePathReopensPort()
{
    World world;
    world.state.session.PortNumber = 2;
    world.state.session.PortName = u"COM2"_s;
    world.connect();
    const QString device = world.fakeDevice(u"ttyUSB0"_s);

    QPointer<QWidget> window = world.shell.openWindow(WindowKind::SerialLink);
    QVERIFY(window);
    Click(window, u"OptSerialPortOther"_s);
    // Blanks are added around the path to show that the text is trimmed; PortName and PortDevice
    // must equal the bare path.
    Child<QLineEdit>(window, u"txtComOther"_s)->setText(u"  "_s + device + u" "_s);
    // Close applies the choice: the port reopens on the device, the drive is identified there,
    // PORT and DEVICE are written, and the window closes.
    Click(window, u"ButtonClose"_s);

    QCOMPARE(world.person.messages.size(), 0);
    const DriveSession &session = world.state.session;
    QCOMPARE(session.PortName, device);
    QCOMPARE(session.PortDevice, device);
    // PortNumber keeps its earlier value of 2 when a device path is chosen, and PORT in the file
    // still holds 2.
    QCOMPARE(session.PortNumber, 2);
    // The port was opened again, on the device, and the drive identified there.
    QVERIFY(world.transport.isOpen());
    QCOMPARE(world.transport.device(), device);
    QVERIFY(session.PortUsable);
    QVERIFY(session.DriveOnline);
    QCOMPARE(world.setting(u"PORT"_s), u"2"_s);
    QCOMPARE(world.setting(u"DEVICE"_s), device);
    // The QPointer tolerates the window having been deleted on close.
    QVERIFY(window.isNull() || !window->isVisible());

    // The next start-up opens the same device.
    AppState restarted;
    // A separate AppState reads the same folder back, proving the choice was persisted and not
    // only held in memory.
    InitApplication(restarted, world.dir.path());
    LoadSettings(restarted);
    QCOMPARE(restarted.session.PortDevice, device);
    QCOMPARE(restarted.session.PortName, device);
}

void tst_connection_dialogs::serialLinkRefusedPortFallsBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expectedMessage");

    // "COM?" parses as port 0 and is refused with the plain message; for a missing path the
    // message adds the path and "does not exist".
    QTest::newRow("COM? is port 0") << u"COM?"_s << u"Invalid port number"_s;
    QTest::newRow("a device that does not exist")
        << u"/dev/vantor-no-such-port"_s << u"Invalid port number: /dev/vantor-no-such-port does not exist"_s;
}

void tst_connection_dialogs::serialLinkRefusedPortFallsBack()
{
    QFETCH(QString, text);
    QFETCH(QString, expectedMessage);

    // The line was on a device chosen earlier: that is the port that comes back.
    World world;
    // The earlier device is a real empty file, so both the first connect and the fallback can open
    // it.
    const QString previous = world.fakeDevice(u"ttyPrevious"_s);
    world.state.session.PortNumber = 3;
    world.state.session.PortDevice = previous;
    world.state.session.PortName = previous;
    world.connect();

    QWidget *window = world.shell.openWindow(WindowKind::SerialLink);
    QVERIFY(window);
    // The window opened with Other already selected, because PortName is a device path, so only
    // the text changes.
    Child<QLineEdit>(window, u"txtComOther"_s)->setText(text);
    Click(window, u"ButtonClose"_s);

    // One exclamation message follows; the earlier port number, device and name are then restored,
    // the port is reopened on them and the drive is online.
    QCOMPARE(world.person.messages.size(), 1);
    QCOMPARE(world.person.messages[0].text, expectedMessage);
    QCOMPARE(world.person.messages[0].icon, PersonService::Icon::Exclamation);
    const DriveSession &session = world.state.session;
    QCOMPARE(session.PortNumber, 3);
    QCOMPARE(session.PortDevice, previous);
    QCOMPARE(session.PortName, previous);
    QCOMPARE(world.transport.device(), previous);
    QVERIFY(session.PortUsable);
    QVERIFY(session.DriveOnline);
    // "PORT" is still written, with the port kept.
    QCOMPARE(world.setting(u"PORT"_s), u"3"_s);
    QCOMPARE(world.setting(u"DEVICE"_s), previous);
}

void tst_connection_dialogs::serialLinkOptionWritesItsNumberAndClearsDevice()
{
    // A numbered port whose device this machine has.
    int option = 0;
    // Takes the first of ports 1 to 8 whose device file exists on this machine; the loop stops
    // once one is found.
    for (int n = 1; n <= 8 && option == 0; ++n)
        if (QFile::exists(SerialDeviceForPort(n)))
            option = n;
    if (option == 0)
        QSKIP("this machine has no serial device COM1..COM8");

    World world;
    const QString previous = world.fakeDevice(u"ttyPrevious"_s);
    world.state.session.PortDevice = previous;
    world.state.session.PortName = previous;
    // DEVICE is written beforehand so that its clearing on close shows in the file.
    QVERIFY(Profile::WriteText(world.state.settingsFilePath, u"SERIAL LINK"_s, u"DEVICE"_s, previous));
    world.connect();

    QWidget *window = world.shell.openWindow(WindowKind::SerialLink);
    // A numbered option sets PortNumber and the name "COMn", empties PortDevice, opens
    // SerialDeviceForPort(n), and writes PORT n with an empty DEVICE.
    Click(window, u"OptSerialPort%1"_s.arg(option));
    Click(window, u"ButtonClose"_s);

    QCOMPARE(world.person.messages.size(), 0);
    QCOMPARE(world.state.session.PortNumber, option);
    QCOMPARE(world.state.session.PortName, u"COM%1"_s.arg(option));
    QCOMPARE(world.state.session.PortDevice, QString());
    QCOMPARE(world.transport.device(), SerialDeviceForPort(option));
    QCOMPARE(world.setting(u"PORT"_s), QString::number(option));
    QCOMPARE(world.setting(u"DEVICE"_s), QString());
}

void tst_connection_dialogs::serialLinkPortInUse()
{
    World world;
    world.connect();
    const QString device = world.fakeDevice(u"ttyBusy"_s);
    // The device is there but cannot be opened now.
    world.line.injectFault(SimLine::FaultKind::Vanish, 5000, world.transport.virtualClock().nowUs());

    QWidget *window = world.shell.openWindow(WindowKind::SerialLink);
    Click(window, u"OptSerialPortOther"_s);
    Child<QLineEdit>(window, u"txtComOther"_s)->setText(device);
    Click(window, u"ButtonClose"_s);

    // A busy device gives one ERROR message "<path> already used". The port ends unusable and the
    // drive offline, with no fallback to the earlier port, unlike the refused-path case.
    QCOMPARE(world.person.messages.size(), 1);
    QCOMPARE(world.person.messages[0].text, device + u" already used"_s);
    QCOMPARE(world.person.messages[0].title, u"ERROR"_s);
    QCOMPARE(world.person.messages[0].icon, PersonService::Icon::Exclamation);
    QVERIFY(!world.state.session.PortUsable);
    QVERIFY(!world.state.session.DriveOnline);
    // The choice is still remembered.
    QCOMPARE(world.setting(u"DEVICE"_s), device);
    QCOMPARE(world.state.session.PortName, device);
}

void tst_connection_dialogs::serialLinkSettingsWriteFails()
{
    World world;
    // A path inside a folder that does not exist, so the settings write fails.
    world.state.settingsFilePath = world.dir.filePath(u"no-such-folder/Kestrix.wui"_s);
    world.connect();
    const QString device = world.fakeDevice(u"ttyUSB1"_s);

    QPointer<QWidget> window = world.shell.openWindow(WindowKind::SerialLink);
    Click(window, u"OptSerialPortOther"_s);
    Child<QLineEdit>(window, u"txtComOther"_s)->setText(device);
    Click(window, u"ButtonClose"_s);

    // The write failure produces one message but does not undo the port change.
    QCOMPARE(world.person.messages.size(), 1);
    QCOMPARE(world.person.messages[0].text, u"Error in initialisation file update"_s);
    QCOMPARE(world.person.messages[0].title, u"ERROR"_s);
    QCOMPARE(world.person.messages[0].icon, PersonService::Icon::Exclamation);
    // The port is in use all the same, and the window closes.
    QCOMPARE(world.transport.device(), device);
    QVERIFY(world.state.session.DriveOnline);
    QVERIFY(window.isNull() || !window->isVisible());
}

void tst_connection_dialogs::serialLinkCancelChangesNothing()
{
    World world;
    world.connect();
    const QString device = world.fakeDevice(u"ttyUSB2"_s);

    QPointer<QWidget> window = world.shell.openWindow(WindowKind::SerialLink);
    Click(window, u"OptSerialPortOther"_s);
    Child<QLineEdit>(window, u"txtComOther"_s)->setText(device);
    // Cancel discards the option and the text: session and transport stay as connect left them on
    // port 1, and no message appears.
    Click(window, u"ButtonCancel"_s);

    QVERIFY(window.isNull() || !window->isVisible());
    QCOMPARE(world.state.session.PortName, u"COM1"_s);
    QCOMPARE(world.state.session.PortDevice, QString());
    QCOMPARE(world.transport.device(), SerialDeviceForPort(1));
    // Nothing had written the file before, so its absence shows that Cancel wrote nothing.
    QVERIFY(!QFile::exists(world.state.settingsFilePath));
    QVERIFY(world.person.messages.isEmpty());
}

// ---- Preferences window ---------------------------------------------------

void tst_connection_dialogs::preferencesLoadShowsMemory()
{
    World world;
    AppSettings &settings = world.state.settings;
    settings.SaveWindowsWhenQuit = true;
    settings.LogoOnBackground = false;
    settings.DriveOnBackground = true;
    settings.ScopeTraceWidth = 2;
    settings.ScopeParamListFull = true;
    // ParamEditorRows holds the row count minus one, so 9 is shown as "10".
    settings.ParamEditorRows = 9;
    // Stored without a dot and shown with a leading dot.
    settings.ParameterFileExtension = u"ABC"_s;

    QWidget *window = world.shell.openWindow(WindowKind::Preferences);
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), u"Software Preferences"_s);
    QVERIFY(Child<QCheckBox>(window, u"OptSaveConfig"_s)->isChecked());
    QVERIFY(!Child<QCheckBox>(window, u"OptLogoBackground"_s)->isChecked());
    QVERIFY(Child<QCheckBox>(window, u"OptDriveBackground"_s)->isChecked());
    // ScopeTraceWidth 2 is shown as the thick option.
    QVERIFY(Child<QRadioButton>(window, u"OptScopeWidthThick"_s)->isChecked());
    QVERIFY(Child<QRadioButton>(window, u"OptScopeParamListFull"_s)->isChecked());
    QCOMPARE(Child<QLineEdit>(window, u"TxtPramUtil_ParamListMax"_s)->text(), u"10"_s);
    QCOMPARE(Child<QLineEdit>(window, u"TxtParameterFileExtension"_s)->text(), u".ABC"_s);
}

void tst_connection_dialogs::preferencesCloseAppliesInMemory()
{
    World world;
    // Relies on the default being true, so that the click below turns it off.
    QVERIFY(world.state.settings.DriveOnBackground);
    world.state.settings.ParamEditorFullList = false;
    QPointer<QWidget> window = world.shell.openWindow(WindowKind::Preferences);
    QSignalSpy background(qobject_cast<PREFEREN *>(window.data()), &PREFEREN::backgroundPicturesChanged);

    Click(window, u"OptSaveConfig"_s);
    Click(window, u"OptDriveBackground"_s);
    Click(window, u"OptScopeWidthThick"_s);
    Click(window, u"OptScopeParamListFull"_s);
    // Typing 8 rows is stored as ParamEditorRows 7.
    Child<QLineEdit>(window, u"TxtPramUtil_ParamListMax"_s)->setText(u"8"_s);
    Click(window, u"ButtonClose"_s);

    const AppSettings &settings = world.state.settings;
    QVERIFY(settings.SaveWindowsWhenQuit);
    QVERIFY(!settings.DriveOnBackground);
    QVERIFY(settings.LogoOnBackground);
    QCOMPARE(settings.ScopeTraceWidth, 2);
    QVERIFY(settings.ScopeParamListFull);
    QCOMPARE(settings.ParamEditorRows, 7);
    QVERIFY(settings.ParamEditorFullList);
    // The untouched extension box keeps the default "VRX".
    QCOMPARE(settings.ParameterFileExtension, u"VRX"_s);
    // The background hides its drive picture at once.
    QCOMPARE(background.count(), 1);
    QVERIFY(window.isNull() || !window->isVisible());
    // Nothing reaches the file before the exit.
    QVERIFY(!QFile::exists(world.state.settingsFilePath));
}

void tst_connection_dialogs::preferencesRowCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rows"); // ParamEditorRows: count - 1

    // The text is a row count clamped to 1 to 16 and stored minus one: "40" gives 16 rows stored
    // as 15, and "-5" gives 1 row stored as 0. Empty or non-numeric text keeps the stored 11.
    QTest::newRow("40 gives 16 rows") << u"40"_s << 15;
    QTest::newRow("0 gives 1 row") << u"0"_s << 0;
    QTest::newRow("16") << u"16"_s << 15;
    QTest::newRow("1") << u"1"_s << 0;
    QTest::newRow("-5 gives 1 row") << u"-5"_s << 0;
    QTest::newRow("empty keeps 12") << QString() << 11;
    QTest::newRow("no number keeps 12") << u"ab"_s << 11;
}

void tst_connection_dialogs::preferencesRowCount()
{
    QFETCH(QString, text);
    QFETCH(int, rows);

    World world;
    world.state.settings.ParamEditorRows = 11;
    QWidget *window = world.shell.openWindow(WindowKind::Preferences);
    Child<QLineEdit>(window, u"TxtPramUtil_ParamListMax"_s)->setText(text);
    Click(window, u"ButtonClose"_s);
    QCOMPARE(world.state.settings.ParamEditorRows, rows);
}

void tst_connection_dialogs::preferencesExtensionOnClose_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("extension");

    // Close trims blanks, upper-cases, keeps only what follows a dot and cuts to three characters.
    // So "ab.c" gives "C" and "abcd" gives "ABC"; an emptied box keeps the earlier "PAR".
    QTest::newRow("vrx") << u"vrx"_s << u"VRX"_s;
    QTest::newRow(".abc") << u".abc"_s << u"ABC"_s;
    QTest::newRow("ab.c") << u"ab.c"_s << u"C"_s;
    QTest::newRow("abcd cut to three") << u"abcd"_s << u"ABC"_s;
    QTest::newRow("blanks around") << u" tx "_s << u"TX"_s;
    QTest::newRow("emptied keeps the extension") << QString() << u"PAR"_s;
}

void tst_connection_dialogs::preferencesExtensionOnClose()
{
    QFETCH(QString, text);
    QFETCH(QString, extension);

    World world;
    world.state.settings.ParameterFileExtension = u"PAR"_s;
    QWidget *window = world.shell.openWindow(WindowKind::Preferences);
    auto *box = Child<QLineEdit>(window, u"TxtParameterFileExtension"_s);
    // The box takes four characters, room for a dot plus three.
    QCOMPARE(box->maxLength(), 4);
    box->setText(text);
    Click(window, u"ButtonClose"_s);
    QCOMPARE(world.state.settings.ParameterFileExtension, extension);
}

void tst_connection_dialogs::preferencesExtensionOnEnter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");

    // Enter rewrites the box and selects all of it. Without a dot, the text is upper-cased, cut to
    // three characters and given a leading dot; with a dot, it is only upper-cased.
    QTest::newRow("no dot: upper case after a dot") << u"vr"_s << u".VR"_s;
    QTest::newRow("no dot: three characters") << u"abcd"_s << u".ABC"_s;
    QTest::newRow("with a dot: upper case") << u"a.bc"_s << u"A.BC"_s;
}

void tst_connection_dialogs::preferencesExtensionOnEnter()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);

    World world;
    QWidget *window = world.shell.openWindow(WindowKind::Preferences);
    auto *box = Child<QLineEdit>(window, u"TxtParameterFileExtension"_s);
    box->clear();
    // Typed key by key and ended with Return, so the window's own key handling runs, unlike
    // setText.
    QTest::keyClicks(box, typed);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(box->text(), shown);
    QCOMPARE(box->selectedText(), shown);
    // Enter only rewrites the box; memory changes on "Close".
    QCOMPARE(world.state.settings.ParameterFileExtension, u"VRX"_s);
}

void tst_connection_dialogs::preferencesCancelChangesNothing()
{
    World world;
    QPointer<QWidget> window = world.shell.openWindow(WindowKind::Preferences);
    // The spy checks that Cancel emits no background change, even though a background option was
    // toggled.
    QSignalSpy background(qobject_cast<PREFEREN *>(window.data()), &PREFEREN::backgroundPicturesChanged);
    Click(window, u"OptSaveConfig"_s);
    Click(window, u"OptLogoBackground"_s);
    Click(window, u"OptScopeWidthThick"_s);
    Child<QLineEdit>(window, u"TxtPramUtil_ParamListMax"_s)->setText(u"3"_s);
    Child<QLineEdit>(window, u"TxtParameterFileExtension"_s)->setText(u"xyz"_s);
    Click(window, u"ButtonCancel"_s);

    QVERIFY(window.isNull() || !window->isVisible());
    const AppSettings &settings = world.state.settings;
    // A default AppSettings holds the values a fresh World starts with, so equality means nothing
    // was applied.
    const AppSettings defaults;
    QCOMPARE(settings.SaveWindowsWhenQuit, defaults.SaveWindowsWhenQuit);
    QCOMPARE(settings.LogoOnBackground, defaults.LogoOnBackground);
    QCOMPARE(settings.ScopeTraceWidth, defaults.ScopeTraceWidth);
    QCOMPARE(settings.ParamEditorRows, defaults.ParamEditorRows);
    QCOMPARE(settings.ParameterFileExtension, defaults.ParameterFileExtension);
    QCOMPARE(background.count(), 0);
}

// ---- Drive information window ---------------------------------------------

void tst_connection_dialogs::driveInfoSizeClass_data()
{
    QTest::addColumn<int>("firmware");
    QTest::addColumn<int>("nominal");
    QTest::addColumn<int>("voltage");
    QTest::addColumn<int>("powerModules");
    QTest::addColumn<QString>("driveType");
    QTest::addColumn<QString>("picture");

    // Each row sets firmware, nominal current, line voltage and power-module count; the class
    // follows nominal current and power modules, except that 6xxx firmware always gives Compact.
    QTest::newRow("400 V 16 A, modules 70: mini") << 2020 << 16 << 400 << 70 << u"Mini PB16"_s << u"PicDriveMini"_s;
    QTest::newRow("modules 85: mini3") << 2020 << 10 << 230 << 85 << u"Mini3 PA10"_s << u"PicDriveMini"_s;
    QTest::newRow("5 A, modules 100: small AT") << 2020 << 5 << 400 << 100 << u"Small ATPB05"_s << u"PicDriveSmall"_s;
    QTest::newRow("19 A, modules 1: small") << 2020 << 19 << 480 << 1 << u"Small PC19"_s << u"PicDriveSmall"_s;
    QTest::newRow("25 A, modules 30: medium") << 2020 << 25 << 400 << 30 << u"Medium PB25"_s << u"PicDriveMedium"_s;
    QTest::newRow("20 A, modules 70: large") << 2020 << 20 << 400 << 70 << u"Large PB20"_s << u"PicDriveLarge"_s;
    QTest::newRow("firmware 6xxx: compact, any modules")
        << 6120 << 25 << 400 << 30 << u"Compact PB25"_s << u"PicDriveCompact"_s;
}

void tst_connection_dialogs::driveInfoSizeClass()
{
    QFETCH(int, firmware);
    QFETCH(int, nominal);
    QFETCH(int, voltage);
    QFETCH(int, powerModules);
    QFETCH(QString, driveType);
    QFETCH(QString, picture);

    SimConfig config;
    config.firmwareVersion = firmware;
    config.nominalCurrent = nominal;
    // Maximum current is twice nominal, so the two boxes have distinct expected texts.
    config.maxCurrent = 2 * nominal;
    config.lineVoltage = voltage;
    config.serialNumber = 31234;
    World world({1}, config);
    // Written to parameter 89 on the simulated drive before connect; the window reads this
    // parameter when it opens.
    world.line.axis(1)->setParameter(89, qint16(powerModules));
    world.connect();
    QVERIFY(world.state.session.DriveOnline);

    QWidget *window = world.shell.openWindow(WindowKind::DriveInformation);
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), u"Drive Informations"_s);
    QCOMPARE(Child<QLabel>(window, u"BoxDriveType"_s)->text(), driveType);
    QCOMPARE(VisiblePicture(window), picture);
    // Values are shown with a leading space and a unit suffix.
    QCOMPARE(Child<QLabel>(window, u"BoxSerialNumber"_s)->text(), u" 31234"_s);
    QCOMPARE(Child<QLabel>(window, u"BoxMaxCurrent"_s)->text(), u" %1 A"_s.arg(2 * nominal));
    QCOMPARE(Child<QLabel>(window, u"BoxNominalCurrent"_s)->text(), u" %1 A"_s.arg(nominal));
    QCOMPARE(Child<QLabel>(window, u"BoxLineVoltage"_s)->text(), u" %1 V"_s.arg(voltage));
}

void tst_connection_dialogs::driveInfoFirmwareLabel_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("beta");
    QTest::addColumn<QString>("shown");

    // A "Vector" label is shown whole. "Firmware " and "Firmw. " prefixes are stripped down to the
    // version, keeping any suffix such as "(Beta)". A bare number passes through unchanged.
    QTest::newRow("Vector: the label whole") << u"Vector 2020"_s << false << u"Vector 2020"_s;
    QTest::newRow("Firmware: the version alone") << u"Firmware 5012"_s << false << u"5012"_s;
    QTest::newRow("Firmw.: the version alone") << u"Firmw. 5095(Beta)"_s << true << u"5095(Beta)"_s;
    QTest::newRow("a bare number") << u"4000"_s << false << u"4000"_s;
}

void tst_connection_dialogs::driveInfoFirmwareLabel()
{
    QFETCH(QString, label);
    QFETCH(bool, beta);
    QFETCH(QString, shown);

    World world;
    world.connect();
    // Set after connect, so the captions are exactly these when the window reads them.
    world.state.captions.Firmware = label;
    world.state.captions.BetaVisible = beta;
    QWidget *window = world.shell.openWindow(WindowKind::DriveInformation);
    QCOMPARE(Child<QLabel>(window, u"BoxFirmware"_s)->text(), shown);
    // LblBeta's visibility follows captions.BetaVisible.
    QCOMPARE(Child<QLabel>(window, u"LblBeta"_s)->isVisibleTo(window), beta);
}

void tst_connection_dialogs::driveInfoWithoutPowerModules()
{
    World world;
    world.connect();
    QVERIFY(world.state.session.DriveOnline);
    // The drive stops answering after the identification: parameter 89 cannot be read.
    world.line.injectFault(SimLine::FaultKind::Silent, 1, world.transport.virtualClock().nowUs());

    QWidget *window = world.shell.openWindow(WindowKind::DriveInformation);
    // Without the power-module count the type and picture stay empty, while serial number and
    // voltage still show the values obtained at connect.
    QCOMPARE(Child<QLabel>(window, u"BoxDriveType"_s)->text(), QString());
    QCOMPARE(VisiblePicture(window), QString());
    QCOMPARE(Child<QLabel>(window, u"BoxSerialNumber"_s)->text(), u" 24001"_s);
    QCOMPARE(Child<QLabel>(window, u"BoxLineVoltage"_s)->text(), u" 400 V"_s);
}

void tst_connection_dialogs::driveInfoClosesWhenItLosesTheFocus()
{
    World world;
    world.connect();
    QMdiArea &area = world.shell.area();
    // A second sub-window, used to take activation away.
    QMdiSubWindow *other = area.addSubWindow(new QWidget);
    area.show();
    QPointer<DRVINFO> info = new DRVINFO(world.shell, WindowRowOf(WindowKind::DriveInformation));
    QMdiSubWindow *frame = area.addSubWindow(info);
    frame->show();
    area.setActiveSubWindow(frame);
    // Lets the activation events settle before the first check.
    QCoreApplication::processEvents();
    QVERIFY(info && info->isVisible());

    area.setActiveSubWindow(other);
    // Flushes deleteLater, so a window that deletes itself on deactivation is gone, and its frame
    // out of the area's list, before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QVERIFY(info.isNull() || !info->isVisible());
    QVERIFY(!area.subWindowList().contains(frame));
}

void tst_connection_dialogs::driveInfoClosesOnAClickElsewhere()
{
    World world;
    world.connect();
    // Something of the main window outside the multi-document area, such as its tool bar.
    QWidget mainWindow;
    auto *toolButton = new QPushButton(u"Alarms"_s, &mainWindow);
    mainWindow.show();

    QPointer<QWidget> info = world.shell.openWindow(WindowKind::DriveInformation);
    QVERIFY(info);
    // Clicks inside the window leave it open.
    QTest::mouseClick(Child<QLabel>(info, u"BoxSerialNumber"_s), Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(info && info->isVisible());

    // A click outside closes or deletes the window once events are processed.
    QTest::mouseClick(toolButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(info.isNull() || !info->isVisible());
}

// Creates the application and runs every private slot in declaration order with its _data rows;
// the exit code is non-zero when any test fails.
QTEST_MAIN(tst_connection_dialogs)
#include "tst_connection_dialogs.moc"
