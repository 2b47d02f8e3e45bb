/*
 * Holds the editor rules that need no window: building and filtering the scrolled list, placing
 * the group line, reading rows from the drive in groups of four, turning raw words into column
 * texts, and turning typed or spun entries back into raw words. EditorRefresh is called step by
 * step. Each step reads one group through DriveLink and passes what was read to StoredParameters.
 * Only after the last group or a failed read does a step return values for every row. Entry and
 * spin conversions go through the catalogue's scales and the ValueFormat helpers. StepInDrive
 * chains caller-supplied write and read callbacks around SpinValue.
 */
#include "params/ParameterEditorModel.h"

#include "link/DriveLink.h"
#include "params/ParameterCatalogue.h"
#include "params/StoredParameters.h"
#include "params/ValueFormat.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int AllParameters = 208;
constexpr int CosinePairParameter = 11;
constexpr int CosinePairMark = 32767;

// Any index outside the list gives -1, which callers take as a row past the end.
int ParameterAt(const QVector<int> &list, int index)
{
    return index >= 0 && index < list.size() ? list[index] : -1;
}

bool InWord(double value)
{
    return value >= -32768.0 && value <= 32767.0;
}

// The values the meaning column shows for the lowest and the highest word, as shown
// (a cosine: 0 to 1). An entry within them is a value the column can show; the last
// digit shown may round the word's own value, so the limits are taken as shown.
std::pair<double, double> MeaningLimits(const ParameterCatalogue &catalogue, int parameter)
{
    if (IsCosineParameter(catalogue, parameter))
        return {0.0, 1.0};
    // Both extremes go through the same format-and-parse round trip as the column text, and
    // min/max orders them even when a negative scale turns them round.
    const double first = ParseNumber(FormatNumber(ParameterDisplayValue(catalogue, -32768, parameter)));
    const double last = ParseNumber(FormatNumber(ParameterDisplayValue(catalogue, 32767, parameter)));
    return {std::min(first, last), std::max(first, last)};
}

// A typed meaning beyond what a word holds is refused, not pulled to the nearest limit.
bool InMeaningRange(const ParameterCatalogue &catalogue, double value, int parameter)
{
    const auto [low, high] = MeaningLimits(catalogue, parameter);
    return value >= low && value <= high;
}

// The parameters one refresh step reads: rows refreshGroup .. refreshGroup + 3,
// without list positions past the end.
QVector<int> RefreshGroupParameters(const QVector<int> &list, int position, int refreshGroup)
{
    QVector<int> group;
    // With a 10-entry list at position 8 and group 0, positions 8 and 9 give parameters and
    // position 10 gives -1, so the group stops at two.
    for (int row = refreshGroup; row < refreshGroup + EditorRules::GroupRows; ++row) {
        const int parameter = ParameterAt(list, position + row);
        if (parameter < 0)
            break;
        group.append(parameter);
    }
    return group;
}

// The rows are rewritten after the step that reads the last group.
bool IsLastRefreshGroup(int refreshGroup, int rowCount)
{
    // With 16 rows the groups start at 0, 4, 8 and 12; 12 + 4 = 16 > 15, so the step at 12 is the
    // last.
    return refreshGroup + EditorRules::GroupRows > rowCount - 1;
}

int NextRefreshGroup(int refreshGroup, int rowCount)
{
    const int next = refreshGroup + EditorRules::GroupRows;
    // Wraps to 0 after the last group, so the step that rewrites the rows also starts the next
    // cycle.
    return next > rowCount - 1 ? 0 : next;
}

// Changes when the catalogue may have changed under the rows.
int IdentitySum(const DriveSession &session)
{
    // The constructor and noteIdentity store this sum; identityChanged compares the current sum
    // with it.
    return session.FirmwareVersion + session.MotorType + session.FeedbackType;
}
}

QVector<int> BuildEditorList(bool fullList, const QVector<int> &shortList)
{
    // An empty short list falls back to the full list 0..207.
    if (!fullList && !shortList.isEmpty())
        return shortList;
    QVector<int> list(AllParameters);
    for (int n = 0; n < AllParameters; ++n)
        list[n] = n;
    return list;
}

