#include "scope/ScopeSettings.h"

#include "app/AppState.h"
#include "core/PersonService.h"
#include "params/ParameterCatalogue.h"
#include "params/ValueFormat.h"

#include <algorithm>
#include <QRegularExpression>

#include <cmath>

using namespace ScopeRecorder;

namespace
{
const QString MsPerDiv = QStringLiteral(" ms/div");
const QString Div = QStringLiteral(" div");

// A number written plainly, without exponent or grouping (1e3 → "1000").
QString plainNumber(double value)
{
    if (value == 0 || !std::isfinite(value))
        return QStringLiteral("0");
    QString text = QString::number(value, 'f', 12);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

// The leading number of a typed text as plain decimal text. A number the
// person already wrote plainly keeps its digits ("4.0 div" stays "4.0"), so a
// text set to "4.0 div" and validated reads as it was set; anything else
// (exponents, "&H", a bare sign) is written out from its value.
QString leadingPlainNumber(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral("^([+-]?)(\\d+(?:\\.\\d*)?|\\.\\d+)(?![\\d.]|[eEdD][+-]?\\d)"));
    // Read as ParseNumber reads it: blanks do not count, "," is a decimal point.
    QString t;
    for (const QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
            t += c;
    }
    const int comma = t.indexOf(QLatin1Char(','));
    if (comma >= 0)
        t[comma] = QLatin1Char('.');
    const double value = ParseNumber(text);
    const QRegularExpressionMatch m = plain.match(t);
    if (!m.hasMatch() || t.startsWith(QLatin1String("&")))
        return plainNumber(value);
    QString digits = m.captured(2);
    if (digits.endsWith(QLatin1Char('.')))
        digits.chop(1);
    if (digits.startsWith(QLatin1Char('.')))
        digits.prepend(QLatin1Char('0'));
    const bool negative = m.captured(1) == QLatin1String("-") && value != 0;
    return negative ? QLatin1Char('-') + digits : digits;
}

// An entered text checked against its limits: a value below low or above high
// becomes that limit, any other keeps its leading number as typed; the unit follows.
QString EnteredText(const QString &text, double value, int low, int high, const QString &unit)
{
    if (value < low)
        return QString::number(low) + unit;
    if (value > high)
        return QString::number(high) + unit;
    return leadingPlainNumber(text) + unit;
}

QString oneDecimalDiv(double value)
{
    return DivisionText(value);
}

int channelIndex(int c)
{
    Q_ASSERT(c == 1 || c == 2);
    return c == 2 ? 1 : 0;
}
} // namespace

