// The step response window on the simulator behind a real pseudo-terminal: its
// buttons record and measure steps, keep the tries, sweep a gain and always put the
// original gain and a stopped command back; bad input writes nothing; while a step
// runs nothing else reaches the drive; the tries come back with the layout.
#include "Controls.h"
#include "PtyWorld.h"
#include "auto/ui/Auto.h"
#include "setup/ui/SCHEMA.h"
#include "shell/ui/WindowTable.h"
#include "core/PersonService.h"
#include "tuning/ui/StepResponse.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace
{
// The simulator in digital command mode and the window on it, a step of the speed
// loop well inside the current limit on a short time base.
struct StepWindowWorld : PtyShellWorld
{
    StepResponse *window = nullptr;

    // savedTries: the tries file the window finds beside the settings, when given.
    bool open(const QByteArray &savedTries = {})
    {
        if (!startOnline() || !sim.setParameter(1, 27, 0))
            return false;
        if (!savedTries.isEmpty()) {
            QFile file(StepResponse::TriesFilePath(state.settingsFilePath));
            if (!file.open(QIODevice::WriteOnly) || file.write(savedTries) != savedTries.size())
                return false;
        }
        shell.registerWindow(WindowKind::StepResponse,
                             [this](int) { return new StepResponse(shell, WindowRowOf(WindowKind::StepResponse)); });
        window = qobject_cast<StepResponse *>(shell.openWindow(WindowKind::StepResponse));
        if (!window)
            return false;
        setLevels(u"10"_s, u"50"_s);
        auto *timeBase = Child<QComboBox>(window, u"ComboTimeBase"_s);
        timeBase->setCurrentIndex(timeBase->findData(3));
        return true;
    }
    void setLevels(const QString &from, const QString &to)
    {
        Child<QLineEdit>(window, u"TextFrom"_s)->setText(from);
        Child<QLineEdit>(window, u"TextTo"_s)->setText(to);
    }
    void press(const QString &name) { QTest::mouseClick(Child<QPushButton>(window, name), Qt::LeftButton); }
    // The writes that reached the drive over the line, "P:V" each.
    QStringList writes()
    {
        const QStringList words = sim.command(u"writes 1"_s).split(u' ', Qt::SkipEmptyParts);
        return words.mid(3);
    }
    QString cell(int row, int column) const
    {
        const QTableWidgetItem *item = Child<QTableWidget>(window, u"TableTries"_s)->item(row, column);
        return item ? item->text() : QString();
    }
    // A figure of the table as a number ("- (reason)" gives NaN).
    double figure(int row, int column) const
    {
        bool ok = false;
        const double value = cell(row, column).toDouble(&ok);
        return ok ? value : qQNaN();
    }
};

enum Column { ColTry, ColGains, ColLevels, ColRise, ColPeak, ColOvershoot, ColSettling, ColError, ColResolution, ColNote };

// The simulated drive's command word of a speed, below 6000 RPM of 23.
int SpeedWord(double rpm)
{
    return qRound(rpm / 0.23125);
}

// Presses Step with a record long enough to fall silent in, and the drive stops
// answering once the step level is in it: the stop cannot be confirmed.
void LeaveTheCommandAtTheStepLevel(StepWindowWorld &w)
{
    auto *timeBase = Child<QComboBox>(w.window, u"ComboTimeBase"_s);
    timeBase->setCurrentIndex(timeBase->findData(50));
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (w.sim.parameter(1, 50) == SpeedWord(50)) {
            w.sim.command(u"silent on"_s);
            watch.stop();
        }
    });
    watch.start();
    w.press(u"ButtonStep"_s);
}
} // namespace

class tst_tuning_step_window : public QObject
{
    Q_OBJECT
private slots:
    void stepsAreKeptWithTheirGains();
    void badInputWritesNothing_data();
    void badInputWritesNothing();
    void sweepMarksTheBestAndPutsTheGainBack();
    void gainLeftChangedIsSaidUntilItIsBack();
    void abortEndsTheSweepWithTheGainBack();
    void nothingElseReachesTheDriveDuringAStep();
    void triesAreExportedAndComeBackWithTheLayout();
    void openedFromTheLoopDiagramAndTheAutomaticCommand();
    void doctoredGainsAreNeverStored_data();
    void doctoredGainsAreNeverStored();
    void figuresSayTheirResolution_data();
    void figuresSayTheirResolution();
    void nothingMovesBeforeYes_data();
    void nothingMovesBeforeYes();
    void commandWordFollowsTheMaximumSpeedReadNow();
    void stopThatFailedIsRetriedUntilConfirmed();
    void closingKeepsThePendingRestore();
    void anotherWindowHoldingTheLineIsNamed_data();
    void anotherWindowHoldingTheLineIsNamed();
};

