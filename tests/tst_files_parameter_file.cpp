// Parameter files: the text written for a drive, the rules used to read it back,
// and saving to / recalling from the simulated drive.
#include "FileBytes.h"
#include "SimWorld.h"
#include "app/AppSettings.h"
#include "app/AppState.h"
#include "core/Profile.h"
#include "files/ParameterFile.h"
#include "files/ParameterTransfer.h"
#include "link/DriveLink.h"
#include "link/FrameCodec.h"
#include "params/ParameterCatalogue.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using Outcome = ParameterTransfer::RecallOutcome;

namespace
{
// A fixed date handed to the transfer, so the first line of saved files does not depend on the day
// the tests run.
const QDate FileDate(2024, 5, 24);
// A value no test file holds.
constexpr int LeftAlone = 0x1111;

// One simulated drive on a loopback line, identified, with the transfer commands.
struct World : SimWorld
{
    // Built on the world's state, link and person, so it talks to the simulated drive and takes
    // its answers from the scripted person.
    ParameterTransfer transfer{state, link, person};

    explicit World(const SimConfig &config = {}) : SimWorld(config)
    {
        link.ConnectDrive();
        // Each save made in this world puts FileDate into the file's first line.
        transfer.setFileDate(FileDate);
    }
    // The transfer takes the path as given.
    QString path(const QString &name) const { return folder.filePath(name); }
};

// A parameter file written by hand: Param.0 is the drive's own word, Param.n (n = 1..63)
// holds 100 + n unless given otherwise; keys in `missing` are left out.
QByteArray HandFile(int driveWord, const QMap<int, QByteArray> &values = {}, const QSet<int> &missing = {})
{
    // The three header lines follow a saved file's layout before the [PARAMETERS] section.
    QByteArray text = ";Filename: HAND.VRX\r\n;Drive:    PB10\r\n;Notes:    by hand\r\n[PARAMETERS]\r\n";
    for (int n = 0; n < 64; ++n) {
        if (missing.contains(n))
            continue;
        // A value from the map wins even when it is empty, so rows can write "" or letters;
        // Param.0 defaults to the drive word passed in.
        const QByteArray value = values.value(n, QByteArray::number(n == 0 ? driveWord : 100 + n));
        text += "Param." + QByteArray::number(n) + '=' + value + "\r\n";
    }
    return text;
}

// Takes the line of key Param.n out of a file.
void RemoveKey(const QString &path, int parameter)
{
    const QByteArray bytes = ReadBytes(path);
    const QByteArray line = "Param." + QByteArray::number(parameter) + '=';
    // Searching with the preceding CR LF anchors the match at the start of a line; when the key is
    // missing, indexOf gives -1 and start becomes 1, which the next check rejects.
    const qsizetype start = bytes.indexOf("\r\n" + line) + 2;
    QVERIFY(start > 1);
    // The cut runs through the line's own CR LF, so the lines on either side stay whole.
    const qsizetype end = bytes.indexOf("\r\n", start) + 2;
    WriteBytes(path, bytes.left(start) + bytes.mid(end));
    // The key no longer appears anywhere in the file.
    QVERIFY(!ReadBytes(path).contains(line));
}

// Only this parameter is defined, so the text written for it depends only on the name, unit and
// scale given.
ParameterCatalogue Catalogue(int parameter, const QString &name, const QString &unit, Scale scale)
{
    ParameterCatalogue catalogue;
    catalogue.define(parameter, name, unit, scale);
    return catalogue;
}

// Saved golden file of the default simulated drive, lines 2.. (line 1 carries the user's date).
const char *const GoldenLines[] = {
    ";Drive:    PB10            S/N: 24001   Firmware: 2020",
    ";Notes:    Golden notes",
    "[PARAMETERS]",
    "Param.0=3       ;Pair of motor Poles             3 Pairs",
    "Param0b=        ;Feedback Resolver",
    "Param.1=-1      ;Resolver shift angle            0 DEG",
    "Param.2=0       ;Motor Thermostat n/o or n/c     0 ",
    "Param.3=1200    ;Maximum motor current           0.7 Arms",
    "Param.4=12288   ;Nominal motor current           7.5 Arms",
    "Param.5=2000    ;I2t motor                       2000 ms",
    "Param.6=1200    ;Current loop Prop. gain (Kp)    1200 ",
    "Param.7=300     ;Current loop Integral gain (Ki) 300 ",
    "Param.8=0       ;Current loop Diff. gain (Kd)    0 ",
    "Param.9=0       ;Phase advance                   0 ",
    "Param.10=32767  ;External I-limit/Loop select    20 Arms",
    "Param.11=0",
    "Param.12=32767  ;Adj.factor sine/cosine          1 ",
    "Param.13=0      ;Power down back-up              0 ",
    "Param.14=0      ;Encoder input configuration     0 ",
    "Param.15=0      ;Optional delay                  0 ",
    "Param.16=0",
    "Param.17=1024   ;Encoder resolution              1024 ppr",
    "Param.18=1      ;Encoder marker pulse width      1 ",
    "Param.19=0      ;Encoder marker pulse position   0 DEG",
    "Param.20=800    ;Speed loop Proportional gain    800 ",
    "Param.21=60     ;Speed loop Integral gain        60 ",
    "Param.22=0      ;Speed loop Differential gain    0 ",
    "Param.23=3243   ;Maximum speed (for 10V input)   2999.8 RPM",
    "Param.24=0      ;End limit switches n/o or n/c   0 ",
    "Param.25=0      ;Direction stop                  0 ",
    "Param.26=0      ;Speed or Current loop control   0 ",
    "Param.27=1      ;Digital/Analog/Other command    1 ",
    "Param.28=-150   ;Analog command offset           -45 mV",
    "Param.29=0      ;Command slope                   0 RPM/s",
    "Param.30=0      ;Monitoring Relay Rdy/Ala/Ena    0 ",
    "Param.31=0      ;Enable hardware/serial/edge     0 ",
    "Param.32=0      ;Watchdog soft.communication     0 ",
    "Param.33=0      ;Alarm latch                     0 ",
    "Param.34=4      ;Encoder Dead Window             4 rev/4096",
    "Param.35=100    ;Motor brake delay               100 ms",
    "Param.36=0",
    "Param.37=0",
    "Param.38=25     ;SSI number total of bit         25 ",
    "Param.39=12     ;SSI number of bit / revolution  12 ",
    "Param.40=0      ;IU/CU cyclic transmit period    0 ms",
    "Param.41=0      ;Scope parameter 1               0 ",
    "Param.42=0      ;Scope parameter 2               0 ",
    "Param.43=0      ;Scope parameter 3               0 ",
    "Param.44=0      ;Scope parameter 4               0 ",
    "Param.45=0      ;Scope parameter 5               0 ",
    "Param.46=0      ;Scope options                   0 ",
    "Param.47=0",
    "Param.48=0      ;IU/CU command                   0 ",
    "Param.49=0      ;Cyclic parameter address        0 ",
    "Param.50=1234   ;Digital command                 285.4 RPM",
    "Param.51=63     ;Status disp.7 segment value     63 ",
    "Param.52=0      ;Motor revolutions counter       0 rev",
    "Param.53=0      ;Encoder input counter           0 ",
    "Param.54=0",
    "Param.55=0",
    "Param.56=0",
    "Param.57=0",
    "Param.58=0",
    "Param.59=0",
    "Param.60=0      ;Internal register1              0 ",
    "Param.61=0      ;Internal register2              0 ",
    "Param.62=0      ;Internal register3              0 ",
    "Param.63=-32768 ;Internal register4              -32768 ",
    "Param.64=-32256 ;Statusregister                  -32256 ",
    "Param.65=0      ;Alarm register                  0 ",
    "Param.66=35     ;Heatsink temperature            35 \xB0" "C",
    "Param.67=0      ;Instant current                 0 Apeak",
    "Param.68=0      ;Instant speed                   0 RPM",
    "Param.69=0      ;Resolver position               0 DEG",
    "Param.70=0",
    "Param.71=1      ;Axis address                    1 ",
    "Param.72=1312   ;Monitor version                 1312 ",
    "Param.73=2020   ;Firmware version                2020 ",
    "Param.74=12     ;FPGA version                    12 ",
    "Param.75=0",
    "Param.76=0",
    "Param.77=0",
    "Param.78=0",
    "Param.79=0",
    "Param.80=9      ;IO2 out                         9 ",
    "Param.81=0",
    "Param.82=45     ;FAN switch on temperature       45 ",
    "Param.83=1      ;Control Unit ID                 1 ",
    "Param.84=20     ;Commutations dead time          20 ",
    "Param.85=0      ;Options 2                       0 ",
    "Param.86=20     ;Maximum drive current           20 Arms",
    "Param.87=10     ;Nominal cont. drive current     10 Arms",
    "Param.88=1000   ;Maximal drive I2t               1000 ",
    "Param.89=1      ;Power modules                   1 ",
    "Param.90=400    ;Line voltage input              400 V",
    "Param.91=0      ;Options 1                       0 ",
    "Param.92=210    ;Hardware version                210 ",
    "Param.93=2103   ;Delivery date                   2103 ",
    "Param.94=0      ;Customer                        0 ",
    "Param.95=24001  ;Serial Number                   24001 ",
};
} // namespace

