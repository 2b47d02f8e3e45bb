/*
 * Builds and runs the rows of the parameter editor: per row a number label, a name label and three
 * value boxes (decimal, hexadecimal, meaning), plus a vertical scroll bar, a group separator line,
 * a two-button spin box and a hidden label for measuring text. The parameter list and the scroll
 * position decide what each row shows, since rowParameter maps a row to list[position + row].
 * Texts reach the boxes through showRow, which also records in m_shown the raw value read for the
 * row. markRow compares that record, never the box text, with the drive's stored state to
 * highlight changed settings. A one-step scroll moves texts and records between rows instead of
 * clearing them.
 */
#include "editor/ui/ParamRows.h"

#include "app/AppState.h"
#include "kit/ui/Looks.h"
#include "kit/ui/Twips.h"
#include "params/ValueFormat.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
// Layout in 1/1440 inch.
constexpr int TitleTop = 75;
constexpr int TitleHeight = 240;
constexpr int RowHeight = 300;
constexpr int RowPitch = RowHeight - 15; // each row 15 units above the bottom of the one before
constexpr int NumberLeft = ParamRows::Left;
constexpr int NumberWidth = 480;
constexpr int NameLeft = 660;
constexpr int NameWidth = 3300;
constexpr int ColumnLeft[ParamRows::Columns] = {4230, 5460, 6570};
constexpr int ColumnWidth[ParamRows::Columns] = {960, 840, 1680};
constexpr int ScrollWidth = 255;
constexpr int ScrollLeft = ParamRows::Right - ScrollWidth;
constexpr int SpinWidth = 240;
constexpr int SpinAbove = 75; // the spin box reaches this far above the row
// SpinHeight is 300 + 2 × 75 = 450, so the spin box is centred on the 300-unit row it serves.
constexpr int SpinHeight = RowHeight + 2 * SpinAbove;
constexpr int SpinGap = 15;
constexpr int SeparatorAbove = 30;
constexpr int SeparatorHeight = 30;
// Room kept free at the right of the meaning box when fitting text, used in fitMeaning.
constexpr int FitMargin = 60;

const QColor ReadOnlyBackground(255, 255, 210);
const QString NumberStyle = QStringLiteral("QLabel { background: #e8edf3; border: 1px solid #b9c4d0; color: #1f2d3d; }");
// A value that differs from the stored state: its number stands out.
const QString ChangedNumberStyle =
    QStringLiteral("QLabel { background: #ffc864; border: 1px solid #c07800; color: #1f2d3d; font-weight: bold; }");

// A value box that takes at most a given number of typed characters; texts set by
// the program may be longer.
class ValueBox : public QLineEdit
{
public:
    ValueBox(int typingLimit, QWidget *parent) : QLineEdit(parent), m_limit(typingLimit) {}

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const QString typed = event->text();
        // Only printable text typed without Ctrl or Alt counts as an insertion, so editing and
        // shortcut keys always pass and a full box can still be cleared or copied from.
        const bool inserts = !typed.isEmpty() && typed.at(0).isPrint()
            && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        // Selected text is replaced by the typing, so it is not counted: with limit 5, text
        // "12345" and "45" selected, typing "9" gives 5 - 2 + 1 = 4 and is let through; accepting
        // the event swallows a key that would go over.
        if (inserts && text().size() - selectedText().size() + typed.size() > m_limit) {
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    int m_limit;
};
}

// Leaves a box alone when its text is already right, so a refresh keeps the cursor and selection
// of the box being typed in; a box without focus is scrolled back to its start so a long text
// shows its beginning.
void SetTextIfChanged(QLineEdit *box, const QString &text)
{
    if (box->text() == text)
        return;
    box->setText(text);
    if (!box->hasFocus())
        box->setCursorPosition(0);
}

ParamRows::ParamRows(const AppState &state, QWidget *form, QObject *watcher) : m_state(state), m_form(form)
{
    build(watcher);
}

int ParamRows::px(int twips) const
{
    return TwipsToPixels(twips, m_form);
}

