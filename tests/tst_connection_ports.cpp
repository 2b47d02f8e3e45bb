// Why a serial port cannot be opened: the port's error and the system's error number
// sorted into causes a person can act on, and the message for each; the real serial
// port telling why, and the serial link window listing this machine's ports and
// saying why the chosen one cannot be opened.
#include "Controls.h"
#include "FileLimits.h"
#include "PtyWorld.h"
#include "ScriptedPersonService.h"
#include "SimProcess.h"
#include "TestShell.h"
#include "app/AppState.h"
#include "app/DriveIdentity.h"
#include "connection/PortProblem.h"
#include "connection/SystemPorts.h"
#include "connection/ui/Config.h"
#include "link/DriveLink.h"
#include "link/SerialTransport.h"
#include "shell/ui/WindowTable.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <sys/stat.h>

// Registers PortProblem with Qt's meta-type system so it can serve as a column type in the
// data-driven rows below, through addColumn and QFETCH.
Q_DECLARE_METATYPE(PortProblem)

using namespace Qt::StringLiterals;

namespace
{
// The application around the simulator behind a real pseudo-terminal and the real
// serial port, with the serial link window listing what the test feeds it.
struct PortsWorld : PtyShellWorld
{
    // The ports the window's list offers. The window reads them through the lambda each time it
    // asks, not once, so a test may change this list after the window is open; emptyListSaysSo
    // relies on that.
    QList<SystemPort> listed;

    PortsWorld()
    {
        // Each SerialLink window built here gets a lister that captures `this`, so the world must
        // outlive every window it opens. The int argument the factory receives is ignored.
        shell.registerWindow(WindowKind::SerialLink,
                             [this](int) { return new Config(shell, WindowRowOf(WindowKind::SerialLink), nullptr, [this] { return listed; }); });
    }
    // The line starts on a device of its own (made here), as chosen earlier.
    void startOn(const QString &device)
    {
        // The session fields are filled before OpenSerialPort runs, because the call itself passes
        // only the number and settings. Whatever the link reads from the session then already
        // names `device`, as if the user had chosen it earlier.
        state.session.PortNumber = 2;
        state.session.PortDevice = device;
        state.session.PortName = device;
        link.OpenSerialPort(state.session.PortNumber, state.session.PortSettings);
    }
    // Creates an empty regular file in the world's folder and returns its path. An open attempt on
    // it finds something at that path, but it is no terminal. If the file cannot be created,
    // qFatal aborts the whole test run rather than failing one test.
    QString fakeDevice(const QString &name) const
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot create %s", qPrintable(path));
        return path;
    }
};

// Looks up the button by object name, so a renamed widget fails in Child and not at the click.
void Click(QWidget *window, const QString &name)
{
    QTest::mouseClick(Child<QAbstractButton>(window, name), Qt::LeftButton);
}

// Drops the list under "Other" down and clicks its entry `row`, as a user picks a port.
void PickListed(QWidget *window, int row)
{
    // Opening the popup first gives the view its geometry. Without it, visualRect would have
    // nothing to measure and the click would land nowhere.
    auto *list = Child<QComboBox>(window, u"CboSystemPorts"_s);
    list->showPopup();
    QAbstractItemView *view = list->view();
    // A failing QVERIFY returns only from this helper. The calling test goes on, but it is already
    // marked failed.
    QVERIFY(view->isVisible());
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

// Item texts in display order. An empty combo box gives an empty list, which is what the checks
// compare against.
QStringList Labels(QComboBox *list)
{
    QStringList labels;
    for (int i = 0; i < list->count(); ++i)
        labels << list->itemText(i);
    return labels;
}

// Each text is a suffix appended to the device path. The permission and missing texts begin with a
// colon, while the busy text begins with a space, so it reads as "<path> is in use".
const QString PermissionText = u": no permission to open it. Join the group \"dialout\" "
                               "(sudo usermod -aG dialout $USER), then log in again."_s;
const QString MissingText = u": no such port on this machine. Is the adapter plugged in? "
                            "The ports this machine has are listed under \"Other\"."_s;
const QString BusyText = u" is in use by another program. Close it, or choose another port."_s;
} // namespace

class tst_connection_ports : public QObject
{
    Q_OBJECT

private slots:
    void classify_data();
    void classify();
    void messages_data();
    void messages();
    void windowMessages_data();
    void windowMessages();
    void labels_data();
    void labels();

