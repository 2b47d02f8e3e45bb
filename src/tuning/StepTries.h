#pragma once

#include "tuning/StepRun.h"

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <QVector>

// The step tries a person keeps side by side: newest last, each with its number (as
// the legend and the table name it), the gains and levels it was made with, its
// record and figures. The oldest goes when more than Capacity are kept.
class StepTries
{
public:
    static constexpr int Capacity = 12;

    struct Entry
    {
        int number = 0; // 1, 2, 3, ... in the order made; never reused while kept
        StepTry step;
    };

    const QVector<Entry> &entries() const { return m_entries; }
    int count() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const Entry &at(int index) const { return m_entries.at(index); }

    // Keeps a measured try (others are not kept) and selects it. Returns its index, or -1.
    int add(const StepTry &step);
    void remove(int index);
    void clear();

    // The try whose markers are drawn; -1 for none.
    int selected() const { return m_selected; }
    void setSelected(int index);

    // The try with the shortest settling time among those whose overshoot is within
    // the limit (a try without overshoot counts as 0 %); -1 when none settles within it.
    int best(double overshootLimitPercent) const;

    // "Try 3": the name of a try in the legend, the table and the files.
    static QString Name(const Entry &entry);
    // "20=100 21=400 22=0": the gains a try was made with.
    static QString GainsText(const StepTry &step);
    // Units of the loop's quantities: "RPM" or "A".
    static QString Unit(StepLoop loop);

    // One row a sample of every try: try, loop, levels, gains, figures, then the
    // sample's time, command and response. Comma-separated, as ScopeExport writes CSV.
    QByteArray csv() const;
    // The figures of every try side by side, tab-separated, for the clipboard.
    QString figuresTabText() const;

    // Saved with the window layout and read back; bad or foreign content gives no try.
    QJsonArray toJson() const;
    static StepTries FromJson(const QJsonArray &array);

private:
    QVector<Entry> m_entries;
    int m_selected = -1;
    int m_nextNumber = 1;
};
