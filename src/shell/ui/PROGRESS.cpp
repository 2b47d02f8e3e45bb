/*
 * Shows a small frameless tool window over the main window that reports a long transfer's progress
 * as a bold title, a percentage label and a 0 to 100 bar. Form_Load resets the counter, places the
 * window just below the middle of the main window and shows it. Each Step adds one to the counter
 * and turns counter / ProgressTotal, read from the shared AppState, into a percent through
 * ProgressPercent.
 */
#include "shell/ui/PROGRESS.h"

#include "app/AppState.h"
#include "app/MainGeometry.h"
#include "kit/ui/Looks.h"
#include "kit/ui/Twips.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

PROGRESS::PROGRESS(AppState &state, QWidget *mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::FramelessWindowHint), m_state(state), m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("PROGRESS"));
    // Closing the window destroys it, so a caller must not use the pointer after close().
    setAttribute(Qt::WA_DeleteOnClose);
    // The size is given in twips and converted for this widget's screen by TwipsToPixels.
    setFixedSize(TwipsToPixels(6000, this), TwipsToPixels(1300, this));
    Looks::FollowStyle(this, [] {
        return QStringLiteral("#PROGRESS { background: %1; border: 1px solid %2; border-radius: 6px; }")
            .arg(Looks::Css("#ffffff", "#2b3036"), Looks::Css("#9aa8b6", "#5c6570"));
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 12);
    layout->setSpacing(6);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("LblProgressTitle"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_value = new QLabel(QStringLiteral("0 %"), this);
    m_value->setObjectName(QStringLiteral("LblProgressValue"));
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_gauge = new QProgressBar(this);
    m_gauge->setObjectName(QStringLiteral("BoxProgressGauge"));
    m_gauge->setRange(0, 100);
    m_gauge->setTextVisible(false);
    m_gauge->setFixedHeight(12);
    layout->addWidget(m_title);
    layout->addWidget(m_value);
    layout->addWidget(m_gauge);
}

void PROGRESS::Form_Load(const QString &title)
{
    m_title->setText(title);
    m_counter = 0;
    m_gauge->setValue(0);
    m_value->setText(QStringLiteral("0 %"));
    if (m_mainWindow) {
        const QRect main = m_mainWindow->frameGeometry();
        // Centred over the main frame, then pushed 800 twips lower. For example, a 1000 px wide
        // frame and a 400 px wide window give left + 300.
        move(main.left() + (main.width() - width()) / 2,
             main.top() + (main.height() - height()) / 2 + TwipsToPixels(800, this));
    }
    show();
    // Paints at once, because the caller may go straight into a transfer that blocks the event
    // loop.
    repaint();
}

void PROGRESS::Step()
{
    ++m_counter;
    const int percent = ProgressPercent(m_counter, m_state.flags.ProgressTotal);
    // The bar's range is 0 to 100, so the percent is bounded before it is set.
    m_gauge->setValue(qBound(0, percent, 100));
    m_value->setText(percentText());
    // The transfer blocks the event loop: paint now.
    m_value->repaint();
    m_gauge->repaint();
}

QString PROGRESS::percentText() const
{
    return QString::number(ProgressPercent(m_counter, m_state.flags.ProgressTotal)) + QStringLiteral(" %");
}
