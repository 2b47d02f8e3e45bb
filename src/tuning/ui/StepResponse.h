#pragma once

#include "kit/ui/ChildWindow.h"
#include "tuning/ScopeStepRecorder.h"
#include "tuning/StepRun.h"
#include "tuning/StepTries.h"

#include <memory>
#include <optional>

class FloodGauge;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;
class StepPlotView;

// "Step response": records a step of the speed or current loop, measures it and
// keeps each try beside the others with the gains it was made with; sweeps one gain
// over a list of values and always writes the original back. Nothing is stored in
// the drive's memory but by "Store".
class StepResponse : public ChildWindow
{
    Q_OBJECT
public:
    static inline const QString Section = QStringLiteral("STEP RESPONSE");
    // Time bases offered, ms a division.
    static constexpr int TimeBases[] = {1, 2, 3, 5, 10, 20, 50, 100, 200, 500};
    static constexpr int DefaultTimeBase = 5;

    explicit StepResponse(Shell &shell, const WindowRow &windowRow, QWidget *parent = nullptr);
    ~StepResponse() override;

    const StepTries &tries() const { return m_tries; }
    // The try marked best in the table; -1 for none.
    int bestTry() const;
    // True while a try or a sweep runs.
    bool running() const { return m_running; }
    // What a step or a sweep could not put back (the command, a gain, the command
    // mode), said in red until it is back.
    QString restoreWarning() const;

    void ButtonStep_Click();
    void ButtonSweep_Click();
    void ButtonAbort_Click();
    void ButtonWriteBack_Click();
    void ButtonStore_Click();
    void ButtonExportCsv_Click();
    void ButtonExportPicture_Click();
    void ButtonCopy_Click();
    void ButtonAddToReport_Click();
    void ButtonRemove_Click();
    void ButtonClose_Click();

    // Where the tries are kept with the layout: beside the settings file.
    static QString TriesFilePath(const QString &settingsFilePath);

protected:
    QSize designSizeTwips() const override { return {12600, 9600}; }
    bool Form_QueryUnload(CloseReason reason) override;
    void Form_Unload() override;
    void saveWithLayout() override;

private:
    // The request the controls describe; empty, after saying why, when they do not.
    std::optional<StepRequest> requestFromControls();
    // Held by no other window, and the drive online; else says why (naming the window).
    bool lineFree();
    // The loop and levels checked, digital mode agreed (asked as the automatic command
    // asks), the motor's move accepted once, and only then the drive put in digital
    // mode; false when the person or the drive says no, with nothing left changed.
    bool readyToMove(const StepRequest &request);
    // A try or sweep refused after this press changed the command mode: the mode goes back.
    void putModeBack(QString &text);
    // Runs work with the line kept for this window and the Abort button live.
    void runExclusive(const std::function<void()> &work);
    void showTry(const StepTry &step);
    void showTries();
    void showRunning();
    void showRestore();
    void tryPendingRestore();
    // Tries the pending restore; false, after saying so, while it is not all back.
    bool originalGainBack();
    // Adds what a try or sweep left to the pending restore.
    void keepPending(const StepRestore &left);
    void loadControls();
    void saveControls() const;
    QString unitText() const;

    StepTries m_tries;
    std::unique_ptr<ScopeStepRecorder> m_recorder;
    std::unique_ptr<StepRun> m_run;
    bool m_running = false;
    bool m_moveAccepted = false;
    bool m_closeAfterRun = false;
    // What a step or a sweep left changed and is put back before anything else.
    StepRestore m_pending;
    // The command mode this press changed to digital: put back when the try is refused.
    std::optional<int> m_modeChangedFrom;

    QComboBox *m_loop = nullptr;
    QLineEdit *m_from = nullptr;
    QLineEdit *m_to = nullptr;
    QLabel *m_fromUnit = nullptr;
    QLabel *m_toUnit = nullptr;
    QComboBox *m_timeBase = nullptr;
    QDoubleSpinBox *m_band = nullptr;
    QLineEdit *m_sweep = nullptr;
    QDoubleSpinBox *m_overshootLimit = nullptr;
    QPushButton *m_step = nullptr;
    QPushButton *m_sweepButton = nullptr;
    QPushButton *m_abort = nullptr;
    QPushButton *m_writeBack = nullptr;
    QPushButton *m_store = nullptr;
    QPushButton *m_exportCsv = nullptr;
    QPushButton *m_exportPicture = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_addToReport = nullptr;
    QPushButton *m_close = nullptr;
    FloodGauge *m_gauge = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_restore = nullptr;
    QLabel *m_limitNote = nullptr;
    StepPlotView *m_plot = nullptr;
    QTableWidget *m_table = nullptr;
    QTimer *m_restoreTimer = nullptr;
};
