// The live plot: its ring of sample rows, statistics and CSV text; the poller on the
// simulated drive (list reads, the busy link, offline, pause); the window's buttons,
// the CSV export and the Utilities menu item.
#include "SimApplication.h"
#include "SimWorld.h"
#include "app/AppState.h"
#include "link/DriveLink.h"
#include "link/FrameCodec.h"
#include "params/ParameterCatalogue.h"
#include "params/ValueFormat.h"
#include "shell/ui/WindowTable.h"
#include "shell/ui/start.h"
#include "views/LivePlotModel.h"
#include "views/ui/LivePlot.h"
#include "views/ui/LivePlotView.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;

namespace
{
// Builds one sample row: the values fill the row's columns in order from the first, so a test
// passes one value per channel it started the record with.
LivePlotRecord::Row Row(qint64 timeUs, std::initializer_list<double> values)
{
    LivePlotRecord::Row row;
    row.timeUs = timeUs;
    int c = 0;
    for (double v : values)
        row.value[c++] = v;
    return row;
}

// A person whose message boxes run a hook first: it acts while the link's exchange
// shows its box, as a timer would.
struct HookPerson : ScriptedPersonService
{
    // Set by a test to run code at the moment a message box appears; left empty, boxes are
    // answered as the scripted base answers them.
    std::function<void()> hook;
    Answer showMessage(const QString &text, const QString &title, Icon icon, Buttons buttons) override
    {
        // The hook runs before the base records and answers the box, so whatever it does happens
        // while the caller that raised the box is still inside its call.
        if (hook)
            hook();
        return ScriptedPersonService::showMessage(text, title, icon, buttons);
    }
};

// A shell world with a record and a poller over its state and link; it connects the simulated
// drive unless asked to stay offline.
struct PollWorld : BasicShellWorld<HookPerson>
{
    LivePlotRecord record;
    // Members are built in declaration order, so the record already exists when the poller is
    // given a reference to it; the poller must stay declared below the record.
    LivePlotPoller poller{state, link, record};

    explicit PollWorld(bool online = true)
    {
        if (online)
            link.ConnectDrive();
    }
    // Counts read requests in all bytes written to the transport so far, by the STX byte followed
    // by "1R"; tests subtract a count taken earlier to get the reads of one stretch.
    int requests() const { return int(transport.written().count(QByteArray(1, Frame::STX) + "1R")); }
};

struct WindowWorld : ShellWorld
{
    // A QPointer so the test can see the window go: it turns null once the window object is
    // destroyed, which the close check waits for.
    QPointer<LivePlot> window;
    WindowWorld()
    {
        link.ConnectDrive();
        // The factory ignores its int argument and builds the window against the shell and the
        // live plot's row in the window table.
        shell.registerWindow(WindowKind::LivePlot, [this](int) { return new LivePlot(shell, WindowRowOf(WindowKind::LivePlot)); });
        window = qobject_cast<LivePlot *>(shell.openWindow(WindowKind::LivePlot));
    }
    QPushButton *button(const char *name) const
    {
        return window->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    void click(const char *name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    void choose(int channel, int parameter)
    {
        // Boxes are named from 1, so channel 0 is ComboChannel1; the entry is picked by its stored
        // parameter number, not by its position in the list.
        auto *box = window->findChild<QComboBox *>(u"ComboChannel%1"_s.arg(channel + 1));
        box->setCurrentIndex(box->findData(parameter));
    }
};
} // namespace

class tst_views_live_plot : public QObject
{
    Q_OBJECT

private slots:
    void ringKeepsNewestRows();
    void statistics_data();
    void statistics();
    void sampleRate();
    void csvText();
    void csvWritesValuesAsMeant_data();
    void csvWritesValuesAsMeant();
    void valueAxisLabelsDiffer_data();
    void valueAxisLabelsDiffer();

    void pollerReadsChosenParameters();
    void pollerLeavesOutRepeatsAndUndefined();
    void pollerSkipsBusyLink();
    void pollerWaitsWhileOffline();
    void pauseStopsTraffic();

