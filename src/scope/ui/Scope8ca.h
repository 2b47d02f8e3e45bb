#pragma once

#include "kit/ui/ChildWindow.h"
#include "scope/EightChannelRecord.h"
#include "scope/ScopeExport.h"
#include "scope/ui/EightChannelControls.h"
#include "scope/ui/Viewer.h"

#include <QPointer>

class QPushButton;
class EightChannelGraph;
class EightChannelReading;
class EightChannelZeroStrip;
class FloodGauge;

// The eight-channel scope (caption "Scope 8 channels"): reads the drive's
// eight-channel record when its recorder has finished, draws the eight traces in
// one of three scalings with a cursor (EightChannelGraph) and the values under it
// (EightChannelControls), stores and recalls ".SPY" record files and shows its
// picture in the viewer. A thin view over EightChannelReading, EightChannelRecord
// and RecordFile: it holds the record shown, connects the parts and lays them out.
class Scope8ca : public ChildWindow
{
    Q_OBJECT
public:
    static constexpr int DesignWidthTwips = 6780;
    static constexpr int DesignHeightTwips = 5340;
    static constexpr int PanelNarrowTwips = EightChannelControls::NarrowTwips;
    static constexpr int PanelWideTwips = EightChannelControls::WideTwips;

    // viewerRow: the row of the picture viewer "&Print" opens.
    Scope8ca(Shell &shell, const WindowRow &windowRow, const WindowRow &viewerRow, QWidget *parent = nullptr);
    ~Scope8ca() override;

    EightChannelReading &reading() { return *m_reading; }
    const EightChannelRecord &record() const { return m_record; }
    // Why the channels shown are not the recorder's eight: empty until a record with
    // other options than the eight-channel ones is shown.
    QString channelsNote() const;
    const EightChannel::ChannelTable &channelTable() const { return m_table; }
    EightChannel::Scaling scaling() const;
    int cursorIndex() const;
    bool cursorShown() const;
    // The plot W × H of the graph as it stands (1/1440 inch).
    EightChannel::PlotSize plot() const;
    // The trace of a channel as drawn, in plot coordinates.
    QVector<QPointF> tracePoints(int channel) const;
    Viewer *viewer() const { return m_viewer; }

    // Event handlers of the controls, named after them.
    void ButtonRead_Click();
    void ButtonStoreTrace_Click();
    void ButtonRecallTrace_Click();
    void ButtonPrint_Click();
    // The window's picture into the commissioning report's list.
    void ButtonAddToReport_Click();
    void ButtonExit_Click();
    // Ctrl+C on the graph: the values table (time, eight channels) as tab-separated rows.
    void CopyValues();
    // The graph's "Export values as CSV...".
    void ExportCsv();
    ScopeExport::Table valuesTable() const;
    void ButtonAdvanced_Click(bool pressed);
    void OptionScaling_Click(int mode);
    void ChanVal_DblClick(int channel);
    // Cursor drag in plot coordinates (1/1440 inch).
    void PictGraph_MouseMove(QPointF plotPoint, bool leftDown);
    void PictGraph_MouseDown(QPointF plotPoint);
    void PictGraph_MouseUp();

protected:
    QSize designSizeTwips() const override;
    std::optional<int> defaultLeftTwips() const override { return 0; }
    std::optional<int> defaultTopTwips() const override { return 0; }
    void Form_Unload() override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void layoutControls();
    void showRecord();
    void applyChannelTable();
    void updateValues();
    void placeZeroLabels();
    void showGauge();
    void readingChanged(bool reading);
    int panelWidthTwips() const { return cursorShown() ? PanelWideTwips : PanelNarrowTwips; }
    int innerWidthTwips() const;
    int innerHeightTwips() const;
    int frameExtraWidthTwips() const;

    EightChannelReading *m_reading = nullptr;
    EightChannelRecord m_record;
    EightChannel::ChannelTable m_table = EightChannel::InitialChannelTable();
    bool m_closing = false;
    bool m_resizing = false;

    EightChannelGraph *m_graph = nullptr;
    EightChannelZeroStrip *m_zeroStrip = nullptr;
    EightChannelControls *m_panel = nullptr;
    FloodGauge *m_gauge = nullptr;
    QPushButton *m_read = nullptr;
    QPushButton *m_recall = nullptr;
    QPushButton *m_store = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_addToReport = nullptr;
    QPushButton *m_exit = nullptr;
    const WindowRow m_viewerRow;
    QPointer<Viewer> m_viewer;
};
