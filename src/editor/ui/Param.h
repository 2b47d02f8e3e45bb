#pragma once

#include "app/AppState.h"
#include "editor/ui/ParamRows.h"
#include "kit/ui/ChildWindow.h"
#include "params/ParameterEditorModel.h"

#include <QVector>
#include <memory>
#include <optional>

class ParamPrintAll;
class QKeyEvent;
class QLineEdit;
class QMouseEvent;
class QPushButton;
class QTimer;

// The parameter editor "Parameters Values": up to 16 rows of parameters with their
// number, name and value in decimal, hexadecimal and engineering units, refreshed
// from the drive every 50 ms while the window is active. Any value column can be
// edited (Enter writes), stepped with the spin buttons or Page Up/Down, and the arrow
// keys move between rows and scroll. Parameters 64 and above are read-only.
// The window wires its rows (ParamRows), the refresh (EditorRefresh) and the print
// (ParamPrintAll) to its controls, keys and timers.
class Param : public ChildWindow
{
    Q_OBJECT
public:
    static constexpr int LayoutCode = 5;

    explicit Param(Shell &shell, const WindowRow &windowRow, QWidget *parent = nullptr);
    ~Param() override;

    QSize sizeHint() const override;

    // ---- State, for the main window and tests
    int RowCount() const { return m_rows->rowCount(); }
    int scrollPosition() const { return m_rows->position(); }
    int refreshGroup() const { return m_refresh.group(); }
    const QVector<int> &EditorList() const { return m_rows->list(); }
    // Parameter shown in a row, -1 past the end of the list.
    int rowParameter(int row) const { return m_rows->rowParameter(row); }
    QLineEdit *valueBox(int row, EditorColumn column) const { return m_rows->valueBox(row, column); }
    QTimer *refreshTimer() const { return m_timer; }
    // Runs while the window is not in front: it brings back rows that show "Offline".
    QTimer *offlineWatchTimer() const { return m_offlineWatch; }
    // The row's value differs from the drive's last stored or recalled state.
    bool isRowMarkedChanged(int row) const { return m_rows->isRowMarkedChanged(row); }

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
    using BoxPlace = ParamRows::BoxPlace;

    void buildCommands();
    void placeFilter();
    // The rows shown, the command buttons below them and the print panel over them.
    void arrangeRows(int rowCount);
    // EditorList from the list choice and the filter text.
    void rebuildList();
    void fitFrame();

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
    int commandTopTwips() const;
    int formHeightTwips() const;

    std::unique_ptr<ParamRows> m_rows;
    std::unique_ptr<ParamPrintAll> m_printing;
    EditorRefresh m_refresh{m_shell.link(), m_shell.state().lastRead, m_shell.state().stored};
    QPushButton *m_save = nullptr;
    QPushButton *m_bitedit = nullptr;
    QPushButton *m_printAll = nullptr;
    QPushButton *m_exit = nullptr;
    QPushButton *m_default = nullptr;
    QTimer *m_timer = nullptr;
    QTimer *m_offlineWatch = nullptr;
    QLineEdit *m_filter = nullptr;
    int m_wheelAngle = 0; // wheel turn not yet scrolled, in eighths of a degree

    bool m_fullList = true;
    // The box that the pending mouse press gave the focus to: that click selects its text.
    QObject *m_clickFocused = nullptr;
    // Set while the window talks to the drive: a tick or a focus change arriving
    // from a message box shown in the middle of a write must not start another exchange.
    bool m_busy = false;
    bool m_shownOnce = false;
};
