#pragma once

#include <QString>
#include <optional>

// Rules of the three feedback set-up tools: the electric zero search and the
// shift angle it leads to, the sine/cosine factor measured from the signal
// maxima, and the texts of the drive's calibration steps.
namespace SetupTool
{
constexpr int ShiftParameter = 1;
constexpr int CommandParameter = 48;
constexpr int StatusParameter = 64;
constexpr int PositionParameter = 69;
constexpr int ZeroSearchCommand = -13794; // 0xCA1E
constexpr int ZeroStoreCommand = -13824;  // 0xCA00
constexpr int SetupModeBit = 1 << 6;

QString PromptText(int feedbackType);
inline const QString EnableText = QStringLiteral("Enable the drive and press GO. ");
inline const QString StableText =
    QStringLiteral("Once the position is stable, disable the drive and press STORE to keep the new zero position. ");
inline const QString DisableText = QStringLiteral("Please, disable the drive and press STORE. ");
inline const QString HiperfaceStoredText = QStringLiteral("The new zero position is now stored. The drive is reset. ");
inline const QString SetupModeText = QStringLiteral("The drive is in setup mode and must be reset");
inline const QString NoSetupModeText =
    QStringLiteral("The drive did not take the zero search (it is not in setup mode). Press GO again. ");
inline const QString NotStoredText = QStringLiteral("The drive did not answer: nothing was stored. ");
// The text after the shift angle is stored (resolver and EnDat, or ABZ+UVW).
QString ShiftStoredText(int feedbackType);

// A 64-bit angle brought into the signed 16-bit range, modulo 65536.
int ReduceToWord(qint64 value);
// Pole pairs as the drive word gives them: 0 counts as 16.
int PolePairs(int decoded);
// Whether "Store" needs the old shift (ABZ+UVW adds to it).
bool NeedsOldShift(int feedbackType);
// The shift "Store" writes, or nothing for feedbacks whose zero is not a shift angle.
std::optional<int> NewShiftAngle(int feedbackType, int position, int polePairs, int oldShift = 0);
}

namespace SineCosine
{
constexpr int FactorParameter = 12;
constexpr int SineParameter = 180;
constexpr int CosineParameter = 181;
constexpr int Unity = 0x8000;
constexpr int LowestFactor = 0x6000;
constexpr int HighestFactor = 0xA000;
constexpr int RefreshMs = 50;

// cosine maximum / sine maximum as a factor (0x8000 = 1.0), limited to 0.75..1.25;
// 0 while the sine maximum is 0.
int Factor(int sineMaximum, int cosineMaximum);
// "A000H"
QString FactorText(int factor);
// "(1.2500)": the factor taken as unsigned over 32768.
QString NormalisedText(int factor);
// The factor a panel's text holds ("A000H"), as a 16-bit pattern; nothing for another text.
std::optional<int> FactorFromText(const QString &text);

// The signal maxima: each tick raises at most one of them.
struct Maxima
{
    int sine = 0;
    int cosine = 0;
    enum class Raised { None, Sine, Cosine };
    Raised update(int s, int c);
    void reset() { sine = cosine = 0; }
    // Only a factor measured on both signals may be written.
    bool measured() const { return sine > 0 && cosine > 0; }
};
}

namespace CalibrationSteps
{
constexpr int StepParameter = 57;
constexpr int FactorParameter = 12;
constexpr int CommandParameter = 48;
constexpr int StartCommand = -21243; // 0xAD05
constexpr int CalibratedMark = 4660;  // 0x1234

// The final step reads 12 to tell success from failure.
inline bool NeedsFactor(int step) { return step == 0; }
// The text of a step (the factor read for step 0); nothing leaves the text as it is.
std::optional<QString> StepText(int step, std::optional<int> factor = std::nullopt);
}
