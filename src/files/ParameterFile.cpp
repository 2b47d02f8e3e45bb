/*
 * Writes and reads a drive's parameter files. Compose builds the bytes: three header lines, a
 * section heading and one line per entry of Keys, each ending in CR LF. Keys puts Param.0 first as
 * the rebuilt drive word, then the optional Param0a and Param0b comment keys, then Param.1 onward,
 * each defined parameter followed by a comment with its name, display value and unit. Reading goes
 * the other way: ReadValue fetches a key's text, ReadLeadingNumber parses its front and
 * RecalledWord clamps and rounds it to a 16-bit word. NotesOf takes the notes from the third
 * header line.
 */
#include "files/ParameterFile.h"
#include "core/Profile.h"

#include "app/AppSettings.h"
#include "params/ParameterCatalogue.h"
#include "params/ValueFormat.h"

#include <QFile>
#include <QLocale>

#include <cmath>

namespace
{
constexpr int DisplayWidth = 6;
const QString Padding = QStringLiteral("        "); // before the Param0a/Param0b comments

// Header fields are single lines: a line break would start a new line of the file.
QString OneLine(QString text)
{
    return text.replace(u'\r', u' ').replace(u'\n', u' ');
}

QString PadTo(const QString &text, int width)
{
    // Longer text is kept whole, so a long title or model pushes the next field right instead of
    // being cut.
    return text.size() >= width ? text : text.leftJustified(width, u' ');
}

// A number as people write it: no exponent in the usual range, no trailing zeros.
QString OrdinaryNumber(double x, int significantDigits)
{
    return QString::number(x, 'g', significantDigits).toUpper();
}

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The first lines of a text file, without their line ends.
QStringList FirstLines(const QByteArray &bytes, int count)
{
    QStringList lines;
    qsizetype begin = 0;
    // A last piece without '\n' still counts as a line, while a final '\n' adds no empty line;
    // only one CR before each LF is removed.
    while (lines.size() < count && begin < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', begin);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        if (end > begin && bytes[end - 1] == '\r')
            --end;
        lines << Profile::FromCodePage(bytes.sliced(begin, end - begin));
        begin = next;
    }
    return lines;
}
} // namespace

