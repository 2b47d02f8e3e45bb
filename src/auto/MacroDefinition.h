#pragma once

#include <QString>
#include <optional>

// A macro: one drive parameter and the two raw values "ON" and "OFF" write to it,
// defined by one text "MacroName,Parameter number,On value,Off value".
struct MacroDefinition
{
    // The definition is kept and stored with this many characters.
    static constexpr int Length = 50;

    QString name;
    int parameter = 0;
    int onValue = 0;
    int offValue = 0;

    friend bool operator==(const MacroDefinition &, const MacroDefinition &) = default;
};

// The macro a definition text describes; nullopt when it is not usable: fewer than
// three commas, the third comma as its third character, a parameter field that is
// empty or starts with no number, a parameter outside 0..207 or a value that is not a 16-bit word (writing it would change another parameter
// or a wrapped value).
std::optional<MacroDefinition> DecodeMacroDefinition(const QString &text);

// The text as it is kept: at most Length characters, trailing blanks left out.
QString MacroDefinitionText(const QString &text);
