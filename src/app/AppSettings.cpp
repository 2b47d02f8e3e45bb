#include "app/AppSettings.h"

#include "app/AppState.h"
#include "core/PersonService.h"
#include "link/DriveSession.h"
#include "link/NetworkTransport.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>

namespace
{
using Profile::TrimBlanks;

// Leading numeric value of a layout field (sign, digits, decimals, exponent) rounded
// to the nearest integer, halves to even; anything else gives 0.
int LeadingRoundedNumber(QStringView text)
{
    text = TrimBlanks(text);
    qsizetype i = 0;
    auto digitAt = [&text](qsizetype k) { return k < text.size() && text[k].isDigit() && text[k].unicode() < 128; };
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    qsizetype digits = 0;
    while (digitAt(i)) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (digitAt(i)) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype k = i + 1;
        if (k < text.size() && (text[k] == u'-' || text[k] == u'+'))
            ++k;
        if (digitAt(k)) {
            while (digitAt(k))
                ++k;
            i = k;
        }
    }
    // Overflow gives an infinity, underflow 0: both are fine for the clamp below.
    const double value = text.first(i).toDouble();
    double rounded = std::floor(value);
    const double fraction = value - rounded;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0.0))
        rounded += 1.0;
    // Symmetric limits so that the absolute value taken for left and top stays defined.
    return int(std::clamp(rounded, double(-INT_MAX), double(INT_MAX)));
}

const QString SerialLink = QStringLiteral("SERIAL LINK");
const QString General = QStringLiteral("GENERAL");
const QString Preferences = QStringLiteral("PREFERENCES");

QString YesNo(bool on)
{
    return on ? QStringLiteral("YES") : QStringLiteral("NO");
}
} // namespace
// ---------------------------------------------------------------------------
// Settings

QString NormaliseParameterFileExtension(const QString &text)
{
    const qsizetype dot = text.indexOf(u'.');
    const QString part = dot >= 0 ? text.mid(dot + 1) : TrimBlanks(text).toString();
    QString result = part.left(3);
    // Character by character, so that no letter grows into two ("ß").
    for (QChar &c : result)
        c = c.toUpper();
    return result;
}

namespace
{
// The allowance a settings file gives: the default without the key, limited to 0..5000.
int NetworkAllowanceIn(const Profile::Document &file)
{
    return std::clamp(file.readInteger(SerialLink, QStringLiteral("NETWORK_ALLOWANCE"), DefaultNetworkAllowanceMs), 0,
                      MaxNetworkAllowanceMs);
}

// The port's echo a settings file gives (ECHO, "SERIAL LINK"): ON, OFF, or without the
// key (or with another word) recognised automatically.
LineEchoMode LineEchoIn(const Profile::Document &file)
{
    const QString word = file.readText(SerialLink, QStringLiteral("ECHO"), QStringLiteral("AUTO"), 15).trimmed();
    return word == QLatin1String("ON") ? LineEchoMode::On : word == QLatin1String("OFF") ? LineEchoMode::Off : LineEchoMode::Automatic;
}
}

