#pragma once

#include "kit/ui/ChildWindow.h"

class QLabel;
class QPushButton;

// "Setup tool": finds the motor's electric zero ("Go", the drive in setup mode) and
// keeps it ("Store"): as the feedback shift angle, or as a Hiperface encoder's zero.
// A drive left in setup mode is reset when the window closes.
class SetupForm : public ChildWindow
{
    Q_OBJECT
public:
    explicit SetupForm(Shell &shell, const WindowRow &windowRow, QWidget *parent = nullptr);

    QString text() const;

    void Form_Activate() override;
    void ButtonZeroAdjust_Click();
    void ButtonGo_Click();
    void ButtonStore_Click();
    void ButtonClose_Click();

    QSize sizeHint() const override;

protected:
    bool Form_QueryUnload(CloseReason reason) override;

private:
    void setText(const QString &text);
    // Says text in the window and to the person (a failure the person must see).
    void tell(const QString &text);
    std::optional<int> read(int parameter);

    QLabel *m_text = nullptr;
    QPushButton *m_store = nullptr;
    bool m_checkedOnClose = false;
};
