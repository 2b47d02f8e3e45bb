// Rules of the motor and loop set-up without windows: the encoder model texts,
// the options a drive offers and their coupling, what "&OK" may write, the
// feedback report and its checksum, the shift arithmetic, the sine/cosine factor,
// the calibration texts, the adjust rows, values and steps, the loop diagram.
#include "app/AppState.h"
#include "params/Catalogue.h"
#include "params/ParameterCatalogue.h"
#include "params/ParameterEditorModel.h"
#include "setup/FeedbackTools.h"
#include "setup/LoopSetup.h"
#include "setup/MotorSetup.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
using OptInt = std::optional<int>;

// Marks the reads as successful; setupToolsAvailable is bit 14 of abilities, e.g. set for 0x4003
// and clear for 0x0802.
MotorDriveFacts Facts(int firmware, int abilities, int motor, int feedback, OptInt encoder = std::nullopt)
{
    MotorDriveFacts f;
    f.readsOk = true;
    f.firmwareVersion = firmware;
    f.abilities = abilities;
    f.motorType = motor;
    f.feedbackType = feedback;
    f.encoderType = encoder;
    f.setupToolsAvailable = abilities & (1 << 14);
    return f;
}

// Turns any range of bools into digits, e.g. {true, false} gives "10".
QString Bools(const auto &flags)
{
    QString s;
    for (bool b : flags)
        s += b ? u'1' : u'0';
    return s;
}

// A catalogue as after an identification of a speed-controlled 20 A drive.
ParameterCatalogue Catalogue()
{
    // Scale 67 works out to 2 × 1.414 × 20 / 32767, about 0.001726 per unit.
    ParameterCatalogue c;
    LoadBaseCatalogue(c);
    c.setScale(67, Scale::single(float(2.0 * 1.414 * 20 / 32767.0)));
    return c;
}
}

// Both types become QTest data columns.
Q_DECLARE_METATYPE(OptInt)
Q_DECLARE_METATYPE(MotorDriveFacts)

class tst_setup_rules : public QObject
{
    Q_OBJECT
private slots:
    // Each code maps to a model name and to whether the position may be cleared; SNS 1024 has a
    // name but no clear, and code 3 or a failed read gives "Unknown" with no clear.
    void hiperfaceTypes_data()
    {
        QTest::addColumn<OptInt>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("clear");
        QTest::newRow("2") << OptInt(2) << u"SCS 512"_s << true;
        QTest::newRow("7") << OptInt(7) << u"SCM 512"_s << true;
        QTest::newRow("18 cannot be cleared") << OptInt(18) << u"SNS 1024"_s << false;
        QTest::newRow("34") << OptInt(34) << u"SRS 1024"_s << true;
        QTest::newRow("39") << OptInt(39) << u"SRM 1024"_s << true;
        QTest::newRow("50") << OptInt(50) << u"SKS 128"_s << true;
        QTest::newRow("55") << OptInt(55) << u"SKM 128"_s << true;
        QTest::newRow("other") << OptInt(3) << u"Unknown"_s << false;
        QTest::newRow("failed read") << OptInt() << u"Unknown"_s << false;
    }
    void hiperfaceTypes()
    {
        QFETCH(OptInt, code);
        QFETCH(QString, text);
        QFETCH(bool, clear);
        QCOMPARE(HiperfaceTypeName(code), (HiperfaceType{text, clear}));
    }