    void windowRecordsPausesAndExports();
    void exportFailureSays();
    void startWithoutChannelSays();
    void paletteGivesLegibleTraces();
    void utilitiesMenuOpensWindow();
};

void tst_views_live_plot::ringKeepsNewestRows()
{
    // Capacity 3: after five appends the two oldest rows are gone and counted in dropped(), so row
    // 0 now holds the third value appended, 2.
    LivePlotRecord record(3);
    record.start({{50, u"Digital command"_s, u"RPM"_s}});
    for (int i = 0; i < 5; ++i)
        record.append(Row(i * 1000, {double(i)}));
    QCOMPARE(record.size(), 3);
    QCOMPARE(record.dropped(), qint64(2));
    QCOMPARE(record.row(0).value[0], 2.0);
    QCOMPARE(record.row(2).value[0], 4.0);
    QCOMPARE(record.row(2).timeUs, qint64(4000));
    // A new recording starts empty.
    record.start({{29, u"Command slope"_s, u"RPM/s"_s}});
    QCOMPARE(record.size(), 0);
    QCOMPARE(record.dropped(), qint64(0));
}

void tst_views_live_plot::statistics_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<qint64>("fromUs");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("last");
    // Rows 1 ms apart from t = 0.
    QTest::newRow("all rows") << QList<double>{3, -1, 4, 1, 5} << qint64(0) << 5 << -1.0 << 5.0 << 2.4 << 5.0;
    // From t = 2000 µs the rows at 2, 3 and 4 ms count: values 4, 1, 5 give minimum 1, maximum 5
    // and mean 10/3; all rows give 12/5 = 2.4.
    QTest::newRow("from the third row") << QList<double>{3, -1, 4, 1, 5} << qint64(2000) << 3 << 1.0 << 5.0
                                        << 10.0 / 3 << 5.0;
    QTest::newRow("one row") << QList<double>{-7.5} << qint64(0) << 1 << -7.5 << -7.5 << -7.5 << -7.5;
    // Both rows lie before 9000 µs, so nothing counts and every figure is zero.
    QTest::newRow("nothing in view") << QList<double>{1, 2} << qint64(9000) << 0 << 0.0 << 0.0 << 0.0 << 0.0;
}

void tst_views_live_plot::statistics()
{
    QFETCH(QList<double>, values);
    QFETCH(qint64, fromUs);
    LivePlotRecord record;
    record.start({{68, u"Instant speed"_s, u"RPM"_s}, {66, u"Heatsink temperature"_s, u"°C"_s}});
    for (int i = 0; i < values.size(); ++i)
        record.append(Row(i * 1000, {values[i], -values[i]}));
    // Takes the channel index and counts only rows at or after fromUs, as the third-row case shows
    // with its first counted row at exactly 2000 µs.
    const LivePlotRecord::Statistics s = record.statistics(0, fromUs);
    QTEST(s.count, "count");
    QTEST(s.minimum, "minimum");
    QTEST(s.maximum, "maximum");
    QFETCH(double, mean);
    // The mean is compared within 1e-9 since 10/3 need not come out bit-equal; the message shows
    // the value actually got.
    QVERIFY2(qAbs(s.mean - mean) < 1e-9, qPrintable(QString::number(s.mean)));
    QTEST(s.last, "last");
    // The second channel holds the negated values: its extremes swap.
    if (s.count > 0)
        QCOMPARE(record.statistics(1, fromUs).maximum, -s.minimum);
    // Only two channels were started, so channel 4 has nothing to count.
    QCOMPARE(record.statistics(4, fromUs).count, 0);
}

void tst_views_live_plot::sampleRate()
{
    LivePlotRecord record;
    record.start({{68, {}, {}}});
    // With no rows the rate reads 0.
    QCOMPARE(record.sampleRate(), 0.0);
    for (int i = 0; i < 41; ++i)
        record.append(Row(1'000'000 + i * 25'000, {0}));
    QCOMPARE(record.sampleRate(), 40.0);
}

void tst_views_live_plot::csvText()
{
    LivePlotRecord record;
    record.start({{68, u"Instant speed"_s, u"RPM"_s}, {66, u"Heat, sink"_s, u"°C"_s}, {7, {}, {}}});
    record.append(Row(5'000'000, {1500, 31, -2}));
    record.append(Row(5'012'500, {-0.25, 30.5, 0}));
    record.append(Row(6'500'000, {12345.678901, -0.0, 32767}));
    // Times are seconds from the first row with three decimals: 12 500 µs becomes 0.013 and 1 500
    // 000 µs becomes 1.500. A name holding a comma is quoted, a channel with no name or unit heads
    // its column with its number alone, -0.0 is written as 0 and every line ends in CRLF.
    const QByteArray expected = u"Time (s),68 Instant speed (RPM),\"66 Heat, sink (°C)\",7\r\n"
                                "0.000,1500,31,-2\r\n"
                                "0.013,-0.25,30.5,0\r\n"
                                "1.500,12345.678901,0,32767\r\n"_s.toUtf8();
    QCOMPARE(record.csvText(), expected);
}

void tst_views_live_plot::csvWritesValuesAsMeant_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // A float scale times 117 must print as the decimal 108.225, without the float's extra digits.
    QTest::newRow("single scale") << Scale::single(0.925f).apply(117) << u"108.225"_s;
    QTest::newRow("single scale, small") << Scale::single(0.1f).apply(3) << u"0.3"_s;
    QTest::newRow("single scale, negative") << Scale::single(0.925f).apply(-117) << u"-108.225"_s;
    QTest::newRow("double scale") << Scale::real(0.1).apply(3) << u"0.3"_s;
    // Whole numbers, even large ones, carry no decimal point or exponent.
    QTest::newRow("large whole number") << 20971520.0 << u"20971520"_s;
    QTest::newRow("double fraction") << 12345.678901 << u"12345.678901"_s;
}

void tst_views_live_plot::csvWritesValuesAsMeant()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    LivePlotRecord record;
    record.start({{1, u"P"_s, {}}});
    record.append(Row(0, {value}));
    QCOMPARE(record.csvText(), (u"Time (s),1 P\r\n0.000,"_s + text + u"\r\n"_s).toUtf8());
}

void tst_views_live_plot::valueAxisLabelsDiffer_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<int>("wanted");
    // Each range runs with two, three and six wanted ticks; flat ranges, where minimum equals
    // maximum, give the axis no span of its own to divide.
    for (int wanted : {2, 3, 6}) {
        const QByteArray n = QByteArray::number(wanted);
        QTest::newRow("flat 0, " + n) << 0.0 << 0.0 << wanted;
        QTest::newRow("flat 0.001, " + n) << 0.001 << 0.001 << wanted;
        QTest::newRow("flat -0.0004, " + n) << -0.0004 << -0.0004 << wanted;
        QTest::newRow("flat 108.225, " + n) << 108.225 << 108.225 << wanted;
        QTest::newRow("flat 12345.6, " + n) << 12345.6 << 12345.6 << wanted;
        QTest::newRow("tiny range, " + n) << -0.0003 << 0.0004 << wanted;
        QTest::newRow("near 100, " + n) << 99.6 << 100.3 << wanted;
        QTest::newRow("wide range, " + n) << -3000.0 << 1500.0 << wanted;
    }
}

