/*
 * Runs the parameter commands read, write, save and recall. Read parses a list of parameter
 * numbers, fetches them in one list read and prints each from state.lastRead. Write turns a value
 * into a drive word and refuses read-only numbers before connecting, then writes the word and
 * reads it back until it matches. Save and recall hand the file work to ParameterTransfer and map
 * its outcomes to exit statuses. Every argument and file check comes before s.connect(), so a
 * mistake never reaches the drive.
 */
#include "cli/ParameterCommands.h"

#include "cli/ConsoleOutput.h"
#include "cli/Session.h"
#include "cli/VantorCtl.h"
#include "core/Profile.h"
#include "files/ParameterFile.h"
#include "files/ParameterTransfer.h"
#include "params/ParameterEditorModel.h"
#include "params/ValueFormat.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

namespace VantorCtl
{
namespace
{
// "23", "65..70", "1,5,9" (and any mix) in order.
QVector<int> ParseParameterList(const QStringList &words)
{
    QVector<int> list;
    for (const QString &word : words) {
        // Words and comma parts are taken in order, and duplicates stay. "1,5,9 65..67" gives 1,
        // 5, 9, 65, 66, 67, and "5 5" reads parameter 5 twice. An empty side such as "..5" fails
        // in ParseInteger.
        for (const QString &part : word.split(u',', Qt::SkipEmptyParts)) {
            const qsizetype range = part.indexOf(QLatin1String(".."));
            if (range < 0) {
                list.append(ParseInteger(part, 0, 207, QStringLiteral("parameter")));
                continue;
            }
            const int from = ParseInteger(part.left(range), 0, 207, QStringLiteral("parameter"));
            const int to = ParseInteger(part.mid(range + 2), 0, 207, QStringLiteral("parameter"));
            if (to < from)
                throw UsageError{QStringLiteral("parameter range %1 runs backwards").arg(part)};
            // The range is inclusive at both ends: "65..70" gives six numbers, and "7..7" gives
            // one.
            for (int n = from; n <= to; ++n)
                list.append(n);
        }
    }
    // The messages name read, because only Read calls this. The upper bound is counted after
    // ranges expand, so one wide range can exceed it.
    if (list.isEmpty())
        throw UsageError{QStringLiteral("read: name the parameters, e.g. read 23 65..70")};
    if (list.size() > ParameterCount)
        throw UsageError{QStringLiteral("read: at most %1 parameters at once").arg(ParameterCount)};
    return list;
}

// text and unit are trimmed, so the catalogue's padding never reaches the JSON.
QJsonObject ParameterJson(const AppState &state, int parameter, int raw)
{
    const ParameterCatalogue &catalogue = state.catalogue;
    QJsonObject p;
    p[QStringLiteral("number")] = parameter;
    p[QStringLiteral("name")] = catalogue.name(parameter).trimmed();
    p[QStringLiteral("raw")] = raw;
    p[QStringLiteral("hex")] = ToHex4(raw);
    p[QStringLiteral("text")] = FormatParameterValue(catalogue, raw, parameter).trimmed();
    p[QStringLiteral("unit")] = catalogue.unit(parameter).trimmed();
    return p;
}

// A negative width left-aligns: parameter 23 is right-aligned in 3 columns, the raw word in 6, and
// the value is padded to 16 so the names line up.
QString ParameterLine(const AppState &state, int parameter, int raw)
{
    return QStringLiteral("%1  %2  %3  %4\n")
        .arg(parameter, 3)
        .arg(raw, 6)
        .arg(FormatParameterValue(state.catalogue, raw, parameter).trimmed(), -16)
        .arg(state.catalogue.name(parameter).trimmed());
}
} // namespace

int Read(Session &s, const CommandLine &line)
{
    const QVector<int> list = ParseParameterList(line.positional);
    if (const int status = s.connect())
        return status;
    AppState &state = s.state();
    // ReadParameterList fills state.lastRead by parameter number. The results below are looked up
    // there, in the order typed.
    if (!s.retried([&] { return s.link().ReadParameterList(s.axis(), list, int(list.size()) - 1); }))
        return s.failure(QStringLiteral("Error during parameter reading"));
    if (s.json()) {
        QJsonArray parameters;
        for (int n : list)
            parameters.append(ParameterJson(state, n, state.lastRead[size_t(n)]));
        QJsonObject o;
        o[QStringLiteral("axis")] = s.axis();
        o[QStringLiteral("parameters")] = parameters;
        PrintJson(o);
    } else {
        QString text;
        for (int n : list)
            text += ParameterLine(state, n, state.lastRead[size_t(n)]);
        Print(text);
    }
    return Success;
}

int Write(Session &s, const CommandLine &line)
{
    if (line.positional.size() != 1 || !line.positional[0].contains(u'='))
        throw UsageError{QStringLiteral("write: give one PARAMETER=VALUE, e.g. write 23=3000")};
    const QString assignment = line.positional[0];
    // The number is the text before the first '=' and the value everything after it. Per the wrap:
    // 40000 becomes -25536, 0xFFFF becomes -1, and -5 stays -5.
    const int parameter = ParseInteger(assignment.section(u'=', 0, 0), 0, 207, QStringLiteral("parameter"));
    // A word: signed, or as the drive shows it in hexadecimal (0x8000 and above wrap).
    const int value = qint16(quint16(ParseInteger(assignment.section(u'=', 1), -32768, 65535, QStringLiteral("value"))));
    // The parameter editor's rule: status and measured values are shown, not written.
    if (EditorRules::IsReadOnly(parameter) && !line.has(QStringLiteral("force")))
        throw UsageError{QStringLiteral("write: parameter %1 is read-only (parameters %2 and above hold the drive's status "
                                        "and measured values); --force writes it all the same")
                             .arg(parameter)
                             .arg(EditorRules::FirstReadOnly)};
    if (const int status = s.connect())
        return status;
    AppState &state = s.state();
    DriveLink &link = s.link();
    // The drive word is written and read as a pole-pair count, limited by the drive.
    const auto expected = [&] { return parameter == 0 ? qBound(1, value, state.session.MaxPolePairs) : value; };
    // Writing the same word again is harmless: a write whose request or acknowledge
    // was lost is tried again with its read-back.
    ReadResult back = ReadResult::error();
    // Each try writes and then reads back. A try succeeds only when the drive is online and the
    // read-back equals the expected word; for parameter 0 with MaxPolePairs 4, writing 9 expects
    // 4.
    const bool written = s.retried([&] {
        link.WriteParameter(s.axis(), value, parameter);
        back = link.ReadParameter(s.axis(), parameter);
        return state.session.DriveOnline && back.isValue() && back.toInt() == expected();
    });
    // Every try failed. Without a drive or a value read there is nothing to compare. If a value
    // was read, the next check reports what the drive holds.
    if (!written && (!state.session.DriveOnline || !back.isValue()))
        return s.failure(QStringLiteral("parameter %1 could not be read back after the write").arg(parameter));
    if (back.toInt() != expected())
        return s.failure(QStringLiteral("the drive holds %1 in parameter %2 after writing %3").arg(back.toInt()).arg(parameter).arg(value));
    // The parameters are stored only after the written value is confirmed, so a mismatch never
    // gets stored.
    if (line.has(QStringLiteral("store"))) {
        link.StoreParametersInDrive();
        if (!state.flags.ParametersStored)
            return s.failure(QStringLiteral("the parameters were not stored"));
    }
    if (s.json()) {
        QJsonObject o = ParameterJson(state, parameter, back.toInt());
        o[QStringLiteral("stored")] = line.has(QStringLiteral("store"));
        PrintJson(o);
    } else {
        Print(ParameterLine(state, parameter, back.toInt()));
    }
    return Success;
}

int Save(Session &s, const CommandLine &line)
{
    if (line.positional.size() != 1)
        throw UsageError{QStringLiteral("save: name one file, e.g. save DRIVE.VRX")};
    const QString path = QFileInfo(line.positional[0]).absoluteFilePath();
    QDate date;
    if (line.has(QStringLiteral("date"))) {
        date = QDate::fromString(line.value(QStringLiteral("date")), Qt::ISODate);
        if (!date.isValid())
            throw UsageError{QStringLiteral("--date: expected YYYY-MM-DD, got \"%1\"").arg(line.value(QStringLiteral("date")))};
    }
    if (const int status = s.connect())
        return status;
    ParameterTransfer transfer(s.state(), s.link(), s.person());
    transfer.setFileDate(date);
    // Without --notes the notes of the file overwritten stay, as the notes box proposes them.
    const QString notes = line.has(QStringLiteral("notes")) ? line.value(QStringLiteral("notes"))
                          : QFileInfo::exists(path) ? ParameterTransfer::ProposedNotes(path)
                                                    : QString();
    // ReadFailed passes an empty reason to failure, and a file error maps to BadFile. The date
    // stays unset without --date.
    switch (transfer.SaveParametersToFile(path, notes)) {
    case ParameterTransfer::SaveOutcome::Saved:
        break;
    case ParameterTransfer::SaveOutcome::ReadFailed:
        return s.failure(QString());
    case ParameterTransfer::SaveOutcome::FileFailed:
        return BadFile;
    }
    if (s.json())
        PrintJson({{QStringLiteral("saved"), QDir::toNativeSeparators(path)}, {QStringLiteral("parameters"), ParameterFile::SavedCount}});
    else
        Print(QStringLiteral("Saved parameters 0..%1 in %2\n").arg(ParameterFile::SavedCount - 1).arg(QDir::toNativeSeparators(path)));
    return Success;
}

int Recall(Session &s, const CommandLine &line)
{
    if (line.positional.size() != 1)
        throw UsageError{QStringLiteral("recall: name one file, e.g. recall DRIVE.VRX")};
    const QString path = QFileInfo(line.positional[0]).absoluteFilePath();
    // The file is checked before anything reaches the drive.
    const Profile::FileBytes read = Profile::ReadFileBytes(path);
    if (!read.bytes) {
        s.person().note(QStringLiteral("cannot read %1: %2").arg(QDir::toNativeSeparators(path), read.error));
        return BadFile;
    }
    Profile::Document file;
    file.setBytes(*read.bytes);
    int present = 0;
    // Counts the Param entries 0 .. RecalledCount-1 that the file holds. The printed count is this
    // file count.
    for (int i = 0; i < ParameterFile::RecalledCount; ++i)
        present += ParameterFile::RecalledWord(ParameterFile::ReadValue(file, i)) ? 1 : 0;
    // A file with none of them is refused as BadFile before any connection.
    if (present == 0) {
        s.person().note(QStringLiteral("%1 is no parameter file: it holds none of Param.0 .. Param.%2")
                            .arg(QDir::toNativeSeparators(path)).arg(ParameterFile::RecalledCount - 1));
        return BadFile;
    }
    if (const int status = s.connect())
        return status;
    ParameterTransfer transfer(s.state(), s.link(), s.person());
    // Refused with an empty reason. Only Recalled goes on; Stopped means a question was answered
    // No, so nothing was stored.
    if (!transfer.CanRecallParameters())
        return s.failure(QString());
    switch (transfer.RecallParametersFromFile(path)) {
    case ParameterTransfer::RecallOutcome::Recalled:
        break;
    case ParameterTransfer::RecallOutcome::Stopped:
        return s.failure(QStringLiteral("recall stopped: nothing stored (answer the questions with --yes)"));
    case ParameterTransfer::RecallOutcome::FileFailed:
        return BadFile;
    }
    // The recall must leave the drive answering; otherwise it fails even though the write went
    // through.
    if (!s.state().session.DriveOnline)
        return s.failure(QString());
    if (s.json())
        PrintJson({{QStringLiteral("recalled"), QDir::toNativeSeparators(path)}, {QStringLiteral("parameters"), present}});
    else
        Print(QStringLiteral("Recalled %1 parameters from %2 and stored them\n").arg(present).arg(QDir::toNativeSeparators(path)));
    return Success;
}
}
