// The recorder words the scope writes to the drive (41..46) and the decoding
// of what it reads back (45, the ring 100..179, the adopted set-up).
#include "scope/ScopeProtocol.h"

#include <QTest>

// Checks the conversions between scope settings and the drive's recorder words with table-driven
// Qt tests: each _data slot lists rows, and its paired slot fetches one row and compares one free
// function's result. The write direction covers the time base, channel, trigger and position words
// and ComputeScopeSetup, which combines them. The read direction covers the options write-back,
// the first-sample pointer from word 45, the split of ring words into signed bytes, the ring walk
// into traces, and DecodeAdoptedSetup. No application object or shared state is used, so the rows
// run independently.
class TestScopeProtocol : public QObject
{
    Q_OBJECT

private slots:
    void timeBaseWord_data();
    void timeBaseWord();
    void channelWord_data();
    void channelWord();
    void setupChannelWords_data();
    void setupChannelWords();
    void setupStopsOnBadShift_data();
    void setupStopsOnBadShift();
    void triggerWord_data();
    void triggerWord();
    void positionWord_data();
    void positionWord();
    void setupTriggerAndPosition();
    void optionsWriteBack_data();
    void optionsWriteBack();
    void firstSampleParameter_data();
    void firstSampleParameter();
    void splitSampleWord_data();
    void splitSampleWord();
    void decodeRing();
    void adoptedSetup_data();
    void adoptedSetup();
};

// The rows fit a word of ms per division times 0.9375, rounded half to even and wrapped to signed
// 16 bits. For example, 24 gives 22.5 and so 22. 34952 gives 32767.5, which rounds to 32768 and is
// written as -32768. 65536 gives 61440, written as 61440 - 65536 = -4096.
void TestScopeProtocol::timeBaseWord_data()
{
    QTest::addColumn<double>("msPerDivision");
    QTest::addColumn<int>("word");
    QTest::newRow("1 ms: 0.9375 rounds to 1") << 1.0 << 1;
    QTest::newRow("8 ms: 7.5 halves to even") << 8.0 << 8;
    QTest::newRow("24 ms: 22.5 halves to even") << 24.0 << 22;
    QTest::newRow("3 ms: 2.8125") << 3.0 << 3;
    QTest::newRow("2.5 ms reads as 2") << 2.5 << 2;
    QTest::newRow("34952 ms: just above 32767") << 34952.0 << 32768 - 65536;
    QTest::newRow("65536 ms written minus 65536") << 65536.0 << -4096;
}

void TestScopeProtocol::timeBaseWord()
{
    QFETCH(double, msPerDivision);
    QFETCH(int, word);
    QCOMPARE(TimeBaseWord(msPerDivision), word);
}

// The word holds the parameter in the high byte and the shift as a two's-complement low byte, read
// as signed 16 bits. So 68 and -2 give 0x4400 | 0xFE = 0x44FE, and 180 and 3 give 46083, which
// reads as 46083 - 65536 = -19453.
void TestScopeProtocol::channelWord_data()
{
    QTest::addColumn<int>("parameter");
    QTest::addColumn<int>("shift");
    QTest::addColumn<int>("word");
    QTest::newRow("68 shift -2") << 68 << -2 << 0x44FE;
    QTest::newRow("180 shift 3, above 32767") << 180 << 3 << -19453;
    QTest::newRow("0 shift -7: low byte 249") << 0 << -7 << 249;
    QTest::newRow("207 shift 15") << 207 << 15 << 207 * 256 + 15 - 65536;
    QTest::newRow("127 shift 15 stays positive") << 127 << 15 << 32527;
}

void TestScopeProtocol::channelWord()
{
    QFETCH(int, parameter);
    QFETCH(int, shift);
    QFETCH(int, word);
    QCOMPARE(ChannelWord(parameter, shift), word);
}

