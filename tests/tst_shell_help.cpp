// Help: every Help menu item and F1 in windows open an existing manual page at an
// existing anchor; the maker's compiled help file wins when it is there; without
// either nothing opens. The manual is found beside the program and where it is installed.
#include "SimApplication.h"
#include "app/AppState.h"
#include "app/HelpManual.h"
#include "shell/ui/WindowTable.h"
#include "shell/ui/start.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace
{
// The manual's source folder in the source tree. The help tests check pages and anchors here, and
// CopyManual copies from here.
const QString SourceManual = QStringLiteral(VANTOR_SOURCE_DIR "/doc/manual");

// Copies only the plain files at the top of the manual folder, not any subfolders, and stops at
// the first copy that fails. An existing target folder is fine, because mkpath also returns true
// when the path already exists. QFile::copy does not overwrite, so copying twice into the same
// folder fails on the second run.
bool CopyManual(const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    for (const QString &name : QDir(SourceManual).entryList(QDir::Files)) {
        if (!QFile::copy(QDir(SourceManual).filePath(name), QDir(to).filePath(name)))
            return false;
    }
    return true;
}

// The page holds an element with that id (an anchor the browser can go to).
bool HasAnchor(const QString &page, const QString &anchor)
{
    // A page that cannot be opened has no anchors, so a missing file always fails the check, even
    // when the anchor is empty.
    QFile file(page);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromUtf8(file.readAll());
    // An empty anchor means a link to the page itself, so it passes once the file opens. The
    // anchor is escaped so that characters such as '.' or '-' in it match themselves; for example
    // "live-plot" must appear as id="live-plot".
    return anchor.isEmpty() || text.contains(QRegularExpression(u"id=\"%1\""_s.arg(QRegularExpression::escape(anchor))));
}

// The application under test, with its manual in the application folder and the browser replaced
// by a recorder.
struct HelpApp : SimApplication
{
    // Every URL the program asked to open, in order. The tests compare against this list instead
    // of starting a browser.
    QList<QUrl> opened;
    // The value the recording openUrl returns. Setting it to false makes the program act as if no
    // browser could be started.
    bool browserPresent = true;
    explicit HelpApp(bool withManual = true) : SimApplication(UniqueInstanceName(u"help"_s))
    {
        // HelpApp(false) leaves the folder without a manual, for the case where help has nothing
        // to open.
        if (withManual)
            CopyManual(dir.filePath(u"manual"_s));
        options.openUrl = [this](const QUrl &url) {
            opened << url;
            return browserPresent;
        };
    }
    // Finds the action by its object name, not its caption, so it works the same whatever the menu
    // text is.
    void trigger(const QString &item) { mainWindow().findChild<QAction *>(item)->trigger(); }
};

// Every kind of window, 25 in all. everyWindowHasATopic checks the count of distinct topics
// against this list's size, so a new kind added here must also get its own page and anchor.
const WindowKind AllKinds[] = {
    WindowKind::Alarms, WindowKind::Status, WindowKind::MotorState, WindowKind::BitEditor,
    WindowKind::SerialLink, WindowKind::Axis, WindowKind::Preferences, WindowKind::DriveInformation,
    WindowKind::About, WindowKind::ParameterEditor, WindowKind::ParameterFileEditor, WindowKind::Scope,
    WindowKind::EightChannelScope, WindowKind::MotorSetup, WindowKind::LoopDiagram, WindowKind::Adjust,
    WindowKind::AutomaticCommand, WindowKind::Macro, WindowKind::Download, WindowKind::Debug,
    WindowKind::Calibration, WindowKind::SetupTool, WindowKind::SineCosineFactor, WindowKind::CompareFile,
    WindowKind::LivePlot,
};
} // namespace

class tst_shell_help : public QObject
{
    Q_OBJECT

private slots:
    void everyWindowHasATopic();
    void manualPagesLinkEachOther();
    void findsManual();
    void menuItems_data();
    void menuItems();
    void functionKeyOpensWindowTopic_data();
    void functionKeyOpensWindowTopic();
    void compiledHelpFileWins();
    void nothingWithoutManual();
    void noBrowserTellsWhereTheManualIs();
};

