// The scope settings model: units texts, scale bars, spin and Enter rules,
// the trigger switch, the bit trigger dialog, the channel lists, adopt.
#include "scope/ScopeSettings.h"

#include "ScriptedPersonService.h"
#include "app/AppState.h"
#include "app/DriveIdentity.h"
#include "params/ValueFormat.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Drives the ScopeSettings model the way its widgets would, through text-changed, Enter, spin and
// dialog calls, and checks the texts, states, signals and set-up words that result. Each test
// builds a fresh World: a temporary folder, an AppState with the catalogue reset and firmware
// 2020's identity catalogue applied, a ScriptedPersonService that records messages, and the model
// built last over that state. The model emits configureRequested when the drive set-up should be
// written and keeps a settingsChanged flag. Spies and clearSettingsChanged isolate one call's
// effects, and several tests pass setupInput() to ComputeScopeSetup.
struct World
{
    // QTemporaryDir removes the folder when World is destroyed, so nothing a test writes outlives
    // it.
    QTemporaryDir folder;
    AppState state;
    ScriptedPersonService person;
    // The model is held by pointer because members are built before the constructor body, and the
    // model must come after the state is prepared there.
    std::unique_ptr<ScopeSettings> settings;

    // The state is set up before the model because the model fills its lists at construction:
    // listsRebuiltOnActivation finds 19 items at once.
    World()
    {
        InitApplication(state, folder.path());
        ResetCatalogue(state);
        state.session.FirmwareVersion = 2020;
        ApplyIdentityCatalogue(state);
        // Cleared so that the first refreshListsOnActivation finds no pending catalogue change and
        // returns false.
        state.flags.CatalogueChanged = false;
        settings = std::make_unique<ScopeSettings>(state);
    }
    ScopeSettings &s() { return *settings; }
};

} // namespace

class TestScopeSettings : public QObject
{
    Q_OBJECT

private slots:
    void unitText_data();
    void unitText();
    void scaleSpin_data();
    void scaleSpin();
    void scaleBar_data();
    void scaleBar();
    void timeBase_data();
    void timeBase();
    void triggerLevel_data();
    void triggerLevel();
    void triggerPosition_data();
    void triggerPosition();
    void channelEnter_data();
    void channelEnter();
    void channelTextChangeClearsBit();
    void invertClearsBitAndNegates();
    void listStartIndex();
    void triggerSwitchAndOptions();
    void bitDialogNotShownOutsideRange();
    void bitDialogLabelsAndOptions();
    void bitTriggerOk();
    void bitTriggerOkWithoutSaturation();
    void listsRebuiltOnActivation();
    void setupFromSettings();
    void adoptDriveSetup();
};

// The rows fit scale × 8192 / 2^shift per division. For example, shift 8 gives 32, shift -7 gives
// 8192 × 128 = 1048576, shift 15 gives 0.250, and scale 1.414 at shift 10 gives 11.312, shown as
// 11.3. Inversion only adds a leading minus sign.
void TestScopeSettings::unitText_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("shift");
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<QString>("text");
    QTest::newRow("shift 0") << "rpm" << 1.0 << 0 << false << "8192 rpm/div";
    QTest::newRow("shift 8") << "rpm" << 1.0 << 8 << false << "32 rpm/div";
    QTest::newRow("shift -7") << "rpm" << 1.0 << -7 << false << "1048576 rpm/div";
    QTest::newRow("shift 15") << "rpm" << 1.0 << 15 << false << "0.250 rpm/div";
    QTest::newRow("inverted") << "rpm" << 1.0 << 3 << true << "-1024 rpm/div";
    // An empty unit still leaves the space before /div.
    QTest::newRow("no unit keeps the blank") << "" << 1.0 << 13 << false << "1 /div";
    QTest::newRow("scale 1.414") << "Apeak" << 1.414 << 10 << false << "11.3 Apeak/div";
}

