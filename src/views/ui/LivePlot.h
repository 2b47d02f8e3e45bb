#pragma once

#include "kit/ui/ChildWindow.h"
#include "views/LivePlotModel.h"

class LivePlotView;
class QComboBox;
class QLabel;
class QPushButton;

// "Live plot": up to four parameters polled as fast as the line allows and drawn as
// rolling traces in engineering units; pause, and export of the record as CSV.
class LivePlot : public ChildWindow
{
    Q_OBJECT
public:
    explicit LivePlot(Shell &shell, const WindowRow &windowRow, QWidget *parent = nullptr);

    const LivePlotRecord &record() const { return m_record; }
    LivePlotPoller &poller() { return m_poller; }
    LivePlotView *view() const { return m_view; }
    // Parameter chosen on channel c, -1 for none.
    int channelParameter(int c) const;
    void setChannelParameter(int c, int parameter);

    void ButtonStart_Click();
    void ButtonPause_Click();
    void ButtonExport_Click();
    void ButtonClose_Click();

protected:
    QSize designSizeTwips() const override { return {10200, 6600}; }
    void Form_Unload() override;

private:
    void fillChannelLists();
    void showState();

    LivePlotRecord m_record;
    LivePlotPoller m_poller;
    LivePlotView *m_view = nullptr;
    QComboBox *m_channels[LivePlotRecord::MaxChannels] = {};
    QComboBox *m_span = nullptr;
    QLabel *m_rate = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_pause = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_close = nullptr;
};