namespace ParameterFile
{
QString DateText(const QDate &date)
{
    return QLocale::system().toString(date, QLocale::ShortFormat);
}

QString FilenameLine(const Header &header)
{
    // With a short title "Date:" starts at column 41; a title of 29 or more characters puts
    // "Date:" directly after it.
    return PadTo(QStringLiteral(";Filename: ") + OneLine(header.fileTitle), 40) + QStringLiteral("Date:     ")
        + OneLine(header.date);
}

QString DriveLine(const Header &header)
{
    const QString drive = QStringLiteral(";Drive:    ") + OneLine(header.driveModel) + QStringLiteral("            S/N: ")
        + QString::number(header.serialNumber);
    return PadTo(drive, 40) + QStringLiteral("Firmware: ") + QString::number(header.firmwareVersion);
}

QString NotesLine(const Header &header)
{
    return QStringLiteral(";Notes:    ") + OneLine(header.notes);
}

QString KeyOf(int parameter)
{
    return QStringLiteral("Param.") + QString::number(parameter);
}

int RebuildDriveWord(int polePairs, int motorType, int feedbackType, bool extendedPolePairs)
{
    // Bits 0..3 hold the low pole-pair bits, 4..7 the motor kind, 8..11 the feedback kind, 12..13
    // pole-pair bits 4..5 and bit 15 the extended flag. For example, 35 pole pairs, motor 1 and
    // feedback 2 give 0x2213, and pole-pair bits above bit 5 are lost.
    int word = (polePairs & 0xF) | ((motorType & 0xF) << 4) | ((feedbackType & 0xF) << 8)
        | (((polePairs >> 4) & 0x3) << 12);
    if (extendedPolePairs)
        word |= 0x8000;
    return ToSigned16(word);
}

QString FeedbackComment(int feedbackType, std::optional<int> hiperfaceType)
{
    switch (feedbackType) {
    case 0:
        return QStringLiteral(";Feedback Resolver");
    case 1:
        return QStringLiteral(";Feedback Encoder");
    case 2: {
        QString kind = QStringLiteral("Unknown");
        // A missing Hiperface type becomes -1 and so shows as "Unknown", like any unlisted type.
        switch (hiperfaceType.value_or(-1)) {
        case 2: kind = QStringLiteral("SCS 512"); break;
        case 7: kind = QStringLiteral("SCM 512"); break;
        case 18: kind = QStringLiteral("SNS 1024"); break;
        case 34: kind = QStringLiteral("SRS 1024"); break;
        case 39: kind = QStringLiteral("SRM 1024"); break;
        default: break;
        }
        return QStringLiteral(";Feedback Hiperfaces ") + kind;
    }
    case 3:
        return QStringLiteral(";Feedback UVW");
    case 4:
        return QStringLiteral(";Feedback EnDat");
    // An unlisted feedback kind gives an empty text, which makes Keys leave out Param0b.
    default:
        return QString();
    }
}

// The display value is for people: it takes the decimal separator of the user's
// regional settings. The raw value before it, the one read back, never does.
QString DisplayValue(const ParameterCatalogue &catalogue, int parameter, int raw)
{
    const Scale scale = catalogue.scale(parameter);
    QString text;
    // Parameter 57 is an unsigned word: negative raw values stand for the upper half.
    if (parameter == 57 && raw < -1) {
        // The value is scaled from raw + 65536, with 7 significant digits for single precision and
        // 15 otherwise; raw -1 takes the other branch.
        const int digits = scale.precision == Scale::Precision::Single ? 7 : 15;
        text = OrdinaryNumber(scale.apply(raw + 65536), digits);
    } else {
        // Rounds to one decimal with halves going up: 12.345 becomes 12.3, and -2.25 gives -22.5 +
        // 0.5 = -22, so -2.2.
        const double tenths = std::floor(scale.apply(raw) * 10.0 + 0.5);
        text = OrdinaryNumber(tenths / 10.0, 15);
    }
    text.replace(u'.', QLocale().decimalPoint());
    // The cut to six characters can drop digits and leave the separator last: 12345.67 rounds to
    // "12345.7" and shows as "12345.".
    return text.left(DisplayWidth);
}

QString ValueText(const ParameterCatalogue &catalogue, int parameter, int v, int displayRaw)
{
    const QString word = QString::number(v);
    // An undefined parameter is written as its bare word, with no comment.
    if (!catalogue.isDefined(parameter))
        return word;
    // The key is one character longer from Param.10 on: these widths put ";" in
    // column 17 and the display value in column 50 of every line.
    const bool shortKey = parameter < 10;
    // Padding never cuts, so a word or name longer than its width moves the ';' or the display
    // value to the right.
    const QString comment = PadTo(word, shortKey ? 8 : 7) + u';' + catalogue.name(parameter);
    return PadTo(comment, shortKey ? 41 : 40) + DisplayValue(catalogue, parameter, displayRaw) + u' '
        + catalogue.unit(parameter);
}

QVector<KeyValue> Keys(const DriveValues &drive, const ParameterCatalogue &catalogue)
{
    QVector<KeyValue> keys;
    keys.reserve(SavedCount + 2);
    const int polePairs = drive.values[0];
    // The key stores the rebuilt word, while its comment shows the pole-pair count from values[0]
    // as the display value.
    const int word = RebuildDriveWord(polePairs, drive.motorType, drive.feedbackType, drive.extendedPolePairs);
    keys.append({KeyOf(0), ValueText(catalogue, 0, word, polePairs)});
    // Param0a and Param0b come right after Param.0, and their values are only padding and a ';'
    // comment.
    if (drive.motorType == 1)
        keys.append({QStringLiteral("Param0a"), Padding + QStringLiteral(";Asynchronous Motor")});
    const QString feedback = FeedbackComment(drive.feedbackType, drive.hiperfaceType);
    if (!feedback.isEmpty())
        keys.append({QStringLiteral("Param0b"), Padding + feedback});
    for (int n = 1; n < SavedCount; ++n)
        keys.append({KeyOf(n), ValueText(catalogue, n, drive.values[n])});
    return keys;
}

QByteArray Compose(const Header &header, const DriveValues &drive, const ParameterCatalogue &catalogue)
{
    const QString lineEnd = QStringLiteral("\r\n");
    // Every line, the last one included, ends in CR LF, and the whole text goes through ToCodePage
    // at once.
    QString text = FilenameLine(header) + lineEnd + DriveLine(header) + lineEnd + NotesLine(header) + lineEnd;
    text += u'[' + Section + u']' + lineEnd;
    for (const KeyValue &key : Keys(drive, catalogue))
        text += key.first + u'=' + key.second + lineEnd;
    return Profile::ToCodePage(text);
}

QString NotesOf(const QByteArray &bytes)
{
    const QStringList lines = FirstLines(bytes, 3);
    // All three header lines must be present and start, in any letter case, with ;FILENAME, ;DRIVE
    // and ;NOTE; otherwise the notes are empty.
    if (lines.size() < 3 || !lines[0].toUpper().startsWith(QLatin1String(";FILENAME"))
        || !lines[1].toUpper().startsWith(QLatin1String(";DRIVE"))
        || !lines[2].toUpper().startsWith(QLatin1String(";NOTE")))
        return QString();
    const qsizetype colon = lines[2].indexOf(u':');
    // The notes are what follows the first colon, trimmed: ";Notes:    spare axis" gives "spare
    // axis".
    return colon < 0 ? QString() : lines[2].mid(colon + 1).trimmed();
}

QString ReadNotes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The notes are in the first three lines of a small file: never more is read.
    QByteArray start;
    // The size test also keeps the limit passed to readLine above zero, since zero would mean no
    // limit.
    for (int line = 0; line < 3 && !file.atEnd() && start.size() < Profile::MaxFileBytes; ++line)
        start += file.readLine(Profile::MaxFileBytes - start.size());
    return NotesOf(start);
}

