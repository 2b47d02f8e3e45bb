/*
 * The eight-channel scope window: it builds the graph, zero strip, control panel, gauge and six
 * buttons, connects EightChannelReading's signals to them and lays them out in twips on every
 * resize. The record shown and the channel table live here and are handed to the graph and panel
 * when they are built. A read or recalled record goes through showRecord, which redraws, reapplies
 * the channel table and refreshes the cursor values. Turning the cursor on or off widens or
 * narrows the outer window before layoutControls reflows. The open flag and the bit link in
 * AppState tie the window to the bit editor; Form_Unload clears them and closes a linked editor.
 */
#include "scope/ui/Scope8ca.h"

#include "app/AppState.h"
#include "kit/ui/Twips.h"
#include "link/DriveLink.h"
#include "report/print/ReportPdf.h"
#include "scope/EightChannelReading.h"
#include "scope/RecordFile.h"
#include "scope/ScopeExport.h"
#include "scope/ui/EightChannelGraph.h"
#include "scope/ui/ScopeWidgets.h"
#include "scope/ui/Viewer.h"
#include "views/ui/BITEDIT.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QResizeEvent>

using namespace EightChannel;

namespace
{
// Layout in 1/1440 inch, inside the window.
constexpr int StripLeft = 30;
constexpr int StripWidth = 180;
constexpr int GraphLeft = 240;
constexpr int GraphTop = 60;
constexpr int PanelGap = 60;
constexpr int RightMargin = 60;
constexpr int GaugeGap = 30;
constexpr int GaugeHeight = 255;
constexpr int ButtonGap = 60;
constexpr int ButtonHeight = 375;
constexpr int BottomMargin = 60;
constexpr int ButtonSpacing = 90;
// The graph's plot inset; the zero strip is shortened by it at both ends so its labels line up
// with the plot area rather than the graph's frame.
constexpr int PlotInset = int(EightChannelGraph::PlotInsetTwips);
// The main window's border beside a widened window.
constexpr int MainEdgeAllowance = 180;
} // namespace

Scope8ca::Scope8ca(Shell &shell, const WindowRow &windowRow, const WindowRow &viewerRow, QWidget *parent)
    : ChildWindow(shell, windowRow, parent, TextSize::Compact), m_viewerRow(viewerRow)
{
    setObjectName(QStringLiteral("Scope8ca"));
    setWindowTitle(QStringLiteral("Scope 8 channels"));
    setMouseTracking(true);

    AppState &state = m_shell.state();
    // The reading must exist before buildControls, because the gauge is built on
    // m_reading->gauge().
    m_reading = new EightChannelReading(state, m_shell.link(), this);
    // The reading is given QCoreApplication::processEvents as its event pump, so the window keeps
    // handling events whenever the reading calls it.
    m_reading->setEventPump([] { QCoreApplication::processEvents(); });

    buildControls();

    connect(m_reading, &EightChannelReading::gaugeChanged, this, &Scope8ca::showGauge);
    connect(m_reading, &EightChannelReading::captionChanged, this, [this] { m_read->setText(m_reading->caption()); });
    connect(m_reading, &EightChannelReading::timeLabelChanged, this,
            [this] { m_panel->setTimeText(m_reading->timeLabel()); });
    connect(m_reading, &EightChannelReading::readingChanged, this, &Scope8ca::readingChanged);
    connect(m_reading, &EightChannelReading::recordRead, this, [this] {
        m_record = m_reading->record();
        showRecord();
    });

    state.flags.EightChannelScopeOpen = true;
    // The bit link starts at channel 0, word 0; its linked state is left as it stands.
    EightChannelBitLink &link = BitLinkOf(state);
    link.channel = 0;
    link.word = 0;
}

Scope8ca::~Scope8ca()
{
    // When Form_Unload has run, it has already cleared the flag, so only a window destroyed
    // without unloading clears it here.
    if (!m_closing)
        m_shell.state().flags.EightChannelScopeOpen = false;
}

QSize Scope8ca::designSizeTwips() const
{
    return {DesignWidthTwips, DesignHeightTwips};
}

