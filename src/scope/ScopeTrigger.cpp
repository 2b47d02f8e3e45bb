/*
 * Holds the trigger's level and position texts and works out the texts that Enter and the spin
 * buttons lead to. level() and position() take the leading number of each text, so every rule here
 * works on that number. The setters report whether the text really changed, and ScopeSettings uses
 * that to decide what to tell the window. openBitDialog fills the dialog's labels, caption and
 * channel, and a non-zero channel is what marks the dialog as open.
 */
#include "scope/ScopeTrigger.h"

#include "params/ParameterCatalogue.h"
#include "params/ValueFormat.h"
#include "scope/ScopeProtocol.h"
#include "scope/ScopeSettingText.h"

namespace
{
const QString Div = QStringLiteral(" div");

// Takes a new text for a box; false (and no effect) when it is the same.
bool TakeText(QString &box, const QString &text)
{
    // The comparison is exact text, so "4 div" and "4.0 div" count as a change even though they
    // parse to the same level.
    if (box == text)
        return false;
    box = text;
    return true;
}
} // namespace

double ScopeTrigger::level() const
{
    return ParseNumber(m_levelText);
}

double ScopeTrigger::position() const
{
    return ParseNumber(m_positionText);
}

bool ScopeTrigger::setLevelText(const QString &text)
{
    return TakeText(m_levelText, text);
}

bool ScopeTrigger::setPositionText(const QString &text)
{
    return TakeText(m_positionText, text);
}

QString ScopeTrigger::enteredLevelText() const
{
    return SettingText::Entered(m_levelText, level(), 0, 8, Div);
}

QString ScopeTrigger::levelUpText() const
{
    const double v = level();
    // A level of 7.5 steps up to 8. A level above 7.5 or below 0 jumps straight to the top, "8
    // div", instead of stepping.
    if (v >= 0 && v <= 7.5)
        return DivisionText(v + 0.5);
    return QStringLiteral("8") + Div;
}

QString ScopeTrigger::levelDownText() const
{
    const double v = level();
    // A level of 0.5 steps down to 0. A level such as 0.3, or one below 0 or above 8, lands on "0
    // div".
    if (v >= 0.5 && v <= 8)
        return DivisionText(v - 0.5);
    return QStringLiteral("0") + Div;
}

QString ScopeTrigger::enteredPositionText() const
{
    return SettingText::Entered(m_positionText, position(), -20, 10, Div);
}

QString ScopeTrigger::positionLeftText() const
{
    const double v = position();
    // A position of -19 steps to -20. Anything outside -19..10, such as -25 or 12, lands on "-20
    // div".
    if (v >= -19 && v <= 10)
        return SettingText::PlainNumber(v - 1) + Div;
    return QStringLiteral("-20") + Div;
}

QString ScopeTrigger::positionRightText() const
{
    const double v = position();
    // A position of 9 steps to 10. Anything outside -20..9, such as 9.5, lands on "10 div".
    if (v >= -20 && v <= 9)
        return SettingText::PlainNumber(v + 1) + Div;
    return QStringLiteral("10") + Div;
}

// --- Bit trigger dialog ------------------------------------------------------

bool ScopeTrigger::openBitDialog(int c, int bitSelection, int parameter, const ParameterCatalogue &catalogue)
{
    // Options 1..15 follow the bit selection; option 0 keeps its state.
    if (bitSelection >= 1 && bitSelection <= 15)
        m_bitDialog.selectedOption = bitSelection;
    else if (m_bitDialog.selectedOption != 0)
        m_bitDialog.selectedOption = -1;

    // The selection above has already been updated when the dialog is refused here; the labels,
    // caption and channel keep their previous values.
    if (parameter < 0)
        return false;
    for (int i = 0; i < 16; ++i) {
        const QString label = catalogue.bitLabel(parameter, i);
        // A blank label from the catalogue is shown as "bit i", so all 16 options always have
        // text.
        m_bitDialog.labels[size_t(i)] = label.trimmed().isEmpty() ? QStringLiteral("bit %1").arg(i) : label;
    }
    m_bitDialog.caption = QStringLiteral("Bit trigger channel %1, select bit :").arg(c);
    // A non-zero channel is what makes bitDialogOpen() true.
    m_bitDialog.channel = c;
    return true;
}

void ScopeTrigger::selectBitOption(int bit)
{
    // An out-of-range bit clears the selection to -1, and chosenBit() then gives 0.
    m_bitDialog.selectedOption = (bit >= 0 && bit <= 15) ? bit : -1;
}
