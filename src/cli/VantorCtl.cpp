#include "cli/VantorCtl.h"

#include "app/AppSettings.h"
#include "app/AppState.h"
#include "app/DriveIdentity.h"
#include "cli/ConsolePersonService.h"
#include "core/FileReplace.h"
#include "core/Profile.h"
#include "core/Rounding.h"
#include "download/ProgramDownload.h"
#include "download/ProgramFile.h"
#include "files/ParameterFile.h"
#include "files/ParameterTransfer.h"
#include "link/DriveLink.h"
#include "link/SerialTransport.h"
#include "params/ParameterEditorModel.h"
#include "params/ValueFormat.h"
#include "scope/EightChannelReading.h"
#include "scope/RecordFile.h"
#include "scope/ScopeAcquisition.h"
#include "scope/ScopeData.h"
#include "scope/ScopeDisplay.h"
#include "scope/ScopeExport.h"
#include "scope/ScopePrint.h"
#include "scope/ScopeProtocol.h"
#include "scope/ScopeSettings.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#ifdef Q_OS_WIN
#include <io.h>
#define VANTOR_ISATTY _isatty
#define VANTOR_FILENO _fileno
#else
#include <unistd.h>
#define VANTOR_ISATTY isatty
#define VANTOR_FILENO fileno
#endif

