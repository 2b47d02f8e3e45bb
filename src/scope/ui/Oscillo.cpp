#include "scope/ui/Oscillo.h"

#include "app/AppState.h"
#include "core/PersonService.h"
#include "app/ui/FormFrame.h"
#include "app/ui/Twips.h"
#include "link/DriveLink.h"
#include "params/ParameterCatalogue.h"
#include "scope/ScopeAcquisition.h"
#include "scope/ScopeConfig.h"
#include "scope/ScopeDisplay.h"
#include "scope/ScopePrint.h"
#include "scope/ScopeSettings.h"
#include "scope/TraceFile.h"
#include "scope/ui/PRINTSCO.h"
#include "scope/ui/ScopeWidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace
{
// Form layout in 1/1440 inch.
constexpr int ColumnLeft = 60;
constexpr int ColumnWidth = 2400;
constexpr int ChannelTop[2] = {45, 1020};
constexpr int ChannelHeight = 930;
constexpr int TimeBaseTop = 1995;
constexpr int TimeBaseHeight = 630;
constexpr int TriggerTop = 2670;
constexpr int TriggerHeight = 1590;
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
constexpr int PanelWidth = 2250;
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

const QString GroupStyle = QStringLiteral(
    "QFrame#%1 { background: #f6f7f9; border: 1px solid #d3d8df; border-radius: 6px; }");

QColor Palette(int index)
{
    return PaletteQColor(index);
}

QString ColourChip(const QColor &background)
{
    return QStringLiteral("QLabel { background: %1; color: white; font-weight: bold; border-radius: 3px; }")
        .arg(background.name());
}

QToolButton *ArrowButton(QWidget *parent, const char *name, Qt::ArrowType arrow)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(arrow);
    button->setAutoRepeat(false);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QFrame *Group(QWidget *parent, const QString &name)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(GroupStyle.arg(name));
    frame->setMouseTracking(true);
    return frame;
}

int ChannelIndex(int c)
{
    return c == 2 ? 1 : 0;
}

// The whole text selected, the caret at its start so the beginning stays in view.
void SelectWhole(QLineEdit *box)
{
    box->setSelection(int(box->text().size()), -int(box->text().size()));
}
} // namespace

