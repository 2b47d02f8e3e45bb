#include "link/DriveLink.h"

#include "core/PersonService.h"
#include "core/Rounding.h"
#include "link/FrameCodec.h"
#include "link/NetworkTransport.h"
#include "link/PortSettings.h"
#include "link/SerialTransport.h"

namespace
{
constexpr qint64 UsPerSecond = 1000000;
constexpr double ReadTimeout = 0.25;
constexpr double AckTimeout = 0.5;
constexpr int ReadReplyLength = 10;
constexpr int ReadRequestLength = 6;

// The time count characters take on the line at its settings (start bit, data bits,
// parity, stop bits), rounded down.
qint64 CharactersUs(const QString &settings, int count)
{
    const PortSettings line = ParsePortSettings(settings).value_or(PortSettings{});
    const double bits = 1 + int(line.dataBits) + (line.parity == QSerialPort::NoParity ? 0 : 1)
        + (line.stopBits == QSerialPort::TwoStop ? 2 : line.stopBits == QSerialPort::OneAndHalfStop ? 1.5 : 1);
    return qint64(count * bits * UsPerSecond / qMax(1, line.baudRate));
}

// The port as the line log names it: the device or address, how it is reached.
LinePort PortOf(const QString &device, const QString &settings)
{
    LinePort port{device, QStringLiteral("serial"), settings};
    if (IsNetworkPortName(device)) {
        const std::optional<NetworkAddress> address = ParseNetworkAddress(device);
        port.mode = address && address->kind == NetworkAddress::Kind::Rfc2217 ? QStringLiteral("rfc2217") : QStringLiteral("raw");
    }
    return port;
}
}

DriveLink::DriveLink(const DriveLinkState &state, Transport &transport, PersonService &person, QObject *parent)
    : QObject(parent), m_state(state), m_port(transport), m_echoFilter(transport, state.session.LineEcho),
      m_transport(m_echoFilter), m_person(person)
{
    m_echoFilter.setEchoListener([this](const QByteArray &echo) { echoSeen(echo); });
}

void DriveLink::echoSeen(const QByteArray &echo)
{
    // Only a two-wire line returns what is sent: it carries one direction at a time.
    m_overlapSuspended = true;
    m_overlapCarried = false;
    noteLine({QString::fromLatin1(EchoNoteKind), QStringLiteral("the request came back ahead of its reply"), {}, false, echo});
}

bool DriveLink::refuseExchange()
{
    if (m_eventsRunning == 0 && (m_reservations == 0 || m_ownerDepth > 0))
        return false;
    ++m_refused;
    if (m_tap)
        m_tap->exchangeRefused(nowUs());
    return true;
}

void DriveLink::noteLine(const LineNote &note)
{
    if (m_tap)
        m_tap->noted(note, nowUs());
}

void DriveLink::loseLine()
{
    if (!m_state.session.PortUsable)
        return;
    m_state.session.PortUsable = false;
    const QString cause = m_transport.lineFault();
    noteLine({QStringLiteral("line lost"), m_state.session.PortName,
              cause.isEmpty() ? QStringLiteral("the port stopped working") : cause, true});
}

// ---- Frames and transport -------------------------------------------------

int DriveLink::OpenSerialPort(int portNumber, const QString &settings)
{
    DriveSession &session = m_state.session;
    // The port is the reservation owner's: it is neither closed nor reopened under it.
    if (m_reservations > 0 && refuseExchange())
        return PortFailure;
    // Another line may carry overlapped reads again, or not: the next list read finds out.
    m_overlapSuspended = false;
    m_overlapCarried = false;
    if (m_transport.isOpen())
        m_transport.close();
    // Settings that cannot be read give no usable port rather than one opened with
    // whatever settings it had before.
    if (!m_transport.configure(settings)) {
        session.PortUsable = false;
        m_transport.close();
        return PortFailure;
    }
    const QString device = session.PortDevice.isEmpty() ? SerialDeviceForPort(portNumber) : session.PortDevice;
    if (m_transport.open(device)) {
        session.PortUsable = true;
        m_offlineNoted = false;
        m_onlineNoted = false;
        if (m_tap)
            m_tap->portOpened(PortOf(device, settings), nowUs());
        return portNumber;
    }
    session.PortUsable = false;
    const QString cause = m_transport.openFailure().text;
    noteLine({QStringLiteral("open failed"), device, cause.isEmpty() ? QStringLiteral("the port cannot be opened") : cause, true});
    m_transport.close();
    return PortFailure;
}