void tst_tuning_step_window::stepsAreKeptWithTheirGains()
{
    StepWindowWorld w;
    QVERIFY(w.open());
    const int original = *w.sim.parameter(1, 20);
    w.press(u"ButtonStep"_s);
    QVERIFY(w.sim.setParameter(1, 20, 2 * original));
    w.press(u"ButtonStep"_s);

    QCOMPARE(w.window->tries().count(), 2);
    QCOMPARE(w.cell(0, ColTry), u"Try 1"_s);
    QVERIFY2(w.cell(0, ColGains).startsWith(u"20=%1 "_s.arg(original)), qPrintable(w.cell(0, ColGains)));
    QVERIFY2(w.cell(1, ColGains).startsWith(u"20=%1 "_s.arg(2 * original)), qPrintable(w.cell(1, ColGains)));
    // The larger proportional gain rises faster.
    QVERIFY2(w.figure(1, ColRise) < w.figure(0, ColRise), qPrintable(w.cell(0, ColRise) + u" / "_s + w.cell(1, ColRise)));
    // The motor's move was accepted once, and each step ended stopped.
    const QStringList moves = w.person.texts().filter(u"The motor will move"_s);
    QCOMPARE(moves.size(), 1);
    QCOMPARE(*w.sim.parameter(1, 50), 0);
    QVERIFY(w.writes().endsWith(u"50:0"_s));
    // Nothing else written but the command and the recorder's set-up (41 to 46).
    for (const QString &write : w.writes()) {
        const int parameter = write.section(u':', 0, 0).toInt();
        QVERIFY2(parameter == 50 || (parameter >= 41 && parameter <= 46), qPrintable(write));
    }
}

void tst_tuning_step_window::badInputWritesNothing_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("sweep");   // empty: Step, else Sweep with this list
    QTest::addColumn<QString>("message");
    QTest::newRow("from not a number") << u"ten"_s << u"50"_s << QString() << u"as numbers"_s;
    QTest::newRow("empty level") << QString() << u"50"_s << QString() << u"as numbers"_s;
    QTest::newRow("same levels") << u"50"_s << u"50"_s << QString() << u"are the same"_s;
    QTest::newRow("beyond the maximum speed") << u"0"_s << u"99999"_s << QString() << u"beyond the maximum speed"_s;
    QTest::newRow("sweep of no gain") << u"10"_s << u"50"_s << u"25: 1, 2"_s << u"not a gain of this loop"_s;
    QTest::newRow("sweep value not a number") << u"10"_s << u"50"_s << u"20: 80, x"_s << u"\"x\" is not a value"_s;
    QTest::newRow("sweep value too large") << u"10"_s << u"50"_s << u"20: 40000"_s << u"not a value of 0 to 32767"_s;
    QTest::newRow("sweep without a gain") << u"10"_s << u"50"_s << u"80, 100"_s << u"Type the gain"_s;
    // Read whole or not at all: "3<NUL>2767" is not the value 3.
    QTest::newRow("sweep value cut at a NUL") << u"10"_s << u"50"_s << u"20: 0,3\u0000" "2767"_s << u"control character"_s;
    QTest::newRow("sweep gain cut at a NUL") << u"10"_s << u"50"_s << u"2\u0000" "1: 80"_s << u"control character"_s;
    QTest::newRow("sweep value with two signs") << u"10"_s << u"50"_s << u"20: --80"_s << u"\"--80\" is not a value"_s;
}

