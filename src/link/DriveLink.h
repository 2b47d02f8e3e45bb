#pragma once

#include "link/DriveSession.h"
#include "link/EchoFilter.h"
#include "link/LineTap.h"
#include "link/Transport.h"

#include <QByteArray>
#include <QObject>
#include <QList>
#include <QSet>
#include <QString>
#include <utility>
#include <QVector>

class PersonService;

// Outcome of a parameter read: a value, or "error" (no valid reply), or
// "offline" (the drive is not online; nothing was sent).
class ReadResult
{
public:
    enum class Kind { Value, Error, Offline };

    static ReadResult value(int v) { return ReadResult(Kind::Value, v); }
    static ReadResult error() { return ReadResult(Kind::Error, 0); }
    static ReadResult offline() { return ReadResult(Kind::Offline, 0); }

    Kind kind() const { return m_kind; }
    bool isValue() const { return m_kind == Kind::Value; }
    bool isError() const { return m_kind == Kind::Error; }
    bool isOffline() const { return m_kind == Kind::Offline; }
    int toInt() const { return m_value; }

    friend bool operator==(const ReadResult &, const ReadResult &) = default;

private:
    ReadResult(Kind kind, int value) : m_kind(kind), m_value(value) {}
    Kind m_kind;
    int m_value;
};

// State of one program transfer, owned by the download window.
struct DownloadHandshake
{
    bool DownloadFirstFrame = false;
    bool DownloadLastFrame = false;
    int DownloadStatus = 0;
};

// The process-wide state the drive link reads and changes.
struct DriveLinkState
{
    DriveSession &session;
    ProcessFlags &flags;
    LastReadValues &lastRead;
    // Parameters that take effect only after a store (their own save reminder).
    const QSet<int> &activeAfterSave;
};

// What the layer above does when ConnectDrive has identified the drive or found it
// offline: catalogue, scales and captions live there, not in the link.
class DriveIdentityListener
{
public:
    virtual ~DriveIdentityListener() = default;
    // The drive answered every identity read (the session holds its identity);
    // controlMode is the read of parameter 26 that followed.
    virtual void driveIdentified(const ReadResult &controlMode) = 0;
    // The drive is taken as offline (DriveOnline already clear).
    virtual void driveOffline() = 0;
};

// The only code that talks to the drive: frames, parameter access, identification
// and the drive commands. Blocking, on the caller's thread.
class DriveLink : public QObject
{
    Q_OBJECT
public:
    static constexpr int PortFailure = -1;

    DriveLink(const DriveLinkState &state, Transport &transport, PersonService &person, QObject *parent = nullptr);

    DriveSession &session() { return m_state.session; }
    ProcessFlags &flags() { return m_state.flags; }
    Transport &transport() { return m_port; }
    // The listener told of every identification; null for none.
    void setIdentityListener(DriveIdentityListener *listener) { m_listener = listener; }
    // The tap told of every frame, reply and refusal; null for none.
    void setLineTap(LineTap *tap) { m_tap = tap; }
    LineTap *lineTap() const { return m_tap; }
    // Tells the tap of something that happened to the line besides its frames (a
    // reconnection, a retry, an echo seen): one row of the line log.
    void noteLine(const LineNote &note);

    // One request on the line at a time. An exchange (a read, a write with its
    // acknowledge, a list read, an identification, a drive command) may let window
    // events run inside it: a save reminder or a refusal message is a modal box, the
    // progress signals repaint windows. Whatever those events start on the link is
    // refused there and touches nothing: nothing is sent, the input is not cleared (it
    // may hold the pending acknowledge), no reconnection follows. A refused read gives
    // "error", a refused list read false, a refused torque check true (the function
    // does not run); a refused write, identification or command does nothing.
    // busy() is true for the whole exchange, so timer-driven readers skip their turn
    // rather than being refused.
    [[nodiscard]] bool busy() const { return m_exchangeDepth > 0; }
    // Exchanges refused so far, for diagnostics.
    int refusedExchanges() const { return m_refused; }