void LoadSettings(AppState &state)
{
    Profile::Document file;
    file.load(state.settingsFilePath); // missing file: every default

    DriveSession &session = state.session;
    // A number no serial port can carry (the port window refuses it too) is no port:
    // the first one is taken, as without the key.
    const int port = file.readInteger(SerialLink, QStringLiteral("PORT"), 1);
    session.PortNumber = port >= 1 && port <= HighestPortNumber ? port : 1;
    session.PortName = QStringLiteral("COM") + QString::number(session.PortNumber);
    session.PortDevice = file.readText(SerialLink, QStringLiteral("DEVICE"), QString(), 256).trimmed();
    if (!session.PortDevice.isEmpty())
        session.PortName = session.PortDevice;
    // A network port (tcp://, rfc2217://) has its own key, which readers that know only
    // "PORT" and "DEVICE" pass over; it wins over them when set.
    const QString network = file.readText(SerialLink, QStringLiteral("NETWORK"), QString(), MaxNetworkPortNameLength + 1).trimmed();
    if (!network.isEmpty()) {
        session.PortDevice = network;
        session.PortName = network;
    }
    // Milliseconds a network port adds to every reply time-out.
    session.NetworkAllowanceMs = NetworkAllowanceIn(file);
    session.LineEcho = LineEchoIn(file);
    session.PortSettings = QStringLiteral("9600,n,8,1");
    session.AxisNumber = 1;

    AppSettings &settings = state.settings;
    auto readFolder = [&file](const char *key, QString &folder) {
        const QString value = file.readText(General, QString::fromLatin1(key), QString(), 80);
        if (!value.isEmpty())
            folder = value.trimmed();
    };
    readFolder("MONITORDEFAULTPATH", settings.MonitorDefaultPath);
    readFolder("SCOPEDEFAULTPATH", settings.ScopeFolder);
    readFolder("PARAMFILEDEFAULTPATH", settings.ParamFileDefaultPath);
    readFolder("WMFDEFAULTPATH", settings.PictureFolder);

    session.FirmwareVersion = file.readInteger(General, QStringLiteral("LASTFIRMWAREVERSION"), 0);
    session.MotorType = file.readInteger(General, QStringLiteral("LASTMOTORTYPE"), 0);
    session.FeedbackType = file.readInteger(General, QStringLiteral("LASTCAPTORTYPE"), 0);

    const int width = file.readInteger(Preferences, QStringLiteral("SCOPE_TRACE_WIDTH"), 1);
    settings.ScopeTraceWidth = (width == 1 || width == 2) ? width : 1;
    settings.ScopeParamListFull = file.readInteger(Preferences, QStringLiteral("SCOPE_PARAM_LIST_FULL"), 0) == -1;
    const int rows = file.readInteger(Preferences, QStringLiteral("PARAM_UTILITY_NBLIST"), 16);
    settings.ParamEditorRows = int(std::clamp<qint64>(qint64(rows) - 1, 0, 15));
    settings.ParamEditorFullList = true;

    // A present but empty value is neither word, so it means what the key's default means.
    auto readWord = [&file](const char *key, const char *defaultWord) {
        return file.readText(Preferences, QString::fromLatin1(key), QString::fromLatin1(defaultWord), 15).trimmed();
    };
    settings.DriveOnBackground = readWord("DRIVE_ON_BACKGROUND", "YES") != QLatin1String("NO");
    settings.LogoOnBackground = readWord("LOGO_ON_BACKGROUND", "YES") != QLatin1String("NO");
    settings.SaveWindowsWhenQuit = readWord("SAVE_WINDOWS_WHEN_QUIT", "NO") == QLatin1String("YES");
    // Older files know only YES and NO, written once a person had turned the check box
    // on: YES stays "always", and NO, the box turned off again on purpose, "never".
    // Without the key (or with a word of neither kind) the line decides.
    const QString overlapped = readWord("OVERLAPPED_READS", "AUTO");
    session.OverlappedReads = overlapped == QLatin1String("YES") ? OverlappedReadMode::Always
                              : overlapped == QLatin1String("NO") ? OverlappedReadMode::Never
                                                                  : OverlappedReadMode::Automatic;
    settings.RecordLineLog = readWord("RECORD_LINE_LOG", "NO") == QLatin1String("YES");

    settings.ParameterFileExtension = NormaliseParameterFileExtension(
        file.readText(Preferences, QStringLiteral("PARAMETERFILEEXTENSION"), QStringLiteral("VRX"), 8));
}

