// The parameter editor's refresh without a window, against the simulated drive
// in-process: what each step reads from the drive, what it reports for the rows, the
// stored state it feeds, a read that fails and a line that is taken.
#include "SimWorld.h"
#include "app/AppState.h"
#include "link/DriveLink.h"
#include "link/FrameCodec.h"
#include "params/ParameterEditorModel.h"

#include <QTest>

namespace
{
using Kind = EditorRowValue::Kind;

struct World : SimWorld
{
    World() { link.ConnectDrive(); }

    int value(int parameter) { return drive().parameter(parameter); }
    // Read requests sent since the last clearWritten.
    int reads() const { return int(transport.written().count(QByteArray(1, Frame::STX) + "1R")); }

    EditorRefresh refresh{link, state.lastRead, state.stored};
};

// Parameters 1..63: settings the drive keeps as set (no live measurement, and not the
// drive word of parameter 0, which a list read keeps as its pole-pair count).
QVector<int> Settings()
{
    QVector<int> list;
    for (int n = 1; n < 64; ++n)
        list.append(n);
    return list;
}

} // namespace

class tst_params_refresh : public QObject
{
    Q_OBJECT

private slots:
    void stepsReadGroupsThenReportRows_data();
    void stepsReadGroupsThenReportRows();
    void failedReadReportsRowsOffline_data();
    void failedReadReportsRowsOffline();
    void takenLineReadsNothing();
    void readsFeedTheStoredState();
};

void tst_params_refresh::stepsReadGroupsThenReportRows_data()
{
    QTest::addColumn<QVector<int>>("list");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<int>("steps");

    const QVector<int> settings = Settings();
    QTest::newRow("3 rows: one step reads list positions 0-3") << settings << 0 << 3 << 1;
    QTest::newRow("5 rows scrolled") << settings << 20 << 5 << 2;
    QTest::newRow("16 rows") << settings << 40 << 16 << 4;
    QTest::newRow("16 rows at the end of the list") << settings << int(settings.size()) - 16 << 16 << 4;
    // Past the end of a short list a step reads nothing; its rows stay blank.
    QTest::newRow("list shorter than the rows") << QVector<int>{5, 17, 21, 33, 48, 60} << 0 << 16 << 4;
}

void tst_params_refresh::stepsReadGroupsThenReportRows()
{
    QFETCH(QVector<int>, list);
    QFETCH(int, position);
    QFETCH(int, rowCount);
    QFETCH(int, steps);

    World w;
    for (int n : list)
        w.set(n, 1000 + 37 * n);
    for (int s = 0; s < steps; ++s) {
        QCOMPARE(w.refresh.group(), s * EditorRules::GroupRows);
        w.transport.clearWritten();
        const EditorRefresh::Step step = w.refresh.step(list, position, rowCount);
        QCOMPARE(step.outcome, EditorRefresh::Outcome::Read);
        // One group of four list positions, the first even when fewer rows are shown.
        const int first = std::min<int>(position + s * EditorRules::GroupRows, int(list.size()));
        const QVector<int> group = list.mid(first, EditorRules::GroupRows);
        QCOMPARE(step.parameters, group);
        QCOMPARE(w.reads(), group.size());
        for (int n : group)
            QCOMPARE(w.readsOf(n), 1);
        // The rows are reported only once the last group is in.
        if (s < steps - 1) {
            QVERIFY(step.rows.isEmpty());
            continue;
        }
        QCOMPARE(step.rows.size(), rowCount);
        for (int row = 0; row < rowCount; ++row) {
            const int index = position + row;
            const EditorRowValue expected =
                index < list.size() ? EditorRowValue{Kind::Value, w.value(list[index])} : EditorRowValue{};
            QCOMPARE(step.rows[row], expected);
        }
    }
    QCOMPARE(w.refresh.group(), 0);
}

