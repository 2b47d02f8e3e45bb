/*
 * Wraps the POSIX calls the simulator needs. It opens a raw, non-blocking pseudo-terminal whose
 * master the simulator reads and writes, and it replaces a symlink in one step to name the slave.
 * It also reads standard input, and it uses a self-pipe that turns SIGTERM, SIGINT and SIGHUP into
 * a readable descriptor. readAvailable and write do nothing until open has succeeded, and nothing
 * again after close. terminationDescriptor creates the pipe and installs the handlers on its first
 * call; drainTerminationDescriptor empties the pipe once it has become readable. Where Q_OS_UNIX
 * is not defined, every call fails or does nothing.
 */
#include "PseudoTerminal.h"

#include <QFile>
#include <QtGlobal>

#ifdef Q_OS_UNIX

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Reads errno, so it must be called right after the call that failed, before anything else can
// change errno.
QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// The signal handler writes to index 1, and terminationDescriptor and drainTerminationDescriptor
// read from index 0; both stay -1 until the pipe is created.
int terminationPipe[2] = {-1, -1};

// Runs in signal context, so it only calls write. If the pipe is full, the write fails harmlessly
// because a byte is already waiting for the reader.
void onTerminationSignal(int)
{
    // Keeps errno as it was, so the code the signal interrupted does not see it changed.
    const int saved = errno;
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(terminationPipe[1], &b, 1);
    errno = saved;
}

} // namespace

PseudoTerminal::~PseudoTerminal()
{
    close();
}

bool PseudoTerminal::open(QString *error)
{
    // Releases any earlier pair first, so reopening does not leak descriptors.
    close();
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
        *error = systemError("posix_openpt");
        return false;
    }
    // Every failure from here on has the master open but not the slave, so closing the master
    // alone leaves nothing behind.
    auto fail = [&](const char *what) {
        *error = systemError(what);
        ::close(master);
        return false;
    };
    if (::grantpt(master) != 0)
        return fail("grantpt");
    if (::unlockpt(master) != 0)
        return fail("unlockpt");
    const char *name = ::ptsname(master);
    if (!name)
        return fail("ptsname");
    const QString path = QString::fromLocal8Bit(name);

    // Raw from the start: bytes sent before the tool opens its port must pass
    // unchanged (no echo, no line editing, no CR/LF translation).
    termios raw{};
    if (::tcgetattr(master, &raw) != 0)
        return fail("tcgetattr");
    ::cfmakeraw(&raw);
    ::cfsetispeed(&raw, B9600);
    ::cfsetospeed(&raw, B9600);
    if (::tcsetattr(master, TCSANOW, &raw) != 0)
        return fail("tcsetattr");

    // O_CLOEXEC keeps the slave out of any child process this one starts.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0)
        return fail("open slave");
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);

    // The members are set only once every step has succeeded, so after a failure the object stays
    // closed, as the close() at the start left it.
    master_ = master;
    slave_ = slave;
    slavePath_ = path;
    return true;
}

void PseudoTerminal::close()
{
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
    // Resetting to -1 makes a second close, such as the destructor after an explicit close, a
    // no-op, and makes isOpen false.
    master_ = slave_ = -1;
}

QByteArray PseudoTerminal::readAvailable()
{
    QByteArray bytes;
    if (master_ < 0)
        return bytes;
    char buffer[1024];
    // The master is non-blocking, so the loop ends with EAGAIN once it is drained, or at 0 or any
    // other error. EINTR is retried.
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // EAGAIN: all read
    }
    return bytes;
}

void PseudoTerminal::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    // A short write resumes at done. The first failure other than EINTR, including EAGAIN with a
    // full slave buffer, ends the loop.
    while (master_ >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
}

bool Platform::replaceSymlink(const QString &target, const QString &link, QString *error)
{
    const QByteArray linkPath = QFile::encodeName(link);
    // The pid in the temporary name keeps two processes from colliding, and a leftover from an
    // earlier run is unlinked first. For example, link "/tmp/ttyV0" is built as
    // "/tmp/ttyV0.new.1234".
    const QByteArray temporary = linkPath + ".new." + QByteArray::number(qint64(::getpid()));
    ::unlink(temporary.constData());
    if (::symlink(QFile::encodeName(target).constData(), temporary.constData()) != 0) {
        *error = systemError("symlink");
        return false;
    }
    // rename over an existing path replaces it in one step, so a reader finds either the old
    // target or the new one, never no link.
    if (::rename(temporary.constData(), linkPath.constData()) != 0) {
        *error = systemError("rename");
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

void Platform::removeSymlink(const QString &link, const QString &target)
{
    // An empty target is refused because symLinkTarget returns an empty string for a path that is
    // not a link, so such a file would otherwise match and be unlinked.
    if (!target.isEmpty() && QFile::symLinkTarget(link) == target)
        ::unlink(QFile::encodeName(link).constData());
}

int Platform::standardInputDescriptor()
{
    return STDIN_FILENO;
}

bool Platform::readStandardInput(QByteArray *bytes)
{
    char buffer[4096];
    for (;;) {
        // Returns after the first chunk, and the notifier calls again for more. EAGAIN returns
        // true with nothing appended; end of input (0) or another error returns false.
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0) {
            bytes->append(buffer, n);
            return true;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        return false;
    }
}

int Platform::terminationDescriptor()
{
    // The pipe and the handlers are set up once; later calls return the same read end.
    if (terminationPipe[0] >= 0)
        return terminationPipe[0];
    if (::pipe(terminationPipe) != 0)
        return -1;
    // Non-blocking at both ends, so the handler never blocks on a full pipe and draining stops
    // when the pipe is empty.
    for (int fd : terminationPipe) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    struct sigaction action{};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    struct sigaction previous{};
    // Asks for the current SIGHUP action without changing it.
    if (::sigaction(SIGHUP, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
        ::sigaction(SIGHUP, &action, nullptr);
    return terminationPipe[0];
}

void Platform::drainTerminationDescriptor()
{
    char buffer[16];
    // Reads until the pipe is empty, so several signals collapse into a single wake-up.
    while (terminationPipe[0] >= 0 && ::read(terminationPipe[0], buffer, sizeof buffer) > 0) {
    }
}

#else // no pseudo-terminals here

PseudoTerminal::~PseudoTerminal() = default;

// Here open always fails with a reason, so a caller falls back as it would on any open failure.
bool PseudoTerminal::open(QString *error)
{
    *error = QStringLiteral("pseudo-terminals are not available on this system");
    return false;
}

void PseudoTerminal::close() {}
QByteArray PseudoTerminal::readAvailable() { return {}; }
void PseudoTerminal::write(const QByteArray &) {}

bool Platform::replaceSymlink(const QString &, const QString &, QString *error)
{
    *error = QStringLiteral("links are not available on this system");
    return false;
}

void Platform::removeSymlink(const QString &, const QString &) {}
int Platform::standardInputDescriptor() { return -1; }
bool Platform::readStandardInput(QByteArray *) { return false; }
int Platform::terminationDescriptor() { return -1; }
void Platform::drainTerminationDescriptor() {}

#endif
