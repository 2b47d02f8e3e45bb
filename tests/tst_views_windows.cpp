// The drive status windows offscreen against the simulated drive: alarm and status
// bit displays with the traffic light, the motor state window and the bit editor.
#include "FirmwareCatalogue.h"
#include "HandFrame.h"
#include "SimWorld.h"
#include "app/AppState.h"
#include "kit/ui/Twips.h"
#include "link/DriveLink.h"
#include "params/Catalogue.h"
#include "shell/ui/WindowTable.h"
#include "views/ui/Alarms.h"
#include "views/ui/BITEDIT.h"
#include "views/ui/Statemot.h"
#include "views/ui/Status.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace
{
// The set and clear colours that the helpers and tests below compare boxes and panels against.
const QColor LightRed(255, 0, 0);
const QColor LightGreen(0, 255, 0);
const QColor LightYellow(255, 255, 0);
const QColor LightCyan(0, 255, 255);
const QColor Grey(192, 192, 192);
const QColor DarkGrey(92, 92, 92);

// Extends the shell world with online state, a loaded catalogue and window factories for the four
// view kinds, so that opening a kind through the shell builds the real window with its table row.
struct World : ShellWorld
{
    World()
    {
        state.session.DriveOnline = true;
        LoadFirmwareCatalogue(state, 2020);
        shell.registerWindow(WindowKind::Alarms, [this](int) { return new Alarms(shell, WindowRowOf(WindowKind::Alarms)); });
        shell.registerWindow(WindowKind::Status, [this](int) { return new Status(shell, WindowRowOf(WindowKind::Status)); });
        shell.registerWindow(WindowKind::MotorState, [this](int) { return new Statemot(shell, WindowRowOf(WindowKind::MotorState)); });
        shell.registerWindow(WindowKind::BitEditor, [this](int) { return new BITEDIT(shell, WindowRowOf(WindowKind::BitEditor)); });
    }

    // Counts how many times a frame's bytes appear in the whole written byte stream, for example
    // how many times parameter 80 was read.
    int count(const QByteArray &frame) const { return int(transport.written().count(frame)); }
    // Looks for any frame start byte 0x02 whose byte two places further on is the given command
    // letter; the bound i + 2 < size keeps the look-ahead inside the buffer.
    bool wrote(char kind) const
    {
        const QByteArray &sent = transport.written();
        for (qsizetype i = 0; i + 2 < sent.size(); ++i)
            if (sent[i] == '\x02' && sent[i + 2] == kind)
                return true;
        return false;
    }

    template<typename T>
    T *open(WindowKind kind)
    {
        // qobject_cast yields null if the shell built a different class, which the tests then
        // catch with QVERIFY.
        return qobject_cast<T *>(shell.openWindow(kind));
    }
    template<typename T>
    T *child(QWidget *window, const QString &name)
    {
        return window->findChild<T *>(name);
    }
};

// The box colour is read from the palette's Window role, which is the role the views are expected
// to set.
QColor Background(const QLabel *label)
{
    return label->palette().color(QPalette::Window);
}

// Every box of a bit display: the listed bits show "1" on the set colour, the others "0".
void CheckBoxes(QWidget *window, const QString &prefix, const QList<int> &setBits, const QColor &set,
                const QColor &clear)
{
    // Boxes are found by object name, the prefix followed by 0 to 15; a missing box is reported by
    // its name.
    for (int bit = 0; bit < 16; ++bit) {
        auto *box = window->findChild<QLabel *>(prefix + QString::number(bit));
        QVERIFY2(box, qPrintable(prefix + QString::number(bit)));
        const bool on = setBits.contains(bit);
        QCOMPARE(box->text(), on ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(Background(box), on ? set : clear);
    }
}

// Used for the offline and unreadable cases, where every box is blank on grey instead of showing 0
// or 1.
void CheckAllGreyAndEmpty(QWidget *window, const QString &prefix)
{
    for (int bit = 0; bit < 16; ++bit) {
        auto *box = window->findChild<QLabel *>(prefix + QString::number(bit));
        QVERIFY(box);
        QCOMPARE(box->text(), QString());
        QCOMPARE(Background(box), Grey);
    }
}
}

// AlarmLight must be registered before it can be a QTest data column.
Q_DECLARE_METATYPE(AlarmLight)

class Views : public QObject
{
    Q_OBJECT
private slots:
    void alarmWindowShowsWord_data();
    void alarmWindowShowsWord();
    void alarmWindowOffline_data();
    void alarmWindowOffline();
    void alarmRedrawOnlyOnChange();
    void alarmLightWithoutWindow();
    void alarmShowAll();
    void feedbackAlarmDetail_data();
    void feedbackAlarmDetail();
    void statusWindow();
    void rowTitlesFollowCatalogue();
    void layoutRecordsOnMainClose_data();
    void layoutRecordsOnMainClose();
    void layoutRestore_data();
    void layoutRestore();
    void motorState();
    void bitEditorWritesTickedBits();
    void bitEditorLiveReadOnly();
    void bitEditorRecordedWord();
    void bitEditorUnreadable_data();
    void bitEditorUnreadable();
    void bitEditorNoParameter();
};

void Views::alarmWindowShowsWord_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<int>("io");
    QTest::addColumn<QList<int>>("setBits");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QColor>("panelBackground");
    QTest::addColumn<QColor>("panelText");
    QTest::addColumn<AlarmLight>("light");

    // The io word 0x0009 lacks bit 2, so the light is Orange while the panel still shows no alarm
    // in green with black text.
    QTest::newRow("no alarm, not enabled") << 0 << 0x0009 << QList<int>{} << " No alarm detected" << LightGreen
                                           << QColor(Qt::black) << AlarmLight::Orange;
    // 0x000D includes bit 2, so the light is Green.
    QTest::newRow("no alarm, enabled") << 0 << 0x000D << QList<int>{} << " No alarm detected" << LightGreen
                                       << QColor(Qt::black) << AlarmLight::Green;
    // Bits 3 and 9 are both lit red, but the panel names only bit 3, the lowest, in white on red.
    QTest::newRow("bits 3 and 9") << 0x0208 << 0x000D << QList<int>{3, 9} << " 4 - Internal Over temperature"
                                  << LightRed << QColor(Qt::white) << AlarmLight::Red;
    QTest::newRow("bit 15") << 0x8000 << 0x000D << QList<int>{15} << " E - Parameters not OK" << LightRed
                            << QColor(Qt::white) << AlarmLight::Red;
}

