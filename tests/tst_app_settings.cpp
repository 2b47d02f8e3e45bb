/*
 * Checks the settings file code from the byte level up: Profile's case-insensitive reads by
 * section and key, writes that replace a value or append to the file with their encoding rules,
 * then LoadSettings and SaveSettings mapping that file onto an AppState, the parameter-file
 * extension normaliser and the window-layout parser. Each case gets its own numbered file in one
 * temporary folder from freshPath, writes starting bytes there, runs the code, and compares either
 * raw bytes or a state rendered by Describe as name=value entries. LoadSettings and SaveSettings
 * take the path from state.settingsFilePath, so that field is set before they run. Save failures
 * are seen through the messages that a ScriptedPersonService records. Cases that change
 * permissions or limit file size run only on Unix and are skipped elsewhere.
 */
#include "FileBytes.h"
#include "FileLimits.h"
#include "ScriptedPersonService.h"
#include "app/AppSettings.h"
#include "app/AppState.h"
#include "core/Profile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace
{
// Everything LoadSettings fills, as "name=value" entries a test can pick from.
QStringList Describe(const AppState &state)
{
    const DriveSession &s = state.session;
    const AppSettings &a = state.settings;
    // The entries keep a fixed order, so two whole states can be compared as lists, and booleans
    // print as 1 or 0, as the Defaults table shows.
    return {
        u"port=%1"_s.arg(s.PortNumber),
        u"name="_s + s.PortName,
        u"device="_s + s.PortDevice,
        u"portsettings="_s + s.PortSettings,
        u"axis=%1"_s.arg(s.AxisNumber),
        u"monitor="_s + a.MonitorDefaultPath,
        u"scope="_s + a.ScopeFolder,
        u"paramfile="_s + a.ParamFileDefaultPath,
        u"wmf="_s + a.PictureFolder,
        u"fw=%1"_s.arg(s.FirmwareVersion),
        u"motor=%1"_s.arg(s.MotorType),
        u"feedback=%1"_s.arg(s.FeedbackType),
        u"width=%1"_s.arg(a.ScopeTraceWidth),
        u"full=%1"_s.arg(a.ScopeParamListFull),
        u"rows=%1"_s.arg(a.ParamEditorRows),
        u"editorfull=%1"_s.arg(a.ParamEditorFullList),
        u"drive=%1"_s.arg(a.DriveOnBackground),
        u"logo=%1"_s.arg(a.LogoOnBackground),
        u"save=%1"_s.arg(a.SaveWindowsWhenQuit),
        u"ext="_s + a.ParameterFileExtension,
    };
}

// A fresh state whose fields all differ from what an empty settings file gives, so a
// field that LoadSettings forgets to set shows up.
void Scramble(AppState &state)
{
    // Each value lies outside what a missing key gives: port 7 against the default 1, and
    // 19200,e,7,2 against 9600,n,8,1.
    state.session.PortNumber = 7;
    state.session.PortName = u"COM7"_s;
    state.session.PortSettings = u"19200,e,7,2"_s;
    state.session.AxisNumber = 4;
    state.session.FirmwareVersion = 99;
    state.session.MotorType = 9;
    state.session.FeedbackType = 9;
    state.settings.ScopeTraceWidth = 2;
    state.settings.ScopeParamListFull = true;
    state.settings.ParamEditorRows = 3;
    state.settings.ParamEditorFullList = false;
    state.settings.DriveOnBackground = false;
    state.settings.LogoOnBackground = false;
    state.settings.SaveWindowsWhenQuit = true;
    state.settings.ParameterFileExtension = u"XYZ"_s;
}

// These are the values LoadSettings gives with no file or an empty one, in Describe's order. COM1
// follows from port 1 with no device, and rows=15 is also what a file value of 40 loads as.
const QStringList Defaults = {
    u"port=1"_s,  u"name=COM1"_s, u"device="_s,   u"portsettings=9600,n,8,1"_s,
    u"axis=1"_s,  u"monitor="_s,  u"scope="_s,    u"paramfile="_s,
    u"wmf="_s,    u"fw=0"_s,      u"motor=0"_s,   u"feedback=0"_s,
    u"width=1"_s, u"full=0"_s,    u"rows=15"_s,   u"editorfull=1"_s,
    u"drive=1"_s, u"logo=1"_s,    u"save=0"_s,    u"ext=VRX"_s,
};

// Gives one letter per window state for the layout descriptions. The return after the switch
// covers any value outside the three enumerators.
QString StateLetter(WindowState state)
{
    switch (state) {
    case WindowState::Normal:
        return u"N"_s;
    case WindowState::Minimised:
        return u"m"_s;
    case WindowState::Maximised:
        return u"M"_s;
    }
    return u"?"_s;
}

// Renders each window as code:left,top,width,height,letter, adding ,g and the tag only when the
// record has a tag, and joins the windows with " | ". This is the form of parseWindowLayout_data's
// expected column, and no windows give an empty string.
QString Describe(const QVector<WindowToOpen> &windows)
{
    QStringList parts;
    for (const WindowToOpen &w : windows) {
        const WindowLayoutRecord &r = w.record;
        QString text = u"%1:%2,%3,%4,%5,%6"_s.arg(w.code).arg(r.left).arg(r.top).arg(r.width).arg(r.height).arg(
            StateLetter(r.state));
        if (!r.tag.isEmpty())
            text += u",g"_s + r.tag;
        parts << text;
    }
    return parts.join(u" | "_s);
}
} // namespace

class tst_app_settings : public QObject
{
    Q_OBJECT

private:
    // There is one temporary folder for the whole run, and every file a case makes through
    // freshPath lives inside it.
    QTemporaryDir m_dir;
    int m_files = 0;

    // The pre-increment makes the first name settings1.wui, and no number is reused within a run,
    // so no case sees another case's bytes.
    QString freshPath() { return m_dir.filePath(u"settings%1.wui"_s.arg(++m_files)); }

    // A settings state as a user leaves it at exit.
    static void FillForSave(AppState &state)
    {
        state.settings.MonitorDefaultPath = u"C:\\VANTOR\\HEX"_s;
        // The degree sign fits Windows-1252, so this state saves as single bytes without switching
        // the file to UTF-8.
        state.settings.ScopeFolder = u"/home/eng/Mesures \u00b0C"_s;
        state.settings.ParamFileDefaultPath = u"/home/eng/params"_s;
        state.settings.PictureFolder = QString();
        state.session.FirmwareVersion = 312;
        state.session.MotorType = 2;
        state.session.FeedbackType = 5;
        state.settings.ScopeTraceWidth = 2;
        state.settings.ScopeParamListFull = true;
        // Seven rows are saved as PARAM_UTILITY_NBLIST=8, because the file holds one more than the
        // field.
        state.settings.ParamEditorRows = 7;
        state.settings.SaveWindowsWhenQuit = true;
        // The leading comma is part of the stored list, and SaveSettings writes the list without
        // it.
        state.settings.WindowLayoutList = u",5,120,0,9000,6000,1,0,0,800,600"_s;
        state.settings.LogoOnBackground = false;
        state.settings.DriveOnBackground = true;
        state.settings.ParameterFileExtension = u"TXT"_s;
    }

private slots:
    // Every freshPath lies in m_dir, so a folder that could not be made stops the run before any
    // case.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void readText_data();
    void readText();
    void readInteger_data();
    void readInteger();
    void writeText_data();
    void writeText();
    void writeCreatesFileOrFails();
    void writeReplacesTheFile();
    void writeLeavesReadOnlyFolderAlone();

    void normaliseExtension_data();
    void normaliseExtension();
    void loadSettings_data();
    void loadSettings();
    void saveSettingsWritesKeysInOrder();
    void saveSettingsWindowLayout_data();
    void saveSettingsWindowLayout();
    void saveSettingsFailsOnceWhenUnwritable();
    void saveSettingsStopsAtFirstFailedWrite();
    void foldersBeyondTheCodePage_data();
    void foldersBeyondTheCodePage();
    void utf8FileKeepsItsOtherValues();
    void roundTripThroughPython();
    void badInput_data();
    void badInput();
    void fileFarTooLargeIsRefused();

    void parseWindowLayout_data();
    void parseWindowLayout();
    void parseWindowLayoutAlwaysEnds();
};