void DriveLink::ClosePort()
{
    if (m_reservations > 0 && refuseExchange())
        return;
    m_transport.close();
    m_state.session.PortUsable = false;
}

void DriveLink::SendFrame(const QByteArray &frame)
{
    if (!m_state.session.PortUsable || refuseExchange())
        return;
    if (!m_transport.write(frame))
        loseLine();
    else if (m_tap)
        m_tap->frameSent(frame, nowUs());
}

void DriveLink::ClearInput()
{
    // While events run inside an exchange the input may hold its acknowledge.
    if (!m_state.session.PortUsable || refuseExchange())
        return;
    if (!m_transport.clearInput())
        loseLine();
    else if (m_transport.lastEvent() != 0)
        m_state.session.DriveOnline = true;
}

void DriveLink::ClearOutput()
{
    if (!m_state.session.PortUsable || refuseExchange())
        return;
    if (!m_transport.clearOutput())
        loseLine();
}

QByteArray DriveLink::ReceiveReply(int length, double timeoutSeconds)
{
    const qint64 start = nowUs();
    if (!m_state.session.PortUsable || length <= 0 || refuseExchange())
        return {};
    qint64 timeoutUs = qint64(timeoutSeconds * UsPerSecond);
    if (timeoutUs > 0)
        timeoutUs += replyAllowanceUs();
    bool portFailed = false;
    for (;;) {
        const qint64 elapsed = nowUs() - start;
        // The time test comes first: a time-out of 0 returns with what is buffered.
        if (elapsed > timeoutUs)
            break;
        if (m_transport.bytesWaiting() >= length)
            break;
        if (!m_state.session.PortUsable || !m_transport.isOpen())
            break;
        if (!m_transport.waitForInput(timeoutUs - elapsed + 1)) {
            portFailed = true;
            break;
        }
    }
    const ReplyWait wait{length, timeoutUs, m_quietWait};
    if (portFailed || !m_transport.isOpen()) {
        // Nothing came: the wait ends with the line, which the log says after it.
        if (m_tap)
            m_tap->replyTaken({}, wait, nowUs());
        loseLine();
        return {};
    }
    // Surplus characters stay buffered until the next ClearInput.
    QByteArray reply = m_transport.read(length);
    if (m_tap)
        m_tap->replyTaken(reply, wait, nowUs());
    return reply;
}

void DriveLink::SendReadRequest(int axis, int parameter)
{
    if (parameter < 0 || parameter > 207)
        return;
    QByteArray body;
    body.append(AxisCharacter(axis));
    body.append('R');
    body.append(ParameterCharacter(parameter));
    SendFrame(BuildFrame(body));
}

void DriveLink::SendCommand(int axis, const QByteArray &letters)
{
    QByteArray body;
    body.append(AxisCharacter(axis));
    body.append(letters);
    SendFrame(BuildFrame(body));
}

void DriveLink::SendBlockReadRequest(int axis, double blockNumber)
{
    const qint64 block = RoundHalfEven(blockNumber);
    if (block < 0 || block > 32767)
        return;
    QByteArray body;
    body.append(AxisCharacter(axis));
    body.append('R');
    body.append(HexField(int(block)));
    SendFrame(BuildFrame(body));
}

void DriveLink::SendDownloadFrame(int axis, double loadAddress, const QByteArray &data)
{
    const qint64 paragraph = RoundHalfEven(loadAddress / 16.0);
    if (paragraph < 0 || paragraph > 32767) {
        // An address the frame cannot carry stops the transfer like a missing acknowledge.
        download.DownloadStatus = 1;
        return;
    }
    QByteArray body;
    body.append(AxisCharacter(axis));
    body.append('F');
    body.append(HexField(int(paragraph)));
    body.append(data);
    const QByteArray frame = BuildFrame(body);

    if (!download.DownloadFirstFrame) {
        // The previous frame's acknowledge: the drive may take long, e.g. while erasing.
        download.DownloadStatus = 1;
        if (ReceiveReply(1, 30.0) == QByteArray(1, Frame::ACK))
            download.DownloadStatus = 0;
    }
    if (download.DownloadStatus != 0)
        return;
    // The first frame's acknowledge comes after the erase, also when it is the last one.
    const bool first = download.DownloadFirstFrame;
    download.DownloadFirstFrame = false;
    ClearInput();
    SendFrame(frame);
    if (download.DownloadLastFrame) {
        download.DownloadStatus = 1;
        if (ReceiveReply(1, first ? 30.0 : 5.0) == QByteArray(1, Frame::ACK))
            download.DownloadStatus = 0;
        download.DownloadLastFrame = false;
    }
}

