#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Version, then three blanks and the release date. Captions show the first six characters.
inline const QString VersionText = QStringLiteral("3.01   22.03.2011");

// The maker's short name (captions) and text (splash, About box), from "LOGO.TXT" in the
// application folder when it exists.
struct MakerInfo
{
    QString MakerShortName;
    QString MakerText; // lines separated by CR LF
};

MakerInfo DefaultMakerInfo();

// Items of a maker text file: an item ends at a comma or at a line end; a pair of double
// quotes around an item is removed (commas inside them stay in the item). An empty line
// is an empty item; a last line end does not start another one.
QStringList ReadMakerItems(const QByteArray &content);

// First item: the short name and the first line of the text; each further item, a line.
// No item at all: the defaults.
MakerInfo MakerInfoFromItems(const QStringList &items);

// "LOGO.TXT" of the folder; the defaults when it is missing, unreadable or empty.
MakerInfo LoadMakerInfo(const QString &appFolder);

// MakerShortName + " Vantor User Software  V" + the version's first six characters.
QString MainWindowCaption(const QString &makerShortName);