void tst_views_live_plot::valueAxisLabelsDiffer()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(int, wanted);
    const LivePlotAxis axis = LivePlotValueAxis(minimum, maximum, wanted);
    QVERIFY(axis.ticks.size() >= 2);
    QCOMPARE(axis.labels.size(), axis.ticks.size());
    // The axis may widen past the data but must cover it, and its first tick is its low end.
    QVERIFY(axis.low <= minimum && axis.high >= maximum);
    QCOMPARE(axis.ticks.first(), axis.low);
    for (qsizetype k = 0; k < axis.ticks.size(); ++k)
        QCOMPARE(axis.labels[k], FormatNumber(axis.ticks[k]));
    const QSet<QString> distinct(axis.labels.cbegin(), axis.labels.cend());
    // Labels go into a set: a repeated label shrinks it below the label count, and the message
    // lists all labels to show which repeat.
    QVERIFY2(distinct.size() == axis.labels.size(), qPrintable(axis.labels.join(u" | ")));
}

void tst_views_live_plot::pollerReadsChosenParameters()
{
    PollWorld w;
    w.set(50, 1234);
    w.set(29, -77);
    QVERIFY(w.state.session.DriveOnline);
    QVERIFY(w.poller.start({50, 29}));
    const int before = w.requests();
    for (int i = 0; i < 5; ++i)
        QCOMPARE(w.poller.pollOnce(), LivePlotPoller::Turn::Sampled);
    QCOMPARE(w.record.size(), 5);
    QCOMPARE(w.requests() - before, 10); // one read of each parameter per row
    QCOMPARE(w.readsOf(50), w.readsOf(29));
    for (int i = 0; i < 5; ++i) {
        // Rows hold display values, the raw drive numbers put through the catalogue for each
        // parameter, rather than the raw 1234 and -77.
        QCOMPARE(w.record.row(i).value[0], ParameterDisplayValue(w.state.catalogue, 1234, 50));
        QCOMPARE(w.record.row(i).value[1], ParameterDisplayValue(w.state.catalogue, -77, 29));
        if (i > 0)
            QVERIFY(w.record.row(i).timeUs >= w.record.row(i - 1).timeUs);
    }
    QCOMPARE(w.record.channels()[0].name, w.state.catalogue.displayName(50));
    QCOMPARE(w.record.channels()[0].unit, w.state.catalogue.unit(50));
    // After a good read the line sets the pace: no pause before the next turn.
    QCOMPARE(w.poller.nextIntervalMs(), LivePlotPoller::ReadIntervalMs);
}