void tst_app_settings::readText_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file at all
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("defaultValue");
    // Capacity acts as a buffer size with room for a terminator. The result, whether a value or
    // the default, keeps at most capacity - 1 characters, so 4 gives abc and 1 gives nothing.
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QString>("expected");

    const QString d = u"dflt"_s;
    QTest::newRow("plain") << QByteArray("[GENERAL]\r\nPORT=3\r\n") << u"GENERAL"_s << u"PORT"_s << d << 80 << u"3"_s;
    QTest::newRow("file case differs") << QByteArray("[General]\r\nport=3\r\n") << u"GENERAL"_s << u"PORT"_s << d
                                       << 80 << u"3"_s;
    QTest::newRow("caller case differs") << QByteArray("[GENERAL]\r\nPORT=3\r\n") << u"general"_s << u"Port"_s << d
                                         << 80 << u"3"_s;
    // Blanks and tabs around the brackets, the key, the '=' and the value are dropped, but the
    // blank inside "a b" stays.
    QTest::newRow("blanks are not part of names or value")
        << QByteArray("  [  GENERAL \t]  \r\n\t PORT \t=  a b \t \r\n") << u"GENERAL"_s << u"PORT"_s << d << 80
        << u"a b"_s;
    QTest::newRow("first key wins") << QByteArray("[A]\r\nK=1\r\nk=2\r\n") << u"A"_s << u"K"_s << d << 80 << u"1"_s;
    // The lookup stops at the first section whose name matches, so a later [a] holding K is not
    // searched and the default comes back.
    QTest::newRow("only the first section of a name counts")
        << QByteArray("[A]\r\nX=0\r\n[B]\r\nK=9\r\n[a]\r\nK=2\r\n") << u"A"_s << u"K"_s << d << 80 << d;
    QTest::newRow("cut to capacity - 1") << QByteArray("[A]\r\nK=abcdef\r\n") << u"A"_s << u"K"_s << d << 4
                                         << u"abc"_s;
    QTest::newRow("capacity 1 gives nothing") << QByteArray("[A]\r\nK=abcdef\r\n") << u"A"_s << u"K"_s << d << 1
                                              << QString();
    QTest::newRow("default cut too") << QByteArray("[A]\r\n") << u"A"_s << u"K"_s << u"abcdef"_s << 3 << u"ab"_s;
    // A key that is present with an empty or blank value returns empty, not the default. The
    // default stands only for a missing file, section or key.
    QTest::newRow("present empty value") << QByteArray("[A]\r\nK=\r\n") << u"A"_s << u"K"_s << d << 80 << QString();
    QTest::newRow("present blank value") << QByteArray("[A]\r\nK=  \t\r\n") << u"A"_s << u"K"_s << d << 80
                                         << QString();
    QTest::newRow("missing file") << QByteArray() << u"A"_s << u"K"_s << d << 80 << d;
    QTest::newRow("empty file") << QByteArray("") << u"A"_s << u"K"_s << d << 80 << d;
    QTest::newRow("missing section") << QByteArray("[B]\r\nK=1\r\n") << u"A"_s << u"K"_s << d << 80 << d;
    QTest::newRow("key only in another section")
        << QByteArray("[B]\r\nK=1\r\n[A]\r\nX=1\r\n") << u"A"_s << u"K"_s << d << 80 << d;
    // Keys above the first section header belong to no section and never match.
    QTest::newRow("key before any section") << QByteArray("K=1\r\n[A]\r\n") << u"A"_s << u"K"_s << d << 80 << d;
    // A line whose first non-blank character is ';' is a comment, even when it is indented.
    QTest::newRow("comments are never keys")
        << QByteArray("[A]\r\n;K=1\r\n  ; K=2\r\n") << u"A"_s << u"K"_s << d << 80 << d;
    // Only the first '=' splits the key from the value, so later ones belong to the value.
    QTest::newRow("value holding =") << QByteArray("[A]\r\nK= a=b \r\n") << u"A"_s << u"K"_s << d << 80 << u"a=b"_s;
    QTest::newRow("LF line ends, no final one")
        << QByteArray("[A]\nK=1\nL=2") << u"A"_s << u"L"_s << d << 80 << u"2"_s;
    // Without a byte order mark the bytes are read in the Windows-1252 code page, and the row
    // pairs each byte with the character it yields.
    QTest::newRow("code page bytes") << QByteArray("[A]\r\nU=\xB0" "C \x80\r\n") << u"A"_s << u"U"_s << d << 80
                                     << u"\u00b0C \u20ac"_s;
    // A line that opens a bracket without closing it is no header, so K still belongs to [A] and
    // no section B exists.
    QTest::newRow("[ without ] starts no section")
        << QByteArray("[A]\r\n[B\r\nK=1\r\n") << u"A"_s << u"K"_s << d << 80 << u"1"_s;
    QTest::newRow("[ without ] is no section name")
        << QByteArray("[A]\r\n[B\r\nK=1\r\n") << u"B"_s << u"K"_s << d << 80 << d;
    // Lines with nothing but blanks before '=' are skipped rather than read as an empty key.
    QTest::newRow("= without key is skipped")
        << QByteArray("[A]\r\n=5\r\n  =6\r\nK=1\r\n") << u"A"_s << u"K"_s << d << 80 << u"1"_s;
}

void tst_app_settings::readText()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, defaultValue);
    QFETCH(int, capacity);
    QFETCH(QString, expected);

    // Only non-null content writes a file. QByteArray("") is empty but not null, which is what
    // separates the empty-file row from the missing-file row.
    const QString path = freshPath();
    if (!content.isNull())
        WriteBytes(path, content);
    const QString value = Profile::ReadText(path, section, key, defaultValue, capacity);
    QCOMPARE(value, expected);
}

void tst_app_settings::readInteger_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("expected");

    QTest::newRow("-1") << QByteArray("[A]\r\nK=-1\r\n") << -1;
    // The value is read as C's atoi reads it: optional blanks and a sign, then digits up to the
    // first other character. So 12abc gives 12, 3.9 gives 3, 0x10 stops at the x, and "- 3" gives
    // 0.
    QTest::newRow("12abc") << QByteArray("[A]\r\nK=12abc\r\n") << 12;
    QTest::newRow("abc") << QByteArray("[A]\r\nK=abc\r\n") << 0;
    QTest::newRow("empty value is no digits, not the default") << QByteArray("[A]\r\nK=\r\n") << 0;
    QTest::newRow("blanks and plus") << QByteArray("[A]\r\nK=  +7  \r\n") << 7;
    QTest::newRow("sign apart from digits") << QByteArray("[A]\r\nK=- 3\r\n") << 0;
    QTest::newRow("hexadecimal is not read") << QByteArray("[A]\r\nK=0x10\r\n") << 0;
    QTest::newRow("decimals dropped") << QByteArray("[A]\r\nK=3.9\r\n") << 3;
    // Numbers past the int range saturate at INT_MAX or INT_MIN instead of wrapping.
    QTest::newRow("too large") << QByteArray("[A]\r\nK=99999999999999999999\r\n") << INT_MAX;
    QTest::newRow("too small") << QByteArray("[A]\r\nK=-99999999999999999999\r\n") << INT_MIN;
    // The default 42 appears only when the key, the section or the file is missing.
    QTest::newRow("missing key") << QByteArray("[A]\r\nX=1\r\n") << 42;
    QTest::newRow("missing section") << QByteArray("[B]\r\nK=1\r\n") << 42;
    QTest::newRow("missing file") << QByteArray() << 42;
}

void tst_app_settings::readInteger()
{
    QFETCH(QByteArray, content);
    QFETCH(int, expected);

    const QString path = freshPath();
    if (!content.isNull())
        WriteBytes(path, content);
    // Section and key are passed in lower case against upper-case names in the file, so every row
    // also checks that lookup ignores case.
    QCOMPARE(Profile::ReadInteger(path, u"a"_s, u"k"_s, 42), expected);
}

