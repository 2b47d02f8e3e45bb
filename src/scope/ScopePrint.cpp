/*
 * Draws the two-channel scope picture onto a ScopeCanvas in two layouts: a metafile picture for
 * export and a printer page, each made of the grid, the traces, the zero marks, title, drive and
 * date lines, channel legends, the time scale and either the trigger box or the trace statistics.
 * PictureFromSettings gathers a ScopePicture from the live settings, and the text helpers build
 * the lines both layouts share. ExportScopeMetafile ties them together: ScopePictureBounds crops
 * the picture to the parts chosen, a MetafileCanvas records the drawing as metafile records with
 * each pen and font created once, and finish() must run before the writer's bytes are taken.
 */
#include "scope/ScopePrint.h"

#include "app/AppState.h"
#include "core/FileReplace.h"
#include "params/ValueFormat.h"
#include "scope/ScopeSettings.h"

#include <QHash>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace
{
using Pen = ScopeCanvas::Pen;
using Font = ScopeCanvas::Font;
using LineStyle = ScopeCanvas::LineStyle;

// Sets the inch size of the exported picture: the bounds' 5808-unit width (5632 minus -176) gives
// about 4.54 inches.
constexpr int PictureUnitsPerInch = 1280;

// Printed statistic labels, in the order of a channel's five statistics rows; the printer page
// always uses them, the metafile picture only when its texts are not the Screen ones.
const std::array<const char *, 5> StatisticLabels = {"Moy = ", "Min = ", "Max = ", "Sigma = ", "Resolution = "};
// The analysis panel's labels, each followed by a blank before its value.
const std::array<const char *, 5> ScreenStatisticLabels = {"Mean : ", "Min : ", "Max : ", "S.Dev.: ", "Resol.: "};

// std::lround rounds halves away from zero: 662.5 gives 663 and -2.5 gives -3.
int Round(double v)
{
    return int(std::lround(v));
}

// The grid's place on the page.
struct Frame
{
    // Left, top, width and height in canvas units.
    double x0, y0, w, h;
    double yc() const { return y0 + h / 2; }
};

// Draws 8 row divisions and 10 column divisions, then short 80-unit ticks along the centre lines
// at quarter divisions; with the metafile frame's height of 4000 the rows fall every 500 units and
// the ticks every 125.
void DrawGrid(ScopeCanvas &canvas, const Frame &f)
{
    for (int k = 0; k <= 8; ++k)
        canvas.line(Round(f.x0), Round(f.y0 + k * f.h / 8), Round(f.x0 + f.w), Round(f.y0 + k * f.h / 8));
    const double xm = f.x0 + f.w / 2;
    for (int k = 0; k <= 32; ++k)
        canvas.line(Round(xm - 40), Round(f.y0 + k * f.h / 32), Round(xm + 40), Round(f.y0 + k * f.h / 32));
    for (int k = 0; k <= 10; ++k)
        canvas.line(Round(f.x0 + k * f.w / 10), Round(f.y0), Round(f.x0 + k * f.w / 10), Round(f.y0 + f.h));
    for (int k = 0; k <= 40; ++k)
        canvas.line(Round(f.x0 + k * f.w / 40), Round(f.yc() - 40), Round(f.x0 + k * f.w / 40), Round(f.yc() + 40));
}

// A channel's trace moved by its zero offset (and turned over when inverted),
// kept inside the grid; comparison traces go without offset and without limits.
QVector<QPoint> TracePoints(const Frame &f, const TraceStore::Trace &trace, int offset, bool inverted, bool limited)
{
    // One point per sample, spaced w/80 apart along x.
    QVector<QPoint> points;
    points.reserve(TraceStore::SampleCount);
    for (int i = 0; i < TraceStore::SampleCount; ++i) {
        const int s = trace[size_t(i)];
        // The value plus offset spans the frame height over 255 steps, measured up from the
        // centre; with h = 4000, offset 0 and sample 64 the point lies about 1004 units above the
        // centre, and inversion subtracts the sample from the offset instead.
        double y = f.yc() - (inverted ? offset - s : offset + s) * f.h / 255;
        if (limited)
            y = std::clamp(y, f.y0, f.y0 + f.h);
        points.append(QPoint(Round(f.x0 + i * f.w / 80), Round(y)));
    }
    return points;
}

int ZeroLevel(const Frame &f, int offset)
{
    // Offset 0 lands on the centre and offset 128 on the top edge; with h = 4000, offset 64 gives
    // y0 + 1000.
    return Round(f.y0 + (128 - offset) / 256.0 * f.h);
}

// The trigger instant's line sits in the middle of its sample, as on screen.
double PositionLineDivisions(const QString &positionText)
{
    // The position text counts divisions of 8 samples: "2.5" gives sample 20, plus half a sample
    // is 20.5 / 8 = 2.5625 divisions, capped at 10, the right edge.
    const double p = (double(RoundHalfEven(8 * ParseNumber(positionText))) + 0.5) / 8;
    return std::min(p, 10.0);
}

void DrawTriggerLines(ScopeCanvas &canvas, const Frame &f, const ScopePicture &picture)
{
    const double level = ParseNumber(picture.levelText);
    // The level counts divisions up from the bottom edge, h/8 each: level 4 gives the centre line.
    const int y = Round(f.y0 + f.h - f.h / 8 * level);
    canvas.line(Round(f.x0), y, Round(f.x0 + f.w), y);
    const int x = Round(f.x0 + f.w / 10 * PositionLineDivisions(picture.positionText));
    canvas.line(x, Round(f.y0), x, Round(f.y0 + f.h));
}

void DrawBox(ScopeCanvas &canvas, int left, int top, int right, int bottom)
{
    canvas.line(left, top, right, top);
    canvas.line(right, top, right, bottom);
    canvas.line(right, bottom, left, bottom);
    canvas.line(left, bottom, left, top);
}

QString ChannelLegend(const ScopePicture &picture, int channel)
{
    // The channel is 1-based, the text array 0-based.
    return QStringLiteral("Channel %1 - Param. ").arg(channel) + picture.channelText[size_t(channel - 1)];
}

bool AnyDriveBox(const PrintChoices &choices)
{
    return choices.driveType || choices.driveSerial || choices.driveFirmware || choices.driveAxis;
}

// Records the canvas drawing as metafile records. Each distinct pen and font is
// created once and all are deleted at the end, as a recorder of a painting would.
class MetafileCanvas : public ScopeCanvas
{
public:
    // Selects a white brush, transparent text and black text before any drawing; the brush stays
    // selected, so each rectangle is drawn with it.
    explicit MetafileCanvas(MetafileWriter &writer) : m_writer(writer)
    {
        m_brush = m_writer.createSolidBrush(MetafileWriter::White);
        m_writer.selectObject(m_brush);
        m_writer.setTransparentText();
        m_writer.setTextColour(MetafileWriter::Black);
    }

    // Deletes every pen, font and the brush created while drawing, then clears the caches; the
    // writer's bytes must be read only after this.
    void finish()
    {
        for (int handle : std::as_const(m_pens))
            m_writer.deleteObject(handle);
        for (int handle : std::as_const(m_fonts))
            m_writer.deleteObject(handle);
        m_writer.deleteObject(m_brush);
        m_pens.clear();
        m_fonts.clear();
    }

    void setPen(const Pen &pen) override
    {
        // Pens equal in style, width and colour share one handle; the styles table is indexed by
        // the LineStyle value, so it depends on LineStyle listing Solid, Dash, Dot, DashDot in
        // that order.
        const QString key = QStringLiteral("%1/%2/%3").arg(int(pen.style)).arg(pen.width).arg(pen.rgb);
        auto it = m_pens.find(key);
        if (it == m_pens.end()) {
            static const MetafileWriter::PenStyle styles[] = {
                MetafileWriter::PenStyle::Solid, MetafileWriter::PenStyle::Dash,
                MetafileWriter::PenStyle::Dot, MetafileWriter::PenStyle::DashDot};
            // The picture's pens are 1 (grid, black traces) or 2 (coloured traces) units wide;
            // styled pens stay one unit wide: readers draw wider dashed or dotted pens solid.
            const int width = pen.style == LineStyle::Solid ? pen.width : 1;
            it = m_pens.insert(key, m_writer.createPen(styles[int(pen.style)], width, pen.rgb));
        }
        // Re-selects only when the handle changes, so repeated setPen calls add no records.
        if (*it != m_selectedPen) {
            m_writer.selectObject(*it);
            m_selectedPen = *it;
        }
    }

    void setFont(const Font &font) override
    {
        // Fonts are keyed by height and weight alone; the face is always "Helv".
        const QString key = QStringLiteral("%1/%2").arg(font.height).arg(font.bold);
        auto it = m_fonts.find(key);
        if (it == m_fonts.end())
            it = m_fonts.insert(key, m_writer.createFont(QStringLiteral("Helv"), font.height, font.bold));
        if (*it != m_selectedFont) {
            m_writer.selectObject(*it);
            m_selectedFont = *it;
        }
        // Kept for textWidth: at height 180 the seven characters of "Date : " estimate to 0.55 *
        // 180 * 7 = 693 units.
        m_fontHeight = font.height;
    }

    void line(int x1, int y1, int x2, int y2) override { m_writer.line(x1, y1, x2, y2); }
    void polyline(const QVector<QPoint> &points) override { m_writer.polyline(points); }
    void filledRectangle(int left, int top, int right, int bottom) override
    {
        m_writer.rectangle(left, top, right, bottom);
    }
    void text(int x, int y, const QString &text) override { m_writer.textOut(x, y, text); }
    // Only an estimate: the picture's layout never needs a measured width.
    int textWidth(const QString &text) override { return Round(0.55 * m_fontHeight * text.size()); }

private:
    MetafileWriter &m_writer;
    QHash<QString, int> m_pens;
    QHash<QString, int> m_fonts;
    int m_brush = -1;
    int m_selectedPen = -1;
    int m_selectedFont = -1;
    // Matches the 180-unit label font for widths asked before any setFont.
    int m_fontHeight = 180;
};
} // namespace

