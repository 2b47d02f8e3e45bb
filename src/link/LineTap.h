#pragma once

#include <QByteArray>
#include <QtGlobal>

// Watches the line from inside the drive link: every frame as it leaves, every
// reply as it is taken, the exchanges refused. Told on the link's thread while it
// works, so a tap does no more than keep what it is given.
class LineTap
{
public:
    virtual ~LineTap() = default;
    // The port opened: times are counted from here.
    virtual void portOpened(qint64 nowUs) = 0;
    virtual void frameSent(const QByteArray &frame, qint64 nowUs) = 0;
    // A reply read after waiting for `expected` bytes; fewer bytes mean its time-out ran out.
    virtual void replyTaken(const QByteArray &bytes, int expected, qint64 nowUs) = 0;
    // An exchange (or a send, receive or clear) refused while another one let events run.
    virtual void exchangeRefused(qint64 nowUs) = 0;
    // The port returned a frame sent (a two-wire adapter's echo), taken out ahead of the reply.
    virtual void echoSeen(const QByteArray &echo, qint64 nowUs)
    {
        Q_UNUSED(echo);
        Q_UNUSED(nowUs);
    }
};
