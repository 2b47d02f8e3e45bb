#include "editor/ui/Param.h"

#include "kit/ui/Looks.h"
#include "app/AppState.h"
#include "core/PersonService.h"
#include "kit/ui/Shell.h"
#include "link/DriveLink.h"
#include "params/Catalogue.h"
#include "params/ParameterCatalogue.h"
#include "params/ParameterListPrint.h"
#include "params/ValueFormat.h"
#include "kit/ui/ParameterListPainter.h"
#include "views/ui/BITEDIT.h"

#include <QApplication>
#include <QDate>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace
{
// Form layout in 1/1440 inch.
constexpr int TitleTop = 75;
constexpr int TitleHeight = 240;
constexpr int RowTop = 345;
constexpr int RowHeight = 300;
constexpr int RowPitch = RowHeight - 15; // each row 15 units above the bottom of the one before
constexpr int NumberLeft = 120;
constexpr int NumberWidth = 480;
constexpr int NameLeft = 660;
constexpr int NameWidth = 3300;
constexpr int ColumnLeft[Param::Columns] = {4230, 5460, 6570};
constexpr int ColumnWidth[Param::Columns] = {960, 840, 1680};
constexpr int ScrollLeft = 8325;
constexpr int ScrollWidth = 255;
constexpr int FormWidth = 8700;
constexpr int SpinWidth = 240;
constexpr int SpinAbove = 75;                      // the spin box reaches this far above the row
constexpr int SpinHeight = RowHeight + 2 * SpinAbove;
constexpr int SpinGap = 15;
constexpr int SeparatorAbove = 30;
constexpr int SeparatorHeight = 30;
constexpr int CommandGap = 30;
constexpr int CommandHeight = 375;
constexpr int BottomMargin = 120;
constexpr int FitMargin = 60;

constexpr int AdjustFactorParameter = 12;
// A window not in front looks for the drive's return at the pace of the supervision.
constexpr int OfflineWatchMs = 450;

const QColor ReadOnlyBackground(255, 255, 210);
// The filter box sits in the title row, right of the name heading's text.
constexpr int FilterLeft = 2340;
constexpr int FilterTop = 30;
constexpr int FilterWidth = 1800;
constexpr int FilterHeight = 300;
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
        const bool inserts = !typed.isEmpty() && typed.at(0).isPrint()
            && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (inserts && text().size() - selectedText().size() + typed.size() > m_limit) {
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    int m_limit;
};

// Restores a flag when the exchange that set it ends.
class BusyScope
{
public:
    explicit BusyScope(bool &flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~BusyScope() { m_flag = m_old; }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    bool &m_flag;
    bool m_old;
};

bool IgnoredFocusReason(const QEvent *event)
{
    // A window coming and going (a message box, another application) is no focus
    // change inside the form.
    const Qt::FocusReason reason = static_cast<const QFocusEvent *>(event)->reason();
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

void SetTextIfChanged(QLineEdit *box, const QString &text)
{
    if (box->text() == text)
        return;
    box->setText(text);
    if (!box->hasFocus())
        box->setCursorPosition(0);
}
}

Param::Param(Shell &shell, QWidget *parent)
    : ChildWindow(shell, {LayoutCode, false, {}, true}, parent)
{
    setObjectName(QStringLiteral("Param"));
    setWindowTitle(QStringLiteral("Parameters Values"));
    setFont(QApplication::font());

    AppState &state = m_shell.state();
    m_identitySum = IdentitySum(state.session.FirmwareVersion, state.session.MotorType, state.session.FeedbackType);

    buildRows();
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

    m_rowCount = qBound(1, state.settings.ParamEditorRows + 1, EditorRules::MaxRows);
    m_fullList = state.settings.ParamEditorFullList;
    rebuildList();
    arrangeRows();
    setUpScrollBar();
    m_scroll->setValue(0);
    m_position = 0;
    m_previousPosition = 0;
    ShowRowTitles();
    fitFrame();
}

// ---------------------------------------------------------------------------
// Building the form

void Param::buildRows()
{
    const char *titles[] = {"Nr.", "Parameter Name", "Dec", "Hexa", "Meaning"};
    const char *titleNames[] = {"LblTitleNumber", "LblTitleName", "LblTitleDec", "LblTitleHex", "LblTitleMeaning"};
    const int titleLeft[] = {NumberLeft, NameLeft, ColumnLeft[0], ColumnLeft[1], ColumnLeft[2]};
    const int titleWidth[] = {NumberWidth, NameWidth, ColumnWidth[0], ColumnWidth[1], ColumnWidth[2]};
    for (int i = 0; i < 5; ++i) {
        QLabel *title = new QLabel(QString::fromLatin1(titles[i]), this);
        title->setObjectName(QString::fromLatin1(titleNames[i]));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        // Headings stand over their values: the raw columns are right-aligned.
        const Qt::Alignment across = i == 0 ? Qt::AlignHCenter : (i == 2 || i == 3) ? Qt::AlignRight : Qt::AlignLeft;
        title->setAlignment(across | Qt::AlignBottom);
        Looks::FollowStyle(title, [] { return QStringLiteral("color: %1;").arg(Looks::Css("#34495e", "#b8c7d6")); });
        setGeometryTwips(title, titleLeft[i], TitleTop, titleWidth[i], TitleHeight);
        m_titles[i] = title;
    }

    const char *boxNames[] = {"TxtParameterDec", "TxtParameterHex", "TxtParameterMeaning"};
    const int limits[] = {EditorRules::DecimalLength, EditorRules::HexLength, EditorRules::MeaningLength};
    for (int row = 0; row < EditorRules::MaxRows; ++row) {
        Row &r = m_rows[row];
        const int top = rowTopTwips(row);
        r.number = new QLabel(this);
        r.number->setObjectName(QStringLiteral("Parameter_Number_%1").arg(row));
        r.number->setAlignment(Qt::AlignCenter);
        r.number->setStyleSheet(NumberStyle);
        setGeometryTwips(r.number, NumberLeft, top, NumberWidth, RowHeight);
        r.number->installEventFilter(this);

        r.name = new QLabel(this);
        r.name->setObjectName(QStringLiteral("Parameter_Name_%1").arg(row));
        r.name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setGeometryTwips(r.name, NameLeft, top, NameWidth, RowHeight);
        r.name->installEventFilter(this);

        for (int c = 0; c < Columns; ++c) {
            auto *box = new ValueBox(limits[c], this);
            box->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(boxNames[c])).arg(row));
            box->setProperty("Tag", QString::number(c));
            box->setAlignment(c == int(EditorColumn::Meaning) ? Qt::AlignLeft | Qt::AlignVCenter
                                                              : Qt::AlignRight | Qt::AlignVCenter);
            box->setContextMenuPolicy(Qt::NoContextMenu);
            box->setTextMargins(2, 0, 2, 0);
            setGeometryTwips(box, ColumnLeft[c], top, ColumnWidth[c], RowHeight);
            box->installEventFilter(this);
            r.boxes[c] = box;
        }
    }
    m_scroll = new QScrollBar(Qt::Vertical, this);
    m_scroll->setObjectName(QStringLiteral("VScroll1"));
    m_scroll->setFocusPolicy(Qt::StrongFocus);
    m_scroll->installEventFilter(this);
    connect(m_scroll, &QScrollBar::valueChanged, this, [this] {
        if (m_scroll->isSliderDown())
            VScroll1_Scroll();
        else
            VScroll1_Change();
    });
    connect(m_scroll, &QScrollBar::sliderReleased, this, &Param::VScroll1_Change);

    // Tab order: the scroll bar first (it has the focus when the window opens, so no
    // row is held back from the refresh), then decimal 1 + 3r, hexadecimal 2 + 3r,
    // meaning 3 + 3r.
    QWidget *previous = m_scroll;
    for (Row &r : m_rows) {
        for (QLineEdit *box : r.boxes) {
            setTabOrder(previous, box);
            previous = box;
        }
    }
    m_scroll->setFocus(Qt::OtherFocusReason);

    m_sepLine = new QFrame(this);
    m_sepLine->setObjectName(QStringLiteral("PictSepLine"));
    m_sepLine->setStyleSheet(QStringLiteral("background: #2574c9; border: none;"));
    m_sepLine->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_sepLine->hide();

    m_boxSpin = new QWidget(this);
    m_boxSpin->setObjectName(QStringLiteral("BoxSpin"));
    auto *spinLayout = new QVBoxLayout(m_boxSpin);
    spinLayout->setContentsMargins(0, 0, 0, 0);
    spinLayout->setSpacing(0);
    for (int i = 0; i < 2; ++i) {
        auto *button = new QToolButton(m_boxSpin);
        button->setObjectName(QStringLiteral("ButtonSpin_%1").arg(i));
        button->setArrowType(i == 0 ? Qt::UpArrow : Qt::DownArrow);
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setToolTip(i == 0 ? QStringLiteral("Step up (Page Up)") : QStringLiteral("Step down (Page Down)"));
        spinLayout->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, i] { ButtonSpin_Click(i); });
        m_spin[i] = button;
    }
    m_boxSpin->hide();
}

