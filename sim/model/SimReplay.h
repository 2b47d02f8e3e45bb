#pragma once

#include <QByteArray>
#include <QHash>
#include <QQueue>
#include <QString>

#include <optional>

class QIODevice;

// One line of a line log as the replay takes it: a frame sent, a reply taken, the
// start of a session, or a row the replay has no use for (a note, a refusal).
struct ReplayRow
{
    enum class Kind { Sent, Received, SessionStart, Other };
    // Why a line is no line log entry.
    enum class Problem { None, NotJson, NoDirection, NotHex, DamagedFrame };
    Kind kind = Kind::Other;
    Problem problem = Problem::None;
    QByteArray bytes;
    int expected = 0; // bytes the link waited for (replies)

    // The row a JSON line holds; problem set when it holds none.
    static ReplayRow parse(const QByteArray &line);
};

// The replies a line log recorded, request by request, for a drive that plays a
// field session back. Each request frame has its replies in the order they came;
// the same request again takes the next one. A recorded silence (a request that
// was never answered, or timed out with nothing) is an empty reply. A log of
// several sessions (one port opened after another) plays back as one.
class SimReplay
{
public:
    // A log is read a line at a time and only its frames are kept; beyond these
    // bounds it is refused. One file of the always-on log holds 40 MB; a row is a
    // few hundred bytes (a download frame's the longest, under 2 KB).
    static constexpr qint64 MaxLogBytes = 256LL * 1024 * 1024;
    static constexpr qint64 MaxRowBytes = 64 * 1024;
    // Requests kept waiting for a reply: the link never has more than two out, so
    // older ones were never answered.
    static constexpr int MaxPending = 16;

    // Reads a line log in JSON lines, as the tool saves it. False with a message
    // that names the file and the line when it is not one.
    bool load(const QString &path, QString *error);
    bool loadText(const QByteArray &text, const QString &name, QString *error);

    // The next recorded reply to this request frame; nothing when the log holds none (left).
    std::optional<QByteArray> take(const QByteArray &frame);

    int requests() const { return m_requests; }
    int replies() const { return m_replies; }

private:
    bool read(QIODevice &device, const QString &name, QString *error);

    QHash<QByteArray, QQueue<QByteArray>> m_byRequest;
    int m_requests = 0;
    int m_replies = 0;
};
