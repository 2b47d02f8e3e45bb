/*
 * Shows one adjust group's parameters as rows of number, name, editable value and two step buttons
 * on a sunken panel laid out in twips. rebuildRows takes the group's parameter list from AppState
 * and makes row widgets only when more are needed, hiding the rest, so m_rows can be longer than
 * m_parameters while rowCount follows m_parameters. While the window is active a timer reads the
 * whole list from the drive and refreshes the value boxes. Enter, the step buttons and Page
 * Up/Down write one parameter and read it back. m_busy, held by Busy around link calls, keeps
 * timer ticks and clicks from nesting.
 */
#include "setup/ui/ADJUST.h"

#include "app/AppState.h"
#include "kit/ui/Twips.h"
#include "link/DriveLink.h"
#include "params/ParameterEditorModel.h"
#include "setup/LoopSetup.h"
#include "views/ui/BITEDIT.h"

#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace
{
// Form layout in 1/1440 inch.
constexpr int PanelLeft = 60;
// Used as the margin both above and below the panel (see formHeightTwips).
constexpr int PanelTop = 60;
constexpr int FirstRowTop = 120;
// Height of a label; rows step by AdjustRules::RowPitch, not by this.
constexpr int RowHeight = 285;
constexpr int NumberLeft = 90;
constexpr int NumberWidth = 540;
constexpr int NameLeft = 660;
constexpr int NameWidth = 3540;
constexpr int ValueLeft = 4260;
constexpr int ValueWidth = 1320;
constexpr int SpinLeft = 5610;
constexpr int SpinWidth = 270;
// Up and down buttons are stacked, so a pair spans 300 twips beside a value box of RowHeight + 30
// = 315.
constexpr int SpinHeight = 150;
constexpr int PanelWidth = 6000;
// 60 + 6000 + 60 = 6120 twips: the panel's left margin repeated on the right.
constexpr int FormWidth = PanelLeft + PanelWidth + 60;
constexpr int PanelBelowRows = 60;

// Shown in every value box while the drive is away; the refresh and Enter compare box text against
// it.
const QString Offline = QStringLiteral("Offline");

// Sets the flag for its scope and restores the previous value rather than false, so a nested guard
// leaves an outer guard's true in place.
class Busy
{
public:
    explicit Busy(bool &flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~Busy() { m_flag = m_old; }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    bool &m_flag;
    bool m_old;
};

// True when focus moved because the whole window was activated or a popup opened; such changes
// must not alter m_focusRow.
bool WindowFocusChange(const QEvent *event)
{
    // A message box or another application coming and going is no focus change in the form.
    const Qt::FocusReason reason = static_cast<const QFocusEvent *>(event)->reason();
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

// NoFocus keeps a click from taking focus from a value box; with auto-repeat off, holding a button
// steps once.
QToolButton *SpinButton(QWidget *parent, const QString &name, Qt::ArrowType arrow)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setArrowType(arrow);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRepeat(false);
    return button;
}
}

ADJUST::ADJUST(Shell &shell, const WindowRow &windowRow, int group, QWidget *parent)
    : ChildWindow(shell, windowRow.ofGroup(group), parent, TextSize::Compact), m_group(group)
{
    setObjectName(QStringLiteral("ADJUST"));
    // The group number is kept as the "Tag" property.
    setProperty("Tag", QString::number(group));

    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("BoxParameters"));
    m_panel->setFrameShape(QFrame::StyledPanel);
    m_panel->setFrameShadow(QFrame::Sunken);

    // Hidden but kept as the default button; its click reaches the same handler as Return in a
    // value box.
    m_enter = new QPushButton(QStringLiteral("ENTER"), this);
    m_enter->setObjectName(QStringLiteral("ButtonEnter"));
    m_enter->setDefault(true);
    m_enter->hide();
    connect(m_enter, &QPushButton::clicked, this, &ADJUST::ButtonEnter_Click);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("TimerRefresh"));
    // The interval is set here, but the timer only runs between Form_Activate and Form_Deactivate
    // or Form_Unload.
    m_timer->setInterval(AdjustRules::RefreshMs);
    connect(m_timer, &QTimer::timeout, this, &ADJUST::TimerRefresh_Timer);

    AppState &state = m_shell.state();
    // Identification changed the group's rows: follow them while open.
    connect(&state.events, &AppEvents::adjustGroupCountChanged, this, [this](int changed) {
        if (changed == m_group)
            rebuildRows();
    });
    rebuildRows();
}

