// The adjust windows offscreen against the simulated drive: rows of a group,
// refresh of the active window only, the focused row kept, Enter (and text
// without a number), the step buttons and keys, the bit editor, the motor group's
// rows following the motor kind, the feedback group, the layout record.
#include "Controls.h"
#include "SimWorld.h"
#include "app/AppState.h"
#include "kit/ui/Twips.h"
#include "link/DriveLink.h"
#include "model/DriveModel.h"
#include "params/ValueFormat.h"
#include "setup/LoopSetup.h"
#include "setup/ui/ADJUST.h"
#include "shell/ui/WindowTable.h"
#include "views/ui/BITEDIT.h"

#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace
{
// A ShellWorld that connects the simulated drive at construction and registers window factories,
// so shell.openWindow can build an adjust window for any group number and the bit editor that a
// double-click opens.
struct World : ShellWorld
{
    explicit World(const SimConfig &config = {}) : ShellWorld(config)
    {
        // Connecting before any window opens lets the first refresh, run at activation, read real
        // values instead of showing Offline.
        link.ConnectDrive();
        // The group passed to openWindow reaches the ADJUST constructor unchanged; it picks the
        // window's title and rows.
        shell.registerWindow(WindowKind::Adjust, [this](int group) { return new ADJUST(shell, WindowRowOf(WindowKind::Adjust), group); });
        shell.registerWindow(WindowKind::BitEditor, [this](int) { return new BITEDIT(shell, WindowRowOf(WindowKind::BitEditor)); });
    }

    // Opens the window of a group, active, its timer stopped: the tests tick it.
    ADJUST *open(int group)
    {
        // The helper returns a pointer, so a failure aborts with qFatal; QVERIFY can only return
        // from a void function.
        auto *window = qobject_cast<ADJUST *>(shell.openWindow(WindowKind::Adjust, group));
        if (!window)
            qFatal("no adjust window");
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            qFatal("adjust window not active");
        // Activation has already refreshed once; stopping the timer afterwards means each later
        // refresh happens only when a test calls TimerRefresh_Timer, so results never depend on
        // 300 ms ticks.
        window->refreshTimer()->stop();
        return window;
    }
    // Reads the value stored in the simulated drive, not the window's text, so tests can check
    // what a write actually stored.
    int value(int parameter) { return drive().parameter(parameter); }
};

// The editable value box of a row, looked up by object name with the zero-based row index as
// suffix.
QLineEdit *Value(ADJUST *w, int row)
{
    return Child<QLineEdit>(w, u"Parameter_Meaning_%1"_s.arg(row));
}

// The parameter label of a row, in the form P20.
QString Number(ADJUST *w, int row)
{
    return Child<QLabel>(w, u"Parameter_Nr_%1"_s.arg(row))->text();
}

// Collects the labels of rows 0 to rowCount()-1 in order, so one comparison checks both which
// parameters a group shows and their order.
QStringList Numbers(ADJUST *w)
{
    QStringList list;
    for (int row = 0; row < w->rowCount(); ++row)
        list << Number(w, row);
    return list;
}

// Focus is checked first because key clicks are delivered to the box and the window's Enter
// handling works on the focused row; selectAll makes the typed text replace the shown value rather
// than append to it.
void Type(QLineEdit *box, const QString &text)
{
    box->setFocus(Qt::OtherFocusReason);
    QVERIFY(box->hasFocus());
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}
}

