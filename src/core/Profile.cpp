/*
 * Reads and edits INI-style profile files while keeping each line's text and line ending, so lines
 * not written to keep their form. A Document splits the bytes into Lines, each classified as
 * section header, key or other, and lookups match section and key names ignoring case and the
 * blanks around them. Writes edit a key's line in place or insert a line, and bytes() encodes the
 * whole file as Windows-1252 when every line fits, else UTF-8 behind the byte order mark. The
 * static ReadText, ReadInteger and WriteText load a fresh Document on every call.
 */
#include "core/Profile.h"

#include "core/FileReplace.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>

namespace
{
// Bytes 0x80..0x9F of Windows-1252. The five bytes the code page leaves undefined map
// to the control characters of the same value, so every byte reads back unchanged.
constexpr char16_t HighControlRange[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Line feed is not in the set: setBytes splits lines at it, and writeText turns it into a space,
// so it never appears inside a line's text.
bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f';
}

// "  a b \t" gives "a b"; blanks inside the text stay.
QStringView TrimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

bool IsBlankLine(QStringView text)
{
    return TrimBlanks(text).isEmpty();
}

// The comparison ignores case, so "[Drive]" and "[DRIVE]" name one section.
bool SameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Leading signed decimal digits; none gives 0, too many digits the int limit.
int LeadingInteger(QStringView text)
{
    // Reading stops at the first non-digit: " 42abc" gives 42, "-" gives 0. The bound is INT_MAX +
    // 1 so that a long negative number clamps to exactly INT_MIN.
    text = TrimBlanks(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    qint64 magnitude = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        magnitude = magnitude * 10 + (text[i].unicode() - u'0');
        if (magnitude > qint64(INT_MAX) + 1)
            magnitude = qint64(INT_MAX) + 1; // saturate, keep reading the digits
    }
    const qint64 value = negative ? -magnitude : magnitude;
    return int(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}
} // namespace

QStringView Profile::TrimBlanks(QStringView text)
{
    return ::TrimBlanks(text);
}

// ---------------------------------------------------------------------------
// Profile files

QString Profile::FromCodePage(const QByteArray &bytes)
{
    // One character per byte: bytes 0x80..0x9F go through the table, every other byte takes its
    // own value as a character.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        const uchar b = uchar(c);
        *out++ = (b >= 0x80 && b < 0xA0) ? QChar(HighControlRange[b - 0x80]) : QChar(b);
    }
    return text;
}

// A character fits when it is ASCII, in 0xA0..0xFF, or one of the table's entries; bytes() uses
// this to choose the encoding for the whole file.
bool Profile::FitsCodePage(const QString &text)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
            continue;
        if (std::find(std::begin(HighControlRange), std::end(HighControlRange), c) == std::end(HighControlRange))
            return false;
    }
    return true;
}

QByteArray Profile::ToCodePage(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            bytes.append(char(c));
            continue;
        }
        const auto *found = std::find(std::begin(HighControlRange), std::end(HighControlRange), c);
        if (found != std::end(HighControlRange)) {
            // A character's position in the table gives its byte, 0x80 plus the index, the reverse
            // of FromCodePage.
            bytes.append(char(0x80 + (found - std::begin(HighControlRange))));
            continue;
        }
        // One "?" per character, not per half of a surrogate pair.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        bytes.append('?');
    }
    return bytes;
}

// Fields are reset first, so a line classified again after an edit keeps no stale name or value
// start. Lines starting with ';' and lines without '=' stay Other.
void Profile::Document::classify(Line &line)
{
    line.kind = Kind::Other;
    line.name.clear();
    line.valueStart = 0;

    const QStringView trimmed = TrimBlanks(line.text);
    if (trimmed.isEmpty() || trimmed.front() == u';')
        return;
    // The name is what lies between '[' and the first ']', trimmed; text after ']' is ignored.
    if (trimmed.front() == u'[') {
        const qsizetype close = trimmed.indexOf(u']');
        if (close < 0)
            return; // an unfinished section line starts nothing
        line.kind = Kind::Section;
        line.name = TrimBlanks(trimmed.sliced(1, close - 1)).toString();
        return;
    }
    // '=' is searched in the untrimmed text, so valueStart indexes line.text: in "  Port = 3 " the
    // name is "Port" and valueStart is 9, at the '3'.
    const qsizetype equals = line.text.indexOf(u'=');
    if (equals < 0)
        return;
    const QStringView key = TrimBlanks(QStringView(line.text).first(equals));
    if (key.isEmpty())
        return;
    line.kind = Kind::Key;
    line.name = key.toString();
    qsizetype start = equals + 1;
    while (start < line.text.size() && IsBlank(line.text[start]))
        ++start;
    line.valueStart = start;
}

