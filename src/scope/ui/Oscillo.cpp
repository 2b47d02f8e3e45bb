/*
 * Builds, lays out and routes the actions of the scope child window. The constructor creates the
 * settings, acquisition and display models, the panels, the gauge and the button box. It then
 * installs this window as event filter on its children, wires the models in connectModels and runs
 * Form_Load. Form_Resize works out the graph size in twips from the outer window, keeps the
 * minimum sizes, and only when that size changed places the graph, gauge, buttons and wait notice
 * and redraws. The analysis panel follows the Analysis button, which also widens or narrows the
 * window; most other buttons forward to ScopeAcquisition or ScopeFileCommands.
 */
#include "scope/ui/Oscillo.h"

#include "kit/ui/Looks.h"

#include "app/AppState.h"
#include "core/PersonService.h"
#include "kit/ui/FormFrame.h"
#include "kit/ui/Twips.h"
#include "link/DriveLink.h"
#include "params/ParameterCatalogue.h"
#include "report/print/ReportPdf.h"
#include "scope/ScopeAcquisition.h"
#include "scope/ScopeConfig.h"
#include "scope/ScopeDisplay.h"
#include "scope/ScopePrint.h"
#include "scope/ScopeSettings.h"
#include "scope/ui/PRINTSCO.h"
#include "scope/ui/ScopeAnalysisPanel.h"
#include "scope/ui/ScopeBitTriggerPanel.h"
#include "scope/ui/ScopeChannelPanel.h"
#include "scope/ui/ScopeFileCommands.h"
#include "scope/ui/ScopeGraphPanel.h"
#include "scope/ui/ScopeWidgets.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>

#include <cmath>

namespace
{
// Form layout in 1/1440 inch.
constexpr int ColumnLeft = ScopeChannelPanel::LeftTwips;
constexpr int GraphLeft = ScopeGraphPanel::GraphLeftTwips;
constexpr int GraphTop = ScopeGraphPanel::GraphTopTwips;
constexpr int GaugeHeight = 255;
constexpr int GaugeGap = 30;
constexpr int ButtonBoxGap = 60;
constexpr int ButtonBoxHeight = 690;
// The analysis panel's width, added to the window width and skipped from the graph width while the
// panel is shown.
constexpr int PanelWidth = ScopeAnalysisPanel::WidthTwips;
constexpr int PanelGap = 60;
// Window sizes of the layout rules.
constexpr int MinWidth = 6780;
constexpr int MinWidthWithPanel = 8700;
constexpr int MinHeight = 5700;
// The outer width beyond the graph's right edge, and the height kept below the button box.
constexpr int RightAllowance = 180;
constexpr int BottomAllowance = 500;
// The size reported by designSizeTwips; LoadHeight is also the height used when a maximised or
// minimised window is restored.
constexpr int LoadWidth = 7000;
constexpr int LoadHeight = 5600;
// The graph at load: its size at the smallest window.
constexpr int DesignGraphWidth = MinWidth - GraphLeft - RightAllowance;
// The height the graph gets at MinHeight once the gauge, the button box and the bottom allowance
// are taken away.
constexpr int DesignGraphHeight = MinHeight - GraphTop - GaugeHeight - ButtonBoxHeight - BottomAllowance;
// Room kept inside the frame when the frame is thicker than the rules allow for.
constexpr int InnerMargin = 60;
} // namespace

