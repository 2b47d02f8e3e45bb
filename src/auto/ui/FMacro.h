#pragma once

#include "auto/MacroDefinition.h"
#include "kit/ui/ChildWindow.h"

#include <optional>

class QLabel;
class QPushButton;

// "Macro": two buttons that write one user-chosen parameter with one of two values.
class FMacro : public ChildWindow
{
    Q_OBJECT
public:
    explicit FMacro(Shell &shell, const WindowRow &windowRow, QWidget *parent = nullptr);

    void ButtonOn_Click();
    void ButtonOff_Click();
    void txtMacroName_DblClick();

    QString definitionText() const { return m_definition; }
    std::optional<MacroDefinition> macro() const { return m_macro; }
    QSize sizeHint() const override;

protected:
    std::optional<int> defaultTopTwips() const override { return 0; }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void decode(const QString &text);
    void write(bool on);

    QString m_definition;
    QString m_fallback;
    // Nothing is written before a usable definition was ever decoded.
    std::optional<MacroDefinition> m_macro;
    QLabel *m_name = nullptr;
    QPushButton *m_on = nullptr;
    QPushButton *m_off = nullptr;
};