void TestScopeSettings::unitText()
{
    QFETCH(QString, unit);
    QFETCH(double, scale);
    QFETCH(int, shift);
    QFETCH(bool, inverted);
    QFETCH(QString, text);

    World w;
    w.state.catalogue.define(68, QStringLiteral("Instant speed"), unit, Scale::real(scale));
    QCOMPARE(ChannelUnitText(w.state.catalogue, 68, shift, inverted), text);

    // The model shows the same text for a channel set up that way.
    w.s().setScaleShift(1, shift);
    w.s().setInvertedState(1, inverted);
    w.s().channelTextChanged(1, QStringLiteral("68:Instant speed"));
    QCOMPARE(w.s().unitText(1), text);
    // 208 is past the parameter range, so the model shows no unit text, just as the free function
    // does for -1.
    w.s().channelTextChanged(1, QStringLiteral("208"));
    QCOMPARE(w.s().unitText(1), QString());
    QCOMPARE(ChannelUnitText(w.state.catalogue, -1, shift, inverted), QString());
}

// Up lowers the shift and down raises it, within -7..15 and stopping at each end. A shift already
// outside that range jumps to -7 on up and to 15 on down, as 20 and -9 show.
void TestScopeSettings::scaleSpin_data()
{
    QTest::addColumn<int>("shift");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("expected");
    QTest::newRow("up from 0") << 0 << true << -1;
    QTest::newRow("down from 0") << 0 << false << 1;
    QTest::newRow("up from -7 stays") << -7 << true << -7;
    QTest::newRow("down from 15 stays") << 15 << false << 15;
    QTest::newRow("down from -7") << -7 << false << -6;
    QTest::newRow("up from 15") << 15 << true << 14;
    QTest::newRow("20 up") << 20 << true << -7;
    QTest::newRow("20 down") << 20 << false << 15;
    QTest::newRow("-9 down") << -9 << false << 15;
}

void TestScopeSettings::scaleSpin()
{
    QFETCH(int, shift);
    QFETCH(bool, up);
    QFETCH(int, expected);

    World w;
    ScopeSettings &s = w.s();
    s.channelTextChanged(2, QStringLiteral("68"));
    s.setScaleShift(2, shift);
    // A bit selection is set first so the test can see the spin clear it.
    s.setBitSelection(2, 4);
    // Clearing the flag and spying from here on leaves only the spin's own change and signal to
    // count.
    s.clearSettingsChanged();
    QSignalSpy configure(&s, &ScopeSettings::configureRequested);
    up ? s.scaleSpinUp(2) : s.scaleSpinDown(2);
    QCOMPARE(s.channel(2).scaleShift, expected);
    QCOMPARE(s.channel(2).bitSelection, -1);
    QCOMPARE(s.unitText(2), ChannelUnitText(w.state.catalogue, 68, expected, false));
    QVERIFY(s.settingsChanged());
    QCOMPARE(configure.count(), 1);
}

// Box i stands for bit 15 - i. Without a bit selection, the light green run starts at box max(0,
// shift) and ends at box shift + 7, cut at 15: shift -3 lights 0..4 and shift 12 lights 12..15. A
// bit selection b lights only box 15 - b, whatever the shift.
void TestScopeSettings::scaleBar_data()
{
    QTest::addColumn<int>("shift");
    QTest::addColumn<int>("bit");
    QTest::addColumn<QString>("boxes"); // box 0..15: g light green, B green, . white
    QTest::newRow("shift 0") << 0 << -1 << "gggggggg........";
    QTest::newRow("shift 8") << 8 << -1 << "........gggggggg";
    QTest::newRow("shift -3") << -3 << -1 << "ggggg...........";
    QTest::newRow("shift 12") << 12 << -1 << "............gggg";
    QTest::newRow("bit 3") << 0 << 3 << "............B...";
    QTest::newRow("bit 15") << 5 << 15 << "B...............";
}

void TestScopeSettings::scaleBar()
{
    QFETCH(int, shift);
    QFETCH(int, bit);
    QFETCH(QString, boxes);
    World w;
    w.s().setScaleShift(1, shift);
    w.s().setBitSelection(1, bit);
    QString shown;
    for (int colour : w.s().scaleBarColours(1)) {
        shown += colour == ScopeSettings::BarSampleColour ? QLatin1Char('g')
            : colour == ScopeSettings::BarBitColour      ? QLatin1Char('B')
            : colour == ScopeSettings::BarOffColour      ? QLatin1Char('.')
                                                         : QLatin1Char('?');
    }
    QCOMPARE(shown, boxes);
}

