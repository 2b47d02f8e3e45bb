// The drive link against the simulated drive in-process (virtual clock):
// identification, list reads, commands, faults.
#include "ScriptedPersonService.h"
#include "ScriptedTransport.h"
#include "SimWorld.h"
#include "app/AppState.h"
#include "app/DriveIdentity.h"
#include "link/DriveLink.h"
#include "link/FrameCodec.h"
#include "link/PortSettings.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <map>

namespace
{
// The simulated world, counting whole read frames to the selected axis.
struct LinkWorld : SimWorld
{
    using SimWorld::SimWorld;
    // Read requests for one parameter the tool has sent so far.
    int readFramesOf(int parameter)
    {
        // Builds the exact read-request frame for the session's axis and parameter and counts its
        // whole occurrences in every byte written, so frames for other parameters or axes are not
        // counted.
        return transport.written().count(BuildFrame(QByteArray(1, AxisCharacter(state.session.AxisNumber)) + 'R'
                                                     + ParameterCharacter(parameter)));
    }
};

// A drive scripted parameter by parameter, for identities the simulator does not offer
// (a drive that stops answering in the middle of its identification).
struct FakeDrive
{
    // Replies come only for parameters listed here. A read of any other parameter gets no answer,
    // so the link waits until it gives up.
    std::map<int, int> values;
    ScriptedTransport transport;

    FakeDrive()
    {
        transport.opened = true;
        // Only 6-byte frames with 'R' at index 2 are answered; anything else written gets no
        // reply. The parameter is taken as byte 3 less 48, so a byte of 121 asks for parameter 73.
        transport.onWrite = [this](const QByteArray &frame) {
            if (frame.size() == 6 && frame[2] == 'R') {
                const int parameter = quint8(frame[3]) - 48;
                const auto found = values.find(parameter);
                if (found != values.end())
                    transport.arrive(BuildFrame(frame.mid(1, 3) + HexField(found->second)), 500);
            }
        };
    }
};

// A person who, while a message is up, lets something else happen (as a modal box
// lets window events run).
struct ReentrantPerson : ScriptedPersonService
{
    std::function<void()> whileShown;
    // Answers as the scripted person would, then runs whileShown before returning. The callback
    // therefore runs while the caller is still inside its message call, the way a modal box lets
    // other events run.
    Answer showMessage(const QString &text, const QString &title, Icon icon, Buttons buttons) override
    {
        const Answer answer = ScriptedPersonService::showMessage(text, title, icon, buttons);
        if (whileShown)
            whileShown();
        return answer;
    }
};

// Each value names one link operation that the reentry test tries to start while another exchange
// is still open.
enum class Reentry { Read, ListRead, Identification, Write, TorqueCheck, Store, Restart, Command };

// Only the line voltage and nominal current are set; every other simulator setting keeps its
// default.
SimConfig Drive(int voltage, int nominal)
{
    SimConfig config;
    config.lineVoltage = voltage;
    config.nominalCurrent = nominal;
    return config;
}
}

Q_DECLARE_METATYPE(Reentry)

class LinkDrive : public QObject
{
    Q_OBJECT
private slots:
    void portSettings_data();
    void portSettings();

    void identification_data();
    void identification();
    void identificationFailsAtFirstSilentParameter();
    void catalogueRebuiltOnReturnFromOffline();
    void currentScales();
    void controlModeScales_data();
    void controlModeScales();
    void abilityLabels();
    void motorGroupFollowsMotorKind();

    void listReadsEveryValue();
    void listProgress();
    void listEndsAt208();
    void listFailsOnLostReply();
    void listWithoutDriveFailsAfterItsTimeOut();
    void listOfflineSendsNothing();
    void listSkippedDuringDownload();

    void writeReachesDrive();
    void exchangeRefusedWhileReminderIsUp_data();
    void exchangeRefusedWhileReminderIsUp();
    void reservedLineServesOnlyItsOwner_data();
    void reservedLineServesOnlyItsOwner();
    void storeAndRestart();
    void torqueCheck_data();
    void torqueCheck();
    void restartDuringDownload();
    void vanishedLineShowsOfflineAndComesBack();
};

void LinkDrive::identification_data()
{
    QTest::addColumn<int>("voltage");
    QTest::addColumn<int>("nominal");
    QTest::addColumn<QString>("caption");
    // The caption is "Drive type P", a letter chosen by line voltage, then the nominal current
    // padded to two digits: 400 V gives B, 230 V and 0 V give A, 480 V gives C, and 231 V gives X.
    // So 480 V and 7 A make PC07, and 100 A is written as all three digits.
    QTest::newRow("400 V 10 A") << 400 << 10 << "Drive type PB10";
    QTest::newRow("230 V 5 A") << 230 << 5 << "Drive type PA05";
    QTest::newRow("400 V 16 A") << 400 << 16 << "Drive type PB16";
    QTest::newRow("231 V") << 231 << 10 << "Drive type PX10";
    QTest::newRow("0 V") << 0 << 10 << "Drive type PA10";
    QTest::newRow("480 V") << 480 << 7 << "Drive type PC07";
    QTest::newRow("100 A") << 400 << 100 << "Drive type PB100";
}