void tst_app_settings::writeText_data()
{
    QTest::addColumn<QByteArray>("before"); // null: no file
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    // Replacing keeps the key as it is spelled and indented in the file (Port), keeps its line end
    // and drops the blanks after the old value. Every other line, including one without '=', keeps
    // its bytes.
    QTest::newRow("replace in place, rest untouched")
        << QByteArray("; settings\r\n[GENERAL]\r\nA=1\n  Port = 3  \r\nnote without equals\r\nB=2\r\n[OTHER]\r\nPORT=9")
        << u"GENERAL"_s << u"PORT"_s << u"12"_s
        << QByteArray("; settings\r\n[GENERAL]\r\nA=1\n  Port = 12\r\nnote without equals\r\nB=2\r\n[OTHER]\r\nPORT=9");
    QTest::newRow("replace a value holding =")
        << QByteArray("[A]\r\nX=a=b\r\n") << u"A"_s << u"X"_s << u"c"_s << QByteArray("[A]\r\nX=c\r\n");
    // As with reading, only the first section of the matching name is changed.
    QTest::newRow("replace in the first of two sections")
        << QByteArray("[A]\r\nX=1\r\n[A]\r\nX=2\r\n") << u"A"_s << u"X"_s << u"9"_s
        << QByteArray("[A]\r\nX=9\r\n[A]\r\nX=2\r\n");
    // A new key goes after the section's last non-blank line, so the blank line before [B] stays
    // below it. The lower-case "a" still finds [A].
    QTest::newRow("append to a section followed by another")
        << QByteArray("[A]\r\nX=1\r\n\r\n[B]\r\nY=2\r\n") << u"a"_s << u"Z"_s << u"3"_s
        << QByteArray("[A]\r\nX=1\r\nZ=3\r\n\r\n[B]\r\nY=2\r\n");
    QTest::newRow("append to a section of only its line")
        << QByteArray("[A]\r\n[B]\r\n") << u"A"_s << u"Z"_s << u"3"_s << QByteArray("[A]\r\nZ=3\r\n[B]\r\n");
    QTest::newRow("append to the first of two sections")
        << QByteArray("[A]\r\n[A]\r\nZ=2\r\n") << u"A"_s << u"Z"_s << u"9"_s
        << QByteArray("[A]\r\nZ=9\r\n[A]\r\nZ=2\r\n");
    // A last line without a line end gets CR LF before the new key.
    QTest::newRow("append after a last line without line end")
        << QByteArray("[A]\r\nX=1") << u"A"_s << u"Z"_s << u"3"_s << QByteArray("[A]\r\nX=1\r\nZ=3\r\n");
    // A commented-out key does not count, so the new key is added after the comment.
    QTest::newRow("append beside a commented key")
        << QByteArray("[A]\r\n;X=1\r\n") << u"A"_s << u"X"_s << u"2"_s << QByteArray("[A]\r\n;X=1\r\nX=2\r\n");
    QTest::newRow("LF lines stay LF, the new one is CR LF")
        << QByteArray("[A]\nX=1\n") << u"A"_s << u"Y"_s << u"2"_s << QByteArray("[A]\nX=1\nY=2\r\n");
    // A new section goes at the end after exactly one blank line. That blank line is added when it
    // is missing and not doubled when it is already there, and an empty or missing file gets none.
    QTest::newRow("new section after one blank line")
        << QByteArray("[A]\r\nX=1\r\n") << u"B"_s << u"Y"_s << u"2"_s << QByteArray("[A]\r\nX=1\r\n\r\n[B]\r\nY=2\r\n");
    QTest::newRow("new section, file already ends blank")
        << QByteArray("[A]\r\nX=1\r\n\r\n") << u"B"_s << u"Y"_s << u"2"_s
        << QByteArray("[A]\r\nX=1\r\n\r\n[B]\r\nY=2\r\n");
    QTest::newRow("new section after a line without line end")
        << QByteArray("[A]\r\nX=1") << u"B"_s << u"Y"_s << u"2"_s << QByteArray("[A]\r\nX=1\r\n\r\n[B]\r\nY=2\r\n");
    QTest::newRow("empty file") << QByteArray("") << u"B"_s << u"Y"_s << u"2"_s << QByteArray("[B]\r\nY=2\r\n");
    QTest::newRow("missing file is created") << QByteArray() << u"B"_s << u"Y"_s << u"2"_s
                                             << QByteArray("[B]\r\nY=2\r\n");
    // A value that fits Windows-1252 is stored as single bytes, with no byte order mark.
    QTest::newRow("code page bytes") << QByteArray() << u"S"_s << u"UNIT"_s << u"\u00b0C \u20ac"_s
                                     << QByteArray("[S]\r\nUNIT=\xB0" "C \x80\r\n");
    // A character the code page lacks: the whole file in UTF-8 behind the byte order mark.
    QTest::newRow("beyond the code page") << QByteArray("[S]\r\nA=\xB0\r\n") << u"S"_s << u"UNIT"_s
                                          << u"\u00b0C \u20ac \u0416"_s
                                          << QByteArray("\xEF\xBB\xBF[S]\r\nA=\xC2\xB0\r\n"
                                                        "UNIT=\xC2\xB0" "C \xE2\x82\xAC \xD0\x96\r\n");
    // Each CR and each LF in the value becomes one blank, so "a\r\nb" gives two blanks and the
    // value stays on one line.
    QTest::newRow("line breaks in a value become blanks")
        << QByteArray("[S]\r\nK=1\r\n") << u"S"_s << u"K"_s << u"a\r\nb"_s << QByteArray("[S]\r\nK=a  b\r\n");

    // Every byte value except the line ends, on lines the write does not touch.
    QByteArray all;
    // all holds 254 bytes, NUL and 0xFF among them. It is used on a comment line before the key
    // and on lines after it that the write must leave alone.
    for (int b = 0; b < 256; ++b) {
        if (b != '\r' && b != '\n')
            all.append(char(b));
    }
    const QByteArray head = "[A]\r\n;" + all + "\r\n";
    // The explicit length 7 keeps the NUL, where the one-argument constructor would stop. The
    // leading LF makes X=1's line end in LF alone, and the raw-byte key before '=' must not match
    // X.
    const QByteArray tail = QByteArray("\n\x00\xff=\xfe\r\n", 7) + all;
    QTest::newRow("every other byte survives")
        << head + "X=1" + tail << u"A"_s << u"X"_s << u"2"_s << head + "X=2" + tail;
}

void tst_app_settings::writeText()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);

    const QString path = freshPath();
    if (!before.isNull())
        WriteBytes(path, before);
    // Success is reported as a bool, and the whole file is then compared byte for byte, not just
    // the key.
    QVERIFY(Profile::WriteText(path, section, key, value));
    QCOMPARE(ReadBytes(path), after);
}

void tst_app_settings::writeCreatesFileOrFails()
{
    const QString path = freshPath();
    QVERIFY(Profile::WriteText(path, u"S"_s, u"K"_s, u"v"_s));
    QCOMPARE(Profile::ReadText(path, u"s"_s, u"k"_s, u"-"_s, 10), u"v"_s);

    // WriteText creates a missing file, but not a missing folder, and it fails there without
    // making one.
    const QString inMissingFolder = m_dir.filePath(u"no such folder/settings.wui"_s);
    QVERIFY(!Profile::WriteText(inMissingFolder, u"S"_s, u"K"_s, u"v"_s));
    QVERIFY(!QFileInfo::exists(inMissingFolder));

    // A folder where the file should be can be neither read nor replaced.
    const QString folder = m_dir.filePath(u"a folder"_s);
    QVERIFY(QDir().mkpath(folder));
    // The folder stays a folder: the write neither replaced it nor removed it.
    QVERIFY(!Profile::WriteText(folder, u"S"_s, u"K"_s, u"v"_s));
    QVERIFY(QFileInfo(folder).isDir());
}

void tst_app_settings::writeReplacesTheFile()
{
    // A second link to the old file keeps the old bytes: the write made a new file and
    // renamed it over the name, so a reader never sees a half-written one.
    const QString path = freshPath();
    const QByteArray old = "[A]\r\nX=1\r\n";
    WriteBytes(path, old);
#ifdef Q_OS_UNIX
    const QString link = path + u".link"_s;
    // ::link makes a second directory entry for the same file. A write that changed the file in
    // place would show the new bytes through the link too. Later, the link's own name must be the
    // only match for *.wui.* (dot files included).
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    QVERIFY(Profile::WriteText(path, u"A"_s, u"X"_s, u"2"_s));
    QCOMPARE(ReadBytes(path), QByteArray("[A]\r\nX=2\r\n"));
    QCOMPARE(ReadBytes(link), old);
    // No temporary file is left behind.
    QCOMPARE(QDir(m_dir.path()).entryList({u"*.wui.*"_s}, QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(link).fileName()});
#else
    QSKIP("needs hard links");
#endif
}

