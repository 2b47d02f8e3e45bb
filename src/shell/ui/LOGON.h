#pragma once

#include "app/Maker.h"

#include <QPixmap>
#include <QWidget>

class QLabel;

// The splash window: logo, maker text, product titles and version, centred on the
// screen while the main window loads.
class LOGON : public QWidget
{
    Q_OBJECT
public:
    LOGON(const QString &appFolder, const MakerInfo &maker, QWidget *parent = nullptr);

    // The logo shown: "LOGO.BMP" of the application folder when it can be read.
    QPixmap logo() const { return m_logo; }
    bool logoFromFile() const { return m_logoFromFile; }

    // Shows the window and lets it paint before the main window's load blocks.
    void showAndPaint();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void layOut();

    QPixmap m_logo;
    bool m_logoFromFile = false;
    QLabel *m_imgLogo = nullptr;
    QLabel *m_lblFirmTitle = nullptr;
    QLabel *m_title1 = nullptr;
    QLabel *m_title2 = nullptr;
    QLabel *m_version = nullptr;
};

// "LOGO.BMP" or "LOGO.ICO" of a folder scaled to at most maxSide pixels; null when
// the file is missing or unreadable.
QPixmap LoadPictureFile(const QString &folder, const QString &name, int maxSide);
