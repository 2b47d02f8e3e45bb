// The two-channel scope window offscreen: the picture model (trace points, sum trace,
// zero markers, trigger lines, cursor, statistics), the mouse on the graph and the
// zero strip, a single shot against the simulated drive drawn in the window, the
// close rules and the window record.
#include "FirmwareCatalogue.h"
#include "ScopeMeasureWorld.h"
#include "SimApplication.h"
#include "SimWorld.h"
#include "app/AppState.h"
#include "app/Supervision.h"
#include "kit/ui/Twips.h"
#include "link/DriveLink.h"
#include "params/Catalogue.h"
#include "params/ValueFormat.h"
#include "scope/ScopeAcquisition.h"
#include "scope/ScopeDisplay.h"
#include "scope/ScopePrint.h"
#include "scope/ScopeProtocol.h"
#include "scope/ScopeSettings.h"
#include "scope/ui/Oscillo.h"
#include "scope/ui/ScopeWidgets.h"
#include "shell/ui/VantorApplication.h"
#include "shell/ui/WindowTable.h"
#include "shell/ui/start.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QRadioButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QSignalSpy>
#include <QTest>

#include <optional>

namespace
{
constexpr qint64 Ms = 1000;

// A fresh state with the catalogue of a 2020 firmware.
struct Base
{
    // Declared before `state`, so the temporary folder exists before `InitApplication` receives
    // its path, and it is destroyed after `state`. `QTemporaryDir` removes the folder and its
    // contents when it goes.
    QTemporaryDir folder;
    AppState state;
    // `InitApplication` runs first, because `LoadFirmwareCatalogue` then fills the same `state`.
    Base()
    {
        InitApplication(state, folder.path());
        LoadFirmwareCatalogue(state, 2020);
    }
};

// The picture model alone, on a graph of 4275 × 3795 (plot 4225 × 3745).
struct Picture : Base
{
    // Member order matters: `display` keeps `settings` and `traces`, so both are declared and
    // built before it.
    ScopeSettings settings{state};
    TraceStore traces;
    ScopeDisplay display{settings, traces};
    Picture()
    {
        settings.rebuildLists();
        // The two sizes are in graph units. A 4275 × 3795 graph gives the 4225 × 3745 plot that
        // every expected number below is worked out on.
        display.setGraphSize(4275, 3795);
        // The zero strip gets the graph's full height, so strip positions such as 3 H / 8 are
        // taken on 3795.
        display.setStripHeight(3795);
    }
    // The height of the plot, not the graph: 3745 with the sizes set above.
    double h() const { return display.plotHeight(); }
    // This is the centre line that trace heights are measured from. With h = 3745, h / 2 = 1872.5,
    // and half-even rounding gives 1872, not 1873.
    double yc() const { return double(RoundHalfEven(h() / 2)); }
    // Returns the first drawn line that carries the given trace index, or `nullopt` when that
    // trace was not drawn at all.
    std::optional<ScopeDisplay::TraceLine> line(int trace) const
    {
        for (const ScopeDisplay::TraceLine &l : display.traceLines())
            if (l.trace == trace)
                return l;
        return std::nullopt;
    }
};

// The window against the simulated drive.
struct World : ScopeMeasureWorld
{
    // Each `openWindow(WindowKind::Scope)` on this shell builds a new `Oscillo` with the window
    // table's row for the scope kind. The int passed to the factory is ignored.
    World() { shell.registerWindow(WindowKind::Scope, [this](int) { return new Oscillo(shell, WindowRowOf(WindowKind::Scope)); }); }

