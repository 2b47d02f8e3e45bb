// The eight-channel scope window offscreen against the simulated drive: reading
// with its buttons, stop and close, the three scalings and zero labels, cursor,
// values and drag, the bit editor in recorded-word mode, store and recall through
// the buttons, the picture viewer (BMP read by ImageMagick, PDF page), tiny
// windows, and opening it from the main window with Ctrl held.
#include "FileBytes.h"
#include "SimApplication.h"
#include "SimWorld.h"
#include "kit/ui/Twips.h"
#include "scope/EightChannelReading.h"
#include "scope/RecordFile.h"
#include "scope/ui/Scope8ca.h"
#include "scope/ui/Viewer.h"
#include "shell/ui/WindowTable.h"
#include "shell/ui/start.h"
#include "views/ui/BITEDIT.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using namespace EightChannel;

namespace
{
// Multiplier for the simulated clock, so startRecord's 10 * Ms advances it by 10000 of its units
// between writing the speed and starting the record.
constexpr qint64 Ms = 1000;

// Finds a descendant of type T by object name, searching the whole child tree as findChild does by
// default; when none matches it warns with the name and returns null, so a wrong name shows in the
// log before the test fails on the pointer.
template<typename T>
T *Child(QWidget *parent, const QString &name)
{
    T *child = parent->findChild<T *>(name);
    if (!child)
        qWarning("no child %s", qPrintable(name));
    return child;
}

// Shell-based test world with the drive link connected and factories for the scope and bit editor;
// every test builds its own World, so no state carries over between tests.
struct World : ShellWorld
{
    World()
    {
        link.ConnectDrive();
        shell.mainWidth = 40000;
        // The factories ignore their int argument; the scope is given its own window row and the
        // picture viewer's row, which its Print button uses to open a Viewer.
        shell.registerWindow(WindowKind::EightChannelScope, [this](int) { return new Scope8ca(shell, WindowRowOf(WindowKind::EightChannelScope), WindowRowOf(WindowKind::PictureViewer)); });
        shell.registerWindow(WindowKind::BitEditor, [this](int) { return new BITEDIT(shell, WindowRowOf(WindowKind::BitEditor)); });
    }
    // qobject_cast yields null if the shell opened anything other than a Scope8ca, so tests that
    // QVERIFY the result catch a wrong factory.
    Scope8ca *open() { return qobject_cast<Scope8ca *>(shell.openWindow(WindowKind::EightChannelScope)); }
    // A finished record of the motor speeding up (no trigger).
    void startRecord(int speed = 4000)
    {
        // Parameter 41 is written last, after the speed and the settings 44 to 46, in the same
        // order as the pseudo-terminal test's startRecord.
        link.WriteParameter(1, speed, 50);
        clock().advanceBy(10 * Ms);
        link.WriteParameter(1, 0, 44);
        link.WriteParameter(1, 0, 45);
        link.WriteParameter(1, RecorderOptions, 46);
        link.WriteParameter(1, 2, 41);
    }
    // A record waiting for a speed that never comes.
    void startWaitingRecord()
    {
        link.WriteParameter(1, 0, 50);
        // 68 << 8 puts 68 in the high byte, giving 17408.
        link.WriteParameter(1, 68 << 8, 42);
        // Written as a sum, 256 + 128 + 120 = 504; the speed of 0 written to parameter 50 keeps
        // the record waiting.
        link.WriteParameter(1, 256 + 128 + 120, 44);
        link.WriteParameter(1, 4, 45);
        link.WriteParameter(1, RecorderOptions, 46);
        // Unlike startRecord, parameter 41 gets 1 here, and the record never finishes, which the
        // stop and close tests rely on.
        link.WriteParameter(1, 1, 41);
    }
    void click(QWidget *window, const char *name)
    {
        QTest::mouseClick(Child<QPushButton>(window, QString::fromLatin1(name)), Qt::LeftButton);
    }
    // A record file of known words: 100 × c + k, channel 3 sample 9 = 8192.
    QString recordFile(const QString &name, int options = RecorderOptions)
    {
        // Words are stored sample-major: index 8 * k + c holds channel c at sample k, so channel 2
        // at sample 4 is index 34 with value 204.
        EightChannelRecord record;
        for (int k = 0; k < 10; ++k)
            for (int c = 0; c < 8; ++c)
                record.words[size_t(8 * k + c)] = qint16(100 * c + k);
        // Index 75 (sample 9, channel 3) is overwritten from 309 to 8192, so the cursor, which
        // starts at sample 9, shows a large current on channel 3.
        record.words[size_t(8 * 9 + 3)] = 8192;
        // Index 17 (sample 2, channel 1) becomes 260; the bit-editor test moves the cursor to
        // sample 2 and expects exactly bits 2 and 8.
        record.words[size_t(8 * 2 + 1)] = 0x0104; // status word bits 2 and 8 at sample 2
        record.options = options;
        // Drive type 4010 is what the "Drive type  4010" label shows after a recall, and
        // recallEndedWithNoKeepsPicture expects it to survive a failed recall.
        record.driveType = 4010;
        record.firmware = 3001;
        const QString path = folder.filePath(name);
        // The file goes into the world's temporary folder; the returned path keeps Qt separators,
        // and callers convert it before queueing it as a dialog answer.
        RecordFile::Store(path, record);
        return path;
    }
    Scope8ca *openWithRecord()
    {
        Scope8ca *scope = open();
        // The queued answer is taken by the recall button's file dialog, so it must be enqueued
        // before the click; the window then loads K.SPY without asking.
        person.fileAnswers.enqueue(QDir::toNativeSeparators(recordFile(QStringLiteral("K.SPY"))));
        click(scope, "ButtonRecallTrace");
        return scope;
    }
};

// Maps plot coordinates to a pixel inside PictGraph: the plot sits 25 units in from the graph's
// corner, and s is pixels per unit measured over 144000 units to keep the rounding small; at 15
// units per pixel, plot (0, 100) gives pixel (2, 8).
QPoint GraphPixel(Scope8ca *scope, double plotX, double plotY = 100)
{
    auto *graph = Child<QWidget>(scope, QStringLiteral("PictGraph"));
    const double s = TwipsToPixels(144000, graph) / 144000.0;
    return QPoint(int(std::lround((plotX + 25) * s)), int(std::lround((plotY + 25) * s)));
}

// Returns the program's standard output as UTF-8, or an empty string if it has not finished in 30
// seconds or exits non-zero; callers then fail on their contains checks.
QString Run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}
} // namespace

class EightChannelWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void opensWithItsDesign();
    void readButtonShowsTheDrivesRecord();
    void otherRecorderOptionsAreSaid();
    void stopReadingKeepsRecord();
    void closingWhileReading();
    void scalingOptions_data();
    void scalingOptions();
    void cursorValuesAndDrag();
    void bitEditorInRecordedWordMode();
    void storeAndRecallThroughButtons();
    void recallEndedWithNoKeepsPicture();
    void viewerSavesBmpAndPrints();
    void tinyWindowDrawsNothing();
    void gaugeFollowsTheLook();
    void mainWindowOpensItWithCtrl();
};

// A fresh scope opens at the corner at its design width, normal scaling, cursor on the last sample
// and nothing read; closing it clears the open flag.
void EightChannelWindowTest::opensWithItsDesign()
{
    World w;
    QPointer<Scope8ca> scope = w.open();
    QVERIFY(scope);
    QCOMPARE(scope->windowTitle(), "Scope 8 channels");
    QVERIFY(w.state.flags.EightChannelScopeOpen);
    QCOMPARE(PixelsToTwips(scope->width(), scope), Scope8ca::DesignWidthTwips);
    QCOMPARE(scope->pos(), QPoint(0, 0));
    QCOMPARE(scope->scaling(), Scaling::Normal);
    QVERIFY(Child<QRadioButton>(scope, "OptionScaling_0")->isChecked());
    // Index 9 is the last of the ten samples per channel.
    QCOMPARE(scope->cursorIndex(), 9);
    QCOMPARE(Child<QLabel>(scope, "Chanel_0")->text(), "Unknown");
    QCOMPARE(Child<QPushButton>(scope, "ButtonRead")->text(), "Read Values");
    QCOMPARE(scope->reading().gauge().percent, 100);
    // Smaller than its design it does not go.
    scope->resize(100, 80);
    QCOMPARE(PixelsToTwips(scope->width(), scope), Scope8ca::DesignWidthTwips);
    w.click(scope, "ButtonExit");
    // The window is deleted with deferred deletion, so the QPointer turns null only once posted
    // deletions are processed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!scope);
    QVERIFY(!w.state.flags.EightChannelScopeOpen);
}

