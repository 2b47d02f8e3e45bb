// The save and recall commands as a person runs them: file dialogs, the notes box,
// the progress window, the remembered file name and folder, cancelling, and the
// main window's menu items and tool-bar buttons, against the simulated drive.
#include "FileBytes.h"
#include "SimApplication.h"
#include "SimWorld.h"
#include "app/AppState.h"
#include "files/ParameterFileChoice.h"
#include "files/ui/ParameterFileCommands.h"
#include "link/DriveLink.h"
#include "link/FrameCodec.h"
#include "shell/ui/PROGRESS.h"
#include "shell/ui/VantorApplication.h"
#include "shell/ui/start.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace Qt::StringLiterals;
using Answer = PersonService::Answer;
using Icon = PersonService::Icon;

namespace
{
// Also keeps the text each input box proposed.
class NotesPerson : public ScriptedPersonService
{
public:
    // Holds the prefilled text of each notes box in the order asked; a null QString means the box
    // proposed nothing.
    QStringList proposed;
    // Records the value before delegating, because the scripted answer may overwrite it in place.
    bool inputBox(const QString &prompt, const QString &title, QString &value) override
    {
        proposed << value;
        return ScriptedPersonService::inputBox(prompt, title, value);
    }
};

// Lets one data column pick which of the two commands a row runs.
enum class Command { Save, Recall };

// Sends a row's command to the shell, so both commands share the same test body.
void Run(Command command, Shell &shell)
{
    if (command == Command::Save)
        SaveParametersCommand(shell);
    else
        RecallParametersCommand(shell);
}

// One identified simulated drive, a stand-in main window, a scripted person.
struct World : BasicShellWorld<NotesPerson>
{
    // Connecting identifies the simulated drive, so the commands pass their online check before
    // any dialog opens.
    World()
    {
        link.ConnectDrive();
        // As in the main window: the list read advances the progress window itself.
        QObject::connect(&link, &DriveLink::progressWindowStep, &link, [this] { shell.stepProgress(); });
    }
    // The remembered folder is kept with native separators, so comparisons must use that form too.
    QString nativeFolder() const { return QDir::toNativeSeparators(folder.path()); }
    // Saves through the command with a file answer and notes.
    void save(const QString &name, const QString &notes = QString())
    {
        // The file answer is queued before the notes, in the order the command asks: the file
        // dialog takes the path first, then the notes box takes the text.
        person.fileAnswers.enqueue(path(name));
        person.inputAnswers.enqueue(notes);
        SaveParametersCommand(shell);
    }
};
} // namespace

// Needed so that QTest::addColumn and QFETCH can carry these enum types in data rows.
Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(PersonService::Answer)

class tst_files_commands : public QObject
{
    Q_OBJECT

private slots:
    void saveThenRecallThroughCommands();
    void dialogRequests_data();
    void dialogRequests();
    void nothingChosenLeavesEverything_data();
    void nothingChosenLeavesEverything();
    void notesBox_data();
    void notesBox();
    void missingKeyQuestion_data();
    void missingKeyQuestion();
    void refusedBeforeAnyDialog_data();
    void refusedBeforeAnyDialog();
    void driveSilentKeepsOldFile();
    void mainWindowRunsTheCommands_data();
    void mainWindowRunsTheCommands();
};