    // In these rows the top four bits pick the kind (0xC singleturn, 0xE multiturn, 0x4 linear,
    // 0xD unknown) and the low twelve bits the count, e.g. 0xE400 gives 0x400 = 1024; the negative
    // word shows the value is taken as a 16-bit word.
    void enDatTypes_data()
    {
        QTest::addColumn<OptInt>("pattern");
        QTest::addColumn<QString>("text");
        QTest::newRow("singleturn 2048") << OptInt(0xC800) << u"Singleturn / 2048 sines/turn"_s;
        QTest::newRow("multiturn 1024") << OptInt(0xE400) << u"Multiturn / 1024 sines/turn"_s;
        QTest::newRow("negative word") << OptInt(qint16(0xE400)) << u"Multiturn / 1024 sines/turn"_s;
        QTest::newRow("linear 0") << OptInt(0x4000) << u"Linear / 0 sines/turn"_s;
        QTest::newRow("multiturn top") << OptInt(0xEFFF) << u"Multiturn / 4095 sines/turn"_s;
        QTest::newRow("other kind") << OptInt(0xD000) << u"Unknown"_s;
        QTest::newRow("failed read") << OptInt() << u"Unknown"_s;
    }
    void enDatTypes()
    {
        QFETCH(OptInt, pattern);
        QFETCH(QString, text);
        QCOMPARE(EnDatTypeText(pattern), text);
    }

    // Motor options enabled/selected and feedback options enabled/selected after load.
    void loadRules_data()
    {
        // The motor and feedback strings use one digit per option, and a selection of -1 means
        // none is selected.
        QTest::addColumn<MotorDriveFacts>("facts");
        QTest::addColumn<QString>("motors");
        QTest::addColumn<int>("motor");
        QTest::addColumn<QString>("feedbacks");
        QTest::addColumn<int>("feedback");
        QTest::addColumn<QString>("caption4");
        QTest::addColumn<QString>("detected");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<bool>("info");
        QTest::addColumn<bool>("tool");
        MotorDriveFacts offline;
        // Default facts, which do not report a successful read, enable and select nothing.
        QTest::newRow("offline") << offline << "00" << -1 << "00000" << -1 << "EnDat" << "" << false << false << false;
        // Firmware 999 ignores the drive's motor 1 and feedback 2 and selects brushless on a
        // resolver, yet keeps the setup tool because bit 14 is set.
        QTest::newRow("firmware 999") << Facts(999, 0x4803, 1, 2, 39) << "10" << 0 << "10000" << 0 << "EnDat" << ""
                                      << false << false << true;
        QTest::newRow("no abilities") << Facts(2020, 0, 0, 0) << "10" << 0 << "10000" << 0 << "EnDat" << "" << false
                                      << false << false;
        QTest::newRow("resolver, asynchronous possible")
            << Facts(2020, 0x4003, 1, 0) << "11" << 1 << "10000" << 0 << "EnDat" << "" << false << false << true;
        QTest::newRow("hiperface SRM") << Facts(2020, 0x4802, 0, 2, 39) << "10" << 0 << "00100" << 2 << "EnDat"
                                       << "SRM 1024" << true << false << true;
        QTest::newRow("hiperface SNS 1024") << Facts(2020, 0x0802, 0, 2, 18) << "10" << 0 << "00100" << 2 << "EnDat"
                                            << "SNS 1024" << false << false << false;
        QTest::newRow("endat") << Facts(2020, 0x6002, 0, 4, 0xE400) << "10" << 0 << "00001" << 4 << "Endat "
                               << "Multiturn / 1024 sines/turn" << false << true << true;
        // Feedback 3 moves the motor selection from asynchronous to brushless and leaves only
        // brushless enabled.
        QTest::newRow("uvw leaves brushless") << Facts(2020, 0x4003, 1, 3) << "10" << 0 << "10010" << 3 << "EnDat" << ""
                                              << false << false << true;
        // Feedback 5 selects option 4 and captions it "REXROTH "; the setup tool stays off
        // although bit 14 is set.
        QTest::newRow("rexroth") << Facts(2020, 0x6803, 0, 5, 0xE400) << "11" << 0 << "00001" << 4 << "REXROTH " << ""
                                 << false << false << false;
        // Kinds 7 and 9 select nothing, while the options stay enabled as the abilities allow.
        QTest::newRow("kind outside the tables") << Facts(2020, 0x4003, 7, 9) << "11" << -1 << "10000" << -1 << "EnDat"
                                                 << "" << false << false << true;
    }
    void loadRules()
    {
        QFETCH(MotorDriveFacts, facts);
        const MotorOptionState s = DecideMotorOptions(facts);
        QTEST(Bools(s.motorEnabled), "motors");
        QTEST(s.motorSelected, "motor");
        QTEST(Bools(s.feedbackEnabled), "feedbacks");
        QTEST(s.feedbackSelected, "feedback");
        QTEST(s.option4Caption, "caption4");
        QTEST(s.detectedText, "detected");
        QTEST(s.positionClearEnabled, "clear");
        QTEST(s.feedbackInfoEnabled, "info");
        QTEST(s.setupToolEnabled, "tool");
    }

