/*
 * Saves and loads eight-channel records as profile-string files, and connects them to the scope
 * window's file dialogs. Store loads any existing file and removes a "Param.45" with WithoutKey.
 * It then writes the 80 words under Param.100..179 in time order, along with the options, date,
 * time, drive identity and time scale, and saves. Recall reads the same keys into a copy of the
 * record. It asks the person through PersonService about a missing Param.45 or a missing word, and
 * hands the copy over only when every question is answered Yes. StoreTraces, ExportCsv and
 * RecallTraces run a dialog, let TraceFile accept the chosen name into the settings, and then call
 * Store, the CSV writer or Recall.
 */
#include "scope/RecordFile.h"
#include "scope/ScopeProtocol.h"

#include "app/AppSettings.h"
#include "core/Profile.h"
#include "core/Rounding.h"
#include "params/ValueFormat.h"
#include "scope/ScopeExport.h"
#include "scope/TraceFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace
{
const QString Absent = QStringLiteral("-1");
constexpr int AbsentNumber = -1;
constexpr int PositionNumber = 45;
constexpr int OptionsNumber = 46;

// Readers' capacities: the texts are cut one character short of them.
constexpr int WordCapacity = 7;
constexpr int DateCapacity = 40;
constexpr int TimeCapacity = 20;

int Limit16(double value)
{
    if (std::isnan(value))
        return 0;
    return int(RoundHalfEven(std::clamp(value, -32768.0, 32767.0)));
}

// Drive identity numbers carry a leading blank unless they are negative. A key that
// is replaced keeps the blanks after its "=", so the blank is written only once.
void WriteDriveNumber(Profile::Document &file, const QString &key, int value)
{
    // For example, the first store of type 4010 writes " 4010", and a later store writes "4010"
    // after the blank the key keeps. A negative value such as -1 is never given a blank.
    const bool blank = value >= 0 && !file.contains(RecordFile::Drive, key);
    file.writeText(RecordFile::Drive, key, blank ? u' ' + QString::number(value) : QString::number(value));
}

// The file without the lines of a key in the first section of that name (the only
// one lookups see), every other byte kept. A file written as UTF-8 starts with the
// byte order mark: it stays, and the first line is read after it.
QByteArray WithoutKey(const QByteArray &bytes, const QString &section, const QString &key)
{
    // Names are compared in upper case, so a section "parameters" matches "PARAMETERS".
    const QByteArray sectionName = section.toLatin1().toUpper();
    const QByteArray keyName = key.toLatin1().toUpper();
    QByteArray out;
    out.reserve(bytes.size());
    // Before runs until the named section header, Inside covers that section's lines, and After
    // starts at the next header. Only the first section of that name is filtered.
    enum { Before, Inside, After } where = Before;
    qsizetype start = 0;
    if (bytes.startsWith(Profile::Utf8Mark)) {
        out += Profile::Utf8Mark;
        start = Profile::Utf8Mark.size();
    }
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        // Each line keeps its '\n', and a last line without one runs to the end of the data, so
        // every kept line is copied byte for byte.
        end = end < 0 ? bytes.size() : end + 1;
        const QByteArray line = bytes.mid(start, end - start);
        start = end;
        const QByteArray text = line.trimmed();
        if (text.startsWith('[') && text.contains(']')) {
            const QByteArray name = text.mid(1, text.indexOf(']') - 1).trimmed().toUpper();
            if (where == Inside)
                where = After;
            else if (where == Before && name == sectionName)
                where = Inside;
        } else if (where == Inside && !text.startsWith(';')) {
            const qsizetype equals = text.indexOf('=');
            // The check equals > 0 keeps a line that starts with "=", since it has no key.
            if (equals > 0 && text.left(equals).trimmed().toUpper() == keyName)
                continue;
        }
        out += line;
    }
    return out;
}
} // namespace

QString RecordFile::ParameterKey(int number)
{
    return QStringLiteral("Param.") + QString::number(number);
}

namespace
{
PersonService::FileDialogRequest BaseDialog(const AppSettings &settings, const QString &filter)
{
    PersonService::FileDialogRequest request;
    request.filter = filter;
    request.defaultExtension = QStringLiteral("SPY");
    request.initialFolder = settings.ScopeFolder;
    request.initialName = settings.ScopeFileTitle;
    return request;
}
} // namespace

