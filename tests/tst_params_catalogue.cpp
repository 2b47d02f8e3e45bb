// The parameter catalogue: base names, scales and bit labels, their adaptation to
// firmware family, motor, feedback and abilities, the identity captions, and the
// fixed lists set up at start-up.
#include "app/AppState.h"
#include "app/DriveIdentity.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

// Registers Scale as a metatype so it can be a QTest column type and be read back with QFETCH in
// CompareEntry.
Q_DECLARE_METATYPE(Scale)

char *toString(const Scale &scale)
{
    // The kind name is picked by the precision's integer value, so this table's order has to
    // follow that enumeration's order.
    static const char *const kinds[] = {"integer", "single", "double"};
    // QTest frees the string returned by a toString overload with delete[], hence qstrdup. The 'g'
    // format with 17 digits prints enough figures that Scale::single(0.925f) and
    // Scale::real(0.925) show different values when a comparison fails.
    return qstrdup(QStringLiteral("%1 %2")
                       .arg(QLatin1String(kinds[int(scale.precision)]))
                       .arg(scale.value, 0, 'g', 17)
                       .toLatin1()
                       .constData());
}

namespace
{
// Bit values that the data rows combine with | and adapt stores in FirmwareAbilities; only these
// three bits are exercised here.
enum Ability { SoftwareLimits = 1 << 10, Positioning = 1 << 9, EncoderSlave = 1 << 3 };

const Scale One = Scale::integer(1);
// One raw step is 360/65535 degrees, so raw 65535 reads 360 and raw 16384 reads about 90.0014.
const Scale Angle = Scale::real(360.0 / 65535.0);
// Raw 32767 reads exactly 100 percent.
const Scale Percent = Scale::real(100.0 / 32767.0);
// Raw 4096 reads one turn.
const Scale Turn = Scale::real(1.0 / 4096.0);

// Builds names that carry trailing blanks. Every padded row below comes to 31 characters, the
// length of the unpadded "S.s. or EnDat interface version": "S.s. or EnDat HW" is 16 characters
// plus 15 blanks.
QString Padded(const char *text, int blanks)
{
    return QString::fromLatin1(text) + QString(blanks, QLatin1Char(' '));
}

// Each test gets a fresh AppState, initialised in its own temporary folder, which is removed when
// the World goes out of scope.
struct World
{
    QTemporaryDir folder;
    AppState state;

    // InitApplication builds the fixed lists and the adjust group table first, so adapt and the
    // tests that read those lists after it find them in their start-up form.
    World() { InitApplication(state, folder.path()); }

    // What the connection does for a drive: base catalogue, then the adaptation.
    void adapt(int firmware, int motor, int feedback, int abilities, bool online = true)
    {
        // Only the identity fields are set here; the catalogue is then rebuilt from them.
        state.session.FirmwareVersion = firmware;
        state.session.MotorType = motor;
        state.session.FeedbackType = feedback;
        state.session.FirmwareAbilities = abilities;
        // The captions rows pass false here to see what an offline drive leaves on screen.
        state.session.DriveOnline = online;
        // The base load comes first. As baseLoadUndoesEveryAdaptation shows, it wipes any earlier
        // adaptation, so a second adapt call yields the second drive's catalogue rather than a mix
        // of both.
        ResetCatalogue(state);
        // This step, and not the base load, emits catalogueApplied and captionsChanged and sets
        // CatalogueChanged.
        ApplyIdentityCatalogue(state);
    }
};

// The four identity columns, in the same order adapt takes them. The row lambdas below stream
// their values in this order.
void AddDriveColumns()
{
    QTest::addColumn<int>("firmware");
    QTest::addColumn<int>("motor");
    QTest::addColumn<int>("feedback");
    QTest::addColumn<int>("abilities");
}

// Used alone by baseEntries_data, and after the drive columns by adaptedEntries_data.
void AddEntryColumns()
{
    QTest::addColumn<int>("parameter");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<Scale>("scale");
}

// QFETCH reads QTest's current data row, so this helper works only inside a data-driven test whose
// table has these four columns. A failing QCOMPARE returns from this helper only, but both callers
// call it last.
void CompareEntry(const ParameterCatalogue &c)
{
    QFETCH(int, parameter);
    QFETCH(QString, name);
    QFETCH(QString, unit);
    QFETCH(Scale, scale);
    QCOMPARE(c.name(parameter), name);
    QCOMPARE(c.unit(parameter), unit);
    QCOMPARE(c.scale(parameter), scale);
}
} // namespace

class CatalogueTest : public QObject
{
    Q_OBJECT
private slots:
    // Start-up state comes first, then the base catalogue, the adaptation, the captions and lists,
    // and the signals.
    void initApplicationSetsDefaultsAndLists();
    void helpFileOnlyWhenPresent();

    // Each _data slot fills the table its namesake runs once per row.
    void baseEntries_data();
    void baseEntries();
    void baseBitLabels_data();
    void baseBitLabels();
    void baseLoadUndoesEveryAdaptation();

    void adaptedEntries_data();
    void adaptedEntries();
    void adaptedBitLabels_data();
    void adaptedBitLabels();
    void scalesSetBeforeTheAdaptationSurvive();

    void captions_data();
    void captions();
    void feedbackAdjustGroup_data();
    void feedbackAdjustGroup();
    void activeAfterSaveShrinksForTheWholeRun();

    void definedListOfTheBaseCatalogue();
    void definedListFollowsTheAdaptation();
    void adaptationAnnouncesItself();
};

