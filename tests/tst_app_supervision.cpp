// The supervision timer's work, tick by tick, against the simulated drive on its
// virtual clock; and the heatsink colour rule.
#include "LoopbackTransport.h"
#include "app/AppState.h"
#include "app/DriveIdentity.h"
#include "app/MainGeometry.h"
#include "app/Supervision.h"
#include "link/DriveLink.h"
#include "model/DriveModel.h"
#include "model/SimLine.h"

#include "ScriptedPersonService.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace
{
// Passes everything through, but swallows read requests for one parameter, so that
// read times out while the rest of the drive answers.
class SwallowingTransport : public Transport
{
public:
    // Keeps only a reference to the inner transport, so the inner one must outlive this wrapper;
    // in World it is declared just before it.
    explicit SwallowingTransport(Transport &inner) : m_inner(inner) {}
    // The number of the parameter whose read requests are dropped; tests set it to a parameter
    // number before ticking.
    int swallowed = -1;

    bool configure(const QString &settings) override { return m_inner.configure(settings); }
    bool open(const QString &device) override { return m_inner.open(device); }
    void close() override { m_inner.close(); }
    bool isOpen() const override { return m_inner.isOpen(); }
    OpenFailure openFailure() const override { return m_inner.openFailure(); }
    bool clearInput() override { return m_inner.clearInput(); }
    bool clearOutput() override { return m_inner.clearOutput(); }
    // A request is dropped only if it has at least four bytes, its third byte is 'R' and its
    // fourth is the ASCII digit of swallowed (48 is '0', so parameter 3 matches '3'). Returning
    // true tells the link the bytes went out, so it waits for a reply that never comes and the
    // read times out on the shared clock.
    bool write(const QByteArray &bytes) override
    {
        if (bytes.size() > 3 && bytes[2] == 'R' && bytes[3] == char(48 + swallowed))
            return true;
        return m_inner.write(bytes);
    }
    qint64 bytesWaiting() override { return m_inner.bytesWaiting(); }
    QByteArray read(qint64 maxBytes) override { return m_inner.read(maxBytes); }
    bool waitForInput(qint64 timeoutUs) override { return m_inner.waitForInput(timeoutUs); }
    int lastEvent() const override { return m_inner.lastEvent(); }
    // Delegating the clock keeps timeouts on the loopback's virtual clock, so a swallowed read
    // times out in simulated time rather than wall time.
    LinkClock &clock() override { return m_inner.clock(); }

private:
    Transport &m_inner;
};

// A connected drive, the supervision with hooks that write down what they were asked.
struct World
{
    // Gives InitApplication a fresh directory for each World; it is removed when the World is
    // destroyed.
    QTemporaryDir dir;
    AppState state;
    SimLine line;
    // Members are built in declaration order, so each one here can take a reference to the members
    // above it: the loopback needs the line, the wrapper needs the loopback, and the link needs
    // the wrapper and the person service.
    LoopbackTransport loopback{line};
    SwallowingTransport transport{loopback};
    ScriptedPersonService person;
    DriveLink link{LinkStateOf(state), transport, person};
    IdentityFollower identity{state, link};
    Supervision supervision{state, link};

    // Values the hooks read back on each tick; tests flip them between ticks to steer which
    // refreshes Supervision asks for.
    bool active = true;
    bool statusShown = false;
    bool motorShown = false;
    QStringList calls;
    QList<bool> saveF2;
    QList<int> calibrationSteps;
    int scopeFinished = 0;

    // Port 1 is opened and the drive connected before any tick, so tests start from an online
    // drive. The hooks capture this, so they record into this World only.
    World()
    {
        InitApplication(state, dir.path());
        link.OpenSerialPort(1, state.session.PortSettings);
        link.ConnectDrive();
        Supervision::Hooks &h = supervision.hooks();
        h.mainWindowActive = [this] { return active; };
        h.sendBackgroundToBack = [this] { calls << QStringLiteral("back"); };
        h.refreshAlarms = [this] { calls << QStringLiteral("alarms"); };
        h.statusShown = [this] { return statusShown; };
        h.refreshStatus = [this] { calls << QStringLiteral("status"); };
        h.motorStateShown = [this] { return motorShown; };
        h.refreshMotorState = [this] { calls << QStringLiteral("motor"); };
        h.showSaveF2 = [this](bool visible) { saveF2 << visible; };
        h.calibrationStep = [this](int step) { calibrationSteps << step; };
        h.scopeMeasureFinished = [this] { ++scopeFinished; };
    }

    // The virtual clock's current time, used as the start time for injected faults.
    qint64 now() { return loopback.virtualClock().nowUs(); }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            supervision.Tick();
    }
    // Ticks until the drive panel shows the text; the number of ticks it took, or -1.
    int ticksUntilDriveType(const QString &text, int limit)
    {
        // Counting starts at 1 and the caption is checked after each tick, so the result is the
        // number of ticks including the one that changed it.
        for (int i = 1; i <= limit; ++i) {
            supervision.Tick();
            if (state.captions.DriveType == text)
                return i;
        }
        return -1;
    }
};
}

