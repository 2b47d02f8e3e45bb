#pragma once

#include "linelog/LineLog.h"

#include <QAbstractTableModel>

// The line log as the window's table shows it: the entries that pass the filter
// (a parameter, a kind), and while paused the rows as they were.
class LineLogTable : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Time, Direction, Meaning, Printable, Hex, ColumnCount };

    explicit LineLogTable(LineLog &log, QObject *parent = nullptr);

    // -1: every parameter; else only entries about this parameter.
    void setParameterFilter(int parameter);
    // Empty: every kind; else only entries of this kind ("read", "time-out", ...).
    void setKindFilter(const QString &kind);

    // Paused, the rows stay as they are; the log itself goes on recording.
    void setPaused(bool paused);
    bool paused() const { return m_paused; }

    const QVector<LineEntry> &shownEntries() const { return m_rows; }
    LineMeaning meaning(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    bool passes(const LineEntry &entry) const;
    void rebuild();
    void takeNew();

    LineLog &m_log;
    QVector<LineEntry> m_rows;
    qint64 m_seen = 0; // entries of the log looked at so far, counted since its start
    int m_parameter = -1;
    QString m_kind;
    bool m_paused = false;
};
