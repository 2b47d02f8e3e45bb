#include "SimMotor.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;

qint16 clampRaw(double value)
{
    return qint16(std::clamp<double>(std::nearbyint(value), -32768.0, 32767.0));
}

// Below these the motor counts as stopped and is snapped to rest.
constexpr double RestSpeedRpm = 1e-3;
constexpr double RestCurrentA = 1e-4;

} // namespace

SimMotor::SimMotor(const SimConfig &config) : config_(config) {}

void SimMotor::reset()
{
    command_ = 0;
    reference_ = 0;
    speedRpm_ = 0;
    integral_ = 0;
    current_ = 0;
    positionFraction_ = 0;
}

bool SimMotor::resting() const
{
    return command_ == 0 && reference_ == 0 && speedRpm_ == 0 && integral_ == 0 && current_ == 0;
}

double SimMotor::currentScale() const
{
    return 2.0 * 1.414 * std::max(config_.maxCurrent, 1) / 32767.0;
}

double SimMotor::commandScale(const ParameterTable &table) const
{
    if (table[26] == 1)
        return currentScale() / 2.0;
    const bool fast = (table[96] & 0x2) && std::fabs(table[23] * 0.925) > 6000.0;
    return fast ? 0.4625 : 0.23125;
}

// The motor's maximum current (3, A rms at the drive's maximum for 32767) as a
// peak value, reduced by the external current limit 10.
double SimMotor::currentLimit(const ParameterTable &table) const
{
    const double motorRms = std::fabs(double(table[3])) * config_.maxCurrent / 32767.0;
    const double external = std::clamp(double(table[10]) / 32767.0, 0.0, 1.0);
    return motorRms * 1.414 * external;
}

void SimMotor::step(ParameterTable &table)
{
    const bool currentControl = table[26] == 1;
    const double target = double(command_) * commandScale(table);

    // Command ramp: 29 in RPM/s (A/s in current control); 0 means a step.
    const double slopeUnit = currentControl ? currentScale() * 120.0 : 55.5;
    const double slope = std::fabs(double(table[29])) * slopeUnit;
    if (slope == 0.0) {
        reference_ = target;
    } else {
        const double maxChange = slope * StepSeconds;
        reference_ += std::clamp(target - reference_, -maxChange, maxChange);
    }

    const double limit = currentLimit(table);
    double currentCommand;
    if (currentControl) {
        integral_ = 0;
        currentCommand = std::clamp(reference_, -limit, limit);
    } else {
        const double error = reference_ - speedRpm_;
        const double kp = table[20] * ProportionalUnit;
        const double ki = table[21] * IntegralUnit;
        const double proportional = kp * error;
        // Integrate only while the command is not pushed further into its limit.
        const double nextIntegral = integral_ + ki * error * StepSeconds;
        const double unclamped = proportional + nextIntegral;
        if (std::fabs(unclamped) <= limit || std::fabs(nextIntegral) < std::fabs(integral_))
            integral_ = nextIntegral;
        currentCommand = std::clamp(proportional + integral_, -limit, limit);
    }

    current_ += (currentCommand - current_) * (StepSeconds / CurrentLagSeconds);

    const double dry = DryFriction * std::clamp(speedRpm_ / DryFrictionSpeed, -1.0, 1.0);
    const double acceleration = AccelerationPerAmpere * current_ - ViscousLoad * speedRpm_ - dry;
    speedRpm_ += acceleration * StepSeconds;

    if (command_ == 0 && reference_ == 0 && std::fabs(speedRpm_) < RestSpeedRpm
        && std::fabs(current_) < RestCurrentA && std::fabs(currentCommand) < RestCurrentA) {
        speedRpm_ = 0;
        current_ = 0;
        integral_ = 0;
        currentCommand = 0;
    }

    advancePosition(table);
    writeOutputs(table, currentCommand);
}

void SimMotor::advancePosition(ParameterTable &table)
{
    positionFraction_ += speedRpm_ / 60.0 * 65536.0 * StepSeconds;
    const double whole = std::floor(positionFraction_);
    if (whole == 0.0)
        return;
    positionFraction_ -= whole;
    const qint64 total = qint64(quint16(table[69])) + qint64(whole);
    const qint64 turns = total >= 0 ? total / 65536 : -((-total + 65535) / 65536);
    table[69] = qint16(quint16(total - turns * 65536));
    table[52] = qint16(quint16(qint64(table[52]) + turns));
}

void SimMotor::writeOutputs(ParameterTable &table, double currentCommand)
{
    const double scale = currentScale();
    table[68] = clampRaw(speedRpm_ / SpeedScale);
    table[99] = clampRaw(reference_ / commandScale(table));
    table[182] = clampRaw(currentCommand / scale);
    table[67] = clampRaw(current_ / scale);

    const double mechanical = 2.0 * Pi * double(quint16(table[69])) / 65536.0;
    const double electrical = mechanical * std::max(config_.polePairs, 1);
    table[185] = clampRaw(current_ * std::cos(electrical) / scale);
    table[186] = clampRaw(current_ * std::cos(electrical - 2.0 * Pi / 3.0) / scale);
    table[187] = clampRaw(current_ * std::cos(electrical + 2.0 * Pi / 3.0) / scale);
    table[180] = clampRaw(ResolverAmplitude * std::sin(mechanical));
    table[181] = clampRaw(ResolverAmplitude * std::cos(mechanical));
}