// A folder the user may not create files in: the temporary beside the file cannot be
// made, so the content goes into the file itself, with the same checks. A read-only
// file is never replaced. Permission bits must count, so a test run as root acts as an
// ordinary user meanwhile.
void tst_app_settings::writeLeavesReadOnlyFolderAlone()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QString path = dir.filePath(u"settings.wui"_s);
    const QByteArray old = "[A]\r\nX=1\r\n";
    WriteBytes(path, old);
    // The same bits for owner, group and others.
    const auto everyone = [](QFile::Permissions p) {
        // QFile keeps the owner bits 8 above the group bits and 12 above the others bits, so these
        // shifts copy the owner bits to both. For example, ReadOwner|ExeOwner 0x5000 becomes
        // 0x5055.
        const int bits = p.toInt();
        return QFile::Permissions::fromInt(bits | (bits >> 8) | (bits >> 12));
    };
    // The folder can be read and searched but not written, so no new file can be made beside
    // settings.wui.
    QFile::setPermissions(dir.path(), everyone(QFile::ReadOwner | QFile::ExeOwner));
    QFile::setPermissions(path, everyone(QFile::ReadOwner));
    // Results go into variables and are checked only at the end. A failing QVERIFY returns at once
    // and would skip restoring the folder's permissions.
    bool readOnlyFileWritten = true;
    bool written = false;
    bool writtenOnFullDisk = true;
    QByteArray afterFullDisk;
    {
        AsOrdinaryUser user;
        // If the switch of user did not happen, or the read-only file still opens for writing,
        // permissions are not enforced and nothing below would mean anything. The folder is made
        // writable again first so the temporary folder can be removed.
        if (!user.active() || QFile(path).open(QIODevice::WriteOnly)) {
            QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("file permissions are not enforced for this user");
        }
        // A read-only file in a read-only folder stays as it is.
        readOnlyFileWritten = Profile::WriteText(path, u"A"_s, u"X"_s, u"2"_s);
    }
    // The file becomes writable while the folder stays read-only, so WriteText must write into the
    // file itself.
    QFile::setPermissions(path, everyone(QFile::ReadOwner | QFile::WriteOwner));
    {
        AsOrdinaryUser user;
        written = Profile::WriteText(path, u"B"_s, u"Y"_s, u"2"_s);
        // The bytes after this successful write are the ones the failing write below must leave in
        // place.
        afterFullDisk = ReadBytes(path);
        // A disk that fills up while the file is written in place: the old bytes come back.
        FileSizeLimit limit(afterFullDisk.size() + 20);
        // The limit leaves only 20 bytes of growth, while the new line needs more than 200, so the
        // in-place write fails partway.
        writtenOnFullDisk = Profile::WriteText(path, u"C"_s, u"Z"_s, QString(200, u'z'));
    }
    // The folder is listed while it is still read-only, and nothing but settings.wui may be there.
    const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    // The owner gets write access back so that QTemporaryDir can delete the folder's contents.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY(!readOnlyFileWritten);
    QVERIFY(written);
    QCOMPARE(afterFullDisk, old + "\r\n[B]\r\nY=2\r\n");
    QVERIFY(!writtenOnFullDisk);
    QCOMPARE(ReadBytes(path), afterFullDisk);
    QCOMPARE(files, QStringList{u"settings.wui"_s});
#else
    QSKIP("needs POSIX permissions");
#endif
}

void tst_app_settings::normaliseExtension_data()
{
    // The expected column shows the steps in order: trim, take what follows the first dot if there
    // is one, keep three characters, then raise them to upper case. For example, "x. vrx" gives "
    // vrx" after the dot, " vr" after the cut, and " VR" in the end.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("leading dot") << u".vrx"_s << u"VRX"_s;
    QTest::newRow("too long") << u"abcd"_s << u"ABC"_s;
    QTest::newRow("blanks") << u" txt "_s << u"TXT"_s;
    QTest::newRow("what follows the first dot") << u"ab.c.d"_s << u"C.D"_s;
    QTest::newRow("blanks after a dot stay") << u"x. vrx"_s << u" VR"_s;
    QTest::newRow("accented letters raised") << u"\u00e9a"_s << u"\u00c9A"_s;
    // Each character is raised on its own, so ß, whose full upper-case form has two letters, stays
    // as it is and the result keeps three characters.
    QTest::newRow("sharp s stays one letter") << u"\u00dfab"_s << u"\u00dfAB"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("only a dot") << u"."_s << QString();
}

void tst_app_settings::normaliseExtension()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(NormaliseParameterFileExtension(text), expected);
}

void tst_app_settings::loadSettings_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("missing file") << QByteArray() << Defaults;
    QTest::newRow("empty file") << QByteArray("") << Defaults;
    // Every key the loader reads appears here. PARAM_UTILITY_NBLIST=8 loads as 7 rows,
    // SCOPE_PARAM_LIST_FULL=-1 as true, NO and YES as false and true, and txt as TXT, while the
    // port name follows the port as COM3.
    QTest::newRow("every key") << QByteArray("[SERIAL LINK]\r\nPORT=3\r\n"
                                             "[GENERAL]\r\nMONITORDEFAULTPATH=C:\\HEX\r\nSCOPEDEFAULTPATH=/s\r\n"
                                             "PARAMFILEDEFAULTPATH=/p \xB0" "C\r\nWMFDEFAULTPATH=/w\r\n"
                                             "LASTFIRMWAREVERSION=312\r\nLASTMOTORTYPE=2\r\nLASTCAPTORTYPE=5\r\n"
                                             "[PREFERENCES]\r\nSCOPE_TRACE_WIDTH=2\r\nSCOPE_PARAM_LIST_FULL=-1\r\n"
                                             "PARAM_UTILITY_NBLIST=8\r\nDRIVE_ON_BACKGROUND=NO\r\n"
                                             "LOGO_ON_BACKGROUND=NO\r\nSAVE_WINDOWS_WHEN_QUIT=YES\r\n"
                                             "PARAMETERFILEEXTENSION=txt\r\n")
                                << QStringList{u"port=3"_s,  u"name=COM3"_s,       u"device="_s,
                                               u"portsettings=9600,n,8,1"_s,       u"axis=1"_s,
                                               u"monitor=C:\\HEX"_s,               u"scope=/s"_s,
                                               u"paramfile=/p \u00b0C"_s,          u"wmf=/w"_s,
                                               u"fw=312"_s,  u"motor=2"_s,         u"feedback=5"_s,
                                               u"width=2"_s, u"full=1"_s,          u"rows=7"_s,
                                               u"editorfull=1"_s,                  u"drive=0"_s,
                                               u"logo=0"_s,  u"save=1"_s,          u"ext=TXT"_s};
    // Sections and keys appear in any case with blanks around them, LF line ends and no final line
    // end. The unlisted keys keep their defaults, and 4 rows in the file load as 3.
    QTest::newRow("hand-made: odd case, blanks, missing keys")
        << QByteArray("; edited by hand\n[ general ]\n  scopeDefaultPath =  /data/scope  \n"
                      "\n[Preferences]\r\nscope_trace_width = 2\r\n   param_utility_nblist=4")
        << QStringList{u"port=1"_s,     u"name=COM1"_s,   u"monitor="_s, u"scope=/data/scope"_s, u"wmf="_s,
                       u"fw=0"_s,       u"width=2"_s,     u"full=0"_s,   u"rows=3"_s,
                       u"drive=1"_s,    u"logo=1"_s,      u"save=0"_s,   u"ext=VRX"_s};

    // Each row puts one line into [PREFERENCES], and the expected list names only the fields that
    // line can change.
    auto pref = [](const char *line) { return QByteArray("[PREFERENCES]\r\n") + line + "\r\n"; };
    // A port number no serial port carries is refused as the port window refuses it.
    auto port = [](const char *value) { return QByteArray("[SERIAL LINK]\r\nPORT=") + value + "\r\n"; };
    QTest::newRow("port 255") << port("255") << QStringList{u"port=255"_s, u"name=COM255"_s};
    // 255 is kept, while 256, 0, INT_MIN and a value that saturates to INT_MAX all leave port 1
    // and COM1.
    QTest::newRow("port 256") << port("256") << QStringList{u"port=1"_s, u"name=COM1"_s};
    QTest::newRow("port 0") << port("0") << QStringList{u"port=1"_s, u"name=COM1"_s};
    QTest::newRow("port lowest int") << port("-2147483648") << QStringList{u"port=1"_s, u"name=COM1"_s};
    QTest::newRow("port beyond int") << port("99999999999") << QStringList{u"port=1"_s, u"name=COM1"_s};
    // Width 2 is kept, 3 and 0 fall back to 1, and 2x reads as 2 by the integer rules.
    QTest::newRow("trace width 3") << pref("SCOPE_TRACE_WIDTH=3") << QStringList{u"width=1"_s};
    QTest::newRow("trace width 0") << pref("SCOPE_TRACE_WIDTH=0") << QStringList{u"width=1"_s};
    QTest::newRow("trace width 2x") << pref("SCOPE_TRACE_WIDTH=2x") << QStringList{u"width=2"_s};
    // The list flag is true for -1, and 1 reads as false.
    QTest::newRow("list flag 1") << pref("SCOPE_PARAM_LIST_FULL=1") << QStringList{u"full=0"_s};
    // Row counts in the file load as follows: 40 and 16 as 15, while 1, 0, negative numbers and an
    // empty value load as 0.
    QTest::newRow("rows 40") << pref("PARAM_UTILITY_NBLIST=40") << QStringList{u"rows=15"_s};
    QTest::newRow("rows 16") << pref("PARAM_UTILITY_NBLIST=16") << QStringList{u"rows=15"_s};
    QTest::newRow("rows 1") << pref("PARAM_UTILITY_NBLIST=1") << QStringList{u"rows=0"_s};
    QTest::newRow("rows 0") << pref("PARAM_UTILITY_NBLIST=0") << QStringList{u"rows=0"_s};
    QTest::newRow("rows -5") << pref("PARAM_UTILITY_NBLIST=-5") << QStringList{u"rows=0"_s};
    QTest::newRow("rows far too small") << pref("PARAM_UTILITY_NBLIST=-99999999999") << QStringList{u"rows=0"_s};
    QTest::newRow("rows empty") << pref("PARAM_UTILITY_NBLIST=") << QStringList{u"rows=0"_s};
    // The drive and logo flags turn off on NO in capitals after trimming, while no, No and an
    // empty value leave them on.
    QTest::newRow("drive no in lower case") << pref("DRIVE_ON_BACKGROUND=no") << QStringList{u"drive=1"_s};
    QTest::newRow("drive NO with blanks") << pref("DRIVE_ON_BACKGROUND=  NO ") << QStringList{u"drive=0"_s};
    QTest::newRow("drive empty") << pref("DRIVE_ON_BACKGROUND=") << QStringList{u"drive=1"_s};
    // Only 14 characters are read: the X falls off and "NO" remains.
    QTest::newRow("drive NO cut at capacity")
        << pref("DRIVE_ON_BACKGROUND=NO            X") << QStringList{u"drive=0"_s};
    // The logo rows also check that the logo key leaves the drive flag at its default.
    QTest::newRow("logo No") << pref("LOGO_ON_BACKGROUND=No") << QStringList{u"logo=1"_s, u"drive=1"_s};
    QTest::newRow("logo NO") << pref("LOGO_ON_BACKGROUND=NO") << QStringList{u"logo=0"_s, u"drive=1"_s};
    // Saving windows turns on with YES in capitals after trimming, while yes and an empty value
    // leave it off.
    QTest::newRow("save yes in lower case") << pref("SAVE_WINDOWS_WHEN_QUIT=yes") << QStringList{u"save=0"_s};
    QTest::newRow("save YES with blanks") << pref("SAVE_WINDOWS_WHEN_QUIT= YES ") << QStringList{u"save=1"_s};
    QTest::newRow("save empty") << pref("SAVE_WINDOWS_WHEN_QUIT=") << QStringList{u"save=0"_s};
    QTest::newRow("extension .vrx") << pref("PARAMETERFILEEXTENSION=.vrx") << QStringList{u"ext=VRX"_s};
    QTest::newRow("extension abcd") << pref("PARAMETERFILEEXTENSION=abcd") << QStringList{u"ext=ABC"_s};
    QTest::newRow("extension blanks") << pref("PARAMETERFILEEXTENSION= txt ") << QStringList{u"ext=TXT"_s};
    // Seven characters are read, so the dot is never seen.
    QTest::newRow("extension cut before normalising")
        << pref("PARAMETERFILEEXTENSION=1234567.txt") << QStringList{u"ext=123"_s};

    // A non-empty DEVICE, trimmed, becomes the port name in place of COM plus the number, and the
    // lower-case section name still matches.
    QTest::newRow("device path")
        << QByteArray("[serial link]\r\nPORT=4\r\nDEVICE= /dev/pts/7 \r\n")
        << QStringList{u"port=4"_s, u"name=/dev/pts/7"_s, u"device=/dev/pts/7"_s};
    // An empty DEVICE falls back to COM4, built from the port number.
    QTest::newRow("empty device") << QByteArray("[SERIAL LINK]\r\nPORT=4\r\nDEVICE=\r\n")
                                  << QStringList{u"port=4"_s, u"name=COM4"_s, u"device="_s};
    // 100 f's come back as 79, cut by the capacity, and a blank folder gives an empty one.
    const QByteArray longFolder(100, 'f');
    QTest::newRow("folders cut and blank ones ignored")
        << QByteArray("[GENERAL]\r\nMONITORDEFAULTPATH=" + longFolder + "\r\nSCOPEDEFAULTPATH=   \r\n")
        << QStringList{u"monitor="_s + QString(79, u'f'), u"scope="_s};
}

