/*
 * Runs the parameter editor window: a ParamRows grid of value boxes with a scroll bar, a filter
 * box in the title row and a row of command buttons below. While the window is active,
 * TimerRefresh_Timer steps an EditorRefresh that reads the shown parameters from the drive. While
 * it is inactive, a slower offline watch performs one full refresh when the rows show offline.
 * Focus, keys, clicks and wheel turns on the boxes arrive through eventFilter and become reads,
 * writes or spin steps through readParameter and writeParameter. These set m_busy for the call, so
 * handlers and timer ticks that re-enter while a call runs return early.
 */
#include "editor/ui/Param.h"

#include "app/AppState.h"
#include "core/InputText.h"
#include "core/PersonService.h"
#include "editor/ui/ParamPrintAll.h"
#include "kit/ui/Shell.h"
#include "link/DriveLink.h"
#include "params/Catalogue.h"
#include "params/ParameterCatalogue.h"
#include "params/ValueFormat.h"
#include "views/ui/BITEDIT.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

namespace
{
// Form layout in 1/1440 inch.
constexpr int FormWidth = 8700;
// The commands sit CommandGap below the rows, and the form ends BottomMargin below the commands.
constexpr int CommandGap = 30;
constexpr int CommandHeight = 375;
constexpr int BottomMargin = 120;

// Double-clicking this parameter, or pressing Bit edit while it is selected, opens the
// SineCosineFactor window instead of the bit editor, and the button's caption changes to match.
constexpr int AdjustFactorParameter = 12;
// A window not in front looks for the drive's return at the pace of the supervision.
constexpr int OfflineWatchMs = 450;

// The filter box sits in the title row, right of the name heading's text.
constexpr int FilterLeft = 2340;
// Only the initial top and height are used for good: placeFilter then sets the box's left edge and
// width from the headings.
constexpr int FilterTop = 30;
constexpr int FilterWidth = 1800;
constexpr int FilterHeight = 300;

// Callers pass only FocusIn and FocusOut events, so the static cast inside holds.
bool IgnoredFocusReason(const QEvent *event)
{
    // A window coming and going (a message box, another application) is no focus
    // change inside the form.
    const Qt::FocusReason reason = static_cast<const QFocusEvent *>(event)->reason();
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}
}

Param::Param(Shell &shell, const WindowRow &windowRow, QWidget *parent)
    : ChildWindow(shell, windowRow, parent, TextSize::Compact)
{
    setObjectName(QStringLiteral("Param"));
    setWindowTitle(QStringLiteral("Parameters Values"));
    setFont(QApplication::font());

    AppState &state = m_shell.state();

    m_rows = std::make_unique<ParamRows>(state, this, this);
    QScrollBar *scroll = m_rows->scrollBar();
    // While the slider is dragged the rows follow the drag; any other change, and the release
    // through sliderReleased, makes them follow the final position.
    connect(scroll, &QScrollBar::valueChanged, this, [this, scroll] {
        if (scroll->isSliderDown())
            VScroll1_Scroll();
        else
            VScroll1_Change();
    });
    connect(scroll, &QScrollBar::sliderReleased, this, &Param::VScroll1_Change);
    for (int i = 0; i < 2; ++i)
        connect(m_rows->spinButton(i), &QToolButton::clicked, this, [this, i] { ButtonSpin_Click(i); });
    buildCommands();

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("TxtFilter"));
    m_filter->setPlaceholderText(QStringLiteral("Find: number or name"));
    m_filter->setClearButtonEnabled(true);
    m_filter->setToolTip(QStringLiteral("Shows only the parameters whose number starts with, or whose name contains, this text"));
    setGeometryTwips(m_filter, FilterLeft, FilterTop, FilterWidth, FilterHeight);
    placeFilter();
    connect(m_filter, &QLineEdit::textChanged, this, &Param::TxtFilter_Change);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("TimerRefresh"));
    m_timer->setInterval(EditorRules::RefreshMs);
    connect(m_timer, &QTimer::timeout, this, &Param::TimerRefresh_Timer);

    m_offlineWatch = new QTimer(this);
    m_offlineWatch->setObjectName(QStringLiteral("TimerOfflineWatch"));
    m_offlineWatch->setInterval(OfflineWatchMs);
    connect(m_offlineWatch, &QTimer::timeout, this, &Param::TimerOfflineWatch_Timer);

    // A copy of the setting: Form_Activate compares it with the settings to pick up changes made
    // while the window was inactive.
    m_fullList = state.settings.ParamEditorFullList;
    rebuildList();
    // One row more than the setting, clamped to 1..MaxRows: for example, a setting of 9 gives 10
    // rows and a setting of -5 gives 1.
    arrangeRows(qBound(1, state.settings.ParamEditorRows + 1, EditorRules::MaxRows));
    m_rows->goToTop();
    fitFrame();
}

