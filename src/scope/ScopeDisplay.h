#pragma once

#include "link/DriveSession.h"
#include "scope/ScopeData.h"

#include <QLineF>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QVector>
#include <array>

class ScopeSettings;

// Geometry of the scope picture, in 1/1440 inch with y growing downwards.
namespace ScopeGeometry
{
constexpr double GraphMargin = 50;       // plot size = graph size − 50
constexpr double CatchDistance = 80;     // trigger lines and cursor under the pointer
constexpr double ZeroCatchDistance = 150; // zero lines of the strip
constexpr int DefaultCursorIndex = 30;
} // namespace ScopeGeometry

// The 16-colour palette of the drawings.
Rgb PaletteColour(int index);
// Palette colour of trace 0..3: channel 2 light blue, channel 1 light red, then green and magenta.
int TraceColourIndex(int trace);

// y of a sample: yc − (e ± s) × h / 255, the sign turned for an inverted channel.
double TraceY(double h, int sample, int zeroOffset, bool inverted);
// The 80 points of a trace joined from left to right, kept within the plot (0..h).
QVector<QPointF> TracePoints(double w, double h, const TraceStore::Trace &trace, int zeroOffset, bool inverted);
// −(d1 + d2) limited to −128..127, each channel's sample negated while it is inverted.
TraceStore::Trace SumTrace(const TraceStore::Trace &channel1, const TraceStore::Trace &channel2, bool inverted1,
                           bool inverted2);

struct GridLine
{
    QLineF line;
    bool division = false; // a full division line (else a tick on a centre axis)
};
// 10 divisions across and 8 down, each divided into 4 by ticks on the centre axes.
QVector<GridLine> GridLines(double w, double h);

// Zero line of a channel in a strip of height H, and the offset a line at y stands for.
double ZeroLineY(double stripHeight, int zeroOffset);
int ZeroOffsetFromY(double y, double stripHeight);

// Trigger level line: its y for level L (divisions from the bottom) on a channel with its offset.
double LevelLineY(double h, double level, int zeroOffset, bool inverted);
// The level a line at y stands for.
double LevelFromY(double y, double h, int zeroOffset, bool inverted);
// Trigger position line: x of the middle of the trigger sample (position in divisions).
double PositionLineX(double w, double position);

// Value of one sample step of a channel: the leading number of its units text / 32.
double SampleStepValue(const QString &unitText);
// "1024 RPM": sample × step value, a blank and the unit.
QString ValueText(double value, const QString &unit);

struct TraceStatistics
{
    QString mean;
    QString minimum;
    QString maximum;
    QString deviation;  // population standard deviation
    QString resolution; // value of one sample step
    friend bool operator==(const TraceStatistics &, const TraceStatistics &) = default;
};
// Mean, minimum, maximum and standard deviation of the 80 samples (exact sums), each
// times the step value, with the unit.
TraceStatistics ComputeStatistics(const TraceStore::Trace &trace, const QString &unitText, const QString &unit);

// What the mouse pointer looks like over the picture.
enum class PointerShape { Default, HorizontalResize, VerticalResize, FourWay };

// The picture of the two-channel scope without widgets: the traces as drawn, zero
// markers, trigger lines, the measurement cursor with its read-outs, the statistics,
// and what the mouse arms and drags. Coordinates are those of the graph (plot) and
// of the zero strip, in 1/1440 inch.
class ScopeDisplay : public QObject
{
    Q_OBJECT
public:
    ScopeDisplay(ScopeSettings &settings, TraceStore &traces, QObject *parent = nullptr);

    // --- Geometry -----------------------------------------------------------
    void setGraphSize(double graphWidth, double graphHeight);
    double plotWidth() const { return m_w; }
    double plotHeight() const { return m_h; }
    void setStripHeight(double height) { m_stripHeight = height; }
    double stripHeight() const { return m_stripHeight; }

    // --- Traces -------------------------------------------------------------
    struct TraceLine
    {
        int trace = 0;
        Rgb colour;
        QVector<QPointF> points;
    };
    // count 0: grid only; 2: both channels (and the sum trace while its marker is
    // shown); 4: both channels and the comparison traces.
    void DrawTraces(int count);
    int drawnTraceCount() const { return m_drawn; }
    // The traces of the last drawing, from the store as it is now.
    QVector<TraceLine> traceLines() const;
    QVector<GridLine> grid() const { return GridLines(m_w, m_h); }