    void loadMessages()
    {
        // Only an offline load and firmware below 1000 produce a message; firmware 999 still
        // counts as loaded.
        QCOMPARE(DecideMotorOptions({}).message, std::optional(u"Drive offline, function unavailable"_s));
        QCOMPARE(DecideMotorOptions(Facts(999, 3, 0, 0)).message,
                 std::optional(u"The firmware version 999 includes regulation only for brushless motor with a resolver feedback"_s));
        QVERIFY(!DecideMotorOptions(Facts(2020, 3, 0, 0)).message);
        QVERIFY(!DecideMotorOptions({}).loaded);
        QVERIFY(DecideMotorOptions(Facts(999, 3, 0, 0)).loaded);
    }

    void optionCoupling()
    {
        // Without Hiperface, "Encoder" follows the motor kind.
        MotorOptionState s = DecideMotorOptions(Facts(2020, 0x0003, 1, 1));
        // The asynchronous motor on an encoder starts with the encoder enabled.
        QVERIFY(s.feedbackEnabled[1]);
        ClickMotorOption(s, 0x0003, 0);
        QCOMPARE(s.motorSelected, 0);
        QVERIFY(!s.feedbackEnabled[1]);
        // Clicking brushless disables the encoder and moves the feedback to the resolver, option
        // 0.
        QCOMPARE(s.feedbackSelected, 0);
        ClickMotorOption(s, 0x0003, 1);
        QVERIFY(s.feedbackEnabled[1]);
        // Clicking asynchronous again re-enables the encoder but leaves the feedback on the
        // resolver.
        QCOMPARE(s.feedbackSelected, 0);

        // With Hiperface nothing else changes.
        MotorOptionState h = DecideMotorOptions(Facts(2020, 0x0803, 0, 2, 39));
        // Comparing whole states with motorSelected put back proves the click changed nothing
        // else, which relies on MotorOptionState's equality.
        const MotorOptionState before = h;
        ClickMotorOption(h, 0x0803, 1);
        QCOMPARE(h.motorSelected, 1);
        h.motorSelected = before.motorSelected;
        QCOMPARE(h, before);
    }

    void okWritesOnlyAFinishedChoice()
    {
        // Kinds are applied only when both a motor and a feedback are selected: offline, motor 7
        // or feedback 9 leave one at -1 and give nothing.
        QCOMPARE(KindsToApply(DecideMotorOptions(Facts(2020, 3, 1, 1))), std::optional(ChosenKinds{1, 1}));
        QVERIFY(!KindsToApply(DecideMotorOptions({})));
        QVERIFY(!KindsToApply(DecideMotorOptions(Facts(2020, 3, 7, 0))));
        QVERIFY(!KindsToApply(DecideMotorOptions(Facts(2020, 3, 0, 9))));
    }

    void feedbackReportLines()
    {
        // Single-digit numbers pad to "P 0 = ", two digits give "P 10= "; the value shows as four
        // hex digits and the description loses its "S.s. or " prefix.
        QCOMPARE(FeedbackReport::Line(0, 0x12, u"S.s. or EnDat alarm            "_s),
                 u"P 0 = 0012H  ; EnDat alarm            \r\n"_s);
        // A value of -1 prints as FFFF, the 16-bit word.
        QCOMPARE(FeedbackReport::Line(10, -1, u"S.s. or EnDat data 10"_s), u"P 10= FFFFH  ; EnDat data 10\r\n"_s);
        // The header drops "Drive type " from the drive name and ends with an empty line.
        QCOMPARE(FeedbackReport::Header(u"01/02/2025"_s, u"Drive type PB10"_s, 24001, 2020),
                 u"ENDAT feedback information                01/02/2025\r\nDrive: PB10    S/N:  24001          Firmware: 2020\r\n\r\n"_s);
        // Longer serial numbers are cut to six characters.
        QVERIFY(FeedbackReport::Header(u"d"_s, u"Drive type PB10"_s, 1234567, 1).contains(u"S/N:  12345          "_s));
    }

