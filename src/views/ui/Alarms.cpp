/*
 * The alarm window, showing sixteen rows of bit names and boxes under a first-alarm panel, and the
 * polls that feed it. RefreshAlarms runs PollAlarms, updates the shell's traffic light and drive
 * display whether or not the window is open, then redraws the window only on Changed or Offline.
 * Unchanged, Kept and Skipped therefore leave the window as last drawn. Opening and unloading both
 * empty the alarm cache, so the next good poll after either one redraws every row. The show-all
 * button switches the window between full height and panel only.
 */
#include "views/ui/Alarms.h"

#include "app/AppState.h"
#include "kit/ui/Shell.h"
#include "views/DriveDisplay.h"
#include "views/ui/BITEDIT.h"

#include <QApplication>
#include <QLabel>
#include <QToolButton>

namespace
{
// Rows in 1/1440 inch.
constexpr int PanelLeft = 60;
constexpr int PanelTop = 45;
constexpr int PanelWidth = 2880;
constexpr int PanelHeight = 285;
constexpr int RowTop = 405;
constexpr int RowPitch = 240;
constexpr int NameLeft = 90;
constexpr int NameWidth = 2850;
constexpr int BoxLeft = 3000;
constexpr int BoxWidth = 300;
constexpr int BoxHeight = 225;
}

Alarms::Alarms(Shell &shell, const WindowRow &windowRow, QWidget *parent)
    : ChildWindow(shell, windowRow, parent, TextSize::Compact)
{
    setObjectName(QStringLiteral("Alarms"));
    setWindowTitle(QStringLiteral("Alarms"));

    m_firstAlarm = new QLabel(this);
    m_firstAlarm->setObjectName(QStringLiteral("LblFirstAlarmName"));
    m_firstAlarm->setFrameShape(QFrame::Panel);
    m_firstAlarm->setFrameShadow(QFrame::Raised);
    m_firstAlarm->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_firstAlarm->setAutoFillBackground(true);
    QFont bold = m_firstAlarm->font();
    bold.setBold(true);
    m_firstAlarm->setFont(bold);
    setGeometryTwips(m_firstAlarm, PanelLeft, PanelTop, PanelWidth, PanelHeight);

    m_showAll = new QToolButton(this);
    m_showAll->setObjectName(QStringLiteral("ButtonShowAll"));
    m_showAll->setCheckable(true);
    // Starts pressed, matching the up arrow and the full height designSizeTwips reports.
    m_showAll->setChecked(true);
    m_showAll->setArrowType(Qt::UpArrow);
    m_showAll->setAutoRaise(false);
    setGeometryTwips(m_showAll, BoxLeft, PanelTop, BoxWidth, PanelHeight);
    connect(m_showAll, &QToolButton::clicked, this, &Alarms::ButtonShowAll_Click);

    for (int bit = 0; bit < 16; ++bit) {
        // The last row, bit 15, sits at 405 + 15 × 240 = 4005 twips.
        const int top = RowTop + bit * RowPitch;
        m_titles[bit] = new QLabel(this);
        m_titles[bit]->setObjectName(QStringLiteral("Alarm_Title_%1").arg(bit));
        m_titles[bit]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setGeometryTwips(m_titles[bit], NameLeft, top, NameWidth, BoxHeight);
        m_boxes[bit] = MakeBitBox(this, QStringLiteral("BoxAlarmOn_%1").arg(bit));
        setGeometryTwips(m_boxes[bit], BoxLeft, top, BoxWidth, BoxHeight);
    }
    setRowTitles();

    // A window that opens draws everything at the next poll.
    ClearAlarmCache(shell.state());
    shell.setMenuChecked(ShellMenu::Alarms, true);
    // Row names follow the catalogue whenever a new one is applied.
    connect(&shell.state().events, &AppEvents::catalogueApplied, this, &Alarms::setRowTitles);
}

QSize Alarms::designSizeTwips() const
{
    return {WidthTwips, m_showAll->isChecked() ? AllRowsHeightTwips : PanelOnlyHeightTwips};
}

void Alarms::setRowTitles()
{
    const ParameterCatalogue &catalogue = m_shell.state().catalogue;
    for (int bit = 0; bit < 16; ++bit)
        m_titles[bit]->setText(catalogue.bitLabel(ViewParameter::Alarms, bit));
}

