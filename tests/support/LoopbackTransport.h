#pragma once

#include "link/PortSettings.h"
#include "link/Transport.h"

#include <QByteArray>

class SimLine;

// A clock that only moves when told to: sleeping advances it at once, so
// time-outs cost no real time and every run is the same.
class VirtualClock : public LinkClock
{
public:
    explicit VirtualClock(qint64 startUs = 0) : nowUs_(startUs) {}
    qint64 nowUs() const override { return nowUs_; }
    void sleepUs(qint64 us) override { advanceBy(us); }
    void advanceBy(qint64 us) { if (us > 0) nowUs_ += us; }
    void advanceTo(qint64 us) { if (us > nowUs_) nowUs_ = us; }

private:
    qint64 nowUs_;
};

// The tool's transport wired straight to a simulated line, on a virtual clock.
// A port opened before the line vanished stays dead (every call fails) until
// it is closed and opened again, as a serial port whose device disappeared.
class LoopbackTransport : public Transport
{
public:
    explicit LoopbackTransport(SimLine &line, qint64 startUs = 0);

    bool configure(const QString &settings) override { return ParsePortSettings(settings).has_value(); }
    bool open(const QString &device) override;
    void close() override;
    bool isOpen() const override { return open_; }
    // A vanished line says nothing about why, as a port that refuses without a reason.
    OpenFailure openFailure() const override { return {}; }

    bool clearInput() override;
    bool clearOutput() override;
    bool write(const QByteArray &bytes) override;
    qint64 bytesWaiting() override;
    QByteArray read(qint64 maxBytes) override;
    bool waitForInput(qint64 timeoutUs) override;
    int lastEvent() const override { return 0; }

    LinkClock &clock() override { return clock_; }
    VirtualClock &virtualClock() { return clock_; }
    SimLine &line() { return line_; }
    QString device() const { return device_; }
    // Everything the tool wrote since opening, for tests that check frames.
    const QByteArray &written() const { return written_; }
    void clearWritten() { written_.clear(); }

private:
    bool usable() const;
    void pull();

    SimLine &line_;
    VirtualClock clock_;
    bool open_ = false;
    int generation_ = 0;
    QString device_;
    QByteArray input_;
    QByteArray written_;
};
