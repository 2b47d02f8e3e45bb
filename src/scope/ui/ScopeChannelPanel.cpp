/*
 * Builds and runs the settings column on the left of the scope window. The constructor builds both
 * channel boxes, the time base and the trigger box at fixed twip positions, wiring each control to
 * a ScopeSettings call. showSettings, showChannel and fillLists copy the model back into the
 * controls. Text boxes report each edit to the model as it is typed and commit on Enter through
 * textEnter. The event filter records the last focused text box for enterLastText, selects text on
 * focus and closes the parameter lists on focus loss. It also turns clicks on labels and double
 * clicks on the scale bars into settings calls.
 */
#include "scope/ui/ScopeChannelPanel.h"

#include "kit/ui/Looks.h"

#include "kit/ui/Twips.h"
#include "scope/ScopeSettings.h"
#include "scope/ui/ScopeWidgets.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace
{
// Column layout in 1/1440 inch, in the window's coordinates.
constexpr int ChannelTop[2] = {45, 1020};
constexpr int ChannelHeight = 930;
// Each box starts 45 below the end of the one above: 45 + 930 + 45 = 1020, 1020 + 930 + 45 = 1995
// and 1995 + 630 + 45 = 2670.
constexpr int TimeBaseTop = 1995;
constexpr int TimeBaseHeight = 630;
constexpr int TriggerTop = 2670;
constexpr int TriggerHeight = 1590;

// The arrow buttons fire once per click, with no auto repeat, and take no focus, so clicking them
// leaves the caret where it was. Callers that want keyboard focus, such as the list button, set it
// again.
QToolButton *ArrowButton(QWidget *parent, const char *name, Qt::ArrowType arrow)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(arrow);
    button->setAutoRepeat(false);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The whole text selected, the caret at its start so the beginning stays in view.
void SelectWhole(QLineEdit *box)
{
    // Selecting backwards from the end leaves the caret at position 0. For "12.5" this is
    // setSelection(4, -4), which selects all four characters with the caret before the 1.
    box->setSelection(int(box->text().size()), -int(box->text().size()));
}
} // namespace

ScopeChannelPanel::ScopeChannelPanel(ScopeSettings &settings, QWidget *parent) : QWidget(parent), m_settings(settings)
{
    // From the window's corner, so the controls keep the window's coordinates.
    SetGeometryTwips(this, 0, 0, LeftTwips + WidthTwips, TriggerTop + TriggerHeight);
    // The column spans 60 + 2400 = 2460 twips across and 2670 + 1590 = 4260 down. All four boxes
    // are built inside it.
    buildChannel(1, ChannelTop[0]);
    buildChannel(2, ChannelTop[1]);
    buildTimeBase(TimeBaseTop);
    buildTrigger(TriggerTop);
    // Focus, double clicks and clicks on the labels.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
    // Each parameter list is parented to the window when there is one, so findChildren above does
    // not reach it. Its filter is installed here because the filter's focus-out handling is what
    // hides it.
    for (ChannelControls &ch : m_channels)
        ch.list->installEventFilter(this);
}

ScopeChannelPanel::ChannelControls &ScopeChannelPanel::channel(int c)
{
    // Channel 2 maps to the second entry and any other number, 1 included, maps to the first.
    return m_channels[c == 2 ? 1u : 0u];
}

int ScopeChannelPanel::px(int twips) const
{
    return TwipsToPixels(twips, this);
}

// ---------------------------------------------------------------------------
// Building the column

