#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// A picture the person put into the report during the session: a scope trace, an
// eight-channel record or a step response, with the settings it was taken with.
struct ReportPicture
{
    QString title;      // where it came from ("Scope", "Step response", ...)
    QString settings;   // its settings and figures, one per line
    QByteArray png;     // the picture itself
    QString note;       // typed in the report dialog
};

// The session's list of added pictures, in report order.
class ReportPictures
{
public:
    void add(const ReportPicture &picture) { m_items.append(picture); }
    void remove(int index);
    // Moves an item one place up (delta −1) or down (+1); false when it cannot move.
    bool move(int index, int delta);
    void setNote(int index, const QString &note);
    const QVector<ReportPicture> &items() const { return m_items; }
    int size() const { return int(m_items.size()); }

private:
    QVector<ReportPicture> m_items;
};