// Every field is dirtied first, so each assertion after InitApplication proves the call resets it
// rather than merely leaving a default in place.
void CatalogueTest::initApplicationSetsDefaultsAndLists()
{
    QTemporaryDir folder;
    AppState state;
    state.session.AxisNumber = 7;
    state.flags.LastWrittenParameter = 23;
    state.flags.DownloadInProgress = true;
    state.flags.RestoringLayout = true;
    state.flags.CatalogueChanged = true;
    state.flags.MainWindowClosing = true;
    state.captions.CalibrationMenuVisible = true;
    state.lists.DefinedParameterList = {1, 2};

    InitApplication(state, folder.path());

    // The axis goes back to 1 and LastWrittenParameter to -1, not to zero.
    QCOMPARE(state.session.AxisNumber, 1);
    QCOMPARE(state.flags.LastWrittenParameter, -1);
    QVERIFY(!state.flags.DownloadInProgress);
    QVERIFY(!state.flags.RestoringLayout);
    QVERIFY(!state.flags.CatalogueChanged);
    QVERIFY(!state.flags.MainWindowClosing);
    QVERIFY(!state.captions.CalibrationMenuVisible);
    QCOMPARE(state.appFolder, folder.path());
    // The settings file name is appended to the application folder given to InitApplication.
    QCOMPARE(state.settingsFilePath, folder.path() + QStringLiteral("/Kestrix.wui"));

    const FixedLists &l = state.lists;
    // 96 entries that run from 0 to 95, so they are contiguous.
    QCOMPARE(l.ParameterFileList.size(), 96);
    QCOMPARE(l.ParameterFileList.first(), 0);
    QCOMPARE(l.ParameterFileList.last(), 95);
    // The list has 81 sorted entries and is checked by sampling. The two loops below pin members
    // and gaps at the edges of its runs, for example 10 present, 11 absent and 12 present.
    QCOMPARE(l.EditorShortList.size(), 81);
    QVERIFY(std::is_sorted(l.EditorShortList.begin(), l.EditorShortList.end()));
    // QVERIFY2 prints the number, so a failure names the entry concerned.
    for (int n : {0, 10, 12, 15, 17, 36, 38, 40, 48, 53, 64, 69, 71, 74, 82, 84, 86, 95, 97, 99, 180, 182, 185, 190, 192, 193})
        QVERIFY2(l.EditorShortList.contains(n), qPrintable(QString::number(n)));
    for (int n : {11, 16, 37, 41, 47, 54, 63, 70, 75, 81, 85, 96, 100, 179, 183, 184, 191, 194})
        QVERIFY2(!l.EditorShortList.contains(n), qPrintable(QString::number(n)));
    // Compared as a whole, so both the membership and the order of the scope list are fixed.
    QCOMPARE(l.ScopeShortList, (QVector<int>{50, 52, 66, 67, 68, 69, 97, 99, 180, 181, 182, 185, 186, 187, 188, 189, 190, 192, 193}));
    // Four blocks of 21 entries: 20 consecutive scope samples, then a trailing 0. Block 0 runs
    // from 100 to 119 and block 3 from 160 to 179, which covers the 80 sample parameters 100 to
    // 179 named in baseEntries_data.
    for (int block = 0; block < 4; ++block) {
        const QVector<int> &b = l.ScopeSampleBlocks[block];
        QCOMPARE(b.size(), 21);
        QCOMPARE(b.first(), 100 + 20 * block);
        QCOMPARE(b.at(19), 119 + 20 * block);
        QCOMPARE(b.last(), 0);
    }
    // The {1, 2} set above has to be cleared. The adaptation tests show that the list is filled
    // later by ApplyIdentityCatalogue.
    QVERIFY(l.DefinedParameterList.isEmpty());
    // The full eleven-entry set. activeAfterSaveShrinksForTheWholeRun shows which entries some
    // feedback kinds remove.
    QCOMPARE(l.ActiveAfterSaveList, (QSet<int>{0, 2, 4, 5, 14, 17, 18, 23, 24, 25, 30}));

    const auto &groups = l.AdjustGroupTable;
    QCOMPARE(groups[0].title, QStringLiteral("Encoder configuration"));
    QCOMPARE(groups[1].title, QStringLiteral("Motor features"));
    // Group 1 lists eight parameters but its count is 6, which is why the loop below exempts it
    // from the count-equals-size rule.
    QCOMPARE(groups[1].parameters, (QVector<int>{0, 4, 3, 23, 5, 2, 9, 11}));
    QCOMPARE(groups[1].count, 6);
    QCOMPARE(groups[2].title, QStringLiteral("Resolver configuration"));
    // Group 2 is the one that feedbackAdjustGroup shows being retitled and extended per feedback
    // kind.
    QCOMPARE(groups[2].parameters, QVector<int>{1});
    QCOMPARE(groups[5].title, QStringLiteral("Adjust Loop Parameters"));
    QCOMPARE(groups[5].parameters, (QVector<int>{6, 7, 8, 20, 21, 22, 1, 23, 9, 3}));
    QCOMPARE(groups[9].title, QStringLiteral("Encoder command configuration"));
    QCOMPARE(groups[9].parameters, (QVector<int>{54, 57, 58, 14, 59}));
    // Every one of the ten groups has a title, and each group except group 1 has a count equal to
    // its list size.
    for (int g = 0; g < 10; ++g) {
        QVERIFY(!groups[g].title.isEmpty());
        if (g != 1)
            QCOMPARE(groups[g].count, int(groups[g].parameters.size()));
    }
}

// The same state is initialised twice: the path stays empty while the file is missing and is set
// once it exists.
void CatalogueTest::helpFileOnlyWhenPresent()
{
    QTemporaryDir folder;
    AppState state;
    InitApplication(state, folder.path());
    QVERIFY(state.helpFilePath.isEmpty());

    // An empty file is enough, since only its presence is checked.
    QFile help(folder.filePath(QStringLiteral("fh-kestrix.chm")));
    QVERIFY(help.open(QIODevice::WriteOnly));
    help.close();
    InitApplication(state, folder.path());
    QCOMPARE(state.helpFilePath, folder.path() + QStringLiteral("/fh-kestrix.chm"));
}