// A full round trip through both commands: the saved file's contents, then a recall of that file
// over a scrambled drive.
void tst_files_commands::saveThenRecallThroughCommands()
{
    World w;
    // A known value, so that its line can be looked for in the saved file.
    w.drive().setParameter(20, 1234);
    w.save(QStringLiteral("BENCH.VRX"), QStringLiteral("bench 3, after tuning"));

    const QByteArray file = ReadBytes(w.path(QStringLiteral("BENCH.VRX")));
    QVERIFY(file.startsWith(";Filename: BENCH.VRX"));
    QVERIFY(file.contains("\r\n;Notes:    bench 3, after tuning\r\n[PARAMETERS]\r\n"));
    QVERIFY(file.contains("\r\nParam.20=1234"));
    // The list's last parameter, 95, must be present as well as the ones before it.
    QVERIFY(file.contains("\r\nParam.95="));
    // A new file has no notes to propose, so the only box proposes a null string.
    QCOMPARE(w.person.proposed, QStringList{QString()});
    QCOMPARE(w.person.messages.size(), 1); // the notes box, nothing else
    QCOMPARE(w.person.messages[0].text, QStringLiteral("Enter file notes :\n(Choose CANCEL to ignore file notes)"));
    QCOMPARE(w.person.messages[0].title, QStringLiteral("Notes"));

    // The progress window: its title, 95 steps of the list read, closed at the end.
    QCOMPARE(w.shell.progressTitles, QStringList{QStringLiteral("Save Drive parameters in file BENCH.VRX")});
    // The list read advances the progress window once per step, 95 times, and ends with the window
    // closed.
    QCOMPARE(w.shell.progressTotal, 95);
    QCOMPARE(w.shell.progressSteps, 95);
    QVERIFY(!w.shell.progressOpen);

    // Title and folder are remembered for the next dialog.
    QCOMPARE(ParameterFileChoice::LastParamFileName(w.state), QStringLiteral("BENCH.VRX"));
    QCOMPARE(w.state.settings.ParamFileDefaultPath, w.nativeFolder());

    // The drive's values as saved, and then as scrambled, are kept so each parameter can be
    // checked against the right one.
    const auto saved = w.snapshot();
    w.scramble();
    const auto changed = w.snapshot();
    // Clears the line's record so that writes() and stores() count only the recall.
    w.transport.clearWritten();
    w.person.messages.clear();
    w.person.fileAnswers.enqueue(w.path(QStringLiteral("BENCH.VRX")));
    RecallParametersCommand(w.shell);

    // The recall's dialog opens on the folder and name the save remembered.
    const PersonService::FileDialogRequest &request = w.person.fileRequests.last();
    QCOMPARE(request.initialFolder, w.nativeFolder());
    QCOMPARE(request.initialName, QStringLiteral("BENCH.VRX"));
    // Parameters 0 to 63 come back from the file, both live and stored; 64 to 95 keep their
    // scrambled values.
    for (int n = 0; n < 64; ++n) {
        QCOMPARE(w.drive().parameter(n), saved[n]);
        QCOMPARE(w.drive().storedParameter(n), saved[n]);
    }
    for (int n = 64; n < 96; ++n)
        QCOMPARE(w.drive().parameter(n), changed[n]);
    // 128 writes is 64 parameters in each of two passes, with one store per pass.
    QCOMPARE(w.writes(), 128);
    QCOMPARE(w.stores(), 2);
    QVERIFY(w.person.messages.isEmpty());
    QCOMPARE(w.shell.progressTitles.last(), QStringLiteral("Write parameters values from file BENCH.VRX in the drive"));
    QCOMPARE(w.shell.progressTotal, 127);
    QCOMPARE(w.shell.progressSteps, 127);
    QVERIFY(!w.shell.progressOpen);
    // The recall leaves QuietWrite cleared, marks the parameters stored and clears the
    // unsaved-changes flag.
    QVERIFY(!w.state.flags.QuietWrite);
    QVERIFY(w.state.flags.ParametersStored);
    QVERIFY(!w.state.flags.UnsavedChanges);
}

// Save asks before overwriting; recall requires an existing file.
void tst_files_commands::dialogRequests_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("overwritePrompt");
    QTest::addColumn<bool>("mustExist");
    QTest::newRow("save") << Command::Save << "Save Drive parameters in a file" << true << false;
    QTest::newRow("recall") << Command::Recall << "Recall parameters from a file" << false << true;
}

void tst_files_commands::dialogRequests()
{
    QFETCH(Command, command);
    QFETCH(QString, title);
    QFETCH(bool, overwritePrompt);
    QFETCH(bool, mustExist);
    World w;
    // The extension, folder and last name set here must all reappear in the dialog request.
    w.state.settings.ParameterFileExtension = QStringLiteral("PAR");
    w.state.settings.ParamFileDefaultPath = QStringLiteral("/srv/sets");
    ParameterFileChoice::SetLastParamFileName(w.state, QStringLiteral("AXIS2.PAR"));

    Run(command, w.shell);

    QCOMPARE(w.person.fileRequests.size(), 1);
    const PersonService::FileDialogRequest &request = w.person.fileRequests.first();
    QCOMPARE(request.title, title);
    // The filter is pairs of label and pattern separated by pipes, built from the set extension.
    QCOMPARE(request.filter, QStringLiteral("Parameter files(*.PAR)|*.PAR|All files(*.*)|*.*"));
    QCOMPARE(request.defaultExtension, QStringLiteral("PAR"));
    QCOMPARE(request.initialFolder, QStringLiteral("/srv/sets"));
    QCOMPARE(request.initialName, QStringLiteral("AXIS2.PAR"));
    QCOMPARE(request.overwritePrompt, overwritePrompt);
    QCOMPARE(request.mustExist, mustExist);
}

