#pragma once

#include <QString>

// How the scope's settings boxes write the numbers typed into them.
namespace SettingText
{
// A number written plainly, without exponent or grouping (1e3 → "1000").
QString PlainNumber(double value);
// The leading number of a typed text as plain decimal text; a number written
// plainly keeps its digits ("4.0 div" gives "4.0").
QString LeadingNumber(const QString &text);
// An entered text checked against its limits: a value below low or above high
// becomes that limit, any other keeps its leading number as typed; the unit follows.
QString Entered(const QString &text, double value, int low, int high, const QString &unit);
} // namespace SettingText