// These rows come from ResetCatalogue alone. An undefined parameter, such as 36 or 183, shows its
// number as its name, with an empty unit and scale One.
void CatalogueTest::baseEntries_data()
{
    AddEntryColumns();
    QTest::newRow("0") << 0 << "Pair of motor Poles" << "Pairs" << One;
    QTest::newRow("1 angle") << 1 << "Resolver shift angle" << "DEG" << Angle;
    QTest::newRow("10") << 10 << "External I-limit/Loop select" << "Arms" << One;
    // 3.0517578125e-05 is exactly 1/32768, so raw 32768 reads 1.0.
    QTest::newRow("12 2^-15") << 12 << "Adj.factor sine/cosine" << "" << Scale::real(3.0517578125e-05);
    QTest::newRow("19 angle") << 19 << "Encoder marker pulse position" << "DEG" << Angle;
    // A single-precision factor: raw 1000 reads 925 RPM.
    QTest::newRow("23 single") << 23 << "Maximum speed (for 10V input)" << "RPM" << Scale::single(0.925f);
    QTest::newRow("28 double") << 28 << "Analog command offset" << "mV" << Scale::real(0.3);
    QTest::newRow("29 single") << 29 << "Command slope" << "RPM/s" << Scale::single(55.5f);
    QTest::newRow("34") << 34 << "Encoder Dead Window" << "rev/4096" << One;
    QTest::newRow("36 undefined") << 36 << "36" << "" << One;
    QTest::newRow("40 double") << 40 << "IU/CU cyclic transmit period" << "ms" << Scale::real(0.13);
    QTest::newRow("50 single") << 50 << "Digital command" << "RPM" << Scale::single(0.23125f);
    // This row pins the unit's non-ASCII degree sign.
    QTest::newRow("66 degree sign") << 66 << "Heatsink temperature" << "\u00B0C" << One;
    QTest::newRow("67") << 67 << "Instant current" << "Apeak" << Scale::real(1.414);
    QTest::newRow("68 single") << 68 << "Instant speed" << "RPM" << Scale::single(0.925f);
    QTest::newRow("69 angle") << 69 << "Resolver position" << "DEG" << Angle;
    // The factor is negative, so raw 32767 reads -10 V; row 98 gives -2.5 V for the same raw
    // value.
    QTest::newRow("97") << 97 << "External analog.command 10V" << "V" << Scale::real(-10.0 / 32767.0);
    QTest::newRow("98") << 98 << "External analog.command 2V5" << "V" << Scale::real(-2.5 / 32767.0);
    // Each sample name counts from 1: parameter 100 is "Scope sample 1" and 179 is "Scope sample
    // 80", that is, the parameter number minus 99.
    QTest::newRow("100 first sample") << 100 << "Scope sample 1" << "" << One;
    QTest::newRow("179 last sample") << 179 << "Scope sample 80" << "" << One;
    // Raw 10000 reads 1.526 Vp. The hiperface and EnDat rows replace this factor with 0.000036.
    QTest::newRow("180") << 180 << "Resolver sine" << "Vp" << Scale::real(0.0001526);
    QTest::newRow("181") << 181 << "Resolver cosine" << "Vp" << Scale::real(0.0001526);
    QTest::newRow("183 undefined") << 183 << "183" << "" << One;
    QTest::newRow("193") << 193 << "Instant I2t" << "" << One;
}

// This test uses a bare AppState without InitApplication, because the catalogue needs only
// ResetCatalogue.
void CatalogueTest::baseEntries()
{
    AppState state;
    ResetCatalogue(state);
    CompareEntry(state.catalogue);
}

// Labels are compared character for character: bit 10 of 65 has two blanks and bit 11 has one.
// Parameter 33 gives the same labels as 65, and an empty label means the bit has no text.
void CatalogueTest::baseBitLabels_data()
{
    QTest::addColumn<int>("parameter");
    QTest::addColumn<int>("bit");
    QTest::addColumn<QString>("label");
    QTest::newRow("65/10 two blanks") << 65 << 10 << "Reserve  10";
    QTest::newRow("65/11") << 65 << 11 << "Reserve 11";
    QTest::newRow("65/2") << 65 << 2 << "d - (Earth fault (only if latched))";
    QTest::newRow("33 copies 65, bit 0") << 33 << 0 << "7 - Over- or under voltage";
    QTest::newRow("33 copies 65, bit 10") << 33 << 10 << "Reserve  10";
    QTest::newRow("33 copies 65, bit 15") << 33 << 15 << "E - Parameters not OK";
    QTest::newRow("64/0") << 64 << 0 << "Fault Int : Over or under voltage";
    QTest::newRow("64/5 empty") << 64 << 5 << "";
    QTest::newRow("64/6 empty until the connection") << 64 << 6 << "";
    QTest::newRow("64/15") << 64 << 15 << "Torque enable/disable";
    QTest::newRow("24/15") << 24 << 15 << "End switches special function";
    QTest::newRow("30/0") << 30 << 0 << "0: ready, 1:alarm";
    QTest::newRow("46/15") << 46 << 15 << "No value saturation";
    QTest::newRow("51/7") << 51 << 7 << "DP";
    QTest::newRow("51/8 empty") << 51 << 8 << "";
    QTest::newRow("80/7") << 80 << 7 << "Motor brake off/on";
    QTest::newRow("96/10") << 96 << 10 << "Software Limits";
    QTest::newRow("96/13") << 96 << 13 << "EnDat";
    QTest::newRow("96/14 empty") << 96 << 14 << "";
}

void CatalogueTest::baseBitLabels()
{
    QFETCH(int, parameter);
    QFETCH(int, bit);
    QFETCH(QString, label);
    AppState state;
    ResetCatalogue(state);
    QCOMPARE(state.catalogue.bitLabel(parameter, bit), label);
}

// The drive is adapted with a known motor and feedback kind, all three named abilities and a
// firmware in the CAN rows, and then edited by hand. A single ResetCatalogue has to undo all of
// it.
void CatalogueTest::baseLoadUndoesEveryAdaptation()
{
    World w;
    w.adapt(2750, 1, 4, SoftwareLimits | Positioning | EncoderSlave);
    // Bit 96/14 is empty in the base catalogue, so this label is a hand edit that the reset must
    // remove.
    w.state.catalogue.bits().setLabel(96, 14, QStringLiteral("Setup tools"));
    // This is double the base value. The reset must put back 0.23125, the same factor as parameter
    // 50's base single scale.
    w.state.session.DigitalCommandScale = 0.4625f;

    ResetCatalogue(w.state);

    const ParameterCatalogue &c = w.state.catalogue;
    QCOMPARE(c.name(180), QStringLiteral("Resolver sine"));
    QCOMPARE(c.scale(180), Scale::real(0.0001526));
    QCOMPARE(c.name(10), QStringLiteral("External I-limit/Loop select"));
    // The asynchronous motor names 11 "Cos phi" and gives it a non-unit scale; both go back to the
    // base.
    QCOMPARE(c.name(11), QStringLiteral("11"));
    QCOMPARE(c.scale(11), One);
    // Firmware 2750 names 56 "CAN Resolution"; it becomes undefined again and shows its number.
    QCOMPARE(c.name(56), QStringLiteral("56"));
    // EnDat feedback renames 115; the reset makes it a plain scope sample again.
    QCOMPARE(c.name(115), QStringLiteral("Scope sample 16"));
    QCOMPARE(c.bitLabel(56, 7), QString());
    QCOMPARE(c.bitLabel(24, 15), QStringLiteral("End switches special function"));
    QCOMPARE(c.bitLabel(65, 10), QStringLiteral("Reserve  10"));
    QCOMPARE(c.bitLabel(96, 14), QString());
    QCOMPARE(w.state.session.DigitalCommandScale, 0.23125f);
}

