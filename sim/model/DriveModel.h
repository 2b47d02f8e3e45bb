#pragma once

#include "SimCommandInput.h"
#include "SimConfig.h"
#include "SimLoader.h"
#include "SimMotor.h"
#include "SimRecorder.h"
#include "SimSetupTools.h"

#include <QByteArray>
#include <QtGlobal>
#include <array>
#include <optional>
#include <vector>

// One simulated drive (one axis): its 208 parameters, the non-volatile copy
// behind "ST" and "CH", the internal memory behind the register window 62/63
// and the program memory behind the block read. Pure logic: every call that
// depends on time takes the current time in microseconds.
//
// Writes: every parameter 0..207 accepts a write over the line and is
// acknowledged, including the measured and identity ones (the tool only checks
// the acknowledge); a request for any other number gets no answer.
//
// Behind the parameters run a motor (SimMotor) and the recorder (SimRecorder)
// in ticks of 1/7500 s on the caller's clock: tick n begins at n × 400/3 µs.
// Both act on writes over the line (50 commands the motor, 41 starts and stops
// a record); values set directly change nothing but the table.
//
// The motor and feedback set-up (SimSetupTools) acts on writes over the line
// (48 command words, 57), on time, on "ST" (a stored drive word with other
// kinds reconfigures the drive) and on "CH".
class DriveModel
{
public:
    static constexpr int ParameterCount = 208;
    static constexpr int MemoryWindowAddress = 62; // write an address here ...
    static constexpr int MemoryWindowValue = 63;   // ... and read its word here
    // The parameter table appears in the internal memory from this address on.
    static constexpr quint16 ParameterMirrorBase = 0x0400;
    static constexpr int BlockBytes = 128;
    // Program memory: version stamp at this address, hardware word in block 127.
    static constexpr int VersionStampAddress = 0x2000;
    static constexpr int HardwareWordAddress = 127 * BlockBytes + 56;

    using ParameterTable = std::array<qint16, ParameterCount>;

    explicit DriveModel(int axisNumber, const SimConfig &config = {});
    virtual ~DriveModel() = default;

    int axisNumber() const { return axisNumber_; }
    const SimConfig &config() const { return config_; }

    // One request for this axis: the frame body after the axis character.
    // Returns the reply bytes; empty when the drive does not answer.
    QByteArray handleRequest(const QByteArray &request, qint64 nowUs);

    // Runs time-dependent behaviour up to nowUs; time never goes back.
    virtual void advanceTo(qint64 nowUs);
    // Time at which advanceTo has something to do next (the end of a record
    // whose length is known); -1 when nothing is pending.
    virtual qint64 nextEventTimeUs() const;

    // Ticks of the motor and the recorder.
    static constexpr qint64 TicksPerSecond = SimMotor::StepsPerSecond;
    // The last tick begun at nowUs.
    static qint64 tickAt(qint64 nowUs) { return nowUs * 3 / 400; }
    // Time at which tick n begins, rounded up to the microsecond.
    static qint64 timeOfTick(qint64 tick) { return (tick * 400 + 2) / 3; }
    // The tick the model has run to.
    qint64 currentTick() const { return tick_; }

    SimMotor &motor() { return motor_; }
    const SimMotor &motor() const { return motor_; }
    const SimRecorder &recorder() const { return recorder_; }
    SimSetupTools &setupTools() { return setup_; }
    const SimSetupTools &setupTools() const { return setup_; }

    // The program loader (SimLoader.h): entered by "kvKV" during a restart.
    SimLoader &loader() { return loader_; }
    const SimLoader &loader() const { return loader_; }
    // Where the motor's command comes from (27) and the history of writes of 50.
    const SimCommandInput &commandInput() const { return commandInput_; }
    void clearCommandHistory() { commandInput_.clearHistory(); }
    // Volts at the analog command input; nullopt: nothing wired.
    void applyAnalogVoltage(std::optional<double> volts);
    // How long after its request the reply of the last request leaves (a
    // download frame's programming time); 0 for every other reply.
    qint64 replyDelayUs() const { return replyDelayUs_; }

    // False while the control unit restarts after "CH".
    bool responsive(qint64 nowUs) const { return nowUs >= restartEndUs_; }
    qint64 restartEndUs() const { return restartEndUs_; }

    // The value a read returns now.
    qint16 parameter(int number) const;
    // Sets a value directly (tests, control channel), without the effects of a write.
    void setParameter(int number, qint16 value);
    // A read over the line: every value the tool reads comes from here.
    virtual qint16 readParameter(int number, qint64 nowUs);
    // A write over the line: every value the tool writes goes through here.
    // Returns false when the number does not exist (no acknowledge then).
    virtual bool writeParameter(int number, qint16 value, qint64 nowUs);

    qint16 storedParameter(int number) const;
    const ParameterTable &factoryParameters() const { return factory_; }
    void storeParameters();
    void restart(qint64 nowUs);

    quint16 memoryWord(quint16 address) const;
    void setMemoryWord(quint16 address, quint16 value);

    // 128 bytes of program memory; bytes beyond the memory read as FF.
    QByteArray programBlock(int block) const;
    QByteArray &programMemory() { return program_; }
    const QByteArray &programMemory() const { return program_; }

    // Measured and command values: not kept by "ST", back to their power-on
    // values after a restart.
    static bool isVolatile(int number);
    static ParameterTable defaultParameters(int axisNumber, const SimConfig &config);
    static int driveWord(const SimConfig &config);

protected:
    // Commands other than read, block read and write ("ST", "CH", ...).
    virtual QByteArray handleCommand(const QByteArray &letters, qint64 nowUs);

    QByteArray parameterReply(int number, qint64 nowUs);
    char axisChar() const { return char(axisNumber_ + 48); }

public:
    // The 264-byte reply to a block read (also the loader's).
    QByteArray blockReply(int block) const;

private:
    void buildMemories();
    void runTicks(qint64 targetTick);
    void commandWritten(int number, qint16 value, qint64 nowUs);
    void updateCommand();

    int axisNumber_;
    SimConfig config_;
    qint64 nowUs_ = 0;
    qint64 tick_ = 0;
    qint64 restartEndUs_ = 0;
    SimMotor motor_;
    SimRecorder recorder_;
    ParameterTable factory_;
    ParameterTable parameters_;
    ParameterTable stored_;
    std::vector<quint16> ram_;
    QByteArray program_;
    SimLoader loader_;
    SimCommandInput commandInput_;
    qint64 replyDelayUs_ = 0;
    SimSetupTools setup_{config_, parameters_};
};