void EightChannelWindowTest::readButtonShowsTheDrivesRecord()
{
    World w;
    Scope8ca *scope = w.open();
    w.startRecord();
    w.click(scope, "ButtonRead");
    // The simulator's record uses the same 8 * k + c layout, so word(c, k) is compared with
    // drive[8 * k + c].
    const QVector<qint16> drive = w.drive().recorder().recordWords();
    for (int c = 0; c < 8; ++c)
        for (int k = 0; k < 10; ++k)
            QCOMPARE(scope->record().word(c, k), drive[8 * k + c]);
    const char *names[8] = {"Alarm register", "Statusregister", "Instant speed", "Instant current",
                            "Phase U current", "Phase V current", "Resolver position", "IO2 out"};
    for (int c = 0; c < 8; ++c)
        QCOMPARE(Child<QLabel>(scope, QStringLiteral("Chanel_%1").arg(c))->text(), QString::fromLatin1(names[c]));
    QCOMPARE(Child<QLabel>(scope, "LblDriveType")->text(), "Drive type  4010");
    QCOMPARE(Child<QLabel>(scope, "LblFirmware")->text(), FirmwareLabel(w.state.session.FirmwareVersion));
    QCOMPARE(Child<QLabel>(scope, "LblScaleTime")->text(), "Full time 1.33 ms");
    QCOMPARE(Child<QPushButton>(scope, "ButtonRead")->text(), "Read Values");
    QCOMPARE(scope->reading().gauge().percent, 100);
    // The speed channel is drawn against its 6000 full scale.
    const PlotSize plot = scope->plot();
    QVERIFY(plot.drawable());
    const QVector<QPointF> speed = scope->tracePoints(2);
    // The speed channel spans ±6000 over the plot height around its middle: with height 300 and a
    // word of 3000, y is 150 − 3000 × 300 / 12000 = 75.
    QCOMPARE(speed[9].y(), plot.height / 2 - drive[8 * 9 + 2] * plot.height / 12000);

    // "Add to report" takes the window as it stands, as "Print" shows it.
    w.click(scope, "ButtonAddToReport");
    QCOMPARE(w.state.reportPictures.size(), 1);
    QCOMPARE(w.state.reportPictures.items()[0].title, "Eight-channel scope");
    const QImage added = QImage::fromData(w.state.reportPictures.items()[0].png, "PNG");
    // The check allows a picture larger than the inner widget in either direction, not only one
    // exactly its size.
    QVERIFY(added.width() >= scope->width() && added.height() >= scope->height());
}

// A record made with other recorder options leaves the channels unnamed, and the
// window says why in one line.
void EightChannelWindowTest::otherRecorderOptionsAreSaid()
{
    World w;
    Scope8ca *scope = w.open();
    // Before any record is loaded the note is empty.
    QVERIFY(scope->channelsNote().isEmpty()); // nothing read yet
    // Options 100 instead of RecorderOptions; the note must name parameter 46 with both the found
    // value and 16484.
    w.person.fileAnswers.enqueue(QDir::toNativeSeparators(w.recordFile(QStringLiteral("O.SPY"), 100)));
    w.click(scope, "ButtonRecallTrace");
    QVERIFY(Child<QLabel>(scope, "Chanel_0")->text() != "Alarm register");
    QVERIFY2(scope->channelsNote().contains(u"46 = 100, not 16484"), qPrintable(scope->channelsNote()));
    // Recalling a record with the usual options restores the channel names and empties the note
    // again, so the note does not stick.
    w.person.fileAnswers.enqueue(QDir::toNativeSeparators(w.recordFile(QStringLiteral("K.SPY"))));
    w.click(scope, "ButtonRecallTrace");
    QCOMPARE(Child<QLabel>(scope, "Chanel_0")->text(), "Alarm register");
    QVERIFY(scope->channelsNote().isEmpty());
}