// Each row lambda returns the QTestData, so the entry columns can be streamed on after the four
// identity values. An undefining adaptation clears the name to an empty string, unlike the base
// load, which leaves the number as the name.
void CatalogueTest::adaptedEntries_data()
{
    AddDriveColumns();
    AddEntryColumns();
    auto row = [](const char *tag, int firmware, int motor, int feedback, int abilities) -> QTestData & {
        return QTest::newRow(tag) << firmware << motor << feedback << abilities;
    };

    // Firmware families.
    row("beta: 183", 500, 0, 0, 0) << 183 << "Phase U current command" << "Apeak" << One;
    row("beta: 184", 500, 0, 0, 0) << 184 << "Phase V current command" << "Apeak" << One;
    row("1xxxx beta: 183", 10050, 0, 0, 0) << 183 << "Phase U current command" << "Apeak" << One;
    // Firmware 1500 does not get the beta names, so 183 keeps its base fallback name.
    row("test: 183 stays", 1500, 0, 0, 0) << 183 << "183" << "" << One;
    row("profile: 30 undefined", 2345, 0, 0, 0) << 30 << "" << "" << One;
    row("profile: 57", 2345, 0, 0, 0) << 57 << "Profile Override" << "%" << Percent;
    row("profile: 58", 2345, 0, 0, 0) << 58 << "Profile Prop. Gain" << "" << One;
    row("profile: 59 single", 2345, 0, 0, 0) << 59 << "Max following speed error" << "RPM" << Scale::single(0.23125f);
    row("profile: 75", 2345, 0, 0, 0) << 75 << "Profile Status" << "" << One;
    row("profile: 77", 2345, 0, 0, 0) << 77 << "Profile Outputs" << "" << One;
    // 12345 takes the same profile adaptation as 2345.
    row("12345 is a profile", 12345, 0, 0, 0) << 30 << "" << "" << One;
    row("12345 hundreds digit 3 takes abilities", 12345, 0, 0, SoftwareLimits) << 16 << "Software limit min HW" << "" << One;
    // 2502 keeps the base name of 14 while 2550 renames it, so the sub-range begins above 2502.
    row("2502 before the sub-range", 2502, 0, 0, 0) << 14 << "Encoder input configuration" << "" << One;
    row("2550: 14", 2550, 0, 0, 0) << 14 << "ABZi / Var. slopes" << "" << One;
    row("2550: 16", 2550, 0, 0, 0) << 16 << "Detect 3 or 4 pairs of poles" << "" << One;
    row("2550: 35 loses ms", 2550, 0, 0, 0) << 35 << "P Gain High Speed" << "" << One;
    row("2550: 37", 2550, 0, 0, 0) << 37 << "P Gain Low Speed, 4 PP" << "" << One;
    // Besides the rename, the adaptation resets parameter 40's base double scale of 0.13 to One.
    row("2550: 40 back to scale 1", 2550, 0, 0, 0) << 40 << "I Gain High Speed, 4 PP" << "" << One;
    row("2550: 59", 2550, 0, 0, 0) << 59 << "Command slope EMERGENCY" << "Hz/s" << One;
    // With Positioning on 2550, the ability's name for 58 stands over the firmware's.
    row("2550 positioning: later step wins", 2550, 0, 0, Positioning) << 58 << "Gain P position" << "" << One;
    row("2750: 27", 2750, 0, 0, 0) << 27 << "Dig. 1:Analog 2:CAN command" << "" << One;
    row("2750: 56", 2750, 0, 0, 0) << 56 << "CAN Resolution" << "bpr" << One;
    row("2750: 57", 2750, 0, 0, 0) << 57 << "CAN Baudrate / Axis no" << "" << One;
    row("2750: 24", 2750, 0, 0, 0) << 24 << "End limit switches NO / NC" << "" << One;
    // Undefining clears only the name: the unit "Arms" and the scale are kept.
    row("2750: 10 undefined", 2750, 0, 0, 0) << 10 << "" << "Arms" << One;
    row("2800 no CAN", 2800, 0, 0, 0) << 10 << "External I-limit/Loop select" << "Arms" << One;

    // Abilities, unless the hundreds digit is 1.
    row("limits: 16", 2000, 0, 0, SoftwareLimits) << 16 << "Software limit min HW" << "" << One;
    row("limits: 17 angle", 2000, 0, 0, SoftwareLimits) << 17 << "Software limit min LW" << "DEG" << Angle;
    row("limits: 18", 2000, 0, 0, SoftwareLimits) << 18 << "Software limit max HW" << "" << One;
    row("limits: 19 angle", 2000, 0, 0, SoftwareLimits) << 19 << "Software limit max LW" << "DEG" << Angle;
    // With firmware 2150, the SoftwareLimits bit changes nothing, and the 1100 row shows the same
    // for Positioning.
    row("2150 limits: 16 stays undefined", 2150, 0, 0, SoftwareLimits) << 16 << "16" << "" << One;
    row("2150 limits: 17 keeps its name", 2150, 0, 0, SoftwareLimits) << 17 << "Encoder resolution" << "ppr" << One;
    row("1100 positioning: 50 keeps its name", 1100, 0, 0, Positioning) << 50 << "Digital command" << "RPM" << Scale::single(0.23125f);
    row("positioning: 50", 2000, 0, 0, Positioning) << 50 << "Jog speed position" << "" << One;
    row("positioning: 55", 2000, 0, 0, Positioning) << 55 << "Delta position OK" << "" << One;
    row("positioning: 76", 2000, 0, 0, Positioning) << 76 << "Position to reach HW" << "" << One;
    row("slave: 54", 2000, 0, 0, EncoderSlave) << 54 << "Encoder input resolution" << "ppr" << One;
    row("slave: 56", 2000, 0, 0, EncoderSlave) << 56 << "Differential counter" << "turn" << Turn;
    row("slave: 57", 2000, 0, 0, EncoderSlave) << 57 << "Feed forward factor" << "%" << Percent;
    row("slave: 58", 2000, 0, 0, EncoderSlave) << 58 << "Position prop. gain" << "" << One;
    row("slave: 59", 2000, 0, 0, EncoderSlave) << 59 << "Max following error" << "turn" << Turn;
    // With both bits set, 58 gets the slave name, so the slave step comes after the positioning
    // step.
    row("slave after positioning", 2000, 0, 0, EncoderSlave | Positioning) << 58 << "Position prop. gain" << "" << One;
    row("3030: 56", 3030, 0, 0, 0) << 56 << "Test limit min HW" << "turn" << One;
    row("3030: 57", 3030, 0, 0, 0) << 57 << "Test limit min LW" << "" << One;
    row("3030: 58", 3030, 0, 0, 0) << 58 << "Test limit max HW" << "turn" << One;
    row("3030: 59", 3030, 0, 0, 0) << 59 << "Test limit max LW" << "" << One;
    // Firmware 3030's name for 56 wins over the EncoderSlave ability's "Differential counter".
    row("3030 after the slave ability", 3030, 0, 0, EncoderSlave) << 56 << "Test limit min HW" << "turn" << One;
    row("3930: 58", 3930, 0, 0, 0) << 58 << "Test limit max HW" << "turn" << One;
    // Firmware 3031 does not get the 3030 and 3930 test names, so 56 stays undefined.
    row("3031: 56 undefined", 3031, 0, 0, 0) << 56 << "56" << "" << One;

    // Motor kinds.
    row("asynchronous: 11 cosine mark", 0, 1, 0, 0) << 11 << "Cos phi" << "" << Scale::integer(32767);
    row("asynchronous: 9", 0, 1, 0, 0) << 9 << "Slip factor" << "%" << Percent;
    row("asynchronous: 55 single", 0, 1, 0, 0) << 55 << "Field weakening speed" << "RPM" << Scale::single(0.925f);
    // Motor kind 3 leaves the base catalogue as it is.
    row("unknown motor: 11", 0, 3, 0, 0) << 11 << "11" << "" << One;

    // Feedback kinds.
    row("encoder: 54", 0, 0, 1, 0) << 54 << "Encoder input resolution" << "ppr" << One;
    row("hiperface: 14", 0, 0, 2, 0) << 14 << "Hiperface type" << "" << One;
    row("hiperface: 78", 0, 0, 2, 0) << 78 << "Type of Hiperface alarm" << "" << One;
    row("hiperface: 180", 0, 0, 2, 0) << 180 << "Hiperface Sin" << "Vp" << Scale::real(0.000036);
    row("hiperface: 181", 0, 0, 2, 0) << 181 << "Hiperface Cos" << "Vp" << Scale::real(0.000036);
    row("hiperface: 115 stays a sample", 0, 0, 2, 0) << 115 << "Scope sample 16" << "" << One;
    // The rename changes the name only, keeping the base unit DEG and the Angle scale.
    row("ABZ+UVW: 1 keeps unit and scale", 0, 0, 3, 0) << 1 << "Feedback shift angle" << "DEG" << Angle;
    row("ABZ+UVW: 54", 0, 0, 3, 0) << 54 << "Encoder input resolution" << "ppr" << One;
    row("ABZ+UVW: 55", 0, 0, 3, 0) << 55 << "UVW input state" << "" << One;
    // ABZ+UVW's name for 55 wins over the asynchronous motor's "Field weakening speed", so the
    // feedback step comes after the motor step.
    row("ABZ+UVW after asynchronous: 55", 0, 1, 3, 0) << 55 << "UVW input state" << "" << One;
    row("EnDat: 14", 0, 0, 4, 0) << 14 << "EnDat type" << "" << One;
    row("EnDat: 78", 0, 0, 4, 0) << 78 << "Type of EnDat alarm" << "" << One;
    row("EnDat: 180", 0, 0, 4, 0) << 180 << "EnDat Sin" << "Vp" << Scale::real(0.000036);
    row("EnDat: 181", 0, 0, 4, 0) << 181 << "EnDat Cos" << "Vp" << Scale::real(0.000036);
    row("EnDat: 111 stays a sample", 0, 0, 4, 0) << 111 << "Scope sample 12" << "" << One;
    // EnDat renames the sample range from 112 to 159, while 111 and 160 stay samples. The padded
    // names all come to 31 characters.
    row("EnDat: 112 padded", 0, 0, 4, 0) << 112 << Padded("S.s. or EnDat alarm", 12) << "" << One;
    row("EnDat: 115 data 3", 0, 0, 4, 0) << 115 << "S.s. or EnDat data 3" << "" << One;
    row("EnDat: 116 data 4", 0, 0, 4, 0) << 116 << "S.s. or EnDat data 4" << "" << One;
    row("EnDat: 130 data 18", 0, 0, 4, 0) << 130 << "S.s. or EnDat data 18" << "" << One;
    row("EnDat: 120 exactly 31", 0, 0, 4, 0) << 120 << "S.s. or EnDat interface version" << "" << One;
    row("EnDat: 128", 0, 0, 4, 0) << 128 << Padded("S.s. or EnDat HW", 15) << "" << One;
    row("EnDat: 133", 0, 0, 4, 0) << 133 << Padded("S.s. or EnDat HW", 15) << "" << One;
    row("EnDat: 137", 0, 0, 4, 0) << 137 << Padded("S.s. or EnDat ID number 2", 6) << "" << One;
    row("EnDat: 141", 0, 0, 4, 0) << 141 << Padded("S.s. or EnDat serial number 3", 2) << "" << One;
    row("EnDat: 159", 0, 0, 4, 0) << 159 << Padded("S.s. or EnDat checksum 4..46", 3) << "" << One;
    row("EnDat: 160 stays a sample", 0, 0, 4, 0) << 160 << "Scope sample 61" << "" << One;
    row("Rexroth: 1", 0, 0, 5, 0) << 1 << "Feedback shift angle" << "DEG" << Angle;
    row("Rexroth: 54", 0, 0, 5, 0) << 54 << "Index position LW" << "" << One;
    row("Rexroth: 55 after asynchronous", 0, 1, 5, 0) << 55 << "Index position HW" << "" << One;
    row("Rexroth: 58", 0, 0, 5, 0) << 58 << "Gain P position" << "" << One;
    // Rexroth feedback undefines 75, and row 561 shows that the Positioning ability then names it
    // again.
    row("Rexroth: 75 undefined", 0, 0, 5, 0) << 75 << "" << "" << One;
    row("Rexroth positioning: 75 back", 0, 0, 5, Positioning) << 75 << "Positioning status" << "" << One;
    row("Rexroth: 77", 0, 0, 5, 0) << 77 << "Position to reach LW" << "" << One;
    row("Rexroth: 78", 0, 0, 5, 0) << 78 << "Type of Rexroth alarm" << "" << One;
}