void LinkDrive::identification()
{
    QFETCH(int, voltage);
    QFETCH(int, nominal);
    QFETCH(QString, caption);
    LinkWorld w(Drive(voltage, nominal));
    // The spy is connected before ConnectDrive so it sees the caption update made during
    // identification.
    QSignalSpy captions(&w.state.events, &AppEvents::captionsChanged);
    w.link.ConnectDrive();
    const DriveSession &s = w.state.session;
    QVERIFY(s.DriveOnline);
    QCOMPARE(w.state.captions.DriveType, caption);
    QCOMPARE(w.state.captions.AxisPanel, QStringLiteral("Axis 1"));
    QCOMPARE(w.state.captions.Firmware, QStringLiteral("Vector 2020"));
    QCOMPARE(w.state.captions.MotorType, QStringLiteral("Motor: Brushless"));
    QCOMPARE(w.state.captions.FeedbackType, QStringLiteral("Feedback: Resolver"));
    QCOMPARE(s.FirmwareVersion, 2020);
    QCOMPARE(s.NominalDriveCurrent, nominal);
    QCOMPARE(s.LineVoltage, voltage);
    QCOMPARE(s.CatalogueKey, 2020);
    QVERIFY(captions.count() >= 1);
    // Nine reads in all.
    QCOMPARE(w.transport.written().count(char(Frame::STX)), 9);
}

void LinkDrive::identificationFailsAtFirstSilentParameter()
{
    FakeDrive drive;
    // The fake drive answers only these parameters. The identification stores the values it did
    // get, and stops at the first parameter with no answer.
    drive.values = {{73, 2345}, {86, 20}, {87, 10}, {90, 400}, {95, 7}};
    QTemporaryDir folder;
    AppState state;
    // The temporary folder gives InitApplication somewhere to work that is removed when the test
    // ends.
    InitApplication(state, folder.path());
    // No port is opened in this test, so the port is marked usable by hand; without that the link
    // would send nothing.
    state.session.PortUsable = true;
    state.session.SerialNumber = 1;
    state.session.FirmwareAbilities = 0x55;
    ScriptedPersonService person;
    DriveLink link(LinkStateOf(state), drive.transport, person);
    IdentityFollower identity(state, link);
    link.ConnectDrive();
    // One silent parameter leaves the drive offline. The captions fall back to their offline forms
    // without any message to the person.
    QVERIFY(!state.session.DriveOnline);
    QCOMPARE(state.captions.DriveType, QStringLiteral("Drive Offline"));
    QCOMPARE(state.captions.TemperatureColour, (Rgb{192, 192, 192}));
    QCOMPARE(state.captions.MotorType, QStringLiteral("Motor :"));
    QCOMPARE(state.captions.FeedbackType, QStringLiteral("Feedback :"));
    QCOMPARE(state.session.FirmwareVersion, 2345);
    QCOMPARE(state.session.SerialNumber, 7);
    QCOMPARE(state.session.FirmwareAbilities, 0x55); // read failed: keeps its old value
    QVERIFY(person.messages.isEmpty());
}

void LinkDrive::catalogueRebuiltOnReturnFromOffline()
{
    LinkWorld w;
    w.link.ConnectDrive();
    QVERIFY(w.state.session.DriveOnline);
    w.state.catalogue.setName(20, QStringLiteral("changed by hand"));
    // A second connection to the same drive while it is online keeps the catalogue, so the hand
    // edit survives.
    w.link.ConnectDrive(); // same identity, still online: no rebuild
    QCOMPARE(w.state.catalogue.name(20), QStringLiteral("changed by hand"));

    w.fault(SimLine::FaultKind::Silent, 1);
    w.link.ConnectDrive();
    QVERIFY(!w.state.session.DriveOnline);
    w.fault(SimLine::FaultKind::Silent, 0);
    // The spy is created after the drive went offline, so it counts only the rebuild caused by
    // coming back.
    QSignalSpy applied(&w.state.events, &AppEvents::catalogueApplied);
    w.link.ConnectDrive();
    QVERIFY(w.state.session.DriveOnline);
    QCOMPARE(applied.count(), 1);
    // Coming back from offline rebuilds the catalogue, which replaces the hand-set name.
    QCOMPARE(w.state.catalogue.name(20), QStringLiteral("Speed loop Proportional gain"));
}

