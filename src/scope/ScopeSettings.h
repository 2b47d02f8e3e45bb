#pragma once

#include "scope/ScopeProtocol.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <optional>

struct AppState;
class ParameterCatalogue;
class PersonService;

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

// Every setting of the two-channel scope and the rules a person's actions
// follow, without widgets: the window shows this model and forwards its
// events here. Channels are numbered 1 and 2.
//
// changed() follows every change of anything shown. configureRequested() asks
// for the set-up to be written to the drive at once (scale spins, every change
// of the trigger level text).
class ScopeSettings : public QObject
{
    Q_OBJECT
public:
    // Palette colours of the scale bar boxes.
    static constexpr int BarSampleColour = 10; // light green: the 8 bits a sample shows
    static constexpr int BarBitColour = 2;     // green: the selected bit
    static constexpr int BarOffColour = 15;    // white

    explicit ScopeSettings(AppState &state, QObject *parent = nullptr);

    AppState &state() const { return m_state; }

    // --- Channels -----------------------------------------------------------
    const ScopeChannel &channel(int c) const;
    // Leading number of the channel text (ParseNumber), 0 when there is none.
    double channelNumber(int c) const;
    // The channel number rounded when within 0..207; -1 otherwise.
    int channelParameter(int c) const;
    QString unitText(int c) const { return channel(c).unitText; }
    // Palette colour of box i (0..15, box i stands for bit 15 − i).
    std::array<int, 16> scaleBarColours(int c) const;

    // Person edits the channel text: clears the bit selection, recomputes the
    // units, refreshes an open bit dialog, marks the settings changed.
    void channelTextChanged(int c, const QString &text);
    // Enter in the channel text. Returns true when the number matched a list
    // item (the item's text is now in the box; the focus goes to the drop-down button).
    bool channelTextEnter(int c);
    // The person picked list item index (0-based) of the channel list.
    void channelListItemChosen(int c, int index);
    // List item to preselect when the list opens: the first whose number is at
    // least the channel's number; -1 when none is.
    int channelListStartIndex(int c) const;
    void scaleSpinUp(int c);   // coarser
    void scaleSpinDown(int c); // finer
    void setInverted(int c, bool inverted); // invert button pressed or released

    // --- Time base ----------------------------------------------------------
    QString timeBaseText() const { return m_timeBaseText; }
    double timeBase() const; // leading number
    void timeBaseTextChanged(const QString &text);
    void timeBaseEnter();
    void timeBaseSpinUp();
    void timeBaseSpinDown();

    // --- Trigger ------------------------------------------------------------
    bool triggerOn() const { return m_triggerOn; }
    int triggerChannel() const { return m_triggerChannel; }
    bool positiveEdge() const { return m_positiveEdge; }
    QString triggerLevelText() const { return m_levelText; }
    double triggerLevel() const;
    QString triggerPositionText() const { return m_positionText; }
    double triggerPosition() const;

    void setTriggerSwitch(bool on);
    void toggleTriggerSwitch();
    void selectTriggerChannel(int c);     // option or "Ch 1"/"Ch 2" label clicked
    void selectTriggerEdge(bool positive); // edge button clicked
    void triggerLevelTextChanged(const QString &text); // asks for the set-up when the text differs
    void triggerLevelEnter();
    void triggerLevelSpinUp();
    void triggerLevelSpinDown();
    void triggerPositionTextChanged(const QString &text);
    void triggerPositionEnter();
    void triggerPositionLeft();  // ButtonPretriggerSpinUp: one division to the left
    void triggerPositionRight(); // ButtonPretriggerSpinDown: one division to the right

    // --- Values saturation --------------------------------------------------
    bool valuesSaturation() const { return m_valuesSaturation; }
    void setValuesSaturation(bool ticked);

