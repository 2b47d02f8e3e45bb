#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The real ser2net on loopback, bridging a TCP port to a serial device (the
// simulator's pseudo-terminal), raw or Telnet with RFC 2217. Its configuration is
// written into a temporary folder; it runs in the foreground and ends with the fixture.
class Ser2NetProcess
{
public:
    enum class Mode { Raw, Rfc2217 };

    Ser2NetProcess() = default;
    ~Ser2NetProcess();
    Ser2NetProcess(const Ser2NetProcess &) = delete;
    Ser2NetProcess &operator=(const Ser2NetProcess &) = delete;

    // The ser2net program, or empty when it is not installed.
    static QString program();

    // Starts ser2net for device and waits until its port takes connections.
    bool start(const QString &device, Mode mode, QString *error = nullptr);
    // Ends ser2net at once (as a crash or a pulled cable would): open connections drop.
    void kill();
    // Starts it again after kill(), on the same port and device (the server is back).
    bool restart(QString *error = nullptr);
    bool isRunning() const { return process_.state() == QProcess::Running; }

    // The port name the tool opens: tcp://127.0.0.1:PORT or rfc2217://127.0.0.1:PORT.
    QString portName() const;
    quint16 port() const { return port_; }

private:
    bool launch(QString *error);

    QTemporaryDir dir_;
    QString device_;
    QProcess process_;
    Mode mode_ = Mode::Raw;
    quint16 port_ = 0;
};

// A loopback TCP port nothing listens on (just given back by the system).
quint16 UnusedLoopbackPort();
