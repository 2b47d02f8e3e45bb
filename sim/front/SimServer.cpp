/*
 * Runs the simulated drive line and connects it to a tool, over either a pseudo-terminal or a
 * single TCP client, and to a control console on standard input. All timing goes through pump.
 * pump advances the SimLine to the present, opens or drops the connection as the line appears or
 * vanishes, writes the output that is due, and rearms a single-shot timer for the line's next
 * event. Bytes arriving from the master, the socket or the console reach the line stamped with
 * nowUs, and pump follows. start is called once after construction. stop closes everything and
 * leaves the event loop, and stopping_ then makes later pump and stop calls return at once.
 */
#include "SimServer.h"

#include "model/SimControl.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <cstdio>
#include <utility>

// The line is configured before start, so injected faults and the first pump already use these
// settings.
SimServer::SimServer(const Options &options, QObject *parent)
    : QObject(parent), options_(options), line_(options.axes, options.config)
{
    line_.setPaced(options.paced);
    line_.setHalfDuplex(options.halfDuplex);
    line_.setTurnaround(options.turnaroundMinUs, options.turnaroundMaxUs);
    line_.setEcho(options.echo);
    line_.setReplay(options.replay.get(), options.replayStrict);
    // Single-shot, because each pump rearms the timer for whatever event comes next.
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &SimServer::pump);
}

SimServer::~SimServer()
{
    closeTerminal();
}

// Microseconds since clock_ was started in start(); every time passed to the line uses this scale.
qint64 SimServer::nowUs() const
{
    return clock_.nsecsElapsed() / 1000;
}

