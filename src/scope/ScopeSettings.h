#pragma once

#include "scope/ScopeChannels.h"
#include "scope/ScopeProtocol.h"
#include "scope/ScopeTrigger.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

struct AppState;
class PersonService;

// Every setting of the two-channel scope and the rules a person's actions
// follow, without widgets: the window shows this model and forwards its
// events here. Channels are numbered 1 and 2. The channels' and the trigger's
// own rules live in ScopeChannels and ScopeTrigger; this model holds the time
// base, joins the two where one affects the other, marks the settings changed
// and tells the window.
//
// changed() follows every change of anything shown. configureRequested() asks
// for the set-up to be written to the drive at once (scale spins, every change
// of the trigger level text).
class ScopeSettings : public QObject
{
    Q_OBJECT
public:
    // Palette colours of the scale bar boxes.
    static constexpr int BarSampleColour = ScopeChannels::BarSampleColour;
    static constexpr int BarBitColour = ScopeChannels::BarBitColour;
    static constexpr int BarOffColour = ScopeChannels::BarOffColour;

    explicit ScopeSettings(AppState &state, QObject *parent = nullptr);

    AppState &state() const { return m_state; }

    // --- Channels -----------------------------------------------------------
    const ScopeChannel &channel(int c) const { return m_channels.channel(c); }
    // Leading number of the channel text (ParseNumber), 0 when there is none.
    double channelNumber(int c) const { return m_channels.channelNumber(c); }
    // The channel number rounded when within 0..207; -1 otherwise.
    int channelParameter(int c) const { return m_channels.channelParameter(c); }
    QString unitText(int c) const { return channel(c).unitText; }
    // Palette colour of box i (0..15, box i stands for bit 15 − i).
    std::array<int, 16> scaleBarColours(int c) const { return m_channels.scaleBarColours(c); }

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
    int channelListStartIndex(int c) const { return m_channels.listStartIndex(c); }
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
    bool triggerOn() const { return m_trigger.on(); }
    int triggerChannel() const { return m_trigger.channel(); }
    bool positiveEdge() const { return m_trigger.positiveEdge(); }
    QString triggerLevelText() const { return m_trigger.levelText(); }
    double triggerLevel() const { return m_trigger.level(); }
    QString triggerPositionText() const { return m_trigger.positionText(); }
    double triggerPosition() const { return m_trigger.position(); }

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
    using BitDialog = ScopeBitDialog;
    const BitDialog &bitDialog() const { return m_trigger.bitDialog(); }
    bool bitDialogOpen() const { return m_trigger.bitDialogOpen(); }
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
    QVector<int> activeList() const { return m_channels.activeList(); }
    // Items of both channel lists ("68:Instant speed").
    const QStringList &listItems() const { return m_channels.listItems(); }
    const QVector<int> &listNumbers() const { return m_channels.listNumbers(); }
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
    // A setting the person sees changed: marked for saving, and the window told.
    void touched();
    void scaleSpun();
    void refreshBitDialog();

    AppState &m_state;
    ScopeChannels m_channels;
    ScopeTrigger m_trigger;
    QString m_timeBaseText = QStringLiteral("1 ms/div");
    bool m_valuesSaturation = true;
    bool m_settingsChanged = false;
    int m_suppressConfigure = 0; // inside a set-up or an adopt: no set-up request
};
