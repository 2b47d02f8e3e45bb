/*
 * Each transport call first checks that the port is usable, meaning it is open, the line is
 * present and the line's generation still matches the one seen at opening. It then pulls whatever
 * the line has produced at the current virtual time into an input buffer. Waiting moves the
 * virtual clock from one line event to the next instead of sleeping.
 */
#include "LoopbackTransport.h"

#include "model/SimLine.h"

#include <algorithm>

LoopbackTransport::LoopbackTransport(SimLine &line, qint64 startUs)
    : line_(line), clock_(startUs)
{
}

bool LoopbackTransport::open(const QString &device)
{
    // The line is brought up to the current time before its presence is checked.
    line_.advanceTo(clock_.nowUs());
    if (!line_.present(clock_.nowUs()))
        return false;
    open_ = true;
    // A later change of generation makes every call fail until the port is reopened.
    generation_ = line_.generation();
    device_ = device;
    input_.clear();
    written_.clear();
    return true;
}

void LoopbackTransport::close()
{
    open_ = false;
    // Pending input is dropped, while the record of written bytes is kept.
    input_.clear();
}

bool LoopbackTransport::usable() const
{
    return open_ && line_.present(clock_.nowUs()) && generation_ == line_.generation();
}

void LoopbackTransport::pull()
{
    input_.append(line_.takeOutput(clock_.nowUs()));
}

bool LoopbackTransport::clearInput()
{
    if (!usable())
        return false;
    // Pulling first means bytes the line has already produced are discarded too.
    pull();
    input_.clear();
    return true;
}

bool LoopbackTransport::clearOutput()
{
    // Bytes written are handed to the line at once: nothing waits to be sent.
    return usable();
}

bool LoopbackTransport::write(const QByteArray &bytes)
{
    if (!usable())
        return false;
    written_.append(bytes);
    line_.receive(bytes, clock_.nowUs());
    return true;
}

qint64 LoopbackTransport::bytesWaiting()
{
    if (!usable())
        return 0;
    pull();
    return input_.size();
}

QByteArray LoopbackTransport::read(qint64 maxBytes)
{
    // A zero or negative maxBytes returns nothing and pulls nothing.
    if (!usable() || maxBytes <= 0)
        return {};
    pull();
    const QByteArray out = input_.left(maxBytes);
    input_.remove(0, out.size());
    return out;
}

bool LoopbackTransport::waitForInput(qint64 timeoutUs)
{
    if (!usable())
        return false;
    pull();
    const qint64 deadline = clock_.nowUs() + std::max<qint64>(timeoutUs, 0);
    const qsizetype before = input_.size();
    for (;;) {
        const qint64 next = line_.nextEventTimeUs();
        // With no event due before the deadline, the clock jumps to it and the call returns true,
        // even when no new bytes came.
        if (next < 0 || next > deadline) {
            clock_.advanceTo(deadline);
            if (!usable())
                return false;
            pull();
            return true;
        }
        // An event at the current time still moves the clock by 1 µs, so the loop cannot spin in
        // place.
        clock_.advanceTo(std::max(next, clock_.nowUs() + 1)); // never stand still
        if (!usable())
            return false;
        pull();
        if (input_.size() > before)
            return true;
    }
}