// Each row builds a fresh World, so no adaptation carries over from the previous row.
void CatalogueTest::adaptedEntries()
{
    QFETCH(int, firmware);
    QFETCH(int, motor);
    QFETCH(int, feedback);
    QFETCH(int, abilities);
    World w;
    w.adapt(firmware, motor, feedback, abilities);
    CompareEntry(w.state.catalogue);
}

void CatalogueTest::adaptedBitLabels_data()
{
    AddDriveColumns();
    QTest::addColumn<int>("parameter");
    QTest::addColumn<int>("bit");
    QTest::addColumn<QString>("label");
    auto row = [](const char *tag, int firmware, int motor, int feedback, int abilities) -> QTestData & {
        return QTest::newRow(tag) << firmware << motor << feedback << abilities;
    };

    // 2069 keeps this label and 2070 clears it; 12069 behaves like 2069.
    row("2069: 30/2", 2069, 0, 0, 0) << 30 << 2 << "after P15ms of current limit";
    row("2070: 30/2 empty", 2070, 0, 0, 0) << 30 << 2 << "";
    row("12069: 30/2", 12069, 0, 0, 0) << 30 << 2 << "after P15ms of current limit";
    row("profile: 76/0", 2345, 0, 0, 0) << 76 << 0 << "Input 1";
    row("profile: 77/15", 2345, 0, 0, 0) << 77 << 15 << "Input 16";
    row("2550: 14/2", 2550, 0, 0, 0) << 14 << 2 << "Variable slopes";
    row("2550: 65/11", 2550, 0, 0, 0) << 65 << 11 << "P - False number of motor poles";
    row("CAN: 56/6 empty", 2750, 0, 0, 0) << 56 << 6 << "";
    // Two blanks before the number, as in the base "Reserve  10".
    row("CAN: 56/7", 2750, 0, 0, 0) << 56 << 7 << "bits per revolution  128";
    row("CAN: 56/10", 2750, 0, 0, 0) << 56 << 10 << "bits per revolution  1024";
    row("CAN: 56/13", 2750, 0, 0, 0) << 56 << 13 << "bits per revolution  8192";
    row("CAN: 56/14 empty", 2750, 0, 0, 0) << 56 << 14 << "";
    row("CAN: 24/0", 2750, 0, 0, 0) << 24 << 0 << "SW1 NO / NC";
    row("CAN: 24/1", 2750, 0, 0, 0) << 24 << 1 << "SW2 reset alarms on -/+ edge";
    row("CAN: 24/3", 2750, 0, 0, 0) << 24 << 3 << "SW1 used as REF / REF+SW";
    row("CAN: 24/5", 2750, 0, 0, 0) << 24 << 5 << "ExtI used as FDC MAX / MIN";
    // CAN firmware clears a label that the base catalogue sets.
    row("CAN: 24/15 cleared", 2750, 0, 0, 0) << 24 << 15 << "";
    row("asynchronous: 65/10", 0, 1, 0, 0) << 65 << 10 << "U - Overspeed asynchronous";
    row("hiperface: 14/0 cleared", 0, 0, 2, 0) << 14 << 0 << "";
    row("hiperface: 14/1 cleared", 0, 0, 2, 0) << 14 << 1 << "";
    row("hiperface: 24/2", 0, 0, 2, 0) << 24 << 2 << "Software limits active";
    row("hiperface: 78/1", 0, 0, 2, 0) << 78 << 1 << "Initialisation error (SINCOD)";
    row("hiperface: 78/3", 0, 0, 2, 0) << 78 << 3 << "Timeout RS485 Hiperface";
    row("hiperface: 78/5", 0, 0, 2, 0) << 78 << 5 << "CRC error";
    row("hiperface: 78/6 empty", 0, 0, 2, 0) << 78 << 6 << "";
    row("hiperface: 96/1", 0, 0, 2, 0) << 96 << 1 << "Vmax > 6000 RPM";
    row("EnDat: 14/0 cleared", 0, 0, 4, 0) << 14 << 0 << "";
    row("EnDat: 24/2", 0, 0, 4, 0) << 24 << 2 << "Software limits active";
    row("EnDat: 78/1", 0, 0, 4, 0) << 78 << 1 << "Initialisation error";
    row("EnDat: 78/3", 0, 0, 4, 0) << 78 << 3 << "Timeout EnDat SSI";
    row("EnDat: 78/5", 0, 0, 4, 0) << 78 << 5 << "EnDat SSI CRC error";
    row("EnDat: 78/6", 0, 0, 4, 0) << 78 << 6 << "EnDat alarm register or bit";
    row("EnDat: 78/15", 0, 0, 4, 0) << 78 << 15 << "Initialisation";
    row("Rexroth: 76/15", 0, 0, 5, 0) << 76 << 15 << "Input 16";
    row("Rexroth: 77/0", 0, 0, 5, 0) << 77 << 0 << "Input 1";
    row("Rexroth: 78/2", 0, 0, 5, 0) << 78 << 2 << "SIN + COS out of range";
    row("Rexroth: 78/0 empty", 0, 0, 5, 0) << 78 << 0 << "";
    row("positioning: 75/0", 2000, 0, 0, Positioning) << 75 << 0 << "Homing not done";
    row("positioning: 75/4", 2000, 0, 0, Positioning) << 75 << 4 << "Stop mode";
    row("slave: 14/2", 2000, 0, 0, EncoderSlave) << 14 << 2 << "Start synchro on Z";
    row("slave: 14/3", 2000, 0, 0, EncoderSlave) << 14 << 3 << "Input in stepper mode";
    row("slave: 65/12", 2000, 0, 0, EncoderSlave) << 65 << 12 << "A - Position test error";
    // The slave ability's label for 14/2 survives hiperface feedback, which clears bits 0 and 1 of
    // 14.
    row("slave on hiperface: 14/2", 2000, 0, 2, EncoderSlave) << 14 << 2 << "Start synchro on Z";
    // Firmware 2150 ignores the slave ability, so the base "Reserve 12" remains.
    row("2150 slave: 65/12 base", 2150, 0, 0, EncoderSlave) << 65 << 12 << "Reserve 12";
    row("3030: 65/12", 3030, 0, 0, 0) << 65 << 12 << "A - Position test error";
}

