// vantorctl end to end: the built program on the simulator's pseudo-terminal,
// its results, messages and exit status; its files against the window program's.
#include "CtlProcess.h"
#include "ProgramImage.h"
#include "PtyWorld.h"
#include "core/Profile.h"
#include "download/ProgramDownload.h"
#include "files/ParameterTransfer.h"
#include "scope/EightChannelReading.h"
#include "scope/RecordFile.h"
#include "scope/ScopeProtocol.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace
{
// Exit statuses the tests expect from vantorctl, one per kind of outcome. The program-wide help
// test looks for "3  drive offline", which keeps DriveOffline's value tied to the program's own
// help text.
enum Exit { Success = 0, OperationFailed = 1, BadUsage = 2, DriveOffline = 3, BadFile = 4 };

using Result = CtlResult;

// Reads a whole file, or returns an empty array when the file cannot be opened, so a missing file
// and an empty file look the same to a comparison. The tests that compare files also check that
// one side holds some expected content.
QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A settings file that points at the simulator, as the window program keeps it;
// vantorctl finds its port there.
struct Ctl
{
    // The simulator behind a pseudo-terminal, started only by start(). Tests that check bad
    // command lines or help never start it.
    SimProcess sim;
    // Holds the settings file and every file a test writes, so each Ctl has its own folder and
    // nothing is shared between test rows.
    QTemporaryDir folder;
    // Path of the settings file vantorctl is pointed at. It exists on disk only after start() has
    // written the device entry.
    QString settings;

    // Only fixes the settings path inside the temporary folder. Writing is left to start(), so an
    // unstarted Ctl runs vantorctl against a settings file that is not there.
    explicit Ctl(const QStringList &simArguments = {}) : sim(simArguments)
    {
        settings = folder.filePath(QStringLiteral("Kestrix.wui"));
    }
    bool start()
    {
        // The && short-circuits: if the simulator fails to start, no settings file is written and
        // the test's QVERIFY fails at once.
        return sim.start() && Profile::WriteText(settings, QStringLiteral("SERIAL LINK"), QStringLiteral("DEVICE"), sim.devicePath());
    }
    QString path(const QString &name) const { return folder.filePath(name); }

    // Every run names this settings file, so the port comes from it unless the arguments carry
    // their own --port. The 60 s default is long enough for the slow transfers in the download
    // test.
    Result run(const QStringList &arguments, int timeoutMs = 60000) const { return RunCtl(settings, arguments, timeoutMs); }
};

// The window program's link on the same simulator, for comparisons.
using WindowProgram = PtyLink;
} // namespace

// End-to-end cases for vantorctl. Each case builds its own Ctl, so every case and every data row
// gets a fresh simulator, folder and settings file.
class CliCommands : public QObject
{
    Q_OBJECT
private slots:
    void identifyFromTheSettingsFilePort();
    void readAndWrite();
    void badCommandLines_data();
    void badCommandLines();
    void helpForEachCommand_data();
    void helpForEachCommand();
    void failures_data();
    void failures();
    void offlineDrive_data();
    void offlineDrive();
    void oneLostReplyIsRetried_data();
    void oneLostReplyIsRetried();
    void saveIsTheWindowProgramsFile();
    void recallPutsTheFileBack();
    void scopeSingleShotToCsv();
    void eightChannelRecordIsTheWindowProgramsFile();
    void downloadTransfersAndCompares();
    void overlappedReads_data();
    void overlappedReads();
    void progressLineOnlyOnATerminal();
};

// The simulator is given a nominal current of 8 and feedback type 2. The human report and the JSON
// report must both show these values.
void CliCommands::identifyFromTheSettingsFilePort()
{
    Ctl ctl({QStringLiteral("--nominal-current"), QStringLiteral("8"), QStringLiteral("--feedback"), QStringLiteral("2")});
    QVERIFY(ctl.start());
    const Result human = ctl.run({QStringLiteral("identify")});
    QCOMPARE(human.code, int(Success));
    // The text output uses fixed-width labels, so the spaces after "Firmware" and "Ratings" are
    // part of what is checked.
    QVERIFY2(human.out.contains(QStringLiteral("Firmware       Vector 2020 (version 2020)")), qPrintable(human.out));
    QVERIFY(human.out.contains(QStringLiteral("Ratings        20 A maximum, 8 A nominal, 400 V line")));
    QVERIFY(human.err.isEmpty());

    // --json comes before the command name, so it is a global option and not one of the command's
    // own.
    const Result json = ctl.run({QStringLiteral("--json"), QStringLiteral("identify")});
    QCOMPARE(json.code, int(Success));
    const QJsonObject o = json.json();
    // The JSON reports the port it used, which must be the device path that start() wrote into the
    // settings file.
    QCOMPARE(o.value(QStringLiteral("port")).toString(), ctl.sim.devicePath());
    QCOMPARE(o.value(QStringLiteral("firmwareVersion")).toInt(), 2020);
    QCOMPARE(o.value(QStringLiteral("nominalCurrent")).toInt(), 8);
    QCOMPARE(o.value(QStringLiteral("feedbackType")).toInt(), 2);
    // The numeric feedback type 2 is also reported by name. The test expects that name to be
    // "Hiperface".
    QCOMPARE(o.value(QStringLiteral("feedback")).toString(), QStringLiteral("Hiperface"));
    QCOMPARE(o.value(QStringLiteral("driveType")).toString(), QStringLiteral("PB08"));
}