void LinkDrive::currentScales()
{
    LinkWorld w; // 20 A peak
    w.link.ConnectDrive();
    // Parameters 3, 4 and 10 scale by the 20 A maximum over full scale, 20 / 32767 per count.
    const float maximum = float(20.0 / 32767.0);
    // The peak-current parameters use 2 × 1.414 × 20 / 32767, about 0.0017261 per count, which the
    // check at the end confirms.
    const float peak = float(2.0 * 1.414 * 20.0 / 32767.0);
    for (int n : {3, 4, 10})
        QCOMPARE(w.state.catalogue.scale(n), Scale::single(maximum));
    for (int n : {67, 182, 183, 184, 185, 186, 187})
        QCOMPARE(w.state.catalogue.scale(n), Scale::single(peak));
    QVERIFY(qAbs(w.state.catalogue.scale(67).value - 0.0017261) < 1e-7);
}

void LinkDrive::controlModeScales_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("abilities");
    QTest::addColumn<int>("speedRaw");
    QTest::addColumn<double>("scale50");
    QTest::addColumn<QString>("unit50");
    QTest::addColumn<double>("scale29");
    QTest::addColumn<QString>("unit29");
    // In mode 1 (current control), parameter 50 takes half the peak-current scale: 0.0017261 / 2 =
    // 0.00086305 Apeak.
    QTest::newRow("current control") << 1 << 0 << 3000 << 0.00086305 << "Apeak" << 0.20713 << "A/s";
    // With ability bit 1 set, a speed limit of 7000 raw, read as 6475 RPM, doubles the speed scale
    // to 0.4625. A limit of 6400 raw, read as 5920 RPM, keeps 0.23125.
    QTest::newRow("fast speeds, 7000 raw = 6475 RPM") << 0 << 2 << 7000 << 0.4625 << "RPM" << 55.5 << "RPM/s";
    QTest::newRow("fast speeds, 6400 raw = 5920 RPM") << 0 << 2 << 6400 << 0.23125 << "RPM" << 55.5 << "RPM/s";
    // Without the ability the same 7000 raw limit keeps the base scale.
    QTest::newRow("no fast ability") << 0 << 0 << 7000 << 0.23125 << "RPM" << 55.5 << "RPM/s";
    // The limit's sign is ignored: -7000 raw doubles the scale like 7000.
    QTest::newRow("negative limit counts by magnitude") << 0 << 2 << -7000 << 0.4625 << "RPM" << 55.5 << "RPM/s";
}

void LinkDrive::controlModeScales()
{
    QFETCH(int, mode);
    QFETCH(int, abilities);
    QFETCH(int, speedRaw);
    QFETCH(double, scale50);
    QFETCH(QString, unit50);
    QFETCH(double, scale29);
    QFETCH(QString, unit29);
    SimConfig config;
    config.abilities = abilities;
    LinkWorld w(config);
    // Mode and speed limit are set in the simulator before ConnectDrive, because the
    // identification reads them when it builds the scales.
    w.drive().setParameter(26, qint16(mode));
    w.drive().setParameter(23, qint16(speedRaw));
    w.link.ConnectDrive();
    QVERIFY(qAbs(w.state.catalogue.scale(50).value - scale50) < 1e-7);
    QCOMPARE(w.state.catalogue.scale(50).precision, Scale::Precision::Single);
    QCOMPARE(w.state.catalogue.unit(50), unit50);
    QVERIFY(qAbs(w.state.catalogue.scale(29).value - scale29) < 1e-4);
    QCOMPARE(w.state.catalogue.unit(29), unit29);
}

void LinkDrive::abilityLabels()
{
    SimConfig config;
    // Ability bits 10 and 14 are set. Bit 14 also makes setup tools available and gives bit 6 of
    // parameter 64 its label.
    config.abilities = (1 << 10) | (1 << 14);
    LinkWorld w(config);
    w.link.ConnectDrive();
    QCOMPARE(w.state.catalogue.bitLabel(96, 10), QStringLiteral("Software Limits"));
    QCOMPARE(w.state.catalogue.bitLabel(96, 14), QStringLiteral("Setup tools"));
    QCOMPARE(w.state.catalogue.bitLabel(64, 6), QStringLiteral("Setup mode"));
    QVERIFY(w.state.session.SetupToolsAvailable);

    // A default drive has neither ability, so setup tools stay off and bit 6 of 64 has no label.
    LinkWorld plain;
    plain.link.ConnectDrive();
    QVERIFY(!plain.state.session.SetupToolsAvailable);
    QCOMPARE(plain.state.catalogue.bitLabel(64, 6), QString());
}

