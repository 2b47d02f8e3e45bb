// The two-channel scope's acquisition against the simulated drive: the set-up
// written to 41..46, single, continuous and adopted records collected through
// the supervision timer, abort, the recovery after a restart, settings changed
// while the loop waits, and the close rules during a start.
#include "SentRequests.h"
#include "SimWorld.h"
#include "app/AppState.h"
#include "app/Supervision.h"
#include "link/DriveLink.h"
#include "scope/ScopeAcquisition.h"
#include "scope/ScopeProtocol.h"
#include "scope/ScopeSettings.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace
{
// The simulated clock counts in microseconds, as lastTickUs and the 450 ms tick spacing show, so
// Ms turns milliseconds into clock units.
constexpr qint64 Ms = 1000;
constexpr int SpeedParameter = 68;
constexpr int CurrentParameter = 67;
constexpr int CommandParameter = 50;
// Worked: 4324 × 0.23125 = 999.925, the nearest whole word to 1000 RPM.
constexpr int Command1000Rpm = 4324; // × 0.23125 RPM

// Returns the values of every write ('W') to one parameter, in send order. An empty list means the
// parameter was not written, which the "46 already right" row relies on.
QList<int> Written(const QList<SentRequest> &requests, int parameter)
{
    QList<int> values;
    for (const SentRequest &r : requests) {
        if (r.kind == 'W' && r.parameter == parameter)
            values.append(r.value);
    }
    return values;
}

// Channel samples of the drive's own record: high byte = the 42 channel (trigger channel).
struct Expected
{
    TraceStore::Trace channel1{};
    TraceStore::Trace channel2{};
};

// Splits each recorded word into its two signed bytes, with the high byte going to the trigger
// channel. At most 80 words are taken, and any samples beyond a shorter record stay zero.
Expected FromRecorder(const QVector<qint16> &words, bool triggerOnChannel2)
{
    Expected e;
    for (int i = 0; i < words.size() && i < 80; ++i) {
        // The cast through quint16 keeps the shift from sign-extending a negative word, and qint8
        // reads the byte back as signed. For 0xB403 (−19453) the high byte gives −76 and the low
        // byte gives 3.
        const qint16 high = qint8(quint8(quint16(words[i]) >> 8));
        const qint16 low = qint8(quint8(quint16(words[i]) & 0xFF));
        // With the trigger on channel 2 the high byte belongs to channel 2, so the two bytes swap
        // places here.
        e.channel1[size_t(i)] = triggerOnChannel2 ? low : high;
        e.channel2[size_t(i)] = triggerOnChannel2 ? high : low;
    }
    return e;
}

// Members are built in declaration order, so supervision, settings, traces and info exist before
// acquisition takes references to them.
struct World : SimWorld
{
    Supervision supervision{state, link};
    ScopeSettings settings{state};
    TraceStore traces;
    MeasurementInfo info;
    ScopeAcquisition acquisition{state, link, settings, traces, info};

    // Set by the supervision hook when a tick finds the record done. collect() clears it before it
    // runs the collection.
    bool collectDue = false;
    // Time of the last supervision tick, so pump() ticks only once 450 ms have passed since it.
    qint64 lastTickUs = 0;
    // Counts pump() calls, each worth 10 ms of simulated time.
    int pumps = 0;
    // What the person (or the drive) does while the loop lets events run.
    std::function<void()> duringPump;

    World()
    {
        link.ConnectDrive();
        settings.rebuildLists();
        // As in the main window: the collection runs after the tick that found the record done.
        supervision.hooks().scopeMeasureFinished = [this] { collectDue = true; };
        // While the acquisition waits for the drive it calls this pump, so simulated time moves
        // and the timer keeps ticking inside its loops.
        acquisition.setEventPump([this] { pump(); });
    }

    // A little time passes between two looks at the events; the timer ticks as it would.
    void pump()
    {
        ++pumps;
        // Forty-five calls of 10 ms make up one 450 ms tick period.
        clock().advanceBy(10 * Ms);
        if (now() - lastTickUs >= 450 * Ms)
            tick();
        // Runs after any tick, so a scripted action sees the state that tick left.
        if (duringPump)
            duringPump();
    }

    void tick()
    {
        lastTickUs = now();
        supervision.Tick();
    }

    // Ticks of the supervision timer until the collection it starts has run.
    bool collect(int maxTicks = 40)
    {
        // Each pass moves the clock 450 ms and ticks once. A false result after maxTicks passes
        // means no record finished, which tests use to show that a record is still waiting.
        for (int i = 0; i < maxTicks; ++i) {
            clock().advanceBy(450 * Ms);
            tick();
            if (collectDue) {
                collectDue = false;
                // The collection may call pump() many times, so further ticks and duringPump
                // actions happen inside this call.
                acquisition.StartMeasure_suite();
                return true;
            }
        }
        return false;
    }

    // Speed on channel 1 (trigger), current on channel 2, 5 ms/div.
    void speedAndCurrent(bool triggerOn, const QString &level = QStringLiteral("5 div"))
    {
        settings.setChannelText(1, QString::number(SpeedParameter));
        settings.setScaleShift(1, 4);
        settings.setChannelText(2, QString::number(CurrentParameter));
        settings.setScaleShift(2, 1);
        settings.setTimeBaseText(QStringLiteral("5 ms/div"));
        // With the trigger off, records finish on the following ticks. With it on, the record
        // waits for channel 1, the speed, to pass the level.
        settings.setTriggerSwitch(triggerOn);
        settings.setTriggerChannel(1);
        settings.setPositiveEdge(true);
        settings.setTriggerLevelText(level);
        settings.setTriggerPositionText(QStringLiteral("2 div"));
    }

    // Decodes the bytes the transport has sent since the last clearWritten() into requests.
    QList<SentRequest> requests() const { return SentRequests(transport.written()); }
};
} // namespace