void CliCommands::readAndWrite()
{
    Ctl ctl;
    QVERIFY(ctl.start());
    QVERIFY(ctl.sim.setParameter(1, 21, -4321));
    QVERIFY(ctl.sim.setParameter(1, 66, 41));

    // A single number and an inclusive range can be mixed: 21 plus 65..70 gives 1 + 6 = 7 entries,
    // in the order they were asked for.
    const Result read = ctl.run({QStringLiteral("--json"), QStringLiteral("read"), QStringLiteral("21"), QStringLiteral("65..70")});
    QCOMPARE(read.code, int(Success));
    const QJsonArray parameters = read.json().value(QStringLiteral("parameters")).toArray();
    QCOMPARE(parameters.size(), 7);
    const QList<int> numbers = {21, 65, 66, 67, 68, 69, 70};
    for (int k = 0; k < numbers.size(); ++k) {
        const QJsonObject p = parameters[k].toObject();
        QCOMPARE(p.value(QStringLiteral("number")).toInt(), numbers[k]);
        // Raw values are compared against the simulator itself, not against constants. This way
        // only the two moving quantities need to be skipped.
        if (numbers[k] != 67 && numbers[k] != 69) // current and position move on their own
            QCOMPARE(p.value(QStringLiteral("raw")).toInt(), ctl.sim.parameter(1, numbers[k]).value());
    }
    // Entry 2 is parameter 66, set to 41 above. Its text form carries the unit after the value.
    QCOMPARE(parameters[2].toObject().value(QStringLiteral("text")).toString(), QStringLiteral("41 °C"));

    // The reminder goes to standard error; the value read back to standard output.
    const Result write = ctl.run({QStringLiteral("write"), QStringLiteral("23=3000")});
    // The result of a write is checked on the simulator, not only through vantorctl's own output.
    QCOMPARE(write.code, int(Success));
    QCOMPARE(ctl.sim.parameter(1, 23), std::optional<int>(3000));
    // The "save" reminder is expected on standard error and is checked to be absent from standard
    // output. Scripts that read standard output then get only the value.
    QVERIFY2(write.err.contains(QStringLiteral("Parameter change...: Activ only after save!")), qPrintable(write.err));
    QVERIFY(write.out.contains(QStringLiteral("3000")));
    QVERIFY(!write.out.contains(QStringLiteral("Activ")));

    // Hexadecimal words above 0x7FFF are the negative words the drive holds.
    QCOMPARE(ctl.run({QStringLiteral("write"), QStringLiteral("21=0xFFFE"), QStringLiteral("--store")}).code, int(Success));
    // 0xFFFE is 65534, and as a signed 16-bit word that is 65534 - 65536 = -2. The run also shows
    // that --store is accepted after the assignment.
    QCOMPARE(ctl.sim.parameter(1, 21), std::optional<int>(-2));
    // One sign before "0x".
    QCOMPARE(ctl.run({QStringLiteral("write"), QStringLiteral("21=-0x60")}).code, int(Success));
    // -0x60 is -96. The sign applies to the hexadecimal value as a whole.
    QCOMPARE(ctl.sim.parameter(1, 21), std::optional<int>(-96));

    // A read-only parameter: refused with the reason and nothing sent, unless forced.
    const int alarms = ctl.sim.parameter(1, 65).value();
    // Flipping the lowest bit makes the attempted value differ from what the drive holds. Finding
    // the parameter unchanged afterwards then proves nothing was written.
    const Result refused = ctl.run({QStringLiteral("write"), QStringLiteral("65=%1").arg(alarms ^ 1)});
    QCOMPARE(refused.code, int(BadUsage));
    QVERIFY2(refused.err.contains(QStringLiteral("parameter 65 is read-only")), qPrintable(refused.err));
    QCOMPARE(ctl.sim.parameter(1, 65), std::optional<int>(alarms));
    // With --force the write goes through, and the value is confirmed on the simulator.
    const Result forced = ctl.run({QStringLiteral("write"), QStringLiteral("66=55"), QStringLiteral("--force")});
    QCOMPARE(forced.code, int(Success));
    QCOMPARE(ctl.sim.parameter(1, 66), std::optional<int>(55));
}