void ParamRows::place(QWidget *widget, int left, int top, int width, int height) const
{
    widget->setGeometry(px(left), px(top), px(width), px(height));
}

void ParamRows::build(QObject *watcher)
{
    // The five headings share the left edges and widths of the number label, the name label and
    // the three value columns.
    const char *titles[] = {"Nr.", "Parameter Name", "Dec", "Hexa", "Meaning"};
    const char *titleNames[] = {"LblTitleNumber", "LblTitleName", "LblTitleDec", "LblTitleHex", "LblTitleMeaning"};
    const int titleLeft[] = {NumberLeft, NameLeft, ColumnLeft[0], ColumnLeft[1], ColumnLeft[2]};
    const int titleWidth[] = {NumberWidth, NameWidth, ColumnWidth[0], ColumnWidth[1], ColumnWidth[2]};
    for (int i = 0; i < 5; ++i) {
        QLabel *title = new QLabel(QString::fromLatin1(titles[i]), m_form);
        title->setObjectName(QString::fromLatin1(titleNames[i]));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        // Headings stand over their values: the raw columns are right-aligned.
        const Qt::Alignment across = i == 0 ? Qt::AlignHCenter : (i == 2 || i == 3) ? Qt::AlignRight : Qt::AlignLeft;
        title->setAlignment(across | Qt::AlignBottom);
        Looks::FollowStyle(title, [] { return QStringLiteral("color: %1;").arg(Looks::Css("#34495e", "#b8c7d6")); });
        place(title, titleLeft[i], TitleTop, titleWidth[i], TitleHeight);
        m_titles[i] = title;
    }

    const char *boxNames[] = {"TxtParameterDec", "TxtParameterHex", "TxtParameterMeaning"};
    const int limits[] = {EditorRules::DecimalLength, EditorRules::HexLength, EditorRules::MeaningLength};
    for (int row = 0; row < EditorRules::MaxRows; ++row) {
        Row &r = m_rows[row];
        const int top = rowTopTwips(row);
        r.number = new QLabel(m_form);
        r.number->setObjectName(QStringLiteral("Parameter_Number_%1").arg(row));
        r.number->setAlignment(Qt::AlignCenter);
        r.number->setStyleSheet(NumberStyle);
        place(r.number, NumberLeft, top, NumberWidth, RowHeight);
        r.number->installEventFilter(watcher);

        r.name = new QLabel(m_form);
        r.name->setObjectName(QStringLiteral("Parameter_Name_%1").arg(row));
        r.name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        place(r.name, NameLeft, top, NameWidth, RowHeight);
        r.name->installEventFilter(watcher);

        for (int c = 0; c < Columns; ++c) {
            auto *box = new ValueBox(limits[c], m_form);
            box->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(boxNames[c])).arg(row));
            box->setProperty("Tag", QString::number(c));
            box->setAlignment(c == int(EditorColumn::Meaning) ? Qt::AlignLeft | Qt::AlignVCenter
                                                              : Qt::AlignRight | Qt::AlignVCenter);
            box->setContextMenuPolicy(Qt::NoContextMenu);
            box->setTextMargins(2, 0, 2, 0);
            place(box, ColumnLeft[c], top, ColumnWidth[c], RowHeight);
            // Every box, label and the scroll bar send their events to watcher's event filter.
            box->installEventFilter(watcher);
            r.boxes[c] = box;
        }
    }
    m_scroll = new QScrollBar(Qt::Vertical, m_form);
    m_scroll->setObjectName(QStringLiteral("VScroll1"));
    m_scroll->setFocusPolicy(Qt::StrongFocus);
    m_scroll->installEventFilter(watcher);

    // Tab order: the scroll bar first (it has the focus when the window opens, so no
    // row is held back from the refresh), then decimal 1 + 3r, hexadecimal 2 + 3r,
    // meaning 3 + 3r.
    QWidget *previous = m_scroll;
    for (Row &r : m_rows) {
        for (QLineEdit *box : r.boxes) {
            QWidget::setTabOrder(previous, box);
            previous = box;
        }
    }
    m_scroll->setFocus(Qt::OtherFocusReason);

    m_sepLine = new QFrame(m_form);
    m_sepLine->setObjectName(QStringLiteral("PictSepLine"));
    m_sepLine->setStyleSheet(QStringLiteral("background: #2574c9; border: none;"));
    // The line lets mouse clicks through to the boxes beneath it.
    m_sepLine->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_sepLine->hide();

    m_boxSpin = new QWidget(m_form);
    m_boxSpin->setObjectName(QStringLiteral("BoxSpin"));
    auto *spinLayout = new QVBoxLayout(m_boxSpin);
    spinLayout->setContentsMargins(0, 0, 0, 0);
    spinLayout->setSpacing(0);
    for (int i = 0; i < 2; ++i) {
        auto *button = new QToolButton(m_boxSpin);
        button->setObjectName(QStringLiteral("ButtonSpin_%1").arg(i));
        button->setArrowType(i == 0 ? Qt::UpArrow : Qt::DownArrow);
        // Auto-repeat keeps stepping while a button is held down.
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setToolTip(i == 0 ? QStringLiteral("Step up (Page Up)") : QStringLiteral("Step down (Page Down)"));
        spinLayout->addWidget(button);
        m_spin[i] = button;
    }
    m_boxSpin->hide();

    // Measures texts in the window's font (cutting the meaning to fit).
    m_textWidthTest = new QLabel(m_form);
    m_textWidthTest->setObjectName(QStringLiteral("PictTextWidthTest"));
    m_textWidthTest->hide();
}