namespace {

// The two channels differ only in parameter number and shift; every other field keeps the default
// of ScopeSetupInput.
ScopeSetupInput twoChannels(double p1, double s1, double p2, double s2)
{
    ScopeSetupInput input;
    input.channels[0].parameterNumber = p1;
    input.channels[0].scaleShift = s1;
    input.channels[1].parameterNumber = p2;
    input.channels[1].scaleShift = s2;
    return input;
}

} // namespace

void TestScopeProtocol::setupChannelWords_data()
{
    QTest::addColumn<double>("p1");
    QTest::addColumn<int>("bit1");
    QTest::addColumn<double>("p2");
    QTest::addColumn<int>("bit2");
    QTest::addColumn<int>("triggerChannel");
    QTest::addColumn<int>("word42");
    QTest::addColumn<int>("word43");
    QTest::addColumn<bool>("bitTrigger");
    QTest::addColumn<QList<bool>>("replaced");

    const QList<bool> none{false, false};
    // word42 always carries the trigger channel's word and word43 the other channel's, so choosing
    // channel 2 swaps them.
    QTest::newRow("trigger on channel 1") << 68.0 << -1 << 180.0 << -1 << 1 << 0x44FE << -19453 << false << none;
    QTest::newRow("trigger on channel 2 exchanges") << 68.0 << -1 << 180.0 << -1 << 2 << -19453 << 0x44FE << false << none;
    // 68.5 rounds to 68 and 69.5 rounds to 70, so channel 2 with shift 3 gives 70 * 256 + 3.
    QTest::newRow("number rounds halves to even") << 68.5 << -1 << 69.5 << -1 << 1 << 0x44FE << 70 * 256 + 3 << false << none;
    // 300 and -1 both go out as parameter 0, leaving only the shift bytes 0xFE and 3, and
    // textReplaced marks both channels.
    QTest::newRow("outside 0..207 records 0") << 300.0 << -1 << -1.0 << -1 << 1 << 0x00FE << 3 << false << QList<bool>{true, true};
    // A bit selection b sends the shift 15 - b; on the trigger channel it makes a bit trigger.
    QTest::newRow("bit 3 on the trigger channel") << 68.0 << 3 << 180.0 << -1 << 1 << 68 * 256 + 12 << -19453 << true << none;
    QTest::newRow("bit 0 on the other channel") << 68.0 << -1 << 180.0 << 0 << 1 << 0x44FE << 180 * 256 + 15 - 65536 << false << none;
    // Here 15 - 15 leaves shift 0, so channel 2's word is 180 * 256 wrapped to signed, and as the
    // trigger channel it moves into word42.
    QTest::newRow("bit on channel 2 triggering") << 68.0 << -1 << 180.0 << 15 << 2 << 180 * 256 - 65536 << 0x44FE << true << none;
}

void TestScopeProtocol::setupChannelWords()
{
    QFETCH(double, p1);
    QFETCH(int, bit1);
    QFETCH(double, p2);
    QFETCH(int, bit2);
    QFETCH(int, triggerChannel);
    QFETCH(int, word42);
    QFETCH(int, word43);
    QFETCH(bool, bitTrigger);
    QFETCH(QList<bool>, replaced);

    // Shifts are fixed at -2 and 3, so each row's bit columns decide whether those shifts or 15 -
    // bit go out; -1 in a bit column means no bit selection.
    ScopeSetupInput input = twoChannels(p1, -2, p2, 3);
    input.channels[0].bitSelection = bit1;
    input.channels[1].bitSelection = bit2;
    input.triggerChannel = triggerChannel;
    input.triggerOn = true;
    const ScopeSetupWords words = ComputeScopeSetup(input);
    QVERIFY(words.shiftsValid);
    QCOMPARE(words.word42, word42);
    QCOMPARE(words.word43, word43);
    QCOMPARE(words.bitTrigger, bitTrigger);
    // In every row a level reset comes with a bit trigger and never without one.
    QCOMPARE(words.levelReset, bitTrigger);
    QCOMPARE(words.triggerOnChannel2, triggerChannel == 2);
    QCOMPARE(words.textReplaced[0], replaced[0]);
    QCOMPARE(words.textReplaced[1], replaced[1]);
}

