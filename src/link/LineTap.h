#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The port a session of the line runs on, as a person names it to support.
struct LinePort
{
    QString device;   // "/dev/ttyUSB0", "tcp://192.168.1.20:4001"
    QString mode;     // "serial", "raw" (a plain network socket) or "rfc2217"
    QString settings; // "9600,n,8,1"
};

// The kind of the note that tells a request's echo came back ahead of its reply (a
// two-wire adapter hearing itself); its bytes are the request.
inline constexpr char EchoNoteKind[] = "echo";

// How a reply was waited for.
struct ReplyWait
{
    int expected = 0;     // bytes the link waited for
    qint64 allowedUs = 0; // how long it would wait for them
    // The line was only let fall quiet (after a collision): no reply was due, so
    // nothing that comes or fails to come is a fault.
    bool quiet = false;
};

// Something that happened on the line besides its frames: the line lost, a
// reconnection, a retry, the drive gone offline, an echo seen... One kind a row
// ("line lost"), what happened for a person, and why when it is known.
struct LineNote
{
    LineNote() = default;
    LineNote(const QString &kind, const QString &text, const QString &cause = {}, bool fault = false,
             const QByteArray &bytes = {})
        : kind(kind), text(text), cause(cause), fault(fault), bytes(bytes)
    {
    }

    QString kind;
    QString text;
    QString cause;
    bool fault = false;
    QByteArray bytes; // what the line carried, when the note is about bytes (an echo)
};

// Watches the line from inside the drive link: every frame as it leaves, every
// reply as it is taken, the exchanges refused, and what else happened to the line.
// Told on the link's thread while it works, so a tap does no more than keep what
// it is given.
class LineTap
{
public:
    virtual ~LineTap() = default;
    // A session begins: the port opened.
    virtual void portOpened(const LinePort &port, qint64 nowUs) = 0;
    virtual void frameSent(const QByteArray &frame, qint64 nowUs) = 0;
    // A reply read after waiting for `wait.expected` bytes; fewer bytes mean its time-out ran out.
    virtual void replyTaken(const QByteArray &bytes, const ReplyWait &wait, qint64 nowUs) = 0;
    // An exchange (or a send, receive or clear) refused while another one let events run.
    virtual void exchangeRefused(qint64 nowUs) = 0;
    virtual void noted(const LineNote &note, qint64 nowUs) = 0;
};