Oscillo::Oscillo(Shell &shell, const WindowRow &windowRow, QWidget *parent)
    : ChildWindow(shell, windowRow, parent, TextSize::Compact)
{
    setObjectName(QStringLiteral("Oscillo"));
    setWindowTitle(QStringLiteral("Scope"));
    setMouseTracking(true);

    AppState &state = shell.state();
    m_settings = new ScopeSettings(state, this);
    // The acquisition and the display share m_traces, so collected traces are what the display
    // draws.
    m_acquisition = new ScopeAcquisition(state, shell.link(), *m_settings, m_traces, m_info, this);
    m_display = new ScopeDisplay(*m_settings, m_traces, this);
    // The acquisition gets a callback that runs QCoreApplication::processEvents, so pending events
    // are handled whenever it calls it.
    m_acquisition->setEventPump([] { QCoreApplication::processEvents(); });

    m_channelPanel = new ScopeChannelPanel(*m_settings, this);
    m_graphPanel = new ScopeGraphPanel(*m_display, *m_settings, state.settings.ScopeTraceWidth, this);
    // The graph panel is placed at the design size until the first layout fits it to the window.
    m_graphPanel->place(DesignGraphWidth, DesignGraphHeight);
    connect(m_graphPanel, &ScopeGraphPanel::copyRequested, this, &Oscillo::CopyTraces);
    m_gauge = new FloodGauge(m_acquisition->gauge(), this);
    m_gauge->setObjectName(QStringLiteral("BoxProgressGauge"));
    m_gauge->setMouseTracking(true);
    m_commands = std::make_unique<ScopeFileCommands>(shell, *this);
    m_panel = new ScopeAnalysisPanel(*m_display, this);
    // The buttons are built before the event filter loop below, so they are filtered too.
    buildButtons();
    m_bitTrigger = new ScopeBitTriggerPanel(*m_settings, shell.person(), this);
    setGeometryTwips(m_bitTrigger, GraphLeft + 60, GraphTop + 60, ScopeBitTriggerPanel::WidthTwips,
                     ScopeBitTriggerPanel::HeightTwips);

    // The default button: Enter goes to the text box that last had the focus.
    m_enterDefault = new QPushButton(QStringLiteral("ENTER"), this);
    m_enterDefault->setObjectName(QStringLiteral("ButtonEnterDefault"));
    // The Enter default button is never shown; it exists only so that its clicked signal can run
    // ButtonEnterDefault_Click.
    m_enterDefault->hide();
    connect(m_enterDefault, &QPushButton::clicked, this, &Oscillo::ButtonEnterDefault_Click);

    // Keys and the pointer reach the window first (the channel panel sees focus and
    // clicks on its own controls after it).
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);

    // The models are wired before Form_Load, so changes made while the configuration loads already
    // reach the controls.
    connectModels();
    Form_Load();
}

Oscillo::~Oscillo() = default;

// ---------------------------------------------------------------------------
// Geometry helpers

int Oscillo::twips(int pixels) const
{
    return PixelsToTwips(pixels, this);
}

int Oscillo::outerWidthTwips() const
{
    // The layout rules are written for the frame around this widget, so sizes are read from the
    // outer window.
    const QWidget *outer = outerWindow();
    return PixelsToTwips(outer->width(), outer);
}

int Oscillo::outerHeightTwips() const
{
    const QWidget *outer = outerWindow();
    return PixelsToTwips(outer->height(), outer);
}

// ---------------------------------------------------------------------------
// Building the form

void Oscillo::buildButtons()
{
    m_buttons = new QFrame(this);
    m_buttons->setObjectName(QStringLiteral("BoxButtons"));
    m_buttons->setMouseTracking(true);
    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, m_buttons);
        b->setObjectName(QString::fromLatin1(name));
        // With tab focus only, a click on a button leaves the keyboard focus in the text box where
        // it was.
        b->setFocusPolicy(Qt::TabFocus);
        return b;
    };
    m_singleShot = button("ButtonSingleShoot", ScopeAcquisition::SingleShotDesignCaption);
    m_continuous = button("ButtonContinous", QStringLiteral("Continuous"));
    m_continuous->setCheckable(true);
    m_advanced = button("ButtonAdvanced", QStringLiteral("Analysis"));
    m_advanced->setCheckable(true);
    m_exit = button("ButtonExit", QStringLiteral("&Exit"));
    m_storeTrace = button("ButtonStoreTrace", QStringLiteral("Sto&re Traces"));
    // Store stays disabled until the acquisition emits storeTracesEnabled; nothing here disables
    // it again.
    m_storeTrace->setEnabled(false);
    m_recallTrace = button("ButtonRecallTrace", QStringLiteral("&Recall Traces"));
    m_saveConfig = button("ButtonSaveConfig", QStringLiteral("Save &Config."));
    m_print = button("ButtonPrint", QStringLiteral("&Print"));
    m_addToReport = button("ButtonAddToReport", QStringLiteral("A&dd to report"));
    m_singleShot->setStyleSheet(QStringLiteral(
        "QPushButton { background: #2f6fd6; color: white; font-weight: bold; border: 1px solid #2458ad; "
        "border-radius: 4px; padding: 2px 6px; } QPushButton:hover { background: #3a7ae0; }"
        "QPushButton:pressed { background: #2458ad; }"));
    m_continuous->setStyleSheet(QStringLiteral(
        "QPushButton:checked { background: #2e9d57; color: white; font-weight: bold; border: 1px solid #237a43; "
        "border-radius: 4px; }"));

    connect(m_singleShot, &QPushButton::clicked, this, &Oscillo::ButtonSingleShoot_Click);
    connect(m_continuous, &QPushButton::clicked, this, &Oscillo::ButtonContinous_Click);
    connect(m_advanced, &QPushButton::clicked, this, &Oscillo::ButtonAdvanced_Click);
    connect(m_exit, &QPushButton::clicked, this, &Oscillo::ButtonExit_Click);
    connect(m_storeTrace, &QPushButton::clicked, this, &Oscillo::ButtonStoreTrace_Click);
    connect(m_recallTrace, &QPushButton::clicked, this, &Oscillo::ButtonRecallTrace_Click);
    connect(m_saveConfig, &QPushButton::clicked, this, &Oscillo::ButtonSaveConfig_Click);
    connect(m_print, &QPushButton::clicked, this, &Oscillo::ButtonPrint_Click);
    connect(m_addToReport, &QPushButton::clicked, this, &Oscillo::ButtonAddToReport_Click);
}

