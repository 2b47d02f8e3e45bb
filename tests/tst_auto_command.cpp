// The automatic command window against the simulated drive: the pulse patterns
// of the three modes on parameter 50 (recorded by the simulator with their
// times), the stop that always leaves 50 at 0, the fields, the digital-mode
// question and its restore, the slope, and the stored configuration.
#include "Controls.h"
#include "SimWorld.h"
#include "auto/AutoCommand.h"
#include "auto/ui/Auto.h"
#include "core/Profile.h"
#include "model/SimCommandInput.h"
#include "shell/ui/WindowTable.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace
{
constexpr qint64 Ms = 1000;
using Pattern = QList<QPair<int, int>>; // ms after the press, raw value of 50

struct World : ShellWorld
{
    QPointer<Auto> window;

    explicit World(int commandMode = 0, const QByteArray &settings = {})
    {
        link.ConnectDrive();
        set(27, commandMode);
        if (!settings.isEmpty()) {
            QFile file(state.settingsFilePath);
            if (file.open(QIODevice::WriteOnly))
                file.write(settings);
        }
        shell.registerWindow(WindowKind::AutomaticCommand, [this](int) { return new Auto(shell, WindowRowOf(WindowKind::AutomaticCommand)); });
    }
    void open() { window = qobject_cast<Auto *>(shell.openWindow(WindowKind::AutomaticCommand)); }
    QPushButton *button(const QString &name) { return Child<QPushButton>(window, name); }
    QLineEdit *box(const char *name) { return Child<QLineEdit>(window, QString::fromLatin1(name)); }
    // Types a value and leaves the field with Enter.
    void type(const char *name, const QString &text)
    {
        QLineEdit *b = box(name);
        b->setFocus();
        b->setText(text);
        QTest::keyClick(b, Qt::Key_Return);
    }
    void mode(int m) { QTest::mouseClick(button(QStringLiteral("ButtonAutoMode(%1)").arg(m)), Qt::LeftButton); }
    void run() { QTest::mouseClick(button(QStringLiteral("ButtonRun")), Qt::LeftButton); }
    // Lets the timers tick on the virtual clock until the given time.
    void runUntil(qint64 endUs)
    {
        while (auto due = window->nextDueUs()) {
            if (*due > endUs)
                break;
            clock().advanceTo(*due);
            window->runDue();
        }
        clock().advanceTo(endUs);
    }
    // The writes of 50 since a time, in ms after it (rounded to 10 ms).
    Pattern history(qint64 sinceUs)
    {
        Pattern pattern;
        for (const SimCommandInput::Write &write : drive().commandInput().history()) {
            if (write.timeUs >= sinceUs)
                pattern.append({int((write.timeUs - sinceUs + 5 * Ms) / (10 * Ms)) * 10, write.value});
        }
        return pattern;
    }
};
} // namespace

class tst_auto_command : public QObject
{
    Q_OBJECT

private slots:
    void pulsePatterns_data();
    void pulsePatterns();
    void stopConfirmsZero_data();
    void stopConfirmsZero();
    void fields_data();
    void fields();
    void digitalModeQuestionAndRestore();
    void slopeEdges();
    void loopModeChangeKeepsRawAmplitude();
    void configurationSavedAndLoaded();
    void slowLineSkipsTicks();
    void amplitudeAppliedDuringRun();
    void lowestAmplitudeAlternates();
};

void tst_auto_command::pulsePatterns_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("tx");
    QTest::addColumn<QString>("period");
    QTest::addColumn<int>("runMs"); // 0: the run ends by itself
    QTest::addColumn<Pattern>("pattern");

    // 300 RPM at the digital command scale 0.23125 RPM a unit: 1297.
    const int a = 1297;
    QTest::newRow("mode 1, tx 100, T 500") << 1 << "100" << "500" << 1750
                                           << Pattern{{0, a}, {100, 0}, {500, a}, {600, 0}, {1000, a},
                                                      {1100, 0}, {1500, a}, {1600, 0}, {1750, 0}};
    QTest::newRow("mode 2, T 200 <= tx 500: square wave") << 2 << "500" << "200" << 900
                                                          << Pattern{{0, a}, {200, -a}, {400, a}, {600, -a}, {800, a}, {900, 0}};
    QTest::newRow("mode 2, tx 100, T 500") << 2 << "100" << "500" << 1200
                                           << Pattern{{0, a}, {100, 0}, {500, -a}, {600, 0}, {1000, a}, {1100, 0}, {1200, 0}};
    QTest::newRow("mode 1, T 300 <= tx 300: A stays on") << 1 << "300" << "300" << 1000
                                                         << Pattern{{0, a}, {300, a}, {600, a}, {900, a}, {1000, 0}};
    QTest::newRow("mode 0, one pulse of 300 ms") << 0 << "300" << "500" << 0 << Pattern{{0, a}, {300, 0}, {300, 0}};
}