class ParameterFileTest : public QObject
{
    Q_OBJECT
private slots:
    // The file bytes pinned below are those of the C locale, whatever the machine's.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Writing
    void headerLines_data();
    // Each header row is built with the fixed date text "24/05/2024" and firmware 2020.
    void headerLines();
    void valueLayout_data();
    void valueLayout();
    void displayValue_data();
    void displayValue();
    void displayValueTakesRegionalSeparator_data();
    void displayValueTakesRegionalSeparator();
    void driveWord_data();
    void driveWord();
    void feedbackComment_data();
    void feedbackComment();
    void goldenFile();
    void motorAndFeedbackKeys_data();
    void motorAndFeedbackKeys();
    void readBackByConfigparser();

    // Reading
    void notes_data();
    void notes();
    void valueWord_data();
    void valueWord();

    // Save and recall against the drive
    void saveThenRecallRestoresDrive();
    void missingKeyAnsweredYes();
    void missingKeyAnsweredNoStopsCleanly();
    void pauseAfterFirstStore_data();
    void pauseAfterFirstStore();
    void refusals();
    void failedReadKeepsFile_data();
    void failedReadKeepsFile();
    void fileErrors();
    void badFiles_data();
    void badFiles();
};

// ---- Writing ------------------------------------------------------------------

void ParameterFileTest::headerLines_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("serial");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("line1");
    QTest::addColumn<QString>("line2");
    QTest::addColumn<QString>("line3");

    const QString date = QStringLiteral("Date:     24/05/2024");
    // The title is padded to 29 characters ("A.VRX" is 5, plus 24 blanks), so ";Filename: " (11
    // characters) and the title reach column 40 before the date.
    QTest::newRow("short title") << "A.VRX" << "PB10" << 24001 << "first try"
                                 << ";Filename: A.VRX" + QString(24, u' ') + date
                                 << ";Drive:    PB10            S/N: 24001" + QString(3, u' ') + "Firmware: 2020"
                                 << ";Notes:    first try";
    // A 29-character title needs no padding and still fills the 40 columns.
    QTest::newRow("29-character title fills 40") << "ABCDEFGHIJKLMNOPQRSTUVWXY.VRX" << "PA05" << 7 << ""
                                                 << ";Filename: ABCDEFGHIJKLMNOPQRSTUVWXY.VRX" + date
                                                 << ";Drive:    PA05            S/N: 7" + QString(7, u' ') + "Firmware: 2020"
                                                 << ";Notes:    ";
    // A 35-character title is neither cut nor padded, so it pushes the date to the right.
    QTest::newRow("35-character title") << "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234.VRX" << "PB10" << 1 << "x"
                                        << ";Filename: ABCDEFGHIJKLMNOPQRSTUVWXYZ01234.VRX" + date
                                        << ";Drive:    PB10            S/N: 1" + QString(7, u' ') + "Firmware: 2020"
                                        << ";Notes:    x";
    // Twelve blanks follow the drive part whatever its length, and the CR and LF in the notes each
    // become a blank, giving "a  b".
    QTest::newRow("long drive part, negative serial") << "B.VRX" << "PB100EXTRA" << -12345 << "a\r\nb"
                                                      << ";Filename: B.VRX" + QString(24, u' ') + date
                                                      << ";Drive:    PB100EXTRA            S/N: -12345Firmware: 2020"
                                                      << ";Notes:    a  b";
}

void ParameterFileTest::headerLines()
{
    QFETCH(QString, title);
    QFETCH(QString, model);
    QFETCH(int, serial);
    QFETCH(QString, notes);
    // Each line builder is tested on its own with the same header.
    ParameterFile::Header header{title, QStringLiteral("24/05/2024"), model, serial, 2020, notes};
    QFETCH(QString, line1);
    QCOMPARE(ParameterFile::FilenameLine(header), line1);
    QFETCH(QString, line2);
    QCOMPARE(ParameterFile::DriveLine(header), line2);
    QFETCH(QString, line3);
    QCOMPARE(ParameterFile::NotesLine(header), line3);
}

void ParameterFileTest::valueLayout_data()
{
    QTest::addColumn<int>("parameter");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("value");

    // "Param.3=" is 8 characters and the raw value is padded to 8, so ";" falls in column 17; the
    // name is padded to 32, so the display value 1200 × 0.01 = 12 starts in column 50.
    QTest::newRow("parameter 3, raw 1200") << 3 << "Maximum motor current" << "Arms" << 1200
                                           << "1200    ;Maximum motor current" + QString(11, u' ') + "12 Arms";
    // "Param.12=" is one character longer, so "300" gets only 4 blanks and ";" stays in column 17.
    QTest::newRow("key one longer from 10") << 12 << "Adj.factor sine/cosine" << "" << 300
                                            << "300    ;Adj.factor sine/cosine" + QString(10, u' ') + "3 ";
    // A name that is just the parameter's number writes the raw value alone, with no comment.
    QTest::newRow("name is its number") << 16 << "16" << "" << -5 << "-5";
    // The name " abc  " also gets no comment, while the four-character "abcd" in the next row
    // does.
    QTest::newRow("three characters") << 16 << " abc  " << "V" << 7 << "7";
    QTest::newRow("four characters") << 16 << "abcd" << "V" << 7 << "7      ;abcd" + QString(28, u' ') + "0.1 V";
    // "Param.63=" is 9 characters and "-32768" is 6, so one blank reaches column 17; -32768 × 0.01
    // = -327.68 shows as -327.7.
    QTest::newRow("-32768") << 63 << "Internal register4" << "" << -32768
                            << "-32768 ;Internal register4" + QString(14, u' ') + "-327.7 ";
    // A 31-character name plus one blank fills the 32 columns exactly.
    QTest::newRow("31-character name") << 5 << "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234" << "ms" << 2000
                                       << "2000    ;ABCDEFGHIJKLMNOPQRSTUVWXYZ01234 20 ms";
    // Trailing blanks count toward the name's width: 11 characters plus 21 blanks make 32.
    QTest::newRow("trailing blanks of the name kept") << 5 << "I2t motor  " << "ms" << 2000
                                                      << "2000    ;I2t motor  " + QString(21, u' ') + "20 ms";
}

