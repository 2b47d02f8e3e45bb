#pragma once

#include "kit/ui/ChildWindow.h"
#include "views/StatusWords.h"
#include "views/ui/BitBoxes.h"

class QLabel;
class QToolButton;

// The drive's alarm word, bit by bit, with the first alarm on a panel at the top.
class Alarms : public ChildWindow
{
    Q_OBJECT
public:
    static constexpr int WidthTwips = 3495;
    static constexpr int AllRowsHeightTwips = 4680;
    static constexpr int PanelOnlyHeightTwips = 800;

    explicit Alarms(Shell &shell, const WindowRow &windowRow, QWidget *parent = nullptr);

    QLabel *box(int bit) const { return m_boxes[bit]; }

    // Draws a newly read alarm word, only where a colour changes.
    void showWord(quint16 word);
    void showOffline();
    // Box of a bit shows "1".
    bool bitShown(int bit) const;

    void ButtonShowAll_Click(bool down);

protected:
    QSize designSizeTwips() const override;
    std::optional<int> defaultLeftTwips() const override { return 0; }
    std::optional<int> defaultTopTwips() const override { return 0; }
    void Form_Unload() override;

private:
    void setRowTitles();
    void setPanelColours(const QColor &background, const QColor &text);

    QLabel *m_titles[16] = {};
    QLabel *m_boxes[16] = {};
    QLabel *m_firstAlarm = nullptr;
    QToolButton *m_showAll = nullptr;
};

// The alarm poll: drives the traffic light and LastEnableState whether or not the
// window is open, and redraws the window when it is.
void RefreshAlarms(Shell &shell);
// RefreshAlarms, then the bit editor on the feedback alarm word when the feedback
// fault is on with a serial-protocol feedback (Hiperface, EnDat, REXROTH).
void ShowFeedbackAlarmDetail(Shell &shell);