void Scope8ca::buildControls()
{
    m_graph = new EightChannelGraph(m_record, m_table, this);
    m_graph->setFocusPolicy(Qt::ClickFocus);
    // The filter lets eventFilter take Ctrl+C on the graph as a key press, beside the action's
    // widget-scoped shortcut.
    m_graph->installEventFilter(this);
    connect(m_graph, &EightChannelGraph::cursorMoved, this, &Scope8ca::updateValues);
    // The values leave through the graph's context menu: Ctrl+C as tab-separated rows,
    // or a CSV file.
    auto *copyValues = new QAction(QStringLiteral("Copy values"), m_graph);
    copyValues->setObjectName(QStringLiteral("ActionCopyValues"));
    copyValues->setShortcut(QKeySequence::Copy);
    // WidgetShortcut limits Ctrl+C to the graph while it has focus, so copying text elsewhere in
    // the window is not taken over.
    copyValues->setShortcutContext(Qt::WidgetShortcut);
    connect(copyValues, &QAction::triggered, this, &Scope8ca::CopyValues);
    auto *exportCsv = new QAction(QStringLiteral("Export values as CSV..."), m_graph);
    exportCsv->setObjectName(QStringLiteral("ActionExportCsv"));
    connect(exportCsv, &QAction::triggered, this, &Scope8ca::ExportCsv);
    m_graph->addActions({copyValues, exportCsv});
    m_graph->setContextMenuPolicy(Qt::ActionsContextMenu);

    m_zeroStrip = new EightChannelZeroStrip(this);

    m_panel = new EightChannelControls(m_record, m_table, m_shell.state().catalogue, this);
    connect(m_panel, &EightChannelControls::scalingChosen, this, &Scope8ca::OptionScaling_Click);
    connect(m_panel, &EightChannelControls::cursorToggled, this, &Scope8ca::ButtonAdvanced_Click);
    connect(m_panel, &EightChannelControls::valueDoubleClicked, this, &Scope8ca::ChanVal_DblClick);

    // The same gauge as the two-channel scope's, in the look's colours.
    m_gauge = new FloodGauge(m_reading->gauge(), this);
    m_gauge->setObjectName(QStringLiteral("BoxProgressGauge"));

    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    m_read = button("ButtonRead", EightChannelReading::ReadCaption);
    m_recall = button("ButtonRecallTrace", QStringLiteral("&Recall Traces"));
    m_store = button("ButtonStoreTrace", QStringLiteral("Sto&re Traces"));
    m_print = button("ButtonPrint", QStringLiteral("&Print"));
    m_addToReport = button("ButtonAddToReport", QStringLiteral("A&dd to report"));
    m_exit = button("ButtonExit", QStringLiteral("&Exit"));
    connect(m_read, &QPushButton::clicked, this, &Scope8ca::ButtonRead_Click);
    connect(m_recall, &QPushButton::clicked, this, &Scope8ca::ButtonRecallTrace_Click);
    connect(m_store, &QPushButton::clicked, this, &Scope8ca::ButtonStoreTrace_Click);
    connect(m_print, &QPushButton::clicked, this, &Scope8ca::ButtonPrint_Click);
    connect(m_addToReport, &QPushButton::clicked, this, &Scope8ca::ButtonAddToReport_Click);
    connect(m_exit, &QPushButton::clicked, this, &Scope8ca::ButtonExit_Click);

    // Hovering and dragging end when the pointer leaves the graph for the rest of the window.
    for (QWidget *w : std::initializer_list<QWidget *>{m_panel, m_zeroStrip, m_gauge})
        w->setMouseTracking(true);
    m_panel->installEventFilter(this);
    m_zeroStrip->installEventFilter(this);
}

int Scope8ca::innerWidthTwips() const
{
    return PixelsToTwips(width(), this);
}

int Scope8ca::innerHeightTwips() const
{
    return PixelsToTwips(height(), this);
}

int Scope8ca::frameExtraWidthTwips() const
{
    return PixelsToTwips(outerWindow()->width() - width(), this);
}

PlotSize Scope8ca::plot() const
{
    return m_graph->plot();
}

QVector<QPointF> Scope8ca::tracePoints(int channel) const
{
    return m_graph->tracePoints(channel);
}

Scaling Scope8ca::scaling() const
{
    return m_graph->scaling();
}

int Scope8ca::cursorIndex() const
{
    return m_graph->cursorIndex();
}

bool Scope8ca::cursorShown() const
{
    return m_graph->cursorShown();
}

