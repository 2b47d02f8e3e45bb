// Macros: decoding a definition text, and the "Macro" window writing the macro's
// parameter of the simulated drive, its input box and the stored definition.
#include "Controls.h"
#include "SimWorld.h"
#include "auto/MacroDefinition.h"
#include "auto/ui/FMacro.h"
#include "core/Profile.h"
#include "shell/ui/WindowTable.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

// Lets QTest data columns carry an optional definition; an empty optional in a row means the text
// must decode to no macro at all.
Q_DECLARE_METATYPE(std::optional<MacroDefinition>)

namespace
{
// Simulated shell with a connected drive; the constructor stores the given text under
// MACRO/MACRODEFINITION before it opens the window, so the window finds the definition when it is
// built.
struct World : ShellWorld
{
    QPointer<FMacro> window;

    explicit World(const QString &stored = QString())
    {
        link.ConnectDrive();
        // A null string stores nothing, while an empty non-null one would still write the key;
        // nothingWrittenWithoutADefinition relies on QString() leaving the key absent.
        if (!stored.isNull())
            Profile::WriteText(state.settingsFilePath, QStringLiteral("MACRO"), QStringLiteral("MACRODEFINITION"), stored);
        // The factory must be registered before openWindow, which looks the kind up in the shell.
        shell.registerWindow(WindowKind::Macro, [this](int) { return new FMacro(shell, WindowRowOf(WindowKind::Macro)); });
        window = qobject_cast<FMacro *>(shell.openWindow(WindowKind::Macro));
    }
    void click(const char *name) { QTest::mouseClick(Child<QPushButton>(window, QString::fromLatin1(name)), Qt::LeftButton); }
    QString name() { return Child<QLabel>(window, QStringLiteral("txtMacroName"))->text(); }
    // Queues the answer for the simulated input prompt, then double-clicks the name label to open
    // it; with nullopt nothing is queued, which editingTheDefinition treats as a cancelled prompt.
    void define(const std::optional<QString> &answer)
    {
        if (answer)
            person.inputAnswers.enqueue(*answer);
        QTest::mouseDClick(Child<QLabel>(window, QStringLiteral("txtMacroName")), Qt::LeftButton);
    }
    QString stored()
    {
        return Profile::ReadText(state.settingsFilePath, QStringLiteral("MACRO"), QStringLiteral("MACRODEFINITION"),
                                 QStringLiteral("<none>"), 100);
    }
};
} // namespace

class tst_auto_macro : public QObject
{
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void onAndOffWrite();
    void nothingWrittenWithoutADefinition();
    void editingTheDefinition();
    void fiftyCharacterDefinition();
    void layoutRecord();
};

void tst_auto_macro::decode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<MacroDefinition>>("macro");

    using M = MacroDefinition;
    QTest::newRow("Brake") << "Brake,80,128,0" << std::optional<M>(M{"Brake", 80, 128, 0});
    QTest::newRow("blanks and negative values") << "Jog, 23 , -1500,1500   " << std::optional<M>(M{"Jog", 23, -1500, 1500});
    QTest::newRow("leading numbers only") << "X,12abc,7 rpm,3" << std::optional<M>(M{"X", 12, 7, 3});
    QTest::newRow("no number is 0") << "Zero,5,,off" << std::optional<M>(M{"Zero", 5, 0, 0});
    // Halves round to even: 2.5 gives 2, 0.5 gives 0, 1.5 gives 2.
    QTest::newRow("halves to even") << "H,2.5,0.5,1.5" << std::optional<M>(M{"H", 2, 0, 2});
    // The &H prefix reads hexadecimal: &HFF is 255, &H10 is 16.
    QTest::newRow("hexadecimal value") << "Hex,10,&HFF,&H10" << std::optional<M>(M{"Hex", 10, 255, 16});
    QTest::newRow("only two commas") << "Brake,80,128" << std::optional<M>();
    QTest::newRow("empty") << "" << std::optional<M>();
    // With the third comma as the third character, the text decodes to no macro even though a
    // value follows it.
    QTest::newRow("third comma is the third character") << ",,,5" << std::optional<M>();
    QTest::newRow("empty name and values") << "a,7,,5" << std::optional<M>(M{"a", 7, 0, 5});
    // A parameter field without a number names no parameter (not the drive word 0).
    QTest::newRow("empty parameter field") << "Brake,,128,0" << std::optional<M>();
    QTest::newRow("parameter field not a number") << "Brake,P80,128,0" << std::optional<M>();
    QTest::newRow("empty fields") << "a,,,5" << std::optional<M>();
    // Parameter numbers 208 and -1 are both refused, while 80 and 23 decode.
    QTest::newRow("parameter 208") << "P,208,1,0" << std::optional<M>();
    QTest::newRow("parameter -1") << "P,-1,1,0" << std::optional<M>();
    // Values must fit a signed 16-bit word: 40000 and -32769 are refused, while -32768 and 32767
    // in the last row are kept.
    QTest::newRow("value above 32767") << "V,23,40000,0" << std::optional<M>();
    QTest::newRow("value below -32768") << "V,23,0,-32769" << std::optional<M>();
    QTest::newRow("lowest word") << "V,23,-32768,32767" << std::optional<M>(M{"V", 23, -32768, 32767});
}

