#pragma once

#include "views/DriveDisplay.h"

#include <QPixmap>
#include <QWidget>

class QLabel;

// The background behind the child windows: the maker's logo at the top right and a
// large drive picture in the middle. It lies on the workspace under every child window
// and takes no input.
class BackGRD : public QWidget
{
    Q_OBJECT
public:
    // logoFromFile: the splash's "LOGO.BMP" picture, or null for the built-in pictures.
    BackGRD(const QPixmap &logoFromFile, QWidget *parent);

    void setLogoVisible(bool visible);
    void setDriveVisible(bool visible);
    bool isLogoVisible() const;
    bool isDriveVisible() const;

    // Fills the workspace it lies on.
    void fitToParent();

    // What the drive picture's display shows; redrawn only when it changes.
    void setDriveDisplay(const DriveDisplay &display);
    const DriveDisplay &driveDisplay() const { return m_display; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void placePictures();
    void drawDrive();

    QLabel *m_imgLogo = nullptr;
    QLabel *m_imgDrive = nullptr;
    int m_driveHeight = 0;
    DriveDisplay m_display; // dark until the first alarm poll finds the drive
};