// Each row ends with no usable file: a cancelled dialog or a bare name with no folder.
void tst_files_commands::nothingChosenLeavesEverything_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("answer"); // empty: the dialog is cancelled
    QTest::addColumn<QStringList>("messages");
    // A cancelled save dialog is reported as the dialog's run-time error.
    QTest::newRow("save cancelled") << Command::Save << QString() << QStringList{u"Cancel was selected."_s};
    // A name without a folder is treated as no choice, and nothing is said.
    QTest::newRow("save, no full name") << Command::Save << u"SET.VRX"_s << QStringList();
    QTest::newRow("recall cancelled") << Command::Recall << QString() << QStringList();
    QTest::newRow("recall, no full name") << Command::Recall << u"SET.VRX"_s << QStringList();
}

void tst_files_commands::nothingChosenLeavesEverything()
{
    QFETCH(Command, command);
    QFETCH(QString, answer);
    QFETCH(QStringList, messages);
    World w;
    w.state.settings.ParamFileDefaultPath = QStringLiteral("/srv/sets");
    ParameterFileChoice::SetLastParamFileName(w.state, QStringLiteral("OLD.VRX"));
    const auto before = w.snapshot();
    w.transport.clearWritten();
    // With no queued answer, the scripted file dialog behaves as cancelled.
    if (!answer.isEmpty())
        w.person.fileAnswers.enqueue(answer);

    Run(command, w.shell);

    // Only the cancelled save speaks; the other rows expect an empty list of messages.
    QCOMPARE(w.person.texts(), messages);
    for (const auto &message : std::as_const(w.person.messages)) {
        // The title has a space on each side, unlike the "ERROR" title used elsewhere.
        QCOMPARE(message.title, QStringLiteral(" ERROR "));
        QCOMPARE(message.icon, Icon::Exclamation);
    }
    QVERIFY(w.files().isEmpty());
    QVERIFY(w.shell.progressTitles.isEmpty());
    QCOMPARE(w.writes(), 0);
    QCOMPARE(w.stores(), 0);
    // Neither the drive, nor the flags, nor the remembered folder and name change when nothing was
    // chosen.
    QVERIFY(w.snapshot() == before);
    QVERIFY(!w.state.flags.QuietWrite);
    QCOMPARE(w.state.settings.ParamFileDefaultPath, QStringLiteral("/srv/sets"));
    QCOMPARE(ParameterFileChoice::LastParamFileName(w.state), QStringLiteral("OLD.VRX"));
}

void tst_files_commands::notesBox_data()
{
    QTest::addColumn<QByteArray>("existing"); // empty: no file yet
    QTest::addColumn<QString>("typed");        // null: the box is cancelled
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QByteArray>("notesLine");
    // Its notes carry trailing spaces, which are expected to be trimmed in what the box proposes.
    const QByteArray parameterFile =
        ";Filename: SET.VRX                      Date:     01/02/2023\r\n;Drive:    PB10\r\n"
        ";Notes:    first commissioning  \r\n[PARAMETERS]\r\nParam.0=3\r\n";
    QTest::newRow("new file") << QByteArray() << u"cabinet 4"_s << QString() << QByteArray(";Notes:    cabinet 4");
    QTest::newRow("over a parameter file: its notes proposed")
        << parameterFile << u"second commissioning"_s << u"first commissioning"_s
        << QByteArray(";Notes:    second commissioning");
    QTest::newRow("notes box cancelled: empty notes, file still written")
        << parameterFile << QString() << u"first commissioning"_s << QByteArray(";Notes:    ");
    // A file with no ";Notes:" header line proposes nothing, even though it contains "NOTES:".
    QTest::newRow("over a file of another kind: nothing proposed")
        << QByteArray("hello\r\nworld\r\nNOTES: not mine\r\n") << u"x"_s << QString() << QByteArray(";Notes:    x");
}

// The notes box proposes the notes of an existing parameter file, and a cancelled box still lets
// the file be written with empty notes.
void tst_files_commands::notesBox()
{
    QFETCH(QByteArray, existing);
    QFETCH(QString, typed);
    QFETCH(QString, proposed);
    QFETCH(QByteArray, notesLine);
    World w;
    const QString path = w.path(QStringLiteral("SET.VRX"));
    // An empty value leaves the folder without the file, so the save creates it.
    if (!existing.isEmpty())
        WriteBytes(path, existing);
    w.person.fileAnswers.enqueue(path);
    // A null typed value queues no answer, so the notes box counts as cancelled.
    if (!typed.isNull())
        w.person.inputAnswers.enqueue(typed);

    SaveParametersCommand(w.shell);

    QCOMPARE(w.person.proposed, QStringList{proposed});
    const QList<QByteArray> lines = ReadBytes(path).split('\n');
    QCOMPARE(lines.value(2), notesLine + '\r');
    QCOMPARE(lines.value(3), QByteArray("[PARAMETERS]\r"));
    // More than 96 lines: the four header lines plus the parameter lines.
    QVERIFY(lines.size() > 96);
}