class TestSupervision : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a temperature and the expected red and blue; green is always expected to be
    // 0.
    void heatsinkColour_data()
    {
        QTest::addColumn<int>("celsius");
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("blue");
        // The rows follow red = c × 255 / 60 and blue = 255 − red, clamped to 0..255. For 30 °C
        // both are 127.5, which rounds to the even 128; for 35 °C red is 148.75 → 149 and blue is
        // 106.25 → 106.
        QTest::newRow("30 °C: purple") << 30 << 128 << 128;
        QTest::newRow("-5 °C: pure blue") << -5 << 0 << 255;
        QTest::newRow("0 °C") << 0 << 0 << 255;
        QTest::newRow("75 °C: pure red") << 75 << 255 << 0;
        QTest::newRow("60 °C") << 60 << 255 << 0;
        // 8.5 and 246.5: halves go to the even neighbour.
        QTest::newRow("2 °C") << 2 << 8 << 246;
        QTest::newRow("6 °C") << 6 << 26 << 230;
        QTest::newRow("35 °C") << 35 << 149 << 106;
    }
    // Besides the colour, the text is checked to be the plain number followed by "°C", including
    // negative values.
    void heatsinkColour()
    {
        QFETCH(int, celsius);
        QFETCH(int, red);
        QFETCH(int, blue);
        QCOMPARE(HeatsinkColour(celsius), (Rgb{red, 0, blue}));
        QCOMPARE(HeatsinkText(celsius), QString::number(celsius) + QStringLiteral("°C"));
    }

    // Both windows count as shown, so every hook that can fire does; eight ticks cover two full
    // cycles.
    void cycleOfFourTicks()
    {
        World w;
        w.statusShown = true;
        w.motorShown = true;
        QList<QStringList> perTick;
        QList<int> counters;
        for (int i = 0; i < 8; ++i) {
            w.calls.clear();
            w.supervision.Tick();
            perTick << w.calls;
            // SupervisionTick is read after each tick, so it shows the counter running 1, 2, 3 and
            // wrapping to 0.
            counters << w.supervision.SupervisionTick();
        }
        const QStringList quiet{QStringLiteral("back"), QStringLiteral("motor")};
        const QStringList polls{QStringLiteral("back"), QStringLiteral("alarms"), QStringLiteral("status"),
                                QStringLiteral("motor")};
        // Alarms and status are refreshed only on ticks where the counter reaches 2 or 0, which is
        // every second tick; back and motor run on every tick.
        QCOMPARE(perTick, (QList<QStringList>{quiet, polls, quiet, polls, quiet, polls, quiet, polls}));
        QCOMPARE(counters, (QList<int>{1, 2, 3, 0, 1, 2, 3, 0}));

        // Windows that are not shown are not refreshed; the background stays put while
        // another application is active.
        w.statusShown = false;
        w.motorShown = false;
        w.active = false;
        w.calls.clear();
        w.ticks(4);
        // Four ticks contain two polling ticks, and the alarm refresh has no shown flag to gate
        // it, so "alarms" appears twice and nothing else does.
        QCOMPARE(w.calls, (QStringList{QStringLiteral("alarms"), QStringLiteral("alarms")}));
    }

    // The heatsink temperature is read only when the counter wraps to 0, so the caption fills in
    // on the fourth tick.
    void temperatureOnEveryFourthTick()
    {
        World w;
        w.line.axis(1)->setParameter(Supervision::HeatsinkParameter, 30);
        w.ticks(3);
        QVERIFY(w.state.captions.TemperatureText.isEmpty());
        w.ticks(1);
        QCOMPARE(w.state.captions.TemperatureText, QStringLiteral("30°C"));
        // This is the 30 °C purple from heatsinkColour_data.
        QCOMPARE(w.state.captions.TemperatureColour, (Rgb{128, 0, 128}));
        QVERIFY(w.state.session.DriveOnline);
    }

    void driveGoneAndBack()
    {
        World w;
        // After six ticks the counter stands at 2, so the fault starts part way through a cycle.
        w.ticks(6); // somewhere inside a cycle
        QCOMPARE(w.state.captions.DriveType, QStringLiteral("Drive type PB10"));
        w.line.injectFault(SimLine::FaultKind::Silent, 1, w.now());
        const int offlineAfter = w.ticksUntilDriveType(QStringLiteral("Drive Offline"), 8);
        // The accepted range of 1 to 4 covers at most one full cycle before the next connection
        // check.
        QVERIFY(offlineAfter >= 1 && offlineAfter <= 4);
        QVERIFY(!w.state.session.DriveOnline);
        QCOMPARE(w.state.captions.TemperatureText, QString());
        // When offline, the temperature colour is grey 192, 192, 192 rather than a heatsink
        // colour.
        QCOMPARE(w.state.captions.TemperatureColour, (Rgb{192, 192, 192}));
        QCOMPARE(w.state.captions.MotorType, QStringLiteral("Motor :"));
        QCOMPARE(w.state.captions.FeedbackType, QStringLiteral("Feedback :"));

        // A Silent fault with 0 lifts the silence.
        w.line.injectFault(SimLine::FaultKind::Silent, 0, w.now());
        const int backAfter = w.ticksUntilDriveType(QStringLiteral("Drive type PB10"), 8);
        // Going offline happens on a wrapping tick, so the next check, and with it the recovery,
        // comes exactly four ticks later.
        QCOMPARE(backAfter, 4);
        QVERIFY(w.state.session.DriveOnline);
        QCOMPARE(w.state.captions.MotorType, QStringLiteral("Motor: Brushless"));
        // This test never sets the heatsink parameter, so the 35 °C comes from the simulated
        // drive's own value.
        QCOMPARE(w.state.captions.TemperatureText, QStringLiteral("35°C"));
    }

    void vanishedPortReopenedOnlyWhileActive()
    {
        World w;
        w.active = false;
        w.line.injectFault(SimLine::FaultKind::Vanish, 500, w.now());
        // With the window inactive, the drive is still reported offline on the fourth tick, the
        // first connection check.
        QCOMPARE(w.ticksUntilDriveType(QStringLiteral("Drive Offline"), 4), 4);
        // The device is back, but the port opened before it went stays dead.
        w.loopback.virtualClock().advanceBy(1'000'000);
        QCOMPARE(w.ticksUntilDriveType(QStringLiteral("Drive type PB10"), 12), -1);
        w.active = true;
        // Once the window is active again, the port is reopened within one cycle and marked
        // usable.
        QVERIFY(w.ticksUntilDriveType(QStringLiteral("Drive type PB10"), 4) > 0);
        QVERIFY(w.state.session.PortUsable);
    }

    void failedTemperatureReadTakesDriveOffline()
    {
        World w;
        w.motorShown = true;
        w.state.captions.CalibrationMenuVisible = true;
        w.state.captions.SoftwareEnableVisible = true;
        // Only reads of the heatsink parameter are dropped, so the first three ticks pass and the
        // fourth tick's temperature read times out.
        w.transport.swallowed = Supervision::HeatsinkParameter;
        w.ticks(3);
        // Clearing here leaves in calls only what the fourth tick asked for.
        w.calls.clear();
        w.ticks(1);
        QVERIFY(!w.state.session.DriveOnline);
        QCOMPARE(w.state.captions.DriveType, QStringLiteral("Drive Offline"));
        QCOMPARE(w.state.captions.Firmware, QString());
        // The axis caption still names the axis after the drive goes offline.
        QCOMPARE(w.state.captions.AxisPanel, QStringLiteral("Axis 1"));
        QCOMPARE(w.state.captions.TemperatureColour, (Rgb{192, 192, 192}));
        QVERIFY(!w.state.captions.CalibrationMenuVisible);
        QVERIFY(!w.state.captions.SoftwareEnableVisible);
        // The tick ends there: no motor state refresh.
        QVERIFY(!w.calls.contains(QStringLiteral("motor")));
    }

    // software_enable (firmware 9000..9999) and Calibration (2999) belong to the drive
    // identified last: moving to another axis without going offline in between, or
    // the line going silent, must take them away.
    void firmwareMenuItemsFollowTheDrive()
    {
        World w;
        // Builds a simulated drive for one axis that reports the given firmware version.
        const auto drive = [](int axis, int firmware) {
            SimConfig config;
            config.firmwareVersion = firmware;
            return std::make_unique<DriveModel>(axis, config);
        };
        w.line.addAxis(drive(1, 9100));
        w.line.addAxis(drive(2, 2999));
        w.line.addAxis(drive(3, 3100));
        w.line.addAxis(drive(4, 19500)); // the 10000 series counts as its 0 series
        const MainCaptions &c = w.state.captions;
        // Four ticks from any counter value include exactly one wrap to 0, so each call runs one
        // connection check on the chosen axis.
        const auto checkOnAxis = [&w](int axis) {
            w.state.session.AxisNumber = axis;
            w.ticks(4); // one connection check
            return w.state.session.DriveOnline;
        };

        QVERIFY(checkOnAxis(1));
        QCOMPARE(c.Firmware, QStringLiteral("Burn 9100"));
        QVERIFY(c.SoftwareEnableVisible);
        QVERIFY(!c.CalibrationMenuVisible);

        QVERIFY(checkOnAxis(2));
        QCOMPARE(c.Firmware, QStringLiteral("Vector 2999"));
        QVERIFY(!c.SoftwareEnableVisible);
        QVERIFY(c.CalibrationMenuVisible);

        QVERIFY(checkOnAxis(3));
        QVERIFY(!c.SoftwareEnableVisible);
        QVERIFY(!c.CalibrationMenuVisible);

        // 19500 is treated as 9500, inside 9000..9999, so software_enable shows.
        QVERIFY(checkOnAxis(4));
        QVERIFY(c.SoftwareEnableVisible);

        // The same firmware again (catalogue kept): shown again.
        QVERIFY(checkOnAxis(1));
        QVERIFY(c.SoftwareEnableVisible);

        // A line gone silent: the connection check itself fails (not the temperature read).
        w.line.injectFault(SimLine::FaultKind::Silent, 1, w.now());
        QVERIFY(!checkOnAxis(1));
        QVERIFY(!c.SoftwareEnableVisible);
        w.line.injectFault(SimLine::FaultKind::Silent, 0, w.now());
        // With the silence lifted, one check on axis 2 brings it back and restores the Calibration
        // item.
        QVERIFY(checkOnAxis(2));
        QVERIFY(c.CalibrationMenuVisible);
        w.line.injectFault(SimLine::FaultKind::Silent, 1, w.now());
        QVERIFY(!checkOnAxis(2));
        QVERIFY(!c.CalibrationMenuVisible);
        QCOMPARE(c.DriveType, QStringLiteral("Drive Offline"));
    }

    // With unsaved changes, the save button is shown and hidden alternately.
    void flashButtonBlinksWhileUnsaved()
    {
        World w;
        w.state.flags.UnsavedChanges = true;
        w.ticks(8);
        // Eight ticks produce four hook calls, one every second tick, starting with visible.
        QCOMPARE(w.saveF2, (QList<bool>{true, false, true, false}));
        QVERIFY(!w.supervision.saveF2Visible());
        w.ticks(2);
        // Two more ticks give the fifth call, which shows the button again.
        QVERIFY(w.supervision.saveF2Visible());
        w.state.flags.UnsavedChanges = false;
        w.ticks(4);
        // Once nothing is unsaved, each call hides the button; mid(5) skips the five calls made
        // while blinking.
        QCOMPARE(w.saveF2.mid(5), (QList<bool>{false, false}));
    }

    void nothingWhileDownloading()
    {
        World w;
        w.statusShown = true;
        w.motorShown = true;
        w.state.flags.CalibrationRunning = true;
        w.state.flags.ScopeMeasurePending = true;
        w.state.flags.DownloadInProgress = true;
        // Clearing what was written lets the test prove that the ticks send no bytes at all.
        w.loopback.clearWritten();
        w.ticks(8);
        QCOMPARE(w.loopback.written(), QByteArray());
        QVERIFY(w.calls.isEmpty());
        // The cycle counter does not advance while a download is in progress.
        QCOMPARE(w.supervision.SupervisionTick(), 0);
    }

    void pendingScopeMeasurement_data()
    {
        QTest::addColumn<int>("running");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("finished");
        // A recorder value of 0 ends the pending measurement; a nonzero value keeps it pending; no
        // answer at all also ends it.
        QTest::newRow("recorder done") << 0 << false << true;
        QTest::newRow("recorder running") << 3 << false << false;
        QTest::newRow("no answer") << 3 << true << true;
    }
    void pendingScopeMeasurement()
    {
        QFETCH(int, running);
        QFETCH(bool, silent);
        QFETCH(bool, finished);
        World w;
        w.line.axis(1)->setParameter(Supervision::ScopeRunningParameter, qint16(running));
        if (silent)
            w.line.injectFault(SimLine::FaultKind::Silent, 1, w.now());
        w.state.flags.ScopeMeasurePending = true;
        // One tick is enough, so the pending measurement is checked on every tick, not only on
        // wrapping ticks.
        w.ticks(1);
        QCOMPARE(w.scopeFinished, finished ? 1 : 0);
        QCOMPARE(w.state.flags.ScopeMeasurePending, !finished);
    }

    void calibrationStepEveryTick()
    {
        World w;
        // The drive reports step 3; it is passed on only while CalibrationRunning is set.
        w.line.axis(1)->setParameter(Supervision::CalibrationStepParameter, 3);
        w.ticks(2);
        QVERIFY(w.calibrationSteps.isEmpty());
        w.state.flags.CalibrationRunning = true;
        w.ticks(2);
        // With calibration running, the step is reported on each of the two ticks.
        QCOMPARE(w.calibrationSteps, (QList<int>{3, 3}));
    }

    void mainWindowGeometryRules()
    {
        // Children reaching 5000 × 4000 in a main window that started at 15000 × 11000.
        QCOMPARE(AdjustedMainSize(0, 0, {15000, 11000}, 5000, 4000), (TwipSize{5150, 5500}));
        // Children beyond the start-up size: the main window stays inside it.
        QCOMPARE(AdjustedMainSize(600, 300, {15000, 11000}, 14800, 10000), (TwipSize{14050, 10500}));
        // The drive panels keep to the right edge, never left of a 9600 wide bar.
        QCOMPARE(PlaceToolbarPanels(20000, 3500, 2700, 960), (ToolbarPanelLefts{16350, 13620, 18860}));
        // A bar narrower than 9600 gives the same panel positions as a bar exactly 9600 wide.
        QCOMPARE(PlaceToolbarPanels(3000, 3500, 2700, 960), PlaceToolbarPanels(9600, 3500, 2700, 960));
        // 19 of 95 is 19 × 100 / 95 = 20 percent.
        QCOMPARE(ProgressPercent(19, 95), 20);
        // A total of 0 yields 0 instead of dividing by zero.
        QCOMPARE(ProgressPercent(1, 0), 0);
    }
};

// Runs the test slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestSupervision)
#include "tst_app_supervision.moc"
