/*
 * Keeps the session's report pictures in order. Each index change ignores an index out of range,
 * and move refuses to step past either end, so moving item 0 by −1 returns false.
 */
#include "app/ReportPictures.h"

void ReportPictures::remove(int index)
{
    if (index >= 0 && index < m_items.size())
        m_items.removeAt(index);
}

bool ReportPictures::move(int index, int delta)
{
    const int to = index + delta;
    if (index < 0 || index >= m_items.size() || to < 0 || to >= m_items.size())
        return false;
    m_items.move(index, to);
    return true;
}

void ReportPictures::setNote(int index, const QString &note)
{
    if (index >= 0 && index < m_items.size())
        m_items[index].note = note;
}
