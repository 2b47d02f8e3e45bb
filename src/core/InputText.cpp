/*
 * Strict readers of outside text that take the whole text or give nothing. WholeNumber rejects
 * control characters, trims blanks, takes one sign, and hands the rest to Digits, which accepts
 * only digits of the base and stops before qint64 overflows.
 */
#include "core/InputText.h"

#include <limits>

namespace InputText
{
bool HoldsControlCharacter(QStringView text)
{
    for (const QChar c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            continue;
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

std::optional<qint64> Digits(QStringView digits, int base)
{
    if (digits.isEmpty() || (base != 10 && base != 16))
        return std::nullopt;
    constexpr qint64 limit = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (const QChar c : digits) {
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c.unicode() - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c.unicode() - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        // This tests for overflow before multiplying: value 922337203685477580 with digit 7
        // reaches qint64's maximum exactly, while digit 8 is refused.
        if (value > (limit - digit) / base)
            return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

std::optional<qint64> WholeNumber(QStringView text)
{
    if (HoldsControlCharacter(text))
        return std::nullopt;
    QStringView rest = text.trimmed();
    bool negative = false;
    // Only one sign is taken; after it Digits refuses a blank or a second sign, so "- 5" and "+-5"
    // give nothing.
    if (!rest.isEmpty() && (rest.front() == u'+' || rest.front() == u'-')) {
        negative = rest.front() == u'-';
        rest = rest.sliced(1);
    }
    const std::optional<qint64> magnitude = Digits(rest, 10);
    if (!magnitude)
        return std::nullopt;
    return negative ? -*magnitude : *magnitude;
}
}
