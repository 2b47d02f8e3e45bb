#pragma once

#include <QWidget>

class QLabel;
class QMouseEvent;
class ScopeDisplay;
class ScopeGraphView;
class ScopeSettings;
class ZeroStripView;

// The graph PictGraph with the zero strip PictZeros on its left: the zero lines
// and their labels, the "Σ 1+2" marker, the graph's "Copy traces" action, and the
// pointer on both (dragging the trigger lines, the cursor and the zeros), handed
// to the display model. Its children keep the pixels they have in the window.
class ScopeGraphPanel : public QWidget
{
    Q_OBJECT
public:
    // The graph in the window (1/1440 inch); the strip lies left of it.
    static constexpr int GraphLeftTwips = 2820;
    static constexpr int GraphTopTwips = 60;

    ScopeGraphPanel(ScopeDisplay &display, const ScopeSettings &settings, int traceWidth, QWidget *parent);

    ScopeGraphView *graph() const { return m_graph; }
    ZeroStripView *strip() const { return m_strip; }
    // Places the strip and a graph of width × height (1/1440 inch).
    void place(int graphWidth, int graphHeight);
    // The graph's place in the window.
    QRect graphGeometry() const;

    // Model → controls.
    void showPicture();
    void showZeroMarkers();
    // The pointer left both for the rest of the window: default pointers.
    void resetPointers();

    // Event handlers of the controls, named after them.
    void PictZeroLabelBlack_DblClick();
    void PictZeroPictReturn_DblClick();

signals:
    // Ctrl+C on the graph or its context menu's "Copy traces".
    void copyRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void graphMouseMove(QMouseEvent *event);
    void graphMousePress(QMouseEvent *event);
    void graphMouseRelease(QMouseEvent *event);
    void stripMouseMove(QMouseEvent *event);
    void stripMousePress(QMouseEvent *event);
    void stripMouseRelease(QMouseEvent *event);
    void setGraphPointer(int shape);
    int px(int twips) const;

    ScopeDisplay &m_display;
    ZeroStripView *m_strip = nullptr;
    QWidget *m_zeroLine[3] = {};  // black, red, blue
    QLabel *m_zeroLabel[3] = {};  // black, red, blue
    QLabel *m_zeroReturn = nullptr;
    ScopeGraphView *m_graph = nullptr;
    QLabel *m_sumMarker = nullptr;
};
