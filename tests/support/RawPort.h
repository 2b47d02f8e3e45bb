#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QSerialPort>
#include <QString>

// The simulator's line seen as a plain serial port, without the tool's link: for
// tests that speak the protocol by hand.
inline bool OpenRawPort(QSerialPort &port, const QString &device)
{
    port.setPortName(device);
    if (!port.open(QIODevice::ReadWrite))
        return false;
    port.setBaudRate(9600);
    port.clear();
    return true;
}

// Sends a request and collects up to `length` reply bytes within the time-out.
inline QByteArray RawExchange(QSerialPort &port, const QByteArray &request, int length, int timeoutMs = 1000)
{
    port.write(request);
    port.waitForBytesWritten(timeoutMs);
    QByteArray reply;
    QDeadlineTimer deadline(timeoutMs);
    while (reply.size() < length && !deadline.hasExpired()) {
        if (port.bytesAvailable() == 0 && !port.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            continue;
        reply += port.read(length - reply.size());
    }
    return reply;
}
