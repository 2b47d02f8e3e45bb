#pragma once

#include "PseudoTerminal.h"
#include "model/SimLine.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;

// Runs a simulated line behind a pseudo-terminal: bytes from the master go to
// the line, reply bytes are written when they are due, faults and parameters
// are controlled by commands on standard input. Machine-readable lines go to
// standard output ("PTY <path>", command answers); notes for people to
// standard error.
class SimServer : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        QList<int> axes{1};
        SimConfig config;
        bool paced = false;
        bool halfDuplex = false; // RS-485 two-wire: sending while the drive sends collides
        qint64 turnaroundMinUs = 0; // each reply starts this long (up to max) after its request
        qint64 turnaroundMaxUs = 0;
        bool echo = false;          // the tool's bytes come back to it (a two-wire adapter)
        QList<SimLine::Fault> faults;
        QString linkPath;
        bool quitOnInputEnd = false;
        // HOST:PORT to listen on for one raw TCP client instead of a pseudo-terminal.
        QString tcpAddress;
        std::shared_ptr<SimReplay> replay; // a recorded session to answer from, or null
        bool replayStrict = false;         // requests the replay never saw stay unanswered
    };

    explicit SimServer(const Options &options, QObject *parent = nullptr);
    ~SimServer() override;

    bool start(QString *error);

private:
    qint64 nowUs() const;
    void pump();
    bool openTerminal();
    void closeTerminal();
    void onMasterReadable();
    bool listen(QString *error);
    void onClientConnected();
    void onClientReadable();
    bool lineOpen() const;
    void writeLine(const QByteArray &bytes);
    void onStandardInput();
    void runCommand(const QString &command);
    void stop(int exitCode);

    static void printLine(const QString &line);
    static void note(const QString &text);

    Options options_;
    SimLine line_;
    PseudoTerminal terminal_;
    QElapsedTimer clock_;
    QTimer timer_;
    std::unique_ptr<QSocketNotifier> masterNotifier_;
    std::unique_ptr<QSocketNotifier> inputNotifier_;
    std::unique_ptr<QSocketNotifier> signalNotifier_;
    QByteArray inputBuffer_;
    QTcpServer *tcpServer_ = nullptr;
    QTcpSocket *client_ = nullptr;
    bool stopping_ = false;
};