void ParameterFileTest::valueLayout()
{
    QFETCH(int, parameter);
    QFETCH(QString, name);
    QFETCH(QString, unit);
    QFETCH(int, raw);
    QFETCH(QString, value);
    // Every row uses the scale 0.01.
    const ParameterCatalogue catalogue = Catalogue(parameter, name, unit, Scale::real(0.01));
    const QString text = ParameterFile::ValueText(catalogue, parameter, raw);
    QCOMPARE(text, value);

    // The column checks run only when the catalogue reports the parameter as defined.
    if (!catalogue.isDefined(parameter))
        return;
    // Columns counted from 1 on the whole line: ";" in 17, the name from 18, the value from 50.
    const QString line = ParameterFile::KeyOf(parameter) + u'=' + text;
    // Index 16 is column 17 counted from 1.
    QCOMPARE(line.indexOf(u';'), 16);
    QCOMPARE(line.mid(17, catalogue.name(parameter).size()), catalogue.name(parameter));
    // A blank in column 49 and none in column 50 show that the display value starts exactly at
    // column 50.
    QCOMPARE(line.at(48), u' ');
    QVERIFY(line.at(49) != u' ');
}

void ParameterFileTest::displayValue_data()
{
    QTest::addColumn<int>("parameter");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("single");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("shown");

    QTest::newRow("whole") << 20 << 1.0 << false << 2000 << "2000";
    QTest::newRow("zero") << 20 << 0.3 << false << 0 << "0";
    // 0.25 × 1 = 0.25 is shown with one decimal and rounded up to 0.3.
    QTest::newRow("quarter rounds up") << 20 << 0.25 << false << 1 << "0.3";
    // -0.25 also rounds toward the larger value, to -0.2, not away from zero.
    QTest::newRow("minus quarter rounds up") << 20 << 0.25 << false << -1 << "-0.2";
    // -0.04 rounds to 0 and is shown without a minus sign.
    QTest::newRow("small negative is 0") << 20 << 0.01 << false << -4 << "0";
    // 100 × 32767 = 3276700 is cut to its first six characters, 327670; the next row cuts
    // -15184.35 to -15184.
    QTest::newRow("cut to six") << 20 << 100.0 << false << 32767 << "327670";
    QTest::newRow("negative cut to six") << 20 << 1.23 << false << -12345 << "-15184";
    // With the single-precision scale, 0.23125 × 1234 = 285.3625 is shown as 285.4.
    QTest::newRow("single-precision scale") << 50 << 0.23125 << true << 1234 << "285.4";
    // Parameter 57 reads raw -2 as the unsigned 65534, while raw -1 stays -1.
    QTest::newRow("57 upper half") << 57 << 1.0 << false << -2 << "65534";
    QTest::newRow("57 minus one") << 57 << 1.0 << false << -1 << "-1";
    // For 57 the value keeps its decimals: 0.001 × 65534 is shown as 65.534, and 0.1 × 65534 as
    // 6553.4.
    QTest::newRow("57 not rounded") << 57 << 0.001 << false << -2 << "65.534";
    QTest::newRow("57 single precision") << 57 << 0.1 << true << -2 << "6553.4";
    // Parameter 56 keeps the raw value signed: 0.001 × -2 = -0.002, shown as 0.
    QTest::newRow("56 same raw") << 56 << 0.001 << false << -2 << "0";
}

void ParameterFileTest::displayValue()
{
    QFETCH(int, parameter);
    QFETCH(double, scale);
    QFETCH(bool, single);
    // Rows marked single take the scale as a float.
    const Scale s = single ? Scale::single(float(scale)) : Scale::real(scale);
    const ParameterCatalogue catalogue = Catalogue(parameter, QStringLiteral("Some value"), QString(), s);
    QFETCH(int, raw);
    QFETCH(QString, shown);
    QCOMPARE(ParameterFile::DisplayValue(catalogue, parameter, raw), shown);
}

void ParameterFileTest::displayValueTakesRegionalSeparator_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("parameter");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("shown");

    // The decimal separator follows the default locale, and no thousands grouping is added.
    QTest::newRow("German, tenths") << "de_DE" << 20 << 0.25 << 1 << "0,3";
    QTest::newRow("German, negative") << "de_DE" << 20 << 0.25 << -1 << "-0,2";
    QTest::newRow("German, 57 upper half") << "de_DE" << 57 << 0.001 << -2 << "65,534";
    QTest::newRow("German, whole: no grouping") << "de_DE" << 20 << 100.0 << 32767 << "327670";
    QTest::newRow("French, tenths") << "fr_FR" << 20 << 0.3 << 5 << "1,5";
    QTest::newRow("English, tenths") << "en_US" << 20 << 0.3 << 5 << "1.5";
    QTest::newRow("C, tenths") << "C" << 20 << 0.3 << 5 << "1.5";
}

void ParameterFileTest::displayValueTakesRegionalSeparator()
{
    QFETCH(QString, locale);
    QFETCH(int, parameter);
    QFETCH(double, scale);
    QFETCH(int, raw);
    QFETCH(QString, shown);
    const ParameterCatalogue catalogue = Catalogue(parameter, QStringLiteral("Some value"), QStringLiteral("A"),
                                                   Scale::real(scale));
    // The locale is changed only around the two calls and reset to C straight after, so a failing
    // comparison cannot leave it changed for later tests.
    QLocale::setDefault(QLocale(locale));
    const QString display = ParameterFile::DisplayValue(catalogue, parameter, raw);
    const QString line = ParameterFile::ValueText(catalogue, parameter, raw);
    QLocale::setDefault(QLocale::c());

    QCOMPARE(display, shown);
    // Only the display value changes: the raw value in front of the comment is read back.
    QVERIFY2(line.endsWith(shown + QStringLiteral(" A")), qPrintable(line));
    // Read back with WordOf, the start of the line gives the raw value whatever the locale.
    QCOMPARE(ParameterFile::WordOf(line.left(ParameterFile::ValueCapacity - 1)), raw);
}

void ParameterFileTest::driveWord_data()
{
    QTest::addColumn<int>("polePairs");
    QTest::addColumn<int>("motor");
    QTest::addColumn<int>("feedback");
    QTest::addColumn<int>("word");

    QTest::newRow("brushless resolver 3") << 3 << 0 << 0 << 3;
    QTest::newRow("asynchronous 3") << 3 << 1 << 0 << 19;
    QTest::newRow("REXROTH 6") << 6 << 0 << 5 << 1286;
    QTest::newRow("extended 10, EnDat") << 10 << 0 << 4 << -31734;
    QTest::newRow("extended 32, asynchronous, Hiperface") << 32 << 1 << 2 << -24048;
}

void ParameterFileTest::driveWord()
{
    QFETCH(int, polePairs);
    QFETCH(int, motor);
    QFETCH(int, feedback);
    QFETCH(int, word);
    // Pole-pair counts above 6 use the extended form of the word, as in the rows for 10 and 32.
    const bool extended = polePairs > 6;
    QCOMPARE(ParameterFile::RebuildDriveWord(polePairs, motor, feedback, extended), word);

    // The drive decodes it back into the same fields.
    SimConfig config;
    config.polePairs = polePairs;
    config.motorType = motor;
    config.feedbackType = feedback;
    // The simulated drive builds its word from the same fields; qint16 turns it into the signed
    // value the file holds, hence the negative rows.
    QCOMPARE(word, int(qint16(DriveModel::driveWord(config))));
}