// Yes goes on without parameter 10; No stops the recall there.
void tst_files_commands::missingKeyQuestion_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::newRow("yes: parameter 10 skipped in both passes") << Answer::Yes;
    QTest::newRow("no: stopped, nothing stored") << Answer::No;
}

void tst_files_commands::missingKeyQuestion()
{
    QFETCH(Answer, answer);
    World w;
    w.save(QStringLiteral("GAP.VRX"));
    const QString path = w.path(QStringLiteral("GAP.VRX"));
    QByteArray bytes = ReadBytes(path);
    // start points just past the CRLF before "Param.10=", and the removed length runs up to and
    // including the next CRLF, so the whole line goes.
    const qsizetype start = bytes.indexOf("\r\nParam.10=") + 2;
    bytes.remove(start, bytes.indexOf("\r\n", start) + 2 - start);
    WriteBytes(path, bytes);
    const auto saved = w.snapshot();
    w.scramble();
    const auto changed = w.snapshot();
    w.transport.clearWritten();
    w.person.messages.clear();
    // The queued answer is taken by the Warning question about the missing key.
    w.person.answers.enqueue(answer);
    w.person.fileAnswers.enqueue(path);

    RecallParametersCommand(w.shell);

    QCOMPARE(w.person.messages.size(), 1);
    QCOMPARE(w.person.messages[0].text, QStringLiteral("File GAP.VRX not includes parameter 10 value\nContinue ?"));
    QCOMPARE(w.person.messages[0].title, QStringLiteral("Warning"));
    QCOMPARE(w.person.messages[0].icon, Icon::Question);
    QCOMPARE(w.person.messages[0].buttons, PersonService::Buttons::YesNo);
    // Parameter 10 is written in neither case, since the file has no value for it.
    QCOMPARE(w.drive().parameter(10), changed[10]);
    const bool yes = answer == Answer::Yes;
    for (int n = 0; n < 64; ++n) {
        if (n != 10)
            QCOMPARE(w.drive().parameter(n), (yes || n < 10) ? saved[n] : changed[n]);
    }
    QCOMPARE(w.stores(), yes ? 2 : 0);
    // With No, the progress window stops after the ten steps for parameters 0 to 9 and nothing is
    // stored.
    QCOMPARE(w.shell.progressSteps, yes ? 127 : 10);
    QVERIFY(!w.shell.progressOpen);
    QVERIFY(!w.state.flags.QuietWrite);
    QCOMPARE(w.state.flags.ParametersStored, yes);
}

// Offline refuses both commands; torque enabled is checked only by the recall, with its own title.
void tst_files_commands::refusedBeforeAnyDialog_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<bool>("offline");
    QTest::addColumn<QString>("title");
    QTest::newRow("save, offline") << Command::Save << true << "ERROR";
    QTest::newRow("recall, offline") << Command::Recall << true << "ERROR";
    QTest::newRow("recall, torque enabled") << Command::Recall << false << "Function ABORTED";
}

void tst_files_commands::refusedBeforeAnyDialog()
{
    QFETCH(Command, command);
    QFETCH(bool, offline);
    QFETCH(QString, title);
    World w;
    if (offline)
        w.state.session.DriveOnline = false;
    else
        w.drive().setParameter(64, 0x0200); // torque enabled
    w.person.fileAnswers.enqueue(w.path(QStringLiteral("SET.VRX")));

    // A file answer is queued, yet a refusal must come before any dialog takes it.
    Run(command, w.shell);

    QCOMPARE(w.person.messages.size(), 1);
    QCOMPARE(w.person.messages[0].title, title);
    if (offline)
        QCOMPARE(w.person.messages[0].text, QStringLiteral("Drive not online !\nFunction unavailable "));
    // A refusal opens no dialog and no progress window, and creates no file.
    QVERIFY(w.person.fileRequests.isEmpty());
    QVERIFY(w.shell.progressTitles.isEmpty());
    QVERIFY(w.files().isEmpty());
}