void ScopeChannelPanel::buildChannel(int c, int top)
{
    // Channel c's controls are named with c appended (BoxChannel1, TxtParamCh2 and so on). Every
    // lambda captures c, not the struct, and reaches the controls again through channel(c).
    ChannelControls &ch = channel(c);
    const QString n = QString::number(c);
    const QColor colour = PaletteQColor(c == 1 ? 12 : 9);

    ch.box = ScopeGroupBox(this, QStringLiteral("BoxChannel") + n);
    SetGeometryTwips(ch.box, LeftTwips, top, WidthTwips, ChannelHeight);

    ch.label = new QLabel(QStringLiteral("Ch ") + n, ch.box);
    ch.label->setObjectName(QStringLiteral("LblCh") + n);
    ch.label->setAlignment(Qt::AlignCenter);
    ch.label->setStyleSheet(ColourChipStyle(colour));
    ch.label->setToolTip(QStringLiteral("Trigger on channel ") + n);
    SetGeometryTwips(ch.label, 45, 45, 420, 285);

    ch.text = new QLineEdit(ch.box);
    ch.text->setObjectName(QStringLiteral("TxtParamCh") + n);
    SetGeometryTwips(ch.text, 495, 45, 1635, 285);
    // textEdited fires only for typing, not for setText in showChannel, so the model's own text
    // does not echo back into it.
    connect(ch.text, &QLineEdit::textEdited, this, [this, c](const QString &text) {
        m_settings.channelTextChanged(c, text);
    });
    connect(ch.text, &QLineEdit::returnPressed, this, [this, c] { textEnter(channel(c).text); });

    ch.listDown = ArrowButton(ch.box, c == 1 ? "ButtonListDownCh1" : "ButtonListDownCh2", Qt::DownArrow);
    // Unlike the other arrow buttons this one takes focus, so textEnter and ListParam_Click can
    // hand the focus back to it.
    ch.listDown->setFocusPolicy(Qt::StrongFocus);
    SetGeometryTwips(ch.listDown, 2145, 45, 210, 285);
    connect(ch.listDown, &QToolButton::clicked, this, [this, c] { ButtonListDown_Click(c); });

    ch.units = new QLabel(ch.box);
    ch.units->setObjectName(QStringLiteral("BoxUnitCh") + n);
    ch.units->setAlignment(Qt::AlignCenter);
    Looks::FollowStyle(ch.units, [] {
        return QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 3px; color: %3; }")
            .arg(Looks::Css("#ffffff", "#1f2328"), Looks::Css("#c9ced6", "#4a525b"), Looks::Css("#1f2530", "#e6e9ee"));
    });
    SetGeometryTwips(ch.units, 45, 360, 1830, 255);

    ch.invert = new QToolButton(ch.box);
    ch.invert->setObjectName(QStringLiteral("ButtonInverseCh") + n);
    ch.invert->setCheckable(true);
    ch.invert->setFocusPolicy(Qt::NoFocus);
    Looks::Follow(ch.invert, [button = ch.invert] { button->setIcon(ScopePictures::InvertIcon(16)); });
    ch.invert->setToolTip(QStringLiteral("Invert the trace"));
    SetGeometryTwips(ch.invert, 1905, 360, 450, 255);
    // clicked passes the new checked state, so down is true when the trace is now inverted.
    connect(ch.invert, &QToolButton::clicked, this, [this, c](bool down) { m_settings.setInverted(c, down); });

    ch.scaleBar = new QFrame(ch.box);
    ch.scaleBar->setObjectName(QStringLiteral("BoxScaleBarCh") + n);
    ch.scaleBar->setToolTip(QStringLiteral("Double click: bit trigger"));
    // Dark gaps between the boxes keep white boxes visible.
    ch.scaleBar->setAttribute(Qt::WA_StyledBackground);
    Looks::FollowStyle(ch.scaleBar, [c] {
        return QStringLiteral("QFrame#BoxScaleBarCh%1 { background: %2; border-radius: 2px; }")
            .arg(c)
            .arg(Looks::Css("#aab1bb", "#59616b"));
    });
    SetGeometryTwips(ch.scaleBar, 45, 645, 1830, 225);
    const int barWidth = px(1830) - 1;
    // Placed at y = 1 and two pixels shorter than the bar, each box keeps a 1-pixel gap above and
    // below.
    const int barHeight = px(225) - 2;
    for (int i = 0; i < 16; ++i) {
        auto *box = new QLabel(ch.scaleBar);
        box->setObjectName(QStringLiteral("%1_%2").arg(c == 1 ? QStringLiteral("BoxBar") : QStringLiteral("BoxBar2")).arg(i));
        box->setAutoFillBackground(true);
        // Integer division spreads the boxes evenly, with a 1-pixel gap before each. With barWidth
        // 160, box i starts at 10 * i + 1 and is 9 wide, so the last box covers pixels 151 to 159
        // and pixel 160, the bar's last, stays a gap.
        const int left = i * barWidth / 16;
        const int right = (i + 1) * barWidth / 16;
        box->setGeometry(left + 1, 1, right - left - 1, barHeight);
        ch.bar[size_t(i)] = box;
    }

    ch.spinUp = ArrowButton(ch.box, c == 1 ? "ButtonCh1SpinUp" : "ButtonCh2SpinUp", Qt::UpArrow);
    ch.spinUp->setToolTip(QStringLiteral("Coarser"));
    SetGeometryTwips(ch.spinUp, 1905, 645, 210, 225);
    // The spin buttons only call the model. The bar colours change when showChannel next reads
    // scaleBarColours.
    connect(ch.spinUp, &QToolButton::clicked, this, [this, c] { m_settings.scaleSpinUp(c); });
    ch.spinDown = ArrowButton(ch.box, c == 1 ? "ButtonCh1SpinDown" : "ButtonCh2Spindown", Qt::DownArrow);
    ch.spinDown->setToolTip(QStringLiteral("Finer"));
    SetGeometryTwips(ch.spinDown, 2145, 645, 210, 225);
    connect(ch.spinDown, &QToolButton::clicked, this, [this, c] { m_settings.scaleSpinDown(c); });

    // The list opens over the window, not inside the column, so it may reach over the
    // graph as far as its longest name needs (the column and the window share their
    // coordinates).
    ch.list = new QListWidget(parentWidget() ? parentWidget() : this);
    ch.list->setObjectName(QStringLiteral("ListParamCh") + n);
    ch.list->hide();
    // The list is placed at the text box's left edge (LeftTwips + 495) and just under it (top +
    // 330), in the window's coordinates. fillLists later widens it to fit its names.
    SetGeometryTwips(ch.list, LeftTwips + 495, top + 330, 1860, 2400);
    // Only itemClicked commits a choice. Moving through the list with the keys, or setting its
    // start row, chooses nothing.
    connect(ch.list, &QListWidget::itemClicked, this, [this, c] { ListParam_Click(c); });
}

