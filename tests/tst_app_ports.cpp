// Why a serial port cannot be opened: the port's error and the system's error number
// sorted into causes a person can act on, and the message for each.
#include "app/PortProblem.h"

#include <QTest>
#include <cerrno>

// Registers PortProblem with Qt's meta-type system so that addColumn and QFETCH can carry it as a
// data-table column.
Q_DECLARE_METATYPE(PortProblem)

class tst_app_ports : public QObject
{
    Q_OBJECT

private slots:
    void classify_data();
    void classify();
    void messages_data();
    void messages();
};

void tst_app_ports::classify_data()
{
    QTest::addColumn<QSerialPort::SerialPortError>("error");
    // A system error of 0 means no system error number, as errno uses it.
    QTest::addColumn<int>("systemError");
    QTest::addColumn<PortProblem>("problem");
    QTest::newRow("no error") << QSerialPort::NoError << 0 << PortProblem::None;
    QTest::newRow("not found") << QSerialPort::DeviceNotFoundError << 0 << PortProblem::Missing;
    // A non-zero system error number decides the cause whatever the port error says: ENOENT,
    // ENODEV and ENXIO give Missing, EACCES and EPERM give NoPermission, and EBUSY gives Busy even
    // under PermissionError.
    QTest::newRow("ENOENT") << QSerialPort::UnknownError << ENOENT << PortProblem::Missing;
    QTest::newRow("ENODEV as resource") << QSerialPort::ResourceError << ENODEV << PortProblem::Missing;
    QTest::newRow("ENXIO") << QSerialPort::OpenError << ENXIO << PortProblem::Missing;
    QTest::newRow("permission") << QSerialPort::PermissionError << 0 << PortProblem::NoPermission;
    QTest::newRow("EACCES") << QSerialPort::UnknownError << EACCES << PortProblem::NoPermission;
    QTest::newRow("EPERM") << QSerialPort::OpenError << EPERM << PortProblem::NoPermission;
    // With no system error number the port error decides, and OpenError on its own counts as the
    // port being in use.
    QTest::newRow("already open") << QSerialPort::OpenError << 0 << PortProblem::Busy;
    QTest::newRow("EBUSY as permission") << QSerialPort::PermissionError << EBUSY << PortProblem::Busy;
    QTest::newRow("other") << QSerialPort::UnsupportedOperationError << 0 << PortProblem::Other;
    // ResourceError together with EIO gives Other, like a port error that has no cause of its own.
    QTest::newRow("EIO") << QSerialPort::ResourceError << EIO << PortProblem::Other;
}

void tst_app_ports::classify()
{
    QFETCH(QSerialPort::SerialPortError, error);
    QFETCH(int, systemError);
    QFETCH(PortProblem, problem);
    QCOMPARE(ClassifyPortProblem(error, systemError), problem);
}

void tst_app_ports::messages_data()
{
    QTest::addColumn<PortProblem>("problem");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("text");
    // None gives an empty message, and every other message starts with the port name passed to
    // PortProblemText.
    QTest::newRow("none") << PortProblem::None << QString() << QString();
    QTest::newRow("missing") << PortProblem::Missing << QString()
                             << QStringLiteral("/dev/ttyUSB3: no such port on this machine. Is the adapter plugged "
                                               "in? The ports this machine has are listed under \"Other\".");
    QTest::newRow("busy") << PortProblem::Busy << QString()
                          << QStringLiteral("/dev/ttyUSB3 is in use by another program. Close it, or choose another port.");
    QTest::newRow("permission") << PortProblem::NoPermission << QString()
                                << QStringLiteral("/dev/ttyUSB3: no permission to open it. Join the group \"dialout\" "
                                                  "(sudo usermod -aG dialout $USER), then log in again.");
    // Other adds the platform text after a colon, or ends with a full stop when that text is
    // empty.
    QTest::newRow("other with text") << PortProblem::Other << QStringLiteral("Input/output error")
                                     << QStringLiteral("/dev/ttyUSB3 cannot be opened: Input/output error");
    QTest::newRow("other without") << PortProblem::Other << QString()
                                   << QStringLiteral("/dev/ttyUSB3 cannot be opened.");
}

void tst_app_ports::messages()
{
    QFETCH(PortProblem, problem);
    QFETCH(QString, platform);
    QFETCH(QString, text);
    QCOMPARE(PortProblemText(problem, QStringLiteral("/dev/ttyUSB3"), platform), text);
}

QTEST_GUILESS_MAIN(tst_app_ports)
#include "tst_app_ports.moc"
