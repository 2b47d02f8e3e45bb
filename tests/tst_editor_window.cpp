// The parameter editor offscreen against the simulated drive: rows and lists, the
// refresh by groups, the group line, Enter in the three columns, the spin steps,
// keys, read-only rows, the drive going away, the bit editor and the layout record.
#include "Controls.h"
#include "EditorWorld.h"
#include "app/AppState.h"
#include "app/Supervision.h"
#include "editor/ui/Param.h"
#include "files/ParameterTransfer.h"
#include "files/ui/COMPFILE.h"
#include "kit/ui/Twips.h"
#include "link/DriveLink.h"
#include "params/ParameterEditorModel.h"
#include "shell/ui/WindowTable.h"
#include "views/ui/BITEDIT.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace
{
// Read-only rows get this base colour in all three value boxes; the tests compare it by exact
// equality.
const QColor ReadOnlyYellow(255, 255, 210);

// The editor with the windows it opens: the bit editor, the comparison, the factor tool.
struct World : EditorWorld
{
    // Besides the editor, this world registers the windows the editor opens itself: the bit
    // editor, the file comparison and the sine/cosine factor tool.
    explicit World(const SimConfig &config = {}) : EditorWorld(config)
    {
        shell.registerWindow(WindowKind::BitEditor, [this](int) { return new BITEDIT(shell, WindowRowOf(WindowKind::BitEditor)); });
        shell.registerWindow(WindowKind::CompareFile, [this](int) { return new COMPFILE(shell, WindowRowOf(WindowKind::CompareFile)); });
        // The factor tool's factory builds a plain QWidget and counts each call, so a test can
        // check that the tool was asked for.
        shell.registerWindow(WindowKind::SineCosineFactor, [this](int) {
            ++factorTools;
            return new QWidget;
        });
    }

    // Opens the editor with that many rows.
    Param *open(int rows = 16)
    {
        // The setting holds the row count less one: open(16) stores 15 and open(4) stores 3.
        state.settings.ParamEditorRows = rows - 1;
        return EditorWorld::open();
    }

    // The value is taken from the simulated drive itself, not through the line, so checking it
    // adds no reads or writes to the transport's record.
    int value(int parameter) { return drive().parameter(parameter); }

    int factorTools = 0;
};

QLineEdit *Box(QWidget *editor, const char *column, int row)
{
    // Box names follow "<column>_<row>", for example "TxtParameterDec_2" for the decimal box of
    // row 2.
    return Child<QLineEdit>(editor, u"%1_%2"_s.arg(QLatin1String(column)).arg(row));
}

QScrollBar *Scroll(QWidget *editor)
{
    // The scroll bar's value is the list position shown in row 0, and it takes the focus whenever
    // no value box may keep it.
    return Child<QScrollBar>(editor, u"VScroll1"_s);
}

void Focus(QLineEdit *box)
{
    // A box may refuse the focus (a read-only row passes it on), so the check names the box when
    // it fails.
    box->setFocus(Qt::OtherFocusReason);
    QVERIFY2(box->hasFocus(), qPrintable(box->objectName()));
}

void Type(QLineEdit *box, const QString &text)
{
    Focus(box);
    // Selecting all first makes the typed keys replace the whole value, and Enter then writes it.
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// Pastes the text over the box's text (which may hold what no key types), then Enter.
void Paste(QLineEdit *box, const QString &text)
{
    Focus(box);
    box->selectAll();
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    // The comparison confirms that the box kept the pasted text whole, control characters
    // included, before Enter is pressed.
    QCOMPARE(box->text(), text);
    QTest::keyClick(box, Qt::Key_Return);
}

const char *ColumnName(EditorColumn column)
{
    // Meaning leaves the switch through break and shares the final return with any value outside
    // the three enumerators.
    switch (column) {
    case EditorColumn::Decimal:
        return "TxtParameterDec";
    case EditorColumn::Hexadecimal:
        return "TxtParameterHex";
    case EditorColumn::Meaning:
        break;
    }
    return "TxtParameterMeaning";
}

// Shows every message as a real modal box that closes itself after a second, and
// notes what the tool sent while it was up.
struct ModalPerson : ScriptedPersonService
{
    // Returns every byte sent on the line so far; a difference taken before and after the box
    // shows what was sent while it was up.
    std::function<QByteArray()> written;
    QByteArray sentWhileShown;
    Answer showMessage(const QString &text, const QString &title, Icon icon, Buttons buttons) override
    {
        // The base class records the message, so texts() and messages still see it.
        ScriptedPersonService::showMessage(text, title, icon, buttons);
        const QByteArray before = written ? written() : QByteArray();
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok);
        QTimer::singleShot(1000, &box, &QDialog::accept);
        // exec runs a nested event loop for about a second, so the editor's and supervision's
        // timers keep firing while the box is up, as they would with a real reminder.
        box.exec();
        if (written)
            sentWhileShown += written().mid(before.size());
        return Answer::Ok;
    }
};

QString FocusName()
{
    QWidget *focus = QApplication::focusWidget();
    // An empty name when no widget has the focus, so a comparison fails with a readable text
    // instead of crashing.
    return focus ? focus->objectName() : QString();
}
} // namespace

// Registering the enum lets it be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(EditorColumn)

class tst_editor_window : public QObject
{
    Q_OBJECT
private slots:
    void rowsShowNumbersNamesAndValues();
    void longMeaningIsCutToFit();
    void separatorLine_data();
    void separatorLine();
    void refreshByGroups_data();
    void refreshByGroups();
    void enterWritesTheColumn_data();
    void enterWritesTheColumn();
    void cosineOfAsynchronousMotor();
    void spinSteps_data();
    void spinSteps();
    void readOnlyRows();
    void offlineWhileDriveIsSilent();
    void keys_data();
    void keys();
    void oneStepScrollMovesValues();
    void preferencesTakeEffectOnActivation();
    void bitEditAndAdjustFactor();
    void saveStoresInDrive();
    void layoutRecordOnMainClose();
    void saveReminderHoldsTheLine();
    void focusSelectsTheWholeText_data();
    void focusSelectsTheWholeText();
    void focusedRowFollowsAWriteFromTheComparison();
    void emptyRowsOfAFilterStayBlank();
    void windowNotInFrontLeavesOfflineWhenTheDriveIsBack();
    void refreshFollowsTheActiveChildOfTheArea();
};