class TestScopeAcquisition : public QObject
{
    Q_OBJECT

private slots:
    void configureWritesTheSetUp_data();
    void configureWritesTheSetUp();
    void shiftOutOfRangeLeavesRecorderStopped();
    void singleShotCollectsTheDrivesRecord();
    void continuousRecordsAgainAndAgain();
    void abortEndsWithoutNewTraces();
    void restartDuringRecordResendsSetUp();
    void settingsChangedWhileWaitingRestartTheRecord();
    void adoptCollectsTheRunningRecord();
    void closeDuringStart_data();
    void closeDuringStart();
    void secondStartDuringStartIsRefused();
    void ringStartOutsideTheRingFails_data();
    void ringStartOutsideTheRingFails();
};

void TestScopeAcquisition::configureWritesTheSetUp_data()
{
    // Each row fixes the trigger channel, the saturation tick and the value 46 holds in the drive.
    // It gives the words expected in 42 and 43 and the writes expected to 46.
    QTest::addColumn<int>("triggerChannel");
    QTest::addColumn<bool>("saturation");
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("word42");
    QTest::addColumn<int>("word43");
    QTest::addColumn<QList<int>>("written46");

    // 68 with shift −2 and 180 with shift 3: 0x44FE and 0xB403 (written as −19453).
    QTest::newRow("trigger channel 1, saturation cleared in the drive")
        << 1 << true << 0x8004 << 0x44FE << -19453 << QList<int>{0x0004};
    // With the trigger on channel 2, the channel-2 word goes to 42. Here 46 already holds 0x0004
    // with bit 15 clear, so nothing is written to it.
    QTest::newRow("trigger channel 2 exchanges the words, 46 already right")
        << 2 << true << 0x0004 << -19453 << 0x44FE << QList<int>{};
    // Without saturation, bit 15 must be set: 0x0004 becomes 0x8004, which is −32764 as a signed
    // 16-bit word.
    QTest::newRow("no saturation sets bit 15")
        << 1 << false << 0x0004 << 0x44FE << -19453 << QList<int>{int(qint16(0x8004))};
}

