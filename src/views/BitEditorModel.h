#pragma once

#include <QString>
#include <QStringList>

class ParameterCatalogue;

namespace BitEditorRules
{
// Parameters from here on are measurements and status words: shown live, never written.
constexpr int FirstReadOnly = 64;
constexpr int RefreshMs = 500;
constexpr int LastParameter = 207;

inline bool IsParameter(int n) { return n >= 0 && n <= LastParameter; }
inline bool IsReadOnly(int n) { return n >= FirstReadOnly; }
}

extern const QString NoParameterTitle; // "No Parameter to Edit"

// Row name of a bit: its label, or "bit" and the number when it has none.
QString BitEditorRowName(const ParameterCatalogue &catalogue, int parameter, int bit);
// "P24  <name>" for a named parameter, "Parameter 24" otherwise.
QString BitEditorTitle(const ParameterCatalogue &catalogue, int parameter);
// The signed 16-bit word whose bit i is set when texts[i] is "1" (i = 0..15).
int WordFromBitTexts(const QStringList &texts);
