/*
 * Stateless rules for the drive setup tools: texts and the new shift angle for the electric zero
 * search, the sine/cosine factor between measured maxima, its hex and normalised texts and its
 * parse back, and the texts of calibration steps. Only Maxima holds state, which the caller keeps
 * across ticks and clears with reset.
 */
#include "setup/FeedbackTools.h"

#include "core/Rounding.h"

#include <QLocale>
#include <algorithm>

namespace SetupTool
{
QString PromptText(int feedbackType)
{
    if (feedbackType == 3)
        return QStringLiteral("Move the rotor at least 60 electric degrees, then press GO to find an electric zero position. ");
    return QStringLiteral("Press GO to find an electric zero position. ");
}

QString ShiftStoredText(int feedbackType)
{
    if (feedbackType == 3)
        return QStringLiteral("The new feedback shift angle is now stored. The drive is reset. ");
    return QStringLiteral("The new resolver shift angle is now stored. The drive is reset. ");
}

int ReduceToWord(qint64 value)
{
    // Keeps the low 16 bits and reads them as signed: 70000 gives 4464, 40000 gives -25536, -1
    // stays -1.
    return int(qint16(quint16(quint64(value) & 0xFFFFu)));
}

int PolePairs(int decoded)
{
    // Only 0 is mapped; every other value, negative included, passes unchanged.
    return decoded == 0 ? 16 : decoded;
}

bool NeedsOldShift(int feedbackType)
{
    return feedbackType == 3;
}

std::optional<int> NewShiftAngle(int feedbackType, int position, int polePairs, int oldShift)
{
    // The product is 64-bit, so position times pole pairs cannot overflow before the word
    // reduction.
    const qint64 turned = qint64(position) * polePairs;
    switch (feedbackType) {
    case 0:
    case 4:
        // Types 0 and 4 store the negated product: position 1000 with 4 pole pairs gives -4000.
        return ReduceToWord(-turned);
    case 3:
        // Type 3 adds the old shift: with old shift 500 the same case gives -3500.
        return ReduceToWord(qint64(oldShift) - turned);
    default:
        return std::nullopt;
    }
}
}

namespace SineCosine
{
int Factor(int sineMaximum, int cosineMaximum)
{
    // A sine maximum of 0 or below gives 0 and avoids a division by zero.
    if (sineMaximum <= 0)
        return 0;
    // Cosine 1100 over sine 1000 gives 36044.8, rounded to 36045; cosine 2000 gives 65536, clamped
    // to 0xA000.
    const qint64 f = RoundHalfEven(double(cosineMaximum) / double(sineMaximum) * 32768.0);
    return int(std::clamp<qint64>(f, LowestFactor, HighestFactor));
}

QString FactorText(int factor)
{
    // Low 16 bits in uppercase hex without padding: 36045 gives "8CCDH", -1 gives "FFFFH".
    return QString::number(uint(factor) & 0xFFFFu, 16).toUpper() + QLatin1Char('H');
}

QString NormalisedText(int factor)
{
    const double value = double(uint(factor) & 0xFFFFu) / 32768.0;
    return QLatin1Char('(') + QString::number(value, 'f', 4) + QLatin1Char(')');
}

std::optional<int> FactorFromText(const QString &text)
{
    QString digits = text.trimmed();
    // The suffix check is case-sensitive, so "8CCDh" is rejected.
    if (!digits.endsWith(QLatin1Char('H')))
        return std::nullopt;
    digits.chop(1);
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    // "H" alone and "10000H" are both rejected.
    if (!ok || digits.isEmpty() || value > 0xFFFFu)
        return std::nullopt;
    return int(value);
}

Maxima::Raised Maxima::update(int s, int c)
{
    // Sine is tested first: when both rise in one tick only sine is raised, and cosine waits for a
    // later sample that still exceeds it.
    if (s > sine) {
        sine = s;
        return Raised::Sine;
    }
    if (c > cosine) {
        cosine = c;
        return Raised::Cosine;
    }
    return Raised::None;
}
}

namespace CalibrationSteps
{
std::optional<QString> StepText(int step, std::optional<int> factor)
{
    switch (step) {
    case 8:
        return QStringLiteral("Attend une consigne 0");
    case 7:
        return QStringLiteral("Mesure de l'offset...");
    case 6:
        return QStringLiteral("Attend une consigne 5V");
    case 5:
        return QStringLiteral("Calcule le facteur 5V");
    case 1:
        return QStringLiteral("Calcule le facteur SINCOS\nAttend 1 tour moteur.");
    case 0:
        if (!factor)
            return std::nullopt;
        // Without a read factor step 0 gives nothing, so the text shown stays.
        return *factor == CalibratedMark ? QStringLiteral("Calibration OK") : QStringLiteral("Drive non calibré !!");
    default:
        // Steps 2 to 4 and any other step leave the current text.
        return std::nullopt;
    }
}
}