void DriveLink::WaitSeconds(double seconds)
{
    LinkClock &clock = m_transport.clock();
    const qint64 deadline = clock.nowUs() + qint64(seconds * UsPerSecond);
    for (qint64 now = clock.nowUs(); now < deadline; now = clock.nowUs())
        clock.sleepUs(deadline - now);
}

// ---- Parameters -------------------------------------------------------------

ReadResult DriveLink::ReadParameter(int axis, int parameter)
{
    if (!m_state.session.DriveOnline)
        return ReadResult::offline();
    if (refuseExchange())
        return ReadResult::error();
    const ExchangeScope exchange(*this);
    ClearInput();
    SendReadRequest(axis, parameter);
    return readResultOf(ReceiveReply(ReadReplyLength, ReadTimeout), parameter);
}

ReadResult DriveLink::readResultOf(const QByteArray &reply, int parameter)
{
    if (reply.size() < ReadReplyLength || reply[3] != ParameterCharacter(parameter) || !CheckReplyBcc(reply))
        return ReadResult::error();
    qint16 value = 0;
    if (!ParseHexField(reply.mid(4, 4), value))
        return ReadResult::error();
    if (parameter == 0)
        return ReadResult::value(DecodeDriveWord(value));
    return ReadResult::value(value);
}

namespace
{
// A reply that arrived whole with its check right, whichever request it answers: a
// reply lost on the way leaves the next one intact, a collision leaves none.
bool IntactReply(const QByteArray &reply)
{
    return reply.size() >= ReadReplyLength && CheckReplyBcc(reply);
}
}

void DriveLink::readPairOverlapped(int axis, int first, int second, ReadResult &firstResult, ReadResult &secondResult)
{
    firstResult = ReadResult::error();
    secondResult = ReadResult::error();
    if (!m_state.session.DriveOnline || refuseExchange())
        return;
    const ExchangeScope exchange(*this);
    ClearInput();
    const qint64 sent = nowUs();
    SendReadRequest(axis, first);
    SendReadRequest(axis, second);
    const QByteArray firstReply = ReceiveReply(ReadReplyLength, ReadTimeout);
    // The first reply overlapped the second request only if it began before that request
    // was off the line: a drive that waits longer before it answers (a two-wire line's
    // turnaround) sends both replies intact on any line, which shows nothing.
    const bool overlapped = nowUs() - sent < CharactersUs(m_state.session.PortSettings, 2 * ReadRequestLength + ReadReplyLength);
    firstResult = readResultOf(firstReply, first);
    QByteArray secondReply;
    if (firstResult.isValue()) {
        secondReply = ReceiveReply(ReadReplyLength, ReadTimeout);
        secondResult = readResultOf(secondReply, second);
        if (secondResult.isValue()) {
            m_overlapCarried = overlapped;
            return;
        }
    }
    // Silence or a lost reply tells nothing about the line: a failed read as it would
    // be one at a time. A garbled reply is what a half-duplex line makes of two
    // requests at once: once it is quiet, the reads go one at a time from here on.
    const QByteArray &failed = firstResult.isValue() ? secondReply : firstReply;
    if (failed.isEmpty() || IntactReply(failed))
        return;
    drainInput();
    m_overlapSuspended = true;
    if (!firstResult.isValue())
        firstResult = ReadParameter(axis, first);
    if (firstResult.isValue())
        secondResult = ReadParameter(axis, second);
}

