#pragma once

#include "files/ParameterFile.h"

#include <QString>
#include <QVector>
#include <array>
#include <optional>

class DriveLink;
class ParameterCatalogue;
struct AppState;

// Comparing the drive's parameters 0..95 with a parameter file: which parameters
// differ, with the raw words and engineering values of both sides. Parameter 0 is
// compared as the file holds it, the raw drive word with motor and feedback kind.
namespace ParameterComparison
{
// Raw words of 0..95; a side without a word for a parameter (a key missing in the
// file, a value without a number) leaves it empty.
using Words = std::array<std::optional<int>, ParameterFile::SavedCount>;

struct Difference
{
    int parameter = 0;
    QString name;          // catalogue name, trimmed; empty for an unnamed parameter
    std::optional<int> driveRaw;
    std::optional<int> fileRaw;
    QString driveValue;    // engineering value and unit, empty without a raw word
    QString fileValue;
    // Only 0..63 go back into a drive (as the recall writes them), and only a value the
    // file has.
    bool writable = false;
    friend bool operator==(const Difference &, const Difference &) = default;
};

// The words of a parameter file's text.
Words FileWords(const QByteArray &bytes);
// The words of a drive read into LastReadValues (0 holds the pole-pair count there):
// the drive word rebuilt from the session's decoded fields, as a saved file has it.
Words DriveWords(const LastReadValues &values, const DriveSession &session);
// Pole-pair count of a raw drive word (bits 0..3 and 12..13).
int PolePairsOf(int driveWord);
// Engineering value of a raw word as the comparison shows it ("" for none).
QString ValueText(const ParameterCatalogue &catalogue, int parameter, std::optional<int> raw);

// The parameters whose words differ, in increasing order.
QVector<Difference> Differences(const Words &drive, const Words &file, const ParameterCatalogue &catalogue);

// Reads 0..95 of the current axis in one list read; empty when the drive did not
// deliver every parameter.
std::optional<Words> ReadDrive(AppState &state, DriveLink &link);
}