void CatalogueTest::adaptedBitLabels()
{
    QFETCH(int, firmware);
    QFETCH(int, motor);
    QFETCH(int, feedback);
    QFETCH(int, abilities);
    QFETCH(int, parameter);
    QFETCH(int, bit);
    QFETCH(QString, label);
    World w;
    w.adapt(firmware, motor, feedback, abilities);
    QCOMPARE(w.state.catalogue.bitLabel(parameter, bit), label);
}

// The connection sets current-dependent scales between the base load and the
// adaptation; a rename must not throw them away.
void CatalogueTest::scalesSetBeforeTheAdaptationSurvive()
{
    World w;
    w.state.session.FirmwareVersion = 500;
    w.state.session.FeedbackType = 3;
    w.state.session.DriveOnline = true;
    ResetCatalogue(w.state);
    // About 0.001726 per step, so raw 32767 reads 56.56; this is a value no base or beta entry
    // uses.
    const Scale current = Scale::real(2 * 1.414 * 20 / 32767.0);
    // The scale is set between the base load and the adaptation. Firmware 500 renames 183 but must
    // keep this scale, and parameter 3, which is not renamed, must keep its scale too.
    w.state.catalogue.setScale(183, current);
    w.state.catalogue.setScale(3, Scale::real(20 / 32767.0));
    ApplyIdentityCatalogue(w.state);

    QCOMPARE(w.state.catalogue.name(183), QStringLiteral("Phase U current command"));
    QCOMPARE(w.state.catalogue.scale(183), current);
    QCOMPARE(w.state.catalogue.scale(3), Scale::real(20 / 32767.0));
}