QString ReadValue(const Profile::Document &file, int parameter)
{
    return file.readText(Section, KeyOf(parameter), NoValue, ValueCapacity);
}

double LeadingNumber(QStringView text)
{
    return ReadLeadingNumber(text).value_or(0.0);
}

std::optional<double> ReadLeadingNumber(QStringView text)
{
    const qsizetype size = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < size && IsBlank(text[i]))
            ++i;
    };
    QString number;
    int digits = 0;
    auto readDigits = [&] {
        // Blanks between digits are skipped, so "1 2.5" reads as 12.5. Digits before and after the
        // point are counted together, so ".5" is a number but "-." is not.
        for (skipBlanks(); i < size && IsDigit(text[i]); skipBlanks()) {
            number += text[i++];
            ++digits;
        }
    };

    skipBlanks();
    if (i < size && (text[i] == u'+' || text[i] == u'-'))
        number += text[i++];
    readDigits();
    if (i < size && text[i] == u'.') {
        number += u'.';
        ++i;
        readDigits();
    }
    if (digits == 0)
        return std::nullopt;

    // An exponent counts only when digits follow its letter (and sign).
    if (i < size && QStringView(u"EeDd").contains(text[i])) {
        qsizetype k = i + 1;
        QString exponent = QStringLiteral("e");
        while (k < size && IsBlank(text[k]))
            ++k;
        if (k < size && (text[k] == u'+' || text[k] == u'-'))
            exponent += text[k++];
        bool any = false;
        for (;;) {
            while (k < size && IsBlank(text[k]))
                ++k;
            if (k >= size || !IsDigit(text[k]))
                break;
            exponent += text[k++];
            any = true;
        }
        if (any)
            number += exponent;
    }

    bool ok = false;
    // The C locale reads the point whatever the user's regional settings are.
    const double value = QLocale::c().toDouble(number, &ok);
    if (ok)
        return value;
    // Out of range: the sign decides which limit it goes beyond; a tiny value is 0.
    const bool huge = number.contains(u'e') && !number.contains(QLatin1String("e-"));
    if (!huge)
        return 0.0;
    return number.startsWith(u'-') ? -HUGE_VAL : HUGE_VAL;
}

int WordOf(QStringView text)
{
    // Text with no number gives 0 here, where RecalledWord gives no word.
    return RecalledWord(text).value_or(0);
}

std::optional<int> RecalledWord(QStringView text)
{
    const std::optional<double> x = ReadLeadingNumber(text);
    if (!x)
        return std::nullopt;
    // Clamping comes before rounding, so text such as "-40000" gives -32768 rather than no word.
    if (*x > 32767.0)
        return 32767;
    if (*x < -32768.0)
        return -32768;
    return int(RoundHalfEven(*x));
}
}
