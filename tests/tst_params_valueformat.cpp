// Conversions between raw words, display values and texts: the number format,
// the tolerant number reader, scaled parameter values and the small word forms.
#include "app/AppState.h"
#include "app/DriveIdentity.h"
#include "params/ValueFormat.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
// Base catalogue, optionally with an asynchronous motor (parameter 11 as cosine/sine pair).
std::unique_ptr<AppState> Catalogue(bool asynchronousMotor = false)
{
    // Each call builds a fresh state on the heap, so a row that switches the motor type never
    // changes the catalogue another row sees. The motor type is set before ApplyIdentityCatalogue
    // runs, so that step sees the asynchronous motor; rows with the flag expect parameter 11 as a
    // cosine, rows without it expect a plain word.
    auto state = std::make_unique<AppState>();
    ResetCatalogue(*state);
    if (asynchronousMotor) {
        state->session.MotorType = 1;
        ApplyIdentityCatalogue(*state);
    }
    return state;
}
} // namespace

// Data-driven Qt Test cases: each _data slot adds named columns and rows, QTest runs the matching
// slot once per row, and QFETCH reads a column by name, so its type must match the addColumn type.
class ValueFormat : public QObject
{
    Q_OBJECT
private slots:
    void formatNumber_data();
    void formatNumber();
    void formatParameterValue_data();
    void formatParameterValue();
    void parseNumber_data();
    void parseNumber();
    void parseLeadingNumber_data();
    void parseLeadingNumber();
    void parseNumberOfANumberGoesThroughItsText();
    void parseParameterValue_data();
    void parseParameterValue();
    void roundHalfEven_data();
    void roundHalfEven();
    void toHex4_data();
    void toHex4();
    void toBinary16_data();
    void toBinary16();
    void toBinary16PutsBitKAtPosition16MinusK();
    void toSigned16_data();
    void toSigned16();
    void lastWord_data();
    void lastWord();
    void toUpperUnderscore_data();
    void toUpperUnderscore();
};

// The rows pin the decimal bands for values that are not whole: below 0.99 three decimals, below
// 9.9 two, below 99.5 one, else none. For example 12.34 falls in the one-decimal band and gives
// "12.3", while 150.7 gives "151".
void ValueFormat::formatNumber_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("text");

    // Whole numbers: plain digits.
    QTest::newRow("3") << 3.0 << "3";
    QTest::newRow("-37") << -37.0 << "-37";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("large whole") << 123456789.0 << "123456789";
    // At 15 significant digits this value reads 2.00000000000000, so it counts as whole and prints
    // without decimals.
    QTest::newRow("whole at 15 digits") << 2.0000000000000004 << "2";
    // Whatever binary rounding the division and product leave, the result prints as a plain -10.
    QTest::newRow("-10 from -10/32767 x 32767") << (-10.0 / 32767.0) * 32767.0 << "-10";

    // Decimals by magnitude; a value on a bound takes the fewer decimals.
    QTest::newRow("0.5") << 0.5 << "0.500";
    QTest::newRow("-0.5") << -0.5 << "-0.500";
    QTest::newRow("12.34") << 12.34 << "12.3";
    QTest::newRow("150.7") << 150.7 << "151";
    QTest::newRow("9.9 bound") << 9.9 << "9.9";
    QTest::newRow("9.89") << 9.89 << "9.89";
    QTest::newRow("0.99 bound") << 0.99 << "0.99";
    QTest::newRow("0.989") << 0.989 << "0.989";
    QTest::newRow("99.5 bound") << 99.5 << "100";
    QTest::newRow("98.5") << 98.5 << "98.5";
    QTest::newRow("-12.34") << -12.34 << "-12.3";
    // The float nearest 9.9 widens to 9.8999996..., just under the 9.9 bound, so it takes two
    // decimals and prints "9.90".
    QTest::newRow("single 9.9 lies below the bound") << double(9.9f) << "9.90";
    // 98.96 lies in the one-decimal band, and rounding then carries it to 99.0; the band is chosen
    // before rounding.
    QTest::newRow("rounding crosses a bound") << 98.96 << "99.0";

    // Ties go away from zero on the decimal form; rounding to zero drops the sign.
    QTest::newRow("tie 166.5") << 166.5 << "167";
    QTest::newRow("tie -166.5") << -166.5 << "-167";
    // 1.005 is stored slightly below 1.005, so rounding the binary value would give 1.00; the
    // expected 1.01 shows the tie is judged on the decimal digits. The 1.00499 row shows that a
    // value truly below the tie still rounds down.
    QTest::newRow("decimal tie 1.005") << 1.005 << "1.01";
    QTest::newRow("tie 0.0625") << 0.0625 << "0.063";
    QTest::newRow("below a tie") << 1.00499 << "1.00";
    QTest::newRow("tiny negative") << -0.0001 << "0.000";
    QTest::newRow("tiny") << 1e-20 << "0.000";
}

