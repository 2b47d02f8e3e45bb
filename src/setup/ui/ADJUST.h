#pragma once

#include "kit/ui/ChildWindow.h"

#include <QVector>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;

// An adjust window: the rows of one adjust group (number, name, live value, step
// buttons), refreshed from the drive every 300 ms while it is the active window.
// Enter writes the typed value, the step buttons and Page Up/Down move it by one
// displayed unit, a double click opens the bit editor. One window per group.
class ADJUST : public ChildWindow
{
    Q_OBJECT
public:
    ADJUST(Shell &shell, const WindowRow &windowRow, int group, QWidget *parent = nullptr);

    int group() const { return m_group; }
    int rowCount() const { return int(m_parameters.size()); }
    int rowParameter(int row) const { return row >= 0 && row < rowCount() ? m_parameters[row] : -1; }
    int focusedRow() const { return m_focusRow; }
    QLineEdit *valueBox(int row) const { return m_rows[row].value; }
    QTimer *refreshTimer() const { return m_timer; }

    // ---- Handlers, named after control and event
    void Form_Activate() override;
    void Form_Deactivate() override;
    void TimerRefresh_Timer();
    void ButtonEnter_Click();
    void ButtonSpinUp_Click(int row);
    void ButtonSpinDown_Click(int row);

    // The group's row count changed (identification): the rows follow at once.
    void rebuildRows();

protected:
    QSize designSizeTwips() const override;
    void Form_Unload() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Row
    {
        QLabel *number = nullptr;
        QLabel *name = nullptr;
        QLineEdit *value = nullptr;
        QToolButton *up = nullptr;
        QToolButton *down = nullptr;
    };

    void ensureRows(int count);
    void showRows();
    int rowOf(const QObject *box) const;
    void showAllOffline();
    void step(int row, int direction);
    std::optional<int> readParameter(int parameter);
    void writeParameter(int value, int parameter);
    void showValue(int row, int raw);
    int panelHeightTwips() const;
    int formHeightTwips() const;
    int outerHeightTwips() const;

    int m_group;
    QVector<int> m_parameters;
    QVector<Row> m_rows;
    QFrame *m_panel = nullptr;
    QPushButton *m_enter = nullptr;
    QTimer *m_timer = nullptr;
    int m_focusRow = -1;
    bool m_busy = false;
};
