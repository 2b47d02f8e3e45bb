/*
 * Window-free rules for the adjust windows and the regulation loop diagram. AdjustRules picks a
 * group's rows, trims display texts and screens typed text before it is parsed into a raw word.
 * LoopDiagram derives the diagram's look from firmware, abilities and feedback type, derives the
 * drawn paths from that look, and builds the encoder configuration word, merging a fresh read for
 * the types that keep other bits.
 */
#include "setup/LoopSetup.h"

#include "params/FixedLists.h"
#include "params/ParameterCatalogue.h"
#include "params/ParameterEditorModel.h"
#include "params/ValueFormat.h"

#include <algorithm>
#include <cctype>

namespace AdjustRules
{
QVector<int> RowParameters(const AdjustGroup &group)
{
    // A negative count shows no rows; a count above the list size shows the whole list.
    const int count = std::clamp(group.count, 0, int(group.parameters.size()));
    return group.parameters.mid(0, count);
}

QString RowNumberText(int parameter)
{
    return QLatin1Char('P') + QString::number(parameter);
}

QString ValueText(const ParameterCatalogue &catalogue, int raw, int parameter)
{
    QString text = FormatParameterValue(catalogue, raw, parameter);
    qsizetype first = 0;
    // Only leading blanks are stripped: "   123.45 RPM" becomes "123.45 RP" after the 9-character
    // cut.
    while (first < text.size() && text.at(first) == QLatin1Char(' '))
        ++first;
    return text.mid(first, ShownLength);
}

bool HoldsNumber(const QString &text)
{
    QString s;
    for (const QChar c : text) {
        // Spaces, tabs and newlines are dropped before testing, so "- 5" is read as "-5" and
        // counts.
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
            s += c;
    }
    if (s.startsWith(QLatin1String("&H"), Qt::CaseInsensitive))
        return s.size() > 2 && std::isxdigit(s.at(2).toLatin1());
    if (s.startsWith(QLatin1String("&O"), Qt::CaseInsensitive))
        return s.size() > 2 && s.at(2) >= QLatin1Char('0') && s.at(2) <= QLatin1Char('7');
    qsizetype i = 0;
    if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')))
        ++i;
    // Only the first character after the sign is checked, so "5 RPM" counts and "x5" does not.
    if (i < s.size() && s.at(i).isDigit())
        return true;
    // A leading separator needs a digit after it: ".5" and ",5" count, "." does not.
    return i + 1 < s.size() && (s.at(i) == QLatin1Char('.') || s.at(i) == QLatin1Char(',')) && s.at(i + 1).isDigit();
}

std::optional<int> EnteredValue(const ParameterCatalogue &catalogue, const QString &text, int parameter)
{
    if (!HoldsNumber(text))
        return std::nullopt;
    // ParseNumber gets the original text, not the blank-stripped copy.
    return ParseParameterValue(catalogue, ParseNumber(text), parameter);
}
}

namespace LoopDiagram
{
Look DecideLook(int firmwareVersion, int abilities, int feedbackType)
{
    Look look;
    // Inclusive range: 2750 and 2799 show the CAN button, 2800 does not.
    look.canVisible = firmwareVersion >= 2750 && firmwareVersion <= 2799;
    look.encoderSlaveVisible = abilities & EncoderSlaveAbility;
    look.encoderSimGroup = feedbackType == 2 || feedbackType == 4 ? 7 : 0;
    // Types 2 and 3 each change some defaults; every other type keeps the defaults apart from the
    // encoder simulation group.
    if (feedbackType == 2) {
        look.feedbackCaption = QStringLiteral("Hiperface");
        look.upperFeedbackLabel = QStringLiteral("Hiperface");
        look.letter = QStringLiteral("H");
        look.encoderSimCaption = QStringLiteral("SSI OUTPUT");
        look.codeInputVisible = false;
        look.checkBoxesVisible = false;
        look.codeHipVisible = true;
        look.readsEncoderConfig = false;
    }
    if (feedbackType == 3) {
        look.encoderSimVisible = false;
        look.arrowDownVisible = false;
        look.codeInputVisible = false;
        look.codeHipVisible = true;
        look.letter = QStringLiteral("F");
        look.upperFeedbackLabel = QStringLiteral("  UVW");
        look.checkBoxesEnabled = false;
    }
    return look;
}

Paths DecidePaths(const Look &look, bool directToOutput)
{
    if (look.codeHipVisible)
        return {false, false};
    return {!directToOutput, directToOutput};
}

bool KeepsOtherBits(int feedbackType)
{
    return feedbackType == 2 || feedbackType == 4;
}

std::optional<int> EncoderConfigValue(bool directToOutput, bool resetOnZ, int feedbackType,
                                      std::optional<int> freshRead)
{
    const int bits = (directToOutput ? DirectToOutputBit : 0) | (resetOnZ ? ResetOnZBit : 0);
    // Types other than 2 and 4 write only the two bits, all other bits 0.
    if (!KeepsOtherBits(feedbackType))
        return bits;
    // For types 2 and 4 a failed fresh read gives nothing, so no word is written.
    if (!freshRead)
        return std::nullopt;
    // Bits 0 and 1 are cleared and replaced, other low bits kept, then read as signed: a fresh
    // 0x8002 with only directToOutput gives 0x8001, -32767.
    return int(qint16(quint16((*freshRead & ~(DirectToOutputBit | ResetOnZBit) & 0xFFFF) | bits)));
}
}