void Param::buildCommands()
{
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
    m_bitedit->setEnabled(false);
    connect(m_bitedit, &QPushButton::clicked, this, &Param::Button_Bitedit_Click);
    m_printAll = makeButton("Button_Print_All", QStringLiteral("&Print all"));
    connect(m_printAll, &QPushButton::clicked, this, &Param::Button_Print_All_Click);
    m_exit = makeButton("Button_Exit", QStringLiteral("&Exit"));
    connect(m_exit, &QPushButton::clicked, this, &Param::Button_Exit_Click);

    // Enter in a value box arrives here (the boxes hand it on).
    m_default = new QPushButton(QStringLiteral("ENTER"), this);
    m_default->setObjectName(QStringLiteral("Button_Default"));
    m_default->setFocusPolicy(Qt::NoFocus);
    m_default->hide();
    connect(m_default, &QPushButton::clicked, this, &Param::Button_Default_Click);

    m_boxWaitPrint = new QFrame(this);
    m_boxWaitPrint->setObjectName(QStringLiteral("BoxWaitPrint"));
    m_boxWaitPrint->setFrameShape(QFrame::StyledPanel);
    Looks::FollowStyle(m_boxWaitPrint, [] {
        return QStringLiteral("QFrame#BoxWaitPrint { background: %1; border: 2px solid #2574c9; border-radius: 6px; }")
            .arg(Looks::Css("#ffffff", "#1f2328"));
    });
    auto *waitLayout = new QVBoxLayout(m_boxWaitPrint);
    auto *waitText = new QLabel(QStringLiteral("Printing"), m_boxWaitPrint);
    waitText->setObjectName(QStringLiteral("LblWaitPrint"));
    waitText->setAlignment(Qt::AlignCenter);
    QFont bold = waitText->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    waitText->setFont(bold);
    waitLayout->addWidget(waitText);
    m_boxWaitPrint->hide();

    // Measures texts in the window's font (cutting the meaning to fit).
    m_textWidthTest = new QLabel(this);
    m_textWidthTest->setObjectName(QStringLiteral("PictTextWidthTest"));
    m_textWidthTest->hide();
}