void ScopeChannelPanel::buildTimeBase(int top)
{
    m_boxTimeBase = ScopeGroupBox(this, QStringLiteral("BoxTimeBase"));
    SetGeometryTwips(m_boxTimeBase, LeftTwips, top, WidthTwips, TimeBaseHeight);
    auto *label = new QLabel(QStringLiteral("Time :"), m_boxTimeBase);
    label->setObjectName(QStringLiteral("LblTimeBase"));
    SetGeometryTwips(label, 60, 45, 570, 285);
    m_timeBase = new QLineEdit(m_boxTimeBase);
    m_timeBase->setObjectName(QStringLiteral("TxtScaleTime"));
    SetGeometryTwips(m_timeBase, 630, 45, 1245, 285);
    // Time base edits go straight to the model's slot, as the trigger level and position edits do
    // below. Only Enter passes through textEnter.
    connect(m_timeBase, &QLineEdit::textEdited, &m_settings, &ScopeSettings::timeBaseTextChanged);
    connect(m_timeBase, &QLineEdit::returnPressed, this, [this] { textEnter(m_timeBase); });
    auto *up = ArrowButton(m_boxTimeBase, "ButtonTimeScaleSpinUp", Qt::UpArrow);
    SetGeometryTwips(up, 1905, 45, 210, 285);
    connect(up, &QToolButton::clicked, &m_settings, &ScopeSettings::timeBaseSpinUp);
    auto *down = ArrowButton(m_boxTimeBase, "ButtonTimeScaleSpinDown", Qt::DownArrow);
    SetGeometryTwips(down, 2145, 45, 210, 285);
    connect(down, &QToolButton::clicked, &m_settings, &ScopeSettings::timeBaseSpinDown);

    m_saturation = new QCheckBox(QStringLiteral("Values saturation"), m_boxTimeBase);
    m_saturation->setObjectName(QStringLiteral("ChkValuesSaturation"));
    m_saturation->setFocusPolicy(Qt::NoFocus);
    SetGeometryTwips(m_saturation, 60, 360, 2295, 240);
    // The checkbox uses clicked, not toggled, so setChecked in showSettings does not write back to
    // the model.
    connect(m_saturation, &QCheckBox::clicked, &m_settings, &ScopeSettings::setValuesSaturation);
}

