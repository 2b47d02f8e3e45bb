#pragma once

#include "kit/ui/ChildWindow.h"
#include "setup/LoopSetup.h"

#include <QHash>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// "Regulation loop ": the drive's regulation chain as a block diagram. Each block
// opens the adjust window of its parameter group (the right button closes it); the
// control panel switches between speed-loop and current-loop control (26) and the
// two check boxes set the encoder input bits of 14. The drawing follows the
// feedback kind and the loop mode.
class SCHEMA : public ChildWindow
{
    Q_OBJECT
public:
    static constexpr int SpeedCommandLeft[2] = {1590, 90}; // by option: current loop, speed loop
    static constexpr int SpeedCommandTop[2] = {2730, 2040};

    explicit SCHEMA(Shell &shell, const WindowRow &windowRow, QWidget *parent = nullptr);

    bool isCurrentLoop() const { return m_currentLoop; }
    const LoopDiagram::Look &look() const { return m_look; }
    const LoopDiagram::Paths &paths() const { return m_paths; }
    // Where a block sits, in 1/1440 inch from the window's top left.
    QPoint blockPositionTwips(const QString &name) const;

    // ---- Handlers, named after control and event
    void Form_Activate() override;
    void OptSpeedorCurrentLoop_Click(int index);
    void ChkEncoderInput_Click();
    void ChkResetCounter_Click();
    void Block_Click(int group);
    void Block_RightDown(int group);

    QSize sizeHint() const override;

protected:
    QSize designSizeTwips() const override;
    std::optional<int> defaultLeftTwips() const override { return 0; }
    std::optional<int> defaultTopTwips() const override { return 0; }
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *block(const char *name, const QString &caption, int group, int left, int top, int width, int height);
    QLabel *label(const char *name, const QString &text, int left, int top, int width, int height, bool framed = false);
    void applyLook();
    void applyLoopMode(bool currentLoop);
    void applyPaths();
    void encoderBoxClicked(QCheckBox *clicked);

    bool m_currentLoop = false;
    LoopDiagram::Look m_look;
    LoopDiagram::Paths m_paths{true, false};
    QHash<QObject *, int> m_groups;

    QPushButton *m_command = nullptr;
    QPushButton *m_speedController = nullptr;
    QPushButton *m_currentController = nullptr;
    QPushButton *m_motor = nullptr;
    QPushButton *m_resolver = nullptr;
    QPushButton *m_encoderSimul = nullptr;
    QPushButton *m_can = nullptr;
    QPushButton *m_codslave = nullptr;
    QLabel *m_speedLabel = nullptr;
    QLabel *m_limitation = nullptr;
    QLabel *m_feedbackLabel = nullptr;
    QLabel *m_letter = nullptr;
    QLabel *m_encoderInput = nullptr;
    QLabel *m_counter = nullptr;
    QLabel *m_encoderOutput = nullptr;
    QGroupBox *m_control = nullptr;
    QRadioButton *m_option[2] = {};
    QCheckBox *m_chkEncoderInput = nullptr;
    QCheckBox *m_chkResetCounter = nullptr;
};
