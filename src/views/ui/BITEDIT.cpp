/*
 * A window that edits one sixteen-bit parameter word. OpenBitEditor and OpenBitEditorRecorded
 * store the request (parameter, recorded mode, recorded word and a request counter) in the
 * AppState flags and the StatusViewState, open the window, and Form_Activate reads the request
 * back and fills the rows. Recorded mode shows the given word and never reads or writes the drive.
 * Live mode reads the word; read-only parameters are refreshed by the timer every RefreshMs, while
 * writable ones are read once, toggled by clicking boxes, and written as one word from the box
 * texts on OK. The counter lets the opener see whether activation already served its request.
 */
#include "views/ui/BITEDIT.h"

#include "app/AppState.h"
#include "kit/ui/Shell.h"
#include "link/DriveLink.h"
#include "views/StatusWords.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QKeyEvent>
#include <QTimer>

namespace
{
// Layout in 1/1440 inch.
constexpr int WidthTwips = 4500;
constexpr int HeightTwips = 5400;
constexpr int TitleTop = 60;
constexpr int TitleHeight = 300;
constexpr int RowTop = 480;
constexpr int RowPitch = 240;
constexpr int NameLeft = 120;
constexpr int NameWidth = 3480;
constexpr int BoxLeft = 3720;
constexpr int BoxWidth = 360;
constexpr int BoxHeight = 225;
// 480 + 16 × 240 + 120 = 4440 twips, just below the last row.
constexpr int ButtonTop = RowTop + 16 * RowPitch + 120;
constexpr int ButtonWidth = 1400;
constexpr int ButtonHeight = 375;

// Darker than the unreadable grey and without text, so an editor with no parameter looks different
// from one whose read failed.
const BitLook NoParameterLook{BitColour::NoParameter, QString()};
}

BITEDIT::BITEDIT(Shell &shell, const WindowRow &windowRow, QWidget *parent)
    : ChildWindow(shell, windowRow, parent, TextSize::Compact)
{
    setObjectName(QStringLiteral("BITEDIT"));
    setWindowTitle(QStringLiteral("Bit editor"));

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("Param_Name"));
    m_title->setAlignment(Qt::AlignCenter);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    setGeometryTwips(m_title, NameLeft, TitleTop, BoxLeft + BoxWidth - NameLeft, TitleHeight);

    for (int bit = 0; bit < 16; ++bit) {
        const int top = RowTop + bit * RowPitch;
        m_names[bit] = new QLabel(this);
        m_names[bit]->setObjectName(QStringLiteral("Bit_Name_%1").arg(bit));
        m_names[bit]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setGeometryTwips(m_names[bit], NameLeft, top, NameWidth, BoxHeight);
        m_boxes[bit] = MakeBitBox(this, QStringLiteral("Bit_Val_%1").arg(bit));
        m_boxes[bit]->setCursor(Qt::PointingHandCursor);
        // The filter turns left clicks on enabled boxes into Bit_Val_Click.
        m_boxes[bit]->installEventFilter(this);
        setGeometryTwips(m_boxes[bit], BoxLeft, top, BoxWidth, BoxHeight);
    }

    // (4500 − 2 × 1400 − 360) / 2 − 60 = 610, so Cancel starts at 610 + 1400 + 360 = 2370.
    const int buttonsLeft = (WidthTwips - 2 * ButtonWidth - 360) / 2 - 60;
    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("ButtonOK"));
    setGeometryTwips(m_ok, buttonsLeft, ButtonTop, ButtonWidth, ButtonHeight);
    connect(m_ok, &QPushButton::clicked, this, &BITEDIT::ButtonOK_Click);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("ButtonCancel"));
    setGeometryTwips(m_cancel, buttonsLeft + ButtonWidth + 360, ButtonTop, ButtonWidth, ButtonHeight);
    connect(m_cancel, &QPushButton::clicked, this, &BITEDIT::ButtonCancel_Click);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("TimerRefresh"));
    m_timer->setInterval(BitEditorRules::RefreshMs);
    connect(m_timer, &QTimer::timeout, this, &BITEDIT::TimerRefresh_Timer);
}

QSize BITEDIT::designSizeTwips() const
{
    return {WidthTwips, HeightTwips};
}

void BITEDIT::Form_Activate()
{
    AppState &state = m_shell.state();
    const StatusViewState &views = ViewState(state);
    // Copied before any early return, so OpenBitEditorIn can see the request was served even when
    // no parameter is shown.
    m_servedRequest = views.bitEditorRequest;
    m_recorded = views.bitEditorRecorded;
    m_recordedWord = views.bitEditorRecordedWord;

    const int requested = state.flags.BitEditorParameter;
    // An invalid request keeps the parameter shown before; only when there never was one does the
    // editor show the no-parameter look.
    if (BitEditorRules::IsParameter(requested)) {
        m_parameter = requested;
    } else if (m_parameter < 0) {
        m_timer->stop();
        showNoParameter();
        return;
    }

    for (int bit = 0; bit < 16; ++bit)
        m_names[bit]->setText(BitEditorRowName(state.catalogue, m_parameter, bit));
    m_title->setText(BitEditorTitle(state.catalogue, m_parameter));

    // Recorded mode stops the timer and shows the given word without touching the link.
    if (m_recorded) {
        m_timer->stop();
        showWord(m_recordedWord);
        return;
    }
    // Only read-only parameters refresh, so a refresh never overwrites bits the user is toggling
    // on a writable one.
    if (BitEditorRules::IsReadOnly(m_parameter))
        m_timer->start();
    else
        m_timer->stop();
    if (!state.session.DriveOnline) {
        showUnreadable();
        return;
    }
    const ReadResult value = m_shell.link().ReadParameter(state.session.AxisNumber, m_parameter);
    if (value.isValue()) {
        showWord(quint16(value.toInt()));
    } else {
        showUnreadable();
        // A failed read shows grey boxes and asks the link to connect again.
        m_shell.link().ConnectDrive();
    }
}

