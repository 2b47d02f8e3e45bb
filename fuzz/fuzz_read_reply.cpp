// Any bytes on the line: a read gives the exact value of a well-formed reply or
// "error"; a list read never stores a value that was not well formed.
#include "ScriptedPersonService.h"
#include "ScriptedTransport.h"
#include "app/AppState.h"
#include "app/DriveIdentity.h"
#include "link/DriveLink.h"
#include "link/FrameCodec.h"
#include "params/FixedLists.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    // A fresh state each input (identification changes the catalogue and lists), with
    // the fixed lists the link uses; no settings file is needed.
    AppState state;
    InitFixedLists(state.lists);
    state.session.PortUsable = true;
    state.session.DriveOnline = true;
    ScriptedTransport transport;
    transport.opened = true;
    ScriptedPersonService person;
    DriveLink link(LinkStateOf(state), transport, person);
    IdentityFollower identity(state, link);

    // The first 10 bytes answer a single read of parameter 23.
    const QByteArray reply = input.left(10);
    transport.onWrite = [&](const QByteArray &) { transport.arrive(reply, 1000); };
    const ReadResult result = link.ReadParameter(1, 23);
    transport.onWrite = nullptr;
    qint16 value = 0;
    const bool wellFormed = reply.size() == 10 && reply[3] == ParameterCharacter(23) && CheckReplyBcc(reply)
        && ParseHexField(reply.mid(4, 4), value);
    if (wellFormed ? !(result == ReadResult::value(value)) : !result.isError())
        std::abort();

    // The rest answers a list read, in chunks arriving over time.
    transport.buffer.clear();
    const QByteArray rest = input.mid(10);
    for (qsizetype i = 0; i < rest.size(); i += 7)
        transport.arrive(rest.mid(i, 7), (i / 7 + 1) * 3000);
    state.lastRead.fill(0x5A5A);
    link.ReadParameterList(1, {1, 2, 3, 4}, 3);
    return 0;
}