// Flushes each line at once, so a parent process reading the pipe sees the "PTY" or "TCP"
// announcement without waiting for a buffer to fill.
void SimServer::printLine(const QString &line)
{
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void SimServer::note(const QString &text)
{
    const QByteArray bytes = "vantor-drive-sim: " + text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

bool SimServer::start(QString *error)
{
    clock_.start();
    // Faults are injected at time 0, before the line is first asked whether it is present, so they
    // apply from the start.
    for (const SimLine::Fault &fault : options_.faults)
        line_.injectFault(fault, 0);

    // In pseudo-terminal mode, a line that is absent at start opens its terminal later, from pump.
    if (!options_.tcpAddress.isEmpty()) {
        if (!listen(error))
            return false;
    } else if (line_.present(nowUs()) && !openTerminal()) {
        *error = QStringLiteral("cannot open a pseudo-terminal");
        return false;
    }

    const int input = Platform::standardInputDescriptor();
    if (input >= 0) {
        inputNotifier_ = std::make_unique<QSocketNotifier>(input, QSocketNotifier::Read);
        connect(inputNotifier_.get(), &QSocketNotifier::activated, this, &SimServer::onStandardInput);
    }
    const int termination = Platform::terminationDescriptor();
    if (termination >= 0) {
        signalNotifier_ = std::make_unique<QSocketNotifier>(termination, QSocketNotifier::Read);
        // Draining before stop keeps the descriptor from staying readable.
        connect(signalNotifier_.get(), &QSocketNotifier::activated, this, [this] {
            Platform::drainTerminationDescriptor();
            stop(0);
        });
    }

    QStringList axes;
    for (int a : line_.axisNumbers())
        axes << QString::number(a);
    note(QStringLiteral("axis %1, firmware %2, %3 V, %4 A, %5; type \"help\" for commands")
             .arg(axes.join(QLatin1Char(',')))
             .arg(options_.config.firmwareVersion)
             .arg(options_.config.lineVoltage)
             .arg(options_.config.nominalCurrent)
             .arg(options_.paced ? (options_.halfDuplex ? QStringLiteral("9600 baud, half-duplex") : QStringLiteral("9600 baud")) : QStringLiteral("unpaced")));
    pump();
    return true;
}

bool SimServer::openTerminal()
{
    QString error;
    if (!terminal_.open(&error)) {
        note(error);
        return false;
    }
    // A failed link is only noted; the tool can still use the path printed below.
    if (!options_.linkPath.isEmpty() && !Platform::replaceSymlink(terminal_.slavePath(), options_.linkPath, &error))
        note(QStringLiteral("cannot link %1: %2").arg(options_.linkPath, error));
    masterNotifier_ = std::make_unique<QSocketNotifier>(terminal_.masterDescriptor(), QSocketNotifier::Read);
    connect(masterNotifier_.get(), &QSocketNotifier::activated, this, &SimServer::onMasterReadable);
    printLine(QStringLiteral("PTY ") + terminal_.slavePath());
    return true;
}

bool SimServer::listen(QString *error)
{
    // Using the last colon lets an IPv6 host keep its own colons. For example, "::1:5000" gives
    // host "::1" and port 5000. Without a colon, left(-1) returns the whole text and the check
    // below refuses it.
    const qsizetype colon = options_.tcpAddress.lastIndexOf(QLatin1Char(':'));
    const QHostAddress host(options_.tcpAddress.left(colon));
    bool ok = false;
    const int port = options_.tcpAddress.mid(colon + 1).toInt(&ok);
    if (colon < 0 || host.isNull() || !ok || port < 0 || port > 65535) {
        *error = QStringLiteral("--tcp: expected ADDRESS:PORT, got \"%1\"").arg(options_.tcpAddress);
        return false;
    }
    // A non-null tcpServer_ is what puts lineOpen, writeLine and pump into TCP mode.
    tcpServer_ = new QTcpServer(this);
    if (!tcpServer_->listen(host, quint16(port))) {
        *error = QStringLiteral("cannot listen on %1: %2").arg(options_.tcpAddress, tcpServer_->errorString());
        return false;
    }
    connect(tcpServer_, &QTcpServer::newConnection, this, &SimServer::onClientConnected);
    // Port 0 asks the system for a free one: say which.
    printLine(QStringLiteral("TCP %1:%2").arg(tcpServer_->serverAddress().toString()).arg(tcpServer_->serverPort()));
    return true;
}

void SimServer::onClientConnected()
{
    while (QTcpSocket *next = tcpServer_->nextPendingConnection()) {
        // One line, one tool: a new client takes the line over; a vanished line takes none.
        if (client_)
            client_->deleteLater();
        client_ = nullptr;
        if (!line_.present(nowUs())) {
            next->abort();
            next->deleteLater();
            continue;
        }
        client_ = next;
        client_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(client_, &QTcpSocket::readyRead, this, &SimServer::onClientReadable);
        // The captured socket is compared with client_, so a replaced client that disconnects late
        // does not clear the newer one.
        connect(client_, &QTcpSocket::disconnected, this, [this, socket = client_] {
            if (client_ == socket)
                client_ = nullptr;
            socket->deleteLater();
        });
    }
}

void SimServer::onClientReadable()
{
    if (!client_)
        return;
    const QByteArray bytes = client_->readAll();
    if (!bytes.isEmpty())
        line_.receive(bytes, nowUs());
    pump();
}

bool SimServer::lineOpen() const
{
    return tcpServer_ ? client_ != nullptr : terminal_.isOpen();
}

void SimServer::writeLine(const QByteArray &bytes)
{
    if (tcpServer_) {
        // With no client connected, the bytes are dropped.
        if (client_)
            client_->write(bytes);
    } else {
        terminal_.write(bytes);
    }
}

void SimServer::closeTerminal()
{
    // The guard lets both stop and the destructor call this.
    if (!terminal_.isOpen())
        return;
    // The notifier goes first, so it never watches a closed descriptor.
    masterNotifier_.reset();
    if (!options_.linkPath.isEmpty())
        Platform::removeSymlink(options_.linkPath, terminal_.slavePath());
    terminal_.close();
}

void SimServer::pump()
{
    if (stopping_)
        return;
    const qint64 now = nowUs();
    // Advancing first makes the presence checks and the output below reflect this moment.
    line_.advanceTo(now);

    if (tcpServer_) {
        // The line vanishing drops the client; it may connect again once it is back.
        if (client_ && !line_.present(now)) {
            // Rounds up to whole milliseconds: 1500 µs left gives 2 ms, and 1 µs gives 1 ms.
            note(QStringLiteral("line gone for %1 ms").arg((line_.vanishedUntilUs() - now + 999) / 1000));
            QTcpSocket *gone = std::exchange(client_, nullptr);
            gone->abort();
            gone->deleteLater();
        }
    } else if (terminal_.isOpen() && !line_.present(now)) {
        note(QStringLiteral("line gone for %1 ms").arg((line_.vanishedUntilUs() - now + 999) / 1000));
        closeTerminal();
    } else if (!terminal_.isOpen() && line_.present(now)) {
        // The terminal reopens once the line is back; a failed open is retried in 100 ms.
        if (!openTerminal()) {
            timer_.start(100); // try again shortly
            return;
        }
    }

    if (lineOpen()) {
        // takeOutput is not called while no tool is connected.
        const QByteArray out = line_.takeOutput(now);
        if (!out.isEmpty())
            writeLine(out);
    }

    // A negative time means nothing is scheduled; only input or a command runs pump again.
    const qint64 next = line_.nextEventTimeUs();
    if (next < 0) {
        timer_.stop();
        return;
    }
    // Reads the clock again, since the work above took time. The wait is rounded up so the timer
    // never fires before the event, and clamped to fit an int: 2300 µs gives 3 ms, and -5000 µs
    // gives 0, so it fires at once.
    const qint64 waitUs = next - nowUs();
    timer_.start(int(std::clamp<qint64>((waitUs + 999) / 1000, 0, 24 * 3600 * 1000)));
}

void SimServer::onMasterReadable()
{
    const QByteArray bytes = terminal_.readAvailable();
    if (!bytes.isEmpty())
        line_.receive(bytes, nowUs());
    pump();
}

void SimServer::onStandardInput()
{
    // At end of input or on an error, the notifier is dropped so it stops firing, and a last
    // command without a newline still runs.
    if (!Platform::readStandardInput(&inputBuffer_)) {
        inputNotifier_.reset();
        if (!inputBuffer_.isEmpty())
            runCommand(QString::fromLocal8Bit(std::exchange(inputBuffer_, {})));
        if (options_.quitOnInputEnd)
            stop(0);
        return;
    }
    qsizetype end;
    // Runs each complete line and keeps any partial tail for the next read; stops early if a
    // command ended the server.
    while ((end = inputBuffer_.indexOf('\n')) >= 0) {
        const QByteArray command = inputBuffer_.left(end);
        inputBuffer_.remove(0, end + 1);
        runCommand(QString::fromLocal8Bit(command));
        if (stopping_)
            return;
    }
}

void SimServer::runCommand(const QString &command)
{
    // A command may change the line's schedule, so pump runs afterwards to rearm the timer.
    const ControlResult result = runControlCommand(line_, command, nowUs());
    if (!result.reply.isEmpty())
        printLine(result.reply);
    if (result.quit)
        stop(0);
    else
        pump();
}

void SimServer::stop(int exitCode)
{
    if (stopping_)
        return;
    // Set before anything else, so a pump reached while shutting down returns at once.
    stopping_ = true;
    timer_.stop();
    inputNotifier_.reset();
    closeTerminal();
    QCoreApplication::exit(exitCode);
}
