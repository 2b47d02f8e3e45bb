// Any replies to a list read with two requests on the line: the list ends, and every
// value it stores came from a well-formed reply for that parameter. A second list
// read follows, one request at a time when the first found the line garbling them.
//
// Input: a list length byte, one byte a list entry (parameters 1..207), then the
// replies, ten characters for each read request in the order the requests leave.
#include "ScriptedPersonService.h"
#include "ScriptedTransport.h"
#include "app/AppState.h"
#include "link/DriveLink.h"
#include "link/FrameCodec.h"

#include <cstdlib>

namespace
{
constexpr int ReplyLength = 10;
constexpr qint64 ReplyUs = 10400; // ten characters at 9600 baud

// True when some reply in the bytes carries this value for this parameter.
bool Replied(const QByteArray &bytes, int parameter, qint16 value)
{
    for (qsizetype at = 0; at + ReplyLength <= bytes.size(); ++at) {
        const QByteArray reply = bytes.mid(at, ReplyLength);
        qint16 parsed = 0;
        if (reply[3] == ParameterCharacter(parameter) && CheckReplyBcc(reply) && ParseHexField(reply.mid(4, 4), parsed)
            && parsed == value)
            return true;
    }
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static AppState state;
    if (size < 1)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype count = qMin<qsizetype>(1 + quint8(input[0]) % 32, input.size() - 1);
    if (count < 1)
        return 0;
    QVector<int> list;
    for (qsizetype i = 0; i < count; ++i)
        list.append(1 + quint8(input[1 + i]) % 207);
    qsizetype next = 1 + count;

    state.session = {};
    state.flags = {};
    state.session.PortUsable = true;
    state.session.DriveOnline = true;
    state.session.OverlappedReads = OverlappedReadMode::Always;
    constexpr qint16 Unread = 0x5A5A;
    state.lastRead.fill(Unread);
    ScriptedTransport transport;
    transport.opened = true;
    ScriptedPersonService person;
    DriveLink link(LinkStateOf(state), transport, person);

    // Each read request is answered after the replies already on the line.
    QByteArray delivered;
    qint64 lineFreeUs = 0;
    transport.onWrite = [&](const QByteArray &frame) {
        if (frame.size() != 6 || frame[2] != 'R' || next >= input.size())
            return;
        const QByteArray reply = input.mid(next, ReplyLength);
        next += ReplyLength;
        delivered += reply;
        const qint64 now = transport.virtualClock.now;
        lineFreeUs = qMax(lineFreeUs, now) + ReplyUs;
        transport.arrive(reply, lineFreeUs - now);
    };

    const int last = int(list.size()) - 1;
    link.ReadParameterList(1, list, last);
    link.ReadParameterList(1, list, last);
    for (int parameter : std::as_const(list)) {
        const qint16 value = state.lastRead[size_t(parameter)];
        if (value != Unread && !Replied(delivered, parameter, value))
            std::abort(); // a value stored from a reply that was not well formed
    }
    return 0;
}