    // The real serial port
    void serialPortTellsWhy_data();
    void serialPortTellsWhy();

    // The serial link window
    void listedPortsAppearUnderOtherAndOpen();
    void emptyListSaysSo();
    void portWithoutPermissionGivesDialoutHint();
    void portInUseKeepsMessageAndAddsReason();
    void unpluggedPortSaysMissing();
};

// Rows pair the port's error with the system error number, where 0 means none is known. A known
// number decides over the port's error: PermissionError with EBUSY counts as Busy, and
// ResourceError with ENODEV counts as Missing. With 0 the port error alone decides: OpenError
// means Busy and UnsupportedOperationError means Other. EIO falls through to Other.
void tst_connection_ports::classify_data()
{
    QTest::addColumn<QSerialPort::SerialPortError>("error");
    QTest::addColumn<int>("systemError");
    QTest::addColumn<PortProblem>("problem");
    QTest::newRow("no error") << QSerialPort::NoError << 0 << PortProblem::None;
    QTest::newRow("not found") << QSerialPort::DeviceNotFoundError << 0 << PortProblem::Missing;
    QTest::newRow("ENOENT") << QSerialPort::UnknownError << ENOENT << PortProblem::Missing;
    QTest::newRow("ENODEV as resource") << QSerialPort::ResourceError << ENODEV << PortProblem::Missing;
    QTest::newRow("ENXIO") << QSerialPort::OpenError << ENXIO << PortProblem::Missing;
    QTest::newRow("permission") << QSerialPort::PermissionError << 0 << PortProblem::NoPermission;
    QTest::newRow("EACCES") << QSerialPort::UnknownError << EACCES << PortProblem::NoPermission;
    QTest::newRow("EPERM") << QSerialPort::OpenError << EPERM << PortProblem::NoPermission;
    QTest::newRow("already open") << QSerialPort::OpenError << 0 << PortProblem::Busy;
    QTest::newRow("EBUSY as permission") << QSerialPort::PermissionError << EBUSY << PortProblem::Busy;
    QTest::newRow("other") << QSerialPort::UnsupportedOperationError << 0 << PortProblem::Other;
    QTest::newRow("EIO") << QSerialPort::ResourceError << EIO << PortProblem::Other;
}

void tst_connection_ports::classify()
{
    QFETCH(QSerialPort::SerialPortError, error);
    QFETCH(int, systemError);
    QFETCH(PortProblem, problem);
    // Each row checks one (error, systemError) pair against the expected cause.
    QCOMPARE(ClassifyPortProblem(error, systemError), problem);
}

// Every message leads with the device path. For Other, the platform's text follows after a colon
// when there is one, and otherwise the sentence ends with "cannot be opened.". None yields an
// empty string, so callers can tell that nothing needs saying.
void tst_connection_ports::messages_data()
{
    QTest::addColumn<PortProblem>("problem");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << PortProblem::None << QString() << QString();
    QTest::newRow("missing") << PortProblem::Missing << QString()
                             << QStringLiteral("/dev/ttyUSB3: no such port on this machine. Is the adapter plugged "
                                               "in? The ports this machine has are listed under \"Other\".");
    QTest::newRow("busy") << PortProblem::Busy << QString()
                          << QStringLiteral("/dev/ttyUSB3 is in use by another program. Close it, or choose another port.");
    QTest::newRow("permission") << PortProblem::NoPermission << QString()
                                << QStringLiteral("/dev/ttyUSB3: no permission to open it. Join the group \"dialout\" "
                                                  "(sudo usermod -aG dialout $USER), then log in again.");
    // The two Other rows differ only in whether the platform text is empty. They pin both endings
    // of the same case.
    QTest::newRow("other with text") << PortProblem::Other << QStringLiteral("Input/output error")
                                     << QStringLiteral("/dev/ttyUSB3 cannot be opened: Input/output error");
    QTest::newRow("other without") << PortProblem::Other << QString()
                                   << QStringLiteral("/dev/ttyUSB3 cannot be opened.");
}

void tst_connection_ports::messages()
{
    QFETCH(PortProblem, problem);
    QFETCH(QString, platform);
    QFETCH(QString, text);
    QCOMPARE(PortProblemText(problem, QStringLiteral("/dev/ttyUSB3"), platform), text);
}