void EightChannelWindowTest::stopReadingKeepsRecord()
{
    World w;
    Scope8ca *scope = w.open();
    w.startRecord();
    w.click(scope, "ButtonRead");
    const EightChannelRecord first = scope->record();

    w.startWaitingRecord();
    QStringList seen;
    auto *read = Child<QPushButton>(scope, "ButtonRead");
    auto *store = Child<QPushButton>(scope, "ButtonStoreTrace");
    QCOMPARE(Child<QLabel>(scope, "LblScaleTime")->text(), "Full time 1.33 ms");
    // The zero-delay timer fires inside the event loop that the read click runs while it waits, so
    // the lambda sees the window mid-read and its second click on the same button stops the read.
    QTimer::singleShot(0, scope, [&] {
        seen << read->text() << QString::number(store->isEnabled()) << scope->reading().gauge().text
             << Child<QLabel>(scope, "LblScaleTime")->text();
        QTest::mouseClick(read, Qt::LeftButton); // "Stop Reading"
    });
    QTest::mouseClick(read, Qt::LeftButton);
    // While reading, the button says "Stop Reading", Store is disabled ("0"), the gauge shows the
    // waiting text and the time label changes from full time to per division.
    QCOMPARE(seen, (QStringList{"Stop Reading", "0", "Waiting for trigger", "133us/div"}));
    // Stopping leaves the record read before it in place, and the buttons, gauge and reading state
    // return to idle.
    QCOMPARE(scope->record(), first);
    QCOMPARE(read->text(), "Read Values");
    QVERIFY(store->isEnabled());
    QVERIFY(Child<QPushButton>(scope, "ButtonRecallTrace")->isEnabled());
    QVERIFY(Child<QPushButton>(scope, "ButtonPrint")->isEnabled());
    QCOMPARE(scope->reading().gauge().percent, 100);
    QVERIFY(!scope->reading().reading());
}

void EightChannelWindowTest::closingWhileReading()
{
    World w;
    QPointer<Scope8ca> scope = w.open();
    w.startWaitingRecord();
    // Exit is clicked from inside the read's waiting loop; once the read click returns and the
    // deferred deletion runs, the window is gone and its open flag cleared.
    QTimer::singleShot(0, scope, [&] { w.click(scope, "ButtonExit"); });
    QTest::mouseClick(Child<QPushButton>(scope, "ButtonRead"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!scope);
    QVERIFY(!w.state.flags.EightChannelScopeOpen);
}

// The mode matches both the radio button's name suffix and the Scaling enum value; normal and auto
// share one zero label, one case per channel shows all eight.
void EightChannelWindowTest::scalingOptions_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("zeroLabels");
    QTest::newRow("Normal") << 0 << 1;
    QTest::newRow("Auto") << 1 << 1;
    QTest::newRow("1 Case/Chan") << 2 << 8;
}

void EightChannelWindowTest::scalingOptions()
{
    QFETCH(int, mode);
    QFETCH(int, zeroLabels);
    World w;
    Scope8ca *scope = w.openWithRecord();
    auto *option = Child<QRadioButton>(scope, QStringLiteral("OptionScaling_%1").arg(mode));
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2)); // on its circle
    QCOMPARE(int(scope->scaling()), mode);
    int shown = 0;
    for (int c = 0; c < 8; ++c)
        shown += Child<QLabel>(scope, QStringLiteral("LblZero_%1").arg(c))->isVisible();
    QCOMPARE(shown, zeroLabels);
    // The window draws what the record model gives for this mode.
    for (int c = 0; c < 8; ++c)
        QCOMPARE(scope->tracePoints(c), TracePoints(scope->record(), scope->channelTable(),
                                                     ChannelMaxima(scope->record()), Scaling(mode), c, scope->plot()));
    // Each zero label sits on its channel's zero line.
    auto *graph = Child<QWidget>(scope, QStringLiteral("PictGraph"));
    // The label checked is the last visible one: LblZero_0 for one shared zero, LblZero_7 for one
    // case per channel.
    auto *label = Child<QLabel>(scope, QStringLiteral("LblZero_%1").arg(zeroLabels - 1));
    // In mode 2 the last channel's zero lies at 7.5 / 8 of the height, the middle of the bottom
    // eighth: with height 400 that is 375, otherwise 200.
    const double zeroY = mode == 2 ? 7.5 / 8 * scope->plot().height : scope->plot().height / 2;
    const int labelCentre = label->mapTo(scope, label->rect().center()).y();
    // The label's centre in scope coordinates is compared with the graph pixel shifted by the
    // graph's own top; 2 pixels allow for rounding.
    QVERIFY(qAbs(labelCentre - GraphPixel(scope, 0, zeroY).y() - graph->y()) <= 2);
    QVERIFY(!scope->grab().isNull());
}