QVector<int> FilterEditorList(const QVector<int> &list, const ParameterCatalogue &catalogue, const QString &filter)
{
    const QString text = filter.trimmed();
    if (text.isEmpty())
        return list;
    bool numeric = false;
    // numeric is set only when the whole trimmed text is an integer; then "1" finds 1, 10..19 and
    // 100..199 by number, as well as defined names containing "1".
    text.toInt(&numeric);
    QVector<int> found;
    for (int n : list) {
        const bool byNumber = numeric && QString::number(n).startsWith(text);
        const bool byName = catalogue.isDefined(n) && catalogue.name(n).contains(text, Qt::CaseInsensitive);
        if (byNumber || byName)
            found.append(n);
    }
    return found;
}

int EditorScrollMaximum(int listSize, int rowCount)
{
    // With 208 entries and 16 rows the maximum is 192, where parameter 207 sits in row 15; a list
    // shorter than the rows gives 0.
    return std::max(0, listSize - 1 - (rowCount - 1));
}

std::optional<int> SeparatorRow(const QVector<int> &list, bool fullList, int position, int rowCount)
{
    using EditorRules::SeparatorGroup;
    // Compares the groups of the first and last rows shown: at position 8 with 16 rows, 8/16 = 0
    // and 23/16 = 1, so the line goes above row 8, which shows parameter 16. Row 0 is never
    // searched.
    if (!fullList || position / SeparatorGroup == (position + rowCount - 1) / SeparatorGroup)
        return std::nullopt;
    for (int row = 1; row < rowCount; ++row) {
        const int parameter = ParameterAt(list, position + row);
        if (parameter >= 0 && parameter % SeparatorGroup == 0)
            return row;
    }
    return std::nullopt;
}

EditorRefresh::EditorRefresh(DriveLink &link, const LastReadValues &lastRead, StoredParameters &stored)
    : m_link(link), m_lastRead(lastRead), m_stored(stored), m_identitySum(IdentitySum(link.session()))
{
}

bool EditorRefresh::lineFree() const
{
    // A program download blocks reading even when the link is neither busy nor reserved.
    return !m_link.busy() && !m_link.reserved() && !m_link.flags().DownloadInProgress;
}

EditorRefresh::Step EditorRefresh::step(const QVector<int> &list, int position, int rowCount)
{
    Step step;
    // A taken line leaves m_group where it was, so the next step retries the same group.
    if (!lineFree())
        return step;
    step.parameters = RefreshGroupParameters(list, position, m_group);
    bool read = true;
    // A group past the end of the list makes no read; read stays true, so the step still counts as
    // Read.
    if (!step.parameters.isEmpty()) {
        const DriveSession &session = m_link.session();
        read = m_link.ReadParameterList(session.AxisNumber, step.parameters, EditorRules::GroupRows - 1);
        if (read) {
            // Stored state is updated only after a successful read; a failed read leaves it
            // untouched.
            m_stored.followStores(m_link.flags().StoresSent, session);
            m_stored.noteReads(step.parameters, m_lastRead);
        }
    }
    step.outcome = read ? Outcome::Read : Outcome::Failed;
    // Rows past the end of the list keep the Blank default.
    if (!read || IsLastRefreshGroup(m_group, rowCount)) {
        using Kind = EditorRowValue::Kind;
        step.rows.resize(rowCount);
        for (int row = 0; row < rowCount; ++row) {
            const int parameter = ParameterAt(list, position + row);
            if (parameter >= 0)
                step.rows[row] = read ? EditorRowValue{Kind::Value, m_lastRead[parameter]}
                                      : EditorRowValue{Kind::Offline};
        }
    }
    // The group advances even after a failed read, so a failing group does not stall the cycle.
    m_group = NextRefreshGroup(m_group, rowCount);
    return step;
}

bool EditorRefresh::identityChanged() const
{
    return IdentitySum(m_link.session()) != m_identitySum;
}

void EditorRefresh::noteIdentity()
{
    m_identitySum = IdentitySum(m_link.session());
}

bool IsCosineParameter(const ParameterCatalogue &catalogue, int parameter)
{
    // Parameter 11 counts as a cosine only while its scale is the integer 32767; any other scale
    // or precision makes it an ordinary parameter.
    return parameter == CosinePairParameter && catalogue.scale(parameter).isIntegerMark(CosinePairMark);
}

QString DecimalText(int raw)
{
    return QString::number(raw);
}

QString HexText(int raw)
{
    return ToHex4(raw) + QLatin1Char('H');
}

EditorRowTexts OfflineRowTexts()
{
    return {QStringLiteral("off."), QStringLiteral("off."), QStringLiteral("Offline")};
}

EditorRowTexts AllOfflineRowTexts()
{
    const QString offline = QStringLiteral("Offline");
    return {offline, offline, offline};
}

