#pragma once

#include "link/LineTap.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class DriveLink;
class QDateTime;
class ParameterCatalogue;

// What an event row says beyond its kind: the port and the wall-clock start of a
// session, or a note of the link.
struct LineEvent
{
    LinePort port;   // the port opened
    QString started; // when, ISO 8601 with the offset from UTC
    LineNote note;
};

// One thing seen on the line: a frame sent, a reply taken (or what came of it
// before its time-out), an exchange refused, the port opened, a note.
struct LineEntry
{
    enum class Direction { Sent, Received, Refused, Opened, Note };

    LineEntry(qint64 timeUs = 0, Direction direction = Direction::Sent, const QByteArray &bytes = {}, int expected = 0)
        : timeUs(timeUs), direction(direction), bytes(bytes), expected(expected)
    {
    }

    // Since the log started: a session goes on from where the one before it ended.
    qint64 timeUs = 0;
    Direction direction = Direction::Sent;
    QByteArray bytes;
    int expected = 0;   // bytes the link waited for (replies)
    int allowedMs = 0;  // how long it would wait for them
    bool quiet = false; // the line let fall quiet: no reply was due
    // Shared: entries are copied into the window's rows.
    std::shared_ptr<const LineEvent> event;
};

// What a person reads in an entry.
struct LineMeaning
{
    // "read", "write", "command", "block read", "download", "reply", "acknowledge",
    // "time-out", "bad check", "quiet wait", "refused", "port opened", and the kinds of
    // the link's notes ("line lost", "retry", ...).
    QString kind;
    int axis = -1;
    int parameter = -1; // -1: none
    QString name;       // the parameter's name in the catalogue
    QString value;      // in its unit, for writes and read replies
    QString command;    // the letters of a command
    QString text;       // what an event row says
    QString cause;      // why, when known
    bool fault = false; // time-out, bad check character, refused, the line lost...
};

namespace LineLogFormat
{
// Printable bytes as they are, the others as <hex>.
QString Printable(const QByteArray &bytes);
// "02 31 52 ..."
QString Hex(const QByteArray &bytes);
QByteArray ParseHex(const QString &text, bool *ok);
LineMeaning Describe(const LineEntry &entry, const ParameterCatalogue *catalogue);
QString DirectionText(LineEntry::Direction direction);
// "axis 1 read P20 Speed loop Proportional gain = 800", as the window and the text form show it.
QString MeaningText(const LineMeaning &meaning);
// "(3 of 12 bytes)" for a reply cut short, else empty.
QString ShortReplyNote(const LineEntry &entry);
// One line of the text form, without its line end.
QString TextLine(const LineEntry &entry, const ParameterCatalogue *catalogue);
// One JSON object on one line, without its line end.
QByteArray JsonLine(const LineEntry &entry, const ParameterCatalogue *catalogue);
// Every kind a meaning can have, in the order a filter offers them.
QStringList Kinds();
// The wall-clock time as a port-opened row gives it: ISO 8601 with milliseconds and
// the offset from UTC.
QString WallClock(const QDateTime &time);
}

// Where the log is written as it grows: one file, or a size-capped pair of files
// (the current one and the one before it) that always hold the latest traffic.
class LineLogFile
{
public:
    enum class Form { Text, JsonLines };
    // capBytes 0: no cap, one file that only grows.
    LineLogFile(const QString &path, Form form, qint64 capBytes = 0);
    ~LineLogFile();
    LineLogFile(const LineLogFile &) = delete;
    LineLogFile &operator=(const LineLogFile &) = delete;

    // Opens the file to go on where it ends: nothing written before is ever lost.
    // False with the reason when the file cannot be opened.
    bool open(QString *error);
    // False when the line could not be added whole (a full disk): the file is left
    // as it was before it, and nothing more is written to it (error() says why).
    bool write(const LineEntry &entry, const ParameterCatalogue *catalogue);
    QString error() const { return m_error; }
    QString path() const { return m_path; }
    // The file the current one becomes when it reaches its cap.
    QString previousPath() const;

private:
    void rotate();

    QString m_path;
    Form m_form;
    qint64 m_cap;
    QFile m_file;
    qint64 m_size = 0;
    QString m_error;
};

// The line log: every entry the link's tap gives, kept in memory (the newest
// MaxEntries) and written on to a file when one is attached. Keeping an entry is
// a copy of a shared byte array; meanings are worked out only when asked.
class LineLog : public QObject, public LineTap
{
    Q_OBJECT
public:
    static constexpr int MaxEntries = 200000;

    explicit LineLog(QObject *parent = nullptr);
    ~LineLog() override;

    // The log installed on the link, made (as the link's child) on first use.
    static LineLog &of(DriveLink &link, const ParameterCatalogue *catalogue = nullptr);

    void setCatalogue(const ParameterCatalogue *catalogue) { m_catalogue = catalogue; }
    const ParameterCatalogue *catalogue() const { return m_catalogue; }

    const QVector<LineEntry> &entries() const { return m_entries; }
    // Entries dropped from the front so far (the index of entries()[0] since the start).
    qint64 dropped() const { return m_dropped; }
    void clear();

    // The file every new entry is written to as well; null for none.
    void setFile(std::unique_ptr<LineLogFile> file);
    LineLogFile *file() const { return m_file.get(); }

    // Saves the given entries (all when null) in one form; false with the reason.
    bool save(const QString &path, LineLogFile::Form form, QString *error,
              const QVector<LineEntry> *entries = nullptr) const;

    void portOpened(const LinePort &port, qint64 nowUs) override;
    void frameSent(const QByteArray &frame, qint64 nowUs) override;
    void replyTaken(const QByteArray &bytes, const ReplyWait &wait, qint64 nowUs) override;
    void exchangeRefused(qint64 nowUs) override;
    void noted(const LineNote &note, qint64 nowUs) override;

signals:
    // New entries were added at the end (after any dropped from the front).
    void entriesAdded();
    void cleared();
    // The attached file could not take an entry; it is written no more.
    void fileFailed(const QString &error);

private:
    void add(LineEntry entry);
    // The log's time of a link time: a new session goes on from where the log stands,
    // whatever clock the port has (the log's own clock counts the time in between).
    qint64 timeOf(qint64 nowUs, bool newSession = false);

    QVector<LineEntry> m_entries;
    qint64 m_dropped = 0;
    QElapsedTimer m_logClock;
    qint64 m_sessionStartUs = 0; // log time at which the current session began
    qint64 m_originUs = 0;       // link time at which it began
    qint64 m_lastUs = 0;
    const ParameterCatalogue *m_catalogue = nullptr;
    std::unique_ptr<LineLogFile> m_file;
};