void Profile::Document::setBytes(const QByteArray &bytes)
{
    m_lines.clear();
    // A file that starts with the UTF-8 byte order mark holds UTF-8 text (written when a
    // value did not fit the code page); any other file is Windows-1252.
    const bool utf8 = bytes.startsWith(Utf8Mark);
    // The encoding is chosen once for the whole file, never per line.
    const auto decode = [utf8](QByteArrayView line) {
        return utf8 ? QString::fromUtf8(line) : FromCodePage(line.toByteArray());
    };
    // The mark is skipped, so it never becomes part of the first line's text.
    qsizetype begin = utf8 ? Utf8Mark.size() : 0;
    while (begin < bytes.size()) {
        const qsizetype newline = bytes.indexOf('\n', begin);
        Line line;
        if (newline < 0) {
            line.text = decode(QByteArrayView(bytes).sliced(begin));
            begin = bytes.size();
        } else {
            qsizetype end = newline;
            // Each line keeps its own ending: "a\r\nb" gives "a" ending in "\r\n" and "b" with an
            // empty end. A final newline adds no empty line, because the loop stops when begin
            // reaches the size.
            if (end > begin && bytes[end - 1] == '\r') {
                --end;
                line.end = QByteArrayLiteral("\r\n");
            } else {
                line.end = QByteArrayLiteral("\n");
            }
            line.text = decode(QByteArrayView(bytes).sliced(begin, end - begin));
            begin = newline + 1;
        }
        classify(line);
        m_lines.append(line);
    }
}

QByteArray Profile::Document::bytes() const
{
    // Windows-1252 as long as every character fits, so files stay readable by the
    // tool's Windows installations; otherwise the whole file in UTF-8 behind the byte
    // order mark, so that a value such as a Cyrillic folder name reads back exactly.
    const bool fits = std::all_of(m_lines.cbegin(), m_lines.cend(),
                                  [](const Line &line) { return FitsCodePage(line.text); });
    // The choice covers the whole file, since a reader recognises UTF-8 only by the mark at its
    // start.
    QByteArray out;
    if (!fits)
        out = Utf8Mark.toByteArray();
    for (const Line &line : m_lines)
        out += (fits ? ToCodePage(line.text) : line.text.toUtf8()) + line.end;
    return out;
}

QString Profile::TooLargeText()
{
    return QStringLiteral("the file is larger than %1 KB, far more than any file of this program: it was not read")
        .arg(MaxFileBytes / 1024);
}

// bytes stays unset on every failure; error holds the reason and tooLarge marks the size refusal.
Profile::FileBytes Profile::ReadFileBytes(const QString &file)
{
    FileBytes result;
    QFile in(file);
    if (QFileInfo(file).isDir()) {
        result.error = QStringLiteral("it is a folder");
        return result;
    }
    if (!in.open(QIODevice::ReadOnly)) {
        result.error = in.errorString();
        return result;
    }
    const auto refuse = [&result] {
        result.tooLarge = true;
        result.error = TooLargeText();
        return result;
    };
    // A file that reports its size is refused before anything is read.
    if (!in.isSequential() && in.size() > MaxFileBytes)
        return refuse();
    // A pipe or a device tells no size: read one byte past the limit at most.
    QByteArray data;
    // At most MaxFileBytes + 1 bytes are read in all; that one extra byte separates a stream over
    // the limit from one exactly at it.
    while (data.size() <= MaxFileBytes) {
        const QByteArray chunk = in.read(MaxFileBytes + 1 - data.size());
        if (chunk.isEmpty())
            break;
        data += chunk;
    }
    if (in.error() != QFileDevice::NoError) {
        result.error = in.errorString();
        return result;
    }
    if (data.size() > MaxFileBytes)
        return refuse();
    result.bytes = data;
    return result;
}

bool Profile::Document::load(const QString &file, QString *error)
{
    // Lines are cleared first, so a failed load leaves an empty document; the static readers rely
    // on this to treat a missing file as empty.
    m_lines.clear();
    if (!QFileInfo(file).isFile()) {
        if (error)
            *error = QFileInfo::exists(file) ? QStringLiteral("it is no regular file") : QStringLiteral("no such file");
        return false;
    }
    const FileBytes read = ReadFileBytes(file);
    if (error)
        *error = read.error;
    if (!read.bytes)
        return false;
    setBytes(*read.bytes);
    return true;
}

bool Profile::Document::save(const QString &file) const
{
    // Only a regular file is replaced; QSaveFile itself refuses a read-only one.
    const QFileInfo info(file);
    if (info.exists() && !info.isFile())
        return false;
    return ReplaceFileContent(file, bytes());
}

// The first matching header wins; keys under a later header with the same name are never found.
qsizetype Profile::Document::findSection(const QString &section) const
{
    const QStringView wanted = TrimBlanks(section);
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Kind::Section && SameName(m_lines[i].name, wanted))
            return i;
    }
    return -1;
}