    Oscillo *open()
    {
        // The cast yields null when the shell returns no window or a window of another class.
        // `pumpOf` runs only for a real `Oscillo`.
        auto *scope = qobject_cast<Oscillo *>(shell.openWindow(WindowKind::Scope));
        if (scope)
            pumpOf(scope);
        return scope;
    }
};

// `sendEvent` delivers synchronously, so the widget's handlers have run by the time this returns.
// The global position comes from `mapToGlobal` of the same local point.
void SendMouse(QWidget *widget, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Hover (which arms what lies under the pointer), press, move, release.
void Drag(QWidget *widget, QPointF from, QPointF to)
{
    // The pointer first moves with no button held, so the widget sees the hover before the press.
    // There is exactly one move between press and release, so the handler gets a single drag step
    // straight to `to`.
    SendMouse(widget, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    SendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    SendMouse(widget, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    SendMouse(widget, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

void DoubleClick(QWidget *widget)
{
    // Every click lands on the widget's centre, in local pixels.
    const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
    // Press, release, double-click, release is the order Qt gives a real double-click. Widgets
    // that act on `mouseDoubleClickEvent` see it after a normal first click.
    SendMouse(widget, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    SendMouse(widget, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
    SendMouse(widget, QEvent::MouseButtonDblClick, centre, Qt::LeftButton, Qt::LeftButton);
    SendMouse(widget, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
}

void Type(QLineEdit *box, const QString &text)
{
    // With focus and all text selected, the typed keys replace the box's whole content. Return
    // then commits it, as a person does.
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

template<typename T>
T *Child(QWidget *window, const char *name)
{
    // The lookup is by object name and searches all descendants. It returns null when no child of
    // type T has that name, which the `QVERIFY` checks on results rely on.
    return window->findChild<T *>(QString::fromLatin1(name));
}
} // namespace

class TestScopeWindow : public QObject
{
    Q_OBJECT

private slots:
    void tracePoints_data();
    void tracePoints();
    void sumTraceWithCtrlT_data();
    void sumTraceWithCtrlT();
    void levelLine_data();
    void levelLine();
    void positionLine_data();
    void positionLine();
    void statistics_data();
    void statistics();
    void zeroStripSplitAndDrag();
    void draggingTheTriggerLines();
    void cursorReadOut();
    void singleShotDrawsTheDrivesRecord();
    void addToReportShowsTheTriggerOnlyWhenOn();
    void bitTriggerFromTheScaleBar();
    void storeAndRecallThroughTheButtons();
    void closeDuringStartIsDeferred();
    void closeWithMainWindowSavesTheRecord();
    void mainWindowOpensCollectsAndCloses();
    void printDialogOfTheProgram_data();
    void printDialogOfTheProgram();
};

void TestScopeWindow::tracePoints_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("sample");
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<int>("above"); // units above the centre line, rounded

    // Worked example: one division is 32 units. 32 × 3745 / 255 ≈ 469.96, which rounds to 470.
    QTest::newRow("+32 one division above the zero") << 1 << 32 << 0 << false << 470;
    QTest::newRow("+32 inverted one division below") << 1 << 32 << 0 << true << -470;
    QTest::newRow("channel 2 on its own zero one division down") << 2 << 32 << -32 << false << 0;
    // 127 + 32 = 159 units would be about 2335 above the centre, so the point is held at the top
    // edge, y = 0. That is yc − 0 = 1872.
    QTest::newRow("+127 with offset +32 limited at the top edge") << 1 << 127 << 32 << false << 1872;
    // −128 − 32 = −160 units would be about 2350 below the centre, so the point is held at the
    // bottom edge, y = 3745. That gives 1872 − 3745 = −1873, one more than the top because yc was
    // rounded down.
    QTest::newRow("-128 with offset -32 limited at the bottom edge") << 2 << -128 << -32 << false << -1873;
}

void TestScopeWindow::tracePoints()
{
    QFETCH(int, channel);
    QFETCH(int, sample);
    QFETCH(int, offset);
    QFETCH(bool, inverted);
    QFETCH(int, above);

    Picture picture;
    picture.settings.setZeroOffset(channel, offset);
    picture.settings.setInvertedState(channel, inverted);
    // The channel is flat, so every one of its points must sit at the same height.
    picture.traces.channel(channel).fill(qint16(sample));
    // The other channel lies elsewhere, so a mix-up of channels shows.
    const int other = channel == 1 ? 2 : 1;
    // An offset of 64 with a sample of −5 puts the other channel at a height none of the rows
    // expects.
    picture.settings.setZeroOffset(other, 64);
    picture.traces.channel(other).fill(-5);
    picture.display.DrawTraces(2);

    QCOMPARE(picture.display.drawnTraceCount(), 2);
    // `traceOfChannel` maps the channel number to its index in the drawn lines, so the lookup does
    // not assume channel and trace numbers agree.
    const std::optional<ScopeDisplay::TraceLine> line = picture.line(TraceStore::traceOfChannel(channel));
    QVERIFY(line);
    // One point per sample, 80 in all.
    QCOMPARE(line->points.size(), 80);
    // Sample i sits at i × w / 80, so the last point falls short of the right edge. With w = 4225
    // that is 4172.1875.
    const double x79 = 79 * picture.display.plotWidth() / 80;
    QCOMPARE(line->points[79].x(), x79);
    for (const QPointF &p : line->points)
        QCOMPARE(qRound(picture.yc() - p.y()), above);
    // Each channel's line has its own fixed palette entry.
    QCOMPARE(line->colour, PaletteColour(channel == 1 ? 12 : 9));
}

void TestScopeWindow::sumTraceWithCtrlT_data()
{
    QTest::addColumn<bool>("inverted1");
    QTest::addColumn<int>("sum");
    // The expected sums match −(c1 + c2), with c1 negated when channel 1 is inverted. Not
    // inverted: −(10 + 20) = −30. Channel 1 inverted: −(−10 + 20) = −10.
    QTest::newRow("10 and 20: the sum is drawn at -30") << false << -30;
    QTest::newRow("channel 1 inverted: -10") << true << -10;
}

void TestScopeWindow::sumTraceWithCtrlT()
{
    QFETCH(bool, inverted1);
    QFETCH(int, sum);
    World world;
    Oscillo *scope = world.open();
    QVERIFY(scope);
    scope->traces().channel(1).fill(10);
    scope->traces().channel(2).fill(20);
    // Inversion is set before the toggle, so it is already in force when the sum trace is filled.
    scope->settings().setInvertedState(1, inverted1);
    auto *marker = Child<QLabel>(scope, "BoxOptionPlus");
    QVERIFY(marker && marker->isHidden());

    QTest::keyClick(Child<QLineEdit>(scope, "TxtScaleTime"), Qt::Key_T, Qt::ControlModifier);

    QVERIFY(marker->isVisible());
    // The sum is a third drawn line, and `BoxOptionPlus` marks that it is on.
    QCOMPARE(scope->display().drawnTraceCount(), 3);
    for (qint16 s : scope->traces().trace(2))
        QCOMPARE(int(s), sum);
    // Drawn without offset: below the centre line.
    scope->settings().setZeroOffset(1, 64);
    const auto lines = scope->display().traceLines();
    QCOMPARE(lines.size(), 3);
    const double yc = double(RoundHalfEven(scope->display().plotHeight() / 2));
    QCOMPARE(lines[2].points[0].y(), TraceY(scope->display().plotHeight(), sum, 0, false));
    QVERIFY(lines[2].points[0].y() > yc);

    // A second Ctrl+T turns the sum off again: the marker hides and the drawn count drops back to
    // the two channels.
    QTest::keyClick(scope, Qt::Key_T, Qt::ControlModifier);
    QVERIFY(marker->isHidden());
    QCOMPARE(scope->display().drawnTraceCount(), 2);
}

void TestScopeWindow::levelLine_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<QString>("level");
    QTest::addColumn<double>("eighths"); // y in eighths of the plot height
    QTest::addColumn<QString>("levelAfter");

    // Level 4 div with the zero raised one division (offset 32) ends one division above the
    // centre, at 3/8 of the height from the top.
    QTest::newRow("offset 32, level 4: one division above the centre")
        << 1 << 32 << false << "4 div" << 3.0 << "4 div";
    // Inverted, level 2 is mirrored about the channel's zero. With the zero one division up, the
    // line lands at 1/8.
    QTest::newRow("inverted, offset 32, level 2") << 1 << 32 << true << "2 div" << 1.0 << "2 div";
    // Channel 2's zero is one division down (offset −32), so level 1 div reaches the bottom edge,
    // 8/8.
    QTest::newRow("channel 2 at its own zero, level 1 on the bottom edge")
        << 2 << -32 << false << "1 div" << 8.0 << "1 div";
    // Level 8 with the zero one division up would sit one division above the top. The line is held
    // at 0 and the text rewritten to 7.0 div, the level that just reaches the top.
    QTest::newRow("level 8 above the top: limited, rewritten") << 1 << 32 << false << "8 div" << 0.0 << "7.0 div";
    // Inverted, level 0 mirrors to the top side and is likewise held at 0. The text becomes 1.0
    // div, the inverted level at the top.
    QTest::newRow("inverted level 0 above the top: limited, rewritten")
        << 1 << 32 << true << "0 div" << 0.0 << "1.0 div";
}

void TestScopeWindow::levelLine()
{
    QFETCH(int, channel);
    QFETCH(int, offset);
    QFETCH(bool, inverted);
    QFETCH(QString, level);
    QFETCH(double, eighths);
    QFETCH(QString, levelAfter);

    Picture picture;
    picture.settings.setTriggerSwitch(true);
    picture.settings.setTriggerChannel(channel);
    picture.settings.setZeroOffset(channel, offset);
    picture.settings.setInvertedState(channel, inverted);
    // The other channel's zero is moved the opposite way, so using its offset instead of the
    // trigger channel's would change the result.
    picture.settings.setZeroOffset(channel == 1 ? 2 : 1, -offset); // the other channel must not count
    picture.settings.setTriggerLevelText(level);

    picture.display.PlaceTriggerLines(0);

    // The expected y is counted in eighths of the plot height from its top. With h = 3745, 3.0
    // eighths is 1404.375.
    QCOMPARE(picture.display.levelLineY(), picture.h() / 8 * eighths);
    // The level text stays as typed when the line fits, and is rewritten to the held value when it
    // does not.
    QCOMPARE(picture.settings.triggerLevelText(), levelAfter);
}

void TestScopeWindow::positionLine_data()
{
    QTest::addColumn<QString>("position");
    QTest::addColumn<double>("x");
    // Worked example: with w = 4225, a division is 422.5 wide and half a sample is 4225 / 160 ≈
    // 26.4. So 5 div gives 2112.5 + 26.4 ≈ 2138.9, taken as 2139.
    QTest::newRow("5 div: the middle of the trigger sample") << "5 div" << 2139.0;
    // −3 div gives −1267.5 + 26.4 ≈ −1241.1, taken as −1241. The line may lie left of the plot;
    // only the right side is held.
    QTest::newRow("-3 div: left of the graph") << "-3 div" << -1241.0;
    // 10 div plus half a sample would pass 4225, so the line is held at the right edge.
    QTest::newRow("10 div: at most the right edge") << "10 div" << 4225.0;
}

void TestScopeWindow::positionLine()
{
    QFETCH(QString, position);
    QFETCH(double, x);
    Picture picture;
    picture.settings.setTriggerPositionText(position);
    picture.display.PlaceTriggerLines(1);
    QCOMPARE(picture.display.positionLineX(), x);
}

void TestScopeWindow::statistics_data()
{
    QTest::addColumn<QList<int>>("pattern"); // repeated over the 80 samples
    QTest::addColumn<QString>("unitText");
    QTest::addColumn<QStringList>("expected"); // mean, min, max, s.dev., resolution

    // At 1024 rpm a division of 32 units, one unit is 1024 / 32 = 32 rpm. That is the resolution,
    // and 32 units give a mean of 1024 rpm.
    QTest::newRow("all 32 at 1024 rpm/div") << QList<int>{32} << "1024 rpm/div"
                                            << QStringList{"1024 rpm", "1024 rpm", "1024 rpm", "0 rpm", "32 rpm"};
    // Worked example: the mean is 32 units, 1024 rpm. Each sample is 32 units from it, so the
    // deviation is also 32 units, 1024 rpm. The extremes are 0 and 64 units, 0 and 2048 rpm.
    QTest::newRow("0 and 64 alternating") << QList<int>{0, 64} << "1024 rpm/div"
                                          << QStringList{"1024 rpm", "0 rpm", "2048 rpm", "1024 rpm", "32 rpm"};
    // With a negative factor, minimum and maximum still come from the smallest and largest samples
    // times the factor. So the minimum reads 0 rpm and the maximum −2048 rpm.
    QTest::newRow("inverted: min holds the smallest sample times f")
        << QList<int>{0, 64} << "-1024 rpm/div"
        << QStringList{"-1024 rpm", "0 rpm", "-2048 rpm", "-1024 rpm", "-32 rpm"};
    // A unit text with no leading number gives a factor of 0, so every figure reads 0 with the
    // fallback unit.
    QTest::newRow("bit channel: no leading number") << QList<int>{0, 32} << "Bit 3 (1/div)"
                                                    << QStringList{"0 rpm", "0 rpm", "0 rpm", "0 rpm", "0 rpm"};
}

void TestScopeWindow::statistics()
{
    QFETCH(QList<int>, pattern);
    QFETCH(QString, unitText);
    QFETCH(QStringList, expected);
    // `Trace{}` starts all zero, and every one of the 80 samples is then set from the pattern.
    TraceStore::Trace trace{};
    for (int i = 0; i < 80; ++i)
        trace[size_t(i)] = qint16(pattern[i % pattern.size()]);
    const TraceStatistics s = ComputeStatistics(trace, unitText, QStringLiteral("rpm"));
    QCOMPARE((QStringList{s.mean, s.minimum, s.maximum, s.deviation, s.resolution}), expected);
}

void TestScopeWindow::zeroStripSplitAndDrag()
{
    World world;
    Oscillo *scope = world.open();
    QVERIFY(scope);
    auto *strip = Child<QWidget>(scope, "PictZeros");
    auto *black = Child<QLabel>(scope, "LblZeroBlack");
    auto *red = Child<QLabel>(scope, "LblZeroRed");
    auto *blue = Child<QLabel>(scope, "LblZeroBlue");
    auto *back = Child<QLabel>(scope, "PictZeroPictReturn");
    QVERIFY(strip && black && red && blue && back);
    // Before the split, only the black common zero label is shown.
    QVERIFY(black->isVisible() && red->isHidden() && blue->isHidden());
    scope->traces().channel(1).fill(0);

    // The split moves channel 1's zero one division up (+32) and channel 2's one division down
    // (−32). It swaps the black label for the red, blue and return labels.
    DoubleClick(black);
    QCOMPARE(scope->settings().channel(1).zeroOffset, 32);
    QCOMPARE(scope->settings().channel(2).zeroOffset, -32);
    QVERIFY(red->isVisible() && blue->isVisible() && back->isVisible() && black->isHidden());
    const double H = scope->display().stripHeight();
    QCOMPARE(scope->display().redZeroY(), 3 * H / 8);
    QCOMPARE(scope->display().blueZeroY(), 5 * H / 8);
    // The red label is placed in pixels from the twip position of its line, within one pixel.
    QVERIFY(std::abs(red->geometry().center().y() - TwipsToPixels(int(3 * H / 8), scope)) <= 1);
    // Channel 1's flat trace now lies one division up.
    const double yc = double(RoundHalfEven(scope->display().plotHeight() / 2));
    // Channel 1's flat zero trace rises by the 32-unit offset, that is 32 × h / 255 above the
    // centre.
    QCOMPARE(qRound(yc - scope->display().traceLines()[1].points[0].y()),
             qRound(32 * scope->display().plotHeight() / 255));

    // The red line dragged to the very top of the strip: half a division from the edge.
    const double s = PixelsPerTwip(scope);
    // This point is two pixels below the red line near the strip's right end, so the hover in
    // `Drag` arms that line and not the blue one.
    const QPointF onRedLine(strip->width() - 2, 3 * H / 8 * s + 2);
    Drag(strip, onRedLine, QPointF(strip->width() - 2, 0));
    // Dragged to the strip's top, the zero stops half a division short of the four divisions above
    // the centre: 3.5 × 32 = 112.
    QCOMPARE(scope->settings().channel(1).zeroOffset, 112);

    // Double-clicking the return label puts both zeros back at 0 and shows the black common label
    // again.
    DoubleClick(back);
    QCOMPARE(scope->settings().channel(1).zeroOffset, 0);
    QCOMPARE(scope->settings().channel(2).zeroOffset, 0);
    QVERIFY(black->isVisible() && red->isHidden());
}

void TestScopeWindow::draggingTheTriggerLines()
{
    World world;
    Oscillo *scope = world.open();
    QVERIFY(scope);
    ScopeSettings &settings = scope->settings();
    settings.setTriggerSwitch(true);
    settings.setTriggerChannel(1);
    settings.setZeroOffset(1, 32);
    settings.setTriggerLevelText(QStringLiteral("4 div"));
    settings.setTriggerPositionText(QStringLiteral("5 div"));
    auto *graph = Child<ScopeGraphView>(scope, "PictGraph");
    QVERIFY(graph);
    ScopeDisplay &display = scope->display();
    const double w = display.plotWidth();
    const double h = display.plotHeight();
    // Level 4 div with the zero one division up lies at 3/8 of the height, written here as h −
    // 5h/8.
    QCOMPARE(display.levelLineY(), h - h / 8 * 5);

    // Level line to the top of the graph.
    Drag(graph, graph->toPixels({w / 4, display.levelLineY()}), graph->toPixels({w / 4, -200}));
    QCOMPARE(settings.triggerLevelText(), QStringLiteral("7.0 div"));
    QCOMPARE(display.levelLineY(), h / 8 * 0);

    // Position line to the last quarter; it snaps to the middle of its sample.
    Drag(graph, graph->toPixels({display.positionLineX(), h * 0.7}), graph->toPixels({w * 0.75, h * 0.7}));
    QCOMPARE(ParseNumber(settings.triggerPositionText()), 7.5);
    // After the drop, x is recomputed from the snapped 7.5 div, the middle of that sample.
    QCOMPARE(display.positionLineX(), PositionLineX(w, 7.5));
    // The release frees every grab, so a later hover starts with nothing held.
    QVERIFY(!display.grabbed().any());
}

void TestScopeWindow::cursorReadOut()
{
    World world;
    Oscillo *scope = world.open();
    QVERIFY(scope);
    scope->settings().setChannelText(1, QStringLiteral("66")); // heatsink: scale 1, °C
    scope->settings().setScaleShift(1, 3);                    // 1024 °C/div: 32 °C a step
    for (int i = 0; i < 80; ++i)
        scope->traces().channel(1)[size_t(i)] = qint16(i - 40);
    auto *advanced = Child<QPushButton>(scope, "ButtonAdvanced");
    // Opening the analysis panel also shows the cursor. It starts at index 30.
    advanced->click();
    QVERIFY(Child<QWidget>(scope, "PnlUtilities")->isVisible());
    ScopeDisplay &display = scope->display();
    QVERIFY(display.cursorShown());
    QCOMPARE(display.cursorIndex(), 30);
    auto *readout = Child<QLabel>(scope, "BoxValueAtCursor_0");
    QCOMPARE(readout->text(), QStringLiteral("-320 °C")); // (30 − 40) × 32
    // The default time base, 1 ms a division of 8 samples: sample 30 is at 3.75 ms.
    auto *time = Child<QLabel>(scope, "LblCursorTime");
    QCOMPARE(time->text(), QStringLiteral("Cursor at 3.75 ms"));

    auto *graph = Child<ScopeGraphView>(scope, "PictGraph");
    const double w = display.plotWidth();
    // The drag ends 300 units past the plot's right edge. The cursor is held at the last sample,
    // on the same x as the trace's last point.
    Drag(graph, graph->toPixels({display.cursorX(), 100}), graph->toPixels({w + 300, 100}));
    QCOMPARE(display.cursorIndex(), 79);
    QCOMPARE(display.cursorX(), 79 * w / 80);
    QCOMPARE(readout->text(), QStringLiteral("1248 °C")); // 39 × 32
    // Sample 79 at 8 samples a millisecond is 79 / 8 = 9.875 ms.
    QCOMPARE(time->text(), QStringLiteral("Cursor at 9.875 ms"));
    // The minimum is the first sample, −40 × 32 = −1280 °C.
    QCOMPARE(Child<QLabel>(scope, "BoxMin_0")->text(), QStringLiteral("-1280 °C"));
}

void TestScopeWindow::singleShotDrawsTheDrivesRecord()
{
    World world;
    // This scope sits in an MDI frame, which the later resize and screenshot act on.
    Oscillo *scope = world.scopeInFrame();
    auto *frame = qobject_cast<QMdiSubWindow *>(scope->parentWidget());

    Type(Child<QLineEdit>(scope, "TxtParamCh1"), QStringLiteral("68"));
    // The typed number is expanded to the catalogue's number-and-name text for the channel.
    QCOMPARE(scope->settings().channel(1).text, QStringLiteral("68:Instant speed"));
    Type(Child<QLineEdit>(scope, "TxtParamCh2"), QStringLiteral("67"));
    // After four down clicks, channel 1's scale shift reads 4.
    for (int i = 0; i < 4; ++i)
        Child<QToolButton>(scope, "ButtonCh1SpinDown")->click();
    Child<QToolButton>(scope, "ButtonCh2Spindown")->click();
    QCOMPARE(scope->settings().channel(1).scaleShift, 4);
    Type(Child<QLineEdit>(scope, "TxtScaleTime"), QStringLiteral("5"));
    QCOMPARE(scope->settings().timeBaseText(), QStringLiteral("5 ms/div"));
    // A press on the label turns the trigger on. The switch picture moves to x = 0.
    SendMouse(Child<QLabel>(scope, "LblTrigOn"), QEvent::MouseButtonPress, {2, 2}, Qt::LeftButton, Qt::LeftButton);
    QVERIFY(scope->settings().triggerOn());
    QCOMPARE(Child<QWidget>(scope, "PictButtonTriggerOn")->x(), 0);
    Type(Child<QLineEdit>(scope, "TxtTriggerLevel"), QStringLiteral("5"));
    Type(Child<QLineEdit>(scope, "TxtPretriggPosition"), QStringLiteral("2"));

    auto *singleShot = Child<QPushButton>(scope, "ButtonSingleShoot");
    // While a measure runs, the button becomes the abort button and storing is already enabled.
    singleShot->click();
    QCOMPARE(singleShot->text(), QStringLiteral("Abort measure"));
    QVERIFY(Child<QPushButton>(scope, "ButtonStoreTrace")->isEnabled());
    // Virtual time passes and a parameter write follows, so the simulated drive has something to
    // record before `collect`.
    world.transport.virtualClock().advanceBy(30 * Ms);
    world.link.WriteParameter(1, 4324, 50); // a step to 1000 RPM
    QVERIFY(world.collect(scope));

    const QVector<qint16> words = world.drive().recorder().recordWords();
    QCOMPARE(words.size(), 80);
    for (int i = 0; i < 80; ++i) {
        // Each 16-bit record word holds both channels: the high byte, read as signed, is channel
        // 1, and the low byte is channel 2. For example, word 0x05FE gives 5 and −2.
        QCOMPARE(scope->traces().channel(1)[size_t(i)], qint16(qint8(quint8(quint16(words[i]) >> 8))));
        QCOMPARE(scope->traces().channel(2)[size_t(i)], qint16(qint8(quint8(quint16(words[i]) & 0xFF))));
    }
    QCOMPARE(scope->display().drawnTraceCount(), 2);
    // After collection, the button is the single-shot button again and the progress gauge stands
    // at 100 %.
    QCOMPARE(singleShot->text(), QStringLiteral("Single Shot"));
    QCOMPARE(scope->acquisition().gauge().percent, 100);

    // "Add to report" puts the picture and the settings it was taken with into the session's list.
    Child<QPushButton>(scope, "ButtonAddToReport")->click();
    QCOMPARE(world.state.reportPictures.size(), 1);
    // The report picture is copied out, so later changes to the list do not affect the checks.
    const ReportPicture added = world.state.reportPictures.items()[0];
    QCOMPARE(added.title, QStringLiteral("Scope"));
    const QStringList settings = added.settings.split(QLatin1Char('\n'));
    // The settings text has four lines: channel 1, channel 2, time base and trigger.
    QCOMPARE(settings.size(), 4);
    QVERIFY2(settings[0].startsWith(QStringLiteral("Channel 1: 68:Instant speed")), qPrintable(settings[0]));
    QVERIFY2(settings[1].startsWith(QStringLiteral("Channel 2: 67:")), qPrintable(settings[1]));
    QCOMPARE(settings[2], QStringLiteral("Time base: 5 ms/div"));
    QVERIFY2(settings[3].startsWith(QStringLiteral("Trigger: channel 1, rising edge, level 5")), qPrintable(settings[3]));
    QVERIFY(!QImage::fromData(added.png, "PNG").isNull());

    // The analysis panel with the statistics of the record, for the picture.
    Child<QPushButton>(scope, "ButtonAdvanced")->click();
    QVERIFY(!Child<QLabel>(scope, "BoxMean_0")->text().isEmpty());
    // The second channel's statistics carry that channel's own unit.
    QVERIFY(Child<QLabel>(scope, "BoxMax_1")->text().endsWith(QStringLiteral("Apeak")));
    scope->display().setCursorIndex(40);
    // The frame is resized in twips converted to its pixels. The checks then require the panel and
    // the button box to lie fully inside the scope.
    frame->resize(TwipsToPixels(13200, frame), TwipsToPixels(8100, frame));
    // Pending layout and resize events are handled before the geometry is read.
    QCoreApplication::processEvents();
    QVERIFY(Child<QWidget>(scope, "PnlUtilities")->geometry().right() < scope->width());
    QVERIFY(Child<QWidget>(scope, "BoxButtons")->geometry().bottom() < scope->height());

    // The whole frame is grabbed, title bar included. It is saved under the source tree's
    // screenshots folder, which `mkpath` creates if needed, and the save must succeed.
    const QImage image = frame->grab().toImage();
    QVERIFY(!image.isNull());
    const QString folder = QStringLiteral(VANTOR_SOURCE_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    QVERIFY(image.save(folder + QStringLiteral("/scope.png")));
}

// "Add to report" with the trigger off: no trigger line in the settings and no trigger
// block under the picture's time scale (the picture ends there); with it on, both.
void TestScopeWindow::addToReportShowsTheTriggerOnlyWhenOn()
{
    World world;
    Oscillo *scope = world.open();
    QVERIFY(scope);
    QMap<bool, QImage> pictures;
    // The trigger-on picture is taken first and the trigger-off one second. Each click appends, so
    // `last()` is always the picture just added.
    for (bool on : {true, false}) {
        scope->settings().setTriggerSwitch(on);
        Child<QPushButton>(scope, "ButtonAddToReport")->click();
        const ReportPicture added = world.state.reportPictures.items().last();
        // Only the lines that contain the word "Trigger" are counted.
        const QStringList triggerLines = added.settings.split(QLatin1Char('\n')).filter(QStringLiteral("Trigger"));
        QCOMPARE(triggerLines.size(), on ? 1 : 0);
        pictures[on] = QImage::fromData(added.png, "PNG");
        QVERIFY(!pictures[on].isNull());
    }
    const QImage &with = pictures[true];
    const QImage &without = pictures[false];
    QCOMPARE(without.width(), with.width());
    // The failure message gives both heights.
    QVERIFY2(without.height() < with.height(), qPrintable(QStringLiteral("%1 / %2").arg(without.height()).arg(with.height())));
    // What the triggered picture has beyond is its trigger block, drawn.
    const QImage block = with.copy(0, without.height(), with.width(), with.height() - without.height());
    bool ink = false;
    // The scan stops at the first pixel that is not pure white.
    for (int y = 0; y < block.height() && !ink; ++y)
        for (int x = 0; x < block.width() && !ink; ++x)
            ink = block.pixel(x, y) != qRgb(255, 255, 255);
    QVERIFY(ink);
}

void TestScopeWindow::bitTriggerFromTheScaleBar()
{
    World world;
    Oscillo *scope = world.open();
    QVERIFY(scope);
    ScopeSettings &settings = scope->settings();
    // The trigger starts off and saturation on, so the checks after OK show that the bit trigger
    // changes both.
    settings.setTriggerSwitch(false);
    settings.setValuesSaturation(true);
    Type(Child<QLineEdit>(scope, "TxtParamCh2"), QStringLiteral("64"));
    auto *panel = Child<QWidget>(scope, "BoxBitTrigger");
    QVERIFY(panel && panel->isHidden());

    // Double-clicking channel 2's scale bar opens the bit-trigger panel for that channel.
    DoubleClick(Child<QWidget>(scope, "BoxScaleBarCh2"));
    QVERIFY(panel->isVisible());
    QCOMPARE(Child<QLabel>(scope, "LblBitTriggerCaption")->text(), QStringLiteral("Bit trigger channel 2, select bit :"));
    auto *option = Child<QRadioButton>(scope, "OptBitTrigger_3");
    // The option labels come from the catalogue's bit names for parameter 64.
    QCOMPARE(option->text(), world.state.catalogue.bitLabel(64, 3));
    option->click();
    Child<QPushButton>(scope, "ButtonBitTriggerOk")->click();

    QVERIFY(panel->isHidden());
    QVERIFY(settings.triggerOn());
    QCOMPARE(settings.triggerChannel(), 2);
    QVERIFY(Child<QRadioButton>(scope, "OptTriggerChannel2")->isChecked());
    QCOMPARE(Child<QLabel>(scope, "BoxUnitCh2")->text(), QStringLiteral("Bit 3 (1/div)"));
    // Bar segments are coloured by palette entry: segment 12 takes one entry and segment 11
    // another.
    QCOMPARE(Child<QLabel>(scope, "BoxBar2_12")->palette().color(QPalette::Window), PaletteQColor(2));
    QCOMPARE(Child<QLabel>(scope, "BoxBar2_11")->palette().color(QPalette::Window), PaletteQColor(15));
    // The level is set to 4.0 div and the level line moves to the plot's vertical centre.
    QCOMPARE(Child<QLineEdit>(scope, "TxtTriggerLevel")->text(), QStringLiteral("4.0 div"));
    QVERIFY(!Child<QCheckBox>(scope, "ChkValuesSaturation")->isChecked());
    QCOMPARE(world.person.messages.last().title, QStringLiteral("Trig bit Function"));
    // The level line follows: the centre of the graph.
    QCOMPARE(scope->display().levelLineY(), scope->display().plotHeight() / 2);
}

void TestScopeWindow::storeAndRecallThroughTheButtons()
{
    World world;
    Oscillo *scope = world.open();
    QVERIFY(scope);
    scope->settings().setChannelText(1, QStringLiteral("68"));
    for (int i = 0; i < 80; ++i) {
        scope->traces().channel(1)[size_t(i)] = qint16(i);
        scope->traces().channel(2)[size_t(i)] = qint16(-i);
    }
    auto *store = Child<QPushButton>(scope, "ButtonStoreTrace");
    // Storing stays disabled until a measure has been started.
    QVERIFY(!store->isEnabled()); // nothing measured yet
    Child<QPushButton>(scope, "ButtonSingleShoot")->click();
    // A second click aborts the measure, yet storing stays enabled.
    Child<QPushButton>(scope, "ButtonSingleShoot")->click(); // abort again
    QVERIFY(store->isEnabled());
    // A copy of the traces taken before the store, to compare the recalls against.
    const TraceStore stored = scope->traces();
    const QString file = QDir(world.folder.path()).filePath(QStringLiteral("RUN1.SCO"));
    // The queued path answers the save dialog that the store button opens. Each file dialog below
    // takes one queued answer.
    world.person.fileAnswers.enqueue(file);
    store->click();
    QVERIFY(QFile::exists(file));

    // A normal recall brings the traces back and draws two.
    scope->traces().clear();
    world.person.fileAnswers.enqueue(file);
    Child<QPushButton>(scope, "ButtonRecallTrace")->click();
    QCOMPARE(scope->traces().channel(1), stored.channel(1));
    QCOMPARE(scope->traces().channel(2), stored.channel(2));
    QCOMPARE(scope->display().drawnTraceCount(), 2);
    QVERIFY(!scope->display().compareMode());

    // With Ctrl the file becomes the comparison traces: four are drawn, the channels stay.
    scope->traces().channel(1).fill(5);
    // The Ctrl state is simulated only around this click and released straight after, so later
    // clicks recall normally.
    world.person.ctrlDown = true;
    world.person.fileAnswers.enqueue(file);
    Child<QPushButton>(scope, "ButtonRecallTrace")->click();
    world.person.ctrlDown = false;
    QVERIFY(scope->display().compareMode());
    QCOMPARE(scope->display().drawnTraceCount(), 4);
    // The stored channels fill traces 2 and 3 as comparison traces. Channel 1 keeps the 5 it was
    // filled with.
    QCOMPARE(scope->traces().trace(2), stored.channel(1));
    QCOMPARE(scope->traces().trace(3), stored.channel(2));
    QCOMPARE(scope->traces().channel(1)[0], qint16(5));
    QVERIFY(scope->picture().compareMode);
}

void TestScopeWindow::closeDuringStartIsDeferred()
{
    World world;
    // The `QPointer` goes null when the window is deleted, which is how the deferred close is
    // seen.
    QPointer<Oscillo> scope = world.open();
    QVERIFY(scope);
    bool refused = false;
    // A close is tried once, on the first gauge change while the start is under way. `refused`
    // stays true from then on, so later changes do not try again.
    connect(&scope->acquisition(), &ScopeAcquisition::gaugeChanged, this, [&] {
        if (world.state.flags.ScopeStarting && !refused)
            refused = !scope->close();
    });
    Child<QPushButton>(scope, "ButtonSingleShoot")->click();
    QVERIFY(refused);
    // The start closed the window when it returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(scope.isNull());
    QVERIFY(!world.state.flags.ScopeMeasurePending);
    QVERIFY(!world.state.flags.ScopeStarting);
}

void TestScopeWindow::closeWithMainWindowSavesTheRecord()
{
    World world;
    world.state.settings.SaveWindowsWhenQuit = true;
    QPointer<Oscillo> scope = world.open();
    QVERIFY(scope);
    Child<QPushButton>(scope, "ButtonAdvanced")->click();
    // The size is taken in twips after the panel is shown, which is what the record must keep.
    const QSize size(PixelsToTwips(scope->width(), scope), PixelsToTwips(scope->height(), scope));
    world.state.flags.MainWindowClosing = true;
    world.state.flags.ScopeStarting = true; // a start under way does not hold the main window up
    // The list is emptied, so the record read below can only come from this close.
    world.state.settings.WindowLayoutList.clear();

    QVERIFY(scope->close());

    // The record has six comma-separated fields. Field 1 is "4", field 4 holds the width negated,
    // and field 5 the height.
    const QStringList fields = world.state.settings.WindowLayoutList.split(QLatin1Char(','));
    QCOMPARE(fields.size(), 6);
    QCOMPARE(fields[1], QStringLiteral("4"));
    QCOMPARE(fields[4].toInt(), -size.width());
    QCOMPARE(fields[5].toInt(), size.height());
    // The time scale is also written to the settings file under SCOPE_PARAMETERS, with an empty
    // default and a buffer size of 80.
    QVERIFY(Profile::ReadText(world.state.settingsFilePath, QStringLiteral("SCOPE_PARAMETERS"),
                              QStringLiteral("TIME_SCALE"), QString(), 80)
                == QStringLiteral("1"));

    // The next start reopens it with the panel shown.
    world.state.flags.MainWindowClosing = false;
    world.state.flags.ScopeStarting = false;
    // The closed window is deleted before a new one is opened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The first character of the layout list is skipped before parsing, and the record must yield
    // exactly one window.
    const QVector<WindowToOpen> reopen = ParseWindowLayout(world.state.settings.WindowLayoutList.mid(1), 20000);
    QCOMPARE(reopen.size(), 1);
    Oscillo *again = world.open();
    // Applying the record restores the checked Advanced button, the shown panel and the stored
    // width.
    again->applyLayoutRecord(reopen[0].record);
    QVERIFY(Child<QPushButton>(again, "ButtonAdvanced")->isChecked());
    QVERIFY(Child<QWidget>(again, "PnlUtilities")->isVisible());
    QCOMPARE(PixelsToTwips(again->width(), again), size.width());
}

void TestScopeWindow::mainWindowOpensCollectsAndCloses()
{
    // The process id makes the instance name differ between test processes running at the same
    // time.
    SimApplication w(QStringLiteral("vantor-scope-test-%1").arg(QCoreApplication::applicationPid()));
    w.options.instanceReplyMs = 200;
    QVERIFY(w.launch());
    start &main = w.mainWindow();

    QAction *scopeItem = nullptr;
    // The Scope item is found by its menu text. If several match, the last one wins.
    for (QAction *action : main.findChildren<QAction *>())
        if (action->text() == QStringLiteral("&Scope..."))
            scopeItem = action;
    QVERIFY(scopeItem);
    scopeItem->trigger();
    QPointer<Oscillo> scope = qobject_cast<Oscillo *>(main.findWindow(WindowKind::Scope));
    QVERIFY(scope);
    QCOMPARE(main.workspace()->subWindowList().size(), 1);
    QCOMPARE(scope->windowTitle(), QStringLiteral("Scope"));

    scope->settings().setChannelText(1, QStringLiteral("68"));
    scope->settings().setTriggerSwitch(false);
    Child<QPushButton>(scope, "ButtonSingleShoot")->click();
    // With the trigger off, the click only marks the measure as pending. Collection waits for the
    // supervision ticks below.
    QVERIFY(w.app->state().flags.ScopeMeasurePending);
    // The spy can start after the click, because collection happens only on a tick.
    QSignalSpy collected(&scope->acquisition(), &ScopeAcquisition::tracesCollected);
    // The supervision finds the recorder stopped and the scope collects after the tick.
    for (int i = 0; i < 8 && collected.isEmpty(); ++i) {
        w.loopback.virtualClock().advanceBy(450 * Ms);
        // The supervision timer's slot is called directly after each clock advance, in place of
        // waiting for a real timer.
        main.TimerOnOffLineTest_Timer();
        QCoreApplication::processEvents();
    }
    QCOMPARE(collected.count(), 1);
    QVERIFY(!w.app->state().flags.ScopeMeasurePending);

    // The right button on the tool-bar button closes the window.
    auto *button = main.findChild<QToolButton *>(QStringLiteral("ButtonScope"));
    QVERIFY(button);
    // A right click on the tool-bar button closes the window. The deferred delete is then flushed,
    // so the pointer and the MDI list can be checked.
    QTest::mousePress(button, Qt::RightButton);
    QTest::mouseRelease(button, Qt::RightButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(scope.isNull());
    QVERIFY(main.workspace()->subWindowList().isEmpty());
}

void TestScopeWindow::printDialogOfTheProgram_data()
{
    QTest::addColumn<bool>("toMetafile");
    QTest::addColumn<bool>("printerFirst");
    QTest::newRow("WMF file") << true << false;
    QTest::newRow("printer set to a PDF file") << false << false;
    QTest::newRow("printer fault first, then a PDF file") << false << true;
}

// The whole program: the scope's "&Print" runs the "Print scope" dialog, whose own
// buttons are pressed, and the page or the picture must come out.
void TestScopeWindow::printDialogOfTheProgram()
{
    QFETCH(bool, toMetafile);
    QFETCH(bool, printerFirst);
    SimApplication w(UniqueInstanceName(QStringLiteral("scope-print")));
    w.options.instanceReplyMs = 200;
    QVERIFY(w.launch());
    start &main = w.mainWindow();
    main.openWindow(WindowKind::Scope);
    QPointer<Oscillo> scope = qobject_cast<Oscillo *>(main.findWindow(WindowKind::Scope));
    QVERIFY(scope);
    // Waiting for exposure means the scope is on screen before its print dialog is opened.
    QVERIFY(QTest::qWaitForWindowExposed(scope));
    for (int i = 0; i < TraceStore::SampleCount; ++i)
        scope->traces().setSample(0, i, qint16(i - 40));
    const QString picture = QDir(w.dir.path()).filePath(QStringLiteral("SHOT.WMF"));
    const QString pdf = QDir(w.dir.path()).filePath(QStringLiteral("scope.pdf"));

    // Presses the dialog's buttons once it is up: the target, then the buttons named.
    const auto answerDialog = [&scope](bool wmf, const QStringList &buttons) {
        QTimer::singleShot(0, scope, [scope, wmf, buttons] {
            auto *dialog = scope->findChild<QDialog *>(QStringLiteral("PRINTSCO"));
            QVERIFY(dialog);
            QVERIFY(dialog->isVisible());
            // As a person does: the dialog is up and active before anything is pressed.
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            // A short wait after activation before the dialog's buttons are clicked.
            QTest::qWait(100);
            // The output target is chosen first, then the named buttons are clicked in list order.
            QTest::mouseClick(Child<QRadioButton>(dialog, wmf ? "OptPrintOnWmf" : "OptPrintOnPrinter"), Qt::LeftButton);
            for (const QString &name : buttons)
                QTest::mouseClick(Child<QPushButton>(dialog, name.toLatin1().constData()), Qt::LeftButton);
        });
    };

    if (printerFirst) {
        // No printer chosen and none installed: the fault is told, nothing is written.
        main.printer().setOutputFormat(QPrinter::PdfFormat);
        main.printer().setOutputFileName(QString());
        answerDialog(false, {QStringLiteral("ButtonPrint")});
        QTest::mouseClick(Child<QPushButton>(scope, "ButtonPrint"), Qt::LeftButton);
        QCOMPARE(w.person.messages.size(), 1);
        QCOMPARE(w.person.messages.last().title, QStringLiteral("Warning"));
        QVERIFY(w.person.messages.last().text.startsWith(QStringLiteral("Printer error")));
        // The fault's message is cleared, so the final check for no messages covers only the
        // second print.
        w.person.messages.clear();
    }

    QStringList buttons{QStringLiteral("ButtonPrint")};
    if (toMetafile) {
        // The metafile path is given with native separators, as a file dialog returns it.
        w.person.fileAnswers.enqueue(QDir::toNativeSeparators(picture));
    } else {
        // Printer setup points the printer at the PDF file. The setup button is clicked before
        // Print.
        w.person.printerSetupResult = [pdf](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
        };
        buttons.prepend(QStringLiteral("ButtonPrinterSetup"));
    }
    answerDialog(toMetafile, buttons);
    QTest::mouseClick(Child<QPushButton>(scope, "ButtonPrint"), Qt::LeftButton);
    // The window must still exist after printing.
    QVERIFY(scope);

    // No message may appear on the successful print.
    QCOMPARE(w.person.texts(), QStringList());
    if (toMetafile) {
        QCOMPARE(w.person.fileRequests.size(), 1);
        QCOMPARE(w.person.fileRequests.last().title, QStringLiteral("Export to Metafile"));
        QFile file(picture);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The metafile is checked only by its leading bytes.
        QVERIFY(file.readAll().startsWith(QByteArray::fromHex("D7CDC69A")));
    } else {
        QCOMPARE(w.person.printerSetups, 1);
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The PDF output is checked by its "%PDF" header.
        QVERIFY(file.readAll().startsWith("%PDF"));
    }
    // The print wait box must be hidden again once printing is done.
    QVERIFY(!Child<QWidget>(scope, "BoxWaitPrint")->isVisible());
}

QTEST_MAIN(TestScopeWindow)
#include "tst_scope_window.moc"
