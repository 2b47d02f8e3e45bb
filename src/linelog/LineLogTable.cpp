/*
 * Keeps the rows the window's table shows as copies of the log entries that pass the parameter and
 * kind filters. A full rebuild runs on construction, on each filter change and when the log sends
 * cleared. On entriesAdded, only entries past m_seen are looked at. m_seen is counted from the
 * log's start, so entries the log drops from its front do not shift it. While paused, new entries
 * are left in the log, and resuming takes those still held.
 */
#include "linelog/LineLogTable.h"

#include "params/ParameterCatalogue.h"

LineLogTable::LineLogTable(LineLog &log, QObject *parent) : QAbstractTableModel(parent), m_log(log)
{
    connect(&m_log, &LineLog::entriesAdded, this, &LineLogTable::takeNew);
    connect(&m_log, &LineLog::cleared, this, &LineLogTable::rebuild);
    rebuild();
}

void LineLogTable::setParameterFilter(int parameter)
{
    m_parameter = parameter;
    rebuild();
}

void LineLogTable::setKindFilter(const QString &kind)
{
    m_kind = kind;
    rebuild();
}

void LineLogTable::setPaused(bool paused)
{
    m_paused = paused;
    if (!paused)
        takeNew();
}

LineMeaning LineLogTable::meaning(int row) const
{
    return LineLogFormat::Describe(m_rows.at(row), m_log.catalogue());
}

bool LineLogTable::passes(const LineEntry &entry) const
{
    // With no filter set, Describe is never called, so the unfiltered table costs nothing per
    // entry.
    if (m_parameter < 0 && m_kind.isEmpty())
        return true;
    const LineMeaning m = LineLogFormat::Describe(entry, m_log.catalogue());
    return (m_parameter < 0 || m.parameter == m_parameter) && (m_kind.isEmpty() || m.kind == m_kind);
}

void LineLogTable::rebuild()
{
    beginResetModel();
    m_rows.clear();
    for (const LineEntry &e : m_log.entries()) {
        if (passes(e))
            m_rows.append(e);
    }
    m_seen = m_log.dropped() + m_log.entries().size();
    endResetModel();
}

void LineLogTable::takeNew()
{
    if (m_paused)
        return;
    const qint64 first = m_log.dropped();
    const QVector<LineEntry> &entries = m_log.entries();
    QVector<LineEntry> fresh;
    // Both m_seen and dropped() count from the log's start. With 100 dropped, m_seen 150 and 80
    // entries held, i runs from 50 to 79. If more were dropped than seen, as after a long pause,
    // qMax starts at 0 and the entries gone meanwhile are skipped.
    for (qint64 i = qMax(m_seen, first) - first; i < entries.size(); ++i) {
        if (passes(entries[i]))
            fresh.append(entries[i]);
    }
    // Entries the filter turned away count as seen too, so they are not looked at again.
    m_seen = first + entries.size();
    if (fresh.isEmpty())
        return;
    // The rows follow the log when it lets its oldest entries go.
    if (m_rows.size() + fresh.size() > LineLog::MaxEntries) {
        // A rebuild copies only what the log still holds, so the rows never outnumber MaxEntries.
        rebuild();
        return;
    }
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + fresh.size() - 1));
    m_rows += fresh;
    endInsertRows();
}

int LineLogTable::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int LineLogTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant LineLogTable::data(const QModelIndex &index, int role) const
{
    // Display and tool-tip roles get the same text, so a cell cut short can be read whole from its
    // tip.
    if (!index.isValid() || index.row() >= m_rows.size() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const LineEntry &e = m_rows[index.row()];
    switch (index.column()) {
    case Time:
        // Microseconds shown as milliseconds with three decimals: 1234567 gives "1234.567".
        return QString::number(double(e.timeUs) / 1000.0, 'f', 3);
    case Direction:
        return LineLogFormat::DirectionText(e.direction);
    case Meaning: {
        // The meaning is worked out from the catalogue each time a cell asks, not stored with the
        // row.
        const QString text = LineLogFormat::MeaningText(meaning(index.row()));
        const QString note = LineLogFormat::ShortReplyNote(e);
        return note.isEmpty() ? text : text + QLatin1Char(' ') + note;
    }
    case Printable:
        return LineLogFormat::Printable(e.bytes);
    case Hex:
        return LineLogFormat::Hex(e.bytes);
    default:
        return {};
    }
}

QVariant LineLogTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Time:
        return QStringLiteral("Time (ms)");
    case Direction:
        return QStringLiteral("Direction");
    case Meaning:
        return QStringLiteral("Meaning");
    case Printable:
        return QStringLiteral("Bytes");
    case Hex:
        return QStringLiteral("Hex");
    default:
        return {};
    }
}
