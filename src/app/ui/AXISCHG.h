#pragma once

#include <QWidget>

class Shell;
class QFrame;
class QMdiSubWindow;
class QPushButton;
class QRadioButton;
struct WindowLayoutRecord;

// "Axis": chooses the axis of a multi-drop line that every request addresses and
// scans the fifteen addresses for drives that answer.
class AXISCHG : public QWidget
{
    Q_OBJECT
public:
    static constexpr int AxisCount = 15;
    static constexpr int WindowCode = 9;

    explicit AXISCHG(Shell &shell, QWidget *parent = nullptr);

    // Reopened from a saved layout: the window keeps its docked place, only the
    // minimised state is taken from the record.
    void applyLayoutRecord(const WindowLayoutRecord &record);
    // While "Change drive axis" carries its check mark: top 0, at the right edge of
    // the main window. Also done by the window itself when the workspace is resized.
    void dockTopRight();

public slots:
    void OptAxisSelected_Click(int axis);
    void ButtonScan_Click();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
    void Form_Activate();
    void setIndicator(int axis, bool answered);
    void setIndicatorColour(int axis, const QColor &colour);
    QWidget *frameWidget();
    void placeTopRight(int gapTwips);

    Shell &m_shell;
    QRadioButton *m_options[AxisCount] = {};
    QFrame *m_indicators[AxisCount] = {};
    QWidget *m_rows = nullptr;
    QMdiSubWindow *m_watchedFrame = nullptr;
    bool m_placed = false;
};