class tst_setup_adjust : public QObject
{
    Q_OBJECT
private slots:
    void loopGroupRowsAndRefresh()
    {
        World w;
        w.set(20, 150);
        ADJUST *a = w.open(5);
        QCOMPARE(a->windowTitle(), u"Adjust Loop Parameters"_s);
        // Group 5 lists ten parameters; index 3 of this list is P20, which is why row 3 shows the
        // 150 set above.
        QCOMPARE(Numbers(a), (QStringList{u"P6"_s, u"P7"_s, u"P8"_s, u"P20"_s, u"P21"_s, u"P22"_s, u"P1"_s,
                                          u"P23"_s, u"P9"_s, u"P3"_s}));
        QCOMPARE(Child<QLabel>(a, u"Parameter_Name_3"_s)->text(), u"Speed loop Proportional gain"_s);
        // Activation ran one refresh.
        QCOMPARE(Value(a, 3)->text(), u"150 "_s);
        // The drive changes behind the window; only the explicit tick makes row 3 show 151.
        w.set(20, 151);
        a->TimerRefresh_Timer();
        QCOMPARE(Value(a, 3)->text(), u"151 "_s);
        // Rows 360 units apart.
        const int pitch = Value(a, 1)->y() - Value(a, 0)->y();
        QVERIFY(qAbs(pitch - TwipsToPixels(360, a)) <= 1);
    }

    void refreshGoesOfflineAndReconnects()
    {
        World w;
        ADJUST *a = w.open(4);
        // With the line silent the tick's reads fail; every row, not only the failing one, shows
        // Offline and the session is marked offline.
        w.fault(SimLine::FaultKind::Silent, 1);
        a->TimerRefresh_Timer();
        for (int row = 0; row < a->rowCount(); ++row)
            QCOMPARE(Value(a, row)->text(), u"Offline"_s);
        QVERIFY(!w.state.session.DriveOnline);
        w.line.clearFaults();
        // Reads of 73 are counted before the tick, so a rise shows that a tick while offline tries
        // to reconnect instead of refreshing rows.
        const int identities = w.readsOf(73);
        a->TimerRefresh_Timer(); // offline: a reconnection attempt
        QVERIFY(w.readsOf(73) > identities);
        QVERIFY(w.state.session.DriveOnline);
        // Only the tick after reconnection refills the rows; row 0 of group 4 is parameter 20.
        a->TimerRefresh_Timer();
        QCOMPARE(Value(a, 0)->text(), QString::number(w.value(20)) + u" "_s);
    }

    // A refresh must not overwrite what the person is typing: the focused row keeps its text while
    // the other rows update.
    void focusedRowKeepsTyping()
    {
        World w;
        ADJUST *a = w.open(4);
        QLineEdit *box = Value(a, 1);
        box->setFocus(Qt::OtherFocusReason);
        QCOMPARE(a->focusedRow(), 1);
        // Row 1 is parameter 21, so its new drive value 77 stays hidden behind the typed 12 until
        // the box reads Offline.
        box->setText(u"12"_s);
        w.set(21, 77);
        w.set(20, 88);
        a->TimerRefresh_Timer();
        QCOMPARE(box->text(), u"12"_s);
        QCOMPARE(Value(a, 0)->text(), u"88 "_s);
        // A box that says "Offline" is refreshed even while focused.
        box->setText(u"Offline"_s);
        a->TimerRefresh_Timer();
        QCOMPARE(box->text(), u"77 "_s);
    }

    // Opening a window stops its timer; Form_Activate restarts it at 300 ms. Opening a second
    // window makes it active, and the first stops polling; QTRY waits because the change follows
    // window activation events.
    void onlyTheActiveWindowPolls()
    {
        World w;
        ADJUST *first = w.open(3);
        first->Form_Activate();
        QVERIFY(first->refreshTimer()->isActive());
        QCOMPARE(first->refreshTimer()->interval(), 300);
        ADJUST *second = w.open(4);
        QTRY_VERIFY(!first->refreshTimer()->isActive());
        second->Form_Activate();
        QVERIFY(second->refreshTimer()->isActive());
        QVERIFY(!first->refreshTimer()->isActive());
    }

