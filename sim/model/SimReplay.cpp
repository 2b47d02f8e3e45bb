/*
 * Reads a line log in JSON lines into a table of recorded replies keyed by the exact request
 * bytes, which take then hands out. read goes line by line: ReplayRow::parse classifies each line,
 * sent frames join a pending list, and each reply is matched to the oldest pending request whose
 * shape it fits, else, when it came short, to the oldest request that awaits a reply, else to the
 * newest; requests passed over are given an empty reply. Any malformed row refuses the whole log
 * and clears what was gathered. Repeated takes for the same request return its replies in recorded
 * order.
 */
#include "SimReplay.h"

#include "SimFrames.h"

#include <QBuffer>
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
    // A 6-byte read with 'R' at index 2 takes a 10-byte reply that repeats its bytes 1 and 3, so
    // of several reads waiting the one named is picked.
    if (request.size() == 6 && request[2] == 'R')
        return reply.size() == 10 && reply[1] == request[1] && reply[2] == 'R' && reply[3] == request[3];
    // Any one-byte reply fits a write, so it goes to the oldest write waiting.
    if (request.size() == 10 && request[2] == 'W')
        return reply.size() == 1;
    // Other requests are matched only by AwaitsReply or as the newest pending one.
    return false;
}

// Requests that wait for an answer (reads, writes, block reads, download frames).
bool AwaitsReply(const QByteArray &request)
{
    return request.size() > 3 && (request[2] == 'R' || request[2] == 'W' || request[2] == 'F');
}

bool IsFrame(const QByteArray &bytes)
{
    // A frame starts with Stx, has Etx just before its last byte, and that last byte equals bcc
    // over all the bytes before it.
    return bytes.size() >= 3 && bytes.front() == SimFrames::Stx && bytes[bytes.size() - 2] == SimFrames::Etx
        && SimFrames::bcc(bytes.constData(), bytes.size() - 1) == quint8(bytes.back());
}

bool ParseHex(const QString &text, QByteArray &bytes)
{
    // Spaces are dropped; each remaining character is checked so a stray one refuses the row
    // instead of reaching fromHex. An empty string gives no bytes and succeeds.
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

constexpr qint64 Megabyte = 1024 * 1024;
} // namespace

ReplayRow ReplayRow::parse(const QByteArray &line)
{
    ReplayRow row;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
    // Anything but a JSON object, a cut-off last line included, is NotJson.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        row.problem = Problem::NotJson;
        return row;
    }
    const QJsonObject o = doc.object();
    const QString direction = o.value(QStringLiteral("direction")).toString();
    if (direction == QLatin1String("event")) {
        // Rows of a newer log the replay does not know are events too: skipped.
        if (o.value(QStringLiteral("kind")).toString() == QLatin1String("port opened"))
            row.kind = Kind::SessionStart;
        // Event rows other than "port opened" stay Kind::Other.
        return row;
    }
    if (direction != QLatin1String("sent") && direction != QLatin1String("received")) {
        row.problem = Problem::NoDirection;
        return row;
    }
    if (!ParseHex(o.value(QStringLiteral("hex")).toString(), row.bytes)) {
        row.problem = Problem::NotHex;
        return row;
    }
    if (direction == QLatin1String("sent")) {
        // A damaged sent frame keeps kind Sent, but its problem makes read refuse the log.
        if (!IsFrame(row.bytes))
            row.problem = Problem::DamagedFrame;
        row.kind = Kind::Sent;
        return row;
    }
    row.kind = Kind::Received;
    // Without "expected" the reply's own length is used, so such a reply never counts as short.
    row.expected = o.value(QStringLiteral("expected")).toInt(int(row.bytes.size()));
    return row;
}

bool SimReplay::load(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return false;
    }
    return read(f, path, error);
}

bool SimReplay::loadText(const QByteArray &text, const QString &name, QString *error)
{
    // QBuffer needs a writable byte array to point at; the copy lives until read returns.
    QByteArray copy = text;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return read(buffer, name, error);
}

