/*
 * Shows the splash window and supplies the picture loader the other windows share. The constructor
 * takes the logo from a file or the built-in picture, creates the labels and a white palette, then
 * layOut positions everything in twips, fixes the window's size and centres it on the primary
 * screen. paintEvent draws a band and a frame over the filled background, and showAndPaint pumps
 * events until the window is exposed so it appears before loading blocks.
 */
#include "shell/ui/LOGON.h"

#include "kit/ui/Looks.h"
#include "kit/ui/Twips.h"
#include "shell/ui/Pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace
{
// Dark blue for the titles and the maker text.
const QColor DarkBlue(0, 0, 128);
constexpr int LogoLeft = 360;
constexpr int LogoTop = 360;
// Design width in twips; layOut widens the window only when the maker text reaches past it.
constexpr int DesignWidth = 7200;
}

QPixmap LoadPictureFile(const QString &folder, const QString &name, int maxSide)
{
    const QString path = QDir(folder).filePath(name);
    // A missing file gives a null pixmap, the callers' cue to fall back to the built-in picture.
    if (!QFileInfo::exists(path))
        return {};
    QImageReader reader(path);
    // The format comes from the content, so a file whose suffix does not match its data still
    // loads.
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    QPixmap pixmap = QPixmap::fromImage(image);
    // Only larger pictures shrink, keeping their aspect: 640 by 480 with maxSide 320 becomes 320
    // by 240; smaller ones stay as they are.
    if (pixmap.width() > maxSide || pixmap.height() > maxSide)
        pixmap = pixmap.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return pixmap;
}

LOGON::LOGON(const QString &appFolder, const MakerInfo &maker, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("LOGON"));
    setWindowTitle(QStringLiteral("Vantor User"));
    // The object survives closing, so logo() and logoFromFile() can still be read after the splash
    // is gone.
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_logo = LoadPictureFile(appFolder, QStringLiteral("LOGO.BMP"), 320);
    // Recorded before the fallback replaces the null pixmap.
    m_logoFromFile = !m_logo.isNull();
    if (!m_logoFromFile)
        m_logo = Pictures::Logo(TwipsToPixels(1440, this));

    m_imgLogo = new QLabel(this);
    m_imgLogo->setObjectName(QStringLiteral("ImgLogo"));
    m_imgLogo->setPixmap(m_logo);

    m_lblFirmTitle = new QLabel(this);
    m_lblFirmTitle->setObjectName(QStringLiteral("LblFirmTitle"));
    QString text = maker.MakerText;
    m_lblFirmTitle->setText(text.replace(QLatin1String("\r\n"), QLatin1String("\n")));
    m_lblFirmTitle->setTextFormat(Qt::PlainText);

    auto title = [this](const char *name, const QString &text, int points) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(name));
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(points);
        font.setBold(true);
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, DarkBlue);
        label->setPalette(palette);
        return label;
    };
    m_title1 = title("LblTitle", QStringLiteral("Drive Vantor"), 24);
    m_title2 = title("LblSubTitle", QStringLiteral("Windows User"), 18);
    m_version = title("LblVersion", QStringLiteral("Version ") + VersionText, 12);
    m_version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    QFont makerFont(QStringLiteral("Arial"));
    makerFont.setPointSize(9);
    m_lblFirmTitle->setFont(makerFont);
    QPalette makerPalette = m_lblFirmTitle->palette();
    makerPalette.setColor(QPalette::WindowText, DarkBlue);
    m_lblFirmTitle->setPalette(makerPalette);

    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    // The splash stays white in both looks: its texts stay dark.
    if (Looks::IsDark())
        palette.setColor(QPalette::WindowText, QColor(0x1f, 0x2d, 0x3d));
    setPalette(palette);
    setAutoFillBackground(true);
    layOut();
}

void LOGON::layOut()
{
    const auto px = [this](int twips) { return TwipsToPixels(twips, this); };
    // Sizes are in device-independent pixels: a 320-pixel logo at ratio 2 takes 160; a ratio below
    // 1 counts as 1.
    m_imgLogo->setGeometry(px(LogoLeft), px(LogoTop), m_logo.width() / qMax<qreal>(1, m_logo.devicePixelRatio()),
                           m_logo.height() / qMax<qreal>(1, m_logo.devicePixelRatio()));
    m_lblFirmTitle->adjustSize();
    // The maker text sits 60 twips right of the logo, level with its top.
    m_lblFirmTitle->move(m_imgLogo->x() + m_imgLogo->width() + px(60), m_imgLogo->y());

    // The titles span the design width less the logo margin on both sides.
    const int titleWidth = px(DesignWidth - 2 * LogoLeft);
    // The first title starts 60 twips below the lower of logo and maker text.
    const int firstTop = qMax(m_imgLogo->height(), m_lblFirmTitle->height()) + m_imgLogo->y() + px(60);
    m_title1->setGeometry(m_imgLogo->x(), firstTop, titleWidth, m_title1->sizeHint().height());
    m_title2->setGeometry(m_imgLogo->x(), m_title1->geometry().bottom() + 1, titleWidth, m_title2->sizeHint().height());
    m_version->setGeometry(m_imgLogo->x(), m_title2->geometry().bottom() + 1, titleWidth,
                           m_version->sizeHint().height());

    int width = px(DesignWidth);
    const int makerRight = m_lblFirmTitle->x() + m_lblFirmTitle->width();
    // The window widens only when the maker text ends right of the version label, keeping a
    // LogoLeft margin after it.
    if (makerRight > m_version->x() + m_version->width())
        width = makerRight + px(LogoLeft);
    const int height = m_version->y() + m_version->height() + px(120);
    setFixedSize(width, height);

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centred on the screen's available area; with no primary screen the position is left
        // alone.
        move(area.center() - QPoint(width / 2, height / 2));
    }
}

void LOGON::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    // A thin accent band at the top and a hairline frame.
    QLinearGradient band(0, 0, width(), 0);
    band.setColorAt(0, QColor(0x25, 0x74, 0xc9));
    band.setColorAt(1, QColor(0x12, 0x3f, 0x7a));
    // A 6-pixel band across the top, painted after the base class so it lies over the white fill.
    p.fillRect(QRect(0, 0, width(), 6), band);
    p.setPen(QColor(0xb8, 0xc4, 0xd0));
    // Inset by one pixel so the right and bottom lines fall inside the window.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void LOGON::showAndPaint()
{
    show();
    // Let the window system map and expose the window so it paints before the load blocks.
    QElapsedTimer waited;
    waited.start();
    // Pumps at least once, up to 20 ms a pass, until the window is exposed, has no native window,
    // or 300 ms have gone; user input is held back.
    do {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    } while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < 300);
    // repaint paints at once rather than waiting in the queue; the last pump lets that reach the
    // screen.
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