void tst_editor_window::rowsShowNumbersNamesAndValues()
{
    World w;
    // Parameter 36 has no name in the catalogue; its value 7 is checked in the meaning column
    // later.
    w.set(20, 800);
    w.set(36, 7);
    Param *editor = w.open();
    QCOMPARE(editor->windowTitle(), u"Parameters Values"_s);
    // At position 20 row 0 shows parameter 20 and row 15 shows parameter 35.
    Scroll(editor)->setValue(20);
    FullRefresh(editor);

    QCOMPARE(Child<QLabel>(editor, u"Parameter_Number_0"_s)->text(), u"20"_s);
    // Names are shown with one leading space.
    QCOMPARE(Child<QLabel>(editor, u"Parameter_Name_0"_s)->text(), u" Speed loop Proportional gain"_s);
    QCOMPARE(Box(editor, "TxtParameterDec", 0)->text(), u"800"_s);
    // The hexadecimal column shows four digits and an H: 800 is 0320H.
    QCOMPARE(Box(editor, "TxtParameterHex", 0)->text(), u"0320H"_s);
    QCOMPARE(Box(editor, "TxtParameterMeaning", 0)->text(), u"800"_s);
    QCOMPARE(Child<QLabel>(editor, u"Parameter_Number_15"_s)->text(), u"35"_s);
    // An undefined parameter shows an empty name.
    Scroll(editor)->setValue(30);
    FullRefresh(editor);
    QCOMPARE(Child<QLabel>(editor, u"Parameter_Number_6"_s)->text(), u"36"_s);
    QCOMPARE(Child<QLabel>(editor, u"Parameter_Name_6"_s)->text(), QString());
    QCOMPARE(Box(editor, "TxtParameterMeaning", 6)->text(), u"7"_s);
    // The full list has 208 entries, so with 16 rows the last position is 192.
    QCOMPARE(Scroll(editor)->maximum(), 208 - 16);
    // With no value box focused there is no parameter to edit bit by bit, so the button is
    // disabled.
    QCOMPARE(Child<QPushButton>(editor, u"Button_Bitedit"_s)->isEnabled(), false);
    QCOMPARE(FocusName(), u"VScroll1"_s); // no row is held back from the refresh
}

void tst_editor_window::longMeaningIsCutToFit()
{
    World w;
    w.set(20, -32768);
    w.state.catalogue.setUnit(20, u"revolutions of the motor shaft"_s);
    Param *editor = w.open();
    Scroll(editor)->setValue(20);
    FullRefresh(editor);
    QLineEdit *meaning = Box(editor, "TxtParameterMeaning", 0);
    const QString full = u"-32768 revolutions of the motor shaft"_s;
    // The meaning must be a non-empty leading part of the full text, strictly shorter than it.
    QVERIFY2(!meaning->text().isEmpty() && meaning->text().size() < full.size() && full.startsWith(meaning->text()),
             qPrintable(meaning->text()));
    // The longest start that leaves 60 units of the box free.
    const QFontMetrics metrics(editor->font());
    // The room is the box width less 60 twips converted to pixels; the shown text must fit inside
    // it.
    const int room = meaning->width() - TwipsToPixels(60, editor);
    QVERIFY(metrics.horizontalAdvance(meaning->text()) <= room);
    QCOMPARE(meaning->cursorPosition(), 0); // its start is what shows
    // The next refresh leaves the cut text as it is.
    FullRefresh(editor);
    QVERIFY(full.startsWith(meaning->text()));
}

void tst_editor_window::separatorLine_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("fullList");
    QTest::addColumn<int>("lineRow"); // -1: hidden

    // At position 10 the rows show parameters 10 to 25, so parameter 16 is in row 6 and the line
    // sits above it.
    QTest::newRow("16 rows at 10: above parameter 16") << 16 << 10 << true << 6;
    // Positions 0 and 32 show sixteen parameters of a single group of 16, so there is no boundary
    // to mark.
    QTest::newRow("16 rows at 0: one group") << 16 << 0 << true << -1;
    QTest::newRow("16 rows at 32: one group") << 16 << 32 << true << -1;
    // At 47 the rows show 47 to 62 and parameter 48 is in row 1.
    QTest::newRow("16 rows at 47: above parameter 48") << 16 << 47 << true << 1;
    // Three rows at 14 show 14, 15 and 16; at 16 they show 16 to 18, inside one group.
    QTest::newRow("3 rows at 14: above parameter 16") << 3 << 14 << true << 2;
    QTest::newRow("3 rows at 16: one group") << 3 << 16 << true << -1;
    // The short list never shows the line, even where the full list would.
    QTest::newRow("short list: never") << 16 << 10 << false << -1;
}

void tst_editor_window::separatorLine()
{
    QFETCH(int, rows);
    QFETCH(int, position);
    QFETCH(bool, fullList);
    QFETCH(int, lineRow);

    World w;
    w.state.settings.ParamEditorFullList = fullList;
    Param *editor = w.open(rows);
    Scroll(editor)->setValue(position);
    auto *line = Child<QFrame>(editor, u"PictSepLine"_s);
    QCOMPARE(line->isVisible(), lineRow >= 0);
    if (lineRow < 0)
        return;
    // The row under the line must show a parameter number that is a multiple of 16.
    QCOMPARE(Child<QLabel>(editor, u"Parameter_Number_%1"_s.arg(lineRow))->text().toInt() % 16, 0);
    // 30 units above the row.
    const int rowTop = Box(editor, "TxtParameterDec", lineRow)->y();
    // The line sits 30 twips above the top of its row, allowing one pixel for rounding, and ends
    // above the row.
    QVERIFY2(qAbs(line->y() - (rowTop - TwipsToPixels(30, editor))) <= 1,
             qPrintable(u"line at %1, row at %2"_s.arg(line->y()).arg(rowTop)));
    QVERIFY(line->geometry().bottom() < rowTop);
}

void tst_editor_window::refreshByGroups_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("ticksPerCycle");

    // A cycle takes one tick per group of four list positions: 5 rows need 2 ticks, 13 and 16 rows
    // need 4, and 3 rows still need 1 because the first group always covers positions 0 to 3.
    QTest::newRow("3 rows: every tick reads rows 0-3 and rewrites") << 3 << 1;
    QTest::newRow("4 rows") << 4 << 1;
    QTest::newRow("5 rows") << 5 << 2;
    QTest::newRow("13 rows") << 13 << 4;
    QTest::newRow("16 rows") << 16 << 4;
}

void tst_editor_window::refreshByGroups()
{
    QFETCH(int, rows);
    QFETCH(int, ticksPerCycle);

    World w;
    w.set(1, 111);
    Param *editor = w.open(rows);
    QLineEdit *row1 = Box(editor, "TxtParameterDec", 1);
    // The first cycle fills the rows and brings the group counter back to 0, so the second cycle
    // starts from a known state.
    for (int tick = 0; tick < ticksPerCycle; ++tick)
        editor->TimerRefresh_Timer();
    QCOMPARE(row1->text(), u"111"_s);
    QCOMPARE(editor->refreshGroup(), 0);

    // Each tick reads one group of four list positions, the first group rows 0-3
    // even when fewer rows are shown.
    w.set(1, 222);
    // Clearing the record lets readsOf count only the reads of the second cycle.
    w.transport.clearWritten();
    for (int tick = 0; tick < ticksPerCycle; ++tick) {
        // The new value is not shown partway through the cycle; the boxes change only once every
        // group has been read.
        QCOMPARE(row1->text(), u"111"_s); // rewritten only after the last group
        editor->TimerRefresh_Timer();
    }
    QCOMPARE(row1->text(), u"222"_s);
    // Each position of the cycle is read exactly once and the one after it not at all: with 13
    // rows positions 0 to 15 are read and 16 is not.
    for (int n = 0; n < 4 * ticksPerCycle; ++n)
        QCOMPARE(w.readsOf(n), 1);
    QCOMPARE(w.readsOf(4 * ticksPerCycle), 0);
}