// The shift is rounded half to even before the -7..15 check, so 15.5 fails as 16 while 14.5 passes
// as 14.
void TestScopeProtocol::setupStopsOnBadShift_data()
{
    QTest::addColumn<double>("shift1");
    QTest::addColumn<double>("shift2");
    QTest::addColumn<bool>("valid");
    QTest::newRow("-7 and 15 are the limits") << -7.0 << 15.0 << true;
    QTest::newRow("-8") << -8.0 << 0.0 << false;
    QTest::newRow("16 on channel 2") << 0.0 << 16.0 << false;
    QTest::newRow("15.5 rounds to 16") << 15.5 << 0.0 << false;
    QTest::newRow("-7.5 rounds to -8") << -7.5 << 0.0 << false;
    QTest::newRow("14.5 rounds to 14") << 14.5 << 0.0 << true;
}

void TestScopeProtocol::setupStopsOnBadShift()
{
    QFETCH(double, shift1);
    QFETCH(double, shift2);
    QFETCH(bool, valid);
    const ScopeSetupWords words = ComputeScopeSetup(twoChannels(68, shift1, 67, shift2));
    QCOMPARE(words.shiftsValid, valid);
    if (!valid)
        QCOMPARE(words.word41, 0); // nothing starts
}

// The rows fit a positive-edge word of 256 + 32 per division, rounded and capped at 511, and a
// negative-edge word 512 below it. For example, 4 div gives 384 or -128; 4.3 gives 393.6 and so
// 394; 8 gives 512, capped to 511, or -1.
void TestScopeProtocol::triggerWord_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("positive");
    QTest::addColumn<double>("level");
    QTest::addColumn<bool>("bit");
    QTest::addColumn<int>("word");
    QTest::newRow("4 div positive") << true << true << 4.0 << false << 384;
    QTest::newRow("8 div positive: 512 written 511") << true << true << 8.0 << false << 511;
    QTest::newRow("0 div positive") << true << true << 0.0 << false << 256;
    QTest::newRow("8 div negative") << true << false << 8.0 << false << -1;
    QTest::newRow("0 div negative") << true << false << 0.0 << false << -256;
    QTest::newRow("4 div negative") << true << false << 4.0 << false << -128;
    QTest::newRow("4.3 div positive rounds") << true << true << 4.3 << false << 394;
    // With a bit trigger the level of 6 has no effect: the rows give the 4 div words with the
    // edges swapped, so positive gives -128 and negative gives 384.
    QTest::newRow("bit trigger positive") << true << true << 6.0 << true << -128;
    QTest::newRow("bit trigger negative") << true << false << 6.0 << true << 384;
    QTest::newRow("off") << false << true << 4.0 << false << 0;
    QTest::newRow("off with a bit trigger") << false << false << 4.0 << true << 0;
}

void TestScopeProtocol::triggerWord()
{
    QFETCH(bool, on);
    QFETCH(bool, positive);
    QFETCH(double, level);
    QFETCH(bool, bit);
    QFETCH(int, word);
    QCOMPARE(TriggerWord(on, positive, level, bit), word);
}

// The rows fit 78 - 8 per division, rounded half to even and not below 0. For example, -20 gives
// 238, and 4.9375 gives 78 - 39.5, where 39.5 rounds to 40, giving 38. 10 gives -2, written as 0.
// With the trigger off the word is 80.
void TestScopeProtocol::positionWord_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<double>("position");
    QTest::addColumn<int>("word");
    QTest::newRow("5 div") << true << 5.0 << 38;
    QTest::newRow("10 div") << true << 10.0 << 0;
    QTest::newRow("-20 div") << true << -20.0 << 238;
    QTest::newRow("9.75 div: exactly 78") << true << 9.75 << 0;
    QTest::newRow("9.8125 div: 78.5 halves to 78") << true << 9.8125 << 0;
    QTest::newRow("4.9375 div: 39.5 halves to 40") << true << 4.9375 << 38;
    QTest::newRow("0 div") << true << 0.0 << 78;
    QTest::newRow("off") << false << 5.0 << 80;
}