void EightChannelWindowTest::cursorValuesAndDrag()
{
    World w;
    Scope8ca *scope = w.openWithRecord();
    // Width in twips before the cursor panel opens, for the comparisons after it opens and closes.
    const int narrow = PixelsToTwips(scope->width(), scope);
    auto *advanced = Child<QPushButton>(scope, "ButtonAdvanced");
    QTest::mouseClick(advanced, Qt::LeftButton);
    QVERIFY(scope->cursorShown());
    // Wider by the values' column (to a pixel).
    QVERIFY(qAbs(PixelsToTwips(scope->width(), scope) - (narrow + Scope8ca::PanelWideTwips - Scope8ca::PanelNarrowTwips))
            <= 15);
    auto *cursor = Child<QWidget>(scope, "Cursor");
    QVERIFY(cursor->isVisible());
    auto *value3 = Child<QLabel>(scope, "ChanVal_3");
    QVERIFY(value3->isVisible());
    QCOMPARE(value3->text(), "14.14 Apeak"); // 8192 at 10 A
    // The cursor widget's centre must lie within one pixel of sample 9's x.
    QVERIFY(qAbs(cursor->geometry().center().x() - GraphPixel(scope, CursorX(9, scope->plot())).x()) <= 1);

    // Drag from the cursor to the left, past the right end, and back inside.
    auto *graph = Child<QWidget>(scope, "PictGraph");
    const PlotSize plot = scope->plot();
    QTest::mousePress(graph, Qt::LeftButton, {}, GraphPixel(scope, CursorX(9, plot)));
    // A point 30 plot units right of sample 2's x still selects index 2.
    QTest::mouseMove(graph, GraphPixel(scope, CursorX(2, plot) + 30));
    QCOMPARE(scope->cursorIndex(), 2);
    // Channel 0 at sample 2 holds 100 × 0 + 2 = 2, shown with a trailing space.
    QCOMPARE(Child<QLabel>(scope, "ChanVal_0")->text(), "2 ");
    QTest::mouseMove(graph, GraphPixel(scope, plot.width * 2));
    QCOMPARE(scope->cursorIndex(), 2); // outside the range: the last index inside it
    // The cursor widget stops at 79 / 80 of the width while the index stays 2: with width 800 that
    // is x 790.
    QVERIFY(qAbs(cursor->geometry().center().x() - GraphPixel(scope, 79.0 / 80 * plot.width).x()) <= 1);
    QTest::mouseMove(graph, GraphPixel(scope, -500));
    // Dragged far left, the cursor is drawn at plot x 0, but after release the index is still 2.
    QVERIFY(qAbs(cursor->geometry().center().x() - GraphPixel(scope, 0).x()) <= 1);
    QTest::mouseRelease(graph, Qt::LeftButton, {}, GraphPixel(scope, -500));
    QCOMPARE(scope->cursorIndex(), 2);

    // Released: values hidden, the window as narrow as before.
    QTest::mouseClick(advanced, Qt::LeftButton);
    QVERIFY(!scope->cursorShown());
    QVERIFY(!cursor->isVisible());
    QVERIFY(!value3->isVisible());
    QVERIFY(qAbs(PixelsToTwips(scope->width(), scope) - narrow) <= 15);
}