    // The whole line for one owner (the program download, for the life of its
    // window): while a reservation is held, every exchange, every low-level send,
    // receive or buffer clear and the port's closing or reopening that is not made
    // inside an OwnerScope is refused like an exchange started while events run.
    // Events let run inside the owner's scope (EventsRunScope) are refused too, so
    // whatever a window event starts in the middle of the owner's work touches nothing.
    // A window holding the line or driving the motor's command names itself for its
    // lifetime (a reservation's owner, a running automatic command, a macro's write),
    // so that a window refused the line can say who holds it instead of blaming the drive.
    class Holder
    {
    public:
        Holder(DriveLink &link, const QString &name) : m_link(link), m_id(++link.m_lastHolderId)
        {
            if (!name.isEmpty())
                m_link.m_holders.append({m_id, name});
        }
        ~Holder()
        {
            m_link.m_holders.removeIf([this](const auto &holder) { return holder.first == m_id; });
        }
        Holder(const Holder &) = delete;
        Holder &operator=(const Holder &) = delete;

    private:
        DriveLink &m_link;
        int m_id;
    };
    // A named reservation names its owner as the line's holder.
    class Reservation
    {
    public:
        explicit Reservation(DriveLink &link, const QString &holder = {}) : m_link(link), m_holder(link, holder)
        {
            ++m_link.m_reservations;
        }
        ~Reservation() { --m_link.m_reservations; }
        Reservation(const Reservation &) = delete;
        Reservation &operator=(const Reservation &) = delete;

    private:
        DriveLink &m_link;
        Holder m_holder;
    };
    // Marks the reservation owner's own use of the line for its lifetime. Events let
    // run inside it stay refused, whoever they call.
    class OwnerScope
    {
    public:
        explicit OwnerScope(DriveLink &link) : m_link(link) { ++m_link.m_ownerDepth; }
        ~OwnerScope() { --m_link.m_ownerDepth; }
        OwnerScope(const OwnerScope &) = delete;
        OwnerScope &operator=(const OwnerScope &) = delete;

    private:
        DriveLink &m_link;
    };
    // Marks a place inside an exchange (or the owner's work) where window events may
    // run: nothing those events start reaches the line.
    class EventsRunScope
    {
    public:
        explicit EventsRunScope(DriveLink &link) : m_link(link) { ++m_link.m_eventsRunning; }
        ~EventsRunScope() { --m_link.m_eventsRunning; }
        EventsRunScope(const EventsRunScope &) = delete;
        EventsRunScope &operator=(const EventsRunScope &) = delete;

    private:
        DriveLink &m_link;
    };
    // True while a reservation is held.
    bool reserved() const { return m_reservations > 0; }
    // The window named first among those holding the line or the command; empty for none.
    QString holder() const { return m_holders.isEmpty() ? QString() : m_holders.first().second; }

    // Frames and transport
    int OpenSerialPort(int portNumber, const QString &settings);
    void ClosePort();
    void SendFrame(const QByteArray &frame);
    void ClearInput();
    void ClearOutput();
    QByteArray ReceiveReply(int length, double timeoutSeconds);
    void SendReadRequest(int axis, int parameter);
    void SendCommand(int axis, const QByteArray &letters);
    void SendBlockReadRequest(int axis, double blockNumber);
    void SendDownloadFrame(int axis, double loadAddress, const QByteArray &data);
    void WaitSeconds(double seconds);

    DownloadHandshake download;

    // Parameters
    ReadResult ReadParameter(int axis, int parameter);
    // True when the drive acknowledged the write (false: refused, offline, or no
    // acknowledge, after which the drive has been identified again).
    bool WriteParameter(int axis, int value, int parameter);
    void SendWriteRequest(int axis, int value, int parameter);
    int DecodeDriveWord(int word);
    int EncodeDriveWord(int polePairs) const;
    bool ReadParameterList(int axis, const QVector<int> &list, int last);
    // True after an overlapped list read found that the line does not carry two
    // requests at once (a half-duplex line): list reads go one request at a time
    // until the port is opened again.
    bool overlapSuspended() const { return m_overlapSuspended; }
    // What the link found out about the line since the port opened: with overlapped
    // reads "Automatic", the identification reads its last two parameters back to
    // back, and otherwise the first list read of two or more entries made overlapped
    // finds it out. A reply intact while another request was on the line shows that
    // the line carries overlapped reads; a garbled one that it does not.
    enum class LineOverlap { Unknown, Carried, NotCarried };
    LineOverlap lineOverlap() const;