void tst_editor_window::enterWritesTheColumn_data()
{
    QTest::addColumn<int>("parameter");
    QTest::addColumn<EditorColumn>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("decimalShown");
    QTest::addColumn<bool>("toldRange"); // refused with the range of the column

    // Hexadecimal is read as a 16-bit word, so FFFF becomes -1.
    QTest::newRow("50 hexadecimal FFFF is -1") << 50 << EditorColumn::Hexadecimal << u"FFFF"_s << -1 << u"-1"_s << false;
    // A trailing h (either case) is accepted: 12h is 18.
    QTest::newRow("50 hexadecimal with H") << 50 << EditorColumn::Hexadecimal << u"12h"_s << 18 << u"18"_s << false;
    QTest::newRow("50 decimal") << 50 << EditorColumn::Decimal << u"-1500"_s << -1500 << u"-1500"_s << false;
    // The meaning is converted back through the parameter's scale: 100 RPM becomes raw 432.
    QTest::newRow("50 meaning in RPM") << 50 << EditorColumn::Meaning << u"100"_s << 432 << u"432"_s << false;
    // A comma is accepted as the decimal separator: 0,9 mV becomes raw 3, which shows as 0.900 mV.
    QTest::newRow("28 meaning in mV, comma") << 28 << EditorColumn::Meaning << u"0,9"_s << 3 << u"3"_s << false;
    // 40000 does not fit a signed 16-bit word and five hex digits do not fit four, so the value
    // stays 800 and the range is told.
    QTest::newRow("20 decimal beyond a word is refused") << 20 << EditorColumn::Decimal << u"40000"_s << 800
                                                         << u"800"_s << true;
    QTest::newRow("20 five hexadecimal digits are refused") << 20 << EditorColumn::Hexadecimal << u"12345"_s << 800
                                                            << u"800"_s << true;
    // Text without a number at its start writes nothing and shows the drive's value again.
    QTest::newRow("20 decimal without a number") << 20 << EditorColumn::Decimal << u"abc"_s << 800 << u"800"_s << false;
    QTest::newRow("20 hexadecimal without a digit") << 20 << EditorColumn::Hexadecimal << u"zz"_s << 800
                                                    << u"800"_s << false;
    QTest::newRow("20 meaning without a number") << 20 << EditorColumn::Meaning << u"abc"_s << 800 << u"800"_s << false;
    QTest::newRow("20 meaning sign alone") << 20 << EditorColumn::Meaning << u"-"_s << 800 << u"800"_s << false;
    // The number at the start of the text is taken and the rest ignored: 12abc writes 12.
    QTest::newRow("50 decimal number with trailing text") << 50 << EditorColumn::Decimal << u"12abc"_s << 12
                                                          << u"12"_s << false;
    // A meaning beyond what the words reach (3: 20.0 Arms at 32767) is refused as a
    // decimal beyond a word is, not pulled to the limit; the limit as shown is taken.
    QTest::newRow("3 meaning above the words is refused") << 3 << EditorColumn::Meaning << u"99"_s << 24575
                                                          << u"24575"_s << true;
    // -21 lies below the -20.0 Arms the word reaches at its low end, and 1e999 overflows a double;
    // both are refused like a word overflow.
    QTest::newRow("3 meaning below the words is refused") << 3 << EditorColumn::Meaning << u"-21"_s << 24575
                                                          << u"24575"_s << true;
    QTest::newRow("3 meaning beyond any number is refused") << 3 << EditorColumn::Meaning << u"1e999"_s << 24575
                                                            << u"24575"_s << true;
    // Exactly 20 is taken and written as the word limit 32767.
    QTest::newRow("3 meaning at the shown limit") << 3 << EditorColumn::Meaning << u"20"_s << 32767 << u"32767"_s
                                                  << false;
    // Pasted text with a control character in it is not read up to it.
    QTest::newRow("20 decimal with a NUL") << 20 << EditorColumn::Decimal << u"12\u0000" "34"_s << 800 << u"800"_s
                                           << false;
    QTest::newRow("20 hexadecimal with a NUL") << 20 << EditorColumn::Hexadecimal << u"1\u0000" "2"_s << 800
                                               << u"800"_s << false;
    QTest::newRow("20 meaning with an escape") << 20 << EditorColumn::Meaning << u"9\u001b" "99"_s << 800 << u"800"_s
                                               << false;
}