void ParameterFileTest::feedbackComment_data()
{
    QTest::addColumn<int>("feedback");
    QTest::addColumn<int>("parameter14"); // -1: the read failed
    QTest::addColumn<QString>("comment");

    QTest::newRow("resolver") << 0 << 0 << ";Feedback Resolver";
    QTest::newRow("encoder") << 1 << 0 << ";Feedback Encoder";
    QTest::newRow("SCS") << 2 << 2 << ";Feedback Hiperfaces SCS 512";
    QTest::newRow("SCM") << 2 << 7 << ";Feedback Hiperfaces SCM 512";
    QTest::newRow("SNS") << 2 << 18 << ";Feedback Hiperfaces SNS 1024";
    QTest::newRow("SRS") << 2 << 34 << ";Feedback Hiperfaces SRS 1024";
    QTest::newRow("SRM") << 2 << 39 << ";Feedback Hiperfaces SRM 1024";
    // A Hiperface with any other value in parameter 14, or with none read, is written as Unknown.
    QTest::newRow("other Hiperface") << 2 << 3 << ";Feedback Hiperfaces Unknown";
    QTest::newRow("Hiperface, failed read") << 2 << -1 << ";Feedback Hiperfaces Unknown";
    QTest::newRow("UVW") << 3 << 0 << ";Feedback UVW";
    QTest::newRow("EnDat") << 4 << 0 << ";Feedback EnDat";
    // Feedback 5 and above get an empty comment.
    QTest::newRow("REXROTH") << 5 << 0 << "";
    QTest::newRow("15") << 15 << 0 << "";
}

void ParameterFileTest::feedbackComment()
{
    QFETCH(int, parameter14);
    // The table's -1 becomes no value at all.
    const std::optional<int> kind = parameter14 < 0 ? std::nullopt : std::optional<int>(parameter14);
    QFETCH(int, feedback);
    QFETCH(QString, comment);
    QCOMPARE(ParameterFile::FeedbackComment(feedback, kind), comment);
}

void ParameterFileTest::goldenFile()
{
    World w;
    // These values give lines with negative numbers and display values that differ from the raw
    // value.
    w.drive().setParameter(3, 1200);
    w.drive().setParameter(1, -1);
    w.drive().setParameter(28, -150);
    w.drive().setParameter(50, 1234);
    w.drive().setMemoryWord(0, 0x8000); // parameter 63 shows the word at address 0: -32768

    // The spies count the progress signals the save emits.
    QSignalSpy opened(&w.transfer, &ParameterTransfer::progressOpened);
    QSignalSpy steps(&w.transfer, &ParameterTransfer::progressStep);
    QSignalSpy closed(&w.transfer, &ParameterTransfer::progressClosed);
    const QString path = w.path(QStringLiteral("GOLDEN.VRX"));
    QCOMPARE(w.transfer.SaveParametersToFile(path, QStringLiteral("Golden notes")),
             ParameterTransfer::SaveOutcome::Saved);
    QVERIFY(w.person.messages.isEmpty());

    QList<QByteArray> expected;
    expected << ";Filename: GOLDEN.VRX" + QByteArray(19, ' ') + "Date:     "
            + Profile::ToCodePage(ParameterFile::DateText(FileDate));
    for (const char *line : GoldenLines)
        expected << QByteArray(line);
    const QByteArray bytes = ReadBytes(path);
    QList<QByteArray> lines = bytes.split('\n');
    // Splitting on LF leaves an empty piece after the final LF.
    QCOMPARE(lines.takeLast(), QByteArray()); // the last line ends too
    for (QByteArray &line : lines) {
        // Each line ends in CR LF, never in LF alone.
        QVERIFY2(line.endsWith('\r'), line.constData());
        line.chop(1);
    }
    QCOMPARE(lines, expected);
    // The exact bytes are compared as well as the lines.
    QCOMPARE(bytes, expected.join("\r\n") + "\r\n");
    // The degree sign is written as the single code page byte B0.
    QVERIFY(bytes.contains("35 \xB0" "C\r\n"));

    // The save takes 95 progress steps, each signalled once, between one opened and one closed
    // signal.
    QCOMPARE(w.state.flags.ProgressTotal, 95);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.at(0).at(0).toString(), QStringLiteral("Save Drive parameters in file GOLDEN.VRX"));
    QCOMPARE(steps.count(), 95);
    QCOMPARE(closed.count(), 1);

    // The next save over this file proposes its notes.
    QCOMPARE(ParameterTransfer::ProposedNotes(path), QStringLiteral("Golden notes"));
    // A file that does not exist proposes no notes.
    QCOMPARE(ParameterTransfer::ProposedNotes(w.path(QStringLiteral("NONE.VRX"))), QString());
}

void ParameterFileTest::motorAndFeedbackKeys_data()
{
    QTest::addColumn<int>("polePairs");
    QTest::addColumn<int>("motor");
    QTest::addColumn<int>("feedback");
    QTest::addColumn<int>("parameter14");
    QTest::addColumn<QStringList>("keys"); // lines between Param.0 and Param.1

    // An asynchronous motor adds Param0a before Param0b; REXROTH feedback, whose comment is empty,
    // adds neither key.
    QTest::newRow("asynchronous, resolver") << 3 << 1 << 0 << 0
        << QStringList{"Param0a=        ;Asynchronous Motor", "Param0b=        ;Feedback Resolver"};
    QTest::newRow("brushless, REXROTH") << 3 << 0 << 5 << 0 << QStringList{};
    QTest::newRow("Hiperface SRS") << 3 << 0 << 2 << 34 << QStringList{"Param0b=        ;Feedback Hiperfaces SRS 1024"};
    QTest::newRow("Hiperface other") << 3 << 0 << 2 << 5 << QStringList{"Param0b=        ;Feedback Hiperfaces Unknown"};
    QTest::newRow("extended pole pairs, EnDat") << 10 << 0 << 4 << 0 << QStringList{"Param0b=        ;Feedback EnDat"};
}

void ParameterFileTest::motorAndFeedbackKeys()
{
    QFETCH(int, polePairs);
    QFETCH(int, motor);
    QFETCH(int, feedback);
    QFETCH(int, parameter14);
    QFETCH(QStringList, keys);
    SimConfig config;
    config.polePairs = polePairs;
    config.motorType = motor;
    config.feedbackType = feedback;
    World w(config);
    // Parameter 14 chooses the Hiperface kind named in the Param0b comment.
    w.drive().setParameter(14, qint16(parameter14));
    const QString path = w.path(QStringLiteral("KIND.VRX"));
    QCOMPARE(w.transfer.SaveParametersToFile(path, QString()), ParameterTransfer::SaveOutcome::Saved);

    QStringList lines = Profile::FromCodePage(ReadBytes(path)).split(QStringLiteral("\r\n"));
    // Three header lines come first, so [PARAMETERS] is at index 3 and Param.0 at index 4.
    QCOMPARE(lines.at(3), QStringLiteral("[PARAMETERS]"));
    // Param.0 holds the drive word as the drive has it and shows the pole-pair count.
    const QString word = QString::number(w.drive().parameter(0));
    // The word is padded to 8 characters and "Pair of motor Poles" (19 characters) plus 13 blanks
    // fills 32; then comes the pole-pair count, not the word.
    QCOMPARE(lines.at(4), "Param.0=" + word.leftJustified(8) + ";Pair of motor Poles" + QString(13, u' ')
                              + QString::number(polePairs) + " Pairs");
    const qsizetype first = lines.indexOf(QRegularExpression(QStringLiteral("^Param\\.1=.*")));
    // Any extra keys lie between index 5 and the Param.1 line; there are none when Param.1 sits at
    // index 5.
    QCOMPARE(lines.mid(5, first - 5), keys);
}