void EightChannelWindowTest::bitEditorInRecordedWordMode()
{
    World w;
    Scope8ca *scope = w.openWithRecord();
    QTest::mouseClick(Child<QPushButton>(scope, "ButtonAdvanced"), Qt::LeftButton);
    auto *graph = Child<QWidget>(scope, "PictGraph");
    const PlotSize plot = scope->plot();
    QTest::mousePress(graph, Qt::LeftButton, {}, GraphPixel(scope, CursorX(9, plot)));
    QTest::mouseMove(graph, GraphPixel(scope, CursorX(2, plot)));
    QTest::mouseRelease(graph, Qt::LeftButton, {}, GraphPixel(scope, CursorX(2, plot)));
    QCOMPARE(scope->cursorIndex(), 2);

    // Cleared so readsOf(64) sees only traffic after the double-click.
    w.transport.clearWritten();
    // Double-clicking channel 1's value opens the bit editor on the recorded word at the cursor,
    // 260, whose set bits are 2 and 8.
    QTest::mouseDClick(Child<QLabel>(scope, "ChanVal_1"), Qt::LeftButton);
    auto *editor = qobject_cast<BITEDIT *>(w.shell.findWindow(WindowKind::BitEditor));
    QVERIFY(editor);
    QVERIFY(editor->isRecordedMode());
    QCOMPARE(editor->shownParameter(), 64);
    for (int bit = 0; bit < 16; ++bit)
        QCOMPARE(editor->box(bit)->text(), QString(bit == 2 || bit == 8 ? "1" : "0"));
    // No read of parameter 64 went out, so the editor's bits came from the record.
    QVERIFY(!w.readsOf(64)); // the recorded word, not the drive's
    QVERIFY(BitLinkOf(w.state).linked);

    // The linked editor follows the cursor; closed, it comes back with it.
    editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!w.shell.findWindow(WindowKind::BitEditor));
    // With the link still on, moving the cursor reopens the closed editor on the new sample.
    QTest::mousePress(graph, Qt::LeftButton, {}, GraphPixel(scope, CursorX(2, plot)));
    QTest::mouseMove(graph, GraphPixel(scope, CursorX(3, plot)));
    QTest::mouseRelease(graph, Qt::LeftButton, {}, GraphPixel(scope, CursorX(3, plot)));
    editor = qobject_cast<BITEDIT *>(w.shell.findWindow(WindowKind::BitEditor));
    QVERIFY(editor);
    QVERIFY(editor->isRecordedMode());
    // 100 × 1 + 3 = 103, binary 1100111, so bits 0, 1, 2, 5 and 6 must read 1.
    const quint16 word = quint16(scope->record().word(1, 3)); // 103
    for (int bit = 0; bit < 16; ++bit)
        QCOMPARE(editor->box(bit)->text(), QString((word >> bit) & 1 ? "1" : "0"));

    // Releasing the cursor button closes the linked editor.
    QTest::mouseClick(Child<QPushButton>(scope, "ButtonAdvanced"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!w.shell.findWindow(WindowKind::BitEditor));
}

void EightChannelWindowTest::storeAndRecallThroughButtons()
{
    World w;
    Scope8ca *scope = w.open();
    w.startRecord();
    w.click(scope, "ButtonRead");
    const EightChannelRecord read = scope->record();

    // Native separators, as a file dialog would return the path.
    const QString path = QDir::toNativeSeparators(w.folder.filePath(QStringLiteral("BENCH.SPY")));
    w.person.fileAnswers.enqueue(path);
    w.click(scope, "ButtonStoreTrace");
    // Storing records only the file name, without its folder, as the scope's file title.
    QCOMPARE(w.state.settings.ScopeFileTitle, "BENCH.SPY");

    // Another record on screen, then the stored one back.
    w.startRecord(-3000);
    w.click(scope, "ButtonRead");
    // A record with a negative speed gives other words, so the recall below is seen to replace
    // them.
    QVERIFY(scope->record().words != read.words);
    w.person.fileAnswers.enqueue(path);
    w.click(scope, "ButtonRecallTrace");
    QCOMPARE(scope->record(), read);
    // Even for a file this window stored, the last message is the question
    // RecordFile::MissingValueQuestion builds for BENCH.SPY and parameter 45.
    QCOMPARE(w.person.messages.last().text, RecordFile::MissingValueQuestion(QStringLiteral("BENCH.SPY"), 45));
    // After the recall the time label is back in its full-time form.
    QCOMPARE(Child<QLabel>(scope, "LblScaleTime")->text(), "Full time 1.33 ms");
}

void EightChannelWindowTest::recallEndedWithNoKeepsPicture()
{
    World w;
    Scope8ca *scope = w.openWithRecord();
    const EightChannelRecord before = scope->record();
    const QVector<QPointF> drawn = scope->tracePoints(3);
    const QString path = w.folder.filePath(QStringLiteral("P.SPY"));
    // A hand-written file with only parameters 100 and 101 and drive type 2005, lacking 45 and
    // 102.
    WriteBytes(path, "[PARAMETERS]\r\nParam.100=5\r\nParam.101=6\r\n[DRIVE]\r\nTYPE=2005\r\n");
    // Cleared so the count of two covers only this recall's two questions.
    w.person.messages.clear();
    w.person.fileAnswers.enqueue(QDir::toNativeSeparators(path));
    w.person.answers.enqueue(PersonService::Answer::Yes); // no Param.45: go on
    w.person.answers.enqueue(PersonService::Answer::No);  // no Param.102: stop
    w.click(scope, "ButtonRecallTrace");
    // Answering yes for 45 and no for 102 ends the recall with the record, traces and drive-type
    // label unchanged, not 2005.
    QCOMPARE(w.person.messages.size(), 2);
    QCOMPARE(scope->record(), before);
    QCOMPARE(scope->tracePoints(3), drawn);
    QCOMPARE(Child<QLabel>(scope, "LblDriveType")->text(), "Drive type  4010");
}