void LinkDrive::motorGroupFollowsMotorKind()
{
    SimConfig config;
    // Motor type 1 makes the motor caption read "Asynchronous" and sets adjust group 1 to 8
    // entries.
    config.motorType = 1;
    LinkWorld w(config);
    QSignalSpy changed(&w.state.events, &AppEvents::adjustGroupCountChanged);
    w.link.ConnectDrive();
    QCOMPARE(w.state.lists.AdjustGroupTable[1].count, 8);
    QCOMPARE(changed.count(), 1);
    w.link.ConnectDrive();
    QCOMPARE(w.state.lists.AdjustGroupTable[1].count, 8);
    // Reconnecting to the same drive does not emit the group-count change again.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(w.state.captions.MotorType, QStringLiteral("Motor: Asynchronous"));
}

void LinkDrive::listReadsEveryValue()
{
    LinkWorld w;
    w.link.ConnectDrive();
    // Each parameter gets a distinct value within qint16, from -15669 for n = 1 up to 15445 for n
    // = 95, so a value stored in the wrong slot would show.
    for (int n = 1; n < 96; ++n)
        w.drive().setParameter(n, qint16(n * 331 - 16000));
    QVERIFY(w.link.ReadParameterList(1, w.state.lists.ParameterFileList, 95));
    for (int n = 1; n < 96; ++n)
        QCOMPARE(w.state.lastRead[n], qint16(n * 331 - 16000));
    QCOMPARE(int(w.state.lastRead[0]), 3); // the pole pairs, not the drive word
}

void LinkDrive::listProgress()
{
    LinkWorld w;
    w.link.ConnectDrive();
    // The two spies tell the signals apart: the parameter file list drives the progress window,
    // and a scope sample block drives the gauge.
    QSignalSpy progress(&w.link, &DriveLink::progressWindowStep);
    QSignalSpy gauge(&w.link, &DriveLink::scopeGaugeStep);
    QVERIFY(w.link.ReadParameterList(1, w.state.lists.ParameterFileList, 95));
    QCOMPARE(progress.count(), 95); // every reply but the last
    QCOMPARE(gauge.count(), 0);
    progress.clear();
    QVERIFY(w.link.ReadParameterList(1, w.state.lists.ScopeSampleBlocks[0], 20));
    QCOMPARE(gauge.count(), 10); // on even counts 2..20, not after the last reply
    QCOMPARE(progress.count(), 0);
}

void LinkDrive::listEndsAt208()
{
    LinkWorld w;
    w.link.ConnectDrive();
    w.drive().setParameter(20, 111);
    w.drive().setParameter(21, 222);
    w.state.lastRead[22] = -5;
    // Parameter 208 in the list ends the read, so 22, which comes after it, keeps the -5 set by
    // hand even though the count reaches it.
    QVERIFY(w.link.ReadParameterList(1, {20, 21, 208, 22}, 3));
    QCOMPARE(w.state.lastRead[20], qint16(111));
    QCOMPARE(w.state.lastRead[21], qint16(222));
    QCOMPARE(w.state.lastRead[22], qint16(-5));
}

void LinkDrive::listFailsOnLostReply()
{
    LinkWorld w;
    w.link.ConnectDrive();
    // One dropped reply is enough to fail the whole list read.
    w.fault(SimLine::FaultKind::Drop, 1);
    const qint64 start = w.now();
    QVERIFY(!w.link.ReadParameterList(1, w.state.lists.ParameterFileList, 95));
    // The failure comes within 1 s of virtual time.
    QVERIFY(w.now() - start < 1000000);
    QVERIFY(w.state.session.DriveOnline); // a mismatch is not a reconnection
    // The next list read works again.
    QVERIFY(w.link.ReadParameterList(1, w.state.lists.ParameterFileList, 95));
}

void LinkDrive::listWithoutDriveFailsAfterItsTimeOut()
{
    LinkWorld w;
    w.link.ConnectDrive();
    // A silent drive answers nothing, so each of the four reads runs to its own time-out.
    w.fault(SimLine::FaultKind::Silent, 1);
    const qint64 start = w.now();
    QVERIFY(!w.link.ReadParameterList(1, {20, 21, 22, 23}, 3));
    const qint64 elapsed = w.now() - start;
    // 0.25 s × 4 for the list, then one identification attempt (one read of 73).
    QVERIFY2(elapsed >= 1000000 && elapsed < 1300000, qPrintable(QString::number(elapsed)));
    // Two reads of 73: one from the first ConnectDrive and one from the identification attempt
    // after the failed list.
    QCOMPARE(w.readFramesOf(73), 2);
    QVERIFY(!w.state.session.DriveOnline);
}

