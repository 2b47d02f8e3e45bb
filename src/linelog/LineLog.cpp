/*
 * Records traffic on the drive's serial line and explains it. of() attaches one LineLog to a
 * DriveLink as its line tap, and the link reports each event with its own microsecond time. timeOf
 * maps those times onto one log time that never falls, and add keeps entries in a bounded list and
 * passes each to an optional LineLogFile. LineLogFormat works out a meaning for each entry (kind,
 * axis, parameter, value) from its bytes and the parameter catalogue, then renders it as a text
 * line or a compact JSON line. Both the live file and save use that rendering.
 */
#include "linelog/LineLog.h"

#include "core/FileReplace.h"
#include "link/DriveLink.h"
#include "link/FrameCodec.h"
#include "params/Catalogue.h"
#include "params/ParameterCatalogue.h"
#include "params/ValueFormat.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

namespace
{
// A read reply is 10 bytes: byte 1 is the axis, byte 2 is 'R', byte 3 is the parameter and bytes 4
// to 7 are four hex digits.
constexpr int ReadReplyLength = 10;
const QString EchoKind = QString::fromLatin1(EchoNoteKind);

int ParameterOf(char c)
{
    // A parameter is a single character counted up from '0', so '0' gives 0 and ':' gives 10; any
    // character below '0' gives a negative number.
    return quint8(c) - 48;
}

// A parameter number the catalogue knows, else -1.
int KnownParameter(char c)
{
    const int n = ParameterOf(c);
    return n >= 0 && n < ParameterCatalogue::Count ? n : -1;
}

bool HexValue(const QByteArray &digits, int &value)
{
    qint16 v = 0;
    // The parsed field is held in 16 signed bits and then widened to int.
    if (!ParseHexField(digits, v))
        return false;
    value = v;
    return true;
}

// The catalogue that names a parameter: the one given, or where it does not define the
// parameter yet (no drive identified so far, as in every identification of vantorctl),
// the base catalogue, so that a row reads the same in every program and at any time.
const ParameterCatalogue *NamingCatalogue(const ParameterCatalogue *catalogue, int parameter)
{
    if (!catalogue || catalogue->isDefined(parameter))
        return catalogue;
    // The base catalogue is loaded once, on first need, and shared by every later call.
    static const ParameterCatalogue base = [] {
        ParameterCatalogue c;
        LoadBaseCatalogue(c);
        return c;
    }();
    return &base;
}

void NameParameter(LineMeaning &m, int parameter, const ParameterCatalogue *catalogue)
{
    m.parameter = parameter;
    // With no catalogue at all, the meaning keeps only the parameter number and no name.
    if (const ParameterCatalogue *naming = NamingCatalogue(catalogue, parameter); naming && parameter >= 0)
        m.name = naming->name(parameter).trimmed();
}

void ValueOf(LineMeaning &m, int raw, const ParameterCatalogue *catalogue)
{
    if (const ParameterCatalogue *naming = NamingCatalogue(catalogue, m.parameter); naming && m.parameter >= 0)
        m.value = FormatParameterValue(*naming, raw, m.parameter).trimmed();
    else
        m.value = QString::number(raw);
}

// A frame is STX body ETX BCC.
QByteArray BodyOf(const QByteArray &frame)
{
    if (frame.size() < 3 || frame.front() != Frame::STX)
        return {};
    // The body drops STX at the front and the last two bytes, so STX "1R5" ETX BCC gives "1R5".
    return frame.mid(1, frame.size() - 3);
}

LineMeaning DescribeRequest(const QByteArray &frame, const ParameterCatalogue *catalogue)
{
    LineMeaning m;
    const QByteArray body = BodyOf(frame);
    // A frame that is too short or does not begin with STX has no body and is shown as a bare
    // command.
    if (body.isEmpty()) {
        m.kind = QStringLiteral("command");
        return m;
    }
    // The first body byte is the axis, counted from '0' in the same way as parameters.
    m.axis = quint8(body[0]) - 48;
    const QByteArray rest = body.mid(1);
    int value = 0;
    // Shapes are told apart by length and first letter. 'R' with one parameter is a read, and 'R'
    // with four hex digits is a block read. 'W' with a parameter and four hex digits is a write,
    // and 'F' with four hex digits and more bytes is a download. Anything else keeps its text as a
    // command.
    if (rest.size() == 2 && rest[0] == 'R' && KnownParameter(rest[1]) >= 0) {
        m.kind = QStringLiteral("read");
        NameParameter(m, KnownParameter(rest[1]), catalogue);
    } else if (rest.size() == 5 && rest[0] == 'R' && HexValue(rest.mid(1), value)) {
        m.kind = QStringLiteral("block read");
        m.value = QString::number(value);
    } else if (rest.size() == 6 && rest[0] == 'W' && KnownParameter(rest[1]) >= 0 && HexValue(rest.mid(2), value)) {
        m.kind = QStringLiteral("write");
        NameParameter(m, KnownParameter(rest[1]), catalogue);
        ValueOf(m, value, catalogue);
    } else if (rest.size() > 5 && rest[0] == 'F' && HexValue(rest.mid(1, 4), value)) {
        m.kind = QStringLiteral("download");
        // The field is taken as unsigned and multiplied by 16, so a field of 16 gives address 256.
        m.value = QStringLiteral("address %1").arg(qint64(quint16(value)) * 16);
    } else {
        m.kind = QStringLiteral("command");
        m.command = QString::fromLatin1(rest);
    }
    return m;
}

LineMeaning DescribeReply(const LineEntry &entry, const ParameterCatalogue *catalogue)
{
    LineMeaning m;
    const QByteArray &b = entry.bytes;
    if (entry.quiet) {
        // What the other request's reply left after a collision, and the silence after it.
        m.kind = QStringLiteral("quiet wait");
        m.text = QStringLiteral("the line let fall quiet after a garbled reply");
        return m;
    }
    // Fewer bytes than the wait expected means a time-out; an allowance of 0 ms leaves the cause
    // empty.
    if (b.size() < entry.expected) {
        m.kind = QStringLiteral("time-out");
        if (entry.allowedMs > 0)
            m.cause = QStringLiteral("waited %1 ms").arg(entry.allowedMs);
        m.fault = true;
        return m;
    }
    // A one-byte reply is judged before the check byte is tested: ACK reads as acknowledge, and
    // any other byte as a plain reply.
    if (b.size() == 1) {
        m.kind = b[0] == Frame::ACK ? QStringLiteral("acknowledge") : QStringLiteral("reply");
        return m;
    }
    if (!CheckReplyBcc(b)) {
        m.kind = QStringLiteral("bad check");
        m.fault = true;
        return m;
    }
    m.kind = QStringLiteral("reply");
    if (b.size() > 1)
        m.axis = quint8(b[1]) - 48;
    int value = 0;
    // Only a 10-byte read reply for a known parameter gets a name and value. Any other reply that
    // passes the check stays a plain "reply" with its axis.
    if (b.size() == ReadReplyLength && b[2] == 'R' && KnownParameter(b[3]) >= 0 && HexValue(b.mid(4, 4), value)) {
        NameParameter(m, KnownParameter(b[3]), catalogue);
        ValueOf(m, value, catalogue);
    }
    return m;
}

} // namespace

