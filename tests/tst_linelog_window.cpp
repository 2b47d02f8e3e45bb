// The "Line log" window on the simulated drive: the filter by parameter and kind,
// pause and resume, both saves (the real buttons), the rows of a line lost and opened
// again, and the Utilities menu item.
#include "SimApplication.h"
#include "SimWorld.h"
#include "linelog/LineLog.h"
#include "linelog/LineLogTable.h"
#include "linelog/ui/LineLogWindow.h"
#include "shell/ui/WindowTable.h"
#include "shell/ui/start.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
struct WindowWorld : ShellWorld
{
    // Held as a QPointer, so if the shell deletes the window the member reads as null instead of
    // dangling; QVERIFY(w.window) also fails when the opened window is not a LineLogWindow.
    QPointer<LineLogWindow> window;
    WindowWorld()
    {
        // The factory ignores its int argument. It is registered before openWindow, because the
        // shell can only open a kind it has a factory for.
        shell.registerWindow(WindowKind::LineLog, [this](int) { return new LineLogWindow(shell, WindowRowOf(WindowKind::LineLog)); });
        // The window is opened before ConnectDrive runs, so the identification traffic of the
        // first connection happens while the log window already exists.
        window = qobject_cast<LineLogWindow *>(shell.openWindow(WindowKind::LineLog));
        link.ConnectDrive();
    }
    // Buttons are looked up by object name, so the names passed here must be the ones the window
    // gives its buttons.
    void click(const char *name) { QTest::mouseClick(window->findChild<QPushButton *>(QString::fromLatin1(name)), Qt::LeftButton); }
    // Counts the rows of the model behind the view, which is what the window shows after its kind
    // and parameter filters. This is why the counts below drop when a filter is chosen.
    int rows() const { return window->view()->model()->rowCount(); }
    QString cell(int row, int column) const
    {
        return window->view()->model()->index(row, column).data().toString();
    }
    // Selects the kind by its shown text. An unknown text makes findText return -1, and
    // setCurrentIndex(-1) leaves no item selected.
    void chooseKind(const QString &kind)
    {
        auto *box = window->findChild<QComboBox *>(u"ComboKind"_s);
        box->setCurrentIndex(box->findText(kind));
    }
    // Clears the field first so the new text replaces the old filter instead of being appended to
    // it. keyClicks then types one character at a time, as a person would.
    void typeParameter(const QString &text)
    {
        auto *box = window->findChild<QLineEdit *>(u"TextParameter"_s);
        box->clear();
        QTest::keyClicks(box, text);
    }
};

// Returns an empty list when the file cannot be opened. A file ending in a newline splits into one
// extra empty element, which is dropped so the count equals the written lines: "a\nb\n" gives
// ["a","b",""] and then 2.
QList<QByteArray> FileLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = f.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
} // namespace

class tst_linelog_window : public QObject
{
    Q_OBJECT
private slots:
    void filterPauseAndSave();
    void faultKinds();
    void sessionRows();
    void utilitiesMenuOpensWindow();
};

void tst_linelog_window::filterPauseAndSave()
{
    WindowWorld w;
    QVERIFY(w.window);
    QVERIFY(w.state.session.DriveOnline);
    // Parameter 21 gets a known value before the list read of 20, 21 and 22. The read logs one
    // request row and one reply row for each parameter, besides any identification rows.
    w.set(21, -4321);
    QVERIFY(w.link.ReadParameterList(1, {20, 21, 22}, 2));
    // The unfiltered count is kept for the end of the test, where the filters are cleared again.
    const int all = w.rows();
    QVERIFY(all > 6);

    // Parameter 21: its request and its reply, named from the catalogue.
    w.typeParameter(u"21"_s);
    QCOMPARE(w.rows(), 2);
    QCOMPARE(w.cell(0, LineLogTable::Direction), u"sent"_s);
    QCOMPARE(w.cell(1, LineLogTable::Direction), u"received"_s);
    const QString name = w.state.catalogue.name(21).trimmed();
    QVERIFY(!name.isEmpty());
    QVERIFY2(w.cell(1, LineLogTable::Meaning).startsWith(u"axis 1 reply P21 "_s + name + u" = "_s), qPrintable(w.cell(1, LineLogTable::Meaning)));
    // Only the start of the hex column is checked, so the rest of the frame is free to vary.
    QVERIFY(w.cell(0, LineLogTable::Hex).startsWith(u"02 31 52 45 03"_s));
    // With parameter 21 still typed, the reply kind keeps the received row and drops the sent
    // request.
    w.chooseKind(u"reply"_s);
    QCOMPARE(w.rows(), 1);

    // Paused, the rows stay; resumed, they catch up.
    w.click("ButtonPause");
    // While paused, this second read of 21 is logged but not shown, so the filtered view keeps its
    // single reply.
    QVERIFY(w.link.ReadParameterList(1, {21}, 0));
    QCOMPARE(w.rows(), 1);
    w.click("ButtonPause");
    // The second click resumes. The reply of the paused read joins the view, while its request
    // stays hidden by the reply filter.
    QCOMPARE(w.rows(), 2);

    // Both saves write the rows shown.
    const QString text = w.path(u"line.txt"_s);
    // The queued answer is what the file dialog returns when the save button asks for a path.
    w.person.fileAnswers.enqueue(text);
    w.click("ButtonSaveText");
    const QList<QByteArray> textLines = FileLines(text);
    QCOMPARE(textLines.size(), 2);
    // Both shown rows are replies to 21, so every saved line carries the direction, axis and
    // catalogue name.
    for (const QByteArray &line : textLines)
        QVERIFY2(line.contains("received  axis 1 reply P21 " + name.toUtf8()), line.constData());
    const QString json = w.path(u"line"_s); // the extension is added
    w.person.fileAnswers.enqueue(json);
    w.click("ButtonSaveJson");
    // The file is read with ".jsonl" appended, since the save adds that extension to the bare name
    // it was given.
    const QList<QByteArray> jsonLines = FileLines(json + u".jsonl"_s);
    QCOMPARE(jsonLines.size(), 2);
    for (const QByteArray &line : jsonLines) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        QCOMPARE(o.value(u"parameter"_s).toInt(), 21);
        QCOMPARE(o.value(u"kind"_s).toString(), u"reply"_s);
    }

    // A text that is no parameter number shows every parameter again.
    w.typeParameter(u"x"_s);
    w.chooseKind(u"(all)"_s);
    // Clearing both filters shows every row. That is the first count plus the request and the
    // reply of the read made while paused.
    QCOMPARE(w.rows(), all + 2);
}

