#pragma once

#include "tuning/StepRun.h"

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <QStringList>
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
        // Why its gains may not be written into a drive (a saved file that held other
        // parameters or values); empty when they may.
        QString storeRefusal;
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
    // Only tries of the newest try's loop and levels are compared: other levels give
    // other times.
    int best(double overshootLimitPercent) const;
    // Tries of one loop and levels compare.
    static bool Comparable(const StepTry &a, const StepTry &b);

    // "Try 3": the name of a try in the legend, the table and the files.
    static QString Name(const Entry &entry);
    // "20=100 21=400 22=0": the gains a try was made with.
    static QString GainsText(const StepTry &step);
    // What stands beside a try's figures: a band widened to the record, a current limit.
    static QString FiguresNote(const StepTry &step);
    // Units of the loop's quantities: "RPM" or "A".
    static QString Unit(StepLoop loop);

    // One row a sample of every try: try, loop, levels, gains, figures, then the
    // sample's time, command and response. Comma-separated, as ScopeExport writes CSV.
    QByteArray csv() const;
    // The figures of every try side by side, tab-separated, for the clipboard.
    QString figuresTabText() const;

    // Saved with the window layout and read back. The file is outside input: a try
    // with content the window does not write is left out (its reason in `leftOut`),
    // and one whose gains are not the loop's whole gain words is kept with its
    // storeRefusal. Writing the tries read and reading them again gives the same tries.
    QJsonArray toJson() const;
    static StepTries FromJson(const QJsonArray &array, QStringList *leftOut = nullptr);

    // The gain words a saved try may hold: 0 to 32767.
    static constexpr int MaxGain = 32767;
    // Try numbers a saved file may hold.
    static constexpr int MaxNumber = 1000000000;

private:
    QVector<Entry> m_entries;
    int m_selected = -1;
    int m_nextNumber = 1;
};