void TestScopeAcquisition::configureWritesTheSetUp()
{
    QFETCH(int, triggerChannel);
    QFETCH(bool, saturation);
    QFETCH(int, options);
    QFETCH(int, word42);
    QFETCH(int, word43);
    QFETCH(QList<int>, written46);

    World world;
    world.settings.setChannelText(1, QStringLiteral("68"));
    world.settings.setScaleShift(1, -2);
    world.settings.setChannelText(2, QStringLiteral("180"));
    world.settings.setScaleShift(2, 3);
    world.settings.setTriggerSwitch(true);
    world.settings.setTriggerChannel(triggerChannel);
    world.settings.setPositiveEdge(true);
    world.settings.setTriggerLevelText(QStringLiteral("4 div"));
    world.settings.setTriggerPositionText(QStringLiteral("5 div"));
    world.settings.setTimeBaseText(QStringLiteral("24 ms/div"));
    world.settings.setValuesSaturation(saturation);
    // 46 is preset in the simulated drive, so the value read back decides whether a write follows.
    world.drive().setParameter(46, qint16(options));
    QSignalSpy enabled(&world.acquisition, &ScopeAcquisition::storeTracesEnabled);
    // Clears what construction sent, so only the set-up's requests are counted.
    world.transport.clearWritten();

    world.state.flags.ScopeMeasurePending = true; // set up for a shot, as a start does
    world.acquisition.ConfigureScope();

    // 41 = 0 first, the channel, trigger and position words, 46 read back, 41 last.
    QList<SentRequest> requests = world.requests();
    // Every row makes seven requests: 41 = 0, 42 to 45, the read of 46 and the final 41. A write
    // to 46 adds one more, between the read and the last 41.
    QCOMPARE(requests.size(), 7 + written46.size());
    QCOMPARE(requests.first().kind, 'W');
    QCOMPARE(requests.first().parameter, 41);
    QCOMPARE(requests.first().value, 0);
    const int order[] = {42, 43, 44, 45};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(requests[i + 1].parameter, order[i]);
    QCOMPARE(requests[5].kind, 'R');
    QCOMPARE(requests[5].parameter, 46);
    QCOMPARE(requests.last().parameter, 41);
    QCOMPARE(requests.last().value, 22); // 24 ms/div: nearest(22.5) = 22

    QCOMPARE(Written(requests, 42), QList<int>{word42});
    QCOMPARE(Written(requests, 43), QList<int>{word43});
    QCOMPARE(Written(requests, 44), QList<int>{384}); // level 4, positive edge
    QCOMPARE(Written(requests, 45), QList<int>{38}); // position 5 div
    QCOMPARE(Written(requests, 46), written46);
    QVERIFY(world.drive().recorder().running());
    QCOMPARE(world.acquisition.triggerOnChannel2(), triggerChannel == 2);
    // The gauge shows WaitingForTrigger only because a shot is pending. The abort test shows it
    // stays empty after a set-up without one.
    QCOMPARE(world.acquisition.gauge().text, ScopeAcquisition::WaitingForTrigger);
    // storeTracesEnabled is emitted once for this set-up.
    QCOMPARE(enabled.count(), 1);
}

void TestScopeAcquisition::shiftOutOfRangeLeavesRecorderStopped()
{
    World world;
    world.speedAndCurrent(false);
    world.settings.setChannelText(2, QStringLiteral("300")); // outside 0..207: recorded as 0
    world.settings.setScaleShift(1, 20);
    world.transport.clearWritten();

    // The set-up stops the recorder with 41 = 0 before it checks the channels. With the invalid
    // shift 20, that stop is the only request, and the recorder stays stopped.
    world.acquisition.ConfigureScope();

    const QList<SentRequest> requests = world.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].parameter, 41);
    QCOMPARE(requests[0].value, 0);
    QVERIFY(!world.drive().recorder().running());
    QCOMPARE(world.settings.channel(2).text, QStringLiteral("0"));
}