QSize ADJUST::designSizeTwips() const
{
    // Width is fixed, height follows the row count through outerHeightTwips.
    return {FormWidth, outerHeightTwips()};
}

int ADJUST::formHeightTwips() const
{
    // Below the panel the same margin as above it.
    return PanelTop + panelHeightTwips() + PanelTop;
}

int ADJUST::outerHeightTwips() const
{
    // The frame adds its own title bar and borders, whatever the style makes of them.
    const QWidget *outer = outerWindow();
    // When this widget is its own outer window there is no frame to add.
    if (outer == this)
        return formHeightTwips();
    const QMargins frame = outer->contentsMargins();
    return formHeightTwips() + PixelsToTwips(frame.top() + frame.bottom(), outer);
}

int ADJUST::panelHeightTwips() const
{
    // max keeps an empty group's panel one row tall: with one row, 120 + 0 + 300 + 60 + 60 = 540
    // twips.
    const int rows = std::max(1, rowCount());
    // The last row's up button, twice its height, and a margin.
    return FirstRowTop + (rows - 1) * AdjustRules::RowPitch + 2 * SpinHeight + PanelBelowRows + 60;
}

void ADJUST::ensureRows(int count)
{
    // Only grows: widgets are never deleted, and rows past rowCount are hidden by showRows.
    while (m_rows.size() < count) {
        const int i = int(m_rows.size());
        Row row;
        row.number = new QLabel(m_panel);
        row.number->setObjectName(QStringLiteral("Parameter_Nr_%1").arg(i));
        row.name = new QLabel(m_panel);
        row.name->setObjectName(QStringLiteral("Parameter_Name_%1").arg(i));
        row.value = new QLineEdit(m_panel);
        row.value->setObjectName(QStringLiteral("Parameter_Meaning_%1").arg(i));
        row.value->setMaxLength(AdjustRules::ValueLength);
        // Routes focus, key and double-click events of every value box through eventFilter.
        row.value->installEventFilter(this);
        row.up = SpinButton(m_panel, QStringLiteral("ButtonSpinUp_%1").arg(i), Qt::UpArrow);
        row.down = SpinButton(m_panel, QStringLiteral("ButtonSpinDown_%1").arg(i), Qt::DownArrow);
        // i is captured by value, so each button reports its own row.
        connect(row.up, &QToolButton::clicked, this, [this, i] { ButtonSpinUp_Click(i); });
        connect(row.down, &QToolButton::clicked, this, [this, i] { ButtonSpinDown_Click(i); });
        const int top = FirstRowTop + i * AdjustRules::RowPitch;
        setGeometryTwips(row.number, NumberLeft, top, NumberWidth, RowHeight);
        setGeometryTwips(row.name, NameLeft, top, NameWidth, RowHeight);
        // The box starts 15 twips above the label and is 30 taller, so it is centred on the
        // label's row.
        setGeometryTwips(row.value, ValueLeft, top - 15, ValueWidth, RowHeight + 30);
        setGeometryTwips(row.up, SpinLeft, top - 15, SpinWidth, SpinHeight);
        setGeometryTwips(row.down, SpinLeft, top - 15 + SpinHeight, SpinWidth, SpinHeight);
        m_rows.append(row);
    }
}

void ADJUST::rebuildRows()
{
    const AppState &state = m_shell.state();
    const auto &groups = state.lists.AdjustGroupTable;
    // An out-of-range group gives an empty list: rowCount is 0 and the refresh does nothing.
    m_parameters = m_group >= 0 && m_group < int(groups.size()) ? AdjustRules::RowParameters(groups[m_group])
                                                                 : QVector<int>();
    // A focus row past the new list is dropped so Enter cannot index beyond m_parameters.
    if (m_focusRow >= rowCount())
        m_focusRow = -1;
    // Must come before showRows, which indexes m_rows up to rowCount.
    ensureRows(rowCount());
    showRows();
}