QString Scope8ca::channelsNote() const
{
    return m_graph->channelsNote();
}

void Scope8ca::layoutControls()
{
    const int panelWidth = panelWidthTwips();
    const int innerWidth = innerWidthTwips();
    const int innerHeight = innerHeightTwips();
    // The graph takes what remains once the margins, panel and gaps are subtracted. For example,
    // an inner height of 5000 gives 5000 − 840 = 4160 for the graph. setSizeTwips receives these
    // raw values even when negative; only the geometry below is clamped.
    const int graphWidth = innerWidth - GraphLeft - PanelGap - panelWidth - RightMargin;
    const int graphHeight =
        innerHeight - GraphTop - GaugeGap - GaugeHeight - ButtonGap - ButtonHeight - BottomMargin;
    const bool changed = m_graph->setSizeTwips(graphWidth, graphHeight);

    // A tiny window keeps its controls where they fit; nothing gets a negative size.
    const int shownWidth = qMax(0, graphWidth);
    const int shownHeight = qMax(0, graphHeight);
    setGeometryTwips(m_graph, GraphLeft, GraphTop, shownWidth, shownHeight);
    setGeometryTwips(m_zeroStrip, StripLeft, GraphTop + PlotInset, StripWidth, qMax(0, shownHeight - 2 * PlotInset));
    const int panelLeft = GraphLeft + shownWidth + PanelGap;
    // The panel runs from the graph's top down to the gauge's bottom edge: with an inner height of
    // 5000 it is 4445 tall, ending at 4505, where the gauge (4250 + 255) ends.
    setGeometryTwips(m_panel, panelLeft, GraphTop, panelWidth,
                     qMax(0, innerHeight - GraphTop - ButtonGap - ButtonHeight - BottomMargin));
    const int gaugeTop = GraphTop + shownHeight + GaugeGap;
    setGeometryTwips(m_gauge, GraphLeft, gaugeTop, shownWidth, GaugeHeight);

    const int buttonsTop = gaugeTop + GaugeHeight + ButtonGap;
    const int span = qMax(0, innerWidth - GraphLeft - RightMargin);
    // Six buttons share the span with five gaps. For example, an inner width of 6600 gives a span
    // of 6300 and a button width of (6300 − 450) / 6 = 975. The last button then starts at 240 + 5
    // × 1065 = 5565 and ends 60 short of the edge.
    const int buttonWidth = qMax(0, (span - 5 * ButtonSpacing) / 6);
    QPushButton *const buttons[] = {m_read, m_recall, m_store, m_print, m_addToReport, m_exit};
    for (int i = 0; i < 6; ++i)
        setGeometryTwips(buttons[i], GraphLeft + i * (buttonWidth + ButtonSpacing), buttonsTop, buttonWidth,
                         ButtonHeight);

    // Zero labels, cursor and repaint depend on the plot size, so they are redone only when
    // setSizeTwips reports that the graph's size changed.
    if (changed) {
        placeZeroLabels();
        m_graph->placeCursor();
        m_graph->update();
    }
}

void Scope8ca::resizeEvent(QResizeEvent *event)
{
    ChildWindow::resizeEvent(event);
    QWidget *outer = outerWindow();
    // m_resizing stops the resize below from re-entering this check when it raises another
    // resizeEvent; minimised, maximised or hidden windows are not forced.
    if (!m_resizing && !outer->isMinimized() && !outer->isMaximized() && isVisible()) {
        // At least the design size, unless minimised.
        const int minWidth = TwipsToPixels(DesignWidthTwips, outer);
        const int minHeight = TwipsToPixels(DesignHeightTwips, outer);
        if (outer->width() < minWidth || outer->height() < minHeight) {
            m_resizing = true;
            // Only the dimension below the design size grows; the other keeps the user's size.
            outer->resize(qMax(outer->width(), minWidth), qMax(outer->height(), minHeight));
            m_resizing = false;
        }
    }
    layoutControls();
}

void Scope8ca::placeZeroLabels()
{
    // The strip height matches its geometry in layoutControls: the graph height less the inset at
    // both ends, never negative.
    m_zeroStrip->placeLabels(m_graph->scaling(), qMax(0.0, double(m_graph->sizeTwips().height()) - 2 * PlotInset));
}

