#pragma once

#include "link/DriveSession.h"
#include "link/Transport.h"

#include <QByteArray>
#include <QList>
#include <functional>

// A two-wire RS-485 adapter hears its own transmitter: every byte sent comes back
// ahead of the drive's reply. This transport, in front of the port, takes each
// request's echo out of the input so that the link sees the replies alone.
//
// "Automatic" takes out what comes back exactly as it was sent; "On" takes out as
// many bytes as were sent, whatever they hold (a collision garbles the echo too);
// "Off" takes out nothing. An echo is told to onEcho as it is taken out.
class EchoFilter : public Transport
{
public:
    EchoFilter(Transport &port, const LineEchoMode &mode) : m_port(port), m_mode(mode) {}

    void setEchoListener(std::function<void(const QByteArray &)> onEcho) { m_onEcho = std::move(onEcho); }

    bool configure(const QString &settings) override { return m_port.configure(settings); }
    bool open(const QString &device) override;
    void close() override { m_port.close(); }
    bool isOpen() const override { return m_port.isOpen(); }
    OpenFailure openFailure() const override { return m_port.openFailure(); }
    bool clearInput() override;
    bool clearOutput() override { return m_port.clearOutput(); }
    bool write(const QByteArray &bytes) override;
    qint64 bytesWaiting() override;
    QByteArray read(qint64 maxBytes) override;
    bool waitForInput(qint64 timeoutUs) override { return m_port.waitForInput(timeoutUs); }
    int lastEvent() const override { return m_port.lastEvent(); }
    LinkClock &clock() override { return m_port.clock(); }
    bool isNetwork() const override { return m_port.isNetwork(); }
    QString lineFault() const override { return m_port.lineFault(); }

private:
    void forget();
    // Sorts the bytes the port gave into echo and input.
    void take(const QByteArray &bytes);

    Transport &m_port;
    const LineEchoMode &m_mode;
    std::function<void(const QByteArray &)> m_onEcho;
    // Frames sent whose echo may still come, oldest first.
    QList<QByteArray> m_pending;
    // Bytes that so far match the oldest pending frame's echo.
    QByteArray m_held;
    QByteArray m_input;
};