    void enterWrites_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("written");
        QTest::newRow("number") << u"345"_s << 345 << true;
        // 99999 exceeds a signed 16-bit word, so the stored value is limited to 32767; text that
        // is not a number (Offline, x5) leaves 120 and writes nothing.
        QTest::newRow("beyond the word is limited") << u"99999"_s << 32767 << true;
        QTest::newRow("Offline writes nothing") << u"Offline"_s << 120 << false;
        QTest::newRow("x5 writes nothing") << u"x5"_s << 120 << false;
    }
    void enterWrites()
    {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        QFETCH(bool, written);
        World w;
        w.set(20, 120);
        ADJUST *a = w.open(4);
        // Writes are counted before typing, so the difference is exactly the writes caused by this
        // one Enter.
        const int writes = w.writesOf(20);
        Type(Value(a, 0), typed);
        QCOMPARE(w.value(20), stored);
        QCOMPARE(w.writesOf(20) - writes, written ? 1 : 0);
        QCOMPARE(Value(a, 0)->text(), QString::number(stored) + u" "_s);
        // After Enter the box shows the stored value plus a space, fully selected, so the next
        // typing replaces it.
        QCOMPARE(Value(a, 0)->selectedText(), Value(a, 0)->text());
    }

    void enterOfflineShowsOffline()
    {
        World w;
        ADJUST *a = w.open(4);
        // Marking the session offline makes Enter write nothing and turn every row to Offline, not
        // just typed row 2.
        w.state.session.DriveOnline = false;
        const int writes = w.writes();
        Type(Value(a, 2), u"5"_s);
        QCOMPARE(w.writes(), writes);
        QCOMPARE(Value(a, 0)->text(), u"Offline"_s);
        QCOMPARE(Value(a, 3)->text(), u"Offline"_s);
    }

    void stepButtons_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("raw");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("stored");
        // With scale 0.5, raw 25 shows 12.5 RPM; one up press gives raw 27 (13.5 RPM), a step of
        // 1.0 in shown units. With scale 54 one raw step already exceeds that, so down moves raw 1
        // to 0; at 32767 an up press cannot go further.
        QTest::newRow("12.5 RPM up to 13.5") << 0.5 << 25 << true << 27;
        QTest::newRow("54 RPM down one raw step") << 54.0 << 1 << false << 0;
        QTest::newRow("top stays") << 1.0 << 32767 << true << 32767;
    }
    void stepButtons()
    {
        QFETCH(double, scale);
        QFETCH(int, raw);
        QFETCH(bool, up);
        World w;
        // The scale is set before the value and before opening, so the window formats and steps
        // with it from the first refresh.
        w.state.catalogue.setScale(23, Scale::real(scale));
        w.set(23, raw);
        ADJUST *a = w.open(4); // row 3 is parameter 23
        QCOMPARE(a->rowParameter(3), 23);
        QTest::mouseClick(Child<QToolButton>(a, (up ? u"ButtonSpinUp_3"_s : u"ButtonSpinDown_3"_s)), Qt::LeftButton);
        QTEST(w.value(23), "stored");
        // A button press moves focus to the row's box, and its text is formatted the same way as
        // AdjustRules::ValueText formats the stored value.
        QVERIFY(Value(a, 3)->hasFocus());
        QCOMPARE(Value(a, 3)->text(), AdjustRules::ValueText(w.state.catalogue, w.value(23), 23));
    }

    // Cos phi of an asynchronous motor steps by 0.05, as in the parameter editor.
    void cosPhiStepsAsTheEditor()
    {
        SimConfig config;
        // Motor type 1 is the asynchronous kind, whose motor group has the extra row for parameter
        // 11.
        config.motorType = 1;
        config.abilities = 0x4003;
        World w(config);
        // The raw values are derived through ParseParameterValue, so the test holds whatever scale
        // the catalogue gives parameter 11.
        const int cos085 = ParseParameterValue(w.state.catalogue, 0.85, 11);
        w.set(11, cos085);
        ADJUST *a = w.open(1);
        QCOMPARE(a->rowParameter(7), 11);
        // One up press takes 0.85 to 0.90; two down presses then reach 0.80, a step of 0.05 in
        // both directions.
        QTest::mouseClick(Child<QToolButton>(a, u"ButtonSpinUp_7"_s), Qt::LeftButton);
        QCOMPARE(w.value(11), ParseParameterValue(w.state.catalogue, 0.90, 11));
        QCOMPARE(Value(a, 7)->text(), AdjustRules::ValueText(w.state.catalogue, w.value(11), 11));
        QTest::mouseClick(Child<QToolButton>(a, u"ButtonSpinDown_7"_s), Qt::LeftButton);
        QTest::mouseClick(Child<QToolButton>(a, u"ButtonSpinDown_7"_s), Qt::LeftButton);
        QCOMPARE(w.value(11), ParseParameterValue(w.state.catalogue, 0.80, 11));
    }

    void pageKeysStep()
    {
        World w;
        w.set(21, 10);
        ADJUST *a = w.open(4);
        Value(a, 1)->setFocus(Qt::OtherFocusReason);
        // Page keys step parameter 21 by one raw unit: 10 up to 11, then two downs to 9.
        QTest::keyClick(Value(a, 1), Qt::Key_PageUp);
        QCOMPARE(w.value(21), 11);
        QTest::keyClick(Value(a, 1), Qt::Key_PageDown);
        QTest::keyClick(Value(a, 1), Qt::Key_PageDown);
        QCOMPARE(w.value(21), 9);
        // Offline: no step, no traffic.
        w.state.session.DriveOnline = false;
        const int writes = w.writes();
        QTest::mouseClick(Child<QToolButton>(a, u"ButtonSpinUp_1"_s), Qt::LeftButton);
        QCOMPARE(w.writes(), writes);
    }

    void doubleClickOpensBitEditor()
    {
        World w;
        ADJUST *a = w.open(9);
        // Group 9 row 3 is parameter 14; the double-click opens the bit editor on 14 and records
        // it in the shared flags.
        QCOMPARE(a->rowParameter(3), 14);
        QTest::mouseDClick(Value(a, 3), Qt::LeftButton);
        auto *bits = qobject_cast<BITEDIT *>(w.shell.findWindow(WindowKind::BitEditor));
        QVERIFY(bits);
        QCOMPARE(bits->shownParameter(), 14);
        QCOMPARE(w.state.flags.BitEditorParameter, 14);
    }

    void motorGroupFollowsMotorKind_data()
    {
        QTest::addColumn<int>("motor");
        QTest::addColumn<QStringList>("rows");
        // A brushless motor (0) shows six rows; an asynchronous one (1) adds P9 and P11.
        QTest::newRow("brushless") << 0 << QStringList{u"P0"_s, u"P4"_s, u"P3"_s, u"P23"_s, u"P5"_s, u"P2"_s};
        QTest::newRow("asynchronous") << 1
                                      << QStringList{u"P0"_s, u"P4"_s, u"P3"_s, u"P23"_s, u"P5"_s, u"P2"_s, u"P9"_s, u"P11"_s};
    }
    void motorGroupFollowsMotorKind()
    {
        QFETCH(int, motor);
        SimConfig config;
        config.motorType = motor;
        config.abilities = 0x4003;
        World w(config);
        ADJUST *a = w.open(1);
        QCOMPARE(a->windowTitle(), u"Motor features"_s);
        QTEST(Numbers(a), "rows");
    }

    void openMotorGroupIsRebuiltWhenTheCountChanges()
    {
        SimConfig config;
        config.abilities = 0x4003;
        World w(config);
        ADJUST *a = w.open(1);
        // The default configuration gives the six-row brushless motor group.
        QCOMPARE(a->rowCount(), 6);
        const int heightBefore = a->height();
        // The drive becomes asynchronous (another drive word, stored and restarted).
        SimConfig asynchronous = config;
        asynchronous.motorType = 1;
        // Parameter 0 holds the drive word built from the configuration; the table of group counts
        // is updated only when ConnectDrive reads it again.
        w.drive().setParameter(0, qint16(DriveModel::driveWord(asynchronous)));
        w.link.ConnectDrive();
        QCOMPARE(w.state.lists.AdjustGroupTable[1].count, 8);
        // The open window rebuilds to eight rows, shows the new last row and grows taller, without
        // being reopened.
        QCOMPARE(a->rowCount(), 8);
        QCOMPARE(Number(a, 7), u"P11"_s);
        QVERIFY(Child<QLineEdit>(a, u"Parameter_Meaning_7"_s)->isVisible());
        QVERIFY(a->height() > heightBefore);
        // Other groups are left alone.
        ADJUST *loop = w.open(5);
        // A count-change signal for group 1 leaves the group 5 window at its ten rows.
        emit w.state.events.adjustGroupCountChanged(1);
        QCOMPARE(loop->rowCount(), 10);
    }

    void feedbackGroupForUvw()
    {
        SimConfig config;
        // Feedback type 3 is UVW; its feedback group has two rows.
        config.feedbackType = 3;
        World w(config);
        ADJUST *a = w.open(2);
        QCOMPARE(a->windowTitle(), u"Feedback adjust"_s);
        QCOMPARE(Numbers(a), (QStringList{u"P1"_s, u"P54"_s}));
        QCOMPARE(Child<QLabel>(a, u"Parameter_Name_0"_s)->text(), u"Feedback shift angle"_s);
    }

    // Two groups side by side in the multi-document area: each window its own rows,
    // only the active one polling.
    void twoWindowsSideBySide()
    {
        World w;
        w.set(6, 40);
        w.set(20, 150);
        QMdiArea &area = w.shell.area();
        area.resize(1000, 420);
        area.show();
        // Both windows are built directly and added to the area, so two adjust windows of
        // different groups are open together; their timers are not stopped, and QTRY waits for
        // activation to start them.
        auto *current = new ADJUST(w.shell, WindowRowOf(WindowKind::Adjust), 3);
        auto *speed = new ADJUST(w.shell, WindowRowOf(WindowKind::Adjust), 4);
        QMdiSubWindow *left = area.addSubWindow(current);
        QMdiSubWindow *right = area.addSubWindow(speed);
        left->show();
        right->show();
        left->move(10, 10);
        // The right window starts 20 pixels past the left window's frame so both are visible in
        // the screenshot.
        right->move(left->frameGeometry().right() + 20, 10);
        area.setActiveSubWindow(left);
        QTRY_VERIFY(current->refreshTimer()->isActive());
        area.setActiveSubWindow(right);
        QTRY_VERIFY(speed->refreshTimer()->isActive());
        QVERIFY(!current->refreshTimer()->isActive());
        QCOMPARE(Value(current, 0)->text(), u"40 "_s);
        QCOMPARE(Value(speed, 0)->text(), u"150 "_s);
        QCOMPARE(current->windowTitle(), u"Adjust Current Loop Parameters"_s);
        QCOMPARE(speed->windowTitle(), u"Adjust Speed Loop Parameters"_s);
        const QString dir = qEnvironmentVariable("SCREENSHOT_DIR");
        // The screenshot is saved only when SCREENSHOT_DIR is set.
        if (!dir.isEmpty())
            QVERIFY(area.grab().save(QDir(dir).filePath(u"adjust-windows.png"_s)));
    }

    void layoutRecordCarriesTheGroup()
    {
        World w;
        ADJUST *a = w.open(7);
        // Both flags are set so closing the window writes its layout record; the record has six
        // comma-separated fields, and the second is 107 for group 7.
        w.state.settings.SaveWindowsWhenQuit = true;
        w.state.flags.MainWindowClosing = true;
        a->close();
        const QStringList fields = w.state.settings.WindowLayoutList.split(u',');
        QCOMPARE(fields.size(), 6);
        QCOMPARE(fields[1], u"107"_s);
    }

};

QTEST_MAIN(tst_setup_adjust)
#include "tst_setup_adjust.moc"