void Oscillo::connectModels()
{
    connect(m_settings, &ScopeSettings::changed, this, &Oscillo::showSettings);
    connect(m_settings, &ScopeSettings::triggerLinesChanged, this, [this] { m_display->PlaceTriggerLines(2); });
    connect(m_settings, &ScopeSettings::tracesChanged, this, [this] { m_display->DrawTraces(2); });

    connect(m_display, &ScopeDisplay::pictureChanged, this, [this] { m_graphPanel->showPicture(); });
    // A change of lines repaints the graph widget directly, without rebuilding the picture.
    connect(m_display, &ScopeDisplay::linesChanged, m_graphPanel->graph(), qOverload<>(&QWidget::update));
    connect(m_display, &ScopeDisplay::zeroMarkersChanged, this, [this] { m_graphPanel->showZeroMarkers(); });
    // Readouts and statistics both refresh the same panel view.
    connect(m_display, &ScopeDisplay::readoutsChanged, m_panel, &ScopeAnalysisPanel::showStatistics);
    connect(m_display, &ScopeDisplay::statisticsChanged, m_panel, &ScopeAnalysisPanel::showStatistics);

    connect(m_acquisition, &ScopeAcquisition::gaugeChanged, this, &Oscillo::showGauge);
    connect(m_acquisition, &ScopeAcquisition::singleShotCaptionChanged, this,
            [this] { m_singleShot->setText(m_acquisition->singleShotCaption()); });
    // The Continuous button mirrors both the checked and the enabled state held by the
    // acquisition.
    connect(m_acquisition, &ScopeAcquisition::continuousChanged, this, [this] {
        m_continuous->setChecked(m_acquisition->continuousDown());
        m_continuous->setEnabled(m_acquisition->continuousEnabled());
    });
    connect(m_acquisition, &ScopeAcquisition::storeTracesEnabled, this, [this] { m_storeTrace->setEnabled(true); });
    connect(m_acquisition, &ScopeAcquisition::tracesCollected, this, &Oscillo::tracesCollected);
    connect(m_acquisition, &ScopeAcquisition::closeWindowRequested, this, &Oscillo::closeWindow);
    connect(m_acquisition, &ScopeAcquisition::collectionFailed, this, [this](const QString &reason) {
        m_shell.person().showMessage(reason, QStringLiteral("Warning"), PersonService::Icon::Exclamation);
    });
}

// ---------------------------------------------------------------------------
// Load, layout, activation, close