void TestScopeAcquisition::singleShotCollectsTheDrivesRecord()
{
    World world;
    world.speedAndCurrent(true);
    QSignalSpy collected(&world.acquisition, &ScopeAcquisition::tracesCollected);
    QSignalSpy gauge(&world.acquisition, &ScopeAcquisition::gaugeChanged);

    // false starts a new record; the adopt test passes true to take over one already running.
    world.acquisition.ButtonSingleShoot_Click(false);
    QVERIFY(world.state.flags.ScopeMeasurePending);
    QCOMPARE(world.acquisition.singleShotCaption(), ScopeAcquisition::AbortCaption);
    QCOMPARE(world.acquisition.gauge().text, ScopeAcquisition::WaitingForTrigger);
    QVERIFY(!world.acquisition.gauge().fill);

    // The motor stands still until the command step, which the trigger waits for.
    world.clock().advanceBy(30 * Ms);
    // The command write starts the motor, so the speed on channel 1 rises through the trigger
    // level during the record.
    world.link.WriteParameter(1, Command1000Rpm, CommandParameter);
    QVERIFY(world.collect());

    QCOMPARE(collected.count(), 1);
    const SimRecorder &recorder = world.drive().recorder();
    QVERIFY(recorder.triggered());
    const QVector<qint16> words = recorder.recordWords();
    QCOMPARE(words.size(), 80);
    // false because the trigger is on channel 1, whose samples sit in the high byte.
    const Expected expected = FromRecorder(words, false);
    QCOMPARE(world.traces.channel(1), expected.channel1);
    QCOMPARE(world.traces.channel(2), expected.channel2);

    // A real step: the speed rises through the level at the trigger sample, the current jumps.
    const int trigger = recorder.triggerIndex();
    QCOMPARE(trigger, 79 - PositionWord(true, 2)); // two divisions before the trigger
    // The sample before the trigger is below 32 and the trigger sample is at or above it. So the
    // record triggered where the speed crossed that value, not at its start.
    QVERIFY(world.traces.channel(1)[size_t(trigger - 1)] < 32);
    QVERIFY(world.traces.channel(1)[size_t(trigger)] >= 32);
    QVERIFY(world.traces.channel(1)[0] < 32);
    // The first sample is still at rest below 32 and the last one is above 48, so the record spans
    // the rise.
    QVERIFY(world.traces.channel(1)[79] > 48);
    QVERIFY(*std::max_element(world.traces.channel(2).begin(), world.traces.channel(2).end()) > 32);

    QVERIFY(!world.state.flags.ScopeMeasurePending);
    QCOMPARE(world.acquisition.singleShotCaption(), ScopeAcquisition::SingleShotCaption);
    // After the collection the gauge has no text, shows 100 percent and is filled. The progress
    // total of 80 matches the 80 samples.
    QCOMPARE(world.acquisition.gauge(), (ScopeGauge{QString(), 100, 80, true}));
    QVERIFY(gauge.count() >= 40); // every second reply of the four blocks
    QCOMPARE(world.state.flags.ScopeProgressTotal, 80);
    // The measurement info takes its serial number from the drive's configuration and records axis
    // 1 and a date.
    QCOMPARE(world.info.serialNumber, world.drive().config().serialNumber);
    QCOMPARE(world.info.axis, 1);
    QVERIFY(!world.info.dateText.isEmpty());
}

void TestScopeAcquisition::continuousRecordsAgainAndAgain()
{
    World world;
    // The trigger is off and the command is written before the start, so each record finishes
    // without waiting.
    world.speedAndCurrent(false);
    world.link.WriteParameter(1, Command1000Rpm, CommandParameter);
    int matching = 0;
    // The check runs inside the signal because the next record overwrites the drive's recorder. A
    // comparison after the loop would only see the last record.
    connect(&world.acquisition, &ScopeAcquisition::tracesCollected, this, [&] {
        const Expected expected = FromRecorder(world.drive().recorder().recordWords(), false);
        if (world.traces.channel(1) == expected.channel1 && world.traces.channel(2) == expected.channel2)
            ++matching;
    });
    QSignalSpy collected(&world.acquisition, &ScopeAcquisition::tracesCollected);

    // true presses the continuous button, which starts the first record.
    world.acquisition.ButtonContinous_Click(true);
    QVERIFY(world.acquisition.continuousDown());
    QVERIFY(world.acquisition.continuousEnabled());
    for (int i = 0; i < 4; ++i) {
        QVERIFY(world.collect());
        // After each collection a new record is already pending, because continuous mode starts it
        // again.
        QVERIFY(world.state.flags.ScopeMeasurePending);
    }
    QCOMPARE(collected.count(), 4);
    QCOMPARE(matching, 4);
    // From the second record on the caption stays "Single Shot".
    QCOMPARE(world.acquisition.singleShotCaption(), ScopeAcquisition::SingleShotCaption);

    // Released: the recorder stops and the pending collection ends without samples.
    world.acquisition.ButtonContinous_Click(false);
    // Releasing the button writes 41 = 0 at once, which stops the drive's recorder.
    QCOMPARE(world.drive().parameter(41), qint16(0));
    // The collection pending from before the release still runs once, but it emits no
    // tracesCollected.
    QVERIFY(world.collect());
    QCOMPARE(collected.count(), 4);
    QVERIFY(!world.state.flags.ScopeMeasurePending);
    // Four ticks without the hook firing show that no further record was started.
    QVERIFY(!world.collect(4)); // nothing more to collect
}