void tst_params_refresh::failedReadReportsRowsOffline_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("asked");

    QTest::newRow("garbled reply") << int(SimLine::FaultKind::Corrupt) << true << true;
    QTest::newRow("drive silent") << int(SimLine::FaultKind::Silent) << false << true;
    QTest::newRow("drive offline") << -1 << false << false;
}

// A failed read rewrites every row at once, whichever group it was: the rows with a
// parameter say the drive is away, the rows past the end stay blank. The next step
// reads the next group.
void tst_params_refresh::failedReadReportsRowsOffline()
{
    QFETCH(int, fault);
    QFETCH(bool, online);
    QFETCH(bool, asked);

    World w;
    const QVector<int> list = Settings().mid(0, 10);
    const int rowCount = 16;
    if (fault < 0)
        w.state.session.DriveOnline = false;
    else
        w.fault(SimLine::FaultKind(fault), 1);
    w.transport.clearWritten();
    const EditorRefresh::Step step = w.refresh.step(list, 0, rowCount);
    QCOMPARE(step.outcome, EditorRefresh::Outcome::Failed);
    QCOMPARE(w.state.session.DriveOnline, online);
    QCOMPARE(w.reads() > 0, asked);
    QCOMPARE(step.rows.size(), rowCount);
    for (int row = 0; row < rowCount; ++row)
        QCOMPARE(step.rows[row].kind, row < list.size() ? Kind::Offline : Kind::Blank);

    w.line.clearFaults();
    w.link.ConnectDrive();
    QVERIFY(w.state.session.DriveOnline);
    const EditorRefresh::Step next = w.refresh.step(list, 0, rowCount);
    QCOMPARE(next.outcome, EditorRefresh::Outcome::Read);
    QCOMPARE(next.parameters, list.mid(EditorRules::GroupRows, EditorRules::GroupRows));
}

// While a program download holds the line a step asks nothing and reports nothing;
// the refresh goes on where it was once the line is free.
void tst_params_refresh::takenLineReadsNothing()
{
    World w;
    const QVector<int> list = Settings();
    QCOMPARE(w.refresh.step(list, 0, 16).outcome, EditorRefresh::Outcome::Read);
    w.state.flags.DownloadInProgress = true;
    QVERIFY(!w.refresh.lineFree());
    w.transport.clearWritten();
    const EditorRefresh::Step step = w.refresh.step(list, 0, 16);
    QCOMPARE(step.outcome, EditorRefresh::Outcome::LineTaken);
    QVERIFY(step.parameters.isEmpty());
    QVERIFY(step.rows.isEmpty());
    QVERIFY(w.transport.written().isEmpty());

    w.state.flags.DownloadInProgress = false;
    QCOMPARE(w.refresh.step(list, 0, 16).parameters, list.mid(EditorRules::GroupRows, EditorRules::GroupRows));
}

// After a store in the drive every stored value waits for its next read: the values
// a step reads become the stored state, the others stay unknown, and a failed read
// makes none known.
void tst_params_refresh::readsFeedTheStoredState()
{
    World w;
    const QVector<int> list = Settings();
    const QVector<int> group = list.mid(0, EditorRules::GroupRows);
    const int unread = list[EditorRules::GroupRows];
    w.link.StoreParametersInDrive();

    w.fault(SimLine::FaultKind::Corrupt, 1);
    QCOMPARE(w.refresh.step(list, 0, 16).outcome, EditorRefresh::Outcome::Failed);
    for (int n : group)
        QVERIFY(!w.state.stored.storedValue(w.state.session, n));

    w.refresh.restart();
    QCOMPARE(w.refresh.step(list, 0, 16).outcome, EditorRefresh::Outcome::Read);
    for (int n : group)
        QCOMPARE(w.state.stored.storedValue(w.state.session, n), std::optional<int>(w.value(n)));
    QVERIFY(!w.state.stored.storedValue(w.state.session, unread));
}

QTEST_GUILESS_MAIN(tst_params_refresh)
#include "tst_params_refresh.moc"