void Oscillo::Form_Load()
{
    AppState &state = m_shell.state();
    state.flags.ScopeMeasurePending = false;
    state.flags.ScopeStarting = false;

    // Plot size from the graph at its design size; the first layout makes it fit.
    m_display->setGraphSize(DesignGraphWidth, DesignGraphHeight);
    m_display->setStripHeight(DesignGraphHeight);
    m_display->PlaceZeroMarkers();
    // Form_Resize falls back to this size whenever the window is at or below its minimum.
    m_graphSizeAtLoad = QSize(DesignGraphWidth, DesignGraphHeight);
    m_lastGraphSize = m_graphSizeAtLoad;

    m_channelPanel->fillLists();
    // The configuration loads after the lists are filled, and the controls are then shown from the
    // loaded settings.
    ScopeConfig::Load(state.settingsFilePath, *m_settings);
    showSettings();
    showGauge();
    m_display->PlaceTriggerLines(2);
    m_display->setCursorIndex(ScopeGeometry::DefaultCursorIndex);
    m_channelPanel->focusTimeBase();
}

QSize Oscillo::designSizeTwips() const
{
    return {LoadWidth, LoadHeight};
}

void Oscillo::showEvent(QShowEvent *event)
{
    ChildWindow::showEvent(event);
    // Only the first show lays out the window; after that, resizeEvent handles layout.
    if (m_shown)
        return;
    // The first layout fits the graph to the size the frame took.
    m_shown = true;
    Form_Resize();
    m_channelPanel->focusTimeBase();
}

// A negative width brings the analysis panel back; a window saved maximised or
// minimised comes back at the smallest width.
void Oscillo::applyLayoutRecord(const WindowLayoutRecord &record)
{
    // A negative saved width means the panel was shown, so the button is checked and the panel
    // shown before sizing; the absolute width is used.
    if (record.width < 0 && !m_advanced->isChecked()) {
        m_advanced->setChecked(true);
        setAnalysisShown(true);
    }
    // In the Normal state the base class applies the record and then the saved size is set.
    // Otherwise the window is first set to MinWidth by LoadHeight, so that restoring from
    // maximised or minimised gives that size.
    if (record.state == WindowState::Normal) {
        ChildWindow::applyLayoutRecord(record);
        resizeOuterTwips(std::abs(record.width), record.height);
    } else {
        resizeOuterTwips(MinWidth, LoadHeight);
        ChildWindow::applyLayoutRecord(record);
        if (record.state == WindowState::Maximised)
            outerWindow()->showMaximized();
    }
    Form_Resize();
}

void Oscillo::resizeEvent(QResizeEvent *event)
{
    ChildWindow::resizeEvent(event);
    // Resizes before the first show are ignored; showEvent does the first layout.
    if (m_shown)
        Form_Resize();
}

