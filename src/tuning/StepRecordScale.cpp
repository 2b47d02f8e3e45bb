#include "tuning/StepRecordScale.h"

#include "scope/ScopeProtocol.h"

#include <algorithm>
#include <cmath>

namespace StepRecordScale
{
namespace
{
// Counts a sample holds above 0; a word that reaches 128 counts is held at 127.
constexpr double SampleCounts = 128;
} // namespace

int FinestShift(double largestRaw)
{
    using namespace ScopeRecorder;
    if (!(largestRaw > 0) || !std::isfinite(largestRaw))
        return 0;
    int shift = MinShift;
    // Largest first: the first that keeps the value below the sample's limit.
    for (int s = MaxShift; s >= MinShift; --s) {
        if (largestRaw * std::ldexp(1.0, s - 8) < SampleCounts - 1) {
            shift = s;
            break;
        }
    }
    return shift;
}

double Count(double scale, int shift)
{
    return std::abs(scale) * std::ldexp(1.0, 8 - shift);
}

std::array<int, 2> Shifts(double commandScale, double responseScale, double largest)
{
    // One largest value for both: where the scales differ by a power of two (50 and the
    // speed 68 or the current 67 do) the two counts come out the same.
    const auto finest = [largest](double scale) { return scale != 0 ? FinestShift(largest / std::abs(scale)) : 0; };
    return {finest(commandScale), finest(responseScale)};
}
} // namespace StepRecordScale
