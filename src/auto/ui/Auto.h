#pragma once

#include "auto/AutoCommand.h"
#include "kit/ui/ChildWindow.h"

#include "link/DriveLink.h"

#include <array>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// "Automatic command mode": moves the motor with a test command written into
// parameter 50 in single, repeated or alternating steps, with vertical or sloped edges.
class Auto : public ChildWindow
{
    Q_OBJECT
public:
    explicit Auto(Shell &shell, const WindowRow &windowRow, QWidget *parent = nullptr);

    void ButtonAutoMode_Click(int index);
    void ButtonEdgeRight_Click();
    void ButtonEdgeOblic_Click();
    void ButtonRun_Pressed();
    void ButtonRun_Released();
    void ButtonSaveConfig_Click();
    void ButtonEnter_Click();
    void Timer1_Timer();
    void Timer2_Timer();

    int selectedMode() const;
    int amplitudeRaw() const { return m_amplitudeRaw; }
    // The amplitude the running sequence writes.
    int runningAmplitude() const { return m_sequence.amplitude(); }
    bool isRunning() const { return m_sequence.running(); }
    static inline const QString RunCaption = QStringLiteral("RUN");
    static inline const QString RunningCaption = QStringLiteral("RUNNING\nclick to stop");
    int priorCommandMode() const { return m_priorCommandMode; }
    // Runs the timer ticks due on the link's clock (the timers call it).
    void runDue();
    // Tells the person when the drive did not take a pulse of the run.
    void tellIfCommandLost();
    // The next tick of either timer on the link's clock; none while stopped.
    std::optional<qint64> nextDueUs() const;

    QSize sizeHint() const override;

protected:
    std::optional<int> defaultTopTwips() const override { return 0; }
    void Form_Activate() override;
    void Form_Unload() override;
    void saveWithLayout() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Field { A, Tx, T, S };
    void applyField(Field field);
    void setAmplitudeRaw(int raw);
    void applyLoopMode();
    bool readSlope();
    void askDigitalMode(const QString &firstLine);
    void selectMode(int mode);
    void pressEdge(bool sloped);
    void release();
    void rearmTimers();
    qint64 nowUs() const;

    AutoSequence m_sequence;
    // Names this window as the command's holder while a run is on.
    std::unique_ptr<DriveLink::Holder> m_holder;
    // The run was refused: another window held the line; nothing to stop.
    bool m_lineRefused = false;
    int m_txMs = 0;
    int m_periodMs = 0;
    int m_amplitudeRaw = 0;
    int m_priorCommandMode = 0;
    bool m_loading = true;
    bool m_releasing = false;
    Field m_focused = Field::A;
    QString m_amplitudeUnit;

    std::array<QPushButton *, 3> m_modeButtons{};
    QLineEdit *m_a = nullptr;
    QLabel *m_aUnit = nullptr;
    QLineEdit *m_tx = nullptr;
    QLineEdit *m_t = nullptr;
    QLabel *m_tLabel = nullptr;
    QLabel *m_tUnit = nullptr;
    QPushButton *m_edgeRight = nullptr;
    QPushButton *m_edgeOblic = nullptr;
    QLabel *m_sLabel = nullptr;
    QLineEdit *m_s = nullptr;
    QLabel *m_sUnit = nullptr;
    QPushButton *m_run = nullptr;
    QTimer *m_timer1 = nullptr;
    QTimer *m_timer2 = nullptr;
};