void tst_views_live_plot::pollerLeavesOutRepeatsAndUndefined()
{
    PollWorld w;
    // Eight entries give four channels in first-seen order; the second 68 and the -1 are among
    // those left out.
    QVERIFY(w.poller.start({68, 68, -1, 300, 50, 29, 66, 52}));
    QCOMPARE(w.record.channelCount(), 4);
    QList<int> chosen;
    for (const LivePlotRecord::Channel &c : w.record.channels())
        chosen << c.parameter;
    QCOMPARE(chosen, (QList<int>{68, 50, 29, 66}));
    // A list with nothing usable makes start fail and leaves the poller stopped, so a turn does
    // nothing.
    QVERIFY(!w.poller.start({-1, 208}));
    QVERIFY(!w.poller.isRunning());
    QCOMPARE(w.poller.pollOnce(), LivePlotPoller::Turn::Stopped);
}

void tst_views_live_plot::pollerSkipsBusyLink()
{
    PollWorld w;
    QVERIFY(w.poller.start({29}));
    // The save reminder of a write is shown inside the write's exchange: a turn that
    // comes then finds the link busy and sends nothing.
    LivePlotPoller::Turn turn = LivePlotPoller::Turn::Stopped;
    int sentDuring = -1;
    w.person.hook = [&] {
        const int before = int(w.transport.written().size());
        turn = w.poller.pollOnce();
        sentDuring = int(w.transport.written().size()) - before;
    };
    // Writing 5 to parameter 29 raises the reminder inside this call, and the hook polls from
    // there.
    w.link.WriteParameter(1, 5, 29); // a write that reminds to save
    QCOMPARE(w.person.texts(), QStringList{u"Save to fix changes!"_s});
    QCOMPARE(turn, LivePlotPoller::Turn::Busy);
    QCOMPARE(sentDuring, 0);
    QCOMPARE(w.link.refusedExchanges(), 0); // it did not even try
    // A busy turn asks for the busy retry interval rather than the read pace.
    QCOMPARE(w.poller.nextIntervalMs(), LivePlotPoller::BusyRetryMs);
    w.person.hook = {};
    // Once the exchange has ended the same poller reads and sees the 5 just written.
    QCOMPARE(w.poller.pollOnce(), LivePlotPoller::Turn::Sampled);
    QCOMPARE(w.record.row(0).value[0], ParameterDisplayValue(w.state.catalogue, 5, 29));
}