void tst_tuning_step_window::badInputWritesNothing()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, sweep);
    QFETCH(QString, message);
    StepWindowWorld w;
    QVERIFY(w.open());
    w.setLevels(from, to);
    if (sweep.isEmpty()) {
        w.press(u"ButtonStep"_s);
    } else {
        Child<QLineEdit>(w.window, u"TextSweep"_s)->setText(sweep);
        QCOMPARE(Child<QLineEdit>(w.window, u"TextSweep"_s)->text(), sweep); // the box holds it whole
        w.press(u"ButtonSweep"_s);
    }
    QVERIFY2(w.person.texts().join(u'\n').contains(message), qPrintable(w.person.texts().join(u'\n')));
    QCOMPARE(w.writes(), QStringList());
    QCOMPARE(w.window->tries().count(), 0);
}

void tst_tuning_step_window::sweepMarksTheBestAndPutsTheGainBack()
{
    StepWindowWorld w;
    QVERIFY(w.open());
    const int original = *w.sim.parameter(1, 21);
    // The integral gain: more of it, more overshoot; the limit leaves only the lowest.
    Child<QLineEdit>(w.window, u"TextSweep"_s)->setText(u"21: %1, %2, %3"_s.arg(original / 2).arg(original).arg(4 * original));
    // While it runs, the window says which value is in the drive.
    QStringList shown;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QString text = Child<QLabel>(w.window, u"LblMessage"_s)->text();
        if (w.window->running() && !shown.contains(text))
            shown << text;
    });
    watch.start();
    w.press(u"ButtonSweep"_s);
    watch.stop();
    QCOMPARE(shown, (QStringList{u"Sweep running: parameter 21 = %1 (1 of 3)."_s.arg(original / 2),
                                 u"Sweep running: parameter 21 = %1 (2 of 3)."_s.arg(original),
                                 u"Sweep running: parameter 21 = %1 (3 of 3)."_s.arg(4 * original)}));

    QCOMPARE(w.window->tries().count(), 3);
    QVERIFY2(w.figure(0, ColOvershoot) < w.figure(2, ColOvershoot) || std::isnan(w.figure(0, ColOvershoot)),
             qPrintable(w.cell(0, ColOvershoot) + u" / "_s + w.cell(2, ColOvershoot)));
    QCOMPARE(*w.sim.parameter(1, 21), original);
    QCOMPARE(*w.sim.parameter(1, 50), 0);
    QVERIFY(w.writes().endsWith(u"21:%1"_s.arg(original)) || w.writes().contains(u"21:%1"_s.arg(original)));
    QVERIFY2(Child<QLabel>(w.window, u"LblMessage"_s)->text().contains(u"back at %1"_s.arg(original)),
             qPrintable(Child<QLabel>(w.window, u"LblMessage"_s)->text()));
    QVERIFY(w.window->restoreWarning().isEmpty());

    // The best: the shortest settling within the overshoot limit (10 %), marked in the table.
    const int best = w.window->bestTry();
    QVERIFY(best >= 0);
    QVERIFY(w.cell(best, ColNote).startsWith(u"best"_s));
    QVERIFY(Child<QTableWidget>(w.window, u"TableTries"_s)->item(best, ColTry)->font().bold());
    for (int row = 0; row < 3; ++row) {
        const double overshoot = std::isnan(w.figure(row, ColOvershoot)) ? 0 : w.figure(row, ColOvershoot);
        if (row != best && overshoot <= 10)
            QVERIFY(w.figure(best, ColSettling) <= w.figure(row, ColSettling));
        if (overshoot > 10)
            QVERIFY(row != best);
    }
}

void tst_tuning_step_window::gainLeftChangedIsSaidUntilItIsBack()
{
    StepWindowWorld w;
    QVERIFY(w.open());
    const int original = *w.sim.parameter(1, 20);
    const int second = original + 50;
    Child<QLineEdit>(w.window, u"TextSweep"_s)->setText(u"20: %1, %2"_s.arg(original + 25).arg(second));
    // The drive stops answering once the sweep wrote the second value.
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (w.sim.parameter(1, 20) == second) {
            w.sim.command(u"silent on"_s);
            watch.stop();
        }
    });
    watch.start();
    w.press(u"ButtonSweep"_s);

    // The silence came during the second value's try: its stop could not be confirmed either.
    const QString warning =
        u"the original value %1 of parameter 20 could not be written back; the command (parameter 50) could not be confirmed at 0"_s.arg(original);
    QCOMPARE(w.window->restoreWarning(), warning);
    QCOMPARE(*w.sim.parameter(1, 20), second);
    // No new step while the gain is not back.
    w.person.messages.clear();
    w.press(u"ButtonStep"_s);
    QVERIFY(w.person.texts().join(u'\n').contains(u"Write the original gain back first"_s));
    QCOMPARE(w.window->restoreWarning(), warning);

    // The drive answers again: the window puts the gain back on its own and stops saying so.
    w.sim.command(u"silent off"_s);
    QTRY_COMPARE_WITH_TIMEOUT(*w.sim.parameter(1, 20), original, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(w.window->restoreWarning().isEmpty(), 5000);
    QCOMPARE(*w.sim.parameter(1, 50), 0);
}

