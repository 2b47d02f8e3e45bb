// Every writer of the parameters, files and command line against every way a write
// can go wrong on the line (see WriteSafetyMatrix.h): the parameter editor, the bit
// editor, an adjust window, the loop diagram, the macro, recalling a parameter file,
// the compare window's write-back, and vantorctl's write and recall. The writers of
// the window program are also tried while a download runs: nothing may reach the line.
// The commissioning report (the dialog's "Make" and vantorctl report) writes a file,
// not the drive: it is tried on a silent or vanishing drive and on a full disk.
#include "Controls.h"
#include "FileBytes.h"
#include "PdfText.h"
#include "ProgramImage.h"
#include "WriteSafetyMatrix.h"
#include "auto/ui/FMacro.h"
#include "download/ui/Monitor.h"
#include "editor/ui/Param.h"
#include "files/ui/COMPFILE.h"
#include "files/ui/ParameterFileCommands.h"
#include "report/ui/ReportDialog.h"
#include "setup/ui/ADJUST.h"
#include "setup/ui/SCHEMA.h"
#include "shell/ui/WindowTable.h"
#include "views/ui/BITEDIT.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using namespace WriteSafety;

namespace
{
void RegisterWindows(Rig &r)
{
    TestShell &shell = r.shell;
    shell.registerWindow(WindowKind::ParameterEditor, [&shell](int) { return new Param(shell, WindowRowOf(WindowKind::ParameterEditor)); });
    shell.registerWindow(WindowKind::BitEditor, [&shell](int) { return new BITEDIT(shell, WindowRowOf(WindowKind::BitEditor)); });
    shell.registerWindow(WindowKind::Adjust, [&shell](int group) { return new ADJUST(shell, WindowRowOf(WindowKind::Adjust), group); });
    shell.registerWindow(WindowKind::LoopDiagram, [&shell](int) { return new SCHEMA(shell, WindowRowOf(WindowKind::LoopDiagram)); });
    shell.registerWindow(WindowKind::Macro, [&shell](int) { return new FMacro(shell, WindowRowOf(WindowKind::Macro)); });
    shell.registerWindow(WindowKind::CompareFile, [&shell](int) { return new COMPFILE(shell, WindowRowOf(WindowKind::CompareFile)); });
    shell.registerWindow(WindowKind::Download, [&shell](int) { return new Monitor(shell, WindowRowOf(WindowKind::Download)); });
}

QLineEdit *EditorBox(QWidget *editor, int row)
{
    return Child<QLineEdit>(editor, u"TxtParameterDec_%1"_s.arg(row));
}

// --- the parameter editor: parameter 60 in row 2, typed into the decimal box.
Writer EditorWriter()
{
    Writer w;
    w.name = u"parameter editor"_s;
    w.cells << Cell::BadInput << Cell::DuringDownload;
    AimAt(w, {{60, 321}});
    w.prepare = [](Rig &r) {
        RegisterWindows(r);
        r.sim.setParameter(1, 60, 17);
        r.state.settings.ParamEditorRows = 15;
        auto *editor = qobject_cast<Param *>(r.shell.openWindow(WindowKind::ParameterEditor));
        if (!editor)
            return false;
        editor->activateWindow();
        if (!QTest::qWaitForWindowActive(editor))
            return false;
        editor->refreshTimer()->stop(); // the cell ticks it
        Child<QScrollBar>(editor, u"VScroll1"_s)->setValue(58);
        for (int tick = 0; tick < 4; ++tick)
            editor->TimerRefresh_Timer();
        return EditorBox(editor, 2)->text() == u"17"_s;
    };
    w.act = [](Rig &r) {
        QVERIFY(r.fault());
        TypeAndEnter(EditorBox(r.shell.findWindow(WindowKind::ParameterEditor), 2), u"321"_s);
    };
    w.actBad = [](Rig &r) {
        QWidget *editor = r.shell.findWindow(WindowKind::ParameterEditor);
        TypeAndEnter(EditorBox(editor, 2), u""_s);
        TypeAndEnter(EditorBox(editor, 2), u"abc"_s);
        TypeAndEnter(EditorBox(editor, 2), u"--"_s);
    };
    w.actMidDownload = [w](Rig &r) { DuringDownload(r, [&] { w.act(r); }); };
    w.claimsDone = [](Rig &r) {
        auto *editor = qobject_cast<Param *>(r.shell.findWindow(WindowKind::ParameterEditor));
        // What the row shows at once, and once the display has been refreshed.
        const bool typed = EditorBox(editor, 2)->text() == u"321"_s;
        for (int tick = 0; tick < 4; ++tick)
            editor->TimerRefresh_Timer();
        return typed || EditorBox(editor, 2)->text() == u"321"_s;
    };
    return w;
}

// --- the bit editor on parameter 60: bit 3 set, "&OK" (the window then closes).
Writer BitEditorWriter()
{
    Writer w;
    w.name = u"bit editor"_s;
    w.cells << Cell::BadInput;
    AimAt(w, {{60, 0x11 | 0x08}});
    w.prepare = [](Rig &r) {
        RegisterWindows(r);
        r.sim.setParameter(1, 60, 0x11);
        r.state.flags.BitEditorParameter = 60;
        auto *bits = qobject_cast<BITEDIT *>(r.shell.openWindow(WindowKind::BitEditor));
        if (!bits)
            return false;
        bits->activateWindow();
        if (!QTest::qWaitForWindowActive(bits))
            return false;
        return Child<QLabel>(bits, u"Bit_Val_4"_s)->text() == u"1"_s;
    };
    w.act = [](Rig &r) {
        QWidget *bits = r.shell.findWindow(WindowKind::BitEditor);
        QTest::mouseClick(Child<QLabel>(bits, u"Bit_Val_3"_s), Qt::LeftButton);
        QVERIFY(r.fault());
        QTest::mouseClick(Child<QPushButton>(bits, u"ButtonOK"_s), Qt::LeftButton);
    };
    w.actBad = [](Rig &r) {
        // A bit changed, then Cancel: the person chose nothing.
        QWidget *bits = r.shell.findWindow(WindowKind::BitEditor);
        QTest::mouseClick(Child<QLabel>(bits, u"Bit_Val_3"_s), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(bits, u"ButtonCancel"_s), Qt::LeftButton);
    };
    return w;
}

// --- the speed loop's adjust window: parameter 20 in row 0, typed and Enter.
Writer AdjustWriter()
{
    Writer w;
    w.name = u"adjust window"_s;
    w.cells << Cell::BadInput << Cell::DuringDownload;
    AimAt(w, {{20, 250}});
    w.prepare = [](Rig &r) {
        RegisterWindows(r);
        r.sim.setParameter(1, 20, 40);
        auto *adjust = qobject_cast<ADJUST *>(r.shell.openWindow(WindowKind::Adjust, 4));
        if (!adjust)
            return false;
        adjust->activateWindow();
        if (!QTest::qWaitForWindowActive(adjust))
            return false;
        adjust->TimerRefresh_Timer();
        return Child<QLineEdit>(adjust, u"Parameter_Meaning_0"_s)->text().trimmed() == u"40"_s;
    };
    w.act = [](Rig &r) {
        QVERIFY(r.fault());
        TypeAndEnter(Child<QLineEdit>(r.shell.findWindow(WindowKind::Adjust, 4), u"Parameter_Meaning_0"_s), u"250"_s);
    };
    w.actBad = [](Rig &r) {
        auto *box = Child<QLineEdit>(r.shell.findWindow(WindowKind::Adjust, 4), u"Parameter_Meaning_0"_s);
        TypeAndEnter(box, u""_s);
        TypeAndEnter(box, u"x5"_s);
    };
    w.actMidDownload = [w](Rig &r) { DuringDownload(r, [&] { w.act(r); }); };
    w.claimsDone = [](Rig &r) {
        auto *adjust = qobject_cast<ADJUST *>(r.shell.findWindow(WindowKind::Adjust, 4));
        auto *box = Child<QLineEdit>(adjust, u"Parameter_Meaning_0"_s);
        const bool typed = box->text().trimmed() == u"250"_s;
        adjust->TimerRefresh_Timer();
        return typed || box->text().trimmed() == u"250"_s;
    };
    return w;
}

// --- the loop diagram: from the speed loop to the current loop (26 = 1).
Writer LoopDiagramWriter()
{
    Writer w;
    w.name = u"loop diagram"_s;
    AimAt(w, {{26, 1}});
    w.prepare = [](Rig &r) {
        RegisterWindows(r);
        r.sim.setParameter(1, 26, 0);
        QWidget *diagram = r.shell.openWindow(WindowKind::LoopDiagram);
        return diagram && Child<QRadioButton>(diagram, u"OptSpeedorCurrentLoop_1"_s)->isChecked();
    };
    w.act = [](Rig &r) {
        QVERIFY(r.fault());
        QWidget *diagram = r.shell.findWindow(WindowKind::LoopDiagram);
        QTest::mouseClick(Child<QRadioButton>(diagram, u"OptSpeedorCurrentLoop_0"_s), Qt::LeftButton);
    };
    w.claimsDone = [](Rig &r) {
        QWidget *diagram = r.shell.findWindow(WindowKind::LoopDiagram);
        return Child<QRadioButton>(diagram, u"OptSpeedorCurrentLoop_0"_s)->isChecked();
    };
    return w;
}

// --- the macro "Gate,60,128,0": "ON".
Writer MacroWriter()
{
    Writer w;
    w.name = u"macro ON"_s;
    w.cells << Cell::BadInput << Cell::DuringDownload;
    AimAt(w, {{60, 128}});
    w.prepare = [](Rig &r) {
        RegisterWindows(r);
        r.sim.setParameter(1, 60, 0);
        Profile::WriteText(r.state.settingsFilePath, u"MACRO"_s, u"MACRODEFINITION"_s, u"Gate,60,128,0"_s);
        return true;
    };
    w.act = [](Rig &r) {
        QWidget *macro = r.shell.openWindow(WindowKind::Macro);
        QVERIFY(r.fault());
        QTest::mouseClick(Child<QPushButton>(macro, u"ButtonOn"_s), Qt::LeftButton);
    };
    w.actBad = [](Rig &r) {
        // Two commas only: not a usable definition, and none was decoded before.
        Profile::WriteText(r.state.settingsFilePath, u"MACRO"_s, u"MACRODEFINITION"_s, u"Gate,60,128"_s);
        QWidget *macro = r.shell.openWindow(WindowKind::Macro);
        QTest::mouseClick(Child<QPushButton>(macro, u"ButtonOn"_s), Qt::LeftButton);
    };
    w.actMidDownload = [w](Rig &r) {
        QWidget *macro = r.shell.openWindow(WindowKind::Macro);
        DuringDownload(r, [&] { QTest::mouseClick(Child<QPushButton>(macro, u"ButtonOn"_s), Qt::LeftButton); });
    };
    return w;
}

// A parameter file saved from the drive by vantorctl (the window program's port is
// closed meanwhile), with parameters 60 and 61 changed in it to 555 and 666.
bool WriteRecallFile(Rig &r, bool windowProgram)
{
    if (windowProgram)
        r.link.ClosePort();
    const QString path = r.folder.filePath(u"RECALL.VRX"_s);
    if (r.ctl({u"save"_s, path}) != 0)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QStringList lines = QString::fromLatin1(file.readAll()).split(u'\n');
    file.close();
    int changed = 0;
    for (QString &line : lines) {
        if (line.startsWith(u"Param.60="_s) || line.startsWith(u"Param.61="_s)) {
            line = line.startsWith(u"Param.60="_s) ? u"Param.60=555"_s : u"Param.61=666"_s;
            ++changed;
        }
    }
    if (changed != 2 || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(lines.join(u'\n').toLatin1());
    file.close();
    return !windowProgram || r.connect(r.sim.devicePath());
}

void WriteJunkFile(Rig &r)
{
    QFile junk(r.folder.filePath(u"JUNK.VRX"_s));
    if (junk.open(QIODevice::WriteOnly))
        junk.write("not a parameter file\n");
}

// --- recalling a parameter file (the File menu's command).
Writer RecallWriter()
{
    Writer w;
    w.name = u"recall file"_s;
    w.cells << Cell::BadInput;
    AimAt(w, {{60, 555}, {61, 666}});
    w.prepare = [](Rig &r) {
        RegisterWindows(r);
        r.sim.setParameter(1, 60, 1);
        r.sim.setParameter(1, 61, 2);
        return WriteRecallFile(r, true);
    };
    w.act = [](Rig &r) {
        QVERIFY(r.fault());
        r.person.fileAnswers.enqueue(r.folder.filePath(u"RECALL.VRX"_s));
        RecallParametersCommand(r.shell);
    };
    w.actBad = [](Rig &r) {
        // A file that is no parameter file, then a cancelled dialog.
        WriteJunkFile(r);
        r.person.fileAnswers.enqueue(r.folder.filePath(u"JUNK.VRX"_s));
        RecallParametersCommand(r.shell);
        RecallParametersCommand(r.shell);
    };
    return w;
}

// --- the compare window: every difference ticked, "Write ticked".
Writer CompareWriter()
{
    Writer w;
    w.name = u"compare write-back"_s;
    w.cells << Cell::BadInput;
    AimAt(w, {{60, 555}, {61, 666}});
    w.prepare = [](Rig &r) {
        RegisterWindows(r);
        r.sim.setParameter(1, 60, 1);
        r.sim.setParameter(1, 61, 2);
        if (!WriteRecallFile(r, true))
            return false;
        QWidget *window = r.shell.openWindow(WindowKind::CompareFile);
        r.person.fileAnswers.enqueue(r.folder.filePath(u"RECALL.VRX"_s));
        QTest::mouseClick(Child<QPushButton>(window, u"ButtonOpen"_s), Qt::LeftButton);
        return Child<QTreeWidget>(window, u"ListDifferences"_s)->topLevelItemCount() >= 2;
    };
    w.act = [](Rig &r) {
        QWidget *window = r.shell.findWindow(WindowKind::CompareFile);
        auto *list = Child<QTreeWidget>(window, u"ListDifferences"_s);
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->flags() & Qt::ItemIsUserCheckable)
                list->topLevelItem(i)->setCheckState(0, Qt::Checked);
        QVERIFY(r.fault());
        QTest::mouseClick(Child<QPushButton>(window, u"ButtonWrite"_s), Qt::LeftButton);
    };
    w.actBad = [](Rig &r) {
        // Nothing ticked: nothing to write.
        QTest::mouseClick(Child<QPushButton>(r.shell.findWindow(WindowKind::CompareFile), u"ButtonWrite"_s),
                          Qt::LeftButton);
    };
    w.claimsDone = [](Rig &r) {
        // Done when the comparison after the write found the drive agreeing with the
        // file, or listed differences other than 60 and 61 ("nothing compared" is no claim).
        QWidget *window = r.shell.findWindow(WindowKind::CompareFile);
        const QString summary = Child<QLabel>(window, u"LabelSummary"_s)->text();
        r.person.messages.append({summary, u"summary"_s, PersonService::Icon::None, PersonService::Buttons::Ok});
        auto *list = Child<QTreeWidget>(window, u"ListDifferences"_s);
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const int n = list->topLevelItem(i)->data(0, Qt::UserRole).toInt();
            if (n == 60 || n == 61)
                return false;
        }
        return summary.contains(u"agree"_s) || list->topLevelItemCount() > 0;
    };
    return w;
}