namespace LineLogFormat
{
// Parts are joined by blanks, with the cause after a colon. An axis 1 write of parameter 5 named
// Gain with value 100 reads "axis 1 write P5 Gain = 100".
QString MeaningText(const LineMeaning &m)
{
    QStringList parts;
    if (m.axis >= 0)
        parts << QStringLiteral("axis %1").arg(m.axis);
    parts << m.kind;
    if (!m.command.isEmpty())
        parts << QLatin1Char('"') + m.command + QLatin1Char('"');
    // Some catalogue names are padded with blanks; none shows here.
    if (m.parameter >= 0)
        parts << QStringLiteral("P%1 %2").arg(m.parameter).arg(m.name).trimmed();
    if (!m.value.isEmpty())
        parts << QStringLiteral("= ") + m.value;
    if (!m.text.isEmpty())
        parts << m.text;
    QString text = parts.join(QLatin1Char(' '));
    if (!m.cause.isEmpty())
        text += QStringLiteral(": ") + m.cause;
    return text;
}

QString ShortReplyNote(const LineEntry &entry)
{
    // Only a received, non-quiet reply shorter than expected gets this note, for example "(3 of 10
    // bytes)".
    if (entry.direction == LineEntry::Direction::Received && !entry.quiet && entry.bytes.size() < entry.expected)
        return QStringLiteral("(%1 of %2 bytes)").arg(entry.bytes.size()).arg(entry.expected);
    return {};
}

QString Printable(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        const auto u = quint8(c);
        // '<' is escaped as well, so every "<xx>" in the text stands for a byte and never for
        // literal text; STX shows as "<02>", in lower-case hex.
        if (u >= 0x20 && u < 0x7F && c != '<')
            text += QLatin1Char(c);
        else
            text += QLatin1Char('<') + QString::number(u, 16).rightJustified(2, QLatin1Char('0')) + QLatin1Char('>');
    }
    return text;
}