void tst_views_live_plot::pollerWaitsWhileOffline()
{
    PollWorld w(false);
    QVERIFY(!w.state.session.DriveOnline);
    // Start succeeds offline; only the turns hold back.
    QVERIFY(w.poller.start({68}));
    const QByteArray before = w.transport.written();
    // Offline, a turn sends no bytes and asks to be retried after the idle wait.
    QCOMPARE(w.poller.pollOnce(), LivePlotPoller::Turn::Idle);
    QCOMPARE(w.transport.written(), before);
    QCOMPARE(w.poller.nextIntervalMs(), LivePlotPoller::IdleRetryMs);

    // A download in progress: no traffic either.
    w.link.ConnectDrive();
    w.state.flags.DownloadInProgress = true;
    const QByteArray during = w.transport.written();
    QCOMPARE(w.poller.pollOnce(), LivePlotPoller::Turn::Idle);
    QCOMPARE(w.transport.written(), during);
    w.state.flags.DownloadInProgress = false;

    // A drive that stops answering: the read fails, the next turn waits.
    w.fault(SimLine::FaultKind::Silent, 1);
    QCOMPARE(w.poller.pollOnce(), LivePlotPoller::Turn::Failed);
    QCOMPARE(w.poller.failedReads(), 1);
    QCOMPARE(w.poller.nextIntervalMs(), LivePlotPoller::IdleRetryMs);
    QCOMPARE(w.record.size(), 0);
}

void tst_views_live_plot::pauseStopsTraffic()
{
    PollWorld w;
    QVERIFY(w.poller.start({50}));
    // No pollOnce here: QTRY_VERIFY spins the event loop, and the poller's own timer adds rows.
    QTRY_VERIFY(w.record.size() >= 3); // the timer polls by itself
    w.poller.pause();
    const int kept = w.record.size();
    const int requests = w.requests();
    // 50 ms of event loop would let a running timer add rows; after pause neither rows nor reads
    // grow.
    QTest::qWait(50);
    QCOMPARE(w.record.size(), kept);
    QCOMPARE(w.requests(), requests);
    // A paused poller reports Stopped even when called directly.
    QCOMPARE(w.poller.pollOnce(), LivePlotPoller::Turn::Stopped);
    w.poller.resume();
    QTRY_VERIFY(w.record.size() > kept);
    // The value read comes from the simulated drive's own current parameter 50.
    QCOMPARE(w.record.row(0).value[0], ParameterDisplayValue(w.state.catalogue, w.drive().parameter(50), 50));
}

void tst_views_live_plot::windowRecordsPausesAndExports()
{
    WindowWorld w;
    QVERIFY(w.window);
    QCOMPARE(w.window->windowTitle(), u"Live plot"_s);
    QCOMPARE(w.window->channelParameter(0), 68); // speed by default
    w.set(50, 321);
    w.choose(0, 50);
    w.choose(1, 29);
    w.click("ButtonStart");
    QTRY_VERIFY(w.window->record().size() >= 4);
    QCOMPARE(w.window->record().channelCount(), 2);
    QCOMPARE(w.window->record().row(0).value[0], ParameterDisplayValue(w.state.catalogue, 321, 50));
    // The rate label is waited for rather than checked at once, since it fills in only as rows
    // arrive.
    QTRY_VERIFY(w.window->findChild<QLabel *>(u"LblRate"_s)->text().contains(u"/s"_s));

    w.click("ButtonPause");
    // The pause button turns into the resume button, with its accelerator on R.
    QCOMPARE(w.button("ButtonPause")->text(), u"&Resume"_s);
    const int kept = w.window->record().size();
    QTest::qWait(30);
    QCOMPARE(w.window->record().size(), kept);

    const QString path = w.path(u"speed"_s);
    // The queued answer stands for the path the person picks in the save dialog.
    w.person.fileAnswers.enqueue(path);
    w.click("ButtonExport");
    QCOMPARE(w.person.fileRequests.size(), 1);
    QCOMPARE(w.person.fileRequests[0].defaultExtension, u"csv"_s);
    QVERIFY(w.person.fileRequests[0].overwritePrompt);
    // The file lands at the chosen path plus .csv, the dialog's default extension.
    QFile file(path + u".csv"_s);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes, w.window->record().csvText());
    // One CRLF line for the header plus one per kept row: paused, the record did not grow before
    // export.
    QCOMPARE(bytes.count("\r\n"), kept + 1);
    QVERIFY(bytes.startsWith("Time (s),50 "));

    // Cancelling the file choice writes nothing.
    const QStringList files = w.files();
    // With no answer queued the file choice comes back empty.
    w.click("ButtonExport");
    QCOMPARE(w.files(), files);

    // A second click resumes, so the record grows again.
    w.click("ButtonPause");
    QTRY_VERIFY(w.window->record().size() > kept);
    w.click("ButtonClose");
    // Closing is waited for until the QPointer turns null.
    QTRY_VERIFY(!w.window);
    // Nothing polls after the window is gone.
    const int requests = int(w.transport.written().count(QByteArray(1, Frame::STX) + "1R"));
    QTest::qWait(30);
    // The read count stays the same over 30 ms, so the poller went with the window.
    QCOMPARE(int(w.transport.written().count(QByteArray(1, Frame::STX) + "1R")), requests);
}

