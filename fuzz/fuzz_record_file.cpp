// Any .SPY file: recall ends (Yes or No to each missing key), the values drawn from
// the record stay finite, and a record stored over the file's bytes is recalled
// exactly as it was stored.
#include "FuzzFolder.h"
#include "ScriptedPersonService.h"
#include "params/Catalogue.h"
#include "params/ParameterCatalogue.h"
#include "scope/EightChannelRecord.h"
#include "scope/RecordFile.h"

#include <QFile>

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QDir folder(FuzzFolder());
    static const ParameterCatalogue catalogue = [] {
        ParameterCatalogue c;
        LoadBaseCatalogue(c);
        return c;
    }();
    const QString path = folder.filePath(QStringLiteral("fuzz.SPY"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }

    // The first missing key is answered No for inputs with an odd length.
    ScriptedPersonService person;
    if (size % 2 == 1)
        person.answers.enqueue(PersonService::Answer::No);
    EightChannelRecord record;
    const EightChannelRecord before = record;
    const RecordFile::RecallOutcome outcome = RecordFile::Recall(path, QStringLiteral("fuzz.SPY"), person, record);
    if (outcome == RecordFile::RecallOutcome::Stopped && !(record == before))
        std::abort(); // No leaves the record as it was

    // What the windows draw and label from the recalled record.
    const EightChannel::ChannelTable table = EightChannel::ApplyOptions(EightChannel::InitialChannelTable(), record.options);
    const auto maxima = EightChannel::ChannelMaxima(record);
    const int nominal = EightChannel::NominalCurrentOf(record.driveType);
    EightChannel::FullTimeLabel(record.timeScaleCode);
    const EightChannel::PlotSize plot = EightChannel::PlotOfGraph(7200, 4000);
    for (int c = 0; c < EightChannelRecord::ChannelCount; ++c) {
        for (const QPointF &p : EightChannel::TracePoints(record, table, maxima, EightChannel::Scaling(c % 3), c, plot))
            if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
                std::abort();
        EightChannel::ChannelValueText(catalogue, table[size_t(c)].parameter, nominal, record.word(c, 0));
    }

    // Stored over the file's own bytes, then recalled: the same words and options. The
    // store leaves no "Param.45", so the recall asks about that one key only.
    EightChannelRecord stored = record;
    for (size_t i = 0; i < stored.words.size(); ++i)
        stored.words[i] = qint16(stored.words[i] ^ qint16(0x5A00 + int(i)));
    stored.options = EightChannel::RecorderOptions;
    if (!RecordFile::Store(path, stored))
        return 0;
    EightChannelRecord recalled;
    ScriptedPersonService quiet;
    if (RecordFile::Recall(path, QStringLiteral("fuzz.SPY"), quiet, recalled) != RecordFile::RecallOutcome::Recalled
        || quiet.messages.size() > 1 || recalled.words != stored.words || recalled.options != stored.options)
        std::abort();
    return 0;
}