void LinkDrive::listOfflineSendsNothing()
{
    LinkWorld w;
    w.link.ConnectDrive();
    // Marking the drive offline by hand is enough for the list read to refuse without sending
    // anything. clearWritten drops the identification frames so the emptiness check covers only
    // this call.
    w.state.session.DriveOnline = false;
    w.transport.clearWritten();
    const qint64 start = w.now();
    QVERIFY(!w.link.ReadParameterList(1, {20, 21, 22, 23}, 3));
    QVERIFY(w.transport.written().isEmpty());
    // No virtual time passes, so the refusal does not wait for any time-out.
    QCOMPARE(w.now(), start);
}

void LinkDrive::listSkippedDuringDownload()
{
    LinkWorld w;
    w.link.ConnectDrive();
    w.state.flags.DownloadInProgress = true;
    w.transport.clearWritten();
    // During a download the list read reports success yet writes nothing.
    QVERIFY(w.link.ReadParameterList(1, {20, 21}, 1));
    QVERIFY(w.transport.written().isEmpty());
}

void LinkDrive::writeReachesDrive()
{
    LinkWorld w;
    w.link.ConnectDrive();
    w.link.WriteParameter(1, -1234, 20);
    QCOMPARE(w.drive().parameter(20), qint16(-1234));
    QCOMPARE(w.link.ReadParameter(1, 20), ReadResult::value(-1234));
    QVERIFY(w.state.session.DriveOnline);
    // A write shows the save reminder exactly once.
    QCOMPARE(w.person.texts(), QStringList{QStringLiteral("Save to fix changes!")});
}

void LinkDrive::exchangeRefusedWhileReminderIsUp_data()
{
    QTest::addColumn<Reentry>("operation");
    QTest::newRow("read") << Reentry::Read;
    QTest::newRow("list read") << Reentry::ListRead;
    QTest::newRow("identification") << Reentry::Identification;
    QTest::newRow("write") << Reentry::Write;
    QTest::newRow("torque check") << Reentry::TorqueCheck;
    QTest::newRow("store") << Reentry::Store;
    QTest::newRow("restart") << Reentry::Restart;
    QTest::newRow("command") << Reentry::Command;
}

// A save reminder is up between a write frame and its acknowledge: whatever starts on
// the link meanwhile is refused without touching the line, so the write keeps its
// acknowledge and nobody reconnects.
void LinkDrive::exchangeRefusedWhileReminderIsUp()
{
    QFETCH(Reentry, operation);
    // The reentrant person runs the chosen operation from inside the save reminder, which comes up
    // while the write is still waiting for its acknowledge.
    BasicSimWorld<ReentrantPerson> w;
    w.link.ConnectDrive();
    w.set(64, 0x8000); // torque off: the commands would run if they were let through
    w.set(21, 11);
    // The drive-type caption is kept so the callback can check that no reconnection rewrote it.
    const QString driveType = w.state.captions.DriveType;
    w.transport.clearWritten();

    bool ran = false;
    w.person.whileShown = [&] {
        ran = true;
        // Inside the callback the link is still busy with the write.
        QVERIFY(w.link.busy());
        // The bytes written and the refusal count are taken before the operation, so each branch
        // can be checked for sending nothing and for being counted as refused.
        const QByteArray before = w.transport.written();
        const int refused = w.link.refusedExchanges();
        switch (operation) {
        case Reentry::Read:
            QCOMPARE(w.link.ReadParameter(1, 21), ReadResult::error());
            break;
        case Reentry::ListRead:
            QVERIFY(!w.link.ReadParameterList(1, {21, 22}, 1));
            break;
        case Reentry::Identification:
            w.link.ConnectDrive();
            break;
        case Reentry::Write:
            w.link.WriteParameter(1, 99, 21);
            break;
        case Reentry::TorqueCheck:
            QVERIFY(w.link.IsTorqueEnabled());
            break;
        case Reentry::Store:
            w.link.StoreParametersInDrive();
            break;
        case Reentry::Restart:
            w.link.RestartDrive();
            break;
        case Reentry::Command:
            w.link.SendCommand(1, QByteArrayLiteral("ST"));
            break;
        }
        QCOMPARE(w.transport.written(), before);
        QVERIFY(w.link.refusedExchanges() > refused);
        QVERIFY(w.state.session.DriveOnline);
        QCOMPARE(w.state.captions.DriveType, driveType);
    };
    // This write brings up the reminder, and with it the callback.
    w.link.WriteParameter(1, 1234, 20);
    QVERIFY(ran);
    QVERIFY(!w.link.busy());

    QCOMPARE(w.drive().parameter(20), qint16(1234));
    QCOMPARE(w.drive().parameter(21), qint16(11));
    // No read of 73 means no identification was started, so the write's acknowledge was not taken
    // for lost.
    QCOMPARE(w.readsOf(73), 0); // the acknowledge was not lost: no identification
    QCOMPARE(w.stores(), 0);
    QVERIFY(w.state.session.DriveOnline);
    QCOMPARE(w.person.texts(), QStringList{QStringLiteral("Save to fix changes!")});
    // Afterwards the link serves again.
    QCOMPARE(w.link.ReadParameter(1, 21), ReadResult::value(11));
}

