#pragma once

#include "link/DriveSession.h"

#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class DriveLink;
class ParameterCatalogue;
class StoredParameters;

// Rules of the parameter editor that need no window: which parameters the rows
// show, when the group line appears, which rows a refresh tick reads, what a key
// does, and how typed or stepped values become raw words.
namespace EditorRules
{
constexpr int MaxRows = 16;
constexpr int GroupRows = 4;        // rows read by one refresh tick
constexpr int RefreshMs = 50;
constexpr int FirstReadOnly = 64;   // status and measured values from here on
constexpr int SeparatorGroup = 16;  // the full list is marked off every 16 parameters
constexpr int DecimalLength = 6;    // characters a person may type in each column
constexpr int HexLength = 5;
constexpr int MeaningLength = 10;
constexpr double CosineStep = 0.05; // one spin step of a cosine

inline bool IsReadOnly(int parameter) { return parameter >= FirstReadOnly; }
}

// The three value columns; the number is the box's tag.
enum class EditorColumn { Decimal = 0, Hexadecimal = 1, Meaning = 2 };

// Texts of one row's value boxes.
struct EditorRowTexts
{
    QString decimal;
    QString hexadecimal;
    QString meaning;
    friend bool operator==(const EditorRowTexts &, const EditorRowTexts &) = default;
};

// What the editor scrolls through: every parameter, or the short list.
QVector<int> BuildEditorList(bool fullList, const QVector<int> &shortList);

// The entries of list that a filter text finds: all for an empty text; otherwise a
// number starting with the text's digits, or a defined name containing the text
// (case ignored).
QVector<int> FilterEditorList(const QVector<int> &list, const ParameterCatalogue &catalogue, const QString &filter);

// Highest scroll position: the last entry sits in the last row.
int EditorScrollMaximum(int listSize, int rowCount);

// Row above which the group line is drawn: with the full list, when the rows shown
// span two groups of 16, the row whose parameter is a multiple of 16.
std::optional<int> SeparatorRow(const QVector<int> &list, bool fullList, int position, int rowCount);

// What a refresh leaves in a row: the raw value the drive holds, "Offline" when the
// drive did not answer, or nothing for a row past the end of the list.
struct EditorRowValue
{
    enum class Kind { Blank, Offline, Value };
    Kind kind = Kind::Blank;
    int raw = 0;
    friend bool operator==(const EditorRowValue &, const EditorRowValue &) = default;
};

// The editor's reading of its rows from the drive, step by step. A step reads the next
// group of four list positions in one list read (what it reads counts as read for the
// stored state); after the last group it reports every row with the value the drive
// holds, after a failed read every row as offline. While another exchange or a program
// download holds the line a step reads nothing and reports nothing.
class EditorRefresh
{
public:
    enum class Outcome { LineTaken, Read, Failed };
    struct Step
    {
        Outcome outcome = Outcome::LineTaken;
        QVector<int> parameters;      // asked of the drive
        QVector<EditorRowValue> rows; // every row when the display is rewritten, else none
    };

    EditorRefresh(DriveLink &link, const LastReadValues &lastRead, StoredParameters &stored);

    // No exchange is under way and no program download holds the line.
    bool lineFree() const;
    // The rows show list positions position .. position + rowCount - 1.
    [[nodiscard]] Step step(const QVector<int> &list, int position, int rowCount);
    // First row of the group the next step reads.
    int group() const { return m_group; }
    void restart() { m_group = 0; }

    // The drive's identity moved since it was noted: the catalogue may name the rows otherwise.
    bool identityChanged() const;
    void noteIdentity();

private:
    DriveLink &m_link;
    const LastReadValues &m_lastRead;
    StoredParameters &m_stored;
    int m_group = 0;
    int m_identitySum = 0;
};

// True for parameter 11 while it carries a cosine/sine pair (asynchronous motor).
bool IsCosineParameter(const ParameterCatalogue &catalogue, int parameter);

QString DecimalText(int raw);
QString HexText(int raw); // four hexadecimal digits and "H"
EditorRowTexts OfflineRowTexts();
// Every box shows "Offline" (Enter while the drive is offline).
EditorRowTexts AllOfflineRowTexts();

// Drops characters from the end while the text is wider than the room.
QString FitText(const QString &text, int room, const std::function<int(const QString &)> &width);

// The row as a full refresh leaves it: when the drive's meaning is what the box
// already shows only the raw columns are corrected, otherwise all three are rewritten
// (the meaning cut to fit).
EditorRowTexts RefreshedRowTexts(const EditorRowTexts &shown, int raw, const QString &formatted,
                                 const std::function<QString(const QString &)> &fit);

// Text of one column for a raw value (the meaning trimmed, not cut).
QString ColumnText(const ParameterCatalogue &catalogue, EditorColumn column, int raw, int parameter);

// The raw word typed into a column, or nothing when the entry writes nothing:
// the raw columns of a cosine, text with no number at its start ("abc", "zz"; a
// number with trailing text, "12abc", still reads its number), and entries with no
// 16-bit value (a decimal beyond -32768..32767, more hexadecimal digits than a word
// holds, a meaning beyond what the lowest and the highest word show: 99 where the
// words reach 20.0 Arms).
std::optional<int> EnteredRawValue(const ParameterCatalogue &catalogue, EditorColumn column, const QString &text,
                                   int parameter);

// The lowest and the highest entry of a column, as the column shows them (for the
// message that refuses a number beyond them).
struct ColumnRange
{
    QString low;
    QString high;
};
ColumnRange EntryRange(const ParameterCatalogue &catalogue, EditorColumn column, int parameter);

// The raw word one spin step writes (step +1 up, -1 down), or nothing for the raw
// columns of a cosine. Raw columns and parameter 0 step the raw word within the 16-bit
// range; the meaning column steps the displayed value (0.05 for a cosine).
std::optional<int> SpinValue(const ParameterCatalogue &catalogue, EditorColumn column, int parameter, int raw,
                             int step);
// A meaning step smaller than one raw unit leaves the raw word as it was: then the
// raw word itself moves by one.
bool NeedsRawNudge(EditorColumn column, int parameter, int rawBefore, int rawAfter);
int RawStep(int raw, int step);
// One spin step over the drive, as the editor makes it (every window that steps a
// parameter goes through it): writes SpinValue, reads it back and, when the drive kept
// the raw word (NeedsRawNudge), writes the raw word one step on and reads again. The
// value read back last, or nothing when that read failed. A column that writes nothing
// (a cosine's raw columns) only reads.
std::optional<int> StepInDrive(const ParameterCatalogue &catalogue, EditorColumn column, int parameter, int raw,
                               int step, const std::function<void(int value)> &write,
                               const std::function<std::optional<int>()> &read);

// Keys of a value box that move the focus or scroll.
enum class EditorKey { Down, CtrlDown, Up, CtrlUp, CtrlHome, CtrlEnd };

struct EditorKeyAction
{
    enum class Kind {
        None,           // nothing happens
        FocusRow,       // the same column in another row (row), no scroll
        FocusScrollBar, // the focus leaves the rows (position may change)
        Scroll,         // scroll to position, read into the box of row, focus it again
    };
    Kind kind = Kind::None;
    int position = 0; // scroll position afterwards
    int row = 0;      // row whose box is read into / focused
    friend bool operator==(const EditorKeyAction &, const EditorKeyAction &) = default;
};

EditorKeyAction DecideEditorKey(EditorKey key, EditorColumn column, int row, int position, int rowCount,
                                const QVector<int> &list);