// Rows show how the window's message is built from a whole OpenFailure. With no known cause only
// "<path> already used" remains. Busy keeps that line and adds the reason on a second line after
// "\n". Missing, NoPermission and Other replace the line entirely.
void tst_connection_ports::windowMessages_data()
{
    // The error is carried as an int in the row and converted back to the enum when the
    // OpenFailure is built in windowMessages.
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("systemError");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("text");
    const QString port = u"/dev/ttyUSB3"_s;
    QTest::newRow("no reason known") << int(QSerialPort::NoError) << 0 << QString() << port + u" already used"_s;
    QTest::newRow("busy") << int(QSerialPort::PermissionError) << EBUSY << QString()
                          << port + u" already used\n"_s + port + BusyText;
    QTest::newRow("missing") << int(QSerialPort::DeviceNotFoundError) << ENOENT << QString() << port + MissingText;
    QTest::newRow("permission") << int(QSerialPort::PermissionError) << EACCES << QString() << port + PermissionText;
    QTest::newRow("other") << int(QSerialPort::ResourceError) << EIO << u"Input/output error"_s
                           << port + u" cannot be opened: Input/output error"_s;
}

void tst_connection_ports::windowMessages()
{
    QFETCH(int, error);
    QFETCH(int, systemError);
    QFETCH(QString, platform);
    QFETCH(QString, text);
    // Aggregate order is error, system error number, then the platform's text.
    const OpenFailure failure{QSerialPort::SerialPortError(error), systemError, platform};
    QCOMPARE(PortOpenFailureText(u"/dev/ttyUSB3"_s, failure), text);
}

// The label is the device path, then " - description" when there is one, then " (serial X)" when
// there is one. Either part can be missing on its own.
void tst_connection_ports::labels_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("label");
    QTest::newRow("device only") << QString() << QString() << u"/dev/ttyUSB0"_s;
    QTest::newRow("description") << u"FT232R USB UART"_s << QString() << u"/dev/ttyUSB0 - FT232R USB UART"_s;
    QTest::newRow("serial only") << QString() << u"A50285BI"_s << u"/dev/ttyUSB0 (serial A50285BI)"_s;
    QTest::newRow("both") << u"FT232R USB UART"_s << u"A50285BI"_s
                          << u"/dev/ttyUSB0 - FT232R USB UART (serial A50285BI)"_s;
}

void tst_connection_ports::labels()
{
    QFETCH(QString, description);
    QFETCH(QString, serial);
    QFETCH(QString, label);
    // SystemPort's brace order is device, description, serial.
    QCOMPARE(SystemPortLabel({u"/dev/ttyUSB0"_s, description, serial}), label);
}

// ---- The real serial port ---------------------------------------------------

void tst_connection_ports::serialPortTellsWhy_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<PortProblem>("problem");
    QTest::newRow("simulator's terminal opens") << u"free"_s << PortProblem::None;
    QTest::newRow("no such device") << u"missing"_s << PortProblem::Missing;
    QTest::newRow("held by another program") << u"busy"_s << PortProblem::Busy;
    QTest::newRow("owner only, ordinary user") << u"root only"_s << PortProblem::NoPermission;
}

// Each row opens a real pseudo-terminal from the simulator, or a path derived from it. The row
// then checks both the bool result and the recorded cause.
void tst_connection_ports::serialPortTellsWhy()
{
    QFETCH(QString, situation);
    QFETCH(PortProblem, problem);

    SimProcess sim;
    QVERIFY(sim.start());
    SerialTransport other;
    SerialTransport port;
    QString device = sim.ptyPath();
    // A failure before must not linger into this open's answer.
    QVERIFY(!port.open(u"/dev/vantor-no-such-port"_s));
    QCOMPARE(ClassifyPortProblem(port.openFailure().error, port.openFailure().systemError), PortProblem::Missing);

    bool opened = false;
    if (situation == u"missing"_s) {
        device = u"/dev/ttyUSB-vantor-gone"_s;
        opened = port.open(device);
    } else if (situation == u"busy"_s) {
        // A second transport holds the terminal open, so the open under test meets it in use.
        QVERIFY(other.open(device));
        opened = port.open(device);
    } else if (situation == u"root only"_s) {
        // Mode 0600 leaves read and write to the owner only. The open runs while `user` is alive,
        // and the row fails outright if AsOrdinaryUser could not take effect.
        QVERIFY(::chmod(QFile::encodeName(device).constData(), 0600) == 0);
        AsOrdinaryUser user;
        QVERIFY(user.active());
        opened = port.open(device);
    } else {
        opened = port.open(device);
    }

    // Only the None row may open. Every other row must both fail and name its cause.
    QCOMPARE(opened, problem == PortProblem::None);
    const OpenFailure failure = port.openFailure();
    QCOMPARE(ClassifyPortProblem(failure.error, failure.systemError), problem);
    // Closing keeps the answer: the link closes a port that failed before it asks.
    port.close();
    // Closing after a failed open must not clear the recorded failure. Otherwise the link, which
    // closes first and asks afterwards, would see no cause.
    QCOMPARE(ClassifyPortProblem(port.openFailure().error, port.openFailure().systemError), problem);
}