enum class Intruder { Read, ListRead, Identification, Write, TorqueCheck, Store, Restart, Command, ClearInput, Receive, ClosePort };
Q_DECLARE_METATYPE(Intruder)

void LinkDrive::reservedLineServesOnlyItsOwner_data()
{
    QTest::addColumn<Intruder>("operation");
    QTest::newRow("read") << Intruder::Read;
    QTest::newRow("list read") << Intruder::ListRead;
    QTest::newRow("identification") << Intruder::Identification;
    QTest::newRow("write") << Intruder::Write;
    QTest::newRow("torque check") << Intruder::TorqueCheck;
    QTest::newRow("store") << Intruder::Store;
    QTest::newRow("restart") << Intruder::Restart;
    QTest::newRow("command") << Intruder::Command;
    QTest::newRow("clear input") << Intruder::ClearInput;
    QTest::newRow("receive") << Intruder::Receive;
    QTest::newRow("close the port") << Intruder::ClosePort;
}

// While the line is reserved (a program download), only the owner's own work reaches
// it: anything else, and the owner's work inside events it lets run, is refused
// without sending, clearing or taking a byte, and without closing the port.
void LinkDrive::reservedLineServesOnlyItsOwner()
{
    QFETCH(Intruder, operation);
    LinkWorld w;
    w.link.ConnectDrive();
    // Torque is switched off so the store, restart and command would run if the reservation let
    // them through.
    w.set(64, 0x8000); // torque off: the commands would run if they were let through
    w.set(21, 11);
    const auto intrude = [&] {
        switch (operation) {
        case Intruder::Read:
            QCOMPARE(w.link.ReadParameter(1, 21), ReadResult::error());
            break;
        case Intruder::ListRead:
            QVERIFY(!w.link.ReadParameterList(1, {21, 22}, 1));
            break;
        case Intruder::Identification:
            w.link.ConnectDrive();
            break;
        case Intruder::Write:
            w.link.WriteParameter(1, 99, 21);
            break;
        case Intruder::TorqueCheck:
            QVERIFY(w.link.IsTorqueEnabled());
            break;
        case Intruder::Store:
            w.link.StoreParametersInDrive();
            break;
        case Intruder::Restart:
            w.link.RestartDrive();
            break;
        case Intruder::Command:
            w.link.SendCommand(1, QByteArrayLiteral("ST"));
            break;
        case Intruder::ClearInput:
            w.link.ClearInput();
            break;
        case Intruder::Receive:
            QCOMPARE(w.link.ReceiveReply(10, 0.25), QByteArray());
            break;
        case Intruder::ClosePort:
            w.link.ClosePort();
            break;
        }
    };
    // The exact frame the drive sends back for a read of 21 while it holds 11.
    const QByteArray reply21 = BuildFrame(QByteArrayLiteral("1R") + ParameterCharacter(21) + HexField(11));
    {
        // The reservation lasts until the end of this block; leaving the block releases the line.
        const DriveLink::Reservation reservation(w.link);
        QVERIFY(w.link.reserved());
        // The first pass intrudes from outside the owner. The second intrudes as the owner inside
        // an events-run scope, which must be refused just the same.
        for (const bool insideOwnerEvents : {false, true}) {
            // The owner's request is out; its reply must stay for the owner.
            {
                // Only the owner may clear the input and send, so both happen inside an owner
                // scope.
                const DriveLink::OwnerScope owner(w.link);
                w.link.ClearInput();
                w.link.SendReadRequest(1, 21);
            }
            // Advancing 0.1 s leaves time for the reply to reach the input before the intrusion
            // runs.
            w.clock().advanceBy(100'000);
            const QByteArray before = w.transport.written();
            const int refused = w.link.refusedExchanges();
            if (insideOwnerEvents) {
                const DriveLink::OwnerScope owner(w.link);
                const DriveLink::EventsRunScope events(w.link);
                intrude();
            } else {
                intrude();
            }
            QCOMPARE(w.transport.written(), before);
            QVERIFY(w.link.refusedExchanges() > refused);
            QVERIFY(w.state.session.PortUsable);
            QVERIFY(w.state.session.DriveOnline);
            const DriveLink::OwnerScope owner(w.link);
            // The owner still receives the whole reply to 21, so the refused operation neither
            // cleared nor consumed any of its bytes.
            QCOMPARE(w.link.ReceiveReply(10, 0.25), reply21);
        }
    }
    // Released, the line serves everyone again.
    QVERIFY(!w.link.reserved());
    // Once released, an ordinary read of 21 works and returns the drive's value.
    QCOMPARE(w.link.ReadParameter(1, 21), ReadResult::value(11));
}

void LinkDrive::storeAndRestart()
{
    LinkWorld w;
    w.link.ConnectDrive();
    w.link.WriteParameter(1, 77, 20);
    w.link.StoreParametersInDrive();
    // The store sends the "1ST" frame, marks the parameters stored, clears the unsaved-changes
    // flag and resets the last written parameter to -1.
    QVERIFY(w.transport.written().contains(BuildFrame("1ST")));
    QVERIFY(w.state.flags.ParametersStored);
    QVERIFY(!w.state.flags.UnsavedChanges);
    QCOMPARE(w.state.flags.LastWrittenParameter, -1);
    QCOMPARE(w.drive().storedParameter(20), qint16(77));

    w.link.WriteParameter(1, 99, 20); // not stored: lost by the restart
    // The restart sends "1CH". The drive comes back with its stored values, so the unstored 99 is
    // replaced by the stored 77.
    w.link.RestartDrive();
    QVERIFY(w.transport.written().contains(BuildFrame("1CH")));
    QVERIFY(w.state.flags.DriveRestarted);
    QVERIFY(w.state.session.DriveOnline); // back after its silence, within the 2 s wait
    QCOMPARE(w.link.ReadParameter(1, 20), ReadResult::value(77));
}

void LinkDrive::torqueCheck_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("statusReads");
    QTest::newRow("torque enabled") << 0x0000 << false << true << false << 1;
    // qint16(0x8000) is -32768, with only the top bit set; this row expects the store to go ahead.
    QTest::newRow("torque disabled") << int(qint16(0x8000)) << false << true << true << 1;
    // Holding Ctrl skips the status read of 64 and stores anyway.
    QTest::newRow("ctrl held") << 0x0000 << true << true << true << 0;
    // With the drive silent, the status read is tried once and gets no answer, the store frame is
    // still sent, and the drive stays offline.
    QTest::newRow("drive silent") << 0x0000 << false << false << true << 1;
}