    // --- Bit trigger dialog -------------------------------------------------
    struct BitDialog
    {
        int channel = 0;           // 0: closed
        QString caption;           // "Bit trigger channel 2, select bit :"
        std::array<QString, 16> labels;
        int selectedOption = 0;    // -1: none selected
    };
    const BitDialog &bitDialog() const { return m_bitDialog; }
    bool bitDialogOpen() const { return m_bitDialog.channel != 0; }
    // Opens (or refreshes) the dialog for channel c; false (and not shown)
    // when the channel's number is outside 0..207.
    bool showBitTriggerDialog(int c);
    void selectBitOption(int bit);
    // "OK": the selected option becomes the channel's bit selection and the
    // trigger follows it; a ticked "Values saturation" is cleared with a message.
    void bitTriggerOk(PersonService &person);
    void bitTriggerCancel();

    // --- Channel lists ------------------------------------------------------
    // DefinedParameterList with SCOPE_PARAM_LIST_FULL on, else ScopeShortList.
    QVector<int> activeList() const;
    // Items of both channel lists ("68:Instant speed").
    const QStringList &listItems() const { return m_listItems; }
    const QVector<int> &listNumbers() const { return m_listNumbers; }
    // Window activation: rebuilds the lists when they no longer match the
    // active list (or the catalogue changed); returns true when rebuilt.
    bool refreshListsOnActivation();
    void rebuildLists();

    // --- Settings changed ---------------------------------------------------
    bool settingsChanged() const { return m_settingsChanged; }
    void markSettingsChanged();
    void clearSettingsChanged() { m_settingsChanged = false; }

    // --- Set-up and adopt ---------------------------------------------------
    ScopeSetupInput setupInput() const;
    // Applies what the set-up decided to the texts: a channel outside 0..207
    // shows "0", a bit trigger puts the level at "4.0 div".
    void applySetupResult(const ScopeSetupWords &words);
    // The drive's running set-up becomes the settings (adopt mode); never asks
    // for the set-up to be written.
    void adoptDriveSetup(const AdoptedScopeSetup &adopted);
    // Recomputes both units texts (bit text for a bit selection).
    void recomputeUnitTexts();

    // --- Direct setters (configuration and trace files) ----------------------
    // They set the value as stored, without the side effects of a person's action.
    void setChannelText(int c, const QString &text);
    void setScaleShift(int c, int shift); // limited to -32768..32767
    void setBitSelection(int c, int bit); // -1 clears
    void setInvertedState(int c, bool inverted);
    void setZeroOffset(int c, int offset);
    void setUnitText(int c, const QString &text);
    void setTimeBaseText(const QString &text);
    void setTriggerOn(bool on) { setTriggerSwitch(on); }
    void setTriggerChannel(int c);
    void setPositiveEdge(bool positive);
    void setTriggerLevelText(const QString &text); // no set-up request, not validated
    void setTriggerPositionText(const QString &text);
    // Back to the design values: channel texts "0", shifts 0, no bit, not
    // inverted, offsets 0, "1 ms/div", trigger off on channel 1 positive,
    // "0 div", "5 div", values saturation ticked.
    void resetToDesign();

signals:
    void changed();
    void configureRequested();
    // The trigger level or position line must be placed again.
    void triggerLinesChanged();
    // Channel c's trace must be redrawn (inversion).
    void tracesChanged();

private:
    ScopeChannel &ch(int c);
    void updateUnitText(int c);
    void clearBit(int c);
    void scaleSpun(int c);
    void refreshBitDialog();
    QString listItemText(int number) const;
    int listIndexOf(int number) const;
    // Takes a new text for a box; false (and no effect) when it is the same.
    bool takeText(QString &box, const QString &text);

    AppState &m_state;
    std::array<ScopeChannel, 2> m_channels;
    QString m_timeBaseText = QStringLiteral("1 ms/div");
    bool m_triggerOn = false;
    int m_triggerChannel = 1;
    bool m_positiveEdge = true;
    QString m_levelText = QStringLiteral("0 div");
    QString m_positionText = QStringLiteral("5 div");
    bool m_valuesSaturation = true;
    bool m_settingsChanged = false;
    int m_suppressConfigure = 0; // inside a set-up or an adopt: no set-up request
    BitDialog m_bitDialog;
    QStringList m_listItems;
    QVector<int> m_listNumbers;
};
