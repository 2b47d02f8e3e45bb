// Finding parameters in the parameter editor: the filter box, the mark on values that
// differ from the drive's last stored or recalled state, and scrolling by the wheel,
// offscreen against the simulated drive.
#include "Controls.h"
#include "EditorWorld.h"
#include "app/AppState.h"
#include "editor/ui/Param.h"
#include "files/ParameterTransfer.h"
#include "params/ParameterEditorModel.h"
#include "params/StoredParameters.h"
#include "shell/ui/WindowTable.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace
{
QString NumberText(Param *editor, int row)
{
    return Child<QLabel>(editor, u"Parameter_Number_%1"_s.arg(row))->text();
}

// Rows of the editor that carry the mark, by parameter number.
QList<int> Marked(Param *editor)
{
    QList<int> marked;
    for (int row = 0; row < editor->RowCount(); ++row) {
        if (editor->isRowMarkedChanged(row))
            marked << editor->rowParameter(row);
    }
    return marked;
}

void Wheel(QWidget *target, int angle)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}
} // namespace

class tst_editor_find : public QObject
{
    Q_OBJECT

private slots:
    void filterRules_data();
    void filterRules();
    void storedStateFollowsStoresReadsAndWrites();
    void filterBoxNarrowsTheRows();
    void markFollowsTheStoredState();
    void wheelScrollsTheRows();
};

void tst_editor_find::filterRules_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QVector<int>>("list");
    QTest::addColumn<QVector<int>>("expected");
    const QVector<int> some{1, 2, 12, 20, 21, 120, 200};
    QTest::newRow("empty") << u"  "_s << some << some;
    QTest::newRow("number prefix") << u"2"_s << some << QVector<int>{2, 20, 21, 200};
    QTest::newRow("two digits") << u"12"_s << some << QVector<int>{12, 120};
    QTest::newRow("nothing") << u"999"_s << some << QVector<int>{};
}

void tst_editor_find::filterRules()
{
    QFETCH(QString, filter);
    QFETCH(QVector<int>, list);
    QFETCH(QVector<int>, expected);
    SimWorld w;
    w.link.ConnectDrive();
    // Every number that starts with the digits, and besides them only names holding them.
    const QVector<int> found = FilterEditorList(list, w.state.catalogue, filter);
    for (int n : expected)
        QVERIFY2(found.contains(n), qPrintable(QString::number(n)));
    for (int n : found) {
        if (!expected.contains(n))
            QVERIFY(w.state.catalogue.name(n).contains(filter.trimmed(), Qt::CaseInsensitive));
    }
    QVERIFY(std::is_sorted(found.begin(), found.end()));

    // By name: every defined parameter whose name holds the word, whatever its case.
    const QString word = w.state.catalogue.name(20).trimmed().section(u' ', 0, 0);
    const QVector<int> byName = FilterEditorList(BuildEditorList(true, {}), w.state.catalogue, word.toLower());
    QVERIFY(byName.contains(20));
    for (int n : byName)
        QVERIFY(w.state.catalogue.name(n).contains(word, Qt::CaseInsensitive) || QString::number(n).startsWith(word));
}

void tst_editor_find::storedStateFollowsStoresReadsAndWrites()
{
    DriveSession drive;
    drive.AxisNumber = 1;
    drive.SerialNumber = 4711;
    LastReadValues values{};
    values[3] = 100;
    values[4] = 200;

    StoredParameters stored;
    QCOMPARE(stored.storedValue(drive, 3), std::optional<int>());
    stored.followStores(1, drive);      // a store: values wait for their reads
    stored.noteWrite(4);                 // written before being read: unknown
    stored.noteReads({3, 4}, values);
    QCOMPARE(stored.storedValue(drive, 3), std::optional<int>(100));
    QCOMPARE(stored.storedValue(drive, 4), std::optional<int>());
    values[3] = 150;
    stored.noteReads({3}, values);       // later reads do not move the stored state
    QVERIFY(stored.differs(drive, 3, 150));
    QVERIFY(!stored.differs(drive, 3, 100));
    stored.followStores(1, drive);       // the same store again: nothing changes
    QCOMPARE(stored.storedValue(drive, 3), std::optional<int>(100));

    DriveSession other = drive;
    other.SerialNumber = 4712;           // another drive: nothing known of it
    QCOMPARE(stored.storedValue(other, 3), std::optional<int>());
    other = drive;
    other.AxisNumber = 2;
    QVERIFY(!stored.differs(other, 3, 150));
}

