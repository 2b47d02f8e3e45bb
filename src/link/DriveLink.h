#pragma once

#include "link/DriveSession.h"
#include "link/Transport.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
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
    Transport &transport() { return m_transport; }
    // The listener told of every identification; null for none.
    void setIdentityListener(DriveIdentityListener *listener) { m_listener = listener; }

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
    void WriteParameter(int axis, int value, int parameter);
    void SendWriteRequest(int axis, int value, int parameter);
    int DecodeDriveWord(int word);
    int EncodeDriveWord(int polePairs) const;
    bool ReadParameterList(int axis, const QVector<int> &list, int last);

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

private:
    void showReminder(const QString &text);
    qint64 nowUs() { return m_transport.clock().nowUs(); }

    DriveLinkState m_state;
    Transport &m_transport;
    PersonService &m_person;
    DriveIdentityListener *m_listener = nullptr;
};