// Each row gives a command line and a fragment expected in vantorctl's standard error. None of the
// rows needs a drive.
void CliCommands::badCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // With no arguments at all, the usage text is the refusal.
    QTest::newRow("no command") << QStringList{} << QStringLiteral("Usage: vantorctl");
    QTest::newRow("unknown command") << QStringList{QStringLiteral("erase")} << QStringLiteral("unknown command \"erase\"");
    QTest::newRow("parameter out of range") << QStringList{QStringLiteral("read"), QStringLiteral("208")} << QStringLiteral("0 to 207");
    QTest::newRow("range backwards") << QStringList{QStringLiteral("read"), QStringLiteral("70..65")} << QStringLiteral("runs backwards");
    QTest::newRow("write without value") << QStringList{QStringLiteral("write"), QStringLiteral("23")} << QStringLiteral("PARAMETER=VALUE");
    // 70000 is above 65535, the largest unsigned 16-bit word. The accepted span covers both signed
    // and unsigned words.
    QTest::newRow("value beyond a word") << QStringList{QStringLiteral("write"), QStringLiteral("23=70000")} << QStringLiteral("-32768 to 65535");
    // The parameter editor shows these read-only: refused without --force.
    QTest::newRow("write the status register") << QStringList{QStringLiteral("write"), QStringLiteral("64=0")} << QStringLiteral("parameter 64 is read-only");
    // Same refusal as the status register row. This row checks for the hint that --force lifts it.
    QTest::newRow("write the alarm register") << QStringList{QStringLiteral("write"), QStringLiteral("65=1")} << QStringLiteral("--force writes it");
    QTest::newRow("write the last parameter") << QStringList{QStringLiteral("write"), QStringLiteral("207=1"), QStringLiteral("--store")} << QStringLiteral("parameter 207 is read-only");
    // Options are checked per command, so an option another command takes is still refused for
    // read.
    QTest::newRow("option of another command") << QStringList{QStringLiteral("read"), QStringLiteral("23"), QStringLiteral("--yes")} << QStringLiteral("unknown option --yes for read");
    QTest::newRow("scope without csv") << QStringList{QStringLiteral("scope"), QStringLiteral("--ch1"), QStringLiteral("68"), QStringLiteral("--ch2"), QStringLiteral("67"), QStringLiteral("--time"), QStringLiteral("5")} << QStringLiteral("--csv is required");
    // With only --ch1 and --ch2 given, channel 3 in the trigger is refused.
    QTest::newRow("bad trigger") << QStringList{QStringLiteral("scope"), QStringLiteral("--ch1=68"), QStringLiteral("--ch2=67"), QStringLiteral("--time=5"), QStringLiteral("--csv=x.csv"), QStringLiteral("--trigger=3,+,4,5")} << QStringLiteral("--trigger channel");
    // Dates are accepted only in the YYYY-MM-DD form, so a day-month-year date is a usage error.
    QTest::newRow("bad date") << QStringList{QStringLiteral("save"), QStringLiteral("A.VRX"), QStringLiteral("--date"), QStringLiteral("5.3.2024")} << QStringLiteral("YYYY-MM-DD");
    QTest::newRow("axis out of range") << QStringList{QStringLiteral("--axis"), QStringLiteral("16"), QStringLiteral("identify")} << QStringLiteral("1 to 15");
    QTest::newRow("scope8 without file") << QStringList{QStringLiteral("scope8")} << QStringLiteral("--spy FILE is required");
    // A timeout of exactly 0 is refused; it must be above 0.
    QTest::newRow("scope8 timeout") << QStringList{QStringLiteral("scope8"), QStringLiteral("--spy=A.SPY"), QStringLiteral("--timeout=0")} << QStringLiteral("above 0");
    // Numbers that are no finite number of divisions or seconds.
    const QStringList scope = {QStringLiteral("scope"), QStringLiteral("--ch1=68"), QStringLiteral("--ch2=67"), QStringLiteral("--time=5"), QStringLiteral("--csv=x.csv")};
    // The rows up to "scope8 timeout 1e300" reuse one otherwise valid scope command line. Each
    // adds a single value that parses as a double but is not finite or not usable: nan, inf, 1e300
    // or a negative number.
    QTest::newRow("trigger level nan") << scope + QStringList{QStringLiteral("--trigger=1,+,nan,5")} << QStringLiteral("--trigger level");
    QTest::newRow("trigger position inf") << scope + QStringList{QStringLiteral("--trigger=1,+,4,inf")} << QStringLiteral("--trigger position");
    QTest::newRow("scope timeout nan") << scope + QStringList{QStringLiteral("--timeout=nan")} << QStringLiteral("--timeout");
    QTest::newRow("scope timeout 1e300") << scope + QStringList{QStringLiteral("--timeout=1e300")} << QStringLiteral("--timeout");
    QTest::newRow("scope timeout negative") << scope + QStringList{QStringLiteral("--timeout=-1")} << QStringLiteral("--timeout");
    QTest::newRow("scope8 timeout nan") << QStringList{QStringLiteral("scope8"), QStringLiteral("--spy=A.SPY"), QStringLiteral("--timeout=nan")} << QStringLiteral("--timeout");
    QTest::newRow("scope8 timeout 1e300") << QStringList{QStringLiteral("scope8"), QStringLiteral("--spy=A.SPY"), QStringLiteral("--timeout=1e300")} << QStringLiteral("--timeout");
    // --compare-only without a file is still a usage error, not a comparison against nothing.
    QTest::newRow("download without file") << QStringList{QStringLiteral("download"), QStringLiteral("--compare-only")} << QStringLiteral("name one program file");
    // A hexadecimal value is one optional sign, "0x" and hexadecimal digits, nothing more.
    const auto write = [](const char *assignment) { return QStringList{QStringLiteral("write"), QString::fromLatin1(assignment)}; };
    // Each of these rows breaks the one-sign, one-"0x", digits-only shape in a different place.
    QTest::newRow("hexadecimal with a sign after 0x") << write("20=-0x-60") << QStringLiteral("expected a number");
    QTest::newRow("hexadecimal 0x twice") << write("20=0x0xF") << QStringLiteral("expected a number");
    QTest::newRow("hexadecimal with a blank") << write("20=0x 5") << QStringLiteral("expected a number");
    QTest::newRow("hexadecimal with a plus after 0x") << write("20=0x+5") << QStringLiteral("expected a number");
    QTest::newRow("two signs") << write("20=--5") << QStringLiteral("expected a number");
    QTest::newRow("0x alone") << write("20=0x") << QStringLiteral("expected a number");
    // A control character is never read past.
    QTest::newRow("escape in a number") << write("20=1\x1b" "5") << QStringLiteral("expected a number");
    // The literal is split after "\x01" and after "\x1b" in the row above. Without the split, the
    // following digit would be read as part of the hexadecimal escape and the control character
    // would change.
    QTest::newRow("escape in a parameter") << QStringList{QStringLiteral("read"), QStringLiteral("2\x01" "3")} << QStringLiteral("expected a number");
    // The port named on the command line is checked for control characters before any attempt to
    // open it. The network form is checked in the same way.
    QTest::newRow("escape in a serial port") << QStringList{QStringLiteral("--port"), QStringLiteral("/dev/ttyS0\x1b" "1"), QStringLiteral("identify")}
                                             << QStringLiteral("control character");
    QTest::newRow("escape in a network port") << QStringList{QStringLiteral("--port"), QStringLiteral("tcp://host:4\x01" "001"), QStringLiteral("identify")}
                                              << QStringLiteral("control character");
    // A --sweep list is checked item by item. An escape after the comma is refused even though the
    // first item is valid.
    QTest::newRow("escape in a sweep") << QStringList{QStringLiteral("step"), QStringLiteral("--loop"), QStringLiteral("speed"), QStringLiteral("--from"),
                                                      QStringLiteral("0"), QStringLiteral("--to"), QStringLiteral("80"), QStringLiteral("--sweep"),
                                                      QStringLiteral("20=80,\x1b" "100")}
                                       << QStringLiteral("control character");
}

// The Ctl is never started, so no settings file and no simulator exist. The expected refusal must
// therefore come from parsing alone, with nothing on standard output.
void CliCommands::badCommandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // No simulator: a bad command line is refused before any port is opened.
    const Ctl ctl;
    const Result r = ctl.run(arguments);
    QCOMPARE(r.code, int(BadUsage));
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
}

// An empty command selects the program-wide --help; every other row asks one command for its own
// usage line.
void CliCommands::helpForEachCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("usage");
    // The program-wide help is expected to list the exit statuses, including 3 for an offline
    // drive.
    QTest::newRow("program") << QString() << QStringLiteral("3  drive offline");
    for (const char *c : {"identify", "read", "write", "store", "restart", "save", "recall", "scope", "scope8", "download"})
        QTest::newRow(c) << QString::fromLatin1(c) << QStringLiteral("vantorctl [OPTIONS] %1").arg(QString::fromLatin1(c));
}

void CliCommands::helpForEachCommand()
{
    QFETCH(QString, command);
    QFETCH(QString, usage);
    const Ctl ctl;
    // The command comes before --help, so the help asked for is the command's own.
    const Result r = ctl.run(command.isEmpty() ? QStringList{QStringLiteral("--help")} : QStringList{command, QStringLiteral("--help")});
    QCOMPARE(r.code, int(Success));
    QVERIFY2(r.out.contains(usage), qPrintable(r.out));
}

