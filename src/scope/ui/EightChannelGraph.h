#pragma once

#include "scope/EightChannelRecord.h"

#include <QSize>
#include <QWidget>
#include <array>

class QLabel;

// The eight-channel scope's graph PictGraph: the grid, the record's eight traces in
// one of three scalings, a note when the channels shown are not the recorder's
// eight, and the green cursor line a person drags along the samples. It draws the
// record and channel table the window holds.
class EightChannelGraph : public QWidget
{
    Q_OBJECT
public:
    // The plot (graph − 50) sits in the middle of the graph (1/1440 inch).
    static constexpr double PlotInsetTwips = 25;

    EightChannelGraph(const EightChannelRecord &record, const EightChannel::ChannelTable &table, QWidget *parent);

    // The graph's size as laid out (1/1440 inch, below zero in a tiny window);
    // true when it changed.
    bool setSizeTwips(int width, int height);
    QSize sizeTwips() const { return {m_widthTwips, m_heightTwips}; }
    // The plot W × H of the graph as it stands (1/1440 inch).
    EightChannel::PlotSize plot() const;
    // The trace of a channel as drawn, in plot coordinates.
    QVector<QPointF> tracePoints(int channel) const;
    // Plot coordinates (1/1440 inch) of a pixel position, and back.
    QPointF toPlot(QPointF pixels) const;
    QPointF toPixels(QPointF plot) const;

    // A new record is shown: its channels' full scales, its note.
    void showRecord();
    // Why the channels shown are not the recorder's eight: empty until a record with
    // other options than the eight-channel ones is shown.
    QString channelsNote() const;
    EightChannel::Scaling scaling() const { return m_scaling; }
    void setScaling(EightChannel::Scaling scaling);

    int cursorIndex() const { return m_cursorIndex; }
    bool cursorShown() const { return m_cursorShown; }
    // Hiding the cursor ends a drag.
    void setCursorShown(bool shown);
    // The cursor line at its sample (or where a drag holds it).
    void placeCursor();

    // Cursor drag in plot coordinates (1/1440 inch).
    void PictGraph_MouseMove(QPointF plotPoint, bool leftDown);
    void PictGraph_MouseDown(QPointF plotPoint);
    void PictGraph_MouseUp();
    // The pointer left the graph for the rest of the window: no hover, no drag.
    void pointerLeft();

signals:
    // The cursor reached another sample.
    void cursorMoved();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    double scale() const;

    const EightChannelRecord &m_record;
    const EightChannel::ChannelTable &m_table;
    bool m_recordShown = false;
    std::array<int, EightChannelRecord::ChannelCount> m_maxima{};
    EightChannel::Scaling m_scaling = EightChannel::Scaling::Normal;
    int m_widthTwips = 0;
    int m_heightTwips = 0;
    int m_cursorIndex = EightChannelRecord::SampleCount - 1;
    double m_cursorX = 0;
    bool m_cursorShown = false;
    bool m_dragging = false;
    QWidget *m_cursor = nullptr;
};

// The zero strip PictZeros left of the graph: a "0" on each channel's zero line.
class EightChannelZeroStrip : public QWidget
{
public:
    explicit EightChannelZeroStrip(QWidget *parent);

    // The labels of the scaling along a strip stripHeight high (1/1440 inch).
    void placeLabels(EightChannel::Scaling scaling, double stripHeight);

private:
    std::array<QLabel *, EightChannelRecord::ChannelCount> m_labels{};
};