void tst_auto_command::pulsePatterns()
{
    QFETCH(int, mode);
    QFETCH(QString, tx);
    QFETCH(QString, period);
    QFETCH(int, runMs);
    QFETCH(Pattern, pattern);

    World w;
    w.open();
    w.mode(mode);
    w.type("TxtAValue", QStringLiteral("300"));
    w.type("TxtTxValue", tx);
    w.type("TxtTValue", period);
    QCOMPARE(w.window->amplitudeRaw(), 1297);
    const qint64 start = w.now();
    w.run();
    QVERIFY(w.window->isRunning());
    // The button says that a run is on, and how it ends.
    QCOMPARE(w.button(QStringLiteral("ButtonRun"))->text(), Auto::RunningCaption);
    w.runUntil(start + (runMs ? runMs : 5000) * Ms);
    if (runMs) {
        QVERIFY(w.window->isRunning());
        w.run(); // released
    }
    QVERIFY(!w.window->isRunning());
    QVERIFY(!w.button(QStringLiteral("ButtonRun"))->isChecked());
    QCOMPARE(w.button(QStringLiteral("ButtonRun"))->text(), Auto::RunCaption);
    QCOMPARE(w.history(start), pattern);
    QCOMPARE(w.drive().parameter(50), 0);
    QVERIFY(!w.window->nextDueUs());
    QVERIFY(!w.state.flags.QuietWrite);
    QVERIFY(w.person.messages.isEmpty()); // no save reminders during the run
}

void tst_auto_command::stopConfirmsZero_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("zeroWrites");
    QTest::addColumn<bool>("warned");

    QTest::addColumn<int>("argument");
    QTest::addColumn<bool>("atZero"); // 50 of the drive after the stop

    using K = SimLine::FaultKind;
    QTest::newRow("acknowledge lost: the read-back confirms") << int(K::Drop) << 1 << false << 1 << true;
    // Read-back late: written again; then the drive is taken offline and the
    // warning says 0 was not confirmed.
    QTest::newRow("replies late: written again, then warned") << int(K::Delay) << 2 << true << 300 << true;
    QTest::newRow("drive silent: warned") << int(K::Silent) << 1 << true << 1 << false;
}

// Stopping writes 0 and reads it back: a lost frame never leaves the motor
// running while the window shows it stopped.
void tst_auto_command::stopConfirmsZero()
{
    QFETCH(int, fault);
    QFETCH(int, zeroWrites);
    QFETCH(bool, warned);
    QFETCH(int, argument);
    QFETCH(bool, atZero);

    World w;
    w.open();
    w.mode(1);
    w.type("TxtAValue", QStringLiteral("300"));
    w.type("TxtTxValue", QStringLiteral("1000"));
    w.type("TxtTValue", QStringLiteral("2000"));
    w.run();
    QCOMPARE(w.drive().parameter(50), 1297);
    w.transport.clearWritten();
    w.fault(SimLine::FaultKind(fault), argument);
    w.run();
    QVERIFY(!w.window->isRunning());
    QCOMPARE(w.writesOf(50), zeroWrites);
    QCOMPARE(w.person.messages.size(), warned ? 1 : 0);
    if (warned)
        QCOMPARE(w.person.messages[0].title, QStringLiteral("Warning"));
    QCOMPARE(w.drive().parameter(50), atZero ? 0 : 1297);
}

void tst_auto_command::fields_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");

    QTest::newRow("tx 40000 shows 32767") << QByteArray("TxtTxValue") << "40000" << "32767";
    QTest::newRow("tx 0 keeps the stored value") << QByteArray("TxtTxValue") << "0" << "250";
    QTest::newRow("T not a number keeps the stored value") << QByteArray("TxtTValue") << "abc" << "800";
    QTest::newRow("T with a comma") << QByteArray("TxtTValue") << "99,6" << "99,6";
    QTest::newRow("A rounded to the scale") << QByteArray("TxtAValue") << "299.9" << "300";
    QTest::newRow("A limited to a word") << QByteArray("TxtAValue") << "99999" << "7577";
}

void tst_auto_command::fields()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);

    World w(0, "[AUTOMATIC_COMMAND]\r\nMODE=1\r\nA=0\r\nTx=250\r\nT=800\r\n");
    w.open();
    w.type(field.constData(), typed);
    QCOMPARE(w.box(field.constData())->text(), shown);
    QCOMPARE(w.writesOf(50), 0); // applying a field writes nothing to the drive
}