PersonService::FileDialogRequest RecordFile::StoreDialog(const AppSettings &settings)
{
    PersonService::FileDialogRequest request =
        BaseDialog(settings, QStringLiteral("Spy files(*.SPY)|*.SPY|All files(*.*)|*.*"));
    request.title = QStringLiteral("Save values in a file");
    request.overwritePrompt = true;
    return request;
}

PersonService::FileDialogRequest RecordFile::RecallDialog(const AppSettings &settings)
{
    PersonService::FileDialogRequest request =
        BaseDialog(settings, QStringLiteral("Scope files(*.SPY)|*.SPY|All files(*.*)|*.*"));
    request.title = QStringLiteral("Recall Spy file");
    request.mustExist = true;
    return request;
}

QString RecordFile::MissingValueQuestion(const QString &fileTitle, int number)
{
    return QStringLiteral("File ") + fileTitle + QStringLiteral(" not includes ") + QStringLiteral("parameter ")
           + QString::number(number) + QStringLiteral(" value") + u'\n' + QStringLiteral("Continue ?");
}

int RecordFile::FirstSampleKey(int parameter45)
{
    return EightChannel::FirstWordParameter(parameter45);
}

bool RecordFile::Store(const QString &path, const EightChannelRecord &record)
{
    Profile::Document file;
    // An existing file keeps its other entries; one we cannot read is not replaced
    // by a file holding only ours.
    if (QFileInfo::exists(path) && !file.load(path))
        return false;
    // The words go in time order from "Param.100": a "Param.45" left from another
    // record would rotate them when the file is recalled.
    if (file.contains(Parameters, ParameterKey(PositionNumber))) {
        // After the rewrite the key is looked up again. If it is still there, nothing is saved,
        // rather than writing a file that would be recalled rotated.
        file.setBytes(WithoutKey(file.bytes(), Parameters, ParameterKey(PositionNumber)));
        if (file.contains(Parameters, ParameterKey(PositionNumber)))
            return false;
    }

    // Word i goes under Param.(100 + i): Param.100 holds words[0] and Param.179 holds words[79].
    for (int i = 0; i < EightChannelRecord::WordCount; ++i)
        file.writeText(Parameters, ParameterKey(EightChannel::FirstRingParameter + i),
                       QString::number(record.words[size_t(i)]));
    file.writeText(Parameters, ParameterKey(OptionsNumber), QString::number(record.options));
    file.writeText(General, QStringLiteral("DATE"), record.date);
    file.writeText(General, QStringLiteral("TIME"), record.time);
    WriteDriveNumber(file, QStringLiteral("TYPE"), record.driveType);
    WriteDriveNumber(file, QStringLiteral("S/N"), record.serialNumber);
    WriteDriveNumber(file, QStringLiteral("AXIS"), record.axis);
    WriteDriveNumber(file, QStringLiteral("FIRMWARE_VER"), record.firmware);
    file.writeText(Trig, QStringLiteral("TIME_SCALE"), QString::number(record.timeScaleCode));
    return file.save(path);
}

RecordFile::RecallOutcome RecordFile::Recall(const QString &path, const QString &fileTitle, PersonService &person,
                                             EightChannelRecord &record)
{
    Profile::Document file;
    file.load(path); // an unreadable file reads as an empty one: every key is asked for

    // Work on a copy: the record changes only when the recall completes.
    EightChannelRecord recalled = record;
    // A key that is absent, or holds -1, leaves the field as the record had it. Any other value is
    // clamped to 16 bits.
    auto driveValue = [&](const QString &section, const char *key, int &target) {
        const int value = file.readInteger(section, QLatin1String(key), AbsentNumber);
        if (value != AbsentNumber)
            target = Limit16(value);
    };
    driveValue(Drive, "TYPE", recalled.driveType);
    driveValue(Drive, "S/N", recalled.serialNumber);
    driveValue(Drive, "AXIS", recalled.axis);
    driveValue(Drive, "FIRMWARE_VER", recalled.firmware);
    driveValue(Trig, "TIME_SCALE", recalled.timeScaleCode);
    // Date and time texts are read cut to the readers' capacities. The "-1" marker leaves the old
    // text in place.
    const QString date = file.readText(General, QStringLiteral("DATE"), Absent, DateCapacity);
    if (date != Absent)
        recalled.date = date;
    const QString time = file.readText(General, QStringLiteral("TIME"), Absent, TimeCapacity);
    if (time != Absent)
        recalled.time = time;

    const auto carryOn = [&](int number) {
        return person.showMessage(MissingValueQuestion(fileTitle, number), QStringLiteral("Warning"),
                                  PersonService::Icon::Question, PersonService::Buttons::YesNo)
               == PersonService::Answer::Yes;
    };

    // Without Param.45 the person is asked. No stops before any word is read, and Yes takes the
    // words from Param.100 upward.
    int s = EightChannel::FirstRingParameter;
    if (file.contains(Parameters, ParameterKey(PositionNumber)))
        s = FirstSampleKey(file.readInteger(Parameters, ParameterKey(PositionNumber), 0));
    else if (!carryOn(PositionNumber))
        return RecallOutcome::Stopped;

    // FirstSampleKey always lies in the ring.
    const auto order = RingOrder(s).value_or(*RingOrder(EightChannel::FirstRingParameter));
    // Word i is read from key order[i]. For a missing key, Yes keeps the word the copy already
    // holds from the previous record.
    for (int i = 0; i < EightChannelRecord::WordCount; ++i) {
        const int n = order[size_t(i)];
        const QString key = ParameterKey(n);
        if (file.contains(Parameters, key))
            recalled.words[size_t(i)] = qint16(Limit16(ParseNumber(file.readText(Parameters, key, QString(), WordCapacity))));
        else if (!carryOn(n))
            return RecallOutcome::Stopped;
    }
    // A missing options key reads as 0.
    recalled.options = Limit16(file.readInteger(Parameters, ParameterKey(OptionsNumber), 0));
    record = recalled;
    return RecallOutcome::Recalled;
}

