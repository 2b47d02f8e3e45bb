/*
 * The Axis window shows fifteen rows, each a coloured indicator and a numbered radio button, above
 * a Scan button. Picking an axis passes it to SelectAxis with the shell's state and link, and
 * colours that row by whether the drive answered. Scan resets every indicator, then ScanAxes
 * reports each address in turn through a callback. While the "Change drive axis" menu entry is
 * checked, the window docks at the top right of the main window. It also re-docks itself on each
 * resize of the workspace it watches. Form_Load fills m_indicators and m_options, so it must run
 * before any method that indexes them.
 */
#include "connection/ui/AXISCHG.h"

#include "app/AppState.h"
#include "connection/AxisScan.h"
#include "kit/ui/Shell.h"
#include "kit/ui/Twips.h"
#include "link/DriveLink.h"

#include <QEvent>
#include <QFrame>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>

namespace
{
// Geometry of the row column, in 1/1440 inch.
constexpr int RowPitch = 255;
constexpr int IndicatorLeft = 90;
constexpr int IndicatorSize = 165;
constexpr int OptionLeft = 330;
constexpr int OptionWidth = 720;
// 330 + 720 = 1050 twips. The window is 30 twips wider than this.
constexpr int ColumnWidth = OptionLeft + OptionWidth;
constexpr int ColumnTop = 90;
constexpr int ButtonGap = 120;
constexpr int ButtonHeight = 390;
constexpr int LoadGap = 200; // from the main window's right edge when the window opens
constexpr int DockGap = 120; // when the main window docks it

QColor ToColor(const Rgb &rgb)
{
    return QColor(rgb.red, rgb.green, rgb.blue);
}
}

AXISCHG::AXISCHG(Shell &shell, const WindowRow &windowRow, QWidget *parent) : ChildWindow(shell, windowRow, parent)
{
    setObjectName(QStringLiteral("AXISCHG"));
    setWindowTitle(QStringLiteral("Axis"));
    setAttribute(Qt::WA_DeleteOnClose);
    Form_Load();
    // Docked windows follow the main window's size.
    if (QMdiArea *area = m_shell.workspace())
        area->installEventFilter(this);
}

void AXISCHG::Form_Load()
{
    // Every geometry value below is in twips and goes through this conversion to this widget's
    // pixels.
    const auto px = [this](int twips) { return TwipsToPixels(twips, this); };

    m_rows = new QWidget(this);
    m_rows->setObjectName(QStringLiteral("FrameAxis"));
    // The column is 255 × 15 = 3825 twips tall.
    m_rows->setGeometry(0, px(ColumnTop), px(ColumnWidth), px(RowPitch * AxisCount));
    for (int i = 0; i < AxisCount; ++i) {
        const int axis = i + 1;
        const int top = px(RowPitch * i);
        const int rowHeight = px(RowPitch);

        auto *indicator = new QFrame(m_rows);
        indicator->setObjectName(QStringLiteral("CheckAxisDetected_%1").arg(axis));
        indicator->setFrameStyle(QFrame::Box | QFrame::Plain);
        indicator->setLineWidth(1);
        indicator->setAutoFillBackground(true);
        // Centres the box in its row: (255 − 165) / 2 = 45 twips above and below, before rounding
        // to pixels.
        indicator->setGeometry(px(IndicatorLeft), top + (rowHeight - px(IndicatorSize)) / 2, px(IndicatorSize),
                               px(IndicatorSize));
        QPalette palette = indicator->palette();
        // With the Plain frame style, the border is drawn in WindowText, so this colour is the
        // box's outline.
        palette.setColor(QPalette::WindowText, QColor(96, 104, 116));
        indicator->setPalette(palette);
        m_indicators[i] = indicator;
        // setIndicatorColour reads m_indicators, so the frame must be stored in the line before
        // this one.
        setIndicatorColour(axis, Qt::white);
        // "Tag" stays empty until a selection or a scan sets it.
        indicator->setProperty("Tag", QString());

        auto *option = new QRadioButton(QString::number(axis), m_rows);
        option->setObjectName(QStringLiteral("OptAxisSelected_%1").arg(axis));
        option->setGeometry(px(OptionLeft), top, px(OptionWidth), rowHeight);
        // axis is captured by value, so each button reports its own number.
        connect(option, &QRadioButton::clicked, this, [this, axis] { OptAxisSelected_Click(axis); });
        m_options[i] = option;
    }

    auto *scan = new QPushButton(QStringLiteral("&Scan"), this);
    scan->setObjectName(QStringLiteral("ButtonScan"));
    // 90 + 3825 + 120 = 4035 twips from the top.
    const int buttonTop = ColumnTop + RowPitch * AxisCount + ButtonGap;
    scan->setGeometry(px(60), px(buttonTop), px(ColumnWidth - 30), px(ButtonHeight));
    connect(scan, &QPushButton::clicked, this, &AXISCHG::ButtonScan_Click);

    // Fixed border: the row column's width + 30.
    setFixedSize(px(ColumnWidth + 30), px(buttonTop + ButtonHeight + ButtonGap));

    // A stored axis outside 1..15 leaves every button unchecked and sends no selection.
    const int axis = m_shell.state().session.AxisNumber;
    if (axis >= 1 && axis <= AxisCount) {
        m_options[axis - 1]->setChecked(true);
        // Opening the window sends a selection for the stored axis at once.
        OptAxisSelected_Click(axis);
    }
}