// simCommand, when not empty, is sent to the simulator before vantorctl runs. The code and message
// columns give the expected exit status and a fragment of standard error.
void CliCommands::failures_data()
{
    QTest::addColumn<QString>("simCommand");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // "enable 1 on" enables the torque on axis 1, which makes store and restart refuse.
    QTest::newRow("store with the torque enabled") << QStringLiteral("enable 1 on") << QStringList{QStringLiteral("store")}
                                                   << int(OperationFailed) << QStringLiteral("Function ABORTED: Torque enable detected !");
    QTest::newRow("restart with the torque enabled") << QStringLiteral("enable 1 on") << QStringList{QStringLiteral("restart")}
                                                     << int(OperationFailed) << QStringLiteral("Torque enable detected !");
    // Control rows: an empty expected message always matches, since any string contains the empty
    // string, so only the exit code is checked.
    QTest::newRow("store") << QString() << QStringList{QStringLiteral("store")} << int(Success) << QString();
    QTest::newRow("restart") << QString() << QStringList{QStringLiteral("restart")} << int(Success) << QString();
    // A trigger level of 7 that the idle simulator does not reach, plus a 1 s timeout, makes the
    // record time out. The row also names never.csv, which must not be created.
    QTest::newRow("no trigger comes") << QString()
                                      << QStringList{QStringLiteral("scope"), QStringLiteral("--ch1"), QStringLiteral("68"), QStringLiteral("--ch2"), QStringLiteral("67"),
                                                     QStringLiteral("--time"), QStringLiteral("1"), QStringLiteral("--trigger"), QStringLiteral("1,+,7,5"),
                                                     QStringLiteral("--timeout"), QStringLiteral("1"), QStringLiteral("--csv"), QStringLiteral("never.csv")}
                                      << int(OperationFailed) << QStringLiteral("no record within 1 s (no trigger?)");
    // The path is relative and resolved against the current folder, which the test sets to the
    // temporary folder. The subfolders do not exist there.
    QTest::newRow("save into a missing folder") << QString() << QStringList{QStringLiteral("save"), QStringLiteral("no/such/folder/A.VRX")}
                                                << int(BadFile) << QStringLiteral("Path not found");
#ifdef Q_OS_UNIX
    // A device without end is not read whole: refused as far larger than a parameter file.
    QTest::newRow("recall of an endless device") << QString() << QStringList{QStringLiteral("recall"), QStringLiteral("/dev/zero")}
                                                 << int(BadFile) << QStringLiteral("larger than 1024 KB");
#endif
}

// The same Ctl serves every row, with an optional simulator command sent first. The final check
// runs in every row, so never.csv must be absent even where it was never named.
void CliCommands::failures()
{
    QFETCH(QString, simCommand);
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, message);
    Ctl ctl;
    QVERIFY(ctl.start());
    if (!simCommand.isEmpty())
        QVERIFY(ctl.sim.command(simCommand).startsWith(QLatin1String("OK")));
    // Relative names such as never.csv and no/such/folder/A.VRX then land inside the temporary
    // folder, not in the test's working directory.
    QDir::setCurrent(ctl.folder.path());
    const Result r = ctl.run(arguments);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(!QFile::exists(ctl.path(QStringLiteral("never.csv"))));
}

// Six commands, each run against a silent drive and against a port that does not exist, give 12
// rows. Save and scope8 name OFF.VRX so the test can check that no file appears.
void CliCommands::offlineDrive_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("portMissing");
    const QList<QStringList> commands = {{QStringLiteral("identify")},
                                         {QStringLiteral("read"), QStringLiteral("23")},
                                         {QStringLiteral("write"), QStringLiteral("23=100")},
                                         {QStringLiteral("save"), QStringLiteral("OFF.VRX")},
                                         {QStringLiteral("store")},
                                         {QStringLiteral("scope8"), QStringLiteral("--spy"), QStringLiteral("OFF.VRX")}};
    for (const QStringList &c : commands) {
        // Row names join the command word and the kind of fault, for example "identify, silent
        // drive".
        QTest::newRow(qPrintable(c[0] + QStringLiteral(", silent drive"))) << c << false;
        QTest::newRow(qPrintable(c[0] + QStringLiteral(", no such port"))) << c << true;
    }
}

void CliCommands::offlineDrive()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, portMissing);
    Ctl ctl;
    QVERIFY(ctl.start());
    // The simulator is silenced in both kinds of row. In the missing-port rows it is bypassed
    // anyway by --port, which takes precedence over the settings file.
    QVERIFY(ctl.sim.command(QStringLiteral("silent on")).startsWith(QLatin1String("OK")));
    QDir::setCurrent(ctl.folder.path());
    // The missing port is a path inside the temporary folder, so it is sure not to exist.
    const QStringList port = portMissing ? QStringList{QStringLiteral("--port"), ctl.path(QStringLiteral("no-such-tty"))} : QStringList{};
    const Result r = ctl.run(port + arguments);
    QCOMPARE(r.code, int(DriveOffline));
    // A port that cannot be opened and a drive that does not answer both give DriveOffline, but
    // with different messages.
    QVERIFY2(r.err.contains(portMissing ? QStringLiteral("cannot be opened") : QStringLiteral("Drive not online !")), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    QVERIFY(!QFile::exists(ctl.path(QStringLiteral("OFF.VRX"))));
    // 3243 is the value parameter 23 holds before any write, as the retry test below also expects.
    // Finding it unchanged shows the write never reached the drive.
    QCOMPARE(ctl.sim.parameter(1, 23), std::optional<int>(3243)); // nothing written
}

// fault is a simulator command that spoils exactly one reply; retries is an extra option list
// placed before the command.
void CliCommands::oneLostReplyIsRetried_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("retries");
    QTest::addColumn<int>("code");
    QTest::newRow("dropped, default retries") << "drop 1" << QStringList{} << int(Success);
    QTest::newRow("damaged, default retries") << "corrupt 1" << QStringList{} << int(Success);
    // With retries set to 0, one lost reply is enough for vantorctl to report the drive offline.
    QTest::newRow("dropped, no retries") << "drop 1" << QStringList{QStringLiteral("--retries"), QStringLiteral("0")}
                                         << int(DriveOffline);
}

// A drive whose one reply was lost is found again, as the window program finds it
// on its next check; only a drive that stays silent is offline.
void CliCommands::oneLostReplyIsRetried()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, retries);
    QFETCH(int, code);
    Ctl ctl;
    QVERIFY(ctl.start());
    QVERIFY(ctl.sim.command(fault).startsWith(QLatin1String("OK")));
    // The retry options go before "write", as global options.
    const Result r = ctl.run(retries + QStringList{QStringLiteral("write"), QStringLiteral("23=3000")});
    QCOMPARE(r.code, code);
    // On success, 23 holds the written 3000. Otherwise it still holds its starting 3243, so the
    // failed write had no effect.
    QCOMPARE(ctl.sim.parameter(1, 23), std::optional<int>(code == Success ? 3000 : 3243));
    if (code == Success)
        QVERIFY2(r.out.contains(QStringLiteral("3000")), qPrintable(r.out));
    else
        QVERIFY2(r.err.contains(QStringLiteral("Drive not online !")), qPrintable(r.err));
}