void tst_linelog_window::faultKinds()
{
    WindowWorld w;
    // A dropped reply makes the read of 60 time out, and a corrupted reply makes the read of 61
    // fail its check. Each is logged under its own kind.
    w.fault(SimLine::FaultKind::Drop, 1);
    QVERIFY(w.link.ReadParameter(1, 60).isError());
    w.fault(SimLine::FaultKind::Corrupt, 1);
    QVERIFY(w.link.ReadParameter(1, 61).isError());
    w.chooseKind(u"time-out"_s);
    QCOMPARE(w.rows(), 1);
    // The time-out row reports how many of the expected bytes arrived; none did, because the reply
    // was dropped.
    QVERIFY(w.cell(0, LineLogTable::Meaning).contains(u"(0 of 10 bytes)"_s));
    w.chooseKind(u"bad check"_s);
    QCOMPARE(w.rows(), 1);
    // The bad-check row is on the receiving side, since it is the drive's reply that was
    // corrupted.
    QCOMPARE(w.cell(0, LineLogTable::Direction), u"received"_s);
}

void tst_linelog_window::sessionRows()
{
    WindowWorld w;
    // The port name is set by hand, so the line-lost event names COM1.
    w.state.session.PortName = u"COM1"_s;
    // The device goes away under the open port; when it is back, the port opens again.
    w.fault(SimLine::FaultKind::Vanish, 500);
    QVERIFY(w.link.ReadParameter(1, 60).isError());
    // Advances the virtual clock by 0.6 s, so the vanish of 500 has ended before the port is
    // closed and opened again.
    w.clock().advanceBy(600000);
    w.link.ClosePort();
    // The open is expected to return 1, the port number passed in.
    QCOMPARE(w.link.OpenSerialPort(1, w.state.session.PortSettings), 1);
    w.link.ConnectDrive();
    QVERIFY(w.state.session.DriveOnline);

    const struct
    {
        QString kind;
        QString meaning;
    } rows[] = {
        {u"line lost"_s, u"line lost COM1: the port stopped working"_s},
        {u"port opened"_s, u"port opened loopback (serial, "_s + w.state.session.PortSettings + u"), started "_s},
        {u"drive online"_s, u"drive online axis 1 identified, firmware "_s},
    };
    // The last row of each kind is the one checked, because the first connection may already have
    // logged rows of the same kinds.
    for (const auto &row : rows) {
        w.chooseKind(row.kind);
        QVERIFY2(w.rows() >= 1, qPrintable(row.kind));
        const int last = w.rows() - 1;
        QCOMPARE(w.cell(last, LineLogTable::Direction), u"event"_s);
        QVERIFY2(w.cell(last, LineLogTable::Meaning).startsWith(row.meaning), qPrintable(w.cell(last, LineLogTable::Meaning)));
    }
}

void tst_linelog_window::utilitiesMenuOpensWindow()
{
    SimApplication w(UniqueInstanceName(u"linelog"_s));
    QVERIFY(w.launch());
    QAction *item = w.mainWindow().findChild<QAction *>(u"MenuUtilities_LineLog"_s);
    QVERIFY(item);
    // The ampersand marks g as the menu item's keyboard mnemonic.
    QCOMPARE(item->text(), u"Line lo&g..."_s);
    item->trigger();
    auto *window = qobject_cast<LineLogWindow *>(w.mainWindow().findWindow(WindowKind::LineLog));
    QVERIFY(window);
    // The start-up identification is already there: the log runs from the start.
    QVERIFY(window->table().rowCount() > 0);
    // It begins with the port and when the session started.
    const QString first = window->table().data(window->table().index(0, LineLogTable::Meaning)).toString();
    // The first row must be the port opening: a port name without blanks, the settings in
    // parentheses, and a start time in ISO form beginning with the date.
    QVERIFY2(QRegularExpression(u"^port opened \\S+ \\(serial, [^)]+\\), started \\d{4}-\\d\\d-\\d\\dT"_s).match(first).hasMatch(),
             qPrintable(first));
}

QTEST_MAIN(tst_linelog_window)
#include "tst_linelog_window.moc"
