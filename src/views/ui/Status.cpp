/*
 * Shows the sixteen bits of the status word, each row holding the bit's name from the catalogue
 * and a coloured box. The names are reset whenever a catalogue is applied. RefreshStatus polls
 * first and only then looks for the window. It changes the boxes only on a Changed or Offline
 * outcome. The status cache is cleared when the window opens and again when it unloads.
 */
#include "views/ui/Status.h"

#include "app/AppState.h"
#include "kit/ui/Shell.h"

#include <QLabel>

namespace
{
// Rows in 1/1440 inch.
constexpr int WidthTwips = 3900;
constexpr int HeightTwips = 4290;
constexpr int RowTop = 60;
constexpr int RowPitch = 240;
constexpr int NameLeft = 90;
constexpr int NameWidth = 3240;
constexpr int BoxLeft = 3390;
constexpr int BoxWidth = 300;
constexpr int BoxHeight = 225;
}

Status::Status(Shell &shell, const WindowRow &windowRow, QWidget *parent)
    : ChildWindow(shell, windowRow, parent, TextSize::Compact)
{
    setObjectName(QStringLiteral("Status"));
    setWindowTitle(QStringLiteral("Status"));

    for (int bit = 0; bit < 16; ++bit) {
        // Rows are 240 twips apart. Bit 15 starts at 60 + 15*240 = 3660 twips and ends at 3885
        // with the box height, inside the 4290 height.
        const int top = RowTop + bit * RowPitch;
        m_titles[bit] = new QLabel(this);
        m_titles[bit]->setObjectName(QStringLiteral("LblStatusTitle_%1").arg(bit));
        m_titles[bit]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setGeometryTwips(m_titles[bit], NameLeft, top, NameWidth, BoxHeight);
        m_boxes[bit] = MakeBitBox(this, QStringLiteral("BoxStatusOn_%1").arg(bit));
        setGeometryTwips(m_boxes[bit], BoxLeft, top, BoxWidth, BoxHeight);
    }
    setRowTitles();

    ClearStatusCache(shell.state());
    shell.setMenuChecked(ShellMenu::Status, true);
    connect(&shell.state().events, &AppEvents::catalogueApplied, this, &Status::setRowTitles);
}

QSize Status::designSizeTwips() const
{
    return {WidthTwips, HeightTwips};
}

void Status::setRowTitles()
{
    const ParameterCatalogue &catalogue = m_shell.state().catalogue;
    for (int bit = 0; bit < 16; ++bit)
        m_titles[bit]->setText(catalogue.bitLabel(ViewParameter::Status, bit));
}

void Status::showWord(quint16 word)
{
    for (int bit = 0; bit < 16; ++bit)
        SetBoxLook(m_boxes[bit], StatusBitLook(WordBit(word, bit)));
}

void Status::showOffline()
{
    for (QLabel *box : m_boxes)
        SetBoxLook(box, UnreadableBitLook());
}

void Status::Form_Unload()
{
    m_shell.setMenuChecked(ShellMenu::Status, false);
    ClearStatusCache(m_shell.state());
}

void RefreshStatus(Shell &shell)
{
    // The poll runs before the window lookup, so it happens even when no Status window is open.
    const StatusPoll poll = PollStatus(shell.state(), shell.link());
    Status *window = FindChildWindow<Status>(shell, WindowKind::Status);
    if (!window)
        return;
    if (poll.outcome == StatusPoll::Outcome::Changed)
        window->showWord(poll.word);
    else if (poll.outcome == StatusPoll::Outcome::Offline)
        window->showOffline();
}
