#pragma once

#include <QVector>
#include <QtGlobal>
#include <array>
#include <optional>

// Where the motor's command comes from, by the command mode 27
// "Digital/Analog/Other command":
//   0   digital: the value last written to 50 over the serial link
//   1   analog: the analog input, 23 × 0.925 RPM for 10 V plus the offset 28
//       (0.3 mV a unit); in current control 10 V is the current limit. With no
//       voltage applied to the input (the default) the simulator stands the
//       digital command in for it, so a drive in its factory set-up (27 = 1)
//       still moves on writes of 50; applyAnalogVoltage() wires a source
//   2.. other sources (pulse/direction, field bus): none here, command 0
// The result is in 50's units, for SimMotor::setCommand. The slope 29 ramps
// whatever the source gives (SimMotor).
//
// It also keeps every write of 50 over the link with its time, so tests can
// check the pulse pattern a tool produced.
class SimCommandInput
{
public:
    using ParameterTable = std::array<qint16, 208>;

    static constexpr int ModeParameter = 27;
    static constexpr int DigitalParameter = 50;

    struct Write
    {
        qint64 timeUs;
        qint16 value;
        friend bool operator==(const Write &, const Write &) = default;
    };

    // Notes a write of 50 over the link.
    void digitalWritten(qint16 value, qint64 nowUs);
    qint16 digital() const { return digital_; }

    // Volts at the analog input; nullopt: nothing wired (the digital command stands in).
    void applyAnalogVoltage(std::optional<double> volts) { analogVolts_ = volts; }
    std::optional<double> analogVoltage() const { return analogVolts_; }

    // True when a write of this parameter can change the command.
    static bool affects(int number);
    // The command the motor follows now, in 50's units.
    qint16 command(const ParameterTable &table, double commandScale, double currentLimit) const;

    const QVector<Write> &history() const { return history_; }
    void clearHistory() { history_.clear(); }

    // Back to power-on: the digital command is 0 (the history stays).
    void reset() { digital_ = 0; }

private:
    qint16 digital_ = 0;
    std::optional<double> analogVolts_;
    QVector<Write> history_;
};