void BITEDIT::showWord(quint16 word)
{
    for (int bit = 0; bit < 16; ++bit) {
        ForceBoxLook(m_boxes[bit], StatusBitLook(WordBit(word, bit)));
        m_boxes[bit]->setEnabled(true);
    }
}

void BITEDIT::showUnreadable()
{
    for (QLabel *box : m_boxes) {
        ForceBoxLook(box, UnreadableBitLook());
        box->setEnabled(false);
    }
}

void BITEDIT::showNoParameter()
{
    m_title->setText(NoParameterTitle);
    for (int bit = 0; bit < 16; ++bit) {
        m_names[bit]->clear();
        ForceBoxLook(m_boxes[bit], NoParameterLook);
        m_boxes[bit]->setEnabled(false);
    }
}

void BITEDIT::TimerRefresh_Timer()
{
    AppState &state = m_shell.state();
    // While the link is busy or reserved, or a download runs, the tick is skipped and the boxes
    // keep their last look.
    if (state.flags.DownloadInProgress || m_shell.link().busy() || m_shell.link().reserved())
        return;
    const ReadResult value = state.session.DriveOnline
                                 ? m_shell.link().ReadParameter(state.session.AxisNumber, m_parameter)
                                 : ReadResult::offline();
    if (!value.isValue()) {
        showUnreadable();
        return;
    }
    for (int bit = 0; bit < 16; ++bit) {
        QLabel *box = m_boxes[bit];
        const BitLook look = StatusBitLook(WordBit(value.toInt(), bit));
        box->setText(look.text);
        SetBoxLook(box, look);
        // Boxes disabled by an earlier failed read become clickable again once a read succeeds.
        if (!box->isEnabled())
            box->setEnabled(true);
    }
}

void BITEDIT::Bit_Val_Click(int bit)
{
    // Toggling only changes the box; nothing reaches the drive until OK.
    if (m_parameter < 0 || BitEditorRules::IsReadOnly(m_parameter))
        return;
    // The current state is taken from the box text, so repeated clicks flip it back and forth.
    const bool set = m_boxes[bit]->text() == QLatin1String("1");
    ForceBoxLook(m_boxes[bit], StatusBitLook(!set));
}

void BITEDIT::ButtonOK_Click()
{
    AppState &state = m_shell.state();
    // Only a live, writable, valid parameter with the drive online is written; in every other case
    // OK just closes. The texts go in box order, bit 0 first.
    if (!m_recorded && BitEditorRules::IsParameter(m_parameter) && !BitEditorRules::IsReadOnly(m_parameter)
        && state.session.DriveOnline) {
        QStringList texts;
        for (const QLabel *box : m_boxes)
            texts << box->text();
        m_shell.link().WriteParameter(state.session.AxisNumber, WordFromBitTexts(texts), m_parameter);
    }
    closeWindow();
}

void BITEDIT::ButtonCancel_Click()
{
    closeWindow();
}

void BITEDIT::Form_Unload()
{
    m_timer->stop();
}

void BITEDIT::keyPressEvent(QKeyEvent *event)
{
    // Escape answers Cancel, wherever the focus is in the window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        ButtonCancel_Click();
        return;
    }
    ChildWindow::keyPressEvent(event);
}

bool BITEDIT::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        for (int bit = 0; bit < 16; ++bit) {
            // Disabled boxes (unreadable or no parameter) ignore clicks; returning true consumes
            // the press.
            if (watched == m_boxes[bit] && mouse->button() == Qt::LeftButton && m_boxes[bit]->isEnabled()) {
                Bit_Val_Click(bit);
                return true;
            }
        }
    }
    return ChildWindow::eventFilter(watched, event);
}

namespace
{
BITEDIT *OpenBitEditorIn(Shell &shell, int parameter, bool recorded, quint16 word)
{
    AppState &state = shell.state();
    // Stored before the window opens so that its activation reads this request.
    state.flags.BitEditorParameter = parameter;
    StatusViewState &views = ViewState(state);
    views.bitEditorRecorded = recorded;
    views.bitEditorRecordedWord = word;
    // Each open is a distinct request, even for the same parameter, so a stale served number never
    // matches.
    ++views.bitEditorRequest;

    QWidget *window = shell.openWindow(WindowKind::BitEditor);
    BITEDIT *editor = qobject_cast<BITEDIT *>(window);
    // The opened widget may be a container holding the editor rather than the editor itself.
    if (!editor && window)
        editor = window->findChild<BITEDIT *>();
    if (!editor)
        return nullptr;
    QWidget *outer = editor->outerWindow();
    // A minimised or maximised editor is restored so it shows at its designed size.
    if (outer->isMinimized() || outer->isMaximized())
        outer->showNormal();
    // Opening usually activates the window, which fills it; fill it here when it did not.
    if (editor->servedRequest() != views.bitEditorRequest)
        editor->Form_Activate();
    return editor;
}
}

BITEDIT *OpenBitEditor(Shell &shell, int parameter)
{
    // Live mode; the word argument is unused.
    return OpenBitEditorIn(shell, parameter, false, 0);
}

// Recorded mode: shows this word and disables writing on OK.
BITEDIT *OpenBitEditorRecorded(Shell &shell, int parameter, quint16 word)
{
    return OpenBitEditorIn(shell, parameter, true, word);
}