Oscillo::Oscillo(Shell &shell, QWidget *parent) : ChildWindow(shell, {LayoutCode, false, {}, true}, parent)
{
    setObjectName(QStringLiteral("Oscillo"));
    setWindowTitle(QStringLiteral("Scope"));
    setMouseTracking(true);

    AppState &state = shell.state();
    m_settings = new ScopeSettings(state, this);
    m_acquisition = new ScopeAcquisition(state, shell.link(), *m_settings, m_traces, m_info, this);
    m_display = new ScopeDisplay(*m_settings, m_traces, this);
    m_acquisition->setEventPump([] { QCoreApplication::processEvents(); });

    buildChannel(1, ChannelTop[0]);
    buildChannel(2, ChannelTop[1]);
    buildTimeBase(TimeBaseTop);
    buildTrigger(TriggerTop);
    buildGraph();
    buildAnalysisPanel();
    buildButtons();
    buildBitTrigger();

    // The default button: Enter goes to the text box that last had the focus.
    m_enterDefault = new QPushButton(QStringLiteral("ENTER"), this);
    m_enterDefault->setObjectName(QStringLiteral("ButtonEnterDefault"));
    m_enterDefault->hide();
    connect(m_enterDefault, &QPushButton::clicked, this, &Oscillo::ButtonEnterDefault_Click);

    // Keys, focus and the pointer reach the window first.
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

void Oscillo::buildChannel(int c, int top)
{
    ChannelControls &ch = m_channels[size_t(ChannelIndex(c))];
    const QString n = QString::number(c);
    const QColor colour = Palette(c == 1 ? 12 : 9);

    ch.box = Group(this, QStringLiteral("BoxChannel") + n);
    setGeometryTwips(ch.box, ColumnLeft, top, ColumnWidth, ChannelHeight);

    ch.label = new QLabel(QStringLiteral("Ch ") + n, ch.box);
    ch.label->setObjectName(QStringLiteral("LblCh") + n);
    ch.label->setAlignment(Qt::AlignCenter);
    ch.label->setStyleSheet(ColourChip(colour));
    ch.label->setToolTip(QStringLiteral("Trigger on channel ") + n);
    setGeometryTwips(ch.label, 45, 45, 420, 285);

    ch.text = new QLineEdit(ch.box);
    ch.text->setObjectName(QStringLiteral("TxtParamCh") + n);
    setGeometryTwips(ch.text, 495, 45, 1635, 285);
    connect(ch.text, &QLineEdit::textEdited, this, [this, c](const QString &text) {
        m_settings->channelTextChanged(c, text);
    });
    connect(ch.text, &QLineEdit::returnPressed, this, [this, c] { textEnter(m_channels[size_t(ChannelIndex(c))].text); });

    ch.listDown = ArrowButton(ch.box, c == 1 ? "ButtonListDownCh1" : "ButtonListDownCh2", Qt::DownArrow);
    ch.listDown->setFocusPolicy(Qt::StrongFocus);
    setGeometryTwips(ch.listDown, 2145, 45, 210, 285);
    connect(ch.listDown, &QToolButton::clicked, this, [this, c] { ButtonListDown_Click(c); });

    ch.units = new QLabel(ch.box);
    ch.units->setObjectName(QStringLiteral("BoxUnitCh") + n);
    ch.units->setAlignment(Qt::AlignCenter);
    ch.units->setStyleSheet(QStringLiteral(
        "QLabel { background: white; border: 1px solid #c9ced6; border-radius: 3px; color: #1f2530; }"));
    setGeometryTwips(ch.units, 45, 360, 1830, 255);

    ch.invert = new QToolButton(ch.box);
    ch.invert->setObjectName(QStringLiteral("ButtonInverseCh") + n);
    ch.invert->setCheckable(true);
    ch.invert->setFocusPolicy(Qt::NoFocus);
    ch.invert->setIcon(ScopePictures::InvertIcon(16));
    ch.invert->setToolTip(QStringLiteral("Invert the trace"));
    setGeometryTwips(ch.invert, 1905, 360, 450, 255);
    connect(ch.invert, &QToolButton::clicked, this, [this, c](bool down) { m_settings->setInverted(c, down); });

    ch.scaleBar = new QFrame(ch.box);
    ch.scaleBar->setObjectName(QStringLiteral("BoxScaleBarCh") + n);
    ch.scaleBar->setToolTip(QStringLiteral("Double click: bit trigger"));
    // Dark gaps between the boxes keep white boxes visible.
    ch.scaleBar->setAttribute(Qt::WA_StyledBackground);
    ch.scaleBar->setStyleSheet(QStringLiteral("QFrame#BoxScaleBarCh%1 { background: #aab1bb; border-radius: 2px; }").arg(c));
    setGeometryTwips(ch.scaleBar, 45, 645, 1830, 225);
    const int barWidth = px(1830) - 1;
    const int barHeight = px(225) - 2;
    for (int i = 0; i < 16; ++i) {
        auto *box = new QLabel(ch.scaleBar);
        box->setObjectName(QStringLiteral("%1_%2").arg(c == 1 ? QStringLiteral("BoxBar") : QStringLiteral("BoxBar2")).arg(i));
        box->setAutoFillBackground(true);
        const int left = i * barWidth / 16;
        const int right = (i + 1) * barWidth / 16;
        box->setGeometry(left + 1, 1, right - left - 1, barHeight);
        ch.bar[size_t(i)] = box;
    }

    ch.spinUp = ArrowButton(ch.box, c == 1 ? "ButtonCh1SpinUp" : "ButtonCh2SpinUp", Qt::UpArrow);
    ch.spinUp->setToolTip(QStringLiteral("Coarser"));
    setGeometryTwips(ch.spinUp, 1905, 645, 210, 225);
    connect(ch.spinUp, &QToolButton::clicked, this, [this, c] { m_settings->scaleSpinUp(c); });
    ch.spinDown = ArrowButton(ch.box, c == 1 ? "ButtonCh1SpinDown" : "ButtonCh2Spindown", Qt::DownArrow);
    ch.spinDown->setToolTip(QStringLiteral("Finer"));
    setGeometryTwips(ch.spinDown, 2145, 645, 210, 225);
    connect(ch.spinDown, &QToolButton::clicked, this, [this, c] { m_settings->scaleSpinDown(c); });

    ch.list = new QListWidget(this);
    ch.list->setObjectName(QStringLiteral("ListParamCh") + n);
    ch.list->hide();
    setGeometryTwips(ch.list, ColumnLeft + 495, top + 330, 1860, 2400);
    connect(ch.list, &QListWidget::itemClicked, this, [this, c] { ListParam_Click(c); });
}

void Oscillo::buildTimeBase(int top)
{
    m_boxTimeBase = Group(this, QStringLiteral("BoxTimeBase"));
    setGeometryTwips(m_boxTimeBase, ColumnLeft, top, ColumnWidth, TimeBaseHeight);
    auto *label = new QLabel(QStringLiteral("Time :"), m_boxTimeBase);
    label->setObjectName(QStringLiteral("LblTimeBase"));
    setGeometryTwips(label, 60, 45, 570, 285);
    m_timeBase = new QLineEdit(m_boxTimeBase);
    m_timeBase->setObjectName(QStringLiteral("TxtScaleTime"));
    setGeometryTwips(m_timeBase, 630, 45, 1245, 285);
    connect(m_timeBase, &QLineEdit::textEdited, m_settings, &ScopeSettings::timeBaseTextChanged);
    connect(m_timeBase, &QLineEdit::returnPressed, this, [this] { textEnter(m_timeBase); });
    auto *up = ArrowButton(m_boxTimeBase, "ButtonTimeScaleSpinUp", Qt::UpArrow);
    setGeometryTwips(up, 1905, 45, 210, 285);
    connect(up, &QToolButton::clicked, m_settings, &ScopeSettings::timeBaseSpinUp);
    auto *down = ArrowButton(m_boxTimeBase, "ButtonTimeScaleSpinDown", Qt::DownArrow);
    setGeometryTwips(down, 2145, 45, 210, 285);
    connect(down, &QToolButton::clicked, m_settings, &ScopeSettings::timeBaseSpinDown);

    m_saturation = new QCheckBox(QStringLiteral("Values saturation"), m_boxTimeBase);
    m_saturation->setObjectName(QStringLiteral("ChkValuesSaturation"));
    m_saturation->setFocusPolicy(Qt::NoFocus);
    setGeometryTwips(m_saturation, 60, 360, 2295, 240);
    connect(m_saturation, &QCheckBox::clicked, m_settings, &ScopeSettings::setValuesSaturation);
}

void Oscillo::buildTrigger(int top)
{
    m_boxTrigger = Group(this, QStringLiteral("BoxTrigger"));
    setGeometryTwips(m_boxTrigger, ColumnLeft, top, ColumnWidth, TriggerHeight);

    auto *title = new QLabel(QStringLiteral("Trigger"), m_boxTrigger);
    title->setObjectName(QStringLiteral("LblTrigger"));
    QFont bold = font();
    bold.setBold(true);
    title->setFont(bold);
    setGeometryTwips(title, 60, 30, 2280, 240);

    m_boxTrigChannel = new QFrame(m_boxTrigger);
    m_boxTrigChannel->setObjectName(QStringLiteral("BoxTrigChannel"));
    m_boxTrigChannel->setStyleSheet(QStringLiteral(
        "QFrame#BoxTrigChannel { background: white; border: 1px solid #d3d8df; border-radius: 4px; }"));
    m_boxTrigChannel->setMouseTracking(true);
    setGeometryTwips(m_boxTrigChannel, 45, 300, 1275, 600);

    m_lblTrigOn = new QLabel(QStringLiteral("On"), m_boxTrigChannel);
    m_lblTrigOn->setObjectName(QStringLiteral("LblTrigOn"));
    m_lblTrigOn->setAlignment(Qt::AlignCenter);
    setGeometryTwips(m_lblTrigOn, 30, 45, 255, 240);
    m_triggerSwitch = new SlideSwitch(m_boxTrigChannel);
    m_triggerSwitch->setObjectName(QStringLiteral("BoxTriggerOnOff"));
    setGeometryTwips(m_triggerSwitch, 300, 45, 450, 240);
    // Knob away from the left: switch on; at the left: off.
    m_triggerSwitch->clicked = [this] { m_settings->setTriggerSwitch(m_triggerSwitch->knob()->x() > 0); };
    m_lblTrigOff = new QLabel(QStringLiteral("Off"), m_boxTrigChannel);
    m_lblTrigOff->setObjectName(QStringLiteral("LblTrigOff"));
    m_lblTrigOff->setAlignment(Qt::AlignCenter);
    setGeometryTwips(m_lblTrigOff, 765, 45, 255, 240);

    for (int c = 1; c <= 2; ++c) {
        auto *option = new QRadioButton(QString::number(c), m_boxTrigChannel);
        option->setToolTip(QStringLiteral("Trigger on channel %1").arg(c));
        option->setObjectName(QStringLiteral("OptTriggerChannel%1").arg(c));
        option->setFocusPolicy(Qt::NoFocus);
        setGeometryTwips(option, 45 + (c - 1) * 600, 330, 570, 240);
        connect(option, &QRadioButton::clicked, this, [this, c] { m_settings->selectTriggerChannel(c); });
        m_optTrigger[c - 1] = option;
    }

    m_edgePos = new QToolButton(m_boxTrigger);
    m_edgePos->setObjectName(QStringLiteral("ButtonTriggerEdgePos"));
    m_edgePos->setToolTip(QStringLiteral("Positive edge"));
    m_edgeNeg = new QToolButton(m_boxTrigger);
    m_edgeNeg->setObjectName(QStringLiteral("ButtonTriggerEdgeNeg"));
    m_edgeNeg->setToolTip(QStringLiteral("Negative edge"));
    const int icon = px(330);
    for (QToolButton *edge : {m_edgePos, m_edgeNeg}) {
        edge->setCheckable(true);
        edge->setFocusPolicy(Qt::NoFocus);
        edge->setIconSize(QSize(icon, icon));
    }
    m_edgePos->setIcon(ScopePictures::EdgeIcon(true, icon));
    m_edgeNeg->setIcon(ScopePictures::EdgeIcon(false, icon));
    setGeometryTwips(m_edgePos, 1380, 300, 465, 600);
    setGeometryTwips(m_edgeNeg, 1890, 300, 465, 600);
    connect(m_edgePos, &QToolButton::clicked, this, [this] { m_settings->selectTriggerEdge(true); });
    connect(m_edgeNeg, &QToolButton::clicked, this, [this] { m_settings->selectTriggerEdge(false); });

    m_lblLevel = new QLabel(QStringLiteral("Level :"), m_boxTrigger);
    m_lblLevel->setObjectName(QStringLiteral("LblTrigLevel"));
    setGeometryTwips(m_lblLevel, 60, 945, 570, 285);
    m_level = new QLineEdit(m_boxTrigger);
    m_level->setObjectName(QStringLiteral("TxtTriggerLevel"));
    setGeometryTwips(m_level, 630, 945, 1035, 285);
    connect(m_level, &QLineEdit::textEdited, m_settings, &ScopeSettings::triggerLevelTextChanged);
    connect(m_level, &QLineEdit::returnPressed, this, [this] { textEnter(m_level); });
    m_levelUp = ArrowButton(m_boxTrigger, "ButtonTriggerSpinUp", Qt::UpArrow);
    setGeometryTwips(m_levelUp, 1695, 945, 210, 285);
    connect(m_levelUp, &QToolButton::clicked, m_settings, &ScopeSettings::triggerLevelSpinUp);
    m_levelDown = ArrowButton(m_boxTrigger, "ButtonTriggerSpinDown", Qt::DownArrow);
    setGeometryTwips(m_levelDown, 1935, 945, 210, 285);
    connect(m_levelDown, &QToolButton::clicked, m_settings, &ScopeSettings::triggerLevelSpinDown);
    m_lineTrigLevel = new QLabel(m_boxTrigger);
    m_lineTrigLevel->setObjectName(QStringLiteral("LineTrigLevel"));
    m_lineTrigLevel->setPixmap(ScopePictures::TriggerSampleLine(false, px(180)));
    m_lineTrigLevel->setAlignment(Qt::AlignCenter);
    setGeometryTwips(m_lineTrigLevel, 2175, 945, 195, 285);

    m_lblPosition = new QLabel(QStringLiteral("Pos. :"), m_boxTrigger);
    m_lblPosition->setObjectName(QStringLiteral("LblTrigPos"));
    setGeometryTwips(m_lblPosition, 60, 1260, 570, 285);
    m_positionLeft = ArrowButton(m_boxTrigger, "ButtonPretriggerSpinUp", Qt::LeftArrow);
    setGeometryTwips(m_positionLeft, 630, 1260, 210, 285);
    connect(m_positionLeft, &QToolButton::clicked, m_settings, &ScopeSettings::triggerPositionLeft);
    m_position = new QLineEdit(m_boxTrigger);
    m_position->setObjectName(QStringLiteral("TxtPretriggPosition"));
    setGeometryTwips(m_position, 870, 1260, 1035, 285);
    connect(m_position, &QLineEdit::textEdited, m_settings, &ScopeSettings::triggerPositionTextChanged);
    connect(m_position, &QLineEdit::returnPressed, this, [this] { textEnter(m_position); });
    m_positionRight = ArrowButton(m_boxTrigger, "ButtonPretriggerSpinDown", Qt::RightArrow);
    setGeometryTwips(m_positionRight, 1935, 1260, 210, 285);
    connect(m_positionRight, &QToolButton::clicked, m_settings, &ScopeSettings::triggerPositionRight);
    m_lineTrigPos = new QLabel(m_boxTrigger);
    m_lineTrigPos->setObjectName(QStringLiteral("LineTrigPos"));
    m_lineTrigPos->setPixmap(ScopePictures::TriggerSampleLine(true, px(240)));
    m_lineTrigPos->setAlignment(Qt::AlignCenter);
    setGeometryTwips(m_lineTrigPos, 2175, 1260, 195, 285);

    for (QLineEdit *box : {m_timeBase, m_level, m_position})
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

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
    const QColor colours[3] = {QColor(30, 34, 40), Palette(12), Palette(9)};
    for (int i = 0; i < 3; ++i) {
        auto *line = new QWidget(m_strip);
        line->setObjectName(QString::fromLatin1(lineNames[i]));
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->setAttribute(Qt::WA_StyledBackground);
        line->setStyleSheet(QStringLiteral("background: %1;").arg(colours[i].name()));
        m_zeroLine[i] = line;
        auto *label = new QLabel(QStringLiteral("0"), m_strip);
        label->setObjectName(QString::fromLatin1(labelNames[i]));
        label->setAlignment(Qt::AlignCenter);
        label->setMouseTracking(true);
        label->setStyleSheet(ColourChip(colours[i]));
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

    m_sumMarker = new QLabel(QStringLiteral("Σ 1+2"), m_graph);
    m_sumMarker->setObjectName(QStringLiteral("BoxOptionPlus"));
    m_sumMarker->setAlignment(Qt::AlignCenter);
    m_sumMarker->setStyleSheet(QStringLiteral(
        "QLabel { background: %1; color: white; font-weight: bold; border-radius: 3px; }").arg(Palette(2).name()));
    m_sumMarker->setGeometry(px(60), px(60), px(570), px(225));
    m_sumMarker->hide();

    m_gauge = new FloodGauge(*m_acquisition, this);
    m_gauge->setObjectName(QStringLiteral("BoxProgressGauge"));
    m_gauge->setMouseTracking(true);

    m_waitPrint = new QLabel(QStringLiteral("Graph printing..."), this);
    m_waitPrint->setObjectName(QStringLiteral("BoxWaitPrint"));
    m_waitPrint->setAlignment(Qt::AlignCenter);
    m_waitPrint->setStyleSheet(QStringLiteral(
        "QLabel { background: #fff8d6; border: 1px solid #d9c27a; border-radius: 6px; font-weight: bold; }"));
    m_waitPrint->hide();
}

void Oscillo::buildBitTrigger()
{
    m_bitTrigger = new QFrame(this);
    m_bitTrigger->setObjectName(QStringLiteral("BoxBitTrigger"));
    m_bitTrigger->setStyleSheet(QStringLiteral(
        "QFrame#BoxBitTrigger { background: #fbfbfc; border: 1px solid #9aa3af; border-radius: 6px; }"));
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

void Oscillo::buildAnalysisPanel()
{
    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("PnlUtilities"));
    m_panel->setMouseTracking(true);
    QFont small = font();
    small.setPointSizeF(qMax(7.0, small.pointSizeF() - 0.5));
    m_panel->setFont(small);
    const char *const labels[5] = {"Mean :", "Min :", "Max :", "S.Dev.:", "Resol.:"};
    const char *const names[5] = {"BoxMean", "BoxMin", "BoxMax", "BoxSDev", "BoxResol"};
    for (int i = 0; i < 2; ++i) {
        StatisticsBox &box = m_statistics[size_t(i)];
        const QString name = QStringLiteral("PnlUtilities_BoxChannel_%1").arg(i);
        box.box = Group(m_panel, name);
        setGeometryTwips(box.box, 0, i * 2010, PanelWidth, 1950);
        auto *title = new QLabel(QStringLiteral("Channel %1").arg(i + 1), box.box);
        title->setObjectName(QStringLiteral("LblChannelTitle_%1").arg(i));
        title->setAlignment(Qt::AlignCenter);
        title->setStyleSheet(ColourChip(Palette(i == 0 ? 12 : 9)));
        setGeometryTwips(title, 45, 45, PanelWidth - 90, 240);
        for (int row = 0; row < 5; ++row) {
            auto *label = new QLabel(QString::fromLatin1(labels[row]), box.box);
            setGeometryTwips(label, 60, 330 + row * 225, 660, 210);
            auto *value = new QLabel(box.box);
            value->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(names[row])).arg(i));
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setStyleSheet(QStringLiteral(
                "QLabel { background: white; border: 1px solid #d3d8df; border-radius: 3px; padding-right: 3px; }"));
            setGeometryTwips(value, 720, 330 + row * 225, PanelWidth - 765, 210);
            box.values[size_t(row)] = value;
        }
        auto *cursorLabel = new QLabel(QStringLiteral("Value at cursor position"), box.box);
        setGeometryTwips(cursorLabel, 60, 1470, PanelWidth - 120, 210);
        box.readout = new QLabel(box.box);
        box.readout->setObjectName(QStringLiteral("BoxValueAtCursor_%1").arg(i));
        box.readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box.readout->setStyleSheet(QStringLiteral(
            "QLabel { background: #eef7ee; border: 1px solid #9cc99c; border-radius: 3px; padding-right: 3px; }"));
        setGeometryTwips(box.readout, 60, 1680, PanelWidth - 120, 225);
    }
    m_panel->hide();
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
    connect(m_display, &ScopeDisplay::readoutsChanged, this, &Oscillo::showStatistics);
    connect(m_display, &ScopeDisplay::statisticsChanged, this, &Oscillo::showStatistics);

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

    fillLists();
    ScopeConfig::Load(state.settingsFilePath, *m_settings);
    showSettings();
    showGauge();
    m_display->PlaceTriggerLines(2);
    m_display->setCursorIndex(ScopeGeometry::DefaultCursorIndex);
    m_timeBase->setFocus();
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
    m_timeBase->setFocus();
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
        fillLists();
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

void Oscillo::fillLists()
{
    for (int c = 1; c <= 2; ++c) {
        QListWidget *list = m_channels[size_t(ChannelIndex(c))].list;
        list->clear();
        list->addItems(m_settings->listItems());
    }
}

void Oscillo::showSettings()
{
    showChannel(1);
    showChannel(2);
    const auto setText = [](QLineEdit *box, const QString &text) {
        if (box->text() != text)
            box->setText(text);
    };
    setText(m_timeBase, m_settings->timeBaseText());
    setText(m_level, m_settings->triggerLevelText());
    setText(m_position, m_settings->triggerPositionText());

    const bool on = m_settings->triggerOn();
    m_triggerSwitch->setOn(on);
    m_boxTrigChannel->resize(px(on ? 1275 : 1035), m_boxTrigChannel->height());
    for (QWidget *w : std::initializer_list<QWidget *>{m_levelUp, m_levelDown, m_positionLeft, m_positionRight, m_level,
                                                       m_position, m_optTrigger[0], m_optTrigger[1], m_edgePos,
                                                       m_edgeNeg, m_lblLevel, m_lblPosition, m_lineTrigLevel,
                                                       m_lineTrigPos})
        w->setVisible(on);
    m_optTrigger[0]->setChecked(m_settings->triggerChannel() == 1);
    m_optTrigger[1]->setChecked(m_settings->triggerChannel() == 2);
    m_edgePos->setChecked(m_settings->positiveEdge());
    m_edgeNeg->setChecked(!m_settings->positiveEdge());
    m_saturation->setChecked(m_settings->valuesSaturation());
    showBitDialog();
    m_graph->update();
}

void Oscillo::showChannel(int c)
{
    ChannelControls &ch = m_channels[size_t(ChannelIndex(c))];
    const ScopeChannel &channel = m_settings->channel(c);
    if (ch.text->text() != channel.text) {
        ch.text->setText(channel.text);
        // Shown from its start (the number) unless the person is typing in it.
        if (!ch.text->hasFocus())
            ch.text->setCursorPosition(0);
    }
    ch.units->setText(channel.unitText);
    ch.invert->setChecked(channel.inverted);
    const std::array<int, 16> colours = m_settings->scaleBarColours(c);
    for (int i = 0; i < 16; ++i) {
        QPalette palette = ch.bar[size_t(i)]->palette();
        palette.setColor(QPalette::Window, Palette(colours[size_t(i)]));
        ch.bar[size_t(i)]->setPalette(palette);
    }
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

void Oscillo::showStatistics()
{
    for (int i = 0; i < 2; ++i) {
        const TraceStatistics &s = m_display->statistics(i + 1);
        const QString texts[5] = {s.mean, s.minimum, s.maximum, s.deviation, s.resolution};
        for (int row = 0; row < 5; ++row)
            m_statistics[size_t(i)].values[size_t(row)]->setText(texts[row]);
        m_statistics[size_t(i)].readout->setText(m_display->readout(i + 1));
    }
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
// Texts, lists, bit dialog, zero markers

void Oscillo::textEnter(QLineEdit *box)
{
    for (int c = 1; c <= 2; ++c) {
        ChannelControls &ch = m_channels[size_t(ChannelIndex(c))];
        if (box != ch.text)
            continue;
        if (m_settings->channelTextEnter(c)) {
            ch.list->setCurrentRow(m_settings->listNumbers().indexOf(m_settings->channelParameter(c)));
            SelectWhole(ch.text);
            ch.listDown->setFocus();
        } else {
            SelectWhole(ch.text);
        }
        return;
    }
    if (box == m_timeBase)
        m_settings->timeBaseEnter();
    else if (box == m_level)
        m_settings->triggerLevelEnter();
    else if (box == m_position)
        m_settings->triggerPositionEnter();
    else
        return;
    SelectWhole(box);
}

void Oscillo::ButtonEnterDefault_Click()
{
    if (m_lastText)
        textEnter(m_lastText);
}

void Oscillo::ButtonListDown_Click(int c)
{
    ChannelControls &ch = m_channels[size_t(ChannelIndex(c))];
    if (ch.list->isVisible()) {
        ch.list->hide();
        return;
    }
    // The click that took the focus away from the list does not open it again.
    if (ch.listFocusLost.isValid() && ch.listFocusLost.elapsed() < 200)
        return;
    const QSignalBlocker block(ch.list);
    ch.list->setCurrentRow(m_settings->channelListStartIndex(c));
    ch.list->show();
    ch.list->raise();
    ch.list->setFocus();
}

void Oscillo::ListParam_Click(int c)
{
    ChannelControls &ch = m_channels[size_t(ChannelIndex(c))];
    m_settings->channelListItemChosen(c, ch.list->currentRow());
    ch.list->hide();
    ch.listDown->setFocus();
}

void Oscillo::BoxScaleBar_DblClick(int c)
{
    m_settings->showBitTriggerDialog(c);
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
        break;
    }
    case QEvent::FocusIn:
        if (auto *box = qobject_cast<QLineEdit *>(watched)) {
            m_lastText = box;
            QTimer::singleShot(0, box, [box] { SelectWhole(box); });
        }
        break;
    case QEvent::FocusOut:
        for (ChannelControls &ch : m_channels) {
            if (watched == ch.text) {
                ch.text->setCursorPosition(0);
            } else if (watched == ch.list) {
                ch.list->hide();
                ch.listFocusLost.start();
            }
        }
        break;
    case QEvent::MouseButtonDblClick:
        for (int c = 1; c <= 2; ++c) {
            const ChannelControls &ch = m_channels[size_t(ChannelIndex(c))];
            if (watched == ch.scaleBar || std::find(ch.bar.begin(), ch.bar.end(), watched) != ch.bar.end()) {
                BoxScaleBar_DblClick(c);
                return true;
            }
        }
        if (watched == m_zeroLabel[0]) {
            PictZeroLabelBlack_DblClick();
            return true;
        }
        if (watched == m_zeroReturn) {
            PictZeroPictReturn_DblClick();
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            break;
        if (watched == m_channels[0].label || watched == m_channels[1].label) {
            m_settings->selectTriggerChannel(watched == m_channels[0].label ? 1 : 2);
            return true;
        }
        if (watched == m_lblTrigOn) {
            m_settings->setTriggerSwitch(true);
            return true;
        }
        if (watched == m_lblTrigOff) {
            m_settings->setTriggerSwitch(false);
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