void ScopeChannelPanel::buildTrigger(int top)
{
    m_boxTrigger = ScopeGroupBox(this, QStringLiteral("BoxTrigger"));
    SetGeometryTwips(m_boxTrigger, LeftTwips, top, WidthTwips, TriggerHeight);

    auto *title = new QLabel(QStringLiteral("Trigger"), m_boxTrigger);
    title->setObjectName(QStringLiteral("LblTrigger"));
    QFont bold = font();
    bold.setBold(true);
    title->setFont(bold);
    SetGeometryTwips(title, 60, 30, 2280, 240);

    // This box holds the On/Off switch and the two channel options. showSettings narrows it from
    // 1275 to 1035 twips while the trigger is off, cutting it just after the Off label, which ends
    // at 765 + 255 = 1020.
    m_boxTrigChannel = new QFrame(m_boxTrigger);
    m_boxTrigChannel->setObjectName(QStringLiteral("BoxTrigChannel"));
    Looks::FollowStyle(m_boxTrigChannel, [] {
        return QStringLiteral("QFrame#BoxTrigChannel { background: %1; border: 1px solid %2; border-radius: 4px; }")
            .arg(Looks::Css("#ffffff", "#1f2328"), Looks::Css("#d3d8df", "#4a525b"));
    });
    m_boxTrigChannel->setMouseTracking(true);
    SetGeometryTwips(m_boxTrigChannel, 45, 300, 1275, 600);

    m_lblTrigOn = new QLabel(QStringLiteral("On"), m_boxTrigChannel);
    m_lblTrigOn->setObjectName(QStringLiteral("LblTrigOn"));
    m_lblTrigOn->setAlignment(Qt::AlignCenter);
    SetGeometryTwips(m_lblTrigOn, 30, 45, 255, 240);
    m_triggerSwitch = new SlideSwitch(m_boxTrigChannel);
    m_triggerSwitch->setObjectName(QStringLiteral("BoxTriggerOnOff"));
    SetGeometryTwips(m_triggerSwitch, 300, 45, 450, 240);
    // Knob away from the left: switch on; at the left: off.
    m_triggerSwitch->clicked = [this] { m_settings.setTriggerSwitch(m_triggerSwitch->knob()->x() > 0); };
    m_lblTrigOff = new QLabel(QStringLiteral("Off"), m_boxTrigChannel);
    m_lblTrigOff->setObjectName(QStringLiteral("LblTrigOff"));
    m_lblTrigOff->setAlignment(Qt::AlignCenter);
    SetGeometryTwips(m_lblTrigOff, 765, 45, 255, 240);

    // Channel c's option sits at 45 + (c - 1) * 600, so at 45 and 645, each 570 wide. m_optTrigger
    // is indexed from 0.
    for (int c = 1; c <= 2; ++c) {
        auto *option = new QRadioButton(QString::number(c), m_boxTrigChannel);
        option->setToolTip(QStringLiteral("Trigger on channel %1").arg(c));
        option->setObjectName(QStringLiteral("OptTriggerChannel%1").arg(c));
        option->setFocusPolicy(Qt::NoFocus);
        SetGeometryTwips(option, 45 + (c - 1) * 600, 330, 570, 240);
        connect(option, &QRadioButton::clicked, this, [this, c] { m_settings.selectTriggerChannel(c); });
        m_optTrigger[c - 1] = option;
    }

    m_edgePos = new QToolButton(m_boxTrigger);
    m_edgePos->setObjectName(QStringLiteral("ButtonTriggerEdgePos"));
    m_edgePos->setToolTip(QStringLiteral("Positive edge"));
    m_edgeNeg = new QToolButton(m_boxTrigger);
    m_edgeNeg->setObjectName(QStringLiteral("ButtonTriggerEdgeNeg"));
    m_edgeNeg->setToolTip(QStringLiteral("Negative edge"));
    // The icon size is computed once here in pixels. The Looks callback reuses the captured size
    // whenever it redraws both edge icons.
    const int icon = px(330);
    for (QToolButton *edge : {m_edgePos, m_edgeNeg}) {
        edge->setCheckable(true);
        edge->setFocusPolicy(Qt::NoFocus);
        edge->setIconSize(QSize(icon, icon));
    }
    Looks::Follow(m_boxTrigger, [this, icon] {
        m_edgePos->setIcon(ScopePictures::EdgeIcon(true, icon));
        m_edgeNeg->setIcon(ScopePictures::EdgeIcon(false, icon));
    });
    SetGeometryTwips(m_edgePos, 1380, 300, 465, 600);
    SetGeometryTwips(m_edgeNeg, 1890, 300, 465, 600);
    // Each edge button only reports its edge. showSettings sets both checked states back from
    // positiveEdge, which keeps exactly one of them down.
    connect(m_edgePos, &QToolButton::clicked, this, [this] { m_settings.selectTriggerEdge(true); });
    connect(m_edgeNeg, &QToolButton::clicked, this, [this] { m_settings.selectTriggerEdge(false); });

    m_lblLevel = new QLabel(QStringLiteral("Level :"), m_boxTrigger);
    m_lblLevel->setObjectName(QStringLiteral("LblTrigLevel"));
    SetGeometryTwips(m_lblLevel, 60, 945, 570, 285);
    m_level = new QLineEdit(m_boxTrigger);
    m_level->setObjectName(QStringLiteral("TxtTriggerLevel"));
    SetGeometryTwips(m_level, 630, 945, 1035, 285);
    connect(m_level, &QLineEdit::textEdited, &m_settings, &ScopeSettings::triggerLevelTextChanged);
    connect(m_level, &QLineEdit::returnPressed, this, [this] { textEnter(m_level); });
    m_levelUp = ArrowButton(m_boxTrigger, "ButtonTriggerSpinUp", Qt::UpArrow);
    SetGeometryTwips(m_levelUp, 1695, 945, 210, 285);
    connect(m_levelUp, &QToolButton::clicked, &m_settings, &ScopeSettings::triggerLevelSpinUp);
    m_levelDown = ArrowButton(m_boxTrigger, "ButtonTriggerSpinDown", Qt::DownArrow);
    SetGeometryTwips(m_levelDown, 1935, 945, 210, 285);
    connect(m_levelDown, &QToolButton::clicked, &m_settings, &ScopeSettings::triggerLevelSpinDown);
    m_lineTrigLevel = new QLabel(m_boxTrigger);
    m_lineTrigLevel->setObjectName(QStringLiteral("LineTrigLevel"));
    Looks::Follow(m_lineTrigLevel, [this] { m_lineTrigLevel->setPixmap(ScopePictures::TriggerSampleLine(false, px(180))); });
    m_lineTrigLevel->setAlignment(Qt::AlignCenter);
    SetGeometryTwips(m_lineTrigLevel, 2175, 945, 195, 285);

    m_lblPosition = new QLabel(QStringLiteral("Pos. :"), m_boxTrigger);
    m_lblPosition->setObjectName(QStringLiteral("LblTrigPos"));
    SetGeometryTwips(m_lblPosition, 60, 1260, 570, 285);
    m_positionLeft = ArrowButton(m_boxTrigger, "ButtonPretriggerSpinUp", Qt::LeftArrow);
    SetGeometryTwips(m_positionLeft, 630, 1260, 210, 285);
    connect(m_positionLeft, &QToolButton::clicked, &m_settings, &ScopeSettings::triggerPositionLeft);
    m_position = new QLineEdit(m_boxTrigger);
    m_position->setObjectName(QStringLiteral("TxtPretriggPosition"));
    SetGeometryTwips(m_position, 870, 1260, 1035, 285);
    connect(m_position, &QLineEdit::textEdited, &m_settings, &ScopeSettings::triggerPositionTextChanged);
    connect(m_position, &QLineEdit::returnPressed, this, [this] { textEnter(m_position); });
    m_positionRight = ArrowButton(m_boxTrigger, "ButtonPretriggerSpinDown", Qt::RightArrow);
    SetGeometryTwips(m_positionRight, 1935, 1260, 210, 285);
    connect(m_positionRight, &QToolButton::clicked, &m_settings, &ScopeSettings::triggerPositionRight);
    m_lineTrigPos = new QLabel(m_boxTrigger);
    m_lineTrigPos->setObjectName(QStringLiteral("LineTrigPos"));
    Looks::Follow(m_lineTrigPos, [this] { m_lineTrigPos->setPixmap(ScopePictures::TriggerSampleLine(true, px(240))); });
    m_lineTrigPos->setAlignment(Qt::AlignCenter);
    SetGeometryTwips(m_lineTrigPos, 2175, 1260, 195, 285);

    for (QLineEdit *box : {m_timeBase, m_level, m_position})
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// ---------------------------------------------------------------------------
// Model → controls

void ScopeChannelPanel::fillLists()
{
    // Both lists get the same names. Each is widened to its longest name but never made narrower
    // than its 1860-twip layout width, and its height stays as built.
    for (int c = 1; c <= 2; ++c) {
        QListWidget *list = channel(c).list;
        list->clear();
        list->addItems(m_settings.listItems());
        // As wide as the longest name with its item margins, the frame and the scroll bar.
        const QFontMetrics metrics(list->font());
        int widest = 0;
        for (const QString &item : m_settings.listItems())
            widest = std::max(widest, metrics.horizontalAdvance(item));
        const QStyle *style = list->style();
        // Each side of an item takes the focus frame margin plus one pixel and each side of the
        // list its frame width, then one scroll bar and 4 pixels of slack are added. With margin
        // 2, frame 1 and bar 16 this is 6 + 2 + 16 + 4 = 28.
        const int margins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1)
            + 2 * list->frameWidth() + style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list) + 4;
        list->resize(std::max(px(1860), widest + margins), list->height());
    }
}

