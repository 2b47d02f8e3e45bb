#pragma once

#include "kit/ui/ChildWindow.h"
#include "scope/ScopeData.h"

#include <memory>

class QFrame;
class QPushButton;
class FloodGauge;
class ScopeAcquisition;
class ScopeAnalysisPanel;
class ScopeBitTriggerPanel;
class ScopeChannelPanel;
class ScopeDisplay;
class ScopeFileCommands;
class ScopeGraphPanel;
class ScopeSettings;
struct ScopePicture;

// The two-channel scope window (caption "Scope"): the channel, time base and
// trigger column on the left (ScopeChannelPanel), the graph with its zero strip
// (ScopeGraphPanel) and the bit trigger dialog over it (ScopeBitTriggerPanel),
// the acquisition gauge and the command buttons below, the analysis panel on the
// right (ScopeAnalysisPanel); the buttons' file commands are ScopeFileCommands.
// A thin view over ScopeSettings, ScopeAcquisition and ScopeDisplay: it builds
// the parts, connects them to the models and lays them out.
class Oscillo : public ChildWindow
{
    Q_OBJECT
public:
    explicit Oscillo(Shell &shell, const WindowRow &windowRow, QWidget *parent = nullptr);
    ~Oscillo() override;

    ScopeSettings &settings() { return *m_settings; }
    ScopeAcquisition &acquisition() { return *m_acquisition; }
    ScopeDisplay &display() { return *m_display; }
    TraceStore &traces() { return m_traces; }
    MeasurementInfo &measurementInfo() { return m_info; }

    // Collects the finished record (the supervision found the recorder stopped).
    void StartMeasure_suite();
    // Place, size and analysis panel of a window reopened from the saved layout.
    void applyLayoutRecord(const WindowLayoutRecord &record) override;
    bool analysisShown() const;
    // What the printed page and the exported picture show.
    ScopePicture picture() const;

    // Event handlers of the controls, named after them.
    void ButtonSingleShoot_Click();
    void ButtonContinous_Click();
    void ButtonExit_Click();
    void ButtonAdvanced_Click();
    void ButtonStoreTrace_Click();
    void ButtonRecallTrace_Click();
    void ButtonSaveConfig_Click();
    void ButtonPrint_Click();
    // The scope's picture and settings into the commissioning report's list.
    void ButtonAddToReport_Click();
    // Ctrl+C: the traces as tab-separated rows (time, channel 1, channel 2) on the clipboard.
    void CopyTraces();
    void ButtonEnterDefault_Click();
    void ButtonListDown_Click(int channel);
    void ListParam_Click(int channel);
    void BoxScaleBar_DblClick(int channel);

protected:
    QSize designSizeTwips() const override;
    std::optional<int> defaultLeftTwips() const override { return 0; }
    std::optional<int> defaultTopTwips() const override { return 0; }
    void Form_Activate() override;
    bool Form_QueryUnload(CloseReason reason) override;
    void Form_Unload() override;
    QString layoutRecordText() const override;
    void saveWithLayout() override;

    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildButtons();
    void connectModels();
    void Form_Load();
    void Form_Resize();

    // Model → controls.
    void showSettings();
    void showGauge();
    void tracesCollected();

    void pointerOverBackground(QObject *watched);

    void setAnalysisShown(bool shown);

    int twips(int pixels) const;
    int outerWidthTwips() const;
    int outerHeightTwips() const;

    TraceStore m_traces;
    MeasurementInfo m_info;
    ScopeSettings *m_settings = nullptr;
    ScopeAcquisition *m_acquisition = nullptr;
    ScopeDisplay *m_display = nullptr;

    ScopeChannelPanel *m_channelPanel = nullptr;
    QPushButton *m_enterDefault = nullptr;
    ScopeGraphPanel *m_graphPanel = nullptr;
    ScopeBitTriggerPanel *m_bitTrigger = nullptr;
    ScopeAnalysisPanel *m_panel = nullptr;
    std::unique_ptr<ScopeFileCommands> m_commands;

    FloodGauge *m_gauge = nullptr;
    QFrame *m_buttons = nullptr;
    QPushButton *m_singleShot = nullptr;
    QPushButton *m_continuous = nullptr;
    QPushButton *m_advanced = nullptr;
    QPushButton *m_exit = nullptr;
    QPushButton *m_storeTrace = nullptr;
    QPushButton *m_recallTrace = nullptr;
    QPushButton *m_saveConfig = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_addToReport = nullptr;

    QSize m_graphSizeAtLoad; // twips
    QSize m_lastGraphSize;   // twips
    bool m_firstLayout = true;
    bool m_inLayout = false;
    bool m_shown = false;
};
