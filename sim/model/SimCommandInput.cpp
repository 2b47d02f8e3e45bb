/*
 * Picks the command the motor follows from the mode parameter (the last digital write, a scaled
 * analog voltage, or 0) and logs every digital write with its time.
 */
#include "SimCommandInput.h"

#include <algorithm>
#include <cmath>

void SimCommandInput::digitalWritten(qint16 value, qint64 nowUs)
{
    digital_ = value;
    history_.append({nowUs, value});
}

bool SimCommandInput::affects(int number)
{
    // 23 and 28 scale the analog input; 26 switches speed and current control.
    return number == ModeParameter || number == DigitalParameter || number == 23 || number == 26
        || number == 28;
}

qint16 SimCommandInput::command(const ParameterTable &table, double commandScale, double currentLimit) const
{
    const int mode = table[ModeParameter];
    if (mode == 0 || (mode == 1 && !analogVolts_))
        return digital_;
    if (mode != 1 || commandScale <= 0)
        return 0;
    const double volts = *analogVolts_ + table[28] * 0.0003;
    const double fullScale = table[26] == 1 ? currentLimit : table[23] * 0.925;
    // Example in speed control: 5 V, offset 0 and 23 = 3000 give fullScale 2775 and raw = 0.5 ×
    // 2775 / commandScale, which is then rounded and clamped to 16 bits.
    const double raw = volts / 10.0 * fullScale / commandScale;
    return qint16(std::clamp(std::nearbyint(raw), -32768.0, 32767.0));
}
