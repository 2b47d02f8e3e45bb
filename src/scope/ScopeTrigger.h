#pragma once

#include <QString>
#include <array>

class ParameterCatalogue;

// The bit trigger dialog: which bit of a channel the trigger watches.
struct ScopeBitDialog
{
    int channel = 0;           // 0: closed
    QString caption;           // "Bit trigger channel 2, select bit :"
    std::array<QString, 16> labels;
    int selectedOption = 0;    // -1: none selected
};

// The scope's trigger as the person set it: the switch, the channel (1 or 2), the
// edge, the level and position texts with the rules their spins and Enter follow,
// and the bit trigger dialog. ScopeSettings tells the window what changed.
class ScopeTrigger
{
public:
    bool on() const { return m_on; }
    int channel() const { return m_channel; }
    bool positiveEdge() const { return m_positiveEdge; }
    QString levelText() const { return m_levelText; }
    double level() const;
    QString positionText() const { return m_positionText; }
    double position() const;

    void setOn(bool on) { m_on = on; }
    void setChannel(int c) { m_channel = c == 2 ? 2 : 1; }
    void setPositiveEdge(bool positive) { m_positiveEdge = positive; }
    // A new text for the box; false (and no effect) when it is the same.
    bool setLevelText(const QString &text);
    bool setPositionText(const QString &text);

    // The texts Enter and the spin buttons lead to: the level within 0..8 div in
    // half divisions, the position within -20..10 div in whole ones.
    QString enteredLevelText() const;
    QString levelUpText() const;
    QString levelDownText() const;
    QString enteredPositionText() const;
    QString positionLeftText() const;  // one division to the left
    QString positionRightText() const; // one division to the right

    // --- Bit trigger dialog -------------------------------------------------
    const ScopeBitDialog &bitDialog() const { return m_bitDialog; }
    bool bitDialogOpen() const { return m_bitDialog.channel != 0; }
    // Opens (or refreshes) the dialog for channel c with its bit selection; false
    // (and not opened) when the channel's parameter is outside 0..207 (-1).
    bool openBitDialog(int c, int bitSelection, int parameter, const ParameterCatalogue &catalogue);
    void selectBitOption(int bit);
    // The bit "OK" takes: the selected option, 0 when none is.
    int chosenBit() const { return m_bitDialog.selectedOption >= 0 ? m_bitDialog.selectedOption : 0; }
    void closeBitDialog() { m_bitDialog.channel = 0; }

private:
    bool m_on = false;
    int m_channel = 1;
    bool m_positiveEdge = true;
    QString m_levelText = QStringLiteral("0 div");
    QString m_positionText = QStringLiteral("5 div");
    ScopeBitDialog m_bitDialog;
};
