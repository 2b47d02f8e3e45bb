#pragma once

#include "link/Transport.h"

#include <QElapsedTimer>
#include <QSerialPort>

class SteadyClock : public LinkClock
{
public:
    SteadyClock() { m_timer.start(); }
    qint64 nowUs() const override { return m_timer.nsecsElapsed() / 1000; }
    void sleepUs(qint64 us) override;

private:
    QElapsedTimer m_timer;
};

// The platform device of port number n: "COMn" on Windows, /dev/ttyS(n−1) elsewhere.
QString SerialDeviceForPort(int portNumber);

// A real serial port used in blocking style on the caller's thread.
class SerialTransport : public Transport
{
public:
    SerialTransport();

    bool configure(const QString &settings) override;
    bool open(const QString &device) override;
    void close() override;
    bool isOpen() const override { return m_port.isOpen(); }
    OpenFailure openFailure() const override { return m_openFailure; }
    bool clearInput() override;
    bool clearOutput() override;
    bool write(const QByteArray &bytes) override;
    qint64 bytesWaiting() override;
    QByteArray read(qint64 maxBytes) override;
    bool waitForInput(qint64 timeoutUs) override;
    int lastEvent() const override { return m_lastEvent; }
    LinkClock &clock() override { return m_clock; }

private:
    // Sorts the port's error state: a time-out is no fault; a vanished device closes the port.
    bool checkPort();
    OpenFailure describeFailure(const QString &device, int openErrno) const;

    QSerialPort m_port;
    SteadyClock m_clock;
    int m_lastEvent = 0;
    OpenFailure m_openFailure;
};