QString ChannelUnitText(const ParameterCatalogue &catalogue, int parameter, int shift, bool inverted)
{
    if (parameter < 0 || parameter > MaxParameter)
        return {};
    const double perDivision = std::ldexp(1.0, 13 - shift);
    const Scale scale = catalogue.scale(parameter);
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

ScopeSettings::ScopeSettings(AppState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
    rebuildLists();
    recomputeUnitTexts();
}

ScopeChannel &ScopeSettings::ch(int c)
{
    return m_channels[size_t(channelIndex(c))];
}

const ScopeChannel &ScopeSettings::channel(int c) const
{
    return m_channels[size_t(channelIndex(c))];
}

double ScopeSettings::channelNumber(int c) const
{
    return ParseNumber(channel(c).text);
}

int ScopeSettings::channelParameter(int c) const
{
    const double n = channelNumber(c);
    if (!(n >= 0 && n <= MaxParameter))
        return -1;
    return int(RoundHalfEven(n));
}

std::array<int, 16> ScopeSettings::scaleBarColours(int c) const
{
    std::array<int, 16> colours;
    colours.fill(BarOffColour);
    const ScopeChannel &channel = this->channel(c);
    if (channel.bitSelection >= 0 && channel.bitSelection <= 15) {
        colours[size_t(15 - channel.bitSelection)] = BarBitColour;
        return colours;
    }
    for (int i = 0; i < 16; ++i) {
        if (i >= channel.scaleShift && i <= channel.scaleShift + 7)
            colours[size_t(i)] = BarSampleColour;
    }
    return colours;
}

void ScopeSettings::markSettingsChanged()
{
    m_settingsChanged = true;
}

void ScopeSettings::updateUnitText(int c)
{
    ScopeChannel &channel = ch(c);
    if (channel.bitSelection >= 0)
        channel.unitText = BitUnitText(channel.bitSelection);
    else
        channel.unitText = ChannelUnitText(m_state.catalogue, channelParameter(c), channel.scaleShift,
                                           channel.inverted);
}

void ScopeSettings::recomputeUnitTexts()
{
    updateUnitText(1);
    updateUnitText(2);
    emit changed();
}

// Clearing the bit selection repaints the bar, which marks the settings changed.
void ScopeSettings::clearBit(int c)
{
    ch(c).bitSelection = -1;
    markSettingsChanged();
}

void ScopeSettings::refreshBitDialog()
{
    if (m_bitDialog.channel != 0)
        showBitTriggerDialog(m_bitDialog.channel);
}

// --- Channels --------------------------------------------------------------

void ScopeSettings::channelTextChanged(int c, const QString &text)
{
    if (ch(c).text == text)
        return; // no change, no effect (a view echoing the text back changes nothing)
    ch(c).text = text;
    clearBit(c);
    updateUnitText(c);
    if (m_bitDialog.channel == c)
        refreshBitDialog();
    markSettingsChanged();
    emit changed();
}

bool ScopeSettings::channelTextEnter(int c)
{
    const double n = channelNumber(c);
    const int index = m_listNumbers.indexOf(int(RoundHalfEven(n)));
    if (index >= 0 && double(m_listNumbers[index]) == n) {
        channelListItemChosen(c, index);
        return true;
    }
    if (!(n >= 0 && n <= MaxParameter))
        channelTextChanged(c, QStringLiteral("0"));
    else
        channelTextChanged(c, leadingPlainNumber(channel(c).text));
    updateUnitText(c);
    emit changed();
    return false;
}

void ScopeSettings::channelListItemChosen(int c, int index)
{
    if (index < 0 || index >= m_listItems.size())
        return;
    channelTextChanged(c, m_listItems[index]);
}

int ScopeSettings::channelListStartIndex(int c) const
{
    const double n = channelNumber(c);
    for (int i = 0; i < m_listNumbers.size(); ++i) {
        if (m_listNumbers[i] >= n)
            return i;
    }
    return -1;
}

void ScopeSettings::scaleSpinUp(int c)
{
    ScopeChannel &channel = ch(c);
    clearBit(c);
    if (channel.scaleShift > MinShift && channel.scaleShift <= MaxShift)
        channel.scaleShift -= 1;
    else
        channel.scaleShift = MinShift;
    scaleSpun(c);
}

void ScopeSettings::scaleSpinDown(int c)
{
    ScopeChannel &channel = ch(c);
    clearBit(c);
    if (channel.scaleShift >= MinShift && channel.scaleShift < MaxShift)
        channel.scaleShift += 1;
    else
        channel.scaleShift = MaxShift;
    scaleSpun(c);
}

// A scale spin button changed the shift: new units, and the drive is set up again.
void ScopeSettings::scaleSpun(int c)
{
    if (channelParameter(c) >= 0)
        updateUnitText(c);
    markSettingsChanged();
    emit changed();
    emit configureRequested();
}

// Inverting acts as a change of the channel's text: the bit selection goes,
// the units are recomputed with the new sign.
void ScopeSettings::setInverted(int c, bool inverted)
{
    ch(c).inverted = inverted;
    clearBit(c);
    updateUnitText(c);
    if (m_bitDialog.channel == c)
        refreshBitDialog();
    markSettingsChanged();
    emit changed();
    if (c == m_triggerChannel)
        emit triggerLinesChanged();
    emit tracesChanged();
}

// --- Time base -------------------------------------------------------------

double ScopeSettings::timeBase() const
{
    return ParseNumber(m_timeBaseText);
}

bool ScopeSettings::takeText(QString &box, const QString &text)
{
    if (box == text)
        return false;
    box = text;
    markSettingsChanged();
    emit changed();
    return true;
}

void ScopeSettings::timeBaseTextChanged(const QString &text)
{
    takeText(m_timeBaseText, text);
}

void ScopeSettings::timeBaseEnter()
{
    timeBaseTextChanged(EnteredText(m_timeBaseText, timeBase(), 1, 65536, MsPerDiv));
}

void ScopeSettings::timeBaseSpinUp()
{
    const double v = timeBase();
    if (v >= 1 && v <= 32768)
        timeBaseTextChanged(FormatNumber(2 * v) + MsPerDiv);
    else
        timeBaseTextChanged(QStringLiteral("65536") + MsPerDiv);
}

void ScopeSettings::timeBaseSpinDown()
{
    const double v = timeBase();
    if (v >= 2 && v <= 65536)
        timeBaseTextChanged(FormatNumber(v / 2) + MsPerDiv);
    else
        timeBaseTextChanged(QStringLiteral("1") + MsPerDiv);
}

// --- Trigger ---------------------------------------------------------------

double ScopeSettings::triggerLevel() const
{
    return ParseNumber(m_levelText);
}

double ScopeSettings::triggerPosition() const
{
    return ParseNumber(m_positionText);
}

void ScopeSettings::setTriggerSwitch(bool on)
{
    m_triggerOn = on;
    markSettingsChanged();
    emit changed();
    emit triggerLinesChanged();
}

void ScopeSettings::toggleTriggerSwitch()
{
    setTriggerSwitch(!m_triggerOn);
}

void ScopeSettings::selectTriggerChannel(int c)
{
    m_triggerChannel = c == 2 ? 2 : 1;
    markSettingsChanged();
    emit changed();
    emit triggerLinesChanged();
}

void ScopeSettings::selectTriggerEdge(bool positive)
{
    m_positiveEdge = positive;
    markSettingsChanged();
    emit changed();
}

void ScopeSettings::triggerLevelTextChanged(const QString &text)
{
    if (takeText(m_levelText, text) && m_suppressConfigure == 0)
        emit configureRequested();
}

void ScopeSettings::triggerLevelEnter()
{
    triggerLevelTextChanged(EnteredText(m_levelText, triggerLevel(), 0, 8, Div));
    emit triggerLinesChanged();
}

void ScopeSettings::triggerLevelSpinUp()
{
    const double v = triggerLevel();
    if (v >= 0 && v <= 7.5)
        triggerLevelTextChanged(oneDecimalDiv(v + 0.5));
    else
        triggerLevelTextChanged(QStringLiteral("8") + Div);
    emit triggerLinesChanged();
}

void ScopeSettings::triggerLevelSpinDown()
{
    const double v = triggerLevel();
    if (v >= 0.5 && v <= 8)
        triggerLevelTextChanged(oneDecimalDiv(v - 0.5));
    else
        triggerLevelTextChanged(QStringLiteral("0") + Div);
    emit triggerLinesChanged();
}

void ScopeSettings::triggerPositionTextChanged(const QString &text)
{
    takeText(m_positionText, text);
}

void ScopeSettings::triggerPositionEnter()
{
    triggerPositionTextChanged(EnteredText(m_positionText, triggerPosition(), -20, 10, Div));
    emit triggerLinesChanged();
}

void ScopeSettings::triggerPositionLeft()
{
    const double v = triggerPosition();
    if (v >= -19 && v <= 10)
        triggerPositionTextChanged(plainNumber(v - 1) + Div);
    else
        triggerPositionTextChanged(QStringLiteral("-20") + Div);
    emit triggerLinesChanged();
}

void ScopeSettings::triggerPositionRight()
{
    const double v = triggerPosition();
    if (v >= -20 && v <= 9)
        triggerPositionTextChanged(plainNumber(v + 1) + Div);
    else
        triggerPositionTextChanged(QStringLiteral("10") + Div);
    emit triggerLinesChanged();
}

// --- Values saturation -----------------------------------------------------

void ScopeSettings::setValuesSaturation(bool ticked)
{
    if (m_valuesSaturation == ticked)
        return;
    m_valuesSaturation = ticked;
    emit changed();
}

// --- Bit trigger dialog ----------------------------------------------------

bool ScopeSettings::showBitTriggerDialog(int c)
{
    const int bit = channel(c).bitSelection;
    // Options 1..15 follow the bit selection; option 0 keeps its state.
    if (bit >= 1 && bit <= 15)
        m_bitDialog.selectedOption = bit;
    else if (m_bitDialog.selectedOption != 0)
        m_bitDialog.selectedOption = -1;

    const int p = channelParameter(c);
    if (p < 0) {
        emit changed();
        return false;
    }
    for (int i = 0; i < 16; ++i) {
        const QString label = m_state.catalogue.bitLabel(p, i);
        m_bitDialog.labels[size_t(i)] = label.trimmed().isEmpty() ? QStringLiteral("bit %1").arg(i) : label;
    }
    m_bitDialog.caption = QStringLiteral("Bit trigger channel %1, select bit :").arg(c);
    m_bitDialog.channel = c;
    emit changed();
    return true;
}

void ScopeSettings::selectBitOption(int bit)
{
    m_bitDialog.selectedOption = (bit >= 0 && bit <= 15) ? bit : -1;
    emit changed();
}

void ScopeSettings::bitTriggerOk(PersonService &person)
{
    const int c = m_bitDialog.channel;
    if (c == 0)
        return;
    if (!m_triggerOn)
        setTriggerSwitch(true);
    if (m_triggerChannel != c)
        selectTriggerChannel(c);
    clearBit(c);
    ch(c).bitSelection = m_bitDialog.selectedOption >= 0 ? m_bitDialog.selectedOption : 0;
    updateUnitText(c);
    markSettingsChanged();

    triggerLevelTextChanged(QStringLiteral("4.0 div"));
    triggerLevelEnter();

    if (m_valuesSaturation) {
        person.showMessage(QStringLiteral("When trig bit function is enabled, the value saturation is automatically disabled"),
                           QStringLiteral("Trig bit Function"), PersonService::Icon::Information);
        m_valuesSaturation = false;
    }
    markSettingsChanged();
    m_bitDialog.channel = 0;
    emit changed();
}

void ScopeSettings::bitTriggerCancel()
{
    m_bitDialog.channel = 0;
    emit changed();
}

// --- Channel lists ---------------------------------------------------------

QVector<int> ScopeSettings::activeList() const
{
    return m_state.settings.ScopeParamListFull ? m_state.lists.DefinedParameterList
                                               : m_state.lists.ScopeShortList;
}

QString ScopeSettings::listItemText(int number) const
{
    return QString::number(number) + QLatin1Char(':') + m_state.catalogue.name(number).trimmed();
}

void ScopeSettings::rebuildLists()
{
    m_listNumbers = activeList();
    m_listItems.clear();
    for (int n : std::as_const(m_listNumbers))
        m_listItems.append(listItemText(n));
    emit changed();
}

bool ScopeSettings::refreshListsOnActivation()
{
    bool rebuild = false;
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

int ScopeSettings::listIndexOf(int number) const
{
    return m_listNumbers.indexOf(number);
}

// --- Set-up and adopt ------------------------------------------------------

ScopeSetupInput ScopeSettings::setupInput() const
{
    ScopeSetupInput input;
    for (int c = 1; c <= 2; ++c) {
        ScopeChannelSetup &setup = input.channels[size_t(channelIndex(c))];
        setup.parameterNumber = channelNumber(c);
        setup.scaleShift = channel(c).scaleShift;
        setup.bitSelection = channel(c).bitSelection;
    }
    input.timeBase = timeBase();
    input.triggerOn = m_triggerOn;
    input.triggerChannel = m_triggerChannel;
    input.positiveEdge = m_positiveEdge;
    input.triggerLevel = triggerLevel();
    input.triggerPosition = triggerPosition();
    return input;
}

// Runs inside the set-up being written, so the level text it sets does not
// ask for another set-up.
void ScopeSettings::applySetupResult(const ScopeSetupWords &words)
{
    ++m_suppressConfigure;
    for (int c = 1; c <= 2; ++c) {
        if (words.textReplaced[size_t(channelIndex(c))])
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
    ++m_suppressConfigure;
    for (int c = 1; c <= 2; ++c) {
        const int i = channelIndex(c);
        const int p = adopted.parameters[size_t(i)];
        const int index = listIndexOf(p);
        channelTextChanged(c, index >= 0 ? m_listItems[index] : QString::number(p));
        ch(c).scaleShift = adopted.shifts[size_t(i)];
        updateUnitText(c);
    }
    if (!adopted.triggerOn) {
        setTriggerSwitch(false);
    } else {
        setTriggerSwitch(true);
        selectTriggerEdge(adopted.positiveEdge);
        selectTriggerChannel(adopted.triggerChannel);
    }
    triggerPositionTextChanged(adopted.positionText);
    triggerPositionEnter();
    triggerLevelTextChanged(adopted.levelText);
    triggerLevelEnter();
    setValuesSaturation(adopted.valuesSaturation);
    if (adopted.recordRunning)
        timeBaseTextChanged(adopted.timeBaseText);
    markSettingsChanged();
    --m_suppressConfigure;
    emit changed();
}

// --- Direct setters --------------------------------------------------------

void ScopeSettings::setChannelText(int c, const QString &text)
{
    ch(c).text = text;
    updateUnitText(c);
    markSettingsChanged();
    emit changed();
}

void ScopeSettings::setScaleShift(int c, int shift)
{
    // A file may hold any number: kept within a word, as the configuration reader
    // does, so that the bar and unit arithmetic (shift + 7, 13 - shift) cannot overflow.
    ch(c).scaleShift = std::clamp(shift, -32768, 32767);
    updateUnitText(c);
    markSettingsChanged();
    emit changed();
}

void ScopeSettings::setBitSelection(int c, int bit)
{
    ch(c).bitSelection = (bit >= 0 && bit <= 15) ? bit : -1;
    updateUnitText(c);
    markSettingsChanged();
    emit changed();
}

void ScopeSettings::setInvertedState(int c, bool inverted)
{
    ch(c).inverted = inverted;
    updateUnitText(c);
    markSettingsChanged();
    emit changed();
    emit tracesChanged();
}

void ScopeSettings::setZeroOffset(int c, int offset)
{
    ch(c).zeroOffset = offset;
    emit changed();
    emit tracesChanged();
}

void ScopeSettings::setUnitText(int c, const QString &text)
{
    ch(c).unitText = text;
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
    m_channels = {};
    m_timeBaseText = QStringLiteral("1") + MsPerDiv;
    m_triggerOn = false;
    m_triggerChannel = 1;
    m_positiveEdge = true;
    m_levelText = QStringLiteral("0") + Div;
    m_positionText = QStringLiteral("5") + Div;
    m_valuesSaturation = true;
    m_bitDialog = {};
    updateUnitText(1);
    updateUnitText(2);
    markSettingsChanged();
    emit changed();
    emit triggerLinesChanged();
    emit tracesChanged();
}
