#pragma once

#include <QString>

struct DriveSession;

// The port choices of the serial link window: the options COM1 .. COM8 and
// "Other", whose text is a port name ("COM12") or a device path ("/dev/ttyUSB0").
constexpr int ConfigPortOptions = 8;

// A port as the drive session keeps it.
struct PortChoice
{
    int number = 0;
    QString name;   // "COM" + number, or the device path
    QString device; // empty for a numbered port

    friend bool operator==(const PortChoice &, const PortChoice &) = default;
};

// The number after "COM" in a port name (its characters 4 to 6), rounded.
int PortNumberOfName(const QString &name);
// The option 1..8 that shows the port name at load; 0 selects "Other".
int ConfigOptionForPortName(const QString &portName);
// A device path rather than a port name.
bool IsDevicePath(const QString &text);

PortChoice PortChoiceForOption(int option);
// "Other": the text trimmed. A device path keeps currentNumber as the port
// number, so "PORT" goes on naming a usable numbered port.
PortChoice PortChoiceForOther(const QString &text, int currentNumber);
// "Network": the address typed (tcp://HOST:PORT or rfc2217://HOST:PORT; a bare HOST:PORT
// is taken as tcp://), trimmed; the port number stays currentNumber, as for a device path.
PortChoice PortChoiceForNetwork(const QString &text, int currentNumber);
PortChoice CurrentPortChoice(const DriveSession &session);
void ApplyPortChoice(DriveSession &session, const PortChoice &choice);

// Empty when the system knows the port; otherwise why it refuses it: a number
// no serial port can have, a device that does not exist, or a malformed network address.
QString PortRefusal(const PortChoice &choice);