void tst_editor_find::filterBoxNarrowsTheRows()
{
    EditorWorld w;
    Param *editor = w.open();
    QLineEdit *filter = Child<QLineEdit>(editor, u"TxtFilter"_s);
    w.transport.clearWritten();

    QTest::mouseClick(filter, Qt::LeftButton);
    QTest::keyClicks(filter, u"9"_s);
    QCOMPARE(editor->EditorList().first(), 9);
    QVERIFY(editor->EditorList().contains(90));
    QVERIFY(!editor->EditorList().contains(19) || w.state.catalogue.name(19).contains(u'9'));
    QCOMPARE(NumberText(editor, 0), u"9"_s);
    FullRefresh(editor);
    QCOMPARE(Child<QLineEdit>(editor, u"TxtParameterDec_0"_s)->text(), QString::number(w.drive().parameter(9)));
    QCOMPARE(w.writes(), 0); // finding writes nothing

    QTest::keyClicks(filter, u"99"_s); // "999": no parameter
    QVERIFY(editor->EditorList().isEmpty());
    QCOMPARE(NumberText(editor, 0), QString());
    FullRefresh(editor);
    QCOMPARE(Child<QLineEdit>(editor, u"TxtParameterDec_0"_s)->text(), QString());

    filter->clear();
    QCOMPARE(editor->EditorList().size(), 208);
    QCOMPARE(NumberText(editor, 0), u"0"_s);
}

void tst_editor_find::markFollowsTheStoredState()
{
    EditorWorld w;
    Param *editor = w.open();
    FullRefresh(editor);
    QCOMPARE(Marked(editor), QList<int>{}); // nothing known yet: nothing marked

    // A file saved: its values are the state the marks compare with.
    ParameterTransfer transfer(w.state, w.link, w.person);
    QCOMPARE(transfer.SaveParametersToFile(w.path(u"REF.VRX"_s), QString()), ParameterTransfer::SaveOutcome::Saved);
    w.set(5, w.drive().parameter(5) + 7);
    FullRefresh(editor);
    QCOMPARE(Marked(editor), QList<int>{5});

    // Typed in the editor: marked too; put back by hand: the mark goes.
    const int before = w.drive().parameter(9);
    QLineEdit *box = Child<QLineEdit>(editor, u"TxtParameterDec_9"_s);
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::number(before + 1));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(Marked(editor), (QList<int>{5, 9}));
    box->selectAll();
    QTest::keyClicks(box, QString::number(before));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(Marked(editor), QList<int>{5});

    // Stored in the drive: the values read after it are the new state.
    QTest::mouseClick(Child<QPushButton>(editor, u"Button_Save"_s), Qt::LeftButton);
    FullRefresh(editor);
    QCOMPARE(Marked(editor), QList<int>{});
    w.set(2, w.drive().parameter(2) ^ 1);
    FullRefresh(editor);
    QCOMPARE(Marked(editor), QList<int>{2});

    // A recall: the file's values are the state again.
    transfer.RecallParametersFromFile(w.path(u"REF.VRX"_s));
    w.set(7, w.drive().parameter(7) + 3);
    FullRefresh(editor);
    QCOMPARE(Marked(editor), QList<int>{7});
}

void tst_editor_find::wheelScrollsTheRows()
{
    EditorWorld w;
    Param *editor = w.open();
    FullRefresh(editor);
    const QString value5 = Child<QLineEdit>(editor, u"TxtParameterDec_5"_s)->text();
    QScrollBar *scroll = Child<QScrollBar>(editor, u"VScroll1"_s);
    const int lines = QApplication::wheelScrollLines();

    // Over a value box or a name: the box ignores the wheel, the editor scrolls.
    Wheel(Child<QLineEdit>(editor, u"TxtParameterDec_3"_s), -120);
    QCOMPARE(scroll->value(), lines);
    QCOMPARE(NumberText(editor, 0), QString::number(lines));
    // The values moved with their parameters.
    QCOMPARE(Child<QLineEdit>(editor, u"TxtParameterDec_%1"_s.arg(5 - lines))->text(), value5);
    Wheel(Child<QLabel>(editor, u"Parameter_Name_0"_s), 120);
    QCOMPARE(scroll->value(), 0);
    Wheel(Child<QLabel>(editor, u"Parameter_Name_0"_s), 120); // at the top: stays
    QCOMPARE(scroll->value(), 0);
    // Half notches add up.
    Wheel(editor, -60);
    QCOMPARE(scroll->value(), 0);
    Wheel(editor, -60);
    QCOMPARE(scroll->value(), lines);
}

QTEST_MAIN(tst_editor_find)
#include "tst_editor_find.moc"
