#pragma once

#include "link/DriveSession.h"

#include <QLineF>
#include <QPointF>
#include <QString>
#include <QVector>
#include <array>
#include <optional>

class ParameterCatalogue;
struct AppState;

// The drive's eight-channel record: ten samples of eight quantities. Word 8k + c
// is sample k (0..9) of channel c (0..7).
struct EightChannelRecord
{
    static constexpr int ChannelCount = 8;
    static constexpr int SampleCount = 10;
    static constexpr int WordCount = ChannelCount * SampleCount;

    std::array<qint16, WordCount> words{};
    int options = 0;       // parameter 46 at reading time
    int driveType = 0;     // drive type code
    int serialNumber = 0;
    int axis = 0;
    int firmware = 0;
    QString date;
    QString time;
    int timeScaleCode = 0; // full time of the record = (code + 1) / 7.5 × 10 ms

    qint16 word(int channel, int sample) const { return words[size_t(ChannelCount * sample + channel)]; }
    friend bool operator==(const EightChannelRecord &, const EightChannelRecord &) = default;
};

namespace EightChannel
{
// The options word that makes the drive record the eight fixed quantities.
constexpr int RecorderOptions = 16484; // 0x4064
constexpr int FirstRingParameter = 100;
constexpr int LastRingParameter = 179;

// One channel of the table in force: the parameter it shows, the full scale used by
// "Normal" (0: none) and its colour (a number of the sixteen-colour palette).
struct Channel
{
    int parameter = 0;
    int fullScale = 0;
    int colour = 0;
    friend bool operator==(const Channel &, const Channel &) = default;
};
using ChannelTable = std::array<Channel, EightChannelRecord::ChannelCount>;

// Before any table was applied every channel shows parameter 0, in its own colour.
ChannelTable InitialChannelTable();
// The recorder's table for the options word 16484.
const ChannelTable &RecorderChannelTable();
// The table in force after a record with these options: the recorder's table for
// 16484, otherwise the one in force stays.
ChannelTable ApplyOptions(const ChannelTable &current, int options);

// Nominal current In of the value scales: the drive type code without its voltage
// thousands (4010 -> 10, 4120 -> 120).
int NominalCurrentOf(int driveTypeCode);
// Display value of a word of that parameter: the current parameters scale by In,
// every other parameter by its catalogue scale.
double ScaledValue(const ParameterCatalogue &catalogue, int parameter, int nominalCurrent, int word);
// A value truncated downward to two decimals, cut to 6 characters.
QString ValueNumberText(double value);
// ChanVal(c): the value text, a blank and the unit of the parameter.
QString ChannelValueText(const ParameterCatalogue &catalogue, int parameter, int nominalCurrent, int word);

// Labels of the channel panel.
QString FirmwareLabel(int firmware);   // "Firmware  3000"
QString DriveTypeLabel(int driveType); // "Drive type  4010"
QString FullTimeLabel(int timeScaleCode); // "Full time 1.33 ms"
inline const QString WaitingTimeLabel = QStringLiteral("133us/div");

// First ring parameter of the record from parameter 45: its high byte + 8, taken as
// 100 when it falls outside the ring.
int FirstWordParameter(int parameter45);
// The 80 words in time order from the ring as read into LastReadValues (the
// recorder's one ring walk); nothing when first lies outside the ring.
std::optional<std::array<qint16, EightChannelRecord::WordCount>> WordsFromRing(const LastReadValues &values, int first);

// Largest absolute word of each channel over its samples, at least 1.
std::array<int, EightChannelRecord::ChannelCount> ChannelMaxima(const EightChannelRecord &record);

enum class Scaling { Normal = 0, Auto = 1, CasePerChannel = 2 };

// Geometry of the plot (1/1440 inch, origin at its top-left): W × H, the graph less 50.
struct PlotSize
{
    double width = 0;
    double height = 0;
    // A minimised or tiny graph has nothing to draw on.
    bool drawable() const { return width > 0 && height > 0; }
};
PlotSize PlotOfGraph(double graphWidth, double graphHeight);

// The trace of channel c: ten points, one a sample. Empty for an undrawable plot.
QVector<QPointF> TracePoints(const EightChannelRecord &record, const ChannelTable &table,
                             const std::array<int, EightChannelRecord::ChannelCount> &maxima, Scaling scaling,
                             int channel, PlotSize plot);
// Grid lines: every H/32 and W/36, each fourth one across, the others short marks.
QVector<QLineF> GridLines(PlotSize plot);
// Vertical centres of the zero labels on a strip of that height: one in the middle,
// or one a channel's band with "1 Case/Chan".
QVector<double> ZeroLabelCentres(Scaling scaling, double stripHeight);

// Cursor: its place for a sample index, the place a drag reaches (0 .. 79/80 W) and
// the sample nearest to a place.
double CursorX(int index, PlotSize plot);
double ClampCursorX(double x, PlotSize plot);
int CursorIndexAt(double x, PlotSize plot);

// The identity taken into a record read now from the drive.
void TakeDriveIdentity(EightChannelRecord &record, const AppState &state);
} // namespace EightChannel