void EightChannelWindowTest::viewerSavesBmpAndPrints()
{
    World w;
    Scope8ca *scope = w.openWithRecord();
    // Auto scaling is chosen before printing so the picture shows that mode.
    QTest::mouseClick(Child<QRadioButton>(scope, "OptionScaling_1"), Qt::LeftButton);
    w.click(scope, "ButtonPrint");
    QPointer<Viewer> viewer = scope->viewer();
    QVERIFY(viewer);
    QCOMPARE(viewer->windowTitle(), "The picture is now in the clipboard");
    const QImage clipboard = QGuiApplication::clipboard()->image();
    // The clipboard picture has the outer window's size, frame included, not only the inner
    // widget's.
    QCOMPARE(clipboard.size(), scope->outerWindow()->size());
    QCOMPARE(viewer->picture().size(), clipboard.size());
    const int innerWidth = PixelsToTwips(scope->width(), scope);
    // The viewer is 370 twips wider than the scope's inner width, to within one pixel.
    QVERIFY(qAbs(PixelsToTwips(viewer->width(), viewer) - (innerWidth + 370)) <= 15);

    // Save bmp: read back by another program with the window's size.
    const QString bmp = w.folder.filePath(QStringLiteral("SHOT.BMP"));
    w.person.fileAnswers.enqueue(QDir::toNativeSeparators(bmp));
    w.click(viewer, "ButtonSaveBmp");
    // The last file request is the bmp save dialog, whose initial name is the recalled file's
    // title while the stored title stays K.SPY.
    const PersonService::FileDialogRequest request = w.person.fileRequests.last();
    QCOMPARE(request.title, "Save printscreen in a BMP file");
    QCOMPARE(request.filter, "Bmp files(*.BMP)|*.BMP|All files(*.*)|*.*");
    QCOMPARE(request.defaultExtension, "BMP");
    QCOMPARE(request.initialName, "K.SPY");
    QCOMPARE(w.state.settings.ScopeFileTitle, "K.SPY"); // not updated
    QVERIFY(ReadBytes(bmp).startsWith("BM"));
    const QSize size = scope->outerWindow()->size();
    // ImageMagick's identify is used when installed; otherwise Qt reads the file back, and either
    // way the size must equal the outer window's.
    if (!QStandardPaths::findExecutable(QStringLiteral("identify")).isEmpty()) {
        const QString described = Run(QStringLiteral("identify"), {bmp});
        // Either format name from identify is accepted.
        QVERIFY2(described.contains(QStringLiteral(" BMP3 ")) || described.contains(QStringLiteral(" BMP ")),
                 qPrintable(described));
        QVERIFY2(described.contains(QStringLiteral(" %1x%2 ").arg(size.width()).arg(size.height())),
                 qPrintable(described));
    } else {
        QCOMPARE(QImage(bmp, "BMP").size(), size);
    }

    // Print: one page holding the picture; the buttons come back.
    const QString pdf = w.folder.filePath(QStringLiteral("viewer.pdf"));
    // The printer writes to a PDF file so the pages and images can be counted with poppler's
    // tools.
    w.shell.printer().setOutputFileName(pdf);
    w.click(viewer, "ButtonPrint");
    for (const char *name : {"ButtonSaveBmp", "ButtonPrint", "ButtonExit"})
        QVERIFY(Child<QPushButton>(viewer, QString::fromLatin1(name))->isVisible());
    // Skipping here leaves the bmp checks above already passed.
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        QSKIP("pdfinfo (poppler-utils) is not installed");
    QVERIFY(Run(QStringLiteral("pdfinfo"), {pdf}).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
    // pdfimages -list prints two heading lines, then one row per image beginning with page, number
    // and type; "1 0 image" is the first image on page 1.
    const QStringList images = Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                   .split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(images.size(), 3); // two heading lines and the picture
    QVERIFY(images[2].simplified().startsWith(QStringLiteral("1 0 image")));

    w.click(viewer, "ButtonExit");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!viewer);
}

