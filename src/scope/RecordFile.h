#pragma once

#include "core/PersonService.h"
#include "scope/EightChannelRecord.h"

#include <QString>

struct AppSettings;
class ParameterCatalogue;

// Eight-channel record files (".SPY"): the 80 words of a record under "Param.100"
// .. "Param.179", its options word and the drive it came from, as a profile-string
// file updated key by key.
namespace RecordFile
{
inline const QString Parameters = QStringLiteral("PARAMETERS");
inline const QString General = QStringLiteral("GENERAL");
inline const QString Drive = QStringLiteral("DRIVE");
inline const QString Trig = QStringLiteral("TRIG");

// "Param." and the number: the key of a word, of 45 or of 46.
QString ParameterKey(int number);

// The file dialogs of "Sto&re Traces" and "&Recall Traces".
PersonService::FileDialogRequest StoreDialog(const AppSettings &settings);
PersonService::FileDialogRequest RecallDialog(const AppSettings &settings);

// The question asked for a key the file lacks ("Param.45" or a word's key).
QString MissingValueQuestion(const QString &fileTitle, int number);
// First word key of a recall: the high byte of 45 + 8, or 100 outside the ring.
int FirstSampleKey(int parameter45);

// Writes the record in time order from "Param.100" into path; whatever else the file
// holds stays, except a "Param.45", which would rotate these words on recall. False
// when the file cannot be read or written.
bool Store(const QString &path, const EightChannelRecord &record);

enum class RecallOutcome {
    Cancelled, // the dialog was cancelled
    Stopped,   // the person answered No: nothing changed
    Recalled,  // the record was replaced
};

// Reads a record file into a copy of record and hands it over only when the recall
// completes, so a recall ended with No leaves the record as it was. Missing keys
// are asked about through person (fileTitle names the file in the question).
RecallOutcome Recall(const QString &path, const QString &fileTitle, PersonService &person, EightChannelRecord &record);

// The commands behind the buttons, with their dialogs: a chosen full path is
// remembered as the scope folder and file title. Store: false when cancelled or not
// written (a file not written is told to the person).
bool StoreTraces(AppSettings &settings, PersonService &person, const EightChannelRecord &record);
// "Sto&re Traces" of the window: as above, but a name ending in ".CSV" typed into the
// dialog stores the values table (time, eight channels in their units) as CSV.
bool StoreTraces(AppSettings &settings, PersonService &person, const EightChannelRecord &record,
                 const EightChannel::ChannelTable &table, const ParameterCatalogue &catalogue);
// The values table as CSV through its own save dialog (folder and title remembered
// with the record files').
bool ExportCsv(AppSettings &settings, PersonService &person, const EightChannelRecord &record,
               const EightChannel::ChannelTable &table, const ParameterCatalogue &catalogue);
RecallOutcome RecallTraces(AppSettings &settings, PersonService &person, EightChannelRecord &record);
} // namespace RecordFile