namespace VantorCtl
{
namespace
{
// Options that take a value, by command ("" = every command).
const QMap<QString, QSet<QString>> ValueOptions = {
    {QString(), {QStringLiteral("port"), QStringLiteral("axis"), QStringLiteral("settings"), QStringLiteral("retries")}},
    {QStringLiteral("save"), {QStringLiteral("notes"), QStringLiteral("date")}},
    {QStringLiteral("scope"),
     {QStringLiteral("ch1"), QStringLiteral("ch2"), QStringLiteral("time"), QStringLiteral("trigger"),
      QStringLiteral("csv"), QStringLiteral("timeout"), QStringLiteral("shift1"), QStringLiteral("shift2")}},
    {QStringLiteral("scope8"), {QStringLiteral("spy"), QStringLiteral("timeout")}},
};
// Switches, by command ("" = every command).
const QMap<QString, QSet<QString>> SwitchOptions = {
    {QString(), {QStringLiteral("json"), QStringLiteral("overlapped"), QStringLiteral("no-overlapped"), QStringLiteral("help")}},
    {QStringLiteral("write"), {QStringLiteral("store"), QStringLiteral("force")}},
    {QStringLiteral("recall"), {QStringLiteral("yes")}},
    {QStringLiteral("download"), {QStringLiteral("compare-only"), QStringLiteral("yes")}},
    {QStringLiteral("scope8"), {QStringLiteral("any")}},
};
const QStringList Commands = {QStringLiteral("identify"), QStringLiteral("read"),  QStringLiteral("write"),
                              QStringLiteral("store"),    QStringLiteral("restart"), QStringLiteral("save"),
                              QStringLiteral("recall"),   QStringLiteral("scope"),   QStringLiteral("scope8"),
                              QStringLiteral("download")};

struct CommandLine
{
    QString command;
    QStringList positional;
    QMap<QString, QString> values;
    QSet<QString> switches;
    bool has(const QString &name) const { return switches.contains(name) || values.contains(name); }
    QString value(const QString &name) const { return values.value(name); }
};

// A command-line mistake, said once and answered with BadUsage.
struct UsageError
{
    QString text;
};

bool Takes(const QMap<QString, QSet<QString>> &table, const QString &command, const QString &name)
{
    return table.value(QString()).contains(name) || table.value(command).contains(name);
}

// Value options have one name across all commands, so "--name VALUE" is read
// before the command is known.
bool TakesValueAnywhere(const QString &name)
{
    for (const QSet<QString> &names : ValueOptions)
        if (names.contains(name))
            return true;
    return false;
}

CommandLine Parse(const QStringList &arguments)
{
    CommandLine line;
    // The command is the first word that is neither an option nor an option's value.
    QStringList pending = arguments;
    QList<std::pair<QString, std::optional<QString>>> options;
    for (int i = 0; i < pending.size(); ++i) {
        const QString &arg = pending[i];
        if (arg == QLatin1String("-h")) {
            line.switches.insert(QStringLiteral("help"));
        } else if (arg.startsWith(QLatin1String("--")) && arg.size() > 2) {
            const qsizetype eq = arg.indexOf(u'=');
            const QString name = arg.mid(2, eq < 0 ? -1 : eq - 2);
            if (eq >= 0) {
                options.append({name, arg.mid(eq + 1)});
            } else if (TakesValueAnywhere(name)) {
                if (i + 1 >= pending.size())
                    throw UsageError{QStringLiteral("--%1 needs a value").arg(name)};
                options.append({name, pending[++i]});
            } else {
                options.append({name, std::nullopt});
            }
        } else if (line.command.isEmpty()) {
            line.command = arg;
        } else {
            line.positional.append(arg);
        }
    }
    if (!line.command.isEmpty() && !Commands.contains(line.command))
        throw UsageError{QStringLiteral("unknown command \"%1\" (see vantorctl --help)").arg(line.command)};
    for (const auto &[name, value] : options) {
        if (value) {
            if (!Takes(ValueOptions, line.command, name))
                throw UsageError{QStringLiteral("unknown option --%1%2").arg(name, line.command.isEmpty() ? QString() : QStringLiteral(" for ") + line.command)};
            line.values.insert(name, *value);
        } else {
            if (!Takes(SwitchOptions, line.command, name))
                throw UsageError{Takes(ValueOptions, line.command, name)
                                     ? QStringLiteral("--%1 needs a value").arg(name)
                                     : QStringLiteral("unknown option --%1%2").arg(name, line.command.isEmpty() ? QString() : QStringLiteral(" for ") + line.command)};
            line.switches.insert(name);
        }
    }
    return line;
}

int ParseInteger(const QString &text, int minimum, int maximum, const QString &what)
{
    bool ok = false;
    const QString t = text.trimmed();
    const int value = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? t.mid(2).toInt(&ok, 16)
                      : t.startsWith(QLatin1String("-0x"), Qt::CaseInsensitive) ? -t.mid(3).toInt(&ok, 16)
                                                                                  : t.toInt(&ok, 10);
    if (!ok || value < minimum || value > maximum)
        throw UsageError{QStringLiteral("%1: expected a number from %2 to %3, got \"%4\"").arg(what).arg(minimum).arg(maximum).arg(text)};
    return value;
}

// A finite number ("nan" and "inf" read as numbers too, and compare false with any bound).
double ParseReal(const QString &text, const QString &what)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        throw UsageError{QStringLiteral("%1: expected a number, got \"%2\"").arg(what, text)};
    return value;
}

// Seconds to wait: above 0 and at most a day (a wait the clock cannot count is no wait).
double ParseTimeout(const QString &text)
{
    constexpr double MaxSeconds = 24 * 3600;
    const double value = ParseReal(text, QStringLiteral("--timeout"));
    if (value <= 0 || value > MaxSeconds)
        throw UsageError{QStringLiteral("--timeout: expected a number of seconds above 0 and at most %1, got \"%2\"")
                             .arg(MaxSeconds)
                             .arg(text)};
    return value;
}

// "23", "65..70", "1,5,9" (and any mix) in order.
QVector<int> ParseParameterList(const QStringList &words)
{
    QVector<int> list;
    for (const QString &word : words) {
        for (const QString &part : word.split(u',', Qt::SkipEmptyParts)) {
            const qsizetype range = part.indexOf(QLatin1String(".."));
            if (range < 0) {
                list.append(ParseInteger(part, 0, 207, QStringLiteral("parameter")));
                continue;
            }
            const int from = ParseInteger(part.left(range), 0, 207, QStringLiteral("parameter"));
            const int to = ParseInteger(part.mid(range + 2), 0, 207, QStringLiteral("parameter"));
            if (to < from)
                throw UsageError{QStringLiteral("parameter range %1 runs backwards").arg(part)};
            for (int n = from; n <= to; ++n)
                list.append(n);
        }
    }
    if (list.isEmpty())
        throw UsageError{QStringLiteral("read: name the parameters, e.g. read 23 65..70")};
    if (list.size() > ParameterCount)
        throw UsageError{QStringLiteral("read: at most %1 parameters at once").arg(ParameterCount)};
    return list;
}

void Print(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

void PrintJson(const QJsonObject &object)
{
    Print(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
}

bool StandardErrorIsTerminal()
{
    return VANTOR_ISATTY(VANTOR_FILENO(stderr)) != 0;
}

// The program's world: state, serial port, link and what follows its identifications.
class Session
{
public:
    Session(const CommandLine &line, const QString &appFolder) : m_line(line)
    {
        InitApplication(m_state, appFolder);
        if (line.has(QStringLiteral("settings")))
            m_state.settingsFilePath = QFileInfo(line.value(QStringLiteral("settings"))).absoluteFilePath();
        m_person.setAssumeYes(line.has(QStringLiteral("yes")));
        m_json = line.has(QStringLiteral("json"));
    }

    AppState &state() { return m_state; }
    DriveLink &link() { return *m_link; }
    ConsolePersonService &person() { return m_person; }
    bool json() const { return m_json; }
    int axis() const { return m_state.session.AxisNumber; }

    // Settings file, then the command line's port and axis; opens the port and
    // identifies the drive. Returns Success, or DriveOffline with the reason said.
    // With an unanswered identification allowed, only a port that cannot be opened
    // counts as offline (a drive without a running program still has its loader).
    enum class Identification { Required, Optional };
    int connect(Identification identification = Identification::Required)
    {
        DriveSession &session = m_state.session;
        LoadSettings(m_state);
        if (m_line.has(QStringLiteral("port"))) {
            const QString port = m_line.value(QStringLiteral("port")).trimmed();
            if (port.isEmpty())
                throw UsageError{QStringLiteral("--port: name a port, COMn or a device")};
            const QRegularExpression comPattern(QStringLiteral("^COM([0-9]+)$"), QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch com = comPattern.match(port);
            if (com.hasMatch()) {
                session.PortNumber = ParseInteger(com.captured(1), 1, 255, QStringLiteral("--port"));
                session.PortDevice.clear();
                session.PortName = QStringLiteral("COM") + QString::number(session.PortNumber);
            } else {
                session.PortDevice = port;
                session.PortName = port;
            }
        }
        if (m_line.has(QStringLiteral("axis")))
            session.AxisNumber = ParseInteger(m_line.value(QStringLiteral("axis")), 1, 15, QStringLiteral("--axis"));
        if (m_line.has(QStringLiteral("retries")))
            m_retries = ParseInteger(m_line.value(QStringLiteral("retries")), 0, 10, QStringLiteral("--retries"));
        if (m_line.has(QStringLiteral("overlapped")) && m_line.has(QStringLiteral("no-overlapped")))
            throw UsageError{QStringLiteral("--overlapped and --no-overlapped exclude each other")};
        if (m_line.has(QStringLiteral("overlapped")))
            session.OverlappedReads = true;
        if (m_line.has(QStringLiteral("no-overlapped")))
            session.OverlappedReads = false;

        m_link = std::make_unique<DriveLink>(LinkStateOf(m_state), m_transport, m_person);
        m_follower = std::make_unique<IdentityFollower>(m_state, *m_link);
        QObject::connect(m_link.get(), &DriveLink::overlappedReadsSuspended, [this] {
            m_person.note(QStringLiteral("overlapped reads failed on this line (half-duplex?): reading one request at a time"));
        });
        if (StandardErrorIsTerminal()) {
            QObject::connect(m_link.get(), &DriveLink::listProgress, [](int done, int total) {
                std::fprintf(stderr, "\rReading parameters %d/%d", done, total);
                if (done == total)
                    std::fputc('\n', stderr);
                std::fflush(stderr);
            });
        }

        if (m_link->OpenSerialPort(session.PortNumber, session.PortSettings) < 0) {
            m_person.note(QStringLiteral("Serial port error: %1 cannot be opened").arg(session.PortName));
            return DriveOffline;
        }
        // One lost or damaged reply leaves a drive unidentified; as the window program
        // does on its next check, identify it again.
        m_link->ConnectDrive();
        for (int retry = 0; !session.DriveOnline && retry < m_retries; ++retry)
            m_link->ConnectDrive();
        if (!session.DriveOnline) {
            // What the windows would show offline: the catalogue of the drive last connected.
            LoadCatalogueForIdentity(m_state);
            if (identification == Identification::Optional)
                return Success;
            m_person.note(QStringLiteral("Drive not online ! (%1, axis %2)").arg(session.PortName).arg(session.AxisNumber));
            return DriveOffline;
        }
        return Success;
    }

    // An exchange that failed is tried again as the window program recovers: the drive
    // identified again when the failure left it offline, then the same exchange, at
    // most --retries more times. True once an attempt succeeded.
    template<typename Attempt>
    [[nodiscard]] bool retried(Attempt attempt)
    {
        for (int tries = 0;; ++tries) {
            if (m_state.session.DriveOnline && attempt())
                return true;
            if (tries >= m_retries)
                return false;
            if (!m_state.session.DriveOnline)
                m_link->ConnectDrive();
        }
    }

    // After an operation that failed: the drive gone counts as offline.
    int failure(const QString &text)
    {
        if (!text.isEmpty())
            m_person.note(text);
        if (!m_state.session.DriveOnline) {
            m_person.note(QStringLiteral("Drive not online !"));
            return DriveOffline;
        }
        return OperationFailed;
    }

private:
    const CommandLine &m_line;
    AppState m_state;
    SerialTransport m_transport;
    ConsolePersonService m_person;
    std::unique_ptr<DriveLink> m_link;
    std::unique_ptr<IdentityFollower> m_follower;
    bool m_json = false;
    int m_retries = 2;
};

QJsonObject ParameterJson(const AppState &state, int parameter, int raw)
{
    const ParameterCatalogue &catalogue = state.catalogue;
    QJsonObject p;
    p[QStringLiteral("number")] = parameter;
    p[QStringLiteral("name")] = catalogue.name(parameter).trimmed();
    p[QStringLiteral("raw")] = raw;
    p[QStringLiteral("hex")] = ToHex4(raw);
    p[QStringLiteral("text")] = FormatParameterValue(catalogue, raw, parameter).trimmed();
    p[QStringLiteral("unit")] = catalogue.unit(parameter).trimmed();
    return p;
}

QString ParameterLine(const AppState &state, int parameter, int raw)
{
    return QStringLiteral("%1  %2  %3  %4\n")
        .arg(parameter, 3)
        .arg(raw, 6)
        .arg(FormatParameterValue(state.catalogue, raw, parameter).trimmed(), -16)
        .arg(state.catalogue.name(parameter).trimmed());
}

// ---- Commands ---------------------------------------------------------------

int Identify(Session &s)
{
    if (const int status = s.connect())
        return status;
    const AppState &state = s.state();
    const DriveSession &d = state.session;
    const MainCaptions &c = state.captions;
    const QString motor = c.MotorType.section(u':', 1).trimmed();
    const QString feedback = c.FeedbackType.section(u':', 1).trimmed();
    if (s.json()) {
        QJsonObject o;
        o[QStringLiteral("port")] = d.PortName;
        o[QStringLiteral("axis")] = d.AxisNumber;
        o[QStringLiteral("driveType")] = LastWord(c.DriveType);
        o[QStringLiteral("firmware")] = c.Firmware;
        o[QStringLiteral("firmwareVersion")] = d.FirmwareVersion;
        o[QStringLiteral("serialNumber")] = d.SerialNumber;
        o[QStringLiteral("maxCurrent")] = d.MaxDriveCurrent;
        o[QStringLiteral("nominalCurrent")] = d.NominalDriveCurrent;
        o[QStringLiteral("lineVoltage")] = d.LineVoltage;
        o[QStringLiteral("abilities")] = d.FirmwareAbilities;
        o[QStringLiteral("motorType")] = d.MotorType;
        o[QStringLiteral("motor")] = motor;
        o[QStringLiteral("feedbackType")] = d.FeedbackType;
        o[QStringLiteral("feedback")] = feedback;
        PrintJson(o);
        return Success;
    }
    QString text;
    text += QStringLiteral("Port           %1, axis %2\n").arg(d.PortName).arg(d.AxisNumber);
    text += QStringLiteral("Drive type     %1\n").arg(LastWord(c.DriveType));
    text += QStringLiteral("Firmware       %1 (version %2)\n").arg(c.Firmware).arg(d.FirmwareVersion);
    text += QStringLiteral("Serial number  %1\n").arg(d.SerialNumber);
    text += QStringLiteral("Ratings        %1 A maximum, %2 A nominal, %3 V line\n")
                .arg(d.MaxDriveCurrent).arg(d.NominalDriveCurrent).arg(d.LineVoltage);
    text += QStringLiteral("Motor          %1\n").arg(motor);
    text += QStringLiteral("Feedback       %1\n").arg(feedback);
    text += QStringLiteral("Abilities      0x%1\n").arg(ToHex4(d.FirmwareAbilities));
    Print(text);
    return Success;
}

int Read(Session &s, const CommandLine &line)
{
    const QVector<int> list = ParseParameterList(line.positional);
    if (const int status = s.connect())
        return status;
    AppState &state = s.state();
    if (!s.retried([&] { return s.link().ReadParameterList(s.axis(), list, int(list.size()) - 1); }))
        return s.failure(QStringLiteral("Error during parameter reading"));
    if (s.json()) {
        QJsonArray parameters;
        for (int n : list)
            parameters.append(ParameterJson(state, n, state.lastRead[size_t(n)]));
        QJsonObject o;
        o[QStringLiteral("axis")] = s.axis();
        o[QStringLiteral("parameters")] = parameters;
        PrintJson(o);
    } else {
        QString text;
        for (int n : list)
            text += ParameterLine(state, n, state.lastRead[size_t(n)]);
        Print(text);
    }
    return Success;
}

int Write(Session &s, const CommandLine &line)
{
    if (line.positional.size() != 1 || !line.positional[0].contains(u'='))
        throw UsageError{QStringLiteral("write: give one PARAMETER=VALUE, e.g. write 23=3000")};
    const QString assignment = line.positional[0];
    const int parameter = ParseInteger(assignment.section(u'=', 0, 0), 0, 207, QStringLiteral("parameter"));
    // A word: signed, or as the drive shows it in hexadecimal (0x8000 and above wrap).
    const int value = qint16(quint16(ParseInteger(assignment.section(u'=', 1), -32768, 65535, QStringLiteral("value"))));
    // The parameter editor's rule: status and measured values are shown, not written.
    if (EditorRules::IsReadOnly(parameter) && !line.has(QStringLiteral("force")))
        throw UsageError{QStringLiteral("write: parameter %1 is read-only (parameters %2 and above hold the drive's status "
                                        "and measured values); --force writes it all the same")
                             .arg(parameter)
                             .arg(EditorRules::FirstReadOnly)};
    if (const int status = s.connect())
        return status;
    AppState &state = s.state();
    DriveLink &link = s.link();
    // The drive word is written and read as a pole-pair count, limited by the drive.
    const auto expected = [&] { return parameter == 0 ? qBound(1, value, state.session.MaxPolePairs) : value; };
    // Writing the same word again is harmless: a write whose request or acknowledge
    // was lost is tried again with its read-back.
    ReadResult back = ReadResult::error();
    const bool written = s.retried([&] {
        link.WriteParameter(s.axis(), value, parameter);
        back = link.ReadParameter(s.axis(), parameter);
        return state.session.DriveOnline && back.isValue() && back.toInt() == expected();
    });
    if (!written && (!state.session.DriveOnline || !back.isValue()))
        return s.failure(QStringLiteral("parameter %1 could not be read back after the write").arg(parameter));
    if (back.toInt() != expected())
        return s.failure(QStringLiteral("the drive holds %1 in parameter %2 after writing %3").arg(back.toInt()).arg(parameter).arg(value));
    if (line.has(QStringLiteral("store"))) {
        link.StoreParametersInDrive();
        if (!state.flags.ParametersStored)
            return s.failure(QStringLiteral("the parameters were not stored"));
    }
    if (s.json()) {
        QJsonObject o = ParameterJson(state, parameter, back.toInt());
        o[QStringLiteral("stored")] = line.has(QStringLiteral("store"));
        PrintJson(o);
    } else {
        Print(ParameterLine(state, parameter, back.toInt()));
    }
    return Success;
}

int StoreOrRestart(Session &s, bool restart)
{
    if (const int status = s.connect())
        return status;
    ProcessFlags &flags = s.state().flags;
    if (restart) {
        s.link().RestartDrive();
        if (!flags.DriveRestarted)
            return s.failure(QStringLiteral("the drive was not restarted"));
    } else {
        s.link().StoreParametersInDrive();
        if (!flags.ParametersStored)
            return s.failure(QStringLiteral("the parameters were not stored"));
    }
    // Both end with an identification: the drive must be back.
    if (!s.state().session.DriveOnline)
        return s.failure(QString());
    if (s.json())
        PrintJson({{restart ? QStringLiteral("restarted") : QStringLiteral("stored"), true}});
    else
        Print(restart ? QStringLiteral("Drive restarted\n") : QStringLiteral("Parameters stored in the drive\n"));
    return Success;
}

int Save(Session &s, const CommandLine &line)
{
    if (line.positional.size() != 1)
        throw UsageError{QStringLiteral("save: name one file, e.g. save DRIVE.VRX")};
    const QString path = QFileInfo(line.positional[0]).absoluteFilePath();
    QDate date;
    if (line.has(QStringLiteral("date"))) {
        date = QDate::fromString(line.value(QStringLiteral("date")), Qt::ISODate);
        if (!date.isValid())
            throw UsageError{QStringLiteral("--date: expected YYYY-MM-DD, got \"%1\"").arg(line.value(QStringLiteral("date")))};
    }
    if (const int status = s.connect())
        return status;
    ParameterTransfer transfer(s.state(), s.link(), s.person());
    transfer.setFileDate(date);
    // Without --notes the notes of the file overwritten stay, as the notes box proposes them.
    const QString notes = line.has(QStringLiteral("notes")) ? line.value(QStringLiteral("notes"))
                          : QFileInfo::exists(path) ? ParameterTransfer::ProposedNotes(path)
                                                    : QString();
    switch (transfer.SaveParametersToFile(path, notes)) {
    case ParameterTransfer::SaveOutcome::Saved:
        break;
    case ParameterTransfer::SaveOutcome::ReadFailed:
        return s.failure(QString());
    case ParameterTransfer::SaveOutcome::FileFailed:
        return BadFile;
    }
    if (s.json())
        PrintJson({{QStringLiteral("saved"), QDir::toNativeSeparators(path)}, {QStringLiteral("parameters"), ParameterFile::SavedCount}});
    else
        Print(QStringLiteral("Saved parameters 0..%1 in %2\n").arg(ParameterFile::SavedCount - 1).arg(QDir::toNativeSeparators(path)));
    return Success;
}

int Recall(Session &s, const CommandLine &line)
{
    if (line.positional.size() != 1)
        throw UsageError{QStringLiteral("recall: name one file, e.g. recall DRIVE.VRX")};
    const QString path = QFileInfo(line.positional[0]).absoluteFilePath();
    // The file is checked before anything reaches the drive.
    const Profile::FileBytes read = Profile::ReadFileBytes(path);
    if (!read.bytes) {
        s.person().note(QStringLiteral("cannot read %1: %2").arg(QDir::toNativeSeparators(path), read.error));
        return BadFile;
    }
    Profile::Document file;
    file.setBytes(*read.bytes);
    int present = 0;
    for (int i = 0; i < ParameterFile::RecalledCount; ++i)
        present += ParameterFile::RecalledWord(ParameterFile::ReadValue(file, i)) ? 1 : 0;
    if (present == 0) {
        s.person().note(QStringLiteral("%1 is no parameter file: it holds none of Param.0 .. Param.%2")
                            .arg(QDir::toNativeSeparators(path)).arg(ParameterFile::RecalledCount - 1));
        return BadFile;
    }
    if (const int status = s.connect())
        return status;
    ParameterTransfer transfer(s.state(), s.link(), s.person());
    if (!transfer.CanRecallParameters())
        return s.failure(QString());
    switch (transfer.RecallParametersFromFile(path)) {
    case ParameterTransfer::RecallOutcome::Recalled:
        break;
    case ParameterTransfer::RecallOutcome::Stopped:
        return s.failure(QStringLiteral("recall stopped: nothing stored (answer the questions with --yes)"));
    case ParameterTransfer::RecallOutcome::FileFailed:
        return BadFile;
    }
    if (!s.state().session.DriveOnline)
        return s.failure(QString());
    if (s.json())
        PrintJson({{QStringLiteral("recalled"), QDir::toNativeSeparators(path)}, {QStringLiteral("parameters"), present}});
    else
        Print(QStringLiteral("Recalled %1 parameters from %2 and stored them\n").arg(present).arg(QDir::toNativeSeparators(path)));
    return Success;
}

int Scope(Session &s, const CommandLine &line)
{
    using namespace ScopeRecorder;
    if (!line.positional.isEmpty())
        throw UsageError{QStringLiteral("scope: unexpected \"%1\"").arg(line.positional[0])};
    for (const char *required : {"ch1", "ch2", "time", "csv"})
        if (!line.has(QString::fromLatin1(required)))
            throw UsageError{QStringLiteral("scope: --%1 is required").arg(QString::fromLatin1(required))};
    const int ch1 = ParseInteger(line.value(QStringLiteral("ch1")), 0, MaxParameter, QStringLiteral("--ch1"));
    const int ch2 = ParseInteger(line.value(QStringLiteral("ch2")), 0, MaxParameter, QStringLiteral("--ch2"));
    // The drive takes whole milliseconds a division; the period word must stay a positive word.
    const int msPerDivision = ParseInteger(line.value(QStringLiteral("time")), 1, 30000, QStringLiteral("--time"));
    struct Trigger
    {
        int channel = 1;
        bool positive = true;
        double level = 0;
        double position = 5;
    };
    std::optional<Trigger> trigger;
    if (line.has(QStringLiteral("trigger"))) {
        const QStringList parts = line.value(QStringLiteral("trigger")).split(u',');
        if (parts.size() != 4 || (parts[1] != QLatin1String("+") && parts[1] != QLatin1String("-")))
            throw UsageError{QStringLiteral("--trigger: expected CHANNEL,+|-,LEVEL,POSITION, e.g. 1,+,4.0,5.0")};
        Trigger t;
        t.channel = ParseInteger(parts[0], 1, 2, QStringLiteral("--trigger channel"));
        t.positive = parts[1] == QLatin1String("+");
        t.level = ParseReal(parts[2], QStringLiteral("--trigger level (divisions)"));
        t.position = ParseReal(parts[3], QStringLiteral("--trigger position (divisions)"));
        if (t.level < -8 || t.level > 8 || t.position < 0 || t.position > 10)
            throw UsageError{QStringLiteral("--trigger: level -8..8 divisions, position 0..10 divisions")};
        trigger = t;
    }
    std::array<int, 2> shifts{};
    for (int c = 1; c <= 2; ++c) {
        const QString name = QStringLiteral("shift%1").arg(c);
        if (line.has(name))
            shifts[size_t(c - 1)] = ParseInteger(line.value(name), MinShift, MaxShift, QStringLiteral("--") + name);
    }
    const double recordSeconds = msPerDivision * 10 / 1000.0;
    const double timeoutSeconds = line.has(QStringLiteral("timeout")) ? ParseTimeout(line.value(QStringLiteral("timeout")))
                                                                      : 2 * recordSeconds + 10;
    const QString csvPath = QFileInfo(line.value(QStringLiteral("csv"))).absoluteFilePath();

    if (const int status = s.connect())
        return status;
    AppState &state = s.state();

    ScopeSettings settings(state);
    // As typed into the window's channel box and entered: a listed parameter takes its
    // list text ("68:Instant speed"), which heads its column.
    for (int c = 1; c <= 2; ++c) {
        settings.setChannelText(c, QString::number(c == 1 ? ch1 : ch2));
        settings.channelTextEnter(c);
    }
    settings.setScaleShift(1, shifts[0]);
    settings.setScaleShift(2, shifts[1]);
    settings.setTimeBaseText(QString::number(msPerDivision) + QStringLiteral(" ms/div"));
    if (trigger) {
        settings.setTriggerOn(true);
        settings.setTriggerChannel(trigger->channel);
        settings.setPositiveEdge(trigger->positive);
        settings.setTriggerLevelText(QString::number(trigger->level) + QStringLiteral(" div"));
        settings.setTriggerPositionText(QString::number(trigger->position) + QStringLiteral(" div"));
    } else {
        settings.setTriggerOn(false);
    }
    TraceStore traces;
    MeasurementInfo info;
    ScopeAcquisition acquisition(state, s.link(), settings, traces, info);
    bool collected = false;
    QString collectionFailure;
    QObject::connect(&acquisition, &ScopeAcquisition::tracesCollected, [&collected] { collected = true; });
    QObject::connect(&acquisition, &ScopeAcquisition::collectionFailed,
                     [&collectionFailure](const QString &reason) { collectionFailure = reason; });
    QElapsedTimer waited;
    bool timedOut = false;
    acquisition.setEventPump([&] {
        if (!timedOut && waited.isValid() && waited.elapsed() > qint64(timeoutSeconds * 1000)) {
            timedOut = true;
            acquisition.requestAbort();
        }
    });

    acquisition.ButtonSingleShoot_Click(false);
    waited.start();
    acquisition.StartMeasure_suite();
    if (!collected) {
        if (timedOut)
            s.link().WriteParameter(s.axis(), 0, PeriodParameter); // the recorder stops waiting too
        return s.failure(timedOut                        ? QStringLiteral("no record within %1 s%2").arg(timeoutSeconds).arg(trigger ? QStringLiteral(" (no trigger?)") : QString())
                         : !collectionFailure.isEmpty() ? collectionFailure
                                                        : QStringLiteral("the record could not be read"));
    }

    // The table the two-channel scope exports: time from the time base, then each
    // channel in its units.
    const ScopeExport::Table table = ScopeExport::TwoChannelTable(PictureFromSettings(settings, traces, info));
    FileReplacer out(csvPath);
    if (QFileInfo(csvPath).isDir() || !out.open() || !out.commit(ScopeExport::CsvText(table))) {
        s.person().note(QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(csvPath), out.errorString()));
        return BadFile;
    }
    const double msPerSample = double(msPerDivision) / SamplesPerDivision;
    if (s.json()) {
        QJsonArray channels;
        for (int c = 1; c <= 2; ++c) {
            const int parameter = c == 1 ? ch1 : ch2;
            channels.append(QJsonObject{{QStringLiteral("channel"), c},
                                        {QStringLiteral("parameter"), parameter},
                                        {QStringLiteral("name"), state.catalogue.name(parameter).trimmed()},
                                        {QStringLiteral("unit"), state.catalogue.unit(parameter).trimmed()},
                                        {QStringLiteral("heading"), table.columns[c].heading},
                                        {QStringLiteral("step"), SampleStepValue(settings.unitText(c))}});
        }
        PrintJson({{QStringLiteral("csv"), QDir::toNativeSeparators(csvPath)},
                   {QStringLiteral("samples"), SampleCount},
                   {QStringLiteral("msPerSample"), msPerSample},
                   {QStringLiteral("channels"), channels}});
    } else {
        Print(QStringLiteral("%1 samples of parameters %2 and %3 (%4 ms/div) in %5\n")
                  .arg(SampleCount).arg(ch1).arg(ch2).arg(msPerDivision).arg(QDir::toNativeSeparators(csvPath)));
    }
    return Success;
}

// Files named on the command line are written only where a file can be.
bool WritableFileTarget(Session &s, const QString &path)
{
    if (!QFileInfo(path).isDir() && QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return true;
    s.person().note(QStringLiteral("cannot write %1: no such folder, or a folder of that name").arg(QDir::toNativeSeparators(path)));
    return false;
}

int Scope8(Session &s, const CommandLine &line)
{
    if (!line.positional.isEmpty())
        throw UsageError{QStringLiteral("scope8: unexpected \"%1\"").arg(line.positional[0])};
    if (!line.has(QStringLiteral("spy")))
        throw UsageError{QStringLiteral("scope8: --spy FILE is required")};
    const QString path = QFileInfo(line.value(QStringLiteral("spy"))).absoluteFilePath();
    const double timeoutSeconds = line.has(QStringLiteral("timeout")) ? ParseTimeout(line.value(QStringLiteral("timeout")))
                                                                      : 60;
    // Checked before the drive is asked: a record read for nothing is a long wait.
    if (!WritableFileTarget(s, path))
        return BadFile;
    if (const int status = s.connect())
        return status;

    EightChannelReading reading(s.state(), s.link());
    QElapsedTimer waited;
    waited.start();
    bool timedOut = false;
    reading.setEventPump([&] {
        if (!timedOut && waited.elapsed() > qint64(timeoutSeconds * 1000)) {
            timedOut = true;
            reading.ButtonRead_Click(); // a click during a reading asks it to stop
        }
    });
    if (reading.ButtonRead_Click() != EightChannelReading::Outcome::Read)
        return s.failure(timedOut ? QStringLiteral("the drive's recorder did not finish within %1 s").arg(timeoutSeconds)
                                  : QStringLiteral("the record could not be read"));
    // Another options word means the recorder held some other record: its words are
    // not the eight fixed quantities a reader of the file expects.
    if (reading.record().options != EightChannel::RecorderOptions && !line.has(QStringLiteral("any")))
        return s.failure(QStringLiteral("the drive's recorder options (parameter 46) are %1, not %2: the record is not "
                                        "an eight-channel record, nothing stored (--any stores it all the same)")
                             .arg(reading.record().options)
                             .arg(EightChannel::RecorderOptions));
    if (!RecordFile::Store(path, reading.record())) {
        s.person().note(QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(path)));
        return BadFile;
    }
    const EightChannelRecord &record = reading.record();
    if (s.json()) {
        QJsonArray words;
        for (qint16 word : record.words)
            words.append(int(word));
        PrintJson({{QStringLiteral("spy"), QDir::toNativeSeparators(path)},
                   {QStringLiteral("options"), record.options},
                   {QStringLiteral("position"), reading.parameter45()},
                   {QStringLiteral("words"), words}});
    } else {
        Print(QStringLiteral("%1 words of the eight-channel record in %2\n").arg(record.words.size()).arg(QDir::toNativeSeparators(path)));
    }
    return Success;
}

int Download(Session &s, const CommandLine &line)
{
    if (line.positional.size() != 1)
        throw UsageError{QStringLiteral("download: name one program file, e.g. download FIRMWARE.hex")};
    const QString path = QFileInfo(line.positional[0]).absoluteFilePath();
    const auto mode = line.has(QStringLiteral("compare-only")) ? ProgramDownload::Mode::Compare : ProgramDownload::Mode::Transfer;
    const bool transfer = mode == ProgramDownload::Mode::Transfer;
    // The whole file is checked before the drive is restarted into its loader.
    const ProgramFile file = ReadProgramFile(path);
    if (!file.ok()) {
        QString fault = ProgramFileFaultText(file);
        if (fault.isEmpty() && file.fault == ProgramFile::Fault::BadFirstLine)
            fault = QStringLiteral("Bad format of file !");
        else if (fault.isEmpty())
            // The window's "File not found !" also covers a file that is there but
            // empty; here the person learns which.
            fault = QFileInfo(path).isFile() && QFileInfo(path).isReadable()
                        ? QStringLiteral("no program: the file is empty")
                        : QStringLiteral("File not found !");
        s.person().note(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), fault));
        return BadFile;
    }
    if (const int status = s.connect(Session::Identification::Optional))
        return status;
    AppState &state = s.state();
    DriveLink &link = s.link();
    const bool wasOnline = state.session.DriveOnline;
    if (!wasOnline)
        s.person().note(QStringLiteral("no program answers: trying the drive's loader"));
    else if (link.IsTorqueEnabled())
        return s.failure(QStringLiteral("the torque is enabled: no download"));

    ProgramDownload download(link, s.person());
    ProgramDownload::Hooks hooks;
    if (StandardErrorIsTerminal()) {
        hooks.progress = [transfer](int percent, int blocks) {
            std::fprintf(stderr, "\r%s block %d (%d %%)", transfer ? "Transferring" : "Comparing", blocks, percent);
            if (percent == 100)
                std::fputc('\n', stderr);
            std::fflush(stderr);
        };
    }
    download.setHooks(hooks);

    // No other exchange may cut into the restart and the loader's acknowledge.
    state.flags.DownloadInProgress = true;
    ProgramDownload::Outcome outcome;
    if (download.EnterMonitor(false)) {
        if (!ProgramDownload::IsVersion6000(state.session.FirmwareVersion))
            download.ReadLoaderVersion();
        link.ClearInput();
        link.ClearOutput();
        outcome = download.TransferOrCompare(mode, path, false);
        // Leaving the loader: the drive restarts into its program, new or old.
        link.RestartDrive();
    }
    state.flags.DownloadInProgress = false;

    const QString stillInLoader = QStringLiteral(
        "the drive did not answer after its restart: it may still wait in its loader (a new download catches it there)");
    switch (outcome.kind) {
    case ProgramDownload::Outcome::Kind::NotStarted:
        if (!download.monitorEntered())
            return wasOnline ? s.failure(QStringLiteral("the drive's loader did not answer")) : DriveOffline;
        return s.failure(QStringLiteral("%1 stopped before the first block (answer the questions with --yes)")
                             .arg(transfer ? QStringLiteral("transfer") : QStringLiteral("comparison")));
    case ProgramDownload::Outcome::Kind::Failure:
        s.person().note(outcome.text);
        if (!state.session.DriveOnline)
            s.person().note(stillInLoader);
        return outcome.status == ProgramDownload::LinkError && !state.session.DriveOnline ? DriveOffline : OperationFailed;
    case ProgramDownload::Outcome::Kind::Success:
        break;
    }
    if (!state.session.DriveOnline)
        s.person().note(stillInLoader);
    if (s.json()) {
        QJsonObject o{{transfer ? QStringLiteral("transferred") : QStringLiteral("compared"), QDir::toNativeSeparators(path)},
                      {QStringLiteral("blocks"), outcome.blocks},
                      {QStringLiteral("loaderVersion"), download.loaderVersion()},
                      // The same version as the download window writes it.
                      {QStringLiteral("loaderVersionText"), ProgramDownload::VersionText(download.loaderVersion())},
                      {QStringLiteral("online"), state.session.DriveOnline}};
        if (state.session.DriveOnline)
            o[QStringLiteral("firmwareVersion")] = state.session.FirmwareVersion;
        PrintJson(o);
    } else {
        QString text = outcome.text + QStringLiteral(" (%1 blocks)\n").arg(outcome.blocks);
        if (state.session.DriveOnline)
            text += QStringLiteral("Firmware       %1 (version %2)\n").arg(state.captions.Firmware).arg(state.session.FirmwareVersion);
        Print(text);
    }
    // A transfer whose drive does not come back is not a success.
    return state.session.DriveOnline ? Success : s.failure(QString());
}
} // namespace