QString Hex(const QByteArray &bytes)
{
    // Bytes are written as upper-case hex pairs separated by blanks, for example "02 31 52".
    return QString::fromLatin1(bytes.toHex(' ')).toUpper();
}

QByteArray ParseHex(const QString &text, bool *ok)
{
    const QString digits = QString(text).remove(QLatin1Char(' '));
    // Blanks are ignored. An odd number of digits, or any character that is not a hex digit, sets
    // ok to false and returns an empty array.
    bool good = digits.size() % 2 == 0;
    for (QChar c : digits)
        good = good && ((c >= u'0' && c <= u'9') || (c.toUpper() >= u'A' && c.toUpper() <= u'F'));
    if (ok)
        *ok = good;
    return good ? QByteArray::fromHex(digits.toLatin1()) : QByteArray();
}

LineMeaning Describe(const LineEntry &entry, const ParameterCatalogue *catalogue)
{
    switch (entry.direction) {
    case LineEntry::Direction::Sent:
        return DescribeRequest(entry.bytes, catalogue);
    case LineEntry::Direction::Received:
        return DescribeReply(entry, catalogue);
    case LineEntry::Direction::Refused: {
        LineMeaning m;
        m.kind = QStringLiteral("refused");
        m.fault = true;
        return m;
    }
    case LineEntry::Direction::Note: {
        LineMeaning m;
        if (entry.event && entry.event->note.kind == EchoKind) {
            // What the frame asked, marked as come back.
            m = DescribeRequest(entry.bytes, catalogue);
            m.kind = EchoKind;
            m.value.clear();
        } else if (entry.event) {
            m.kind = entry.event->note.kind;
            m.text = entry.event->note.text;
            m.cause = entry.event->note.cause;
            m.fault = entry.event->note.fault;
        }
        // A note entry without an event gives an empty meaning.
        return m;
    }
    // Opened leaves the switch and reaches the code below, as would any value outside the listed
    // directions.
    case LineEntry::Direction::Opened:
        break;
    }
    LineMeaning m;
    m.kind = QStringLiteral("port opened");
    if (entry.event) {
        const LinePort &port = entry.event->port;
        m.text = QStringLiteral("%1 (%2, %3), started %4").arg(port.device, port.mode, port.settings, entry.event->started);
    }
    return m;
}

QString DirectionText(LineEntry::Direction direction)
{
    switch (direction) {
    case LineEntry::Direction::Sent:
        return QStringLiteral("sent");
    case LineEntry::Direction::Received:
        return QStringLiteral("received");
    case LineEntry::Direction::Refused:
    case LineEntry::Direction::Opened:
    case LineEntry::Direction::Note:
        break;
    }
    return QStringLiteral("event");
}

