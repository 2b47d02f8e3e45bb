#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVector>
#include <optional>

// Profile-string files: "[SECTION]" lines and "KEY=value" lines, sections and keys
// compared without regard to case, first match wins. Used for the settings file,
// parameter files and trace files. Every write replaces the file atomically.
//
// Details shared by every function below (they all go through Profile::Document):
// - Blanks (space, tab, stray CR/VT/FF) around section names, keys and values are not part of them.
// - A line whose first non-blank character is ";" is a comment, never a key.
// - A line "[" without "]" is neither a section line nor a key; it is kept as it is.
// - Lines without "=" (or with nothing before it) are ignored by lookups, kept on write.
// - Only the first section of a name counts, and in it the first line of the key.
// - Files are Windows-1252 text with CR LF line ends; LF alone is read too. A file
//   holding a character outside Windows-1252 is written whole as UTF-8 behind the byte
//   order mark, and read back as such.
namespace Profile
{
// The text without the blanks (space, tab, CR, VT, FF) around it.
QStringView TrimBlanks(QStringView text);

// Windows-1252 <-> text. Every byte value survives a decode/encode round trip;
// characters the code page lacks are written as "?".
QString FromCodePage(const QByteArray &bytes);
QByteArray ToCodePage(const QString &text);
// True when every character of the text has a Windows-1252 byte.
bool FitsCodePage(const QString &text);
// Start of a profile file whose text did not fit Windows-1252: UTF-8 follows.
inline constexpr QByteArrayView Utf8Mark("\xEF\xBB\xBF", 3);

// Real profile files (settings, parameter, trace and record files) are a few KB.
// One far larger is no such file: it is refused before it is read, so a stray file
// cannot take the memory and the time of the program.
inline constexpr qint64 MaxFileBytes = 1024 * 1024;

// A whole file read for one of the program's text files.
struct FileBytes
{
    std::optional<QByteArray> bytes; // nothing when the file could not be read or was refused
    QString error;                   // why, for the person
    bool tooLarge = false;           // refused: longer than MaxFileBytes
};
// Reads the file whole when it holds at most MaxFileBytes bytes; a longer one is
// refused after looking at its size (or, for a pipe or device, after reading one byte
// more than the limit).
FileBytes ReadFileBytes(const QString &file);
// The reason given for a file refused for its size.
QString TooLargeText();

// One profile file parsed in memory. Lines keep their own line ends, so a write
// changes only the line it touches (or inserts one) and leaves every other byte.
// Load once and read many keys with it (parameter files: 96 keys).
class Document
{
public:
    // False, leaving the document empty, when the file is missing, cannot be read or
    // is refused for its size (ReadFileBytes); error, when given, receives the reason.
    bool load(const QString &file, QString *error = nullptr);
    void setBytes(const QByteArray &bytes);
    QByteArray bytes() const;
    // Replaces the file atomically; false when it cannot be written.
    bool save(const QString &file) const;

    bool contains(const QString &section, const QString &key) const;
    // Semantics as Profile::ReadText / ReadInteger / WriteText.
    QString readText(const QString &section, const QString &key, const QString &defaultValue,
                     int capacity) const;
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    // A new key goes after the last non-blank line of its section; a new section goes at
    // the end of the file, one blank line after the text before it. Line breaks in the
    // value are written as blanks.
    void writeText(const QString &section, const QString &key, const QString &value);
    // The same, but a replaced line gets the value right after its "=", as given: the
    // blanks an older line had there are not kept (for values whose form includes
    // their leading blanks).
    void writeTextAsGiven(const QString &section, const QString &key, const QString &value);

private:
    enum class Kind { Other, Section, Key };
    struct Line
    {
        QString text;     // without its line end
        QByteArray end;   // "\r\n", "\n", or empty on a last line without one
        Kind kind = Kind::Other;
        QString name;     // section or key name, blanks removed
        qsizetype valueStart = 0; // key lines: first character after "=" and its blanks
    };
    static void classify(Line &line);
    qsizetype findSection(const QString &section) const;
    qsizetype sectionEnd(qsizetype header) const;
    qsizetype findKey(const QString &section, const QString &key) const;
    QString valueOf(const Line &line) const;

    QVector<Line> m_lines;
};

// Value of the key, trimmed, at most capacity − 1 characters (a long default is cut
// too); the default when the file, section or key is missing. A present key with an
// empty value gives "".
QString ReadText(const QString &file, const QString &section, const QString &key,
                 const QString &defaultValue, int capacity);
// Leading signed decimal digits of the value (none: 0, too large: the int limit); the
// default only when the file, section or key is missing.
int ReadInteger(const QString &file, const QString &section, const QString &key, int defaultValue);
// Replaces the value where it stands, appends the key to its section, or appends the
// section and key; creates the file. False when the file cannot be written.
bool WriteText(const QString &file, const QString &section, const QString &key, const QString &value);
}
