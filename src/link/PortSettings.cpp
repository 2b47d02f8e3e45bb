/*
 * Reads a comma-separated settings text such as "9600,n,8,1" field by field and returns nothing at
 * the first field that is missing, extra or out of range. The baud rate must be a positive
 * integer, the parity one letter in either case, the data bits 5 to 8, and the stop bits one of
 * "1", "1.5" or "2".
 */
#include "link/PortSettings.h"

#include <QStringList>

std::optional<PortSettings> ParsePortSettings(const QString &text)
{
    // There must be exactly four fields: "9600,n,8" and "9600,n,8,1,x" are both refused before any
    // field is read.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    PortSettings settings;
    bool ok = false;
    settings.baudRate = parts[0].trimmed().toInt(&ok);
    if (!ok || settings.baudRate <= 0)
        return std::nullopt;

    const QString parity = parts[1].trimmed().toLower();
    if (parity.size() != 1)
        return std::nullopt;
    switch (parity[0].unicode()) {
    case u'n': settings.parity = QSerialPort::NoParity; break;
    case u'e': settings.parity = QSerialPort::EvenParity; break;
    case u'o': settings.parity = QSerialPort::OddParity; break;
    case u'm': settings.parity = QSerialPort::MarkParity; break;
    case u's': settings.parity = QSerialPort::SpaceParity; break;
    default: return std::nullopt;
    }

    const int bits = parts[2].trimmed().toInt(&ok);
    if (!ok || bits < 5 || bits > 8)
        return std::nullopt;
    settings.dataBits = QSerialPort::DataBits(bits);

    // Stop bits are matched as text after trimming, so "1.0" or "2.0" is refused.
    const QString stop = parts[3].trimmed();
    if (stop == QLatin1String("1"))
        settings.stopBits = QSerialPort::OneStop;
    else if (stop == QLatin1String("1.5"))
        settings.stopBits = QSerialPort::OneAndHalfStop;
    else if (stop == QLatin1String("2"))
        settings.stopBits = QSerialPort::TwoStop;
    else
        return std::nullopt;
    return settings;
}