QString TextLine(const LineEntry &entry, const ParameterCatalogue *catalogue)
{
    const LineMeaning m = Describe(entry, catalogue);
    // The time is right-aligned in 12 columns with three decimals, and the direction is
    // left-aligned in 8. 1234567 µs therefore shows as "    1234.567 ms".
    QString line = QStringLiteral("%1 ms  %2  %3")
                       .arg(QString::number(double(entry.timeUs) / 1000.0, 'f', 3), 12)
                       .arg(DirectionText(entry.direction), -8)
                       .arg(MeaningText(m));
    if (!entry.bytes.isEmpty())
        line += QStringLiteral("  |%1|  %2").arg(Printable(entry.bytes), Hex(entry.bytes));
    if (const QString note = ShortReplyNote(entry); !note.isEmpty())
        line += QStringLiteral("  ") + note;
    return line;
}

QByteArray JsonLine(const LineEntry &entry, const ParameterCatalogue *catalogue)
{
    const LineMeaning m = Describe(entry, catalogue);
    QJsonObject o;
    o.insert(QStringLiteral("ms"), double(entry.timeUs) / 1000.0);
    o.insert(QStringLiteral("direction"), DirectionText(entry.direction));
    o.insert(QStringLiteral("kind"), m.kind);
    // Bytes are written for sent and received entries even when there are none; other entries
    // include them only when they have some.
    if (entry.direction == LineEntry::Direction::Sent || entry.direction == LineEntry::Direction::Received || !entry.bytes.isEmpty()) {
        o.insert(QStringLiteral("hex"), Hex(entry.bytes));
        o.insert(QStringLiteral("text"), Printable(entry.bytes));
    }
    if (entry.direction == LineEntry::Direction::Received)
        o.insert(QStringLiteral("expected"), entry.expected);
    // waited_ms appears only for a received entry that is a fault (a time-out or a bad check) and
    // has an allowance.
    if (entry.direction == LineEntry::Direction::Received && m.fault && entry.allowedMs > 0)
        o.insert(QStringLiteral("waited_ms"), entry.allowedMs);
    if (entry.direction == LineEntry::Direction::Opened && entry.event) {
        o.insert(QStringLiteral("port"), entry.event->port.device);
        o.insert(QStringLiteral("mode"), entry.event->port.mode);
        o.insert(QStringLiteral("settings"), entry.event->port.settings);
        o.insert(QStringLiteral("started"), entry.event->started);
    }
    if (entry.direction == LineEntry::Direction::Note && !m.text.isEmpty())
        o.insert(QStringLiteral("note"), m.text);
    if (!m.cause.isEmpty())
        o.insert(QStringLiteral("cause"), m.cause);
    if (m.axis >= 0)
        o.insert(QStringLiteral("axis"), m.axis);
    if (m.parameter >= 0) {
        o.insert(QStringLiteral("parameter"), m.parameter);
        o.insert(QStringLiteral("name"), m.name);
    }
    if (!m.value.isEmpty())
        o.insert(QStringLiteral("value"), m.value);
    if (!m.command.isEmpty())
        o.insert(QStringLiteral("command"), m.command);
    if (m.fault)
        o.insert(QStringLiteral("fault"), true);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QStringList Kinds()
{
    return {QStringLiteral("read"),       QStringLiteral("write"),     QStringLiteral("command"),
            QStringLiteral("block read"), QStringLiteral("download"),  QStringLiteral("reply"),
            QStringLiteral("acknowledge"), QStringLiteral("time-out"), QStringLiteral("bad check"),
            QStringLiteral("quiet wait"), QStringLiteral("refused"),   QStringLiteral("port opened"),
            QStringLiteral("open failed"), QStringLiteral("line lost"), QStringLiteral("reconnect"),
            QStringLiteral("drive offline"), QStringLiteral("drive online"), QStringLiteral("retry"),
            EchoKind};
}

QString WallClock(const QDateTime &time)
{
    // An explicit offset ("+00:00" too, never a bare local time): support may sit in
    // another time zone than the log.
    const QDateTime withOffset = time.toOffsetFromUtc(time.offsetFromUtc());
    QString text = withOffset.toString(Qt::ISODateWithMs);
    if (text.endsWith(QLatin1Char('Z'))) {
        text.chop(1);
        text += QStringLiteral("+00:00");
    }
    return text;
}
} // namespace LineLogFormat