// ---------------------------------------------------------------------------
// List, rows and scrolling

int ParamRows::rowTopTwips(int row) const
{
    // Row 0 starts at Top, and each further row 285 units lower: row 3 starts at Top + 855.
    return Top + row * RowPitch;
}

int ParamRows::bottomTwips() const
{
    // Bottom of the last shown row: with 4 rows, Top + 3 × 285 + 300 = Top + 1155.
    return rowTopTwips(m_rowCount - 1) + RowHeight;
}

void ParamRows::setList(const QVector<int> &list, bool marksGroups)
{
    // Only the list and the scroll range change here; the scroll position and the row texts stay
    // as they are.
    m_list = list;
    m_marksGroups = marksGroups;
    setUpScrollBar();
}

void ParamRows::setRowCount(int rows)
{
    m_rowCount = rows;
    for (int row = 0; row < EditorRules::MaxRows; ++row) {
        const bool shown = row < m_rowCount;
        Row &r = m_rows[row];
        r.number->setVisible(shown);
        r.name->setVisible(shown);
        for (QLineEdit *box : r.boxes)
            box->setVisible(shown);
    }
    // The scroll bar is stretched to the height of the shown rows, and the spin box is hidden
    // since its row may no longer be shown.
    place(m_scroll, ScrollLeft, Top, ScrollWidth, bottomTwips() - Top);
    hideSpin();
    setUpScrollBar();
}

void ParamRows::setUpScrollBar()
{
    m_scroll->setMinimum(0);
    // A page step of one screen of rows makes a click in the trough move by the number of shown
    // rows.
    m_scroll->setMaximum(EditorScrollMaximum(int(m_list.size()), m_rowCount));
    m_scroll->setSingleStep(1);
    m_scroll->setPageStep(m_rowCount);
}

void ParamRows::followScroll()
{
    const int position = m_scroll->value();
    const int step = position - m_previousPosition;
    m_position = position;
    // Only a change of exactly one step shifts texts and records by one row, leaving one edge row
    // blank for the next refresh. On a larger jump the texts stay put, and the records left behind
    // name other parameters, so shownValue and markRow ignore them.
    if (step == 1 || step == -1)
        moveTextsOneStep(step);
    m_previousPosition = position;
    showTitles();
}

void ParamRows::followDrag()
{
    // m_previousPosition is not updated here, so a later followScroll measures its step from the
    // position before the drag.
    m_position = m_scroll->value();
    showTitles();
}

