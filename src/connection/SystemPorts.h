#pragma once

#include <QList>
#include <QString>
#include <functional>

// A serial port this machine has, as offered under "Other" in the serial link window.
struct SystemPort
{
    QString device;       // the path to open: /dev/ttyUSB0, or a /dev/serial/by-id/ link
    QString description;  // as the adapter names itself; may be empty
    QString serialNumber; // the adapter's serial number; may be empty

    friend bool operator==(const SystemPort &, const SystemPort &) = default;
};

// Where the serial link window gets its list from; tests feed their own.
using PortLister = std::function<QList<SystemPort>()>;

// The ports the system reports, then the stable /dev/serial/by-id links to them
// (these keep naming the same adapter whatever order it was plugged in).
QList<SystemPort> SystemPorts();

// One line for the list: the device, then what is known about the adapter.
QString SystemPortLabel(const SystemPort &port);
