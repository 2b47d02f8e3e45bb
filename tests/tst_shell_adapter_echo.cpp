// The preference "Adapter echo": the list shows the echo in memory and is reached by
// its caption's mnemonic, "Close" takes the item chosen, "Cancel" nothing; the settings
// file gains or changes its ECHO line at exit only when the choice changed, every other
// byte as it was, and a word it does not know is not taken.
#include "Controls.h"
#include "FileBytes.h"
#include "SettingsBytes.h"
#include "SimWorld.h"
#include "app/AppSettings.h"
#include "shell/ui/PREFEREN.h"
#include "shell/ui/WindowTable.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QtTest>

namespace
{
struct World : ShellWorld
{
    World()
    {
        shell.registerWindow(WindowKind::Preferences, [this](int) { return new PREFEREN(shell, WindowRowOf(WindowKind::Preferences)); });
    }
    QByteArray settingsBytes() const { return ReadBytes(state.settingsFilePath); }
};

// Controls of the window whose caption or text has the mnemonic letter.
int MnemonicUses(QWidget *window, QChar letter)
{
    const QString mark = QStringLiteral("&") + letter.toLower();
    int uses = 0;
    for (QWidget *control : window->findChildren<QWidget *>()) {
        QString text;
        if (auto *label = qobject_cast<QLabel *>(control))
            text = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(control))
            text = button->text();
        uses += text.remove(QStringLiteral("&&")).toLower().contains(mark) ? 1 : 0;
    }
    return uses;
}

// The list's item for a mode.
QString Item(LineEchoMode mode)
{
    switch (mode) {
    case LineEchoMode::On:
        return QStringLiteral("On (the adapter returns what it sends)");
    case LineEchoMode::Off:
        return QStringLiteral("Off");
    case LineEchoMode::Automatic:
        break;
    }
    return QStringLiteral("Automatic");
}
} // namespace

Q_DECLARE_METATYPE(LineEchoMode)

class ShellAdapterEcho : public QObject
{
    Q_OBJECT
private slots:
    void listChoosesTheEcho_data();
    void listChoosesTheEcho();
};

void ShellAdapterEcho::listChoosesTheEcho_data()
{
    QTest::addColumn<QByteArray>("keyLine"); // the file's ECHO line, if any
    QTest::addColumn<LineEchoMode>("shown");
    QTest::addColumn<QString>("choice"); // the item picked with the keyboard; empty: none
    QTest::addColumn<QString>("button");
    QTest::addColumn<LineEchoMode>("chosen");
    QTest::addColumn<QByteArray>("writtenLine"); // empty: the file keeps every byte

    const QString close = QStringLiteral("ButtonClose");
    const QString cancel = QStringLiteral("ButtonCancel");
    const auto A = LineEchoMode::Automatic;
    const auto On = LineEchoMode::On;
    const auto Off = LineEchoMode::Off;
    const QString automatic = Item(A);
    const QString on = Item(On);
    const QString off = Item(Off);
    QTest::newRow("old file, unchanged") << QByteArray() << A << "" << close << A << QByteArray();
    QTest::newRow("old file, Automatic again") << QByteArray() << A << automatic << close << A << QByteArray();
    QTest::newRow("old file, On") << QByteArray() << A << on << close << On << QByteArray("ECHO=ON\r\n");
    QTest::newRow("old file, Off") << QByteArray() << A << off << close << Off << QByteArray("ECHO=OFF\r\n");
    QTest::newRow("old file, On cancelled") << QByteArray() << A << on << cancel << A << QByteArray();
    QTest::newRow("key ON, Automatic") << QByteArray("ECHO=ON\r\n") << On << automatic << close << A << QByteArray("ECHO=AUTO\r\n");
    QTest::newRow("key ON, Off") << QByteArray("ECHO=ON\r\n") << On << off << close << Off << QByteArray("ECHO=OFF\r\n");
    QTest::newRow("key OFF, unchanged") << QByteArray("ECHO=OFF\r\n") << Off << "" << close << Off << QByteArray();
    QTest::newRow("key OFF, Automatic cancelled") << QByteArray("ECHO=OFF\r\n") << Off << automatic << cancel << Off
                                                  << QByteArray();
    QTest::newRow("key AUTO, On") << QByteArray("ECHO=AUTO\r\n") << A << on << close << LineEchoMode::On
                                  << QByteArray("ECHO=ON\r\n");
    // A word the program does not write is not taken: the echo is found out, and the
    // file keeps the word until the person chooses.
    QTest::newRow("key YES, unchanged") << QByteArray("ECHO=YES\r\n") << A << "" << close << A << QByteArray();
    QTest::newRow("key on, unchanged") << QByteArray("ECHO=on\r\n") << A << "" << close << A << QByteArray();
    QTest::newRow("key empty, unchanged") << QByteArray("ECHO=\r\n") << A << "" << close << A << QByteArray();
    QTest::newRow("key OFFF, Off") << QByteArray("ECHO=OFFF\r\n") << A << off << close << Off
                                   << QByteArray("ECHO=OFF\r\n");
}

