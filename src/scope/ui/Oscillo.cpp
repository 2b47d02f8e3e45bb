#include "scope/ui/Oscillo.h"

#include "kit/ui/Looks.h"

#include "app/AppState.h"
#include "core/PersonService.h"
#include "kit/ui/FormFrame.h"
#include "kit/ui/Twips.h"
#include "link/DriveLink.h"
#include "params/ParameterCatalogue.h"
#include "scope/ScopeAcquisition.h"
#include "scope/ScopeConfig.h"
#include "scope/ScopeDisplay.h"
#include "scope/ScopeExport.h"
#include "scope/ScopePrint.h"
#include "scope/ScopeSettings.h"
#include "scope/TraceFile.h"
#include "scope/ui/PRINTSCO.h"
#include "scope/ui/ScopeAnalysisPanel.h"
#include "scope/ui/ScopeChannelPanel.h"
#include "scope/ui/ScopeWidgets.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

namespace
{
// Form layout in 1/1440 inch.
constexpr int ColumnLeft = ScopeChannelPanel::LeftTwips;
constexpr int StripLeft = 2490;
constexpr int StripWidth = 300;
constexpr int ZeroLabelWidth = 180;
constexpr int ZeroLabelHeight = 210;
constexpr int GraphLeft = 2820;
constexpr int GraphTop = 60;
constexpr int GaugeHeight = 255;
constexpr int GaugeGap = 30;
constexpr int ButtonBoxGap = 60;
constexpr int ButtonBoxHeight = 690;
constexpr int PanelWidth = ScopeAnalysisPanel::WidthTwips;
constexpr int PanelGap = 60;
// Window sizes of the layout rules.
constexpr int MinWidth = 6780;
constexpr int MinWidthWithPanel = 8700;
constexpr int MinHeight = 5700;
constexpr int RightAllowance = 180;
constexpr int BottomAllowance = 500;
constexpr int LoadWidth = 7000;
constexpr int LoadHeight = 5600;
// The graph at load: its size at the smallest window.
constexpr int DesignGraphWidth = MinWidth - GraphLeft - RightAllowance;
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
    m_acquisition = new ScopeAcquisition(state, shell.link(), *m_settings, m_traces, m_info, this);
    m_display = new ScopeDisplay(*m_settings, m_traces, this);
    m_acquisition->setEventPump([] { QCoreApplication::processEvents(); });

    m_channelPanel = new ScopeChannelPanel(*m_settings, this);
    buildGraph();
    m_panel = new ScopeAnalysisPanel(*m_display, this);
    buildButtons();
    buildBitTrigger();

    // The default button: Enter goes to the text box that last had the focus.
    m_enterDefault = new QPushButton(QStringLiteral("ENTER"), this);
    m_enterDefault->setObjectName(QStringLiteral("ButtonEnterDefault"));
    m_enterDefault->hide();
    connect(m_enterDefault, &QPushButton::clicked, this, &Oscillo::ButtonEnterDefault_Click);

    // Keys and the pointer reach the window first (the channel panel sees focus and
    // clicks on its own controls after it).
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);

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

