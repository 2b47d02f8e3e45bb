#pragma once

#include <QSerialPort>
#include <QString>
#include <optional>

// A port settings text such as "9600,n,8,1": baud rate, parity letter, data bits, stop bits.
struct PortSettings
{
    int baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    friend bool operator==(const PortSettings &, const PortSettings &) = default;
};

// The settings a text names, or nothing when any field is missing or unknown.
[[nodiscard]] std::optional<PortSettings> ParsePortSettings(const QString &text);