void ADJUST::showRows()
{
    const AppState &state = m_shell.state();
    const auto &groups = state.lists.AdjustGroupTable;
    if (m_group >= 0 && m_group < int(groups.size()))
        setWindowTitle(groups[m_group].title);
    // Walks all of m_rows, not only rowCount, so leftover rows are hidden.
    for (int i = 0; i < m_rows.size(); ++i) {
        Row &row = m_rows[i];
        const bool shown = i < rowCount();
        for (QWidget *w : {static_cast<QWidget *>(row.number), static_cast<QWidget *>(row.name),
                           static_cast<QWidget *>(row.value), static_cast<QWidget *>(row.up),
                           static_cast<QWidget *>(row.down)})
            w->setVisible(shown);
        if (!shown)
            continue;
        row.number->setText(AdjustRules::RowNumberText(m_parameters[i]));
        row.name->setText(state.catalogue.name(m_parameters[i]));
    }
    setGeometryTwips(m_panel, PanelLeft, PanelTop, PanelWidth, panelHeightTwips());
    setMinimumSize(px(FormWidth), px(formHeightTwips()));
    // Resized only when visible and neither maximised nor minimised, so the person's window state
    // is kept.
    if (!isOuterMaximised() && !outerWindow()->isMinimized() && isVisible())
        resizeOuterTwips(FormWidth, outerHeightTwips());
}

void ADJUST::Form_Activate()
{
    // The group's rows and caption may have changed while another window was active.
    rebuildRows();
    // Refreshed at once so values appear before the first tick, after rebuildRows so the current
    // list is read.
    TimerRefresh_Timer();
    m_timer->start();
}

void ADJUST::Form_Deactivate()
{
    // Only the active adjust window polls the drive.
    m_timer->stop();
}

void ADJUST::Form_Unload()
{
    m_timer->stop();
}

void ADJUST::showAllOffline()
{
    for (int i = 0; i < rowCount(); ++i)
        m_rows[i].value->setText(Offline);
}

void ADJUST::TimerRefresh_Timer()
{
    AppState &state = m_shell.state();
    // Skipped while a link call is in progress, during a download, or for an empty group.
    if (m_busy || state.flags.DownloadInProgress || rowCount() == 0)
        return;
    // Held until the function returns, which includes ConnectDrive below.
    Busy busy(m_busy);
    DriveLink &link = m_shell.link();
    // One list read covers all rows; it passes rowCount() - 1, the last index. ValueText then
    // takes each value from state.lastRead, indexed by parameter number.
    if (state.session.DriveOnline && link.ReadParameterList(state.session.AxisNumber, m_parameters, rowCount() - 1)) {
        for (int i = 0; i < rowCount(); ++i) {
            QLineEdit *box = m_rows[i].value;
            // The box being typed in keeps its text, unless it only says the drive was away.
            if (i == m_focusRow && box->text() != Offline)
                continue;
            const QString text = AdjustRules::ValueText(state.catalogue, state.lastRead[m_parameters[i]], m_parameters[i]);
            // setText only on change, so boxes whose value stayed the same keep their cursor and
            // selection.
            if (box->text() != text)
                box->setText(text);
        }
        return;
    }
    // Offline, or the list read failed: every row says so and a reconnect is tried.
    showAllOffline();
    link.ConnectDrive();
}

// Returns no value when offline or when the read yields no value.
std::optional<int> ADJUST::readParameter(int parameter)
{
    AppState &state = m_shell.state();
    if (!state.session.DriveOnline)
        return std::nullopt;
    Busy busy(m_busy);
    const ReadResult result = m_shell.link().ReadParameter(state.session.AxisNumber, parameter);
    if (!result.isValue())
        return std::nullopt;
    return result.toInt();
}

// Checks nothing itself; every caller checks DriveOnline first.
void ADJUST::writeParameter(int value, int parameter)
{
    Busy busy(m_busy);
    m_shell.link().WriteParameter(m_shell.state().session.AxisNumber, value, parameter);
}