void ValueFormat::formatNumber()
{
    QFETCH(double, x);
    QFETCH(QString, text);
    QCOMPARE(FormatNumber(x), text);
}

// Each text is the display value, one blank, then the catalogue unit; a parameter with no unit
// keeps the trailing blank, as in "7 ".
void ValueFormat::formatParameterValue_data()
{
    QTest::addColumn<bool>("asynchronousMotor");
    QTest::addColumn<int>("parameter");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("text");

    QTest::newRow("23 raw 40: single product exactly 37") << false << 23 << 40 << "37 RPM";
    // If raw 40 gives 37, each raw step is 0.925, so raw 3 gives 2.775, and the tie rounds away
    // from zero to "2.78".
    QTest::newRow("23 raw 3") << false << 23 << 3 << "2.78 RPM";
    QTest::newRow("68 raw -40") << false << 68 << -40 << "-37 RPM";
    // The scaled product lands just off 90, so it is not whole and takes the one-decimal band,
    // giving "90.0".
    QTest::newRow("1 raw 16384: not whole") << false << 1 << 16384 << "90.0 DEG";
    QTest::newRow("29 raw 3: 166.5") << false << 29 << 3 << "167 RPM/s";
    QTest::newRow("97 raw 0: no negative zero") << false << 97 << 0 << "0 V";
    // Parameter 97 scales by a negative factor, so the largest positive word shows as -10 V.
    QTest::newRow("97 raw 32767") << false << 97 << 32767 << "-10 V";
    QTest::newRow("36 undefined, no unit") << false << 36 << 7 << "7 ";
    QTest::newRow("66 unit with degree sign") << false << 66 << 45 << "45 \u00B0C";
    // The cosine is the low byte over 127: 0x66 is 102, and 102/127 is 0.8031, which prints as
    // "0.803". The high byte plays no part, as the next two rows confirm.
    QTest::newRow("11 cosine 0x4C66") << true << 11 << 19558 << "0.803 ";
    QTest::newRow("11 cosine 1 is whole") << true << 11 << 127 << "1 ";
    QTest::newRow("11 cosine, high byte ignored") << true << 11 << 0x7F66 << "0.803 ";
    QTest::newRow("11 cosine of a negative word") << true << 11 << (0x8066 - 65536) << "0.803 ";
    QTest::newRow("11 without the mark is a plain word") << false << 11 << 19558 << "19558 ";
}

void ValueFormat::formatParameterValue()
{
    QFETCH(bool, asynchronousMotor);
    QFETCH(int, parameter);
    QFETCH(int, raw);
    QFETCH(QString, text);
    const auto state = Catalogue(asynchronousMotor);
    // FormatParameterValue takes the catalogue, not the whole state, so the motor type only
    // matters through what ApplyIdentityCatalogue put in the catalogue.
    QCOMPARE(FormatParameterValue(state->catalogue, raw, parameter), text);
}