void tst_editor_window::enterWritesTheColumn()
{
    QFETCH(int, parameter);
    QFETCH(EditorColumn, column);
    QFETCH(QString, typed);
    QFETCH(int, expected);
    QFETCH(QString, decimalShown);
    QFETCH(bool, toldRange);

    World w;
    w.set(20, 800);
    // Parameter 3 starts mid-range so that the refused meanings can be seen to leave it unchanged.
    w.set(3, 24575); // 15.0 Arms
    Param *editor = w.open();
    // Scrolling to parameter - 2 puts the parameter under test in row 2 for every data row.
    Scroll(editor)->setValue(parameter - 2);
    FullRefresh(editor);
    // Clearing the record lets writesOf count only the write caused by this entry.
    w.transport.clearWritten();
    const int before = w.value(parameter);

    QLineEdit *box = Box(editor, ColumnName(column), 2);
    // keyClicks cannot type control characters, so texts that hold one go through the clipboard.
    if (std::any_of(typed.cbegin(), typed.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        Paste(box, typed);
    else
        Type(box, typed);
    QCOMPARE(w.value(parameter), expected);
    // One write when the value changes and none when it is refused or unchanged; an entry equal to
    // the current value sends nothing.
    QCOMPARE(w.writesOf(parameter), expected == before ? 0 : 1);
    QCOMPARE(Box(editor, "TxtParameterDec", 2)->text(), decimalShown);
    QCOMPARE(Box(editor, "TxtParameterHex", 2)->text(), HexText(expected));
    // After Enter the whole text is selected, so the next keys replace it.
    QCOMPARE(box->selectedText(), box->text());
    // A number beyond the column's range is not dropped silently: the person is told the range.
    const QStringList told = w.person.texts().filter(u"is out of range"_s);
    QCOMPARE(told.size(), toldRange ? 1 : 0);
    if (toldRange)
        QVERIFY2(told[0].contains(u"parameter %1 takes %2 to %3."_s.arg(parameter)
                                      .arg(ColumnText(w.state.catalogue, column, -32768, parameter),
                                           ColumnText(w.state.catalogue, column, 32767, parameter))),
                 qPrintable(told[0]));
}

void tst_editor_window::cosineOfAsynchronousMotor()
{
    SimConfig config;
    // Motor type 1 makes parameter 11 a "Cos phi" pair of bytes instead of a plain word.
    config.motorType = 1;
    World w(config);
    w.set(11, 127); // cosine 1, sine 0
    Param *editor = w.open();
    FullRefresh(editor);
    QCOMPARE(Child<QLabel>(editor, u"Parameter_Name_11"_s)->text(), u" Cos phi"_s);
    QCOMPARE(Box(editor, "TxtParameterMeaning", 11)->text(), u"1"_s);

    // Only the meaning column writes the pair.
    Type(Box(editor, "TxtParameterMeaning", 11), u"0.8"_s);
    // 0.8 is written as 19558, which is 4C66H: the low byte 66H is 102, and 102 / 127 shows as
    // 0.803, while the high byte 4CH is 76.
    QCOMPARE(w.value(11), 19558);
    QCOMPARE(Box(editor, "TxtParameterHex", 11)->text(), u"4C66H"_s);
    QCOMPARE(Box(editor, "TxtParameterMeaning", 11)->text(), u"0.803"_s);

    w.transport.clearWritten();
    // A raw column must not write this pair: nothing is sent, and the box goes back to the drive's
    // value.
    Type(Box(editor, "TxtParameterDec", 11), u"5"_s);
    QCOMPARE(w.writesOf(11), 0);
    QCOMPARE(w.value(11), 19558);
    QCOMPARE(Box(editor, "TxtParameterDec", 11)->text(), u"19558"_s);

    // A spin step moves the cosine by 0.05; the raw columns step nothing.
    Focus(Box(editor, "TxtParameterMeaning", 11));
    QTest::keyClick(Box(editor, "TxtParameterMeaning", 11), Qt::Key_PageUp);
    // One step from 0.803 lands on 0.850, written as 17004, that is 426CH.
    QCOMPARE(w.value(11), 17004); // cos 0.853: sine byte 66, cosine byte 108
    QCOMPARE(Box(editor, "TxtParameterMeaning", 11)->text(), u"0.850"_s);
    w.transport.clearWritten();
    Focus(Box(editor, "TxtParameterDec", 11));
    QTest::keyClick(Box(editor, "TxtParameterDec", 11), Qt::Key_PageUp);
    // Page Up in the decimal column of this pair sends nothing.
    QCOMPARE(w.writesOf(11), 0);
    QCOMPARE(w.value(11), 17004);
}

void tst_editor_window::spinSteps_data()
{
    QTest::addColumn<int>("parameter");
    QTest::addColumn<EditorColumn>("column");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("step"); // +1 up, -1 down
    QTest::addColumn<bool>("byKey"); // Page Up / Page Down instead of the spin buttons
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("meaning"); // empty: not checked

    QTest::newRow("28 meaning up from 0: 0.900 mV") << 28 << EditorColumn::Meaning << 0 << 1 << false << 3
                                                    << u"0.900 mV"_s;
    // One raw unit of parameter 29 is 55.5 RPM/s, more than a meaning step, so a step moves the
    // raw value by exactly one: 1 becomes 2, shown as 111 RPM/s.
    QTest::newRow("29 meaning below one raw unit: raw +1") << 29 << EditorColumn::Meaning << 1 << 1 << false << 2
                                                           << u"111 RPM/s"_s;
    QTest::newRow("29 meaning down: raw -1") << 29 << EditorColumn::Meaning << 2 << -1 << true << 1
                                             << u"55.5 RPM/s"_s;
    // At raw 100, shown as 23.1 RPM, one RPM up or down moves the raw value by 4, to 104 or 96.
    QTest::newRow("50 meaning +1 RPM from 23.1 RPM") << 50 << EditorColumn::Meaning << 100 << 1 << false << 104
                                                     << QString();
    QTest::newRow("50 meaning -1 RPM from 23.1 RPM") << 50 << EditorColumn::Meaning << 100 << -1 << true << 96
                                                     << QString();
    QTest::newRow("20 decimal down") << 20 << EditorColumn::Decimal << 800 << -1 << false << 799 << u"799"_s;
    QTest::newRow("20 hexadecimal up by key") << 20 << EditorColumn::Hexadecimal << 800 << 1 << true << 801
                                              << u"801"_s;
    // Steps stop at the word limits: 32767 up and -32768 down stay where they are.
    QTest::newRow("50 decimal stays at 32767") << 50 << EditorColumn::Decimal << 32767 << 1 << false << 32767
                                               << QString();
    QTest::newRow("50 hexadecimal stays at -32768") << 50 << EditorColumn::Hexadecimal << -32768 << -1 << false
                                                    << -32768 << QString();
    // Stepping the meaning of parameter 0 changes only its pole-pair bits, 3 becoming 4.
    QTest::newRow("0 meaning steps the pole pairs") << 0 << EditorColumn::Meaning << 3 << 1 << false << 4
                                                    << u"4 Pairs"_s;
}

void tst_editor_window::spinSteps()
{
    QFETCH(int, parameter);
    QFETCH(EditorColumn, column);
    QFETCH(int, start);
    QFETCH(int, step);
    QFETCH(bool, byKey);
    QFETCH(int, expected);
    QFETCH(QString, meaning);

    World w;
    w.set(parameter, start);
    Param *editor = w.open();
    // Parameters past the last position cannot reach row 0, so the position is capped at the
    // maximum and the row is the remainder: parameter 50 with 16 rows is position 50, row 0.
    const int position = qMin(parameter, Scroll(editor)->maximum());
    Scroll(editor)->setValue(position);
    const int row = parameter - position;
    FullRefresh(editor);
    QLineEdit *box = Box(editor, ColumnName(column), row);
    Focus(box);
    w.transport.clearWritten();

    if (byKey) {
        QTest::keyClick(box, step > 0 ? Qt::Key_PageUp : Qt::Key_PageDown);
    } else {
        editor->TimerRefresh_Timer(); // places the spin buttons beside the focused box
        // ButtonSpin_0 steps up and ButtonSpin_1 steps down; they are only visible after a refresh
        // tick has placed them.
        auto *spin = Child<QToolButton>(editor, u"ButtonSpin_%1"_s.arg(step > 0 ? 0 : 1));
        QVERIFY(spin->isVisible());
        QTest::mouseClick(spin, Qt::LeftButton);
    }
    // Parameter 0 is the drive word: pole pairs in its low bits.
    QCOMPARE(parameter == 0 ? (w.value(0) & 0xF) : w.value(parameter), expected);
    // At least one write is required, since the spin may write more than once for one step.
    QVERIFY(w.writesOf(parameter) >= 1);
    QCOMPARE(Box(editor, "TxtParameterDec", row)->text(), QString::number(expected));
    if (!meaning.isEmpty())
        QCOMPARE(Box(editor, "TxtParameterMeaning", row)->text(), meaning);
    // After the step the box keeps the focus and has its whole text selected.
    QVERIFY(box->hasFocus());
    QCOMPARE(box->selectedText(), box->text());
}

void tst_editor_window::readOnlyRows()
{
    World w;
    Param *editor = w.open();
    // At position 60 rows 3 and 4 show parameters 63 and 64, the last writable parameter and the
    // first read-only one.
    Scroll(editor)->setValue(60);
    FullRefresh(editor);
    for (const char *column : {"TxtParameterDec", "TxtParameterHex", "TxtParameterMeaning"}) {
        QCOMPARE(Box(editor, column, 3)->palette().color(QPalette::Base) == ReadOnlyYellow, false); // 63
        QCOMPARE(Box(editor, column, 4)->palette().color(QPalette::Base), ReadOnlyYellow);           // 64
        // Read-only boxes show the arrow cursor instead of a text cursor.
        QCOMPARE(Box(editor, column, 4)->cursor().shape(), Qt::ArrowCursor);
    }
    // The focus does not stay in a read-only row, so nothing can be typed there.
    Box(editor, "TxtParameterDec", 4)->setFocus(Qt::TabFocusReason);
    QCOMPARE(FocusName(), u"VScroll1"_s);
    QTest::mouseClick(Box(editor, "TxtParameterHex", 5), Qt::LeftButton);
    QCOMPARE(FocusName(), u"VScroll1"_s);
    // A read-only row still shows its parameter's value.
    QCOMPARE(Box(editor, "TxtParameterDec", 4)->text(), QString::number(w.value(64)));
    // Scrolling back up makes the rows writable again.
    Scroll(editor)->setValue(0);
    // At position 0 row 4 shows parameter 4, which is writable, so the yellow base goes.
    QVERIFY(Box(editor, "TxtParameterDec", 4)->palette().color(QPalette::Base) != ReadOnlyYellow);
}

void tst_editor_window::offlineWhileDriveIsSilent()
{
    World w;
    w.set(2, 1);
    Param *editor = w.open();
    FullRefresh(editor);
    QLineEdit *focused = Box(editor, "TxtParameterDec", 2);
    Focus(focused);

    // The silent line fault lets the next refresh tick take the drive offline.
    w.fault(SimLine::FaultKind::Silent, 1);
    editor->TimerRefresh_Timer();
    QVERIFY(!w.state.session.DriveOnline);
    // Offline, every row shows "off." in the raw columns and "Offline" in the meaning column.
    for (int row = 0; row < 16; ++row) {
        QCOMPARE(Box(editor, "TxtParameterDec", row)->text(), u"off."_s);
        QCOMPARE(Box(editor, "TxtParameterHex", row)->text(), u"off."_s);
        QCOMPARE(Box(editor, "TxtParameterMeaning", row)->text(), u"Offline"_s);
    }
    // Enter while offline: every box says so, nothing is sent.
    w.transport.clearWritten();
    // Enter while offline sends nothing, and the boxes say "Offline", the decimal column included.
    QTest::keyClick(focused, Qt::Key_Return);
    QCOMPARE(Box(editor, "TxtParameterDec", 5)->text(), u"Offline"_s);
    QVERIFY(w.transport.written().isEmpty());

    // The drive answers again: every row, the focused one too, is rewritten.
    w.line.clearFaults();
    w.link.ConnectDrive();
    QVERIFY(w.state.session.DriveOnline);
    FullRefresh(editor);
    // The focus survives the offline period in the same box.
    QVERIFY(focused->hasFocus());
    // The focused row is rewritten with the drive's value too, not held back as a row being
    // edited.
    QCOMPARE(focused->text(), u"1"_s);
    QCOMPARE(Box(editor, "TxtParameterMeaning", 2)->text(), u"1"_s);
    QCOMPARE(Box(editor, "TxtParameterHex", 5)->text(), HexText(w.value(5)));
}

void tst_editor_window::keys_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("positionAfter");

    const QString dec = u"TxtParameterDec"_s;
    const QString hex = u"TxtParameterHex"_s;
    const QString meaning = u"TxtParameterMeaning"_s;
    const QString bar = u"VScroll1"_s;
    QTest::newRow("down: next row") << 0 << 0 << dec << int(Qt::Key_Down) << false << dec + u"_1"_s << 0;
    // Down in the last row scrolls by one position and keeps the focus in row 15.
    QTest::newRow("down in the last row scrolls") << 0 << 15 << hex << int(Qt::Key_Down) << false << hex + u"_15"_s
                                                  << 1;
    // At 48 row 15 is parameter 63; going down would reach the read-only 64, so the focus goes to
    // the scroll bar and the rows do not move.
    QTest::newRow("down onto 64: scroll bar") << 48 << 15 << dec << int(Qt::Key_Down) << false << bar << 48;
    QTest::newRow("down, row below read-only") << 60 << 3 << meaning << int(Qt::Key_Down) << false << bar << 60;
    QTest::newRow("up at the top: nothing") << 0 << 0 << dec << int(Qt::Key_Up) << false << dec + u"_0"_s << 0;
    // Up in row 0 scrolls one position up and keeps the focus in row 0.
    QTest::newRow("up in row 0 scrolls") << 5 << 0 << meaning << int(Qt::Key_Up) << false << meaning + u"_0"_s << 4;
    QTest::newRow("up: row above") << 5 << 4 << hex << int(Qt::Key_Up) << false << hex + u"_3"_s << 5;
    // Ctrl with Down or Up moves one page of 16 rows and keeps the focused row: 0 goes to 16 and
    // 20 goes to 4.
    QTest::newRow("ctrl+down: one page") << 0 << 2 << dec << int(Qt::Key_Down) << true << dec + u"_2"_s << 16;
    // From 48 a page down reaches 64, so the focused row 2 would show the read-only 66 and the
    // focus goes to the bar.
    QTest::newRow("ctrl+down onto read-only") << 48 << 2 << dec << int(Qt::Key_Down) << true << bar << 64;
    QTest::newRow("ctrl+up: one page") << 20 << 1 << hex << int(Qt::Key_Up) << true << hex + u"_1"_s << 4;
    // A page up from 5 stops at 0.
    QTest::newRow("ctrl+up: at most to the top") << 5 << 1 << hex << int(Qt::Key_Up) << true << hex + u"_1"_s << 0;
    QTest::newRow("ctrl+home") << 30 << 3 << meaning << int(Qt::Key_Home) << true << meaning + u"_0"_s << 0;
    // Ctrl+End goes to the last position, 192 = 208 - 16, and the focus goes to the scroll bar.
    QTest::newRow("ctrl+end, decimal") << 0 << 0 << dec << int(Qt::Key_End) << true << bar << 192;
    QTest::newRow("ctrl+end, meaning") << 0 << 4 << meaning << int(Qt::Key_End) << true << bar << 192;
}

void tst_editor_window::keys()
{
    QFETCH(int, position);
    QFETCH(int, row);
    QFETCH(QString, column);
    QFETCH(int, key);
    QFETCH(bool, ctrl);
    QFETCH(QString, focus);
    QFETCH(int, positionAfter);

    World w;
    // Parameters 1 to 63 get the values 1001 to 1063, so each focused box has a distinct,
    // non-empty value to show.
    for (int n = 1; n < 64; ++n)
        w.set(n, 1000 + n);
    Param *editor = w.open();
    Scroll(editor)->setValue(position);
    FullRefresh(editor);
    QLineEdit *box = Child<QLineEdit>(editor, u"%1_%2"_s.arg(column).arg(row));
    Focus(box);
    QTest::keyClick(box, Qt::Key(key), ctrl ? Qt::ControlModifier : Qt::NoModifier);

    QCOMPARE(FocusName(), focus);
    // The editor's position and the scroll bar must agree after the key.
    QCOMPARE(editor->scrollPosition(), positionAfter);
    QCOMPARE(Scroll(editor)->value(), positionAfter);
    // A box that keeps or gets the focus shows its parameter's value at once.
    if (auto *focused = qobject_cast<QLineEdit *>(QApplication::focusWidget())) {
        // The row is the number after the '_' of the focused box's name, and rowParameter maps it
        // to its parameter at the new position.
        const int focusedRow = focus.section(u'_', 1).toInt();
        const int parameter = editor->rowParameter(focusedRow);
        if (column == u"TxtParameterDec"_s)
            QCOMPARE(focused->text(), QString::number(w.value(parameter)));
        QCOMPARE(focused->selectedText(), focused->text());
        QVERIFY(!focused->text().isEmpty());
    }
}

void tst_editor_window::oneStepScrollMovesValues()
{
    World w;
    // Parameters 1 to 19 get 101 to 119, so each shown value identifies its parameter.
    for (int n = 1; n < 20; ++n)
        w.set(n, 100 + n);
    Param *editor = w.open();
    FullRefresh(editor);
    QLineEdit *bottom = Box(editor, "TxtParameterDec", 15);
    Focus(bottom);
    // Down in row 15 scrolls to position 1, moving parameter 15 into row 14.
    QTest::keyClick(bottom, Qt::Key_Down);

    QCOMPARE(editor->scrollPosition(), 1);
    // The old values moved up with their parameters at once.
    QCOMPARE(Box(editor, "TxtParameterDec", 14)->text(), u"115"_s);
    QCOMPARE(Box(editor, "TxtParameterHex", 14)->text(), HexText(115));
    QCOMPARE(Box(editor, "TxtParameterHex", 0)->text(), HexText(101));
    // The new bottom row: the focused column read at once, the others at the next refresh.
    QCOMPARE(bottom->text(), u"116"_s);
    QVERIFY(bottom->hasFocus());
    QCOMPARE(Box(editor, "TxtParameterHex", 15)->text(), QString());
    QCOMPARE(Box(editor, "TxtParameterMeaning", 15)->text(), QString());
    FullRefresh(editor);
    QCOMPARE(Box(editor, "TxtParameterHex", 15)->text(), HexText(116));
    QCOMPARE(Box(editor, "TxtParameterMeaning", 15)->text(), u"116"_s);

    // A jump of more than one step leaves the texts to the refresh.
    Scroll(editor)->setValue(5);
    // A jump from 1 to 5 does not shift the texts, so row 0 still shows parameter 1's value until
    // the next refresh.
    QCOMPARE(Box(editor, "TxtParameterHex", 0)->text(), HexText(101));
}

void tst_editor_window::preferencesTakeEffectOnActivation()
{
    World w;
    Param *editor = w.open();
    const int fullHeight = editor->height();
    Scroll(editor)->setValue(30);

    w.state.settings.ParamEditorRows = 3; // 4 rows
    w.state.settings.ParamEditorFullList = false;
    // Form_Activate applies the changed settings: the row count, the short list and a reset to
    // position 0.
    editor->Form_Activate();
    // The refresh timer is stopped so that no timed read runs behind the checks.
    editor->refreshTimer()->stop();
    QCOMPARE(editor->RowCount(), 4);
    QCOMPARE(editor->scrollPosition(), 0);
    QCOMPARE(editor->EditorList(), w.state.lists.EditorShortList);
    // The short list has 81 entries, so with 4 rows the last position is 77.
    QCOMPARE(Scroll(editor)->maximum(), 81 - 4);
    QVERIFY(Box(editor, "TxtParameterDec", 3)->isVisible());
    QVERIFY(!Box(editor, "TxtParameterDec", 4)->isVisible());
    // The window shrinks to the four rows it shows.
    QVERIFY(editor->height() < fullHeight);
    // The command buttons sit under the last row; the values were read at once.
    QVERIFY(Child<QPushButton>(editor, u"Button_Exit"_s)->y() > Box(editor, "TxtParameterDec", 3)->geometry().bottom());
    QCOMPARE(Box(editor, "TxtParameterDec", 3)->text(), QString::number(w.value(3)));
    // The short list skips 11.
    Scroll(editor)->setValue(8);
    // At position 8 row 3 is list index 11; because the short list lacks parameter 11, that index
    // holds 12.
    QCOMPARE(editor->rowParameter(3), 12);
}

void tst_editor_window::bitEditAndAdjustFactor()
{
    World w;
    Param *editor = w.open();
    auto *bitEdit = Child<QPushButton>(editor, u"Button_Bitedit"_s);

    // At position 0 row 14 is parameter 14; a refresh tick updates the button and the bit editor
    // flag from the focused row.
    Focus(Box(editor, "TxtParameterHex", 14));
    editor->TimerRefresh_Timer();
    QVERIFY(bitEdit->isEnabled());
    QCOMPARE(bitEdit->text(), u"&Bit edit"_s);
    QCOMPARE(w.state.flags.BitEditorParameter, 14);
    bitEdit->click();
    auto *bits = qobject_cast<BITEDIT *>(w.shell.findWindow(WindowKind::BitEditor));
    QVERIFY(bits);
    QCOMPARE(bits->shownParameter(), 14);
    // While the bit editor is open the button is disabled.
    QVERIFY(!bitEdit->isEnabled());

    editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(editor));
    // Activation restarts the refresh timer, so it is stopped again before the next tick is run by
    // hand.
    editor->refreshTimer()->stop();
    // A focused meaning of parameter 12 makes the same button open the sine/cosine factor tool
    // instead.
    Focus(Box(editor, "TxtParameterMeaning", 12));
    editor->TimerRefresh_Timer();
    QCOMPARE(bitEdit->text(), u"&Adjust Factor"_s);
    bitEdit->click();
    QCOMPARE(w.factorTools, 1); // the sine/cosine factor tool

    // A double click opens the bit editor on that row's parameter.
    editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(editor));
    // A double click opens the bit editor on row 9's parameter and updates the shared flag to it.
    QTest::mouseDClick(Box(editor, "TxtParameterDec", 9), Qt::LeftButton);
    QCOMPARE(bits->shownParameter(), 9);
    QCOMPARE(w.state.flags.BitEditorParameter, 9);

    // Closing the editor closes the bit editor with it.
    QPointer<BITEDIT> bitsAlive = bits;
    editor->close();
    // QPointer turns null when the bit editor is deleted; QTRY waits because the deletion may be
    // deferred to the event loop.
    QTRY_VERIFY(!bitsAlive);
}