void Scope8ca::showGauge()
{
    m_gauge->update();
}

void Scope8ca::readingChanged(bool reading)
{
    // A reading owns the record until it ends: no store, recall or picture meanwhile.
    m_store->setEnabled(!reading);
    m_recall->setEnabled(!reading);
    m_print->setEnabled(!reading);
    m_addToReport->setEnabled(!reading);
    // Once a reading ends, the values shown under a visible cursor are refreshed from the current
    // record.
    if (!reading && cursorShown())
        updateValues();
}

void Scope8ca::applyChannelTable()
{
    // The table is rebuilt from the options stored with the record, so a record with different
    // options shows different channels.
    m_table = ApplyOptions(m_table, m_record.options);
    m_panel->showChannels();
}

void Scope8ca::showRecord()
{
    m_graph->showRecord();
    applyChannelTable();
    // The repaint is queued after the table has been reapplied, so the graph draws with the new
    // channels.
    m_graph->update();
    if (cursorShown())
        updateValues();
}

// The values under the cursor; a linked bit editor follows its channel's word.
void Scope8ca::updateValues()
{
    AppState &state = m_shell.state();
    const int index = m_graph->cursorIndex();
    m_panel->showValues(index);
    EightChannelBitLink &link = BitLinkOf(state);
    if (link.linked) {
        // A stored channel outside 0..ChannelCount−1 is clamped before indexing the table. The
        // word is truncated to 16 bits and passed with that channel's parameter to the bit editor,
        // so the editor follows the cursor.
        const int c = qBound(0, link.channel, EightChannelRecord::ChannelCount - 1);
        link.word = quint16(m_record.word(c, index));
        OpenBitEditorRecorded(m_shell, m_table[size_t(c)].parameter, link.word);
    }
}

void Scope8ca::ButtonRead_Click()
{
    // A new record arrives through recordRead; a stop or a failure keeps the one shown.
    m_reading->ButtonRead_Click();
}

void Scope8ca::ButtonStoreTrace_Click()
{
    RecordFile::StoreTraces(m_shell.state().settings, m_shell.person(), m_record, m_table,
                            m_shell.state().catalogue);
}

ScopeExport::Table Scope8ca::valuesTable() const
{
    return ScopeExport::EightChannelTable(m_record, m_table, m_shell.state().catalogue);
}

void Scope8ca::CopyValues()
{
    QGuiApplication::clipboard()->setText(ScopeExport::TabText(valuesTable()));
}

void Scope8ca::ExportCsv()
{
    // A reading owns the record until it ends, as for "Sto&re Traces".
    if (!m_store->isEnabled())
        return;
    RecordFile::ExportCsv(m_shell.state().settings, m_shell.person(), m_record, m_table, m_shell.state().catalogue);
}

void Scope8ca::ButtonRecallTrace_Click()
{
    // Any outcome other than Recalled leaves the display untouched.
    if (RecordFile::RecallTraces(m_shell.state().settings, m_shell.person(), m_record)
        == RecordFile::RecallOutcome::Recalled)
        showRecord();
}

void Scope8ca::ButtonPrint_Click()
{
    // The inner size is taken before the screen copy. An open viewer is closed first, so only one
    // picture viewer belongs to this window. m_viewer is a QPointer, so it reads null once its
    // viewer is gone.
    const QSize inner(innerWidthTwips(), innerHeightTwips());
    const QPixmap picture = CopyScreenToClipboard(outerWindow());
    if (m_viewer)
        m_viewer->closeWindow();
    m_viewer = Viewer::Open(m_shell, m_viewerRow, this, picture, inner);
}

void Scope8ca::ButtonAddToReport_Click()
{
    // The window as it stands: traces, channel list and values, as "&Print" shows it.
    m_shell.state().reportPictures.add({QStringLiteral("Eight-channel scope"), outerWindow()->windowTitle(),
                                        ReportOutput::PictureBytes(outerWindow()->grab().toImage()), {}});
}

void Scope8ca::ButtonExit_Click()
{
    closeWindow();
}