// A save whose list read fails leaves the earlier file exactly as it was.
void tst_files_commands::driveSilentKeepsOldFile()
{
    World w;
    const QString path = w.path(QStringLiteral("KEEP.VRX"));
    const QByteArray old = ";Filename: KEEP.VRX\r\n;Drive:    PB10\r\n;Notes:    the good set\r\n[PARAMETERS]\r\nParam.0=3\r\n";
    WriteBytes(path, old);
    // The simulated line stops answering, so the save's parameter read fails.
    w.fault(SimLine::FaultKind::Silent, 1);
    w.person.fileAnswers.enqueue(path);
    w.person.inputAnswers.enqueue(QStringLiteral("new notes"));

    SaveParametersCommand(w.shell);

    // The old bytes survive intact, and no other file is left in the folder.
    QCOMPARE(ReadBytes(path), old);
    QCOMPARE(w.files(), QStringList{QStringLiteral("KEEP.VRX")});
    QCOMPARE(w.person.messages.last().text, QStringLiteral("Error during parameter reading"));
    QCOMPARE(w.person.messages.last().title, QStringLiteral("ERROR"));
    // The one progress window that was opened is closed after the error.
    QCOMPARE(w.shell.progressTitles.size(), 1);
    QVERIFY(!w.shell.progressOpen);
    // The choice was made: it is remembered although nothing was written.
    QCOMPARE(ParameterFileChoice::LastParamFileName(w.state), QStringLiteral("KEEP.VRX"));
}

// The menu item and the tool-bar button should lead to the same progress window.
void tst_files_commands::mainWindowRunsTheCommands_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<bool>("toolBar");
    QTest::addColumn<QString>("progressTitle");
    QTest::newRow("File menu, save") << Command::Save << false << "Save Drive parameters in file MAIN.VRX";
    QTest::newRow("tool bar, save") << Command::Save << true << "Save Drive parameters in file MAIN.VRX";
    QTest::newRow("File menu, recall") << Command::Recall << false
                                       << "Write parameters values from file MAIN.VRX in the drive";
    QTest::newRow("tool bar, recall") << Command::Recall << true
                                      << "Write parameters values from file MAIN.VRX in the drive";
}

// The real main window: its menu items and buttons run the commands, and its
// progress window counts each step once (the list read's own steps included).
void tst_files_commands::mainWindowRunsTheCommands()
{
    QFETCH(Command, command);
    QFETCH(bool, toolBar);
    QFETCH(QString, progressTitle);
    // The full application with the notes-keeping person; the unique instance name keeps parallel
    // runs apart.
    BasicSimApplication<NotesPerson> w(UniqueInstanceName(QStringLiteral("filecmd")));
    QVERIFY(w.launch());
    start &main = w.mainWindow();
    const QString path = QDir::toNativeSeparators(w.dir.filePath(QStringLiteral("MAIN.VRX")));
    // A recall needs an existing file, so one is saved first through the main window.
    if (command == Command::Recall) {
        w.person.fileAnswers.enqueue(path);
        SaveParametersCommand(main);
    }
    // Clears the preparatory save's messages so the check at the end sees only the command under
    // test.
    w.person.messages.clear();
    w.person.fileAnswers.enqueue(path);

    if (toolBar) {
        const char *name = command == Command::Save ? "ButtonSaveParamInFile" : "ButtonReadParamFromFile";
        QTest::mouseClick(main.findChild<QToolButton *>(QString::fromLatin1(name)), Qt::LeftButton);
    } else {
        const char *name = command == Command::Save ? "MenuFile_Save" : "MenuFile_Recall";
        QAction *item = main.findChild<QAction *>(QString::fromLatin1(name));
        // Each menu item also carries its keyboard shortcut.
        QCOMPARE(item->shortcut(), QKeySequence(command == Command::Save ? u"Ctrl+S"_s : u"Ctrl+R"_s));
        item->trigger();
    }

    PROGRESS *progress = main.progressWindow();
    QVERIFY(progress);
    // The progress window ends at 100 % with the command's title and is hidden again.
    QCOMPARE(progress->findChild<QLabel *>(QStringLiteral("LblProgressTitle"))->text(), progressTitle);
    QCOMPARE(progress->findChild<QLabel *>(QStringLiteral("LblProgressValue"))->text(), QStringLiteral("100 %"));
    QVERIFY(!progress->isVisible());
    QVERIFY(QFile::exists(path));
    // A save asks for notes once; a recall of a complete file shows no message.
    if (command == Command::Save)
        QCOMPARE(w.person.proposed.size(), 1);
    else
        QVERIFY(w.person.messages.isEmpty());
}

QTEST_MAIN(tst_files_commands)
#include "tst_files_commands.moc"
