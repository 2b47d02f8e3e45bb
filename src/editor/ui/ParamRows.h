#pragma once

#include "params/ParameterEditorModel.h"

#include <QVector>
#include <optional>

struct AppState;
class QFrame;
class QLabel;
class QLineEdit;
class QObject;
class QScrollBar;
class QString;
class QToolButton;
class QWidget;

// The rows of the parameter editor: the headings, up to 16 rows of number, name and
// value boxes (decimal, hexadecimal, meaning), the scroll bar over the list, the line
// between groups of 16 and the spin box beside the box being edited; which list
// position each row shows, and the drive's value it shows there with its changed mark.
// The controls sit on the form itself: the spin box and the group line are raised
// over the command buttons below the last row.
class ParamRows
{
public:
    static constexpr int Columns = 3;
    // Edges of the rows on the form, in 1/1440 inch.
    static constexpr int Left = 120;
    static constexpr int Right = 8580;
    static constexpr int Top = 345;

    struct BoxPlace
    {
        int row = -1;
        EditorColumn column = EditorColumn::Decimal;
    };

    // Builds the controls on form; watcher sees the events of the row controls, the
    // value boxes and the scroll bar.
    ParamRows(const AppState &state, QWidget *form, QObject *watcher);
    ParamRows(const ParamRows &) = delete;
    ParamRows &operator=(const ParamRows &) = delete;

    // ---- List, rows and scrolling
    // The list the rows scroll through; marksGroups draws the line between groups of 16.
    void setList(const QVector<int> &list, bool marksGroups);
    const QVector<int> &list() const { return m_list; }
    // Shows that many rows (the scroll bar spans them).
    void setRowCount(int rows);
    int rowCount() const { return m_rowCount; }
    int position() const { return m_position; }
    // Bottom of the last row shown.
    int bottomTwips() const;
    QScrollBar *scrollBar() const { return m_scroll; }
    // The scroll bar moved: one step moves the values with their rows.
    void followScroll();
    // The thumb is dragged: only the titles follow, the values wait for the release.
    void followDrag();
    void goToTop();

    // Parameter shown in a row, -1 past the end of the list.
    int rowParameter(int row) const;
    QLineEdit *valueBox(int row, EditorColumn column) const { return m_rows[row].boxes[int(column)]; }
    const QLabel *nameHeading() const { return m_titles[1]; }
    const QLabel *decimalHeading() const { return m_titles[2]; }
    // The number or name of a row shown.
    bool isRowLabel(const QObject *object) const;
    std::optional<BoxPlace> placeOf(const QObject *box) const;
    std::optional<BoxPlace> focusedBox() const;

    // ---- What the rows show
    // Numbers, names, read-only look and the group line of the rows shown.
    void showTitles();
    void setRowTexts(int row, const EditorRowTexts &texts);
    void setAllRowTexts(const EditorRowTexts &texts);
    // All three boxes of a row from a raw value read from the drive (the meaning cut to fit).
    void writeRowValue(int row, int raw);
    // What a refresh read for a row. The box being typed in keeps what the person
    // typed, unless it only says the drive was away.
    void showRefreshed(int row, const EditorRowValue &value, const std::optional<BoxPlace> &focus);
    // A box of the row now shows raw, read from the drive.
    void noteShown(int row, int raw);
    // The raw value the row shows as read from the drive for its parameter.
    std::optional<int> shownValue(int row) const;
    bool showsOffline() const;
    // The row's value differs from the drive's last stored or recalled state.
    bool isRowMarkedChanged(int row) const;
    QString fitMeaning(const QString &text) const;

    // ---- Spin box
    bool isSpinButton(const QWidget *widget) const;
    bool spinHasFocus() const;
    QToolButton *spinButton(int index) const { return m_spin[index]; }
    // The box the spin box stands beside, while it is shown.
    std::optional<BoxPlace> spinPlace() const;
    void placeSpin(const BoxPlace &place);
    void hideSpin();

private:
    struct Row
    {
        QLabel *number = nullptr;
        QLabel *name = nullptr;
        QLineEdit *boxes[Columns] = {};
    };
    // The drive's raw value a row shows, as last read, with the parameter it was read
    // from (the rows change parameters when they scroll).
    struct ShownValue
    {
        int parameter = -1;
        int raw = 0;
    };

    void build(QObject *watcher);
    int px(int twips) const;
    void place(QWidget *widget, int left, int top, int width, int height) const;
    int rowTopTwips(int row) const;
    void setUpScrollBar();
    void showSeparator();
    void markRow(int row);
    EditorRowTexts rowTexts(int row) const;
    // The texts with the drive's value, and the raw value they show (none for a blank
    // or offline row); the changed mark follows that value.
    void showRow(int row, const EditorRowTexts &texts, std::optional<int> raw);
    void moveTextsOneStep(int step);

    const AppState &m_state;
    QWidget *m_form;
    Row m_rows[EditorRules::MaxRows];
    QLabel *m_titles[5] = {};
    QScrollBar *m_scroll = nullptr;
    QFrame *m_sepLine = nullptr;
    QWidget *m_boxSpin = nullptr;
    QToolButton *m_spin[2] = {};
    QLabel *m_textWidthTest = nullptr;

    QVector<int> m_list;
    bool m_marksGroups = true;
    int m_rowCount = EditorRules::MaxRows;
    int m_position = 0;
    int m_previousPosition = 0;
    std::optional<ShownValue> m_shown[EditorRules::MaxRows];
    std::optional<BoxPlace> m_spinPlace;
};

// Sets a box's text only when it changes; a box without the focus shows its start.
void SetTextIfChanged(QLineEdit *box, const QString &text);
