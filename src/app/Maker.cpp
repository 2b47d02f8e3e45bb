#include "app/Maker.h"

#include "app/AppSettings.h"

#include <QDir>
#include <QFile>

MakerInfo DefaultMakerInfo()
{
    MakerInfo maker;
    maker.MakerShortName = QStringLiteral("VRX");
    maker.MakerText = QStringList{
        QStringLiteral("VRX SA"),
        QStringLiteral("Route de l'Industrie 21"),
        QStringLiteral("1400 Yverdon-les-Bains"),
        QString(),
        QStringLiteral("Tel.  +41 24 420 00 00"),
        QStringLiteral("Fax   +41 24 420 00 01"),
        QStringLiteral("Web   www.vrx-drives.example"),
    }.join(QStringLiteral("\r\n"));
    return maker;
}

QStringList ReadMakerItems(const QByteArray &content)
{
    QString text = content.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(content.mid(3))
                                                      : Profile::FromCodePage(content);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    if (text.endsWith(u'\n'))
        text.chop(1);
    if (text.isEmpty())
        return {};

    QStringList items;
    const QStringList lines = text.split(u'\n');
    for (const QString &line : lines) {
        qsizetype i = 0;
        const qsizetype n = line.size();
        do {
            while (i < n && (line[i] == u' ' || line[i] == u'\t'))
                ++i;
            QString item;
            if (i < n && line[i] == u'"') {
                // Quoted: up to the closing quote; without one, the rest of the line.
                const qsizetype close = line.indexOf(u'"', i + 1);
                const qsizetype end = close < 0 ? n : close;
                item = line.mid(i + 1, end - i - 1);
                // Whatever follows the closing quote up to the comma is not part of the item.
                const qsizetype comma = close < 0 ? -1 : line.indexOf(u',', close + 1);
                i = comma < 0 ? n : comma + 1;
            } else {
                const qsizetype comma = line.indexOf(u',', i);
                const qsizetype end = comma < 0 ? n : comma;
                item = line.mid(i, end - i).trimmed();
                i = comma < 0 ? n : comma + 1;
            }
            items.append(item);
            // A comma at the very end of a line ends the item without starting another.
        } while (i < n);
    }
    return items;
}

MakerInfo MakerInfoFromItems(const QStringList &items)
{
    if (items.isEmpty())
        return DefaultMakerInfo();
    MakerInfo maker;
    maker.MakerShortName = items.first();
    maker.MakerText = items.join(QStringLiteral("\r\n"));
    return maker;
}

MakerInfo LoadMakerInfo(const QString &appFolder)
{
    QFile file(QDir(appFolder).filePath(QStringLiteral("LOGO.TXT")));
    if (!file.open(QIODevice::ReadOnly))
        return DefaultMakerInfo();
    // A maker text is a few lines; a huge file is cut rather than read whole.
    return MakerInfoFromItems(ReadMakerItems(file.read(64 * 1024)));
}

QString MainWindowCaption(const QString &makerShortName)
{
    return makerShortName + QStringLiteral(" Vantor User Software  V") + VersionText.left(6);
}