Param::~Param() = default;

// ---------------------------------------------------------------------------
// Building the form

void Param::buildCommands()
{
    // With autoDefault off, a focused button does not become the default button. The filter lets
    // eventFilter hide the spin and disable Bit edit when these buttons take the focus.
    const auto makeButton = [this](const char *name, const QString &caption) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
        button->installEventFilter(this);
        return button;
    };
    m_save = makeButton("Button_Save", QStringLiteral("&Save parameters in drive"));
    connect(m_save, &QPushButton::clicked, this, &Param::Button_Save_Click);
    m_bitedit = makeButton("Button_Bitedit", QStringLiteral("&Bit edit"));
    // Bit edit is enabled only once a refresh finds a value box with the focus.
    m_bitedit->setEnabled(false);
    connect(m_bitedit, &QPushButton::clicked, this, &Param::Button_Bitedit_Click);
    m_printAll = makeButton("Button_Print_All", QStringLiteral("&Print all"));
    connect(m_printAll, &QPushButton::clicked, this, &Param::Button_Print_All_Click);
    m_exit = makeButton("Button_Exit", QStringLiteral("&Exit"));
    connect(m_exit, &QPushButton::clicked, this, &Param::Button_Exit_Click);

    // Enter in a value box arrives here (the boxes hand it on).
    m_default = new QPushButton(QStringLiteral("ENTER"), this);
    m_default->setObjectName(QStringLiteral("Button_Default"));
    // Hidden and never focusable, it is only clicked through code; it enters the value of
    // whichever box has the focus.
    m_default->setFocusPolicy(Qt::NoFocus);
    m_default->hide();
    connect(m_default, &QPushButton::clicked, this, &Param::Button_Default_Click);

    m_printing = std::make_unique<ParamPrintAll>(m_shell, this);
}

int Param::commandTopTwips() const
{
    return m_rows->bottomTwips() + CommandGap;
}

// Example: rows ending at 5000 twips put the commands at 5030 and make the form 5030 + 375 + 120 =
// 5525 twips high.
int Param::formHeightTwips() const
{
    return commandTopTwips() + CommandHeight + BottomMargin;
}

QSize Param::designSizeTwips() const
{
    return {FormWidth, formHeightTwips()};
}

QSize Param::sizeHint() const
{
    return {px(FormWidth), px(formHeightTwips())};
}

void Param::arrangeRows(int rowCount)
{
    // The row count goes first, because the commands' top is computed from the rows' new bottom.
    m_rows->setRowCount(rowCount);
    const int top = commandTopTwips();
    setGeometryTwips(m_save, ParamRows::Left, top, 2700, CommandHeight);
    setGeometryTwips(m_bitedit, 2940, top, 1560, CommandHeight);
    setGeometryTwips(m_printAll, 4620, top, 1560, CommandHeight);
    setGeometryTwips(m_exit, ParamRows::Right - 1500, top, 1500, CommandHeight);

    const int rowsHeight = m_rows->bottomTwips() - ParamRows::Top;
    // The print wait panel is 3000 twips wide and centred on the form, and is 900 twips high but
    // never taller than the rows. Rows 600 twips tall give a 600-twip panel at the rows' top.
    const int waitHeight = std::min(900, rowsHeight);
    setGeometryTwips(m_printing->panel(), (FormWidth - 3000) / 2, ParamRows::Top + (rowsHeight - waitHeight) / 2, 3000,
                     waitHeight);
}