void ADJUST::showValue(int row, int raw)
{
    m_rows[row].value->setText(AdjustRules::ValueText(m_shell.state().catalogue, raw, m_parameters[row]));
}

void ADJUST::ButtonEnter_Click()
{
    // Acts on the row last focused, not on the sender: the button is hidden, and Return sets
    // m_focusRow before calling.
    const int row = m_focusRow;
    if (m_busy || row < 0 || row >= rowCount())
        return;
    QLineEdit *box = m_rows[row].value;
    // An empty box writes nothing and is left as typed.
    if (box->text().isEmpty())
        return;
    AppState &state = m_shell.state();
    if (!state.session.DriveOnline) {
        showAllOffline();
    } else {
        const int n = m_parameters[row];
        // A text without a number ("Offline", "x5") writes nothing: the drive's value shows again.
        if (const std::optional<int> raw = AdjustRules::EnteredValue(state.catalogue, box->text(), n))
            writeParameter(*raw, n);
        // Reading back decides what is shown: the drive's value, Offline everywhere if the link
        // dropped, or the last polled value.
        if (const std::optional<int> value = readParameter(n))
            showValue(row, *value);
        else if (!state.session.DriveOnline)
            showAllOffline();
        else // not read back: the typed text is not what the drive holds
            showValue(row, state.lastRead[size_t(n)]);
    }
    // Selected so that the next keystroke replaces the text.
    box->selectAll();
}

void ADJUST::ButtonSpinUp_Click(int row)
{
    step(row, 1);
}

void ADJUST::ButtonSpinDown_Click(int row)
{
    step(row, -1);
}

// Needs the drive online and a current value; StepInDrive gets this window's write and read so
// each step goes through m_busy.
void ADJUST::step(int row, int direction)
{
    if (m_busy || row < 0 || row >= rowCount() || !m_shell.state().session.DriveOnline)
        return;
    const int n = m_parameters[row];
    const std::optional<int> before = readParameter(n);
    if (!before)
        return;
    // Stepped as the parameter editor steps its meaning column (a cosine by 0.05).
    const std::optional<int> after = StepInDrive(
        m_shell.state().catalogue, EditorColumn::Meaning, n, *before, direction,
        [this, n](int value) { writeParameter(value, n); }, [this, n] { return readParameter(n); });
    if (after)
        showValue(row, *after);
    // Focus returns to the box, and OtherFocusReason counts as a form focus change, so FocusIn
    // sets m_focusRow to this row for Page Up/Down and Enter.
    m_rows[row].value->setFocus(Qt::OtherFocusReason);
}

int ADJUST::rowOf(const QObject *box) const
{
    // Only shown rows match; hidden boxes return -1 and their events go to the base filter.
    for (int i = 0; i < rowCount(); ++i)
        if (m_rows[i].value == box)
            return i;
    return -1;
}

bool ADJUST::eventFilter(QObject *watched, QEvent *event)
{
    const int row = rowOf(watched);
    if (row < 0)
        return ChildWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        if (!WindowFocusChange(event)) {
            m_focusRow = row;
            // Selection is deferred until after the current event, because selecting inside
            // FocusIn would be undone by the click that gave the focus.
            QTimer::singleShot(0, m_rows[row].value, &QLineEdit::selectAll);
        }
        break;
    case QEvent::FocusOut:
        // Focus lost to a message box or another application keeps the row, so the refresh still
        // leaves its typed text alone.
        if (!WindowFocusChange(event))
            m_focusRow = -1;
        break;
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_focusRow = row;
            ButtonEnter_Click();
            // Consumed, so the key reaches neither the line edit nor the default button.
            return true;
        case Qt::Key_PageUp:
            ButtonSpinUp_Click(row);
            return true;
        case Qt::Key_PageDown:
            ButtonSpinDown_Click(row);
            return true;
        default:
            break;
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            // The parameter is recorded in the shared flags before the bit editor opens.
            m_shell.state().flags.BitEditorParameter = m_parameters[row];
            OpenBitEditor(m_shell, m_parameters[row]);
            return true;
        }
        break;
    default:
        break;
    }
    return ChildWindow::eventFilter(watched, event);
}