void ShellAdapterEcho::listChoosesTheEcho()
{
    QFETCH(QByteArray, keyLine);
    QFETCH(LineEchoMode, shown);
    QFETCH(QString, choice);
    QFETCH(QString, button);
    QFETCH(LineEchoMode, chosen);
    QFETCH(QByteArray, writtenLine);

    World world;
    const QByteArray serialLink = "[SERIAL LINK]\r\nPORT=2\r\n" + keyLine;
    WriteBytes(world.state.settingsFilePath, serialLink + "\r\n[PREFERENCES]\r\nSCOPE_TRACE_WIDTH=2\r\n");
    LoadSettings(world.state);
    // What the exit writes with the echo untouched: the bytes to keep.
    QVERIFY(SaveSettings(world.state, world.person));
    const QByteArray before = world.settingsBytes();
    QVERIFY(before.startsWith(serialLink + "\r\n"));

    QPointer<QWidget> window = world.shell.openWindow(WindowKind::Preferences);
    QVERIFY(window);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QCOMPARE(Child<QLabel>(window, QStringLiteral("LblAdapterEcho"))->text(), QStringLiteral("Adapter &echo :"));
    QCOMPARE(MnemonicUses(window, u'e'), 1);
    auto *list = Child<QComboBox>(window, QStringLiteral("CboAdapterEcho"));
    QCOMPARE(list->currentText(), Item(shown));
    if (!choice.isEmpty()) {
        QTest::keyClick(window, Qt::Key_E, Qt::AltModifier);
        QVERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key_Home);
        for (int presses = 0; list->currentText() != choice && presses < list->count(); ++presses)
            QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentText(), choice);
    }
    QTest::mouseClick(Child<QAbstractButton>(window, button), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isNull());
    QCOMPARE(world.state.session.LineEcho, chosen);
    // The window itself writes nothing: the file follows at exit.
    QCOMPARE(world.settingsBytes(), before);

    QVERIFY(SaveSettings(world.state, world.person));
    QCOMPARE(world.settingsBytes(), SerialLinkKeyWritten(before, keyLine, writtenLine));

    // Read back as chosen, and the next opening shows it.
    world.state.session.LineEcho = chosen == LineEchoMode::On ? LineEchoMode::Off : LineEchoMode::On;
    LoadSettings(world.state);
    QCOMPARE(world.state.session.LineEcho, chosen);
    window = world.shell.openWindow(WindowKind::Preferences);
    QCOMPARE(Child<QComboBox>(window, QStringLiteral("CboAdapterEcho"))->currentText(), Item(chosen));
}

QTEST_MAIN(ShellAdapterEcho)
#include "tst_shell_adapter_echo.moc"
