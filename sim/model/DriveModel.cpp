#include "DriveModel.h"

#include "SimFrames.h"

#include <algorithm>
#include <cmath>

namespace {

qint16 word(int v) { return qint16(quint16(v)); }

// Raw value of a current in a parameter where 32767 stands for the drive's peak current.
qint16 currentRaw(double amperes, int maxCurrent)
{
    if (maxCurrent <= 0)
        return 0;
    return word(int(std::lround(std::clamp(amperes / maxCurrent, -1.0, 1.0) * 32767)));
}

// Deterministic contents for memories nobody wrote: a cheap integer hash.
quint32 mix(quint32 x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

} // namespace

DriveModel::DriveModel(int axisNumber, const SimConfig &config)
    : axisNumber_(axisNumber), config_(config), motor_(config)
{
    factory_ = defaultParameters(axisNumber, config);
    parameters_ = factory_;
    stored_ = factory_;
    buildMemories();
}

int DriveModel::driveWord(const SimConfig &config)
{
    const int p = std::clamp(config.polePairs, 1, 32);
    int w = (p & 15) | ((config.motorType & 15) << 4) | ((config.feedbackType & 15) << 8);
    if (p > 6) // extended format: bit 15 set, pole-pair bits 4-5 in bits 12-13
        w |= 0x8000 | ((p & 48) << 8);
    return w;
}

DriveModel::ParameterTable DriveModel::defaultParameters(int axisNumber, const SimConfig &c)
{
    ParameterTable t{};
    const int imax = c.maxCurrent;
    auto set = [&t](int n, int v) { t[n] = word(v); };

    set(0, driveWord(c));
    set(1, 0);                                  // resolver shift angle
    set(2, 0);                                  // motor thermostat normally open
    set(3, currentRaw(0.75 * imax, imax));      // maximum motor current
    set(4, currentRaw(c.nominalCurrent * 0.75, imax)); // nominal motor current
    set(5, 2000);                               // I2t motor, ms
    set(6, 1200);                               // current loop gains
    set(7, 300);
    set(8, 0);
    set(9, 0);
    set(10, 32767);                             // external current limit: full
    set(12, 32767);                             // sine/cosine factor 1.0
    set(17, 1024);                              // encoder output resolution, ppr
    set(18, 1);
    set(20, 800);                               // speed loop gains
    set(21, 60);
    set(22, 0);
    set(23, 3243);                              // 3000 RPM for 10 V (× 0.925)
    set(26, 0);                                 // speed control
    set(27, 1);                                 // analog speed command
    set(29, 0);
    set(30, 0);
    set(34, 4);
    set(35, 100);                               // brake delay, ms
    set(38, 25);
    set(39, 12);
    set(51, 0x3F);                              // seven-segment display: "0"
    set(64, 0x8000 | 0x0200);                   // torque disabled, V6 OK
    set(65, 0);                                 // no alarm
    set(66, c.heatsinkTemperature);
    set(69, 0);
    set(71, axisNumber);
    set(72, c.monitorVersion);
    set(73, c.firmwareVersion);
    set(74, c.fpgaVersion);
    set(80, 0x0009);                            // reference out on, relay on, enable off
    set(82, 45);                                // fan on from 45 °C
    set(83, 1);
    set(84, 20);
    set(86, c.maxCurrent);
    set(87, c.nominalCurrent);
    set(88, 1000);
    set(89, 1);
    set(90, c.lineVoltage);
    set(92, c.hardwareVersion);
    set(93, 2103);
    set(95, c.serialNumber);
    set(96, c.abilities);
    set(180, 0);                                // resolver sine at angle 0
    set(181, 13106);                            // resolver cosine: 2 Vp
    set(188, 16384);                            // PWM at half duty
    set(189, 16384);
    set(190, 16384);
    set(192, 25000);                            // I2t threshold
    SimSetupTools::powerOnValues(t, c);         // motor and feedback kinds
    return t;
}

bool DriveModel::isVolatile(int number)
{
    return (number >= 41 && number <= 53) || (number >= 60 && number <= 69)
        || (number >= 97 && number <= 193);
}

void DriveModel::buildMemories()
{
    ram_.assign(0x10000, 0);
    for (quint32 a = 0; a < ram_.size(); ++a)
        ram_[a] = quint16(mix(a * 2u + quint32(axisNumber_) * 0x10001u));

    program_ = QByteArray(std::max(config_.programMemoryBytes, 0), char(0xFF));
    // A plausible program image: code in the first 32 KiB, erased flash after it.
    const int codeBytes = std::min<int>(program_.size(), 0x8000);
    for (int i = 0; i < codeBytes; ++i)
        program_[i] = char(mix(quint32(i) ^ 0x5A5A0000u) & 0xFF);
    // Version stamp: the firmware version as the hex digits 10-13 of the
    // 128-byte line at 0x2000 (digits 1-2 are byte 0).
    if (VersionStampAddress + 8 <= program_.size()) {
        const int v = config_.firmwareVersion & 0xFFFF;
        char *p = program_.data() + VersionStampAddress;
        p[4] = char((quint8(p[4]) & 0xF0) | (v >> 12));
        p[5] = char((v >> 4) & 0xFF);
        p[6] = char(((v & 0x0F) << 4) | (quint8(p[6]) & 0x0F));
    }
    // Hardware version, little-endian.
    if (HardwareWordAddress + 2 <= program_.size()) {
        program_[HardwareWordAddress] = char(config_.hardwareVersion & 0xFF);
        program_[HardwareWordAddress + 1] = char((config_.hardwareVersion >> 8) & 0xFF);
    }
}

void DriveModel::advanceTo(qint64 nowUs)
{
    nowUs_ = std::max(nowUs_, nowUs);
    runTicks(tickAt(nowUs_));
    setup_.advanceTo(nowUs_);
}

// A resting motor changes nothing, so the model jumps straight to the next
// sample of a running record (or to the target).
void DriveModel::runTicks(qint64 targetTick)
{
    const SimRecorder::Reader read = [this](int number) { return parameter(number); };
    while (tick_ < targetTick) {
        qint64 next = targetTick;
        if (recorder_.running())
            next = std::min(next, recorder_.nextSampleTick());
        if (motor_.resting()) {
            tick_ = next;
        } else {
            motor_.step(parameters_);
            setup_.afterMotorStep();
            ++tick_;
        }
        if (recorder_.running() && tick_ == recorder_.nextSampleTick())
            recorder_.sample(parameters_, read);
    }
}

qint64 DriveModel::nextEventTimeUs() const
{
    const qint64 end = recorder_.endTick();
    return end < 0 ? -1 : timeOfTick(end);
}

qint16 DriveModel::parameter(int number) const
{
    if (number < 0 || number >= ParameterCount)
        return 0;
    if (number == MemoryWindowValue)
        return qint16(memoryWord(quint16(parameters_[MemoryWindowAddress])));
    return parameters_[number];
}

void DriveModel::setParameter(int number, qint16 value)
{
    if (number < 0 || number >= ParameterCount)
        return;
    if (number == MemoryWindowValue)
        setMemoryWord(quint16(parameters_[MemoryWindowAddress]), quint16(value));
    parameters_[number] = value;
}

qint16 DriveModel::readParameter(int number, qint64 nowUs)
{
    advanceTo(nowUs);
    return parameter(number);
}

bool DriveModel::writeParameter(int number, qint16 value, qint64 nowUs)
{
    advanceTo(nowUs);
    if (number < 0 || number >= ParameterCount)
        return false;
    setParameter(number, value);
    if (number == SimRecorder::PeriodParameter) {
        if (value != 0)
            recorder_.start(parameters_, tick_);
        else
            recorder_.stop();
    } else if (number == SimMotor::CommandParameter) {
        motor_.setCommand(value);
    }
    commandWritten(number, value, nowUs);
    setup_.written(number, value, nowUs_);
    return true;
}

// The command input decides what the motor follows (SimCommandInput.h).
void DriveModel::commandWritten(int number, qint16 value, qint64 nowUs)
{
    if (number == SimCommandInput::DigitalParameter)
        commandInput_.digitalWritten(value, nowUs);
    if (SimCommandInput::affects(number))
        updateCommand();
}

void DriveModel::updateCommand()
{
    const double peak = std::max(config_.maxCurrent, 0) * 1.414;
    motor_.setCommand(commandInput_.command(parameters_, motor_.commandScale(parameters_), peak));
}

void DriveModel::applyAnalogVoltage(std::optional<double> volts)
{
    commandInput_.applyAnalogVoltage(volts);
    updateCommand();
}

qint16 DriveModel::storedParameter(int number) const
{
    if (number < 0 || number >= ParameterCount)
        return 0;
    return stored_[number];
}

void DriveModel::storeParameters()
{
    setup_.beforeStore();
    stored_ = parameters_;
}

void DriveModel::restart(qint64 nowUs)
{
    advanceTo(nowUs);
    restartEndUs_ = nowUs + config_.restartSilenceUs;
    const ParameterTable before = parameters_;
    for (int n = 0; n < ParameterCount; ++n)
        parameters_[n] = isVolatile(n) ? factory_[n] : stored_[n];
    // The recorder's set-up is volatile too: a running record is lost.
    recorder_.stop();
    motor_.reset();
    commandInput_.reset();
    loader_.leave();
    setup_.afterRestart(before, nowUs);
}

quint16 DriveModel::memoryWord(quint16 address) const
{
    if (address >= ParameterMirrorBase && address < ParameterMirrorBase + ParameterCount) {
        const int n = address - ParameterMirrorBase;
        // The window's own value would refer to itself: show the stored word.
        return n == MemoryWindowValue ? ram_[address] : quint16(parameters_[n]);
    }
    return ram_[address];
}

void DriveModel::setMemoryWord(quint16 address, quint16 value)
{
    if (address >= ParameterMirrorBase && address < ParameterMirrorBase + ParameterCount) {
        const int n = address - ParameterMirrorBase;
        if (n != MemoryWindowValue)
            parameters_[n] = qint16(value);
    }
    ram_[address] = value;
}

QByteArray DriveModel::programBlock(int block) const
{
    QByteArray data(BlockBytes, char(0xFF));
    const qint64 start = qint64(block) * BlockBytes;
    if (block >= 0 && start < program_.size()) {
        const qint64 n = std::min<qint64>(BlockBytes, program_.size() - start);
        std::copy_n(program_.constData() + start, n, data.data());
    }
    return data;
}

QByteArray DriveModel::parameterReply(int number, qint64 nowUs)
{
    const qint16 value = readParameter(number, nowUs);
    QByteArray r;
    r.append(SimFrames::Stx).append(axisChar()).append('R').append(char(number + 48));
    r.append(SimFrames::hex4(value)).append(SimFrames::Etx);
    r.append(char(SimFrames::bcc(r)));
    return r;
}

QByteArray DriveModel::blockReply(int block) const
{
    // STX, axis, "R", the block number in hex, the 128 bytes as 256 hex digits
    // and the BCC: 264 bytes, the data at positions 8-263.
    QByteArray r;
    r.reserve(264);
    r.append(SimFrames::Stx).append(axisChar()).append('R').append(SimFrames::hex4(block));
    r.append(programBlock(block).toHex().toUpper());
    // Some drives close the reply with ETX rather than a check character.
    r.append(config_.blockReplyEndsWithEtx ? char(SimFrames::Etx) : char(SimFrames::bcc(r)));
    return r;
}

QByteArray DriveModel::handleRequest(const QByteArray &request, qint64 nowUs)
{
    advanceTo(nowUs);
    replyDelayUs_ = 0;
    if (const auto loaderReply = loader_.handle(*this, request, nowUs)) {
        replyDelayUs_ = loaderReply->delayUs;
        return loaderReply->bytes;
    }
    if (!responsive(nowUs) || request.isEmpty())
        return {};

    const char kind = request.at(0);
    if (kind == 'R' && request.size() == 2) {
        const int number = quint8(request.at(1)) - 48;
        if (number < 0 || number >= ParameterCount)
            return {};
        return parameterReply(number, nowUs);
    }
    if (kind == 'R' && request.size() == 5) {
        const int block = SimFrames::parseHex4(request, 1);
        return block < 0 ? QByteArray() : blockReply(block);
    }
    if (kind == 'W' && request.size() == 6) {
        const int number = quint8(request.at(1)) - 48;
        const int value = SimFrames::parseHex4(request, 2);
        if (value < 0 || !writeParameter(number, qint16(quint16(value)), nowUs))
            return {};
        return QByteArray(1, SimFrames::Ack);
    }
    return handleCommand(request, nowUs);
}

QByteArray DriveModel::handleCommand(const QByteArray &letters, qint64 nowUs)
{
    // Neither command is acknowledged: the tool waits and re-identifies the drive.
    if (letters == "ST") {
        // Storing takes the control unit away from a running record.
        if (recorder_.running()) {
            recorder_.stop();
            parameters_[SimRecorder::PeriodParameter] = 0;
        }
        storeParameters();
    } else if (letters == "CH") {
        restart(nowUs);
    }
    return {};
}
