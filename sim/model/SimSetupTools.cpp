/*
 * Models the drive's set-up aids on a shared parameter table: motor and feedback kinds from the
 * drive word, encoder data and sine and cosine signals, the zero search, the Hiperface zero store,
 * the calibration run and two switchable faults. The static powerOnValues fills a fresh table; the
 * object then follows parameter writes through written, time through advanceTo, and store and
 * restart through beforeStore and afterRestart. writeSignals caches the position, factor and
 * feedback kind it drew from, and advanceTo redraws whenever any of them differs. nowUs_ only
 * moves forward, and the zero search and calibration are functions of the time since their start,
 * so advanceTo may be called at any rate.
 */
#include "SimSetupTools.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;

// Keeps the low 16 bits as a signed word: 0xFFFF gives -1, 40000 gives -25536.
qint16 word(int v) { return qint16(quint16(v)); }

qint16 clampRaw(double value)
{
    // Rounded and then limited to 16 bits, so a factor above 1.0 cannot wrap the sine.
    return qint16(std::clamp<double>(std::nearbyint(value), -32768.0, 32767.0));
}

// Motor kind in bits 4..7, feedback kind in bits 8..11 of the drive word.
int motorKindOf(qint16 driveWord) { return (quint16(driveWord) >> 4) & 15; }
int feedbackKindOf(qint16 driveWord) { return (quint16(driveWord) >> 8) & 15; }

// An asynchronous motor's own parameters: slip 3 % (9) and cos phi 0.85 (11).
constexpr int AsynchronousSlip = 983;
constexpr int AsynchronousCosPhi = 27852;

// Hiperface encoders whose position the drive may clear (the motor window's table).
bool hiperfaceClearable(int typeCode)
{
    switch (typeCode) {
    case 2: case 7: case 34: case 39: case 50: case 55:
        return true;
    default:
        return false;
    }
}

int encoderTypeFor(const SimConfig &config, int feedbackKind)
{
    // Only Hiperface and EnDat carry a type code; other feedback kinds give 0.
    if (feedbackKind != SimSetupTools::HiperfaceFeedback && feedbackKind != SimSetupTools::EnDatFeedback)
        return 0;
    // The configured code applies only to the feedback kind it was configured with and only when
    // not negative; otherwise the default for that kind.
    if (feedbackKind == (config.feedbackType & 15) && config.encoderType >= 0)
        return word(config.encoderType);
    return word(feedbackKind == SimSetupTools::HiperfaceFeedback ? SimSetupTools::DefaultHiperfaceType
                                                                 : SimSetupTools::DefaultEnDatType);
}

// The data block the drive reads from an EnDat encoder, its checksum spoilt when asked.
void writeBlock(SimSetupTools::ParameterTable &table, int typeCode, int serialNumber, bool badChecksum)
{
    const auto block = SimSetupTools::enDatBlock(typeCode, serialNumber);
    std::copy(block.begin(), block.end(), table.begin() + SimSetupTools::EnDatFirst);
    if (badChecksum)
        table[SimSetupTools::EnDatChecksum] = word(quint16(table[SimSetupTools::EnDatChecksum]) ^ 0x0101);
}

} // namespace

// Kinds are seeded from the configuration so the first reconfigure rewrites only what differs from
// the power-on values.
SimSetupTools::SimSetupTools(const SimConfig &config, ParameterTable &table)
    : config_(config),
      table_(table),
      motorKind_(config.motorType & 15),
      feedbackKind_(config.feedbackType & 15),
      electricOffset_(quint16(config.electricOffset)),
      endatFault_(config.endatChecksumFault),
      calibrationFault_(config.calibrationFault)
{
}

void SimSetupTools::powerOnValues(ParameterTable &table, const SimConfig &config)
{
    const int motor = config.motorType & 15;
    const int feedback = config.feedbackType & 15;
    // Kind 1 is the asynchronous motor, the same test reconfigure uses.
    if (motor == 1) {
        table[SlipParameter] = word(AsynchronousSlip);
        table[CosPhiParameter] = word(AsynchronousCosPhi);
    }
    const int type = encoderTypeFor(config, feedback);
    if (feedback == HiperfaceFeedback || feedback == EnDatFeedback) {
        table[EncoderTypeParameter] = word(type);
        table[SineParameter] = 0; // position 0
        table[CosineParameter] = word(EncoderCosineAmplitude);
    }
    if (feedback == EnDatFeedback)
        writeBlock(table, type, config.serialNumber, config.endatChecksumFault);
}

