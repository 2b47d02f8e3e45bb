// The line log reader of the simulator's replay. Any input is read or refused with
// a message; the replay never keeps more requests or replies than the log's frame
// rows; and every frame row it accepts reads back the same once the tool has
// written that frame again: what the tool writes, the replay reads.
#include "model/SimReplay.h"
#include "linelog/LineLog.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    int sent = 0;
    int received = 0;
    for (const QByteArray &line : input.split('\n')) {
        const ReplayRow row = ReplayRow::parse(line.trimmed());
        if (row.problem != ReplayRow::Problem::None
            || (row.kind != ReplayRow::Kind::Sent && row.kind != ReplayRow::Kind::Received))
            continue;
        const bool isSent = row.kind == ReplayRow::Kind::Sent;
        ++(isSent ? sent : received);
        const LineEntry entry{0, isSent ? LineEntry::Direction::Sent : LineEntry::Direction::Received, row.bytes,
                              isSent ? 0 : row.expected};
        const ReplayRow again = ReplayRow::parse(LineLogFormat::JsonLine(entry, nullptr));
        if (again.problem != ReplayRow::Problem::None || again.kind != row.kind || again.bytes != row.bytes
            || again.expected != row.expected)
            std::abort(); // written by the tool, the row reads back otherwise
    }

    SimReplay replay;
    QString error;
    if (replay.loadText(input, QStringLiteral("fuzz.jsonl"), &error)) {
        if (replay.requests() > sent || replay.replies() > received)
            std::abort(); // more kept than the log holds
    } else if (!error.startsWith(QLatin1String("fuzz.jsonl: ")) || replay.requests() != 0 || replay.replies() != 0) {
        std::abort(); // refused without saying why, or with something kept
    }
    return 0;
}