QString FitText(const QString &text, int room, const std::function<int(const QString &)> &width)
{
    QString fitted = text;
    // Chops one character at a time until the measured width fits; a room narrower than one
    // character leaves an empty string.
    while (!fitted.isEmpty() && width(fitted) > room)
        fitted.chop(1);
    return fitted;
}

EditorRowTexts RefreshedRowTexts(const EditorRowTexts &shown, int raw, const QString &formatted,
                                 const std::function<QString(const QString &)> &fit)
{
    const QString meaning = formatted.trimmed();
    EditorRowTexts texts{DecimalText(raw), HexText(raw), shown.meaning};
    // The raw columns are always rewritten. The meaning box keeps its text when it equals the new
    // meaning after trimming; only a changed meaning goes through fit.
    if (meaning != shown.meaning.trimmed())
        texts.meaning = fit(meaning);
    return texts;
}

QString ColumnText(const ParameterCatalogue &catalogue, EditorColumn column, int raw, int parameter)
{
    switch (column) {
    case EditorColumn::Decimal:
        return DecimalText(raw);
    case EditorColumn::Hexadecimal:
        return HexText(raw);
    case EditorColumn::Meaning:
        break;
    }
    return FormatParameterValue(catalogue, raw, parameter).trimmed();
}

std::optional<int> EnteredRawValue(const ParameterCatalogue &catalogue, EditorColumn column, const QString &text,
                                   int parameter)
{
    switch (column) {
    case EditorColumn::Decimal: {
        // A cosine takes entries only in its meaning column.
        if (IsCosineParameter(catalogue, parameter))
            return std::nullopt;
        const std::optional<double> number = ParseLeadingNumber(text);
        if (!number)
            return std::nullopt;
        // The range test sees the rounded word that would be written, so 32767.6 rounds to 32768
        // and is refused.
        const double value = double(RoundHalfEven(*number));
        if (!InWord(value))
            return std::nullopt;
        return int(value);
    }
    case EditorColumn::Hexadecimal: {
        if (IsCosineParameter(catalogue, parameter))
            return std::nullopt;
        QString digits = text;
        // Everything from the first H or h on is dropped, so "7FFFH" and "7FFF" give the same
        // digits.
        const qsizetype h = digits.indexOf(QLatin1Char('H'), 0, Qt::CaseInsensitive);
        if (h >= 0)
            digits.truncate(h);
        // Up to four digits read as a signed word ("FFFF" is -1); more give a value
        // beyond the word, which is refused.
        const std::optional<double> number = ParseLeadingNumber(QStringLiteral("&H") + digits.trimmed());
        if (!number)
            return std::nullopt;
        const double value = double(RoundHalfEven(*number));
        if (!InWord(value))
            return std::nullopt;
        return int(value);
    }
    case EditorColumn::Meaning:
        break;
    }
    const std::optional<double> number = ParseLeadingNumber(text);
    // The limits come from the format-and-parse round trip, so the test uses the numbers the
    // column prints.
    if (!number || !InMeaningRange(catalogue, *number, parameter))
        return std::nullopt;
    return ParseParameterValue(catalogue, *number, parameter);
}

ColumnRange EntryRange(const ParameterCatalogue &catalogue, EditorColumn column, int parameter)
{
    // A cosine's meaning range is shown as 0 and 1 with its unit, not as the words' meanings.
    if (column == EditorColumn::Meaning && IsCosineParameter(catalogue, parameter)) {
        const auto text = [&](double value) {
            return (FormatNumber(value) + QLatin1Char(' ') + catalogue.unit(parameter)).trimmed();
        };
        return {text(0.0), text(1.0)};
    }
    const QString first = ColumnText(catalogue, column, -32768, parameter);
    const QString last = ColumnText(catalogue, column, 32767, parameter);
    // A negative scale shows the lowest word as the highest meaning.
    if (column == EditorColumn::Meaning
        && ParameterDisplayValue(catalogue, -32768, parameter) > ParameterDisplayValue(catalogue, 32767, parameter))
        return {last, first};
    return {first, last};
}

int RawStep(int raw, int step)
{
    // A word already at the limit in the step's direction stays put; otherwise clamp keeps any
    // larger step inside the 16-bit range.
    if ((step > 0 && raw >= 32767) || (step < 0 && raw <= -32768))
        return raw;
    return std::clamp(raw + step, -32768, 32767);
}