void Param::rebuildList()
{
    const AppState &state = m_shell.state();
    // The full or short list is chosen by m_fullList and then narrowed by the filter text.
    const QVector<int> all = BuildEditorList(m_fullList, state.lists.EditorShortList);
    // A filtered list has no groups of 16 to mark off.
    const bool filtered = !m_filter->text().trimmed().isEmpty();
    m_rows->setList(FilterEditorList(all, state.catalogue, m_filter->text()), m_fullList && !filtered);
}

void Param::TxtFilter_Change()
{
    // The list changes with every keystroke in the filter.
    rebuildList();
    // The rows now show other parameters: their values wait for the next refresh.
    m_rows->setAllRowTexts({});
    m_refresh.restart();
    m_rows->goToTop();
}

void Param::wheelEvent(QWheelEvent *event)
{
    // Angles add up across events until a whole notch of 120 is reached. For example, three events
    // of 40 make one notch; with 3 wheel lines that notch scrolls up 3 rows, one at a time. The
    // loop stops early once the value no longer moves, as at the top.
    m_wheelAngle += event->angleDelta().y();
    const int notches = m_wheelAngle / 120;
    if (notches == 0 || m_rows->list().isEmpty()) {
        // The event is accepted even below a notch, so it does not go on to the parent.
        event->accept();
        return;
    }
    m_wheelAngle -= notches * 120;
    QScrollBar *scroll = m_rows->scrollBar();
    // An edit not confirmed with Enter is given up, as with a click beside the boxes.
    if (m_rows->focusedBox())
        scroll->setFocus(Qt::MouseFocusReason);
    // One row at a time, so the values move with their parameters.
    const int lines = notches * QApplication::wheelScrollLines();
    const int step = lines > 0 ? -1 : 1;
    for (int i = 0; i < std::abs(lines); ++i) {
        const int before = scroll->value();
        scroll->setValue(before + step);
        if (scroll->value() == before)
            break;
    }
    event->accept();
}

void Param::fitFrame()
{
    const QSize content = sizeHint();
    // The minimum size stops the window from shrinking below its content; the outer frame is
    // refitted only when it is neither maximized nor minimized.
    setMinimumSize(content);
    resize(content);
    QWidget *outer = outerWindow();
    if (outer != this && !outer->isMaximized() && !outer->isMinimized())
        outer->adjustSize();
}

void Param::showEvent(QShowEvent *event)
{
    ChildWindow::showEvent(event);
    // Only the first show refits the frame; later shows keep the window's size.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    fitFrame();
}

void Param::placeFilter()
{
    // Between the texts of the name heading and of the first value heading, as wide as
    // its hint with the clear button and the frame needs, so the hint reads whole.
    const QLabel *name = m_rows->nameHeading();
    const QLabel *dec = m_rows->decimalHeading();
    const int gap = px(90);
    // The room runs from just after the name heading's text to just before the right-aligned text
    // of the decimal heading, with a 90-twip gap on each side.
    const int left = name->x() + name->fontMetrics().horizontalAdvance(name->text()) + gap;
    const int right = dec->geometry().right() - dec->fontMetrics().horizontalAdvance(dec->text()) - gap;
    const QStyle *style = m_filter->style();
    const int clearButton = style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, m_filter) + 8;
    const int frame = 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_filter) + 2 * 2 + 2;
    const int wanted = m_filter->fontMetrics().horizontalAdvance(m_filter->placeholderText()) + clearButton + frame;
    // The width is the larger of the hint's need and FilterWidth, capped by the room, and the box
    // is anchored to the right end of the room. A need of 150 px against 140 px of room gives 140
    // px.
    const int width = std::min(std::max(wanted, px(FilterWidth)), right - left);
    m_filter->setGeometry(right - width, m_filter->y(), width, m_filter->height());
}