void Scope8ca::ButtonAdvanced_Click(bool pressed)
{
    // When the call does not come from the panel's button, the button is set first; its toggled
    // signal calls back with the same value, and that call does the work.
    if (m_panel->cursorDown() != pressed) {
        m_panel->setCursorDown(pressed); // comes back here through toggled
        return;
    }
    // A repeat of the current state does nothing, so the window is not widened twice.
    if (pressed == cursorShown())
        return;
    QWidget *outer = outerWindow();
    const bool maximised = isOuterMaximised();
    if (pressed) {
        m_graph->setCursorShown(true);
        m_panel->setValuesShown(true);
        updateValues();
        if (!maximised) {
            const int left = PixelsToTwips(outer->x(), this);
            const int mainWidth = m_shell.mainWidthTwips();
            // The window grows by the difference between the wide and narrow panel. If the main
            // width is known and the new right edge would pass it, the width is cut back to leave
            // MainEdgeAllowance. For example, left 5000, width 8000 and main 12000 give 6820.
            int width = PixelsToTwips(outer->width(), this) + PanelWideTwips - PanelNarrowTwips;
            if (mainWidth > 0 && left + width > mainWidth) {
                width = mainWidth - left - MainEdgeAllowance;
                if (width == mainWidth)
                    width -= 10;
            }
            resizeOuterTwips(width, PixelsToTwips(outer->height(), this));
        }
    } else {
        // Hiding the cursor ends the bit link's source, so a linked editor is closed.
        if (BitLinkOf(m_shell.state()).linked)
            m_shell.closeWindow(WindowKind::BitEditor);
        m_graph->setCursorShown(false);
        m_panel->setValuesShown(false);
        // The cursor is already hidden here, so panelWidthTwips reports the narrow panel. The
        // width reverses layoutControls' graph-width formula, plus the frame, so the graph keeps
        // its width.
        if (!maximised)
            resizeOuterTwips(m_graph->sizeTwips().width() + PanelNarrowTwips + GraphLeft + PanelGap + RightMargin
                                 + frameExtraWidthTwips(),
                             PixelsToTwips(outer->height(), this));
    }
    layoutControls();
    m_graph->placeCursor();
}

void Scope8ca::OptionScaling_Click(int mode)
{
    // Modes beyond the three scalings are clamped. The panel is checked from the graph's resulting
    // scaling, and zero labels are re-placed because they depend on the scaling.
    m_graph->setScaling(Scaling(qBound(0, mode, 2)));
    m_panel->checkScaling(m_graph->scaling());
    placeZeroLabels();
    m_graph->update();
}

void Scope8ca::ChanVal_DblClick(int channel)
{
    // Indexes outside the eight channels are ignored.
    if (channel < 0 || channel >= EightChannelRecord::ChannelCount)
        return;
    EightChannelBitLink &link = BitLinkOf(m_shell.state());
    link.channel = channel;
    // The link is filled before the editor opens, so later updateValues calls keep the editor on
    // this channel at the cursor.
    link.word = quint16(m_record.word(channel, m_graph->cursorIndex()));
    link.linked = true;
    OpenBitEditorRecorded(m_shell, m_table[size_t(channel)].parameter, link.word);
}

void Scope8ca::PictGraph_MouseMove(QPointF plotPoint, bool leftDown)
{
    m_graph->PictGraph_MouseMove(plotPoint, leftDown);
}

void Scope8ca::PictGraph_MouseDown(QPointF plotPoint)
{
    m_graph->PictGraph_MouseDown(plotPoint);
}

void Scope8ca::PictGraph_MouseUp()
{
    m_graph->PictGraph_MouseUp();
}

bool Scope8ca::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+C on the graph is handled and consumed here.
    if (watched == m_graph && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        CopyValues();
        return true;
    }
    // A mouse move over the panel or zero strip means the pointer is off the graph; the event
    // still goes on to the base filter.
    if (event->type() == QEvent::MouseMove && (watched == m_panel || watched == m_zeroStrip))
        m_graph->pointerLeft();
    return ChildWindow::eventFilter(watched, event);
}

void Scope8ca::Form_Unload()
{
    // m_closing tells the destructor that the open flag is already cleared.
    m_closing = true;
    // The reading is unloaded before the flag and bit editor are dealt with.
    m_reading->Unload();
    AppState &state = m_shell.state();
    state.flags.EightChannelScopeOpen = false;
    if (BitLinkOf(state).linked)
        m_shell.closeWindow(WindowKind::BitEditor);
}
