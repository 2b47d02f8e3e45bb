#pragma once

#include "kit/ui/ChildWindow.h"

class QFrame;
class QPushButton;
class QRadioButton;

// "Axis": chooses the axis of a multi-drop line that every request addresses and
// scans the fifteen addresses for drives that answer.
class AXISCHG : public ChildWindow
{
    Q_OBJECT
public:
    static constexpr int AxisCount = 15;

    explicit AXISCHG(Shell &shell, const WindowRow &windowRow, QWidget *parent = nullptr);

    // Reopened from a saved layout: the window keeps its docked place, only the
    // minimised state is taken from the record.
    void applyLayoutRecord(const WindowLayoutRecord &record) override;
    // While "Change drive axis" carries its check mark: top 0, at the right edge of
    // the main window. Also done by the window itself when the workspace is resized.
    void dockTopRight();

public slots:
    void OptAxisSelected_Click(int axis);
    void ButtonScan_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    std::optional<int> defaultLeftTwips() const override;
    std::optional<int> defaultTopTwips() const override { return 0; }
    void Form_Activate() override;

private:
    void Form_Load();
    int leftForGap(int gapTwips) const;
    void setIndicator(int axis, bool answered);
    void setIndicatorColour(int axis, const QColor &colour);
    void placeTopRight(int gapTwips);

    QRadioButton *m_options[AxisCount] = {};
    QFrame *m_indicators[AxisCount] = {};
    QWidget *m_rows = nullptr;
};