int Param::rowTopTwips(int row) const
{
    return RowTop + row * RowPitch;
}

int Param::commandTopTwips() const
{
    return rowTopTwips(m_rowCount - 1) + RowHeight + CommandGap;
}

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

void Param::arrangeRows()
{
    for (int row = 0; row < EditorRules::MaxRows; ++row) {
        const bool shown = row < m_rowCount;
        Row &r = m_rows[row];
        r.number->setVisible(shown);
        r.name->setVisible(shown);
        for (QLineEdit *box : r.boxes)
            box->setVisible(shown);
    }
    const int rowsBottom = rowTopTwips(m_rowCount - 1) + RowHeight;
    setGeometryTwips(m_scroll, ScrollLeft, RowTop, ScrollWidth, rowsBottom - RowTop);

    const int top = commandTopTwips();
    setGeometryTwips(m_save, NumberLeft, top, 2700, CommandHeight);
    setGeometryTwips(m_bitedit, 2940, top, 1560, CommandHeight);
    setGeometryTwips(m_printAll, 4620, top, 1560, CommandHeight);
    setGeometryTwips(m_exit, ScrollLeft + ScrollWidth - 1500, top, 1500, CommandHeight);

    const int waitHeight = std::min(900, rowsBottom - RowTop);
    setGeometryTwips(m_boxWaitPrint, (FormWidth - 3000) / 2, RowTop + (rowsBottom - RowTop - waitHeight) / 2, 3000,
                     waitHeight);
    hideSpin();
}

void Param::rebuildList()
{
    const AppState &state = m_shell.state();
    const QVector<int> all = BuildEditorList(m_fullList, state.lists.EditorShortList);
    m_list = m_filter ? FilterEditorList(all, state.catalogue, m_filter->text()) : all;
}

void Param::TxtFilter_Change()
{
    rebuildList();
    setUpScrollBar();
    // The rows now show other parameters: their values wait for the next refresh.
    for (int row = 0; row < m_rowCount; ++row)
        setRowTexts(row, {});
    m_refreshGroup = 0;
    goToTop();
}

void Param::wheelEvent(QWheelEvent *event)
{
    m_wheelAngle += event->angleDelta().y();
    const int notches = m_wheelAngle / 120;
    if (notches == 0 || m_list.isEmpty()) {
        event->accept();
        return;
    }
    m_wheelAngle -= notches * 120;
    // An edit not confirmed with Enter is given up, as with a click beside the boxes.
    if (focusedBox())
        m_scroll->setFocus(Qt::MouseFocusReason);
    // One row at a time, so the values move with their parameters.
    const int lines = notches * QApplication::wheelScrollLines();
    const int step = lines > 0 ? -1 : 1;
    for (int i = 0; i < std::abs(lines); ++i) {
        const int before = m_scroll->value();
        m_scroll->setValue(before + step);
        if (m_scroll->value() == before)
            break;
    }
    event->accept();
}