    // Identification
    void ConnectDrive();
    // The drive is taken as offline: DriveOnline cleared, the panels emptied.
    void ShowDriveOffline();

    // Drive commands
    bool IsTorqueEnabled();
    void StoreParametersInDrive();
    void RestartDrive();

signals:
    // One step of the acquisition gauge of the scope (+2 samples).
    void scopeGaugeStep();
    // One step of the progress window (+1 parameter).
    void progressWindowStep();
    // Another 0.4 s of a restart wait passed during a program download.
    void restartWaitDot();
    // A list read accepted its done-th reply of total.
    void listProgress(int done, int total);
    // Overlapped list reads, asked for "Always", met a line that garbles them and
    // stopped for now. ("Automatic" falls back without a word: that is its purpose.)
    void overlappedReadsSuspended();

private:
    // Marks one exchange (nested ones count too) for its lifetime.
    class ExchangeScope
    {
    public:
        explicit ExchangeScope(DriveLink &link) : m_link(link) { ++m_link.m_exchangeDepth; }
        ~ExchangeScope() { --m_link.m_exchangeDepth; }
        ExchangeScope(const ExchangeScope &) = delete;
        ExchangeScope &operator=(const ExchangeScope &) = delete;

    private:
        DriveLink &m_link;
    };
    // True (and counted) when an exchange is started while another one lets events
    // run, or while the line is reserved and this is not its owner's work.
    [[nodiscard]] bool refuseExchange();

    void showReminder(const QString &text);
    // The value a read reply carries for parameter, or "error".
    ReadResult readResultOf(const QByteArray &reply, int parameter);
    // Two reads with both requests on the line at once (a line not yet found out):
    // both replies intact show that it carries overlapped reads; a garbled one that it
    // does not, and the reads are made again one at a time.
    void readPairOverlapped(int axis, int first, int second, ReadResult &firstResult, ReadResult &secondResult);
    // The list from entry `from` on, one request at a time or two on the line at once
    // (overlapped, falling back to one at a time on a garbled reply).
    bool readList(int axis, const QVector<int> &list, int last, int from, bool overlapped);
    // Stores an accepted reply of the list read; false when it is not entry j's reply.
    bool acceptListReply(const QByteArray &reply, int parameter);
    // After a garbled reply on a line that carried overlapped reads: true when the
    // request sent while it came (requestOutstanding) gets no intact reply either, as on a
    // half-duplex line where the two collided; false for noise, which spares the request.
    bool collided(const QByteArray &badReply, bool requestOutstanding);
    // A request's echo came back ahead of its reply.
    void echoSeen(const QByteArray &echo);
    // Waits until the line has been quiet for a while, then clears the input.
    void drainInput();
    // The open port stopped working: told once, with the transport's cause.
    void loseLine();
    // The identification failed at the read of parameter.
    void identificationFailed(int parameter);
    // Progress after the j-th accepted reply of a list (not the last).
    void listStep(int j, int last);
    qint64 nowUs() { return m_transport.clock().nowUs(); }
    // What a network port adds to a reply time-out; nothing on a serial line.
    qint64 replyAllowanceUs() const
    {
        return m_transport.isNetwork() ? qint64(qMax(0, m_state.session.NetworkAllowanceMs)) * 1000 : 0;
    }

    DriveLinkState m_state;
    Transport &m_port;
    // The port with each request's echo taken out of its input; every exchange uses it.
    EchoFilter m_echoFilter;
    Transport &m_transport;
    PersonService &m_person;
    DriveIdentityListener *m_listener = nullptr;
    int m_exchangeDepth = 0;
    int m_eventsRunning = 0;
    int m_refused = 0;
    int m_reservations = 0;
    int m_ownerDepth = 0;
    QList<std::pair<int, QString>> m_holders;
    int m_lastHolderId = 0;
    bool m_overlapSuspended = false;
    bool m_overlapCarried = false;
    LineTap *m_tap = nullptr;
    bool m_quietWait = false;     // drainInput's reads: no reply is due
    // What the log was last told of the drive since the port opened: each change is one row.
    bool m_offlineNoted = false;
    bool m_onlineNoted = false;
};