void ScopeChannelPanel::focusTimeBase()
{
    m_timeBase->setFocus();
}

void ScopeChannelPanel::showSettings()
{
    showChannel(1);
    showChannel(2);
    // Only changed texts are written, because setText moves the caret and drops the selection in a
    // box the person may be typing in.
    const auto setText = [](QLineEdit *box, const QString &text) {
        if (box->text() != text)
            box->setText(text);
    };
    setText(m_timeBase, m_settings.timeBaseText());
    setText(m_level, m_settings.triggerLevelText());
    setText(m_position, m_settings.triggerPositionText());

    const bool on = m_settings.triggerOn();
    m_triggerSwitch->setOn(on);
    m_boxTrigChannel->resize(px(on ? 1275 : 1035), m_boxTrigChannel->height());
    // Everything in the trigger box except the switch and its On and Off labels is hidden while
    // the trigger is off.
    for (QWidget *w : std::initializer_list<QWidget *>{m_levelUp, m_levelDown, m_positionLeft, m_positionRight, m_level,
                                                       m_position, m_optTrigger[0], m_optTrigger[1], m_edgePos,
                                                       m_edgeNeg, m_lblLevel, m_lblPosition, m_lineTrigLevel,
                                                       m_lineTrigPos})
        w->setVisible(on);
    m_optTrigger[0]->setChecked(m_settings.triggerChannel() == 1);
    m_optTrigger[1]->setChecked(m_settings.triggerChannel() == 2);
    m_edgePos->setChecked(m_settings.positiveEdge());
    m_edgeNeg->setChecked(!m_settings.positiveEdge());
    m_saturation->setChecked(m_settings.valuesSaturation());
}