void CliCommands::saveIsTheWindowProgramsFile()
{
    // Both programs save against the same Hiperface drive, so both files carry the encoder
    // entries.
    Ctl ctl({QStringLiteral("--feedback"), QStringLiteral("2")}); // Hiperface: the file also names the encoder
    QVERIFY(ctl.start());
    // Distinct values make it visible which side's parameters ended up in the files.
    QVERIFY(ctl.sim.setParameter(1, 21, -4321));
    QVERIFY(ctl.sim.setParameter(1, 60, 1234));
    const QString cliFile = ctl.path(QStringLiteral("CLI.VRX"));
    // The notes and the date are fixed, so the command-line file can match the window program's
    // file byte for byte.
    const Result r = ctl.run({QStringLiteral("save"), cliFile, QStringLiteral("--notes"), QStringLiteral("Line 3, station 7"),
                              QStringLiteral("--date"), QStringLiteral("2024-03-05")});
    QCOMPARE(r.code, int(Success));

    const QString windowFile = ctl.path(QStringLiteral("WINDOW.VRX"));
    {
        // The window program's save on the same drive (its port closes before the next run).
        WindowProgram window;
        // The window program's link is connected only inside this block. It is destroyed before
        // the next vantorctl run needs the port.
        QVERIFY(window.connect(ctl.sim.devicePath()));
        ParameterTransfer transfer(window.state, window.link, window.person);
        // The same date as --date above, so the date line cannot differ between the two files.
        transfer.setFileDate(QDate(2024, 3, 5));
        QCOMPARE(transfer.SaveParametersToFile(windowFile, QStringLiteral("Line 3, station 7")),
                 ParameterTransfer::SaveOutcome::Saved);
    }
    QByteArray expected = FileBytes(windowFile);
    // Line 1 names the file itself, in a field of fixed width.
    expected.replace("WINDOW.VRX", "CLI.VRX   ");
    const QByteArray written = FileBytes(cliFile);
    // FileBytes returns empty for a missing file, so this check keeps the comparison from passing
    // on two empty arrays.
    QVERIFY(written.contains("Param.21=-4321"));
    QCOMPARE(written, expected);

    // Saved again without notes: the notes of the file overwritten stay.
    QCOMPARE(ctl.run({QStringLiteral("save"), cliFile, QStringLiteral("--date=2024-03-05")}).code, int(Success));
    // A second save with no --notes must give the same bytes, so the notes already in the file are
    // kept.
    QCOMPARE(FileBytes(cliFile), expected);
}

void CliCommands::recallPutsTheFileBack()
{
    Ctl ctl;
    QVERIFY(ctl.start());
    const QString file = ctl.path(QStringLiteral("BACK.VRX"));
    QVERIFY(ctl.sim.setParameter(1, 21, 777));
    // A save at 777, a change to 5, then a recall: the value returning to 777 proves the recall
    // wrote the file back to the drive.
    QCOMPARE(ctl.run({QStringLiteral("save"), file}).code, int(Success));
    QVERIFY(ctl.sim.setParameter(1, 21, 5));
    QCOMPARE(ctl.run({QStringLiteral("recall"), file}).code, int(Success));
    QCOMPARE(ctl.sim.parameter(1, 21), std::optional<int>(777));

    // A file without Param.40: stopped at the question without --yes, gone through with it.
    QByteArray bytes = FileBytes(file);
    // Removes the whole "Param.40=" line up to and including its '\n'. For example, a line
    // starting at offset 500 whose newline is at 514 removes 15 bytes.
    const qsizetype at = bytes.indexOf("Param.40=");
    bytes.remove(at, bytes.indexOf('\n', at) + 1 - at);
    const QString gap = ctl.path(QStringLiteral("GAP.VRX"));
    {
        QFile out(gap);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    // The parameter is reset to 5 before each recall, so a value of 777 afterwards can only come
    // from that recall.
    QVERIFY(ctl.sim.setParameter(1, 21, 5));
    // Without --yes, the question is answered No on standard error and the run fails without
    // finishing the recall.
    const Result stopped = ctl.run({QStringLiteral("recall"), gap});
    QCOMPARE(stopped.code, int(OperationFailed));
    QVERIFY2(stopped.err.contains(QStringLiteral("Warning: File GAP.VRX not includes parameter 40 value / Continue ? -> No")), qPrintable(stopped.err));
    const Result yes = ctl.run({QStringLiteral("recall"), gap, QStringLiteral("--yes")});
    QCOMPARE(yes.code, int(Success));
    // With --yes, the answer is shown as Yes along with the option that gave it.
    QVERIFY(yes.err.contains(QStringLiteral("-> Yes (--yes)")));
    QCOMPARE(ctl.sim.parameter(1, 21), std::optional<int>(777));

    // Bad files never reach the drive.
    const QString notParameters = ctl.path(QStringLiteral("NOTES.VRX"));
    {
        QFile out(notParameters);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("[GENERAL]\r\nSOMETHING=1\r\n");
    }
    QVERIFY(ctl.sim.setParameter(1, 21, 5));
    // Three bad sources: a file without parameters, a file that does not exist, and a folder. Each
    // must give BadFile.
    for (const QString &bad : {notParameters, ctl.path(QStringLiteral("MISSING.VRX")), ctl.folder.path()}) {
        const Result r = ctl.run({QStringLiteral("recall"), bad, QStringLiteral("--yes")});
        QCOMPARE(r.code, int(BadFile));
        QVERIFY(!r.err.isEmpty());
    }
    // After all three refusals the parameter still holds 5, so none of them wrote anything.
    QCOMPARE(ctl.sim.parameter(1, 21), std::optional<int>(5));
}

void CliCommands::scopeSingleShotToCsv()
{
    Ctl ctl;
    QVERIFY(ctl.start());
    // The motor runs at a steady speed on the digital command.
    QVERIFY(ctl.sim.command(QStringLiteral("set 1 27 0")).startsWith(QLatin1String("OK")));
    // Parameter 50 is written through vantorctl itself, and the half-second wait that follows lets
    // the speed settle before the shot.
    QCOMPARE(ctl.run({QStringLiteral("write"), QStringLiteral("50=2000")}).code, int(Success));
    QTest::qWait(500);
    const QString csv = ctl.path(QStringLiteral("shot.csv"));
    // A 2 s time base with --shift1 6 on channel 1. The JSON then reports the sample spacing and
    // each channel's step.
    const Result shot = ctl.run({QStringLiteral("--json"), QStringLiteral("scope"), QStringLiteral("--ch1"), QStringLiteral("68"),
                                 QStringLiteral("--ch2"), QStringLiteral("67"), QStringLiteral("--time"), QStringLiteral("2"),
                                 QStringLiteral("--shift1"), QStringLiteral("6"), QStringLiteral("--csv"), csv});
    QCOMPARE(shot.code, int(Success));
    const QJsonObject o = shot.json();
    // 0.25 ms per sample: 80 samples span 0 to 19.75 ms.
    QCOMPARE(o.value(QStringLiteral("msPerSample")).toDouble(), 0.25);
    // The step of channel 1 is its resolution. It is the tolerance when the recorded speed is
    // compared with a separate read of parameter 68.
    const double step = o.value(QStringLiteral("channels")).toArray()[0].toObject().value(QStringLiteral("step")).toDouble();
    QVERIFY(step > 0);
    const Result speed = ctl.run({QStringLiteral("--json"), QStringLiteral("read"), QStringLiteral("68")});
    // The first word of parameter 68's text form is taken as the speed in rpm. It must be above
    // 100, which shows the motor is turning.
    const double rpm = speed.json().value(QStringLiteral("parameters")).toArray()[0].toObject().value(QStringLiteral("text")).toString().section(u' ', 0, 0).toDouble();
    QVERIFY(rpm > 100);

    const QByteArray bytes = FileBytes(csv);
    const QList<QByteArray> lines = bytes.split('\n');
    QCOMPARE(lines.size(), 82); // header, 80 samples, the empty rest after the last line end
    // The headings of the two-channel scope's export.
    QCOMPARE(lines[0], QByteArray("Time (ms),Channel 1 - 68:Instant speed (RPM),Channel 2 - 67:Instant current (Apeak)\r"));
    const QList<QByteArray> last = lines[80].trimmed().split(',');
    QCOMPARE(last[0].toDouble(), 79 * 0.25);
    // A steady speed means the last sample lies within one step of the speed read afterwards.
    QVERIFY2(qAbs(last[1].toDouble() - rpm) <= step, qPrintable(QStringLiteral("%1 vs %2").arg(QString::fromLatin1(lines[80])).arg(rpm)));

    // Another program reads it: Python's csv module, when there is one.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // Without python3 the cross-check is skipped and the test still passes.
    if (python.isEmpty())
        return;
    QProcess p;
    // The script checks 81 rows of 3 columns, the unit suffixes in the headings and an even 0.25
    // ms spacing, then prints the mean speed of the 80 samples.
    p.start(python, {QStringLiteral("-c"),
                     QStringLiteral("import csv,sys\n"
                                    "rows=list(csv.reader(open(sys.argv[1],newline='')))\n"
                                    "assert len(rows)==81 and len(rows[0])==3, rows[0]\n"
                                    "assert rows[0][1].endswith('(RPM)') and rows[0][2].endswith('(Apeak)')\n"
                                    "t=[float(r[0]) for r in rows[1:]]\n"
                                    "assert all(abs(b-a-0.25)<1e-9 for a,b in zip(t,t[1:]))\n"
                                    "print(sum(float(r[1]) for r in rows[1:])/80)\n"),
                     csv});
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), 0);
    // The mean from the independent parser must also lie within one step of the speed read.
    QVERIFY2(qAbs(p.readAllStandardOutput().trimmed().toDouble() - rpm) <= step, "mean speed of the CSV");
}

