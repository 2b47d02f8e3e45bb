#pragma once

#include "params/ParameterEditorModel.h"
#include "kit/ui/ChildWindow.h"

#include <QVector>
#include <optional>

class QFrame;
class QKeyEvent;
class QMouseEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTimer;
class QToolButton;

// The parameter editor "Parameters Values": up to 16 rows of parameters with their
// number, name and value in decimal, hexadecimal and engineering units, refreshed
// from the drive every 50 ms while the window is active. Any value column can be
// edited (Enter writes), stepped with the spin buttons or Page Up/Down, and the arrow
// keys move between rows and scroll. Parameters 64 and above are read-only.
class Param : public ChildWindow
{
    Q_OBJECT
public:
    static constexpr int LayoutCode = 5;
    static constexpr int Columns = 3;

    explicit Param(Shell &shell, QWidget *parent = nullptr);

    QSize sizeHint() const override;

    // ---- State, for the main window and tests
    int RowCount() const { return m_rowCount; }
    int scrollPosition() const { return m_position; }
    int refreshGroup() const { return m_refreshGroup; }
    const QVector<int> &EditorList() const { return m_list; }
    // Parameter shown in a row, -1 past the end of the list.
    int rowParameter(int row) const;
    QLineEdit *valueBox(int row, EditorColumn column) const { return m_rows[row].boxes[int(column)]; }
    QTimer *refreshTimer() const { return m_timer; }
    // Runs while the window is not in front: it brings back rows that show "Offline".
    QTimer *offlineWatchTimer() const { return m_offlineWatch; }
    // The row's value differs from the drive's last stored or recalled state.
    bool isRowMarkedChanged(int row) const;

    // ---- Handlers, named after control and event
    void Form_Activate() override;
    void Form_Deactivate() override;
    void TimerRefresh_Timer();
    // Not in front, the rows are not refreshed; but rows left "Offline" by a drive that
    // answers again are read once, so no window goes on saying the drive is away.
    void TimerOfflineWatch_Timer();
    void Button_Default_Click();
    void ButtonSpin_Click(int index);
    void Button_Save_Click();
    void Button_Bitedit_Click();
    void Button_Print_All_Click();
    void Button_Exit_Click();
    void VScroll1_Change();
    void VScroll1_Scroll();
    // The filter box: the rows show only the parameters its text finds.
    void TxtFilter_Change();

    // Prints parameters 0..95 as read now from the drive on the shell's printer.
    void PrintParameterList();

protected:
    QSize designSizeTwips() const override;
    void Form_Unload() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void placeFilter();
    struct Row
    {
        QLabel *number = nullptr;
        QLabel *name = nullptr;
        QLineEdit *boxes[Columns] = {};
    };
    struct BoxPlace
    {
        int row = -1;
        EditorColumn column = EditorColumn::Decimal;
    };

    void buildRows();
    void buildCommands();
    void arrangeRows();
    void setUpScrollBar();
    // EditorList from the list choice and the filter text.
    void rebuildList();
    void markRow(int row);
    void fitFrame();
    void goToTop();

    // Numbers, names, read-only look and the group line of the visible rows.
    void ShowRowTitles();
    void showSeparator();
    void moveTextsOneStep(int step);
    // The texts of a row and the raw value read from the drive that they show
    // (nothing for a blank or offline row); the changed mark follows that value.
    void setRowTexts(int row, const EditorRowTexts &texts, std::optional<int> raw = std::nullopt);
    EditorRowTexts rowTexts(int row) const;
    // All three boxes of a row from a raw value (the meaning cut to fit).
    void writeRowValue(int row, int raw);
    QString fitMeaning(const QString &text) const;

    std::optional<BoxPlace> placeOf(const QObject *box) const;
    std::optional<BoxPlace> focusedBox() const;
    bool spinHasFocus() const;
    void hideSpin();
    void placeSpin(const BoxPlace &place);

    // Drive access of the window; nothing while the drive cannot be read.
    std::optional<int> readParameter(int parameter);
    // Enter in the box at place: writes what was typed there, then shows the drive's value.
    void enterValue(const BoxPlace &place);
    // Tells the range when text, which writes nothing, is a number no word of the column holds.
    void tellOutOfRange(EditorColumn column, const QString &text, int parameter);
    void writeParameter(int value, int parameter);

    void readIntoBox(const BoxPlace &place);
    void focusAgain(const BoxPlace &place);
    void applyKey(EditorKey key, const BoxPlace &place);
    void spinStep(const BoxPlace &place, int step);
    void openAdjustFactor();

    void TxtParameter_GotFocus(const BoxPlace &place);
    void TxtParameter_LostFocus(const BoxPlace &place, QWidget *newFocus);
    void TxtParameter_DblClick(const BoxPlace &place);
    bool TxtParameter_KeyDown(const BoxPlace &place, QKeyEvent *event);
    bool TxtParameter_MouseDown(const BoxPlace &place, QMouseEvent *event);

    // Layout
    int rowTopTwips(int row) const;
    int commandTopTwips() const;
    int formHeightTwips() const;

    Row m_rows[EditorRules::MaxRows];
    QLabel *m_titles[5] = {};
    QScrollBar *m_scroll = nullptr;
    QWidget *m_boxSpin = nullptr;
    QToolButton *m_spin[2] = {};
    QFrame *m_sepLine = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_bitedit = nullptr;
    QPushButton *m_printAll = nullptr;
    QPushButton *m_exit = nullptr;
    QPushButton *m_default = nullptr;
    QTimer *m_timer = nullptr;
    QTimer *m_offlineWatch = nullptr;
    QFrame *m_boxWaitPrint = nullptr;
    QLabel *m_textWidthTest = nullptr;
    QLineEdit *m_filter = nullptr;
    int m_wheelAngle = 0; // wheel turn not yet scrolled, in eighths of a degree

    QVector<int> m_list;
    bool m_fullList = true;
    int m_rowCount = EditorRules::MaxRows;
    int m_position = 0;
    int m_previousPosition = 0;
    int m_refreshGroup = 0;
    int m_identitySum = 0;
    std::optional<BoxPlace> m_spinPlace;
    // The drive's raw value each row shows, as last read, with the parameter it was
    // read from (the rows change parameters when they scroll).
    struct ShownValue
    {
        int parameter = -1;
        int raw = 0;
    };
    std::optional<ShownValue> m_shown[EditorRules::MaxRows];
    // The box that the pending mouse press gave the focus to: that click selects its text.
    QObject *m_clickFocused = nullptr;
    // Set while the window talks to the drive: a tick or a focus change arriving
    // from a message box shown in the middle of a write must not start another exchange.
    bool m_busy = false;
    bool m_shownOnce = false;
};
