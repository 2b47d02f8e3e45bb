#pragma once

#include "SimConfig.h"

#include <QtGlobal>
#include <array>

// The simulated motor behind the drive, a closed speed loop whose response
// follows the drive's gains:
//   - the command 50, ramped by the command slope 29, is the speed set-point
//     (in current control, 26 = 1, the current set-point);
//   - a speed PID (20, 21, 22) on the measured speed gives the current
//     command, limited by the smallest of the motor's (3), the drive's and
//     the external (10) maximum current; the integral stops growing while the
//     command is held at that limit, the derivative acts on the measured speed
//     so a command step gives no kick;
//   - a current loop, a PI (6, 7) on the motor winding; its factory gains put
//     its zero on the winding's pole, so the current follows its command as a
//     first-order lag of L / Kp;
//   - a rigid rotor with a viscous and a smooth dry friction and an optional
//     load torque (setLoadTorque);
//   - the speed measurement, a first-order filter: what 68 shows and the
//     speed loop sees.
//
// It runs in fixed steps of StepSeconds on the drive's clock and reads and
// writes the parameter table it is given:
//   inputs   6, 7 current loop gains; 20, 21, 22 speed loop gains; 26 control
//            mode; 29 command slope; 3 maximum motor current, 10 external
//            current limit; 23 and 96 for the command's scale
//   outputs  68 measured speed, 99 ramped command, 182 current command, 67
//            current, 185..187 phase currents, 69 position (one turn = 65536),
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

    // Rotor: acceleration per ampere of current, RPM/s, and the torque of one
    // ampere, N·m (an inertia of 0.5 / (2000 × 2π / 60) ≈ 0.0024 kg·m²).
    static constexpr double AccelerationPerAmpere = 2000.0;
    static constexpr double TorquePerAmpere = 0.5;
    // Viscous load: RPM/s of deceleration per RPM.
    static constexpr double ViscousLoad = 1.3;
    // Dry friction: RPM/s at full slip, reached from 20 RPM on.
    static constexpr double DryFriction = 800.0;
    static constexpr double DryFrictionSpeed = 20.0;
    // Speed loop gains per unit of 20 (A per RPM), of 21 (A per RPM·s) and
    // of 22 (A per RPM/s).
    static constexpr double ProportionalUnit = 2.5e-4;
    static constexpr double IntegralUnit = 5.0 / 60.0;
    static constexpr double DerivativeUnit = 1.0e-6;
    // Time constant of the speed measurement.
    static constexpr double SpeedFilterSeconds = 0.0005;
    // Motor winding, ohm and henry.
    static constexpr double WindingResistance = 1.0;
    static constexpr double WindingInductance = 0.004;
    // Current loop gains per unit of 6 (V per A) and of 7 (V per A·s): the
    // factory 1200 and 300 give 10 V/A and 2500 V/(A·s), a lag of 0.4 ms.
    static constexpr double CurrentProportionalUnit = 1.0 / 120.0;
    static constexpr double CurrentIntegralUnit = 25.0 / 3.0;
    // Resolver amplitude (2 Vp at 0.0001526 Vp a unit).
    static constexpr int ResolverAmplitude = 13106;

    explicit SimMotor(const SimConfig &config = {});

    // The value written to 50 over the line.
    void setCommand(qint16 raw) { command_ = raw; }
    qint16 command() const { return command_; }

    // A constant torque on the shaft, N·m; positive brakes forward turning.
    // It belongs to the machine, not the drive: a restart keeps it.
    void setLoadTorque(double newtonMetres) { loadTorque_ = newtonMetres; }
    double loadTorque() const { return loadTorque_; }

    // Back to standstill with no command (power-on).
    void reset();

    // At standstill with nothing to do: a step would change nothing.
    bool resting() const;

    // One step of StepSeconds.
    void step(ParameterTable &table);

    double speedRpm() const { return speedRpm_; }
    double measuredRpm() const { return measuredRpm_; }

    // Raw value of a current in 67/182/185..187 (full scale 2 × 1.414 × the
    // drive's maximum current).
    double currentScale() const;
    // RPM of one unit of 68.
    static constexpr double SpeedScale = 0.925;
    // RPM (or, in current control, A) of one unit of the command 50.
    double commandScale(const ParameterTable &table) const;
    // The peak current the loop may command now, A.
    double currentLimit(const ParameterTable &table) const;

private:
    double speedLoop(const ParameterTable &table, double limit);
    void currentLoop(const ParameterTable &table, double currentCommand);
    void writeOutputs(ParameterTable &table, double currentCommand);
    void advancePosition(ParameterTable &table);

    SimConfig config_;
    qint16 command_ = 0;
    double loadTorque_ = 0;       // N·m
    double reference_ = 0;        // ramped command, RPM (A in current control)
    double speedRpm_ = 0;         // the rotor's speed
    double measuredRpm_ = 0;      // the filtered speed the loop sees
    double lastMeasuredRpm_ = 0;  // the one before, for the derivative
    double integral_ = 0;         // A
    double current_ = 0;          // A
    double currentIntegral_ = 0;  // A·s, the current loop's integral of its error
    double positionFraction_ = 0; // counts not yet added to 69
};
