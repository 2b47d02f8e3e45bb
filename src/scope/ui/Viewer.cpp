/*
 * Grabs a window into the clipboard and shows that picture in a child window with Save, Print and
 * Exit buttons. The picture label and the button row are placed in twips from the source window's
 * inner size, and on the first show the outer frame grows if the style's caption and borders leave
 * the buttons cut off. Open puts the viewer in the source's multi-document area when there is one,
 * else shows it on its own; both are deleted when closed. Save writes the stored picture as a BMP
 * file, and Print prints a grab of the viewer with the buttons hidden.
 */
#include "scope/ui/Viewer.h"

#include "app/AppState.h"
#include "core/PersonService.h"
#include "kit/ui/Shell.h"
#include "scope/TraceFile.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>

namespace
{
// Around the picture: the picture area is the inner size of the scope + (170, 410),
// the window + (370, 1230).
constexpr int AreaExtraWidth = 170;
constexpr int AreaExtraHeight = 410;
constexpr int WindowExtraWidth = 370;
constexpr int WindowExtraHeight = 1230;
// Margin and the button sizes are twips, converted through setGeometryTwips and px like the values
// above.
constexpr int Margin = 60;
constexpr int ButtonWidth = 1200;
constexpr int ButtonHeight = 375;
constexpr int ButtonGap = 120;
} // namespace

QPixmap CopyScreenToClipboard(QWidget *window)
{
    // A null window gives a null pixmap, so the clipboard is left untouched and the caller gets a
    // null picture.
    const QPixmap picture = window ? window->grab() : QPixmap();
    if (!picture.isNull())
        QGuiApplication::clipboard()->setPixmap(picture);
    return picture;
}

Viewer::Viewer(Shell &shell, const WindowRow &windowRow, const QPixmap &fallback, QSize innerTwips, QWidget *parent)
    : ChildWindow(shell, windowRow, parent), m_innerTwips(innerTwips)
{
    setObjectName(QStringLiteral("Viewer"));
    setWindowTitle(QStringLiteral("The picture is now in the clipboard"));

    // The clipboard's picture, unless something else took the clipboard meanwhile.
    m_picture = QGuiApplication::clipboard()->pixmap();
    // When the clipboard holds no pixmap, the fallback is shown; a null fallback leaves the label
    // empty.
    if (m_picture.isNull())
        m_picture = fallback;

    // For an inner size of 4000 x 3000 twips the label gets 4170 x 3410.
    const int areaWidth = innerTwips.width() + AreaExtraWidth;
    const int areaHeight = innerTwips.height() + AreaExtraHeight;
    m_pictureLabel = new QLabel(this);
    m_pictureLabel->setObjectName(QStringLiteral("Picture"));
    m_pictureLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pictureLabel->setPixmap(m_picture);
    setGeometryTwips(m_pictureLabel, Margin, Margin, areaWidth, areaHeight);

    // With that example the row starts at 60 + 3410 + 120 = 3590 twips.
    const int buttonsTop = Margin + areaHeight + ButtonGap;
    auto button = [&](const char *name, const QString &caption, int index) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // Each index moves right by 1320 twips, giving left edges 60, 1380 and 2700.
        setGeometryTwips(b, Margin + index * (ButtonWidth + ButtonGap), buttonsTop, ButtonWidth, ButtonHeight);
        // Never lower than the style draws its caption in.
        b->resize(b->width(), qMax(b->height(), b->sizeHint().height()));
        return b;
    };
    m_save = button("ButtonSaveBmp", QStringLiteral("Save bmp"), 0);
    m_printButton = button("ButtonPrint", QStringLiteral("Print"), 1);
    m_exit = button("ButtonExit", QStringLiteral("Exit"), 2);
    connect(m_save, &QPushButton::clicked, this, &Viewer::ButtonSaveBmp_Click);
    connect(m_printButton, &QPushButton::clicked, this, &Viewer::ButtonPrint_Click);
    connect(m_exit, &QPushButton::clicked, this, &Viewer::ButtonExit_Click);
}

QSize Viewer::designSizeTwips() const
{
    // The 4000 x 3000 example gives a 4370 x 4230 design size; fitButtons corrects it at show time
    // if the frame takes more.
    return {m_innerTwips.width() + WindowExtraWidth, m_innerTwips.height() + WindowExtraHeight};
}