void ParamRows::goToTop()
{
    // setValue to the value the bar already has emits no change, so the case of being at 0 already
    // resets the position and titles directly.
    if (m_scroll->value() != 0) {
        m_scroll->setValue(0);
        return;
    }
    m_position = 0;
    m_previousPosition = 0;
    showTitles();
}

int ParamRows::rowParameter(int row) const
{
    const int index = m_position + row;
    // At position 10, row 2 shows m_list[12]; a row outside the shown rows or an index past the
    // end of the list gives -1.
    return row >= 0 && row < m_rowCount && index >= 0 && index < m_list.size() ? m_list[index] : -1;
}

bool ParamRows::isRowLabel(const QObject *object) const
{
    // Only shown rows count, so labels of hidden rows are not treated as row labels.
    for (int row = 0; row < m_rowCount; ++row) {
        if (object == m_rows[row].number || object == m_rows[row].name)
            return true;
    }
    return false;
}

std::optional<ParamRows::BoxPlace> ParamRows::placeOf(const QObject *box) const
{
    if (!box)
        return std::nullopt;
    for (int row = 0; row < m_rowCount; ++row)
        for (int c = 0; c < Columns; ++c)
            if (m_rows[row].boxes[c] == box)
                return BoxPlace{row, EditorColumn(c)};
    return std::nullopt;
}

std::optional<ParamRows::BoxPlace> ParamRows::focusedBox() const
{
    // Gives nothing when focus is outside the value boxes or on a box of a hidden row.
    return placeOf(QApplication::focusWidget());
}

// ---------------------------------------------------------------------------
// What the rows show

void ParamRows::showTitles()
{
    const ParameterCatalogue &catalogue = m_state.catalogue;
    for (int row = 0; row < m_rowCount; ++row) {
        const int n = rowParameter(row);
        Row &r = m_rows[row];
        r.number->setText(n < 0 ? QString() : QString::number(n));
        // A parameter missing from the catalogue shows an empty name; a defined name gets a
        // leading space.
        r.name->setText(n >= 0 && catalogue.isDefined(n) ? QLatin1Char(' ') + catalogue.name(n) : QString());
        const bool readOnly = n < 0 || EditorRules::IsReadOnly(n);
        for (QLineEdit *box : r.boxes) {
            // Palette, read-only flag and cursor are redone only when the read-only state changes;
            // the isValid test makes the first pass always set them.
            if (box->property("readOnlyRow").toBool() == readOnly && box->property("readOnlyRow").isValid())
                continue;
            box->setProperty("readOnlyRow", readOnly);
            QPalette palette = box->palette();
            palette.setColor(QPalette::Base, readOnly ? ReadOnlyBackground : QApplication::palette().color(QPalette::Base));
            box->setPalette(palette);
            box->setReadOnly(readOnly);
            box->setCursor(readOnly ? Qt::ArrowCursor : Qt::IBeamCursor);
        }
        markRow(row);
    }
    showSeparator();
}

void ParamRows::showSeparator()
{
    // SeparatorRow picks, from the list, the group marking and the scroll position, the shown row
    // a group boundary falls before; the line then runs from the number column to the end of the
    // meaning column, 30 units above that row.
    const std::optional<int> row = SeparatorRow(m_list, m_marksGroups, m_position, m_rowCount);
    if (!row) {
        m_sepLine->hide();
        return;
    }
    place(m_sepLine, NumberLeft, rowTopTwips(*row) - SeparatorAbove, ColumnLeft[2] + ColumnWidth[2] - NumberLeft,
          SeparatorHeight);
    m_sepLine->show();
    m_sepLine->raise();
}

EditorRowTexts ParamRows::rowTexts(int row) const
{
    const Row &r = m_rows[row];
    return {r.boxes[0]->text(), r.boxes[1]->text(), r.boxes[2]->text()};
}

void ParamRows::setRowTexts(int row, const EditorRowTexts &texts)
{
    showRow(row, texts, std::nullopt);
}

void ParamRows::setAllRowTexts(const EditorRowTexts &texts)
{
    for (int row = 0; row < m_rowCount; ++row)
        setRowTexts(row, texts);
}

