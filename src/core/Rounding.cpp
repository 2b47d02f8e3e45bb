/*
 * Rounds a double to the nearest 64-bit integer, with halves going to the even neighbour.
 */
#include "core/Rounding.h"

#include <cmath>
#include <limits>

qint64 RoundHalfEven(double x)
{
    if (std::isnan(x))
        return 0;
    constexpr double limit = 9.2e18; // just inside qint64
    if (x >= limit)
        return std::numeric_limits<qint64>::max();
    if (x <= -limit)
        return std::numeric_limits<qint64>::min();
    const double lower = std::floor(x);
    const double fraction = x - lower; // exact
    qint64 result = qint64(lower);
    // For example, 2.5 has floor 2, which is even, so it stays 2; -2.5 has floor -3, which is odd,
    // so it becomes -2.
    if (fraction > 0.5 || (fraction == 0.5 && (result % 2) != 0))
        ++result;
    return result;
}