void CliCommands::eightChannelRecordIsTheWindowProgramsFile()
{
    Ctl ctl;
    QVERIFY(ctl.start());
    // A record of the eight fixed quantities while the motor turns.
    const QList<QPair<int, int>> setup = {{50, 4000}, {44, 0}, {45, 0}, {46, EightChannel::RecorderOptions}, {41, 2}};
    for (const auto &[parameter, value] : setup)
        QCOMPARE(ctl.run({QStringLiteral("write"), QStringLiteral("%1=%2").arg(parameter).arg(value)}).code, int(Success));
    const QString cliFile = ctl.path(QStringLiteral("CLI.SPY"));
    const Result r = ctl.run({QStringLiteral("--json"), QStringLiteral("scope8"), QStringLiteral("--spy"), cliFile});
    QCOMPARE(r.code, int(Success));

    // The words are the drive's ring in time order.
    const QJsonObject o = r.json();
    QCOMPARE(o.value(QStringLiteral("options")).toInt(), EightChannel::RecorderOptions);
    // The reported position picks the parameter that holds the first word. RingOrder then gives
    // the 80 parameter numbers in time order; .value() presumes the position gives one.
    const auto ring = RingOrder(EightChannel::FirstWordParameter(o.value(QStringLiteral("position")).toInt())).value();
    const QJsonArray words = o.value(QStringLiteral("words")).toArray();
    QCOMPARE(words.size(), 80);
    bool moving = false;
    for (int i = 0; i < 80; ++i) {
        // The simulator's value is narrowed to a signed 16-bit word, so it compares with the
        // signed word the JSON carries.
        QCOMPARE(words[i].toInt(), qint16(ctl.sim.parameter(1, ring[size_t(i)]).value()));
        moving = moving || words[i].toInt() != 0;
    }
    // At least one nonzero word is required, so an all-zero record cannot pass.
    QVERIFY(moving);

    // The eight-channel scope's store of the same record (its port closes before the next run).
    const QString windowFile = ctl.path(QStringLiteral("WINDOW.SPY"));
    {
        WindowProgram window;
        QVERIFY(window.connect(ctl.sim.devicePath()));
        EightChannelReading reading(window.state, window.link);
        // The window program's eight-channel read of the same drive. It is stored with the same
        // record file writer for comparison.
        QCOMPARE(reading.ButtonRead_Click(), EightChannelReading::Outcome::Read);
        QVERIFY(RecordFile::Store(windowFile, reading.record()));
    }
    // The files name the moment of their reading, which the two readings need not share
    // to the second (nor, at midnight, to the day).
    const auto undated = [](QByteArray bytes) {
        // Replaces the values after DATE= and TIME= with "*", up to the next CRLF. If either key
        // is missing the result is empty, so a file without them cannot match.
        for (const QByteArray &key : {QByteArray("\r\nDATE="), QByteArray("\r\nTIME=")}) {
            const qsizetype at = bytes.indexOf(key);
            if (at < 0)
                return QByteArray();
            const qsizetype from = at + key.size();
            bytes.replace(from, bytes.indexOf("\r\n", from) - from, "*");
        }
        return bytes;
    };
    const QByteArray cliBytes = undated(FileBytes(cliFile));
    // Both checks guard the comparison: the parameters must be present and the time must have been
    // masked.
    QVERIFY(cliBytes.contains("Param.179=") && cliBytes.contains("\r\nTIME=*\r\n"));
    QCOMPARE(cliBytes, undated(FileBytes(windowFile)));

    // A record that never finishes, and a file that cannot be written, fail apart.
    QCOMPARE(ctl.run({QStringLiteral("write"), QStringLiteral("41=30000")}).code, int(Success));
    // After 41 is set to 30000 the record does not finish within the 0.5 s timeout. The run fails
    // and leaves no LATE.SPY behind.
    const Result late = ctl.run({QStringLiteral("scope8"), QStringLiteral("--spy"), ctl.path(QStringLiteral("LATE.SPY")), QStringLiteral("--timeout"), QStringLiteral("0.5")});
    QCOMPARE(late.code, int(OperationFailed));
    QVERIFY2(late.err.contains(QStringLiteral("did not finish within 0.5 s")), qPrintable(late.err));
    QVERIFY(!QFile::exists(ctl.path(QStringLiteral("LATE.SPY"))));
    // A file in a missing folder is a file error, with nothing printed on standard output.
    const Result nowhere = ctl.run({QStringLiteral("scope8"), QStringLiteral("--spy"), ctl.path(QStringLiteral("no/such/A.SPY"))});
    QCOMPARE(nowhere.code, int(BadFile));
    QVERIFY(nowhere.out.isEmpty());

    // A record made with other recorder options is no eight-channel record: refused
    // with the reason, unless asked for all the same.
    for (const auto &[parameter, value] : QList<QPair<int, int>>{{41, 0}, {46, 0}, {41, 2}})
        QCOMPARE(ctl.run({QStringLiteral("write"), QStringLiteral("%1=%2").arg(parameter).arg(value)}).code, int(Success));
    // The three writes before this restore 41 to 2 but leave 46 at 0. A new record therefore has
    // other recorder options than the eight-channel ones.
    const QString otherFile = ctl.path(QStringLiteral("OTHER.SPY"));
    const Result other = ctl.run({QStringLiteral("scope8"), QStringLiteral("--spy"), otherFile});
    QCOMPARE(other.code, int(OperationFailed));
    // The refusal names parameter 46, its actual value and the expected one, and no file is
    // written.
    QVERIFY2(other.err.contains(QStringLiteral("(parameter 46) are 0, not 16484")), qPrintable(other.err));
    QVERIFY(!QFile::exists(otherFile));
    // --any accepts the record anyway. The stored file then carries the 46 value the drive
    // actually held.
    const Result any = ctl.run({QStringLiteral("scope8"), QStringLiteral("--spy"), otherFile, QStringLiteral("--any")});
    QCOMPARE(any.code, int(Success));
    QVERIFY(FileBytes(otherFile).contains("Param.46=0\r\n"));
}