// ---- LineLogFile ------------------------------------------------------------

LineLogFile::LineLogFile(const QString &path, Form form, qint64 capBytes)
    : m_path(path), m_form(form), m_cap(capBytes), m_file(path)
{
}

LineLogFile::~LineLogFile() = default;

QString LineLogFile::previousPath() const
{
    const QFileInfo info(m_path);
    const QString suffix = info.suffix();
    const QString base = info.completeBaseName();
    // "logs/line.txt" gives "logs/line.1.txt", "line" gives "line.1", and "a.b.txt" gives
    // "a.b.1.txt".
    return info.dir().filePath(suffix.isEmpty() ? base + QStringLiteral(".1") : base + QStringLiteral(".1.") + suffix);
}

bool LineLogFile::open(QString *error)
{
    // The folder is created first; if that fails, the failure only shows when the open fails.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // Every log goes on where the last run stopped: a person who logs a second command
    // into the same file keeps the first. Unbuffered, each line reaches the file at
    // once (should the program end unexpectedly) and a failed one can be taken back.
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        // Counting starts from the file's present size, so the cap also covers what earlier runs
        // wrote.
        m_size = m_file.size();
        m_error.clear();
        return true;
    }
    if (error)
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), m_file.errorString());
    return false;
}

bool LineLogFile::write(const LineEntry &entry, const ParameterCatalogue *catalogue)
{
    if (!m_file.isOpen())
        return false;
    QByteArray line = m_form == Form::JsonLines ? LineLogFormat::JsonLine(entry, catalogue)
                                                : LineLogFormat::TextLine(entry, catalogue).toUtf8();
    line += '\n';
    if (m_file.write(line) != line.size()) {
        m_error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), m_file.errorString());
        // A line cut short would spoil the log for whoever reads it: the file ends
        // with the last whole line, as it was.
        m_file.resize(m_size);
        m_file.close();
        return false;
    }
    m_size += line.size();
    // A cap of 0 or less turns rotation off. Otherwise the file rolls over once a whole line takes
    // it to or past the cap, so it can end slightly above the cap.
    if (m_cap > 0 && m_size >= m_cap)
        rotate();
    return true;
}

void LineLogFile::rotate()
{
    // Only one earlier file is kept: the old ".1" file is removed, the current file takes its
    // name, and writing starts again in an emptied file.
    m_file.close();
    QFile::remove(previousPath());
    QFile::rename(m_path, previousPath());
    m_size = 0;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        m_error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), m_file.errorString());
}

// ---- LineLog ----------------------------------------------------------------

LineLog::LineLog(QObject *parent) : QObject(parent) {}

LineLog::~LineLog() = default;

LineLog &LineLog::of(DriveLink &link, const ParameterCatalogue *catalogue)
{
    // Each link has one log. A tap that is already a LineLog is reused; otherwise a new LineLog
    // owned by the link becomes its tap.
    auto *log = dynamic_cast<LineLog *>(link.lineTap());
    if (!log) {
        log = new LineLog(&link);
        link.setLineTap(log);
    }
    // A null catalogue keeps whichever catalogue was set before.
    if (catalogue)
        log->setCatalogue(catalogue);
    return *log;
}

void LineLog::clear()
{
    // Cleared entries are counted as dropped, just like those that add trims.
    m_dropped += m_entries.size();
    m_entries.clear();
    emit cleared();
}

