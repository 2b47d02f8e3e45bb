/*
 * Parses a macro definition text of four comma-separated fields into a name, a parameter number
 * and two 16-bit values. Any field that is not a whole number in its range is rejected. A separate
 * helper trims a definition to its stored length.
 */
#include "auto/MacroDefinition.h"

#include "core/Rounding.h"
#include "params/ValueFormat.h"

#include <cmath>

namespace
{
std::optional<int> Word(double number, int low, int high)
{
    if (!std::isfinite(number))
        return std::nullopt;
    const qint64 rounded = RoundHalfEven(number);
    if (rounded < low || rounded > high)
        return std::nullopt;
    return int(rounded);
}
} // namespace

std::optional<MacroDefinition> DecodeMacroDefinition(const QString &text)
{
    // Each comma is searched only when the one before it was found; a missing comma passes -1 down
    // the chain to p3.
    const qsizetype p1 = text.indexOf(u',');
    const qsizetype p2 = p1 < 0 ? -1 : text.indexOf(u',', p1 + 1);
    const qsizetype p3 = p2 < 0 ? -1 : text.indexOf(u',', p2 + 1);
    if (p3 < 0 || p3 == 2)
        return std::nullopt;
    // An empty parameter field, or one that starts with no number, names no parameter:
    // read as 0 it would make "ON" write the drive word.
    const std::optional<double> number = ParseLeadingNumber(text.mid(p1 + 1, p2 - p1 - 1));
    // A parameter field with no leading number never reaches Word, so it cannot be taken as
    // parameter 0.
    const auto parameter = number ? Word(*number, 0, 207) : std::nullopt;
    const auto on = Word(ParseNumber(text.mid(p2 + 1, p3 - p2 - 1)), -32768, 32767);
    const auto off = Word(ParseNumber(text.mid(p3 + 1).trimmed()), -32768, 32767);
    if (!parameter || !on || !off)
        return std::nullopt;
    // The name is everything before the first comma and may be empty.
    return MacroDefinition{text.left(p1), *parameter, *on, *off};
}

QString MacroDefinitionText(const QString &text)
{
    // Blanks are trimmed after the cut to Length, so blanks beyond character 50 are never counted.
    QString kept = text.left(MacroDefinition::Length);
    while (kept.endsWith(u' '))
        kept.chop(1);
    return kept;
}