void tst_editor_window::saveStoresInDrive()
{
    World w;
    w.set(20, 800);
    Param *editor = w.open();
    Scroll(editor)->setValue(20);
    FullRefresh(editor);
    Type(Box(editor, "TxtParameterDec", 0), u"900"_s);
    // Typing changes the live value only; the stored copy keeps 800 and the person is reminded to
    // save.
    QCOMPARE(w.drive().storedParameter(20), qint16(800));
    QCOMPARE(w.person.texts(), QStringList{u"Save to fix changes!"_s});
    QTest::mouseClick(Child<QPushButton>(editor, u"Button_Save"_s), Qt::LeftButton);
    QCOMPARE(w.drive().storedParameter(20), qint16(900));
    // Saving clears the unsaved-changes flag.
    QVERIFY(!w.state.flags.UnsavedChanges);
}

void tst_editor_window::layoutRecordOnMainClose()
{
    World w;
    Param *editor = w.open();
    // The window is moved to 600 by 300 twips, converted to pixels.
    editor->move(TwipsToPixels(600, editor), TwipsToPixels(300, editor));
    w.state.settings.SaveWindowsWhenQuit = true;
    // With both flags set, closing the editor writes its layout record instead of skipping it.
    w.state.flags.MainWindowClosing = true;
    editor->close();
    // The record has six comma-separated fields: an empty first field, "5", the position in twips
    // within 15 of where the window was put (pixel rounding), and a width and height above 1000.
    const QStringList fields = w.state.settings.WindowLayoutList.split(u',');
    QCOMPARE(fields.size(), 6);
    QCOMPARE(fields[0], QString());
    QCOMPARE(fields[1], u"5"_s);
    QVERIFY(qAbs(fields[2].toInt() - 600) <= 15);
    QVERIFY(qAbs(fields[3].toInt() - 300) <= 15);
    QVERIFY(fields[4].toInt() > 1000 && fields[5].toInt() > 1000);
}

