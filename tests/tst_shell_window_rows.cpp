// Every kind of child window opened through the main window: the frame it gets on
// screen and the manual's place F1 opens in it are those of its row in the window
// table, and those the windows have always had.
#include "Controls.h"
#include "SimApplication.h"
#include "kit/ui/ChildWindow.h"
#include "scope/ui/Scope8ca.h"
#include "shell/ui/WindowTable.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

namespace
{
// What a person sees of a window, and where its help goes.
struct Known
{
    // WindowRowOf(kind) must return a row whose kind equals this one.
    WindowKind kind;
    // This name becomes the data-row name of windowsFollowTheirRows.
    const char *name;
    // The expected frame is checked twice: against the window table row, and against what
    // FrameOnScreen reads from the window on screen.
    WindowFrame frame;
    // The text is "page#anchor". It is compared with the row's help and with the file name and
    // fragment of the URL that F1 opens.
    const char *help;
    // The layout code is checked only for windows that are ChildWindow instances. For Adjust it is
    // the value read for group LoopAdjustGroup.
    int layoutCode;
};

using F = WindowFrame;
// Exactly one entry per window kind: everyKindIsKnown requires this count to equal
// WindowEntries().size(). The picture viewer shares the eight-channel scope's help anchor.
const Known KnownWindows[] = {
    {WindowKind::Alarms, "alarms", F::Sizable, "status.html#alarms", 1},
    {WindowKind::Status, "status", F::Sizable, "status.html#status", 8},
    {WindowKind::MotorState, "motor state", F::Sizable, "status.html#motor-state", 7},
    {WindowKind::BitEditor, "bit editor", F::Sizable, "status.html#bit-editor", 0},
    {WindowKind::SerialLink, "serial link", F::FixedMinimisable, "connecting.html#serial-link", 0},
    {WindowKind::Axis, "axis", F::Fixed, "connecting.html#axis", 9},
    {WindowKind::Preferences, "preferences", F::FixedMinimisable, "connecting.html#preferences", 0},
    {WindowKind::DriveInformation, "drive information", F::Fixed, "connecting.html#drive-information", 0},
    {WindowKind::About, "about", F::Floating, "index.html#about", 0},
    {WindowKind::ParameterEditor, "parameter editor", F::Sizable, "parameters.html#editor", 5},
    {WindowKind::ParameterFileEditor, "parameter file editor", F::FixedMinimisable, "files.html#file-editor", 0},
    {WindowKind::Scope, "scope", F::Sizable, "scopes.html#two-channel", 4},
    {WindowKind::EightChannelScope, "eight-channel scope", F::Sizable, "scopes.html#eight-channel", 0},
    {WindowKind::MotorSetup, "motor setup", F::FixedMinimisable, "setup.html#motor-type", 0},
    {WindowKind::LoopDiagram, "loop diagram", F::Sizable, "setup.html#loop-diagram", 6},
    {WindowKind::Adjust, "loop adjust", F::Sizable, "setup.html#adjust", 105},
    {WindowKind::AutomaticCommand, "automatic command", F::FixedMinimisable, "automatic.html#automatic-command", 2},
    {WindowKind::Macro, "macro", F::FixedMinimisable, "automatic.html#macro", 10},
    {WindowKind::Download, "download", F::Floating, "automatic.html#download", 0},
    {WindowKind::Debug, "debug", F::FixedMinimisable, "parameters.html#debug", 0},
    {WindowKind::Calibration, "calibration", F::Fixed, "setup.html#calibration", 0},
    {WindowKind::SetupTool, "setup tool", F::Fixed, "setup.html#setup-tool", 0},
    {WindowKind::SineCosineFactor, "sine cosine factor", F::Fixed, "setup.html#sine-cosine-factor", 0},
    {WindowKind::CompareFile, "compare", F::FixedMinimisable, "files.html#compare", 0},
    {WindowKind::LivePlot, "live plot", F::Sizable, "scopes.html#live-plot", 0},
    {WindowKind::LineLog, "line log", F::Sizable, "connecting.html#line-log", 0},
    {WindowKind::PictureViewer, "picture viewer", F::Sizable, "scopes.html#eight-channel", 0},
    {WindowKind::StepResponse, "step response", F::Sizable, "setup.html#step-response", 11},
};
// The same group number opens Adjust and picks row.ofGroup, so the layout code compared belongs to
// the group actually opened.
constexpr int LoopAdjustGroup = 5;

// FrameName maps a frame to the same words FrameOnScreen returns, so the two can be compared as
// strings.
const char *FrameName(WindowFrame frame)
{
    switch (frame) {
    case F::Sizable:
        return "sizable";
    case F::Fixed:
        return "fixed";
    case F::FixedMinimisable:
        return "fixed, minimisable";
    case F::Floating:
        return "floating";
    }
    // This return is reached only for a value outside the four enumerators.
    return "?";
}

// The frame as it stands on screen: its title buttons and whether its size is held.
QString FrameOnScreen(QWidget *window)
{
    // Windows inside the MDI area have a QMdiSubWindow parent. Without one, a top-level window
    // counts as floating and anything else as not shown.
    auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    if (!sub)
        return QString::fromLatin1(window->isWindow() ? "floating" : "not shown");
    const Qt::WindowFlags flags = sub->windowFlags();
    const bool minimise = flags & Qt::WindowMinimizeButtonHint;
    const bool maximise = flags & Qt::WindowMaximizeButtonHint;
    // The size is held when the minimum and maximum sizes are equal, so the frame cannot be
    // resized.
    const bool heldSize = sub->minimumSize() == sub->maximumSize();
    if (!heldSize && minimise && maximise)
        return QString::fromLatin1("sizable");
    // A held size with the minimise hint but no maximise hint gives "fixed, minimisable"; with
    // neither hint it gives "fixed".
    if (heldSize && !maximise)
        return QString::fromLatin1(minimise ? "fixed, minimisable" : "fixed");
    // Any other combination produces text that matches no FrameName, so the comparison fails and
    // shows the three flags.
    return QStringLiteral("mixed (minimise %1, maximise %2, held size %3)").arg(minimise).arg(maximise).arg(heldSize);
}

struct RowsApp : SimApplication
{
    QList<QUrl> opened;
    RowsApp() : SimApplication(UniqueInstanceName(QStringLiteral("rows")))
    {
        // The manual pages are copied into the application folder's manual directory so that F1
        // has files to resolve against.
        const QDir source(QStringLiteral(VANTOR_SOURCE_DIR "/doc/manual"));
        QDir().mkpath(dir.filePath(QStringLiteral("manual")));
        for (const QString &name : source.entryList(QDir::Files))
            QFile::copy(source.filePath(name), dir.filePath(QStringLiteral("manual/") + name));
        // Every URL is recorded and reported as opened, so nothing is launched and the test can
        // read which page F1 asked for.
        options.openUrl = [this](const QUrl &url) {
            opened << url;
            return true;
        };
    }