void EightChannelWindowTest::tinyWindowDrawsNothing()
{
    World w;
    Scope8ca *scope = w.openWithRecord();
    QTest::mouseClick(Child<QPushButton>(scope, "ButtonAdvanced"), Qt::LeftButton);
    scope->showMinimized();
    // 0 by 0 and two sizes too small to plot; the scaling handlers, mouse down and move are called
    // directly and must leave the cursor on sample 9 and hidden.
    for (const QSize tiny : {QSize(0, 0), QSize(30, 20), QSize(200, 60)}) {
        scope->resize(tiny);
        QVERIFY(!scope->plot().drawable());
        for (int c = 0; c < 8; ++c)
            QVERIFY(scope->tracePoints(c).isEmpty());
        for (int mode = 0; mode < 3; ++mode)
            scope->OptionScaling_Click(mode);
        scope->PictGraph_MouseDown({0, 0});
        scope->PictGraph_MouseMove({10, 0}, true);
        QCOMPARE(scope->cursorIndex(), 9);
        // Grabbing a zero-sized widget gives a null pixmap, so painting is checked only for
        // non-empty sizes.
        if (!tiny.isEmpty())
            QVERIFY(!scope->grab().isNull()); // painted without a division by the empty plot
        QVERIFY(!Child<QWidget>(scope, "Cursor")->isVisible());
    }
}

// The gauge's frame is drawn in the look's colours: darker on a dark window than on
// a light one, not one grey for both.
void EightChannelWindowTest::gaugeFollowsTheLook()
{
    World w;
    Scope8ca *scope = w.open();
    auto *gauge = Child<QWidget>(scope, QStringLiteral("BoxProgressGauge"));
    QVERIFY(gauge->height() > 4);
    // Grabs the gauge afresh each call and samples its leftmost pixel at mid-height, where the
    // frame is drawn.
    const auto leftEdge = [gauge] {
        const QImage image = gauge->grab().toImage();
        return image.pixelColor(0, image.height() / 2);
    };
    const QPalette light = QApplication::palette();
    const QColor lightEdge = leftEdge();
    // The dark palette is built from a button colour and a window colour.
    QApplication::setPalette(QPalette(QColor(0x35, 0x35, 0x35), QColor(0x2d, 0x2d, 0x2d)));
    const QColor darkEdge = leftEdge();
    // The light palette is restored so later tests in this process draw with it.
    QApplication::setPalette(light);
    QVERIFY2(darkEdge.lightness() < lightEdge.lightness(),
             qPrintable(QStringLiteral("dark %1, light %2").arg(darkEdge.name(), lightEdge.name())));
}

void EightChannelWindowTest::mainWindowOpensItWithCtrl()
{
    // A unique instance name keeps this launch from meeting another instance of the application.
    SimApplication w(UniqueInstanceName(QStringLiteral("scope8")));
    w.options.instanceReplyMs = 200;
    QVERIFY(w.launch());
    start &main = w.mainWindow();
    QAction *scopeItem = nullptr;
    // The menu action is found by its text, mnemonic included; if several match, the last one is
    // used.
    for (QAction *action : main.findChildren<QAction *>())
        if (action->text() == QStringLiteral("&Scope..."))
            scopeItem = action;
    QVERIFY(scopeItem);
    // Ctrl is held only around the trigger, so the menu opens the eight-channel scope and not the
    // ordinary Scope window.
    w.person.ctrlDown = true;
    scopeItem->trigger();
    w.person.ctrlDown = false;
    QPointer<Scope8ca> scope = qobject_cast<Scope8ca *>(main.findWindow(WindowKind::EightChannelScope));
    QVERIFY(scope);
    QVERIFY(!main.findWindow(WindowKind::Scope));
    // The scope is the only subwindow in the workspace and has a maximize button.
    QCOMPARE(main.workspace()->subWindowList().size(), 1);
    QVERIFY(main.workspace()->subWindowList().first()->windowFlags() & Qt::WindowMaximizeButtonHint);

    // Its picture goes into a viewer beside it in the same area.
    QTest::mouseClick(Child<QPushButton>(scope, "ButtonPrint"), Qt::LeftButton);
    // The viewer opens as a second subwindow in the same workspace.
    QCOMPARE(main.workspace()->subWindowList().size(), 2);
    QVERIFY(scope->viewer());

    // Closing the outer subwindow also deletes the scope and clears its open flag.
    scope->outerWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!scope);
    QVERIFY(!w.app->state().flags.EightChannelScopeOpen);
}

// QTEST_MAIN builds a QApplication, which the widgets here need.
QTEST_MAIN(EightChannelWindowTest)
#include "tst_scope_eight_channel_window.moc"