void tst_tuning_step_window::abortEndsTheSweepWithTheGainBack()
{
    StepWindowWorld w;
    QVERIFY(w.open());
    const int original = *w.sim.parameter(1, 20);
    // A long record to abort in the middle of.
    auto *timeBase = Child<QComboBox>(w.window, u"ComboTimeBase"_s);
    timeBase->setCurrentIndex(timeBase->findData(500));
    Child<QLineEdit>(w.window, u"TextSweep"_s)->setText(u"20: %1, %2, %3"_s.arg(original + 10).arg(original + 20).arg(original + 30));
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (w.sim.parameter(1, 20) == original + 10 && Child<QPushButton>(w.window, u"ButtonAbort"_s)->isEnabled()) {
            QTest::mouseClick(Child<QPushButton>(w.window, u"ButtonAbort"_s), Qt::LeftButton);
            watch.stop();
        }
    });
    watch.start();
    QElapsedTimer elapsed;
    elapsed.start();
    w.press(u"ButtonSweep"_s);
    // Well before the first record of 5 s would have ended.
    QVERIFY2(elapsed.elapsed() < 5000, qPrintable(QString::number(elapsed.elapsed())));
    // Where the gain stands is said with the abort.
    QCOMPARE(Child<QLabel>(w.window, u"LblMessage"_s)->text(), u"Sweep aborted; parameter 20 is back at %1."_s.arg(original));
    QCOMPARE(*w.sim.parameter(1, 20), original);
    QCOMPARE(*w.sim.parameter(1, 50), 0);
    QCOMPARE(w.window->tries().count(), 0);
    QVERIFY(!w.window->running());
}

void tst_tuning_step_window::nothingElseReachesTheDriveDuringAStep()
{
    StepWindowWorld w;
    QVERIFY(w.open());
    // Another window's write while the step runs: refused, never on the line.
    bool tried = false;
    bool taken = true;
    QTimer other;
    other.setInterval(2);
    QObject::connect(&other, &QTimer::timeout, [&] {
        if (w.window->running() && !tried) {
            tried = true;
            taken = w.link.WriteParameter(1, 123, 31);
        }
    });
    other.start();
    w.press(u"ButtonStep"_s);
    QVERIFY(tried);
    QVERIFY(!taken);
    QCOMPARE(w.window->tries().count(), 1);
    for (const QString &write : w.writes())
        QVERIFY2(!write.startsWith(u"31:"_s), qPrintable(write));
}

