// The Telnet decoding of an RFC 2217 port, from any bytes a server may send:
// - the data it gives are the input with IAC IAC taken as one 0xFF and every command
//   (verb and option, subnegotiation up to IAC and its closing byte, other commands)
//   left out, as a plain reading of the input gives them;
// - it gives the same data and answers however the input is cut into pieces;
// - its answers are whole option commands (IAC, WILL/WONT/DO/DONT, option);
// - data escaped for sending read back as they were, with nothing to answer;
// - what it keeps of a subnegotiation stays within its bound.
//
// Input: the first byte seeds the cutting; the rest is what the server sends.
#include "link/Telnet.h"

#include <cstdlib>

namespace
{
// The data bytes of a server's stream, read plainly.
QByteArray PlainData(const QByteArray &in)
{
    QByteArray data;
    qsizetype i = 0;
    while (i < in.size()) {
        const char c = in[i++];
        if (c != Telnet::IAC) {
            data.append(c);
            continue;
        }
        if (i >= in.size())
            break;
        const char command = in[i++];
        if (command == Telnet::IAC) {
            data.append(c);
        } else if (command == Telnet::WILL || command == Telnet::WONT || command == Telnet::DO || command == Telnet::DONT) {
            ++i; // the option
        } else if (command == Telnet::SB) {
            // Up to an IAC that is not doubled, and the byte after it.
            while (i < in.size()) {
                if (in[i] == Telnet::IAC && i + 1 < in.size() && in[i + 1] == Telnet::IAC) {
                    i += 2;
                } else if (in[i] == Telnet::IAC) {
                    i += 2;
                    break;
                } else {
                    ++i;
                }
            }
        }
    }
    return data;
}

bool WholeAnswers(const QByteArray &answer)
{
    if (answer.size() % 3 != 0)
        return false;
    for (qsizetype i = 0; i < answer.size(); i += 3) {
        const char verb = answer[i + 1];
        if (answer[i] != Telnet::IAC
            || (verb != Telnet::WILL && verb != Telnet::WONT && verb != Telnet::DO && verb != Telnet::DONT))
            return false;
    }
    return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    if (size < 1)
        return 0;
    quint32 seed = bytes[0] | 1u;
    const QByteArray in(reinterpret_cast<const char *>(bytes) + 1, qsizetype(size - 1));

    Telnet::Decoder whole;
    whole.opened();
    const Telnet::Decoder::Result once = whole.feed(in);
    if (whole.subnegotiationKept() > Telnet::Decoder::MaxSubnegotiation)
        std::abort();
    if (once.data != PlainData(in))
        std::abort();
    if (!WholeAnswers(once.answer))
        std::abort();

    Telnet::Decoder cut;
    cut.opened();
    QByteArray data;
    QByteArray answer;
    for (qsizetype at = 0; at < in.size();) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype piece = qsizetype((seed >> 16) % 8);
        const Telnet::Decoder::Result r = cut.feed(in.mid(at, piece));
        data += r.data;
        answer += r.answer;
        at += piece;
        if (cut.subnegotiationKept() > Telnet::Decoder::MaxSubnegotiation)
            std::abort();
    }
    if (data != once.data || answer != once.answer || cut.comPortAnswers() != whole.comPortAnswers())
        std::abort();
    for (char command = 0; command < 32; ++command)
        if (cut.comPortAnswer(command) != whole.comPortAnswer(command))
            std::abort();

    Telnet::Decoder plain;
    const Telnet::Decoder::Result back = plain.feed(Telnet::Escape(in));
    if (back.data != in || !back.answer.isEmpty() || plain.telnetSeen())
        std::abort();
    return 0;
}