void ParameterFileTest::readBackByConfigparser()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed");

    SimConfig config;
    // 12 pole pairs with an asynchronous motor give a negative word and both extra keys.
    config.polePairs = 12; // a negative drive word
    config.motorType = 1;
    World w(config);
    // The 16-bit extremes and -1 check that the sign survives the round trip.
    w.drive().setParameter(5, -32768);
    w.drive().setParameter(20, 32767);
    w.drive().setParameter(28, -1);
    const QString path = w.path(QStringLiteral("Read Back.VRX"));
    // The semicolon in the notes sits on a comment line, which the reader skips.
    QCOMPARE(w.transfer.SaveParametersToFile(path, QStringLiteral("notes; with a semicolon")),
             ParameterTransfer::SaveOutcome::Saved);

    // A Windows-style profile reader: keys without regard to case, ";" starts a comment.
    const QString script = QStringLiteral(
        "import configparser, sys\n"
        "p = configparser.ConfigParser(inline_comment_prefixes=(';',), comment_prefixes=(';',),\n"
        "                              delimiters=('=',), interpolation=None)\n"
        "p.optionxform = str.lower\n"
        "with open(sys.argv[1], encoding='cp1252') as f:\n"
        "    p.read_file(f)\n"
        "for key, value in p['PARAMETERS'].items():\n"
        "    print(key + '\\t' + value)\n");
    QProcess process;
    process.start(python, {QStringLiteral("-c"), script, path});
    // The reader has 30 s to finish.
    QVERIFY(process.waitForFinished(30000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());

    QMap<QString, QString> values;
    // Each output line is key TAB value; lines of any other shape, such as the empty one after the
    // final newline, are skipped.
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() == 2)
            values.insert(QString::fromUtf8(parts[0]), QString::fromUtf8(parts[1]));
    }
    // 96 keys, Param.0 to Param.95, plus Param0a and Param0b, all seen in lower case through
    // optionxform.
    QCOMPARE(values.size(), 96 + 2); // with Param0a and Param0b
    // Param0a is left with an empty value once its comment is cut away.
    QCOMPARE(values.value(QStringLiteral("param0a")), QString());
    for (int n = 0; n < 96; ++n) {
        bool ok = false;
        // toInt fails on a missing key or on text left after the number, so ok shows the comment
        // was cut off cleanly.
        const int value = values.value(QStringLiteral("param.%1").arg(n)).toInt(&ok);
        QVERIFY2(ok, qPrintable(QStringLiteral("Param.%1").arg(n)));
        QCOMPARE(value, int(w.drive().parameter(n)));
    }
}

// ---- Reading ------------------------------------------------------------------

void ParameterFileTest::notes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("notes");

    // The notes are the text after the colon on the third line, with the blanks around it trimmed.
    QTest::newRow("saved header") << QByteArray(";Filename: A.VRX   Date: 1\r\n;Drive:    PB10\r\n;Notes:    old notes  \r\n"
                                                "[PARAMETERS]\r\n")
                                  << "old notes";
    // Labels match without regard to case, and only the first colon splits, so "x: y" stays whole.
    QTest::newRow("lower case, LF only, colon in notes") << QByteArray(";filename: a\n;drive: b\n;notes: x: y\n")
                                                         << "x: y";
    // The first two lines need only their labels, ";NOTE:" is accepted as the notes line, and byte
    // B0 reads as the degree sign.
    QTest::newRow("code page") << QByteArray(";FILENAME\r\n;DRIVE\r\n;NOTE: 35 \xB0" "C") << "35 \u00B0C";
    QTest::newRow("empty notes") << QByteArray(";Filename: a\r\n;Drive: b\r\n;Notes:    \r\n") << "";
    // The labels must come as Filename, Drive, Notes on the first three lines; any other order
    // gives empty notes.
    QTest::newRow("other kind of file") << QByteArray("[PARAMETERS]\r\n;Drive: b\r\n;Notes: n\r\n") << "";
    QTest::newRow("second line no drive") << QByteArray(";Filename: a\r\n;Other: b\r\n;Notes: n\r\n") << "";
    // Fewer than three lines, or a notes line with no colon, also give empty notes.
    QTest::newRow("two lines") << QByteArray(";Filename: a\r\n;Drive: b\r\n") << "";
    QTest::newRow("no colon") << QByteArray(";Filename: a\r\n;Drive: b\r\n;NOTES\r\n") << "";
}

void ParameterFileTest::notes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, notes);
    // The byte parser and the file reader must agree on each row.
    QCOMPARE(ParameterFile::NotesOf(bytes), notes);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("N.VRX"));
    WriteBytes(path, bytes);
    QCOMPARE(ParameterFile::ReadNotes(path), notes);
}

void ParameterFileTest::valueWord_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("word");
    QTest::addColumn<bool>("recalled"); // false: the recall treats the key as missing

    // The value is cut at the comment and to six characters with its blanks kept, so "2000    "
    // becomes "2000  ".
    QTest::newRow("saved line") << QByteArray("Param.5=2000    ;I2t motor       2000 ms") << "2000  " << 2000 << true;
    QTest::newRow("-32768 whole") << QByteArray("Param.5=-32768 ;x") << "-32768" << -32768 << true;
    // WordOf skips blanks between digits, so "1 5" is 15 and "- 5" is -5.
    QTest::newRow("blank between digits") << QByteArray("Param.5=1 5") << "1 5" << 15 << true;
    // A leading letter gives 0 and no recalled word, while letters after digits just end the
    // number.
    QTest::newRow("letter first") << QByteArray("Param.5=x15") << "x15" << 0 << false;
    QTest::newRow("letters after digits") << QByteArray("Param.5=12abc") << "12abc" << 12 << true;
    // A comma ends the number, so "1,5" is 1.
    QTest::newRow("decimal comma ends it") << QByteArray("Param.5=1,5") << "1,5" << 1 << true;
    QTest::newRow("sign and blank") << QByteArray("Param.5=- 5") << "- 5" << -5 << true;
    // Values beyond 16 bits are clamped to 32767 or -32768.
    QTest::newRow("above 16 bits") << QByteArray("Param.5=99999") << "99999" << 32767 << true;
    QTest::newRow("below 16 bits") << QByteArray("Param.5=-99999") << "-99999" << -32768 << true;
    // The six-character cut leaves "123456", which still clamps to 32767.
    QTest::newRow("cut to six characters") << QByteArray("Param.5=1234567") << "123456" << 32767 << true;
    // Halves go to the even neighbour: 2.5 to 2, 3.5 to 4, -2.5 to -2.
    QTest::newRow("half down to even") << QByteArray("Param.5=2.5") << "2.5" << 2 << true;
    QTest::newRow("half up to even") << QByteArray("Param.5=3.5") << "3.5" << 4 << true;
    QTest::newRow("negative half") << QByteArray("Param.5=-2.5") << "-2.5" << -2 << true;
    // An exponent counts, so 1.5E2 is 150, and "7e" with no exponent digits is still 7.
    QTest::newRow("exponent") << QByteArray("Param.5=1.5E2") << "1.5E2" << 150 << true;
    QTest::newRow("exponent without digits") << QByteArray("Param.5=7e") << "7e" << 7 << true;
    // Huge exponents clamp to the 16-bit bounds, and 1E-999 gives 0.
    QTest::newRow("huge exponent") << QByteArray("Param.5=9E9999") << "9E9999" << 32767 << true;
    QTest::newRow("huge negative exponent") << QByteArray("Param.5=-9E999") << "-9E999" << -32768 << true;
    QTest::newRow("tiny") << QByteArray("Param.5=1E-999") << "1E-999" << 0 << true;
    // Leading blanks are dropped before the six-character cut.
    QTest::newRow("leading blanks") << QByteArray("Param.5=   42") << "42" << 42 << true;
    // The key matches regardless of case.
    QTest::newRow("key case") << QByteArray("PARAM.5=7") << "7" << 7 << true;
    // A sign alone, a point with letters or an empty value holds no number: WordOf gives 0, but
    // RecalledWord gives nothing, so a recall treats the key as missing.
    QTest::newRow("sign alone") << QByteArray("Param.5=-") << "-" << 0 << false;
    QTest::newRow("point and letters") << QByteArray("Param.5=.abc") << ".abc" << 0 << false;
    QTest::newRow("empty value") << QByteArray("Param.5=") << "" << 0 << false;
    // ReadValue returns "noval" when the key is absent or commented out.
    QTest::newRow("missing") << QByteArray("Param.50=7") << "noval" << 0 << false;
    QTest::newRow("comment line") << QByteArray(";Param.5=7") << "noval" << 0 << false;
}