void tst_tuning_step_window::triesAreExportedAndComeBackWithTheLayout()
{
    StepWindowWorld w;
    QVERIFY(w.open());
    w.press(u"ButtonStep"_s);
    w.setLevels(u"50"_s, u"10"_s);
    w.press(u"ButtonStep"_s);
    QCOMPARE(w.window->tries().count(), 2);
    const double rise = w.window->tries().at(1).step.figures.riseTime.value;
    const double before = w.window->tries().at(1).step.record.levelBefore;

    const QString csv = w.folder.filePath(u"steps.csv"_s);
    const QString svg = w.folder.filePath(u"steps.svg"_s);
    const QString png = w.folder.filePath(u"steps.png"_s);
    w.person.fileAnswers << csv << svg << png;
    w.press(u"ButtonExportCsv"_s);
    w.press(u"ButtonExportPicture"_s);
    w.press(u"ButtonExportPicture"_s);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QVERIFY(lines[0].startsWith("Try,Loop,Unit,From,To,Gains"));
    // A header and one row a sample of each try, CR LF ends.
    const int samples = int(w.window->tries().at(0).step.record.response.size() + w.window->tries().at(1).step.record.response.size());
    QCOMPARE(lines.size(), 1 + samples + 1);
    const QList<QByteArray> first = lines[1].split(',');
    QCOMPARE(first.mid(0, 3), (QList<QByteArray>{"Try 1", "speed", "RPM"}));
    // The levels as the drive's command word holds them.
    QVERIFY2(qAbs(first[3].toDouble() - 10) < 0.25 && qAbs(first[4].toDouble() - 50) < 0.25, lines[1].constData());
    QVERIFY(lines.last().isEmpty() && lines[1].endsWith('\r'));
    QFile svgFile(svg);
    QVERIFY(svgFile.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svgFile);
    while (!xml.atEnd())
        xml.readNext();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(QImage(png).size(), QSize(1200, 675));
    // The report gets the exported picture and the figures table.
    w.press(u"ButtonAddToReport"_s);
    QCOMPARE(w.state.reportPictures.size(), 1);
    const ReportPicture added = w.state.reportPictures.items()[0];
    QCOMPARE(added.title, u"Step response"_s);
    QCOMPARE(QImage::fromData(added.png, "PNG").convertToFormat(QImage::Format_RGB32),
             QImage(png).convertToFormat(QImage::Format_RGB32));
    QVERIFY2(added.settings.contains(u"Try 1"_s) && added.settings.contains(u"Try 2"_s), qPrintable(added.settings));

    // The main window closes with its layout: the tries are saved and a new window has them.
    w.state.settings.SaveWindowsWhenQuit = true;
    w.state.flags.MainWindowClosing = true;
    w.window->closeWindow();
    w.state.flags.MainWindowClosing = false;
    QTRY_VERIFY(!w.shell.findWindow(WindowKind::StepResponse));
    auto *again = qobject_cast<StepResponse *>(w.shell.openWindow(WindowKind::StepResponse));
    QVERIFY(again);
    QCOMPARE(again->tries().count(), 2);
    QCOMPARE(again->tries().at(1).step.record.levelBefore, before);
    // The figures are measured again from the saved samples.
    QCOMPARE(again->tries().at(1).step.figures.riseTime.value, rise);
    QCOMPARE(Child<QTableWidget>(again, u"TableTries"_s)->rowCount(), 2);
}

void tst_tuning_step_window::openedFromTheLoopDiagramAndTheAutomaticCommand()
{
    StepWindowWorld w;
    QVERIFY(w.open());
    w.window->closeWindow();
    QTRY_VERIFY(!w.shell.findWindow(WindowKind::StepResponse));
    w.shell.registerWindow(WindowKind::LoopDiagram, [&w](int) { return new SCHEMA(w.shell, WindowRowOf(WindowKind::LoopDiagram)); });
    w.shell.registerWindow(WindowKind::AutomaticCommand,
                           [&w](int) { return new Auto(w.shell, WindowRowOf(WindowKind::AutomaticCommand)); });
    for (const WindowKind kind : {WindowKind::LoopDiagram, WindowKind::AutomaticCommand}) {
        QWidget *from = w.shell.openWindow(kind);
        QVERIFY(from);
        QTest::mouseClick(Child<QPushButton>(from, u"ButtonStepResponse"_s), Qt::LeftButton);
        auto *opened = qobject_cast<StepResponse *>(w.shell.findWindow(WindowKind::StepResponse));
        QVERIFY(opened);
        opened->closeWindow();
        QTRY_VERIFY(!w.shell.findWindow(WindowKind::StepResponse));
    }
}

void tst_tuning_step_window::doctoredGainsAreNeverStored_data()
{
    QTest::addColumn<QString>("gains"); // the saved try's gains, as the file holds them
    QTest::addColumn<QString>("reason");
    QTest::newRow("the command mode") << u"[[20,800],[27,1]]"_s << u"parameter 27 is not a gain of the speed loop"_s;
    QTest::newRow("a parameter with a fraction") << u"[[20.5,1000]]"_s << u"parameter 20.5 is not a gain of the speed loop"_s;
    QTest::newRow("a value beyond a word") << u"[[21,1e10]]"_s << u"10000000000 is not a value of 0 to 32767 for parameter 21"_s;
}

