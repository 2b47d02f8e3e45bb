// The report dialog pressed as a person presses it: pictures reordered, noted and
// removed, the customer typed and remembered, "Make" writing the PDF and the HTML
// file; with the drive offline the refusal, and the parameter-file-only report.
#include "Controls.h"
#include "PdfText.h"
#include "SimWorld.h"
#include "core/Profile.h"
#include "files/ParameterTransfer.h"
#include "report/ui/ReportDialog.h"
#include "shell/ui/PREFEREN.h"
#include "shell/ui/WindowTable.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
// Finds the push button by its object name and left-clicks it, so the button's clicked handler
// runs as it would for a person.
void Click(QWidget *dialog, const QString &button)
{
    QTest::mouseClick(Child<QPushButton>(dialog, button), Qt::LeftButton);
}

// Presses Make with the file dialog answering name in the world's folder: the PDF's
// text, or empty when no report was made.
QString Make(ReportDialog &dialog, ShellWorld &world, const QString &name)
{
    // The answer is queued before the click because ButtonMake_Click asks for the file name during
    // the call and takes the next queued answer.
    world.person.fileAnswers.enqueue(world.path(name));
    // Simplified so that a phrase the PDF layout breaks across lines still matches as one run of
    // words.
    return dialog.ButtonMake_Click() ? PdfText(world.path(name)).simplified() : QString();
}
}

class TestReportDialog : public QObject
{
    Q_OBJECT

private slots:
    void makeFromTheDialog()
    {
        ShellWorld world;
        // The drive is connected so that Make reads it instead of refusing as offline.
        world.link.ConnectDrive();
        // The pictures are in the shell's state before the dialog is built, so the dialog's list
        // starts with all three.
        for (const QString &title : {u"Scope"_s, u"Step response"_s, u"Eight-channel scope"_s})
            world.shell.state().reportPictures.add({title, {}, {}, {}});

        ReportDialog dialog(world.shell);
        dialog.show();
        QVERIFY(Child<QLabel>(&dialog, u"LblWriteSafety"_s)->text().contains(u"nothing is written"_s));
        // Every label's mnemonic leads to its box; a label without a buddy shows its "&".
        for (const QLabel *label : dialog.findChildren<QLabel *>())
            if (label->text().contains(u'&'))
                QVERIFY2(label->buddy(), qPrintable(label->text()));
        auto *list = Child<QListWidget>(&dialog, u"ListPictures"_s);
        // Row 0 is "Scope": Down swaps it with "Step response", giving Step response, Scope,
        // Eight-channel scope, and the selection follows it to row 1.
        list->setCurrentRow(0);
        Click(&dialog, u"ButtonDown"_s);
        QCOMPARE(world.shell.state().reportPictures.items()[1].title, u"Scope"_s);
        QCOMPARE(list->currentRow(), 1);
        // The note goes straight into the shell's picture list for the current row (Scope), with
        // no Make needed.
        QTest::keyClicks(Child<QLineEdit>(&dialog, u"TxtNote"_s), u"Speed loop after tuning"_s);
        QCOMPARE(world.shell.state().reportPictures.items()[1].note, u"Speed loop after tuning"_s);
        list->setCurrentRow(2);
        Click(&dialog, u"ButtonRemove"_s);
        QCOMPARE(world.shell.state().reportPictures.size(), 2);
        QVERIFY(!Child<QPushButton>(&dialog, u"ButtonDown"_s)->isEnabled()); // the last one is chosen now

        QTest::keyClicks(Child<QLineEdit>(&dialog, u"TxtCustomer"_s), u"Harbour Cranes"_s);
        // With HTML checked, Make also writes the HTML file next to the PDF, under the same base
        // name.
        Child<QCheckBox>(&dialog, u"CheckHtml"_s)->setChecked(true);
        const QString text = Make(dialog, world, u"handover.pdf"_s);
        QVERIFY(text.contains(u"Harbour Cranes"_s));
        QVERIFY(text.contains(u"Speed loop after tuning"_s));
        QVERIFY(QFileInfo::exists(world.path(u"handover.html"_s)));
        // Make stores the typed customer in the settings file under REPORT/CUSTOMER.
        QCOMPARE(Profile::ReadText(world.state.settingsFilePath, u"REPORT"_s, u"CUSTOMER"_s, {}, 256), u"Harbour Cranes"_s);
        // Remembered for the next report.
        ReportDialog next(world.shell);
        QCOMPARE(Child<QLineEdit>(&next, u"TxtCustomer"_s)->text(), u"Harbour Cranes"_s);
    }

