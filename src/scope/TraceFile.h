#pragma once

#include "core/PersonService.h"
#include "scope/ScopeData.h"

#include <QString>

class ScopeSettings;
struct AppSettings;
namespace Profile
{
class Document;
}

// Two-channel trace files (".SCO"): the traces on screen, the settings that
// produced them and the drive they came from, as a profile-string file.
namespace TraceFile
{
// Section and key names, shared with the tests.
inline const QString General = QStringLiteral("GENERAL");
inline const QString Drive = QStringLiteral("DRIVE");
inline const QString Trig = QStringLiteral("TRIG");
inline const QString Channel1 = QStringLiteral("CHANNEL1");
inline const QString Channel2 = QStringLiteral("CHANNEL2");

// The file dialogs of "Sto&re Traces" and "&Recall Traces".
PersonService::FileDialogRequest StoreDialog(const AppSettings &settings);
PersonService::FileDialogRequest RecallDialog(const AppSettings &settings);

// A dialog's answer is used only when it is a full path; the folder and the name
// are then remembered for the next dialog. False for a cancelled dialog.
bool AcceptChosenFile(const QString &chosen, QString &folder, QString &title);

// A number as a plain decimal: 1, 1.5, -3, 4096 (no exponent, no trailing zeros).
QString PlainDecimal(double value);
// Tenths of a division as a level or position text: 45 -> "4.5 div", -100 -> "-10.0 div".
QString DivisionText(int tenths);

// The trigger keys of a section (TRIG_CHOICE, TRIG_THRESHOLD, TRIG_PRETRIG,
// TRIG_CHANNEL), applied with the effects of a person's choice. A choice of 0 turns
// the trigger off on a positive edge; any other, or none, turns it on. Absent keys
// leave the rest as it is.
void RestoreTrigger(const Profile::Document &file, const QString &section, ScopeSettings &settings);

// A saved channel text ("68:Instant speed", "61", "-1" for absent): selects the list
// item numbered like its leading number, or else shows the number alone, with the
// effects of a person's choice.
void RestoreChannelText(ScopeSettings &settings, int channel, const QString &stored);

// "1,-2,3": the 80 samples, oldest first.
QString TraceValuesText(const TraceStore::Trace &trace);

// UNIT as written: the units text in upper case with blanks as "_", its sign turned
// back when the channel is shown inverted (the file holds the drive's own sign).
QString StoredUnitText(const QString &unitText, bool inverted);

// Fills trace `trace` of the store from a "VALUES" text: the items between ","
// become samples 0, 1, … (leading number rounded; empty or non-numeric: 0), at
// most 80; samples after the last item keep their contents. Returns false when an
// item does not fit a signed 16-bit word: the samples before it are filled, the
// rest is left as it was.
bool ParseTraceValues(const QString &text, TraceStore &store, int trace);

// Writes the keys of the file in their fixed order into path, keeping whatever
// else the file holds. False when the file cannot be written.
bool Store(const QString &path, const ScopeSettings &settings, const TraceStore &traces,
           const MeasurementInfo &info);

enum class RecallOutcome {
    Cancelled, // the dialog was cancelled: nothing changed
    NoTraces, // a section without "VALUES" (or no file): nothing recalled
    Stopped,  // a value the file cannot hold ended the recall part-way
    Compared, // comparison traces 2 and 3 filled, nothing else touched
    Recalled, // traces 0 and 1, the settings and the measurement information
};

// Reads a trace file. With compareMode the file's channels go into traces 2 and 3
// and nothing else changes; otherwise into traces 1 and 0, and the file's
// settings are applied through the same actions a person uses (so they mark the
// settings changed and a new trigger level asks for the set-up), and its
// measurement information replaces info.
RecallOutcome Recall(const QString &path, bool compareMode, ScopeSettings &settings,
                     TraceStore &traces, MeasurementInfo &info);

// The commands behind the buttons, with their dialogs. Store: false when cancelled
// or not written (a file not written is told to the person). Recall: both invert buttons are released once a file is chosen;
// a cancelled dialog gives Cancelled and changes nothing.
bool StoreTraces(AppSettings &appSettings, PersonService &person, const ScopeSettings &settings,
                 const TraceStore &traces, const MeasurementInfo &info);
// Tells the person that the traces chosen to go to a file are not in it.
void TellStoreFailed(PersonService &person, const QString &chosen);
// A chosen file far too large for the scopes' files is refused with a message: true then.
bool RefuseTooLarge(PersonService &person, const QString &chosen);
RecallOutcome RecallTraces(AppSettings &appSettings, PersonService &person, bool compareMode,
                           ScopeSettings &settings, TraceStore &traces, MeasurementInfo &info);
} // namespace TraceFile
