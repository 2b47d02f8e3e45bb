// Any file content: the profile reader gives values or defaults, writing keeps
// the document readable, and reading back gives what was written.
#include "app/AppSettings.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    Profile::Document document;
    document.setBytes(input);
    // One lookup an input; the input's length picks the section and the key.
    const char *const sections[] = {"GENERAL", "PREFERENCES", "PARAMETERS", "SERIAL LINK"};
    const char *const keys[] = {"PORT", "A", "Param.0", "WINDOWS_TO_OPEN"};
    const QLatin1String section(sections[size % 4]);
    const QLatin1String key(keys[size / 4 % 4]);
    const QString text = document.readText(section, key, QStringLiteral("-1"), 200);
    if (text.size() > 199)
        std::abort();
    document.readInteger(section, key, -1);
    document.writeText(QStringLiteral("Fuzz Section"), QStringLiteral("KEY"), QStringLiteral("value 1"));
    Profile::Document reread;
    reread.setBytes(document.bytes());
    if (reread.readText(QStringLiteral("fuzz section"), QStringLiteral("key"), {}, 80) != QLatin1String("value 1"))
        std::abort();
    ParseWindowLayout(QString::fromLatin1(input.left(400)), 15360);
    return 0;
}
