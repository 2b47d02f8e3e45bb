// Any acknowledge of a parameter write: an ACK first ends the write, anything else
// makes the tool identify the drive again, and the identification takes whatever
// replies follow without a crash.
//
// Input: the value (2 bytes), the parameter byte, the acknowledge's length (low 2
// bits) and its bytes, then ten characters for each read request of the
// identification.
#include "ScriptedPersonService.h"
#include "ScriptedTransport.h"
#include "app/AppState.h"
#include "app/DriveIdentity.h"
#include "link/DriveLink.h"
#include "link/FrameCodec.h"
#include "params/FixedLists.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    qint16 value = 0;
    std::memcpy(&value, data, 2);
    const int parameter = quint8(input[2]) % 210 - 1; // -1 and 208 send nothing
    const QByteArray ack = input.mid(4, quint8(input[3]) & 3);
    qsizetype next = 4 + ack.size();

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

    int reads = 0;
    transport.onWrite = [&](const QByteArray &frame) {
        if (frame.size() != 6 || frame[2] != 'R')
            return;
        ++reads;
        transport.arrive(input.mid(next, 10), 10400);
        next += 10;
    };
    transport.arrive(ack, 2000);
    link.WriteParameter(1, value, parameter);
    const bool acknowledged = !ack.isEmpty() && ack[0] == Frame::ACK;
    if (acknowledged != (reads == 0))
        std::abort(); // identified again after an ACK, or not after a missing one
    if (!acknowledged && state.session.DriveOnline && reads != 9)
        std::abort(); // online without the nine identity reads (73, 86, 87, 90, 95, 96, 23, 0, 26)
    return 0;
}
