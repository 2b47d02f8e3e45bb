#pragma once

#include <QSet>
#include <QString>
#include <QVector>
#include <array>

struct AdjustGroup
{
    QString title;
    QVector<int> parameters; // all rows the group can show, in order
    int count = 0;           // rows shown now
};

// Parameter lists set up once at start-up (and the defined list after each adaptation).
struct FixedLists
{
    QVector<int> ParameterFileList;  // 0..95
    QVector<int> EditorShortList;    // 81 entries
    QVector<int> ScopeShortList;     // 19 entries
    std::array<QVector<int>, 4> ScopeSampleBlocks; // 20 sample parameters and 0
    QVector<int> DefinedParameterList;
    QSet<int> ActiveAfterSaveList;
    std::array<AdjustGroup, 10> AdjustGroupTable;
};

// Fills every list of the start-up initialisation; DefinedParameterList stays empty.
void InitFixedLists(FixedLists &lists);