void Alarms::setPanelColours(const QColor &background, const QColor &text)
{
    QPalette palette = m_firstAlarm->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    m_firstAlarm->setPalette(palette);
}

void Alarms::showWord(quint16 word)
{
    // Every box is given its look on each changed word; only the panel palette is guarded by a
    // comparison.
    for (int bit = 15; bit >= 0; --bit)
        SetBoxLook(m_boxes[bit], AlarmBitLook(WordBit(word, bit)));

    const FirstAlarm first = FirstAlarmOf(m_shell.state().catalogue, word);
    const QColor background = m_firstAlarm->palette().color(QPalette::Window);
    // The background is compared first so the palette is replaced only when the panel changes
    // between alarm and no alarm.
    if (!first.alarm && background != ToColor(BitColour::AlarmClear))
        setPanelColours(ToColor(BitColour::AlarmClear), ToColor(BitColour::Black));
    else if (first.alarm && background != ToColor(BitColour::AlarmSet))
        setPanelColours(ToColor(BitColour::AlarmSet), ToColor(BitColour::White));
    m_firstAlarm->setText(FirstAlarmCaption(first));
}

void Alarms::showOffline()
{
    m_firstAlarm->setText(DriveOfflineText);
    for (QLabel *box : m_boxes)
        SetBoxLook(box, UnreadableBitLook());
    // Unless the panel background is already white, it falls back to the application's Base and
    // Text colours.
    if (m_firstAlarm->palette().color(QPalette::Window) != ToColor(BitColour::White)) {
        const QPalette system = QApplication::palette();
        setPanelColours(system.color(QPalette::Base), system.color(QPalette::Text));
    }
}

bool Alarms::bitShown(int bit) const
{
    // Reads what was last drawn, not a fresh value from the drive.
    return m_boxes[bit]->text() == QLatin1String("1");
}

void Alarms::ButtonShowAll_Click(bool down)
{
    m_showAll->setArrowType(down ? Qt::UpArrow : Qt::DownArrow);
    // While maximised only the arrow changes; the size is applied only when the window is not
    // maximised.
    if (isOuterMaximised())
        return;
    resizeOuterTwips(WidthTwips, down ? AllRowsHeightTwips : PanelOnlyHeightTwips);
}

void Alarms::Form_Unload()
{
    m_shell.setMenuChecked(ShellMenu::Alarms, false);
    // Emptying the cache makes a reopened window draw everything at its first poll.
    ClearAlarmCache(m_shell.state());
}

void RefreshAlarms(Shell &shell)
{
    const AlarmPoll poll = PollAlarms(shell.state(), shell.link());
    // No light for a skipped or Kept poll, so the traffic light keeps its colour.
    if (poll.light)
        shell.setAlarmLight(*poll.light);
    if (const std::optional<DriveDisplay> display =
            ChooseDriveDisplay(shell.state().session.DriveOnline, poll, shell.state().catalogue))
        shell.setDriveDisplay(*display);
    Alarms *window = FindChildWindow<Alarms>(shell, WindowKind::Alarms);
    if (!window)
        return;
    // Unchanged, Kept and Skipped polls leave the open window untouched.
    if (poll.outcome == AlarmPoll::Outcome::Changed)
        window->showWord(poll.word);
    else if (poll.outcome == AlarmPoll::Outcome::Offline)
        window->showOffline();
}

void ShowFeedbackAlarmDetail(Shell &shell)
{
    // Polled first so the bit tested below reflects the latest read.
    RefreshAlarms(shell);
    AppState &state = shell.state();
    bool feedbackFault = false;
    // The open window's box is preferred; otherwise the cached word is used. With neither, for
    // instance offline after the cache was emptied, no fault is assumed and nothing opens.
    if (Alarms *window = FindChildWindow<Alarms>(shell, WindowKind::Alarms))
        feedbackFault = window->bitShown(ViewParameter::FeedbackFaultBit);
    else if (const std::optional<quint16> word = ViewState(state).alarmWord)
        feedbackFault = WordBit(*word, ViewParameter::FeedbackFaultBit);
    if (!feedbackFault)
        return;
    switch (state.session.FeedbackType) {
    case 2: // Hiperface
    case 4: // EnDat
    case 5: // REXROTH
        OpenBitEditor(shell, ViewParameter::FeedbackAlarms);
        break;
    default:
        break;
    }
}