void ParamRows::showRow(int row, const EditorRowTexts &texts, std::optional<int> raw)
{
    const int n = rowParameter(row);
    // The raw value is recorded with its parameter only when one is given and the row shows a
    // parameter, so texts set without a value clear the record and such a row is never marked
    // changed.
    m_shown[row] = raw && n >= 0 ? std::optional<ShownValue>(ShownValue{n, *raw}) : std::nullopt;
    Row &r = m_rows[row];
    SetTextIfChanged(r.boxes[0], texts.decimal);
    SetTextIfChanged(r.boxes[1], texts.hexadecimal);
    SetTextIfChanged(r.boxes[2], texts.meaning);
    markRow(row);
}

void ParamRows::writeRowValue(int row, int raw)
{
    const int n = rowParameter(row);
    if (n < 0)
        return;
    const ParameterCatalogue &catalogue = m_state.catalogue;
    // The meaning text is trimmed and cut to the box width before it is shown.
    showRow(row, {DecimalText(raw), HexText(raw), fitMeaning(FormatParameterValue(catalogue, raw, n).trimmed())}, raw);
}

void ParamRows::showRefreshed(int row, const EditorRowValue &value, const std::optional<BoxPlace> &focus)
{
    // Blank and Offline rows get fixed texts and lose their recorded value through setRowTexts.
    switch (value.kind) {
    case EditorRowValue::Kind::Blank:
        setRowTexts(row, {});
        return;
    case EditorRowValue::Kind::Offline:
        setRowTexts(row, OfflineRowTexts());
        return;
    case EditorRowValue::Kind::Value:
        break;
    }
    const int n = rowParameter(row);
    const int raw = value.raw;
    const EditorRowTexts shown = rowTexts(row);
    const auto fit = [this](const QString &text) { return fitMeaning(text); };
    EditorRowTexts texts = RefreshedRowTexts(shown, raw, FormatParameterValue(m_state.catalogue, raw, n), fit);
    // A box not typed in shows what the drive holds now (another window may have
    // written it), with its text still selected for typing over.
    QLineEdit *focusedBox = focus && focus->row == row ? valueBox(row, focus->column) : nullptr;
    if (focusedBox && !focusedBox->isModified()) {
        const bool allSelected = focusedBox->selectedText() == focusedBox->text();
        showRow(row, texts, raw);
        if (allSelected)
            focusedBox->selectAll();
        return;
    }
    // A box with typed text keeps it, while the other two columns take the new value; a row
    // showing Offline has all three replaced.
    if (focusedBox && shown.meaning != OfflineRowTexts().meaning) {
        switch (focus->column) {
        case EditorColumn::Decimal:
            texts.decimal = shown.decimal;
            break;
        case EditorColumn::Hexadecimal:
            texts.hexadecimal = shown.hexadecimal;
            break;
        case EditorColumn::Meaning:
            texts.meaning = shown.meaning;
            break;
        }
    }
    showRow(row, texts, raw);
}

void ParamRows::noteShown(int row, int raw)
{
    // Records a raw value for the parameter the row shows now, so the mark follows it.
    m_shown[row] = ShownValue{rowParameter(row), raw};
    markRow(row);
}

std::optional<int> ParamRows::shownValue(int row) const
{
    const std::optional<ShownValue> &shown = m_shown[row];
    // A record made for another parameter, as left by a scroll jump, gives nothing.
    if (shown && shown->parameter == rowParameter(row))
        return shown->raw;
    return std::nullopt;
}

bool ParamRows::showsOffline() const
{
    for (int row = 0; row < m_rowCount; ++row) {
        // A row counts as Offline when its meaning text matches the Offline texts.
        if (rowTexts(row).meaning == OfflineRowTexts().meaning)
            return true;
    }
    return false;
}

bool ParamRows::isRowMarkedChanged(int row) const
{
    // Reads the mark stored on the number label by markRow; rows outside 0..MaxRows-1 are never
    // marked.
    return row >= 0 && row < EditorRules::MaxRows && m_rows[row].number->property("changedSinceStore").toBool();
}

