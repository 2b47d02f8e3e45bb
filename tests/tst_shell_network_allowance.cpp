// The preference "Network reply allowance": the spin box shows the allowance in
// memory, "Close" takes what the person typed or stepped to, "Cancel" nothing; the
// settings file gains or changes its NETWORK_ALLOWANCE line only when the value
// changed, every other byte as it was.
#include "Controls.h"
#include "SettingsBytes.h"
#include "SimWorld.h"
#include "app/AppSettings.h"
#include "shell/ui/PREFEREN.h"
#include "shell/ui/WindowTable.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSpinBox>
#include <QtTest>

namespace
{
struct World : ShellWorld
{
    World()
    {
        shell.registerWindow(WindowKind::Preferences, [this](int) { return new PREFEREN(shell, WindowRowOf(WindowKind::Preferences)); });
    }
    QByteArray settingsBytes() const
    {
        QFile f(state.settingsFilePath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeSettings(const QByteArray &bytes)
    {
        QFile f(state.settingsFilePath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};
}

class ShellNetworkAllowance : public QObject
{
    Q_OBJECT
private slots:
    void spinBoxChoosesTheAllowance_data();
    void spinBoxChoosesTheAllowance();
};

void ShellNetworkAllowance::spinBoxChoosesTheAllowance_data()
{
    QTest::addColumn<QByteArray>("keyLine"); // the file's NETWORK_ALLOWANCE line, if any
    QTest::addColumn<QString>("typed");      // "up" and "down" press the arrow keys
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QByteArray>("writtenLine"); // empty: the file keeps every byte

    const QString close = QStringLiteral("ButtonClose");
    const QString cancel = QStringLiteral("ButtonCancel");
    QTest::newRow("old file, typed 120") << QByteArray() << "120" << close << 50 << 120 << QByteArray("NETWORK_ALLOWANCE=120\r\n");
    QTest::newRow("old file, one step up") << QByteArray() << "up" << close << 50 << 60 << QByteArray("NETWORK_ALLOWANCE=60\r\n");
    QTest::newRow("old file, unchanged") << QByteArray() << "" << close << 50 << 50 << QByteArray();
    QTest::newRow("old file, typed 50 again") << QByteArray() << "50" << close << 50 << 50 << QByteArray();
    QTest::newRow("old file, cancelled") << QByteArray() << "300" << cancel << 50 << 50 << QByteArray();
    QTest::newRow("key 120, typed 0") << QByteArray("NETWORK_ALLOWANCE=120\r\n") << "0" << close << 120 << 0
                                      << QByteArray("NETWORK_ALLOWANCE=0\r\n");
    QTest::newRow("key 120, typed 5000") << QByteArray("NETWORK_ALLOWANCE=120\r\n") << "5000" << close << 120 << 5000
                                         << QByteArray("NETWORK_ALLOWANCE=5000\r\n");
    QTest::newRow("key 120, cancelled") << QByteArray("NETWORK_ALLOWANCE=120\r\n") << "down" << cancel << 120 << 120 << QByteArray();
    // Beyond the range the file's value is read limited, and kept as written.
    QTest::newRow("key 9999 shows 5000") << QByteArray("NETWORK_ALLOWANCE=9999\r\n") << "" << close << 5000 << 5000 << QByteArray();
    QTest::newRow("key 9999, one step down") << QByteArray("NETWORK_ALLOWANCE=9999\r\n") << "down" << close << 5000 << 4990
                                             << QByteArray("NETWORK_ALLOWANCE=4990\r\n");
    // The box takes no sign, no letters and nothing past 5000.
    QTest::newRow("typed -5") << QByteArray() << "-5" << close << 50 << 5 << QByteArray("NETWORK_ALLOWANCE=5\r\n");
    QTest::newRow("typed letters") << QByteArray() << "abc" << close << 50 << 50 << QByteArray();
    QTest::newRow("typed 60000") << QByteArray() << "60000" << close << 50 << 600 << QByteArray("NETWORK_ALLOWANCE=600\r\n");
}

void ShellNetworkAllowance::spinBoxChoosesTheAllowance()
{
    QFETCH(QByteArray, keyLine);
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(int, shown);
    QFETCH(int, chosen);
    QFETCH(QByteArray, writtenLine);

    World world;
    const QByteArray serialLink = "[SERIAL LINK]\r\nPORT=2\r\n" + keyLine;
    world.writeSettings(serialLink + "\r\n[PREFERENCES]\r\nSCOPE_TRACE_WIDTH=2\r\n");
    LoadSettings(world.state);
    QCOMPARE(world.state.session.NetworkAllowanceMs, shown);
    // What the exit writes with the allowance untouched: the bytes to keep.
    QVERIFY(SaveSettings(world.state, world.person));
    const QByteArray before = world.settingsBytes();
    QVERIFY(before.startsWith(serialLink + "\r\n"));

    QPointer<QWidget> window = world.shell.openWindow(WindowKind::Preferences);
    QVERIFY(window);
    QCOMPARE(Child<QLabel>(window, QStringLiteral("LblNetworkAllowance"))->text(), QStringLiteral("Network reply allowance :"));
    auto *spin = Child<QSpinBox>(window, QStringLiteral("SpinNetworkAllowance"));
    QCOMPARE(spin->text(), QStringLiteral("%1 ms").arg(shown));
    if (typed == QLatin1String("up") || typed == QLatin1String("down")) {
        QTest::keyClick(spin, typed == QLatin1String("up") ? Qt::Key_Up : Qt::Key_Down);
    } else if (!typed.isEmpty()) {
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spin, typed);
    }
    QTest::mouseClick(Child<QAbstractButton>(window, button), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isNull());
    QCOMPARE(world.state.session.NetworkAllowanceMs, chosen);
    // The window itself writes nothing: the file follows at exit.
    QCOMPARE(world.settingsBytes(), before);

    QVERIFY(SaveSettings(world.state, world.person));
    QCOMPARE(world.settingsBytes(), SerialLinkKeyWritten(before, keyLine, writtenLine));

    // Read back as chosen, and the next opening shows it.
    world.state.session.NetworkAllowanceMs = -1;
    LoadSettings(world.state);
    QCOMPARE(world.state.session.NetworkAllowanceMs, chosen);
    window = world.shell.openWindow(WindowKind::Preferences);
    QCOMPARE(Child<QSpinBox>(window, QStringLiteral("SpinNetworkAllowance"))->value(), chosen);
}

QTEST_MAIN(ShellNetworkAllowance)
#include "tst_shell_network_allowance.moc"
