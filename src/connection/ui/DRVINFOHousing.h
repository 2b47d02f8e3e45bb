#pragma once

#include "connection/DrvInfoContent.h"

#include <QWidget>

class QPainter;

// Draws the housing of a drive of the given size class into the area. All sizes
// share one scale, so a mini drive looks smaller than a large one; the housing
// stands on the bottom of the area.
void PaintDriveHousing(QPainter &painter, const QRectF &area, DriveHousing housing);

// A picture of one housing (the drive information window, the background).
class DriveHousingPicture : public QWidget
{
    Q_OBJECT
public:
    explicit DriveHousingPicture(DriveHousing housing, QWidget *parent = nullptr);
    DriveHousing housing() const { return m_housing; }
    QSize sizeHint() const override { return {190, 230}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DriveHousing m_housing;
};