int SimSetupTools::encoderType(int feedbackKind) const
{
    return encoderTypeFor(config_, feedbackKind);
}

int SimSetupTools::polePairs(qint16 driveWord)
{
    const int w = quint16(driveWord);
    // The low four bits plus bits 12..13 times 16: 0x1003 gives 3 + 16 = 19; a sum of 0 is read as
    // 16.
    const int p = (w & 15) + 16 * ((w >> 12) & 3);
    return p == 0 ? 16 : p;
}

int SimSetupTools::periodsPerTurn(int feedbackKind, int typeCode)
{
    if (feedbackKind == HiperfaceFeedback) {
        switch (typeCode) {
        case 2: case 7: return 512;
        case 50: case 55: return 128;
        default: return 1024;
        }
    }
    if (feedbackKind == EnDatFeedback)
        return std::max(quint16(typeCode) & 0x0FFF, 1);
    return 1; // a resolver: one period a turn
}

std::array<qint16, 48> SimSetupTools::enDatBlock(int typeCode, int serialNumber)
{
    std::array<qint16, 48> b{};
    auto set = [&b](int number, int value) { b[number - EnDatFirst] = word(value); };
    // The top four bits select the family; 0xE000 is treated as multiturn and 0x4000 as linear,
    // which changes words 122, 125 and 129.
    const int family = quint16(typeCode) & 0xF000;
    const bool multiturn = family == 0xE000;
    const bool linear = family == 0x4000;

    // 112..114 alarm, warning, write protection: all clear.
    set(115, 0x0001);
    set(116, 0x0A1E);                          // memory allocation
    set(118, 0x0013);
    set(119, 0x0100);
    set(120, 0x0022);                          // interface version 2.2
    set(121, 0x0001);
    set(122, multiturn ? 25 : 13);             // bits of a position word
    set(125, multiturn ? 25 : linear ? 36 : 13); // clock pulses
    set(126, typeCode);                        // encoder type, as the drive shows it in 14
    set(127, std::max(quint16(typeCode) & 0x0FFF, 1)); // sine periods a turn
    set(128, 0x0102);                          // hardware
    set(129, multiturn ? 4096 : linear ? 0 : 1); // distinguishable turns
    set(132, 8192);                            // steps a turn of the absolute position
    set(133, 0x0003);
    set(136, 0x0A5C);                          // ID number 686 ...
    set(137, 0x3E21);
    set(138, 0x0007);
    set(139, serialNumber & 0xFFFF);           // serial number
    set(140, 0x4B12);
    set(141, 0x2103);
    set(144, 12000);                           // maximum speed, RPM
    set(145, 0x1040);
    set(147, 0x00F3);                          // alarms supported
    set(148, 0x0007);                          // warnings supported
    set(150, 0x0180);

    // The block is placed at its place in a whole table so enDatChecksum's indices serve both the
    // block and the live table; set then stores the sum in the block.
    ParameterTable table{};
    std::copy(b.begin(), b.end(), table.begin() + EnDatFirst);
    set(EnDatChecksum, enDatChecksum(table));
    return b;
}

quint16 SimSetupTools::enDatChecksum(const ParameterTable &table)
{
    int sum = 0;
    // Signed words summed in an int and cut to 16 bits give the same result as a wrapping 16-bit
    // sum.
    for (int n = EnDatChecksumFirst; n < EnDatChecksum; ++n)
        sum += table[n]; // signed words
    return quint16(sum & 0xFFFF);
}

void SimSetupTools::written(int number, qint16 value, qint64 nowUs)
{
    nowUs_ = std::max(nowUs_, nowUs);
    if (number == CommandWordParameter) {
        // Command values are compared as unsigned words.
        switch (quint16(value)) {
        case ZeroSearchCommand:
            // The setup-mode bit goes up at once; the rotor moves only while the drive is enabled.
            table_[StatusParameter] = word(quint16(table_[StatusParameter]) | SetupModeBit);
            searchRequested_ = true;
            searchMoving_ = false;
            advanceTo(nowUs_); // an enabled drive starts at once
            break;
        case ZeroStoreCommand:
            storeEncoderZero();
            break;
        case CalibrationCommand:
            if (!calibrating_) { // START writes the command twice
                calibrating_ = true;
                // Whether the run fails is fixed at its start, so setFault during a run does not
                // change it.
                calibrationFails_ = calibrationFault_;
                calibrationStartUs_ = nowUs_;
                runCalibration(nowUs_);
            }
            break;
        default:
            break; // 174 (software enable) and the rest: acknowledged only
        }
    } else if (number == CalibrationParameter && value == 0) {
        calibrating_ = false; // "Cancel" and closing the calibration window
    } else if (number == FactorParameter || number == PositionParameter) {
        // A write to 69 or 12 redraws the signals at once.
        writeSignals();
    }
}

