#pragma once

#include "SimConfig.h"

#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>

// The drive side of the motor and feedback set-up: what
// the drive word's motor and feedback kinds make of the other parameters, the
// command words written to 48, the calibration sequence in 57, the encoder's
// identity in 14 and its data block in 112..159, the feedback signals in
// 180/181. It works on the drive's parameter table, on the drive's clock; the
// DriveModel calls it at a handful of points (power-on values, a write over
// the line, a motor step, advancing time, "ST", "CH").
//
// The feedback kind the drive runs with (the active kind) changes only when a
// drive word with other kinds is stored ("ST"): the drive then reconfigures
// itself (14, 112..159, 9 and 11 follow), as the recall of a parameter file
// expects on a recall. A drive word written but not stored changes nothing but 0.
//
// Command words (48):
//   0xCA1E  electric zero search: status 64 bit 6 (setup mode) is set until the
//           next restart; while the drive is enabled (80 bit 2) the rotor moves
//           to the nearest electric zero within ZeroSearchUs and is held there
//   0xCA00  Hiperface: the encoder's zero becomes the present position (69 and
//           52 read 0, kept through restarts); no effect with other feedbacks
//           or an encoder without position clear (SNS 1024)
//   0xAD05  calibration: 57 steps 8, 7, 6, 5, 1 then 0, CalibrationStepUs a
//           step (step 1, one motor turn, takes two); success leaves 12 = 0x1234.
//           Writing 0 to 57 cancels it; a restart ends it
//   other   acknowledged only (174: software enable)
//
// The rotor's electric zero lies where 69 × pole pairs + electricOffset() is a
// multiple of 65536, so the shift angle the setup tool computes after a zero
// search (−69 × p) equals electricOffset() modulo 65536.
class SimSetupTools
{
public:
    using ParameterTable = std::array<qint16, 208>;

    static constexpr int DriveWordParameter = 0;
    static constexpr int SlipParameter = 9;
    static constexpr int CosPhiParameter = 11;
    static constexpr int FactorParameter = 12;
    static constexpr int EncoderTypeParameter = 14;
    static constexpr int CommandWordParameter = 48;
    static constexpr int RevolutionsParameter = 52;
    static constexpr int CalibrationParameter = 57;
    static constexpr int StatusParameter = 64;
    static constexpr int PositionParameter = 69;
    static constexpr int OutputsParameter = 80;
    static constexpr int EnDatFirst = 112;
    static constexpr int EnDatChecksumFirst = 116; // the checksum covers 116..158
    static constexpr int EnDatChecksum = 159;
    static constexpr int SineParameter = 180;
    static constexpr int CosineParameter = 181;

    static constexpr quint16 ZeroSearchCommand = 0xCA1E;
    static constexpr quint16 ZeroStoreCommand = 0xCA00;
    static constexpr quint16 CalibrationCommand = 0xAD05;
    static constexpr quint16 SetupModeBit = 0x0040;      // 64 bit 6
    static constexpr quint16 TorqueDisabledBit = 0x8000; // 64 bit 15
    static constexpr quint16 EnableOutputBit = 0x0004;   // 80 bit 2
    static constexpr quint16 CalibratedMark = 0x1234;    // 12 after a calibration

    static constexpr qint64 ZeroSearchUs = 300'000;
    static constexpr qint64 CalibrationStepUs = 600'000;
    static constexpr std::array<int, 6> CalibrationSteps{8, 7, 6, 5, 1, 0};

    // Feedback signals in 180/181: a resolver at 2 Vp (0.0001526 Vp a unit);
    // sine/cosine encoders (Hiperface, EnDat) near 0.5 Vp (0.000036 Vp a unit)
    // with a cosine 5 % stronger than the sine, which the factor 12 corrects.
    static constexpr int ResolverAmplitude = 13106;
    static constexpr int EncoderSineAmplitude = 13000;
    static constexpr int EncoderCosineAmplitude = 13650;

