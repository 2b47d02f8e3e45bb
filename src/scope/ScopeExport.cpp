/*
 * Builds the scope's export data: number tables written as CSV or tab-separated text, an SVG copy
 * of the picture, and the file-dialog requests for CSV, PNG and SVG files. TwoChannelTable or
 * EightChannelTable fill a Table of columns, and CsvText or TabText turn it into text through
 * Rows. Rows puts the heading row first and renders every number with NumberText. The SVG export
 * hands an SvgCanvas to DrawScopeMetafilePicture, which makes the same drawing calls as for other
 * outputs while the canvas writes them as SVG elements. WriteCsv and WritePictureSvg pass the
 * finished bytes to ReplaceFileContent.
 */
#include "scope/ScopeExport.h"

#include "core/Csv.h"
#include "core/FileReplace.h"
#include "params/ParameterCatalogue.h"
#include "params/ValueFormat.h"
#include "scope/ScopeDisplay.h"
#include "scope/ScopeProtocol.h"

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

namespace
{
// Picture coordinates count 1280 units per inch, so one 96-dpi pen pixel is 1280/96 ≈ 13.33 units.
constexpr double PictureUnitsPerInch = 1280;
// Pen widths are pixels of a 96-dot-per-inch picture.
constexpr double UnitsPerPenPixel = PictureUnitsPerInch / 96;

QString TabField(QString text)
{
    // Tabs and line breaks would split a field across columns or rows, so each becomes a blank.
    for (QChar &ch : text) {
        if (ch == u'\t' || ch == u'\n' || ch == u'\r')
            ch = u' ';
    }
    return text;
}

// Rows of fields, heading row first.
QVector<QStringList> Rows(const ScopeExport::Table &table, QString (*field)(const QString &))
{
    QVector<QStringList> rows;
    QStringList heading;
    for (const ScopeExport::Column &column : table.columns)
        heading << field(column.heading);
    rows << heading;
    for (int r = 0; r < table.rowCount(); ++r) {
        QStringList row;
        for (const ScopeExport::Column &column : table.columns)
            row << (r < column.values.size() ? ScopeExport::NumberText(column.values[r]) : QString());
        rows << row;
    }
    return rows;
}

QString TabFieldOf(const QString &text)
{
    // Adapts TabField's by-value parameter to the const-reference function type that Rows takes.
    return TabField(text);
}

QString ColourText(quint32 rgb)
{
    // Only the low 24 bits are used, as six lowercase hex digits padded with zeros: 0x0000FF gives
    // "#0000ff".
    return QStringLiteral("#%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// Draws the picture as SVG elements, in the metafile's coordinates.
class SvgCanvas : public ScopeCanvas
{
public:
    // Holds the writer by reference, so the writer must outlive the canvas. The pen and font set
    // last apply to every following element.
    explicit SvgCanvas(QXmlStreamWriter &xml) : m_xml(xml) {}

    void setPen(const Pen &pen) override { m_pen = pen; }
    void setFont(const Font &font) override { m_font = font; }

    void line(int x1, int y1, int x2, int y2) override
    {
        m_xml.writeStartElement(QStringLiteral("line"));
        m_xml.writeAttribute(QStringLiteral("x1"), QString::number(x1));
        m_xml.writeAttribute(QStringLiteral("y1"), QString::number(y1));
        m_xml.writeAttribute(QStringLiteral("x2"), QString::number(x2));
        m_xml.writeAttribute(QStringLiteral("y2"), QString::number(y2));
        writeStroke();
        m_xml.writeEndElement();
    }

    void polyline(const QVector<QPoint> &points) override
    {
        QStringList list;
        list.reserve(points.size());
        for (const QPoint &p : points)
            list << QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
        m_xml.writeStartElement(QStringLiteral("polyline"));
        // Points become "x,y" pairs separated by blanks. fill none keeps an open trace line from
        // being filled.
        m_xml.writeAttribute(QStringLiteral("points"), list.join(u' '));
        m_xml.writeAttribute(QStringLiteral("fill"), QStringLiteral("none"));
        writeStroke();
        m_xml.writeEndElement();
    }

    void filledRectangle(int left, int top, int right, int bottom) override
    {
        m_xml.writeStartElement(QStringLiteral("rect"));
        // Corners may come in either order; SVG needs a top-left corner and non-negative sizes.
        // The fill is always white, outlined with the current pen.
        m_xml.writeAttribute(QStringLiteral("x"), QString::number(std::min(left, right)));
        m_xml.writeAttribute(QStringLiteral("y"), QString::number(std::min(top, bottom)));
        m_xml.writeAttribute(QStringLiteral("width"), QString::number(std::abs(right - left)));
        m_xml.writeAttribute(QStringLiteral("height"), QString::number(std::abs(bottom - top)));
        m_xml.writeAttribute(QStringLiteral("fill"), QStringLiteral("#ffffff"));
        writeStroke();
        m_xml.writeEndElement();
    }

    void text(int x, int y, const QString &text) override
    {
        if (text.isEmpty())
            return;
        // Positions name the text's top; SVG places the baseline.
        m_xml.writeStartElement(QStringLiteral("text"));
        m_xml.writeAttribute(QStringLiteral("x"), QString::number(x));
        // The baseline is placed at 0.8 of the font height below the top: height 200 and y 1000
        // give 1160. xml:space preserve keeps runs of blanks.
        m_xml.writeAttribute(QStringLiteral("y"), QString::number(y + int(std::lround(0.8 * m_font.height))));
        m_xml.writeAttribute(QStringLiteral("font-family"), QStringLiteral("Helvetica, Arial, sans-serif"));
        m_xml.writeAttribute(QStringLiteral("font-size"), QString::number(m_font.height));
        if (m_font.bold)
            m_xml.writeAttribute(QStringLiteral("font-weight"), QStringLiteral("bold"));
        m_xml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        m_xml.writeCharacters(text);
        m_xml.writeEndElement();
    }

    // As the metafile's: the layout never depends on a measured width.
    int textWidth(const QString &text) override { return int(std::lround(0.55 * m_font.height * text.size())); }

private:
    void writeStroke()
    {
        // Pen widths and dash lengths are pen pixels scaled to picture units. Example: a Dash pen
        // gives the pattern 80 on and 40 off. A Solid pen writes no dash array.
        const double width = m_pen.width * UnitsPerPenPixel;
        m_xml.writeAttribute(QStringLiteral("stroke"), ColourText(m_pen.rgb));
        m_xml.writeAttribute(QStringLiteral("stroke-width"), ScopeExport::NumberText(width));
        QString dashes;
        const double u = UnitsPerPenPixel;
        switch (m_pen.style) {
        case LineStyle::Solid:
            break;
        case LineStyle::Dash:
            dashes = QStringLiteral("%1 %2").arg(6 * u).arg(3 * u);
            break;
        case LineStyle::Dot:
            dashes = QStringLiteral("%1 %2").arg(u).arg(2 * u);
            break;
        case LineStyle::DashDot:
            dashes = QStringLiteral("%1 %2 %3 %2").arg(6 * u).arg(2 * u).arg(u);
            break;
        }
        if (!dashes.isEmpty())
            m_xml.writeAttribute(QStringLiteral("stroke-dasharray"), dashes);
    }

    QXmlStreamWriter &m_xml;
    Pen m_pen;
    Font m_font;
};

PersonService::FileDialogRequest ExportDialog(const QString &title, const QString &filter, const QString &extension,
                                              const QString &folder, const QString &fileTitle)
{
    PersonService::FileDialogRequest request;
    request.title = title;
    request.filter = filter;
    request.defaultExtension = extension;
    request.initialFolder = folder;
    // The proposal is the file title's name before its last dot, plus the new extension. A title
    // with nothing before its dot, such as ".WMF", keeps the whole title and gives ".WMF.CSV".
    if (!fileTitle.isEmpty()) {
        // "SHOT.WMF" proposes "SHOT.CSV": one shot, its several files side by side.
        const QFileInfo info(fileTitle);
        const QString base = info.completeBaseName().isEmpty() ? fileTitle : info.completeBaseName();
        request.initialName = base + u'.' + extension;
    }
    request.overwritePrompt = true;
    return request;
}
} // namespace

int ScopeExport::Table::rowCount() const
{
    // The longest column sets the row count. A table without columns has none.
    int rows = 0;
    for (const Column &column : columns)
        rows = std::max(rows, int(column.values.size()));
    return rows;
}

QString ScopeExport::Heading(const QString &name, const QString &unit)
{
    // A blank unit leaves only the name. Otherwise the trimmed unit goes in brackets: "Time (ms)".
    const QString trimmedUnit = unit.trimmed();
    return trimmedUnit.isEmpty() ? name : name + QStringLiteral(" (") + trimmedUnit + u')';
}

QString ScopeExport::NumberText(double value)
{
    // NaN or infinity gives an empty field.
    if (!std::isfinite(value))
        return QString();
    if (value == 0)
        return QStringLiteral("0"); // no "-0"
    // Twelve significant digits hide binary rounding: 0.1 + 0.2 prints as "0.3".
    return QString::number(value, 'g', 12);
}

QByteArray ScopeExport::CsvText(const Table &table)
{
    QString text;
    for (const QStringList &row : Rows(table, CsvField))
        text += row.join(u',') + QStringLiteral("\r\n");
    return text.toUtf8();
}

QString ScopeExport::TabText(const Table &table)
{
    QString text;
    for (const QStringList &row : Rows(table, TabFieldOf))
        text += row.join(u'\t') + u'\n';
    return text;
}

double ScopeExport::SampleTimeMs(const QString &timeBaseText, int index)
{
    // The leading number of the time-base text is spread evenly over one division's samples.
    return index * ParseNumber(timeBaseText) / ScopeRecorder::SamplesPerDivision;
}

double ScopeExport::ChannelValue(const ScopePicture &picture, int channel, int sample)
{
    const size_t c = size_t(channel == 2 ? 1 : 0);
    // The sample index is clamped to 0..79.
    const qint16 s = picture.traces.channel(channel)[size_t(qBound(0, sample, TraceStore::SampleCount - 1))];
    if (picture.bitSelection[c] >= 0)
        return double(s) / ScopeRecorder::StepsPerDivision; // a bit sample is 0 or one division
    return s * SampleStepValue(picture.unitText[c]);
}

QString ScopeExport::ChannelUnit(const ScopePicture &picture, int channel)
{
    const size_t c = size_t(channel == 2 ? 1 : 0);
    // A channel showing a bit has the unit "bit" instead of its parameter's unit.
    return picture.bitSelection[c] >= 0 ? QStringLiteral("bit") : picture.unit[c];
}

ScopeExport::Table ScopeExport::TwoChannelTable(const ScopePicture &picture)
{
    Table table;
    Column time{Heading(QStringLiteral("Time"), QStringLiteral("ms")), {}};
    for (int i = 0; i < TraceStore::SampleCount; ++i)
        time.values << SampleTimeMs(picture.timeBaseText, i);
    table.columns << time;
    // Channel 1 comes first here, although channel 2 is trace 0 in the store.
    for (int c = 1; c <= 2; ++c) {
        const QString name = QStringLiteral("Channel %1 - ").arg(c) + picture.channelText[size_t(c - 1)];
        Column column{Heading(name, ChannelUnit(picture, c)), {}};
        for (int i = 0; i < TraceStore::SampleCount; ++i)
            column.values << ChannelValue(picture, c, i);
        table.columns << column;
    }
    // In compare mode, traces 2 and 3 are added as raw samples titled "Trace 3" and "Trace 4".
    if (picture.compareMode) {
        for (int t = 2; t < TraceStore::TraceCount; ++t) {
            Column column{Heading(QStringLiteral("Trace %1").arg(t + 1), QStringLiteral("samples")), {}};
            for (const qint16 s : picture.traces.trace(t))
                column.values << double(s);
            table.columns << column;
        }
    }
    return table;
}

double ScopeExport::RecordSampleTimeMs(int timeScaleCode, int sample)
{
    // The whole record spans (code + 1)/7.5·10 ms, divided into SampleCount − 1 intervals so the
    // last sample falls at the full time. Example: code 14 gives 20 ms.
    const double fullTimeMs = (timeScaleCode + 1) / 7.5 * 10;
    return sample * fullTimeMs / (EightChannelRecord::SampleCount - 1);
}

ScopeExport::Table ScopeExport::EightChannelTable(const EightChannelRecord &record,
                                                  const EightChannel::ChannelTable &table,
                                                  const ParameterCatalogue &catalogue)
{
    Table out;
    Column time{Heading(QStringLiteral("Time"), QStringLiteral("ms")), {}};
    for (int k = 0; k < EightChannelRecord::SampleCount; ++k)
        time.values << RecordSampleTimeMs(record.timeScaleCode, k);
    out.columns << time;
    // Values are scaled with the nominal current of the recorded drive type.
    const int current = EightChannel::NominalCurrentOf(record.driveType);
    for (int c = 0; c < EightChannelRecord::ChannelCount; ++c) {
        const int parameter = table[size_t(c)].parameter;
        // Headings read as the parameter number, a colon and the trimmed catalogue name, then the
        // unit.
        const QString name = QString::number(parameter) + u':' + catalogue.name(parameter).trimmed();
        Column column{Heading(name, catalogue.unit(parameter)), {}};
        for (int k = 0; k < EightChannelRecord::SampleCount; ++k)
            column.values << EightChannel::ScaledValue(catalogue, parameter, current, record.word(c, k));
        out.columns << column;
    }
    return out;
}

QByteArray ScopeExport::PictureSvg(const ScopePicture &picture, const PrintChoices &choices)
{
    // The bounds depend on whether the analysis panel is part of the picture.
    const PlaceableBounds bounds = ScopePictureBounds(choices, picture.analysisShown);
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("svg"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    // The size is given in inches, and the viewBox in picture units, so the drawing calls'
    // coordinates are used unchanged.
    xml.writeAttribute(QStringLiteral("width"), NumberText(width / PictureUnitsPerInch) + QStringLiteral("in"));
    xml.writeAttribute(QStringLiteral("height"), NumberText(height / PictureUnitsPerInch) + QStringLiteral("in"));
    xml.writeAttribute(QStringLiteral("viewBox"),
                       QStringLiteral("%1 %2 %3 %4").arg(bounds.left).arg(bounds.top).arg(width).arg(height));
    xml.writeTextElement(QStringLiteral("title"),
                         choices.title.isEmpty() ? QStringLiteral("Scope") : choices.title);
    // White paper under the picture, as the metafile is seen on a page.
    xml.writeStartElement(QStringLiteral("rect"));
    xml.writeAttribute(QStringLiteral("x"), QString::number(bounds.left));
    xml.writeAttribute(QStringLiteral("y"), QString::number(bounds.top));
    xml.writeAttribute(QStringLiteral("width"), QString::number(width));
    xml.writeAttribute(QStringLiteral("height"), QString::number(height));
    xml.writeAttribute(QStringLiteral("fill"), QStringLiteral("#ffffff"));
    xml.writeEndElement();
    SvgCanvas canvas(xml);
    // The closing element after the drawing ends the svg element.
    DrawScopeMetafilePicture(canvas, picture, choices, PictureTexts::Screen);
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

PersonService::FileDialogRequest ScopeExport::CsvDialog(const QString &folder, const QString &fileTitle)
{
    // Filters are description|pattern pairs joined by bars.
    return ExportDialog(QStringLiteral("Export traces as CSV"), QStringLiteral("CSV files(*.CSV)|*.CSV|All files(*.*)|*.*"),
                        QStringLiteral("CSV"), folder, fileTitle);
}

PersonService::FileDialogRequest ScopeExport::PngDialog(const QString &folder, const QString &fileTitle)
{
    return ExportDialog(QStringLiteral("Export to PNG picture"),
                        QStringLiteral("PNG pictures(*.PNG)|*.PNG|All files(*.*)|*.*"), QStringLiteral("PNG"), folder,
                        fileTitle);
}

PersonService::FileDialogRequest ScopeExport::SvgDialog(const QString &folder, const QString &fileTitle)
{
    return ExportDialog(QStringLiteral("Export to SVG picture"),
                        QStringLiteral("SVG pictures(*.SVG)|*.SVG|All files(*.*)|*.*"), QStringLiteral("SVG"), folder,
                        fileTitle);
}

bool ScopeExport::IsCsvName(const QString &path)
{
    // The suffix after the last dot is compared without case, after native separators are
    // converted.
    return QFileInfo(QDir::fromNativeSeparators(path)).suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0;
}

bool ScopeExport::WriteCsv(const QString &path, const Table &table)
{
    // Returns whatever ReplaceFileContent reports.
    return ReplaceFileContent(path, CsvText(table));
}

bool ScopeExport::WritePictureSvg(const QString &path, const ScopePicture &picture, const PrintChoices &choices)
{
    return ReplaceFileContent(path, PictureSvg(picture, choices));
}