void Param::VScroll1_Change()
{
    m_rows->followScroll();
}

void Param::VScroll1_Scroll()
{
    m_rows->followDrag();
}

// ---------------------------------------------------------------------------
// Activation and refresh

void Param::Form_Activate()
{
    AppState &state = m_shell.state();
    // Activation restarts the refresh, stops the offline watch and starts the fast timer.
    m_refresh.restart();
    m_offlineWatch->stop();
    m_timer->start();

    // The list kind may have been changed in the settings while the window was inactive.
    if (state.settings.ParamEditorFullList != m_fullList) {
        m_fullList = state.settings.ParamEditorFullList;
        rebuildList();
        m_rows->goToTop();
    }
    const int rows = qBound(1, state.settings.ParamEditorRows + 1, EditorRules::MaxRows);
    // With an unchanged row count, only the titles and the identity are renewed, and values wait
    // for the next tick. A new row count re-lays the form and refreshes at once.
    if (rows == m_rows->rowCount()) {
        m_rows->showTitles();
        m_refresh.noteIdentity();
        return;
    }
    arrangeRows(rows);
    fitFrame();
    m_rows->goToTop();
    m_rows->showTitles();
    TimerRefresh_Timer();
}

void Param::Form_Deactivate()
{
    // The offline watch takes over from the fast timer while the window is inactive.
    m_timer->stop();
    m_offlineWatch->start();
}

void Param::TimerOfflineWatch_Timer()
{
    // The fast timer running means the window is active again, so the watch stops itself.
    if (m_timer->isActive()) {
        m_offlineWatch->stop();
        return;
    }
    // The watch acts only while the drive is online, the line is free, nothing is busy and the
    // rows show offline.
    if (!m_shell.state().session.DriveOnline || m_busy || !m_refresh.lineFree() || !m_rows->showsOffline())
        return;
    // One full refresh: every group read once, the rows rewritten after the last.
    m_refresh.restart();
    // The loop makes at most MaxRows / GroupRows steps and stops as soon as the step wraps back to
    // group 0.
    for (int group = 0; group < EditorRules::MaxRows / EditorRules::GroupRows; ++group) {
        TimerRefresh_Timer();
        if (m_refresh.group() == 0)
            break;
    }
}

void Param::Form_Unload()
{
    m_timer->stop();
    m_offlineWatch->stop();
    // The bit editor is closed together with this window.
    m_shell.closeWindow(WindowKind::BitEditor);
}

void Param::TimerRefresh_Timer()
{
    // No tick runs while a line call of this window is under way or while the line is taken.
    if (m_busy || !m_refresh.lineFree())
        return;
    AppState &state = m_shell.state();
    if (m_refresh.identityChanged()) {
        m_refresh.noteIdentity();
        m_rows->showTitles();
    }
    // While a spin button has the focus, the tick does nothing, so the rows do not change under a
    // spin.
    if (m_rows->spinHasFocus())
        return;
    const std::optional<BoxPlace> focus = m_rows->focusedBox();
    if (focus)
        state.flags.BitEditorParameter = rowParameter(focus->row);

    EditorRefresh::Step step;
    {
        // m_busy is set during the step, so timer ticks and handlers re-entered through events
        // return early.
        const QScopedValueRollback<bool> busy(m_busy, true);
        step = m_refresh.step(m_rows->list(), m_rows->position(), m_rows->rowCount());
    }
    for (int row = 0; row < step.rows.size(); ++row)
        m_rows->showRefreshed(row, step.rows[row], focus);

    if (focus) {
        m_rows->placeSpin(*focus);
        m_bitedit->setEnabled(true);
    }
    m_bitedit->setText(state.flags.BitEditorParameter == AdjustFactorParameter ? QStringLiteral("&Adjust Factor")
                                                                               : QStringLiteral("&Bit edit"));
}