void Views::alarmWindowShowsWord()
{
    QFETCH(int, word);
    QFETCH(int, io);
    QFETCH(QList<int>, setBits);
    QFETCH(QString, panel);
    QFETCH(QColor, panelBackground);
    QFETCH(QColor, panelText);
    QFETCH(AlarmLight, light);

    World w;
    // Parameter 65 holds the alarm word and 80 the io word that decides the light.
    w.set(65, word);
    w.set(80, io);
    auto *alarms = w.open<Alarms>(WindowKind::Alarms);
    QVERIFY(alarms);
    QCOMPARE(alarms->windowTitle(), QStringLiteral("Alarms"));
    // Opening the window ticks its menu entry.
    QVERIFY(w.shell.isMenuChecked(ShellMenu::Alarms));
    // Until the first poll the boxes show nothing.
    QCOMPARE(w.child<QLabel>(alarms, "BoxAlarmOn_0")->text(), QString());

    RefreshAlarms(w.shell);
    CheckBoxes(alarms, "BoxAlarmOn_", setBits, LightRed, LightGreen);
    auto *first = w.child<QLabel>(alarms, "LblFirstAlarmName");
    QCOMPARE(first->text(), panel);
    QCOMPARE(Background(first), panelBackground);
    QCOMPARE(first->palette().color(QPalette::WindowText), panelText);
    QCOMPARE(w.shell.alarmLight, light);
    // Row titles come from the catalogue's alarm labels, even for bits that are not set.
    QCOMPARE(w.child<QLabel>(alarms, "Alarm_Title_3")->text(), QStringLiteral("4 - Internal Over temperature"));
}

void Views::alarmWindowOffline_data()
{
    QTest::addColumn<bool>("silent"); // false: the drive is offline, true: it stops answering
    QTest::newRow("drive offline") << false;
    QTest::newRow("read fails") << true;
}