void LinkDrive::torqueCheck()
{
    QFETCH(int, status);
    QFETCH(bool, ctrl);
    QFETCH(bool, online);
    QFETCH(bool, stored);
    QFETCH(int, statusReads);
    LinkWorld w;
    w.link.ConnectDrive();
    w.drive().setParameter(64, qint16(status));
    w.person.ctrlDown = ctrl;
    if (!online) {
        w.fault(SimLine::FaultKind::Silent, 1);
        // The drive is also marked offline by hand, so the check runs against a link that already
        // knows the drive is gone.
        w.state.session.DriveOnline = false;
    }
    // Identification frames are cleared first, so readFramesOf(64) counts only the reads made by
    // the store.
    w.transport.clearWritten();
    w.link.StoreParametersInDrive();
    QCOMPARE(w.readFramesOf(64), statusReads);
    QCOMPARE(w.transport.written().contains(BuildFrame("1ST")), stored);
    if (stored) {
        QVERIFY(w.person.messages.isEmpty());
        QCOMPARE(w.state.session.DriveOnline, online);
    } else {
        // A refused store shows one stop message and sends no store frame.
        QCOMPARE(w.person.messages.size(), 1);
        QCOMPARE(w.person.messages[0].text,
                 QStringLiteral("Torque enable detected !\nPlease, switch torque disable and try to start function again."));
        QCOMPARE(w.person.messages[0].title, QStringLiteral("Function ABORTED"));
        QCOMPARE(w.person.messages[0].icon, PersonService::Icon::Stop);
    }
}

void LinkDrive::restartDuringDownload()
{
    LinkWorld w;
    w.link.ConnectDrive();
    w.drive().setParameter(64, 0); // torque on: no check during a download
    // With a download in progress the restart skips the torque check, even though torque is on.
    w.state.flags.DownloadInProgress = true;
    QSignalSpy dots(&w.link, &DriveLink::restartWaitDot);
    w.transport.clearWritten();
    const qint64 start = w.now();
    w.link.RestartDrive();
    QCOMPARE(w.readFramesOf(64), 0);
    QVERIFY(w.transport.written().startsWith(BuildFrame("1CH")));
    // The restart wait emits four dots and lasts at least 2 s of virtual time.
    QCOMPARE(dots.count(), 4);
    QVERIFY(w.now() - start >= 2000000);
    QVERIFY(w.person.messages.isEmpty());
}

