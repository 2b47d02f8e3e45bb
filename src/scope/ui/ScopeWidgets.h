#pragma once

#include <QColor>
#include <QPointF>
#include <QWidget>
#include <functional>

class QFrame;
class QMouseEvent;
class ScopeDisplay;
class ScopeSettings;
struct ScopeGauge;

// Pixels per 1/1440 inch on the widget's screen.
double PixelsPerTwip(const QWidget *widget);
QColor PaletteQColor(int index);
// Places a widget in its parent, in 1/1440 inch.
void SetGeometryTwips(QWidget *widget, int left, int top, int width, int height);

// The light rounded box that groups the scope window's controls, named name.
QFrame *ScopeGroupBox(QWidget *parent, const QString &name);
// Style of a label in a channel's colour with white bold text.
QString ColourChipStyle(const QColor &background);

// The graphs' screen: white paper in the light look, dark in the dark one.
namespace ScopeLook
{
QColor Paper();
QColor Grid();
// A trace or marker colour on the screen: as it is, or lightened on the dark screen
// until it stands out.
QColor OnPaper(const QColor &colour);
}

// A widget that hands its mouse moves, presses and releases to the window that
// placed it (each callback optional).
class MouseRelayWidget : public QWidget
{
public:
    using QWidget::QWidget;

    std::function<void(QMouseEvent *)> mouseMoved;
    std::function<void(QMouseEvent *)> mousePressed;
    std::function<void(QMouseEvent *)> mouseReleased;

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// The graph PictGraph: white plot with its grid, the traces, the dotted trigger
// lines, the green measurement cursor and small legends. It paints the display
// model and hands its mouse events, in plot coordinates, to the window.
class ScopeGraphView : public MouseRelayWidget
{
public:
    // The plot (graph − 50) is centred in the graph, so its frame lines stay inside.
    static constexpr double InsetTwips = 25;

    ScopeGraphView(ScopeDisplay &display, const ScopeSettings &settings, QWidget *parent = nullptr);

    void setTraceWidth(int width) { m_traceWidth = width; }
    // Plot coordinates (1/1440 inch) of a pixel position, and back.
    QPointF toPlot(QPointF pixels) const;
    QPointF toPixels(QPointF plot) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintLegend(class QPainter &painter, const QRectF &plot);

    ScopeDisplay &m_display;
    const ScopeSettings &m_settings;
    int m_traceWidth = 1;
};

// The zero strip PictZeros left of the graph: its lines and labels are child
// widgets placed by the window; the strip itself takes the mouse for dragging.
class ZeroStripView : public MouseRelayWidget
{
public:
    explicit ZeroStripView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The scopes' progress gauge BoxProgressGauge: a text over a proportional fill, in
// the look's colours. It paints the gauge its model keeps.
class FloodGauge : public QWidget
{
public:
    explicit FloodGauge(const ScopeGauge &gauge, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const ScopeGauge &m_gauge;
};

// The trigger slide switch BoxTriggerOnOff; its knob PictButtonTriggerOn is a child.
class SlideSwitch : public QWidget
{
public:
    explicit SlideSwitch(QWidget *parent = nullptr);

    void setOn(bool on);
    QWidget *knob() const { return m_knob; }
    std::function<void()> clicked;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeKnob();

    QWidget *m_knob = nullptr;
    bool m_on = false;
};

// Small pictures of the picture buttons.
namespace ScopePictures
{
QIcon EdgeIcon(bool rising, int size);
QIcon InvertIcon(int size);
QPixmap ReturnPicture(int size);
// The dotted magenta sample line of the trigger box.
QPixmap TriggerSampleLine(bool vertical, int length);
} // namespace ScopePictures