bool LastExitSuccess(Rig &r)
{
    return !r.ctlExits.isEmpty() && r.ctlExits.last() == 0;
}

// --- vantorctl write 60=321.
Writer CliWriteWriter()
{
    Writer w;
    w.name = u"vantorctl write"_s;
    w.commandLine = true;
    w.cells << Cell::BadInput;
    AimAt(w, {{60, 321}});
    w.prepare = [](Rig &r) { return r.sim.setParameter(1, 60, 17); };
    w.act = [](Rig &r) {
        QVERIFY(r.fault());
        r.ctl({u"write"_s, u"60=321"_s});
    };
    w.actBad = [](Rig &r) {
        for (const QString &bad : {u"60="_s, u"60=abc"_s, u"=5"_s, u"60=70000"_s, u"208=1"_s, u"60"_s})
            QVERIFY2(r.ctl({u"write"_s, bad}) == 2, qPrintable(bad));
        // The status word is the drive's to set, not the person's: refused before the
        // line (judged by the line's writes).
        r.ctl({u"write"_s, u"64=1"_s});
    };
    w.claimsDone = LastExitSuccess;
    return w;
}

// --- vantorctl recall FILE --yes.
Writer CliRecallWriter()
{
    Writer w;
    w.name = u"vantorctl recall"_s;
    w.commandLine = true;
    w.cells << Cell::BadInput;
    AimAt(w, {{60, 555}, {61, 666}});
    w.prepare = [](Rig &r) {
        r.sim.setParameter(1, 60, 1);
        r.sim.setParameter(1, 61, 2);
        return WriteRecallFile(r, false);
    };
    w.act = [](Rig &r) {
        QVERIFY(r.fault());
        r.ctl({u"recall"_s, r.folder.filePath(u"RECALL.VRX"_s), u"--yes"_s});
    };
    w.actBad = [](Rig &r) {
        WriteJunkFile(r);
        for (const QString &path : {r.folder.filePath(u"JUNK.VRX"_s), r.folder.filePath(u"MISSING.VRX"_s)})
            QVERIFY2(r.ctl({u"recall"_s, path, u"--yes"_s}) == 4, qPrintable(path));
    };
    w.claimsDone = LastExitSuccess;
    return w;
}