void tst_tuning_step_window::doctoredGainsAreNeverStored()
{
    QFETCH(QString, gains);
    QFETCH(QString, reason);
    // A try as the window saves it, its gains changed by hand.
    QString samples;
    for (int i = 0; i < 80; ++i)
        samples += (i ? u","_s : QString()) + (i < 8 ? u"10"_s : u"50"_s);
    const QByteArray file = u"[{\"number\":1,\"loop\":\"speed\",\"from\":10,\"to\":50,\"rawFrom\":43,\"rawTo\":216,"
                            "\"msPerDivision\":3,\"bandPercent\":2,\"gains\":%1,\"msPerSample\":0.375,"
                            "\"command\":[%2],\"response\":[%2]}]"_s.arg(gains, samples).toUtf8();
    StepWindowWorld w;
    QVERIFY(w.open(file));
    QCOMPARE(w.window->tries().count(), 1);
    QVERIFY2(w.cell(0, ColNote).contains(reason), qPrintable(w.cell(0, ColNote)));

    w.person.answers << PersonService::Answer::Yes;
    w.press(u"ButtonStore"_s);
    QVERIFY2(w.person.texts().join(u'\n').contains(u"The gains of Try 1 cannot be stored, nothing written: %1."_s.arg(reason)),
             qPrintable(w.person.texts().join(u'\n')));
    QCOMPARE(w.writes(), QStringList());
    QCOMPARE(*w.sim.parameter(1, 27), 0);
}

void tst_tuning_step_window::figuresSayTheirResolution_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<double>("count"); // one count of the record, RPM
    QTest::addColumn<bool>("widened"); // the 2 % band is narrower than the count
    // The levels and half a step over them fill the 8-bit sample: 320 RPM at 3.7 RPM a
    // count, and 225 RPM at 1.85 (its largest sample 121.6 counts of 127).
    QTest::newRow("80 RPM from 200") << u"200"_s << u"280"_s << 3.7 << true;
    QTest::newRow("150 RPM from 0") << u"0"_s << u"150"_s << 1.85 << false;
}

void tst_tuning_step_window::figuresSayTheirResolution()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(double, count);
    QFETCH(bool, widened);
    StepWindowWorld w;
    QVERIFY(w.open());
    w.setLevels(from, to);
    w.press(u"ButtonStep"_s);
    QCOMPARE(w.window->tries().count(), 1);
    const StepTry &step = w.window->tries().at(0).step;
    // The drive's scale of 68 is a single-precision 0.925.
    QVERIFY2(std::abs(step.record.resolution - count) < 1e-6, qPrintable(QString::number(step.record.resolution)));
    const QString countText = QString::number(count, 'f', 2) + u" RPM"_s;
    QCOMPARE(w.cell(0, ColResolution), countText);
    const QString widenedNote = u"settling band \u00b1%1, widened to the record's resolution"_s.arg(countText);
    QVERIFY2(w.cell(0, ColNote).contains(widenedNote) == widened, qPrintable(w.cell(0, ColNote)));
    QCOMPARE(step.figures.bandWidened, widened);
    // The loop holds its command: against the recorded command no error is left beyond a count.
    QVERIFY2(step.figures.steadyStateError.available && std::abs(step.figures.steadyStateError.value) <= count * 1.001,
             qPrintable(w.cell(0, ColError)));
    QVERIFY2(w.cell(0, ColError).endsWith(u" RPM"_s), qPrintable(w.cell(0, ColError)));

    w.press(u"ButtonAddToReport"_s);
    QCOMPARE(Child<QLabel>(w.window, u"LblMessage"_s)->text(), u"Added to the report: the plot and the figures of 1 try."_s);
}