// A write from the editor with its real reminder box up for a second, while a real
// 450 ms supervision timer (reading on every tick) runs: nothing reaches the line between the write and its acknowledge, and the
// drive is not identified again.
void tst_editor_window::saveReminderHoldsTheLine()
{
    BasicShellWorld<ModalPerson> w;
    // The person reads the transport through this callback to learn what was sent while its box
    // was up.
    w.person.written = [&w] { return w.transport.written(); };
    w.link.ConnectDrive();
    w.shell.registerWindow(WindowKind::ParameterEditor, [&w](int) { return new Param(w.shell, WindowRowOf(WindowKind::ParameterEditor)); });
    w.shell.registerWindow(WindowKind::BitEditor, [&w](int) { return new BITEDIT(w.shell, WindowRowOf(WindowKind::BitEditor)); });
    w.state.flags.CalibrationRunning = true; // the tick reads parameter 57 every time

    Supervision supervision(w.state, w.link);
    QTimer supervisionTimer;
    supervisionTimer.setInterval(Supervision::IntervalMs);
    int supervisionTurns = 0;
    // Each timer tick runs a real supervision turn and counts it, so the test can show that turns
    // happened while the box was up.
    QObject::connect(&supervisionTimer, &QTimer::timeout, [&] {
        ++supervisionTurns;
        supervision.Tick();
    });

    auto *editor = qobject_cast<Param *>(w.shell.openWindow(WindowKind::ParameterEditor));
    QVERIFY(editor);
    editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(editor));
    QVERIFY(editor->refreshTimer()->isActive());
    // Position 58 puts parameter 60 in row 2.
    Scroll(editor)->setValue(60 - 2);
    FullRefresh(editor);

    supervisionTimer.start();
    w.transport.clearWritten();
    // Enter writes, and the reminder box then runs its own event loop for about a second while the
    // supervision timer keeps firing.
    Type(Box(editor, "TxtParameterDec", 2), u"321"_s);
    supervisionTimer.stop();

    QCOMPARE(w.person.texts(), QStringList{u"Save to fix changes!"_s});
    // The supervision had its turns while the box was up, and skipped them.
    QVERIFY2(supervisionTurns >= 2, qPrintable(QString::number(supervisionTurns)));
    QCOMPARE(w.person.sentWhileShown, QByteArray());
    // No exchange was refused, so the skipped turns did not collide with the write.
    QCOMPARE(w.link.refusedExchanges(), 0);
    QCOMPARE(w.readsOf(73), 0); // no identification after the write
    QCOMPARE(w.drive().parameter(60), qint16(321));
    QVERIFY(w.state.session.DriveOnline);
    QCOMPARE(Box(editor, "TxtParameterDec", 2)->text(), u"321"_s);

    // The turns come back once the write is done.
    const int calibrationReads = w.readsOf(Supervision::CalibrationStepParameter);
    supervisionTimer.start();
    // Once the write is done, the supervision turns resume and read the calibration step parameter
    // again.
    QTRY_VERIFY(w.readsOf(Supervision::CalibrationStepParameter) > calibrationReads);
}


