#pragma once

#include <array>

// The scale shifts a step is recorded at. The recorder keeps the high byte of a
// parameter's word times 2^shift, so a sample holds −128 to 127 counts and one count
// is scale × 2^(8 − shift) in the parameter's units: the larger the shift, the finer.
namespace StepRecordScale
{
// The largest shift (−7 to 15) at which a word of `largestRaw` still fits a sample
// without reaching its limit: the finest count the recorder allows for it.
int FinestShift(double largestRaw);

// One count of a channel at a shift, in the units of a parameter of `scale`.
double Count(double scale, int shift);

// Shifts for the command (channel 1) and the response (channel 2) when neither goes
// beyond `largest` in its units, each at its finest. The command is not given a finer
// count of its own: both go through the same rounding, so that a loop without error
// records none. 0 for a channel whose scale is 0.
std::array<int, 2> Shifts(double commandScale, double responseScale, double largest);
} // namespace StepRecordScale