void Oscillo::buildGraph()
{
    m_strip = new ZeroStripView(this);
    m_strip->setObjectName(QStringLiteral("PictZeros"));
    setGeometryTwips(m_strip, StripLeft, GraphTop, StripWidth, DesignGraphHeight);
    m_strip->mouseMoved = [this](QMouseEvent *event) { stripMouseMove(event); };
    m_strip->mousePressed = [this](QMouseEvent *event) { stripMousePress(event); };
    m_strip->mouseReleased = [this](QMouseEvent *event) { stripMouseRelease(event); };

    const char *const lineNames[3] = {"PictZeroLineBlack", "PictZeroLineRed", "PictZeroLineBlue"};
    const char *const labelNames[3] = {"LblZeroBlack", "LblZeroRed", "LblZeroBlue"};
    const QColor colours[3] = {QColor(30, 34, 40), PaletteQColor(12), PaletteQColor(9)};
    for (int i = 0; i < 3; ++i) {
        auto *line = new QWidget(m_strip);
        line->setObjectName(QString::fromLatin1(lineNames[i]));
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
        label->setMouseTracking(true);
        label->setStyleSheet(ColourChipStyle(colours[i]));
        m_zeroLabel[i] = label;
    }
    m_zeroLabel[0]->setToolTip(QStringLiteral("Double click: a zero for each channel"));
    m_zeroReturn = new QLabel(m_strip);
    m_zeroReturn->setObjectName(QStringLiteral("PictZeroPictReturn"));
    m_zeroReturn->setAlignment(Qt::AlignCenter);
    m_zeroReturn->setMouseTracking(true);
    m_zeroReturn->setToolTip(QStringLiteral("Double click: back to the common zero"));
    m_zeroReturn->setPixmap(ScopePictures::ReturnPicture(px(ZeroLabelWidth)));

    m_graph = new ScopeGraphView(*m_display, *m_settings, this);
    m_graph->setObjectName(QStringLiteral("PictGraph"));
    setGeometryTwips(m_graph, GraphLeft, GraphTop, DesignGraphWidth, DesignGraphHeight);
    m_graph->setTraceWidth(m_shell.state().settings.ScopeTraceWidth);
    m_graph->mouseMoved = [this](QMouseEvent *event) { graphMouseMove(event); };
    m_graph->mousePressed = [this](QMouseEvent *event) { graphMousePress(event); };
    m_graph->mouseReleased = [this](QMouseEvent *event) { graphMouseRelease(event); };

    // The traces leave as tab-separated rows: Ctrl+C or the graph's context menu.
    auto *copyTraces = new QAction(QStringLiteral("Copy traces"), m_graph);
    copyTraces->setObjectName(QStringLiteral("ActionCopyTraces"));
    copyTraces->setShortcut(QKeySequence::Copy);
    copyTraces->setShortcutContext(Qt::WidgetShortcut);
    connect(copyTraces, &QAction::triggered, this, &Oscillo::CopyTraces);
    m_graph->addAction(copyTraces);
    m_graph->setContextMenuPolicy(Qt::ActionsContextMenu);

    m_sumMarker = new QLabel(QStringLiteral("Σ 1+2"), m_graph);
    m_sumMarker->setObjectName(QStringLiteral("BoxOptionPlus"));
    m_sumMarker->setAlignment(Qt::AlignCenter);
    m_sumMarker->setStyleSheet(QStringLiteral(
        "QLabel { background: %1; color: white; font-weight: bold; border-radius: 3px; }").arg(PaletteQColor(2).name()));
    m_sumMarker->setGeometry(px(60), px(60), px(570), px(225));
    m_sumMarker->hide();

    m_gauge = new FloodGauge(*m_acquisition, this);
    m_gauge->setObjectName(QStringLiteral("BoxProgressGauge"));
    m_gauge->setMouseTracking(true);

    m_waitPrint = new QLabel(QStringLiteral("Graph printing..."), this);
    m_waitPrint->setObjectName(QStringLiteral("BoxWaitPrint"));
    m_waitPrint->setAlignment(Qt::AlignCenter);
    Looks::FollowStyle(m_waitPrint, [] {
        return QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 6px; font-weight: bold; }")
            .arg(Looks::Css("#fff8d6", "#4a4220"), Looks::Css("#d9c27a", "#8a7a3a"));
    });
    m_waitPrint->hide();
}