// Enter reads the leading number, takes a comma as the decimal point and accepts an exponent. It
// limits the result to 1..65536, and gives 1 when no number is found. Spins double or halve within
// that range and stop at its ends; a value outside the range jumps to the far end, so 0.5 up gives
// 65536 and 70000 down gives 1.
void TestScopeSettings::timeBase_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("result");
    QTest::newRow("0.4 Enter") << "0.4" << "enter" << "1 ms/div";
    QTest::newRow("70000 Enter") << "70000" << "enter" << "65536 ms/div";
    QTest::newRow("no number Enter") << "abc" << "enter" << "1 ms/div";
    QTest::newRow("12abc Enter") << "12abc" << "enter" << "12 ms/div";
    QTest::newRow("comma Enter") << "2,5" << "enter" << "2.5 ms/div";
    QTest::newRow("exponent Enter") << "1e3" << "enter" << "1000 ms/div";
    QTest::newRow("up from 40000") << "40000 ms/div" << "up" << "65536 ms/div";
    QTest::newRow("up from 32768") << "32768 ms/div" << "up" << "65536 ms/div";
    QTest::newRow("up from 3") << "3 ms/div" << "up" << "6 ms/div";
    QTest::newRow("up from below 1") << "0.5 ms/div" << "up" << "65536 ms/div";
    QTest::newRow("down from 1 stays") << "1 ms/div" << "down" << "1 ms/div";
    QTest::newRow("down from 3") << "3 ms/div" << "down" << "1.50 ms/div";
    QTest::newRow("down from 65536") << "65536 ms/div" << "down" << "32768 ms/div";
    QTest::newRow("down from 70000") << "70000 ms/div" << "down" << "1 ms/div";
}

void TestScopeSettings::timeBase()
{
    QFETCH(QString, text);
    QFETCH(QString, action);
    QFETCH(QString, result);
    World w;
    ScopeSettings &s = w.s();
    // The text is emptied first so the row's text is always a real change that sets
    // settingsChanged.
    s.setTimeBaseText(QString());
    s.clearSettingsChanged();
    s.timeBaseTextChanged(text);
    QVERIFY(s.settingsChanged());
    if (action == QLatin1String("enter"))
        s.timeBaseEnter();
    else if (action == QLatin1String("up"))
        s.timeBaseSpinUp();
    else
        s.timeBaseSpinDown();
    QCOMPARE(s.timeBaseText(), result);
}

// Spins step by 0.5 within 0..8 and stop at the ends; a value outside jumps to the far end, as -1
// up giving 8 shows. Enter limits to 0..8, writes a comma as a point, and leaves 4.0 div
// untouched.
void TestScopeSettings::triggerLevel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("result");
    QTest::newRow("up from 7.5") << "7.5 div" << "up" << "8.0 div";
    QTest::newRow("up from 8 stays") << "8 div" << "up" << "8 div";
    QTest::newRow("up from 4") << "4 div" << "up" << "4.5 div";
    QTest::newRow("up from below 0") << "-1 div" << "up" << "8 div";
    QTest::newRow("down from 0.5") << "0.5 div" << "down" << "0.0 div";
    QTest::newRow("down from 0 stays") << "0 div" << "down" << "0 div";
    QTest::newRow("down from 8") << "8 div" << "down" << "7.5 div";
    QTest::newRow("Enter below 0") << "-1" << "enter" << "0 div";
    QTest::newRow("Enter above 8") << "9.5" << "enter" << "8 div";
    QTest::newRow("Enter keeps 4.0") << "4.0 div" << "enter" << "4.0 div";
    QTest::newRow("Enter comma") << "3,25" << "enter" << "3.25 div";
}

