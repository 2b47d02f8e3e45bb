#pragma once

#include <QByteArray>
#include <QString>

// Everything the simulator needs from the operating system, in one place:
// the pseudo-terminal, the link to it, the control channel on standard input
// and the termination signals. Only this file's .cpp uses system calls.
class PseudoTerminal
{
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    // Opens a new master in raw mode, non-blocking. The slave stays open on
    // our side too, so reading the master never fails while the tool has
    // closed its port.
    bool open(QString *error);
    // Closing hangs up the slave: a port open on it sees its device gone.
    void close();
    bool isOpen() const { return master_ >= 0; }
    int masterDescriptor() const { return master_; }
    QString slavePath() const { return slavePath_; }

    // Everything readable now (possibly nothing).
    QByteArray readAvailable();
    // Bytes the slave side cannot take now (nobody reads it) are dropped, as on a line.
    void write(const QByteArray &bytes);

private:
    int master_ = -1;
    int slave_ = -1;
    QString slavePath_;
};

namespace Platform {

// Points link at target, replacing any existing link in one step.
bool replaceSymlink(const QString &target, const QString &link, QString *error);
// Removes link if it still points at target.
void removeSymlink(const QString &link, const QString &target);

// Standard input as a descriptor for a socket notifier; -1 where not possible.
int standardInputDescriptor();
// Reads what standard input holds now: false at its end or on an error.
bool readStandardInput(QByteArray *bytes);

// A descriptor that becomes readable when SIGTERM, SIGINT or SIGHUP arrives
// (a SIGHUP ignored by the caller, as under nohup, stays ignored); -1 where
// not possible.
int terminationDescriptor();
void drainTerminationDescriptor();

} // namespace Platform
