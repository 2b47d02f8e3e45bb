// Any WINDOWS_TO_OPEN text and main window width: the layout parser ends, and every
// record it returns opens a real window (codes 1..10, adjust groups 0..9).
#include "app/AppSettings.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    qint16 width = 0;
    std::memcpy(&width, data, 2);
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    for (const WindowToOpen &entry : ParseWindowLayout(text, width)) {
        if (entry.code < 1 || entry.code > 109 || (entry.code > 10 && entry.code < 100))
            std::abort();
        if (!entry.record.tag.isEmpty()) {
            bool ok = false;
            const int group = entry.record.tag.toInt(&ok);
            if (!ok || group < 0 || group > 9)
                std::abort();
        }
    }
    return 0;
}