void TestScopeSettings::triggerLevel()
{
    QFETCH(QString, text);
    QFETCH(QString, action);
    QFETCH(QString, result);
    World w;
    ScopeSettings &s = w.s();
    // The text is emptied first so the row's text is a real change that the first write count can
    // rely on.
    s.setTriggerLevelText(QString());
    QSignalSpy configure(&s, &ScopeSettings::configureRequested);
    QSignalSpy lines(&s, &ScopeSettings::triggerLinesChanged);
    s.triggerLevelTextChanged(text);
    QCOMPARE(configure.count(), 1); // every change of the text writes the set-up
    if (action == QLatin1String("enter"))
        s.triggerLevelEnter();
    else if (action == QLatin1String("up"))
        s.triggerLevelSpinUp();
    else
        s.triggerLevelSpinDown();
    QCOMPARE(s.triggerLevelText(), result);
    // A second write is requested only when the action altered the text; rows whose text stays put
    // count 1.
    QCOMPARE(configure.count(), result == text ? 1 : 2);
    // One triggerLinesChanged is counted over the text change and the action together, whether or
    // not the action altered the text.
    QCOMPARE(lines.count(), 1);
}

// Positions lie in -20..10 with steps of one division. Enter limits to that range, steps stop at
// its ends, and a value outside jumps to the far end, as 11 left giving -20 shows.
void TestScopeSettings::triggerPosition_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("result");
    QTest::newRow("Enter below -20") << "-25" << "enter" << "-20 div";
    QTest::newRow("Enter above 10") << "12" << "enter" << "10 div";
    QTest::newRow("Enter inside") << "-3.5" << "enter" << "-3.5 div";
    QTest::newRow("right from 9") << "9 div" << "right" << "10 div";
    QTest::newRow("right from 10 stays") << "10 div" << "right" << "10 div";
    QTest::newRow("right from -20") << "-20 div" << "right" << "-19 div";
    QTest::newRow("right from 2.5") << "2.5 div" << "right" << "3.5 div";
    QTest::newRow("left from -19") << "-19 div" << "left" << "-20 div";
    QTest::newRow("left from -20 stays") << "-20 div" << "left" << "-20 div";
    QTest::newRow("left from 5") << "5 div" << "left" << "4 div";
    QTest::newRow("left from 11") << "11 div" << "left" << "-20 div";
}

void TestScopeSettings::triggerPosition()
{
    QFETCH(QString, text);
    QFETCH(QString, action);
    QFETCH(QString, result);
    World w;
    ScopeSettings &s = w.s();
    QSignalSpy configure(&s, &ScopeSettings::configureRequested);
    s.triggerPositionTextChanged(text);
    if (action == QLatin1String("enter"))
        s.triggerPositionEnter();
    else if (action == QLatin1String("right"))
        s.triggerPositionRight();
    else
        s.triggerPositionLeft();
    QCOMPARE(s.triggerPositionText(), result);
    QVERIFY(s.settingsChanged());
    // Unlike the level, position changes mark the settings changed but request no write.
    QCOMPARE(configure.count(), 0);
}

// Enter keeps only a leading whole number: 300 and -3 become 0, 68.5 is left as typed, and text
// after the number is dropped. Enter reports true only when the number is an item of the current
// list, which then supplies the name, so 61 gains its name only in the full list.
void TestScopeSettings::channelEnter_data()
{
    QTest::addColumn<bool>("fullList");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("itemSelected");
    QTest::newRow("68 in the short list") << false << "68" << "68:Instant speed" << true;
    QTest::newRow("300 becomes 0") << false << "300" << "0" << false;
    QTest::newRow("negative becomes 0") << false << "-3" << "0" << false;
    QTest::newRow("61 not in the short list") << false << "61" << "61" << false;
    QTest::newRow("68.5 is no entry") << false << "68.5" << "68.5" << false;
    QTest::newRow("text after the number") << false << "61 abc" << "61" << false;
    QTest::newRow("61 in the full list") << true << "61" << "61:Write address" << true;
}