void Views::alarmWindowOffline()
{
    QFETCH(bool, silent);
    World w;
    w.set(65, 0x0208);
    auto *alarms = w.open<Alarms>(WindowKind::Alarms);
    RefreshAlarms(w.shell);
    QCOMPARE(w.shell.alarmLight, AlarmLight::Red);
    w.set(65, 0);
    w.set(80, 0x0004);
    RefreshAlarms(w.shell);
    QCOMPARE(w.shell.alarmLight, AlarmLight::Green);

    // The two rows reach the same display by different paths: the session flag turned off, or the
    // drive simply not replying.
    if (silent)
        w.fault(SimLine::FaultKind::Silent, 1);
    else
        w.state.session.DriveOnline = false;
    RefreshAlarms(w.shell);

    QCOMPARE(w.shell.alarmLight, AlarmLight::Red);
    CheckAllGreyAndEmpty(alarms, "BoxAlarmOn_");
    auto *first = w.child<QLabel>(alarms, "LblFirstAlarmName");
    QCOMPARE(first->text(), QStringLiteral(" Drive Offline"));
    // Offline drawing goes back to the application palette's Base and Text colours instead of a
    // light colour.
    QCOMPARE(Background(first), QApplication::palette().color(QPalette::Base));
    QCOMPARE(first->palette().color(QPalette::WindowText), QApplication::palette().color(QPalette::Text));
    // Losing the drive here must not pop up any message to the person.
    QCOMPARE(w.person.messages.size(), 0);

    // Back online with the word drawn before the outage: drawn again, since the cache was emptied.
    w.line.clearFaults();
    w.state.session.DriveOnline = true;
    RefreshAlarms(w.shell);
    // The word is 0, as it was before the outage; it is drawn in full only because the offline
    // poll emptied the cache.
    CheckBoxes(alarms, "BoxAlarmOn_", {}, LightRed, LightGreen);
    QCOMPARE(first->text(), QStringLiteral(" No alarm detected"));
    QCOMPARE(Background(first), LightGreen);
}

void Views::alarmRedrawOnlyOnChange()
{
    World w;
    w.set(65, 0);
    w.set(80, 0x0004);
    auto *alarms = w.open<Alarms>(WindowKind::Alarms);
    RefreshAlarms(w.shell);
    auto *box = w.child<QLabel>(alarms, "BoxAlarmOn_4");
    QCOMPARE(box->text(), QStringLiteral("0"));

    // A box scribbled on shows whether the next poll touched it.
    box->setText(QStringLiteral("x"));
    // The light is chosen again on every poll, even when the alarm word did not change, so the
    // change counter goes up by one.
    const int lights = w.shell.alarmLightChanges;
    RefreshAlarms(w.shell);
    QCOMPARE(box->text(), QStringLiteral("x"));
    QCOMPARE(w.shell.alarmLightChanges, lights + 1);
    // With no alarm set, each of the two polls read io (parameter 80) once.
    QCOMPARE(w.count(HandReadFrame(1, 80)), 2);

    // A changed word rewrites only boxes whose colour changes.
    w.set(65, 0x0001);
    RefreshAlarms(w.shell);
    // Box 4 keeps its scribble because only boxes whose colour changes are rewritten.
    QCOMPARE(box->text(), QStringLiteral("x"));
    QCOMPARE(w.child<QLabel>(alarms, "BoxAlarmOn_0")->text(), QStringLiteral("1"));
    QCOMPARE(w.count(HandReadFrame(1, 80)), 2);

    // Closing empties the cache and the check mark; a new window is drawn in full.
    alarms->close();
    QVERIFY(!w.shell.isMenuChecked(ShellMenu::Alarms));
    QVERIFY(!ViewState(w.state).alarmWord);
    // The window leaves the shell only some time after close(), so the check is retried until it
    // does.
    QTRY_VERIFY(!w.shell.findWindow(WindowKind::Alarms));
    alarms = w.open<Alarms>(WindowKind::Alarms);
    RefreshAlarms(w.shell);
    CheckBoxes(alarms, "BoxAlarmOn_", {0}, LightRed, LightGreen);
    // The reopened window draws every box and the caption even though the word is the same as
    // before the close.
    QCOMPARE(w.child<QLabel>(alarms, "LblFirstAlarmName")->text(), QStringLiteral(" 7 - Over- or under voltage"));
}

