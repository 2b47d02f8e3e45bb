// Any WINDOWS_TO_OPEN text and main window width: the layout parser ends, and every
// record it returns opens a real window.
#include "WindowLayoutCheck.h"
#include "app/AppSettings.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    qint16 width = 0;
    std::memcpy(&width, data, 2);
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    CheckLayoutOpensRealWindows(ParseWindowLayout(text, width));
    return 0;
}