    void feedbackChecksum_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("firstValue");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("conclusion");
        // Values 116..158: one chosen word then zeros, so the sum is that word.
        QTest::newRow("bit 15 set matches") << 0x9A3C << int(qint16(0x9A3C)) << true << u"The checksum 9A3C is OK.\r\n\r\n"_s;
        QTest::newRow("signed stored matches") << int(qint16(0x9A3C)) << int(qint16(0x9A3C)) << true
                                               << u"The checksum 9A3C is OK.\r\n\r\n"_s;
        // A mismatch names the computed sum, F0, without zero padding.
        QTest::newRow("mismatch") << 0x0001 << 0x00F0 << false
                                  << u"Warming : the checksum F0 is not OK.\r\nTo be sure to have the right datas, stop the scope,\r\nreset the drive and retry to ask the feedback infos.\r\n\r\n"_s;
    }
    void feedbackChecksum()
    {
        QFETCH(int, stored);
        QFETCH(int, firstValue);
        QFETCH(bool, ok);
        std::array<int, 48> values{};
        // Only values 4..46 are summed and compared with value 47, so 0x7777 must not change the
        // result.
        values[0] = 0x7777; // lines 0..3 do not count
        values[4] = firstValue;
        values[47] = stored;
        const FeedbackReport::Checksum c = FeedbackReport::Check(values);
        QCOMPARE(c.ok, ok);
        QTEST(FeedbackReport::Conclusion(c), "conclusion");
    }

    void feedbackChecksumWrapsSignedWords()
    {
        std::array<int, 48> values{};
        for (int i = 4; i <= 46; ++i)
            values[i] = -30000; // 43 × -30000 = -1290000
        // 43 × -30000 = -1290000, whose low 16 bits are -1290000 + 20 × 65536 = 20720, i.e.
        // 0x50F0.
        values[47] = int(quint16(-1290000 & 0xFFFF));
        QVERIFY(FeedbackReport::Check(values).ok);
        // Changing one word from -30000 to 1 moves the sum, so the check fails.
        values[46] = 1;
        QVERIFY(!FeedbackReport::Check(values).ok);
    }

    // The new shift is the old shift minus position times pole pairs, wrapped into a signed word,
    // e.g. 0 - 10000 × 4 = -40000, plus 65536 gives 25536.
    void shiftArithmetic_data()
    {
        QTest::addColumn<int>("feedback");
        QTest::addColumn<int>("oldShift");
        QTest::addColumn<int>("pairs");
        QTest::addColumn<int>("position");
        QTest::addColumn<OptInt>("shift");
        QTest::newRow("resolver p4 5000") << 0 << 0 << 4 << 5000 << OptInt(-20000);
        QTest::newRow("resolver p4 10000 wraps") << 0 << 0 << 4 << 10000 << OptInt(25536);
        QTest::newRow("endat p4 10000 wraps") << 4 << 0 << 4 << 10000 << OptInt(25536);
        // 1000 - 12000 × 3 = -35000, wrapped to 30536.
        QTest::newRow("uvw old 1000 p3 12000") << 3 << 1000 << 3 << 12000 << OptInt(30536);
        // 0 - (-32768 × 16) = 524288, an exact multiple of 65536, so the shift is 0.
        QTest::newRow("resolver p16 negative position") << 0 << 0 << 16 << -32768 << OptInt(0);
        // Hiperface and encoder feedbacks get no shift at all.
        QTest::newRow("hiperface stores a zero, no shift") << 2 << 0 << 3 << 100 << OptInt();
        QTest::newRow("encoder: nothing") << 1 << 0 << 3 << 100 << OptInt();
    }
    void shiftArithmetic()
    {
        QFETCH(int, feedback);
        QFETCH(int, oldShift);
        QFETCH(int, pairs);
        QFETCH(int, position);
        QTEST(SetupTool::NewShiftAngle(feedback, position, pairs, oldShift), "shift");
    }

    void setupTexts()
    {
        // Zero pole pairs count as 16; other values pass through.
        QCOMPARE(SetupTool::PolePairs(0), 16);
        QCOMPARE(SetupTool::PolePairs(4), 4);
        QVERIFY(SetupTool::PromptText(3).startsWith(u"Move the rotor at least 60 electric degrees"_s));
        QCOMPARE(SetupTool::PromptText(0), u"Press GO to find an electric zero position. "_s);
        // Feedback 3 speaks of the "feedback" shift angle and feedback 4 of the "resolver" one.
        QCOMPARE(SetupTool::ShiftStoredText(3), u"The new feedback shift angle is now stored. The drive is reset. "_s);
        QCOMPARE(SetupTool::ShiftStoredText(4), u"The new resolver shift angle is now stored. The drive is reset. "_s);
    }

    // The factor is 0x8000 × cosine / sine held between 0x6000 and 0xA000 (0.75 to 1.25), e.g.
    // 32768 × 13650 / 13000 = 34406.4 gives 34406 = 0x8666.
    void sineCosineFactor_data()
    {
        QTest::addColumn<int>("sine");
        QTest::addColumn<int>("cosine");
        QTest::addColumn<int>("factor");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normal");
        QTest::newRow("limited above") << 1000 << 1300 << 0xA000 << u"A000H"_s << u"(1.2500)"_s;
        QTest::newRow("limited below") << 1000 << 500 << 0x6000 << u"6000H"_s << u"(0.7500)"_s;
        QTest::newRow("equal") << 13000 << 13000 << 0x8000 << u"8000H"_s << u"(1.0000)"_s;
        QTest::newRow("5 % stronger cosine") << 13000 << 13650 << 34406 << u"8666H"_s << u"(1.0500)"_s;
        // A zero sine gives factor 0, which the limits do not raise.
        QTest::newRow("no sine yet") << 0 << 500 << 0 << u"0H"_s << u"(0.0000)"_s;
    }
    void sineCosineFactor()
    {
        QFETCH(int, sine);
        QFETCH(int, cosine);
        QFETCH(int, factor);
        QCOMPARE(SineCosine::Factor(sine, cosine), factor);
        QTEST(SineCosine::FactorText(factor), "text");
        QTEST(SineCosine::NormalisedText(factor), "normal");
        // FactorFromText reads FactorText's unpadded hex with its "H" back to the same factor.
        QCOMPARE(SineCosine::FactorFromText(SineCosine::FactorText(factor)), std::optional(factor));
    }

    void sineCosineMaxima()
    {
        SineCosine::Maxima m;
        QVERIFY(!m.measured());
        using R = SineCosine::Maxima::Raised;
        // One maximum per tick, the sine first.
        QCOMPARE(m.update(100, 200), R::Sine);
        QCOMPARE(m.update(100, 200), R::Cosine);
        // Smaller or negative readings raise nothing and leave the maxima unchanged.
        QCOMPARE(m.update(50, 150), R::None);
        QCOMPARE(m.update(-1, -1), R::None);
        QVERIFY(m.measured());
        QCOMPARE(m.sine, 100);
        QCOMPARE(m.cosine, 200);
        m.reset();
        QVERIFY(!m.measured());
        QVERIFY(!SineCosine::FactorFromText(u"Offline"_s));
        // Text that is not hex, or hex beyond a 16-bit word, gives no factor.
        QVERIFY(!SineCosine::FactorFromText(u"10000H"_s));
    }

    void calibrationTexts_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<OptInt>("factor");
        QTest::addColumn<QString>("text"); // empty: unchanged
        // Steps 8, 7, 6, 5 and 1 have fixed texts that need no factor.
        QTest::newRow("8") << 8 << OptInt() << u"Attend une consigne 0"_s;
        QTest::newRow("7") << 7 << OptInt() << u"Mesure de l'offset..."_s;
        QTest::newRow("6") << 6 << OptInt() << u"Attend une consigne 5V"_s;
        QTest::newRow("5") << 5 << OptInt() << u"Calcule le facteur 5V"_s;
        QTest::newRow("1") << 1 << OptInt() << u"Calcule le facteur SINCOS\nAttend 1 tour moteur."_s;
        // Step 0 depends on the factor: non-zero means calibrated, zero means not calibrated, and
        // an unread factor leaves the text unchanged.
        QTest::newRow("0 calibrated") << 0 << OptInt(4660) << u"Calibration OK"_s;
        QTest::newRow("0 not calibrated") << 0 << OptInt(0) << u"Drive non calibré !!"_s;
        QTest::newRow("0 factor not read") << 0 << OptInt() << QString();
        QTest::newRow("other") << 3 << OptInt() << QString();
    }
    void calibrationTexts()
    {
        QFETCH(int, step);
        QFETCH(OptInt, factor);
        QFETCH(QString, text);
        QCOMPARE(CalibrationSteps::StepText(step, factor).value_or(QString()), text);
        // Only step 0 needs the factor read.
        QCOMPARE(CalibrationSteps::NeedsFactor(step), step == 0);
    }

    void adjustRows()
    {
        QTemporaryDir dir;
        AppState state;
        // The adjust group table comes from application initialisation in a temporary directory.
        InitApplication(state, dir.path());
        const auto &groups = state.lists.AdjustGroupTable;
        QCOMPARE(AdjustRules::RowParameters(groups[1]), (QVector<int>{0, 4, 3, 23, 5, 2}));
        AdjustGroup asynchronous = groups[1];
        asynchronous.count = 8;
        // Raising the count from 6 to 8 appends parameters 9 and 11, so a group's rows follow its
        // count.
        QCOMPARE(AdjustRules::RowParameters(asynchronous), (QVector<int>{0, 4, 3, 23, 5, 2, 9, 11}));
        QCOMPARE(AdjustRules::RowParameters(groups[5]).size(), 10);
        QCOMPARE(AdjustRules::RowNumberText(20), u"P20"_s);
    }

    void adjustValueText()
    {
        ParameterCatalogue c = Catalogue();
        c.setScale(29, Scale::integer(54));
        // 1000 RPM/s would need 10 characters: the first 9 are shown.
        c.setScale(28, Scale::integer(1000));
        c.setUnit(28, u"RPM/s"_s);
        QCOMPARE(AdjustRules::ValueText(c, 1, 28), u"1000 RPM/"_s);
        QCOMPARE(AdjustRules::ValueText(c, 1, 29), u"54 RPM/s"_s);
        // Parameter 20 has an empty unit here, leaving a trailing space after the number.
        QCOMPARE(AdjustRules::ValueText(c, -3, 20), u"-3 "_s);
    }

    void adjustEnter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptInt>("raw");
        // Parsing takes the leading number of the text for parameter 20, scale as the catalogue
        // gives it.
        QTest::newRow("number") << u"120"_s << OptInt(120);
        QTest::newRow("with unit") << u"12 RPM"_s << OptInt(12);
        QTest::newRow("negative") << u"-7"_s << OptInt(-7);
        // ",5" reads as a decimal comma and rounds to raw 0.
        QTest::newRow("decimal comma") << u",5"_s << OptInt(0);
        QTest::newRow("hexadecimal") << u"&H1F"_s << OptInt(31);
        // 99999 is held at 32767, the top of a signed word.
        QTest::newRow("beyond a word") << u"99999"_s << OptInt(32767);
        // Text that does not start with a number, a lone sign or blanks give nothing to write.
        QTest::newRow("Offline writes nothing") << u"Offline"_s << OptInt();
        QTest::newRow("x5 writes nothing") << u"x5"_s << OptInt();
        QTest::newRow("sign only") << u"-"_s << OptInt();
        QTest::newRow("blanks") << u"   "_s << OptInt();
    }
    void adjustEnter()
    {
        QFETCH(QString, text);
        const ParameterCatalogue c = Catalogue();
        QTEST(AdjustRules::EnteredValue(c, text, 20), "raw");
    }

    void adjustSteps_data()
    {
        QTest::addColumn<int>("parameter");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("raw");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("written");
        // 12.5 RPM at 0.5 RPM a unit: 13.5 RPM is raw 27.
        QTest::newRow("display unit up") << 68 << 0.5 << 25 << 1 << 27;
        QTest::newRow("display unit down") << 68 << 0.5 << 25 << -1 << 23;
        // 54 RPM a unit: 53 RPM rounds back to raw 1, so one raw step lower.
        QTest::newRow("raw step coarser than a unit") << 29 << 54.0 << 1 << -1 << 0;
        QTest::newRow("raw step up") << 29 << 54.0 << 1 << 1 << 2;
        // Stepping stops at the ends of a signed word, -32768 and 32767.
        QTest::newRow("top stays") << 20 << 1.0 << 32767 << 1 << 32767;
        QTest::newRow("bottom stays") << 20 << 1.0 << -32768 << -1 << -32768;
        // Cos phi of an asynchronous motor (scale 0: the cosine mark) steps by 0.05:
        // 0.85 (raw 67 * 256 + 108) to 0.90 (55 * 256 + 114) or 0.80 (76 * 256 + 102).
        QTest::newRow("cos phi up") << 11 << 0.0 << 17260 << 1 << 14194;
        QTest::newRow("cos phi down") << 11 << 0.0 << 17260 << -1 << 19558;
        // The pole pairs step as the raw word.
        QTest::newRow("pole pairs") << 0 << 1.0 << 3 << 1 << 4;
    }
    // The adjust windows step as the parameter editor's meaning column: the drive's
    // word after one step over a drive that keeps what it is sent.
    void adjustSteps()
    {
        QFETCH(int, parameter);
        QFETCH(double, scale);
        QFETCH(int, raw);
        QFETCH(int, step);
        ParameterCatalogue c = Catalogue();
        // Scale 0 in the data selects an integer scale of 32767, the mark the cos phi rows need;
        // other rows get a real scale.
        c.setScale(parameter, scale == 0 ? Scale::integer(32767) : Scale::real(scale));
        // The two lambdas make a drive that keeps whatever it is sent: the write stores the value,
        // the read returns it.
        int drive = raw;
        const std::optional<int> after = StepInDrive(
            c, EditorColumn::Meaning, parameter, raw, step, [&drive](int value) { drive = value; },
            [&drive] { return std::optional<int>(drive); });
        QTEST(drive, "written");
        // The value returned is the word read back after the write.
        QCOMPARE(after, std::optional<int>(drive));
    }

    void diagramLook_data()
    {
        QTest::addColumn<int>("firmware");
        QTest::addColumn<int>("abilities");
        QTest::addColumn<int>("feedback");
        QTest::addColumn<bool>("can");
        QTest::addColumn<bool>("slave");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<bool>("simVisible");
        QTest::addColumn<int>("simGroup");
        QTest::addColumn<bool>("boxesVisible");
        QTest::addColumn<bool>("boxesEnabled");
        // CAN shows for firmware 2750 and 2760 but not 2800.
        QTest::newRow("2760 shows CAN") << 2760 << 0 << 0 << true << false << "R" << true << 0 << true << true;
        QTest::newRow("2800 hides CAN") << 2800 << 0 << 0 << false << false << "R" << true << 0 << true << true;
        QTest::newRow("2750 edge") << 2750 << 0 << 0 << true << false << "R" << true << 0 << true << true;
        // Abilities 8 with an encoder feedback show the encoder slave.
        QTest::newRow("encoder slave") << 2020 << 8 << 1 << false << true << "R" << true << 0 << true << true;
        // Letters: H for Hiperface, F for UVW, R for the rest; Hiperface and EnDat use simulation
        // group 7, Hiperface hides the check boxes, and UVW hides the simulation and disables the
        // boxes.
        QTest::newRow("hiperface") << 2020 << 0 << 2 << false << false << "H" << true << 7 << false << true;
        QTest::newRow("uvw") << 2020 << 0 << 3 << false << false << "F" << false << 0 << true << false;
        QTest::newRow("endat") << 2020 << 0 << 4 << false << false << "R" << true << 7 << true << true;
    }
    void diagramLook()
    {
        QFETCH(int, firmware);
        QFETCH(int, abilities);
        QFETCH(int, feedback);
        const LoopDiagram::Look look = LoopDiagram::DecideLook(firmware, abilities, feedback);
        QTEST(look.canVisible, "can");
        QTEST(look.encoderSlaveVisible, "slave");
        QTEST(look.letter, "letter");
        QTEST(look.encoderSimVisible, "simVisible");
        QTEST(look.encoderSimGroup, "simGroup");
        QTEST(look.checkBoxesVisible, "boxesVisible");
        QTEST(look.checkBoxesEnabled, "boxesEnabled");
        if (feedback == 2)
            QCOMPARE(look.encoderSimCaption, u"SSI OUTPUT"_s);
        const LoopDiagram::Paths paths = LoopDiagram::DecidePaths(look, true);
        // With the flag passed as true, the encoder input path is shown exactly when the Hiperface
        // code is hidden, and encoder simulation never shows.
        QCOMPARE(paths.encoderInp, !look.codeHipVisible);
        QVERIFY(!paths.encoderSimu);
    }

    void loopModeScales()
    {
        ParameterCatalogue c = Catalogue();
        // True switches to current units: parameter 50 in Apeak and parameter 29 in A/s, each with
        // a computed scale.
        LoopDiagram::ApplyLoopModeScales(c, true, 0.23125f);
        QCOMPARE(c.unit(50), u"Apeak"_s);
        QCOMPARE(c.unit(29), u"A/s"_s);
        QVERIFY(qAbs(c.scale(50).value - 0.00086305) < 1e-7);
        QVERIFY(qAbs(c.scale(29).value - 0.20713) < 1e-4);
        LoopDiagram::ApplyLoopModeScales(c, false, 0.4625f);
        QCOMPARE(c.unit(50), u"RPM"_s);
        QCOMPARE(c.unit(29), u"RPM/s"_s);
        // False restores speed units: parameter 50 takes the factor passed in, and parameter 29
        // takes 54 RPM/s.
        QCOMPARE(c.scale(50), Scale::single(0.4625f));
        QCOMPARE(c.scale(29).value, 54.0);
    }

    // Direct sets bit 0 and reset sets bit 1, e.g. both give 3.
    void encoderConfigWord_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<int>("feedback");
        QTest::addColumn<OptInt>("fresh");
        QTest::addColumn<OptInt>("written");
        // Resolver: bit 8 of 0x0107 is cleared, as the boxes say.
        QTest::newRow("0x0107 reset cleared") << true << false << 0 << OptInt(0x0107) << OptInt(1);
        QTest::newRow("both") << true << true << 1 << OptInt() << OptInt(3);
        QTest::newRow("none") << false << false << 3 << OptInt() << OptInt(0);
        // EnDat: the type code in the other bits stays.
        QTest::newRow("endat keeps type") << false << true << 4 << OptInt(int(qint16(0xE801))) << OptInt(int(qint16(0xE802)));
        // Without a fresh EnDat word nothing is written.
        QTest::newRow("endat read failed") << true << true << 4 << OptInt() << OptInt();
        // 39 (binary 100111) with direct only becomes 37 (100101): bit 1 clears and the upper bits
        // stay.
        QTest::newRow("hiperface keeps code") << true << false << 2 << OptInt(39) << OptInt(37);
    }
    void encoderConfigWord()
    {
        QFETCH(bool, direct);
        QFETCH(bool, reset);
        QFETCH(int, feedback);
        QFETCH(OptInt, fresh);
        QTEST(LoopDiagram::EncoderConfigValue(direct, reset, feedback, fresh), "written");
    }
};

// No windows are opened, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(tst_setup_rules)
#include "tst_setup_rules.moc"
