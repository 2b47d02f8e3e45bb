// Installing: where the settings file lives (beside the program, or in the user's
// configuration folder when the program's folder takes no files); cmake --install into
// a clean folder, the installed program started on the installed simulator and ended
// by a termination request; the Debian package's contents and dependencies; the
// desktop entry and AppStream file validated.
#include "FileLimits.h"
#include "ScriptedPersonService.h"
#include "app/AppState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace
{
// The build tree this test belongs to (tests/ is one level down).
QString BuildDir()
{
    // The test binary runs from tests/ inside the build tree, so the parent folder is the build
    // folder that cmake --install and cpack are run on.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + u"/.."_s);
}

// Runs a program and returns true only if it finished within the timeout (60 s by default), did
// not crash, and exited with code 0. Output and errors are merged into one stream. On failure the
// output is printed as a warning. On a timeout, *output is left unchanged.
bool Run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr, int timeoutMs = 60000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A process still running at the timeout counts as a failure. It is not killed here; the
    // QProcess destructor ends it.
    if (!process.waitForFinished(timeoutMs))
        return false;
    const QByteArray out = process.readAll();
    if (output)
        *output = out;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s %s: %s", qPrintable(program), qPrintable(arguments.join(u' ')), out.constData());
        return false;
    }
    return true;
}

// Paths relative to the install prefix. installedProgramRunsAndEnds checks them on disk, and
// debianPackage checks them in the package listing under ./usr/.
const QStringList InstalledFiles{
    u"bin/vantor-user"_s,
    u"bin/vantor-drive-sim"_s,
    u"share/applications/org.vantor.VantorUser.desktop"_s,
    u"share/icons/hicolor/scalable/apps/org.vantor.VantorUser.svg"_s,
    u"share/metainfo/org.vantor.VantorUser.metainfo.xml"_s,
    u"share/doc/vantor-user/manual/index.html"_s,
    u"share/doc/vantor-user/manual/scopes.html"_s,
};
} // namespace

class tst_shell_install : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void settingsPlace_data();
    void settingsPlace();
    void readOnlyFolderKeepsSettingsInConfiguration();
    void installedProgramRunsAndEnds();
    void debianPackage();
    void desktopFilesValidate();

private:
    // Serves as the user's configuration folder for the whole test run. It is set once in
    // initTestCase and used by every later case.
    QTemporaryDir m_config;
};

void tst_shell_install::initTestCase()
{
    // The user's configuration folder of this test, open to the ordinary user too.
    QVERIFY(m_config.isValid());
    // 0x7777 sets every QFileDevice read, write and execute flag for owner, user, group and
    // others. This lets the ordinary user in readOnlyFolderKeepsSettingsInConfiguration create
    // files here.
    QVERIFY(QFile::setPermissions(m_config.path(), QFileDevice::Permissions(0x7777)));
    // Must be set before QStandardPaths is asked. The comparison below confirms that Qt now
    // resolves the configuration location to this folder.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), m_config.path());
}

void tst_shell_install::settingsPlace_data()
{
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<bool>("beside");
    // Columns: whether the program's folder takes files, whether a settings file is already there,
    // and whether the file is expected beside the program.
    QTest::newRow("program folder takes files") << true << false << true;
    QTest::newRow("program folder takes files, file there") << true << true << true;
    QTest::newRow("installed, no file beside") << false << false << false;
    // An existing settings file beside the program is used even when its folder takes no new
    // files.
    QTest::newRow("installed, file beside that may be written") << false << true << true;
}