// The light and LastEnableState follow the polls even when no alarm window is open.
void Views::alarmLightWithoutWindow()
{
    World w;
    w.set(65, 0);
    w.set(80, 0x0004);
    RefreshAlarms(w.shell);
    QCOMPARE(w.shell.alarmLight, AlarmLight::Green);
    QCOMPARE(w.state.flags.LastEnableState, 4);
    w.set(80, 0x0000);
    RefreshAlarms(w.shell);
    QCOMPARE(w.shell.alarmLight, AlarmLight::Orange);
    QCOMPARE(w.state.flags.LastEnableState, 0);

    // No traffic at all while a download runs.
    w.state.flags.DownloadInProgress = true;
    // Clears the written log so that any frame sent by the two polls below would show up.
    w.transport.clearWritten();
    RefreshAlarms(w.shell);
    RefreshStatus(w.shell);
    QVERIFY(w.transport.written().isEmpty());
}

void Views::alarmShowAll()
{
    World w;
    auto *alarms = w.open<Alarms>(WindowKind::Alarms);
    auto *button = w.child<QToolButton>(alarms, "ButtonShowAll");
    // The window opens expanded at 3495 by 4680 twips; the button toggles between that height and
    // 800 twips.
    QVERIFY(button->isChecked());
    QCOMPARE(alarms->height(), TwipsToPixels(4680, alarms));
    QCOMPARE(alarms->width(), TwipsToPixels(3495, alarms));
    button->click();
    QCOMPARE(alarms->height(), TwipsToPixels(800, alarms));
    button->click();
    QCOMPARE(alarms->height(), TwipsToPixels(4680, alarms));
}

void Views::feedbackAlarmDetail_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<int>("feedback");
    QTest::addColumn<bool>("opens");

    // 0x0020 sets bit 5; whether the detail editor opens depends on the feedback type as well as
    // on this bit.
    QTest::newRow("feedback fault, encoder") << 0x0020 << 1 << false;
    QTest::newRow("feedback fault, resolver") << 0x0020 << 0 << false;
    QTest::newRow("feedback fault, Hiperface") << 0x0020 << 2 << true;
    // 0x0021 also has bit 0 set; bit 5 is still set, so the editor opens.
    QTest::newRow("feedback fault, EnDat") << 0x0021 << 4 << true;
    QTest::newRow("feedback fault, REXROTH") << 0x0020 << 5 << true;
    // Bit 4 is a different alarm, so no detail is shown even for a feedback type that would
    // otherwise open the editor.
    QTest::newRow("other alarm, EnDat") << 0x0010 << 4 << false;
}

void Views::feedbackAlarmDetail()
{
    QFETCH(int, word);
    QFETCH(int, feedback);
    QFETCH(bool, opens);

    World w;
    w.set(65, word);
    // Parameter 78 is the word the detail editor shows; 0x0014 is bits 2 and 4.
    w.set(78, 0x0014);
    w.state.session.FeedbackType = feedback;
    QVERIFY(w.open<Alarms>(WindowKind::Alarms));
    ShowFeedbackAlarmDetail(w.shell);

    auto *editor = qobject_cast<BITEDIT *>(w.shell.findWindow(WindowKind::BitEditor));
    QCOMPARE(editor != nullptr, opens);
    if (opens) {
        // The detail editor is recorded as editing parameter 78 both in the shared flags and in
        // the window.
        QCOMPARE(w.state.flags.BitEditorParameter, 78);
        QCOMPARE(editor->shownParameter(), 78);
        CheckBoxes(editor, "Bit_Val_", {2, 4}, LightYellow, LightCyan);
    }
}

