#pragma once

#include <QString>

// A control character as the targets judge it on their own, not with the parser's
// helper: C0 (tab and line ends aside, which count as blanks) and C1.
inline bool HasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || (u >= 0x7F && u <= 0x9F))
            return true;
    }
    return false;
}