void Oscillo::buildBitTrigger()
{
    m_bitTrigger = new QFrame(this);
    m_bitTrigger->setObjectName(QStringLiteral("BoxBitTrigger"));
    Looks::FollowStyle(m_bitTrigger, [] {
        return QStringLiteral("QFrame#BoxBitTrigger { background: %1; border: 1px solid %2; border-radius: 6px; }")
            .arg(Looks::Css("#fbfbfc", "#2b3036"), Looks::Css("#9aa3af", "#5c6570"));
    });
    m_bitTrigger->setMouseTracking(true);
    m_bitCaption = new QLabel(QStringLiteral("Bit Trigger"), m_bitTrigger);
    m_bitCaption->setObjectName(QStringLiteral("LblBitTriggerCaption"));
    QFont bold = font();
    bold.setBold(true);
    m_bitCaption->setFont(bold);
    setGeometryTwips(m_bitCaption, 90, 45, 2700, 255);
    for (int i = 0; i < 16; ++i) {
        auto *option = new QRadioButton(m_bitTrigger);
        option->setObjectName(QStringLiteral("OptBitTrigger_%1").arg(i));
        option->setFocusPolicy(Qt::NoFocus);
        // One column, each option 195 below the one before.
        setGeometryTwips(option, 90, 330 + i * 195, 2700, 195);
        connect(option, &QRadioButton::clicked, this, [this, i] { m_settings->selectBitOption(i); });
        m_bitOptions[size_t(i)] = option;
    }
    auto *ok = new QPushButton(QStringLiteral("OK"), m_bitTrigger);
    ok->setObjectName(QStringLiteral("ButtonBitTriggerOk"));
    setGeometryTwips(ok, 90, 3510, 1290, 315);
    connect(ok, &QPushButton::clicked, this, &Oscillo::ButtonBitTriggerOk_Click);
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), m_bitTrigger);
    cancel->setObjectName(QStringLiteral("ButtonBitTriggerCancel"));
    setGeometryTwips(cancel, 1500, 3510, 1290, 315);
    connect(cancel, &QPushButton::clicked, this, &Oscillo::ButtonBitTriggerCancel_Click);
    setGeometryTwips(m_bitTrigger, GraphLeft + 60, GraphTop + 60, 2880, 3900);
    m_bitTrigger->hide();
}

void Oscillo::buildButtons()
{
    m_buttons = new QFrame(this);
    m_buttons->setObjectName(QStringLiteral("BoxButtons"));
    m_buttons->setMouseTracking(true);
    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, m_buttons);
        b->setObjectName(QString::fromLatin1(name));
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
    m_storeTrace->setEnabled(false);
    m_recallTrace = button("ButtonRecallTrace", QStringLiteral("&Recall Traces"));
    m_saveConfig = button("ButtonSaveConfig", QStringLiteral("Save &Config."));
    m_print = button("ButtonPrint", QStringLiteral("&Print"));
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
}

void Oscillo::connectModels()
{
    connect(m_settings, &ScopeSettings::changed, this, &Oscillo::showSettings);
    connect(m_settings, &ScopeSettings::triggerLinesChanged, this, [this] { m_display->PlaceTriggerLines(2); });
    connect(m_settings, &ScopeSettings::tracesChanged, this, [this] { m_display->DrawTraces(2); });

    connect(m_display, &ScopeDisplay::pictureChanged, this, [this] {
        m_sumMarker->setVisible(m_display->sumShown());
        m_graph->update();
    });
    connect(m_display, &ScopeDisplay::linesChanged, m_graph, qOverload<>(&QWidget::update));
    connect(m_display, &ScopeDisplay::zeroMarkersChanged, this, &Oscillo::showZeroMarkers);
    connect(m_display, &ScopeDisplay::readoutsChanged, m_panel, &ScopeAnalysisPanel::showStatistics);
    connect(m_display, &ScopeDisplay::statisticsChanged, m_panel, &ScopeAnalysisPanel::showStatistics);

    connect(m_acquisition, &ScopeAcquisition::gaugeChanged, this, &Oscillo::showGauge);
    connect(m_acquisition, &ScopeAcquisition::singleShotCaptionChanged, this,
            [this] { m_singleShot->setText(m_acquisition->singleShotCaption()); });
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
    m_graphSizeAtLoad = QSize(DesignGraphWidth, DesignGraphHeight);
    m_lastGraphSize = m_graphSizeAtLoad;

    m_channelPanel->fillLists();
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
    if (record.width < 0 && !m_advanced->isChecked()) {
        m_advanced->setChecked(true);
        setAnalysisShown(true);
    }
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
    if (m_shown)
        Form_Resize();
}