bool RecordFile::StoreTraces(AppSettings &settings, PersonService &person, const EightChannelRecord &record)
{
    const QString chosen = person.saveFileName(StoreDialog(settings));
    // When TraceFile refuses the chosen name (for example after a cancelled dialog), nothing is
    // written.
    if (!TraceFile::AcceptChosenFile(chosen, settings.ScopeFolder, settings.ScopeFileTitle))
        return false;
    // Dialog paths may carry native separators. They are converted before the file is opened, but
    // the person is shown the name as chosen.
    if (Store(QDir::fromNativeSeparators(chosen), record))
        return true;
    TraceFile::TellStoreFailed(person, chosen);
    return false;
}

bool RecordFile::StoreTraces(AppSettings &settings, PersonService &person, const EightChannelRecord &record,
                             const EightChannel::ChannelTable &table, const ParameterCatalogue &catalogue)
{
    const QString chosen = person.saveFileName(StoreDialog(settings));
    if (!TraceFile::AcceptChosenFile(chosen, settings.ScopeFolder, settings.ScopeFileTitle))
        return false;
    const QString path = QDir::fromNativeSeparators(chosen);
    // The name's extension decides the format: a CSV name gets the values table, anything else
    // gets the record file.
    const bool stored = ScopeExport::IsCsvName(path)
                            ? ScopeExport::WriteCsv(path, ScopeExport::EightChannelTable(record, table, catalogue))
                            : Store(path, record);
    if (!stored)
        TraceFile::TellStoreFailed(person, chosen);
    return stored;
}

bool RecordFile::ExportCsv(AppSettings &settings, PersonService &person, const EightChannelRecord &record,
                           const EightChannel::ChannelTable &table, const ParameterCatalogue &catalogue)
{
    // This uses its own CSV dialog, but the folder and title it remembers are the same scope
    // settings the record files use.
    const QString chosen = person.saveFileName(ScopeExport::CsvDialog(settings.ScopeFolder, settings.ScopeFileTitle));
    if (!TraceFile::AcceptChosenFile(chosen, settings.ScopeFolder, settings.ScopeFileTitle))
        return false;
    return ScopeExport::WriteCsv(QDir::fromNativeSeparators(chosen),
                                 ScopeExport::EightChannelTable(record, table, catalogue));
}

RecordFile::RecallOutcome RecordFile::RecallTraces(AppSettings &settings, PersonService &person,
                                                   EightChannelRecord &record)
{
    const QString chosen = person.openFileName(RecallDialog(settings));
    if (!TraceFile::AcceptChosenFile(chosen, settings.ScopeFolder, settings.ScopeFileTitle))
        return RecallOutcome::Cancelled;
    // A file refused as too large ends as Stopped, not Cancelled, and nothing is read.
    if (TraceFile::RefuseTooLarge(person, chosen))
        return RecallOutcome::Stopped;
    return Recall(QDir::fromNativeSeparators(chosen), settings.ScopeFileTitle, person, record);
}