void tst_views_live_plot::exportFailureSays()
{
    WindowWorld w;
    w.click("ButtonStart");
    QTRY_VERIFY(w.window->record().size() >= 1);
    w.click("ButtonPause");
    // A path inside folders that do not exist cannot be written, so export shows one warning that
    // names the file.
    w.person.fileAnswers.enqueue(w.path(u"missing/folder/plot.csv"_s));
    w.click("ButtonExport");
    QCOMPARE(w.person.messages.size(), 1);
    QCOMPARE(w.person.messages[0].title, u"Warning"_s);
    QVERIFY(w.person.messages[0].text.contains(u"plot.csv"_s));
}

void tst_views_live_plot::startWithoutChannelSays()
{
    WindowWorld w;
    // Channel 0, speed by default, is set to -1, leaving start no parameter to read.
    w.choose(0, -1);
    const int before = int(w.transport.written().size());
    w.click("ButtonStart");
    QCOMPARE(w.person.messages.size(), 1);
    QCOMPARE(w.person.messages[0].text, u"Choose at least one parameter to plot."_s);
    QTest::qWait(20);
    // After a short wait not a byte has been written: start refused before any poll.
    QCOMPARE(int(w.transport.written().size()), before);
    // Export stays disabled with no recording.
    QVERIFY(!w.button("ButtonExport")->isEnabled());
}

void tst_views_live_plot::paletteGivesLegibleTraces()
{
    // Every trace colour stands apart from the plot's ground in both palettes.
    QPalette light;
    light.setColor(QPalette::Base, Qt::white);
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(0x20, 0x22, 0x26));
    for (const QPalette &palette : {light, dark}) {
        // Lightness is compared on Qt's 0 to 255 scale; each trace colour must differ from the
        // Base colour by more than 70.
        const int ground = palette.color(QPalette::Base).lightness();
        for (int c = 0; c < LivePlotRecord::MaxChannels; ++c)
            QVERIFY2(qAbs(LivePlotView::traceColour(c, palette).lightness() - ground) > 70, qPrintable(QString::number(c)));
    }
}

void tst_views_live_plot::utilitiesMenuOpensWindow()
{
    // The full simulated application, launched, so the item is looked up in its real main window.
    SimApplication w(UniqueInstanceName(u"liveplot"_s));
    QVERIFY(w.launch());
    QAction *item = w.mainWindow().findChild<QAction *>(u"MenuUtilities_LivePlot"_s);
    QVERIFY(item);
    QCOMPARE(item->text(), u"Live plo&t..."_s);
    // Triggering opens the live plot window, which is then found by its kind.
    item->trigger();
    auto *window = qobject_cast<LivePlot *>(w.mainWindow().findWindow(WindowKind::LivePlot));
    QVERIFY(window);
    QTest::mouseClick(window->findChild<QPushButton *>(u"ButtonStart"_s), Qt::LeftButton);
    QTRY_VERIFY(window->record().size() >= 2);
    // A second choice of the item brings the same window to the front.
    item->trigger();
    QCOMPARE(w.mainWindow().findWindow(WindowKind::LivePlot), window);
}

// QTEST_MAIN builds main for the test class; the moc include after it is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(tst_views_live_plot)
#include "tst_views_live_plot.moc"
