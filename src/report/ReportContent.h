#pragma once

#include "app/ReportPictures.h"
#include "files/ParameterComparison.h"
#include "params/ParameterCatalogue.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <functional>
#include <optional>

struct AppState;
class DriveLink;

// One parameter row: number, name, value with unit, raw word, and its marks.
struct ReportRow
{
    int parameter = 0;
    QString name;
    QString value;            // engineering value
    QString unit;
    int raw = 0;
    bool differs = false;     // differs from the reference file
    QString referenceValue;   // the file's value (engineering value and unit) when it differs
    bool notStored = false;   // differs from what the drive keeps in its memory
    bool inDrive = true;      // false: a reference file's parameter the drive does not have
};

struct ReportGroup
{
    QString title;
    QVector<ReportRow> rows;
};

// What the person types or chooses when the report is made.
struct ReportRequest
{
    QString engineer;
    QString company;
    QString customer;
    QString machine;
    QString referenceFile;   // a parameter file to compare with; empty: none
    QDateTime made;          // when; invalid: now
};

// Everything the report shows, in order.
struct ReportContent
{
    // Header
    QString driveType;        // "PA05"
    QString serialNumber;
    QString firmware;
    QString hardware;         // empty when not known
    QString axis;
    QString motorKind;        // "Brushless", "Asynchronous"
    QString feedbackKind;     // "Resolver", "Encoder", ...
    QDateTime made;
    QString engineer;
    QString company;
    QString customer;
    QString machine;
    QString referenceFile;    // file name, empty without one
    // Made from a parameter file alone (the drive was offline): its name.
    QString fromFileOnly;

    // State at report time (empty lists: none set)
    bool stateKnown = false;
    QStringList alarms;
    QStringList statusBits;
    QString motorTurns;
    QString motorSpeed;
    QString motorPosition;
    QString heatsink;

    QVector<ReportGroup> groups;
    QVector<ReportPicture> pictures;
    int differenceCount = 0;
    int notStoredCount = 0;
};

namespace Report
{
extern const QString Title;              // "Commissioning report"
extern const QString DiffersMark;        // "differs"
extern const QString NotStoredMark;      // "not stored"
extern const QString FileOnlyText;       // the mark of a report without a drive
extern const QString OfflineRefusal;     // why a report of an offline drive is refused
extern const QString OtherGroupTitle;
extern const QString ReferenceOnlyTitle; // the reference file's parameters the drive lacks

// The parameter file the reference defaults to: the one last saved or recalled,
// when it still exists; empty otherwise.
QString DefaultReferenceFile(const AppState &state);

// A reference parameter file: its words, and which of its lines name their parameter
// (a drive that defines a parameter saves its name beside the word; one that does not,
// the bare word).
struct Reference
{
    ParameterComparison::Words words;
    std::array<bool, std::tuple_size_v<ParameterComparison::Words>> named{};
};

// The reference of a parameter file; nothing, with the reason in *error, for a file
// that cannot be read, is too large for a parameter file or holds no parameter.
std::optional<Reference> ReadReference(const QString &file, QString *error);
std::optional<Reference> ReferenceOf(const QByteArray &bytes, QString *error);

// Compares the words shown (the drive's, or the file's of a report without a drive)
// with the reference's, 0..95: marks each row whose word differs, with the reference's
// value beside (and its raw word where both read the same in the unit), and counts
// them. Lists apart, uncounted, the named lines of the reference for parameters that
// have no row: parameters the drive does not define, so neither read nor compared.
void MarkReference(ReportContent &content, const ParameterComparison::Words &shown, const Reference &reference,
                   const ParameterCatalogue &catalogue);

// The catalogue the report formats its rows with: the identified drive's, with the
// scales that follow what was read (the drive or a file): the currents by 86, and
// 50 and 29 by the loop mode in 26 and, in the speed loop, the maximum speed in 23.
ParameterCatalogue FormattingCatalogue(const ParameterCatalogue &identified, const ParameterComparison::Words &words,
                                       int firmwareAbilities);

// Reads every defined parameter of the drive in one list read and fills the report.
// Nothing, with the reason in *error, when the drive is offline, the list read
// failed or the reference file cannot be read.
std::optional<ReportContent> FromDrive(AppState &state, DriveLink &link, const ReportRequest &request,
                                       const QVector<ReportPicture> &pictures, QString *error);

// The report of a parameter file alone (no drive): identity from the file's header,
// values of its parameters, every page marked.
std::optional<ReportContent> FromFile(const AppState &state, const QString &file, const ReportRequest &request,
                                      const QVector<ReportPicture> &pictures, QString *error);

// The report as one XHTML-compatible page. imageSource gives the src of picture i;
// the self-contained file uses data: URIs (DataUriOf).
QString Html(const ReportContent &content, const std::function<QString(int)> &imageSource);
QString DataUriOf(const QByteArray &png);
// The line written at the foot of every page.
QString FooterText(const ReportContent &content);

// The engineer and company preferences and the remembered customer and machine, in
// the settings file (section "REPORT").
ReportRequest RememberedRequest(const QString &settingsFile);
bool RememberRequest(const QString &settingsFile, const ReportRequest &request);
}