    static constexpr int HiperfaceFeedback = 2;
    static constexpr int EnDatFeedback = 4;
    static constexpr int DefaultHiperfaceType = 39;     // "SRM 1024"
    static constexpr int DefaultEnDatType = 0xE800;     // multiturn, 2048 sines a turn

    enum class Fault {
        EnDatChecksum,      // 159 does not match the data block 116..158
        CalibrationFailure, // the calibration stops after the offset and leaves 12 alone
    };

    SimSetupTools(const SimConfig &config, ParameterTable &table);
    SimSetupTools(const SimSetupTools &) = delete;
    SimSetupTools &operator=(const SimSetupTools &) = delete;

    // Power-on values of a drive with this configuration (defaultParameters).
    static void powerOnValues(ParameterTable &table, const SimConfig &config);

    // Hooks for the DriveModel.
    void written(int number, qint16 value, qint64 nowUs);   // a write over the line
    void advanceTo(qint64 nowUs);                            // time moves on
    void afterMotorStep() { writeSignals(); }                // the rotor has moved
    void beforeStore();                                      // "ST"
    void afterRestart(const ParameterTable &before, qint64 nowUs); // "CH"

    // Kinds the drive runs with (drive word bits 4-7 and 8-11 at the last store).
    int motorKind() const { return motorKind_; }
    int feedbackKind() const { return feedbackKind_; }
    // Encoder type code in 14 for a feedback kind (0 for kinds without one).
    int encoderType(int feedbackKind) const;
    quint16 electricOffset() const { return electricOffset_; }
    bool setupMode() const { return (quint16(table_[StatusParameter]) & SetupModeBit) != 0; }
    bool calibrating() const { return calibrating_; }

    // The drive's enable input: 80 bit 2 and, inverted, 64 bit 15 (torque disabled).
    void setEnabled(bool on);
    bool enabled() const { return (quint16(table_[OutputsParameter]) & EnableOutputBit) != 0; }

    void setFault(Fault fault, bool on);
    bool fault(Fault fault) const;
    void clearFaults();
    // "endat-checksum", "endat-checksum off", "calibration-fail=1", ...
    [[nodiscard]] static std::optional<std::pair<Fault, bool>> parseFault(const QString &text, QString *error = nullptr);
    static QString faultName(Fault fault);
    static bool isFaultName(const QString &text);

    // The EnDat data block 112..159 of an encoder (index 0 is parameter 112),
    // its checksum word correct.
    static std::array<qint16, 48> enDatBlock(int typeCode, int serialNumber);
    // Low 16 bits of the sum of 116..158 taken as signed words.
    [[nodiscard]] static quint16 enDatChecksum(const ParameterTable &table);
    // Pole pairs of a drive word as the tool decodes it (0 counts as 16).
    static int polePairs(qint16 driveWord);
    // Sine periods in one turn for a feedback kind and its type code.
    static int periodsPerTurn(int feedbackKind, int typeCode);

private:
    void reconfigure(int motorKind, int feedbackKind);
    void writeEncoderData();
    void writeEnDatChecksum();
    void writeSignals();
    void startZeroSearch();
    void moveRotor(qint64 nowUs);
    void storeEncoderZero();
    void runCalibration(qint64 nowUs);
    void setTotalPosition(qint64 total);
    qint64 totalPosition() const;

    SimConfig config_;
    ParameterTable &table_;
    qint64 nowUs_ = 0;
    int motorKind_;
    int feedbackKind_;
    quint16 electricOffset_;
    bool endatFault_;
    bool calibrationFault_;

    bool searchRequested_ = false; // 0xCA1E seen, the rotor not yet at its zero
    bool searchMoving_ = false;
    qint64 searchStartUs_ = 0;
    qint64 searchFrom_ = 0; // total positions: 52 × 65536 + 69
    qint64 searchTo_ = 0;

    bool calibrating_ = false;
    bool calibrationFails_ = false;
    qint64 calibrationStartUs_ = 0;

    // What the signals in 180/181 were last computed from.
    int signalPosition_ = -1;
    qint16 signalFactor_ = 0;
    int signalKind_ = -1;
};