bool Viewer::event(QEvent *event)
{
    // The base class handles the event first, so fitButtons measures after the Show has been
    // processed.
    const bool handled = ChildWindow::event(event);
    // m_fitted keeps later shows, such as a restore, from growing the window again.
    if (event->type() == QEvent::Show && !m_fitted)
        fitButtons();
    return handled;
}

void Viewer::fitButtons()
{
    // Set before the early return, so a fit that needs no growth is not retried.
    m_fitted = true;
    const int margin = px(Margin);
    // Save is at index 0 and Exit at index 2, so their union spans the whole row with Print;
    // heights may exceed 375 twips after the sizeHint resize.
    const QRect buttons = m_save->geometry().united(m_exit->geometry());
    // Pixel example: buttons ending at right() 399 with a 4 px margin in a 390 px wide viewer give
    // 399 + 1 + 4 - 390 = 14 px; negative values clamp to 0, so the window never shrinks.
    const QSize shortfall(qMax(0, buttons.right() + 1 + margin - width()), qMax(0, buttons.bottom() + 1 + margin - height()));
    if (shortfall.isNull())
        return;
    QWidget *outer = outerWindow();
    outer->resize(outer->size() + shortfall);
}

Viewer *Viewer::Open(Shell &shell, const WindowRow &windowRow, QWidget *source, const QPixmap &fallback,
                     QSize innerTwips)
{
    auto *viewer = new Viewer(shell, windowRow, fallback, innerTwips);
    // After a close the returned pointer dangles, so callers must not keep it.
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    // Beside the window it shows: in its multi-document area, or on its own.
    auto *frame = source ? qobject_cast<QMdiSubWindow *>(source->parentWidget()) : nullptr;
    if (QMdiArea *area = frame ? frame->mdiArea() : nullptr) {
        // The new frame takes its flags from the row's frame field and is also deleted on close.
        QMdiSubWindow *sub = area->addSubWindow(viewer, SubWindowFlags(windowRow.frame));
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        area->setActiveSubWindow(sub);
    } else {
        viewer->show();
    }
    return viewer;
}

void Viewer::ButtonSaveBmp_Click()
{
    AppSettings &settings = m_shell.state().settings;
    PersonService::FileDialogRequest request;
    request.title = QStringLiteral("Save printscreen in a BMP file");
    request.filter = QStringLiteral("Bmp files(*.BMP)|*.BMP|All files(*.*)|*.*");
    request.defaultExtension = QStringLiteral("BMP");
    request.initialFolder = settings.ScopeFolder;
    request.initialName = settings.ScopeFileTitle;
    request.overwritePrompt = true;
    const QString chosen = m_shell.person().saveFileName(request);
    // The scope's folder and file title stay as they are.
    QString folder, title;
    // When AcceptChosenFile returns false, nothing is saved.
    if (!TraceFile::AcceptChosenFile(chosen, folder, title))
        return;
    // The path is converted to '/' separators for the image writer, while the warning quotes the
    // chosen text as given.
    const QString path = QDir::fromNativeSeparators(chosen);
    // The picture taken at construction is saved, not the clipboard's current content; BMP is
    // forced whatever extension was typed.
    if (!m_picture.toImage().save(path, "BMP"))
        m_shell.person().showMessage(QStringLiteral("The picture could not be saved in ") + chosen,
                                     QStringLiteral("Warning"), PersonService::Icon::Exclamation);
}

void Viewer::ButtonPrint_Click()
{
    // The window's image without its buttons, on one page, as large as the page allows.
    m_save->hide();
    m_printButton->hide();
    m_exit->hide();
    // The grab comes after hiding, so the buttons are absent from the printed image.
    const QImage image = grab().toImage();
    QPrinter &printer = m_shell.printer();
    QPainter painter;
    // If the printer cannot begin, nothing is printed, but the buttons are still shown again
    // below.
    if (painter.begin(&printer)) {
        const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
        // The printer's painter origin is already at the printable area's corner, so only the page
        // size is kept.
        const QRectF area(0, 0, page.width(), page.height());
        // An 800 x 600 image on a 4800 x 6600 pixel page scales to 4800 x 3600.
        QSizeF size = QSizeF(image.size()).scaled(area.size(), Qt::KeepAspectRatio);
        // Centred horizontally, top aligned: a 600 x 900 image on that page becomes 4400 x 6600 at
        // left 200.
        const QRectF target(area.left() + (area.width() - size.width()) / 2, area.top(), size.width(), size.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image);
        painter.end();
    }
    m_save->show();
    m_printButton->show();
    m_exit->show();
}

void Viewer::ButtonExit_Click()
{
    closeWindow();
}
