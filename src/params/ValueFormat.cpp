#include "params/ValueFormat.h"

#include "core/InputText.h"
#include "params/ParameterCatalogue.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Parameter 11 carries a cosine/sine pair instead of a scaled value while its
// scale is this integer mark (asynchronous motors).
constexpr int CosinePairParameter = 11;
constexpr int CosinePairMark = 32767;

bool isCosinePair(const ParameterCatalogue &catalogue, int parameter)
{
    return parameter == CosinePairParameter
        && catalogue.scale(parameter).isIntegerMark(CosinePairMark);
}

// The value's decimal text with at most 15 significant digits, split into its
// significant digits (no trailing zeros) and the decimal exponent of the first
// digit: value = ±d0.d1d2… × 10^exponent.
struct DecimalDigits
{
    bool negative = false;
    QString digits;
    int exponent = 0;
};

DecimalDigits decimalDigits(double x)
{
    DecimalDigits d;
    const QString text = QString::number(std::fabs(x), 'e', 14); // "d.dddddddddddddde±XX"
    const int e = text.indexOf(QLatin1Char('e'));
    d.digits = text.left(e);
    d.digits.remove(QLatin1Char('.'));
    d.exponent = text.mid(e + 1).toInt();
    while (d.digits.size() > 1 && d.digits.endsWith(QLatin1Char('0')))
        d.digits.chop(1);
    // -0 and values that are zero at 15 digits carry no sign.
    d.negative = x < 0 && d.digits != QLatin1String("0");
    return d;
}

// The decimal digits as a number (exactly what the 15-digit text says).
double decimalValue(const DecimalDigits &d)
{
    const double magnitude = QLocale::c().toDouble(
        d.digits + QLatin1Char('e') + QString::number(d.exponent - int(d.digits.size()) + 1));
    return d.negative ? -magnitude : magnitude;
}

qint64 powerOfTen(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// 0..15 for 0-9, A-F, a-f; -1 otherwise.
int digitValue(QChar c)
{
    const char l = c.toLatin1();
    if (l >= '0' && l <= '9')
        return l - '0';
    if (l >= 'A' && l <= 'F')
        return l - 'A' + 10;
    if (l >= 'a' && l <= 'f')
        return l - 'a' + 10;
    return -1;
}

// Reads "&H…" / "&O…" digits: up to four hexadecimal digits (or an octal value
// within 16 bits) are a signed 16-bit word, longer ones a signed 32-bit value.
// Reading stops at the first digit that no longer fits 32 bits; without a digit
// there is no number.
std::optional<double> readRadixNumber(const QString &text, int base)
{
    const int maxDigits = base == 16 ? 8 : 11;
    quint64 value = 0;
    int count = 0;
    for (const QChar c : text) {
        if (count == maxDigits)
            break;
        const int digit = digitValue(c);
        if (digit < 0 || digit >= base)
            break;
        const quint64 next = value * quint64(base) + quint64(digit);
        if (next > 0xFFFFFFFFull)
            break;
        value = next;
        ++count;
    }
    if (count == 0)
        return std::nullopt;
    const bool word = base == 16 ? count <= 4 : (count <= 6 && value <= 0xFFFF);
    if (word)
        return double(qint16(quint16(value)));
    return double(qint32(quint32(value)));
}

bool isDecimalDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
} // namespace


// Rounds on the 15-significant-digit decimal form, halves away from zero: a value
// meant as a decimal tie (1.005, 166.5 from 3 × 55.5) rounds up as a person reading
// it expects, instead of following the binary representation. The magnitude bounds
// are taken on the same decimal form. A value that rounds to zero loses its sign.
QString FormatNumber(double x)
{
    if (!std::isfinite(x))
        return QString::number(x);

    const DecimalDigits d = decimalDigits(x);
    const int pointPos = d.exponent + 1; // digits before the decimal point
    const int length = int(d.digits.size());
    const QString sign = d.negative ? QStringLiteral("-") : QString();

    if (length <= pointPos) { // whole number
        if (d.digits == QLatin1String("0"))
            return QStringLiteral("0");
        return sign + d.digits + QString(pointPos - length, QLatin1Char('0'));
    }

    const double magnitude = std::fabs(decimalValue(d));
    int decimals = 3;
    if (magnitude >= 99)
        decimals = 0;
    else if (magnitude >= 9.9)
        decimals = 1;
    else if (magnitude >= 0.99)
        decimals = 2;

    // m = |x| × 10^decimals rounded; at most 18 digits, so it fits a qint64.
    const int keep = pointPos + decimals; // digits of the text that stay
    qint64 m = 0;
    bool roundUp = false;
    if (keep >= 0) {
        for (int i = 0; i < keep; ++i)
            m = m * 10 + (i < length ? d.digits.at(i).digitValue() : 0);
        roundUp = keep < length && d.digits.at(keep).digitValue() >= 5;
    }
    if (roundUp)
        ++m;

    const qint64 unit = powerOfTen(decimals);
    QString text = (m == 0 ? QString() : sign) + QString::number(m / unit);
    if (decimals > 0)
        text += QLatin1Char('.') + QStringLiteral("%1").arg(m % unit, decimals, 10, QLatin1Char('0'));
    return text;
}

