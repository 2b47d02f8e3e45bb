/*
 * Fills FixedLists with the fixed lists of parameter numbers the editor, scope and file use, plus
 * the table of adjust groups. The rest is changed later: ApplyFirmwareCatalogue fills
 * DefinedParameterList, and the feedback rules replace adjust group 2.
 */
#include "params/FixedLists.h"

#include <initializer_list>
#include <utility>

namespace
{
// Appends every number of the inclusive ranges, in order.
QVector<int> ranges(std::initializer_list<std::pair<int, int>> spans)
{
    QVector<int> list;
    for (const auto &[first, last] : spans) {
        for (int n = first; n <= last; ++n)
            list.append(n);
    }
    return list;
}

// The count is taken from the list size. Callers may lower it afterwards so that only a leading
// part of the list shows.
AdjustGroup group(const char *title, QVector<int> parameters)
{
    AdjustGroup g;
    g.title = QString::fromLatin1(title);
    g.count = int(parameters.size());
    g.parameters = std::move(parameters);
    return g;
}
} // namespace

void InitFixedLists(FixedLists &lists)
{
    // 96 numbers, 0..95.
    lists.ParameterFileList = ranges({{0, 95}});
    lists.EditorShortList = ranges({{0, 10}, {12, 15}, {17, 36}, {38, 40}, {48, 53}, {64, 69},
                                    {71, 74}, {82, 84}, {86, 95}, {97, 99}, {180, 182},
                                    {185, 190}, {192, 193}});
    lists.ScopeShortList = {50, 52, 66, 67, 68, 69, 97, 99, 180, 181,
                            182, 185, 186, 187, 188, 189, 190, 192, 193};
    // Each block ends with parameter 0 as a 21st entry.
    for (int block = 0; block < 4; ++block) {
        // Block 0 covers 100..119 and block 3 covers 160..179, each followed by 0.
        const int first = 100 + 20 * block;
        lists.ScopeSampleBlocks[block] = ranges({{first, first + 19}});
        lists.ScopeSampleBlocks[block].append(0);
    }
    lists.DefinedParameterList.clear();
    lists.ActiveAfterSaveList = {0, 2, 4, 5, 14, 17, 18, 23, 24, 25, 30};

    auto &groups = lists.AdjustGroupTable;
    groups[0] = group("Encoder configuration", {17, 18, 19, 34});
    // 9 and 11 only show with an asynchronous motor; the connection sets the count.
    groups[1] = group("Motor features", {0, 4, 3, 23, 5, 2, 9, 11});
    // Shows the first six entries: 0, 4, 3, 23, 5 and 2.
    groups[1].count = 6;
    groups[2] = group("Resolver configuration", {1});
    groups[3] = group("Adjust Current Loop Parameters", {6, 7, 8, 9, 3});
    groups[4] = group("Adjust Speed Loop Parameters", {20, 21, 22, 23});
    groups[5] = group("Adjust Loop Parameters", {6, 7, 8, 20, 21, 22, 1, 23, 9, 3});
    groups[6] = group("Command options", {27, 24, 28, 29, 30, 32, 50, 10});
    groups[7] = group("SSI output configuration", {38, 39});
    groups[8] = group("CAN configuration", {57, 56});
    groups[9] = group("Encoder command configuration", {54, 57, 58, 14, 59});
}
