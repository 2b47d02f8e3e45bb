#pragma once

#include "app/ui/ChildWindow.h"
#include "scope/ScopeData.h"

#include <QElapsedTimer>
#include <array>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;
class FloodGauge;
class ScopeAcquisition;
class ScopeDisplay;
class ScopeGraphView;
class ScopeSettings;
class SlideSwitch;
class ZeroStripView;
struct ScopePicture;

// The two-channel scope window (caption "Scope"): channel, time base and trigger
// settings on the left, the graph with its zero strip, the acquisition gauge and
// the command buttons below, the analysis panel on the right. A thin view over
// ScopeSettings, ScopeAcquisition and ScopeDisplay.
class Oscillo : public ChildWindow
{
    Q_OBJECT
public:
    static constexpr int LayoutCode = 4;

    explicit Oscillo(Shell &shell, QWidget *parent = nullptr);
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
    void ButtonEnterDefault_Click();
    void ButtonListDown_Click(int channel);
    void ListParam_Click(int channel);
    void BoxScaleBar_DblClick(int channel);
    void ButtonBitTriggerOk_Click();
    void ButtonBitTriggerCancel_Click();
    void PictZeroLabelBlack_DblClick();
    void PictZeroPictReturn_DblClick();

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
    struct StatisticsBox
    {
        QFrame *box = nullptr;
        std::array<QLabel *, 5> values{}; // mean, min, max, s.dev., resolution
        QLabel *readout = nullptr;
    };

    void buildChannel(int c, int top);
    void buildTimeBase(int top);
    void buildTrigger(int top);
    void buildGraph();
    void buildBitTrigger();
    void buildAnalysisPanel();
    void buildButtons();
    void connectModels();
    void Form_Load();
    void Form_Resize();

    // Model → controls.
    void showSettings();
    void showChannel(int c);
    void showBitDialog();
    void showGauge();
    void showZeroMarkers();
    void showStatistics();
    void fillLists();
    void tracesCollected();

    // Mouse on the picture.
    void graphMouseMove(QMouseEvent *event);
    void graphMousePress(QMouseEvent *event);
    void graphMouseRelease(QMouseEvent *event);
    void stripMouseMove(QMouseEvent *event);
    void stripMousePress(QMouseEvent *event);
    void stripMouseRelease(QMouseEvent *event);
    void setGraphPointer(int shape);
    void pointerOverBackground(QObject *watched);

    void setAnalysisShown(bool shown);
    void textEnter(QLineEdit *box);

    int twips(int pixels) const;
    int outerWidthTwips() const;
    int outerHeightTwips() const;

    TraceStore m_traces;
    MeasurementInfo m_info;
    ScopeSettings *m_settings = nullptr;
    ScopeAcquisition *m_acquisition = nullptr;
    ScopeDisplay *m_display = nullptr;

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
    QPushButton *m_enterDefault = nullptr;
    QLineEdit *m_lastText = nullptr;

    ZeroStripView *m_strip = nullptr;
    QWidget *m_zeroLine[3] = {};  // black, red, blue
    QLabel *m_zeroLabel[3] = {};  // black, red, blue
    QLabel *m_zeroReturn = nullptr;
    ScopeGraphView *m_graph = nullptr;
    QLabel *m_sumMarker = nullptr;

    QFrame *m_bitTrigger = nullptr;
    QLabel *m_bitCaption = nullptr;
    std::array<QRadioButton *, 16> m_bitOptions{};

    QFrame *m_panel = nullptr;
    std::array<StatisticsBox, 2> m_statistics;

    FloodGauge *m_gauge = nullptr;
    QLabel *m_waitPrint = nullptr;
    QFrame *m_buttons = nullptr;
    QPushButton *m_singleShot = nullptr;
    QPushButton *m_continuous = nullptr;
    QPushButton *m_advanced = nullptr;
    QPushButton *m_exit = nullptr;
    QPushButton *m_storeTrace = nullptr;
    QPushButton *m_recallTrace = nullptr;
    QPushButton *m_saveConfig = nullptr;
    QPushButton *m_print = nullptr;

    QSize m_graphSizeAtLoad; // twips
    QSize m_lastGraphSize;   // twips
    bool m_firstLayout = true;
    bool m_inLayout = false;
    bool m_shown = false;
};
