#pragma once

#include <QByteArray>

// The settings file a save at exit should leave when one key of its [SERIAL LINK]
// section (after PORT=2, as the preference tests write it) is written: keyLine, the
// key's line in the file before (empty: none), is replaced by writtenLine, or
// writtenLine is added after PORT; an empty writtenLine changes nothing.
inline QByteArray SerialLinkKeyWritten(QByteArray before, const QByteArray &keyLine, const QByteArray &writtenLine)
{
    if (writtenLine.isEmpty())
        return before;
    if (keyLine.isEmpty())
        before.insert(QByteArray("[SERIAL LINK]\r\nPORT=2\r\n").size(), writtenLine);
    else
        before.replace(keyLine, writtenLine);
    return before;
}
