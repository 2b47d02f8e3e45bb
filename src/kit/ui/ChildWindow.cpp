#include "kit/ui/ChildWindow.h"

#include "app/AppState.h"
#include "kit/ui/FormFrame.h"
#include "kit/ui/Twips.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

ChildWindow::ChildWindow(Shell &shell, const WindowRow &row, QWidget *parent, TextSize text)
    : QWidget(parent), m_shell(shell), m_row(row)
{
    if (text == TextSize::Compact) {
        QFont compact = font();
        if (compact.pointSizeF() > 8.0) {
            compact.setPointSizeF(8.0);
            setFont(compact);
        }
    }
}

ChildWindow::~ChildWindow()
{
    // The controls are destroyed after this, by QWidget: a box that had the focus then
    // reports its editing finished, and a handler of a window that is already gone
    // would run. Nothing a control says may reach the window from here on.
    for (QObject *child : findChildren<QObject *>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

QWidget *ChildWindow::outerWindow() const
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        return sub;
    return const_cast<ChildWindow *>(this);
}

int ChildWindow::px(int twips) const
{
    return TwipsToPixels(twips, this);
}

void ChildWindow::setGeometryTwips(QWidget *child, int left, int top, int width, int height) const
{
    child->setGeometry(px(left), px(top), px(width), px(height));
}

void ChildWindow::resizeOuterTwips(int width, int height)
{
    QWidget *outer = outerWindow();
    outer->resize(TwipsToPixels(width, outer), TwipsToPixels(height, outer));
}

bool ChildWindow::isOuterMaximised() const
{
    return outerWindow()->isMaximized();
}

void ChildWindow::closeWindow()
{
    CloseForm(this);
}

ChildWindow::CloseReason ChildWindow::closeReason() const
{
    return m_shell.state().flags.MainWindowClosing ? CloseReason::MainWindowClosing : CloseReason::Own;
}

namespace
{
// Another window of the area whose frame stands at this place, in sight.
bool PlaceTaken(const QMdiSubWindow *frame, const QPoint &place)
{
    for (const QMdiSubWindow *other : frame->mdiArea()->subWindowList()) {
        if (other != frame && other->isVisible() && !other->isMinimized() && !other->isMaximized()
            && other->pos() == place)
            return true;
    }
    return false;
}

// The step from one window to the next, down and right: a title bar's height.
int CascadeStep(const QMdiSubWindow *frame)
{
    return frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame);
}

bool FitsArea(const QMdiSubWindow *frame, const QPoint &place)
{
    const QSize area = frame->mdiArea()->viewport()->size();
    return place.x() + frame->width() <= area.width() && place.y() + frame->height() <= area.height();
}

// A window opening where another one stands (several have the top left corner as
// their place) steps down and right until its title bar shows; where no free place
// fits the area, it keeps its own.
void StepOffOthers(QWidget *window)
{
    auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    if (!frame || !frame->mdiArea())
        return;
    const int step = CascadeStep(frame);
    QPoint place = frame->pos();
    while (PlaceTaken(frame, place)) {
        place += QPoint(step, step);
        if (!FitsArea(frame, place))
            return;
    }
    frame->move(place);
}
}

void ChildWindow::placeDefault()
{
    QWidget *outer = outerWindow();
    const std::optional<int> left = defaultLeftTwips();
    const std::optional<int> top = defaultTopTwips();
    if (!left && !top) {
        placeAfterLastOpened();
        return;
    }
    outer->move(left ? TwipsToPixels(*left, outer) : outer->x(), top ? TwipsToPixels(*top, outer) : outer->y());
    StepOffOthers(this);
}

void ChildWindow::placeAfterLastOpened()
{
    // A window without a place of its own steps down and right from the one opened
    // last, so new windows do not pile up in the corner; back to the corner when the
    // step would push it out of the area.
    auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (!frame || !frame->mdiArea())
        return;
    const QList<QMdiSubWindow *> frames = frame->mdiArea()->subWindowList(QMdiArea::CreationOrder);
    QMdiSubWindow *last = nullptr;
    for (QMdiSubWindow *other : frames) {
        if (other != frame && other->isVisible() && !other->isMinimized() && !other->isMaximized())
            last = other;
    }
    if (!last)
        return;
    const int step = CascadeStep(frame);
    QPoint place = last->pos() + QPoint(step, step);
    if (!FitsArea(frame, place))
        place = QPoint(0, 0);
    frame->move(place);
    StepOffOthers(this);
}

void ChildWindow::applyLayoutRecord(const WindowLayoutRecord &record)
{
    m_placed = true;
    QWidget *outer = outerWindow();
    if (record.state == WindowState::Normal) {
        outer->move(TwipsToPixels(record.left, outer), TwipsToPixels(record.top, outer));
        return;
    }
    placeDefault();
    if (record.state == WindowState::Minimised)
        outer->showMinimized();
}

void ChildWindow::firstShow()
{
    const QSize size = designSizeTwips();
    if (!size.isEmpty())
        resizeOuterTwips(size.width(), size.height());
    if (!m_placed) {
        m_placed = true;
        placeDefault();
    }
}

void ChildWindow::watchFrame(QMdiSubWindow *frame)
{
    if (!frame || frame == m_watchedFrame)
        return;
    m_watchedFrame = frame;
    // Inside the multi-document area the frame around the form is what gets activated.
    connect(frame, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
        if (!(before & Qt::WindowActive) && (now & Qt::WindowActive))
            activated();
        else if ((before & Qt::WindowActive) && !(now & Qt::WindowActive))
            Form_Deactivate();
    });
    // A frame that became active before it was watched (it opens active) has missed
    // that activation: the window behaves as activated now.
    if (frame->windowState() & Qt::WindowActive)
        activated();
}

void ChildWindow::activated()
{
    if (isOuterMaximised())
        outerWindow()->showNormal();
    Form_Activate();
}

bool ChildWindow::event(QEvent *event)
{
    if (m_row.fixedBorder())
        FitFrame(this, event, SubWindowFlags(m_row.frame));
    switch (event->type()) {
    case QEvent::Show:
        m_closing = false;
        if (!m_shown) {
            m_shown = true;
            firstShow();
        }
        watchFrame(qobject_cast<QMdiSubWindow *>(parentWidget()));
        break;
    case QEvent::WindowActivate:
        if (isWindow())
            activated();
        break;
    case QEvent::WindowDeactivate:
        if (isWindow())
            Form_Deactivate();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

QString ChildWindow::layoutRecordText() const
{
    return LayoutRecordText(m_row.layoutCode, outerWindow());
}

void ChildWindow::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    const CloseReason reason = closeReason();
    if (!Form_QueryUnload(reason)) {
        event->ignore();
        return;
    }
    m_closing = true;
    AppState &state = m_shell.state();
    if (reason == CloseReason::MainWindowClosing && state.settings.SaveWindowsWhenQuit) {
        saveWithLayout();
        if (m_row.layoutCode > 0)
            state.settings.WindowLayoutList += layoutRecordText();
    }
    Form_Unload();
    event->accept();
}