void Param::setUpScrollBar()
{
    m_scroll->setMinimum(0);
    m_scroll->setMaximum(EditorScrollMaximum(int(m_list.size()), m_rowCount));
    m_scroll->setSingleStep(1);
    m_scroll->setPageStep(m_rowCount);
}

void Param::fitFrame()
{
    const QSize content = sizeHint();
    setMinimumSize(content);
    resize(content);
    QWidget *outer = outerWindow();
    if (outer != this && !outer->isMaximized() && !outer->isMinimized())
        outer->adjustSize();
}

void Param::goToTop()
{
    if (m_scroll->value() != 0) {
        m_scroll->setValue(0);
        return;
    }
    m_position = 0;
    m_previousPosition = 0;
    ShowRowTitles();
}

void Param::showEvent(QShowEvent *event)
{
    ChildWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    fitFrame();
}

// ---------------------------------------------------------------------------
// Rows

int Param::rowParameter(int row) const
{
    const int index = m_position + row;
    return row >= 0 && row < m_rowCount && index >= 0 && index < m_list.size() ? m_list[index] : -1;
}

void Param::placeFilter()
{
    // Between the texts of the name heading and of the first value heading, as wide as
    // its hint with the clear button and the frame needs, so the hint reads whole.
    const QLabel *name = m_titles[1];
    const QLabel *dec = m_titles[2];
    const int gap = px(90);
    const int left = name->x() + name->fontMetrics().horizontalAdvance(name->text()) + gap;
    const int right = dec->geometry().right() - dec->fontMetrics().horizontalAdvance(dec->text()) - gap;
    const QStyle *style = m_filter->style();
    const int clearButton = style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, m_filter) + 8;
    const int frame = 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_filter) + 2 * 2 + 2;
    const int wanted = m_filter->fontMetrics().horizontalAdvance(m_filter->placeholderText()) + clearButton + frame;
    const int width = std::min(std::max(wanted, px(FilterWidth)), right - left);
    m_filter->setGeometry(right - width, m_filter->y(), width, m_filter->height());
}