void TestScopeProtocol::positionWord()
{
    QFETCH(bool, on);
    QFETCH(double, position);
    QFETCH(int, word);
    QCOMPARE(PositionWord(on, position), word);
}

// One input is used twice to show that the trigger switch decides words 44 and 45, while the time
// base word follows 24 ms/div to 22 either way.
void TestScopeProtocol::setupTriggerAndPosition()
{
    ScopeSetupInput input = twoChannels(68, 0, 67, 0);
    input.timeBase = 24;
    input.triggerOn = false;
    input.triggerLevel = 4;
    ScopeSetupWords words = ComputeScopeSetup(input);
    QCOMPARE(words.word44, 0);
    QCOMPARE(words.word45, 80);
    QCOMPARE(words.word41, 22);
    QVERIFY(!words.levelReset);

    input.triggerOn = true;
    input.positiveEdge = false;
    input.triggerPosition = -20;
    words = ComputeScopeSetup(input);
    QCOMPARE(words.word44, -128);
    QCOMPARE(words.word45, 238);
}

// Bit 15 of the options word is set when saturation is off. A word comes back only when that bit
// must change, and the other 15 bits are kept, as 0xFFFF with saturation ticked giving 0x7FFF
// shows.
void TestScopeProtocol::optionsWriteBack_data()
{
    QTest::addColumn<int>("read");
    QTest::addColumn<bool>("saturation");
    QTest::addColumn<int>("written"); // -1: nothing written
    QTest::newRow("0x8004 ticked is cleared") << int(qint16(0x8004)) << true << 0x0004;
    QTest::newRow("0x0004 ticked: nothing") << 0x0004 << true << -1;
    QTest::newRow("0x0004 not ticked is set") << 0x0004 << false << int(qint16(0x8004));
    QTest::newRow("0x8004 not ticked: nothing") << int(qint16(0x8004)) << false << -1;
    QTest::newRow("0xFFFF ticked keeps the other bits") << -1 << true << 0x7FFF;
}

void TestScopeProtocol::optionsWriteBack()
{
    QFETCH(int, read);
    QFETCH(bool, saturation);
    QFETCH(int, written);
    const std::optional<int> result = OptionsWriteBack(read, saturation);
    QCOMPARE(result.has_value(), written != -1);
    if (result)
        QCOMPARE(*result, written);
}

// Word 45 is read twice: the high byte comes from the first reading and the low byte from the
// second. With X = high + (low mod 80), the rows give X + 1, with 80 taken off above 179 and
// values below 100 raised to 100. For example, 0x6D2B gives 109 + 43 = 152 and so 153; 183 gives
// 184 - 80 = 104; 258 gives 179.
void TestScopeProtocol::firstSampleParameter_data()
{
    QTest::addColumn<int>("first45");
    QTest::addColumn<int>("second45");
    QTest::addColumn<int>("parameter");
    QTest::newRow("0x6D2B: X 152") << 0x6D2B << 0x6D2B << 153;
    QTest::newRow("0x64F4: low 244 mod 80") << 0x64F4 << 0x64F4 << 105;
    QTest::newRow("high from the first, low from the second") << 0x6D00 << 0x002B << 153;
    QTest::newRow("X 178 gives the last word") << 0xB200 << 0xB200 << 179;
    QTest::newRow("X 179 wraps to 100") << 0xB300 << 0xB300 << 100;
    QTest::newRow("X 183") << 0xB205 << 0xB205 << 104;
    QTest::newRow("X 0 limited to 100") << 0x0000 << 0x0000 << 100;
    QTest::newRow("high 179, low 79: X 258") << 0xB34F << 0xB34F << 179;
    // A high byte past the ring places no record (-1: nothing).
    QTest::newRow("high 180 past the ring") << 0xB400 << 0xB400 << -1;
    QTest::newRow("negative reading: high 255") << int(qint16(0xFF01)) << int(qint16(0xFF01)) << -1;
    QTest::newRow("high 255, low 79") << int(qint16(0xFF4F)) << int(qint16(0xFF4F)) << -1;
}