void Views::statusWindow()
{
    World w;
    // 0x8200 sets bits 9 and 15 of status parameter 64.
    w.set(64, 0x8200);
    auto *status = w.open<Status>(WindowKind::Status);
    QVERIFY(status);
    QCOMPARE(status->windowTitle(), QStringLiteral("Status"));
    QVERIFY(w.shell.isMenuChecked(ShellMenu::Status));
    // Status row titles come from the catalogue, like the alarm titles.
    QCOMPARE(w.child<QLabel>(status, "LblStatusTitle_9")->text(), QStringLiteral("V6 OK"));

    RefreshStatus(w.shell);
    CheckBoxes(status, "BoxStatusOn_", {9, 15}, LightYellow, LightCyan);

    // A steady word touches nothing; a toggled bit is shown as read.
    auto *box = w.child<QLabel>(status, "BoxStatusOn_0");
    // Scribbles on a box: if the next poll with the same word rewrote the box, the "x" would be
    // gone.
    box->setText(QStringLiteral("x"));
    RefreshStatus(w.shell);
    QCOMPARE(box->text(), QStringLiteral("x"));
    // 0x0201 clears bit 15 and sets bit 0, while bit 9 stays set.
    w.set(64, 0x0201);
    RefreshStatus(w.shell);
    CheckBoxes(status, "BoxStatusOn_", {0, 9}, LightYellow, LightCyan);

    w.state.session.DriveOnline = false;
    RefreshStatus(w.shell);
    CheckAllGreyAndEmpty(status, "BoxStatusOn_");
    // Offline empties the status cache, which is why the next online poll draws every box again.
    QVERIFY(!ViewState(w.state).statusWord);

    w.state.session.DriveOnline = true;
    RefreshStatus(w.shell);
    CheckBoxes(status, "BoxStatusOn_", {0, 9}, LightYellow, LightCyan);

    status->close();
    QVERIFY(!w.shell.isMenuChecked(ShellMenu::Status));
    // Closing also empties the cache, so a reopened window starts from scratch.
    QVERIFY(!ViewState(w.state).statusWord);
}

void Views::rowTitlesFollowCatalogue()
{
    World w;
    auto *alarms = w.open<Alarms>(WindowKind::Alarms);
    auto *status = w.open<Status>(WindowKind::Status);
    w.state.catalogue.bits().setLabel(65, 10, QStringLiteral("Overspeed"));
    w.state.catalogue.bits().setLabel(64, 5, QStringLiteral("Homing"));
    // Before the catalogue is applied, the window still shows the title it was built with.
    QCOMPARE(w.child<QLabel>(alarms, "Alarm_Title_10")->text(), QStringLiteral("Reserve  10"));
    // Row titles are read again only when catalogueApplied is emitted, not when a label is set.
    emit w.state.events.catalogueApplied();
    QCOMPARE(w.child<QLabel>(alarms, "Alarm_Title_10")->text(), QStringLiteral("Overspeed"));
    QCOMPARE(w.child<QLabel>(status, "LblStatusTitle_5")->text(), QStringLiteral("Homing"));
}

void Views::layoutRecordsOnMainClose_data()
{
    QTest::addColumn<bool>("mainClosing");
    QTest::addColumn<bool>("saveWindows");
    QTest::addColumn<QString>("list");

    // Five numbers for each of the three windows; the alarm group's 3495 by 4680 is its opening
    // size, and the motor group's left of 1200 comes from the move below.
    QTest::newRow("main window closing, saving on")
        << true << true << ",1,0,0,3495,4680,8,3495,0,3900,4290,7,1200,0,5400,2700";
    // Nothing is recorded unless both the main window is closing and saving is on; closing a
    // window on its own records nothing.
    QTest::newRow("main window closing, saving off") << true << false << "";
    QTest::newRow("window closed by itself") << false << true << "";
}

void Views::layoutRecordsOnMainClose()
{
    QFETCH(bool, mainClosing);
    QFETCH(bool, saveWindows);
    QFETCH(QString, list);

    World w;
    auto *alarms = w.open<Alarms>(WindowKind::Alarms);
    auto *status = w.open<Status>(WindowKind::Status);
    auto *motor = w.open<Statemot>(WindowKind::MotorState);
    QVERIFY(alarms && status && motor);
    // Moves the motor window to 1200 twips from the left, so the recorded list shows a position
    // other than the default.
    motor->move(TwipsToPixels(1200, motor), 0);
    w.state.flags.MainWindowClosing = mainClosing;
    w.state.settings.SaveWindowsWhenQuit = saveWindows;

    alarms->close();
    status->close();
    motor->close();
    QCOMPARE(w.state.settings.WindowLayoutList, list);
    QVERIFY(!w.shell.isMenuChecked(ShellMenu::Alarms));
    QVERIFY(!w.shell.isMenuChecked(ShellMenu::Status));
    QVERIFY(!w.shell.isMenuChecked(ShellMenu::MotorState));
}