    // The engineer and company typed in the preferences sign every report; Cancel keeps nothing.
    void signerFromThePreferences()
    {
        ShellWorld world;
        // The factory lets openWindow build the preferences window; its int argument is ignored.
        world.shell.registerWindow(WindowKind::Preferences,
                                   [&world](int) { return new PREFEREN(world.shell, WindowRowOf(WindowKind::Preferences)); });
        world.link.ConnectDrive();
        const auto remembered = [&world](const QString &key) {
            // "(none)" as the default tells a key never written apart from one stored empty.
            return Profile::ReadText(world.state.settingsFilePath, u"REPORT"_s, key, u"(none)"_s, 256);
        };
        const auto closeWith = [](QWidget *preferences, const QString &button) {
            QPointer<QWidget> window = preferences;
            Click(preferences, button);
            // The window's deletion is posted, so posted deferred deletes must run before the
            // QPointer can read as null.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(window.isNull());
        };
        const auto type = [](QWidget *preferences) {
            QTest::keyClicks(Child<QLineEdit>(preferences, u"TxtReportEngineer"_s), u"Ana Novak"_s);
            // The spaces around the company name are typed on purpose: the stored value is
            // expected trimmed.
            QTest::keyClicks(Child<QLineEdit>(preferences, u"TxtReportCompany"_s), u" Drivetech Service "_s);
        };

        QWidget *preferences = world.shell.openWindow(WindowKind::Preferences);
        type(preferences);
        closeWith(preferences, u"ButtonCancel"_s);
        QCOMPARE(remembered(u"ENGINEER"_s), u"(none)"_s);

        preferences = world.shell.openWindow(WindowKind::Preferences);
        // The field is empty because the cancelled text was neither stored nor kept in the window.
        QVERIFY(Child<QLineEdit>(preferences, u"TxtReportEngineer"_s)->text().isEmpty());
        type(preferences);
        closeWith(preferences, u"ButtonClose"_s);
        QCOMPARE(remembered(u"ENGINEER"_s), u"Ana Novak"_s);
        QCOMPARE(remembered(u"COMPANY"_s), u"Drivetech Service"_s);
        preferences = world.shell.openWindow(WindowKind::Preferences);
        QCOMPARE(Child<QLineEdit>(preferences, u"TxtReportCompany"_s)->text(), u"Drivetech Service"_s);
        closeWith(preferences, u"ButtonCancel"_s);

        ReportDialog dialog(world.shell);
        // No customer or engineer is typed here; the signer comes only from what the preferences
        // stored.
        const QString text = Make(dialog, world, u"signed.pdf"_s);
        QVERIFY(text.contains(u"Ana Novak"_s));
        QVERIFY(text.contains(u"Drivetech Service"_s));
    }

    void offline()
    {
        ShellWorld world;
        world.link.ConnectDrive();
        const QString file = world.path(u"SAVED.VRX"_s);
        ParameterTransfer transfer(world.state, world.link, world.person);
        // This file is saved while the drive is still online, and it is later chosen as the
        // parameter file for the file-only report.
        QCOMPARE(transfer.SaveParametersToFile(file, u"x"_s), ParameterTransfer::SaveOutcome::Saved);
        world.link.ShowDriveOffline();
        // Cleared so that the count below covers only what Make shows.
        world.person.messages.clear();

        ReportDialog dialog(world.shell);
        // The No answers the question Make asks after the refusal, so no report is made and the
        // call returns false.
        world.person.answers.enqueue(PersonService::Answer::No);
        QVERIFY(!dialog.ButtonMake_Click());
        QCOMPARE(world.person.messages.size(), 1);
        QCOMPARE(world.person.messages[0].title, u"ERROR"_s);
        QCOMPARE(world.person.messages[0].icon, PersonService::Icon::Stop);
        QVERIFY(world.person.messages[0].text.startsWith(u"Drive not online !"_s));

        const QString pdf = world.path(u"file-only.pdf"_s);
        world.person.answers.enqueue(PersonService::Answer::Yes);
        // The answers are used in order: first the parameter file to read, then the name of the
        // PDF to write.
        world.person.fileAnswers.enqueue(file);
        world.person.fileAnswers.enqueue(pdf);
        QVERIFY(dialog.ButtonMake_Click());
        QVERIFY(PdfText(pdf).simplified().contains(u"Made from a parameter file alone"_s));
    }
};

// QTEST_MAIN rather than the GUI-less variant, since the tests show widgets and click them.
QTEST_MAIN(TestReportDialog)
#include "tst_report_dialog.moc"
