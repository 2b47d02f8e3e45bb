#pragma once

#include "kit/ui/ChildWindow.h"
#include "views/MotorStateModel.h"
#include "views/ui/BitBoxes.h"

#include <QPointF>

class QLabel;
class MotorDial;

// Revolution counter, speed and resolver position, with a dial turning with the resolver.
class Statemot : public ChildWindow
{
    Q_OBJECT
public:
    explicit Statemot(Shell &shell, const WindowRow &windowRow, QWidget *parent = nullptr);

    // Shows the three panel texts and turns the pointer to the resolver position.
    void showValues(const MotorStateTexts &texts);
    // "Offline" in every panel; the pointer stays where it is.
    void showOffline();

    // Pointer end relative to the dial centre, in units of the dial's width.
    QPointF pointerEnd() const;

protected:
    QSize designSizeTwips() const override;
    std::optional<int> defaultTopTwips() const override { return 0; }
    void Form_Unload() override;

private:
    QLabel *m_turns = nullptr;
    QLabel *m_speed = nullptr;
    QLabel *m_resolver = nullptr;
    MotorDial *m_dial = nullptr;
};

// One supervision tick of the motor state window.
void RefreshMotorState(Shell &shell);
