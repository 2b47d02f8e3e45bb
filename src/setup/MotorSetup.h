#pragma once

#include <QString>
#include <array>
#include <optional>

// Rules of the motor setup window that need no window: which motor and feedback
// options a drive offers, how a motor click couples the encoder option, the
// encoder model texts, whether "&OK" may write, and the feedback information
// report with its checksum.
namespace MotorSetup
{
constexpr int DriveWordParameter = 0;
constexpr int EncoderTypeParameter = 14;
constexpr int CommandParameter = 48;
constexpr int FirmwareParameter = 73;
constexpr int AbilitiesParameter = 96;
constexpr int EnDatFirst = 112;
constexpr int EnDatCount = 48;
constexpr int PositionClearCommand = -13824; // 0xCA00
constexpr double PositionClearSeconds = 2.4; // the gauge's full scale

constexpr int AsynchronousAbility = 1 << 0;
constexpr int HiperfaceAbility = 1 << 11;
constexpr int EnDatAbility = 1 << 13;

enum Motor { Brushless = 0, Asynchron = 1 };
enum Feedback { Resolver = 0, Encoder = 1, Hiperface = 2, Uvw = 3, EnDat = 4, Rexroth = 5 };

inline const QString OfflineText = QStringLiteral("Drive offline, function unavailable");
inline const QString ApplyOfflineText = QStringLiteral("Drive offline, unable to change option");
inline const QString ChangedQuestion = QStringLiteral("Motor type has been changed, consider modifications ?");
inline const QString NotChangedText = QStringLiteral("The motor type could not be changed in the drive!");
QString FirmwareLimitText(int firmwareVersion);
}

// Encoder model of a Hiperface encoder from its code in 14.
struct HiperfaceType
{
    QString text;
    bool positionClear = false;
    friend bool operator==(const HiperfaceType &, const HiperfaceType &) = default;
};
// Nothing (a failed read) gives "Unknown".
HiperfaceType HiperfaceTypeName(std::optional<int> code);
// Encoder model of an EnDat encoder from its pattern in 14.
QString EnDatTypeText(std::optional<int> pattern);

// What the drive tells the window at load.
struct MotorDriveFacts
{
    bool readsOk = false; // 0, 96 and 73 were read
    int motorType = 0;
    int feedbackType = 0;
    int abilities = 0;
    int firmwareVersion = 0;
    bool setupToolsAvailable = false;
    std::optional<int> encoderType; // 14, read for a Hiperface or EnDat drive
};

// The options and panels as the load leaves them.
struct MotorOptionState
{
    std::array<bool, 2> motorEnabled{};
    int motorSelected = -1;
    std::array<bool, 5> feedbackEnabled{};
    int feedbackSelected = -1;
    QString option4Caption = QStringLiteral("EnDat");
    bool detectedPanelEnabled = false;
    bool positionClearEnabled = false;
    QString detectedText;
    bool feedbackInfoEnabled = false;
    bool setupToolEnabled = false;
    // The load finished: the drive answered and the options stand for its state.
    bool loaded = false;
    std::optional<QString> message;
    friend bool operator==(const MotorOptionState &, const MotorOptionState &) = default;
};

// Whether the drive's abilities ask for the encoder type (14) at load.
bool NeedsEncoderType(int abilities);
MotorOptionState DecideMotorOptions(const MotorDriveFacts &facts);
// A click on a motor option couples the "Encoder" option to it (without Hiperface);
// the selection never moves to an option the firmware disabled.
void ClickMotorOption(MotorOptionState &state, int abilities, int motor);

// The kinds "&OK" writes, or nothing: the load did not finish, or a motor or
// feedback option is not selected (a drive reporting a kind outside the tables).
struct ChosenKinds
{
    int motor = 0;
    int feedback = 0;
    friend bool operator==(const ChosenKinds &, const ChosenKinds &) = default;
};
std::optional<ChosenKinds> KindsToApply(const MotorOptionState &state);

// The feedback information report of an EnDat encoder.
namespace FeedbackReport
{
constexpr int ChecksumFirst = 4; // lines 4..46 (parameters 116..158) are summed
constexpr int ChecksumLast = 46;
constexpr int ChecksumLine = 47;
inline const QString Eol = QStringLiteral("\r\n");

// The three header lines (title with date, drive with serial number and firmware, empty).
QString Header(const QString &date, const QString &driveCaption, int serialNumber, int firmwareVersion);
// One data line: "P", the index, "= ", the value in hexadecimal, "H  ;", the name from its 8th character.
QString Line(int index, int value, const QString &catalogueName);

struct Checksum
{
    quint16 sum = 0;
    bool ok = false;
    friend bool operator==(const Checksum &, const Checksum &) = default;
};
// The low 16 bits of the sum of lines 4..46 as signed words, compared as a pattern with line 47.
Checksum Check(const std::array<int, 48> &values);
// The closing lines and the final empty line.
QString Conclusion(const Checksum &checksum);
}