void TestScopeProtocol::firstSampleParameter()
{
    QFETCH(int, first45);
    QFETCH(int, second45);
    QFETCH(int, parameter);
    QCOMPARE(FirstSampleParameter(first45, second45).value_or(-1), parameter);
}

// The high byte belongs to the trigger channel, so 0x40F0 gives 64 and -16, swapped when channel 2
// triggers.
void TestScopeProtocol::splitSampleWord_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<bool>("triggerOnChannel2");
    QTest::addColumn<int>("channel1");
    QTest::addColumn<int>("channel2");
    QTest::newRow("0x40F0 trigger channel 1") << 0x40F0 << false << 64 << -16;
    QTest::newRow("0x40F0 trigger channel 2") << 0x40F0 << true << -16 << 64;
    QTest::newRow("extremes") << int(qint16(0x807F)) << false << -128 << 127;
    QTest::newRow("all ones") << -1 << false << -1 << -1;
}

void TestScopeProtocol::splitSampleWord()
{
    QFETCH(int, word);
    QFETCH(bool, triggerOnChannel2);
    QFETCH(int, channel1);
    QFETCH(int, channel2);
    const SamplePair pair = SplitSampleWord(word, triggerOnChannel2);
    QCOMPARE(int(pair.channel1), channel1);
    QCOMPARE(int(pair.channel2), channel2);
}

void TestScopeProtocol::decodeRing()
{
    // Ring word of parameter k: high byte k - 100 (channel 1), low byte: sign
    // set on odd k (channel 2 as a bit channel).
    LastReadValues values{};
    // The array is indexed by parameter number, and only the ring's 80 entries are filled.
    for (int k = 100; k <= 179; ++k)
        values[size_t(k)] = qint16(quint16(((k - 100) << 8) | ((k % 2) ? 0x90 : 0x10)));

    TraceStore store;
    store.trace(2).fill(7); // the extra traces are left alone
    // With channel 1 triggering, its high bytes land in trace 1, oldest first: 153..179 fill
    // indices 0..26 and 100..152 fill 27..79.
    QVERIFY(DecodeSampleRing(values, 153, false, false, true, store));
    QCOMPARE(store.trace(1)[0], qint16(53));  // oldest: parameter 153
    QCOMPARE(store.trace(1)[26], qint16(79)); // 179
    QCOMPARE(store.trace(1)[27], qint16(0));  // then 100
    QCOMPARE(store.trace(1)[79], qint16(52)); // newest: 152
    // With the flags passed here, trace 0 shows channel 2 as a bit channel: a low byte with the
    // sign set reads 32 and a clear one reads 0, in the order RingOrder(153) gives.
    for (int i = 0; i < 80; ++i) {
        const int k = RingOrder(153).value()[size_t(i)];
        QCOMPARE(store.trace(0)[size_t(i)], qint16((k % 2) ? 32 : 0));
    }
    QCOMPARE(store.trace(2)[40], qint16(7));

    // Trigger on channel 2: the high byte is channel 2's, shown as a bit channel.
    values[179] = qint16(quint16(0xC010));
    QVERIFY(DecodeSampleRing(values, 100, true, false, true, store));
    QCOMPARE(store.trace(0)[0], qint16(0));   // high byte 0: bit clear
    QCOMPARE(store.trace(0)[79], qint16(32)); // high byte 0xC0: bit set
    QCOMPARE(store.trace(1)[0], qint16(0x10));
    // Channel 1 now comes from the low byte as a plain signed value, so 0x90 reads as -112.
    QCOMPARE(store.trace(1)[1], qint16(-112)); // low byte 0x90

    // A start outside the ring is no walk: nothing is decoded.
    const TraceStore kept = store;
    // 99 and 180 lie just outside the ring; 207 and 255 lie further out.
    for (int first : {99, 180, 207, 255}) {
        QVERIFY(!RingOrder(first));
        QVERIFY(!DecodeSampleRing(values, first, false, false, false, store));
    }
    QCOMPARE(store.trace(0), kept.trace(0));
    QCOMPARE(store.trace(1), kept.trace(1));
}

