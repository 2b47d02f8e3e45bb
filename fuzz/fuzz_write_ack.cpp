// Any acknowledge of a parameter write: an ACK first ends the write, anything else
// makes the tool identify the drive again. The identification asks only for its
// parameters, in its order, and the drive is online only when every one of them was
// read. Its last two go back to back, and a garbled
// pair is read again one at a time (the line is then known not to carry them).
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

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace
{
// The identity reads (73, 86, 87, 90, 95, 96, 23, then 0 and 26 back to back), and
// those of a garbled pair read again: the second alone, or both.
const std::array<QVector<int>, 3> IdentityReads{{
    {73, 86, 87, 90, 95, 96, 23, 0, 26},
    {73, 86, 87, 90, 95, 96, 23, 0, 26, 26},
    {73, 86, 87, 90, 95, 96, 23, 0, 26, 0, 26},
}};
constexpr qsizetype PairIntactReads = 9; // the reads when the pair came back intact
} // namespace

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

    QVector<int> reads;
    transport.onWrite = [&](const QByteArray &frame) {
        if (frame.size() != 6 || frame[2] != 'R')
            return;
        reads.append(quint8(frame[3]) - quint8(ParameterCharacter(0)));
        transport.arrive(input.mid(next, 10), 10400);
        next += 10;
    };
    transport.arrive(ack, 2000);
    link.WriteParameter(1, value, parameter);
    const bool acknowledged = !ack.isEmpty() && ack[0] == Frame::ACK;
    if (acknowledged != reads.isEmpty())
        std::abort(); // identified again after an ACK, or not after a missing one
    if (acknowledged)
        return 0;
    const auto begins = [&](const QVector<int> &order) { return order.mid(0, reads.size()) == reads; };
    if (std::none_of(IdentityReads.begin(), IdentityReads.end(), begins))
        std::abort(); // a read the identification does not make, or one after a failure
    if (state.session.DriveOnline
        && std::find(IdentityReads.begin(), IdentityReads.end(), reads) == IdentityReads.end())
        std::abort(); // online without every identity parameter read
    if (reads.size() > PairIntactReads && link.lineOverlap() != DriveLink::LineOverlap::NotCarried)
        std::abort(); // the pair read again, yet the line still taken to carry pairs
    return 0;
}