void Oscillo::Form_Resize()
{
    QWidget *outer = outerWindow();
    // resizeOuterTwips below raises resize events that come back here; m_inLayout stops that
    // recursion, and Leave clears it on every return path.
    if (m_inLayout || outer->isMinimized())
        return;
    m_inLayout = true;
    struct Leave
    {
        bool &flag;
        ~Leave() { flag = false; }
    } leave{m_inLayout};

    const bool panel = analysisShown();
    const int width = outerWidthTwips();
    const int height = outerHeightTwips();
    int graphWidth;
    const int minimumWidth = panel ? MinWidthWithPanel : MinWidth;
    // Above the minimum the graph takes the width left over; for example, without the panel at
    // 9000 twips it gets 9000 - GraphLeft - 180.
    if (width > minimumWidth) {
        graphWidth = width - GraphLeft - RightAllowance - (panel ? PanelWidth : 0);
    } else {
        // A window narrower than the minimum is widened to it; at exactly the minimum no resize
        // happens, and both cases use the graph width from load.
        if (width < minimumWidth)
            resizeOuterTwips(minimumWidth, outerHeightTwips());
        graphWidth = m_graphSizeAtLoad.width();
    }
    int graphHeight;
    // A height of 5600 or more is used as it is; anything lower is raised to MinHeight and takes
    // the graph height from load.
    if (height > 5599) {
        graphHeight = height - GraphTop - GaugeHeight - ButtonBoxHeight - BottomAllowance;
    } else {
        resizeOuterTwips(outerWidthTwips(), MinHeight);
        graphHeight = m_graphSizeAtLoad.height();
    }
    // A frame thicker than the rules allow for must not push the buttons out of sight.
    const int innerWidth = twips(this->width());
    const int innerHeight = twips(this->height());
    graphWidth = qMin(graphWidth, innerWidth - GraphLeft - InnerMargin - (panel ? PanelWidth + PanelGap : 0));
    graphHeight = qMin(graphHeight, innerHeight - GraphTop - GaugeGap - GaugeHeight - ButtonBoxGap - ButtonBoxHeight
                                        - InnerMargin);
    // Each side is held to at least 1500 twips, even if this overruns the inner size.
    graphWidth = qMax(graphWidth, 1500);
    graphHeight = qMax(graphHeight, 1500);

    // The analysis panel is placed on every pass, shown or not, so it is already in place when it
    // appears.
    setGeometryTwips(m_panel, GraphLeft + graphWidth + PanelGap, GraphTop, PanelWidth, graphHeight);

    const QSize size(graphWidth, graphHeight);
    // The costly relayout runs only when the size changed; setAnalysisShown clears m_lastGraphSize
    // to force it.
    if (size != m_lastGraphSize) {
        m_graphPanel->place(graphWidth, graphHeight);
        m_display->setGraphSize(graphWidth, graphHeight);
        m_display->DrawTraces(2);
        m_display->PlaceTriggerLines(2);
        m_display->setStripHeight(graphHeight);
        m_display->PlaceZeroMarkers();
        // The current cursor index is applied again, so the cursor is placed for the new graph
        // size.
        m_display->setCursorIndex(m_display->cursorIndex());
        const int gaugeTop = GraphTop + graphHeight + GaugeGap;
        setGeometryTwips(m_gauge, GraphLeft, gaugeTop, graphWidth, GaugeHeight);
        const int buttonsTop = gaugeTop + GaugeHeight + ButtonBoxGap;
        // The button box spans from the settings column's left edge to the graph's right edge.
        const int buttonsWidth = GraphLeft + graphWidth - ColumnLeft;
        setGeometryTwips(m_buttons, ColumnLeft, buttonsTop, buttonsWidth, ButtonBoxHeight);
        // Two rows of five places across the box; the single shot takes two, so that
        // its bold "Abort measure" fits while a measure runs.
        const QList<QPushButton *> rows[2] = {{m_singleShot, m_singleShot, m_continuous, m_advanced, m_exit},
                                              {m_storeTrace, m_recallTrace, m_saveConfig, m_print, m_addToReport}};
        const int gap = px(60);
        const int boxWidth = px(buttonsWidth);
        // Five equal places with four gaps between them; for example, a 600-pixel box with 4-pixel
        // gaps gives (600 - 16) / 5 = 116 pixels per place.
        const int buttonWidth = (boxWidth - 4 * gap) / 5;
        for (int r = 0; r < 2; ++r) {
            for (int i = 0; i < 5; ++i) {
                // Counts how often this button appears from place i onward. The single shot at
                // place 0 gets 2 places, 2 * 116 + 4 = 236 pixels, and its second place is
                // skipped.
                const int places = int(rows[r].mid(i).count(rows[r][i]));
                if (i > 0 && rows[r][i - 1] == rows[r][i])
                    continue;
                // Row 0 starts at px(30) and row 1 at px(360); every button is px(300) high.
                rows[r][i]->setGeometry(i * (buttonWidth + gap), px(30 + r * 330),
                                        places * buttonWidth + (places - 1) * gap, px(300));
            }
        }
        m_commands->placeWaitNotice(m_graphPanel->graphGeometry());
    } else if (m_firstLayout) {
        // On the first layout at an unchanged size, the traces are still drawn once.
        m_display->DrawTraces(0);
    }
    m_firstLayout = false;
    m_lastGraphSize = size;
}

// The lists follow the catalogue and the list preference.
void Oscillo::Form_Activate()
{
    // The lists are filled again on activation only if the settings ask for it.
    if (m_settings->refreshListsOnActivation())
        m_channelPanel->fillLists();
}

// A close during a start is deferred: the start closes the window when it returns.
// The main window's close is never held up (the acquisition knows it from the flags).
bool Oscillo::Form_QueryUnload(CloseReason)
{
    // Whether the window may close is decided by the acquisition.
    return m_acquisition->QueryUnload();
}

void Oscillo::saveWithLayout()
{
    m_commands->saveConfig();
}

// The width is negative while the analysis panel is shown.
QString Oscillo::layoutRecordText() const
{
    return LayoutRecordText(layoutCode(), outerWindow(), analysisShown());
}