void tst_auto_command::digitalModeQuestionAndRestore()
{
    // Opened in analog mode, switched to digital; closing restores analog.
    {
        World w(1);
        w.open();
        QCOMPARE(w.person.messages.size(), 1);
        QCOMPARE(w.person.messages[0].text, QStringLiteral("Drive is not in digital command mode.\n"
                                                           "Automatic command available only in digital\n"
                                                           "Would you to set the drive in digital mode ?"));
        QCOMPARE(w.drive().parameter(27), 0);
        QCOMPARE(w.window->priorCommandMode(), 1);
        w.window->close();
        QCOMPARE(w.person.messages.size(), 2);
        QCOMPARE(w.person.messages[1].text, QStringLiteral("Before the automatic command was started,\n"
                                                           "the drive was not in digital mode\n"
                                                           "Would you to restore the original mode ?"));
        QCOMPARE(w.drive().parameter(27), 1);
    }
    // Answered No at the press: the sequence runs anyway on the current mode.
    {
        World w(0);
        w.open();
        w.set(27, 1);
        w.person.answers.enqueue(PersonService::Answer::No);
        w.type("TxtAValue", QStringLiteral("300"));
        w.type("TxtTxValue", QStringLiteral("100"));
        w.run();
        QCOMPARE(w.person.messages.size(), 1);
        QVERIFY(w.person.messages[0].text.startsWith(QStringLiteral("Drive is in analog command mode.")));
        QCOMPARE(w.drive().parameter(27), 1);
        QCOMPARE(w.drive().parameter(50), 1297);
        w.window->close();
        QCOMPARE(w.drive().parameter(50), 0);
        QCOMPARE(w.person.messages.size(), 1); // nothing to restore
    }
}

void tst_auto_command::slopeEdges()
{
    World w;
    w.set(29, 100);
    w.open();
    QVERIFY(w.button(QStringLiteral("ButtonEdgeOblic"))->isChecked());
    QVERIFY(w.box("TxtDValue")->isVisible());
    QCOMPARE(w.box("TxtDValue")->text(), QStringLiteral("5400"));
    QCOMPARE(Child<QLabel>(w.window, QStringLiteral("LblDUnit"))->text(), QStringLiteral("RPM/s"));
    w.type("TxtDValue", QStringLiteral("1080"));
    QCOMPARE(w.drive().parameter(29), 20);
    QTest::mouseClick(w.button(QStringLiteral("ButtonEdgeRight")), Qt::LeftButton);
    QCOMPARE(w.drive().parameter(29), 0);
    QVERIFY(!w.box("TxtDValue")->isVisible());
    QCOMPARE(w.box("TxtDValue")->text(), QStringLiteral("0"));
    QTest::mouseClick(w.button(QStringLiteral("ButtonEdgeOblic")), Qt::LeftButton);
    QVERIFY(w.box("TxtDValue")->isVisible());
    QVERIFY(w.person.messages.isEmpty());
}

void tst_auto_command::loopModeChangeKeepsRawAmplitude()
{
    World w;
    w.open();
    w.type("TxtAValue", QStringLiteral("300"));
    QCOMPARE(Child<QLabel>(w.window, QStringLiteral("LblAUnit"))->text(), QStringLiteral("RPM"));
    const int raw = w.window->amplitudeRaw();
    w.set(26, 1); // current loop, set in the diagram
    // Another window, then this one again: the activation.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    w.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.window));
    QCOMPARE(Child<QLabel>(w.window, QStringLiteral("LblAUnit"))->text(), QStringLiteral("Apeak"));
    QCOMPARE(w.window->amplitudeRaw(), raw);
    QCOMPARE(w.box("TxtAValue")->text(),
             DisplayNumberOfRaw(w.state.catalogue, raw, AutoSequence::CommandParameter));
    QVERIFY(w.box("TxtAValue")->text() != QStringLiteral("300"));
    QCOMPARE(Child<QLabel>(w.window, QStringLiteral("LblDUnit"))->text(), QStringLiteral("A/s"));
}