// The beta mark is a separate flag from the "(Beta)" caption text: 500 shows the text without the
// mark, while 999 shows both.
void CatalogueTest::captions_data()
{
    QTest::addColumn<int>("firmware");
    QTest::addColumn<int>("motor");
    QTest::addColumn<int>("feedback");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("firmwareCaption");
    QTest::addColumn<QString>("motorCaption");
    QTest::addColumn<QString>("feedbackCaption");
    QTest::addColumn<bool>("beta");
    QTest::addColumn<bool>("calibration");
    QTest::addColumn<bool>("softwareEnable");

    const QString brushless = QStringLiteral("Motor: Brushless");
    const QString resolver = QStringLiteral("Feedback: Resolver");
    const QString motorOff = QStringLiteral("Motor :");
    const QString feedbackOff = QStringLiteral("Feedback :");
    // Matches the caption that captions() seeds, so the offline rows prove the firmware caption is
    // left untouched.
    const QString before = QStringLiteral("before");

    // Firmware families and the beta mark.
    QTest::newRow("12345 vector") << 12345 << 0 << 0 << true << "Vector 12345" << brushless << resolver << false << false << false;
    QTest::newRow("2095 vector, beta") << 2095 << 0 << 0 << true << "Vector 2095" << brushless << resolver << true << false << false;
    // 2090 is the lowest firmware that is still marked; 2089 is not marked.
    QTest::newRow("2090 beta bound") << 2090 << 0 << 0 << true << "Vector 2090" << brushless << resolver << true << false << false;
    QTest::newRow("1900 test, beta bound") << 1900 << 0 << 0 << true << "Test 1900" << brushless << resolver << true << false << false;
    QTest::newRow("2089 no beta") << 2089 << 0 << 0 << true << "Vector 2089" << brushless << resolver << false << false << false;
    QTest::newRow("1950 test, beta") << 1950 << 0 << 0 << true << "Test 1950" << brushless << resolver << true << false << false;
    QTest::newRow("11500 test") << 11500 << 0 << 0 << true << "Test 11500" << brushless << resolver << false << false << false;
    QTest::newRow("0 firmware") << 0 << 0 << 0 << true << "Firmware 0" << brushless << resolver << false << false << false;
    // Zero, negative and out-of-family numbers all fall back to the plain "Firmware" caption.
    QTest::newRow("-5 firmware") << -5 << 0 << 0 << true << "Firmware -5" << brushless << resolver << false << false << false;
    QTest::newRow("4000 firmware") << 4000 << 0 << 0 << true << "Firmware 4000" << brushless << resolver << false << false << false;
    QTest::newRow("20000 not a 1xxxx") << 20000 << 0 << 0 << true << "Firmware 20000" << brushless << resolver << false << false << false;
    QTest::newRow("500 beta") << 500 << 0 << 0 << true << "Firmw. 500(Beta)" << brushless << resolver << false << false << false;
    QTest::newRow("999 beta, mark") << 999 << 0 << 0 << true << "Firmw. 999(Beta)" << brushless << resolver << true << false << false;
    QTest::newRow("10050 beta") << 10050 << 0 << 0 << true << "Firmw. 10050(Beta)" << brushless << resolver << false << false << false;
    QTest::newRow("2999 calibration") << 2999 << 0 << 0 << true << "Vector 2999" << brushless << resolver << true << true << false;
    // Offline, the captions stay blank, yet the beta and calibration flags are still set from the
    // firmware number.
    QTest::newRow("2999 offline calibration") << 2999 << 0 << 0 << false << before << motorOff << feedbackOff << true << true << false;
    QTest::newRow("3930 beta") << 3930 << 0 << 0 << true << "Vector 3930" << brushless << resolver << true << false << false;
    QTest::newRow("9500 burn") << 9500 << 0 << 0 << true << "Burn 9500" << brushless << resolver << false << false << true;
    // Unlike the calibration menu, the software enable entry is shown only when the drive is
    // online.
    QTest::newRow("9500 offline") << 9500 << 0 << 0 << false << before << motorOff << feedbackOff << false << false << false;
    QTest::newRow("2150 offline") << 2150 << 0 << 0 << false << before << motorOff << feedbackOff << false << false << false;

    // Motor kinds.
    QTest::newRow("asynchronous") << 2000 << 1 << 0 << true << "Vector 2000" << "Motor: Asynchronous" << resolver << false << false << false;
    QTest::newRow("asynchronous offline") << 2000 << 1 << 0 << false << before << motorOff << feedbackOff << false << false << false;
    QTest::newRow("motor 3") << 2000 << 3 << 0 << true << "Vector 2000" << "Motor: unknown" << resolver << false << false << false;
    // An unknown motor kind is captioned even offline, while the feedback caption stays blank; row
    // 722 shows the same for an unknown feedback kind.
    QTest::newRow("motor 3 offline") << 2000 << 3 << 0 << false << before << "Motor: unknown" << feedbackOff << false << false << false;

    // Feedback kinds.
    QTest::newRow("encoder") << 2000 << 0 << 1 << true << "Vector 2000" << brushless << "Feedback: Encoder" << false << false << false;
    QTest::newRow("hiperface") << 2000 << 0 << 2 << true << "Vector 2000" << brushless << "Feedback: Hiperface" << false << false << false;
    QTest::newRow("ABZ+UVW") << 2000 << 0 << 3 << true << "Vector 2000" << brushless << "Feedback: ABZ+UVW" << false << false << false;
    QTest::newRow("EnDat") << 2000 << 0 << 4 << true << "Vector 2000" << brushless << "Feedback: EnDat" << false << false << false;
    QTest::newRow("EnDat offline") << 2000 << 0 << 4 << false << before << motorOff << feedbackOff << false << false << false;
    QTest::newRow("Rexroth") << 2000 << 0 << 5 << true << "Vector 2000" << brushless << "Feedback: REXROTH" << false << false << false;
    QTest::newRow("feedback 7") << 2000 << 0 << 7 << true << "Vector 2000" << brushless << "Feedback: unknown" << false << false << false;
    QTest::newRow("feedback 7 offline") << 2000 << 0 << 7 << false << before << motorOff << "Feedback: unknown" << false << false << false;
}