void Oscillo::Form_Resize()
{
    QWidget *outer = outerWindow();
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
    if (width > minimumWidth) {
        graphWidth = width - GraphLeft - RightAllowance - (panel ? PanelWidth : 0);
    } else {
        if (width < minimumWidth)
            resizeOuterTwips(minimumWidth, outerHeightTwips());
        graphWidth = m_graphSizeAtLoad.width();
    }
    int graphHeight;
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
    graphWidth = qMax(graphWidth, 1500);
    graphHeight = qMax(graphHeight, 1500);

    setGeometryTwips(m_panel, GraphLeft + graphWidth + PanelGap, GraphTop, PanelWidth, graphHeight);

    const QSize size(graphWidth, graphHeight);
    if (size != m_lastGraphSize) {
        setGeometryTwips(m_graph, GraphLeft, GraphTop, graphWidth, graphHeight);
        m_display->setGraphSize(graphWidth, graphHeight);
        m_display->DrawTraces(2);
        m_display->PlaceTriggerLines(2);
        setGeometryTwips(m_strip, StripLeft, GraphTop, StripWidth, graphHeight);
        m_display->setStripHeight(graphHeight);
        m_display->PlaceZeroMarkers();
        m_display->setCursorIndex(m_display->cursorIndex());
        const int gaugeTop = GraphTop + graphHeight + GaugeGap;
        setGeometryTwips(m_gauge, GraphLeft, gaugeTop, graphWidth, GaugeHeight);
        const int buttonsTop = gaugeTop + GaugeHeight + ButtonBoxGap;
        const int buttonsWidth = GraphLeft + graphWidth - ColumnLeft;
        setGeometryTwips(m_buttons, ColumnLeft, buttonsTop, buttonsWidth, ButtonBoxHeight);
        // Two rows of four buttons across the box.
        const QList<QPushButton *> rows[2] = {{m_singleShot, m_continuous, m_advanced, m_exit},
                                              {m_storeTrace, m_recallTrace, m_saveConfig, m_print}};
        const int gap = px(60);
        const int boxWidth = px(buttonsWidth);
        const int buttonWidth = (boxWidth - 3 * gap) / 4;
        for (int r = 0; r < 2; ++r) {
            for (int i = 0; i < 4; ++i)
                rows[r][i]->setGeometry(i * (buttonWidth + gap), px(30 + r * 330), buttonWidth, px(300));
        }
        m_waitPrint->setGeometry(m_graph->x() + m_graph->width() / 2 - px(1200), m_graph->y() + m_graph->height() / 2
                                 - px(250), px(2400), px(500));
    } else if (m_firstLayout) {
        m_display->DrawTraces(0);
    }
    m_firstLayout = false;
    m_lastGraphSize = size;
}

// The lists follow the catalogue and the list preference.
void Oscillo::Form_Activate()
{
    if (m_settings->refreshListsOnActivation())
        m_channelPanel->fillLists();
}

// A close during a start is deferred: the start closes the window when it returns.
// The main window's close is never held up (the acquisition knows it from the flags).
bool Oscillo::Form_QueryUnload(CloseReason)
{
    return m_acquisition->QueryUnload();
}

void Oscillo::saveWithLayout()
{
    ScopeConfig::Save(m_shell.state().settingsFilePath, *m_settings);
}

// The width is negative while the analysis panel is shown.
QString Oscillo::layoutRecordText() const
{
    return LayoutRecordText(layoutCode(), outerWindow(), analysisShown());
}

void Oscillo::Form_Unload()
{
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
    showBitDialog();
    m_graph->update();
}

void Oscillo::showBitDialog()
{
    const ScopeSettings::BitDialog &dialog = m_settings->bitDialog();
    if (!m_settings->bitDialogOpen()) {
        m_bitTrigger->hide();
        return;
    }
    m_bitCaption->setText(dialog.caption);
    for (int i = 0; i < 16; ++i) {
        QRadioButton *option = m_bitOptions[size_t(i)];
        option->setText(dialog.labels[size_t(i)]);
        option->setAutoExclusive(false);
        option->setChecked(dialog.selectedOption == i);
        option->setAutoExclusive(true);
    }
    m_bitTrigger->show();
    m_bitTrigger->raise();
}

void Oscillo::showGauge()
{
    m_gauge->update();
}