void ParameterFileTest::valueWord()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, text);
    Profile::Document file;
    // The [OTHER] section also holds a Param.5, so a match shows that only [PARAMETERS] is
    // searched.
    file.setBytes(";Filename:\r\n[OTHER]\r\nParam.5=1\r\n[PARAMETERS]\r\n" + line + "\r\n");
    QCOMPARE(ParameterFile::ReadValue(file, 5), text);
    QFETCH(int, word);
    QCOMPARE(ParameterFile::WordOf(text), word);
    QFETCH(bool, recalled);
    // Whenever RecalledWord gives a value, it equals WordOf's.
    const std::optional<int> written = ParameterFile::RecalledWord(text);
    QCOMPARE(written.has_value(), recalled);
    if (written)
        QCOMPARE(*written, word);
}

// ---- Save and recall ------------------------------------------------------------

void ParameterFileTest::saveThenRecallRestoresDrive()
{
    SimConfig config;
    // 10 pole pairs use the extended word, which comes out negative.
    config.polePairs = 10; // extended drive word, negative
    config.feedbackType = 1;
    World w(config);
    w.drive().setParameter(5, -32768);
    w.drive().setParameter(20, 1234);
    const QString path = w.path(QStringLiteral("SET.VRX"));
    QCOMPARE(w.transfer.SaveParametersToFile(path, QString()), ParameterTransfer::SaveOutcome::Saved);
    const auto saved = w.snapshot();
    // A negative saved word confirms the extended form reached the file.
    QVERIFY(saved[0] < 0);

    // After scramble, changed holds the drive's values, so the parameters the recall leaves alone
    // can be checked against it.
    w.scramble();
    const auto changed = w.snapshot();
    // The save's traffic is cleared so the counts below cover the recall alone.
    w.transport.clearWritten();
    QSignalSpy opened(&w.transfer, &ParameterTransfer::progressOpened);
    QSignalSpy steps(&w.transfer, &ParameterTransfer::progressStep);
    QSignalSpy closed(&w.transfer, &ParameterTransfer::progressClosed);

    QCOMPARE(w.transfer.RecallParametersFromFile(path), Outcome::Recalled);

    // Parameters 0 to 63 are each written twice, with current and stored values both restored: 64
    // × 2 = 128 writes, plus two stores.
    for (int n = 0; n < 64; ++n) {
        QCOMPARE(w.drive().parameter(n), saved[n]);
        QCOMPARE(w.drive().storedParameter(n), saved[n]);
        QCOMPARE(w.writesOf(n), 2);
    }
    // Parameters 64 to 95 are not written back.
    for (int n = 64; n < 96; ++n)
        QCOMPARE(w.drive().parameter(n), changed[n]);
    QCOMPARE(w.writes(), 128);
    QCOMPARE(w.stores(), 2);

    const ProcessFlags &flags = w.state.flags;
    QVERIFY(!flags.QuietWrite);
    QVERIFY(flags.ParametersStored);
    QVERIFY(!flags.UnsavedChanges);
    // The recall leaves quiet mode off, the parameters marked stored, no unsaved changes and no
    // last written parameter.
    QCOMPARE(flags.LastWrittenParameter, -1);
    QVERIFY(w.person.messages.isEmpty()); // no save reminders

    // 127 progress steps for the two passes.
    QCOMPARE(flags.ProgressTotal, 127);
    QCOMPARE(opened.at(0).at(0).toString(), QStringLiteral("Write parameters values from file SET.VRX in the drive"));
    QCOMPARE(steps.count(), 127);
    QCOMPARE(closed.count(), 1);
}

void ParameterFileTest::missingKeyAnsweredYes()
{
    World w;
    const QString path = w.path(QStringLiteral("SET.VRX"));
    QCOMPARE(w.transfer.SaveParametersToFile(path, QString()), ParameterTransfer::SaveOutcome::Saved);
    // Param.10 is removed and no answer is queued; the recall continues past the question.
    RemoveKey(path, 10);
    const auto saved = w.snapshot();
    w.scramble();
    const auto changed = w.snapshot();
    w.transport.clearWritten();

    QCOMPARE(w.transfer.RecallParametersFromFile(path), Outcome::Recalled);

    QCOMPARE(w.person.messages.size(), 1);
    const ScriptedPersonService::Shown &question = w.person.messages.first();
    QCOMPARE(question.text, QStringLiteral("File SET.VRX not includes parameter 10 value\nContinue ?"));
    QCOMPARE(question.title, QStringLiteral("Warning"));
    QCOMPARE(question.icon, PersonService::Icon::Question);
    QCOMPARE(question.buttons, PersonService::Buttons::YesNo);

    // Parameter 10 keeps its scrambled value and is never written, while each other parameter is
    // written twice.
    QCOMPARE(w.drive().parameter(10), changed[10]);
    QCOMPARE(w.writesOf(10), 0);
    for (int n = 0; n < 64; ++n) {
        if (n == 10)
            continue;
        QCOMPARE(w.drive().parameter(n), saved[n]);
        QCOMPARE(w.writesOf(n), 2);
    }
    QCOMPARE(w.stores(), 2);
    QVERIFY(!w.state.flags.QuietWrite);
}

void ParameterFileTest::missingKeyAnsweredNoStopsCleanly()
{
    SimConfig config;
    config.feedbackType = 1; // the encoded drive word differs from a raw pole-pair count
    World w(config);
    const QString path = w.path(QStringLiteral("SET.VRX"));
    QCOMPARE(w.transfer.SaveParametersToFile(path, QString()), ParameterTransfer::SaveOutcome::Saved);
    RemoveKey(path, 10);
    const auto saved = w.snapshot();
    w.scramble();
    const auto changed = w.snapshot();
    // The stored values are kept before the recall to show that the No stores nothing.
    std::array<qint16, 96> stored{};
    for (int n = 0; n < 96; ++n)
        stored[n] = w.drive().storedParameter(n);
    w.transport.clearWritten();
    w.person.answers.enqueue(PersonService::Answer::No);
    QSignalSpy closed(&w.transfer, &ParameterTransfer::progressClosed);

    QCOMPARE(w.transfer.RecallParametersFromFile(path), Outcome::Stopped);

    for (int n = 0; n < 96; ++n) {
        // Parameters 0 to 9 were written once in the first pass before the question about 10
        // stopped the recall; from 10 on nothing changed.
        QCOMPARE(w.drive().parameter(n), n < 10 ? saved[n] : changed[n]);
        QCOMPARE(w.drive().storedParameter(n), stored[n]);
        if (n < 64)
            QCOMPARE(w.writesOf(n), n < 10 ? 1 : 0);
    }
    // Stopping stores nothing.
    QCOMPARE(w.stores(), 0);
    // The progress is still closed exactly once.
    QCOMPARE(closed.count(), 1);
    QVERIFY(!w.state.flags.QuietWrite);
    QVERIFY(!w.state.flags.ParametersStored);

    // Later single writes are ordinary ones again: reminder shown, drive word encoded.
    w.person.messages.clear();
    // A later single write shows the reminder again, so quiet mode was left.
    w.link.WriteParameter(1, 1500, 20);
    QCOMPARE(w.person.texts(), QStringList{QStringLiteral("Save to fix changes!")});
    w.link.WriteParameter(1, 4, 0);
    // With feedback type 1, writing 4 pole pairs to parameter 0 leaves 260 on the drive, not 4, so
    // the link encodes the word again outside a recall.
    QCOMPARE(int(w.drive().parameter(0)), 4 + 256);
}