void ScopeChannelPanel::showChannel(int c)
{
    ChannelControls &ch = channel(c);
    const ScopeChannel &model = m_settings.channel(c);
    if (ch.text->text() != model.text) {
        ch.text->setText(model.text);
        // Shown from its start (the number) unless the person is typing in it.
        if (!ch.text->hasFocus())
            ch.text->setCursorPosition(0);
    }
    ch.units->setText(model.unitText);
    ch.invert->setChecked(model.inverted);
    // Each of the 16 boxes takes its colour from the model as a palette index. autoFillBackground,
    // set when the box was built, makes the Window colour show.
    const std::array<int, 16> colours = m_settings.scaleBarColours(c);
    for (int i = 0; i < 16; ++i) {
        QPalette palette = ch.bar[size_t(i)]->palette();
        palette.setColor(QPalette::Window, PaletteQColor(colours[size_t(i)]));
        ch.bar[size_t(i)]->setPalette(palette);
    }
}

// ---------------------------------------------------------------------------
// Texts and lists

void ScopeChannelPanel::textEnter(QLineEdit *box)
{
    // Channel boxes are matched first. If the model accepts the commit, the list's current row
    // moves to the chosen parameter (indexOf gives -1 if listNumbers lacks it) and the focus moves
    // to the list button. Either way the whole text ends up selected.
    for (int c = 1; c <= 2; ++c) {
        ChannelControls &ch = channel(c);
        if (box != ch.text)
            continue;
        if (m_settings.channelTextEnter(c)) {
            ch.list->setCurrentRow(m_settings.listNumbers().indexOf(m_settings.channelParameter(c)));
            SelectWhole(ch.text);
            ch.listDown->setFocus();
        } else {
            SelectWhole(ch.text);
        }
        return;
    }
    // Other boxes commit through their own model call. A box that is none of these is ignored and
    // nothing is selected.
    if (box == m_timeBase)
        m_settings.timeBaseEnter();
    else if (box == m_level)
        m_settings.triggerLevelEnter();
    else if (box == m_position)
        m_settings.triggerPositionEnter();
    else
        return;
    SelectWhole(box);
}

