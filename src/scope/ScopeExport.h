#pragma once

#include "core/PersonService.h"
#include "scope/EightChannelRecord.h"
#include "scope/ScopePrint.h"

#include <QByteArray>
#include <QString>
#include <QVector>

class ParameterCatalogue;

// The scopes' data out: the traces as a table (time, then each channel in its
// engineering unit), written as CSV for spreadsheets and scripts or as
// tab-separated text for the clipboard, and the exported picture as SVG text.
namespace ScopeExport
{
struct Column
{
    QString heading; // name and unit: "Time (ms)", "Channel 1 - 68:Instant speed (RPM)"
    QVector<double> values;
    friend bool operator==(const Column &, const Column &) = default;
};

// First column the time, one row a sample.
struct Table
{
    QVector<Column> columns;
    int rowCount() const;
    friend bool operator==(const Table &, const Table &) = default;
};

// "name (unit)", or the name alone without a unit.
QString Heading(const QString &name, const QString &unit);
// Numbers as a reader parses them back: '.' decimal, up to 12 significant digits,
// no group separators, whatever the locale.
QString NumberText(double value);

// RFC 4180 text: comma separated, CR LF line ends, a field quoted when it holds a
// comma, a quote or a line break. UTF-8.
QByteArray CsvText(const Table &table);
// Tab-separated rows ending in LF, as spreadsheets paste them; tabs and line
// breaks inside a heading become blanks.
QString TabText(const Table &table);

// --- Two-channel scope ------------------------------------------------------
// Time of sample i in ms: the time base is per division and a division holds 8 samples.
double SampleTimeMs(const QString &timeBaseText, int index);
// Engineering value of a channel's sample, the number the cursor read-out shows:
// the sample times a sample step (units text / 32); a selected bit reads 0 or 1.
double ChannelValue(const ScopePicture &picture, int channel, int sample);
// Unit of a channel's column: the parameter's unit, "bit" for a bit selection.
QString ChannelUnit(const ScopePicture &picture, int channel);
// Time, channel 1, channel 2; in comparison mode also the recalled traces 3 and 4
// (as raw samples: their scale is not known here).
Table TwoChannelTable(const ScopePicture &picture);

// --- Eight-channel scope ----------------------------------------------------
// Time of sample k in ms: the ten samples span the record's full time in nine steps,
// as the picture draws them across its width.
double RecordSampleTimeMs(int timeScaleCode, int sample);
// Time, then the eight channels as the value column shows them (before its cut to
// six characters).
Table EightChannelTable(const EightChannelRecord &record, const EightChannel::ChannelTable &table,
                        const ParameterCatalogue &catalogue);

// --- Picture ------------------------------------------------------------------
// The exported picture (the metafile's layout and drawing) as an SVG document in the
// metafile's units, its size in inches.
QByteArray PictureSvg(const ScopePicture &picture, const PrintChoices &choices);

// --- Files ----------------------------------------------------------------------
// The save dialogs of the data and picture exports: the remembered folder, the
// remembered file title with its extension changed to the type's.
PersonService::FileDialogRequest CsvDialog(const QString &folder, const QString &fileTitle);
PersonService::FileDialogRequest PngDialog(const QString &folder, const QString &fileTitle);
PersonService::FileDialogRequest SvgDialog(const QString &folder, const QString &fileTitle);

// True when a chosen name asks for CSV text (".csv" in any case).
bool IsCsvName(const QString &path);

// Writes through ReplaceFileContent; false leaves an older file as it was.
bool WriteCsv(const QString &path, const Table &table);
bool WritePictureSvg(const QString &path, const ScopePicture &picture, const PrintChoices &choices);
} // namespace ScopeExport
