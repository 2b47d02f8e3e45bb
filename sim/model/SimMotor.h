#pragma once

#include "SimConfig.h"

#include <QtGlobal>
#include <array>

// The simulated motor behind the drive: a speed loop (PI on the speed error,
// gains 20 and 21) that turns the digital command 50, ramped by the command
// slope 29, into a current command; a current loop that follows it with a
// short lag; a rigid rotor with a viscous and a smooth dry friction load.
// In current control (26 = 1) the ramped command 50 is the current command.
//
// It runs in fixed steps of StepSeconds on the drive's clock and reads and
// writes the parameter table it is given:
//   inputs   20, 21 speed loop gains; 26 control mode; 29 command slope;
//            3 maximum motor current, 10 external current limit; 23 and 96
//            for the command's scale
//   outputs  68 speed, 99 ramped command, 182 current command, 67 current,
//            185..187 phase currents, 69 position (one turn = 65536),
//            52 revolutions, 180/181 resolver sine and cosine
// The command is the value last written to 50 over the line (setCommand), so
// a value planted in the table directly moves nothing. Position and
// revolutions are read back from the table each step: a write to them (a
// position clear) is kept and counted on from.
class SimMotor
{
public:
    using ParameterTable = std::array<qint16, 208>;

    static constexpr int CommandParameter = 50;
    static constexpr int StepsPerSecond = 7500;
    static constexpr double StepSeconds = 1.0 / StepsPerSecond;

    // Acceleration per ampere of current, RPM/s.
    static constexpr double AccelerationPerAmpere = 2000.0;
    // Viscous load: RPM/s of deceleration per RPM.
    static constexpr double ViscousLoad = 1.3;
    // Dry friction: RPM/s at full slip, reached from 20 RPM on.
    static constexpr double DryFriction = 800.0;
    static constexpr double DryFrictionSpeed = 20.0;
    // Speed loop gains per unit of 20 (A per RPM) and of 21 (A per RPM·s).
    static constexpr double ProportionalUnit = 1.25e-4;
    static constexpr double IntegralUnit = 5.0 / 60.0;
    // Current loop time constant.
    static constexpr double CurrentLagSeconds = 0.0004;
    // Resolver amplitude (2 Vp at 0.0001526 Vp a unit).
    static constexpr int ResolverAmplitude = 13106;

    explicit SimMotor(const SimConfig &config = {});

    // The value written to 50 over the line.
    void setCommand(qint16 raw) { command_ = raw; }
    qint16 command() const { return command_; }

    // Back to standstill with no command (power-on).
    void reset();

    // At standstill with nothing to do: a step would change nothing.
    bool resting() const;

    // One step of StepSeconds.
    void step(ParameterTable &table);

    double speedRpm() const { return speedRpm_; }
    double currentAmperes() const { return current_; }
    double referenceRpm() const { return reference_; }

    // Raw value of a current in 67/182/185..187 (full scale 2 × 1.414 × the
    // drive's maximum current).
    double currentScale() const;
    // RPM of one unit of 68.
    static constexpr double SpeedScale = 0.925;
    // RPM (or, in current control, A) of one unit of the command 50.
    double commandScale(const ParameterTable &table) const;

private:
    double currentLimit(const ParameterTable &table) const;
    void writeOutputs(ParameterTable &table, double currentCommand);
    void advancePosition(ParameterTable &table);

    SimConfig config_;
    qint16 command_ = 0;
    double reference_ = 0; // ramped command, RPM (A in current control)
    double speedRpm_ = 0;
    double integral_ = 0;  // A
    double current_ = 0;   // A
    double positionFraction_ = 0; // counts not yet added to 69
};
