/*
 * Builds the placeholder child window for a function this build lacks: an information icon, the
 * wrapped message and a Close button, with a minimum size given in twips. It also restores such a
 * window from a saved layout record, acting on the outer frame instead of the form.
 */
#include "app/ui/NotAvailable.h"

#include "app/ui/Twips.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// The layout code goes into the ChildWindow base, so the placeholder is saved and restored under
// the code of the window it stands for.
NotAvailable::NotAvailable(Shell &shell, const QString &function, int layoutCode, QWidget *parent)
    : ChildWindow(shell, {layoutCode}, parent), m_function(function)
{
    setObjectName(QStringLiteral("NotAvailable"));
    setWindowTitle(function);

    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    auto *text = new QLabel(Message(function), this);
    text->setObjectName(QStringLiteral("LblNotAvailable"));
    text->setWordWrap(true);
    // Plain text keeps a function name taken from a group title from being read as rich text.
    text->setTextFormat(Qt::PlainText);
    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("ButtonClose"));
    connect(close, &QPushButton::clicked, this, &ChildWindow::closeWindow);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(icon);
    row->addWidget(text, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->addLayout(row);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumSize(TwipsToPixels(5400, this), TwipsToPixels(1700, this));
}

QString NotAvailable::Message(const QString &function)
{
    return QStringLiteral("\"%1\" is not available yet in this version of Vantor User.").arg(function);
}

// Moves and sizes the outer window, the frame in the multi-document area, not the form itself.
void NotAvailable::applyLayoutRecord(const WindowLayoutRecord &record)
{
    QWidget *outer = outerWindow();
    outer->move(TwipsToPixels(record.left, outer), TwipsToPixels(record.top, outer));
    // A recorded size of 1000 twips or less in both directions keeps the current size. The width
    // counts by its absolute value, so a negative width still resizes.
    if (qAbs(record.width) > 1000 || record.height > 1000)
        outer->resize(TwipsToPixels(qAbs(record.width), outer), TwipsToPixels(record.height, outer));
    // Only Minimised and Maximised change the window state; any other recorded state leaves the
    // window as it is shown.
    if (record.state == WindowState::Minimised)
        outer->showMinimized();
    else if (record.state == WindowState::Maximised)
        outer->showMaximized();
}
