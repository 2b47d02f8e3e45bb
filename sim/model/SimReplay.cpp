#include "SimReplay.h"

#include "SimFrames.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

namespace
{
// The request a reply of this shape answers: a parameter read's reply names its
// axis and parameter, an acknowledge answers a write or a download frame.
bool Fits(const QByteArray &request, const QByteArray &reply)
{
    if (request.size() == 6 && request[2] == 'R')
        return reply.size() == 10 && reply[1] == request[1] && reply[2] == 'R' && reply[3] == request[3];
    if (request.size() == 10 && request[2] == 'W')
        return reply.size() == 1;
    return false;
}

// Requests that wait for an answer (reads, writes, block reads, download frames).
bool AwaitsReply(const QByteArray &request)
{
    return request.size() > 3 && (request[2] == 'R' || request[2] == 'W' || request[2] == 'F');
}

bool IsFrame(const QByteArray &bytes)
{
    return bytes.size() >= 3 && bytes.front() == SimFrames::Stx && bytes[bytes.size() - 2] == SimFrames::Etx
        && SimFrames::bcc(bytes.constData(), bytes.size() - 1) == quint8(bytes.back());
}

bool ParseHex(const QString &text, QByteArray &bytes)
{
    const QByteArray digits = text.toLatin1().replace(' ', QByteArray());
    if (digits.size() % 2 != 0)
        return false;
    for (char c : digits) {
        if (SimFrames::hexDigit(c) < 0)
            return false;
    }
    bytes = QByteArray::fromHex(digits);
    return true;
}
} // namespace

bool SimReplay::load(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return false;
    }
    return loadText(f.readAll(), path, error);
}

bool SimReplay::loadText(const QByteArray &text, const QString &name, QString *error)
{
    const auto fail = [&](const QString &message) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(name, message);
        m_byRequest.clear();
        m_requests = m_replies = 0;
        return false;
    };
    m_byRequest.clear();
    m_requests = m_replies = 0;

    QList<QByteArray> pending; // requests sent and not answered yet, oldest first
    const auto answer = [&](qsizetype index, const QByteArray &reply) {
        // Those sent before it were never answered.
        for (qsizetype i = 0; i < index; ++i)
            m_byRequest[pending[i]].enqueue(QByteArray());
        m_byRequest[pending[index]].enqueue(reply);
        ++m_replies;
        pending.remove(0, index + 1);
    };

    const QList<QByteArray> lines = text.split('\n');
    const bool endsWithLineEnd = text.endsWith('\n');
    int frames = 0;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QByteArray line = lines[n].trimmed();
        if (line.isEmpty())
            continue;
        const bool lastLine = n == lines.size() - 1;
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
        if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
            if (frames == 0 && !line.startsWith('{'))
                return fail(QStringLiteral("not a line log (line %1 is not one of its entries; replay reads the JSON lines form)").arg(n + 1));
            if (lastLine && !endsWithLineEnd)
                return fail(QStringLiteral("the log ends in the middle of a frame (line %1 is cut off)").arg(n + 1));
            return fail(QStringLiteral("line %1 is not a line log entry").arg(n + 1));
        }
        const QJsonObject o = doc.object();
        const QString direction = o.value(QStringLiteral("direction")).toString();
        if (direction != QLatin1String("sent") && direction != QLatin1String("received") && direction != QLatin1String("event"))
            return fail(QStringLiteral("not a line log (line %1 has no direction)").arg(n + 1));
        if (direction == QLatin1String("event")) {
            // The port opened again: nothing sent before answers after it.
            if (o.value(QStringLiteral("kind")).toString() == QLatin1String("port opened")) {
                for (const QByteArray &request : std::as_const(pending))
                    m_byRequest[request].enqueue(QByteArray());
                pending.clear();
            }
            continue;
        }
        QByteArray bytes;
        if (!ParseHex(o.value(QStringLiteral("hex")).toString(), bytes))
            return fail(QStringLiteral("line %1: the bytes are not hexadecimal").arg(n + 1));
        ++frames;
        if (direction == QLatin1String("sent")) {
            if (!IsFrame(bytes))
                return fail(QStringLiteral("line %1: the frame sent is cut off or damaged").arg(n + 1));
            pending.append(bytes);
            ++m_requests;
            continue;
        }
        if (pending.isEmpty())
            continue; // a reply to nothing in this log: it began in the middle of an exchange
        const int expected = o.value(QStringLiteral("expected")).toInt(bytes.size());
        qsizetype index = -1;
        for (qsizetype i = 0; i < pending.size() && index < 0; ++i) {
            if (Fits(pending[i], bytes))
                index = i;
        }
        if (index < 0 && bytes.size() < expected) {
            for (qsizetype i = 0; i < pending.size() && index < 0; ++i) {
                if (AwaitsReply(pending[i]))
                    index = i;
            }
        }
        answer(index < 0 ? pending.size() - 1 : index, bytes);
    }
    if (frames == 0)
        return fail(QStringLiteral("not a line log (no frames in it)"));
    return true;
}

std::optional<QByteArray> SimReplay::take(const QByteArray &frame)
{
    auto it = m_byRequest.find(frame);
    if (it == m_byRequest.end() || it->isEmpty())
        return std::nullopt;
    return it->dequeue();
}
