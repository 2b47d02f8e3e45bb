#pragma once

#include <QByteArray>
#include <QList>

// One request the tool sent, read back from the bytes on the line.
struct SentRequest
{
    int axis = 0;
    QByteArray command; // the body after the axis: "R…", "W…", "ST", …
    char kind = 0;      // 'R' read, 'W' write, else the command's first letter
    int parameter = -1; // of a read or a write
    int value = 0;      // of a write
};

// The requests in the bytes the tool wrote, in order: every STX … ETX frame, its
// check byte skipped.
inline QList<SentRequest> SentRequests(const QByteArray &sent)
{
    QList<SentRequest> requests;
    qsizetype i = 0;
    while ((i = sent.indexOf('\x02', i)) >= 0) {
        const qsizetype end = sent.indexOf('\x03', i);
        if (end < 0)
            break;
        const QByteArray body = sent.mid(i + 1, end - i - 1);
        i = end + 2; // past ETX and BCC
        if (body.size() < 2)
            continue;
        SentRequest request;
        request.axis = quint8(body[0]) - 48;
        request.command = body.mid(1);
        request.kind = body[1];
        if ((request.kind == 'R' || request.kind == 'W') && body.size() >= 3)
            request.parameter = quint8(body[2]) - 48;
        if (request.kind == 'W' && body.size() >= 7)
            request.value = qint16(body.mid(3, 4).toUShort(nullptr, 16));
        requests.append(request);
    }
    return requests;
}