void ParameterFileTest::pauseAfterFirstStore_data()
{
    QTest::addColumn<int>("feedback");
    QTest::addColumn<qint64>("pauseUs");
    // Pauses are in microseconds: 5 s for EnDat and 0.1 s for the other kinds.
    QTest::newRow("EnDat") << 4 << qint64(5000000);
    QTest::newRow("resolver") << 0 << qint64(100000);
    QTest::newRow("UVW") << 3 << qint64(100000);
}

void ParameterFileTest::pauseAfterFirstStore()
{
    QFETCH(qint64, pauseUs);
    SimConfig config;
    QFETCH(int, feedback);
    config.feedbackType = feedback;
    World w(config);
    const QString path = w.path(QStringLiteral("SET.VRX"));
    QCOMPARE(w.transfer.SaveParametersToFile(path, QString()), ParameterTransfer::SaveOutcome::Saved);

    // Step 63 comes before the last write of the first pass, step 64 starts the second pass.
    QList<qint64> times;
    // Each progress step records the transport's virtual clock.
    connect(&w.transfer, &ParameterTransfer::progressStep, &w.transfer,
            [&] { times << w.transport.virtualClock().nowUs(); });
    QCOMPARE(w.transfer.RecallParametersFromFile(path), Outcome::Recalled);
    QCOMPARE(times.size(), 127);
    // Indices 62 and 63 hold steps 63 and 64, between which the pause falls.
    const qint64 between = times[63] - times[62];
    // 50 ms of slack covers the line traffic around the pause.
    QVERIFY2(between >= pauseUs && between < pauseUs + 50000, qPrintable(QString::number(between)));
}

void ParameterFileTest::refusals()
{
    World w;
    QVERIFY(w.transfer.CanSaveParameters());
    QVERIFY(w.transfer.CanRecallParameters());
    QVERIFY(w.person.messages.isEmpty());

    w.drive().setParameter(64, 0x0200); // torque enabled
    QVERIFY(w.transfer.CanSaveParameters());
    // Save stays allowed while recall is refused, with one message titled "Function ABORTED".
    QVERIFY(!w.transfer.CanRecallParameters());
    QCOMPARE(w.person.messages.size(), 1);
    QCOMPARE(w.person.messages.first().title, QStringLiteral("Function ABORTED"));

    w.person.messages.clear();
    // Offline, both refuse, each with the same ERROR message.
    w.state.session.DriveOnline = false;
    w.transport.clearWritten();
    QVERIFY(!w.transfer.CanSaveParameters());
    QVERIFY(!w.transfer.CanRecallParameters());
    QCOMPARE(w.person.messages.size(), 2);
    for (const auto &message : std::as_const(w.person.messages)) {
        QCOMPARE(message.text, QStringLiteral("Drive not online !\nFunction unavailable "));
        QCOMPARE(message.title, QStringLiteral("ERROR"));
        QCOMPARE(message.icon, PersonService::Icon::Exclamation);
    }
    // Nothing was sent to the drive.
    QVERIFY(w.transport.written().isEmpty());
}

void ParameterFileTest::failedReadKeepsFile_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("silentAfter"); // progress steps before the drive falls silent
    QTest::newRow("over a file, silent from the start") << true << 0;
    QTest::newRow("over a file, silent half way") << true << 40;
    QTest::newRow("new file, silent from the start") << false << 0;
    QTest::newRow("new file, silent half way") << false << 40;
}

void ParameterFileTest::failedReadKeepsFile()
{
    QFETCH(bool, existing);
    QFETCH(int, silentAfter);
    World w;
    const QString path = w.path(QStringLiteral("KEEP.VRX"));
    const QByteArray old = ";Filename: KEEP.VRX\r\n;Drive:    PB10\r\n;Notes:    the old set \xB0\r\n[PARAMETERS]\r\nParam.0=3\r\n";
    if (existing)
        WriteBytes(path, old);

    int steps = 0;
    // The drive falls silent from inside the step signal once silentAfter steps have run.
    connect(&w.transfer, &ParameterTransfer::progressStep, &w.transfer, [&] {
        if (++steps == silentAfter)
            w.fault(SimLine::FaultKind::Silent, 1);
    });
    // Row 0 silences the drive before the save starts.
    if (silentAfter == 0)
        w.fault(SimLine::FaultKind::Silent, 1);
    QSignalSpy closed(&w.transfer, &ParameterTransfer::progressClosed);

    QCOMPARE(w.transfer.SaveParametersToFile(path, QStringLiteral("new notes")),
             ParameterTransfer::SaveOutcome::ReadFailed);
    // Overlapped (the line carries it), the request already out when the drive fell
    // silent has had its answer.
    const bool overlapped = w.link.lineOverlap() == DriveLink::LineOverlap::Carried;
    // When the line carries overlap, one more step is counted: silent after 40 gives 41.
    QCOMPARE(steps, silentAfter > 0 && overlapped ? silentAfter + 1 : silentAfter);
    QCOMPARE(w.person.messages.size(), 1);
    QCOMPARE(w.person.messages.first().text, QStringLiteral("Error during parameter reading"));
    QCOMPARE(w.person.messages.first().title, QStringLiteral("ERROR"));
    QCOMPARE(w.person.messages.first().icon, PersonService::Icon::Exclamation);
    QCOMPARE(closed.count(), 1);
    // Nothing else in the folder: no partial file, no temporary left behind.
    QCOMPARE(w.files(), existing ? QStringList{QStringLiteral("KEEP.VRX")} : QStringList{});
    if (existing)
        QCOMPARE(ReadBytes(path), old);

    // Once the drive answers again, the same save replaces the file.
    w.line.clearFaults();
    // With the faults cleared, reconnecting identifies the drive again before the same save is
    // retried.
    w.link.ConnectDrive();
    QCOMPARE(w.transfer.SaveParametersToFile(path, QStringLiteral("new notes")), ParameterTransfer::SaveOutcome::Saved);
    QCOMPARE(ParameterFile::ReadNotes(path), QStringLiteral("new notes"));
    // The replaced file is the folder's only file.
    QCOMPARE(w.files(), QStringList{QStringLiteral("KEEP.VRX")});
}