void tst_app_settings::loadSettings()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);

    AppState state;
    Scramble(state);
    state.settingsFilePath = freshPath();
    if (!content.isNull())
        WriteBytes(state.settingsFilePath, content);
    LoadSettings(state);

    const QStringList actual = Describe(state);
    // Only the fields a row lists are checked, each found by its name= prefix in Describe's
    // output, and a missing prefix fails with the field name as the message.
    for (const QString &entry : expected) {
        const QString name = entry.section(u'=', 0, 0) + u'=';
        const auto found = std::find_if(actual.begin(), actual.end(),
                                        [&name](const QString &a) { return a.startsWith(name); });
        QVERIFY2(found != actual.end(), qPrintable(name));
        QCOMPARE(*found, entry);
    }
}

void tst_app_settings::saveSettingsWritesKeysInOrder()
{
    AppState state;
    state.settingsFilePath = freshPath();
    // The serial link section is written elsewhere and must survive the save.
    WriteBytes(state.settingsFilePath, "[SERIAL LINK]\r\nPORT=2\r\n");
    FillForSave(state);
    ScriptedPersonService person;

    // A successful save sends the person no message.
    QVERIFY(SaveSettings(state, person));
    QVERIFY(person.messages.isEmpty());
    // The expected bytes show the order and form of a save. The existing [SERIAL LINK] comes
    // first, then a blank line before each new section, GENERAL and PREFERENCES keys in a fixed
    // order, true flags as -1 or YES, rows 7 as 8, and the degree sign as one byte.
    QCOMPARE(ReadBytes(state.settingsFilePath),
             QByteArray("[SERIAL LINK]\r\nPORT=2\r\n"
                        "\r\n"
                        "[GENERAL]\r\n"
                        "MONITORDEFAULTPATH=C:\\VANTOR\\HEX\r\n"
                        "SCOPEDEFAULTPATH=/home/eng/Mesures \xB0" "C\r\n"
                        "PARAMFILEDEFAULTPATH=/home/eng/params\r\n"
                        "WMFDEFAULTPATH=\r\n"
                        "LASTFIRMWAREVERSION=312\r\n"
                        "LASTMOTORTYPE=2\r\n"
                        "LASTCAPTORTYPE=5\r\n"
                        "\r\n"
                        "[PREFERENCES]\r\n"
                        "SCOPE_TRACE_WIDTH=2\r\n"
                        "SCOPE_PARAM_LIST_FULL=-1\r\n"
                        "PARAM_UTILITY_NBLIST=8\r\n"
                        "SAVE_WINDOWS_WHEN_QUIT=YES\r\n"
                        "WINDOWS_TO_OPEN=5,120,0,9000,6000,1,0,0,800,600\r\n"
                        "LOGO_ON_BACKGROUND=NO\r\n"
                        "DRIVE_ON_BACKGROUND=YES\r\n"
                        "PARAMETERFILEEXTENSION=TXT\r\n"));

    // Saving again over the same file changes nothing.
    const QByteArray first = ReadBytes(state.settingsFilePath);
    QVERIFY(SaveSettings(state, person));
    QCOMPARE(ReadBytes(state.settingsFilePath), first);

    // And what was saved loads back.
    AppState loaded;
    Scramble(loaded);
    loaded.settingsFilePath = state.settingsFilePath;
    LoadSettings(loaded);
    // The reload differs from state only in the port. The file's PORT=2 was never written over,
    // while state still holds port 1 and COM1.
    QCOMPARE(Describe(loaded), Describe(state).replaceInStrings(u"port=1"_s, u"port=2"_s)
                                   .replaceInStrings(u"name=COM1"_s, u"name=COM2"_s));
}

void tst_app_settings::saveSettingsWindowLayout_data()
{
    QTest::addColumn<bool>("saveWindows");
    QTest::addColumn<QString>("layoutList");
    QTest::addColumn<QString>("expected");

    // With saving off, WINDOWS_TO_OPEN keeps its old value in the file even though the state holds
    // a list.
    QTest::newRow("off keeps the old layout") << false << u",5,1,1,1,1"_s << u"1,0,0,800,600"_s;
    QTest::newRow("on writes the list without its comma") << true << u",5,1,1,1,1,8,2,2,2,2"_s
                                                          << u"5,1,1,1,1,8,2,2,2,2"_s;
    // With saving on, an empty list writes an empty value rather than keeping the old one.
    QTest::newRow("on without windows empties it") << true << QString() << QString();
}