int DriveLink::DecodeDriveWord(int word)
{
    DriveSession &session = m_state.session;
    const int w = qint16(word);
    session.ExtendedPolePairs = w < 0;
    session.MaxPolePairs = w < 0 ? 32 : 6;
    session.MotorType = (w >> 4) & 0xF;
    session.FeedbackType = (w >> 8) & 0xF;
    return (w & 0xF) + 16 * ((w >> 12) & 0x3);
}

int DriveLink::EncodeDriveWord(int polePairs) const
{
    const DriveSession &session = m_state.session;
    int word;
    if (session.ExtendedPolePairs) {
        const int p = qBound(1, polePairs, session.MaxPolePairs);
        word = -32768 + 256 * (p & 48) + (p & 15);
    } else {
        word = qBound(1, polePairs, 6);
    }
    return word + 16 * session.MotorType + 256 * session.FeedbackType;
}

void DriveLink::showReminder(const QString &text)
{
    const EventsRunScope events(*this);
    m_person.showMessage(text, QStringLiteral("Parameter change..."), PersonService::Icon::Exclamation);
}

void DriveLink::SendWriteRequest(int axis, int value, int parameter)
{
    if (refuseExchange())
        return;
    const ExchangeScope exchange(*this);
    const ProcessFlags &flags = m_state.flags;
    if (parameter == 0 && !flags.QuietWrite)
        value = EncodeDriveWord(value);
    if (parameter >= 0 && parameter <= 207) {
        QByteArray body;
        body.append(AxisCharacter(axis));
        body.append('W');
        body.append(ParameterCharacter(parameter));
        body.append(HexField(value));
        SendFrame(BuildFrame(body));
    }
}

bool DriveLink::WriteParameter(int axis, int value, int parameter)
{
    if (!m_state.session.DriveOnline || refuseExchange())
        return false;
    // The write, its acknowledge and its reminder box are one exchange.
    const ExchangeScope exchange(*this);
    SendWriteRequest(axis, value, parameter);
    const QByteArray ack = ReceiveReply(1, AckTimeout);
    if (ack != QByteArray(1, Frame::ACK)) {
        ConnectDrive();
        return false;
    }
    // Only a write the drive took is one to save: a refused or lost one reminds of
    // nothing and leaves the unsaved-changes mark as it was.
    ProcessFlags &flags = m_state.flags;
    if (!flags.QuietWrite) {
        if (m_state.activeAfterSave.contains(parameter)) {
            if (parameter != flags.LastWrittenParameter) {
                showReminder(QStringLiteral("Activ only after save!"));
                flags.UnsavedChanges = true;
            }
        } else if (parameter > 52 || parameter <= 40) {
            if (!flags.UnsavedChanges) {
                showReminder(QStringLiteral("Save to fix changes!"));
                flags.UnsavedChanges = true;
            }
        }
    }
    flags.LastWrittenParameter = parameter;
    return true;
}

bool DriveLink::ReadParameterList(int axis, const QVector<int> &list, int last)
{
    if (refuseExchange())
        return false;
    const ExchangeScope exchange(*this);
    ClearInput();
    if (!m_state.session.DriveOnline) {
        ClearInput();
        return false;
    }
    ClearInput();
    // Automatic and always both start overlapped: on a full-duplex line (a network
    // port is one by nature) the list runs at the replies' pace, and the first garbled
    // reply turns them off for this port. The requests are the same either way.
    const bool overlapped = m_state.session.OverlappedReads != OverlappedReadMode::Never && !m_overlapSuspended;
    return readList(axis, list, last, 0, overlapped);
}

DriveLink::LineOverlap DriveLink::lineOverlap() const
{
    if (m_overlapSuspended)
        return LineOverlap::NotCarried;
    return m_overlapCarried ? LineOverlap::Carried : LineOverlap::Unknown;
}

namespace
{
int ListEntry(const QVector<int> &list, int index)
{
    return index >= 0 && index < list.size() ? list[index] : 208;
}
}

bool DriveLink::acceptListReply(const QByteArray &reply, int parameter)
{
    qint16 value = 0;
    if (reply.size() < ReadReplyLength || reply[3] != ParameterCharacter(parameter) || !CheckReplyBcc(reply)
        || !ParseHexField(reply.mid(4, 4), value))
        return false;
    m_state.lastRead[parameter] = parameter == 0 ? qint16(DecodeDriveWord(value)) : value;
    return true;
}