void TestScopeSettings::channelEnter()
{
    QFETCH(bool, fullList);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, itemSelected);
    World w;
    // Naming 61 adds it to the defined parameter list, the source of the full list, but not to the
    // short list.
    w.state.catalogue.setName(61, QStringLiteral("Write address"));
    QVERIFY(w.state.lists.DefinedParameterList.contains(61));
    w.state.settings.ScopeParamListFull = fullList;
    ScopeSettings &s = w.s();
    // Rebuilds the lists after the name and the list choice so that the row's list takes effect.
    s.refreshListsOnActivation();
    s.channelTextChanged(1, typed);
    QCOMPARE(s.channelTextEnter(1), itemSelected);
    QCOMPARE(s.channel(1).text, shown);
    // The unit text follows the number at the start of the shown text, taken as int, at shift 0.
    QCOMPARE(s.unitText(1), ChannelUnitText(w.state.catalogue, int(ParseNumber(shown)), 0, false));
}

// A bit selection shows as "Bit n (1/div)" in place of the unit. Only a text that differs from the
// current one clears the bit and marks a change.
void TestScopeSettings::channelTextChangeClearsBit()
{
    World w;
    ScopeSettings &s = w.s();
    s.channelTextChanged(1, QStringLiteral("64"));
    s.setBitSelection(1, 15);
    QCOMPARE(s.unitText(1), QStringLiteral("Bit 15 (1/div)"));
    s.clearSettingsChanged();

    s.channelTextChanged(1, QStringLiteral("64")); // the same text: no change at all
    QCOMPARE(s.channel(1).bitSelection, 15);
    QVERIFY(!s.settingsChanged());

    s.channelTextChanged(1, QStringLiteral("65"));
    QCOMPARE(s.channel(1).bitSelection, -1);
    QCOMPARE(s.unitText(1), ChannelUnitText(w.state.catalogue, 65, 0, false));
    QVERIFY(s.settingsChanged());
}

// Inverting clears the bit selection and negates the unit text. The traces are redrawn, but the
// trigger lines change only when the inverted channel is the trigger channel.
void TestScopeSettings::invertClearsBitAndNegates()
{
    World w;
    ScopeSettings &s = w.s();
    s.channelTextChanged(2, QStringLiteral("68"));
    s.setBitSelection(2, 2);
    QSignalSpy lines(&s, &ScopeSettings::triggerLinesChanged);
    QSignalSpy traces(&s, &ScopeSettings::tracesChanged);

    s.setInverted(2, true); // channel 2 is not the trigger channel
    QCOMPARE(s.channel(2).bitSelection, -1);
    QCOMPARE(s.unitText(2), ChannelUnitText(w.state.catalogue, 68, 0, true));
    QVERIFY(s.unitText(2).startsWith(QLatin1Char('-')));
    QCOMPARE(lines.count(), 0);
    QCOMPARE(traces.count(), 1);

    s.selectTriggerChannel(2);
    // Choosing channel 2 as trigger emits triggerLinesChanged itself, so the spy is cleared before
    // the second inversion.
    lines.clear();
    s.setInverted(2, false);
    QCOMPARE(lines.count(), 1);
    QVERIFY(!s.unitText(2).startsWith(QLatin1Char('-')));
}

// The model starts on the short list. Text 70 is not in it and yields the index of 97, 0 yields 0,
// and 194 yields -1.
void TestScopeSettings::listStartIndex()
{
    World w;
    ScopeSettings &s = w.s();
    QCOMPARE(s.listNumbers(), w.state.lists.ScopeShortList);
    s.channelTextChanged(1, QStringLiteral("70"));
    QCOMPARE(s.channelListStartIndex(1), s.listNumbers().indexOf(97));
    s.channelTextChanged(1, QStringLiteral("0"));
    QCOMPARE(s.channelListStartIndex(1), 0);
    s.channelTextChanged(1, QStringLiteral("194"));
    QCOMPARE(s.channelListStartIndex(1), -1);

    // Item 4 of the short list is 68:Instant speed, so choosing it writes that whole text into the
    // channel.
    s.channelListItemChosen(1, 4);
    QCOMPARE(s.channel(1).text, QStringLiteral("68:Instant speed"));
}