void LineLog::setFile(std::unique_ptr<LineLogFile> file)
{
    m_file = std::move(file);
}

bool LineLog::save(const QString &path, LineLogFile::Form form, QString *error, const QVector<LineEntry> *entries) const
{
    QByteArray content;
    // When entries is given, those entries are written in place of the log's own, named with the
    // same catalogue.
    for (const LineEntry &e : entries ? *entries : m_entries) {
        content += form == LineLogFile::Form::JsonLines ? LineLogFormat::JsonLine(e, m_catalogue)
                                                        : LineLogFormat::TextLine(e, m_catalogue).toUtf8();
        content += '\n';
    }
    return ReplaceFileContent(path, content, error);
}

qint64 LineLog::timeOf(qint64 nowUs, bool newSession)
{
    // The first call starts the log's own clock and takes the link's time as the origin.
    if (!m_logClock.isValid()) {
        m_logClock.start();
        m_originUs = nowUs;
    } else if (newSession) {
        // A new session starts where the log's clock stands, or after the last entry if that is
        // later, and link times then count from the new origin. Take a last entry at 5000 µs, a
        // clock at 4000 and a port opened at link time 100. The session starts at 5000, and a
        // frame at link time 350 is logged at 5250.
        m_sessionStartUs = qMax(m_logClock.nsecsElapsed() / 1000, m_lastUs);
        m_originUs = nowUs;
    }
    // Times never go back: a link time earlier than the last entry gives the last entry's time
    // again.
    m_lastUs = qMax(m_lastUs, m_sessionStartUs + nowUs - m_originUs);
    return m_lastUs;
}

void LineLog::add(LineEntry entry)
{
    // When the list reaches MaxEntries, a tenth of it is dropped from the front in one go, so
    // trimming happens once per tenth rather than on every add.
    if (m_entries.size() >= MaxEntries) {
        const int drop = MaxEntries / 10;
        m_entries.remove(0, drop);
        m_dropped += drop;
    }
    m_entries.append(std::move(entry));
    // Entries go to the file only while it has no error. The first failure is reported once
    // through fileFailed, and later entries stay in memory only until the file is opened again.
    if (m_file && m_file->error().isEmpty() && !m_file->write(m_entries.back(), m_catalogue))
        emit fileFailed(m_file->error());
    // This is emitted for every entry, whether or not the file took it.
    emit entriesAdded();
}

void LineLog::portOpened(const LinePort &port, qint64 nowUs)
{
    LineEntry e{timeOf(nowUs, true), LineEntry::Direction::Opened};
    // The port entry carries the wall-clock time it opened; its note part stays empty.
    e.event = std::make_shared<const LineEvent>(LineEvent{port, LineLogFormat::WallClock(QDateTime::currentDateTime()), {}});
    add(std::move(e));
}

void LineLog::frameSent(const QByteArray &frame, qint64 nowUs)
{
    add({timeOf(nowUs), LineEntry::Direction::Sent, frame});
}

void LineLog::replyTaken(const QByteArray &bytes, const ReplyWait &wait, qint64 nowUs)
{
    LineEntry e{timeOf(nowUs), LineEntry::Direction::Received, bytes, wait.expected};
    // The allowance is kept in whole milliseconds and capped at the largest int.
    e.allowedMs = int(qMin<qint64>(wait.allowedUs / 1000, std::numeric_limits<int>::max()));
    e.quiet = wait.quiet;
    add(std::move(e));
}

void LineLog::exchangeRefused(qint64 nowUs)
{
    add({timeOf(nowUs), LineEntry::Direction::Refused});
}

void LineLog::noted(const LineNote &note, qint64 nowUs)
{
    LineEntry e{timeOf(nowUs), LineEntry::Direction::Note, note.bytes};
    // Port and start time stay empty; the note carries the kind, text, cause, fault flag and
    // bytes.
    e.event = std::make_shared<const LineEvent>(LineEvent{{}, {}, note});
    add(std::move(e));
}