void TestScopeProtocol::adoptedSetup_data()
{
    QTest::addColumn<QList<int>>("words"); // 41..46
    QTest::addColumn<QList<int>>("channels"); // parameter 1, shift 1, parameter 2, shift 2
    QTest::addColumn<int>("trigger");        // 0 off, 1 positive, -1 negative
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("saturation");
    QTest::addColumn<QString>("timeBase");

    QTest::newRow("a set-up of this tool")
        << QList<int>{8, 0x44FE, -19453, 384, 38, int(qint16(0x8004))} << QList<int>{68, -2, 180, 3} << 1
        << "5.0 div" << "4.0 div" << false << "9 ms/div";
    QTest::newRow("negative edge at the top")
        << QList<int>{22, 67 << 8, 68 << 8, -1, 238, 4} << QList<int>{67, 0, 68, 0} << -1
        << "-20.0 div" << "8.0 div" << true << "23 ms/div";
    QTest::newRow("negative edge at the bottom")
        << QList<int>{1, 0x00F9, 0x000F, -256, 0, 0} << QList<int>{0, -7, 0, 15} << -1
        << "9.8 div" << "0.0 div" << true << "1 ms/div";
    QTest::newRow("no trigger, recorder stopped")
        << QList<int>{0, 52 << 8, 69 << 8, 0, 80, 0} << QList<int>{52, 0, 69, 0} << 0
        << "-0.2 div" << "0.0 div" << true << "";
    QTest::newRow("65536 ms/div comes back")
        << QList<int>{-4096, 0, 0, 511, 78, 0} << QList<int>{0, 0, 0, 0} << 1
        << "0.0 div" << "8.0 div" << true << "65536 ms/div";
    // 0xFA01 splits into parameter 250 and shift 1.
    QTest::newRow("channel number beyond 207 kept")
        << QList<int>{3, int(qint16(0xFA01)), 0, 300, 40, 0} << QList<int>{250, 1, 0, 0} << 1
        << "4.8 div" << "1.4 div" << true << "3 ms/div";
}

void TestScopeProtocol::adoptedSetup()
{
    QFETCH(QList<int>, words);
    QFETCH(QList<int>, channels);
    QFETCH(int, trigger);
    QFETCH(QString, position);
    QFETCH(QString, level);
    QFETCH(bool, saturation);
    QFETCH(QString, timeBase);

    // The six entries stand for recorder words 41 to 46 in order.
    std::array<int, 6> read{};
    std::copy(words.begin(), words.end(), read.begin());
    const AdoptedScopeSetup adopted = DecodeAdoptedSetup(read);
    QCOMPARE(adopted.parameters[0], channels[0]);
    QCOMPARE(adopted.shifts[0], channels[1]);
    QCOMPARE(adopted.parameters[1], channels[2]);
    QCOMPARE(adopted.shifts[1], channels[3]);
    QCOMPARE(adopted.triggerOn, trigger != 0);
    if (trigger != 0) {
        QCOMPARE(adopted.positiveEdge, trigger > 0);
        // Every row with the trigger on expects channel 1.
        QCOMPARE(adopted.triggerChannel, 1);
    }
    QCOMPARE(adopted.positionText, position);
    QCOMPARE(adopted.levelText, level);
    QCOMPARE(adopted.valuesSaturation, saturation);
    QCOMPARE(adopted.recordRunning, !timeBase.isEmpty());
    QCOMPARE(adopted.timeBaseText, timeBase);
}

// Creates no application object.
QTEST_APPLESS_MAIN(TestScopeProtocol)
#include "tst_scope_protocol.moc"