bool SaveSettings(AppState &state, PersonService &person)
{
    const AppSettings &settings = state.settings;
    const DriveSession &session = state.session;

    QList<std::tuple<QString, QString, QString>> writes = {
        {General, QStringLiteral("MONITORDEFAULTPATH"), settings.MonitorDefaultPath},
        {General, QStringLiteral("SCOPEDEFAULTPATH"), settings.ScopeFolder},
        {General, QStringLiteral("PARAMFILEDEFAULTPATH"), settings.ParamFileDefaultPath},
        {General, QStringLiteral("WMFDEFAULTPATH"), settings.PictureFolder},
        {General, QStringLiteral("LASTFIRMWAREVERSION"), QString::number(session.FirmwareVersion)},
        {General, QStringLiteral("LASTMOTORTYPE"), QString::number(session.MotorType)},
        {General, QStringLiteral("LASTCAPTORTYPE"), QString::number(session.FeedbackType)},
        {Preferences, QStringLiteral("SCOPE_TRACE_WIDTH"), QString::number(settings.ScopeTraceWidth)},
        {Preferences, QStringLiteral("SCOPE_PARAM_LIST_FULL"),
         settings.ScopeParamListFull ? QStringLiteral("-1") : QStringLiteral("0")},
        {Preferences, QStringLiteral("PARAM_UTILITY_NBLIST"), QString::number(settings.ParamEditorRows + 1)},
        {Preferences, QStringLiteral("SAVE_WINDOWS_WHEN_QUIT"), YesNo(settings.SaveWindowsWhenQuit)},
    };
    if (settings.SaveWindowsWhenQuit) {
        QString layout = settings.WindowLayoutList;
        if (layout.startsWith(u','))
            layout.remove(0, 1);
        writes.append({Preferences, QStringLiteral("WINDOWS_TO_OPEN"), layout});
    }
    writes.append({Preferences, QStringLiteral("LOGO_ON_BACKGROUND"), YesNo(settings.LogoOnBackground)});
    writes.append({Preferences, QStringLiteral("DRIVE_ON_BACKGROUND"), YesNo(settings.DriveOnBackground)});
    writes.append({Preferences, QStringLiteral("PARAMETERFILEEXTENSION"), settings.ParameterFileExtension});
    // The keys below are written once chosen, so a file of a tool that never used them
    // keeps its bytes: what the file holds now decides.
    Profile::Document file;
    file.load(state.settingsFilePath);
    const auto present = [&file](const QString &key) { return !file.readText(Preferences, key, QString(), 15).isEmpty(); };
    // An older reader takes AUTO like NO: one request at a time, as it always did.
    if (session.OverlappedReads != OverlappedReadMode::Automatic || present(QStringLiteral("OVERLAPPED_READS"))) {
        const QString word = session.OverlappedReads == OverlappedReadMode::Always  ? QStringLiteral("YES")
                             : session.OverlappedReads == OverlappedReadMode::Never ? QStringLiteral("NO")
                                                                                   : QStringLiteral("AUTO");
        writes.append({Preferences, QStringLiteral("OVERLAPPED_READS"), word});
    }
    if (settings.RecordLineLog || present(QStringLiteral("RECORD_LINE_LOG")))
        writes.append({Preferences, QStringLiteral("RECORD_LINE_LOG"), YesNo(settings.RecordLineLog)});
    // Once the person changed it: a file without the key (or with one the reading
    // limited) keeps its bytes while the value is what the file already gives.
    if (session.NetworkAllowanceMs != NetworkAllowanceIn(file))
        writes.append({SerialLink, QStringLiteral("NETWORK_ALLOWANCE"), QString::number(session.NetworkAllowanceMs)});
    if (session.LineEcho != LineEchoIn(file)) {
        const QString word = session.LineEcho == LineEchoMode::On    ? QStringLiteral("ON")
                             : session.LineEcho == LineEchoMode::Off ? QStringLiteral("OFF")
                                                                     : QStringLiteral("AUTO");
        writes.append({SerialLink, QStringLiteral("ECHO"), word});
    }

    for (const auto &[section, key, value] : std::as_const(writes)) {
        if (!Profile::WriteText(state.settingsFilePath, section, key, value)) {
            person.showMessage(QStringLiteral("Error in initialisation file update"), QStringLiteral("ERROR"),
                               PersonService::Icon::Exclamation);
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Window layout

std::optional<int> AdjustGroupOfLayoutCode(int code)
{
    constexpr int GroupCount = int(std::tuple_size_v<decltype(FixedLists::AdjustGroupTable)>);
    constexpr int OldLoopLayoutCode = 3;
    constexpr int LoopGroup = 5;
    if (code == OldLoopLayoutCode)
        return LoopGroup;
    if (code >= AdjustLayoutCodeBase && code < AdjustLayoutCodeBase + GroupCount)
        return code - AdjustLayoutCodeBase;
    return std::nullopt;
}

QVector<WindowToOpen> ParseWindowLayout(const QString &text, int mainWindowWidth)
{
    QVector<WindowToOpen> windows;
    QStringView rest = TrimBlanks(text);
    if (rest.isEmpty())
        return windows;

    // A field ends at the next comma, which goes with it; without one it is the rest.
    auto nextField = [&rest]() {
        const qsizetype comma = rest.indexOf(u',');
        QStringView field = comma < 0 ? rest : rest.first(comma);
        rest = comma < 0 ? QStringView() : rest.sliced(comma + 1);
        return LeadingRoundedNumber(field);
    };

    // Each pass takes at least the text up to one comma, and goes on only while one is left.
    do {
        WindowToOpen window;
        window.code = nextField();
        WindowLayoutRecord &record = window.record;
        record.left = std::abs(nextField());
        record.top = std::abs(nextField());
        record.width = nextField();
        record.height = nextField();
        if (std::abs(record.width) > 1000 || record.height > 1000)
            record.state = std::abs(record.width) == mainWindowWidth ? WindowState::Maximised : WindowState::Normal;
        else
            record.state = WindowState::Minimised;

        if (const std::optional<int> group = AdjustGroupOfLayoutCode(window.code))
            record.tag = QString::number(*group);
        else if (window.code < 1 || window.code > HighestLayoutCode)
            continue;
        windows.append(window);
    } while (rest.contains(u','));
    return windows;
}