void tst_app_settings::saveSettingsWindowLayout()
{
    QFETCH(bool, saveWindows);
    QFETCH(QString, layoutList);
    QFETCH(QString, expected);

    AppState state;
    state.settingsFilePath = freshPath();
    // The file starts with saving on and an old layout, so the rows show what SaveSettings
    // replaces and what it leaves.
    WriteBytes(state.settingsFilePath,
               "[PREFERENCES]\r\nSAVE_WINDOWS_WHEN_QUIT=YES\r\nWINDOWS_TO_OPEN=1,0,0,800,600\r\n");
    state.settings.SaveWindowsWhenQuit = saveWindows;
    state.settings.WindowLayoutList = layoutList;
    ScriptedPersonService person;

    QVERIFY(SaveSettings(state, person));
    const QString file = state.settingsFilePath;
    // Capacity 200 and the default "missing" tell an empty value apart from an absent key.
    QCOMPARE(Profile::ReadText(file, u"PREFERENCES"_s, u"WINDOWS_TO_OPEN"_s, u"missing"_s, 200), expected);
    QCOMPARE(Profile::ReadText(file, u"PREFERENCES"_s, u"SAVE_WINDOWS_WHEN_QUIT"_s, u"missing"_s, 15),
             saveWindows ? u"YES"_s : u"NO"_s);
}

void tst_app_settings::saveSettingsFailsOnceWhenUnwritable()
{
    AppState state;
    // The folder does not exist and is not created, so every key's write fails.
    state.settingsFilePath = m_dir.filePath(u"missing folder/Kestrix.wui"_s);
    FillForSave(state);
    ScriptedPersonService person;

    QVERIFY(!SaveSettings(state, person));
    // Only one message arrives, though the save has many keys to write.
    QCOMPARE(person.messages.size(), 1);
    QCOMPARE(person.messages[0].text, u"Error in initialisation file update"_s);
    QCOMPARE(person.messages[0].title, u"ERROR"_s);
    QCOMPARE(person.messages[0].icon, PersonService::Icon::Exclamation);
    QVERIFY(!QFileInfo::exists(m_dir.filePath(u"missing folder"_s)));
}

void tst_app_settings::saveSettingsStopsAtFirstFailedWrite()
{
#ifdef Q_OS_UNIX
    // A file-size limit makes the third write fail half-way through, as a full disk would.
    QTemporaryDir dir;
    AppState state;
    state.settingsFilePath = dir.filePath(u"Kestrix.wui"_s);
    state.settings.MonitorDefaultPath = u"a"_s;
    state.settings.ScopeFolder = u"b"_s;
    state.settings.ParamFileDefaultPath = u"c"_s;
    state.session.FirmwareVersion = 100;
    ScriptedPersonService person;
    // A first save makes the file whose size sets the limit for the next one.
    QVERIFY(SaveSettings(state, person));
    const QByteArray old = ReadBytes(state.settingsFilePath);

    state.settings.MonitorDefaultPath = u"x"_s;
    state.settings.ScopeFolder = u"y"_s;
    // x and y have the lengths of a and b, so the first two writes keep the file size, and the
    // 300-character folder in the third write goes past old size + 50.
    state.settings.ParamFileDefaultPath = QString(300, u'z');
    state.session.FirmwareVersion = 200;

    bool result = true;
    {
        FileSizeLimit limit(old.size() + 50);
        // Without an active limit the save would succeed, and the case would prove nothing.
        QVERIFY(limit.active());
        result = SaveSettings(state, person);
    }

    QVERIFY(!result);
    QCOMPARE(person.texts(), QStringList{u"Error in initialisation file update"_s});
    const QString file = state.settingsFilePath;
    // The first two values were written and the third kept its old value. The firmware version
    // after it still reads 100, so the save stopped at the failed write.
    QCOMPARE(Profile::ReadText(file, u"GENERAL"_s, u"MONITORDEFAULTPATH"_s, {}, 80), u"x"_s);
    QCOMPARE(Profile::ReadText(file, u"GENERAL"_s, u"SCOPEDEFAULTPATH"_s, {}, 80), u"y"_s);
    QCOMPARE(Profile::ReadText(file, u"GENERAL"_s, u"PARAMFILEDEFAULTPATH"_s, {}, 80), u"c"_s);
    QCOMPARE(Profile::ReadInteger(file, u"GENERAL"_s, u"LASTFIRMWAREVERSION"_s, -1), 100);
    // The size equals the old one: x and y replaced a and b byte for byte, and nothing of the
    // failed write remains.
    QCOMPARE(ReadBytes(file).size(), old.size());
    // No other file is left beside the settings file, hidden ones included.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"Kestrix.wui"_s});
#else
    QSKIP("needs a file-size limit");
#endif
}

// Remembered folders come back exactly at the next start, also when a name has
// characters Windows-1252 lacks; a file whose text fits stays in Windows-1252.
void tst_app_settings::foldersBeyondTheCodePage_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("utf8");
    // utf8 is true for folders with a character Windows-1252 lacks: Cyrillic, Greek, or one beyond
    // the BMP, whose UTF-16 form is a surrogate pair.
    QTest::newRow("Cyrillic") << u"/home/eng/\u041E\u0441\u0446\u0438\u043B\u043B\u043E\u0433\u0440\u0430\u0444"_s << true;
    QTest::newRow("Greek") << u"C:\\\u039C\u03B5\u03C4\u03C1\u03AE\u03C3\u03B5\u03B9\u03C2"_s << true;
    QTest::newRow("Chinese beyond the BMP") << u"/data/\U00020000\u6D4B\u91CF"_s << true;
    QTest::newRow("Latin-1 and euro sign") << u"/home/eng/M\u00FCller \u20AC \u00B0C"_s << false;
    QTest::newRow("ASCII") << u"/home/eng/scope"_s << false;
}

void tst_app_settings::foldersBeyondTheCodePage()
{
    QFETCH(QString, folder);
    QFETCH(bool, utf8);
    AppState state;
    state.settingsFilePath = freshPath();
    WriteBytes(state.settingsFilePath, "[SERIAL LINK]\r\nPORT=2\r\n");
    FillForSave(state);
    state.settings.ScopeFolder = folder;
    ScriptedPersonService person;
    QVERIFY(SaveSettings(state, person));
    QVERIFY(person.messages.isEmpty());

    const QByteArray bytes = ReadBytes(state.settingsFilePath);
    // The byte order mark appears just when utf8 is expected, and no byte of the file is a
    // question mark.
    QCOMPARE(bytes.startsWith("\xEF\xBB\xBF"), utf8);
    QCOMPARE(bytes.contains('?'), false);
    // For folders that fit the code page, the folder's ToCodePage bytes appear in the file
    // unchanged.
    if (!utf8)
        QVERIFY(bytes.contains(Profile::ToCodePage(folder)));

    AppState next;
    next.settingsFilePath = state.settingsFilePath;
    LoadSettings(next);
    QCOMPARE(next.settings.ScopeFolder, folder);
    QCOMPARE(next.settings.MonitorDefaultPath, state.settings.MonitorDefaultPath);
    // PORT=2 from the untouched serial section and the firmware version from FillForSave come back
    // too, so the other values survived the change of encoding.
    QCOMPARE(next.session.PortNumber, 2);
    QCOMPARE(next.session.FirmwareVersion, 312);

    // The folder back in the code page: the file returns to Windows-1252 byte for byte.
    AppState plain;
    // plain is a reference file, saved with FillForSave's folder from the start.
    plain.settingsFilePath = freshPath();
    WriteBytes(plain.settingsFilePath, "[SERIAL LINK]\r\nPORT=2\r\n");
    FillForSave(plain);
    QVERIFY(SaveSettings(plain, person));
    state.settings.ScopeFolder = plain.settings.ScopeFolder;
    // Saving state again with that folder turns its file back into the same bytes as the
    // reference.
    QVERIFY(SaveSettings(state, person));
    QCOMPARE(ReadBytes(state.settingsFilePath), ReadBytes(plain.settingsFilePath));
}