void ScopeChannelPanel::enterLastText()
{
    if (m_lastText)
        textEnter(m_lastText);
}

void ScopeChannelPanel::ButtonListDown_Click(int c)
{
    ChannelControls &ch = channel(c);
    if (ch.list->isVisible()) {
        ch.list->hide();
        return;
    }
    // The click that took the focus away from the list does not open it again.
    if (ch.listFocusLost.isValid() && ch.listFocusLost.elapsed() < 200)
        return;
    // Blocking the list's signals keeps the setting of the start row from reaching any handler.
    const QSignalBlocker block(ch.list);
    ch.list->setCurrentRow(m_settings.channelListStartIndex(c));
    ch.list->show();
    ch.list->raise();
    // The focus goes to the list so that leaving it, by a click or by Tab, raises the focus-out
    // that hides it.
    ch.list->setFocus();
}

void ScopeChannelPanel::ListParam_Click(int c)
{
    ChannelControls &ch = channel(c);
    // Hands the model the clicked row's index, then hides the list and returns the focus to its
    // button.
    m_settings.channelListItemChosen(c, ch.list->currentRow());
    ch.list->hide();
    ch.listDown->setFocus();
}

void ScopeChannelPanel::BoxScaleBar_DblClick(int c)
{
    m_settings.showBitTriggerDialog(c);
}

bool ScopeChannelPanel::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        // Every line edit that gets the focus becomes the target of enterLastText, the channel
        // texts included.
        if (auto *box = qobject_cast<QLineEdit *>(watched)) {
            m_lastText = box;
            // Selecting is deferred to the next turn of the event loop. Otherwise the mouse press
            // that gave the focus would place the caret and clear the selection.
            QTimer::singleShot(0, box, [box] { SelectWhole(box); });
        }
        break;
    case QEvent::FocusOut:
        for (ChannelControls &ch : m_channels) {
            if (watched == ch.text) {
                // Leaving a channel text scrolls it back to its start.
                ch.text->setCursorPosition(0);
            } else if (watched == ch.list) {
                ch.list->hide();
                // Starts the 200 ms window in which ButtonListDown_Click ignores clicks. The click
                // on the button that took the focus away arrives after this focus-out and must not
                // reopen the list.
                ch.listFocusLost.start();
            }
        }
        break;
    case QEvent::MouseButtonDblClick:
        for (int c = 1; c <= 2; ++c) {
            const ChannelControls &ch = channel(c);
            // A double click on the bar's frame or on any of its 16 boxes opens the bit trigger
            // dialog, and the event is consumed.
            if (watched == ch.scaleBar || std::find(ch.bar.begin(), ch.bar.end(), watched) != ch.bar.end()) {
                BoxScaleBar_DblClick(c);
                return true;
            }
        }
        break;
    case QEvent::MouseButtonPress:
        // Only left presses act. Other buttons fall through to the base filter.
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            break;
        // Clicking a channel's label selects that channel as the trigger channel, as its tooltip
        // says. The On and Off labels set the switch. Each handled press is consumed.
        if (watched == m_channels[0].label || watched == m_channels[1].label) {
            m_settings.selectTriggerChannel(watched == m_channels[0].label ? 1 : 2);
            return true;
        }
        if (watched == m_lblTrigOn) {
            m_settings.setTriggerSwitch(true);
            return true;
        }
        if (watched == m_lblTrigOff) {
            m_settings.setTriggerSwitch(false);
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
