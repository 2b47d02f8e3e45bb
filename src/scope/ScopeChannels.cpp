/*
 * Keeps the scope's two channels and keeps each one's units text in step with its text, scale
 * shift, bit selection and inversion. Channels are numbered 1 and 2 and stored at array indexes 0
 * and 1. A person's actions (editText, the spins, invert) clear the bit selection, while the
 * stored-value setters keep it. Every change of number, shift, bit or sign ends in updateUnitText,
 * except the spins, which recompute only while the channel names a parameter. The channel pick
 * list is copied from the full or the short list in AppState and rebuilt by refreshLists when it
 * falls out of step.
 */
#include "scope/ScopeChannels.h"

#include "app/AppState.h"
#include "params/ParameterCatalogue.h"
#include "params/ValueFormat.h"
#include "scope/ScopeProtocol.h"
#include "scope/ScopeSettingText.h"

#include <algorithm>

#include <cmath>

using namespace ScopeRecorder;

namespace
{
// Maps channel 1 to index 0 and 2 to index 1; any other value fails the assertion in debug builds
// and falls to index 0 otherwise.
size_t channelIndex(int c)
{
    Q_ASSERT(c == 1 || c == 2);
    return c == 2 ? 1 : 0;
}
} // namespace

QString ChannelUnitText(const ParameterCatalogue &catalogue, int parameter, int shift, bool inverted)
{
    if (parameter < 0 || parameter > MaxParameter)
        return {};
    // Worked numbers: shift 0 gives 8192 per division, shift 13 gives 1, shift 15 gives 0.25.
    const double perDivision = std::ldexp(1.0, 13 - shift);
    const Scale scale = catalogue.scale(parameter);
    // With a single-precision scale the product is formed in float, so it rounds as float
    // arithmetic does rather than as double.
    double v = scale.precision == Scale::Precision::Single
        ? double(float(perDivision) * float(scale.value))
        : perDivision * scale.value;
    if (inverted)
        v = -v;
    return FormatNumber(v) + QLatin1Char(' ') + catalogue.unit(parameter) + QStringLiteral("/div");
}

QString BitUnitText(int bit)
{
    return QStringLiteral("Bit %1 (1/div)").arg(bit);
}

ScopeChannels::ScopeChannels(AppState &state) : m_state(state)
{
    rebuildLists();
    updateUnitText(1);
    updateUnitText(2);
}

ScopeChannel &ScopeChannels::at(int c)
{
    return m_channels[channelIndex(c)];
}

const ScopeChannel &ScopeChannels::channel(int c) const
{
    return m_channels[channelIndex(c)];
}

double ScopeChannels::channelNumber(int c) const
{
    return ParseNumber(channel(c).text);
}

int ScopeChannels::channelParameter(int c) const
{
    const double n = channelNumber(c);
    // The negated test also rejects NaN, not just numbers outside 0..MaxParameter.
    if (!(n >= 0 && n <= MaxParameter))
        return -1;
    return int(RoundHalfEven(n));
}

std::array<int, 16> ScopeChannels::scaleBarColours(int c) const
{
    std::array<int, 16> colours;
    colours.fill(BarOffColour);
    const ScopeChannel &channel = this->channel(c);
    // A bit selection lights only its own box, which counts down from 15: bit 3 lights box 12 and
    // the rest stay white.
    if (channel.bitSelection >= 0 && channel.bitSelection <= 15) {
        colours[size_t(15 - channel.bitSelection)] = BarBitColour;
        return colours;
    }
    // Otherwise boxes shift..shift+7 are lit: shift 2 lights 2..9, shift −7 lights only box 0, and
    // shift 15 lights only box 15.
    for (int i = 0; i < 16; ++i) {
        if (i >= channel.scaleShift && i <= channel.scaleShift + 7)
            colours[size_t(i)] = BarSampleColour;
    }
    return colours;
}

void ScopeChannels::updateUnitText(int c)
{
    ScopeChannel &channel = at(c);
    // A bit selection takes precedence over the parameter's units.
    if (channel.bitSelection >= 0)
        channel.unitText = BitUnitText(channel.bitSelection);
    else
        channel.unitText = ChannelUnitText(m_state.catalogue, channelParameter(c), channel.scaleShift,
                                           channel.inverted);
}

// --- A person's actions ------------------------------------------------------

bool ScopeChannels::editText(int c, const QString &text)
{
    if (at(c).text == text)
        return false; // no change, no effect (a view echoing the text back changes nothing)
    at(c).text = text;
    at(c).bitSelection = -1;
    updateUnitText(c);
    return true;
}

int ScopeChannels::matchingListIndex(int c) const
{
    const double n = channelNumber(c);
    // The rounded number finds a candidate, then the exact comparison rejects fractions: "68.4"
    // finds 68 but returns -1.
    const int index = m_listNumbers.indexOf(int(RoundHalfEven(n)));
    return index >= 0 && double(m_listNumbers[index]) == n ? index : -1;
}