void ParameterFileTest::fileErrors()
{
    World w;
    // A path in a missing folder and the folder itself, neither of which can be written as a file.
    const QList<QString> targets = {w.path(QStringLiteral("missing/SET.VRX")), w.folder.path()};
    for (const QString &target : targets) {
        w.person.messages.clear();
        w.transport.clearWritten();
        QCOMPARE(w.transfer.SaveParametersToFile(target, QString()), ParameterTransfer::SaveOutcome::FileFailed);
        QCOMPARE(w.person.messages.size(), 1);
        // The title is " ERROR " with blanks, unlike the "ERROR" of the drive failures.
        QCOMPARE(w.person.messages.first().title, QStringLiteral(" ERROR "));
        QVERIFY(!w.person.messages.first().text.isEmpty());
        QVERIFY(w.transport.written().isEmpty()); // reported before the drive is read
    }
    QVERIFY(w.files().isEmpty());

    // Recalling from a missing file or from a folder fails in the same way.
    for (const QString &source : {w.path(QStringLiteral("NONE.VRX")), w.folder.path()}) {
        w.person.messages.clear();
        QSignalSpy opened(&w.transfer, &ParameterTransfer::progressOpened);
        QCOMPARE(w.transfer.RecallParametersFromFile(source), Outcome::FileFailed);
        QCOMPARE(w.person.messages.size(), 1);
        QCOMPARE(w.person.messages.first().title, QStringLiteral(" ERROR "));
        // No progress opened, no writes, and quiet mode stays off.
        QCOMPARE(opened.count(), 0);
        QCOMPARE(w.writes(), 0);
        QVERIFY(!w.state.flags.QuietWrite);
    }
}

void ParameterFileTest::badFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("answerNo");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("parameter");
    QTest::addColumn<int>("value"); // LeftAlone: the drive keeps its value
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("writes");
    QTest::addColumn<int>("firstAsked"); // parameter of the first question, -1 for none

    // The default drive word keeps Param.0 valid, so only each row's change matters.
    const int word = DriveModel::driveWord(SimConfig{});
    const int recalled = int(Outcome::Recalled);
    const int marker = LeftAlone;
    // A value without a number is asked about like a missing key and never written.
    QTest::newRow("letters") << HandFile(word, {{5, "abc"}}) << false << recalled << 5 << marker << 1 << 126 << 5;
    // No on Param.6 stops after parameters 0 to 5 were written once: 6 writes.
    QTest::newRow("letters, answered No") << HandFile(word, {{6, "abc"}}) << true << int(Outcome::Stopped) << 6
                                          << marker << 1 << 6 << 6;
    QTest::newRow("empty value") << HandFile(word, {{5, ""}}) << false << recalled << 5 << marker << 1 << 126 << 5;
    // Out-of-range values are clamped and written without a question.
    QTest::newRow("above 16 bits") << HandFile(word, {{5, "70000"}}) << false << recalled << 5 << 32767 << 0 << 128 << -1;
    QTest::newRow("below 16 bits") << HandFile(word, {{5, "-70000"}}) << false << recalled << 5 << -32768 << 0 << 128 << -1;
    QTest::newRow("blank between digits") << HandFile(word, {{5, "1 5"}}) << false << recalled << 5 << 15 << 0 << 128 << -1;
    // Two missing keys ask twice and skip both: 62 × 2 = 124 writes.
    QTest::newRow("missing keys") << HandFile(word, {}, {5, 7}) << false << recalled << 5 << marker << 2 << 124 << 5;

    QByteArray cut = HandFile(word);
    cut.chop(3); // "Param.63=16"
    // A last line with no CR LF still gives Param.63 the value 16.
    QTest::newRow("truncated last line") << cut << false << recalled << 63 << 16 << 0 << 128 << -1;
    cut.chop(4); // "Param.6"
    // Cutting into the key loses Param.63, so one question about 63 and 63 parameters written
    // twice, while Param.62 still gets 162.
    QTest::newRow("truncated in the key") << cut << false << recalled << 62 << 162 << 1 << 126 << 63;

    QByteArray binary(4096, '\0');
    // The fixed seed makes the binary bytes identical on each run.
    QRandomGenerator random(7);
    for (char &c : binary)
        c = char(random.bounded(256));
    // Binary bytes hold no keys: all 64 parameters are asked about, starting with 0, and nothing
    // is written.
    QTest::newRow("binary") << binary << false << recalled << 5 << marker << 64 << 0 << 0;
    // Answering No stops the recall at the first question.
    QTest::newRow("binary, answered No") << binary << true << int(Outcome::Stopped) << 5 << marker << 1 << 0 << 0;

    // Large, but within the size any real file keeps far below: still read.
    const auto padded = [word](qint64 size) {
        QByteArray filler;
        for (int i = 0; filler.size() < size; ++i)
            filler += "Filler." + QByteArray::number(i) + "=" + QByteArray(48, 'x') + "\r\n";
        QByteArray file = HandFile(word);
        // 14 is the length of "[PARAMETERS]\r\n", so the filler goes right after the section line,
        // inside the section.
        file.insert(file.indexOf("[PARAMETERS]\r\n") + 14, filler);
        return file;
    };
    const qint64 bound = Profile::MaxFileBytes;
    // 8 KB below the bound the file is read normally, and Param.5 gets 100 + 5 = 105.
    QTest::newRow("large file") << padded(bound - 8 * 1024) << false << recalled << 5 << 105 << 0 << 128 << -1;
    // One line of exactly the bound is read but holds no keys: 64 questions and no writes.
    QTest::newRow("long single line") << QByteArray(bound, 'A') << false << recalled << 5 << marker << 64 << 0 << 0;
    // Far larger than any parameter file: refused with a message before it is read, nothing written.
    const int failed = int(Outcome::FileFailed);
    QTest::newRow("huge file") << padded(5 * 1024 * 1024) << false << failed << 5 << marker << 1 << 0 << -1;
    QTest::newRow("huge single line") << QByteArray(5 * 1024 * 1024, 'A') << false << failed << 5 << marker << 1 << 0 << -1;
    // One byte over the bound is enough for a refusal.
    QTest::newRow("one byte past the bound") << QByteArray(bound + 1, 'A') << false << failed << 5 << marker << 1 << 0 << -1;
}

void ParameterFileTest::badFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, answerNo);
    QFETCH(int, outcome);
    QFETCH(int, parameter);
    QFETCH(int, value);
    QFETCH(int, questions);
    QFETCH(int, writes);
    World w;
    // The row's parameter is first set to LeftAlone, so a value the recall never wrote shows as
    // that marker.
    w.drive().setParameter(parameter, LeftAlone);
    const QString path = w.path(QStringLiteral("BAD.VRX"));
    WriteBytes(path, bytes);
    if (answerNo)
        w.person.answers.enqueue(PersonService::Answer::No);
    w.transport.clearWritten();

    QCOMPARE(int(w.transfer.RecallParametersFromFile(path)), outcome);
    QCOMPARE(int(w.drive().parameter(parameter)), value);
    QCOMPARE(w.person.messages.size(), questions);
    // A refused file names the size limit in its message.
    if (outcome == int(Outcome::FileFailed))
        QVERIFY2(w.person.messages.first().text.contains(QStringLiteral("larger than 1024 KB")),
                 qPrintable(w.person.messages.first().text));
    QFETCH(int, firstAsked);
    if (firstAsked >= 0)
        QCOMPARE(w.person.messages.first().text,
                 QStringLiteral("File BAD.VRX not includes parameter %1 value\nContinue ?").arg(firstAsked));
    QCOMPARE(w.writes(), writes);
    // Only a completed recall stores, and it stores twice.
    QCOMPARE(w.stores(), outcome == int(Outcome::Recalled) ? 2 : 0);
    // Quiet mode is off after every outcome.
    QVERIFY(!w.state.flags.QuietWrite);
}

QTEST_GUILESS_MAIN(ParameterFileTest)
#include "tst_files_parameter_file.moc"
