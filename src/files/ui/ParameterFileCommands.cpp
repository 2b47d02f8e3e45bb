#include "files/ui/ParameterFileCommands.h"

#include "app/AppState.h"
#include "core/PersonService.h"
#include "files/ParameterFileChoice.h"
#include "files/ParameterTransfer.h"
#include "kit/ui/Shell.h"

#include <QFileInfo>

namespace
{
// A cancelled save dialog is reported as the platform's run-time error, as every
// other failure of the dialog or the file is.
const QString CancelDescription = QStringLiteral("Cancel was selected.");
const QString RunTimeErrorTitle = QStringLiteral(" ERROR ");
}

void SaveParametersCommand(Shell &shell)
{
    AppState &state = shell.state();
    PersonService &person = shell.person();
    ParameterTransfer transfer(shell.state(), shell.link(), person);
    if (!transfer.CanSaveParameters())
        return;

    const QString extension = state.settings.ParameterFileExtension;
    PersonService::FileDialogRequest request = ParameterFileChoice::Request(
        state, ParameterFileChoice::SaveTitle, ParameterFileChoice::Filter(extension), extension);
    request.overwritePrompt = true;
    const QString path = person.saveFileName(request);
    if (path.isEmpty()) {
        person.showMessage(CancelDescription, RunTimeErrorTitle, PersonService::Icon::Exclamation);
        return;
    }
    // Title and folder are remembered as soon as a file is chosen, even if writing fails.
    if (!ParameterFileChoice::Remember(state, path))
        return;

    QString notes = QFileInfo::exists(path) ? ParameterTransfer::ProposedNotes(path) : QString();
    if (!person.inputBox(QStringLiteral("Enter file notes :\n(Choose CANCEL to ignore file notes)"),
                         QStringLiteral("Notes"), notes))
        notes.clear();

    // The list read advances the progress window by itself (the link's own steps).
    QObject::connect(&transfer, &ParameterTransfer::progressOpened, &transfer,
                     [&shell](const QString &title) { shell.beginProgress(title, ParameterTransfer::SaveProgressTotal); });
    QObject::connect(&transfer, &ParameterTransfer::progressClosed, &transfer, [&shell] { shell.endProgress(); });
    transfer.SaveParametersToFile(path, notes);
}

void RecallParametersCommand(Shell &shell)
{
    AppState &state = shell.state();
    PersonService &person = shell.person();
    ParameterTransfer transfer(shell.state(), shell.link(), person);
    if (!transfer.CanRecallParameters())
        return;

    const QString extension = state.settings.ParameterFileExtension;
    PersonService::FileDialogRequest request = ParameterFileChoice::Request(
        state, ParameterFileChoice::RecallTitle, ParameterFileChoice::Filter(extension), extension);
    request.mustExist = true;
    // A cancelled dialog needs no message: nothing has been written.
    const QString path = person.openFileName(request);
    if (!ParameterFileChoice::Remember(state, path))
        return;

    QObject::connect(&transfer, &ParameterTransfer::progressOpened, &transfer, [&shell](const QString &title) {
        shell.beginProgress(title, ParameterTransfer::RecallProgressTotal);
    });
    QObject::connect(&transfer, &ParameterTransfer::progressStep, &transfer, [&shell] { shell.stepProgress(); });
    QObject::connect(&transfer, &ParameterTransfer::progressClosed, &transfer, [&shell] { shell.endProgress(); });
    transfer.RecallParametersFromFile(path);
}
