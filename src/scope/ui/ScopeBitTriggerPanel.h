#pragma once

#include <QFrame>
#include <array>

class QLabel;
class QRadioButton;
class PersonService;
class ScopeSettings;

// The bit trigger dialog BoxBitTrigger over the graph: its caption, one option
// for each of the 16 bits of the channel's parameter, "OK" and "&Cancel". It
// shows the settings' bit dialog while that is open and hands it the choice.
class ScopeBitTriggerPanel : public QFrame
{
    Q_OBJECT
public:
    static constexpr int WidthTwips = 2880;
    static constexpr int HeightTwips = 3900;

    ScopeBitTriggerPanel(ScopeSettings &settings, PersonService &person, QWidget *parent);

    // Model → controls.
    void showDialog();

    // Event handlers of the controls, named after them.
    void ButtonBitTriggerOk_Click();
    void ButtonBitTriggerCancel_Click();

private:
    ScopeSettings &m_settings;
    PersonService &m_person;
    QLabel *m_caption = nullptr;
    std::array<QRadioButton *, 16> m_options{};
};