// Gives the index of the next section header, or the line count when the section runs to the end.
qsizetype Profile::Document::sectionEnd(qsizetype header) const
{
    qsizetype i = header + 1;
    while (i < m_lines.size() && m_lines[i].kind != Kind::Section)
        ++i;
    return i;
}

// Only the lines of the first matching section are searched, and the first matching key in them is
// returned.
qsizetype Profile::Document::findKey(const QString &section, const QString &key) const
{
    const qsizetype header = findSection(section);
    if (header < 0)
        return -1;
    const QStringView wanted = TrimBlanks(key);
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (m_lines[i].kind == Kind::Key && SameName(m_lines[i].name, wanted))
            return i;
    }
    return -1;
}

QString Profile::Document::valueOf(const Line &line) const
{
    return TrimBlanks(QStringView(line.text).sliced(line.valueStart)).toString();
}

bool Profile::Document::contains(const QString &section, const QString &key) const
{
    return findKey(section, key) >= 0;
}

QString Profile::Document::readText(const QString &section, const QString &key,
                                    const QString &defaultValue, int capacity) const
{
    if (capacity <= 0)
        return QString();
    const qsizetype index = findKey(section, key);
    const QString value = index >= 0 ? valueOf(m_lines[index]) : defaultValue;
    // capacity counts one place past the last character kept: capacity 5 gives at most 4
    // characters, and the default is cut the same way.
    return value.left(capacity - 1);
}

int Profile::Document::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    const qsizetype index = findKey(section, key);
    // A key whose value holds no leading digits gives 0, not the default.
    return index >= 0 ? LeadingInteger(valueOf(m_lines[index])) : defaultValue;
}

void Profile::Document::writeTextAsGiven(const QString &section, const QString &key, const QString &value)
{
    const qsizetype index = findKey(section, key);
    if (index >= 0) {
        // Drop the old blanks after "=", so that writeText puts the value right there.
        Line &line = m_lines[index];
        // "Key =   old" becomes "Key =", so valueStart falls right after '=' and writeText gives
        // "Key =new".
        line.text = line.text.first(line.text.indexOf(u'=') + 1);
        classify(line);
    }
    writeText(section, key, value);
}

void Profile::Document::writeText(const QString &section, const QString &key, const QString &value)
{
    // Line breaks become spaces, so a value cannot start a new key or section when the file is
    // read again.
    QString clean = value;
    clean.replace(u'\r', u' ').replace(u'\n', u' ');

    // Inserted lines always end in "\r\n".
    auto newLine = [](const QString &text) {
        Line line;
        line.text = text;
        line.end = QByteArrayLiteral("\r\n");
        classify(line);
        return line;
    };

    const qsizetype header = findSection(section);
    if (header >= 0) {
        const qsizetype index = findKey(section, key);
        if (index >= 0) {
            // Keep the key as spelled in the file and the blanks after "=".
            Line &line = m_lines[index];
            // "Port = 3" written with 7 becomes "Port = 7": the text before valueStart stays as it
            // was.
            line.text = line.text.first(line.valueStart) + clean;
            classify(line);
            return;
        }
        // The new key follows the section's last non-blank line, so blank lines before the next
        // header stay after it; in an empty section it goes right under the header.
        qsizetype last = sectionEnd(header) - 1;
        while (last > header && IsBlankLine(m_lines[last].text))
            --last;
        // The file's last line may have no ending; without one the inserted line would run on in
        // the same line of the file.
        if (m_lines[last].end.isEmpty())
            m_lines[last].end = QByteArrayLiteral("\r\n");
        m_lines.insert(last + 1, newLine(key + u'=' + clean));
        return;
    }

    // A new section goes at the end, after a blank line unless the last line is already blank.
    if (!m_lines.isEmpty()) {
        if (m_lines.last().end.isEmpty())
            m_lines.last().end = QByteArrayLiteral("\r\n");
        if (!IsBlankLine(m_lines.last().text))
            m_lines.append(newLine(QString()));
    }
    m_lines.append(newLine(u'[' + section + u']'));
    m_lines.append(newLine(key + u'=' + clean));
}

QString Profile::ReadText(const QString &file, const QString &section, const QString &key,
                          const QString &defaultValue, int capacity)
{
    Document document;
    document.load(file); // a missing file reads as an empty one
    return document.readText(section, key, defaultValue, capacity);
}

int Profile::ReadInteger(const QString &file, const QString &section, const QString &key, int defaultValue)
{
    Document document;
    document.load(file);
    return document.readInteger(section, key, defaultValue);
}

bool Profile::WriteText(const QString &file, const QString &section, const QString &key, const QString &value)
{
    Document document;
    // An existing file we cannot read must not be replaced by one holding only this key.
    if (QFileInfo::exists(file) && !document.load(file))
        return false;
    // Changes only this key in the loaded lines; every other line is written back as read.
    document.writeText(section, key, value);
    return document.save(file);
}