// The reader skips leading blanks, ignores blanks, tabs and line feeds inside the number, takes
// the first comma as the decimal point, drops one percent sign, accepts E or D exponents, and
// stops at the first character that cannot continue the number. Hex with up to four digits reads
// as a signed 16-bit word; longer hex reads as 32-bit.
void ValueFormat::parseNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");

    QTest::newRow("comma and percent, leading blanks") << "  2,5%" << 2.5;
    QTest::newRow("exponent") << "1.5e3" << 1500.0;
    QTest::newRow("D exponent") << "1.5D2" << 150.0;
    QTest::newRow("negative exponent") << "2E-1" << 0.2;
    QTest::newRow("exponent without digits stops") << "1.5E" << 1.5;
    QTest::newRow("exponent sign without digits") << "1.5e+x" << 1.5;
    QTest::newRow("unit after number") << "1500 RPM" << 1500.0;
    QTest::newRow("no number") << "RPM" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("sign alone") << "-" << 0.0;
    QTest::newRow("point alone") << "." << 0.0;
    QTest::newRow("leading point") << "+.5" << 0.5;
    QTest::newRow("negative, comma, blank before percent") << "-12,5 %" << -12.5;
    QTest::newRow("blanks tabs line feeds inside") << "1 2\t3\n4" << 1234.0;
    QTest::newRow("only first comma") << "1,5,5" << 1.5;
    QTest::newRow("second point stops") << "3.2.1" << 3.2;
    QTest::newRow("only one percent removed") << "12%%" << 12.0;
    QTest::newRow("percent then trailing blanks") << "50%  " << 50.0;
    QTest::newRow("hex 7FFF") << "&H7FFF" << 32767.0;
    QTest::newRow("hex FFFF is a word") << "&HFFFF" << -1.0;
    QTest::newRow("hex 8000") << "&H8000" << -32768.0;
    QTest::newRow("hex lower case") << "&h1f" << 31.0;
    QTest::newRow("hex five digits is 32-bit") << "&H0FFFF" << 65535.0;
    QTest::newRow("hex 10000") << "&H10000" << 65536.0;
    QTest::newRow("hex eight digits") << "&HFFFFFFFF" << -1.0;
    QTest::newRow("hex stops at non-digit") << "&H1G" << 1.0;
    QTest::newRow("hex without digits") << "&HG" << 0.0;
    // Octal that fits in 16 bits wraps to a signed word, so 177777 gives -1, while 200000, at
    // 65536, stays unsigned.
    QTest::newRow("octal word") << "&O177777" << -1.0;
    QTest::newRow("octal small") << "&O17" << 15.0;
    QTest::newRow("octal beyond a word") << "&O200000" << 65536.0;
    QTest::newRow("octal stops at 8") << "&O178" << 15.0;
}

void ValueFormat::parseNumber()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(ParseNumber(text), value);
}

// Entries that write to the drive tell "no number" apart from 0.
void ValueFormat::parseLeadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hasNumber");
    QTest::addColumn<double>("value");

    QTest::newRow("letters") << "abc" << false << 0.0;
    QTest::newRow("unit alone") << "RPM" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("blanks") << "   " << false << 0.0;
    QTest::newRow("sign alone") << "-" << false << 0.0;
    QTest::newRow("point alone") << "." << false << 0.0;
    QTest::newRow("percent alone") << "%" << false << 0.0;
    QTest::newRow("hex prefix alone") << "&H" << false << 0.0;
    QTest::newRow("hex without digits") << "&Hzz" << false << 0.0;
    QTest::newRow("octal without digits") << "&O9" << false << 0.0;
    QTest::newRow("zero") << "0" << true << 0.0;
    QTest::newRow("hex zero") << "&H0" << true << 0.0;
    // The number is read up to the first letter; the rest is ignored, but the result still counts
    // as found.
    QTest::newRow("trailing text") << "12abc" << true << 12.0;
    QTest::newRow("exponent without digits") << "1.5E" << true << 1.5;
    QTest::newRow("comma and percent") << "  -2,5%" << true << -2.5;
    QTest::newRow("hex word") << "&HFFFF" << true << -1.0;
}

void ValueFormat::parseLeadingNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, hasNumber);
    QFETCH(double, value);
    const std::optional<double> number = ParseLeadingNumber(text);
    QCOMPARE(number.has_value(), hasNumber);
    // The value is checked only when a number was found. Rows without a number carry 0.0, so the
    // ParseNumber check below holds for every row.
    if (number)
        QCOMPARE(*number, value);
    // The tolerant reading is unchanged: no number still reads 0.
    QCOMPARE(ParseNumber(text), value);
}

void ValueFormat::parseNumberOfANumberGoesThroughItsText()
{
    QCOMPARE(ParseNumber(1500.0), 1500.0);
    QCOMPARE(ParseNumber(-2.5), -2.5);
    QCOMPARE(ParseNumber(1e20), 1e20);
    // Written with 15 significant digits, so binary noise beyond them is gone.
    QVERIFY(0.1 + 0.2 != 0.3);
    // 0.1 + 0.2 is 0.30000000000000004; at 15 significant digits that reads 0.300000000000000,
    // which parses back as exactly 0.3.
    QCOMPARE(ParseNumber(0.1 + 0.2), 0.3);
}

