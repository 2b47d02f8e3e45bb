/*
 * Builds the list of serial ports offered under "Other" in the serial link window. It takes the
 * ports Qt reports, sorted by device path, then appends one entry per link found under
 * /dev/serial/by-id. Each link borrows the description and serial number of the reported port it
 * resolves to. SystemPortLabel turns one entry into one line of that list.
 */
#include "connection/SystemPorts.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>

namespace
{
const QString ByIdFolder = QStringLiteral("/dev/serial/by-id");
}

QList<SystemPort> SystemPorts()
{
    QList<SystemPort> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports.append({info.systemLocation(), info.description(), info.serialNumber()});
    std::sort(ports.begin(), ports.end(),
              [](const SystemPort &a, const SystemPort &b) { return a.device < b.device; });

    // The links are device files behind symbolic links: QDir::System lists them.
    const QFileInfoList links = QDir(ByIdFolder).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot,
                                                               QDir::Name);
    // Matching stops at the reported ports, so a link is never compared with links appended before
    // it.
    const qsizetype systemCount = ports.size();
    for (const QFileInfo &link : links) {
        SystemPort port{link.absoluteFilePath(), QString(), QString()};
        const QString target = link.canonicalFilePath();
        // Both sides are compared as resolved paths. A link whose target no reported port has
        // keeps an empty description and serial number.
        for (qsizetype i = 0; i < systemCount; ++i) {
            if (QFileInfo(ports[i].device).canonicalFilePath() == target) {
                port.description = ports[i].description;
                port.serialNumber = ports[i].serialNumber;
                break;
            }
        }
        ports.append(port);
    }
    return ports;
}

QString SystemPortLabel(const SystemPort &port)
{
    // For example: "/dev/ttyUSB0 - USB adapter (serial 123)". Empty parts are left out together
    // with their separators.
    QString label = port.device;
    if (!port.description.isEmpty())
        label += QStringLiteral(" - ") + port.description;
    if (!port.serialNumber.isEmpty())
        label += QStringLiteral(" (serial ") + port.serialNumber + QLatin1Char(')');
    return label;
}
