#pragma once

#include <QByteArray>
#include <QProcess>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

// The drive simulator as a separate process behind a real pseudo-terminal,
// for end-to-end tests. The device to open is a link in a temporary folder
// that always points at the simulator's current pseudo-terminal.
class SimProcess
{
public:
    explicit SimProcess(const QStringList &arguments = {});
    ~SimProcess();
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    // Starts the simulator and waits for its first "PTY" line.
    bool start(int timeoutMs = 10000);
    bool isRunning() const;
    void stop();

    // The link to open as the serial port.
    QString devicePath() const { return linkPath_; }
    // The pseudo-terminal the link points at now.
    QString ptyPath() const { return ptyPath_; }

    // Sends one control command and returns its answer line ("OK ...",
    // "VALUE ..." or "ERR ..."); empty when none came in time.
    QString command(const QString &line, int timeoutMs = 5000);
    std::optional<int> parameter(int axis, int number);
    bool setParameter(int axis, int number, int value);

    // Waits for the next "PTY" line, printed when the simulator comes back
    // after a vanish; ptyPath() is then the new one.
    bool waitForNewPty(int timeoutMs = 10000);

    // What the simulator wrote on its standard error so far.
    QString errorOutput();

private:
    // Reads standard output lines until one matches (answers or PTY lines).
    bool readLines(int timeoutMs, bool wantAnswer);

    QStringList arguments_;
    QTemporaryDir dir_;
    QString linkPath_;
    QString ptyPath_;
    QProcess process_;
    QQueue<QString> answers_;
    QQueue<QString> ptyLines_;
    QByteArray errors_;
};