// The trigger starts off. Toggling it, choosing the edge and choosing the channel each set
// settingsChanged, and the channel choice also emits triggerLinesChanged.
void TestScopeSettings::triggerSwitchAndOptions()
{
    World w;
    ScopeSettings &s = w.s();
    QVERIFY(!s.triggerOn());
    s.toggleTriggerSwitch();
    QVERIFY(s.triggerOn());
    QVERIFY(s.settingsChanged());
    s.setTriggerSwitch(false);
    QVERIFY(!s.triggerOn());

    s.clearSettingsChanged();
    s.selectTriggerEdge(false);
    QVERIFY(!s.positiveEdge());
    QVERIFY(s.settingsChanged());
    s.clearSettingsChanged();
    QSignalSpy lines(&s, &ScopeSettings::triggerLinesChanged);
    s.selectTriggerChannel(2);
    QCOMPARE(s.triggerChannel(), 2);
    QVERIFY(s.settingsChanged());
    QCOMPARE(lines.count(), 1);
}

// 250 lies outside 0..207, so no dialog opens and the call returns false.
void TestScopeSettings::bitDialogNotShownOutsideRange()
{
    World w;
    ScopeSettings &s = w.s();
    s.channelTextChanged(1, QStringLiteral("250"));
    QVERIFY(!s.showBitTriggerDialog(1));
    QVERIFY(!s.bitDialogOpen());
}

// The labels come from the catalogue's bit names for the channel's parameter, with "bit n" where a
// bit has no name, and the dialog first marks option 0.
void TestScopeSettings::bitDialogLabelsAndOptions()
{
    World w;
    ScopeSettings &s = w.s();
    s.channelTextChanged(2, QStringLiteral("80"));
    QVERIFY(s.showBitTriggerDialog(2));
    const ScopeSettings::BitDialog &dialog = s.bitDialog();
    QCOMPARE(dialog.channel, 2);
    QCOMPARE(dialog.caption, QStringLiteral("Bit trigger channel 2, select bit :"));
    QCOMPARE(dialog.labels[2], QStringLiteral("Enable off/on"));
    QCOMPARE(dialog.labels[12], QStringLiteral("bit 12")); // no label
    QCOMPARE(dialog.selectedOption, 0);

    // Options 1..15 follow the channel's bit selection; option 0 keeps its state.
    s.selectBitOption(7);
    // Option 7 was chosen while the channel had no bit selection, so reopening marks no option.
    s.showBitTriggerDialog(2);
    QCOMPARE(s.bitDialog().selectedOption, -1);
    s.setBitSelection(2, 5);
    s.showBitTriggerDialog(2);
    QCOMPARE(s.bitDialog().selectedOption, 5);
    s.selectBitOption(0);
    s.setBitSelection(2, -1);
    s.showBitTriggerDialog(2);
    // Option 0 was the last choice and the selection is -1, so option 0 stays marked.
    QCOMPARE(s.bitDialog().selectedOption, 0);

    // A change of the channel's text refreshes the open dialog.
    s.channelTextChanged(2, QStringLiteral("64"));
    QCOMPARE(s.bitDialog().labels[15], QStringLiteral("Torque enable/disable"));

    // Cancel closes the dialog and leaves the bit selection as it was.
    s.bitTriggerCancel();
    QVERIFY(!s.bitDialogOpen());
    QCOMPARE(s.channel(2).bitSelection, -1);
}