void tst_shell_install::settingsPlace()
{
    QFETCH(bool, folderWritable);
    QFETCH(bool, fileThere);
    QFETCH(bool, beside);
    QTemporaryDir app;
    if (fileThere) {
        QFile file(app.filePath(u"Kestrix.wui"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QStringList asked;
    const QString path = SettingsFilePath(app.path(), [&](const QString &folder) {
        asked << folder;
        return folderWritable;
    });
    // The test asks about the program's folder exactly once, and about no other folder.
    QCOMPARE(asked, QStringList{app.path()});
    const QString expected = beside ? QDir(app.path()).filePath(u"Kestrix.wui"_s)
                                    : QDir(m_config.path()).filePath(u"vantor-user/Kestrix.wui"_s);
    QCOMPARE(path, expected);
    // When the configuration folder is chosen, its vantor-user subfolder must already exist on
    // return.
    QVERIFY(QFileInfo(QFileInfo(path).path()).isDir());
}

void tst_shell_install::readOnlyFolderKeepsSettingsInConfiguration()
{
    QTemporaryDir app;
    // Read and execute only: the ordinary user can enter the folder but cannot create files in it.
    QVERIFY(QFile::setPermissions(app.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup));
    const QString inConfig = QDir(m_config.path()).filePath(u"vantor-user/Kestrix.wui"_s);
    // Made afresh by the ordinary user (the cases above made it as the test's user).
    QVERIFY(QDir(QFileInfo(inConfig).path()).removeRecursively());
    {
        AsOrdinaryUser user;
        if (!user.active())
            QSKIP("cannot act as an ordinary user here");
        QVERIFY(!FolderTakesFiles(app.path()));
        AppState state;
        InitApplication(state, app.path());
        QCOMPARE(state.settingsFilePath, inConfig);
        ScriptedPersonService person;
        state.settings.ParameterFileExtension = u"ABC"_s;
        SaveSettings(state, person);
        // Saving into the configuration folder must succeed without telling the person anything.
        // Any message shown is printed on failure.
        QVERIFY2(person.messages.isEmpty(), qPrintable(person.texts().join(u'\n')));
    }
    // Nothing was written beside the program.
    QVERIFY(!QFileInfo::exists(app.filePath(u"Kestrix.wui"_s)));
    QFile file(inConfig);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("PARAMETERFILEEXTENSION=ABC"));
    // 0x7700 gives owner and user read, write and execute, and removes all rights for group and
    // others. This gives the folder back to the test's own user.
    QVERIFY(QFile::setPermissions(app.path(), QFileDevice::Permissions(0x7700)));
    // A folder that takes files keeps them beside the program.
    QVERIFY(FolderTakesFiles(app.path()));
    // The folder is still empty, hidden entries included. FolderTakesFiles leaves no file behind.
    QVERIFY(QDir(app.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

void tst_shell_install::installedProgramRunsAndEnds()
{
    QTemporaryDir root;
    const QString prefix = root.filePath(u"usr"_s);
    // Installs the current build into a fresh prefix in a temporary folder.
    QVERIFY(Run(u"cmake"_s, {u"--install"_s, BuildDir(), u"--prefix"_s, prefix}));
    for (const QString &file : InstalledFiles)
        QVERIFY2(QFileInfo::exists(QDir(prefix).filePath(file)), qPrintable(file));
    QVERIFY(QFileInfo(QDir(prefix).filePath(u"bin/vantor-user"_s)).isExecutable());

    // The installed simulator on a pseudo-terminal, the installed program pointed at it.
    const QString tty = root.filePath(u"drive.tty"_s);
    QProcess sim;
    // The simulator creates the pseudo-terminal at the given path. The loop below waits up to 5 s
    // for that path to appear.
    sim.start(QDir(prefix).filePath(u"bin/vantor-drive-sim"_s), {u"--link"_s, tty});
    QVERIFY(sim.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(tty), 5000);
    // The settings file beside the installed program. The bin folder inside the temporary root
    // takes files, so the program uses this file.
    const QString settings = QDir(prefix).filePath(u"bin/Kestrix.wui"_s);
    {
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(u"[SERIAL LINK]\r\nPORT=1\r\nDEVICE=%1\r\n"_s.arg(tty).toLocal8Bit());
    }
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program start without a display.
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    // Its own single-instance name: another run on this machine must not answer.
    environment.insert(u"USER"_s, u"install-test-%1"_s.arg(QCoreApplication::applicationPid()));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    // The earlier start-up, splash and identification must be done before termination, so the
    // drive's firmware is known by the time the exit sequence saves settings.
    program.start(QDir(prefix).filePath(u"bin/vantor-user"_s), {});
    QVERIFY(program.waitForStarted());
    // Splash (1.5 s), identification, then a few supervision ticks.
    QTest::qWait(3500);
    QCOMPARE(program.state(), QProcess::Running);
    // On Unix, QProcess::terminate sends SIGTERM. The program must answer it with a normal exit
    // and code 0, not by being killed.
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // Asks the simulator to stop, and kills it if it has not ended within 3 s.
    sim.write("quit\n");
    if (!sim.waitForFinished(3000))
        sim.kill();

    // It ended through its exit sequence: the settings hold the drive it identified.
    {
        QFile file(settings);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // LASTFIRMWAREVERSION can only be written here by the exit sequence after identification.
        // Finding it proves the termination went through that sequence.
        QVERIFY2(text.contains("LASTFIRMWAREVERSION=2020"), text.constData());
        QVERIFY(text.contains(tty.toLocal8Bit()));
    }

    // A port that is not there: the request comes while the start-up message waits for
    // its Ok, and the program ends all the same instead of running on unseen.
    {
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Points the program at a device path that does not exist in the temporary folder.
        file.write(u"[SERIAL LINK]\r\nPORT=1\r\nDEVICE=%1\r\n"_s.arg(root.filePath(u"no-such-tty"_s)).toLocal8Bit());
    }
    // Reuses the same environment and channel mode as the first run.
    program.start(QDir(prefix).filePath(u"bin/vantor-user"_s), {});
    QVERIFY(program.waitForStarted());
    QTest::qWait(3000);
    QCOMPARE(program.state(), QProcess::Running);
    program.terminate();
    QVERIFY2(program.waitForFinished(10000), "still running after the termination request");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

void tst_shell_install::debianPackage()
{
    // The package is checked with dpkg-deb, so systems without it skip the case.
    if (QStandardPaths::findExecutable(u"dpkg-deb"_s).isEmpty())
        QSKIP("dpkg-deb is not installed");
    QTemporaryDir out;
    // Builds the package with the build tree's CPack configuration into a temporary folder.
    QVERIFY(Run(u"cpack"_s, {u"--config"_s, BuildDir() + u"/CPackConfig.cmake"_s, u"-B"_s, out.path()}));
    const QStringList packages = QDir(out.path()).entryList({u"*.deb"_s});
    QCOMPARE(packages.size(), 1);
    const QString deb = QDir(out.path()).filePath(packages[0]);
    QByteArray contents;
    QVERIFY(Run(u"dpkg-deb"_s, {u"-c"_s, deb}, &contents));
    for (const QString &file : InstalledFiles)
        QVERIFY2(contents.contains((u"./usr/"_s + file).toLatin1()), qPrintable(file));
    QByteArray depends;
    QVERIFY(Run(u"dpkg-deb"_s, {u"-f"_s, deb, u"Depends"_s}, &depends));
    for (const char *package : {"libqt6widgets6", "libqt6serialport6", "libqt6printsupport6", "libqt6network6",
                                "qt6-qpa-plugins"})
        QVERIFY2(depends.contains(package), depends.constData());
    QByteArray name;
    QVERIFY(Run(u"dpkg-deb"_s, {u"-f"_s, deb, u"Package"_s}, &name));
    // The field value ends with a line break, which trimmed removes.
    QCOMPARE(name.trimmed(), QByteArray("vantor-user"));
}

void tst_shell_install::desktopFilesValidate()
{
    const QString packaging = QStringLiteral(VANTOR_SOURCE_DIR "/packaging/");
    const QString desktopValidate = QStandardPaths::findExecutable(u"desktop-file-validate"_s);
    const QString appstream = QStandardPaths::findExecutable(u"appstreamcli"_s);
    // The case is skipped only when both tools are missing. Otherwise each tool found validates
    // its own file.
    if (desktopValidate.isEmpty() && appstream.isEmpty())
        QSKIP("neither desktop-file-validate nor appstreamcli is installed (scripts/setup.sh installs them)");
    if (!desktopValidate.isEmpty())
        QVERIFY(Run(desktopValidate, {packaging + u"org.vantor.VantorUser.desktop"_s}));
    if (!appstream.isEmpty())
        QVERIFY(Run(appstream, {u"validate"_s, u"--no-net"_s, packaging + u"org.vantor.VantorUser.metainfo.xml"_s}));
}

QTEST_GUILESS_MAIN(tst_shell_install)
#include "tst_shell_install.moc"
