#pragma once

#include "scope/Metafile.h"
#include "scope/ScopeData.h"

#include <QPoint>
#include <QString>
#include <QVector>
#include <array>

class ScopeSettings;

// Everything the printed scope page and the exported picture show, taken from the
// scope window at the moment of printing.
struct ScopePicture
{
    TraceStore traces;
    std::array<int, 2> zeroOffset{};      // [0] channel 1, [1] channel 2
    bool splitZeros = false;              // each channel its own zero marker
    std::array<bool, 2> inverted{};
    bool compareMode = false;             // traces 2 and 3 hold a recalled file
    std::array<QString, 2> channelText;
    std::array<QString, 2> unitText;
    std::array<QString, 2> unit;          // the channel parameter's unit (data export)
    std::array<int, 2> bitSelection{-1, -1}; // -1: the channel shows its value, else that bit
    QString timeBaseText;
    QString levelText;
    QString positionText;
    bool triggerOn = false;
    int triggerChannel = 1;
    bool positiveEdge = true;
    bool analysisShown = false;
    // Per channel: mean, minimum, maximum, standard deviation, resolution texts.
    std::array<std::array<QString, 5>, 2> statistics;
    MeasurementInfo info;
};

// The settings part of the picture (channels, time base, trigger, offsets, inversion).
ScopePicture PictureFromSettings(const ScopeSettings &settings, const TraceStore &traces,
                                 const MeasurementInfo &info);

// Where "&Print" of the print dialog sends the picture: the printer, the metafile,
// or one of the data and picture files beside it.
enum class PrintTarget { Printer, Metafile, Csv, Png, Svg };

// The choices of the print dialog.
struct PrintChoices
{
    QString title;
    bool toMetafile = false; // "WMF File" chosen (target Metafile)
    PrintTarget target = PrintTarget::Printer;
    bool black = false;
    bool driveType = false;
    bool driveSerial = false;
    bool driveFirmware = false;
    bool driveAxis = false;
    bool date = false;
    bool time = false;
    bool trigger = false; // trigger settings, or the statistics when the analysis panel is shown
};

// A small drawing surface both outputs implement: the printer (QPainter) and the
// metafile recorder. Coordinates are the layout's units, y growing downwards;
// text is placed by its top-left corner.
class ScopeCanvas
{
public:
    enum class LineStyle { Solid, Dash, Dot, DashDot };
    struct Pen
    {
        LineStyle style = LineStyle::Solid;
        int width = 1;   // in pixels of a 96-dot-per-inch picture (the printer: half points)
        quint32 rgb = 0; // 0xRRGGBB
        friend bool operator==(const Pen &, const Pen &) = default;
    };
    struct Font
    {
        int height = 180; // in layout units: the metafile's cell height, the printer's point size × 20
        bool bold = false;
        friend bool operator==(const Font &, const Font &) = default;
    };

    virtual ~ScopeCanvas() = default;
    virtual void setPen(const Pen &pen) = 0;
    virtual void setFont(const Font &font) = 0;
    virtual void line(int x1, int y1, int x2, int y2) = 0;
    virtual void polyline(const QVector<QPoint> &points) = 0;
    // Outlined with the pen, filled white.
    virtual void filledRectangle(int left, int top, int right, int bottom) = 0;
    virtual void text(int x, int y, const QString &text) = 0;
    virtual int textWidth(const QString &text) = 0;
};

// Colours of the 16-colour palette used on paper and in the picture.
namespace ScopePrintColour
{
constexpr quint32 Black = 0x000000; // colour 0
constexpr quint32 Blue = 0x000080;  // colour 1, channel 2
constexpr quint32 Red = 0x800000;   // colour 4, channel 1
constexpr quint32 Magenta = 0x800080; // colour 5, trigger
} // namespace ScopePrintColour

// "   Type 4008   S/N 1234   Axis 1   Firmware version 300" for the ticked boxes.
QString DriveInfoText(const MeasurementInfo &info, const PrintChoices &choices);
// "Channel 1  Slope +", "-  Slope -".
QString TriggerText(const ScopePicture &picture);
// A time text in the short time format when it reads as a time; else as it is.
QString ShortTimeText(const QString &timeText);

// Picture bounds of the exported metafile, in its logical units (1280 per inch).
PlaceableBounds ScopePictureBounds(const PrintChoices &choices, bool analysisShown);

// The texts of the picture: the metafile keeps the printed page's statistics labels
// ("Moy = ", "Sigma = ") and fixed places; the PNG and SVG pictures speak as the
// scope's analysis panel does ("Mean :", "S.Dev.:") and set the time after the date.
enum class PictureTexts { Metafile, Screen };

// The two page layouts.
void DrawScopeMetafilePicture(ScopeCanvas &canvas, const ScopePicture &picture, const PrintChoices &choices,
                              PictureTexts texts = PictureTexts::Metafile);
void DrawScopePrinterPage(ScopeCanvas &canvas, const ScopePicture &picture, const PrintChoices &choices);

// Records the picture into a metafile on file, with its placeable header.
// False when the file cannot be written or read back.
bool ExportScopeMetafile(const QString &file, const ScopePicture &picture, const PrintChoices &choices);