void TestScopeAcquisition::abortEndsWithoutNewTraces()
{
    World world;
    world.speedAndCurrent(true, QStringLiteral("7 div")); // a level the motor at rest never reaches
    // A ramp that no record would produce, so any overwrite of the traces is detected.
    for (int i = 0; i < 80; ++i) {
        world.traces.channel(1)[size_t(i)] = qint16(i);
        world.traces.channel(2)[size_t(i)] = qint16(-i);
    }
    const TraceStore before = world.traces;
    QSignalSpy collected(&world.acquisition, &ScopeAcquisition::tracesCollected);

    world.acquisition.ButtonSingleShoot_Click(false);
    // Three ticks pass without the hook firing, so the record is still waiting.
    QVERIFY(!world.collect(3)); // the record waits for its trigger
    QVERIFY(world.drive().recorder().running());

    world.acquisition.ButtonSingleShoot_Click(false); // "Abort measure"
    QVERIFY(world.acquisition.AbortRequested());
    QCOMPARE(world.acquisition.singleShotCaption(), ScopeAcquisition::SingleShotCaption);
    // Pending stays set after the abort. The next tick's collection is what clears it, without
    // touching the traces.
    QVERIFY(world.state.flags.ScopeMeasurePending);
    QVERIFY(!world.drive().recorder().running());

    QVERIFY(world.collect());
    QCOMPARE(collected.count(), 0);
    QCOMPARE(world.traces, before);
    // The aborted collection leaves the gauge without text, filled and at 100 percent.
    QCOMPARE(world.acquisition.gauge().text, QString());
    QCOMPARE(world.acquisition.gauge().percent, 100);
    QVERIFY(world.acquisition.gauge().fill);
    QVERIFY(!world.state.flags.ScopeMeasurePending);

    // A new level sets the drive's recorder up again, but no shot runs: the gauge
    // does not claim to wait for a trigger.
    world.settings.triggerLevelTextChanged(QStringLiteral("6 div"));
    QVERIFY(world.drive().recorder().running());
    QCOMPARE(world.acquisition.gauge().text, QString());
}

void TestScopeAcquisition::restartDuringRecordResendsSetUp()
{
    World world;
    world.speedAndCurrent(false);
    world.settings.setTimeBaseText(QStringLiteral("100 ms/div")); // a record of about 1 s
    world.acquisition.ButtonSingleShoot_Click(false);
    // 42 holds the channel word the start wrote; it is kept to compare with the resend.
    const int word42 = world.drive().parameter(42);
    QVERIFY(word42 != 0);
    QVERIFY(world.drive().recorder().running());

    // "CH": the drive forgets its recorder set-up.
    world.link.RestartDrive();
    // RestartDrive sets DriveRestarted, and the simulated drive clears 42.
    QVERIFY(world.state.flags.DriveRestarted);
    QCOMPARE(world.drive().parameter(42), qint16(0));
    // Clears the start's requests, so only the resend after the restart is counted.
    world.transport.clearWritten();

    // The tick that sees the restart resends the set-up and clears DriveRestarted. The collection
    // then waits for the new record.
    QVERIFY(world.collect());
    QVERIFY(!world.state.flags.DriveRestarted);
    QCOMPARE(world.drive().parameter(42), qint16(word42));
    const QList<SentRequest> requests = world.requests();
    QCOMPARE(Written(requests, 42), QList<int>{word42});
    // 41 is written last with the time-base word, following the set-up order checked in the first
    // test.
    QCOMPARE(Written(requests, 41).last(), TimeBaseWord(100));
    // The loop waited for the new record and collected it.
    QVERIFY(!world.state.flags.ScopeMeasurePending);
    const Expected expected = FromRecorder(world.drive().recorder().recordWords(), false);
    QCOMPARE(world.traces.channel(1), expected.channel1);
    QCOMPARE(world.traces.channel(2), expected.channel2);
}