// ---------------------------------------------------------------------------
// Focus

void Param::TxtParameter_GotFocus(const BoxPlace &place)
{
    const int n = rowParameter(place.row);
    // Rows without a parameter, and read-only parameters, pass the focus on to the scroll bar, so
    // they can never be edited.
    if (n < 0 || EditorRules::IsReadOnly(n)) {
        m_rows->scrollBar()->setFocus(Qt::OtherFocusReason);
        return;
    }
    valueBox(place.row, place.column)->selectAll();
}

void Param::TxtParameter_LostFocus(const BoxPlace &place, QWidget *newFocus)
{
    m_bitedit->setText(QStringLiteral("&Bit edit"));
    // Moving the focus into a spin button keeps the edit, because the spin acts on the same box.
    if (m_rows->isSpinButton(newFocus))
        return;
    if (m_busy)
        return;
    // Shows the drive's value again: an edit not confirmed with Enter is dropped.
    const int n = rowParameter(place.row);
    if (n < 0)
        return;
    if (const std::optional<int> raw = readParameter(n)) {
        const QString text = ColumnText(m_shell.state().catalogue, place.column, *raw, n);
        QLineEdit *box = valueBox(place.row, place.column);
        SetTextIfChanged(box, place.column == EditorColumn::Meaning ? m_rows->fitMeaning(text) : text);
        // Clearing the modified mark keeps a later Enter from writing this text back to the drive.
        box->setModified(false);
        m_rows->noteShown(place.row, *raw);
    }
}

void Param::focusAgain(const BoxPlace &place)
{
    // Through the scroll bar, so that the box's own focus handling runs.
    m_rows->scrollBar()->setFocus(Qt::OtherFocusReason);
    valueBox(place.row, place.column)->setFocus(Qt::OtherFocusReason);
}

bool Param::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        if (IgnoredFocusReason(event))
            break;
        if (const std::optional<BoxPlace> place = m_rows->placeOf(watched)) {
            // The focus comes before the click that brought it is delivered.
            if (static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason)
                m_clickFocused = watched;
            TxtParameter_GotFocus(*place);
        } else if (watched == m_rows->scrollBar() || watched == m_save || watched == m_printAll) {
            m_bitedit->setEnabled(false);
            m_rows->hideSpin();
        } else if (watched == m_bitedit) {
            m_rows->hideSpin();
        }
        break;
    case QEvent::FocusOut:
        // The mark is cleared before the reason check, so it never outlives the box's focus.
        if (m_clickFocused == watched)
            m_clickFocused = nullptr;
        if (IgnoredFocusReason(event))
            break;
        if (const std::optional<BoxPlace> place = m_rows->placeOf(watched))
            TxtParameter_LostFocus(*place, QApplication::focusWidget());
        break;
    case QEvent::KeyPress:
        if (const std::optional<BoxPlace> place = m_rows->placeOf(watched))
            return TxtParameter_KeyDown(*place, static_cast<QKeyEvent *>(event));
        break;
    case QEvent::MouseButtonPress:
        if (const std::optional<BoxPlace> place = m_rows->placeOf(watched))
            return TxtParameter_MouseDown(*place, static_cast<QMouseEvent *>(event));
        // A click on a row label gives up any edit by moving the focus to the scroll bar, and the
        // click goes no further.
        if (m_rows->isRowLabel(watched)) {
            m_rows->scrollBar()->setFocus(Qt::MouseFocusReason);
            return true;
        }
        break;
    case QEvent::Wheel:
        // The rows scroll wherever the wheel turns over them.
        if (m_rows->placeOf(watched) || qobject_cast<QLabel *>(watched)) {
            wheelEvent(static_cast<QWheelEvent *>(event));
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (const std::optional<BoxPlace> place = m_rows->placeOf(watched)) {
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                TxtParameter_DblClick(*place);
                return true;
            }
        }
        break;
    default:
        break;
    }
    return ChildWindow::eventFilter(watched, event);
}