void tst_shell_help::everyWindowHasATopic()
{
    QSet<QString> seen;
    for (WindowKind kind : AllKinds) {
        const HelpManual::Topic topic = WindowRowOf(kind).help;
        const QString page = QDir(SourceManual).filePath(topic.page);
        QVERIFY2(QFileInfo::exists(page), qPrintable(topic.page));
        // An empty anchor would pass HasAnchor, so it is rejected separately: each window must
        // point at a place inside a page, not just at the page.
        QVERIFY2(!topic.anchor.isEmpty() && HasAnchor(page, topic.anchor), qPrintable(topic.page + u'#' + topic.anchor));
        seen.insert(topic.page + u'#' + topic.anchor);
    }
    // Each window has its own place in the manual.
    QCOMPARE(seen.size(), int(std::size(AllKinds)));
}

void tst_shell_help::manualPagesLinkEachOther()
{
    // Every link between pages goes to a page and anchor that exist.
    const QStringList pages = QDir(SourceManual).entryList({u"*.html"_s});
    // A floor on the page count, so the test cannot pass on an empty or partly copied folder.
    QVERIFY(pages.size() >= 9);
    // Captures relative links to .html pages, with an optional anchor in group 2. Paths containing
    // ':' (external URLs) or '#' are excluded by the path's character class, and same-page links
    // such as href="#x" have no .html path, so neither is matched.
    const QRegularExpression link(u"href=\"([^\"#:]+\\.html)(?:#([^\"]+))?\""_s);
    for (const QString &name : pages) {
        QFile file(QDir(SourceManual).filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.contains(u"<title>"_s) && text.contains(u"manual.css"_s), qPrintable(name));
        for (auto it = link.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            QVERIFY2(HasAnchor(QDir(SourceManual).filePath(m.captured(1)), m.captured(2)),
                     qPrintable(name + u" -> "_s + m.captured(0)));
        }
    }
}

void tst_shell_help::findsManual()
{
    QTemporaryDir root;
    // Build tree: beside the program.
    QVERIFY(CopyManual(root.filePath(u"build/manual"_s)));
    // Beside the program: the manual is the "manual" folder inside the program's own folder.
    QCOMPARE(HelpManual::FindFolder(root.filePath(u"build"_s)), QDir::cleanPath(root.filePath(u"build/manual"_s)));
    // Installed: bin/ and share/doc/vantor-user/manual/.
    QVERIFY(QDir().mkpath(root.filePath(u"usr/bin"_s)));
    QVERIFY(CopyManual(root.filePath(u"usr/share/doc/vantor-user/manual"_s)));
    // Installed: given the program's bin folder, the manual is found under the share/doc path next
    // to it.
    QCOMPARE(HelpManual::FindFolder(root.filePath(u"usr/bin"_s)),
             QDir::cleanPath(root.filePath(u"usr/share/doc/vantor-user/manual"_s)));
    // Neither.
    QVERIFY(HelpManual::FindFolder(root.filePath(u"usr"_s)).isEmpty());
}

void tst_shell_help::menuItems_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("anchor");
    // Each Help menu item opens index.html at its own anchor.
    QTest::newRow("Index") << "MenuHelp_Index" << "index.html" << "contents";
    QTest::newRow("Commands, no window") << "MenuHelp_Commands" << "index.html" << "commands";
    QTest::newRow("Keyboard shortcuts") << "MenuHelp_Keyboard" << "index.html" << "keyboard";
    QTest::newRow("Using help") << "MenuHelp_Using" << "index.html" << "using-help";
}

void tst_shell_help::menuItems()
{
    QFETCH(QString, item);
    QFETCH(QString, page);
    QFETCH(QString, anchor);
    HelpApp w;
    QVERIFY(w.launch());
    QAction *action = w.mainWindow().findChild<QAction *>(item);
    QVERIFY(action);
    QVERIFY(action->isEnabled() && action->isVisible());
    action->trigger();
    // Exactly one open per trigger: no second URL, such as a fallback page, may follow.
    QCOMPARE(w.opened.size(), 1);
    const QUrl url = w.opened[0];
    QVERIFY(url.isLocalFile());
    QCOMPARE(QFileInfo(url.toLocalFile()).fileName(), page);
    QCOMPARE(url.fragment(), anchor);
    // The page must come from the manual copied into the application folder, not from the source
    // tree.
    QVERIFY(QFileInfo(url.toLocalFile()).absolutePath() == QDir(w.dir.filePath(u"manual"_s)).absolutePath());
    QVERIFY(HasAnchor(url.toLocalFile(), anchor));
}

