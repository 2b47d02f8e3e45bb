/*
 * Runs the drive simulator as a child process and talks to it over standard input and output.
 * start() launches it and waits for its first "PTY" line; command() sends one line and takes the
 * next answer. readLines() alone reads standard output and sorts lines into two queues, so a "PTY"
 * line that comes in while a command waits stays queued for waitForNewPty().
 */
#include "SimProcess.h"

#include <QDeadlineTimer>

SimProcess::SimProcess(const QStringList &arguments)
    : arguments_(arguments)
{
    // The link lives in the temporary folder; the simulator is given this path when it starts.
    linkPath_ = dir_.filePath(QStringLiteral("drive.tty"));
}

SimProcess::~SimProcess()
{
    stop();
}

bool SimProcess::start(int timeoutMs)
{
    if (!dir_.isValid())
        return false;
    process_.setProgram(QStringLiteral(VANTOR_SIM_EXECUTABLE));
    // Standard input is our pipe: if this test dies, the simulator ends too.
    process_.setArguments(arguments_ + QStringList{QStringLiteral("--link"), linkPath_,
                                                   QStringLiteral("--quit-on-eof")});
    process_.start();
    if (!process_.waitForStarted(timeoutMs))
        return false;
    return waitForNewPty(timeoutMs);
}

bool SimProcess::isRunning() const
{
    return process_.state() == QProcess::Running;
}

void SimProcess::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    // A quit line first, then end of input, which --quit-on-eof also acts on; terminate and kill
    // follow only if the simulator has not ended within 3 s each.
    process_.write("quit\n");
    process_.closeWriteChannel();
    if (!process_.waitForFinished(3000)) {
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
}

bool SimProcess::readLines(int timeoutMs, bool wantAnswer)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        while (process_.canReadLine()) {
            const QString line = QString::fromLocal8Bit(process_.readLine()).trimmed();
            if (line.startsWith(QLatin1String("PTY ")))
                ptyLines_.enqueue(line.mid(4).trimmed());
            else if (!line.isEmpty())
                answers_.enqueue(line);
        }
        // A line of the other kind stays queued: waiting for an answer while a PTY line comes in
        // returns only once an answer follows.
        if (wantAnswer ? !answers_.isEmpty() : !ptyLines_.isEmpty())
            return true;
        if (process_.state() != QProcess::Running || deadline.hasExpired())
            return false;
        // At least 1 ms, so a nearly spent deadline still waits once more instead of passing 0.
        process_.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

QString SimProcess::command(const QString &line, int timeoutMs)
{
    if (!isRunning())
        return {};
    // Stale answers are dropped, so the line returned belongs to this command.
    answers_.clear();
    process_.write(line.toLocal8Bit() + '\n');
    process_.waitForBytesWritten(timeoutMs);
    if (!readLines(timeoutMs, true))
        return {};
    return answers_.dequeue();
}

std::optional<int> SimProcess::parameter(int axis, int number)
{
    const QString answer = command(QStringLiteral("get %1 %2").arg(axis).arg(number));
    const QStringList words = answer.split(QLatin1Char(' '));
    // Exactly four words with VALUE first and the value last: "VALUE 1 5 -12" gives -12; anything
    // else, an empty answer too, gives nullopt.
    if (words.size() != 4 || words[0] != QLatin1String("VALUE"))
        return std::nullopt;
    bool ok = false;
    const int value = words[3].toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

bool SimProcess::setParameter(int axis, int number, int value)
{
    return command(QStringLiteral("set %1 %2 %3").arg(axis).arg(number).arg(value))
        .startsWith(QLatin1String("OK"));
}

bool SimProcess::waitForNewPty(int timeoutMs)
{
    if (!readLines(timeoutMs, false))
        return false;
    // The oldest queued PTY line, which may have come in during an earlier command.
    ptyPath_ = ptyLines_.dequeue();
    return true;
}

QString SimProcess::errorOutput()
{
    // Appends what is buffered now, so each call returns everything seen so far.
    errors_.append(process_.readAllStandardError());
    return QString::fromLocal8Bit(errors_);
}