ScopePicture PictureFromSettings(const ScopeSettings &settings, const TraceStore &traces,
                                 const MeasurementInfo &info)
{
    ScopePicture picture;
    picture.traces = traces;
    // Settings channels 1 and 2 fill the picture's 0-based slots 0 and 1.
    for (int c = 1; c <= 2; ++c) {
        const ScopeChannel &channel = settings.channel(c);
        picture.zeroOffset[size_t(c - 1)] = channel.zeroOffset;
        picture.inverted[size_t(c - 1)] = channel.inverted;
        picture.channelText[size_t(c - 1)] = channel.text;
        picture.unitText[size_t(c - 1)] = channel.unitText;
        const int parameter = settings.channelParameter(c);
        // A channel without a parameter (index below 0) gets an empty unit.
        picture.unit[size_t(c - 1)] = parameter >= 0 ? settings.state().catalogue.unit(parameter) : QString();
        picture.bitSelection[size_t(c - 1)] = channel.bitSelection;
    }
    picture.timeBaseText = settings.timeBaseText();
    picture.levelText = settings.triggerLevelText();
    picture.positionText = settings.triggerPositionText();
    picture.triggerOn = settings.triggerOn();
    picture.triggerChannel = settings.triggerChannel();
    picture.positiveEdge = settings.positiveEdge();
    // Comparison mode, split zeros, analysis and statistics are not filled here.
    picture.info = info;
    return picture;
}