bool SimReplay::read(QIODevice &device, const QString &name, QString *error)
{
    const auto fail = [&](const QString &message) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(name, message);
        m_byRequest.clear();
        m_requests = m_replies = 0;
        return false;
    };
    // Loading replaces any earlier log, even when this one is refused.
    m_byRequest.clear();
    m_requests = m_replies = 0;
    // Refused up front when the device reports its size; the running total below bounds it again
    // line by line.
    if (device.size() > MaxLogBytes)
        return fail(QStringLiteral("the log holds %1 MB, more than the %2 MB a replay reads; replay a part of it "
                                   "(for example one file of the rotated log)")
                        .arg(device.size() / Megabyte)
                        .arg(MaxLogBytes / Megabyte));

    QList<QByteArray> pending; // requests sent and not answered yet, oldest first
    // Each of the oldest count requests gets an empty reply, a recorded silence, and leaves the
    // pending list.
    const auto unanswered = [&](qsizetype count) {
        for (qsizetype i = 0; i < count; ++i)
            m_byRequest[pending[i]].enqueue(QByteArray());
        pending.remove(0, count);
    };
    const auto answer = [&](qsizetype index, const QByteArray &reply) {
        // Those sent before it were never answered.
        unanswered(index);
        // After the removal the matched request is first in the list.
        m_byRequest[pending.takeFirst()].enqueue(reply);
        ++m_replies;
    };

    int frames = 0;
    qint64 total = 0;
    for (int n = 1; !device.atEnd(); ++n) {
        // A line longer than the bound comes back without its newline while more of the device
        // remains.
        const QByteArray raw = device.readLine(MaxRowBytes + 1);
        total += raw.size();
        if (total > MaxLogBytes)
            return fail(QStringLiteral("the log holds more than the %1 MB a replay reads; replay a part of it").arg(MaxLogBytes / Megabyte));
        const bool whole = raw.endsWith('\n');
        // Cut short by the bound, not by the end of the log.
        if (!whole && !device.atEnd())
            return fail(QStringLiteral("line %1 is longer than any line log entry (%2 KB)").arg(n).arg(MaxRowBytes / 1024));
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const ReplayRow row = ReplayRow::parse(line);
        switch (row.problem) {
        case ReplayRow::Problem::None:
            break;
        case ReplayRow::Problem::NotJson:
            // A first line that is neither JSON nor starts with '{' means another format; a line
            // without its newline at the end of the device means a cut-off log.
            if (frames == 0 && !line.startsWith('{'))
                return fail(QStringLiteral("not a line log (line %1 is not one of its entries; replay reads the JSON lines form)").arg(n));
            if (!whole && device.atEnd())
                return fail(QStringLiteral("the log ends in the middle of a frame (line %1 is cut off)").arg(n));
            return fail(QStringLiteral("line %1 is not a line log entry").arg(n));
        case ReplayRow::Problem::NoDirection:
            return fail(QStringLiteral("not a line log (line %1 has no direction)").arg(n));
        case ReplayRow::Problem::NotHex:
            return fail(QStringLiteral("line %1: the bytes are not hexadecimal").arg(n));
        case ReplayRow::Problem::DamagedFrame:
            return fail(QStringLiteral("line %1: the frame sent is cut off or damaged").arg(n));
        }
        switch (row.kind) {
        case ReplayRow::Kind::SessionStart:
            // The port opened again: nothing sent before answers after it.
            unanswered(pending.size());
            continue;
        case ReplayRow::Kind::Other:
            continue;
        case ReplayRow::Kind::Sent:
            ++frames;
            // Keeps at most MaxPending waiting: the oldest is given up as unanswered.
            if (pending.size() == MaxPending)
                unanswered(1);
            pending.append(row.bytes);
            ++m_requests;
            continue;
        case ReplayRow::Kind::Received:
            ++frames;
            break;
        }
        if (pending.isEmpty())
            continue; // a reply to nothing in this log: it began in the middle of an exchange
        qsizetype index = -1;
        // First choice: the oldest pending request the reply's shape fits.
        for (qsizetype i = 0; i < pending.size() && index < 0; ++i) {
            if (Fits(pending[i], row.bytes))
                index = i;
        }
        // A reply shorter than awaited, such as a timeout's partial bytes, goes to the oldest
        // request that awaits any reply.
        if (index < 0 && row.bytes.size() < row.expected) {
            for (qsizetype i = 0; i < pending.size() && index < 0; ++i) {
                if (AwaitsReply(pending[i]))
                    index = i;
            }
        }
        // Otherwise the newest: with a write and then a read pending, a 10-byte reply naming the
        // read goes to it at index 1 and the write first gets an empty reply.
        answer(index < 0 ? pending.size() - 1 : index, row.bytes);
    }
    // A log of only events or blank lines is refused.
    if (frames == 0)
        return fail(QStringLiteral("not a line log (no frames in it)"));
    return true;
}

std::optional<QByteArray> SimReplay::take(const QByteArray &frame)
{
    auto it = m_byRequest.find(frame);
    // An unknown request, or one whose replies are all taken, gives nullopt; an empty byte array
    // is a recorded silence, not the end.
    if (it == m_byRequest.end() || it->isEmpty())
        return std::nullopt;
    return it->dequeue();
}
