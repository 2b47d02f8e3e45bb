#pragma once

#include "link/DriveSession.h"
#include "params/ParameterEditorModel.h"

#include <QByteArray>
#include <QDate>
#include <QPair>
#include <QString>
#include <QVector>
#include <optional>

class ParameterCatalogue;
namespace Profile
{
class Document;
}

// Parameter files (".VRX"): three comment lines naming the file, the drive and the
// user's notes, then section "PARAMETERS" with one "Param.N" key per parameter 0..95.
// Each value is the raw word, and for named parameters a comment with the name, the
// value in engineering units and the unit; readers take only the leading number.
namespace ParameterFile
{
inline const QString Section = QStringLiteral("PARAMETERS");
// What a lookup returns for a key the file lacks.
inline const QString NoValue = QStringLiteral("noval");
// Lookups read at most ValueCapacity − 1 characters: the raw word never needs more,
// and the comment after it is never reached.
constexpr int ValueCapacity = 7;
// Parameters 0..95 are saved; 0..63 are written back into a drive: the ones from 64
// on are read-only, by the parameter editor's rule.
constexpr int SavedCount = 96;
constexpr int RecalledCount = EditorRules::FirstReadOnly;

// Identity lines of a file.
struct Header
{
    QString fileTitle;   // name with extension, no folder
    QString date;        // already in the user's short date format
    QString driveModel;  // last word of the drive type caption
    int serialNumber = 0;
    int firmwareVersion = 0;
    QString notes;
};

// What the file records of the drive: raw values 1..95 as read, the pole-pair count of
// parameter 0 (decoded) and the decoded fields of the drive word.
struct DriveValues
{
    LastReadValues values{};
    int motorType = 0;
    int feedbackType = 0;
    bool extendedPolePairs = false;
    // Parameter 14 read for Hiperface feedback (type 2); empty when the read failed.
    std::optional<int> hiperfaceType;
};

using KeyValue = QPair<QString, QString>;

// The user's short date, as written on line 1.
QString DateText(const QDate &date);

// Lines 1..3, without line ends.
QString FilenameLine(const Header &header);
QString DriveLine(const Header &header);
QString NotesLine(const Header &header);

// Key of parameter n: "Param.n".
QString KeyOf(int parameter);

// The raw drive word as the drive holds it, rebuilt from its decoded fields.
int RebuildDriveWord(int polePairs, int motorType, int feedbackType, bool extendedPolePairs);
// The comment after the eight blanks of "Param0b"; empty when the feedback kind has none.
QString FeedbackComment(int feedbackType, std::optional<int> hiperfaceType);
// Engineering value shown in the comment of a key line: at most six characters.
QString DisplayValue(const ParameterCatalogue &catalogue, int parameter, int raw);
// Value text of key Param.n: the raw word v, then for a named parameter the comment with
// its name from column 17 and the display value of displayRaw from column 50 of the line.
// (Parameter 0 records the drive word and shows the pole-pair count.)
QString ValueText(const ParameterCatalogue &catalogue, int parameter, int v, int displayRaw);
inline QString ValueText(const ParameterCatalogue &catalogue, int parameter, int raw)
{
    return ValueText(catalogue, parameter, raw, raw);
}

// Every key of the section, in file order.
QVector<KeyValue> Keys(const DriveValues &drive, const ParameterCatalogue &catalogue);
// The whole file: header, section line and keys, Windows-1252 with CR LF.
QByteArray Compose(const Header &header, const DriveValues &drive, const ParameterCatalogue &catalogue);

// ---- Reading ----

// Notes of a file whose first three lines are a parameter file header; empty otherwise.
QString NotesOf(const QByteArray &bytes);
// The same, reading only the start of the file; empty when it cannot be read.
QString ReadNotes(const QString &path);

// The key's value cut to ValueCapacity − 1 characters, or NoValue when it is missing.
QString ReadValue(const Profile::Document &file, int parameter);
// Leading number of a value text: sign, digits, decimal point and fraction, exponent;
// blanks between them are skipped, the first other character ends it, none gives 0.
double LeadingNumber(QStringView text);
// The same, but nothing when the text has no number at its start.
std::optional<double> ReadLeadingNumber(QStringView text);
// The 16-bit word a value text stands for: the leading number limited to
// −32768..32767, rounded to the nearest integer (halves to even).
int WordOf(QStringView text);
// The word the recall writes: nothing for a value without a number (the recall then
// treats the key as missing rather than writing 0 into the drive).
std::optional<int> RecalledWord(QStringView text);
}