void TestScopeAcquisition::settingsChangedWhileWaitingRestartTheRecord()
{
    World world;
    // 7 div is never reached at rest, so the record waits and the loop keeps pumping until the
    // abort.
    world.speedAndCurrent(true, QStringLiteral("7 div"));
    world.acquisition.ButtonSingleShoot_Click(false);
    world.link.RestartDrive(); // the loop re-sends the set-up and then waits for the trigger

    int step = 0;
    // Each pump is 10 ms, so step 20 falls 200 ms into the wait and step 40 comes another 200 ms
    // later.
    world.duringPump = [&] {
        ++step;
        if (step == 20) {
            world.settings.timeBaseSpinUp(); // 10 ms/div
        } else if (step == 40) {
            // By step 40 the waiting loop has written the new time base to the drive and restarted
            // the recorder.
            QCOMPARE(world.drive().recorder().setup().period, quint16(TimeBaseWord(10)));
            QVERIFY(world.drive().recorder().running());
            // The abort ends the wait, which is why collect() then returns true.
            world.acquisition.ButtonSingleShoot_Click(false); // abort
        }
    };
    QVERIFY(world.collect());
    QVERIFY(step >= 40);
    // The loop's re-send of the set-up clears settingsChanged.
    QVERIFY(!world.settings.settingsChanged());
    QVERIFY(!world.state.flags.ScopeMeasurePending);
    QCOMPARE(world.acquisition.gauge().percent, 100);
}

void TestScopeAcquisition::adoptCollectsTheRunningRecord()
{
    World world;
    // Another tool started a record: current (trigger channel) and speed.
    ScopeSettings other(world.state);
    TraceStore otherTraces;
    MeasurementInfo otherInfo;
    // A second acquisition, with its own settings, traces and info, starts the record on the
    // shared link.
    ScopeAcquisition starter(world.state, world.link, other, otherTraces, otherInfo);
    other.setChannelText(1, QStringLiteral("67"));
    other.setScaleShift(1, 1);
    other.setChannelText(2, QStringLiteral("68"));
    other.setScaleShift(2, 4);
    other.setTimeBaseText(QStringLiteral("32 ms/div"));
    other.setTriggerSwitch(false);
    starter.ConfigureScope();
    world.link.WriteParameter(1, Command1000Rpm, CommandParameter);
    world.transport.clearWritten();

    // true adopts the record: the running set-up is read from the drive into this window's
    // settings instead of being written.
    world.acquisition.ButtonSingleShoot_Click(true);
    // AdoptMode is clear again once the click returns.
    QVERIFY(!world.acquisition.AdoptMode());
    for (const SentRequest &r : world.requests())
        QVERIFY2(r.kind == 'R', "adopting writes nothing");
    // Channel 1 shows the list item for parameter 67, found by its number in listNumbers.
    QCOMPARE(world.settings.channel(1).text, world.settings.listItems()[world.settings.listNumbers().indexOf(67)]);
    QCOMPARE(world.settings.channel(1).scaleShift, 1);
    QCOMPARE(world.settings.channel(2).scaleShift, 4);
    QCOMPARE(world.settings.timeBaseText(), QStringLiteral("32 ms/div")); // 30 / 0.9375
    QVERIFY(!world.settings.triggerOn());

    // The trigger is off, so the adopted record finishes and is collected like one this window
    // started.
    QVERIFY(world.collect());
    const Expected expected = FromRecorder(world.drive().recorder().recordWords(), false);
    QCOMPARE(world.traces.channel(1), expected.channel1);
    QCOMPARE(world.traces.channel(2), expected.channel2);
}

void TestScopeAcquisition::closeDuringStart_data()
{
    // Each row decides whether the main window is already closing when the close request arrives.
    QTest::addColumn<bool>("mainWindowClosing");
    QTest::newRow("deferred until the start returns") << false;
    QTest::newRow("never refused while the main window closes") << true;
}

