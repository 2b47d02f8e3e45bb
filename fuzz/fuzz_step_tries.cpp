// Any tries file: what is read holds only the loop's gain parameters with words a
// drive takes, each try under its own number, and writing the tries read and reading
// them again gives the same tries, nothing left out.
#include "tuning/StepTries.h"

#include <QJsonDocument>

#include <cstdlib>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool SameEntry(const StepTries::Entry &a, const StepTries::Entry &b)
{
    const StepTry &x = a.step;
    const StepTry &y = b.step;
    return a.number == b.number && a.storeRefusal == b.storeRefusal && x.request.loop == y.request.loop
        && x.gains == y.gains && x.rawFrom == y.rawFrom && x.rawTo == y.rawTo
        && x.request.msPerDivision == y.request.msPerDivision && x.record.levelBefore == y.record.levelBefore
        && x.record.levelAfter == y.record.levelAfter && x.record.bandPercent == y.record.bandPercent
        && x.record.samplePeriodMs == y.record.samplePeriodMs && x.record.resolution == y.record.resolution
        && x.record.command == y.record.command && x.record.response == y.record.response;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const StepTries tries = StepTries::FromJson(QJsonDocument::fromJson(input).array());
    Check(tries.count() <= StepTries::Capacity);
    for (int i = 0; i < tries.count(); ++i) {
        const StepTries::Entry &entry = tries.at(i);
        Check(entry.number >= 1 && entry.number <= StepTries::MaxNumber);
        for (int j = 0; j < i; ++j)
            Check(tries.at(j).number != entry.number);
        const QVector<int> loopGains = StepRun::GainParameters(entry.step.request.loop);
        const auto &gains = entry.step.gains;
        for (qsizetype g = 0; g < gains.size(); ++g) {
            Check(loopGains.contains(gains[g].first));
            Check(gains[g].second >= 0 && gains[g].second <= StepTries::MaxGain);
            for (qsizetype h = 0; h < g; ++h)
                Check(gains[h].first != gains[g].first);
        }
        // A try whose gains may be stored has some to store.
        Check(!entry.storeRefusal.isEmpty() || !gains.isEmpty());
        Check(entry.step.request.msPerDivision >= 1 && entry.step.request.msPerDivision <= 30000);
    }

    QStringList leftOut;
    const StepTries again =
        StepTries::FromJson(QJsonDocument::fromJson(QJsonDocument(tries.toJson()).toJson(QJsonDocument::Compact)).array(),
                            &leftOut);
    Check(leftOut.isEmpty());
    Check(again.count() == tries.count());
    for (int i = 0; i < tries.count(); ++i)
        Check(SameEntry(again.at(i), tries.at(i)));
    return 0;
}