bool Param::TxtParameter_MouseDown(const BoxPlace &place, QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // A right press leaves the box for the scroll bar and is consumed.
        m_rows->scrollBar()->setFocus(Qt::MouseFocusReason);
        return true;
    }
    if (event->button() != Qt::LeftButton)
        return false;
    QLineEdit *box = valueBox(place.row, place.column);
    // The click that gave the box the focus selects its text, though the focus has
    // already selected it: left to the box, the click would put the cursor in it.
    const bool focusedByThisClick = m_clickFocused == box;
    m_clickFocused = nullptr;
    const bool allSelected = !box->text().isEmpty() && box->selectedText() == box->text();
    // A click on text that is all selected, and that did not bring the focus, reaches the box so
    // it can place the cursor.
    if (allSelected && !focusedByThisClick)
        return false;
    box->setFocus(Qt::MouseFocusReason);
    // The focus may be refused, because GotFocus sends read-only rows to the scroll bar; text is
    // selected only if the box kept the focus.
    if (box->hasFocus())
        box->selectAll();
    return true;
}

void Param::TxtParameter_DblClick(const BoxPlace &place)
{
    const int n = rowParameter(place.row);
    if (n < 0)
        return;
    m_bitedit->setEnabled(false);
    // AdjustFactorParameter opens its own window and does not change the bit editor's parameter.
    if (n == AdjustFactorParameter) {
        openAdjustFactor();
        return;
    }
    m_shell.state().flags.BitEditorParameter = n;
    OpenBitEditor(m_shell, n);
}

// ---------------------------------------------------------------------------
// Keys, Enter and spin

bool Param::TxtParameter_KeyDown(const BoxPlace &place, QKeyEvent *event)
{
    // PageUp and PageDown step the value by +1 and -1. Home and End act only with Ctrl; without
    // Ctrl they are left to the box.
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        enterValue(place);
        return true;
    case Qt::Key_PageUp:
        spinStep(place, 1);
        return true;
    case Qt::Key_PageDown:
        spinStep(place, -1);
        return true;
    case Qt::Key_Down:
        applyKey(ctrl ? EditorKey::CtrlDown : EditorKey::Down, place);
        return true;
    case Qt::Key_Up:
        applyKey(ctrl ? EditorKey::CtrlUp : EditorKey::Up, place);
        return true;
    case Qt::Key_Home:
        if (!ctrl)
            return false;
        applyKey(EditorKey::CtrlHome, place);
        return true;
    case Qt::Key_End:
        if (!ctrl)
            return false;
        applyKey(EditorKey::CtrlEnd, place);
        return true;
    default:
        return false;
    }
}

void Param::applyKey(EditorKey key, const BoxPlace &place)
{
    if (m_busy)
        return;
    using Kind = EditorKeyAction::Kind;
    // DecideEditorKey picks the action from the key, the column, the row, the scroll position, the
    // row count and the list; this method only carries it out.
    const EditorKeyAction action =
        DecideEditorKey(key, place.column, place.row, m_rows->position(), m_rows->rowCount(), m_rows->list());
    QScrollBar *scroll = m_rows->scrollBar();
    switch (action.kind) {
    case Kind::None:
        return;
    case Kind::FocusRow:
        valueBox(action.row, place.column)->setFocus(Qt::OtherFocusReason);
        return;
    case Kind::FocusScrollBar:
        scroll->setValue(action.position);
        scroll->setFocus(Qt::OtherFocusReason);
        return;
    case Kind::Scroll: {
        scroll->setValue(action.position);
        const BoxPlace target{action.row, place.column};
        // After a scroll, the box's row shows another parameter, so its value is read before the
        // focus comes back.
        readIntoBox(target);
        focusAgain(target);
        return;
    }
    }
}

