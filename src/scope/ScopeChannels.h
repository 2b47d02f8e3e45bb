#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

struct AppState;
class ParameterCatalogue;

// One channel of the two-channel scope as the person set it.
struct ScopeChannel
{
    QString text = QStringLiteral("0"); // channel text box: a list item "68:Instant speed" or a bare number
    int scaleShift = 0;                 // −7..15 (other values can be loaded; the spin rules bring them back)
    int bitSelection = -1;              // -1: none; else the bit 0..15 shown as a 0/1 trace
    bool inverted = false;              // display only
    int zeroOffset = 0;                 // sample steps, 32 = one division up
    QString unitText;                   // units box text
    friend bool operator==(const ScopeChannel &, const ScopeChannel &) = default;
};

// Units text of a channel: 2^(13 − shift) × the catalogue scale of p (negated
// when inverted), a blank, the unit, "/div"; empty when p is outside 0..207.
QString ChannelUnitText(const ParameterCatalogue &catalogue, int parameter, int shift, bool inverted);
// Units box text of a channel with a bit selection: "Bit 3 (1/div)".
QString BitUnitText(int bit);

// The scope's two channels (numbered 1 and 2) and the list their parameters are
// picked from: the rules a channel's text, scale, bit and inversion follow, each
// leaving the units text right. ScopeSettings tells the window what changed.
class ScopeChannels
{
public:
    // Palette colours of the scale bar boxes.
    static constexpr int BarSampleColour = 10; // light green: the 8 bits a sample shows
    static constexpr int BarBitColour = 2;     // green: the selected bit
    static constexpr int BarOffColour = 15;    // white

    explicit ScopeChannels(AppState &state);

    const ScopeChannel &channel(int c) const;
    // Leading number of the channel text (ParseNumber), 0 when there is none.
    double channelNumber(int c) const;
    // The channel number rounded when within 0..207; -1 otherwise.
    int channelParameter(int c) const;
    // Palette colour of box i (0..15, box i stands for bit 15 − i).
    std::array<int, 16> scaleBarColours(int c) const;

    // --- A person's actions --------------------------------------------------
    // A new text clears the bit selection; false (and no effect) when it is the same.
    bool editText(int c, const QString &text);
    // Enter in the channel text: the list item whose number the text names exactly
    // (-1 when none does), else the text the box keeps ("0" outside 0..207).
    int matchingListIndex(int c) const;
    QString enteredText(int c) const;
    // List item to preselect when the list opens: the first whose number is at
    // least the channel's number; -1 when none is.
    int listStartIndex(int c) const;
    // The spins clear the bit selection; coarser is one shift less.
    void spinCoarser(int c);
    void spinFiner(int c);
    // Inverting clears the bit selection and negates the units.
    void invert(int c, bool inverted);

    // --- Values as stored (files, the drive's set-up, the bit trigger) --------
    void setText(int c, const QString &text);
    void setScaleShift(int c, int shift); // limited to -32768..32767
    void setBitSelection(int c, int bit); // -1 clears
    void setInverted(int c, bool inverted);
    void setZeroOffset(int c, int offset);
    void setUnitText(int c, const QString &text);
    // Units text from the channel's number, shift and sign (bit text for a bit selection).
    void updateUnitText(int c);
    // Both channels back to their design values.
    void reset();

    // --- The channel lists ---------------------------------------------------
    // DefinedParameterList with SCOPE_PARAM_LIST_FULL on, else ScopeShortList.
    QVector<int> activeList() const;
    // Items of both channel lists ("68:Instant speed").
    const QStringList &listItems() const { return m_listItems; }
    const QVector<int> &listNumbers() const { return m_listNumbers; }
    int listIndexOf(int number) const;
    // Rebuilds the lists when they no longer match the active list (or the
    // catalogue changed); returns true when rebuilt.
    bool refreshLists();
    void rebuildLists();

private:
    ScopeChannel &at(int c);
    QString listItemText(int number) const;

    AppState &m_state;
    std::array<ScopeChannel, 2> m_channels;
    QStringList m_listItems;
    QVector<int> m_listNumbers;
};