void TestScopeAcquisition::closeDuringStart()
{
    QFETCH(bool, mainWindowClosing);
    World world;
    world.speedAndCurrent(false);
    world.state.flags.MainWindowClosing = mainWindowClosing;
    QSignalSpy closeNow(&world.acquisition, &ScopeAcquisition::closeWindowRequested);
    // The close arrives while the start writes the set-up.
    int asked = 0;
    bool accepted = false;
    // gaugeChanged fires while the start writes the set-up with ScopeStarting set. asked limits
    // the close request to a single one.
    connect(&world.acquisition, &ScopeAcquisition::gaugeChanged, this, [&] {
        if (world.state.flags.ScopeStarting && asked == 0) {
            ++asked;
            accepted = world.acquisition.QueryUnload();
        }
    });

    world.acquisition.ButtonSingleShoot_Click(false);

    QCOMPARE(asked, 1);
    // While the main window is closing, QueryUnload accepts. Otherwise it refuses and defers the
    // close.
    QCOMPARE(accepted, mainWindowClosing);
    QCOMPARE(world.acquisition.CloseRequested(), !mainWindowClosing);
    // A deferred close is emitted as closeWindowRequested once the start returns. An accepted
    // close emits nothing.
    QCOMPARE(closeNow.count(), mainWindowClosing ? 0 : 1);
    QVERIFY(!world.state.flags.ScopeStarting);
    // The start itself went through.
    QVERIFY(world.drive().recorder().running());
}

void TestScopeAcquisition::secondStartDuringStartIsRefused()
{
    World world;
    world.speedAndCurrent(false);
    int starts = 0;
    // Presses the continuous button once from inside the start, while ScopeStarting is set.
    connect(&world.acquisition, &ScopeAcquisition::gaugeChanged, this, [&] {
        if (world.state.flags.ScopeStarting && starts == 0) {
            ++starts;
            world.acquisition.ButtonContinous_Click(true);
        }
    });
    world.acquisition.ButtonSingleShoot_Click(false);
    QCOMPARE(starts, 1);
    // The second start is refused: the continuous button is not left down, but it stays enabled.
    QVERIFY(!world.acquisition.continuousDown());
    QVERIFY(world.acquisition.continuousEnabled());
}

void TestScopeAcquisition::ringStartOutsideTheRingFails_data()
{
    // parameter45 is the ring start left in the drive, and shown is how the failure reason must
    // print it, in hex with an H suffix.
    QTest::addColumn<int>("parameter45");
    QTest::addColumn<QString>("shown");
    QTest::newRow("high byte 180") << 0xB400 << QStringLiteral("B400H");
    // int(qint16(...)) gives the negative value that the drive's 16-bit 45 holds for 0xFF4F.
    QTest::newRow("high byte 255, low 79") << int(qint16(0xFF4F)) << QStringLiteral("FF4FH");
}

// The drive leaves 45 pointing past its ring: the words have no order, so the
// collection fails, says so, and the traces shown stay.
void TestScopeAcquisition::ringStartOutsideTheRingFails()
{
    QFETCH(int, parameter45);
    QFETCH(QString, shown);
    World world;
    world.speedAndCurrent(false);
    world.traces.channel(1).fill(7);
    const TraceStore before = world.traces;
    QSignalSpy collected(&world.acquisition, &ScopeAcquisition::tracesCollected);
    QSignalSpy failed(&world.acquisition, &ScopeAcquisition::collectionFailed);

    world.acquisition.ButtonSingleShoot_Click(false);
    bool due = false;
    // Ticks by hand rather than through collect(), so 45 can be changed between the tick that
    // finds the record done and the collection.
    for (int i = 0; i < 40 && !due; ++i) {
        world.clock().advanceBy(450 * Ms);
        world.tick();
        due = world.collectDue;
    }
    QVERIFY(due);
    world.drive().setParameter(45, qint16(parameter45));
    // The collection reads the altered 45 and fails instead of collecting.
    world.acquisition.StartMeasure_suite();

    QCOMPARE(collected.count(), 0);
    QCOMPARE(failed.count(), 1);
    // The reason is the first argument of the single collectionFailed emission.
    const QString reason = failed.first().first().toString();
    QVERIFY2(reason.contains(shown), qPrintable(reason));
    QCOMPARE(world.traces.channel(1), before.channel(1));
    QCOMPARE(world.traces.channel(2), before.channel(2));
    // After the failure, pending is cleared and the caption and gauge return to their state after
    // a collection.
    QVERIFY(!world.state.flags.ScopeMeasurePending);
    QCOMPARE(world.acquisition.singleShotCaption(), ScopeAcquisition::SingleShotCaption);
    QCOMPARE(world.acquisition.gauge().percent, 100);
}

QTEST_GUILESS_MAIN(TestScopeAcquisition)
#include "tst_scope_acquisition.moc"