QString DriveInfoText(const MeasurementInfo &info, const PrintChoices &choices)
{
    // Each chosen item adds three blanks and its text, in the order type, serial, axis, firmware:
    // type 5 and serial 1234 give "   Type 5   S/N 1234"; no choice gives an empty string.
    QString text;
    if (choices.driveType)
        text += QStringLiteral("   Type ") + QString::number(info.driveTypeCode);
    if (choices.driveSerial)
        text += QStringLiteral("   S/N ") + QString::number(info.serialNumber);
    if (choices.driveAxis)
        text += QStringLiteral("   Axis ") + QString::number(info.axis);
    if (choices.driveFirmware)
        text += QStringLiteral("   Firmware version ") + QString::number(info.firmware);
    return text;
}

QString TriggerText(const ScopePicture &picture)
{
    // Gives "Channel 2  Slope +" with the trigger on, or "-  Slope -" with it off and a negative
    // edge.
    QString text = picture.triggerOn ? QStringLiteral("Channel %1").arg(picture.triggerChannel)
                                     : QStringLiteral("-");
    text += picture.positiveEdge ? QStringLiteral("  Slope +") : QStringLiteral("  Slope -");
    return text;
}

QString ShortTimeText(const QString &timeText)
{
    const QLocale locale;
    // Tries the locale's short and long formats first, then the four fixed formats on the trimmed
    // text; the first valid parse is shown in the locale's short format, and text that none parses
    // is returned as it is.
    QTime time = locale.toTime(timeText, QLocale::ShortFormat);
    if (!time.isValid())
        time = locale.toTime(timeText, QLocale::LongFormat);
    for (const char *format : {"H:mm:ss", "H:mm", "h:mm:ss AP", "h:mm AP"}) {
        if (time.isValid())
            break;
        time = QTime::fromString(timeText.trimmed(), QLatin1String(format));
    }
    return time.isValid() ? locale.toString(time, QLocale::ShortFormat) : timeText;
}