double ParameterDisplayValue(const ParameterCatalogue &catalogue, int raw, int parameter)
{
    if (isCosinePair(catalogue, parameter))
        return double(raw & 255) / 127.0;
    return catalogue.scale(parameter).apply(raw);
}

QString FormatParameterValue(const ParameterCatalogue &catalogue, int raw, int parameter)
{
    return FormatNumber(ParameterDisplayValue(catalogue, raw, parameter)) + QLatin1Char(' ') + catalogue.unit(parameter);
}

double ParseNumber(const QString &text)
{
    return ParseLeadingNumber(text).value_or(0.0);
}

std::optional<double> ParseLeadingNumber(const QString &text)
{
    // A number read up to a NUL or an escape would be a number nobody wrote: text
    // that holds a control character (tab and line feed are blanks) gives nothing.
    if (InputText::HoldsControlCharacter(text))
        return std::nullopt;
    QString t = text.trimmed();
    const int comma = t.indexOf(QLatin1Char(','));
    if (comma >= 0)
        t[comma] = QLatin1Char('.');
    if (t.endsWith(QLatin1Char('%')))
        t.chop(1);

    // Blanks, tabs and line feeds do not count anywhere ("1 500" reads 1500).
    QString s;
    s.reserve(t.size());
    for (const QChar c : t) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
            s += c;
    }

    if (s.startsWith(QLatin1String("&H"), Qt::CaseInsensitive))
        return readRadixNumber(s.mid(2), 16);
    if (s.startsWith(QLatin1String("&O"), Qt::CaseInsensitive))
        return readRadixNumber(s.mid(2), 8);

    // Longest prefix of the form [sign] digits [. digits] [E|D [sign] digits].
    QString number;
    int i = 0;
    const int n = int(s.size());
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        number += s[i++];
    int mantissaDigits = 0;
    while (i < n && isDecimalDigit(s[i])) {
        number += s[i++];
        ++mantissaDigits;
    }
    if (i < n && s[i] == QLatin1Char('.')) {
        number += s[i++];
        while (i < n && isDecimalDigit(s[i])) {
            number += s[i++];
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    if (i < n && QStringLiteral("EeDd").contains(s[i])) {
        int j = i + 1;
        QString exponent = QStringLiteral("e");
        if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
            exponent += s[j++];
        const int firstDigit = j;
        while (j < n && isDecimalDigit(s[j]))
            exponent += s[j++];
        if (j > firstDigit)
            number += exponent;
    }
    // Out of range gives ±infinity or 0, never a failure.
    return QLocale::c().toDouble(number);
}

double ParseNumber(double number)
{
    return ParseNumber(QString::number(number, 'g', 15));
}

// A zero scale (a drive reporting a maximum current of 0) makes every raw word
// show as 0, so 0 is the raw value returned.
int ParseParameterValue(const ParameterCatalogue &catalogue, double x, int parameter)
{
    if (isCosinePair(catalogue, parameter)) {
        float c = float(x);
        if (!(c >= 0.0f)) // also NaN
            c = 0.0f;
        if (c > 1.0f)
            c = 1.0f;
        const double cosine = c;
        const qint64 high = RoundHalfEven(127.0 * std::sqrt(1.0 - cosine * cosine));
        const qint64 low = RoundHalfEven(127.0 * cosine) & 255;
        return ToSigned16(int(256 * high + low));
    }

    const double scale = catalogue.scale(parameter).value;
    if (scale == 0.0 || std::isnan(x))
        return 0;
    const double q = x / scale;
    if (q >= 32768.0)
        return 32767;
    if (q <= -32769.0)
        return -32768;
    const qint64 r = RoundHalfEven(q);
    return int(std::clamp<qint64>(r, -32768, 32767));
}

QString ToHex4(int value)
{
    return QStringLiteral("%1").arg(uint(value) & 0xFFFFu, 4, 16, QLatin1Char('0')).toUpper();
}

QString ToBinary16(int value)
{
    static const char *const nibbles[16] = {"0000", "0001", "0010", "0011", "0100", "0101",
                                            "0110", "0111", "1000", "1001", "1010", "1011",
                                            "1100", "1101", "1110", "1111"};
    const uint word = uint(value) & 0xFFFFu; // a negative value counts as value + 65536
    QString text;
    text.reserve(16);
    for (int shift = 12; shift >= 0; shift -= 4)
        text += QLatin1String(nibbles[(word >> shift) & 0xFu]);
    return text;
}

int ToSigned16(int u)
{
    return u > 32767 ? u - 65536 : u;
}

QString LastWord(const QString &text)
{
    const int blank = text.lastIndexOf(QLatin1Char(' '));
    return blank < 0 ? text : text.mid(blank + 1);
}

QString ToUpperUnderscore(const QString &text)
{
    QString result = text.trimmed().toUpper();
    result.replace(QLatin1Char(' '), QLatin1Char('_'));
    return result;
}