// ---- The serial link window -------------------------------------------------

void tst_connection_ports::listedPortsAppearUnderOtherAndOpen()
{
    PortsWorld world;
    QVERIFY(world.sim.start());
    // The line starts on a fake device, so switching to the simulator's device is a real change of
    // port.
    world.startOn(world.fakeDevice(u"ttyPrevious"_s));
    world.listed = {{u"/dev/ttyUSB7"_s, u"FT232R USB UART"_s, u"A50285BI"_s},
                    {world.sim.devicePath(), u"Vantor drive simulator"_s, u"SIM-1"_s}};

    QWidget *window = world.shell.openWindow(WindowKind::SerialLink);
    QVERIFY(window);
    auto *list = Child<QComboBox>(window, u"CboSystemPorts"_s);
    QCOMPARE(Labels(list), QStringList({u"/dev/ttyUSB7 - FT232R USB UART (serial A50285BI)"_s,
                                        world.sim.devicePath() + u" - Vantor drive simulator (serial SIM-1)"_s}));
    // Nothing is picked for the user: the text box holds the port in use.
    QCOMPARE(list->currentIndex(), -1);
    QCOMPARE(Child<QLineEdit>(window, u"txtComOther"_s)->text(), world.state.session.PortName);

    // Moving the choice away from "Other" first makes the later isChecked check prove that picking
    // from the list selects "Other" by itself.
    Click(window, u"OptSerialPort3"_s);
    PickListed(window, 1);
    QCOMPARE(Child<QLineEdit>(window, u"txtComOther"_s)->text(), world.sim.devicePath());
    QVERIFY(Child<QRadioButton>(window, u"OptSerialPortOther"_s)->isChecked());
    // Close applies the choice. Every check after it reads the outcome of that one click.
    Click(window, u"ButtonClose"_s);

    // A successful switch raises no message at all.
    QCOMPARE(world.person.messages.size(), 0);
    QCOMPARE(world.state.session.PortDevice, world.sim.devicePath());
    QVERIFY(world.transport.isOpen());
    QVERIFY(world.state.session.PortUsable);
    // The drive answered on the chosen device.
    QVERIFY(world.state.session.DriveOnline);
}

void tst_connection_ports::emptyListSaysSo()
{
    // Here the simulator is not started, and `listed` is empty when the window opens.
    PortsWorld world;
    QWidget *window = world.shell.openWindow(WindowKind::SerialLink);
    auto *list = Child<QComboBox>(window, u"CboSystemPorts"_s);
    QCOMPARE(list->count(), 0);
    QCOMPARE(list->placeholderText(), u"No serial port found"_s);
    // Ports plugged in later show the next time the list drops down.
    world.listed = {{u"/dev/ttyACM0"_s, QString(), QString()}};
    // Dropping the list down asks the lister again. That is how a port added after opening
    // appears, and how the placeholder text changes.
    list->showPopup();
    QCOMPARE(Labels(list), QStringList({u"/dev/ttyACM0"_s}));
    QCOMPARE(list->placeholderText(), u"Ports on this machine"_s);
    list->hidePopup();
}