QString HelpText(const QString &command)
{
    static const QMap<QString, QString> commands = {
        {QStringLiteral("identify"),
         QStringLiteral("vantorctl [OPTIONS] identify\n"
                        "  Identifies the drive: type, firmware, serial number, ratings, motor, feedback.\n")},
        {QStringLiteral("read"),
         QStringLiteral("vantorctl [OPTIONS] read PARAMETERS...\n"
                        "  Reads parameters in one list read, e.g. read 23 65..70 or read 1,5,9.\n"
                        "  Prints number, raw word, value with unit and name (--json: an array).\n"
                        "  --overlapped  keep two requests on the line (full-duplex RS-232 only)\n")},
        {QStringLiteral("write"),
         QStringLiteral("vantorctl [OPTIONS] write PARAMETER=VALUE [--store] [--force]\n"
                        "  Writes a raw word (decimal, or 0x hexadecimal) and reads it back; parameter 0\n"
                        "  takes the pole-pair count. The save reminder goes to standard error.\n"
                        "  Parameters 64 and above (status, alarms, measured values) are read-only, as in\n"
                        "  the parameter editor: writing one is refused (exit status 2).\n"
                        "  --store  stores the parameters in the drive afterwards\n"
                        "  --force  writes a read-only parameter all the same\n")},
        {QStringLiteral("store"), QStringLiteral("vantorctl [OPTIONS] store\n  Stores the parameters in the drive (refused while the torque is enabled).\n")},
        {QStringLiteral("restart"), QStringLiteral("vantorctl [OPTIONS] restart\n  Restarts the drive and identifies it again (refused while the torque is enabled).\n")},
        {QStringLiteral("save"),
         QStringLiteral("vantorctl [OPTIONS] save FILE.VRX [--notes TEXT] [--date YYYY-MM-DD]\n"
                        "  Saves parameters 0..95 in a parameter file, the same bytes as the window program.\n"
                        "  --notes  the file's notes (default: those of the file overwritten, else none)\n"
                        "  --date   the date written in the file (default today)\n")},
        {QStringLiteral("recall"),
         QStringLiteral("vantorctl [OPTIONS] recall FILE.VRX [--yes]\n"
                        "  Writes Param.0..63 of the file into the drive and stores them; the file's\n"
                        "  Param.64 and above are read-only (status, alarms, measured values) and never\n"
                        "  written.\n"
                        "  --yes  go on when the file lacks a parameter (otherwise the recall stops)\n")},
        {QStringLiteral("scope"),
         QStringLiteral("vantorctl [OPTIONS] scope --ch1 P --ch2 P --time MS [--trigger C,+|-,LEVEL,POS] --csv FILE\n"
                        "  One single shot of the drive's recorder: 80 samples of two parameters.\n"
                        "  --time     milliseconds a division (10 divisions, 8 samples a division)\n"
                        "  --shift1, --shift2  scale shift of a channel, -7..15 (default 0): each step\n"
                        "             up doubles the resolution and halves the range\n"
                        "  --trigger  channel 1|2, edge + or -, level and position in divisions\n"
                        "  --timeout  seconds to wait for the record (default 2 x record + 10)\n"
                        "  --csv      one row a sample: time (ms), then each channel in its units\n")},
        {QStringLiteral("scope8"),
         QStringLiteral("vantorctl [OPTIONS] scope8 --spy FILE.SPY [--timeout S] [--any]\n"
                        "  One read-out of the eight-channel recorder: waits until the drive's record is\n"
                        "  finished, reads its 80 words and stores them in a record file, the same bytes\n"
                        "  as the eight-channel scope's \"Store Traces\" (other keys of the file stay).\n"
                        "  The drive makes an eight-channel record when its recorder options (46) are\n"
                        "  16484 and a record is started through 41; another options word is refused.\n"
                        "  --timeout  seconds to wait for the record to finish (default 60)\n"
                        "  --any      store a record made with other recorder options all the same\n")},
        {QStringLiteral("download"),
         QStringLiteral("vantorctl [OPTIONS] download FILE.hex [--compare-only] [--yes]\n"
                        "  Restarts the drive into its loader, transfers the Intel HEX program file\n"
                        "  (every line checked first), and restarts the drive into it. A drive whose\n"
                        "  program does not answer is tried through its loader all the same.\n"
                        "  --compare-only  compares the drive's program memory with the file instead\n"
                        "  --yes           go on when the file may not suit the drive's hardware or is\n"
                        "                  older than its firmware (otherwise the transfer stops)\n"
                        "  Refused while the torque is enabled.\n")},
    };
    if (commands.contains(command))
        return commands.value(command) + QStringLiteral("\nCommon options: see vantorctl --help\n");
    QString text = QStringLiteral(
        "vantorctl: the command-line twin of Vantor User\n"
        "\n"
        "Usage: vantorctl [OPTIONS] COMMAND [ARGUMENTS]\n"
        "\n"
        "Commands:\n"
        "  identify                      type, firmware, ratings, motor and feedback of the drive\n"
        "  read PARAMETERS...            read parameters (23 65..70)\n"
        "  write PARAMETER=VALUE         write a parameter (23=3000) and read it back;\n"
        "                                64 and above are read-only unless --force\n"
        "  store                         store the parameters in the drive\n"
        "  restart                       restart the drive\n"
        "  save FILE.VRX [--notes TEXT]  save parameters 0..95 in a parameter file\n"
        "  recall FILE.VRX [--yes]       write a parameter file into the drive and store it\n"
        "  scope --ch1 P --ch2 P --time MS [--trigger C,+,LEVEL,POS] --csv FILE\n"
        "                                one single shot of the two-channel recorder as CSV\n"
        "  scope8 --spy FILE.SPY         one read-out of the eight-channel recorder\n"
        "  download FILE.hex [--compare-only]\n"
        "                                transfer a program into the drive, or compare it\n"
        "\n"
        "Options:\n"
        "  --port COMn|DEVICE   serial port (default: the settings file's)\n"
        "  --retries N          a failed identification, read or write is tried again up to\n"
        "                       N times, after identifying the drive again (default 2)\n"
        "  --axis N             axis 1..15 (default 1)\n"
        "  --settings FILE      settings file (default Kestrix.wui beside the program)\n"
        "  --overlapped         overlapped list reads: two requests on the line at once;\n"
        "                       only for a full-duplex (RS-232) line (default: the settings file's)\n"
        "  --no-overlapped      one request at a time, whatever the settings file says\n"
        "  --json               machine-readable results on standard output\n"
        "  --help               this text; COMMAND --help for one command\n"
        "\n"
        "Exit status:\n"
        "  0  success\n"
        "  1  operation failed (the drive refused or did not complete it)\n"
        "  2  bad command line\n"
        "  3  drive offline (the port cannot be opened or no drive answers)\n"
        "  4  bad file (cannot be read or written, no parameter file, a damaged program file)\n"
        "\n"
        "Results go to standard output, messages to standard error.\n");
    return text;
}

