// Any file content: the profile reader gives values or defaults, writing keeps
// the document readable, and reading back gives what was written.
#include "app/AppSettings.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    Profile::Document document;
    document.setBytes(input);
    for (const char *section : {"GENERAL", "PREFERENCES", "PARAMETERS", "SERIAL LINK"}) {
        for (const char *key : {"PORT", "A", "Param.0", "WINDOWS_TO_OPEN"}) {
            const QString text = document.readText(QLatin1String(section), QLatin1String(key), QStringLiteral("-1"), 200);
            if (text.size() > 199)
                std::abort();
            document.readInteger(QLatin1String(section), QLatin1String(key), -1);
        }
    }
    document.writeText(QStringLiteral("Fuzz Section"), QStringLiteral("KEY"), QStringLiteral("value 1"));
    Profile::Document reread;
    reread.setBytes(document.bytes());
    if (reread.readText(QStringLiteral("fuzz section"), QStringLiteral("key"), {}, 80) != QLatin1String("value 1"))
        std::abort();
    ParseWindowLayout(QString::fromLatin1(input.left(400)), 15360);
    return 0;
}