void Oscillo::Form_Unload()
{
    // The acquisition is unloaded first; print dialogs that are direct children are deleted later
    // through the event loop.
    m_acquisition->Unload();
    // The print dialog goes with the window.
    for (PRINTSCO *dialog : findChildren<PRINTSCO *>(QString(), Qt::FindDirectChildrenOnly))
        dialog->deleteLater();
}

// ---------------------------------------------------------------------------
// Model → controls

void Oscillo::showSettings()
{
    m_channelPanel->showSettings();
    // A settings change refreshes the channel panel, the bit trigger panel and the graph together.
    m_bitTrigger->showDialog();
    m_graphPanel->graph()->update();
}

void Oscillo::showGauge()
{
    m_gauge->update();
}

void Oscillo::tracesCollected()
{
    m_display->DrawTraces(2);
    // Statistics are computed only while the analysis panel is shown.
    if (analysisShown())
        m_display->ComputeTraceStatistics();
}

bool Oscillo::analysisShown() const
{
    // Returns false until the Analysis button exists.
    return m_advanced && m_advanced->isChecked();
}

ScopePicture Oscillo::picture() const
{
    return m_commands->picture();
}

// ---------------------------------------------------------------------------
// Buttons

void Oscillo::StartMeasure_suite()
{
    m_acquisition->StartMeasure_suite();
}

void Oscillo::ButtonSingleShoot_Click()
{
    m_acquisition->ButtonSingleShoot_Click(m_shell.person().isCtrlDown());
}

void Oscillo::ButtonContinous_Click()
{
    // The click passes the requested state; afterwards the button copies the state the acquisition
    // actually took, which can differ.
    m_acquisition->ButtonContinous_Click(m_continuous->isChecked());
    m_continuous->setChecked(m_acquisition->continuousDown());
    m_continuous->setEnabled(m_acquisition->continuousEnabled());
}

void Oscillo::ButtonAddToReport_Click()
{
    // The picture as exported, with the statistics when the analysis panel is shown,
    // else the trigger settings while the trigger is on: an untriggered record has none.
    const ScopePicture p = picture();
    PrintChoices choices;
    // The trigger settings go into the picture when the trigger is on or the analysis panel is
    // shown.
    choices.trigger = p.triggerOn || p.analysisShown;
    const QByteArray png = ReportOutput::PictureBytes(RenderScopePicture(p, choices, 150));
    QStringList settings;
    // The report text lists two channels, the time base and, only when the trigger is on, its
    // channel, edge, level and position.
    for (int c = 0; c < 2; ++c)
        settings << QStringLiteral("Channel %1: %2  %3").arg(c + 1).arg(p.channelText[c].trimmed(), p.unitText[c].trimmed());
    settings << QStringLiteral("Time base: %1").arg(p.timeBaseText.trimmed());
    if (p.triggerOn)
        settings << QStringLiteral("Trigger: channel %1, %2 edge, level %3, position %4")
                        .arg(p.triggerChannel)
                        .arg(p.positiveEdge ? QStringLiteral("rising") : QStringLiteral("falling"), p.levelText.trimmed(),
                             p.positionText.trimmed());
    m_shell.state().reportPictures.add({QStringLiteral("Scope"), settings.join(QLatin1Char('\n')), png, {}});
}

void Oscillo::ButtonExit_Click()
{
    closeWindow();
}

void Oscillo::ButtonAdvanced_Click()
{
    setAnalysisShown(m_advanced->isChecked());
}