void tst_editor_window::focusSelectsTheWholeText_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("mouse click") << u"click"_s;
    QTest::newRow("Tab from the row above") << u"tab"_s;
    QTest::newRow("Down from the row above") << u"down"_s;
}

// However the focus comes, typing replaces the value: "4" over "300" writes 4.
void tst_editor_window::focusSelectsTheWholeText()
{
    QFETCH(QString, way);
    World w;
    w.set(20, 300);
    Param *editor = w.open();
    Scroll(editor)->setValue(18);
    FullRefresh(editor);
    QLineEdit *box = Box(editor, "TxtParameterDec", 2);
    QCOMPARE(box->text(), u"300"_s);

    if (way == u"click") {
        // The focus is moved to the scroll bar first, so the click is a fresh focus-in on the box.
        Scroll(editor)->setFocus(Qt::OtherFocusReason);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, box->height() / 2));
    } else if (way == u"tab") {
        Focus(Box(editor, "TxtParameterMeaning", 1));
        // Tab from row 1's meaning box moves to row 2's decimal box.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    } else {
        Focus(Box(editor, "TxtParameterDec", 1));
        // Down from row 1's decimal box moves to row 2's decimal box without scrolling.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    }
    QVERIFY(box->hasFocus());
    // However the focus came, the whole value is selected.
    QCOMPARE(box->selectedText(), u"300"_s);

    w.transport.clearWritten();
    QTest::keyClicks(box, u"4"_s);
    QCOMPARE(box->text(), u"4"_s);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(w.value(20), 4);
    QCOMPARE(Box(editor, "TxtParameterDec", 2)->text(), u"4"_s);

    // A second click into the box, all selected, puts the cursor there to change a digit.
    if (way == u"click") {
        // A second click near the right end, with the text all selected, drops the selection and
        // places the cursor.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 3, box->height() / 2));
        QVERIFY(box->selectedText().isEmpty());
    }
}

