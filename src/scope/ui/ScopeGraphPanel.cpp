/*
 * Builds the strip-plus-graph panel, places its children in pixels taken from the window's
 * 1/1440-inch coordinates, and passes mouse input from both to the ScopeDisplay model. The
 * constructor wires the strip's and graph's relay callbacks to private handlers. Those handlers
 * convert the position (plot coordinates for the graph, plain twips for the strip), call the
 * display, and set the pointer shape it returns. showPicture and showZeroMarkers copy the
 * display's state back into the controls. Nothing here listens to the display, so they must be
 * called after it changes. An event filter catches double clicks on the black zero label and on
 * the return picture, and switches the display between split and common zeros.
 */
#include "scope/ui/ScopeGraphPanel.h"

#include "kit/ui/Looks.h"

#include "kit/ui/Twips.h"
#include "scope/ScopeDisplay.h"
#include "scope/ui/ScopeWidgets.h"

#include <QAction>
#include <QLabel>
#include <QMouseEvent>

#include <cmath>

namespace
{
// Layout in 1/1440 inch, in the window's coordinates.
constexpr int StripLeft = 2490;
// The strip starts 2820 − 2490 = 330 twips left of the graph and is 300 wide, so a 30-twip gap of
// window background separates them.
constexpr int StripWidth = 300;
constexpr int ZeroLabelWidth = 180;
constexpr int ZeroLabelHeight = 210;
} // namespace

ScopeGraphPanel::ScopeGraphPanel(ScopeDisplay &display, const ScopeSettings &settings, int traceWidth,
                                 QWidget *parent)
    : QWidget(parent), m_display(display)
{
    // The gap between strip and graph is the window's: the pointer there is over
    // the window's background.
    setMouseTracking(true);

    m_strip = new ZeroStripView(this);
    m_strip->setObjectName(QStringLiteral("PictZeros"));
    m_strip->mouseMoved = [this](QMouseEvent *event) { stripMouseMove(event); };
    m_strip->mousePressed = [this](QMouseEvent *event) { stripMousePress(event); };
    m_strip->mouseReleased = [this](QMouseEvent *event) { stripMouseRelease(event); };

    // Index 0 is the common (black) zero, 1 red, 2 blue; palette colours 12 and 9 are the same
    // ones the graph's legend uses for Ch 1 and Ch 2.
    const char *const lineNames[3] = {"PictZeroLineBlack", "PictZeroLineRed", "PictZeroLineBlue"};
    const char *const labelNames[3] = {"LblZeroBlack", "LblZeroRed", "LblZeroBlue"};
    const QColor colours[3] = {QColor(30, 34, 40), PaletteQColor(12), PaletteQColor(9)};
    for (int i = 0; i < 3; ++i) {
        auto *line = new QWidget(m_strip);
        line->setObjectName(QString::fromLatin1(lineNames[i]));
        // The line lets the mouse through, so presses and moves over it reach the strip's drag
        // handlers.
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->setAttribute(Qt::WA_StyledBackground);
        // The common zero's black line turns light on the dark strip.
        Looks::FollowStyle(line, [colour = colours[i], common = i == 0] {
            const QColor shown = common ? Looks::Pick(colour, QColor(0xc8, 0xcd, 0xd4)) : ScopeLook::OnPaper(colour);
            return QStringLiteral("background: %1;").arg(shown.name());
        });
        m_zeroLine[i] = line;
        auto *label = new QLabel(QStringLiteral("0"), m_strip);
        label->setObjectName(QString::fromLatin1(labelNames[i]));
        label->setAlignment(Qt::AlignCenter);
        // Tracking delivers button-less moves to the label; a plain QLabel ignores them, so they
        // propagate to the strip and its pointer logic still runs over a label.
        label->setMouseTracking(true);
        // The chip keeps the unadjusted channel colour, unlike the line, which goes through the
        // look.
        label->setStyleSheet(ColourChipStyle(colours[i]));
        m_zeroLabel[i] = label;
    }
    // Only the black label gets the filter; the red and blue labels have no double-click action.
    m_zeroLabel[0]->setToolTip(QStringLiteral("Double click: a zero for each channel"));
    m_zeroLabel[0]->installEventFilter(this);
    m_zeroReturn = new QLabel(m_strip);
    m_zeroReturn->setObjectName(QStringLiteral("PictZeroPictReturn"));
    m_zeroReturn->setAlignment(Qt::AlignCenter);
    m_zeroReturn->setMouseTracking(true);
    m_zeroReturn->setToolTip(QStringLiteral("Double click: back to the common zero"));
    // The picture is ZeroLabelWidth square, matching the square geometry that showZeroMarkers
    // gives it.
    m_zeroReturn->setPixmap(ScopePictures::ReturnPicture(px(ZeroLabelWidth)));
    m_zeroReturn->installEventFilter(this);

    m_graph = new ScopeGraphView(display, settings, this);
    m_graph->setObjectName(QStringLiteral("PictGraph"));
    m_graph->setTraceWidth(traceWidth);
    m_graph->mouseMoved = [this](QMouseEvent *event) { graphMouseMove(event); };
    m_graph->mousePressed = [this](QMouseEvent *event) { graphMousePress(event); };
    m_graph->mouseReleased = [this](QMouseEvent *event) { graphMouseRelease(event); };

    // The traces leave as tab-separated rows: Ctrl+C or the graph's context menu.
    auto *copyTraces = new QAction(QStringLiteral("Copy traces"), m_graph);
    copyTraces->setObjectName(QStringLiteral("ActionCopyTraces"));
    copyTraces->setShortcut(QKeySequence::Copy);
    // With WidgetShortcut, Ctrl+C fires only while the graph has focus; the graph takes focus on
    // click.
    copyTraces->setShortcutContext(Qt::WidgetShortcut);
    connect(copyTraces, &QAction::triggered, this, &ScopeGraphPanel::copyRequested);
    m_graph->addAction(copyTraces);
    // The graph's context menu lists its own actions, here only "Copy traces".
    m_graph->setContextMenuPolicy(Qt::ActionsContextMenu);

    m_sumMarker = new QLabel(QStringLiteral("Σ 1+2"), m_graph);
    m_sumMarker->setObjectName(QStringLiteral("BoxOptionPlus"));
    m_sumMarker->setAlignment(Qt::AlignCenter);
    m_sumMarker->setStyleSheet(QStringLiteral(
        "QLabel { background: %1; color: white; font-weight: bold; border-radius: 3px; }").arg(PaletteQColor(2).name()));
    // Top-left corner of the graph, 60 twips in, 570 × 225 twips; hidden until showPicture finds
    // the sum shown.
    m_sumMarker->setGeometry(px(60), px(60), px(570), px(225));
    m_sumMarker->hide();
}