int AXISCHG::leftForGap(int gapTwips) const
{
    // Uses the frame's width. With a 12000-twip main window, a 1080-twip frame and a gap of 200,
    // the result is 10720. qMax keeps a window wider than the space at 0.
    return qMax(0, m_shell.mainWidthTwips() - PixelsToTwips(outerWindow()->width(), this) - gapTwips);
}

std::optional<int> AXISCHG::defaultLeftTwips() const
{
    return leftForGap(LoadGap);
}

void AXISCHG::placeTopRight(int gapTwips)
{
    outerWindow()->move(TwipsToPixels(leftForGap(gapTwips), this), 0);
}

void AXISCHG::dockTopRight()
{
    // When the menu entry is unchecked, the window stays where it is.
    if (m_shell.isMenuChecked(ShellMenu::ChangeAxis))
        placeTopRight(DockGap);
}

void AXISCHG::applyLayoutRecord(const WindowLayoutRecord &record)
{
    // The record's place is not used: the window docks at the top right.
    if (record.state == WindowState::Minimised)
        outerWindow()->showMinimized();
    dockTopRight();
}

void AXISCHG::setIndicatorColour(int axis, const QColor &colour)
{
    // axis is 1-based. Callers keep it within 1..15.
    QFrame *indicator = m_indicators[axis - 1];
    QPalette palette = indicator->palette();
    palette.setColor(QPalette::Window, colour);
    indicator->setPalette(palette);
}

void AXISCHG::setIndicator(int axis, bool answered)
{
    // The colour and the Tag both come from the same answer.
    setIndicatorColour(axis, ToColor(AxisIndicatorColour(answered)));
    m_indicators[axis - 1]->setProperty("Tag", AxisIndicatorTag(answered));
}

void AXISCHG::OptAxisSelected_Click(int axis)
{
    // Guards the array index. ButtonScan_Click passes the session's axis unchecked.
    if (axis < 1 || axis > AxisCount)
        return;
    m_options[axis - 1]->setChecked(true);
    // SelectAxis's result, whether the drive answered, colours the selected row.
    setIndicator(axis, SelectAxis(m_shell.state(), m_shell.link(), axis));
}

void AXISCHG::ButtonScan_Click()
{
    // repaint paints immediately, so the scanning colour is drawn before the rows are set back to
    // white.
    for (int axis = 1; axis <= AxisCount; ++axis)
        setIndicatorColour(axis, ToColor(AxisIndicatorScanning));
    m_rows->repaint();
    for (int axis = 1; axis <= AxisCount; ++axis)
        setIndicatorColour(axis, Qt::white);
    m_rows->repaint();

    // Each indicator is repainted as soon as its own answer arrives, not once at the end.
    ScanAxes(m_shell.link(), [this](int axis, bool answered) {
        setIndicator(axis, answered);
        m_indicators[axis - 1]->repaint();
    });

    repaint();
    // Sends the session's axis again after the scan and recolours its row. Out-of-range axes are
    // ignored there.
    OptAxisSelected_Click(m_shell.state().session.AxisNumber);
}

void AXISCHG::Form_Activate()
{
    // Only recolours, from DriveOnline. Unlike a click, activating the window sends no request.
    const DriveSession &session = m_shell.state().session;
    if (session.AxisNumber >= 1 && session.AxisNumber <= AxisCount)
        setIndicator(session.AxisNumber, session.DriveOnline);
}

bool AXISCHG::eventFilter(QObject *watched, QEvent *event)
{
    // Only resizes of the workspace cause a re-dock. Every event still goes on to the base filter.
    if (watched == m_shell.workspace() && event->type() == QEvent::Resize)
        dockTopRight();
    return ChildWindow::eventFilter(watched, event);
}
