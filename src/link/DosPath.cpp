/*
 * Decides whether a trimmed path is usable on an 8.3 file system: the drive letter must exist, the
 * path may hold no wildcard, space or doubled backslash, and each name ended by a backslash must
 * pass NameIsValid.
 */
#include "link/DosPath.h"

namespace
{
const QString AllowedNameCharacters = QStringLiteral(
    "!#$%&'()-0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ^_`{}~.\u00FC\u00E4\u00F6\u00C4\u00D6\u00DC\u00DF");

bool NameIsValid(const QString &name)
{
    for (QChar c : name) {
        // Upper-casing first lets lower-case letters pass against the upper-case list.
        if (!AllowedNameCharacters.contains(c.toUpper()))
            return false;
    }
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return name.size() <= 8;
    // Base name of at most 8 characters, extension of at most 3, one dot.
    return dot + 1 <= 9 && name.size() - dot - 1 <= 3 && name.indexOf(QLatin1Char('.'), dot + 1) < 0;
}
}

bool ValidateDosPath(QString &path, const DriveExists &driveExists)
{
    path = path.trimmed();
    const QString p = path;
    const bool hasDriveLetter = p.size() >= 2 && p[1] == QLatin1Char(':');
    if (hasDriveLetter && !driveExists(p[0]))
        return false;
    if (p.contains(QLatin1Char('*')) || p.contains(QLatin1Char('?')) || p.contains(QLatin1Char(' ')))
        return false;
    if (!hasDriveLetter)
        return false;
    if (p.contains(QLatin1String("\\\\")))
        return false;
    // Names are read from index 3 on, past the drive letter, the colon and one more character.
    qsizetype start = 3;
    for (qsizetype end = p.indexOf(QLatin1Char('\\'), start); end >= 0; end = p.indexOf(QLatin1Char('\\'), start)) {
        const QString name = p.mid(start, end - start);
        if (name.contains(QLatin1Char(':')))
            return true;
        if (!NameIsValid(name))
            return false;
        start = end + 1;
    }
    return true;
}