// The comparison writes the parameter of the focused row: the row shows the drive's
// new value at the next refresh, unmarked, and Enter writes nothing typed by nobody.
void tst_editor_window::focusedRowFollowsAWriteFromTheComparison()
{
    World w;
    w.set(20, 300);
    // The file is saved while parameter 20 holds 300; the drive then moves to 500, so the
    // comparison has a difference to write.
    const QString file = w.path(u"REF.VRX"_s);
    ParameterTransfer transfer(w.state, w.link, w.person);
    QCOMPARE(transfer.SaveParametersToFile(file, QString()), ParameterTransfer::SaveOutcome::Saved);
    w.set(20, 500);

    Param *editor = w.open();
    Scroll(editor)->setValue(18);
    FullRefresh(editor);
    QLineEdit *box = Box(editor, "TxtParameterDec", 2);
    Focus(box);
    QCOMPARE(box->text(), u"500"_s);

    auto *compare = qobject_cast<COMPFILE *>(w.shell.openWindow(WindowKind::CompareFile));
    QVERIFY(compare);
    // The queued answer is taken by the comparison's open-file dialog.
    w.person.fileAnswers.enqueue(file);
    QTest::mouseClick(Child<QPushButton>(compare, u"ButtonOpen"_s), Qt::LeftButton);
    QVERIFY(compare->itemOf(20));
    // Only parameter 20 is checked, so the write sends the file's 300 for it alone.
    compare->itemOf(20)->setCheckState(0, Qt::Checked);
    QTest::mouseClick(Child<QPushButton>(compare, u"ButtonWrite"_s), Qt::LeftButton);
    QCOMPARE(w.value(20), 300);

    editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(editor));
    // Activation restarts the refresh timer; it is stopped so the refresh runs only when called.
    editor->refreshTimer()->stop();
    Focus(box);
    FullRefresh(editor);
    QCOMPARE(box->text(), u"300"_s);
    QCOMPARE(box->selectedText(), u"300"_s);
    // The saved file set the stored state to 300, so the row now matches it and carries no mark.
    QVERIFY(!editor->isRowMarkedChanged(2)); // the file's value is the stored one

    w.transport.clearWritten();
    QTest::keyClick(box, Qt::Key_Return);
    // The text was put there by the refresh, not typed, so Enter writes nothing.
    QCOMPARE(w.writesOf(20), 0);
    QCOMPARE(w.value(20), 300);
    QCOMPARE(box->text(), u"300"_s);

    // What the person types is kept through the refresh, and written.
    QTest::keyClicks(box, u"42"_s);
    FullRefresh(editor);
    // Typed text is kept through the refresh and then written by Enter.
    QCOMPARE(box->text(), u"42"_s);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(w.value(20), 42);
}

// A filter leaves rows without a parameter: they stay blank when the drive goes and comes back.
void tst_editor_window::emptyRowsOfAFilterStayBlank()
{
    World w;
    Param *editor = w.open();
    // The filter "20" leaves fewer entries than the 16 rows, so some rows show no parameter.
    Child<QLineEdit>(editor, u"TxtFilter"_s)->setText(u"20"_s);
    QVERIFY(editor->EditorList().size() < 16);
    const int empty = int(editor->EditorList().size());
    // The first row past the filtered list maps to parameter -1.
    QCOMPARE(editor->rowParameter(empty), -1);
    FullRefresh(editor);

    w.fault(SimLine::FaultKind::Silent, 1);
    editor->TimerRefresh_Timer();
    QVERIFY(!w.state.session.DriveOnline);
    QCOMPARE(Box(editor, "TxtParameterMeaning", 0)->text(), u"Offline"_s);

    w.line.clearFaults();
    w.link.ConnectDrive();
    QVERIFY(w.state.session.DriveOnline);
    FullRefresh(editor);
    QCOMPARE(Box(editor, "TxtParameterDec", 0)->text(), QString::number(w.value(editor->rowParameter(0))));
    for (const char *column : {"TxtParameterDec", "TxtParameterHex", "TxtParameterMeaning"})
        QCOMPARE(Box(editor, column, empty)->text(), QString());
}

// Behind another window the rows are not refreshed, but "Offline" does not stay
// once the drive answers again.
void tst_editor_window::windowNotInFrontLeavesOfflineWhenTheDriveIsBack()
{
    World w;
    w.set(20, 321);
    Param *editor = w.open();
    // Position 18 puts parameter 20 in row 2.
    Scroll(editor)->setValue(18);
    w.fault(SimLine::FaultKind::Silent, 1);
    editor->TimerRefresh_Timer();
    QVERIFY(!w.state.session.DriveOnline);
    QCOMPARE(Box(editor, "TxtParameterMeaning", 2)->text(), u"Offline"_s);

    editor->refreshTimer()->start(); // as it runs while the window is in front
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // When another window takes the front, the refresh stops and the offline watch starts in its
    // place.
    QVERIFY(!editor->refreshTimer()->isActive());
    QVERIFY(editor->offlineWatchTimer()->isActive());

    // Still away: nothing is asked of the line.
    w.transport.clearWritten();
    editor->TimerOfflineWatch_Timer();
    // While the drive is still offline, the watch sends nothing on the line.
    QVERIFY(w.transport.written().isEmpty());

    w.line.clearFaults();
    w.link.ConnectDrive();
    QVERIFY(w.state.session.DriveOnline);
    editor->TimerOfflineWatch_Timer();
    // Once the session is back online, one watch tick rewrites the rows with the drive's values,
    // taking "Offline" away.
    QCOMPARE(Box(editor, "TxtParameterDec", 2)->text(), u"321"_s);
    QCOMPARE(Box(editor, "TxtParameterMeaning", 0)->text().isEmpty(), false);
    QVERIFY(Box(editor, "TxtParameterMeaning", 0)->text() != u"Offline"_s);

    // Rows showing values: the window behind stays quiet.
    w.transport.clearWritten();
    editor->TimerOfflineWatch_Timer();
    // With values shown, further watch ticks send nothing.
    QVERIFY(w.transport.written().isEmpty());

    // In front again, the refresh takes over.
    editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(editor));
    QVERIFY(editor->refreshTimer()->isActive());
    // Back in front, the refresh timer runs again and the watch stops.
    QVERIFY(!editor->offlineWatchTimer()->isActive());
}

// Inside the multi-document area the rows are refreshed while the editor is the area's
// active child: another child stops it, the main window losing the keyboard (a
// message box, another program) does not.
void tst_editor_window::refreshFollowsTheActiveChildOfTheArea()
{
    World w;
    QMdiArea &area = w.shell.area();
    area.resize(1100, 760);
    area.show();
    area.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&area));

    // The editor is built directly instead of through the shell so that it can be added as a child
    // of the multi-document area.
    auto *editor = new Param(w.shell, WindowRowOf(WindowKind::ParameterEditor));
    QMdiSubWindow *frame = area.addSubWindow(editor);
    frame->show();
    // Activation inside the area arrives through the event loop, so QTRY waits for it.
    QTRY_COMPARE(area.activeSubWindow(), frame);
    QVERIFY(editor->refreshTimer()->isActive());
    QVERIFY(!editor->offlineWatchTimer()->isActive());

    QMdiSubWindow *other = area.addSubWindow(new QWidget);
    other->show();
    // Another active child stops the refresh and starts the offline watch, just as losing the
    // front does.
    area.setActiveSubWindow(other);
    QCOMPARE(area.activeSubWindow(), other);
    QVERIFY(!editor->refreshTimer()->isActive());
    QVERIFY(editor->offlineWatchTimer()->isActive());

    area.setActiveSubWindow(frame);
    QVERIFY(editor->refreshTimer()->isActive());
    QVERIFY(!editor->offlineWatchTimer()->isActive());

    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    QVERIFY(!area.isActiveWindow());
    // The area losing activation to another top-level window keeps the refresh running, because
    // the editor is still the area's active child.
    QVERIFY(editor->refreshTimer()->isActive());
}

QTEST_MAIN(tst_editor_window)
#include "tst_editor_window.moc"