void Param::ShowRowTitles()
{
    const ParameterCatalogue &catalogue = m_shell.state().catalogue;
    for (int row = 0; row < m_rowCount; ++row) {
        const int n = rowParameter(row);
        Row &r = m_rows[row];
        r.number->setText(n < 0 ? QString() : QString::number(n));
        r.name->setText(n >= 0 && catalogue.isDefined(n) ? QLatin1Char(' ') + catalogue.name(n) : QString());
        const bool readOnly = n < 0 || EditorRules::IsReadOnly(n);
        for (QLineEdit *box : r.boxes) {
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

void Param::showSeparator()
{
    // A filtered list has no groups of 16 to mark off.
    const bool fullList = m_fullList && (!m_filter || m_filter->text().trimmed().isEmpty());
    const std::optional<int> row = SeparatorRow(m_list, fullList, m_position, m_rowCount);
    if (!row) {
        m_sepLine->hide();
        return;
    }
    setGeometryTwips(m_sepLine, NumberLeft, rowTopTwips(*row) - SeparatorAbove, ColumnLeft[2] + ColumnWidth[2] - NumberLeft,
                     SeparatorHeight);
    m_sepLine->show();
    m_sepLine->raise();
}

EditorRowTexts Param::rowTexts(int row) const
{
    const Row &r = m_rows[row];
    return {r.boxes[0]->text(), r.boxes[1]->text(), r.boxes[2]->text()};
}

void Param::setRowTexts(int row, const EditorRowTexts &texts, std::optional<int> raw)
{
    const int n = rowParameter(row);
    m_shown[row] = raw && n >= 0 ? std::optional<ShownValue>(ShownValue{n, *raw}) : std::nullopt;
    Row &r = m_rows[row];
    SetTextIfChanged(r.boxes[0], texts.decimal);
    SetTextIfChanged(r.boxes[1], texts.hexadecimal);
    SetTextIfChanged(r.boxes[2], texts.meaning);
    markRow(row);
}

bool Param::isRowMarkedChanged(int row) const
{
    return row >= 0 && row < EditorRules::MaxRows && m_rows[row].number->property("changedSinceStore").toBool();
}

void Param::markRow(int row)
{
    const AppState &state = m_shell.state();
    const int n = rowParameter(row);
    // The value read from the drive, never the text of a box (which may be typed or old).
    const std::optional<ShownValue> &shown = m_shown[row];
    // Status and measured values are not stored: only settings are marked.
    const bool changed = n >= 0 && !EditorRules::IsReadOnly(n) && shown && shown->parameter == n
        && state.stored.differs(state.session, n, shown->raw);
    QLabel *number = m_rows[row].number;
    if (number->property("changedSinceStore").toBool() == changed)
        return;
    number->setProperty("changedSinceStore", changed);
    number->setStyleSheet(changed ? ChangedNumberStyle : NumberStyle);
    number->setToolTip(changed ? QStringLiteral("Differs from the value last stored in the drive (%1)")
                                     .arg(*state.stored.storedValue(state.session, n))
                               : QString());
}

QString Param::fitMeaning(const QString &text) const
{
    const QLineEdit *box = m_rows[0].boxes[int(EditorColumn::Meaning)];
    // The room the layout rule leaves, but never more than the box can show.
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    const QMargins margins = box->textMargins();
    const int inside = contents.width() - margins.left() - margins.right() - 4;
    const int room = std::min(box->width() - px(FitMargin), inside);
    const QFontMetrics metrics = m_textWidthTest->fontMetrics();
    return FitText(text, room, [&metrics](const QString &t) { return metrics.horizontalAdvance(t); });
}

void Param::writeRowValue(int row, int raw)
{
    const int n = rowParameter(row);
    if (n < 0)
        return;
    const ParameterCatalogue &catalogue = m_shell.state().catalogue;
    setRowTexts(row, {DecimalText(raw), HexText(raw), fitMeaning(FormatParameterValue(catalogue, raw, n).trimmed())},
                raw);
}

void Param::moveTextsOneStep(int step)
{
    // The values read move with their texts.
    const auto moveRow = [this](int to, int from) {
        const std::optional<ShownValue> shown = m_shown[from];
        setRowTexts(to, rowTexts(from));
        m_shown[to] = shown;
        markRow(to);
    };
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

void Param::VScroll1_Change()
{
    const int position = m_scroll->value();
    const int step = position - m_previousPosition;
    m_position = position;
    if (step == 1 || step == -1)
        moveTextsOneStep(step);
    m_previousPosition = position;
    ShowRowTitles();
}

void Param::VScroll1_Scroll()
{
    // While the thumb is dragged only the titles follow; the values wait for the release.
    m_position = m_scroll->value();
    ShowRowTitles();
}

// ---------------------------------------------------------------------------
// Activation and refresh

void Param::Form_Activate()
{
    AppState &state = m_shell.state();
    m_refreshGroup = 0;
    m_offlineWatch->stop();
    m_timer->start();

    if (state.settings.ParamEditorFullList != m_fullList) {
        m_fullList = state.settings.ParamEditorFullList;
        rebuildList();
        setUpScrollBar();
        goToTop();
    }
    const int rows = qBound(1, state.settings.ParamEditorRows + 1, EditorRules::MaxRows);
    if (rows == m_rowCount) {
        ShowRowTitles();
        m_identitySum = IdentitySum(state.session.FirmwareVersion, state.session.MotorType, state.session.FeedbackType);
        return;
    }
    m_rowCount = rows;
    arrangeRows();
    setUpScrollBar();
    fitFrame();
    goToTop();
    ShowRowTitles();
    TimerRefresh_Timer();
}

void Param::Form_Deactivate()
{
    m_timer->stop();
    m_offlineWatch->start();
}

void Param::TimerOfflineWatch_Timer()
{
    if (m_timer->isActive()) {
        m_offlineWatch->stop();
        return;
    }
    const AppState &state = m_shell.state();
    if (!state.session.DriveOnline || m_busy || m_shell.link().busy() || state.flags.DownloadInProgress)
        return;
    bool offline = false;
    for (int row = 0; row < m_rowCount && !offline; ++row)
        offline = rowTexts(row).meaning == OfflineRowTexts().meaning;
    if (!offline)
        return;
    // One full refresh: every group read once, the rows rewritten after the last.
    m_refreshGroup = 0;
    for (int group = 0; group < EditorRules::MaxRows / EditorRules::GroupRows; ++group) {
        TimerRefresh_Timer();
        if (m_refreshGroup == 0)
            break;
    }
}

void Param::Form_Unload()
{
    m_timer->stop();
    m_offlineWatch->stop();
    m_shell.closeWindow(WindowKind::BitEditor);
}

void Param::TimerRefresh_Timer()
{
    if (m_busy || m_shell.link().busy())
        return;
    AppState &state = m_shell.state();
    if (state.flags.DownloadInProgress)
        return;
    const int sum = IdentitySum(state.session.FirmwareVersion, state.session.MotorType, state.session.FeedbackType);
    if (sum != m_identitySum) {
        m_identitySum = sum;
        ShowRowTitles();
    }
    if (spinHasFocus())
        return;
    const std::optional<BoxPlace> focus = focusedBox();
    if (focus)
        state.flags.BitEditorParameter = rowParameter(focus->row);

    const QVector<int> group = RefreshGroupParameters(m_list, m_position, m_refreshGroup);
    bool read = true;
    if (!group.isEmpty()) {
        BusyScope busy(m_busy);
        read = m_shell.link().ReadParameterList(state.session.AxisNumber, group, EditorRules::GroupRows - 1);
        if (read) {
            state.stored.followStores(state.flags.StoresSent, state.session);
            state.stored.noteReads(group, state.lastRead);
        }
    }
    if (!read) {
        // Rows past the end of the list hold no parameter: they stay blank.
        for (int row = 0; row < m_rowCount; ++row)
            setRowTexts(row, rowParameter(row) < 0 ? EditorRowTexts{} : OfflineRowTexts());
    } else if (IsLastRefreshGroup(m_refreshGroup, m_rowCount)) {
        const ParameterCatalogue &catalogue = state.catalogue;
        const auto fit = [this](const QString &text) { return fitMeaning(text); };
        for (int row = 0; row < m_rowCount; ++row) {
            const int n = rowParameter(row);
            if (n < 0) {
                setRowTexts(row, {});
                continue;
            }
            const EditorRowTexts shown = rowTexts(row);
            const int raw = state.lastRead[n];
            EditorRowTexts texts = RefreshedRowTexts(shown, raw, FormatParameterValue(catalogue, raw, n), fit);
            // The box being typed in keeps what the person typed, unless it only says the
            // drive was away. A box not typed in shows what the drive holds now (another
            // window may have written it), with its text still selected for typing over.
            QLineEdit *focusedBox = focus && focus->row == row ? valueBox(row, focus->column) : nullptr;
            if (focusedBox && !focusedBox->isModified()) {
                const bool allSelected = focusedBox->selectedText() == focusedBox->text();
                setRowTexts(row, texts, raw);
                if (allSelected)
                    focusedBox->selectAll();
                continue;
            }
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
            setRowTexts(row, texts, raw);
        }
    }
    m_refreshGroup = NextRefreshGroup(m_refreshGroup, m_rowCount);

    if (focus) {
        placeSpin(*focus);
        m_bitedit->setEnabled(true);
    }
    m_bitedit->setText(state.flags.BitEditorParameter == AdjustFactorParameter ? QStringLiteral("&Adjust Factor")
                                                                               : QStringLiteral("&Bit edit"));
}

// ---------------------------------------------------------------------------
// Focus

std::optional<Param::BoxPlace> Param::placeOf(const QObject *box) const
{
    if (!box)
        return std::nullopt;
    for (int row = 0; row < m_rowCount; ++row)
        for (int c = 0; c < Columns; ++c)
            if (m_rows[row].boxes[c] == box)
                return BoxPlace{row, EditorColumn(c)};
    return std::nullopt;
}

std::optional<Param::BoxPlace> Param::focusedBox() const
{
    return placeOf(QApplication::focusWidget());
}

bool Param::spinHasFocus() const
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == m_spin[0] || focus == m_spin[1]);
}

void Param::hideSpin()
{
    m_boxSpin->hide();
    m_spinPlace.reset();
}

void Param::placeSpin(const BoxPlace &place)
{
    setGeometryTwips(m_boxSpin, ColumnLeft[int(place.column)] - SpinWidth - SpinGap, rowTopTwips(place.row) - SpinAbove,
                     SpinWidth, SpinHeight);
    m_spinPlace = place;
    m_boxSpin->show();
    m_boxSpin->raise();
}

void Param::TxtParameter_GotFocus(const BoxPlace &place)
{
    const int n = rowParameter(place.row);
    if (n < 0 || EditorRules::IsReadOnly(n)) {
        m_scroll->setFocus(Qt::OtherFocusReason);
        return;
    }
    valueBox(place.row, place.column)->selectAll();
}

void Param::TxtParameter_LostFocus(const BoxPlace &place, QWidget *newFocus)
{
    m_bitedit->setText(QStringLiteral("&Bit edit"));
    if (newFocus && (newFocus == m_spin[0] || newFocus == m_spin[1]))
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
        SetTextIfChanged(box, place.column == EditorColumn::Meaning ? fitMeaning(text) : text);
        box->setModified(false);
        m_shown[place.row] = ShownValue{n, *raw};
        markRow(place.row);
    }
}

void Param::focusAgain(const BoxPlace &place)
{
    // Through the scroll bar, so that the box's own focus handling runs.
    m_scroll->setFocus(Qt::OtherFocusReason);
    valueBox(place.row, place.column)->setFocus(Qt::OtherFocusReason);
}

bool Param::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        if (IgnoredFocusReason(event))
            break;
        if (const std::optional<BoxPlace> place = placeOf(watched)) {
            // The focus comes before the click that brought it is delivered.
            if (static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason)
                m_clickFocused = watched;
            TxtParameter_GotFocus(*place);
        } else if (watched == m_scroll || watched == m_save || watched == m_printAll) {
            m_bitedit->setEnabled(false);
            hideSpin();
        } else if (watched == m_bitedit) {
            hideSpin();
        }
        break;
    case QEvent::FocusOut:
        if (m_clickFocused == watched)
            m_clickFocused = nullptr;
        if (IgnoredFocusReason(event))
            break;
        if (const std::optional<BoxPlace> place = placeOf(watched))
            TxtParameter_LostFocus(*place, QApplication::focusWidget());
        break;
    case QEvent::KeyPress:
        if (const std::optional<BoxPlace> place = placeOf(watched))
            return TxtParameter_KeyDown(*place, static_cast<QKeyEvent *>(event));
        break;
    case QEvent::MouseButtonPress:
        if (const std::optional<BoxPlace> place = placeOf(watched))
            return TxtParameter_MouseDown(*place, static_cast<QMouseEvent *>(event));
        for (int row = 0; row < m_rowCount; ++row) {
            if (watched == m_rows[row].number || watched == m_rows[row].name) {
                m_scroll->setFocus(Qt::MouseFocusReason);
                return true;
            }
        }
        break;
    case QEvent::Wheel:
        // The rows scroll wherever the wheel turns over them.
        if (placeOf(watched) || qobject_cast<QLabel *>(watched)) {
            wheelEvent(static_cast<QWheelEvent *>(event));
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (const std::optional<BoxPlace> place = placeOf(watched)) {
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
        m_scroll->setFocus(Qt::MouseFocusReason);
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
    if (allSelected && !focusedByThisClick)
        return false;
    box->setFocus(Qt::MouseFocusReason);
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
    const EditorKeyAction action = DecideEditorKey(key, place.column, place.row, m_position, m_rowCount, m_list);
    switch (action.kind) {
    case Kind::None:
        return;
    case Kind::FocusRow:
        valueBox(action.row, place.column)->setFocus(Qt::OtherFocusReason);
        return;
    case Kind::FocusScrollBar:
        m_scroll->setValue(action.position);
        m_scroll->setFocus(Qt::OtherFocusReason);
        return;
    case Kind::Scroll: {
        m_scroll->setValue(action.position);
        const BoxPlace target{action.row, place.column};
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
        m_shown[place.row] = ShownValue{n, *raw};
        markRow(place.row);
    }
}

void Param::Button_Default_Click()
{
    if (const std::optional<BoxPlace> place = focusedBox())
        enterValue(*place);
}

void Param::enterValue(const BoxPlace &at)
{
    if (m_busy)
        return;
    const std::optional<BoxPlace> place = at;
    QLineEdit *box = valueBox(place->row, place->column);
    if (box->text().isEmpty())
        return;
    AppState &state = m_shell.state();
    if (state.flags.DownloadInProgress && box->isModified()) {
        // The line belongs to the download: nothing is written, and the row goes back
        // to the value last read.
        m_shell.person().showMessage(QStringLiteral("A program download is in progress: nothing is written to the "
                                                    "drive now."),
                                     QStringLiteral("Warning"), PersonService::Icon::Exclamation);
        const std::optional<ShownValue> shown = m_shown[place->row];
        if (shown && shown->parameter == rowParameter(place->row))
            writeRowValue(place->row, shown->raw);
        box->setModified(false);
        return;
    }
    if (!state.session.DriveOnline) {
        for (int row = 0; row < m_rowCount; ++row)
            setRowTexts(row, AllOfflineRowTexts());
        return;
    }
    const int n = rowParameter(place->row);
    if (n < 0 || EditorRules::IsReadOnly(n))
        return;
    // Only what the person typed is written: a text the program put in the box may
    // be older than the drive's value.
    if (box->isModified()) {
        if (const std::optional<int> raw = EnteredRawValue(state.catalogue, place->column, box->text(), n))
            writeParameter(*raw, n);
        else
            tellOutOfRange(place->column, box->text(), n);
    }
    if (const std::optional<int> raw = readParameter(n)) {
        writeRowValue(place->row, *raw);
    } else if (!state.session.DriveOnline) {
        for (int row = 0; row < m_rowCount; ++row)
            setRowTexts(row, AllOfflineRowTexts());
    } else {
        // Not read back (the line is taken, or the reply was lost): the typed text is
        // not what the drive holds; the row shows the value last read.
        const std::optional<ShownValue> shown = m_shown[place->row];
        if (shown && shown->parameter == n)
            writeRowValue(place->row, shown->raw);
        else
            setRowTexts(place->row, OfflineRowTexts());
    }
    box->setModified(false);
    box->selectAll();
}

void Param::tellOutOfRange(EditorColumn column, const QString &text, int parameter)
{
    // A number that no 16-bit word holds is said, with the range of the column; other
    // entries that write nothing (text, a cosine's raw columns) stay quiet.
    const ParameterCatalogue &catalogue = m_shell.state().catalogue;
    if (IsCosineParameter(catalogue, parameter))
        return;
    bool isNumber = false;
    if (column == EditorColumn::Hexadecimal)
        text.trimmed().remove(QLatin1Char('H'), Qt::CaseInsensitive).toLongLong(&isNumber, 16);
    else
        isNumber = ParseLeadingNumber(text).has_value();
    if (!isNumber)
        return;
    const QString low = ColumnText(catalogue, column, -32768, parameter);
    const QString high = ColumnText(catalogue, column, 32767, parameter);
    m_shell.person().showMessage(QStringLiteral("%1 is out of range: parameter %2 takes %3 to %4.")
                                     .arg(text.trimmed())
                                     .arg(parameter)
                                     .arg(low)
                                     .arg(high),
                                 QStringLiteral("Parameters Values"), PersonService::Icon::Exclamation);
}

void Param::ButtonSpin_Click(int index)
{
    if (!m_spinPlace || !m_boxSpin->isVisible())
        return;
    spinStep(*m_spinPlace, index == 0 ? 1 : -1);
}

void Param::spinStep(const BoxPlace &place, int step)
{
    if (m_busy)
        return;
    AppState &state = m_shell.state();
    const int n = rowParameter(place.row);
    if (n < 0 || EditorRules::IsReadOnly(n) || !state.session.DriveOnline)
        return;
    const std::optional<int> before = readParameter(n);
    if (!before)
        return;
    const std::optional<int> after = StepInDrive(
        state.catalogue, place.column, n, *before, step, [this, n](int value) { writeParameter(value, n); },
        [this, n] { return readParameter(n); });
    if (after)
        writeRowValue(place.row, *after);
    QLineEdit *box = valueBox(place.row, place.column);
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
}

std::optional<int> Param::readParameter(int parameter)
{
    AppState &state = m_shell.state();
    if (!state.session.DriveOnline)
        return std::nullopt;
    BusyScope busy(m_busy);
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
    BusyScope busy(m_busy);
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
    BusyScope busy(m_busy);
    m_shell.link().StoreParametersInDrive();
}

void Param::openAdjustFactor()
{
    m_shell.openWindow(WindowKind::SineCosineFactor);
}

void Param::Button_Bitedit_Click()
{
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

// ---------------------------------------------------------------------------
// Printing

void Param::PrintParameterList()
{
    if (m_busy)
        return;
    AppState &state = m_shell.state();
    PersonService &person = m_shell.person();
    if (!state.session.DriveOnline) {
        person.showMessage(QStringLiteral("Drive not online !\nFunction unavailable "), QStringLiteral("ERROR"),
                           PersonService::Icon::Exclamation);
        return;
    }
    m_boxWaitPrint->show();
    m_boxWaitPrint->raise();
    repaint();

    QPrinter &printer = m_shell.printer();
    QPainter painter;
    if (!ParameterListPainter::BeginPrinting(painter, printer)) {
        person.showMessage(ParameterListPainter::PrinterFaultText(printer), QStringLiteral("Warning"),
                           PersonService::Icon::Exclamation);
        m_boxWaitPrint->hide();
        return;
    }
    const QLocale locale = QLocale::system();
    ParameterListHeader header;
    header.date = locale.toString(QDate::currentDate(), QLocale::ShortFormat);
    header.time = locale.toString(QTime::currentTime(), QLocale::ShortFormat);
    header.driveType = state.captions.DriveType;
    header.serialNumber = state.session.SerialNumber;
    header.firmwareVersion = state.session.FirmwareVersion;

    QVector<PrintedPage> pages;
    {
        BusyScope busy(m_busy);
        pages = LayOutParameterList(header, ParameterListPainter::MeasureLineHeights(), state.catalogue,
                                    [this](int n) { return readParameter(n); });
    }
    ParameterListPainter::PaintPages(painter, printer, pages);
    const bool ended = painter.end();
    if (!ended || printer.printerState() == QPrinter::Error)
        person.showMessage(ParameterListPainter::PrinterFaultText(printer), QStringLiteral("Warning"),
                           PersonService::Icon::Exclamation);
    m_boxWaitPrint->hide();
}
