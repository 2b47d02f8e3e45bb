#pragma once

#include "kit/ui/ChildWindow.h"
#include "views/StatusWords.h"
#include "views/ui/BitBoxes.h"

class QLabel;

// The drive's status word, bit by bit.
class Status : public ChildWindow
{
    Q_OBJECT
public:
    static constexpr int LeftTwips = 3495;

    explicit Status(Shell &shell, const WindowRow &windowRow, QWidget *parent = nullptr);

    QLabel *box(int bit) const { return m_boxes[bit]; }

    // Draws a newly read status word, only where a colour changes.
    void showWord(quint16 word);
    void showOffline();

protected:
    QSize designSizeTwips() const override;
    std::optional<int> defaultLeftTwips() const override { return LeftTwips; }
    std::optional<int> defaultTopTwips() const override { return 0; }
    void Form_Unload() override;

private:
    void setRowTitles();

    QLabel *m_titles[16] = {};
    QLabel *m_boxes[16] = {};
};

// The status poll: redraws the window when it is open.
void RefreshStatus(Shell &shell);
