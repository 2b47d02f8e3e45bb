/*
 * Gives the status windows their geometry in twips, converted to pixels against whichever widget
 * is actually moved or resized: the sub-window frame when there is one, else the window itself.
 * The first show sizes the frame to the design size and places it, unless a saved layout record
 * already did. Activation, whether through the frame's state change or a top-level activation
 * event, brings a maximised frame back to normal before the window's own activation work. Closing
 * appends a layout record once and unloads. The bit-box helpers keep each box's colour in a
 * property so a redraw can be skipped when it is unchanged.
 */
#include "views/ui/ViewWindow.h"

#include "app/AppState.h"
#include "app/ui/FormFrame.h"
#include "app/ui/Shell.h"
#include "app/ui/Twips.h"
#include "views/StatusWords.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMdiSubWindow>

ViewWindow::ViewWindow(Shell &shell, int layoutCode, QWidget *parent)
    : QWidget(parent), m_shell(shell), m_layoutCode(layoutCode)
{
    // Rows are 240 units apart: a compact font keeps long bit names inside them.
    QFont compact = font();
    // Only a larger font is shrunk; a font already at 8 points or less is kept as it is.
    if (compact.pointSizeF() > 8.0) {
        compact.setPointSizeF(8.0);
        setFont(compact);
    }
}

QWidget *ViewWindow::outerWindow() const
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        return sub;
    return const_cast<ViewWindow *>(this);
}

int ViewWindow::px(int twips) const
{
    return TwipsToPixels(twips, this);
}

void ViewWindow::setGeometryTwips(QWidget *child, int left, int top, int width, int height) const
{
    child->setGeometry(px(left), px(top), px(width), px(height));
}

void ViewWindow::resizeOuterTwips(int width, int height)
{
    QWidget *outer = outerWindow();
    outer->resize(TwipsToPixels(width, outer), TwipsToPixels(height, outer));
}

bool ViewWindow::isOuterMaximised() const
{
    return outerWindow()->isMaximized();
}

void ViewWindow::closeWindow()
{
    outerWindow()->close();
}

void ViewWindow::placeDefault()
{
    QWidget *outer = outerWindow();
    const std::optional<int> left = defaultLeftTwips();
    const std::optional<int> top = defaultTopTwips();
    // An empty default coordinate keeps the frame's current x or y.
    outer->move(left ? TwipsToPixels(*left, outer) : outer->x(), top ? TwipsToPixels(*top, outer) : outer->y());
}

void ViewWindow::applyLayoutRecord(const WindowLayoutRecord &record)
{
    // Set first so the first show does not move the frame to the default place.
    m_placed = true;
    QWidget *outer = outerWindow();
    // Only a layout saved in normal state restores its left and top; minimised or maximised ones
    // fall back to the default place.
    if (record.state == WindowState::Normal) {
        outer->move(TwipsToPixels(record.left, outer), TwipsToPixels(record.top, outer));
        return;
    }
    placeDefault();
    if (record.state == WindowState::Minimised)
        outer->showMinimized();
}

void ViewWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Reset on every show, so a window shown again can be closed, and its layout saved, once more.
    m_closing = false;
    // Size, place and connection happen on the first show only; later shows keep whatever size the
    // user gave the frame.
    if (m_shown)
        return;
    m_shown = true;
    const QSize size = designSizeTwips();
    resizeOuterTwips(size.width(), size.height());
    if (!m_placed) {
        m_placed = true;
        placeDefault();
    }
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        connect(sub, &QMdiSubWindow::windowStateChanged, this,
                [this](Qt::WindowStates before, Qt::WindowStates now) {
                    // Reacts only to the change from inactive to active, not to every state change
                    // of the frame.
                    if (!(before & Qt::WindowActive) && (now & Qt::WindowActive))
                        activated();
                });
    }
}

void ViewWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A top-level window, which has no sub-window frame, learns of activation here instead.
    if (event->type() == QEvent::ActivationChange && isWindow() && isActiveWindow())
        activated();
}

void ViewWindow::activated()
{
    if (isOuterMaximised())
        outerWindow()->showNormal();
    Form_Activate();
}

void ViewWindow::closeEvent(QCloseEvent *event)
{
    // A repeated close event is accepted without appending a second record or running the unload
    // work twice.
    if (m_closing) {
        event->accept();
        return;
    }
    m_closing = true;
    AppState &state = m_shell.state();
    // A window with code 0 is never saved; others are saved only while the main window is closing
    // and the setting asks for it.
    if (m_layoutCode > 0 && state.flags.MainWindowClosing && state.settings.SaveWindowsWhenQuit) {
        state.settings.WindowLayoutList += LayoutRecordText(m_layoutCode, outerWindow());
    }
    Form_Unload();
    event->accept();
}

QColor ToColor(const Rgb &rgb)
{
    return QColor(rgb.red, rgb.green, rgb.blue);
}

QLabel *MakeBitBox(QWidget *parent, const QString &objectName)
{
    auto *box = new QLabel(parent);
    box->setObjectName(objectName);
    box->setAlignment(Qt::AlignCenter);
    box->setFrameShape(QFrame::Panel);
    box->setFrameShadow(QFrame::Sunken);
    box->setAutoFillBackground(true);
    QFont font = box->font();
    font.setBold(true);
    box->setFont(font);
    return box;
}

std::optional<Rgb> BoxColour(const QLabel *box)
{
    const QVariant value = box->property("boxColour");
    // The property is unset until a look is first forced, so the first SetBoxLook always draws.
    if (!value.isValid())
        return std::nullopt;
    const QColor c = value.value<QColor>();
    return Rgb{c.red(), c.green(), c.blue()};
}

void ForceBoxLook(QLabel *box, const BitLook &look)
{
    const QColor colour = ToColor(look.background);
    box->setProperty("boxColour", colour);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, colour);
    // Text stays black whatever the background.
    palette.setColor(QPalette::WindowText, Qt::black);
    // A disabled box shows the same background as an enabled one.
    palette.setColor(QPalette::Disabled, QPalette::Window, colour);
    box->setPalette(palette);
    box->setText(look.text);
}

bool SetBoxLook(QLabel *box, const BitLook &look)
{
    // Only the colour is compared: a new text with an unchanged colour is not drawn, and the
    // function returns false.
    if (BoxColour(box) == look.background)
        return false;
    ForceBoxLook(box, look);
    return true;
}
