#include "scope/ScopeSettingText.h"

#include "params/ValueFormat.h"

#include <QRegularExpression>

#include <cmath>

namespace SettingText
{
QString PlainNumber(double value)
{
    if (value == 0 || !std::isfinite(value))
        return QStringLiteral("0");
    QString text = QString::number(value, 'f', 12);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

// A text set to "4.0 div" and validated reads as it was set; anything not written
// plainly (exponents, "&H", a bare sign) is written out from its value.
QString LeadingNumber(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral("^([+-]?)(\\d+(?:\\.\\d*)?|\\.\\d+)(?![\\d.]|[eEdD][+-]?\\d)"));
    // Read as ParseNumber reads it: blanks do not count, "," is a decimal point.
    QString t;
    for (const QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
            t += c;
    }
    const int comma = t.indexOf(QLatin1Char(','));
    if (comma >= 0)
        t[comma] = QLatin1Char('.');
    const double value = ParseNumber(text);
    const QRegularExpressionMatch m = plain.match(t);
    if (!m.hasMatch() || t.startsWith(QLatin1String("&")))
        return PlainNumber(value);
    QString digits = m.captured(2);
    if (digits.endsWith(QLatin1Char('.')))
        digits.chop(1);
    if (digits.startsWith(QLatin1Char('.')))
        digits.prepend(QLatin1Char('0'));
    const bool negative = m.captured(1) == QLatin1String("-") && value != 0;
    return negative ? QLatin1Char('-') + digits : digits;
}

QString Entered(const QString &text, double value, int low, int high, const QString &unit)
{
    if (value < low)
        return QString::number(low) + unit;
    if (value > high)
        return QString::number(high) + unit;
    return LeadingNumber(text) + unit;
}
} // namespace SettingText
