// Any typed text: ParseNumber never fails, agrees with ParseLeadingNumber, and an
// entry of the parameter editor gives a 16-bit word or nothing. The first byte picks
// the parameter (0..207, with the base catalogue's scales) and the editor column.
#include "params/Catalogue.h"
#include "params/ParameterCatalogue.h"
#include "params/ParameterEditorModel.h"
#include "params/ValueFormat.h"

#include <array>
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
    if (size < 1 || size > 201)
        return 0; // an entry box holds a few characters; longer texts add nothing
    const int parameter = data[0] % 208;
    const EditorColumn column = std::array{EditorColumn::Decimal, EditorColumn::Hexadecimal,
                                           EditorColumn::Meaning}[size_t(data[0] % 3)];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const std::optional<double> leading = ParseLeadingNumber(text);
    const double number = ParseNumber(text);
    if (std::isnan(number) || number != leading.value_or(0.0))
        std::abort();
    if (ParseNumber(number) != number && std::isfinite(number)
        && std::fabs(number) < 1e15 && number == std::trunc(number))
        std::abort(); // a whole number survives its own text

    if (!InWord(ParseParameterValue(catalogue, number, parameter)))
        std::abort();
    const std::optional<int> raw = EnteredRawValue(catalogue, column, text, parameter);
    if (raw && !InWord(*raw))
        std::abort();
    if (raw && !leading && column != EditorColumn::Hexadecimal)
        std::abort(); // text without a number writes nothing
    return 0;
}