int ScopeGraphPanel::px(int twips) const
{
    return TwipsToPixels(twips, this);
}

// The panel starts at the strip; each child gets the pixels the window's
// coordinates give it, so rounding places nothing differently.
void ScopeGraphPanel::place(int graphWidth, int graphHeight)
{
    // At 96 dpi (1/15 pixel per twip): left = px(2490) = 166 and graphLeft = px(2820) = 188. The
    // graph therefore sits at x 22 in the panel and at 188 in the window, as if converted there
    // directly.
    const int left = px(StripLeft);
    const int graphLeft = px(GraphLeftTwips);
    const int height = px(graphHeight);
    setGeometry(left, px(GraphTopTwips), graphLeft + px(graphWidth) - left, height);
    m_strip->setGeometry(0, 0, px(StripWidth), height);
    m_graph->setGeometry(graphLeft - left, 0, px(graphWidth), height);
}

QRect ScopeGraphPanel::graphGeometry() const
{
    // The graph's geometry is relative to the panel; adding the panel's position gives the
    // parent's coordinates.
    return m_graph->geometry().translated(pos());
}

// ---------------------------------------------------------------------------
// Model → controls

void ScopeGraphPanel::showPicture()
{
    m_sumMarker->setVisible(m_display.sumShown());
    m_graph->update();
}