void tst_tuning_step_window::nothingMovesBeforeYes_data()
{
    using Answer = PersonService::Answer;
    QTest::addColumn<QString>("to");
    QTest::addColumn<QList<Answer>>("answers"); // to digital mode, to "the motor will move"
    QTest::addColumn<QStringList>("firstWrites");
    QTest::addColumn<QString>("message");
    QTest::newRow("cancel at the motor's move") << u"50"_s << QList<Answer>{Answer::Yes, Answer::Cancel} << QStringList()
                                               << u"The motor will move"_s;
    QTest::newRow("level beyond the maximum speed") << u"99999"_s << QList<Answer>{Answer::Yes, Answer::Ok} << QStringList()
                                                    << u"beyond the maximum speed"_s;
    // The command left at 2000 by earlier work goes to 0 before digital mode takes it up.
    QTest::newRow("both agreed") << u"50"_s << QList<Answer>{Answer::Yes, Answer::Ok} << QStringList{u"50:0"_s, u"27:0"_s}
                                 << u"The motor will move"_s;
}

void tst_tuning_step_window::nothingMovesBeforeYes()
{
    QFETCH(QString, to);
    QFETCH(QList<PersonService::Answer>, answers);
    QFETCH(QStringList, firstWrites);
    QFETCH(QString, message);
    StepWindowWorld w;
    QVERIFY(w.open());
    QVERIFY(w.sim.setParameter(1, 27, 1) && w.sim.setParameter(1, 50, 2000));
    w.setLevels(u"10"_s, to);
    for (const PersonService::Answer answer : answers)
        w.person.answers.enqueue(answer);
    w.press(u"ButtonStep"_s);
    QVERIFY2(w.person.texts().join(u'\n').contains(message), qPrintable(w.person.texts().join(u'\n')));
    QCOMPARE(w.writes().mid(0, firstWrites.size()), firstWrites);
    if (firstWrites.isEmpty()) {
        QCOMPARE(*w.sim.parameter(1, 27), 1);
        QCOMPARE(w.window->tries().count(), 0);
    } else {
        QCOMPARE(w.window->tries().count(), 1);
        QCOMPARE(*w.sim.parameter(1, 50), 0);
    }
}

void tst_tuning_step_window::commandWordFollowsTheMaximumSpeedReadNow()
{
    StepWindowWorld w;
    QVERIFY(w.open());
    // 23 raised to 6475 RPM after the drive was identified: above 6000 RPM the drive takes
    // 50 at twice the scale.
    QVERIFY(w.sim.setParameter(1, 23, 7000));
    w.setLevels(u"0"_s, u"5000"_s);
    auto *timeBase = Child<QComboBox>(w.window, u"ComboTimeBase"_s);
    timeBase->setCurrentIndex(timeBase->findData(20));
    w.press(u"ButtonStep"_s);
    const QStringList commands = w.writes().filter(u"50:"_s);
    QVERIFY(!commands.isEmpty());
    const int limitWord = qRound(7000 * 0.925 / 0.4625);
    for (const QString &command : commands)
        QVERIFY2(qAbs(command.section(u':', 1).toInt()) <= limitWord, qPrintable(commands.join(u' ')));
    QVERIFY2(commands.contains(u"50:%1"_s.arg(qRound(5000 / 0.4625))), qPrintable(commands.join(u' ')));
}