    // Opens a window of that kind the way the program does.
    QWidget *open(WindowKind kind)
    {
        start &main = mainWindow();
        // Adjust needs a group argument, and gets the same LoopAdjustGroup the layout check reads.
        if (kind == WindowKind::Adjust)
            return main.openWindow(kind, LoopAdjustGroup);
        if (kind != WindowKind::PictureViewer)
            return main.openWindow(kind);
        // The viewer comes from the eight-channel scope's "&Print".
        auto *scope = qobject_cast<Scope8ca *>(main.openWindow(WindowKind::EightChannelScope));
        // If the scope does not open as Scope8ca, nullptr makes the caller's QVERIFY(window) fail.
        if (!scope)
            return nullptr;
        QTest::mouseClick(Child<QPushButton>(scope, QStringLiteral("ButtonPrint")), Qt::LeftButton);
        // The viewer is returned only after the Print click has created it.
        return scope->viewer();
    }
};
} // namespace

class tst_shell_window_rows : public QObject
{
    Q_OBJECT

private slots:
    void everyKindIsKnown();
    void windowsFollowTheirRows_data();
    void windowsFollowTheirRows();
};

void tst_shell_window_rows::everyKindIsKnown()
{
    // One row per kind, and every row is a kind known here.
    QCOMPARE(WindowEntries().size(), std::size(KnownWindows));
    // Every kind listed in KnownWindows must resolve to a table row of that kind.
    for (const Known &known : KnownWindows)
        QCOMPARE(WindowRowOf(known.kind).kind, known.kind);
}

void tst_shell_window_rows::windowsFollowTheirRows_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(KnownWindows)); ++i)
        QTest::newRow(KnownWindows[i].name) << i;
}

void tst_shell_window_rows::windowsFollowTheirRows()
{
    QFETCH(int, index);
    const Known &known = KnownWindows[index];
    const WindowRow &row = WindowRowOf(known.kind);
    // The row's frame and help are checked before any window opens, so a table mistake is reported
    // apart from on-screen behaviour.
    QCOMPARE(FrameName(row.frame), FrameName(known.frame));
    QCOMPARE(row.help.page + u'#' + row.help.anchor, QString::fromLatin1(known.help));

    RowsApp w;
    QVERIFY(w.launch());
    // The main window is activated first because the child window has to become the active window
    // before F1 is sent.
    w.mainWindow().activateWindow();
    QWidget *window = w.open(known.kind);
    QVERIFY(window);
    QCOMPARE(FrameOnScreen(window), QString::fromLatin1(FrameName(known.frame)));
    if (auto *child = qobject_cast<ChildWindow *>(window)) {
        // Every kind is read through ofGroup(LoopAdjustGroup), so the group number has to give the
        // plain layout code for windows other than Adjust.
        QCOMPARE(child->layoutCode(), row.ofGroup(LoopAdjustGroup).layoutCode);
        QCOMPARE(child->layoutCode(), known.layoutCode);
    }

    // QTRY waits for the window system to make the new window active, since F1 is handled by the
    // active window.
    QTRY_VERIFY(QApplication::activeWindow() == window->window());
    QCOMPARE(w.mainWindow().activeWindowKind(), std::optional<WindowKind>(known.kind));
    // F1 goes to the focused widget, or to the window itself when nothing has focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_F1);
    // F1 must open exactly one URL; a second open or none fails here.
    QCOMPARE(w.opened.size(), 1);
    QCOMPARE(w.opened[0].fileName() + u'#' + w.opened[0].fragment(), QString::fromLatin1(known.help));
}

QTEST_MAIN(tst_shell_window_rows)
#include "tst_shell_window_rows.moc"