void tst_auto_macro::decode()
{
    QFETCH(QString, text);
    QFETCH(std::optional<MacroDefinition>, macro);
    QCOMPARE(DecodeMacroDefinition(text), macro);
}

void tst_auto_macro::onAndOffWrite()
{
    World w(QStringLiteral("Limit,23,1500,900"));
    QCOMPARE(w.name(), QStringLiteral("Limit"));
    w.click("ButtonOn");
    QCOMPARE(w.drive().parameter(23), 1500);
    w.click("ButtonOff");
    QCOMPARE(w.drive().parameter(23), 900);
    // Each button writes the parameter exactly once, so the count is 2 after one On and one Off.
    QCOMPARE(w.writesOf(23), 2);
    QCOMPARE(w.window->windowTitle(), QStringLiteral("Macro"));
}

void tst_auto_macro::nothingWrittenWithoutADefinition()
{
    // Never a usable definition: not even a write of 0 to the drive word.
    for (const QString &stored : {QString(), QStringLiteral("Brake,80,128"), QStringLiteral("Brake,P80,128,0")}) {
        World w(stored);
        QCOMPARE(w.name(), QString());
        w.click("ButtonOn");
        w.click("ButtonOff");
        // writes() counts every write to the drive, so neither button writes anything, not even 0.
        QCOMPARE(w.writes(), 0);
    }
}

void tst_auto_macro::editingTheDefinition()
{
    World w(QStringLiteral("Limit,23,1500,900"));
    // Two commas only: stored, but the window keeps its macro.
    w.define(QStringLiteral("Brake,80,128"));
    // The prompt's text shows the expected field layout, and its title is "Definition".
    QCOMPARE(w.person.messages.last().text, QStringLiteral("MacroName,Parameter number,On value,Off value"));
    QCOMPARE(w.person.messages.last().title, QStringLiteral("Definition"));
    // The three-field answer is stored as typed even though it does not decode.
    QCOMPARE(w.stored(), QStringLiteral("Brake,80,128"));
    // Because that text fails to decode, the window keeps Limit and its On still writes 1500 to
    // parameter 23.
    QCOMPARE(w.name(), QStringLiteral("Limit"));
    w.click("ButtonOn");
    QCOMPARE(w.drive().parameter(23), 1500);

    w.define(QStringLiteral("Speed,24,300,-300"));
    QCOMPARE(w.stored(), QStringLiteral("Speed,24,300,-300"));
    QCOMPARE(w.name(), QStringLiteral("Speed"));
    w.click("ButtonOff");
    QCOMPARE(w.drive().parameter(24), -300);

    // Cancelled: the definition read when the window opened comes back.
    w.define(std::nullopt);
    // After the cancel, the stored text is also put back to the definition read at opening, not
    // left at Speed.
    QCOMPARE(w.stored(), QStringLiteral("Limit,23,1500,900"));
    QCOMPARE(w.name(), QStringLiteral("Limit"));
    QCOMPARE(w.window->definitionText(), QStringLiteral("Limit,23,1500,900"));
}

void tst_auto_macro::fiftyCharacterDefinition()
{
    // Fifty characters ending in ",0,255": cut at 49 the off value would read 25.
    const QString text = QStringLiteral("A_rather_long_macro_name_for_the_holding_br,23,0,255");
    // right(50) keeps the tail, so the text still ends in ",0,255"; a 49-character cut would leave
    // ",0,25".
    const QString fifty = text.right(50);
    QCOMPARE(fifty.size(), 50);
    World w(fifty);
    w.click("ButtonOff");
    QCOMPARE(w.drive().parameter(23), 255);
    // Longer answers are kept with their first fifty characters.
    w.define(text + QStringLiteral("0000"));
    QCOMPARE(w.stored().size(), 50);
}

void tst_auto_macro::layoutRecord()
{
    World w(QStringLiteral("Limit,23,1500,900"));
    w.state.settings.SaveWindowsWhenQuit = true;
    w.state.flags.MainWindowClosing = true;
    w.window->close();
    // Closing while the main window closes with SaveWindowsWhenQuit set appends a record that
    // starts with ",10," and holds five commas in all.
    QVERIFY(w.state.settings.WindowLayoutList.startsWith(QStringLiteral(",10,")));
    QCOMPARE(w.state.settings.WindowLayoutList.count(u','), 5);
}

QTEST_MAIN(tst_auto_macro)
#include "tst_auto_macro.moc"