std::optional<int> SpinValue(const ParameterCatalogue &catalogue, EditorColumn column, int parameter, int raw,
                             int step)
{
    const bool cosine = IsCosineParameter(catalogue, parameter);
    if (column != EditorColumn::Meaning) {
        if (cosine)
            return std::nullopt;
        return RawStep(raw, step);
    }
    // Parameter 0 steps its raw word even in the meaning column.
    if (parameter == 0)
        return RawStep(raw, step);
    const double shown = ParseNumber(FormatParameterValue(catalogue, raw, parameter));
    // Starts from the value as shown. A cosine moves by 0.05 per step (0.80 to 0.85), anything
    // else by one displayed unit; ParseParameterValue turns the result back into a word.
    const double stepped = shown + (cosine ? EditorRules::CosineStep * step : double(step));
    return ParseParameterValue(catalogue, stepped, parameter);
}

bool NeedsRawNudge(EditorColumn column, int parameter, int rawBefore, int rawAfter)
{
    // Parameters 0 and 11 are left out because their meaning steps never go through a plain
    // one-unit meaning step.
    return column == EditorColumn::Meaning && parameter != 0 && parameter != CosinePairParameter
        && rawBefore == rawAfter;
}

std::optional<int> StepInDrive(const ParameterCatalogue &catalogue, EditorColumn column, int parameter, int raw,
                               int step, const std::function<void(int value)> &write,
                               const std::function<std::optional<int>()> &read)
{
    const std::optional<int> value = SpinValue(catalogue, column, parameter, raw, step);
    // With nothing to write, only the read-back is returned.
    if (!value)
        return read();
    write(*value);
    std::optional<int> after = read();
    // A failed read skips the nudge and returns nothing. If the drive shows the word unchanged,
    // RawStep from the original word is written and read once more.
    if (after && NeedsRawNudge(column, parameter, raw, *after)) {
        write(RawStep(raw, step));
        after = read();
    }
    return after;
}

EditorKeyAction DecideEditorKey(EditorKey key, EditorColumn column, int row, int position, int rowCount,
                                const QVector<int> &list)
{
    using Kind = EditorKeyAction::Kind;
    const int maximum = EditorScrollMaximum(int(list.size()), rowCount);
    const auto at = [&list](int index) { return ParameterAt(list, index); };
    // A scroll keeps the focus in the box only when the row it lands on shows a parameter below
    // 64; otherwise the scroll bar takes it.
    const auto scrollTo = [&](int newPosition) -> EditorKeyAction {
        const int parameter = at(newPosition + row);
        if (parameter < 0 || EditorRules::IsReadOnly(parameter))
            return {Kind::FocusScrollBar, newPosition, row};
        return {Kind::Scroll, newPosition, row};
    };

    switch (key) {
    case EditorKey::Down: {
        const int next = at(position + row + 1);
        // Inside the rows, Down moves to the next row or hands the focus to the scroll bar. From
        // the last row it scrolls: with 16 rows, row 15 at position 40 scrolls to 41 when
        // parameter 56 is writable and 41 does not pass the maximum.
        if (row + 1 < rowCount && next >= 0) {
            if (!EditorRules::IsReadOnly(next))
                return {Kind::FocusRow, position, row + 1};
            return {Kind::FocusScrollBar, position, row};
        }
        if (next >= 0 && EditorRules::IsReadOnly(next))
            return {Kind::FocusScrollBar, position, row};
        if (position >= maximum)
            return {Kind::None, position, row};
        return {Kind::Scroll, position + 1, row};
    }
    case EditorKey::CtrlDown:
        // Pages by one screen of rows, stopping at the maximum.
        return scrollTo(std::min(position + rowCount, maximum));
    case EditorKey::Up:
        // Up checks no read-only rule; it moves a row, scrolls one, or does nothing at the top.
        if (row > 0)
            return {Kind::FocusRow, position, row - 1};
        if (position <= 0)
            return {Kind::None, position, row};
        return {Kind::Scroll, position - 1, row};
    case EditorKey::CtrlUp:
        return scrollTo(std::max(position - rowCount, 0));
    case EditorKey::CtrlHome:
        // Ctrl+Home always scrolls to the top and focuses row 0 without a read-only check.
        return {Kind::Scroll, 0, 0};
    case EditorKey::CtrlEnd:
        // The raw columns always leave the rows; the meaning column keeps its box
        // only while the row it ends up in can be written.
        if (column != EditorColumn::Meaning)
            return {Kind::FocusScrollBar, maximum, row};
        return scrollTo(maximum);
    }
    return {Kind::None, position, row};
}
