/*
 * Converts the port chosen in the serial link window (numbered option, other name or path, network
 * address) into the number, name and device the drive session keeps, and says why the system would
 * refuse a choice.
 */
#include "connection/ConfigPort.h"

#include "link/DriveSession.h"
#include "link/NetworkTransport.h"
#include "link/SerialTransport.h"
#include "params/ValueFormat.h"

#include <QFileInfo>

int PortNumberOfName(const QString &name)
{
    // Characters 4 to 6 follow "COM", so "COM12" gives 12.
    const double value = ParseNumber(name.mid(3, 3));
    // The negated test also turns a NaN result into 0.
    if (!(value > -1e9 && value < 1e9))
        return 0;
    return int(RoundHalfEven(value));
}

int ConfigOptionForPortName(const QString &portName)
{
    const int n = PortNumberOfName(portName);
    // Only COM1 to COM8 have their own option; "COM12" gives 0, which selects "Other".
    return n >= 1 && n <= ConfigPortOptions ? n : 0;
}

bool IsDevicePath(const QString &text)
{
    return text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\'));
}

PortChoice PortChoiceForOption(int option)
{
    return {option, QStringLiteral("COM") + QString::number(option), QString()};
}

PortChoice PortChoiceForOther(const QString &text, int currentNumber)
{
    const QString name = text.trimmed();
    // A path keeps the current number so the numbered port setting stays usable.
    if (IsDevicePath(name))
        return {currentNumber, name, name};
    return {PortNumberOfName(name), name, QString()};
}

PortChoice PortChoiceForNetwork(const QString &text, int currentNumber)
{
    QString name = text.trimmed();
    // A bare HOST:PORT under "Network" is a raw port.
    if (!IsNetworkPortName(name))
        name.prepend(QStringLiteral("tcp://"));
    return {currentNumber, name, name};
}

PortChoice CurrentPortChoice(const DriveSession &session)
{
    if (!session.PortDevice.isEmpty())
        return {session.PortNumber, session.PortDevice, session.PortDevice};
    return {session.PortNumber, QStringLiteral("COM") + QString::number(session.PortNumber), QString()};
}

void ApplyPortChoice(DriveSession &session, const PortChoice &choice)
{
    session.PortNumber = choice.number;
    session.PortName = choice.name;
    session.PortDevice = choice.device;
}

QString PortRefusal(const PortChoice &choice)
{
    QString device = choice.device;
    // A numbered port must lie in 1..HighestPortNumber; its device is then derived from the
    // number.
    if (device.isEmpty()) {
        if (choice.number < 1 || choice.number > HighestPortNumber)
            return QStringLiteral("Invalid port number");
        device = SerialDeviceForPort(choice.number);
    }
    QString problem;
    if (IsNetworkPortName(device) && !ParseNetworkAddress(device, &problem))
        return QStringLiteral("Invalid network port: ") + device + QStringLiteral(": ") + problem;
    if (IsNetworkPortName(device))
        return QString(); // the opening tells whether the host answers
    // Windows port names ("COM3", \\.\COM12) are not files; the opening tells about them.
    const bool windowsDevice = device.startsWith(QLatin1String("\\\\.\\"));
    // Only Unix-style paths are checked for existence; plain names and Windows device names are
    // left to the opening.
    if (IsDevicePath(device) && !windowsDevice && !QFileInfo::exists(device))
        return QStringLiteral("Invalid port number: ") + device + QStringLiteral(" does not exist");
    return QString();
}