// OK turns the trigger on for the dialog's channel, stores the chosen bit and resets the level
// text to 4.0 div. Because saturation was on, it also turns saturation off and shows one
// information message.
void TestScopeSettings::bitTriggerOk()
{
    World w;
    ScopeSettings &s = w.s();
    s.channelTextChanged(2, QStringLiteral("80"));
    QVERIFY(!s.triggerOn());
    QVERIFY(s.valuesSaturation());
    QVERIFY(s.showBitTriggerDialog(2));
    s.selectBitOption(3);
    s.clearSettingsChanged();
    QSignalSpy configure(&s, &ScopeSettings::configureRequested);

    s.bitTriggerOk(w.person);

    QVERIFY(s.triggerOn());
    QCOMPARE(s.triggerChannel(), 2);
    QCOMPARE(s.channel(2).bitSelection, 3);
    // Bit 3 lights box 15 - 3 = 12.
    QCOMPARE(s.scaleBarColours(2)[12], ScopeSettings::BarBitColour);
    QCOMPARE(s.unitText(2), QStringLiteral("Bit 3 (1/div)"));
    QCOMPARE(s.triggerLevelText(), QStringLiteral("4.0 div"));
    QCOMPARE(configure.count(), 1); // the level text changed
    QCOMPARE(w.person.messages.size(), 1);
    const ScriptedPersonService::Shown &shown = w.person.messages.first();
    QCOMPARE(shown.text, QStringLiteral("When trig bit function is enabled, the value saturation is automatically disabled"));
    QCOMPARE(shown.title, QStringLiteral("Trig bit Function"));
    QCOMPARE(shown.icon, PersonService::Icon::Information);
    QVERIFY(!s.valuesSaturation());
    QVERIFY(s.settingsChanged());
    QVERIFY(!s.bitDialogOpen());

    // The set-up then sends a bit trigger on channel 2 with the bit in the sign position.
    const ScopeSetupWords words = ComputeScopeSetup(s.setupInput());
    QVERIFY(words.bitTrigger);
    // Bit 3 goes out as shift 15 - 3 = 12, and channel 2 as trigger channel fills word42. The -128
    // matches the positive-edge bit-trigger row of the protocol tests.
    QCOMPARE(words.word42, ChannelWord(80, 12));
    QCOMPARE(words.word44, -128);
}

// With saturation already off, no message is shown; channel 1 becomes the trigger channel and bit
// 15 lights box 0.
void TestScopeSettings::bitTriggerOkWithoutSaturation()
{
    World w;
    ScopeSettings &s = w.s();
    s.setValuesSaturation(false);
    s.setTriggerSwitch(true);
    s.channelTextChanged(1, QStringLiteral("64"));
    s.triggerLevelTextChanged(QStringLiteral("4.0 div"));
    QVERIFY(s.showBitTriggerDialog(1));
    s.selectBitOption(15);
    s.bitTriggerOk(w.person);
    QVERIFY(w.person.messages.isEmpty());
    QCOMPARE(s.triggerChannel(), 1);
    QCOMPARE(s.channel(1).bitSelection, 15);
    QCOMPARE(s.scaleBarColours(1)[0], ScopeSettings::BarBitColour);
}

// The short list has 19 items. refreshListsOnActivation returns true only when it rebuilds, so a
// second call in a row returns false.
void TestScopeSettings::listsRebuiltOnActivation()
{
    World w;
    ScopeSettings &s = w.s();
    QCOMPARE(s.listItems().size(), 19);
    QCOMPARE(s.listItems().at(4), QStringLiteral("68:Instant speed"));
    QVERIFY(!s.refreshListsOnActivation());

    s.channelTextChanged(1, QStringLiteral("77"));
    w.state.settings.ScopeParamListFull = true;
    QVERIFY(s.refreshListsOnActivation());
    QCOMPARE(s.listNumbers(), w.state.lists.DefinedParameterList);
    QVERIFY(!s.refreshListsOnActivation());

    // A new catalogue of the same length still rebuilds, once.
    w.state.catalogue.setName(68, QStringLiteral("Motor speed"));
    w.state.flags.CatalogueChanged = true;
    QVERIFY(s.refreshListsOnActivation());
    QVERIFY(!w.state.flags.CatalogueChanged);
    QVERIFY(s.listItems().contains(QStringLiteral("68:Motor speed")));
    QCOMPARE(s.channel(1).text, QStringLiteral("77")); // texts stay

    w.state.settings.ScopeParamListFull = false;
    w.state.flags.CatalogueChanged = true; // only the full list cares
    QVERIFY(s.refreshListsOnActivation());
    QCOMPARE(s.listNumbers(), w.state.lists.ScopeShortList);
    QVERIFY(!s.refreshListsOnActivation());
    // The short list leaves the flag set.
    QVERIFY(w.state.flags.CatalogueChanged);
}

