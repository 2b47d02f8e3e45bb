#pragma once

#include "kit/ui/ChildWindow.h"

class LineLog;
class LineLogTable;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// "Line log": every frame on the line with its time, direction, bytes and meaning,
// time-outs, bad check characters and refused exchanges marked; a filter by
// parameter or kind, pause, and the rows shown saved as text or as JSON lines.
class LineLogWindow : public ChildWindow
{
    Q_OBJECT
public:
    explicit LineLogWindow(Shell &shell, const WindowRow &windowRow, QWidget *parent = nullptr);

    LineLogTable &table() const { return *m_table; }
    QTableView *view() const { return m_view; }

    void ButtonPause_Click();
    void ButtonSaveText_Click();
    void ButtonSaveJson_Click();
    void ButtonClear_Click();
    void ButtonClose_Click();

protected:
    QSize designSizeTwips() const override { return {12000, 6600}; }

private:
    void applyFilter();
    void showState();
    void save(bool json);

    LineLog &m_log;
    LineLogTable *m_table = nullptr;
    QTableView *m_view = nullptr;
    QLineEdit *m_parameter = nullptr;
    QComboBox *m_kind = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_pause = nullptr;
};