// A key written into a Windows-1252 file with a value the code page lacks: the whole
// file becomes UTF-8, and its other values (with their 8-bit characters) read the same.
void tst_app_settings::utf8FileKeepsItsOtherValues()
{
    const QString file = freshPath();
    // A comment and a value hold 8-bit code-page bytes, to see how they are converted.
    WriteBytes(file, "; \xE9t\xE9\r\n[GENERAL]\r\nWHO=M\xFCller \x80\r\n");
    const QString cyrillic = u"\u041F\u0443\u0442\u044C"_s;
    QVERIFY(Profile::WriteText(file, u"GENERAL"_s, u"WHERE"_s, cyrillic));
    // The byte order mark comes first, and every old 8-bit byte, in the comment too, is now in its
    // UTF-8 form.
    QCOMPARE(ReadBytes(file), QByteArray("\xEF\xBB\xBF; \xC3\xA9t\xC3\xA9\r\n[GENERAL]\r\nWHO=M\xC3\xBCller \xE2\x82\xAC\r\n"
                                        "WHERE=")
                                  + cyrillic.toUtf8() + "\r\n");
    QCOMPARE(Profile::ReadText(file, u"general"_s, u"WHO"_s, {}, 80), u"M\u00FCller \u20AC"_s);
    QCOMPARE(Profile::ReadText(file, u"GENERAL"_s, u"WHERE"_s, {}, 80), cyrillic);
    // Reading the section stays the same whatever the encoding.
    QVERIFY(Profile::WriteText(file, u"GENERAL"_s, u"WHO"_s, u"again"_s));
    QCOMPARE(Profile::ReadText(file, u"GENERAL"_s, u"WHERE"_s, {}, 80), cyrillic);
    QCOMPARE(Profile::ReadText(file, u"GENERAL"_s, u"WHO"_s, {}, 80), u"again"_s);
}

void tst_app_settings::roundTripThroughPython()
{
    // findExecutable searches PATH, and the case is skipped when python3 is not found there.
    const QString python = QStandardPaths::findExecutable(u"python3"_s);
    if (python.isEmpty())
        QSKIP("python3 is not installed");

    AppState state;
    state.settingsFilePath = freshPath();
    FillForSave(state);
    ScriptedPersonService person;
    QVERIFY(SaveSettings(state, person));

    // Python reads our file and writes its own version of it ("KEY = value", LF only).
    const QString rewritten = freshPath();
    // configparser is set up to match the file's rules: '=' as the only separator, ';' comments,
    // no interpolation, repeats allowed and names raised to upper case. latin-1 decodes every
    // byte. The sections go to stdout as JSON and the rewritten file to the second argument.
    const QString script = uR"(
import configparser, json, sys
cp = configparser.ConfigParser(strict=False, interpolation=None, delimiters=('=',),
                               comment_prefixes=(';',), inline_comment_prefixes=None)
cp.optionxform = str.upper
with open(sys.argv[1], encoding='latin-1') as f:
    cp.read_file(f)
print(json.dumps({s: dict(cp[s]) for s in cp.sections()}))
with open(sys.argv[2], 'w', encoding='latin-1', newline='\n') as f:
    cp.write(f)
)"_s;
    QProcess process;
    process.start(python, {u"-c"_s, script, state.settingsFilePath, rewritten});
    // The interpreter gets 60 seconds, and a non-zero exit shows its error output as the failure
    // message.
    QVERIFY(process.waitForFinished(60000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());

    const QJsonObject sections = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    const QJsonObject general = sections.value(u"GENERAL"_s).toObject();
    const QJsonObject prefs = sections.value(u"PREFERENCES"_s).toObject();
    // Exactly two sections come back, since the fresh file had no serial link section.
    QCOMPARE(sections.keys(), (QStringList{u"GENERAL"_s, u"PREFERENCES"_s}));
    QCOMPARE(general.value(u"MONITORDEFAULTPATH"_s).toString(), state.settings.MonitorDefaultPath);
    QCOMPARE(general.value(u"SCOPEDEFAULTPATH"_s).toString(), state.settings.ScopeFolder);
    QCOMPARE(general.value(u"PARAMFILEDEFAULTPATH"_s).toString(), state.settings.ParamFileDefaultPath);
    // WMFDEFAULTPATH is present with an empty value; had it been absent, the default "missing"
    // would show.
    QCOMPARE(general.value(u"WMFDEFAULTPATH"_s).toString(u"missing"_s), QString());
    QCOMPARE(general.value(u"LASTFIRMWAREVERSION"_s).toString(), u"312"_s);
    QCOMPARE(general.value(u"LASTMOTORTYPE"_s).toString(), u"2"_s);
    QCOMPARE(general.value(u"LASTCAPTORTYPE"_s).toString(), u"5"_s);
    // The counts catch any key beyond the ones checked.
    QCOMPARE(general.size(), 7);
    QCOMPARE(prefs.value(u"SCOPE_TRACE_WIDTH"_s).toString(), u"2"_s);
    QCOMPARE(prefs.value(u"SCOPE_PARAM_LIST_FULL"_s).toString(), u"-1"_s);
    QCOMPARE(prefs.value(u"PARAM_UTILITY_NBLIST"_s).toString(), u"8"_s);
    QCOMPARE(prefs.value(u"SAVE_WINDOWS_WHEN_QUIT"_s).toString(), u"YES"_s);
    QCOMPARE(prefs.value(u"WINDOWS_TO_OPEN"_s).toString(), u"5,120,0,9000,6000,1,0,0,800,600"_s);
    QCOMPARE(prefs.value(u"LOGO_ON_BACKGROUND"_s).toString(), u"NO"_s);
    QCOMPARE(prefs.value(u"DRIVE_ON_BACKGROUND"_s).toString(), u"YES"_s);
    QCOMPARE(prefs.value(u"PARAMETERFILEEXTENSION"_s).toString(), u"TXT"_s);
    QCOMPARE(prefs.size(), 8);

    // Python's file loads into the same settings as ours.
    AppState ours;
    ours.settingsFilePath = state.settingsFilePath;
    LoadSettings(ours);
    AppState theirs;
    Scramble(theirs);
    theirs.settingsFilePath = rewritten;
    LoadSettings(theirs);
    // Python wrote LF alone, so this load also covers a file without CR.
    QVERIFY(!ReadBytes(rewritten).contains('\r'));
    // theirs was scrambled first, so equal descriptions mean every field was loaded from Python's
    // file.
    QCOMPARE(Describe(theirs), Describe(ours));
    QCOMPARE(theirs.settings.ScopeFolder, state.settings.ScopeFolder);
}

void tst_app_settings::badInput_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("traceWidth");

    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator random(20240611);
    QByteArray binary(64 * 1024, Qt::Uninitialized);
    for (char &c : binary)
        c = char(random.bounded(256));
    QByteArray lineNoise;
    // sizeof counts the terminating NUL, hence the - 1: only the nine listed characters are drawn.
    const char alphabet[] = "[]=;\r\n \tA";
    for (int i = 0; i < 64 * 1024; ++i)
        lineNoise.append(alphabet[random.bounded(int(sizeof alphabet - 1))]);

    // Noise yields no valid width, so the default 1 holds.
    QTest::newRow("random bytes") << binary << 1;
    QTest::newRow("random brackets, equals and line ends") << lineNoise << 1;
    // Long, but within the size a settings file may have.
    QTest::newRow("very long line") << QByteArray(Profile::MaxFileBytes - 64, 'x') + "\r\n[PREFERENCES]\r\nSCOPE_TRACE_WIDTH=2"
                                    << 2;
    // Both long rows stay 28 bytes under MaxFileBytes. After the long line the key is still found,
    // while a value that starts with 2 but runs on in digits is not 2, so the width falls back to
    // 1.
    QTest::newRow("very long value")
        << "[PREFERENCES]\r\nSCOPE_TRACE_WIDTH=2" + QByteArray(Profile::MaxFileBytes - 64, '7') + "\r\n" << 1;
    QTest::newRow("[ without ]") << QByteArray("[PREFERENCES\r\nSCOPE_TRACE_WIDTH=2\r\n") << 1;
    QTest::newRow("= without key") << QByteArray("[PREFERENCES]\r\n=2\r\n==\r\n = \r\nSCOPE_TRACE_WIDTH=2\r\n") << 2;
    // The length 43 keeps the NULs, where the one-argument constructor would stop at the first
    // one.
    QTest::newRow("NUL and lone CR")
        << QByteArray("[PREFERENCES]\r\x00\r\nSCOPE_TRACE_WIDTH=2\r\rX=\x00\r\n", 43) << 2;
}

void tst_app_settings::badInput()
{
    QFETCH(QByteArray, content);
    QFETCH(int, traceWidth);

    AppState state;
    state.settingsFilePath = freshPath();
    WriteBytes(state.settingsFilePath, content);
    LoadSettings(state);
    QCOMPARE(state.settings.ScopeTraceWidth, traceWidth);
    // Whatever the bytes are, the row count stays within 0 to 15.
    QVERIFY(state.settings.ParamEditorRows >= 0 && state.settings.ParamEditorRows <= 15);

    // A write to a new section leaves whatever was there and reads back.
    QVERIFY(Profile::WriteText(state.settingsFilePath, u"CHECK"_s, u"K"_s, u"value"_s));
    const QByteArray after = ReadBytes(state.settingsFilePath);
    // The old bytes are still a prefix, so the new section was only appended.
    QVERIFY(after.startsWith(content));
    QCOMPARE(Profile::ReadText(state.settingsFilePath, u"CHECK"_s, u"K"_s, {}, 80), u"value"_s);
}