PlaceableBounds ScopePictureBounds(const PrintChoices &choices, bool analysisShown)
{
    PlaceableBounds bounds;
    // The left margin leaves room for the zero labels at x 0; the right edge passes the frame's
    // right side at 5500.
    bounds.left = -176;
    bounds.right = 5632;
    bounds.unitsPerInch = PictureUnitsPerInch;
    // The top crops away empty header lines: the title is drawn at y 100, the drive line at 500,
    // date and time at 800, and 1068 sits just above the legend boxes at 1150.
    if (!choices.title.isEmpty())
        bounds.top = 0;
    else if (AnyDriveBox(choices))
        bounds.top = 464;
    else if (choices.date || choices.time)
        bounds.top = 768;
    else
        bounds.top = 1068;
    // Clears the time scale text at 5940; the trigger box ends at 7200 (hence 7216), and the last
    // statistics row at 7700 (hence 8064).
    bounds.bottom = 6144;
    if (choices.trigger)
        bounds.bottom = analysisShown ? 8064 : 7216;
    return bounds;
}

void DrawScopeMetafilePicture(ScopeCanvas &canvas, const ScopePicture &picture, const PrintChoices &choices,
                              PictureTexts texts)
{
    const bool screenTexts = texts == PictureTexts::Screen;
    const auto &statisticLabels = screenTexts ? ScreenStatisticLabels : StatisticLabels;
    // The grid's bottom is 1900 + 4000 = 5900, the base of every text placed below it.
    const Frame f{200, 1900, 5300, 4000};
    const Font label{180, true};
    const Font value{180, false};
    const Font titleFont{220, true};
    const Pen gridPen{LineStyle::Solid, 1, ScopePrintColour::Black};
    const Pen channel1Pen = choices.black ? Pen{LineStyle::Solid, 1, ScopePrintColour::Black}
                                          : Pen{LineStyle::Solid, 2, ScopePrintColour::Red};
    const Pen channel2Pen = choices.black ? Pen{LineStyle::Dot, 1, ScopePrintColour::Black}
                                          : Pen{LineStyle::Solid, 2, ScopePrintColour::Blue};
    const Pen triggerPen{LineStyle::DashDot, 1, choices.black ? ScopePrintColour::Black : ScopePrintColour::Magenta};
    const Pen comparePen{LineStyle::Solid, 1, ScopePrintColour::Black};

    canvas.setPen(gridPen);
    DrawGrid(canvas, f);
    // Channel 2 goes first so that channel 1 is drawn over it.
    canvas.setPen(channel2Pen);
    canvas.polyline(TracePoints(f, picture.traces.channel(2), picture.zeroOffset[1], picture.inverted[1], true));
    canvas.setPen(channel1Pen);
    canvas.polyline(TracePoints(f, picture.traces.channel(1), picture.zeroOffset[0], picture.inverted[0], true));
    if (picture.compareMode) {
        canvas.setPen(comparePen);
        // Comparison traces go unclamped and without offset.
        canvas.polyline(TracePoints(f, picture.traces.trace(2), 0, false, false));
        canvas.polyline(TracePoints(f, picture.traces.trace(3), 0, false, false));
    }

    canvas.setFont(label);
    const int labelX = Round(f.x0 - 200);
    if (picture.splitZeros) {
        const std::array<Pen, 2> pens{channel1Pen, channel2Pen};
        for (int c = 0; c < 2; ++c) {
            const int y = ZeroLevel(f, picture.zeroOffset[size_t(c)]);
            // The "0" is drawn before the pen changes, so the mark line alone takes the channel's
            // pen.
            canvas.text(labelX, y - 250, QStringLiteral("0"));
            canvas.setPen(pens[size_t(c)]);
            canvas.line(Round(f.x0 - 150), y, Round(f.x0), y);
        }
    } else {
        const int y = Round(f.yc());
        canvas.text(labelX, y - 250, QStringLiteral("0"));
        canvas.setPen(gridPen);
        canvas.line(Round(f.x0 - 150), y, Round(f.x0), y);
    }

    if (!choices.title.isEmpty()) {
        canvas.setFont(titleFont);
        // Centres the title by an estimate of 40 units a character: a 10-character title starts at
        // 2650 - 200 - 400 = 2050.
        canvas.text(Round(f.w / 2 - 200 - 40 * choices.title.size()), 100, choices.title);
    }

    if (AnyDriveBox(choices)) {
        canvas.setFont(label);
        canvas.text(0, 500, QStringLiteral("Drive : "));
    }
    // The drive values are drawn even when no drive item is chosen, then as an empty string.
    canvas.setFont(value);
    canvas.text(600, 500, DriveInfoText(picture.info, choices));

    int timeX = 2500;
    if (choices.date) {
        canvas.setFont(label);
        canvas.text(0, 800, QStringLiteral("Date : "));
        canvas.setFont(value);
        canvas.text(600, 800, picture.info.dateText);
        // A long date pushes the time to its right rather than under it.
        if (screenTexts)
            timeX = std::max(timeX, 600 + canvas.textWidth(picture.info.dateText) + 200);
    }
    if (choices.time) {
        canvas.setFont(label);
        const QString timeLabel = QStringLiteral("Time : ");
        canvas.text(timeX, 800, timeLabel);
        // The value clear of its bold label.
        const int valueX = screenTexts ? std::max(timeX + 500, timeX + canvas.textWidth(timeLabel) + 40) : timeX + 500;
        canvas.setFont(value);
        canvas.text(valueX, 800, ShortTimeText(picture.info.timeText));
    }

    const int right = Round(f.x0 + f.w);
    canvas.setPen(channel1Pen);
    // The legend boxes are outlined in their channel's pen, and the legend texts are written
    // inside them afterwards.
    canvas.filledRectangle(0, 1150, right, 1450);
    canvas.setPen(channel2Pen);
    canvas.filledRectangle(0, 1500, right, 1800);
    canvas.setFont(label);
    canvas.text(50, 1200, ChannelLegend(picture, 1));
    canvas.text(4000, 1200, picture.unitText[0]);
    canvas.text(50, 1550, ChannelLegend(picture, 2));
    canvas.text(4000, 1550, picture.unitText[1]);

    const int bottom = Round(f.y0 + f.h);
    // Round(5300 / 3) = 1767, the left edge of every text under the grid.
    const int x = Round(f.w / 3);
    canvas.text(x, bottom + 40, QStringLiteral("Time scale : ") + picture.timeBaseText);

    // Without the trigger choice neither the statistics nor the trigger lines and box are drawn.
    if (!choices.trigger)
        return;
    if (picture.analysisShown) {
        canvas.text(x, bottom + 350, QStringLiteral("Traces statistics"));
        canvas.setFont(value);
        for (int c = 0; c < 2; ++c) {
            // Column x values: Round(662.5) = 663 and Round(3312.5) = 3313.
            const int cx = Round(c == 0 ? f.w / 8 : 5 * f.w / 8);
            canvas.text(cx, bottom + 550, QStringLiteral("Channel %1 :").arg(c + 1));
            for (int row = 0; row < 5; ++row)
                canvas.text(cx, bottom + 800 + 250 * row,
                            QLatin1String(statisticLabels[size_t(row)]) + picture.statistics[size_t(c)][size_t(row)]);
        }
        return;
    }
    canvas.setPen(triggerPen);
    DrawTriggerLines(canvas, f, picture);
    // The trigger lines come before the box, and the box before its three text lines.
    canvas.filledRectangle(x - 50, bottom + 450, 4300, bottom + 1300);
    canvas.text(x, bottom + 500, QStringLiteral("Trigger :    ") + TriggerText(picture));
    canvas.text(x, bottom + 800, QStringLiteral("Threshold :  ") + picture.levelText);
    canvas.text(x, bottom + 1100, QStringLiteral("Pre-trig :   ") + picture.positionText);
}

