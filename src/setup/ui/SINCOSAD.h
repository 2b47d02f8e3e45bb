#pragma once

#include "kit/ui/ChildWindow.h"
#include "setup/FeedbackTools.h"

class QLabel;
class QPushButton;
class QTimer;

// "Sine/Cosine Factor adjusting": measures the maxima of the feedback's sine and
// cosine (180, 181) while the motor turns, with the factor 12 at 1.0, and writes the
// correcting factor, or puts the old one back.
class SINCOSAD : public ChildWindow
{
    Q_OBJECT
public:
    explicit SINCOSAD(Shell &shell, const WindowRow &windowRow, QWidget *parent = nullptr);

    QTimer *refreshTimer() const { return m_timer; }
    const SineCosine::Maxima &maxima() const { return m_maxima; }

    void TimerRefresh_Timer();
    void ButtonWrite_Click();
    void ButtonReset_Click();
    void ButtonCancel_Click();

    QSize sizeHint() const override;

protected:
    bool Form_QueryUnload(CloseReason reason) override;
    void Form_Unload() override;

private:
    // Writes 12 and reads it back: true when the drive holds the value.
    bool writeFactor(int value, bool quiet);
    QLabel *panel(const char *name, int left, int top, int width);
    void showFactor();

    SineCosine::Maxima m_maxima;
    std::optional<int> m_oldFactor;
    bool m_written = false;
    bool m_unitySet = false;
    QLabel *m_sine = nullptr;
    QLabel *m_cosine = nullptr;
    QLabel *m_factor = nullptr;
    QLabel *m_factorNorm = nullptr;
    QLabel *m_old = nullptr;
    QLabel *m_oldNorm = nullptr;
    QPushButton *m_write = nullptr;
    QTimer *m_timer = nullptr;
};