void Param::readIntoBox(const BoxPlace &place)
{
    const int n = rowParameter(place.row);
    if (n < 0)
        return;
    if (const std::optional<int> raw = readParameter(n)) {
        valueBox(place.row, place.column)->setText(ColumnText(m_shell.state().catalogue, place.column, *raw, n));
        m_rows->noteShown(place.row, *raw);
    }
}

void Param::Button_Default_Click()
{
    if (const std::optional<BoxPlace> place = m_rows->focusedBox())
        enterValue(*place);
}

void Param::enterValue(const BoxPlace &place)
{
    if (m_busy)
        return;
    QLineEdit *box = valueBox(place.row, place.column);
    // An empty box writes nothing and keeps its focus and selection.
    if (box->text().isEmpty())
        return;
    AppState &state = m_shell.state();
    if (state.flags.DownloadInProgress && box->isModified()) {
        // The line belongs to the download: nothing is written, and the row goes back
        // to the value last read.
        m_shell.person().showMessage(QStringLiteral("A program download is in progress: nothing is written to the "
                                                    "drive now."),
                                     QStringLiteral("Warning"), PersonService::Icon::Exclamation);
        // The row goes back to the last value read, if there is one; otherwise the box keeps the
        // typed text but loses its modified mark.
        if (const std::optional<int> shown = m_rows->shownValue(place.row))
            m_rows->writeRowValue(place.row, *shown);
        box->setModified(false);
        return;
    }
    if (!state.session.DriveOnline) {
        m_rows->setAllRowTexts(AllOfflineRowTexts());
        return;
    }
    const int n = rowParameter(place.row);
    if (n < 0 || EditorRules::IsReadOnly(n))
        return;
    // Only what the person typed is written: a text the program put in the box may
    // be older than the drive's value.
    if (box->isModified()) {
        // A typed value that gives no raw value writes nothing; tellOutOfRange decides whether to
        // say so.
        if (const std::optional<int> raw = EnteredRawValue(state.catalogue, place.column, box->text(), n))
            writeParameter(*raw, n);
        else
            tellOutOfRange(place.column, box->text(), n);
    }
    // The value is always read back, so after a write the row shows what the drive holds. If the
    // read fails, the row falls back to offline texts, then to the last value read, then to
    // offline texts for this row only.
    if (const std::optional<int> raw = readParameter(n)) {
        m_rows->writeRowValue(place.row, *raw);
    } else if (!state.session.DriveOnline) {
        m_rows->setAllRowTexts(AllOfflineRowTexts());
    } else if (const std::optional<int> shown = m_rows->shownValue(place.row)) {
        // Not read back (the line is taken, or the reply was lost): the typed text is
        // not what the drive holds; the row shows the value last read.
        m_rows->writeRowValue(place.row, *shown);
    } else {
        m_rows->setRowTexts(place.row, OfflineRowTexts());
    }
    box->setModified(false);
    // The text is selected again, so the next entry replaces it.
    box->selectAll();
}

void Param::tellOutOfRange(EditorColumn column, const QString &text, int parameter)
{
    // A number beyond what the column takes is said, with the range of the column;
    // other entries that write nothing (text, a cosine's raw columns) stay quiet.
    const ParameterCatalogue &catalogue = m_shell.state().catalogue;
    if (column != EditorColumn::Meaning && IsCosineParameter(catalogue, parameter))
        return;
    // Text with a control character is no number at all (Qt's reader stops at a NUL).
    if (InputText::HoldsControlCharacter(text))
        return;
    bool isNumber = false;
    if (column == EditorColumn::Hexadecimal)
        text.trimmed().remove(QLatin1Char('H'), Qt::CaseInsensitive).toLongLong(&isNumber, 16);
    else
        isNumber = ParseLeadingNumber(text).has_value();
    if (!isNumber)
        return;
    const ColumnRange range = EntryRange(catalogue, column, parameter);
    // For example, "500" for parameter 3 with a range of 0 to 100 gives "500 is out of range:
    // parameter 3 takes 0 to 100."
    m_shell.person().showMessage(QStringLiteral("%1 is out of range: parameter %2 takes %3 to %4.")
                                     .arg(text.trimmed())
                                     .arg(parameter)
                                     .arg(range.low)
                                     .arg(range.high),
                                 QStringLiteral("Parameters Values"), PersonService::Icon::Exclamation);
}

