#pragma once

#include "link/PortSettings.h"
#include "link/Transport.h"

#include <QList>
#include <functional>

// A transport whose input is scripted by the test, on a virtual clock, so byte
// and timing rules can be checked exactly and instantly.
class ScriptedTransport : public Transport
{
public:
    class Clock : public LinkClock
    {
    public:
        qint64 now = 0;
        qint64 nowUs() const override { return now; }
        void sleepUs(qint64 us) override { now += qMax<qint64>(0, us); }
    };

    struct Arrival
    {
        qint64 atUs;
        QByteArray bytes;
    };

    Clock virtualClock;
    QByteArray written;            // everything the link wrote, in order
    QList<QByteArray> writes;      // one entry per write call
    QByteArray buffer;             // received, not read yet
    QList<Arrival> pending;        // scheduled input
    bool failing = false;          // every operation fails like a vanished device
    bool opened = false;
    OpenFailure failure;           // what a failing open reports
    int event = 0;
    int waitCalls = 0;
    // Called for each write; may schedule a reply with arrive().
    std::function<void(const QByteArray &)> onWrite;

    void arrive(const QByteArray &bytes, qint64 afterUs = 0)
    {
        pending.append({virtualClock.now + afterUs, bytes});
    }

    bool configure(const QString &settings) override { return ParsePortSettings(settings).has_value(); }
    bool open(const QString &) override { opened = !failing; return opened; }
    void close() override { opened = false; }
    bool isOpen() const override { return opened; }
    OpenFailure openFailure() const override { return opened ? OpenFailure{} : failure; }

    bool clearInput() override
    {
        if (failing)
            return false;
        deliver();
        buffer.clear();
        return true;
    }
    bool clearOutput() override { return !failing; }
    bool write(const QByteArray &bytes) override
    {
        if (failing)
            return false;
        written += bytes;
        writes.append(bytes);
        if (onWrite)
            onWrite(bytes);
        return true;
    }
    qint64 bytesWaiting() override
    {
        deliver();
        return buffer.size();
    }
    QByteArray read(qint64 maxBytes) override
    {
        deliver();
        const QByteArray out = buffer.left(maxBytes);
        buffer.remove(0, out.size());
        return out;
    }
    bool waitForInput(qint64 timeoutUs) override
    {
        ++waitCalls;
        if (failing)
            return false;
        qint64 next = -1;
        for (const Arrival &a : pending)
            if (a.atUs > virtualClock.now && (next < 0 || a.atUs < next))
                next = a.atUs;
        const qint64 limit = virtualClock.now + qMax<qint64>(0, timeoutUs);
        virtualClock.now = (next >= 0 && next <= limit) ? next : limit;
        deliver();
        return true;
    }
    int lastEvent() const override { return event; }
    LinkClock &clock() override { return virtualClock; }

private:
    void deliver()
    {
        for (qsizetype i = 0; i < pending.size();) {
            if (pending[i].atUs <= virtualClock.now) {
                buffer += pending[i].bytes;
                pending.removeAt(i);
            } else {
                ++i;
            }
        }
    }
};