QString ScopeChannels::enteredText(int c) const
{
    const double n = channelNumber(c);
    if (!(n >= 0 && n <= MaxParameter))
        return QStringLiteral("0");
    return SettingText::LeadingNumber(channel(c).text);
}

int ScopeChannels::listStartIndex(int c) const
{
    const double n = channelNumber(c);
    // Returns the first item at or above the number in list order, so the result is the nearest
    // one only when the list is ascending.
    for (int i = 0; i < m_listNumbers.size(); ++i) {
        if (m_listNumbers[i] >= n)
            return i;
    }
    return -1;
}

// A spin changes the shift: the units follow while the channel names a parameter.
void ScopeChannels::spinCoarser(int c)
{
    ScopeChannel &channel = at(c);
    channel.bitSelection = -1;
    // A shift at MinShift or outside the range (as a file can load) lands on MinShift; in
    // spinFiner the same cases land on MaxShift.
    if (channel.scaleShift > MinShift && channel.scaleShift <= MaxShift)
        channel.scaleShift -= 1;
    else
        channel.scaleShift = MinShift;
    if (channelParameter(c) >= 0)
        updateUnitText(c);
}

void ScopeChannels::spinFiner(int c)
{
    ScopeChannel &channel = at(c);
    channel.bitSelection = -1;
    if (channel.scaleShift >= MinShift && channel.scaleShift < MaxShift)
        channel.scaleShift += 1;
    else
        channel.scaleShift = MaxShift;
    if (channelParameter(c) >= 0)
        updateUnitText(c);
}

// Inverting acts as a change of the channel's text: the bit selection goes,
// the units are recomputed with the new sign.
void ScopeChannels::invert(int c, bool inverted)
{
    at(c).inverted = inverted;
    at(c).bitSelection = -1;
    updateUnitText(c);
}

// --- Values as stored --------------------------------------------------------

void ScopeChannels::setText(int c, const QString &text)
{
    // Unlike editText, the bit selection is kept and the text is taken even when unchanged.
    at(c).text = text;
    updateUnitText(c);
}

void ScopeChannels::setScaleShift(int c, int shift)
{
    // A file may hold any number: kept within a word, as the configuration reader
    // does, so that the bar and unit arithmetic (shift + 7, 13 - shift) cannot overflow.
    at(c).scaleShift = std::clamp(shift, -32768, 32767);
    updateUnitText(c);
}

void ScopeChannels::setBitSelection(int c, int bit)
{
    // Any bit outside 0..15, not only -1, clears the selection.
    at(c).bitSelection = (bit >= 0 && bit <= 15) ? bit : -1;
    updateUnitText(c);
}

void ScopeChannels::setInverted(int c, bool inverted)
{
    at(c).inverted = inverted;
    updateUnitText(c);
}

void ScopeChannels::setZeroOffset(int c, int offset)
{
    // Neither the offset nor a directly set units text triggers a recomputation.
    at(c).zeroOffset = offset;
}

void ScopeChannels::setUnitText(int c, const QString &text)
{
    at(c).unitText = text;
}

void ScopeChannels::reset()
{
    // The design values carry an empty units text, so both channels are recomputed after the
    // reset.
    m_channels = {};
    updateUnitText(1);
    updateUnitText(2);
}

// --- The channel lists -------------------------------------------------------

QVector<int> ScopeChannels::activeList() const
{
    return m_state.settings.ScopeParamListFull ? m_state.lists.DefinedParameterList
                                               : m_state.lists.ScopeShortList;
}

QString ScopeChannels::listItemText(int number) const
{
    return QString::number(number) + QLatin1Char(':') + m_state.catalogue.name(number).trimmed();
}

void ScopeChannels::rebuildLists()
{
    m_listNumbers = activeList();
    m_listItems.clear();
    // Items are appended in the order of m_listNumbers, so an index into one list names the same
    // parameter in the other.
    for (int n : std::as_const(m_listNumbers))
        m_listItems.append(listItemText(n));
}

bool ScopeChannels::refreshLists()
{
    bool rebuild = false;
    // For the full list a catalogue change forces a rebuild, and the flag is consumed here; the
    // short list is compared by size only, so a same-size change of its content is not noticed.
    if (m_state.settings.ScopeParamListFull) {
        if (m_listNumbers.size() != m_state.lists.DefinedParameterList.size()
            || m_state.flags.CatalogueChanged) {
            m_state.flags.CatalogueChanged = false;
            rebuild = true;
        }
    } else if (m_listNumbers.size() != m_state.lists.ScopeShortList.size()) {
        rebuild = true;
    }
    if (rebuild)
        rebuildLists();
    return rebuild;
}

int ScopeChannels::listIndexOf(int number) const
{
    return m_listNumbers.indexOf(number);
}