// The display value is turned back into a raw word by the inverse scale. It is rounded half to
// even and then limited to the signed 16-bit range, so rounding can push a value past the limit
// before the clamp applies.
void ValueFormat::parseParameterValue_data()
{
    QTest::addColumn<bool>("asynchronousMotor");
    QTest::addColumn<int>("parameter");
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("raw");

    QTest::newRow("limited above") << false << 36 << 100000.0 << 32767;
    QTest::newRow("limited below") << false << 36 << -100000.0 << -32768;
    // 32767.5 rounds to the even 32768, which is out of range, so it is clamped to 32767; -32768.5
    // rounds to the even -32768 and stays as it is.
    QTest::newRow("32767.5 rounds past the limit") << false << 36 << 32767.5 << 32767;
    QTest::newRow("-32768.5 rounds to even, inside") << false << 36 << -32768.5 << -32768;
    QTest::newRow("infinity") << false << 36 << std::numeric_limits<double>::infinity() << 32767;
    QTest::newRow("-0.4") << false << 36 << -0.4 << 0;
    QTest::newRow("2.5 to even") << false << 36 << 2.5 << 2;
    QTest::newRow("3.5 to even") << false << 36 << 3.5 << 4;
    QTest::newRow("62.5 to even") << false << 36 << 62.5 << 62;
    QTest::newRow("63.5 to even") << false << 36 << 63.5 << 64;
    QTest::newRow("-2.5 to even") << false << 36 << -2.5 << -2;
    QTest::newRow("23: 37 RPM") << false << 23 << 37.0 << 40;
    QTest::newRow("1: 90 DEG") << false << 1 << 90.0 << 16384;
    QTest::newRow("97: negative scale") << false << 97 << -10.0 << 32767;
    // The word packs the cosine times 127 into the low byte and the sine times 127 into the high
    // byte. For 0.8, the cosine byte is 101.6, rounded to 102 (0x66), and the sine 0.6 gives 76.2,
    // rounded to 76 (0x4C), so the word is 0x4C66 = 19558.
    QTest::newRow("cosine 0.8") << true << 11 << 0.8 << 19558;
    QTest::newRow("cosine 1.5 limited to 1") << true << 11 << 1.5 << 127;
    // The cosine is clamped to 0 before packing, so its sine is 1: the high byte is 127 and the
    // low byte is 0, giving 0x7F00 = 32512.
    QTest::newRow("cosine -0.2 limited to 0") << true << 11 << -0.2 << 32512;
    QTest::newRow("cosine 0.803 shown value") << true << 11 << 0.803 << 19558;
    // The cosine byte is 63.5, which rounds half to even to 64; the sine 0.866 times 127 is
    // 109.99, which rounds to 110.
    QTest::newRow("cosine 0.5") << true << 11 << 0.5 << (110 * 256 + 64);
    QTest::newRow("11 without the mark") << false << 11 << 0.8 << 1;
}

void ValueFormat::parseParameterValue()
{
    QFETCH(bool, asynchronousMotor);
    QFETCH(int, parameter);
    QFETCH(double, x);
    QFETCH(int, raw);
    const auto state = Catalogue(asynchronousMotor);
    QCOMPARE(ParseParameterValue(state->catalogue, x, parameter), raw);
}

// Ties go to the even integer, NaN gives 0, and values beyond the qint64 range saturate to its
// limits.
void ValueFormat::roundHalfEven_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<qint64>("rounded");
    QTest::newRow("63.5") << 63.5 << qint64(64);
    QTest::newRow("62.5") << 62.5 << qint64(62);
    QTest::newRow("-0.5") << -0.5 << qint64(0);
    QTest::newRow("-1.5") << -1.5 << qint64(-2);
    QTest::newRow("0.5") << 0.5 << qint64(0);
    QTest::newRow("2.4999") << 2.4999 << qint64(2);
    QTest::newRow("-2.6") << -2.6 << qint64(-3);
    // The next double above 2.5 is not a tie, so it rounds up to 3.
    QTest::newRow("just above a half") << std::nextafter(2.5, 3.0) << qint64(3);
    QTest::newRow("NaN") << std::nan("") << qint64(0);
    QTest::newRow("huge") << 1e300 << std::numeric_limits<qint64>::max();
    QTest::newRow("huge negative") << -1e300 << std::numeric_limits<qint64>::min();
}