void Oscillo::setAnalysisShown(bool shown)
{
    AppState &state = m_shell.state();
    QWidget *outer = outerWindow();
    // Uses the last laid-out graph width, or the design width when a previous call has cleared it.
    const int graphWidth = m_lastGraphSize.isValid() ? m_lastGraphSize.width() : DesignGraphWidth;
    m_panel->setVisible(shown);
    m_display->setCursorShown(shown);
    if (shown) {
        // While a start is under way the statistics are cleared instead of computed.
        if (state.flags.ScopeStarting)
            m_display->clearStatistics();
        else
            m_display->ComputeTraceStatistics();
        const int left = PixelsToTwips(outer->x(), outer);
        const int panelLeft = GraphLeft + graphWidth + PanelGap;
        const int mainWidth = m_shell.mainWidthTwips();
        // If the main window has more than a panel's width free to the right of the graph, the
        // window widens to hold the panel. A maximised window is laid out again; otherwise the
        // window stretches to the main window's right edge less the allowance.
        if (mainWidth - left - panelLeft > PanelWidth) {
            resizeOuterTwips(graphWidth + GraphLeft + PanelWidth + RightAllowance, outerHeightTwips());
        } else if (outer->isMaximized()) {
            Form_Resize();
        } else {
            int width = mainWidth - left - RightAllowance;
            // The width equals the main width only when left + RightAllowance is zero; it is then
            // kept 10 twips narrower.
            if (width == mainWidth)
                width -= 10;
            resizeOuterTwips(width, outerHeightTwips());
        }
        // The panel is raised so it stays above the graph panel if they overlap.
        m_panel->raise();
    } else if (outer->isMaximized()) {
        Form_Resize();
    } else {
        // Hiding the panel shrinks the window back to the graph width plus the left column and the
        // allowance.
        resizeOuterTwips(graphWidth + GraphLeft + RightAllowance, outerHeightTwips());
    }
    m_lastGraphSize = QSize(); // lay out again at the new width
    Form_Resize();
}

void Oscillo::ButtonStoreTrace_Click()
{
    m_commands->storeTraces();
}

void Oscillo::ButtonRecallTrace_Click()
{
    m_commands->recallTraces();
}

void Oscillo::ButtonSaveConfig_Click()
{
    m_commands->saveConfig();
}

void Oscillo::CopyTraces()
{
    m_commands->copyTraces();
}

void Oscillo::ButtonPrint_Click()
{
    m_commands->print();
}

// ---------------------------------------------------------------------------
// The settings column (its controls live in the channel panel)

void Oscillo::ButtonEnterDefault_Click()
{
    m_channelPanel->enterLastText();
}

void Oscillo::ButtonListDown_Click(int c)
{
    // The settings column's handlers forward the channel index unchanged to the channel panel.
    m_channelPanel->ButtonListDown_Click(c);
}

void Oscillo::ListParam_Click(int c)
{
    m_channelPanel->ListParam_Click(c);
}

void Oscillo::BoxScaleBar_DblClick(int c)
{
    m_channelPanel->BoxScaleBar_DblClick(c);
}

// ---------------------------------------------------------------------------
// Pointer and keys

// Over the rest of the window nothing of the graph stays armed; over the gauge only the pointer resets.
void Oscillo::pointerOverBackground(QObject *watched)
{
    // Over the gauge the display's handles stay armed; only the graph's pointer state resets.
    if (watched != m_gauge)
        m_display->releaseHandles();
    m_graphPanel->resetPointers();
}

void Oscillo::mouseMoveEvent(QMouseEvent *event)
{
    pointerOverBackground(this);
    ChildWindow::mouseMoveEvent(event);
}

void Oscillo::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+T with no other modifier toggles the sum and moves focus to the graph.
    if (event->key() == Qt::Key_T && event->modifiers() == Qt::ControlModifier) {
        m_display->toggleSum();
        m_graphPanel->graph()->setFocus();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        CopyTraces();
        return;
    }
    ChildWindow::keyPressEvent(event);
}

bool Oscillo::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // Ctrl+T from any child goes to this window's key handler and is consumed.
        if (key->key() == Qt::Key_T && key->modifiers() == Qt::ControlModifier) {
            keyPressEvent(key);
            return true;
        }
        // Text boxes keep their own copy; the graph copies the traces.
        if (watched == m_graphPanel->graph() && key->matches(QKeySequence::Copy)) {
            CopyTraces();
            return true;
        }
        break;
    }
    case QEvent::MouseMove:
        // Only moves with no button held reset the pointers, so a drag that leaves the graph with
        // a button still down keeps its state.
        if (watched != m_graphPanel->graph() && watched != m_graphPanel->strip()
            && !static_cast<QMouseEvent *>(event)->buttons())
            pointerOverBackground(watched);
        break;
    default:
        break;
    }
    // Every event not consumed above goes on to ChildWindow.
    return ChildWindow::eventFilter(watched, event);
}
