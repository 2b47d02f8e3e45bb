#pragma once

#include "kit/ui/ChildWindow.h"

class QLabel;

// "Calibration": starts the drive's own calibration sequence and shows its steps
// (read by the main window's supervision while the window is open).
class Calibration : public ChildWindow
{
    Q_OBJECT
public:
    explicit Calibration(Shell &shell, const WindowRow &windowRow, QWidget *parent = nullptr);

    QString text() const;
    // The supervision read the calibration step (57).
    void showStep(int step);

    void ButtonStart_Click();
    void ButtonCancel_Click();
    void ButtonClose_Click();

    QSize sizeHint() const override;

protected:
    void Form_Unload() override;

private:
    void writeQuietly(int value, int parameter);
    QLabel *m_text = nullptr;
};