void DrawScopePrinterPage(ScopeCanvas &canvas, const ScopePicture &picture, const PrintChoices &choices)
{
    const Frame f{1500, 4700, 8500, 6900};
    const int textX = 1000;
    // Centre of the frame less 200: 1500 + 4250 - 200.
    const int titleCentre = Round(f.x0 + f.w / 2 - 200); // 5550
    // 12 points give 240 units.
    auto points = [](int size) { return size * 20; };     // point size in 1/1440 inch
    const quint32 colour1 = choices.black ? ScopePrintColour::Black : ScopePrintColour::Red;
    const Pen solidBlack{LineStyle::Solid, 1, ScopePrintColour::Black};
    const Pen channel1Pen{LineStyle::Solid, 1, colour1};
    const Pen channel2Pen = choices.black ? Pen{LineStyle::Dash, 1, ScopePrintColour::Black}
                                          : Pen{LineStyle::Solid, 1, ScopePrintColour::Blue};
    // The traces a little heavier than the grid and the boxes.
    const Pen trace1Pen{channel1Pen.style, 2, channel1Pen.rgb};
    const Pen trace2Pen{channel2Pen.style, 2, channel2Pen.rgb};

    // Traces first: the dotted grid goes over them.
    canvas.setPen(trace2Pen);
    canvas.polyline(TracePoints(f, picture.traces.channel(2), picture.zeroOffset[1], picture.inverted[1], true));
    canvas.setPen(trace1Pen);
    canvas.polyline(TracePoints(f, picture.traces.channel(1), picture.zeroOffset[0], picture.inverted[0], true));
    if (picture.compareMode) {
        canvas.setPen(solidBlack);
        canvas.polyline(TracePoints(f, picture.traces.trace(2), 0, false, false));
        canvas.polyline(TracePoints(f, picture.traces.trace(3), 0, false, false));
    }
    canvas.setPen({LineStyle::Dot, 1, ScopePrintColour::Black});
    DrawGrid(canvas, f);
    canvas.setPen(solidBlack);

    canvas.setFont({points(12), false});
    if (picture.splitZeros) {
        // Split zeros mark channel 2 in solid black when printing in colour, not in its blue.
        const std::array<Pen, 2> pens{channel1Pen, choices.black ? channel2Pen : solidBlack};
        for (int c = 0; c < 2; ++c) {
            const int y = ZeroLevel(f, picture.zeroOffset[size_t(c)]);
            canvas.text(Round(f.x0 - 350), y - 150, QStringLiteral("0"));
            canvas.setPen(pens[size_t(c)]);
            canvas.line(Round(f.x0 - 150), y, Round(f.x0), y);
        }
        canvas.setPen(solidBlack);
    } else {
        const int y = Round(f.yc());
        canvas.text(Round(f.x0 - 350), y - 150, QStringLiteral("0"));
        canvas.line(Round(f.x0 - 150), y, Round(f.x0), y);
    }

    if (!choices.title.isEmpty()) {
        canvas.setFont({points(18), true});
        // The title width is measured by the canvas; the 3-unit box reaches 200 units past it on
        // each side, from y 1000 to 1600.
        const int width = canvas.textWidth(choices.title);
        canvas.text(titleCentre - width / 2, 1100, choices.title);
        canvas.setPen({LineStyle::Solid, 3, ScopePrintColour::Black});
        const int half = width / 2 + 200;
        DrawBox(canvas, titleCentre - half, 1000, titleCentre + half, 1600);
        canvas.setPen(solidBlack);
    }

    // Bold labels followed on the same line by plain values.
    auto labelled = [&](int x, int y, int size, const QString &labelText, const QString &valueText) {
        canvas.setFont({points(size), true});
        canvas.text(x, y, labelText);
        x += canvas.textWidth(labelText);
        canvas.setFont({points(size), false});
        canvas.text(x, y, valueText);
        // Returns the x after the value, so a following item continues on the same line.
        return x + canvas.textWidth(valueText);
    };
    // The drive label is drawn even when no drive item is chosen.
    labelled(textX, 1900, 16, QStringLiteral("Drive : "), DriveInfoText(picture.info, choices));
    int x = textX;
    if (choices.date)
        x = labelled(x, 2500, 16, QStringLiteral("Date : "), picture.info.dateText + QStringLiteral("     "));
    if (choices.time)
        labelled(x, 2500, 16, QStringLiteral("Time : "), ShortTimeText(picture.info.timeText));

    canvas.setFont({points(14), true});
    const int right = Round(f.x0 + f.w);
    const std::array<Pen, 2> legendPens{channel1Pen, channel2Pen};
    for (int c = 0; c < 2; ++c) {
        const int y = 3400 + 600 * c;
        canvas.text(textX, y, ChannelLegend(picture, c + 1));
        // Units end at the frame's right edge, x 10000.
        canvas.text(right - canvas.textWidth(picture.unitText[size_t(c)]), y, picture.unitText[size_t(c)]);
        canvas.setPen(legendPens[size_t(c)]);
        // Each legend box spans x 900 to 10100, drawn in its channel's pen around its legend line.
        DrawBox(canvas, 900, y - 100, 10100, y + 400);
    }

    canvas.setPen(solidBlack);
    canvas.text(2000, 11900, QStringLiteral("Time scale : ") + picture.timeBaseText);

    if (!choices.trigger)
        return;
    if (picture.analysisShown) {
        canvas.setFont({points(16), true});
        canvas.text(Round(f.x0 + 2700), 12500, QStringLiteral("Traces Statistics"));
        // Column x values 3200 and 6500; the five rows run from 13400 to 15000, 400 apart.
        const std::array<int, 2> columns{Round(f.x0 + 1700), Round(f.x0 + 5000)};
        canvas.setFont({points(14), true});
        for (int c = 0; c < 2; ++c)
            canvas.text(columns[size_t(c)], 13000, QStringLiteral("Channel %1 :").arg(c + 1));
        canvas.setFont({points(12), false});
        for (int c = 0; c < 2; ++c) {
            for (int row = 0; row < 5; ++row)
                canvas.text(columns[size_t(c)], 13400 + 400 * row,
                            QLatin1String(StatisticLabels[size_t(row)]) + picture.statistics[size_t(c)][size_t(row)]);
        }
        return;
    }
    canvas.text(2000, 12800, QStringLiteral("Trigger :    ") + TriggerText(picture));
    canvas.text(2000, 13300, QStringLiteral("Threshold :  ") + picture.levelText);
    canvas.text(2000, 13800, QStringLiteral("Pre-trig :   ") + picture.positionText);
    canvas.setPen({LineStyle::DashDot, 1, choices.black ? ScopePrintColour::Black : ScopePrintColour::Magenta});
    DrawTriggerLines(canvas, f, picture);
    // Drawn with the trigger pen around the three trigger lines, before the pen returns to solid
    // black.
    DrawBox(canvas, 1900, 12700, 6400, 14200);
    canvas.setPen(solidBlack);
}

bool ExportScopeMetafile(const QString &file, const ScopePicture &picture, const PrintChoices &choices)
{
    const PlaceableBounds bounds = ScopePictureBounds(choices, picture.analysisShown);
    MetafileWriter writer;
    // The window's origin is the bounds' corner: with a title and the trigger box but no analysis
    // it spans 5808 by 7216 units, about 4.54 by 5.64 inches at 1280 units an inch.
    writer.setWindow(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
    MetafileCanvas canvas(writer);
    DrawScopeMetafilePicture(canvas, picture, choices);
    // Must precede writer.bytes(), so the delete records are part of the file.
    canvas.finish();
    // Header and records go into the file in one replacement: a failed write leaves
    // an older picture whole instead of one without its header.
    return ReplaceFileContent(file, PlaceableHeader(bounds) + writer.bytes());
}