void SimSetupTools::advanceTo(qint64 nowUs)
{
    nowUs_ = std::max(nowUs_, nowUs);
    // A requested search starts on enable; a disable during the move stops it but keeps the
    // request, so the next enable sets a new target from where the rotor stands.
    if (searchRequested_ && !searchMoving_ && enabled()) {
        startZeroSearch();
    } else if (searchMoving_ && !enabled()) {
        searchMoving_ = false; // let go: the search starts again on the next enable
    }
    if (searchMoving_)
        moveRotor(nowUs_);
    if (calibrating_)
        runCalibration(nowUs_);
    // Catches changes made to the table other than through written, such as 69 being stepped on.
    if (quint16(table_[PositionParameter]) != signalPosition_ || table_[FactorParameter] != signalFactor_
        || feedbackKind_ != signalKind_)
        writeSignals();
}

void SimSetupTools::beforeStore()
{
    // The drive word may have changed since power-on; the motor and feedback kinds it names take
    // effect before the table is stored.
    reconfigure(motorKindOf(table_[DriveWordParameter]), feedbackKindOf(table_[DriveWordParameter]));
}

void SimSetupTools::afterRestart(const ParameterTable &before, qint64 nowUs)
{
    nowUs_ = std::max(nowUs_, nowUs);
    // A restart cancels a search and a calibration run.
    searchRequested_ = searchMoving_ = false;
    calibrating_ = false;
    // reconfigure rewrites only when the kinds differ from those held, so writeEncoderData follows
    // to read the encoder again in any case.
    reconfigure(motorKindOf(table_[DriveWordParameter]), feedbackKindOf(table_[DriveWordParameter]));
    // The encoder is read again at power-on.
    writeEncoderData();
    // Absolute feedbacks still know where the rotor is; multiturn encoders count turns too.
    const bool incremental = feedbackKind_ == 1 || feedbackKind_ == 3;
    // Kinds 1 and 3 keep whatever 69 the restart left; every other kind takes back the position
    // from before.
    if (!incremental)
        table_[PositionParameter] = before[PositionParameter];
    if (feedbackKind_ == HiperfaceFeedback || feedbackKind_ == EnDatFeedback)
        table_[RevolutionsParameter] = before[RevolutionsParameter];
    writeSignals();
}

void SimSetupTools::reconfigure(int motorKind, int feedbackKind)
{
    if (motorKind != motorKind_) {
        motorKind_ = motorKind;
        const bool asynchronous = motorKind == 1;
        // Switching to a motor that is not asynchronous clears 9 and 11.
        table_[SlipParameter] = word(asynchronous ? AsynchronousSlip : 0);
        table_[CosPhiParameter] = word(asynchronous ? AsynchronousCosPhi : 0);
    }
    if (feedbackKind != feedbackKind_) {
        feedbackKind_ = feedbackKind;
        // 14 is the encoder's type with Hiperface and EnDat, the encoder input set-up otherwise.
        table_[EncoderTypeParameter] = word(encoderType(feedbackKind));
        writeEncoderData();
        writeSignals();
    }
}

void SimSetupTools::writeEncoderData()
{
    if (feedbackKind_ == HiperfaceFeedback || feedbackKind_ == EnDatFeedback)
        table_[EncoderTypeParameter] = word(encoderType(feedbackKind_));
    if (feedbackKind_ == EnDatFeedback)
        writeBlock(table_, encoderType(feedbackKind_), config_.serialNumber, endatFault_);
    else
        std::fill(table_.begin() + EnDatFirst, table_.begin() + EnDatChecksum + 1, qint16(0));
}

void SimSetupTools::writeEnDatChecksum()
{
    if (feedbackKind_ != EnDatFeedback)
        return;
    // The encoder's own checksum, whatever a record has left in 116..158.
    const auto block = enDatBlock(encoderType(feedbackKind_), config_.serialNumber);
    quint16 sum = quint16(block[EnDatChecksum - EnDatFirst]);
    // Spoilt the same way as in writeBlock.
    if (endatFault_)
        sum ^= 0x0101;
    table_[EnDatChecksum] = word(sum);
}

