#pragma once

#include "views/LivePlotModel.h"

#include <QWidget>

// Draws a live plot record as rolling traces: one lane per channel, each with its
// own value axis in the channel's unit, a common time axis (seconds since the
// recording started) over the last spanSeconds. Colours come from the palette, so the
// plot reads on light and dark desktops alike.
class LivePlotView : public QWidget
{
    Q_OBJECT
public:
    explicit LivePlotView(const LivePlotRecord &record, QWidget *parent = nullptr);

    void setSpanSeconds(int seconds);
    int spanSeconds() const { return m_spanSeconds; }
    // Trace colour of a channel for this palette.
    static QColor traceColour(int channel, const QPalette &palette);

    QSize sizeHint() const override { return {640, 360}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    const LivePlotRecord &m_record;
    int m_spanSeconds = 10;
};