void tst_connection_ports::portWithoutPermissionGivesDialoutHint()
{
    PortsWorld world;
    QVERIFY(world.sim.start());
    world.startOn(world.sim.devicePath());
    // The line is closed so the terminal is free. The later failure then comes from permissions
    // alone and not from the port being in use.
    world.link.ClosePort();
    const QString device = world.sim.ptyPath();
    QVERIFY(::chmod(QFile::encodeName(device).constData(), 0600) == 0);
    world.listed = {{device, u"Vantor drive simulator"_s, QString()}};

    QWidget *window = world.shell.openWindow(WindowKind::SerialLink);
    PickListed(window, 0);
    {
        // Only the Close click runs as the ordinary user. The block ends before the checks, so
        // they run under the test's own identity again.
        AsOrdinaryUser user;
        QVERIFY(user.active());
        Click(window, u"ButtonClose"_s);
    }

    // The port's message first; the settings file in root's folder then refuses the
    // ordinary user too, as it would say on its own.
    QCOMPARE(world.person.messages.size(), 2);
    // The first message is the permission text alone, without "already used", because NoPermission
    // replaces that line.
    QCOMPARE(world.person.messages[0].text, device + PermissionText);
    QCOMPARE(world.person.messages[1].text, u"Error in initialisation file update"_s);
    QCOMPARE(world.person.messages[0].title, u"ERROR"_s);
    QCOMPARE(world.person.messages[0].icon, PersonService::Icon::Exclamation);
    // Neither the port nor the drive is usable, yet the device is still stored in the session.
    QVERIFY(!world.state.session.PortUsable);
    QVERIFY(!world.state.session.DriveOnline);
    // The choice is remembered all the same.
    QCOMPARE(world.state.session.PortDevice, device);
}

void tst_connection_ports::portInUseKeepsMessageAndAddsReason()
{
    PortsWorld world;
    QVERIFY(world.sim.start());
    world.startOn(world.fakeDevice(u"ttyPrevious"_s));
    SerialTransport otherProgram;
    // A separate transport keeps the simulator's device open, standing in for another program.
    QVERIFY(otherProgram.open(world.sim.devicePath()));
    world.listed = {{world.sim.devicePath(), QString(), QString()}};

    QWidget *window = world.shell.openWindow(WindowKind::SerialLink);
    PickListed(window, 0);
    Click(window, u"ButtonClose"_s);

    const QString device = world.sim.devicePath();
    QCOMPARE(world.person.messages.size(), 1);
    // Busy keeps the generic "already used" line and adds its reason after a line break, as in the
    // busy row of windowMessages_data.
    QCOMPARE(world.person.messages[0].text, device + u" already used\n"_s + device + BusyText);
    QCOMPARE(world.person.messages[0].title, u"ERROR"_s);
    QVERIFY(!world.state.session.PortUsable);
    // Although opening failed, the picked device is still recorded in the session.
    QCOMPARE(world.state.session.PortDevice, device);
}

void tst_connection_ports::unpluggedPortSaysMissing()
{
    // The line was on an adapter that has been unplugged since; the one picked from
    // the list went too before "Close" was pressed.
    PortsWorld world;
    const QString previous = world.fakeDevice(u"ttyUSB-previous"_s);
    world.startOn(previous);
    const QString picked = world.fakeDevice(u"ttyUSB-picked"_s);
    world.listed = {{picked, QString(), QString()}};
    QWidget *window = world.shell.openWindow(WindowKind::SerialLink);
    PickListed(window, 0);
    // Both files vanish after the pick but before Close, so the picked port and the fallback port
    // are both gone when the choice is applied.
    QVERIFY(QFile::remove(previous));
    QVERIFY(QFile::remove(picked));
    Click(window, u"ButtonClose"_s);

    QCOMPARE(world.person.messages.size(), 2);
    // The picked port is reported first, in the window's own "Invalid port number" form and not
    // through the cause texts.
    QCOMPARE(world.person.messages[0].text, u"Invalid port number: "_s + picked + u" does not exist"_s);
    // Back on the previous port, which is gone as well: say so rather than "already used".
    QCOMPARE(world.person.messages[1].text, previous + MissingText);
    QCOMPARE(world.person.messages[1].title, u"ERROR"_s);
    // The session falls back to the previous device, which is also unusable.
    QCOMPARE(world.state.session.PortDevice, previous);
    QVERIFY(!world.state.session.PortUsable);
}

QTEST_MAIN(tst_connection_ports)
#include "tst_connection_ports.moc"