void CliCommands::downloadTransfersAndCompares()
{
    using namespace ProgramImage;
    Ctl ctl;
    QVERIFY(ctl.start());
    // 0x2400 is 9216 bytes. Stamp puts 2020 into the image before it is written as a binary and
    // converted to a hex file.
    QByteArray image = Pattern(0x2400, 23);
    Stamp(image, 2020);
    const QString binary = ctl.path(QStringLiteral("prog.bin"));
    const QString hex = ctl.path(QStringLiteral("prog.hex"));
    QVERIFY(WriteFile(binary, image));
    // Objcopy returns an error text, which is empty when the conversion succeeded.
    const QString failure = Objcopy(binary, hex);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Reads the drive's program memory back from the simulator, 256 bytes per peek. The hex data
    // from the fourth field on is joined, then cut to the image size.
    const auto program = [&ctl](int size) {
        QByteArray bytes;
        for (int at = 0; at < size; at += 256)
            bytes += QByteArray::fromHex(ctl.sim.command(QStringLiteral("peek 1 %1 256").arg(at)).section(u' ', 3).toLatin1());
        return bytes.left(size);
    };

    // A damaged line is found before the drive is touched.
    QByteArray damaged = FileBytes(hex);
    // Flips one hexadecimal character ('0'↔'1') three places before the end of the first line that
    // ends past offset 200. The line then fails its checksum.
    damaged[damaged.indexOf('\n', 200) - 3] = damaged[damaged.indexOf('\n', 200) - 3] == '0' ? '1' : '0';
    QVERIFY(WriteFile(ctl.path(QStringLiteral("bad.hex")), damaged));
    QVERIFY(WriteFile(ctl.path(QStringLiteral("empty.hex")), QByteArray()));
    const QList<QPair<QString, QString>> badFiles = {{QStringLiteral("bad.hex"), QStringLiteral("checksum")},
                                                     {QStringLiteral("missing.hex"), QStringLiteral("File not found !")},
                                                     {QStringLiteral("empty.hex"), QStringLiteral("the file is empty")}};
    for (const auto &[name, reason] : badFiles) {
        const Result r = ctl.run({QStringLiteral("download"), ctl.path(name)});
        QCOMPARE(r.code, int(BadFile));
        QVERIFY2(r.err.contains(ctl.path(name)) && r.err.contains(reason), qPrintable(r.err));
        // After every bad file the simulator's loader is still off with 0 frames received. Each
        // file was refused before the drive was touched.
        QCOMPARE(ctl.sim.command(QStringLiteral("loader 1")), QStringLiteral("LOADER 1 off FRAMES 0"));
    }

    const Result transfer = ctl.run({QStringLiteral("--json"), QStringLiteral("download"), hex});
    QCOMPARE(transfer.code, int(Success));
    // The transfer reports 72 blocks. The compare below reports the same count.
    QCOMPARE(transfer.json().value(QStringLiteral("blocks")).toInt(), 72);
    // The version as a number and as the download window writes it (hexadecimal).
    const int loader = transfer.json().value(QStringLiteral("loaderVersion")).toInt();
    // The JSON gives the loader version as a number and as text. The text, prefixed, must equal
    // what the download window shows for that number.
    QVERIFY(loader > 0);
    QCOMPARE(QStringLiteral("Monitor version : ") + transfer.json().value(QStringLiteral("loaderVersionText")).toString(),
             ProgramDownload::MonitorVersionText(loader));
    QVERIFY(transfer.json().value(QStringLiteral("online")).toBool());
    // Read back from the drive, the program memory equals the image byte for byte.
    QVERIFY(program(image.size()) == image);
    // Left in its program again: it answers.
    QVERIFY(ctl.sim.command(QStringLiteral("loader 1")).startsWith(QLatin1String("LOADER 1 off")));
    // After the transfer the drive answers in its program again, so identify succeeds.
    QCOMPARE(ctl.run({QStringLiteral("identify")}).code, int(Success));

    const Result same = ctl.run({QStringLiteral("download"), hex, QStringLiteral("--compare-only")});
    QCOMPARE(same.code, int(Success));
    QVERIFY2(same.out.startsWith(QStringLiteral("Comparison successfully ended (72 blocks)")), qPrintable(same.out));
    // Spoils block 40 in the simulator, so the second compare must name that block.
    QCOMPARE(ctl.sim.command(QStringLiteral("corrupt-block 40")), QStringLiteral("OK corrupt-block 40"));
    const Result differs = ctl.run({QStringLiteral("download"), hex, QStringLiteral("--compare-only")});
    QCOMPARE(differs.code, int(OperationFailed));
    QVERIFY2(differs.err.contains(QStringLiteral("Compare aborted, error in comparison of bloc 40")), qPrintable(differs.err));

    // A refused acknowledge (of the last frame: awaited 5 s) stops the transfer; the
    // torque enabled refuses it.
    QCOMPARE(ctl.sim.command(QStringLiteral("noack 72")), QStringLiteral("OK noack 72"));
    // The simulator refuses the acknowledge of frame 72, the last one. vantorctl waits for it and
    // then stops with "no ACK".
    const Result noAck = ctl.run({QStringLiteral("download"), hex});
    QCOMPARE(noAck.code, int(OperationFailed));
    QVERIFY2(noAck.err.contains(QStringLiteral("Tansfer aborted, no ACK !")), qPrintable(noAck.err));
    QVERIFY(ctl.sim.command(QStringLiteral("enable 1 on")).startsWith(QLatin1String("OK")));
    const Result enabled = ctl.run({QStringLiteral("download"), hex});
    QCOMPARE(enabled.code, int(OperationFailed));
    QVERIFY2(enabled.err.contains(QStringLiteral("Torque enable detected !")), qPrintable(enabled.err));

    // A drive left in its loader (a transfer cut off before the restart) no longer
    // answers in its program; a new download catches it there and brings it back.
    QVERIFY(ctl.sim.command(QStringLiteral("enable 1 off")).startsWith(QLatin1String("OK")));
    {
        WindowProgram window;
        QVERIFY(window.connect(ctl.sim.devicePath()));
        // The window program's download flag is set before it enters the monitor, as during its
        // own download.
        window.state.flags.DownloadInProgress = true;
        ProgramDownload loader(window.link, window.person);
        // The window program leaves the drive in its loader and closes its link at the end of the
        // block, with no transfer made.
        QVERIFY(loader.EnterMonitor(false));
    }
    // The simulator confirms the loader is on. Identify then finds no program answering and
    // reports the drive offline.
    QVERIFY(ctl.sim.command(QStringLiteral("loader 1")).startsWith(QLatin1String("LOADER 1 on")));
    QCOMPARE(ctl.run({QStringLiteral("identify")}).code, int(DriveOffline));
    const Result caught = ctl.run({QStringLiteral("download"), hex});
    QCOMPARE(caught.code, int(Success));
    // download finds no program, says so on standard error, goes to the loader and finishes.
    // Identify succeeds afterwards.
    QVERIFY2(caught.err.contains(QStringLiteral("no program answers: trying the drive's loader")), qPrintable(caught.err));
    QCOMPARE(ctl.run({QStringLiteral("identify")}).code, int(Success));

    // A drive that answers neither in its program nor in its loader is offline, as is a
    // port that is not there.
    const Result noPort = ctl.run({QStringLiteral("--port"), ctl.path(QStringLiteral("no-such-tty")), QStringLiteral("download"), hex});
    // --port to a path that does not exist overrides the settings file and gives DriveOffline.
    QCOMPARE(noPort.code, int(DriveOffline));
    QVERIFY2(noPort.err.contains(QStringLiteral("cannot be opened")), qPrintable(noPort.err));
    // A silenced simulator answers neither in its program nor in its loader. The monitor request
    // fails and the drive counts as offline.
    QVERIFY(ctl.sim.command(QStringLiteral("silent on")).startsWith(QLatin1String("OK")));
    const Result silent = ctl.run({QStringLiteral("download"), hex});
    QCOMPARE(silent.code, int(DriveOffline));
    QVERIFY2(silent.err.contains(QStringLiteral("Monitor request failed !")), qPrintable(silent.err));
}