void Views::layoutRestore_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("state");
    QTest::addColumn<QPoint>("placeTwips");
    QTest::addColumn<bool>("minimised");

    const int normal = int(WindowState::Normal), minimised = int(WindowState::Minimised),
              maximised = int(WindowState::Maximised);
    QTest::newRow("alarms, normal") << int(WindowKind::Alarms) << normal << QPoint(1500, 600) << false;
    QTest::newRow("alarms, minimised") << int(WindowKind::Alarms) << minimised << QPoint(0, 0) << true;
    QTest::newRow("status, maximised") << int(WindowKind::Status) << maximised << QPoint(3495, 0) << false;
    QTest::newRow("status, normal") << int(WindowKind::Status) << normal << QPoint(1500, 600) << false;
    QTest::newRow("motor state, minimised") << int(WindowKind::MotorState) << minimised << QPoint(-1, 0) << true;
    QTest::newRow("motor state, normal") << int(WindowKind::MotorState) << normal << QPoint(1500, 600) << false;
}

void Views::layoutRestore()
{
    QFETCH(int, kind);
    QFETCH(int, state);
    QFETCH(QPoint, placeTwips);
    QFETCH(bool, minimised);

    World w;
    // Sets the restoring flag before opening the window, so the window is opened the way a layout
    // restore opens it.
    w.state.flags.RestoringLayout = true;
    auto *window = qobject_cast<ChildWindow *>(w.shell.openWindow(WindowKind(kind)));
    QVERIFY(window);
    const int startX = window->x();
    WindowLayoutRecord record;
    record.left = 1500;
    record.top = 600;
    record.width = 3000;
    record.height = 3000;
    record.state = WindowState(state);
    // Every row gets the same record at 1500 by 600 twips; only the Normal rows expect that place,
    // and the other states expect the positions listed in the data.
    window->applyLayoutRecord(record);

    // -1: a left the window has no default for stays where it was.
    const int x = placeTwips.x() < 0 ? startX : TwipsToPixels(placeTwips.x(), window);
    QCOMPARE(window->pos(), QPoint(x, TwipsToPixels(placeTwips.y(), window)));
    QCOMPARE(window->isMinimized(), minimised);
}

void Views::motorState()
{
    World w;
    // Parameters 52, 68 and 69 hold turns, speed and resolver position.
    w.set(52, 12);
    w.set(68, 1000);
    w.set(69, 16384);
    auto *motor = w.open<Statemot>(WindowKind::MotorState);
    QVERIFY(motor);
    QCOMPARE(motor->windowTitle(), QStringLiteral("Motor State"));
    QVERIFY(w.shell.isMenuChecked(ShellMenu::MotorState));
    auto *turns = w.child<QLabel>(motor, "BoxNrTurns");
    auto *speed = w.child<QLabel>(motor, "BoxSpeed");
    auto *resolver = w.child<QLabel>(motor, "BoxResolverPos");

    RefreshMotorState(w.shell);
    QCOMPARE(QStringList({turns->text(), speed->text(), resolver->text()}),
             QStringList({"12 rev", "925 RPM", "90.0 DEG"}));
    // 90 degrees: the pointer points left, a quarter of the dial width long.
    QVERIFY(qAbs(motor->pointerEnd().x() + 0.25) < 1e-3);
    QVERIFY(qAbs(motor->pointerEnd().y()) < 1e-3);

    // A failed list read changes nothing.
    w.set(69, 0);
    w.fault(SimLine::FaultKind::Silent, 1);
    RefreshMotorState(w.shell);
    QCOMPARE(resolver->text(), QStringLiteral("90.0 DEG"));
    w.line.clearFaults();

    // Offline: "Offline" in every panel, the pointer stays.
    w.state.session.DriveOnline = false;
    RefreshMotorState(w.shell);
    QCOMPARE(QStringList({turns->text(), speed->text(), resolver->text()}),
             QStringList({"Offline", "Offline", "Offline"}));
    // Offline leaves the pointer where the last good read put it.
    QVERIFY(qAbs(motor->pointerEnd().x() + 0.25) < 1e-3);

    // The dial is drawn by us: it paints without trouble.
    QVERIFY(!motor->grab().isNull());
}

