/*
 * Paints the workspace background: a vertical gradient, a flattened halo under the centre, the
 * logo at the top right and a drive picture in the middle. The drive pixmap is rebuilt when the
 * look changes, the display changes or its height changes, but only once a height is known;
 * m_driveHeight stays 0 until the first resize sets it in placePictures.
 */
#include "shell/ui/BackGRD.h"

#include "kit/ui/Looks.h"
#include "kit/ui/Twips.h"
#include "shell/ui/Pictures.h"

#include <QLabel>
#include <QPainter>

BackGRD::BackGRD(const QPixmap &logoFromFile, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BackGRD"));
    // It takes no input (a disabled window); kept enabled so its pictures keep their colours.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);

    m_imgLogo = new QLabel(this);
    m_imgLogo->setObjectName(QStringLiteral("ImgLogo"));
    // With no file logo the built-in one is drawn 1100 twips tall.
    m_imgLogo->setPixmap(logoFromFile.isNull() ? Pictures::Logo(TwipsToPixels(1100, this)) : logoFromFile);
    m_imgLogo->adjustSize();

    m_imgDrive = new QLabel(this);
    m_imgDrive->setObjectName(QStringLiteral("ImgDrive"));
    // Covering the parent here; the pictures are placed by the resize that follows.
    fitToParent();
    // The drive's outline follows the look.
    Looks::Follow(this, [this] {
        // Before the first resize there is no height to draw at.
        if (m_driveHeight > 0)
            drawDrive();
    });
}

void BackGRD::setDriveDisplay(const DriveDisplay &display)
{
    // An equal display returns at once, so repeated polls with no change do not redraw.
    if (display == m_display)
        return;
    m_display = display;
    if (m_driveHeight > 0)
        drawDrive();
}

void BackGRD::drawDrive()
{
    m_imgDrive->setPixmap(Pictures::Drive(m_driveHeight, m_display, Looks::PictureRatio(this)));
    m_imgDrive->adjustSize();
}

void BackGRD::setLogoVisible(bool visible)
{
    m_imgLogo->setVisible(visible);
}

void BackGRD::setDriveVisible(bool visible)
{
    m_imgDrive->setVisible(visible);
}

bool BackGRD::isLogoVisible() const
{
    // isHidden reports the label's own flag, so the answer holds even while the background itself
    // is not shown.
    return !m_imgLogo->isHidden();
}

bool BackGRD::isDriveVisible() const
{
    return !m_imgDrive->isHidden();
}

void BackGRD::fitToParent()
{
    // Without a parent the geometry is left as it is.
    if (QWidget *area = parentWidget())
        setGeometry(area->rect());
}

void BackGRD::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePictures();
}

void BackGRD::placePictures()
{
    // Redraw the drive only when its size really changes: it is a large picture.
    const int driveHeight = qBound(120, height() * 3 / 5, 520);
    if (driveHeight != m_driveHeight) {
        m_driveHeight = driveHeight;
        drawDrive();
    }
    // The logo keeps 200 twips from the top and right edges.
    m_imgLogo->move(width() - m_imgLogo->width() - TwipsToPixels(200, this), TwipsToPixels(200, this));
    // Centring uses the drive label's size after drawDrive's adjustSize, so it follows a redraw.
    m_imgDrive->move((width() - m_imgDrive->width()) / 2, (height() - m_imgDrive->height()) / 2);
}

void BackGRD::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient fill(0, 0, 0, height());
    // Looks::Pick chooses the light or dark colour of each stop.
    fill.setColorAt(0, Looks::Pick(QColor(0xe9, 0xee, 0xf3), QColor(0x2e, 0x34, 0x3b)));
    fill.setColorAt(1, Looks::Pick(QColor(0xcf, 0xd8, 0xe2), QColor(0x1f, 0x24, 0x29)));
    p.fillRect(rect(), fill);
    // A soft halo under the drive picture.
    if (isDriveVisible()) {
        // The halo's centre lies 0.45 drive heights below the middle, with the same radius.
        const QPointF centre = QRectF(rect()).center() + QPointF(0, m_driveHeight * 0.45);
        QRadialGradient shadow(centre, m_driveHeight * 0.45);
        shadow.setColorAt(0, Looks::IsDark() ? QColor(0, 0, 0, 110) : QColor(0x20, 0x30, 0x40, 70));
        shadow.setColorAt(1, QColor(0x20, 0x30, 0x40, 0));
        p.save();
        p.translate(centre);
        // Scaling about the centre squeezes the round halo to a flat ellipse; save and restore
        // keep the transform off any later drawing.
        p.scale(1.0, 0.18);
        p.translate(-centre);
        p.fillRect(rect(), shadow);
        p.restore();
    }
}
