// The scope's configuration in the settings file: the ten keys as written, and
// what the window load makes of each key (absent keys, markers, bit channels).
#include "FileBytes.h"
#include "app/AppState.h"
#include "app/DriveIdentity.h"
#include "scope/ScopeConfig.h"
#include "scope/ScopeSettings.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace
{
struct World
{
    // folder is declared first, so its path exists when InitApplication puts the settings file
    // there.
    QTemporaryDir folder;
    AppState state;
    std::unique_ptr<ScopeSettings> settings;

    World()
    {
        InitApplication(state, folder.path());
        ResetCatalogue(state);
        // ScopeSettings is created only after InitApplication and ResetCatalogue have prepared the
        // state, which is why it is held through unique_ptr.
        settings = std::make_unique<ScopeSettings>(state);
    }

    // Picks a list item by its parameter number, as a person choosing from the list. The number
    // must be in listNumbers.
    void chooseListItem(int channel, int number)
    {
        const int index = int(settings->listNumbers().indexOf(number));
        QVERIFY(index >= 0);
        settings->channelListItemChosen(channel, index);
    }

    QByteArray settingsFile() const { return ReadBytes(state.settingsFilePath); }

    void writeSettingsFile(const QByteArray &bytes)
    {
        QFile file(state.settingsFilePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

QString itemText(const ScopeSettings &settings, int number)
{
    // For a number not in the list, indexOf gives −1 and value() returns an empty string.
    return settings.listItems().value(settings.listNumbers().indexOf(number));
}
} // namespace

class ScopeConfigTest : public QObject
{
    Q_OBJECT

private slots:
    void saveWritesTheTenKeysInOrder();
    void savedConfigurationReopens();
    void load_data();
    void load();
    void scaleComesAfterTheChannel();
};

void ScopeConfigTest::saveWritesTheTenKeysInOrder()
{
    World w;
    // The existing GENERAL section is kept, and the scope keys follow after a blank line in their
    // own section.
    w.writeSettingsFile("[GENERAL]\r\nSCOPEDEFAULTPATH=/data\r\n");
    w.chooseListItem(1, 68);
    w.settings->setBitSelection(1, 3);
    // The spaces around 61 are trimmed when the channel is saved.
    w.settings->channelTextChanged(2, QStringLiteral(" 61 "));
    w.settings->setScaleShift(2, -3);
    w.settings->timeBaseTextChanged(QStringLiteral("1.5 ms/div"));
    w.settings->setTriggerSwitch(true);
    w.settings->selectTriggerEdge(false);
    w.settings->selectTriggerChannel(2);
    w.settings->triggerLevelTextChanged(QStringLiteral("4 div"));
    // Level and position are saved in tenths of a division: 4 div as 40 and −9.9 div as −99.
    w.settings->triggerPositionTextChanged(QStringLiteral("-9.9 div"));
    w.settings->setValuesSaturation(false);

    QVERIFY(ScopeConfig::Save(w.state.settingsFilePath, *w.settings));
    // Bit 3 on channel 1 is saved as "12 ON_BIT", which matches the load rows where the number is
    // 15 minus the bit. With the trigger on and a negative edge, TRIG_CHOICE is −1.
    const QByteArray expected = "[GENERAL]\r\nSCOPEDEFAULTPATH=/data\r\n\r\n[SCOPE_PARAMETERS]\r\n"
                                "TIME_SCALE=1.5\r\n"
                                "CHANNEL1_PARAMETER=" + itemText(*w.settings, 68).toLatin1() + "\r\n"
                                "CHANNEL1_SCALE=12 ON_BIT\r\n"
                                "CHANNEL2_PARAMETER=61\r\n"
                                "CHANNEL2_SCALE=-3\r\n"
                                "TRIG_CHOICE=-1\r\n"
                                "TRIG_THRESHOLD=40\r\n"
                                "TRIG_PRETRIG=-99\r\n"
                                "TRIG_CHANNEL=2\r\n"
                                "VALUES_SATURATION=0\r\n";
    QCOMPARE(w.settingsFile(), expected);

    // Saving again replaces the keys where they stand.
    w.settings->setTriggerSwitch(false);
    QVERIFY(ScopeConfig::Save(w.state.settingsFilePath, *w.settings));
    // Only TRIG_CHOICE changes, to 0 for trigger off; every other byte of the file stays as it
    // was.
    QCOMPARE(w.settingsFile(), QByteArray(expected).replace("TRIG_CHOICE=-1", "TRIG_CHOICE=0"));
}

void ScopeConfigTest::savedConfigurationReopens()
{
    World w;
    w.chooseListItem(1, 68);
    w.settings->setBitSelection(1, 3);
    w.chooseListItem(2, 182);
    w.settings->setScaleShift(2, 9);
    w.settings->timeBaseTextChanged(QStringLiteral("8 ms/div"));
    w.settings->setTriggerSwitch(true);
    w.settings->selectTriggerEdge(false);
    w.settings->selectTriggerChannel(2);
    w.settings->triggerLevelTextChanged(QStringLiteral("6.5 div"));
    w.settings->triggerPositionTextChanged(QStringLiteral("-2.5 div"));
    w.settings->setValuesSaturation(false);
    QVERIFY(ScopeConfig::Save(w.state.settingsFilePath, *w.settings));

    ScopeSettings reopened(w.state);
    QSignalSpy configure(&reopened, &ScopeSettings::configureRequested);
    // Cleared before the load, so settingsChanged afterwards shows that the load itself set it.
    reopened.clearSettingsChanged();
    ScopeConfig::Load(w.state.settingsFilePath, reopened);

    QCOMPARE(reopened.channel(1).text, w.settings->channel(1).text);
    QCOMPARE(reopened.channel(1).bitSelection, 3);
    QCOMPARE(reopened.unitText(1), QStringLiteral("Bit 3 (1/div)"));
    QCOMPARE(reopened.scaleBarColours(1)[12], ScopeSettings::BarBitColour);
    QCOMPARE(reopened.channel(2), w.settings->channel(2));
    QCOMPARE(reopened.timeBaseText(), QStringLiteral(" 8 ms/div"));
    QVERIFY(reopened.triggerOn());
    QVERIFY(!reopened.positiveEdge());
    QCOMPARE(reopened.triggerChannel(), 2);
    QCOMPARE(reopened.triggerLevelText(), QStringLiteral("6.5 div"));
    QCOMPARE(reopened.triggerPositionText(), QStringLiteral("-2.5 div"));
    QVERIFY(!reopened.valuesSaturation());
    // Every value went through the person's actions: the restored level asks for the set-up.
    QVERIFY(reopened.settingsChanged());
    QVERIFY(configure.count() > 0);
}

void ScopeConfigTest::load_data()
{
    // keys is one line put under the section, what picks the setting read back, and expected is
    // that setting's text after the load.
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("expected");

    // 1.5 loads as " 1 ms/div", while 0 or a missing key leaves the initial "1 ms/div".
    QTest::newRow("TIME_SCALE=1.5") << QByteArray("TIME_SCALE=1.5") << "time" << " 1 ms/div";
    QTest::newRow("TIME_SCALE=0 keeps the design") << QByteArray("TIME_SCALE=0") << "time" << "1 ms/div";
    QTest::newRow("TIME_SCALE absent") << QByteArray() << "time" << "1 ms/div";
    QTest::newRow("TRIG_CHOICE absent: on, initial edge") << QByteArray() << "trigger" << "on +";
    QTest::newRow("TRIG_CHOICE=0: off, positive") << QByteArray("TRIG_CHOICE=0") << "trigger" << "off +";
    QTest::newRow("TRIG_CHOICE=-1") << QByteArray("TRIG_CHOICE=-1") << "trigger" << "on -";
    // −100 tenths is not restored, so the position keeps 5 div, while −99 loads as −9.9 div.
    QTest::newRow("TRIG_PRETRIG=-100 not restored") << QByteArray("TRIG_PRETRIG=-100") << "position" << "5 div";
    QTest::newRow("TRIG_PRETRIG=-99") << QByteArray("TRIG_PRETRIG=-99") << "position" << "-9.9 div";
    // −1000 leaves the level at 0 div, while 35 tenths give 3.5 div.
    QTest::newRow("TRIG_THRESHOLD=-1000 not restored") << QByteArray("TRIG_THRESHOLD=-1000") << "level" << "0 div";
    QTest::newRow("TRIG_THRESHOLD=35") << QByteArray("TRIG_THRESHOLD=35") << "level" << "3.5 div";
    QTest::newRow("TRIG_CHANNEL=2") << QByteArray("TRIG_CHANNEL=2") << "channel" << "2";
    // Only channels 1 and 2 are accepted, so 7 leaves the trigger on channel 1.
    QTest::newRow("TRIG_CHANNEL=7 ignored") << QByteArray("TRIG_CHANNEL=7") << "channel" << "1";
    QTest::newRow("VALUES_SATURATION absent: ticked") << QByteArray() << "saturation" << "1";
    QTest::newRow("VALUES_SATURATION=0") << QByteArray("VALUES_SATURATION=0") << "saturation" << "0";
    // A parameter not found in the list loads as its bare number, and an absent key or −1 loads as
    // 0.
    QTest::newRow("channel not in the list: bare number") << QByteArray("CHANNEL1_PARAMETER=61:Old name") << "text" << "61";
    QTest::newRow("channel out of range: bare number") << QByteArray("CHANNEL1_PARAMETER=300") << "text" << "300";
    QTest::newRow("channel absent: 0") << QByteArray() << "text" << "0";
    QTest::newRow("channel -1: 0") << QByteArray("CHANNEL1_PARAMETER=-1") << "text" << "0";
    // The number before ON_BIT gives the bit as 15 minus it: 12 gives bit 3, 15 gives bit 0 and no
    // number gives bit 15. 20, beyond the bar, selects no bit (−1), and the case of on_bit does
    // not matter.
    QTest::newRow("CHANNEL1_SCALE=12 ON_BIT") << QByteArray("CHANNEL1_SCALE=12 ON_BIT") << "scale" << "12 bit 3";
    QTest::newRow("lower-case on_bit") << QByteArray("CHANNEL1_SCALE=15 on_bit") << "scale" << "15 bit 0";
    QTest::newRow("CHANNEL1_SCALE=5") << QByteArray("CHANNEL1_SCALE=5") << "scale" << "5 bit -1";
    // −100 is refused, and the shift keeps 0.
    QTest::newRow("CHANNEL1_SCALE=-100 keeps") << QByteArray("CHANNEL1_SCALE=-100") << "scale" << "0 bit -1";
    QTest::newRow("bit beyond the bar") << QByteArray("CHANNEL1_SCALE=20 ON_BIT") << "scale" << "20 bit -1";
    QTest::newRow("scale without number") << QByteArray("CHANNEL1_SCALE=ON_BIT") << "scale" << "0 bit 15";
}

void ScopeConfigTest::load()
{
    QFETCH(QByteArray, keys);
    QFETCH(QString, what);
    QFETCH(QString, expected);

    World w;
    // With empty keys the section holds only a blank line, so every key is absent.
    w.writeSettingsFile("[SCOPE_PARAMETERS]\r\n" + keys + "\r\n");
    QSignalSpy configure(w.settings.get(), &ScopeSettings::configureRequested);
    ScopeConfig::Load(w.state.settingsFilePath, *w.settings);

    const ScopeSettings &s = *w.settings;
    QString actual;
    if (what == QLatin1String("time"))
        actual = s.timeBaseText();
    else if (what == QLatin1String("trigger"))
        actual = (s.triggerOn() ? QStringLiteral("on ") : QStringLiteral("off ")) + (s.positiveEdge() ? u'+' : u'-');
    else if (what == QLatin1String("position"))
        actual = s.triggerPositionText();
    else if (what == QLatin1String("level"))
        actual = s.triggerLevelText();
    else if (what == QLatin1String("channel"))
        actual = QString::number(s.triggerChannel());
    else if (what == QLatin1String("saturation"))
        actual = QString::number(int(s.valuesSaturation()));
    else if (what == QLatin1String("text"))
        actual = s.channel(1).text;
    else if (what == QLatin1String("scale"))
        actual = QStringLiteral("%1 bit %2").arg(s.channel(1).scaleShift).arg(s.channel(1).bitSelection);
    QCOMPARE(actual, expected);
    // Only the row that restores a trigger level asks for the set-up. A refused level such as
    // −1000 asks for nothing.
    QCOMPARE(configure.count() > 0, keys.startsWith("TRIG_THRESHOLD=35"));
}

void ScopeConfigTest::scaleComesAfterTheChannel()
{
    World w;
    // The scale key comes before the parameter key in the file, yet the load still applies the
    // channel first.
    w.writeSettingsFile("[SCOPE_PARAMETERS]\r\nCHANNEL2_SCALE=12 ON_BIT\r\nCHANNEL2_PARAMETER=68\r\n");
    ScopeConfig::Load(w.state.settingsFilePath, *w.settings);
    // The channel text is restored first (which clears a bit selection), so the bit stays.
    QCOMPARE(w.settings->channel(2).text, itemText(*w.settings, 68));
    QCOMPARE(w.settings->channel(2).bitSelection, 3);
    QCOMPARE(w.settings->unitText(2), QStringLiteral("Bit 3 (1/div)"));
}

QTEST_GUILESS_MAIN(ScopeConfigTest)
#include "tst_scope_config.moc"
