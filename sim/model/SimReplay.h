#pragma once

#include <QByteArray>
#include <QHash>
#include <QQueue>
#include <QString>

#include <optional>

// The replies a line log recorded, request by request, for a drive that plays a
// field session back. Each request frame has its replies in the order they came;
// the same request again takes the next one. A recorded silence (a request that
// was never answered, or timed out with nothing) is an empty reply.
class SimReplay
{
public:
    // Reads a line log in JSON lines, as the tool saves it. False with a message
    // that names the file and the line when it is not one.
    bool load(const QString &path, QString *error);
    bool loadText(const QByteArray &text, const QString &name, QString *error);

    // The next recorded reply to this request frame; nothing when the log holds none (left).
    std::optional<QByteArray> take(const QByteArray &frame);

    int requests() const { return m_requests; }
    int replies() const { return m_replies; }

private:
    QHash<QByteArray, QQueue<QByteArray>> m_byRequest;
    int m_requests = 0;
    int m_replies = 0;
};