void tst_shell_help::functionKeyOpensWindowTopic_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("alarm window") << int(WindowKind::Alarms) << "status.html#alarms";
    QTest::newRow("parameter editor") << int(WindowKind::ParameterEditor) << "parameters.html#editor";
    QTest::newRow("scope") << int(WindowKind::Scope) << "scopes.html#two-channel";
    QTest::newRow("live plot") << int(WindowKind::LivePlot) << "scopes.html#live-plot";
    QTest::newRow("serial link") << int(WindowKind::SerialLink) << "connecting.html#serial-link";
}

void tst_shell_help::functionKeyOpensWindowTopic()
{
    QFETCH(int, kind);
    QFETCH(QString, expected);
    HelpApp w;
    QVERIFY(w.launch());
    w.mainWindow().activateWindow();
    QWidget *window = w.mainWindow().openWindow(WindowKind(kind));
    QVERIFY(window);
    QTRY_VERIFY(QApplication::activeWindow() == &w.mainWindow());
    // F1 must be answered for the window in front. This checks that the opened window became the
    // active one before the key is sent.
    QCOMPARE(w.mainWindow().activeWindowKind(), std::optional<WindowKind>(WindowKind(kind)));

    // Sends F1 to whatever holds the keyboard focus, falling back to the window when nothing does.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_F1);
    QCOMPARE(w.opened.size(), 1);
    QCOMPARE(QFileInfo(w.opened[0].toLocalFile()).fileName() + u'#' + w.opened[0].fragment(), expected);
    QVERIFY(HasAnchor(w.opened[0].toLocalFile(), w.opened[0].fragment()));

    // Help / Commands names the same place while the window is in front.
    w.trigger(u"MenuHelp_Commands"_s);
    QCOMPARE(w.opened.size(), 2);
    // With a window in front, Help / Commands and F1 must name the same page and anchor.
    QCOMPARE(w.opened[1], w.opened[0]);
}

void tst_shell_help::compiledHelpFileWins()
{
    HelpApp w;
    // The compiled help file placed in the application folder before launch, next to the copied
    // manual.
    QFile chm(w.dir.filePath(u"fh-kestrix.chm"_s));
    QVERIFY(chm.open(QIODevice::WriteOnly));
    chm.write("ITSF");
    chm.close();
    QVERIFY(w.launch());
    for (const char *item : {"MenuHelp_Index", "MenuHelp_Commands", "MenuHelp_Keyboard", "MenuHelp_Using"})
        w.trigger(QString::fromLatin1(item));
    // Each of the four items opens the compiled file, with no anchor and no manual page.
    QCOMPARE(w.opened.size(), 4);
    for (const QUrl &url : std::as_const(w.opened))
        QCOMPARE(url, QUrl::fromLocalFile(w.dir.filePath(u"fh-kestrix.chm"_s)));
}

void tst_shell_help::nothingWithoutManual()
{
    HelpApp w(false);
    QVERIFY(w.launch());
    w.trigger(u"MenuHelp_Index"_s);
    // Context help also opens nothing when no manual is present.
    w.mainWindow().findChild<QAction *>(u"ContextHelp"_s)->trigger();
    QVERIFY(w.opened.isEmpty());
}

void tst_shell_help::noBrowserTellsWhereTheManualIs()
{
    HelpApp w;
    w.browserPresent = false;
    QVERIFY(w.launch());
    QGuiApplication::clipboard()->clear();
    // The scripted answers are used in order: No to the first message, Yes to the second.
    w.person.answers << PersonService::Answer::No << PersonService::Answer::Yes;
    // The native path of the manual's index page, which each message must quote.
    const QString page = QDir::toNativeSeparators(QDir(w.dir.filePath(u"manual"_s)).absoluteFilePath(u"index.html"_s));
    w.trigger(u"MenuHelp_Keyboard"_s);
    QCOMPARE(w.person.messages.size(), 1);
    // Answering No leaves the clipboard untouched.
    QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
    w.trigger(u"ContextHelp"_s);
    QCOMPARE(w.person.messages.size(), 2);
    for (const auto &shown : std::as_const(w.person.messages)) {
        QVERIFY2(shown.text.contains(page), qPrintable(shown.text));
        QCOMPARE(shown.buttons, PersonService::Buttons::YesNo);
    }
    // Answering Yes puts the quoted path on the clipboard.
    QCOMPARE(QGuiApplication::clipboard()->text(), page);
}

QTEST_MAIN(tst_shell_help)
#include "tst_shell_help.moc"