void CliCommands::overlappedReads_data()
{
    QTest::addColumn<bool>("halfDuplex");
    QTest::newRow("full-duplex line") << false;
    QTest::newRow("half-duplex line") << true;
}

void CliCommands::overlappedReads()
{
    QFETCH(bool, halfDuplex);
    // Both rows pace the simulator's line. The half-duplex row also makes it half duplex.
    Ctl ctl(halfDuplex ? QStringList{QStringLiteral("--paced"), QStringLiteral("--half-duplex")} : QStringList{QStringLiteral("--paced")});
    QVERIFY(ctl.start());
    // Parameters 1..39 get n*37-700, from -663 for 1 to 743 for 39, so the values are distinct and
    // both signs are covered.
    for (int n = 1; n < 40; ++n)
        QVERIFY(ctl.sim.setParameter(1, n, n * 37 - 700));
    const Result plain = ctl.run({QStringLiteral("--json"), QStringLiteral("read"), QStringLiteral("1..39")});
    const Result overlapped = ctl.run({QStringLiteral("--json"), QStringLiteral("--overlapped"), QStringLiteral("read"), QStringLiteral("1..39")});
    QCOMPARE(plain.code, int(Success));
    QCOMPARE(overlapped.code, int(Success));
    // The overlapped read must give exactly the same standard output as the plain read.
    QCOMPARE(overlapped.out, plain.out);
    const QJsonArray values = overlapped.json().value(QStringLiteral("parameters")).toArray();
    QCOMPARE(values.size(), 39);
    // The values are also checked against what was set, so two equally wrong outputs cannot pass.
    for (int n = 1; n < 40; ++n)
        QCOMPARE(values[n - 1].toObject().value(QStringLiteral("raw")).toInt(), n * 37 - 700);
    // A half-duplex line garbles the overlap: said once, then one request at a time.
    QCOMPARE(overlapped.err.contains(QStringLiteral("overlapped reads failed on this line")), halfDuplex);
}

void CliCommands::progressLineOnlyOnATerminal()
{
    Ctl ctl;
    QVERIFY(ctl.start());
    // Standard error a pipe: results only.
    const Result piped = ctl.run({QStringLiteral("read"), QStringLiteral("0..95")});
    // With standard error a pipe, reading 96 parameters writes nothing there.
    QCOMPARE(piped.code, int(Success));
    QVERIFY(piped.err.isEmpty());

    // Standard error a terminal: script(1) runs the program on a pseudo-terminal.
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    // Without script(1) the terminal half of the test is skipped.
    if (script.isEmpty())
        QSKIP("script(1) is not installed");
    // The program and the settings path are quoted for the shell that script(1) runs the command
    // with.
    const QString command = QStringLiteral("'%1' --settings '%2' read 0..95").arg(QStringLiteral(VANTOR_CTL_EXECUTABLE), ctl.settings);
    QProcess p;
    // -q silences script's own messages, -e passes the command's exit status on, -c gives the
    // command, and the typescript goes to /dev/null.
    p.start(script, {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), int(Success));
    const QString seen = QString::fromLocal8Bit(p.readAllStandardOutput());
    // On a terminal the progress line is rewritten with carriage returns, from 1/96 to 96/96 for
    // the 0..95 range.
    QVERIFY2(seen.contains(QStringLiteral("\rReading parameters 1/96")), qPrintable(seen.left(300)));
    QVERIFY(seen.contains(QStringLiteral("\rReading parameters 96/96")));
    // The last parameter's result line also reaches the terminal, after the progress line.
    QVERIFY(seen.contains(QStringLiteral(" 95  ")));
}

// The cases drive processes and files only, so no GUI application object is needed.
QTEST_GUILESS_MAIN(CliCommands)
#include "tst_cli_commands.moc"