void DriveLink::listStep(int j, int last)
{
    // Two requests may be out: nothing the progress windows do may add one.
    const EventsRunScope events(*this);
    emit listProgress(j, last + 1);
    if (last > 17 && last < 50 && j % 2 == 0)
        emit scopeGaugeStep();
    else if (last == 95)
        emit progressWindowStep();
}

// One at a time, the request for the next entry leaves only when the previous reply
// is in: the line carries one request or one reply at a time, on any kind of line.
//
// Overlapped, two requests are truly outstanding: the next request leaves as soon as a
// reply is in, so on a full-duplex line it travels while the drive sends the previous
// reply and the list takes about the time of its replies alone. On a half-duplex line
// the request and the reply collide and both are garbled: the first reply that is not
// exactly the one expected stops the overlap, the line is left to fall quiet and the
// rest of the list is read one request at a time. A garbled value never passes (the
// check character and the parameter character are both tested).
bool DriveLink::readList(int axis, const QVector<int> &list, int last, int from, bool overlapped)
{
    const qint64 start = nowUs();
    const qint64 limitUs = (qint64(ReadTimeout * UsPerSecond) + replyAllowanceUs()) * (last + 1 - from);
    int i = from;
    int j = from;
    while (!m_state.flags.DownloadInProgress) {
        // One request a turn; overlapped, as many as keep two on the line.
        do {
            if (i > last || i >= j + 2 || ListEntry(list, i) > 207)
                break;
            SendReadRequest(axis, ListEntry(list, i));
            ++i;
        } while (overlapped);
        const QByteArray reply = ReceiveReply(ReadReplyLength, ReadTimeout);
        if (!reply.isEmpty()) {
            if (!acceptListReply(reply, ListEntry(list, j))) {
                if (!overlapped) {
                    ClearInput();
                    return false;
                }
                // Automatic, on a line that has shown it carries overlapped reads, a bad
                // reply is a fault of the line or the drive, not of the overlap: the
                // list fails as it would one request at a time. Unless it bears a
                // collision's mark: the reply garbled and the request sent during it
                // lost, never answered (noise spares the request; its reply follows).
                if (m_overlapCarried && m_state.session.OverlappedReads == OverlappedReadMode::Automatic
                    && !collided(reply, i > j + 1)) {
                    drainInput();
                    return false;
                }
                drainInput();
                m_overlapSuspended = true;
                m_overlapCarried = false;
                if (m_state.session.OverlappedReads == OverlappedReadMode::Always) {
                    const EventsRunScope events(*this);
                    emit overlappedReadsSuspended();
                }
                return readList(axis, list, last, j, false);
            }
            // Every request after a list's first went out while another was on the
            // line: its reply, intact, shows that the line carries both directions.
            if (overlapped && j > from)
                m_overlapCarried = true;
            ++j;
            if (j == last + 1) {
                emit listProgress(j, last + 1);
                return true;
            }
            listStep(j, last);
        }
        // A port that failed can deliver nothing more: end the list at once rather
        // than spin through its time-out.
        if (nowUs() - start >= limitUs || !m_state.session.PortUsable) {
            ConnectDrive();
            ClearInput();
            return false;
        }
        if (ListEntry(list, j) > 207)
            return true;
    }
    return true;
}

bool DriveLink::collided(const QByteArray &badReply, bool requestOutstanding)
{
    if (!requestOutstanding || IntactReply(badReply))
        return false;
    return !IntactReply(ReceiveReply(ReadReplyLength, ReadTimeout));
}

void DriveLink::drainInput()
{
    // The other request's reply (or what is left of it) may still be on its way.
    constexpr double QuietSeconds = 0.05;
    struct QuietWait
    {
        bool &flag;
        explicit QuietWait(bool &f) : flag(f) { flag = true; }
        ~QuietWait() { flag = false; }
    } quiet(m_quietWait);
    const qint64 start = nowUs();
    while (m_state.session.PortUsable && nowUs() - start < qint64(2 * ReadTimeout * UsPerSecond)) {
        if (ReceiveReply(2 * ReadReplyLength, QuietSeconds).isEmpty())
            break;
    }
    ClearInput();
}
