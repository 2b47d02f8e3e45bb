#pragma once

#include "kit/ui/ChildWindow.h"
#include "setup/MotorSetup.h"

class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

// "Motor setup": the motor kind and feedback kind of the drive word (0), applied
// with "&OK" or when the window loses activation (after a question), then stored
// in the drive. Shows the detected encoder model, clears a Hiperface position and
// writes an EnDat encoder's data block as a report into the file editor.
class MOTOR : public ChildWindow
{
    Q_OBJECT
public:
    explicit MOTOR(Shell &shell, const WindowRow &windowRow, QWidget *parent = nullptr);

    const MotorOptionState &options() const { return m_options; }

    // ---- Handlers, named after control and event
    void Form_Load();
    void Form_Deactivate() override;
    void OptMotorType_Click(int index);
    void OptCaptorType_Click(int index);
    void ButtonOK_Click();
    void ButtonCancel_Click();
    void ButtonRaz_Click();
    void ButtonYes_Click();
    void ButtonNo_Click();
    void FbInfoCmd_Click();
    void MotorSetupToolCmd_Click();

    QSize sizeHint() const override;

protected:
    QSize designSizeTwips() const override;
    bool Form_QueryUnload(CloseReason reason) override;

private:
    void showOptions();
    // Applies the selection; false keeps the window open ("&OK" refused for torque).
    bool applySelection(bool activationLost);
    void setGauge(qint64 startUs);
    void writeFeedbackReport();

    MotorOptionState m_options;
    bool m_ask = false;
    bool m_applying = false;
    bool m_closing = false;

    QRadioButton *m_motor[2] = {};
    QRadioButton *m_captor[5] = {};
    QButtonGroup *m_motorGroup = nullptr;
    QButtonGroup *m_captorGroup = nullptr;
    QGroupBox *m_detected = nullptr;
    QLabel *m_detectedText = nullptr;
    QPushButton *m_raz = nullptr;
    QPushButton *m_fbInfo = nullptr;
    QPushButton *m_setupTool = nullptr;
    QFrame *m_warning = nullptr;
    QProgressBar *m_gauge = nullptr;
    QPushButton *m_no = nullptr;
};
