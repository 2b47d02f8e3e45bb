#pragma once

#include <QByteArray>
#include <QSerialPort>
#include <QString>
#include <QtGlobal>

// Monotonic clock used for every time-out and wait of the drive link.
class LinkClock
{
public:
    virtual ~LinkClock() = default;
    virtual qint64 nowUs() const = 0;
    // Blocks the caller without spinning the processor.
    virtual void sleepUs(qint64 us) = 0;
};

// Why the last open failed, as the platform told it. All empty when the open
// succeeded or the transport cannot tell.
struct OpenFailure
{
    QSerialPort::SerialPortError error = QSerialPort::NoError;
    int systemError = 0; // errno on Linux
    QString text;        // the port's own description
};

// Byte transport under the drive link: a serial port for real, the simulator
// in-process for tests. Every call that can fail returns false on a port error.
class Transport
{
public:
    virtual ~Transport() = default;

    // Applies a port settings text such as "9600,n,8,1"; false when it cannot be read.
    [[nodiscard]] virtual bool configure(const QString &settings) = 0;
    virtual bool open(const QString &device) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Kept until the next open, so it can still be asked after closing.
    virtual OpenFailure openFailure() const = 0;

    virtual bool clearInput() = 0;
    virtual bool clearOutput() = 0;
    virtual bool write(const QByteArray &bytes) = 0;
    // Bytes received and not read yet (after pulling in what the system already holds).
    virtual qint64 bytesWaiting() = 0;
    virtual QByteArray read(qint64 maxBytes) = 0;
    // Waits up to timeoutUs for more input; returns false only on a port error.
    virtual bool waitForInput(qint64 timeoutUs) = 0;
    // Non-zero when the port reported a line event or error since it was opened.
    virtual int lastEvent() const = 0;

    virtual LinkClock &clock() = 0;

    // A port reached over the network: its replies come later than on a serial line.
    virtual bool isNetwork() const { return false; }
    // Why the open port stopped working (for example a lost connection); empty when
    // it did not or the transport cannot tell.
    virtual QString lineFault() const { return {}; }
};
