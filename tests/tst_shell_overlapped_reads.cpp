// The preference "Overlapped reads (full-duplex RS-232 line)": its check box, the
// settings file, and the window program's list reads that follow it.
#include "Controls.h"
#include "SimWorld.h"
#include "app/AppSettings.h"
#include "core/Profile.h"
#include "shell/ui/PREFEREN.h"
#include "shell/ui/WindowTable.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QPointer>
#include <QtTest>

namespace
{
struct World : ShellWorld
{
    World()
    {
        shell.registerWindow(WindowKind::Preferences, [this](int) { return new PREFEREN(shell, WindowRowOf(WindowKind::Preferences)); });
        line.setPaced(true);
        link.ConnectDrive();
    }
    QByteArray settingsBytes() const
    {
        QFile f(state.settingsFilePath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The time the parameter file read takes on the paced line, in ms.
    double parameterFileReadMs()
    {
        const qint64 t0 = now();
        if (!link.ReadParameterList(1, state.lists.ParameterFileList, 95))
            return -1;
        return (now() - t0) / 1000.0;
    }
};

void Press(QWidget *window, const QString &name)
{
    QTest::mouseClick(Child<QAbstractButton>(window, name), Qt::LeftButton);
}

// Closes with a button and lets the window go, so the next opening loads afresh.
void CloseWith(QPointer<QWidget> &window, const QString &button)
{
    Press(window, button);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isNull());
}
} // namespace

class AppOverlappedReads : public QObject
{
    Q_OBJECT
private slots:
    void checkBoxTurnsItOnAndOff();
    void settingsFileKeepsItsBytesWhileOff();
};

void AppOverlappedReads::checkBoxTurnsItOnAndOff()
{
    World world;
    QVERIFY(world.state.session.DriveOnline);
    const double oneByOne = world.parameterFileReadMs();

    QPointer<QWidget> window = world.shell.openWindow(WindowKind::Preferences);
    QVERIFY(window);
    auto *box = Child<QCheckBox>(window, QStringLiteral("OptOverlappedReads"));
    QCOMPARE(box->text(), QStringLiteral("Overlapped reads (full-duplex RS-232 line)"));
    QVERIFY(!box->isChecked());
    Press(window, QStringLiteral("OptOverlappedReads"));
    CloseWith(window, QStringLiteral("ButtonClose"));
    QVERIFY(world.state.session.OverlappedReads);
    const double overlapped = world.parameterFileReadMs();
    QVERIFY2(overlapped > 0 && overlapped < oneByOne * 0.7,
             qPrintable(QStringLiteral("%1 ms overlapped, %2 ms one by one").arg(overlapped).arg(oneByOne)));

    // Shown as it is the next time; "Cancel" changes nothing, pressing it again turns it off.
    window = world.shell.openWindow(WindowKind::Preferences);
    QVERIFY(Child<QCheckBox>(window, QStringLiteral("OptOverlappedReads"))->isChecked());
    Press(window, QStringLiteral("OptOverlappedReads"));
    CloseWith(window, QStringLiteral("ButtonCancel"));
    QVERIFY(world.state.session.OverlappedReads);
    window = world.shell.openWindow(WindowKind::Preferences);
    Press(window, QStringLiteral("OptOverlappedReads"));
    CloseWith(window, QStringLiteral("ButtonClose"));
    QVERIFY(!world.state.session.OverlappedReads);
    QCOMPARE(world.parameterFileReadMs(), oneByOne);
}

void AppOverlappedReads::settingsFileKeepsItsBytesWhileOff()
{
    World world;
    const QString file = world.state.settingsFilePath;
    QVERIFY(SaveSettings(world.state, world.person));
    const QByteArray before = world.settingsBytes();
    QVERIFY(!before.contains("OVERLAPPED_READS"));
    QVERIFY(SaveSettings(world.state, world.person));
    QCOMPARE(world.settingsBytes(), before);

    world.state.session.OverlappedReads = true;
    QVERIFY(SaveSettings(world.state, world.person));
    QCOMPARE(Profile::ReadText(file, QStringLiteral("PREFERENCES"), QStringLiteral("OVERLAPPED_READS"), QString(), 15),
             QStringLiteral("YES"));
    world.state.session.OverlappedReads = false;
    LoadSettings(world.state);
    QVERIFY(world.state.session.OverlappedReads);

    // Once in the file, turning it off writes NO (a missing key would mean the same,
    // but a removed key would move the lines after it).
    world.state.session.OverlappedReads = false;
    QVERIFY(SaveSettings(world.state, world.person));
    QCOMPARE(Profile::ReadText(file, QStringLiteral("PREFERENCES"), QStringLiteral("OVERLAPPED_READS"), QString(), 15),
             QStringLiteral("NO"));
    world.state.session.OverlappedReads = true;
    LoadSettings(world.state);
    QVERIFY(!world.state.session.OverlappedReads);
}

QTEST_MAIN(AppOverlappedReads)
#include "tst_shell_overlapped_reads.moc"