void Oscillo::showZeroMarkers()
{
    const int stripWidth = m_strip->width();
    const bool split = m_display->splitZeros();
    const double ys[3] = {m_display->blackZeroY(), m_display->redZeroY(), m_display->blueZeroY()};
    const int labelWidth = px(ZeroLabelWidth);
    const int labelHeight = px(ZeroLabelHeight);
    for (int i = 0; i < 3; ++i) {
        const bool shown = (i == 0) != split;
        const int y = px(int(std::lround(ys[i])));
        m_zeroLine[i]->setGeometry(0, y, stripWidth, i == 0 ? 1 : 2);
        m_zeroLabel[i]->setGeometry(1, y - labelHeight / 2, labelWidth, labelHeight);
        m_zeroLine[i]->setVisible(shown);
        m_zeroLabel[i]->setVisible(shown);
    }
    const int y = px(int(std::lround(m_display->blackZeroY())));
    m_zeroReturn->setGeometry(1, y - labelWidth / 2, labelWidth, labelWidth);
    m_zeroReturn->setVisible(split);
}

void Oscillo::tracesCollected()
{
    m_display->DrawTraces(2);
    if (analysisShown())
        m_display->ComputeTraceStatistics();
}

bool Oscillo::analysisShown() const
{
    return m_advanced && m_advanced->isChecked();
}

ScopePicture Oscillo::picture() const
{
    ScopePicture picture = PictureFromSettings(*m_settings, m_traces, m_info);
    picture.splitZeros = m_display->splitZeros();
    picture.compareMode = m_display->compareMode();
    picture.analysisShown = analysisShown();
    for (int c = 1; c <= 2; ++c) {
        const TraceStatistics &s = m_display->statistics(c);
        picture.statistics[size_t(c - 1)] = {s.mean, s.minimum, s.maximum, s.deviation, s.resolution};
    }
    return picture;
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
    m_acquisition->ButtonContinous_Click(m_continuous->isChecked());
    m_continuous->setChecked(m_acquisition->continuousDown());
    m_continuous->setEnabled(m_acquisition->continuousEnabled());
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
    const int graphWidth = m_lastGraphSize.isValid() ? m_lastGraphSize.width() : DesignGraphWidth;
    m_panel->setVisible(shown);
    m_display->setCursorShown(shown);
    if (shown) {
        if (state.flags.ScopeStarting)
            m_display->clearStatistics();
        else
            m_display->ComputeTraceStatistics();
        const int left = PixelsToTwips(outer->x(), outer);
        const int panelLeft = GraphLeft + graphWidth + PanelGap;
        const int mainWidth = m_shell.mainWidthTwips();
        if (mainWidth - left - panelLeft > PanelWidth) {
            resizeOuterTwips(graphWidth + GraphLeft + PanelWidth + RightAllowance, outerHeightTwips());
        } else if (outer->isMaximized()) {
            Form_Resize();
        } else {
            int width = mainWidth - left - RightAllowance;
            if (width == mainWidth)
                width -= 10;
            resizeOuterTwips(width, outerHeightTwips());
        }
        m_panel->raise();
    } else if (outer->isMaximized()) {
        Form_Resize();
    } else {
        resizeOuterTwips(graphWidth + GraphLeft + RightAllowance, outerHeightTwips());
    }
    m_lastGraphSize = QSize(); // lay out again at the new width
    Form_Resize();
}

void Oscillo::ButtonStoreTrace_Click()
{
    TraceFile::StoreTraces(m_shell.state().settings, m_shell.person(), *m_settings, m_traces, m_info);
}

void Oscillo::ButtonRecallTrace_Click()
{
    if (m_shell.person().isCtrlDown())
        m_display->setCompareMode(true);
    m_acquisition->requestAbort();
    const TraceFile::RecallOutcome outcome = TraceFile::RecallTraces(
        m_shell.state().settings, m_shell.person(), m_display->compareMode(), *m_settings, m_traces, m_info);
    switch (outcome) {
    case TraceFile::RecallOutcome::Cancelled:
    case TraceFile::RecallOutcome::NoTraces:
        return;
    case TraceFile::RecallOutcome::Compared:
        m_display->DrawTraces(4);
        return;
    case TraceFile::RecallOutcome::Stopped:
        m_display->DrawTraces(m_display->compareMode() ? 4 : 2);
        return;
    case TraceFile::RecallOutcome::Recalled:
        m_display->DrawTraces(2);
        m_display->PlaceTriggerLines(2);
        if (analysisShown())
            m_display->ComputeTraceStatistics();
        return;
    }
}

void Oscillo::ButtonSaveConfig_Click()
{
    ScopeConfig::Save(m_shell.state().settingsFilePath, *m_settings);
}