// Channel 2 is the bit trigger channel with bit 0, so word42 is 68 with shift 15. Channel 1's 300
// goes into word43 as parameter 0 with its default shift 0. 24 ms/div gives 22 and -20 div gives
// 238.
void TestScopeSettings::setupFromSettings()
{
    World w;
    ScopeSettings &s = w.s();
    s.channelTextChanged(1, QStringLiteral("300"));
    s.channelTextChanged(2, QStringLiteral("68:Instant speed"));
    s.setScaleShift(2, 3);
    s.setTriggerSwitch(true);
    s.selectTriggerChannel(2);
    s.setBitSelection(2, 0);
    s.timeBaseTextChanged(QStringLiteral("24 ms/div"));
    s.setTriggerPositionText(QStringLiteral("-20 div"));
    s.setTriggerLevelText(QStringLiteral("6 div"));

    const ScopeSetupWords words = ComputeScopeSetup(s.setupInput());
    QCOMPARE(words.word41, 22);
    QCOMPARE(words.word42, ChannelWord(68, 15));
    QCOMPARE(words.word43, 0); // parameter 300 goes out as 0, shift 0
    QCOMPARE(words.word45, 238);
    QVERIFY(words.triggerOnChannel2);

    QSignalSpy configure(&s, &ScopeSettings::configureRequested);
    // Applying the result shows 0 in place of channel 1's 300 and resets the level to 4.0 div
    // after the bit trigger, without asking for another write.
    s.applySetupResult(words);
    QCOMPARE(s.channel(1).text, QStringLiteral("0"));
    QCOMPARE(s.triggerLevelText(), QStringLiteral("4.0 div"));
    QCOMPARE(configure.count(), 0); // the set-up is already being written
}

// Channel 1 gets 68 with its list name and shift -2, losing its earlier bit selection. Channel 2
// gets a bare 61, since the short list lacks it. Trigger word -1, position 238, options 0x8004 and
// time base word 8 give a negative edge, 8.0 div, -20.0 div, saturation off and 9 ms/div.
void TestScopeSettings::adoptDriveSetup()
{
    World w;
    ScopeSettings &s = w.s();
    s.channelTextChanged(1, QStringLiteral("80"));
    s.setBitSelection(1, 2);
    QSignalSpy configure(&s, &ScopeSettings::configureRequested);

    s.adoptDriveSetup(DecodeAdoptedSetup({8, 0x44FE, 61 << 8 | 3, -1, 238, int(qint16(0x8004))}));

    QCOMPARE(s.channel(1).text, QStringLiteral("68:Instant speed"));
    QCOMPARE(s.channel(1).scaleShift, -2);
    QCOMPARE(s.channel(1).bitSelection, -1);
    QCOMPARE(s.unitText(1), ChannelUnitText(w.state.catalogue, 68, -2, false));
    QCOMPARE(s.channel(2).text, QStringLiteral("61")); // not in the short list
    QCOMPARE(s.channel(2).scaleShift, 3);
    QVERIFY(s.triggerOn());
    QVERIFY(!s.positiveEdge());
    QCOMPARE(s.triggerChannel(), 1);
    QCOMPARE(s.triggerPositionText(), QStringLiteral("-20.0 div"));
    QCOMPARE(s.triggerLevelText(), QStringLiteral("8.0 div"));
    QVERIFY(!s.valuesSaturation());
    QCOMPARE(s.timeBaseText(), QStringLiteral("9 ms/div"));
    QCOMPARE(configure.count(), 0); // nothing is written to the drive

    // A stopped recorder leaves the time base alone; no trigger switches it off.
    s.adoptDriveSetup(DecodeAdoptedSetup({0, 0, 0, 0, 80, 0}));
    QCOMPARE(s.timeBaseText(), QStringLiteral("9 ms/div"));
    QVERIFY(!s.triggerOn());
    // Options word 0 has bit 15 clear, so saturation comes back on.
    QVERIFY(s.valuesSaturation());
}

// Creates a QCoreApplication without a GUI, unlike the protocol tests, which run with no
// application object.
QTEST_GUILESS_MAIN(TestScopeSettings)
#include "tst_scope_settings.moc"
