// The eight-channel reading end to end: the real serial port on the simulator's
// pseudo-terminal; the words read are the simulated drive's record channel by
// channel, and a reply lost during the block reads leaves the record read before.
#include "PtyWorld.h"
#include "ScriptedPersonService.h"
#include "SimProcess.h"
#include "app/AppState.h"
#include "app/DriveIdentity.h"
#include "link/DriveLink.h"
#include "link/SerialTransport.h"
#include "scope/EightChannelReading.h"
#include "scope/ScopeProtocol.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

namespace
{
struct RecordWorld : PtyWorld
{
    EightChannelReading reading{state, link};

    RecordWorld()
    {
        state.flags.EightChannelScopeOpen = true;
        reading.setEventPump([] { QCoreApplication::processEvents(); });
    }
    void startRecord(int speed)
    {
        link.WriteParameter(1, speed, 50);
        link.WriteParameter(1, 0, 44);
        link.WriteParameter(1, 0, 45);
        link.WriteParameter(1, EightChannel::RecorderOptions, 46);
        link.WriteParameter(1, 2, 41);
    }
    // The drive's record in time order, asked of the simulator beside the line.
    std::optional<QVector<qint16>> driveRecord()
    {
        const std::optional<int> p45 = sim.parameter(1, 45);
        if (!p45)
            return std::nullopt;
        QVector<qint16> words;
        const auto ring = RingOrder(EightChannel::FirstWordParameter(*p45)).value();
        for (int s : ring) {
            const std::optional<int> value = sim.parameter(1, s);
            if (!value)
                return std::nullopt;
            words.append(qint16(*value));
        }
        return words;
    }
};
} // namespace

class EightChannelPty : public QObject
{
    Q_OBJECT
private slots:
    void readsTheRecordOverTheSerialPort();
};

void EightChannelPty::readsTheRecordOverTheSerialPort()
{
    RecordWorld w;
    QVERIFY(w.startOnline());
    w.startRecord(4000);
    QCOMPARE(w.reading.ButtonRead_Click(), EightChannelReading::Outcome::Read);
    const std::optional<QVector<qint16>> drive = w.driveRecord();
    QVERIFY(drive);
    const EightChannelRecord first = w.reading.record();
    for (int c = 0; c < 8; ++c)
        for (int k = 0; k < 10; ++k)
            QCOMPARE(first.word(c, k), (*drive)[8 * k + c]);
    QCOMPARE(first.options, EightChannel::RecorderOptions);
    QCOMPARE(w.reading.gauge().percent, 100);

    // A reply lost in the second block: the reading is abandoned, the record stays.
    w.startRecord(-3000);
    int blockPumps = 0;
    w.reading.setEventPump([&] {
        QCoreApplication::processEvents();
        if (w.reading.caption() == EightChannelReading::ReadCaption && blockPumps++ == 2)
            QCOMPARE(w.sim.command(QStringLiteral("drop 1")).left(2), QStringLiteral("OK"));
    });
    QCOMPARE(w.reading.ButtonRead_Click(), EightChannelReading::Outcome::Abandoned);
    QCOMPARE(w.reading.record(), first);
    QCOMPARE(w.reading.gauge().percent, 100);
    QCOMPARE(w.reading.caption(), EightChannelReading::ReadCaption);
}

QTEST_GUILESS_MAIN(EightChannelPty)
#include "tst_scope_eight_channel_pty.moc"