void Views::bitEditorWritesTickedBits()
{
    World w;
    // Parameter 24 is not polled live, so the editor shows its word once and the refresh timer
    // stays off.
    w.set(24, 0);
    BITEDIT *editor = OpenBitEditor(w.shell, 24);
    QVERIFY(editor);
    QCOMPARE(editor->windowTitle(), QStringLiteral("Bit editor"));
    QCOMPARE(w.child<QLabel>(editor, "Param_Name")->text(), QStringLiteral("P24  End limit switches n/o or n/c"));
    QCOMPARE(w.child<QLabel>(editor, "Bit_Name_1")->text(), QStringLiteral("End switch 2 normally closed"));
    // Bits without a catalogue label are named "bit" plus their number.
    QCOMPARE(w.child<QLabel>(editor, "Bit_Name_5")->text(), QStringLiteral("bit 5"));
    QVERIFY(!editor->refreshTimer()->isActive());
    CheckBoxes(editor, "Bit_Val_", {}, LightYellow, LightCyan);

    QTest::mouseClick(w.child<QLabel>(editor, "Bit_Val_0"), Qt::LeftButton);
    QTest::mouseClick(w.child<QLabel>(editor, "Bit_Val_15"), Qt::LeftButton);
    QTest::mouseClick(w.child<QLabel>(editor, "Bit_Val_3"), Qt::LeftButton);
    // A second click on bit 3 clears it again, so only bits 0 and 15 stay ticked.
    QTest::mouseClick(w.child<QLabel>(editor, "Bit_Val_3"), Qt::LeftButton);
    CheckBoxes(editor, "Bit_Val_", {0, 15}, LightYellow, LightCyan);
    // Ticking boxes sends nothing; the word is written only on OK.
    QVERIFY(!w.wrote('W'));

    w.transport.clearWritten();
    QTest::mouseClick(w.child<QPushButton>(editor, "ButtonOK"), Qt::LeftButton);
    // Bits 0 and 15 make 0x8001, sent as the hex field "8001"; the simulated drive keeps it as the
    // signed -32767.
    QCOMPARE(w.transport.written().left(10), HandFrame("1WH8001"));
    QCOMPARE(w.drive().parameter(24), qint16(-32767));
    QTRY_VERIFY(!w.shell.findWindow(WindowKind::BitEditor));
}

void Views::bitEditorLiveReadOnly()
{
    World w;
    // The alarm register is read-only and polled live every 500, so clicks must not change any
    // box.
    w.set(65, 0x0003);
    BITEDIT *editor = OpenBitEditor(w.shell, 65);
    QVERIFY(editor);
    QCOMPARE(w.child<QLabel>(editor, "Param_Name")->text(), QStringLiteral("P65  Alarm register"));
    CheckBoxes(editor, "Bit_Val_", {0, 1}, LightYellow, LightCyan);
    QVERIFY(editor->refreshTimer()->isActive());
    QCOMPARE(editor->refreshTimer()->interval(), 500);

    QTest::mouseClick(w.child<QLabel>(editor, "Bit_Val_4"), Qt::LeftButton);
    CheckBoxes(editor, "Bit_Val_", {0, 1}, LightYellow, LightCyan);

    w.set(65, 0x0010);
    // Calls the timer slot by hand instead of waiting for the timer.
    editor->TimerRefresh_Timer();
    CheckBoxes(editor, "Bit_Val_", {4}, LightYellow, LightCyan);

    // An unreadable word empties the boxes; the next good read brings them back.
    w.fault(SimLine::FaultKind::Silent, 1);
    editor->TimerRefresh_Timer();
    CheckAllGreyAndEmpty(editor, "Bit_Val_");
    // An unreadable word disables the boxes as well as greying them; the next good read enables
    // them again.
    QVERIFY(!w.child<QLabel>(editor, "Bit_Val_0")->isEnabled());
    w.line.clearFaults();
    editor->TimerRefresh_Timer();
    CheckBoxes(editor, "Bit_Val_", {4}, LightYellow, LightCyan);
    QVERIFY(w.child<QLabel>(editor, "Bit_Val_0")->isEnabled());

    w.transport.clearWritten();
    QTest::mouseClick(w.child<QPushButton>(editor, "ButtonOK"), Qt::LeftButton);
    // OK on a read-only parameter closes the window without writing.
    QVERIFY(!w.wrote('W'));
    QTRY_VERIFY(!w.shell.findWindow(WindowKind::BitEditor));
}