// --- the commissioning report made again over an earlier one, in a folder of its own:
// the report dialog's "Make", and vantorctl report. What it "takes" is the new report
// whole in the file.
const QString EarlierMachine = u"Earlier press"_s;
const QString LatestMachine = u"Latest press"_s;

QString ReportFile(Rig &r)
{
    return r.folder.filePath(u"reports/report.pdf"_s);
}

// Makes the report for the machine; true when it says it wrote it.
bool MakeReport(Rig &r, bool commandLine, const QString &machine)
{
    if (commandLine)
        return r.ctl({u"report"_s, ReportFile(r), u"--machine"_s, machine}) == 0;
    ReportDialog dialog(r.shell);
    Child<QLineEdit>(&dialog, u"TxtMachine"_s)->setText(machine);
    r.person.fileAnswers.enqueue(ReportFile(r));
    return dialog.ButtonMake_Click();
}

Writer ReportWriter(bool commandLine)
{
    Writer w;
    w.name = commandLine ? u"vantorctl report"_s : u"report dialog"_s;
    w.commandLine = commandLine;
    w.cells = {Cell::Healthy, Cell::Silent, Cell::Vanish, Cell::DiskFull};
    const auto earlier = std::make_shared<QByteArray>();
    const auto claimed = std::make_shared<bool>(false);
    w.prepare = [commandLine, earlier](Rig &r) {
        QDir().mkpath(r.folder.filePath(u"reports"_s));
        if (!MakeReport(r, commandLine, EarlierMachine) || !PdfText(ReportFile(r)).contains(EarlierMachine))
            return false;
        *earlier = ReadBytes(ReportFile(r));
        r.diskRoom = earlier->size() / 2;
        return true;
    };
    w.act = [commandLine, claimed](Rig &r) {
        QVERIFY(r.fault());
        *claimed = MakeReport(r, commandLine, LatestMachine);
    };
    w.claimsDone = [claimed](Rig &) { return *claimed; };
    const auto latestWhole = [](Rig &r) {
        return ReadBytes(ReportFile(r)).trimmed().endsWith("%%EOF") && PdfText(ReportFile(r)).contains(LatestMachine);
    };
    w.driveTook = latestWhole;
    w.driveState = [earlier, latestWhole](Rig &r) {
        return latestWhole(r) ? u"latest report"_s : ReadBytes(ReportFile(r)) == *earlier ? u"earlier report"_s : u"damaged"_s;
    };
    w.fileDamage = [earlier, latestWhole](Rig &r) {
        const QStringList files = QDir(r.folder.filePath(u"reports"_s)).entryList(QDir::Files | QDir::Hidden);
        if (files != QStringList{u"report.pdf"_s})
            return u"files in the folder: %1"_s.arg(files.join(u", "_s));
        return ReadBytes(ReportFile(r)) == *earlier || latestWhole(r) ? QString() : u"the report file is cut"_s;
    };
    return w;
}

QList<Writer> Writers()
{
    return {EditorWriter(),   BitEditorWriter(), AdjustWriter(),    LoopDiagramWriter(), MacroWriter(),
            RecallWriter(),   CompareWriter(),   CliWriteWriter(),  CliRecallWriter(),   ReportWriter(false),
            ReportWriter(true)};
}
} // namespace

class tst_write_safety : public QObject
{
    Q_OBJECT

private slots:
    void cell_data() { m_matrix.addRows(Writers()); }
    void cell()
    {
        QFETCH(int, writer);
        QFETCH(int, cell);
        m_matrix.check(Writers().at(writer), Cell(cell));
    }
    void cleanupTestCase() { m_matrix.print("Write safety: parameters, files, command line"); }

private:
    Matrix m_matrix;
};

QTEST_MAIN(tst_write_safety)
#include "tst_write_safety.moc"