void ParamRows::markRow(int row)
{
    const int n = rowParameter(row);
    // The value read from the drive, never the text of a box (which may be typed or old).
    const std::optional<ShownValue> &shown = m_shown[row];
    // Status and measured values are not stored: only settings are marked.
    const bool changed = n >= 0 && !EditorRules::IsReadOnly(n) && shown && shown->parameter == n
        && m_state.stored.differs(m_state.session, n, shown->raw);
    QLabel *number = m_rows[row].number;
    // The style sheet and tooltip are redone only when the mark changes.
    if (number->property("changedSinceStore").toBool() == changed)
        return;
    number->setProperty("changedSinceStore", changed);
    number->setStyleSheet(changed ? ChangedNumberStyle : NumberStyle);
    number->setToolTip(changed ? QStringLiteral("Differs from the value last stored in the drive (%1)")
                                     .arg(*m_state.stored.storedValue(m_state.session, n))
                               : QString());
}

QString ParamRows::fitMeaning(const QString &text) const
{
    // Row 0's meaning box stands for all rows, since every meaning box is placed with the same
    // width.
    const QLineEdit *box = m_rows[0].boxes[int(EditorColumn::Meaning)];
    // The room the layout rule leaves, but never more than the box can show.
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    const QMargins margins = box->textMargins();
    const int inside = contents.width() - margins.left() - margins.right() - 4;
    // A box 100 px wide with FitMargin at 6 px and 90 px inside gives min(94, 90) = 90 px of room.
    const int room = std::min(box->width() - px(FitMargin), inside);
    const QFontMetrics metrics = m_textWidthTest->fontMetrics();
    // Widths are measured in the font of the hidden test label.
    return FitText(text, room, [&metrics](const QString &t) { return metrics.horizontalAdvance(t); });
}

void ParamRows::moveTextsOneStep(int step)
{
    // The values read move with their texts.
    const auto moveRow = [this](int to, int from) {
        // setRowTexts clears the target row's record, so the source's record is copied first and
        // put back after it, then the mark is redone.
        const std::optional<ShownValue> shown = m_shown[from];
        setRowTexts(to, rowTexts(from));
        m_shown[to] = shown;
        markRow(to);
    };
    // Scrolling down by one: each row takes the texts and record of the row below and the last row
    // is cleared for the refresh to fill; scrolling up mirrors this and clears row 0.
    if (step > 0) {
        for (int row = 0; row + 1 < m_rowCount; ++row)
            moveRow(row, row + 1);
        setRowTexts(m_rowCount - 1, {});
    } else {
        for (int row = m_rowCount - 1; row > 0; --row)
            moveRow(row, row - 1);
        setRowTexts(0, {});
    }
}

// ---------------------------------------------------------------------------
// Spin box

bool ParamRows::isSpinButton(const QWidget *widget) const
{
    return widget && (widget == m_spin[0] || widget == m_spin[1]);
}

bool ParamRows::spinHasFocus() const
{
    return isSpinButton(QApplication::focusWidget());
}

std::optional<ParamRows::BoxPlace> ParamRows::spinPlace() const
{
    // The place is given only while the spin box is shown.
    return m_boxSpin->isVisible() ? m_spinPlace : std::nullopt;
}

void ParamRows::placeSpin(const BoxPlace &at)
{
    // The spin box stands 15 units left of the column's box and 75 units above and below the row:
    // for the decimal column its left edge is 4230 - 240 - 15 = 3975.
    place(m_boxSpin, ColumnLeft[int(at.column)] - SpinWidth - SpinGap, rowTopTwips(at.row) - SpinAbove, SpinWidth,
          SpinHeight);
    m_spinPlace = at;
    m_boxSpin->show();
    m_boxSpin->raise();
}

void ParamRows::hideSpin()
{
    // Hiding also forgets the place, so it cannot come back with a stale row on the next show.
    m_boxSpin->hide();
    m_spinPlace.reset();
}