void Oscillo::CopyTraces()
{
    QGuiApplication::clipboard()->setText(ScopeExport::TabText(ScopeExport::TwoChannelTable(picture())));
}

void Oscillo::ButtonPrint_Click()
{
    QPointer<Oscillo> self(this);
    ScopePrintSource source;
    source.picture = [self] { return self ? self->picture() : ScopePicture(); };
    source.analysisShown = [self] { return self && self->analysisShown(); };
    source.closeRequested = [self] { return !self || self->m_acquisition->CloseRequested(); };
    source.showWaitPanel = [self](bool on) {
        if (!self)
            return;
        self->m_waitPrint->setVisible(on);
        self->m_waitPrint->raise();
        self->repaint();
    };
    RunScopePrint(m_shell, this, source);
}

// ---------------------------------------------------------------------------
// The settings column (its controls live in the channel panel), bit dialog, zero markers

void Oscillo::ButtonEnterDefault_Click()
{
    m_channelPanel->enterLastText();
}

void Oscillo::ButtonListDown_Click(int c)
{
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

void Oscillo::ButtonBitTriggerOk_Click()
{
    m_settings->bitTriggerOk(m_shell.person());
}

void Oscillo::ButtonBitTriggerCancel_Click()
{
    m_settings->bitTriggerCancel();
}

void Oscillo::PictZeroLabelBlack_DblClick()
{
    m_display->splitZeroDisplay();
}

void Oscillo::PictZeroPictReturn_DblClick()
{
    m_display->commonZeroDisplay();
}

// ---------------------------------------------------------------------------
// Mouse on the picture

void Oscillo::setGraphPointer(int shape)
{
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

void Oscillo::graphMouseMove(QMouseEvent *event)
{
    const QPointF plot = m_graph->toPlot(event->position());
    setGraphPointer(int(m_display->graphMouseMove(plot, event->buttons() & Qt::LeftButton)));
}

void Oscillo::graphMousePress(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_display->graphMousePress();
}

void Oscillo::graphMouseRelease(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_display->graphMouseRelease();
    setGraphPointer(int(PointerShape::Default));
}

void Oscillo::stripMouseMove(QMouseEvent *event)
{
    const double y = twips(int(std::lround(event->position().y())));
    const PointerShape shape = m_display->stripMouseMove(y, event->buttons() & Qt::LeftButton);
    if (shape == PointerShape::VerticalResize)
        m_strip->setCursor(Qt::SizeVerCursor);
    else
        m_strip->unsetCursor();
    setGraphPointer(int(PointerShape::Default));
}

void Oscillo::stripMousePress(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_display->stripMousePress();
}

void Oscillo::stripMouseRelease(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_display->stripMouseRelease();
    m_strip->unsetCursor();
}

// Over the rest of the window nothing of the graph stays armed; over the gauge only the pointer resets.
void Oscillo::pointerOverBackground(QObject *watched)
{
    if (watched != m_gauge)
        m_display->releaseHandles();
    setGraphPointer(int(PointerShape::Default));
    m_strip->unsetCursor();
}

void Oscillo::mouseMoveEvent(QMouseEvent *event)
{
    pointerOverBackground(this);
    ChildWindow::mouseMoveEvent(event);
}

void Oscillo::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_T && event->modifiers() == Qt::ControlModifier) {
        m_display->toggleSum();
        m_graph->setFocus();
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
        if (key->key() == Qt::Key_T && key->modifiers() == Qt::ControlModifier) {
            keyPressEvent(key);
            return true;
        }
        // Text boxes keep their own copy; the graph copies the traces.
        if (watched == m_graph && key->matches(QKeySequence::Copy)) {
            CopyTraces();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (watched == m_zeroLabel[0]) {
            PictZeroLabelBlack_DblClick();
            return true;
        }
        if (watched == m_zeroReturn) {
            PictZeroPictReturn_DblClick();
            return true;
        }
        break;
    case QEvent::MouseMove:
        if (watched != m_graph && watched != m_strip && !static_cast<QMouseEvent *>(event)->buttons())
            pointerOverBackground(watched);
        break;
    default:
        break;
    }
    return ChildWindow::eventFilter(watched, event);
}
