// Any typed text: ParseNumber never fails, agrees with ParseLeadingNumber, and every
// entry of the parameter editor gives a 16-bit word or nothing for every parameter.
#include "params/Catalogue.h"
#include "params/ParameterCatalogue.h"
#include "params/ParameterEditorModel.h"
#include "params/ValueFormat.h"

#include <cmath>
#include <cstdlib>

namespace
{
bool InWord(int v)
{
    return v >= -32768 && v <= 32767;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ParameterCatalogue catalogue = [] {
        ParameterCatalogue c;
        LoadBaseCatalogue(c);
        return c;
    }();
    if (size > 200)
        return 0; // an entry box holds a few characters; longer texts add nothing
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    const std::optional<double> leading = ParseLeadingNumber(text);
    const double number = ParseNumber(text);
    if (std::isnan(number) || number != leading.value_or(0.0))
        std::abort();
    if (ParseNumber(number) != number && std::isfinite(number)
        && std::fabs(number) < 1e15 && number == std::trunc(number))
        std::abort(); // a whole number survives its own text

    // Parameters 0..207 with the base catalogue's scales (0, the cosine mark and others).
    for (int parameter = 0; parameter < 208; parameter += 1) {
        if (!InWord(ParseParameterValue(catalogue, number, parameter)))
            std::abort();
        for (const EditorColumn column : {EditorColumn::Decimal, EditorColumn::Hexadecimal, EditorColumn::Meaning}) {
            const std::optional<int> raw = EnteredRawValue(catalogue, column, text, parameter);
            if (raw && !InWord(*raw))
                std::abort();
            if (raw && !leading && column != EditorColumn::Hexadecimal)
                std::abort(); // text without a number writes nothing
        }
    }
    return 0;
}