void tst_tuning_step_window::stopThatFailedIsRetriedUntilConfirmed()
{
    StepWindowWorld w;
    QVERIFY(w.open());
    LeaveTheCommandAtTheStepLevel(w);
    const QString warning = u"the command (parameter 50) could not be confirmed at 0"_s;
    QCOMPARE(w.window->restoreWarning(), warning);
    QCOMPARE(*w.sim.parameter(1, 50), SpeedWord(50));
    // No new step while the command is not back.
    w.person.messages.clear();
    const int writes = int(w.writes().size());
    w.press(u"ButtonStep"_s);
    QVERIFY2(w.person.texts().join(u'\n').contains(u"Write it back first"_s), qPrintable(w.person.texts().join(u'\n')));
    QCOMPARE(w.writes().size(), writes);

    // The drive answers again: identified again, its command goes to 0 and the red line goes.
    w.sim.command(u"silent off"_s);
    QTRY_COMPARE_WITH_TIMEOUT(*w.sim.parameter(1, 50), 0, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(w.window->restoreWarning().isEmpty(), 5000);
}

void tst_tuning_step_window::closingKeepsThePendingRestore()
{
    StepWindowWorld w;
    QVERIFY(w.open());
    LeaveTheCommandAtTheStepLevel(w);
    QVERIFY(!w.window->restoreWarning().isEmpty());
    // Asked: "No" keeps the window open.
    w.person.messages.clear();
    w.person.answers.enqueue(PersonService::Answer::No);
    w.window->closeWindow();
    QVERIFY2(w.person.texts().join(u'\n').contains(u"Not yet back in the drive"_s), qPrintable(w.person.texts().join(u'\n')));
    QCOMPARE(w.shell.findWindow(WindowKind::StepResponse), w.window);
    // "Yes" closes it; nothing stores what is not back, and it is put back once the drive answers.
    w.person.answers.enqueue(PersonService::Answer::Yes);
    w.window->closeWindow();
    QTRY_VERIFY(!w.shell.findWindow(WindowKind::StepResponse));
    w.sim.command(u"silent off"_s);
    w.person.messages.clear();
    w.link.StoreParametersInDrive();
    QVERIFY2(w.person.texts().join(u'\n').contains(u"Not stored"_s), qPrintable(w.person.texts().join(u'\n')));
    QVERIFY(!w.writes().contains(u"ST"_s));
    QTRY_COMPARE_WITH_TIMEOUT(*w.sim.parameter(1, 50), 0, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(w.person.texts().join(u'\n').contains(u"is back in the drive"_s), 5000);
}

void tst_tuning_step_window::anotherWindowHoldingTheLineIsNamed_data()
{
    QTest::addColumn<bool>("autoFirst");
    QTest::newRow("step pressed while the automatic command runs") << true;
    QTest::newRow("run pressed while a step runs") << false;
}

void tst_tuning_step_window::anotherWindowHoldingTheLineIsNamed()
{
    QFETCH(bool, autoFirst);
    StepWindowWorld w;
    QVERIFY(w.open());
    w.shell.registerWindow(WindowKind::AutomaticCommand,
                           [&w](int) { return new Auto(w.shell, WindowRowOf(WindowKind::AutomaticCommand)); });
    auto *automatic = qobject_cast<Auto *>(w.shell.openWindow(WindowKind::AutomaticCommand));
    QVERIFY(automatic);
    auto *run = Child<QPushButton>(automatic, u"ButtonRun"_s);
    // A repeated run: it goes on until it is stopped.
    QTest::mouseClick(Child<QPushButton>(automatic, u"ButtonAutoMode(1)"_s), Qt::LeftButton);
    for (const auto &[box, text] : {std::pair{u"TxtTxValue"_s, u"10"_s}, std::pair{u"TxtTValue"_s, u"20"_s}}) {
        auto *edit = Child<QLineEdit>(automatic, box);
        edit->setFocus();
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    w.person.messages.clear();
    if (autoFirst) {
        QTest::mouseClick(run, Qt::LeftButton);
        QVERIFY(automatic->isRunning());
        w.press(u"ButtonStep"_s);
        QVERIFY(automatic->isRunning());
        QTest::mouseClick(run, Qt::LeftButton);
        QCOMPARE(w.window->tries().count(), 0);
        // The step wrote nothing: no recorder set-up (41 to 46).
        for (const QString &write : w.writes())
            QVERIFY2(write.startsWith(u"50:"_s), qPrintable(write));
    } else {
        QTimer other;
        other.setInterval(2);
        QObject::connect(&other, &QTimer::timeout, [&] {
            if (w.window->running()) {
                other.stop();
                QTest::mouseClick(run, Qt::LeftButton);
            }
        });
        other.start();
        w.press(u"ButtonStep"_s);
        QCOMPARE(w.window->tries().count(), 1);
        QTRY_VERIFY(!run->isChecked());
        QVERIFY(!automatic->isRunning());
    }
    const QString texts = w.person.texts().join(u'\n');
    QVERIFY2(texts.contains(autoFirst ? u"\"Automatic command mode\" is using the drive"_s : u"\"Step response\" is using the drive"_s),
             qPrintable(texts));
    QVERIFY2(!texts.contains(u"The drive did not take"_s) && !texts.contains(u"could not be confirmed"_s), qPrintable(texts));
    QCOMPARE(*w.sim.parameter(1, 50), 0);
}

QTEST_MAIN(tst_tuning_step_window)
#include "tst_tuning_step_window.moc"
