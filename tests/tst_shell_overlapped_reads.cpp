// The preference "Overlapped reads": "Automatic", "Always" or "Never", its buttons,
// the settings file (old ones included), and the window program's list reads that
// follow it.
#include "Controls.h"
#include "SimWorld.h"
#include "app/AppSettings.h"
#include "core/Profile.h"
#include "shell/ui/PREFEREN.h"
#include "shell/ui/WindowTable.h"

#include <QAbstractButton>
#include <QLabel>
#include <QRadioButton>
#include <QFile>
#include <QPointer>
#include <QtTest>

namespace
{
// Gives each test a shell on a drive that is already connected, with the Preferences window
// registered. The simulated line is paced, so list reads take measurable line time.
struct World : ShellWorld
{
    World()
    {
        // The factory ignores its int argument and builds PREFEREN on the shell with the
        // Preferences row of the window table.
        shell.registerWindow(WindowKind::Preferences, [this](int) { return new PREFEREN(shell, WindowRowOf(WindowKind::Preferences)); });
        // The timing comparisons in buttonsChooseTheMode depend on this pacing: bytes then take
        // time on the simulated line, so overlapped and one-by-one reads differ in duration.
        line.setPaced(true);
        // The drive is connected here, so each test can check DriveOnline and read lists without
        // connecting first.
        link.ConnectDrive();
    }
    // An absent or unreadable file gives an empty array. The before-and-after byte comparisons
    // therefore still catch a file that appears or changes.
    QByteArray settingsBytes() const
    {
        QFile f(state.settingsFilePath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The time the parameter file read takes on the paced line, in ms.
    double parameterFileReadMs()
    {
        // now() differences are divided by 1000 to give milliseconds, so the clock counts in
        // microseconds; for example, 250000 becomes 250.0 ms.
        const qint64 t0 = now();
        // A failed list read returns -1, which the "> 0" checks in buttonsChooseTheMode reject.
        if (!link.ReadParameterList(1, state.lists.ParameterFileList, 95))
            return -1;
        return (now() - t0) / 1000.0;
    }
};

// Press is used for radio buttons and for Close and Cancel alike: a left click on the named child
// button.
void Press(QWidget *window, const QString &name)
{
    QTest::mouseClick(Child<QAbstractButton>(window, name), Qt::LeftButton);
}

// Closes with a button and lets the window go, so the next opening loads afresh.
void CloseWith(QPointer<QWidget> &window, const QString &button)
{
    // A failed QVERIFY only returns from CloseWith, but the test is already marked failed.
    Press(window, button);
    // The window goes away through a posted deferred delete. Flushing it lets the QPointer turn
    // null, and makes the next openWindow build a new window that reads the mode from the session
    // again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isNull());
}
} // namespace

// This declaration lets QTest::addColumn and QFETCH store OverlappedReadMode values in the data
// table.
Q_DECLARE_METATYPE(OverlappedReadMode)

class AppOverlappedReads : public QObject
{
    Q_OBJECT
private slots:
    void buttonsChooseTheMode();
    void settingsFileWords_data();
    void settingsFileWords();
    void settingsFileKeepsItsBytesWhileAutomatic();
};

void AppOverlappedReads::buttonsChooseTheMode()
{
    World world;
    QVERIFY(world.state.session.DriveOnline);
    QCOMPARE(world.state.session.OverlappedReads, OverlappedReadMode::Automatic);
    // By default the full-duplex line is found out by the first list read and used.
    const double automatic = world.parameterFileReadMs();
    // The first list read in Automatic mode has to leave the link's line overlap at Carried,
    // before any preference is touched.
    QCOMPARE(world.link.lineOverlap(), DriveLink::LineOverlap::Carried);

    QPointer<QWidget> window = world.shell.openWindow(WindowKind::Preferences);
    QVERIFY(window);
    QCOMPARE(Child<QLabel>(window, QStringLiteral("LblOverlappedReads"))->text(),
             QStringLiteral("Overlapped reads (full-duplex line) :"));
    QCOMPARE(Child<QRadioButton>(window, QStringLiteral("OptOverlappedAutomatic"))->text(), QStringLiteral("Automatic"));
    QCOMPARE(Child<QRadioButton>(window, QStringLiteral("OptOverlappedAlways"))->text(), QStringLiteral("Always"));
    QCOMPARE(Child<QRadioButton>(window, QStringLiteral("OptOverlappedNever"))->text(), QStringLiteral("Never"));
    QVERIFY(Child<QRadioButton>(window, QStringLiteral("OptOverlappedAutomatic"))->isChecked());
    Press(window, QStringLiteral("OptOverlappedNever"));
    // Only Close copies the checked radio button into session.OverlappedReads; the next line
    // checks that Never was taken.
    CloseWith(window, QStringLiteral("ButtonClose"));
    QCOMPARE(world.state.session.OverlappedReads, OverlappedReadMode::Never);
    const double oneByOne = world.parameterFileReadMs();
    // The overlapped read must take under 70% of the one-by-one time. For example, with 300 ms one
    // by one, Automatic must finish in under 210 ms.
    QVERIFY2(automatic > 0 && automatic < oneByOne * 0.7,
             qPrintable(QStringLiteral("%1 ms automatic, %2 ms one by one").arg(automatic).arg(oneByOne)));

    // Shown as it is the next time; "Cancel" changes nothing.
    window = world.shell.openWindow(WindowKind::Preferences);
    QVERIFY(Child<QRadioButton>(window, QStringLiteral("OptOverlappedNever"))->isChecked());
    Press(window, QStringLiteral("OptOverlappedAlways"));
    CloseWith(window, QStringLiteral("ButtonCancel"));
    QCOMPARE(world.state.session.OverlappedReads, OverlappedReadMode::Never);
    // Cancel left Never in place, so the same read on the same paced line must take the same time
    // as the earlier one-by-one read.
    QCOMPARE(world.parameterFileReadMs(), oneByOne);

    window = world.shell.openWindow(WindowKind::Preferences);
    Press(window, QStringLiteral("OptOverlappedAlways"));
    CloseWith(window, QStringLiteral("ButtonClose"));
    QCOMPARE(world.state.session.OverlappedReads, OverlappedReadMode::Always);
    const double always = world.parameterFileReadMs();
    // Always must beat one-by-one by the same 70% margin as Automatic.
    QVERIFY2(always > 0 && always < oneByOne * 0.7,
             qPrintable(QStringLiteral("%1 ms always, %2 ms one by one").arg(always).arg(oneByOne)));

    window = world.shell.openWindow(WindowKind::Preferences);
    QVERIFY(Child<QRadioButton>(window, QStringLiteral("OptOverlappedAlways"))->isChecked());
    Press(window, QStringLiteral("OptOverlappedAutomatic"));
    CloseWith(window, QStringLiteral("ButtonClose"));
    // This last pass returns the session to Automatic, the default it started with.
    QCOMPARE(world.state.session.OverlappedReads, OverlappedReadMode::Automatic);
}

void AppOverlappedReads::settingsFileWords_data()
{
    QTest::addColumn<QByteArray>("preferences");
    QTest::addColumn<OverlappedReadMode>("mode");

    // Older files: the key only ever written once the check box had been turned on.
    QTest::newRow("no key (never chosen)") << QByteArray() << OverlappedReadMode::Automatic;
    QTest::newRow("YES (box on)") << QByteArray("OVERLAPPED_READS=YES\r\n") << OverlappedReadMode::Always;
    QTest::newRow("NO (box turned off again)") << QByteArray("OVERLAPPED_READS=NO\r\n") << OverlappedReadMode::Never;
    QTest::newRow("AUTO") << QByteArray("OVERLAPPED_READS=AUTO\r\n") << OverlappedReadMode::Automatic;
    // An empty value falls back to Automatic, the same as a missing key.
    QTest::newRow("empty") << QByteArray("OVERLAPPED_READS=\r\n") << OverlappedReadMode::Automatic;
    // Any word other than YES, NO or AUTO also falls back to Automatic.
    QTest::newRow("a word of neither kind") << QByteArray("OVERLAPPED_READS=MAYBE\r\n") << OverlappedReadMode::Automatic;
}

void AppOverlappedReads::settingsFileWords()
{
    QFETCH(QByteArray, preferences);
    QFETCH(OverlappedReadMode, mode);
    World world;
    QFile file(world.state.settingsFilePath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[PREFERENCES]\r\n" + preferences);
    file.close();
    // The session is preset to a mode other than the expected one: Always when Never is expected,
    // otherwise Never. The comparison then passes only if LoadSettings actually set the mode. For
    // example, when Automatic is expected, the preset is Never.
    world.state.session.OverlappedReads = mode == OverlappedReadMode::Never ? OverlappedReadMode::Always : OverlappedReadMode::Never;
    LoadSettings(world.state);
    QCOMPARE(world.state.session.OverlappedReads, mode);
}

void AppOverlappedReads::settingsFileKeepsItsBytesWhileAutomatic()
{
    World world;
    const QString file = world.state.settingsFilePath;
    const auto word = [&file] {
        // The empty QString is the default, so a missing key reads as empty.
        return Profile::ReadText(file, QStringLiteral("PREFERENCES"), QStringLiteral("OVERLAPPED_READS"), QString(), 15);
    };
    QVERIFY(SaveSettings(world.state, world.person));
    const QByteArray before = world.settingsBytes();
    // A fresh Automatic session writes no OVERLAPPED_READS key at all.
    QVERIFY(!before.contains("OVERLAPPED_READS"));
    QVERIFY(SaveSettings(world.state, world.person));
    // Saving again while still Automatic must leave every byte of the file as it was.
    QCOMPARE(world.settingsBytes(), before);

    // Each choice is written as a word an older reader takes as it took YES and NO,
    // and read back as it was.
    const QList<std::pair<OverlappedReadMode, QString>> words = {{OverlappedReadMode::Always, QStringLiteral("YES")},
                                                                 {OverlappedReadMode::Never, QStringLiteral("NO")},
                                                                 {OverlappedReadMode::Automatic, QStringLiteral("AUTO")}};
    for (const auto &[mode, text] : words) {
        world.state.session.OverlappedReads = mode;
        QVERIFY(SaveSettings(world.state, world.person));
        QCOMPARE(word(), text);
        // This is the same preset trick as in settingsFileWords, so reading back has to overwrite
        // a different mode.
        world.state.session.OverlappedReads = mode == OverlappedReadMode::Never ? OverlappedReadMode::Always : OverlappedReadMode::Never;
        LoadSettings(world.state);
        QCOMPARE(world.state.session.OverlappedReads, mode);
    }
}

// QTEST_MAIN supplies main() and the application object the Preferences window needs.
QTEST_MAIN(AppOverlappedReads)
#include "tst_shell_overlapped_reads.moc"
