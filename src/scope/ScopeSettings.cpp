/*
 * Holds the scope window's settings, the two channels in m_channels, the trigger in m_trigger, the
 * time base text and the values-saturation tick, and turns each edit into a state change plus
 * signals. changed() asks for a redraw, triggerLinesChanged and tracesChanged cover the trigger
 * lines and traces, and configureRequested asks for the drive to be set up again. Only trigger
 * level edits and scale spins ask for that. m_suppressConfigure is a nesting counter that silences
 * the level's request. This lets applySetupResult, adoptDriveSetup and setTriggerLevelText reuse
 * the same handlers. setupInput gathers what ComputeScopeSetup needs, and the two apply methods
 * feed results back.
 */
#include "scope/ScopeSettings.h"

#include "app/AppState.h"
#include "core/PersonService.h"
#include "params/ValueFormat.h"
#include "scope/ScopeSettingText.h"

namespace
{
const QString MsPerDiv = QStringLiteral(" ms/div");
} // namespace

ScopeSettings::ScopeSettings(AppState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_channels(state)
{
}

void ScopeSettings::markSettingsChanged()
{
    m_settingsChanged = true;
}

// Marks and redraws, but does not ask for a new set-up.
void ScopeSettings::touched()
{
    markSettingsChanged();
    emit changed();
}

void ScopeSettings::recomputeUnitTexts()
{
    m_channels.updateUnitText(1);
    m_channels.updateUnitText(2);
    emit changed();
}

void ScopeSettings::refreshBitDialog()
{
    // Reopens the dialog for its own channel, so its bit list follows that channel's current
    // parameter. Does nothing while it is closed.
    if (m_trigger.bitDialogOpen())
        showBitTriggerDialog(m_trigger.bitDialog().channel);
}

// --- Channels --------------------------------------------------------------

// A new text clears the bit selection; an open bit dialog of the channel shows
// the new parameter's bits.
void ScopeSettings::channelTextChanged(int c, const QString &text)
{
    // When editText returns false, nothing is marked or emitted.
    if (!m_channels.editText(c, text))
        return;
    markSettingsChanged();
    if (m_trigger.bitDialog().channel == c)
        refreshBitDialog();
    emit changed();
}

bool ScopeSettings::channelTextEnter(int c)
{
    const int index = m_channels.matchingListIndex(c);
    // A text that matches a list item is handled as choosing that item and returns true. Otherwise
    // the entered text is applied, the unit text is updated, and it returns false.
    if (index >= 0) {
        channelListItemChosen(c, index);
        return true;
    }
    channelTextChanged(c, m_channels.enteredText(c));
    m_channels.updateUnitText(c);
    emit changed();
    return false;
}

void ScopeSettings::channelListItemChosen(int c, int index)
{
    // An out-of-range index is ignored.
    if (index < 0 || index >= m_channels.listItems().size())
        return;
    channelTextChanged(c, m_channels.listItems()[index]);
}

void ScopeSettings::scaleSpinUp(int c)
{
    m_channels.spinCoarser(c);
    scaleSpun();
}

void ScopeSettings::scaleSpinDown(int c)
{
    m_channels.spinFiner(c);
    scaleSpun();
}

// A scale spin button changed the shift: the drive is set up again.
void ScopeSettings::scaleSpun()
{
    touched();
    emit configureRequested();
}

void ScopeSettings::setInverted(int c, bool inverted)
{
    m_channels.invert(c, inverted);
    markSettingsChanged();
    if (m_trigger.bitDialog().channel == c)
        refreshBitDialog();
    emit changed();
    // Trigger lines are redrawn only when the inverted channel is the trigger channel.
    if (c == m_trigger.channel())
        emit triggerLinesChanged();
    emit tracesChanged();
}

// --- Time base -------------------------------------------------------------

double ScopeSettings::timeBase() const
{
    return ParseNumber(m_timeBaseText);
}

void ScopeSettings::timeBaseTextChanged(const QString &text)
{
    // The same text again is silent, with no mark and no signal.
    if (m_timeBaseText == text)
        return;
    m_timeBaseText = text;
    touched();
}

void ScopeSettings::timeBaseEnter()
{
    // Clamps to 1..65536 ms/div: "0.5" gives "1 ms/div" and "70000" gives "65536 ms/div". Any
    // other value keeps its typed leading number.
    timeBaseTextChanged(SettingText::Entered(m_timeBaseText, timeBase(), 1, 65536, MsPerDiv));
}

void ScopeSettings::timeBaseSpinUp()
{
    const double v = timeBase();
    // Doubling stays within 65536. Any value outside 1..32768, such as 0 or 40000, jumps to 65536.
    if (v >= 1 && v <= 32768)
        timeBaseTextChanged(FormatNumber(2 * v) + MsPerDiv);
    else
        timeBaseTextChanged(QStringLiteral("65536") + MsPerDiv);
}

void ScopeSettings::timeBaseSpinDown()
{
    const double v = timeBase();
    // Halving stays at or above 1 (3 gives 1.5). Anything below 2 or above 65536 becomes 1.
    if (v >= 2 && v <= 65536)
        timeBaseTextChanged(FormatNumber(v / 2) + MsPerDiv);
    else
        timeBaseTextChanged(QStringLiteral("1") + MsPerDiv);
}

// --- Trigger ---------------------------------------------------------------

void ScopeSettings::setTriggerSwitch(bool on)
{
    // Switching the trigger redraws, but does not ask for a set-up.
    m_trigger.setOn(on);
    touched();
    emit triggerLinesChanged();
}

void ScopeSettings::toggleTriggerSwitch()
{
    setTriggerSwitch(!m_trigger.on());
}

void ScopeSettings::selectTriggerChannel(int c)
{
    m_trigger.setChannel(c);
    touched();
    emit triggerLinesChanged();
}

void ScopeSettings::selectTriggerEdge(bool positive)
{
    m_trigger.setPositiveEdge(positive);
    touched();
}

void ScopeSettings::triggerLevelTextChanged(const QString &text)
{
    if (!m_trigger.setLevelText(text))
        return;
    touched();
    // Only a level change asks for a set-up, and only when no suppressing section is active.
    if (m_suppressConfigure == 0)
        emit configureRequested();
}

void ScopeSettings::triggerLevelEnter()
{
    triggerLevelTextChanged(m_trigger.enteredLevelText());
    emit triggerLinesChanged();
}

void ScopeSettings::triggerLevelSpinUp()
{
    triggerLevelTextChanged(m_trigger.levelUpText());
    emit triggerLinesChanged();
}

void ScopeSettings::triggerLevelSpinDown()
{
    triggerLevelTextChanged(m_trigger.levelDownText());
    emit triggerLinesChanged();
}

void ScopeSettings::triggerPositionTextChanged(const QString &text)
{
    // Position changes are marked, but never ask for a set-up.
    if (m_trigger.setPositionText(text))
        touched();
}

void ScopeSettings::triggerPositionEnter()
{
    triggerPositionTextChanged(m_trigger.enteredPositionText());
    emit triggerLinesChanged();
}

void ScopeSettings::triggerPositionLeft()
{
    triggerPositionTextChanged(m_trigger.positionLeftText());
    emit triggerLinesChanged();
}

void ScopeSettings::triggerPositionRight()
{
    triggerPositionTextChanged(m_trigger.positionRightText());
    emit triggerLinesChanged();
}

// --- Values saturation -----------------------------------------------------

void ScopeSettings::setValuesSaturation(bool ticked)
{
    // Neither touched nor marked, so only a redraw follows.
    if (m_valuesSaturation == ticked)
        return;
    m_valuesSaturation = ticked;
    emit changed();
}

// --- Bit trigger dialog ----------------------------------------------------

bool ScopeSettings::showBitTriggerDialog(int c)
{
    // Opens with the channel's current bit selection and parameter. The result tells whether the
    // dialog was shown.
    const bool shown = m_trigger.openBitDialog(c, channel(c).bitSelection, channelParameter(c), m_state.catalogue);
    emit changed();
    return shown;
}

void ScopeSettings::selectBitOption(int bit)
{
    m_trigger.selectBitOption(bit);
    emit changed();
}

void ScopeSettings::bitTriggerOk(PersonService &person)
{
    const int c = m_trigger.bitDialog().channel;
    // Channel 0 means no dialog is open.
    if (c == 0)
        return;
    // OK turns the trigger on and moves it to the dialog's channel before the bit is stored.
    if (!m_trigger.on())
        setTriggerSwitch(true);
    if (m_trigger.channel() != c)
        selectTriggerChannel(c);
    m_channels.setBitSelection(c, m_trigger.chosenBit());
    markSettingsChanged();

    // A bit trigger ignores the level, so the level text is set to "4.0 div" and entered to redraw
    // the lines.
    triggerLevelTextChanged(QStringLiteral("4.0 div"));
    triggerLevelEnter();

    // Saturation is switched off with a message only when it was ticked. It is assigned directly,
    // so changed() comes at the end.
    if (m_valuesSaturation) {
        person.showMessage(QStringLiteral("When trig bit function is enabled, the value saturation is automatically disabled"),
                           QStringLiteral("Trig bit Function"), PersonService::Icon::Information);
        m_valuesSaturation = false;
    }
    markSettingsChanged();
    m_trigger.closeBitDialog();
    emit changed();
}

void ScopeSettings::bitTriggerCancel()
{
    m_trigger.closeBitDialog();
    emit changed();
}

// --- Channel lists ---------------------------------------------------------

void ScopeSettings::rebuildLists()
{
    m_channels.rebuildLists();
    emit changed();
}

bool ScopeSettings::refreshListsOnActivation()
{
    const bool rebuilt = m_channels.refreshLists();
    // Signals only when the lists were rebuilt.
    if (rebuilt)
        emit changed();
    return rebuilt;
}

// --- Set-up and adopt ------------------------------------------------------

ScopeSetupInput ScopeSettings::setupInput() const
{
    ScopeSetupInput input;
    for (int c = 1; c <= 2; ++c) {
        ScopeChannelSetup &setup = input.channels[size_t(c - 1)];
        setup.parameterNumber = channelNumber(c);
        setup.scaleShift = channel(c).scaleShift;
        setup.bitSelection = channel(c).bitSelection;
    }
    input.timeBase = timeBase();
    input.triggerOn = m_trigger.on();
    input.triggerChannel = m_trigger.channel();
    input.positiveEdge = m_trigger.positiveEdge();
    input.triggerLevel = m_trigger.level();
    input.triggerPosition = m_trigger.position();
    return input;
}

// Runs inside the set-up being written, so the level text it sets does not
// ask for another set-up.
void ScopeSettings::applySetupResult(const ScopeSetupWords &words)
{
    // A counter rather than a flag, so nesting inside another suppressed section still works.
    ++m_suppressConfigure;
    for (int c = 1; c <= 2; ++c) {
        if (words.textReplaced[size_t(c - 1)])
            channelTextChanged(c, QStringLiteral("0"));
    }
    if (words.levelReset) {
        triggerLevelTextChanged(QStringLiteral("4.0 div"));
        triggerLevelEnter();
    }
    --m_suppressConfigure;
}

// Nothing may be written to the drive while its set-up is adopted.
void ScopeSettings::adoptDriveSetup(const AdoptedScopeSetup &adopted)
{
    // The counter keeps the level and position edits below from sending anything to the drive.
    ++m_suppressConfigure;
    for (int c = 1; c <= 2; ++c) {
        const size_t i = size_t(c - 1);
        const int p = adopted.parameters[i];
        const int index = m_channels.listIndexOf(p);
        // A listed parameter shows as its list item, any other as its bare number.
        channelTextChanged(c, index >= 0 ? m_channels.listItems()[index] : QString::number(p));
        m_channels.setScaleShift(c, adopted.shifts[i]); // signed bytes: within the limits
    }
    // With the trigger off, the edge and channel are left as they were.
    if (!adopted.triggerOn) {
        setTriggerSwitch(false);
    } else {
        setTriggerSwitch(true);
        selectTriggerEdge(adopted.positiveEdge);
        selectTriggerChannel(adopted.triggerChannel);
    }
    // Each text is set, then entered to normalise it and redraw the trigger lines.
    triggerPositionTextChanged(adopted.positionText);
    triggerPositionEnter();
    triggerLevelTextChanged(adopted.levelText);
    triggerLevelEnter();
    setValuesSaturation(adopted.valuesSaturation);
    // A stopped recorder's 41 is 0 and carries no period, so the time base text is kept.
    if (adopted.recordRunning)
        timeBaseTextChanged(adopted.timeBaseText);
    markSettingsChanged();
    // Decremented before the final redraw, so later level edits ask for set-ups again.
    --m_suppressConfigure;
    emit changed();
}

// --- Direct setters --------------------------------------------------------

void ScopeSettings::setChannelText(int c, const QString &text)
{
    m_channels.setText(c, text);
    touched();
}

void ScopeSettings::setScaleShift(int c, int shift)
{
    // The direct setters mark and redraw without asking for a set-up, unlike scaleSpun.
    m_channels.setScaleShift(c, shift);
    touched();
}

void ScopeSettings::setBitSelection(int c, int bit)
{
    m_channels.setBitSelection(c, bit);
    touched();
}

void ScopeSettings::setInvertedState(int c, bool inverted)
{
    // Unlike setInverted, this neither refreshes the bit dialog nor redraws the trigger lines.
    m_channels.setInverted(c, inverted);
    touched();
    emit tracesChanged();
}

void ScopeSettings::setZeroOffset(int c, int offset)
{
    // A zero offset only moves the drawing, so it is not marked as a settings change.
    m_channels.setZeroOffset(c, offset);
    emit changed();
    emit tracesChanged();
}

void ScopeSettings::setUnitText(int c, const QString &text)
{
    m_channels.setUnitText(c, text);
    emit changed();
}

void ScopeSettings::setTimeBaseText(const QString &text)
{
    timeBaseTextChanged(text);
}

void ScopeSettings::setTriggerChannel(int c)
{
    selectTriggerChannel(c);
}

void ScopeSettings::setPositiveEdge(bool positive)
{
    selectTriggerEdge(positive);
}

void ScopeSettings::setTriggerLevelText(const QString &text)
{
    // Suppressed so that setting the level from outside does not ask for a set-up.
    ++m_suppressConfigure;
    triggerLevelTextChanged(text);
    --m_suppressConfigure;
    emit triggerLinesChanged();
}

void ScopeSettings::setTriggerPositionText(const QString &text)
{
    triggerPositionTextChanged(text);
    emit triggerLinesChanged();
}

void ScopeSettings::resetToDesign()
{
    m_channels.reset();
    // A fresh ScopeTrigger also drops any open bit dialog. Every signal fires, so the whole view
    // is redrawn.
    m_trigger = ScopeTrigger();
    m_timeBaseText = QStringLiteral("1") + MsPerDiv;
    m_valuesSaturation = true;
    markSettingsChanged();
    emit changed();
    emit triggerLinesChanged();
    emit tracesChanged();
}
