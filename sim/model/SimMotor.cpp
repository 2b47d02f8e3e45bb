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
    measuredRpm_ = 0;
    lastMeasuredRpm_ = 0;
    integral_ = 0;
    current_ = 0;
    currentIntegral_ = 0;
    positionFraction_ = 0;
}

bool SimMotor::resting() const
{
    return command_ == 0 && loadTorque_ == 0 && reference_ == 0 && speedRpm_ == 0 && measuredRpm_ == 0
        && lastMeasuredRpm_ == 0 && integral_ == 0 && current_ == 0 && currentIntegral_ == 0;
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

// The smallest of the motor's maximum current (3), the drive's and the
// external current limit (10), all A rms with 32767 for the drive's maximum,
// as a peak value.
double SimMotor::currentLimit(const ParameterTable &table) const
{
    const double drive = std::max(config_.maxCurrent, 0);
    const double motor = std::fabs(double(table[3])) * drive / 32767.0;
    const double external = std::max(double(table[10]), 0.0) * drive / 32767.0;
    return std::min({motor, drive, external}) * 1.414;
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
        currentCommand = speedLoop(table, limit);
    }
    currentLoop(table, currentCommand);

    const double dry = DryFriction * std::clamp(speedRpm_ / DryFrictionSpeed, -1.0, 1.0);
    const double load = loadTorque_ / TorquePerAmpere * AccelerationPerAmpere;
    const double acceleration = AccelerationPerAmpere * current_ - ViscousLoad * speedRpm_ - dry - load;
    speedRpm_ += acceleration * StepSeconds;

    // The measurement lags the rotor: exact first-order filter over one step.
    static const double filterGain = 1.0 - std::exp(-StepSeconds / SpeedFilterSeconds);
    lastMeasuredRpm_ = measuredRpm_;
    measuredRpm_ += (speedRpm_ - measuredRpm_) * filterGain;

    if (command_ == 0 && reference_ == 0 && loadTorque_ == 0 && std::fabs(speedRpm_) < RestSpeedRpm
        && std::fabs(measuredRpm_) < RestSpeedRpm && std::fabs(current_) < RestCurrentA
        && std::fabs(currentCommand) < RestCurrentA) {
        speedRpm_ = 0;
        measuredRpm_ = 0;
        lastMeasuredRpm_ = 0;
        current_ = 0;
        currentIntegral_ = 0;
        integral_ = 0;
        currentCommand = 0;
    }

    advancePosition(table);
    writeOutputs(table, currentCommand);
}

// PID on the measured speed; returns the current command, A.
double SimMotor::speedLoop(const ParameterTable &table, double limit)
{
    const double error = reference_ - measuredRpm_;
    const double proportional = table[20] * ProportionalUnit * error;
    const double derivative = -table[22] * DerivativeUnit * (measuredRpm_ - lastMeasuredRpm_) / StepSeconds;
    // Integrate only while the command is not pushed further into its limit.
    const double nextIntegral = integral_ + table[21] * IntegralUnit * error * StepSeconds;
    if (std::fabs(proportional + nextIntegral + derivative) <= limit || std::fabs(nextIntegral) < std::fabs(integral_))
        integral_ = nextIntegral;
    return std::clamp(proportional + integral_ + derivative, -limit, limit);
}

// PI current controller on the winding, L di/dt = Kp (i* - i) + Ki z - R i
// with z the integral of i* - i, solved implicitly over one step so that no
// gain makes the simulation itself unstable. A negative gain counts as 0.
void SimMotor::currentLoop(const ParameterTable &table, double currentCommand)
{
    const double kp = std::max(double(table[6]), 0.0) * CurrentProportionalUnit;
    const double ki = std::max(double(table[7]), 0.0) * CurrentIntegralUnit;
    const double inductance = WindingInductance / StepSeconds;
    const double next = (inductance * current_ + (kp + ki * StepSeconds) * currentCommand + ki * currentIntegral_)
                      / (inductance + kp + ki * StepSeconds + WindingResistance);
    currentIntegral_ += (currentCommand - next) * StepSeconds;
    current_ = next;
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
    table[68] = clampRaw(measuredRpm_ / SpeedScale);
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