void SimSetupTools::writeSignals()
{
    const int position = quint16(table_[PositionParameter]);
    const bool encoder = feedbackKind_ == HiperfaceFeedback || feedbackKind_ == EnDatFeedback;
    const qint64 periods = periodsPerTurn(feedbackKind_, encoderType(feedbackKind_));
    // Position times periods, wrapped to one period: 512 periods at position 100 give 51200 of
    // 65536, an angle of 0.78125 × 2π; a resolver with one period draws one sine cycle per turn.
    const double angle = 2.0 * Pi * double((position * periods) % 65536) / 65536.0;
    const int factorWord = quint16(table_[FactorParameter]);
    // The drive corrects the sine by the factor 12 (0x8000 = 1.0) within the tool's 0.75..1.25.
    const double factor = factorWord >= 0x6000 && factorWord <= 0xA000 ? factorWord / 32768.0 : 1.0;
    const double sine = encoder ? EncoderSineAmplitude : ResolverAmplitude;
    const double cosine = encoder ? EncoderCosineAmplitude : ResolverAmplitude;
    table_[SineParameter] = clampRaw(sine * factor * std::sin(angle));
    table_[CosineParameter] = clampRaw(cosine * std::cos(angle));
    // What the signals were drawn from, for advanceTo's comparison.
    signalPosition_ = position;
    signalFactor_ = table_[FactorParameter];
    signalKind_ = feedbackKind_;
}

qint64 SimSetupTools::totalPosition() const
{
    // 52 counts signed turns and 69 the unsigned fraction: -1 turn and 0x8000 give -32768.
    return qint64(table_[RevolutionsParameter]) * 65536 + quint16(table_[PositionParameter]);
}

void SimSetupTools::setTotalPosition(qint64 total)
{
    // Floor division keeps 69 within 0..65535: a total of -1 gives turns -1 and 69 = 65535; -65536
    // gives turns -1 and 69 = 0.
    const qint64 turns = total >= 0 ? total / 65536 : -((-total + 65535) / 65536);
    table_[PositionParameter] = word(int(total - turns * 65536));
    table_[RevolutionsParameter] = word(int(turns));
}

// The nearest position where the rotor's electric angle is 0: a current at
// electric angle 0 pulls the rotor there.
void SimSetupTools::startZeroSearch()
{
    const int p = polePairs(table_[DriveWordParameter]);
    const qint64 x = quint16(table_[PositionParameter]);
    // Electric angle = position × pole pairs + offset, wrapped to one electric turn.
    const qint64 electric = (x * p + electricOffset_) % 65536;
    // The shorter way, in mechanical counts: up to half an electric turn back, more than that
    // forward. With 4 pole pairs, electric 10000 moves -2500 counts and 60000 moves +1384.
    const double delta = electric <= 32768 ? -double(electric) / p : double(65536 - electric) / p;
    searchFrom_ = totalPosition();
    searchTo_ = searchFrom_ + std::llround(delta);
    searchStartUs_ = nowUs_;
    searchMoving_ = true;
    moveRotor(nowUs_);
}

void SimSetupTools::moveRotor(qint64 nowUs)
{
    // Linear in time over ZeroSearchUs; clamping lands a late call exactly on the target.
    const double done = std::clamp(double(nowUs - searchStartUs_) / double(ZeroSearchUs), 0.0, 1.0);
    setTotalPosition(searchFrom_ + std::llround(double(searchTo_ - searchFrom_) * done));
    if (done >= 1.0) {
        searchMoving_ = false;
        searchRequested_ = false; // at its zero: held there while enabled
    }
    writeSignals();
}

// Hiperface: the encoder takes the present position as its zero. The rotor
// has not moved, so its electric angle at the new position 0 is the one it
// had at the old position.
void SimSetupTools::storeEncoderZero()
{
    // Only a Hiperface encoder with a clearable type code takes a zero; any other feedback ignores
    // the command.
    if (feedbackKind_ != HiperfaceFeedback || !hiperfaceClearable(encoderType(feedbackKind_)))
        return;
    const qint64 x = quint16(table_[PositionParameter]);
    const int p = polePairs(table_[DriveWordParameter]);
    // With 4 pole pairs, position 1000 and offset 0 the new offset is 4000, so position 0 now
    // shows the electric angle that 1000 had.
    electricOffset_ = quint16((x * p + electricOffset_) % 65536);
    table_[PositionParameter] = 0;
    table_[RevolutionsParameter] = 0;
    searchRequested_ = searchMoving_ = false;
    writeSignals();
}