void Views::bitEditorRecordedWord()
{
    World w;
    w.set(24, 0x0100);
    w.transport.clearWritten();
    // Recorded mode shows the given word (0x8003 is bits 0, 1 and 15) without reading the drive,
    // and without the refresh timer.
    BITEDIT *editor = OpenBitEditorRecorded(w.shell, 24, 0x8003);
    QVERIFY(editor);
    QVERIFY(editor->isRecordedMode());
    CheckBoxes(editor, "Bit_Val_", {0, 1, 15}, LightYellow, LightCyan);
    QVERIFY(!editor->refreshTimer()->isActive());
    QVERIFY(!w.wrote('R'));

    // Another opener while it is open: the live value, not the recorded word.
    QCOMPARE(OpenBitEditor(w.shell, 24), editor);
    QVERIFY(!editor->isRecordedMode());
    CheckBoxes(editor, "Bit_Val_", {8}, LightYellow, LightCyan);

    // Back in recorded mode, a ticked box and OK write nothing, so the drive keeps 0x0100.
    OpenBitEditorRecorded(w.shell, 24, 0x0001);
    w.transport.clearWritten();
    QTest::mouseClick(w.child<QLabel>(editor, "Bit_Val_2"), Qt::LeftButton);
    QTest::mouseClick(w.child<QPushButton>(editor, "ButtonOK"), Qt::LeftButton);
    QVERIFY(!w.wrote('W'));
    QCOMPARE(w.drive().parameter(24), qint16(0x0100));
}

void Views::bitEditorUnreadable_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("reconnects");
    QTest::newRow("drive offline") << false << false;
    QTest::newRow("read fails") << true << true;
}

void Views::bitEditorUnreadable()
{
    QFETCH(bool, silent);
    QFETCH(bool, reconnects);
    World w;
    // The two rows differ in how the read fails; only the silent drive is expected to start a new
    // identification.
    if (silent)
        w.fault(SimLine::FaultKind::Silent, 1);
    else
        w.state.session.DriveOnline = false;

    BITEDIT *editor = OpenBitEditor(w.shell, 24);
    QVERIFY(editor);
    CheckAllGreyAndEmpty(editor, "Bit_Val_");
    // Every box is disabled as well as blank, so nothing can be ticked.
    for (int bit = 0; bit < 16; ++bit)
        QVERIFY(!editor->box(bit)->isEnabled());
    // A failed read re-identifies the drive (firmware version first).
    QCOMPARE(w.count(HandReadFrame(1, 73)) > 0, reconnects);

    w.transport.clearWritten();
    // Escape closes the editor without writing anything.
    QTest::keyClick(editor, Qt::Key_Escape);
    QTRY_VERIFY(!w.shell.findWindow(WindowKind::BitEditor));
    QVERIFY(!w.wrote('W'));
}

void Views::bitEditorNoParameter()
{
    World w;
    // 300 is out of range, so the editor opens empty with dark grey boxes and no names.
    BITEDIT *editor = OpenBitEditor(w.shell, 300);
    QVERIFY(editor);
    QCOMPARE(w.child<QLabel>(editor, "Param_Name")->text(), QStringLiteral("No Parameter to Edit"));
    for (int bit = 0; bit < 16; ++bit) {
        QCOMPARE(Background(editor->box(bit)), DarkGrey);
        QCOMPARE(editor->box(bit)->text(), QString());
        QCOMPARE(editor->bitName(bit)->text(), QString());
    }

    // Once a parameter was shown, an out-of-range request keeps it.
    OpenBitEditor(w.shell, 24);
    OpenBitEditor(w.shell, -1);
    QCOMPARE(editor->shownParameter(), 24);
    QCOMPARE(w.child<QLabel>(editor, "Param_Name")->text(), QStringLiteral("P24  End limit switches n/o or n/c"));
}

// QTEST_MAIN is used here because these tests build real widgets, drawn offscreen.
QTEST_MAIN(Views)
#include "tst_views_windows.moc"
