// Any parameter file: notes and values are read without a crash, and every value
// found is a 16-bit word.
#include "app/AppSettings.h"
#include "files/ParameterFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    ParameterFile::NotesOf(input);
    Profile::Document document;
    document.setBytes(input);
    for (int parameter = 0; parameter < 96; ++parameter) {
        const QString value = ParameterFile::ReadValue(document, parameter);
        if (value.size() > 6 && value != ParameterFile::NoValue)
            std::abort();
        const int word = ParameterFile::WordOf(value);
        if (word < -32768 || word > 32767)
            std::abort();
    }
    return 0;
}