void ScopeGraphPanel::showZeroMarkers()
{
    const int stripWidth = m_strip->width();
    const bool split = m_display.splitZeros();
    const double ys[3] = {m_display.blackZeroY(), m_display.redZeroY(), m_display.blueZeroY()};
    const int labelWidth = px(ZeroLabelWidth);
    const int labelHeight = px(ZeroLabelHeight);
    for (int i = 0; i < 3; ++i) {
        // Not split: only the black marker (i = 0) is shown. Split: only red and blue are shown,
        // and the black marker is hidden.
        const bool shown = (i == 0) != split;
        const int y = px(int(std::lround(ys[i])));
        m_zeroLine[i]->setGeometry(0, y, stripWidth, i == 0 ? 1 : 2);
        // Labels are centred on their line; at 96 dpi labelHeight = px(210) = 14, so a label spans
        // y − 7 to y + 7.
        m_zeroLabel[i]->setGeometry(1, y - labelHeight / 2, labelWidth, labelHeight);
        m_zeroLine[i]->setVisible(shown);
        m_zeroLabel[i]->setVisible(shown);
    }
    // The return picture sits centred on the black zero's position and is shown only while zeros
    // are split.
    const int y = px(int(std::lround(m_display.blackZeroY())));
    m_zeroReturn->setGeometry(1, y - labelWidth / 2, labelWidth, labelWidth);
    m_zeroReturn->setVisible(split);
}

// ---------------------------------------------------------------------------
// Zero labels

void ScopeGraphPanel::PictZeroLabelBlack_DblClick()
{
    // The display changes state only; the markers move when showZeroMarkers is next called.
    m_display.splitZeroDisplay();
}

void ScopeGraphPanel::PictZeroPictReturn_DblClick()
{
    m_display.commonZeroDisplay();
}

bool ScopeGraphPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_zeroLabel[0]) {
            PictZeroLabelBlack_DblClick();
            // Returning true consumes the double click so the label does nothing further with it.
            return true;
        }
        if (watched == m_zeroReturn) {
            PictZeroPictReturn_DblClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Mouse on the picture

void ScopeGraphPanel::setGraphPointer(int shape)
{
    // The int is cast back to PointerShape; a value outside the four cases leaves the cursor as it
    // was.
    switch (PointerShape(shape)) {
    case PointerShape::HorizontalResize:
        m_graph->setCursor(Qt::SizeHorCursor);
        break;
    case PointerShape::VerticalResize:
        m_graph->setCursor(Qt::SizeVerCursor);
        break;
    case PointerShape::FourWay:
        m_graph->setCursor(Qt::SizeAllCursor);
        break;
    case PointerShape::Default:
        m_graph->unsetCursor();
        break;
    }
}

void ScopeGraphPanel::resetPointers()
{
    setGraphPointer(int(PointerShape::Default));
    m_strip->unsetCursor();
}

void ScopeGraphPanel::graphMouseMove(QMouseEvent *event)
{
    const QPointF plot = m_graph->toPlot(event->position());
    // The held left button tells the display whether the move is a drag.
    setGraphPointer(int(m_display.graphMouseMove(plot, event->buttons() & Qt::LeftButton)));
}

void ScopeGraphPanel::graphMousePress(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_display.graphMousePress();
}

void ScopeGraphPanel::graphMouseRelease(QMouseEvent *event)
{
    // Only a left release ends a drag; other buttons leave the display's drag state alone.
    if (event->button() != Qt::LeftButton)
        return;
    m_display.graphMouseRelease();
    setGraphPointer(int(PointerShape::Default));
}

void ScopeGraphPanel::stripMouseMove(QMouseEvent *event)
{
    // The strip's y goes to the display in twips from the strip's top, with no inset, unlike graph
    // positions.
    const double y = PixelsToTwips(int(std::lround(event->position().y())), this);
    const PointerShape shape = m_display.stripMouseMove(y, event->buttons() & Qt::LeftButton);
    if (shape == PointerShape::VerticalResize)
        m_strip->setCursor(Qt::SizeVerCursor);
    else
        m_strip->unsetCursor();
    // The pointer is now over the strip, so any resize pointer left on the graph is cleared.
    setGraphPointer(int(PointerShape::Default));
}

void ScopeGraphPanel::stripMousePress(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_display.stripMousePress();
}

void ScopeGraphPanel::stripMouseRelease(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_display.stripMouseRelease();
    m_strip->unsetCursor();
}