// A settings file far larger than any real one is not read (the defaults hold) and not
// written over; a pipe or device is never read whole either.
void tst_app_settings::fileFarTooLargeIsRefused()
{
    AppState state;
    state.settingsFilePath = freshPath();
    const QByteArray start("[PREFERENCES]\r\nSCOPE_TRACE_WIDTH=2\r\n");
    {
        QFile file(state.settingsFilePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(start);
        QVERIFY(file.resize(Profile::MaxFileBytes + 1)); // sparse: no disk taken
    }
    LoadSettings(state);
    // Past the bound nothing is read. The width keeps its default 1, ReadText gives its default,
    // and WriteText refuses and leaves the size as it was.
    QCOMPARE(state.settings.ScopeTraceWidth, 1);
    QCOMPARE(Profile::ReadText(state.settingsFilePath, u"PREFERENCES"_s, u"SCOPE_TRACE_WIDTH"_s, u"none"_s, 80),
             u"none"_s);
    QVERIFY(!Profile::WriteText(state.settingsFilePath, u"CHECK"_s, u"K"_s, u"value"_s));
    QCOMPARE(QFileInfo(state.settingsFilePath).size(), Profile::MaxFileBytes + 1);

    // At the bound the file is still read.
    QVERIFY(QFile::resize(state.settingsFilePath, Profile::MaxFileBytes));
    LoadSettings(state);
    QCOMPARE(state.settings.ScopeTraceWidth, 2);

#ifdef Q_OS_UNIX
    // /dev/zero never ends, so the read stops, reports tooLarge with no bytes, and the message
    // names the bound in KB.
    const Profile::FileBytes endless = Profile::ReadFileBytes(u"/dev/zero"_s);
    QVERIFY(!endless.bytes);
    QVERIFY(endless.tooLarge);
    QVERIFY2(endless.error.contains(u"larger than 1024 KB"_s), qPrintable(endless.error));
#endif
}

void tst_app_settings::parseWindowLayout_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mainWidth");
    QTest::addColumn<QString>("expected"); // code:left,top,width,height,state[,g<tag>] | ...

    // Each record has five numbers: code, left, top, width and height. Here code 5 sits at 120,0
    // with size 9000x6000, and code 1 at 0,0 with size 800x600.
    const QString example = u"5,120,0,9000,6000,1,0,0,800,600"_s;
    // A window is minimised when its width, sign ignored, and its height are both at most 1000.
    // Otherwise it is maximised when its width reaches mainWidth, and normal if not. So 800x600
    // gives m, 9000 under 12000 gives N, and 9000 against 9000 gives M.
    QTest::newRow("editor normal, alarms minimised") << example << 12000 << u"5:120,0,9000,6000,N | 1:0,0,800,600,m"_s;
    QTest::newRow("editor as wide as the main window")
        << example << 9000 << u"5:120,0,9000,6000,M | 1:0,0,800,600,m"_s;
    // The width's sign is ignored when comparing with mainWidth, so -9000 meets 9000 but is stored
    // as -9000. Outer blanks are dropped, and the 7 with no comma after it opens nothing.
    QTest::newRow("negated scope width, blanks, trailing field without comma")
        << u"  4,10,20,-9000,6000,7  "_s << 9000 << u"4:10,20,-9000,6000,M"_s;
    // Left and top lose their sign, so -15 and -30 become 15 and 30.
    QTest::newRow("left and top made positive") << u"8,-15,-30,500,2000"_s << 9000 << u"8:15,30,500,2000,N"_s;
    QTest::newRow("height alone over 1000") << u"7,0,0,500,1001"_s << 9000 << u"7:0,0,500,1001,N"_s;
    QTest::newRow("both 1000") << u"7,0,0,1000,1000"_s << 1000 << u"7:0,0,1000,1000,m"_s;
    QTest::newRow("negative width over 1000") << u"7,0,0,-1001,10"_s << 9000 << u"7:0,0,-1001,10,N"_s;
    // Fields are read as decimal numbers and rounded half to even: 4.6 to 5, 2.5 to 2, 3.5 to 4,
    // and 1e3 and 1000.4 to 1000. A size of 1000x1000 counts as minimised.
    QTest::newRow("rounded half to even") << u"4.6,2.5,3.5,1e3,1000.4"_s << 9000 << u"5:2,4,1000,1000,m"_s;
    // -1.5 rounds to -2 and loses its sign as left, -0.5 rounds to 0, and width -2.5 rounds to -2
    // and keeps its sign.
    QTest::newRow("negative halves") << u"2.5,-1.5,-0.5,-2.5,12"_s << 9000 << u"2:2,0,-2,12,m"_s;
    // "1." gives 1, ".5" rounds to 0, "+7" gives 7, and "-8e-1" rounds to -1.
    QTest::newRow("number forms") << u"6,1.,.5,+7,-8e-1"_s << 9000 << u"6:1,0,7,-1,m"_s;
    // Text that is no number, and an empty field, give 0, while 12x keeps its leading 12.
    QTest::newRow("malformed fields give 0") << u"5,abc,,12x,x"_s << 9000 << u"5:0,0,12,0,m"_s;
    // Codes 100 to 109 carry the code minus 100 as their group tag, and code 3 carries g5 in this
    // row.
    QTest::newRow("adjust windows carry their group")
        << u"3,1,1,1,1,105,2,2,2,2,109,3,3,3,3,100,4,4,4,4"_s << 9000
        << u"3:1,1,1,1,m,g5 | 105:2,2,2,2,m,g5 | 109:3,3,3,3,m,g9 | 100:4,4,4,4,m,g0"_s;
    QTest::newRow("the step response keeps its place")
        << u"11,1,1,1,1"_s << 9000 << u"11:1,1,1,1,m"_s;
    // Codes 0, 12, 99, -4 and 110 are dropped with their four fields, and only the record of code
    // 10 is left.
    QTest::newRow("codes that open nothing are left out")
        << u"0,1,1,1,1,12,1,1,1,1,99,1,1,1,1,-4,1,1,1,1,110,1,1,1,1,10,5,5,5,5"_s << 9000 << u"10:5,5,5,5,m"_s;
    // Missing fields count as 0, which also makes the window minimised.
    QTest::newRow("short record") << u"9,1"_s << 9000 << u"9:1,0,0,0,m"_s;
    QTest::newRow("empty") << QString() << 9000 << QString();
    QTest::newRow("blanks") << u"   "_s << 9000 << QString();
    // Every field reads as 0, and code 0 opens nothing.
    QTest::newRow("only commas") << u",,,,,,,,,,,,,"_s << 9000 << QString();
    // Values beyond int saturate at INT_MAX, and so does -1e99 once left and top lose their sign.
    // A width of INT_MAX reaches a mainWidth of INT_MAX, so the window is maximised.
    QTest::newRow("huge numbers") << u"1,1e99,-1e99,1e99,5"_s << 2147483647 << u"1:2147483647,2147483647,2147483647,5,M"_s;
}

void tst_app_settings::parseWindowLayout()
{
    QFETCH(QString, text);
    QFETCH(int, mainWidth);
    QFETCH(QString, expected);
    QCOMPARE(Describe(ParseWindowLayout(text, mainWidth)), expected);
}

void tst_app_settings::parseWindowLayoutAlwaysEnds()
{
    // Random layouts: every record consumes at least one comma, so there can never be
    // more records than commas / 4 + 1, and only codes that open a window come back.
    QRandomGenerator random(7);
    // Digits, extra commas, signs, dots, exponent marks, blanks and a stray letter make malformed
    // fields common.
    const QString alphabet = u"0123456789,,,,.-+e x"_s;
    // 2000 texts, each 0 to 299 characters long, are drawn from seed 7.
    for (int round = 0; round < 2000; ++round) {
        QString text;
        const int length = random.bounded(300);
        for (int i = 0; i < length; ++i)
            text += alphabet[random.bounded(int(alphabet.size()))];
        const QVector<WindowToOpen> windows = ParseWindowLayout(text, 9000);
        QVERIFY2(windows.size() <= text.count(u',') / 4 + 1, qPrintable(text));
        for (const WindowToOpen &w : windows) {
            const bool opens = (w.code >= 1 && w.code <= 11) || (w.code >= 100 && w.code <= 109);
            QVERIFY2(opens, qPrintable(text));
            // Left and top are never negative after parsing, whatever the text.
            QVERIFY(w.record.left >= 0 && w.record.top >= 0);
        }
    }
    // A million commas must finish and give no window, since every code there reads as 0.
    QCOMPARE(ParseWindowLayout(QString(1000000, u','), 9000).size(), 0);
}

QTEST_GUILESS_MAIN(tst_app_settings)
#include "tst_app_settings.moc"
