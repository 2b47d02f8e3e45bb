#include "kit/ui/FormFrame.h"

#include "kit/ui/Twips.h"

#include <QEvent>
#include <QMdiSubWindow>
#include <QString>
#include <QWidget>

// Inside the multi-document area the frame around the form carries the form's
// fixed border and the frame flags it is given. A minimised frame may shrink to its title bar.
void FitFrame(QWidget *form, QEvent *event, Qt::WindowFlags frameFlags)
{
    auto *frame = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    if (!frame)
        return;
    const auto fit = [frame](Qt::WindowStates state) {
        if (state & Qt::WindowMinimized) {
            frame->setMinimumSize(0, 0);
            frame->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        } else if (!(state & Qt::WindowMaximized)) {
            frame->adjustSize();
            frame->setFixedSize(frame->size());
        }
    };
    if (event->type() == QEvent::ParentChange) {
        frame->setWindowFlags(frameFlags);
        QObject::connect(frame, &QMdiSubWindow::windowStateChanged, form,
                         [fit](Qt::WindowStates, Qt::WindowStates now) { fit(now); });
    } else if (event->type() == QEvent::Show) {
        fit(frame->windowState());
    }
}

// Inside the multi-document area the frame around the form is what closes.
void CloseForm(QWidget *form)
{
    if (auto *frame = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
        frame->close();
    else
        form->close();
}

QString LayoutRecordText(int code, QWidget *outer, bool negativeWidth)
{
    if (outer->isMaximized())
        outer->showNormal();
    const int width = PixelsToTwips(outer->width(), outer);
    return QStringLiteral(",%1,%2,%3,%4,%5")
        .arg(code)
        .arg(PixelsToTwips(outer->x(), outer))
        .arg(PixelsToTwips(outer->y(), outer))
        .arg(negativeWidth ? -width : width)
        .arg(PixelsToTwips(outer->height(), outer));
}