void Param::ButtonSpin_Click(int index)
{
    if (const std::optional<BoxPlace> place = m_rows->spinPlace())
        spinStep(*place, index == 0 ? 1 : -1);
}

void Param::spinStep(const BoxPlace &place, int step)
{
    if (m_busy)
        return;
    AppState &state = m_shell.state();
    const int n = rowParameter(place.row);
    if (n < 0 || EditorRules::IsReadOnly(n) || !state.session.DriveOnline)
        return;
    // The step starts from the drive's current value, not from the box text; with no value read,
    // nothing is stepped.
    const std::optional<int> before = readParameter(n);
    if (!before)
        return;
    // StepInDrive is handed this window's write and read, so both go through m_busy and the
    // write's bookkeeping; the row is updated only when it returns a value.
    const std::optional<int> after = StepInDrive(
        state.catalogue, place.column, n, *before, step, [this, n](int value) { writeParameter(value, n); },
        [this, n] { return readParameter(n); });
    if (after)
        m_rows->writeRowValue(place.row, *after);
    QLineEdit *box = valueBox(place.row, place.column);
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
}

std::optional<int> Param::readParameter(int parameter)
{
    AppState &state = m_shell.state();
    // Offline, the line is not used at all.
    if (!state.session.DriveOnline)
        return std::nullopt;
    // m_busy stays set for the line call, so timer ticks that run during it return early.
    const QScopedValueRollback<bool> busy(m_busy, true);
    const ReadResult result = m_shell.link().ReadParameter(state.session.AxisNumber, parameter);
    if (!result.isValue())
        return std::nullopt;
    // 26 read back after a change: 50 and 29 are shown in the loop mode the drive holds.
    if (parameter == LoopModeParameter)
        FollowLoopMode(state.catalogue, result.toInt() == 1, state.session.DigitalCommandScale);
    return result.toInt();
}

void Param::writeParameter(int value, int parameter)
{
    const QScopedValueRollback<bool> busy(m_busy, true);
    AppState &state = m_shell.state();
    // A parameter written before its first read after a store has no known stored value.
    state.stored.followStores(state.flags.StoresSent, state.session);
    state.stored.noteWrite(parameter);
    m_shell.link().WriteParameter(state.session.AxisNumber, value, parameter);
}

// ---------------------------------------------------------------------------
// Buttons

void Param::Button_Save_Click()
{
    if (m_busy)
        return;
    // m_busy stays set while the store runs, so refreshes and entries wait for it.
    const QScopedValueRollback<bool> busy(m_busy, true);
    m_shell.link().StoreParametersInDrive();
}

void Param::openAdjustFactor()
{
    m_shell.openWindow(WindowKind::SineCosineFactor);
}

void Param::Button_Bitedit_Click()
{
    // A value of -1 opens nothing and leaves the button as it is.
    const int n = m_shell.state().flags.BitEditorParameter;
    if (n == AdjustFactorParameter) {
        m_bitedit->setEnabled(false);
        openAdjustFactor();
    } else if (n != -1) {
        m_bitedit->setEnabled(false);
        OpenBitEditor(m_shell, n);
    }
}

void Param::Button_Print_All_Click()
{
    PrintParameterList();
}

void Param::Button_Exit_Click()
{
    closeWindow();
}

void Param::PrintParameterList()
{
    // The printing is given the busy flag and a reader that goes through readParameter, so its
    // reads follow the same offline and busy rules.
    m_printing->print(m_busy, [this](int n) { return readParameter(n); });
}
