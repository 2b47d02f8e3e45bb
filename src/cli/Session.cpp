/*
 * Session holds the application state, the port transport, the console person service, the line
 * log and the drive link for one command. The constructor takes the settings path, --yes and
 * --json at once. connect loads the settings file and lays the command line's port options over
 * them, then builds a new link and identity follower, attaching an optional line log and a
 * terminal progress line. It opens the port and identifies the drive, retrying up to m_retries
 * times. failure and exitCode turn what happened into exit statuses, and lineLogFailed marks a
 * broken log so that a success still exits as BadFile.
 */
#include "cli/Session.h"

#include "app/AppSettings.h"
#include "cli/ConsoleOutput.h"
#include "cli/VantorCtl.h"
#include "core/InputText.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

namespace VantorCtl
{
Session::Session(const CommandLine &line, const QString &appFolder) : m_line(line)
{
    // The application is initialised first, so --settings replaces the settings path it set.
    InitApplication(m_state, appFolder);
    if (line.has(QStringLiteral("settings")))
        m_state.settingsFilePath = QFileInfo(line.value(QStringLiteral("settings"))).absoluteFilePath();
    m_person.setAssumeYes(line.has(QStringLiteral("yes")));
    m_json = line.has(QStringLiteral("json"));
}

void Session::applyCommandLine()
{
    DriveSession &session = m_state.session;
    // Port, axis and the other line options override what LoadSettings read, because connect calls
    // this right after it.
    if (m_line.has(QStringLiteral("port"))) {
        const QString port = m_line.value(QStringLiteral("port")).trimmed();
        if (port.isEmpty())
            throw UsageError{QStringLiteral("--port: name a port, COMn or a device")};
        if (InputText::HoldsControlCharacter(port))
            throw UsageError{QStringLiteral("--port: the port name holds a control character")};
        // Case-insensitive: "com3" gives port number 3, name "COM3" and no device; "COM0" and
        // "COM256" are refused by the range check.
        const QRegularExpression comPattern(QStringLiteral("^COM([0-9]+)$"), QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch com = comPattern.match(port);
        if (com.hasMatch()) {
            session.PortNumber = ParseInteger(com.captured(1), 1, 255, QStringLiteral("--port"));
            session.PortDevice.clear();
            session.PortName = QStringLiteral("COM") + QString::number(session.PortNumber);
        } else {
            QString problem;
            // Only names that look like network ports are parsed as addresses; any other name is
            // taken as a device as it stands.
            if (IsNetworkPortName(port) && !ParseNetworkAddress(port, &problem))
                throw UsageError{QStringLiteral("--port: %1: %2").arg(port, problem)};
            session.PortDevice = port;
            session.PortName = port;
        }
    }
    // Axis 1..15; retries 0..10, with 2 when not given.
    if (m_line.has(QStringLiteral("axis")))
        session.AxisNumber = ParseInteger(m_line.value(QStringLiteral("axis")), 1, 15, QStringLiteral("--axis"));
    if (m_line.has(QStringLiteral("retries")))
        m_retries = ParseInteger(m_line.value(QStringLiteral("retries")), 0, 10, QStringLiteral("--retries"));
    // Given both, neither wins: the pair is a usage error.
    if (m_line.has(QStringLiteral("overlapped")) && m_line.has(QStringLiteral("no-overlapped")))
        throw UsageError{QStringLiteral("--overlapped and --no-overlapped exclude each other")};
    if (m_line.has(QStringLiteral("overlapped")))
        session.OverlappedReads = OverlappedReadMode::Always;
    if (m_line.has(QStringLiteral("no-overlapped")))
        session.OverlappedReads = OverlappedReadMode::Never;
    if (m_line.has(QStringLiteral("echo"))) {
        // Case-insensitive after trimming; the error message repeats the value as typed.
        const QString word = m_line.value(QStringLiteral("echo")).trimmed().toLower();
        if (word == QLatin1String("auto"))
            session.LineEcho = LineEchoMode::Automatic;
        else if (word == QLatin1String("on"))
            session.LineEcho = LineEchoMode::On;
        else if (word == QLatin1String("off"))
            session.LineEcho = LineEchoMode::Off;
        else
            throw UsageError{QStringLiteral("--echo: auto, on or off, not \"%1\"").arg(m_line.value(QStringLiteral("echo")))};
    }
}

int Session::connect(Identification identification)
{
    DriveSession &session = m_state.session;
    LoadSettings(m_state);
    applyCommandLine();

    // Each connect builds a new link and follower; the follower is made after the link because it
    // takes it.
    m_link = std::make_unique<DriveLink>(LinkStateOf(m_state), m_transport, m_person);
    m_follower = std::make_unique<IdentityFollower>(m_state, *m_link);
    QObject::connect(m_link.get(), &DriveLink::overlappedReadsSuspended, [this] {
        m_person.note(QStringLiteral("overlapped reads failed on this line (half-duplex?): reading one request at a time"));
    });
    if (m_line.has(QStringLiteral("log"))) {
        const QString path = m_line.value(QStringLiteral("log"));
        if (path.trimmed().isEmpty())
            throw UsageError{QStringLiteral("--log: name a file")};
        // A name ending in ".txt" gives plain text; any other, e.g. "line.log", gives JSON lines.
        const auto form = path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive) ? LineLogFile::Form::Text
                                                                                     : LineLogFile::Form::JsonLines;
        auto file = std::make_unique<LineLogFile>(path, form);
        QString error;
        // A log that cannot be opened stops the command before the port is opened.
        if (!file->open(&error)) {
            m_person.note(QStringLiteral("Line log cannot be written: %1").arg(error));
            return BadFile;
        }
        m_lineLog.setCatalogue(&m_state.catalogue);
        m_lineLog.setFile(std::move(file));
        QObject::connect(&m_lineLog, &LineLog::fileFailed, [this](const QString &error) { lineLogFailed(error); });
        m_link->setLineTap(&m_lineLog);
    }
    // The progress line uses carriage returns, so it is drawn only when stderr is a terminal;
    // redirected output never holds it.
    if (StandardErrorIsTerminal()) {
        QObject::connect(m_link.get(), &DriveLink::listProgress, [](int done, int total) {
            std::fprintf(stderr, "\rReading parameters %d/%d", done, total);
            if (done == total)
                std::fputc('\n', stderr);
            std::fflush(stderr);
        });
    }

    // A negative result means the port did not open.
    if (m_link->OpenSerialPort(session.PortNumber, session.PortSettings) < 0) {
        // A network port says why (host unknown, refused…); a serial one as ever.
        const QString cause = m_transport.isNetwork() ? m_transport.openFailure().text : QString();
        m_person.note(QStringLiteral("Serial port error: %1 cannot be opened").arg(session.PortName)
                      + (cause.isEmpty() ? QString() : QStringLiteral(": ") + cause));
        return DriveOffline;
    }
    // One lost or damaged reply leaves a drive unidentified; as the window program
    // does on its next check, identify it again.
    m_link->ConnectDrive();
    // With m_retries 2, identification is tried at most three times, and the retries are logged as
    // tries 2 and 3 of 3.
    for (int retry = 0; !session.DriveOnline && retry < m_retries; ++retry) {
        noteRetry(QStringLiteral("the identification"), retry + 2);
        m_link->ConnectDrive();
    }
    if (!session.DriveOnline) {
        // What the windows would show offline: the catalogue of the drive last connected.
        LoadCatalogueForIdentity(m_state);
        // Optional identification returns Success with the drive offline but the catalogue loaded.
        if (identification == Identification::Optional)
            return Success;
        noteLineFault();
        m_person.note(QStringLiteral("Drive not online ! (%1, axis %2)").arg(session.PortName).arg(session.AxisNumber));
        return DriveOffline;
    }
    return Success;
}

int Session::failure(const QString &text)
{
    // An empty text adds nothing, leaving only the offline notes when the drive is gone.
    if (!text.isEmpty())
        m_person.note(text);
    if (!m_state.session.DriveOnline) {
        noteLineFault();
        m_person.note(QStringLiteral("Drive not online !"));
        return DriveOffline;
    }
    return OperationFailed;
}

int Session::exitCode(int commandCode) const
{
    // Only Success is changed: a broken line log turns it into BadFile; every other code passes
    // through.
    return commandCode == Success && m_lineLogFailed ? BadFile : commandCode;
}

void Session::noteRetry(const QString &what, int attempt)
{
    const DriveSession &session = m_state.session;
    // A lost line is named before an offline drive, which is named before a failed exchange.
    const QString cause = !session.PortUsable    ? QStringLiteral("the line was lost")
                          : !session.DriveOnline ? QStringLiteral("the drive is offline")
                                                 : QStringLiteral("the exchange failed");
    // Called only after connect has made m_link.
    m_link->noteLine({QStringLiteral("retry"), QStringLiteral("%1 again (try %2 of %3)").arg(what).arg(attempt).arg(m_retries + 1), cause});
}

void Session::lineLogFailed(const QString &error)
{
    // exitCode reads this flag once the command ends.
    m_lineLogFailed = true;
    m_person.note(QStringLiteral("Line log cannot be written: %1; it ends before this point (what it held is kept)").arg(error));
}

void Session::noteLineFault()
{
    // An empty fault means there is nothing to say.
    const QString fault = m_transport.lineFault();
    if (!fault.isEmpty())
        m_person.note(QStringLiteral("%1: %2").arg(m_state.session.PortName, fault));
}
}