int Run(const QStringList &arguments, const QString &appFolder)
{
    ConsolePersonService errors;
    try {
        const CommandLine line = Parse(arguments);
        if (line.has(QStringLiteral("help"))) {
            Print(HelpText(line.command));
            return Success;
        }
        if (line.command.isEmpty()) {
            std::fputs(qPrintable(HelpText()), stderr);
            return BadUsage;
        }
        Session session(line, appFolder.isEmpty() ? QDir::currentPath() : appFolder);
        const QString &c = line.command;
        if (c == QLatin1String("identify"))
            return Identify(session);
        if (c == QLatin1String("read"))
            return Read(session, line);
        if (c == QLatin1String("write"))
            return Write(session, line);
        if (c == QLatin1String("store") || c == QLatin1String("restart")) {
            if (!line.positional.isEmpty())
                throw UsageError{QStringLiteral("%1 takes no arguments").arg(c)};
            return StoreOrRestart(session, c == QLatin1String("restart"));
        }
        if (c == QLatin1String("save"))
            return Save(session, line);
        if (c == QLatin1String("recall"))
            return Recall(session, line);
        if (c == QLatin1String("scope"))
            return Scope(session, line);
        if (c == QLatin1String("scope8"))
            return Scope8(session, line);
        if (c == QLatin1String("download"))
            return Download(session, line);
        return BadUsage;
    } catch (const UsageError &error) {
        errors.note(error.text);
        return BadUsage;
    }
}
} // namespace VantorCtl