    bool sumShown() const { return m_sumShown; }
    // Ctrl+T: shows or hides the sum marker and draws again.
    void toggleSum();
    bool compareMode() const { return m_compareMode; }
    void setCompareMode(bool on) { m_compareMode = on; }

    // --- Zero strip ---------------------------------------------------------
    bool splitZeros() const { return m_split; }
    double redZeroY() const { return m_redY; }
    double blueZeroY() const { return m_blueY; }
    double blackZeroY() const { return m_stripHeight / 2; }
    void PlaceZeroMarkers();
    // Double click on the black "0": each channel its own zero, one division apart.
    void splitZeroDisplay();
    // Double click on the return picture: back to the common zero.
    void commonZeroDisplay();
    PointerShape stripMouseMove(double y, bool leftButton);
    void stripMousePress();
    void stripMouseRelease();

    // --- Trigger lines ------------------------------------------------------
    // which: 0 the level line, 1 the position line, 2 both.
    void PlaceTriggerLines(int which);
    bool triggerLinesShown() const;
    double levelLineY() const { return m_levelY; }
    double positionLineX() const { return m_positionX; }

    // --- Graph mouse --------------------------------------------------------
    PointerShape graphMouseMove(QPointF point, bool leftButton);
    void graphMousePress();
    void graphMouseRelease();
    // The pointer went over the window's other parts: nothing stays armed or grabbed.
    void releaseHandles();
    struct Handles
    {
        bool level = false;
        bool position = false;
        bool cursor = false;
        bool any() const { return level || position || cursor; }
    };
    Handles armed() const { return m_armed; }
    Handles grabbed() const { return m_grabbed; }

    // --- Cursor and read-outs -----------------------------------------------
    // The cursor line is shown with the analysis panel.
    void setCursorShown(bool shown);
    bool cursorShown() const { return m_cursorShown; }
    int cursorIndex() const { return m_cursorIndex; }
    double cursorX() const { return m_cursorX; }
    void setCursorIndex(int index);
    // "Value at cursor position" of channel 1 or 2.
    QString readout(int channel) const { return m_readouts[size_t(channel == 2 ? 1 : 0)]; }
    // The time of the sample the read-outs show, from the start of the record: "4.375 ms".
    QString readoutTime() const;
    void updateReadouts(int index);

    // --- Statistics ---------------------------------------------------------
    void ComputeTraceStatistics();
    void clearStatistics();
    const TraceStatistics &statistics(int channel) const { return m_statistics[size_t(channel == 2 ? 1 : 0)]; }

    // Unit of a channel's parameter (empty outside 0..207).
    QString channelUnit(int channel) const;

signals:
    void pictureChanged();
    void zeroMarkersChanged();
    void linesChanged();
    void readoutsChanged();
    void statisticsChanged();

private:
    int offsetOf(int channel) const;
    bool invertedOf(int channel) const;
    QString readoutText(int channel, int index) const;
    // Level text from the level line's y.
    double levelFromLine() const;
    void levelLineReleased();

    ScopeSettings &m_settings;
    TraceStore &m_traces;

    double m_w = 0;
    double m_h = 0;
    double m_stripHeight = 0;
    int m_drawn = 0;
    bool m_sumShown = false;
    bool m_compareMode = false;

    bool m_split = false;
    double m_redY = 0;
    double m_blueY = 0;
    enum class ZeroLine { None, Red, Blue };
    ZeroLine m_zeroArmed = ZeroLine::None;
    ZeroLine m_zeroGrabbed = ZeroLine::None;

    double m_levelY = 0;
    double m_positionX = 0;
    Handles m_armed;
    Handles m_grabbed;

    bool m_cursorShown = false;
    int m_cursorIndex = ScopeGeometry::DefaultCursorIndex;
    double m_cursorX = 0;
    std::array<QString, 2> m_readouts;
    int m_readoutIndex = -1; // the sample of the read-outs; -1 before the first
    std::array<TraceStatistics, 2> m_statistics;
};