void tst_auto_command::configurationSavedAndLoaded()
{
    World w(0, "[AUTOMATIC_COMMAND]\r\nMODE=2\r\nA=1297\r\nTx=120\r\nT=480\r\n");
    w.open();
    QVERIFY(w.button(QStringLiteral("ButtonAutoMode(2)"))->isChecked());
    QVERIFY(w.box("TxtTValue")->isEnabled());
    QCOMPARE(w.box("TxtAValue")->text(), QStringLiteral("300"));
    QCOMPARE(w.box("TxtTxValue")->text(), QStringLiteral("120"));
    QCOMPARE(w.window->amplitudeRaw(), 1297);
    w.mode(0);
    QVERIFY(!w.box("TxtTValue")->isEnabled());
    w.type("TxtTxValue", QStringLiteral("75"));
    QTest::mouseClick(w.button(QStringLiteral("ButtonSaveConfig")), Qt::LeftButton);
    const QString file = w.state.settingsFilePath;
    QCOMPARE(Profile::ReadText(file, "AUTOMATIC_COMMAND", "MODE", "", 10), QStringLiteral("0"));
    QCOMPARE(Profile::ReadText(file, "AUTOMATIC_COMMAND", "A", "", 10), QStringLiteral("1297"));
    QCOMPARE(Profile::ReadText(file, "AUTOMATIC_COMMAND", "Tx", "", 10), QStringLiteral("75"));
    QCOMPARE(Profile::ReadText(file, "AUTOMATIC_COMMAND", "T", "", 10), QStringLiteral("480"));

    // The main window closing with layouts saved: configuration and record 2.
    w.type("TxtTValue", QStringLiteral("900"));
    w.state.settings.SaveWindowsWhenQuit = true;
    w.state.flags.MainWindowClosing = true;
    w.window->close();
    QCOMPARE(Profile::ReadText(file, "AUTOMATIC_COMMAND", "T", "", 10), QStringLiteral("900"));
    QVERIFY(w.state.settings.WindowLayoutList.startsWith(QStringLiteral(",2,")));
}

// tx 10 ms and T 20 ms on a 9600-baud line: two writes take longer than a period.
// Each timer event writes at most twice (ticks due meanwhile are skipped, not worked
// off), so the run button's release is seen after a write or two; the drive still
// gets whole pulses.
void tst_auto_command::slowLineSkipsTicks()
{
    World w;
    w.line.setPaced(true);
    w.open();
    w.mode(1);
    w.type("TxtAValue", QStringLiteral("300"));
    w.type("TxtTxValue", QStringLiteral("10"));
    w.type("TxtTValue", QStringLiteral("20"));
    const qint64 start = w.now();
    w.run();
    int mostWrites = 0;
    int events = 0;
    while (auto due = w.window->nextDueUs()) {
        if (w.now() - start > 3000 * Ms)
            break;
        w.clock().advanceTo(*due);
        const int before = w.writesOf(50);
        w.window->runDue();
        mostWrites = qMax(mostWrites, w.writesOf(50) - before);
        ++events;
    }
    QVERIFY2(mostWrites <= 2, qPrintable(QStringLiteral("%1 writes in one timer event").arg(mostWrites)));
    QVERIFY(events > 50);
    const qint64 released = w.now();
    w.run(); // released
    QVERIFY(!w.window->isRunning());
    const Pattern pattern = w.history(start);
    QVERIFY(pattern.size() > 50);
    // Pulses and pulse ends take turns; the stop is the last write, within a period and
    // a write of the release.
    for (int i = 1; i + 1 < pattern.size(); ++i)
        QVERIFY(pattern[i].second != pattern[i - 1].second);
    QCOMPARE(pattern.last().second, 0);
    QVERIFY(pattern.last().first <= int((released - start) / Ms) + 20 + 20);
    QCOMPARE(w.drive().parameter(50), 0);
}

// A new amplitude applied during a run is what the next pulse writes.
void tst_auto_command::amplitudeAppliedDuringRun()
{
    World w;
    w.open();
    w.mode(1);
    w.type("TxtAValue", QStringLiteral("300"));
    w.type("TxtTxValue", QStringLiteral("100"));
    w.type("TxtTValue", QStringLiteral("500"));
    const qint64 start = w.now();
    w.run();
    w.runUntil(start + 700 * Ms);
    w.type("TxtAValue", QStringLiteral("600"));
    QCOMPARE(w.window->amplitudeRaw(), 2595);
    QCOMPARE(w.window->runningAmplitude(), 2595);
    w.runUntil(start + 1200 * Ms);
    w.run();
    QCOMPARE(w.history(start), (Pattern{{0, 1297}, {100, 0}, {500, 1297}, {600, 0}, {1000, 2595}, {1100, 0}, {1200, 0}}));
}

// -32768 has no opposite in a word: the amplitude stops at -32767 so that the
// alternating mode alternates (a stored configuration may hold -32768).
void tst_auto_command::lowestAmplitudeAlternates()
{
    World w(0, "[AUTOMATIC_COMMAND]\r\nMODE=2\r\nA=-32768\r\nTx=500\r\nT=200\r\n");
    w.open();
    QCOMPARE(w.window->amplitudeRaw(), -32767);
    const qint64 start = w.now();
    w.run();
    w.runUntil(start + 500 * Ms);
    w.run();
    QCOMPARE(w.history(start), (Pattern{{0, -32767}, {200, 32767}, {400, -32767}, {500, 0}}));
}

QTEST_MAIN(tst_auto_command)
#include "tst_auto_command.moc"