void CatalogueTest::captions()
{
    QFETCH(int, firmware);
    QFETCH(int, motor);
    QFETCH(int, feedback);
    QFETCH(bool, online);
    QFETCH(QString, firmwareCaption);
    QFETCH(QString, motorCaption);
    QFETCH(QString, feedbackCaption);
    QFETCH(bool, beta);
    QFETCH(bool, calibration);
    QFETCH(bool, softwareEnable);

    World w;
    // What the offline path left on screen; the beta mark must be hidden again.
    w.state.captions.Firmware = QStringLiteral("before");
    // Starting with the mark shown makes each row expecting false prove that the adaptation hides
    // it.
    w.state.captions.BetaVisible = true;
    w.adapt(firmware, motor, feedback, 0, online);

    const MainCaptions &c = w.state.captions;
    QCOMPARE(c.Firmware, firmwareCaption);
    QCOMPARE(c.MotorType, motorCaption);
    QCOMPARE(c.FeedbackType, feedbackCaption);
    QCOMPARE(c.BetaVisible, beta);
    QCOMPARE(c.CalibrationMenuVisible, calibration);
    QCOMPARE(c.SoftwareEnableVisible, softwareEnable);
}

// Feedback kinds 3 and 5 retitle group 2 and add parameter 54 to it, while 0 and 2 keep the
// start-up title and list.
void CatalogueTest::feedbackAdjustGroup_data()
{
    QTest::addColumn<int>("feedback");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QVector<int>>("parameters");
    QTest::newRow("resolver") << 0 << "Resolver configuration" << QVector<int>{1};
    QTest::newRow("hiperface") << 2 << "Resolver configuration" << QVector<int>{1};
    QTest::newRow("ABZ+UVW") << 3 << "Feedback adjust" << QVector<int>{1, 54};
    QTest::newRow("Rexroth") << 5 << "Feedback adjust" << QVector<int>{1, 54};
}

void CatalogueTest::feedbackAdjustGroup()
{
    QFETCH(int, feedback);
    QFETCH(QString, title);
    QFETCH(QVector<int>, parameters);
    World w;
    w.adapt(2000, 0, feedback, 0);
    const AdjustGroup &g = w.state.lists.AdjustGroupTable[2];
    QCOMPARE(g.title, title);
    QCOMPARE(g.parameters, parameters);
    // The count follows the rebuilt list, 1 or 2.
    QCOMPARE(g.count, int(parameters.size()));
}

// Hiperface and EnDat feedback remove 14, 17 and 18. Each loop pass builds a new World, so the
// full set comes back only through a fresh InitApplication.
void CatalogueTest::activeAfterSaveShrinksForTheWholeRun()
{
    const QSet<int> full{0, 2, 4, 5, 14, 17, 18, 23, 24, 25, 30};
    const QSet<int> reduced{0, 2, 4, 5, 23, 24, 25, 30};

    for (int feedback : {0, 1, 3, 5, 7}) {
        World w;
        w.adapt(2000, 0, feedback, 0);
        QCOMPARE(w.state.lists.ActiveAfterSaveList, full);
    }
    for (int feedback : {2, 4}) {
        World w;
        w.adapt(2000, 0, feedback, 0);
        QCOMPARE(w.state.lists.ActiveAfterSaveList, reduced);
        // A resolver drive connected later does not bring the entries back.
        w.adapt(2000, 0, 0, 0);
        QCOMPARE(w.state.lists.ActiveAfterSaveList, reduced);
    }
}

void CatalogueTest::definedListOfTheBaseCatalogue()
{
    World w;
    w.adapt(0, 0, 0, 0);

    // Together with the three ranges below, this makes 35 numbers that the base catalogue leaves
    // undefined, among them the "undefined" rows of baseEntries_data.
    QSet<int> undefined{11, 16, 36, 37, 47, 70, 81, 183, 184, 191};
    for (int n = 54; n <= 59; ++n)
        undefined.insert(n);
    for (int n = 75; n <= 79; ++n)
        undefined.insert(n);
    for (int n = 194; n <= 207; ++n)
        undefined.insert(n);
    QVector<int> expected;
    for (int n = 0; n < ParameterCatalogue::Count; ++n) {
        if (!undefined.contains(n))
            expected.append(n);
    }
    QCOMPARE(w.state.lists.DefinedParameterList, expected);

    const ParameterCatalogue &c = w.state.catalogue;
    // An undefined parameter still answers its number as name(), but displayName gives an empty
    // string; a defined sample gives its real name.
    QCOMPARE(c.name(36), QStringLiteral("36"));
    QVERIFY(!c.isDefined(36));
    QCOMPARE(c.displayName(36), QString());
    QCOMPARE(c.displayName(100), QStringLiteral("Scope sample 1"));
}

void CatalogueTest::definedListFollowsTheAdaptation()
{
    World w;
    w.adapt(2345, 0, 4, Positioning);
    // A reference held across the next adapt call: the list is refilled in place, so the reference
    // sees the new content.
    const QVector<int> &list = w.state.lists.DefinedParameterList;
    QVector<int> expected;
    for (int n = 0; n < ParameterCatalogue::Count; ++n) {
        if (w.state.catalogue.isDefined(n))
            expected.append(n);
    }
    QCOMPARE(list, expected);
    // Profile firmware undefines 30 but defines 57 and 75, and EnDat feedback defines 78.
    QVERIFY(!list.contains(30)); // profile firmware undefines it
    QVERIFY(!list.contains(36));
    QVERIFY(list.contains(57));
    QVERIFY(list.contains(75));
    QVERIFY(list.contains(78));

    // Rebuilt, not appended to, by the next adaptation.
    w.adapt(0, 0, 0, 0);
    QVERIFY(list.contains(30));
    QVERIFY(!list.contains(57));
    // Exactly one 0 proves the list was rebuilt from scratch and not appended to.
    QCOMPARE(list.count(0), 1);
}

void CatalogueTest::adaptationAnnouncesItself()
{
    World w;
    // The spies are attached after World has already run InitApplication, which leaves
    // CatalogueChanged false.
    QSignalSpy applied(&w.state.events, &AppEvents::catalogueApplied);
    QSignalSpy captions(&w.state.events, &AppEvents::captionsChanged);
    QVERIFY(!w.state.flags.CatalogueChanged);

    ResetCatalogue(w.state);
    // The base load on its own announces nothing.
    QCOMPARE(applied.count(), 0);
    QVERIFY(!w.state.flags.CatalogueChanged);

    ApplyIdentityCatalogue(w.state);
    // One ApplyIdentityCatalogue call emits each signal once and raises the flag.
    QCOMPARE(applied.count(), 1);
    QCOMPARE(captions.count(), 1);
    QVERIFY(w.state.flags.CatalogueChanged);
}

// Creates a QCoreApplication and runs every private slot, with each data-driven one run once per
// row.
QTEST_GUILESS_MAIN(CatalogueTest)
#include "tst_params_catalogue.moc"
