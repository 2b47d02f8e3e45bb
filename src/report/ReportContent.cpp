/*
 * Gathers a commissioning report's content from a live drive or from a parameter file alone, and
 * renders it as one HTML page. FromDrive reads every defined parameter plus the state words in one
 * list read and feeds those reads into the stored-state tracking that drives the "not stored"
 * marks. FromFile takes the words a file holds. Both build a formatting catalogue, make rows with
 * RowOf and group them with Grouped, and only then let MarkReference compare them with a reference
 * file. Html escapes every text it takes from the content.
 */
#include "report/ReportContent.h"

#include "app/AppState.h"
#include "app/Supervision.h"
#include "core/Profile.h"
#include "files/ParameterComparison.h"
#include "files/ParameterFile.h"
#include "params/Catalogue.h"
#include "params/ValueFormat.h"
#include "views/MotorStateModel.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

namespace Report
{
const QString Title = QStringLiteral("Commissioning report");
// The two marks appear both in each row's mark column and in the legend above the parameter
// tables, so both places use these same texts.
const QString DiffersMark = QStringLiteral("differs");
const QString NotStoredMark = QStringLiteral("not stored");
const QString FileOnlyText = QStringLiteral("Made from a parameter file alone: no drive was read");
const QString OfflineRefusal = QStringLiteral("Drive not online !\nThe report reads the drive: connect it, "
                                              "or make the report from a parameter file alone.");
const QString OtherGroupTitle = QStringLiteral("Other parameters");
const QString ReferenceOnlyTitle = QStringLiteral("Parameters of the reference file the drive lacks");

namespace
{
// The settings section where the engineer, company, customer and machine fields of a request are
// remembered.
const QString Section = QStringLiteral("REPORT");
constexpr int AlarmParameter = 65;
constexpr int StatusParameter = 64;
// Capacity handed to every text read here, both for parameter file lines and for the remembered
// request fields.
constexpr int TextCapacity = 256;
constexpr int MaxDriveCurrentParameter = 86;
constexpr int MaximumSpeedParameter = 23;

void setError(QString *error, const QString &text)
{
    // A null pointer means the caller wants no message.
    if (error)
        *error = text;
}

// The labels of the bits set in a word; an unlabelled bit by its number.
QStringList SetBits(const ParameterCatalogue &catalogue, int parameter, int raw)
{
    QStringList labels;
    for (int bit = 0; bit < 16; ++bit) {
        // Each of the 16 bits is tested. Callers pass the word as quint16, so a negative word
        // shows its sign as bit 15; raw 5 gives the labels of bits 0 and 2.
        if (!(raw & (1 << bit)))
            continue;
        const QString label = catalogue.bits().label(parameter, bit).trimmed();
        // A bit whose label is blank after trimming is named by its number, as "bit 9".
        labels << (label.isEmpty() ? QStringLiteral("bit %1").arg(bit) : label);
    }
    return labels;
}

// A row of the raw word the drive or file holds; the drive word (0) shows its
// pole-pair count as its value.
ReportRow RowOf(const ParameterCatalogue &catalogue, int parameter, int raw)
{
    ReportRow row;
    row.parameter = parameter;
    row.name = catalogue.name(parameter).trimmed();
    // Only the shown value of parameter 0 is the pole-pair count; row.raw below keeps the whole
    // drive word.
    const int shown = parameter == 0 ? ParameterComparison::PolePairsOf(raw) : raw;
    row.value = FormatNumber(ParameterDisplayValue(catalogue, shown, parameter));
    row.unit = catalogue.unit(parameter).trimmed();
    row.raw = raw;
    return row;
}

// The kinds a drive word names (bits 4..7 the motor, 8..11 the feedback).
void SetKinds(ReportContent &content, int driveWord)
{
    static const QStringList motors{QStringLiteral("Brushless"), QStringLiteral("Asynchronous")};
    static const QStringList feedbacks{QStringLiteral("Resolver"),  QStringLiteral("Encoder"), QStringLiteral("Hiperface"),
                                       QStringLiteral("ABZ+UVW"),   QStringLiteral("EnDat"),   QStringLiteral("REXROTH")};
    // Example: drive word 0x0210 gives motor 1 (Asynchronous) and feedback 2 (Hiperface).
    const int motor = (driveWord >> 4) & 0xF;
    const int feedback = (driveWord >> 8) & 0xF;
    // A number beyond the list is shown with its value, as "unknown (7)", rather than being
    // dropped.
    content.motorKind = motor < motors.size() ? motors[motor] : QStringLiteral("unknown (%1)").arg(motor);
    content.feedbackKind = feedback < feedbacks.size() ? feedbacks[feedback] : QStringLiteral("unknown (%1)").arg(feedback);
}

// The adjust groups' rows shown now, then every other parameter, in number order.
QVector<ReportGroup> Grouped(const AppState &state, const QVector<ReportRow> &rows)
{
    // Rows looked up by number; for a duplicate number the later row replaces the earlier one.
    QHash<int, ReportRow> byNumber;
    for (const ReportRow &row : rows)
        byNumber.insert(row.parameter, row);
    QVector<ReportGroup> groups;
    // A parameter listed in several adjust groups appears only in the first of them.
    QSet<int> placed;
    for (const AdjustGroup &adjust : state.lists.AdjustGroupTable) {
        ReportGroup group{adjust.title.trimmed(), {}};
        // Bounded by both the group's count and the list actually held, so a count larger than the
        // list cannot read past it.
        for (int i = 0; i < adjust.count && i < adjust.parameters.size(); ++i) {
            const int n = adjust.parameters[i];
            if (byNumber.contains(n) && !placed.contains(n)) {
                group.rows << byNumber.value(n);
                placed.insert(n);
            }
        }
        // A group with no row read is left out, so no empty heading is shown.
        if (!group.rows.isEmpty())
            groups << group;
    }
    ReportGroup rest{OtherGroupTitle, {}};
    // The rest keeps the order of rows, which both callers build in number order.
    for (const ReportRow &row : rows)
        if (!placed.contains(row.parameter))
            rest.rows << row;
    if (!rest.rows.isEmpty())
        groups << rest;
    return groups;
}

void ApplyRequest(ReportContent &content, const ReportRequest &request, const QVector<ReportPicture> &pictures)
{
    // An invalid time in the request means the report takes the current time.
    content.made = request.made.isValid() ? request.made : QDateTime::currentDateTime();
    content.engineer = request.engineer;
    content.company = request.company;
    content.customer = request.customer;
    content.machine = request.machine;
    content.pictures = pictures;
}

std::optional<QByteArray> ReadFile(const QString &file, QString *error)
{
    const Profile::FileBytes read = Profile::ReadFileBytes(file);
    // The message carries Profile's own reason after the file name.
    if (!read.bytes) {
        setError(error, QStringLiteral("The parameter file %1 cannot be read: %2")
                            .arg(QDir::toNativeSeparators(file), read.error));
        return std::nullopt;
    }
    return read.bytes;
}
}

QString DefaultReferenceFile(const AppState &state)
{
    const QString title = state.settings.LastParamFileName;
    if (title.isEmpty())
        return {};
    // A relative name is resolved against the default parameter folder; an absolute one is used as
    // it stands.
    const QString path = QFileInfo(title).isAbsolute() ? title : QDir(state.settings.ParamFileDefaultPath).filePath(title);
    // A remembered name that no longer points to a file gives an empty path, meaning no default
    // reference.
    return QFileInfo(path).isFile() ? path : QString();
}

std::optional<Reference> ReferenceOf(const QByteArray &bytes, QString *error)
{
    // Too large a file is refused before any parsing.
    if (bytes.size() > Profile::MaxFileBytes) {
        setError(error, Profile::TooLargeText());
        return std::nullopt;
    }
    Reference reference;
    reference.words = ParameterComparison::FileWords(bytes);
    // A file without a single parameter word cannot serve as a reference.
    if (std::none_of(reference.words.begin(), reference.words.end(), [](const std::optional<int> &w) { return w.has_value(); })) {
        setError(error, QStringLiteral("It holds no parameters."));
        return std::nullopt;
    }
    Profile::Document file;
    file.setBytes(bytes);
    for (int n = 0; n < ParameterFile::SavedCount; ++n) {
        const QString line = file.readText(ParameterFile::Section, ParameterFile::KeyOf(n), ParameterFile::NoValue, TextCapacity);
        // A parameter counts as named when its word is present and its line has text between the
        // first and second ';'. MarkReference relies on this: a named slot always has a word.
        reference.named[size_t(n)] = reference.words[size_t(n)] && !line.section(u';', 1).trimmed().isEmpty();
    }
    return reference;
}

std::optional<Reference> ReadReference(const QString &file, QString *error)
{
    const Profile::FileBytes read = Profile::ReadFileBytes(file);
    QString why = read.error;
    std::optional<Reference> reference;
    // When the bytes were read, ReferenceOf's reason replaces the read error; otherwise why keeps
    // the read error.
    if (read.bytes)
        reference = ReferenceOf(*read.bytes, &why);
    if (!reference)
        setError(error, QStringLiteral("The reference file %1 cannot be used: %2").arg(QDir::toNativeSeparators(file), why));
    return reference;
}

void MarkReference(ReportContent &content, const ParameterComparison::Words &shown, const Reference &reference,
                   const ParameterCatalogue &catalogue)
{
    QSet<int> inRows;
    for (ReportGroup &group : content.groups) {
        for (ReportRow &row : group.rows) {
            const int n = row.parameter;
            // Only numbers a parameter file can hold are compared, each once, so differenceCount
            // counts a parameter a single time.
            if (n < 0 || n >= ParameterFile::SavedCount || inRows.contains(n))
                continue;
            inRows.insert(n);
            const std::optional<int> file = reference.words[size_t(n)];
            // Comparison of optionals: missing on both sides counts as equal, while a word on one
            // side only differs.
            if (file == shown[size_t(n)])
                continue;
            row.differs = true;
            ++content.differenceCount;
            // The reference lacks a word that this report shows.
            if (!file) {
                row.referenceValue = QStringLiteral("(missing)");
                continue;
            }
            row.referenceValue = ParameterComparison::ValueText(catalogue, n, file);
            // Words that read the same in the unit: the raw words tell them apart.
            if (row.referenceValue == (row.value + QLatin1Char(' ') + row.unit).trimmed())
                row.referenceValue += QStringLiteral(" (raw %1)").arg(*file);
        }
    }
    // A parameter the reference's drive had (its line names it) and this report has no
    // row for: not defined for this drive, so not read, not compared, not counted. Every
    // parameter file holds every key, the bare words of those its drive lacked too.
    ReportGroup lacking{ReferenceOnlyTitle, {}};
    // Parameters named by the reference but without a row here are collected for the last group.
    for (int n = 0; n < ParameterFile::SavedCount; ++n) {
        if (!reference.named[size_t(n)] || inRows.contains(n))
            continue;
        ReportRow row;
        row.parameter = n;
        row.name = catalogue.name(n).trimmed();
        row.inDrive = false;
        // Only the raw word is shown, since this drive's catalogue does not define the parameter.
        // The dereference holds because named implies a word, as set in ReferenceOf.
        row.referenceValue = QStringLiteral("raw %1").arg(*reference.words[size_t(n)]);
        lacking.rows << row;
    }
    // Appended after every other group, so it always closes the parameter tables.
    if (!lacking.rows.isEmpty())
        content.groups << lacking;
}

ParameterCatalogue FormattingCatalogue(const ParameterCatalogue &identified, const ParameterComparison::Words &words,
                                       int firmwareAbilities)
{
    // A copy, so the identified catalogue the rest of the program uses is not changed by the words
    // of a drive or file.
    ParameterCatalogue catalogue = identified;
    // The maximum drive current word rescales the current parameters before anything else is
    // derived.
    if (const std::optional<int> maximum = words[MaxDriveCurrentParameter])
        ApplyCurrentScales(catalogue, *maximum);
    const std::optional<int> mode = words[LoopModeParameter];
    // Without the loop mode word, only the current scales apply.
    if (!mode)
        return catalogue;
    // Mode 1 keeps parameter 50's own scale. Any other mode takes the speed-loop command scale
    // from the maximum speed in rpm, rounded half to even. Without a speed word, both the
    // abilities and the limit passed are 0.
    const bool currentLoop = *mode == 1;
    float commandScale = float(catalogue.scale(50).value);
    if (!currentLoop) {
        const std::optional<int> speed = words[MaximumSpeedParameter];
        const int speedLimitRpm = speed ? int(RoundHalfEven(ParameterDisplayValue(catalogue, *speed, MaximumSpeedParameter))) : 0;
        commandScale = SpeedLoopCommandScale(speed ? firmwareAbilities : 0, speedLimitRpm);
    }
    FollowLoopMode(catalogue, currentLoop, commandScale);
    return catalogue;
}

std::optional<ReportContent> FromDrive(AppState &state, DriveLink &link, const ReportRequest &request,
                                       const QVector<ReportPicture> &pictures, QString *error)
{
    // The report needs a live drive; the refusal text points to the file-only report.
    if (!state.session.DriveOnline) {
        setError(error, OfflineRefusal);
        return std::nullopt;
    }
    std::optional<Reference> reference;
    // The reference is read before the drive is asked, so an unusable file fails early.
    // ReadReference has already set the message.
    if (!request.referenceFile.isEmpty() && !(reference = ReadReference(request.referenceFile, error)))
        return std::nullopt;

    // Every defined parameter, and the state words, in one list read: what the drive
    // type does not define is not asked for.
    QVector<int> list;
    // The status, alarm and heatsink words are asked for even when the catalogue does not define
    // them, since the state section needs them.
    for (int n = 0; n < ParameterCatalogue::Count; ++n)
        if (state.catalogue.isDefined(n) || n == StatusParameter || n == AlarmParameter
            || n == Supervision::HeatsinkParameter)
            list << n;
    // The link may drop during the read, so the online flag is checked again to choose the
    // message.
    if (!link.ReadParameterList(state.session.AxisNumber, list, int(list.size()) - 1)) {
        setError(error, state.session.DriveOnline ? QStringLiteral("The drive did not answer every parameter.")
                                                  : OfflineRefusal);
        return std::nullopt;
    }
    // A store made since the stored state was last looked at counts before these reads.
    state.stored.followStores(state.flags.StoresSent, state.session);
    state.stored.noteReads(list, state.lastRead);

    ReportContent content;
    ApplyRequest(content, request, pictures);
    content.driveType = LastWord(state.captions.DriveType);
    content.serialNumber = QString::number(state.session.SerialNumber);
    content.firmware = QString::number(state.session.FirmwareVersion);
    // The hardware version is shown only when it is known and was read from this same serial
    // number.
    if (state.session.HardwareVersion >= 0 && state.session.HardwareVersionSerial == state.session.SerialNumber)
        content.hardware = QString::number(state.session.HardwareVersion);
    content.axis = QString::number(state.session.AxisNumber);

    const LastReadValues &values = state.lastRead;
    // The words read, the drive word whole as the drive holds it.
    const ParameterComparison::Words words = ParameterComparison::DriveWords(values, state.session);
    // A missing drive word counts as 0, which gives Brushless and Resolver.
    SetKinds(content, words[0].value_or(0));
    const ParameterCatalogue catalogue = FormattingCatalogue(state.catalogue, words, state.session.FirmwareAbilities);
    // Set only here, so the state section and the "not stored" legend appear only in reports made
    // from a drive.
    content.stateKnown = true;
    // The cast keeps a negative reading to its 16 bits, so the bit test sees the word the drive
    // sent.
    content.alarms = SetBits(catalogue, AlarmParameter, quint16(values[AlarmParameter]));
    content.statusBits = SetBits(catalogue, StatusParameter, quint16(values[StatusParameter]));
    content.motorTurns = FormatParameterValue(catalogue, values[MotorStateParameter::Turns], MotorStateParameter::Turns).trimmed();
    content.motorSpeed = FormatParameterValue(catalogue, values[MotorStateParameter::Speed], MotorStateParameter::Speed).trimmed();
    content.motorPosition = FormatParameterValue(catalogue, values[MotorStateParameter::ResolverPosition],
                                                 MotorStateParameter::ResolverPosition).trimmed();
    content.heatsink = HeatsinkText(values[Supervision::HeatsinkParameter]);

    QVector<ReportRow> rows;
    // Rows follow the list, so they come in number order, the order Grouped keeps for the rest
    // group.
    for (int n : std::as_const(list)) {
        if (!catalogue.isDefined(n))
            continue;
        // Parameters a file can hold take their word from words, where parameter 0 is the whole
        // drive word; later ones take the value read.
        ReportRow row = RowOf(catalogue, n, n < ParameterFile::SavedCount ? *words[size_t(n)] : values[n]);
        // False while the kept value is unknown or the parameter is not kept by the drive.
        row.notStored = state.stored.differsFromKept(state.session, n, values[n]);
        content.notStoredCount += row.notStored ? 1 : 0;
        rows << row;
    }
    // Grouped must come first, because MarkReference walks the groups and appends its own group
    // last.
    content.groups = Grouped(state, rows);
    if (reference) {
        content.referenceFile = QFileInfo(request.referenceFile).fileName();
        MarkReference(content, words, *reference, catalogue);
    }
    return content;
}

std::optional<ReportContent> FromFile(const AppState &state, const QString &file, const ReportRequest &request,
                                      const QVector<ReportPicture> &pictures, QString *error)
{
    const std::optional<QByteArray> bytes = ReadFile(file, error);
    if (!bytes)
        return std::nullopt;
    const ParameterComparison::Words words = ParameterComparison::FileWords(*bytes);
    if (std::none_of(words.begin(), words.end(), [](const std::optional<int> &w) { return w.has_value(); })) {
        setError(error, QStringLiteral("%1 holds no parameters.").arg(QDir::toNativeSeparators(file)));
        return std::nullopt;
    }
    std::optional<Reference> reference;
    // A reference that is the report's own file is skipped rather than compared with itself.
    if (!request.referenceFile.isEmpty() && QFileInfo(request.referenceFile) != QFileInfo(file)
        && !(reference = ReadReference(request.referenceFile, error)))
        return std::nullopt;
    ReportContent content;
    ApplyRequest(content, request, pictures);
    // Non-empty only for file reports: Html and FooterText add the file-only notes from it.
    content.fromFileOnly = QFileInfo(file).fileName();
    // Line 2 of the file: ";Drive:    PA05            S/N: 1234      Firmware: 410".
    const QString text = Profile::FromCodePage(*bytes);
    // Compiled once. MultilineOption lets ^ match at any line start; without a match the identity
    // fields stay empty.
    static const QRegularExpression driveLine(
        QStringLiteral(R"(^;Drive:\s*(\S*)\s+S/N:\s*(-?\d+)\s+Firmware:\s*(-?\d+))"), QRegularExpression::MultilineOption);
    if (const QRegularExpressionMatch m = driveLine.match(text); m.hasMatch()) {
        content.driveType = m.captured(1);
        content.serialNumber = m.captured(2);
        content.firmware = m.captured(3);
    }
    // Without word 0 the kinds stay empty, and Html leaves out the motor and feedback rows.
    if (words[0])
        SetKinds(content, *words[0]);

    const ParameterCatalogue catalogue = FormattingCatalogue(state.catalogue, words, state.session.FirmwareAbilities);
    QVector<ReportRow> rows;
    // Rows only for parameters both defined by the catalogue and present in the file.
    for (int n = 0; n < ParameterFile::SavedCount; ++n) {
        if (catalogue.isDefined(n) && words[size_t(n)])
            rows << RowOf(catalogue, n, *words[size_t(n)]);
    }
    content.groups = Grouped(state, rows);
    if (reference) {
        content.referenceFile = QFileInfo(request.referenceFile).fileName();
        MarkReference(content, words, *reference, catalogue);
    }
    return content;
}

QString DataUriOf(const QByteArray &png)
{
    // The PNG bytes embedded as base64 so the page needs no separate image file.
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

QString FooterText(const ReportContent &content)
{
    QString text = Title + QStringLiteral(" - drive ") + content.driveType + QStringLiteral(" S/N ") + content.serialNumber
        + QStringLiteral(" - ") + QLocale().toString(content.made, QLocale::ShortFormat);
    // For a file report, the file-only note is put in front of the usual footer.
    if (!content.fromFileOnly.isEmpty())
        text = FileOnlyText + QStringLiteral(" (") + content.fromFileOnly + QStringLiteral(") - ") + text;
    return text;
}

namespace
{
QString Esc(const QString &text)
{
    return text.toHtmlEscaped();
}

QString Cell(const QString &text, const char *cls = nullptr)
{
    // Only the text is escaped; cls is inserted as it stands, and every call here passes a
    // literal.
    return cls ? QStringLiteral("<td class=\"%1\">%2</td>").arg(QLatin1String(cls), Esc(text))
               : QStringLiteral("<td>%1</td>").arg(Esc(text));
}

QString KeyRow(const QString &key, const QString &value)
{
    return QStringLiteral("<tr><th>%1</th><td>%2</td></tr>\n").arg(Esc(key), Esc(value));
}

// Each line is escaped on its own and then joined with <br/>, so line breaks in settings and notes
// survive while markup in them does not.
QString Lines(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n')))
        lines << Esc(line);
    return lines.join(QStringLiteral("<br/>"));
}
}

QString Html(const ReportContent &c, const std::function<QString(int)> &imageSource)
{
    // The user's default locale formats the date and time.
    const QLocale locale;
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
                        "<meta charset=\"utf-8\"/>\n<title>%1</title>\n<style>\n"
                        "body { font-family: 'Liberation Sans', Arial, sans-serif; font-size: 9pt; color: #000; }\n"
                        "h1 { font-size: 16pt; margin: 0 0 4pt 0; }\n"
                        "h2 { font-size: 12pt; margin: 12pt 0 4pt 0; border-bottom: 1px solid #555; }\n"
                        "h3 { font-size: 10pt; margin: 8pt 0 2pt 0; }\n"
                        "table { border-collapse: collapse; }\n"
                        "table.params { width: 100%; }\n"
                        "table.params th { background: #dde3ea; text-align: left; }\n"
                        "th, td { padding: 1px 6px; vertical-align: top; }\n"
                        "table.identity th { text-align: left; font-weight: bold; padding-right: 16px; }\n"
                        "td.num { text-align: right; }\n"
                        "td.mark { color: #b00000; font-weight: bold; }\n"
                        "p.fileonly { color: #b00000; font-weight: bold; }\n"
                        "table.sign { width: 100%; margin-top: 8pt; }\n"
                        "table.sign td { padding: 18px 6px 2px 6px; border-bottom: 1px solid #000; }\n"
                        "</style>\n</head>\n<body>\n")
             .arg(Esc(Title));
    h += QStringLiteral("<h1>%1</h1>\n").arg(Esc(Title));
    if (!c.fromFileOnly.isEmpty())
        h += QStringLiteral("<p class=\"fileonly\">%1: %2</p>\n").arg(Esc(FileOnlyText), Esc(c.fromFileOnly));

    h += QStringLiteral("<table class=\"identity\" cellpadding=\"2\" cellspacing=\"0\">\n");
    h += KeyRow(QStringLiteral("Drive type"), c.driveType);
    h += KeyRow(QStringLiteral("Serial number"), c.serialNumber);
    h += KeyRow(QStringLiteral("Firmware"), c.firmware);
    if (!c.hardware.isEmpty())
        h += KeyRow(QStringLiteral("Hardware version"), c.hardware);
    if (!c.axis.isEmpty())
        h += KeyRow(QStringLiteral("Axis"), c.axis);
    if (!c.motorKind.isEmpty())
        h += KeyRow(QStringLiteral("Motor"), c.motorKind);
    if (!c.feedbackKind.isEmpty())
        h += KeyRow(QStringLiteral("Feedback"), c.feedbackKind);
    h += KeyRow(QStringLiteral("Date"), locale.toString(c.made.date(), QLocale::ShortFormat));
    h += KeyRow(QStringLiteral("Time"), locale.toString(c.made.time(), QLocale::ShortFormat));
    h += KeyRow(QStringLiteral("Engineer"), c.engineer);
    h += KeyRow(QStringLiteral("Company"), c.company);
    h += KeyRow(QStringLiteral("Customer"), c.customer);
    h += KeyRow(QStringLiteral("Machine"), c.machine);
    // Shows "none" when no reference was compared.
    h += KeyRow(QStringLiteral("Reference file"), c.referenceFile.isEmpty() ? QStringLiteral("none") : c.referenceFile);
    h += QStringLiteral("</table>\n");

    h += QStringLiteral("<h2>State at report time</h2>\n");
    // A file report has no drive state to show.
    if (!c.stateKnown) {
        h += QStringLiteral("<p>Not known: no drive was read.</p>\n");
    } else {
        const QString none = QStringLiteral("none");
        h += QStringLiteral("<table class=\"identity\" cellpadding=\"2\" cellspacing=\"0\">\n");
        h += KeyRow(QStringLiteral("Alarms"), c.alarms.isEmpty() ? none : c.alarms.join(QStringLiteral(", ")));
        h += KeyRow(QStringLiteral("Status bits"), c.statusBits.isEmpty() ? none : c.statusBits.join(QStringLiteral(", ")));
        h += KeyRow(QStringLiteral("Motor turns"), c.motorTurns);
        h += KeyRow(QStringLiteral("Motor speed"), c.motorSpeed);
        h += KeyRow(QStringLiteral("Resolver position"), c.motorPosition);
        h += KeyRow(QStringLiteral("Heatsink temperature"), c.heatsink);
        h += QStringLiteral("</table>\n");
    }

    h += QStringLiteral("<h2>Parameters</h2>\n<p>");
    // The legend for "differs" is shown only when a reference was compared; the one for "not
    // stored" only for drive reports.
    if (!c.referenceFile.isEmpty())
        h += QStringLiteral("&quot;%1&quot;: the value differs from the reference file %2, whose value stands beside "
                            "(%3 parameters). ")
                 .arg(Esc(DiffersMark), Esc(c.referenceFile))
                 .arg(c.differenceCount);
    if (c.stateKnown)
        h += QStringLiteral("&quot;%1&quot;: changed since the drive last stored its parameters (%2 parameters).")
                 .arg(Esc(NotStoredMark))
                 .arg(c.notStoredCount);
    h += QStringLiteral("</p>\n");
    for (const ReportGroup &group : c.groups) {
        h += QStringLiteral("<h3>%1</h3>\n<table class=\"params\" cellpadding=\"3\" cellspacing=\"0\">\n<thead><tr>"
                            "<th width=\"6%\">No.</th><th width=\"31%\">Name</th><th width=\"10%\">Value</th>"
                            "<th width=\"9%\">Unit</th><th width=\"8%\">Raw</th><th width=\"20%\">Mark</th>"
                            "<th width=\"16%\">Reference</th></tr></thead>\n<tbody>\n")
                 .arg(Esc(group.title));
        for (const ReportRow &row : group.rows) {
            QStringList marks;
            if (row.differs)
                marks << DiffersMark;
            if (row.notStored)
                marks << NotStoredMark;
            // A reference-only row shows "-" as its value and an empty raw cell, since this drive
            // holds no word for it.
            h += QStringLiteral("<tr>") + Cell(QString::number(row.parameter), "num") + Cell(row.name)
                + Cell(row.inDrive ? row.value : QStringLiteral("-"), "num") + Cell(row.unit)
                + Cell(row.inDrive ? QString::number(row.raw) : QString(), "num")
                + Cell(marks.join(QStringLiteral(", ")), "mark") + Cell(row.referenceValue) + QStringLiteral("</tr>\n");
        }
        h += QStringLiteral("</tbody>\n</table>\n");
    }

    if (!c.pictures.isEmpty()) {
        h += QStringLiteral("<h2>Pictures</h2>\n");
        for (int i = 0; i < c.pictures.size(); ++i) {
            const ReportPicture &p = c.pictures[i];
            h += QStringLiteral("<h3>%1. %2</h3>\n").arg(i + 1).arg(Esc(p.title));
            // The source for picture i comes from the caller; it is escaped like any other
            // attribute text.
            h += QStringLiteral("<p><img src=\"%1\" width=\"600\" alt=\"%2\"/></p>\n").arg(Esc(imageSource(i)), Esc(p.title));
            if (!p.settings.isEmpty())
                h += QStringLiteral("<p>%1</p>\n").arg(Lines(p.settings));
            if (!p.note.isEmpty())
                h += QStringLiteral("<p><b>Note:</b> %1</p>\n").arg(Lines(p.note));
        }
    }

    h += QStringLiteral("<h2>Signatures</h2>\n<table class=\"sign\" cellpadding=\"4\" cellspacing=\"0\" width=\"100%\">\n"
                        "<tr><th>Commissioning engineer</th><th>Customer</th></tr>\n");
    // The customer's side is signed by a person, named by hand: the customer field holds
    // the company.
    h += QStringLiteral("<tr><td>Name: %1</td><td>Name:</td></tr>\n").arg(Esc(c.engineer));
    h += QStringLiteral("<tr><td>Date:</td><td>Date:</td></tr>\n"
                        "<tr><td>Signature:</td><td>Signature:</td></tr>\n</table>\n");
    // The file-only note is repeated under the signatures, so a printed last page still carries
    // it.
    if (!c.fromFileOnly.isEmpty())
        h += QStringLiteral("<p class=\"fileonly\">%1: %2</p>\n").arg(Esc(FileOnlyText), Esc(c.fromFileOnly));
    h += QStringLiteral("</body>\n</html>\n");
    return h;
}

ReportRequest RememberedRequest(const QString &settingsFile)
{
    ReportRequest request;
    // A missing key reads as empty text.
    auto read = [&](const char *key) { return Profile::ReadText(settingsFile, Section, QLatin1String(key), {}, TextCapacity); };
    request.engineer = read("ENGINEER");
    request.company = read("COMPANY");
    request.customer = read("CUSTOMER");
    request.machine = read("MACHINE");
    return request;
}

bool RememberRequest(const QString &settingsFile, const ReportRequest &request)
{
    // The && stops at the first failed write, so the later keys are then not written and false is
    // returned.
    return Profile::WriteText(settingsFile, Section, QStringLiteral("ENGINEER"), request.engineer)
        && Profile::WriteText(settingsFile, Section, QStringLiteral("COMPANY"), request.company)
        && Profile::WriteText(settingsFile, Section, QStringLiteral("CUSTOMER"), request.customer)
        && Profile::WriteText(settingsFile, Section, QStringLiteral("MACHINE"), request.machine);
}
}