void LinkDrive::vanishedLineShowsOfflineAndComesBack()
{
    LinkWorld w;
    w.link.ConnectDrive();
    w.fault(SimLine::FaultKind::Vanish, 3000);
    QVERIFY(w.link.ReadParameter(1, 20).isError());
    // A vanished line makes the port unusable, and the following connection attempt stays offline.
    QVERIFY(!w.state.session.PortUsable);
    w.link.ConnectDrive();
    QVERIFY(!w.state.session.DriveOnline);
    // After 3 s of virtual time the line is back, so the port can be opened again and the drive
    // identifies as before.
    w.transport.virtualClock().advanceBy(3000000);
    QVERIFY(w.link.OpenSerialPort(1, w.state.session.PortSettings) > 0);
    w.link.ConnectDrive();
    QVERIFY(w.state.session.DriveOnline);
    QCOMPARE(w.state.captions.DriveType, QStringLiteral("Drive type PB10"));
}

Q_DECLARE_METATYPE(QSerialPort::Parity)
Q_DECLARE_METATYPE(QSerialPort::StopBits)

// The settings text: what it names, and that a port is never opened with a text that
// names nothing.
void LinkDrive::portSettings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("baud");
    QTest::addColumn<QSerialPort::Parity>("parity");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<QSerialPort::StopBits>("stopBits");

    const auto refused = [](const char *name, const QString &text) {
        // For refused rows the remaining columns are not read, because portSettings fetches them
        // only when valid is true.
        QTest::newRow(name) << text << false << 0 << QSerialPort::NoParity << 0 << QSerialPort::OneStop;
    };
    // Refused texts include missing or extra fields, an empty parity, a parity given as a word, a
    // baud rate that is not positive, nine data bits and three stop bits.
    refused("empty", QString());
    refused("letters", QStringLiteral("abc"));
    refused("empty parity", QStringLiteral("9600,,8,1"));
    refused("stop bits missing", QStringLiteral("9600,n,8"));
    refused("only the baud rate", QStringLiteral("9600"));
    refused("a field too many", QStringLiteral("9600,n,8,1,1"));
    refused("unknown parity", QStringLiteral("9600,x,8,1"));
    refused("parity word", QStringLiteral("9600,none,8,1"));
    refused("baud rate not a number", QStringLiteral("fast,n,8,1"));
    refused("baud rate zero", QStringLiteral("0,n,8,1"));
    refused("negative baud rate", QStringLiteral("-9600,n,8,1"));
    refused("nine data bits", QStringLiteral("9600,n,9,1"));
    refused("three stop bits", QStringLiteral("9600,n,8,3"));
    QTest::newRow("the drive's settings") << QStringLiteral("9600,n,8,1") << true << 9600 << QSerialPort::NoParity << 8
                                          << QSerialPort::OneStop;
    // Parity letters are accepted in either case, and stop bits may be 1, 1.5 or 2.
    QTest::newRow("even parity, 7 bits, 2 stop bits") << QStringLiteral("19200,E,7,2") << true << 19200
                                                      << QSerialPort::EvenParity << 7 << QSerialPort::TwoStop;
    QTest::newRow("one and a half stop bits") << QStringLiteral("9600,n,8,1.5") << true << 9600
                                              << QSerialPort::NoParity << 8 << QSerialPort::OneAndHalfStop;
    // Blanks around each field are ignored.
    QTest::newRow("odd parity, blanks around fields") << QStringLiteral(" 4800 , o , 5 , 1 ") << true << 4800
                                                      << QSerialPort::OddParity << 5 << QSerialPort::OneStop;
}

void LinkDrive::portSettings()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const std::optional<PortSettings> settings = ParsePortSettings(text);
    QCOMPARE(settings.has_value(), valid);
    if (valid) {
        QFETCH(int, baud);
        QFETCH(QSerialPort::Parity, parity);
        QFETCH(int, dataBits);
        QFETCH(QSerialPort::StopBits, stopBits);
        QCOMPARE(settings->baudRate, baud);
        QCOMPARE(settings->parity, parity);
        QCOMPARE(int(settings->dataBits), dataBits);
        QCOMPARE(settings->stopBits, stopBits);
    }

    // Opening the port with the text: refused texts give no usable port, even after
    // the port was usable with good settings.
    LinkWorld w;
    // The port is first opened with good settings, so the check below shows that a bad text takes
    // away a port that was usable.
    QVERIFY(w.link.OpenSerialPort(1, QStringLiteral("9600,n,8,1")) > 0);
    QVERIFY(w.state.session.PortUsable);
    const int opened = w.link.OpenSerialPort(1, text);
    // A refused text returns PortFailure and leaves the port unusable. A good text opens it and
    // keeps it usable.
    QCOMPARE(opened == DriveLink::PortFailure, !valid);
    QCOMPARE(w.state.session.PortUsable, valid);
    if (!valid) {
        // On an unusable port the connection attempt sends nothing, and the drive stays offline.
        w.link.ConnectDrive(); // nothing goes out on a port that is not usable
        QVERIFY(!w.state.session.DriveOnline);
    }
}

QTEST_GUILESS_MAIN(LinkDrive)
#include "tst_link_drive.moc"
