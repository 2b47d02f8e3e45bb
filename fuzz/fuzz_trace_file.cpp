// Any trace file: recall applies what it can or stops cleanly, and every sample
// stays a 16-bit word.
#include "FuzzFolder.h"
#include "app/AppState.h"
#include "scope/ScopeData.h"
#include "scope/ScopeSettings.h"
#include "scope/TraceFile.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QDir folder(FuzzFolder());
    const QString path = folder.filePath(QStringLiteral("fuzz.SCO"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();

    static AppState &state = *[] {
        auto *s = new AppState; // kept for the whole run
        InitApplication(*s, folder.path());
        return s;
    }();
    state.session = {};
    state.flags = {};
    state.settings = {};
    ScopeSettings settings(state);
    TraceStore traces;
    MeasurementInfo info;
    TraceFile::Recall(path, size % 2 == 0, settings, traces, info);
    TraceFile::ParseTraceValues(QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size)), traces, 1);
    return 0;
}