void ValueFormat::roundHalfEven()
{
    QFETCH(double, x);
    QFETCH(qint64, rounded);
    QCOMPARE(RoundHalfEven(x), rounded);
}

// Only the low 16 bits are shown, as four upper-case hex digits, so -1 and 65535 both give FFFF.
void ValueFormat::toHex4_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "0000";
    QTest::newRow("10") << 10 << "000A";
    QTest::newRow("255") << 255 << "00FF";
    QTest::newRow("-1") << -1 << "FFFF";
    QTest::newRow("-2") << -2 << "FFFE";
    QTest::newRow("32767") << 32767 << "7FFF";
    QTest::newRow("-32768") << -32768 << "8000";
    QTest::newRow("65535") << 65535 << "FFFF";
    QTest::newRow("0xABCD upper case") << 0xABCD << "ABCD";
}

void ValueFormat::toHex4()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    QCOMPARE(ToHex4(value), text);
}

void ValueFormat::toBinary16_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("5") << 5 << "0000000000000101";
    QTest::newRow("-1") << -1 << "1111111111111111";
    QTest::newRow("-32768") << -32768 << "1000000000000000";
    QTest::newRow("0x1234") << 0x1234 << "0001001000110100";
    QTest::newRow("65535") << 65535 << "1111111111111111";
}

void ValueFormat::toBinary16()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    QCOMPARE(ToBinary16(value), text);
}

void ValueFormat::toBinary16PutsBitKAtPosition16MinusK()
{
    // ToSigned16 turns 1 << 15 (32768) into -32768, so every input stays within the signed word
    // range. Bit 0 must land at index 15, the last character.
    for (int k = 0; k < 16; ++k) {
        const QString text = ToBinary16(ToSigned16(1 << k));
        QCOMPARE(text.count(QLatin1Char('1')), 1);
        QCOMPARE(text.at(16 - k - 1), QLatin1Char('1')); // position 16 − k counted from 1
    }
}

// Values from 32768 to 65535 map to negative words by subtracting 65536, so 65535 gives -1; lower
// values pass through unchanged.
void ValueFormat::toSigned16_data()
{
    QTest::addColumn<int>("u");
    QTest::addColumn<int>("value");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("32767") << 32767 << 32767;
    QTest::newRow("32768") << 32768 << -32768;
    QTest::newRow("65535") << 65535 << -1;
}

void ValueFormat::toSigned16()
{
    QFETCH(int, u);
    QFETCH(int, value);
    QCOMPARE(ToSigned16(u), value);
}

// The word is the text after the last blank: a trailing blank gives an empty word, and text
// without a blank is returned whole.
void ValueFormat::lastWord_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("word");
    QTest::newRow("drive type caption") << "Drive type PA05" << "PA05";
    QTest::newRow("ends in a blank") << "Drive type " << "";
    QTest::newRow("no blank") << "PA05" << "PA05";
    QTest::newRow("two blanks") << "a  b" << "b";
    QTest::newRow("empty") << "" << "";
}

void ValueFormat::lastWord()
{
    QFETCH(QString, text);
    QFETCH(QString, word);
    QCOMPARE(LastWord(text), word);
}

// After the outer blanks are trimmed, each inner blank becomes its own underscore, so two blanks
// give two underscores.
void ValueFormat::toUpperUnderscore_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    QTest::newRow("Apeak") << "Apeak" << "APEAK";
    QTest::newRow("A/s") << "A/s" << "A/S";
    QTest::newRow("inner blank") << "rev 4096" << "REV_4096";
    QTest::newRow("outer blanks trimmed") << "  rev/4096 " << "REV/4096";
    QTest::newRow("each blank") << "a b  c" << "A_B__C";
}

void ValueFormat::toUpperUnderscore()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    QCOMPARE(ToUpperUnderscore(text), result);
}

// This expands to a main that runs the tests under a QCoreApplication without a GUI. The moc
// include below is needed because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(ValueFormat)
#include "tst_params_valueformat.moc"
