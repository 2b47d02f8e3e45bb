#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <array>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QToolButton;
class ScopeSettings;
class SlideSwitch;

// The settings column on the left of the scope window: the two channel boxes
// (parameter text and list, units, invert, scale bar and its spin buttons), the
// time base and the trigger. It shows ScopeSettings and hands it what the person
// does there.
class ScopeChannelPanel : public QWidget
{
    Q_OBJECT
public:
    // The column in the window (1/1440 inch).
    static constexpr int LeftTwips = 60;
    static constexpr int WidthTwips = 2400;

    ScopeChannelPanel(ScopeSettings &settings, QWidget *parent);

    // Model → controls.
    void showSettings();
    void fillLists();
    void focusTimeBase();
    // Enter in the text box that last had the focus (the window's default button).
    void enterLastText();

    // Event handlers of the controls, named after them.
    void ButtonListDown_Click(int channel);
    void ListParam_Click(int channel);
    void BoxScaleBar_DblClick(int channel);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct ChannelControls
    {
        QFrame *box = nullptr;
        QLabel *label = nullptr;
        QLineEdit *text = nullptr;
        QToolButton *listDown = nullptr;
        QListWidget *list = nullptr;
        QLabel *units = nullptr;
        QToolButton *invert = nullptr;
        QFrame *scaleBar = nullptr;
        std::array<QLabel *, 16> bar{};
        QToolButton *spinUp = nullptr;
        QToolButton *spinDown = nullptr;
        QElapsedTimer listFocusLost;
    };

    void buildChannel(int c, int top);
    void buildTimeBase(int top);
    void buildTrigger(int top);
    void showChannel(int c);
    void textEnter(QLineEdit *box);
    ChannelControls &channel(int c);
    int px(int twips) const;

    ScopeSettings &m_settings;
    std::array<ChannelControls, 2> m_channels;
    QFrame *m_boxTimeBase = nullptr;
    QLineEdit *m_timeBase = nullptr;
    QFrame *m_boxTrigger = nullptr;
    QFrame *m_boxTrigChannel = nullptr;
    SlideSwitch *m_triggerSwitch = nullptr;
    QLabel *m_lblTrigOn = nullptr;
    QLabel *m_lblTrigOff = nullptr;
    QRadioButton *m_optTrigger[2] = {};
    QToolButton *m_edgePos = nullptr;
    QToolButton *m_edgeNeg = nullptr;
    QLabel *m_lblLevel = nullptr;
    QLineEdit *m_level = nullptr;
    QToolButton *m_levelUp = nullptr;
    QToolButton *m_levelDown = nullptr;
    QLabel *m_lineTrigLevel = nullptr;
    QLabel *m_lblPosition = nullptr;
    QLineEdit *m_position = nullptr;
    QToolButton *m_positionLeft = nullptr;
    QToolButton *m_positionRight = nullptr;
    QLabel *m_lineTrigPos = nullptr;
    QCheckBox *m_saturation = nullptr;
    QLineEdit *m_lastText = nullptr;
};