void SimSetupTools::runCalibration(qint64 nowUs)
{
    // Steps 8, 7, 6, 5 take one step time each, step 1 (one motor turn) two.
    static constexpr int stepUnits[] = {1, 1, 1, 1, 2};
    // Each step runs until the cumulative end of its time: with step time T the whole run takes
    // 6T, and 2.5T elapsed shows the third step.
    const qint64 elapsed = nowUs - calibrationStartUs_;
    qint64 end = 0;
    for (int i = 0; i < 5; ++i) {
        end += stepUnits[i] * CalibrationStepUs;
        if (elapsed < end) {
            table_[CalibrationParameter] = word(CalibrationSteps[i]);
            return;
        }
        // A failing run ends once the time of the step showing 7 is past.
        if (calibrationFails_ && CalibrationSteps[i] == 7)
            break; // the offset measurement failed: the sequence stops
    }
    // 0 in 13 ends the run; only a successful one also writes CalibratedMark to 12.
    table_[CalibrationParameter] = 0;
    if (!calibrationFails_)
        table_[FactorParameter] = word(CalibratedMark);
    calibrating_ = false;
}

void SimSetupTools::setEnabled(bool on)
{
    const quint16 outputs = quint16(table_[OutputsParameter]);
    const quint16 status = quint16(table_[StatusParameter]);
    // Enabling sets the enable output bit and clears the torque-disabled status bit; disabling
    // does the reverse. advanceTo then starts or drops a pending search.
    table_[OutputsParameter] = word(on ? outputs | EnableOutputBit : outputs & ~EnableOutputBit);
    table_[StatusParameter] = word(on ? status & ~TorqueDisabledBit : status | TorqueDisabledBit);
    advanceTo(nowUs_);
}

void SimSetupTools::setFault(Fault fault, bool on)
{
    switch (fault) {
    case Fault::EnDatChecksum:
        endatFault_ = on;
        // Only the checksum word is rewritten; the rest of the block stays as it stands.
        writeEnDatChecksum();
        break;
    case Fault::CalibrationFailure:
        calibrationFault_ = on; // from the next start on
        break;
    }
}

bool SimSetupTools::fault(Fault fault) const
{
    return fault == Fault::EnDatChecksum ? endatFault_ : calibrationFault_;
}

void SimSetupTools::clearFaults()
{
    setFault(Fault::EnDatChecksum, false);
    setFault(Fault::CalibrationFailure, false);
}

QString SimSetupTools::faultName(Fault fault)
{
    return fault == Fault::EnDatChecksum ? QStringLiteral("endat-checksum") : QStringLiteral("calibration-fail");
}

bool SimSetupTools::isFaultName(const QString &text)
{
    // The first word before '=' or whitespace, lowercased: "EnDat-Checksum=off" gives
    // "endat-checksum".
    const QString name = text.trimmed().section(QRegularExpression(QStringLiteral("[=\\s]+")), 0, 0).toLower();
    return name == faultName(Fault::EnDatChecksum) || name == faultName(Fault::CalibrationFailure);
}

std::optional<std::pair<SimSetupTools::Fault, bool>> SimSetupTools::parseFault(const QString &text, QString *error)
{
    auto fail = [error](const QString &message) -> std::optional<std::pair<Fault, bool>> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    // "calibration-fail on" and "calibration-fail=0" both split into two parts; a third part is
    // refused below.
    const QStringList parts = text.trimmed().split(QRegularExpression(QStringLiteral("[=\\s]+")), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return fail(QStringLiteral("no fault given"));
    if (parts.size() > 2)
        return fail(QStringLiteral("too many arguments: %1").arg(text.trimmed()));
    std::optional<Fault> kind;
    for (Fault f : {Fault::EnDatChecksum, Fault::CalibrationFailure})
        if (parts[0].toLower() == faultName(f))
            kind = f;
    if (!kind)
        return fail(QStringLiteral("unknown fault: %1").arg(parts[0]));
    const QString arg = parts.size() > 1 ? parts[1].toLower() : QString();
    // A fault named with no argument is switched on.
    if (arg.isEmpty() || arg == QLatin1String("on") || arg == QLatin1String("1"))
        return std::pair{*kind, true};
    if (arg == QLatin1String("off") || arg == QLatin1String("0"))
        return std::pair{*kind, false};
    return fail(QStringLiteral("%1 takes on or off").arg(faultName(*kind)));
}
