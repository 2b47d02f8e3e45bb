/*
 * Runs the download command: it checks a program file, reaches the drive's loader, transfers the
 * file into the drive or compares it with the drive's memory, then restarts the drive and reports
 * the outcome. The file is read and checked before any connection, so a bad file returns BadFile
 * without touching the drive. The drive's program may be silent, because the loader is tried
 * anyway. DownloadInProgress is set around the loader exchange, and the drive is restarted
 * whenever the loader was entered. The exit status then depends on the outcome kind and on whether
 * the drive answers again.
 */
#include "cli/DownloadCommand.h"

#include "cli/ConsoleOutput.h"
#include "cli/Session.h"
#include "cli/VantorCtl.h"
#include "download/ProgramDownload.h"
#include "download/ProgramFile.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace VantorCtl
{
int Download(Session &s, const CommandLine &line)
{
    if (line.positional.size() != 1)
        throw UsageError{QStringLiteral("download: name one program file, e.g. download FIRMWARE.hex")};
    // An absolute path keeps the notes and the JSON output unambiguous whatever the working
    // directory.
    const QString path = QFileInfo(line.positional[0]).absoluteFilePath();
    const auto mode = line.has(QStringLiteral("compare-only")) ? ProgramDownload::Mode::Compare : ProgramDownload::Mode::Transfer;
    const bool transfer = mode == ProgramDownload::Mode::Transfer;
    // The whole file is checked before the drive is restarted into its loader.
    const ProgramFile file = ReadProgramFile(path);
    if (!file.ok()) {
        QString fault = ProgramFileFaultText(file);
        // ProgramFileFaultText may give no text. Then a bad first line gets the window's own
        // message, and any other fault is told apart as an empty file or a missing one.
        if (fault.isEmpty() && file.fault == ProgramFile::Fault::BadFirstLine)
            fault = QStringLiteral("Bad format of file !");
        else if (fault.isEmpty())
            // The window's "File not found !" also covers a file that is there but
            // empty; here the person learns which.
            fault = QFileInfo(path).isFile() && QFileInfo(path).isReadable()
                        ? QStringLiteral("no program: the file is empty")
                        : QStringLiteral("File not found !");
        s.person().note(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), fault));
        return BadFile;
    }
    // Optional identification lets a drive whose program does not answer still reach the loader. A
    // nonzero status from connect ends the command with that status.
    if (const int status = s.connect(Session::Identification::Optional))
        return status;
    AppState &state = s.state();
    DriveLink &link = s.link();
    // Taken before the download changes the session, this decides later whether a silent loader
    // means an offline drive or a failure.
    const bool wasOnline = state.session.DriveOnline;
    // The torque check needs the drive's program, so it is made only when the program answered.
    if (!wasOnline)
        s.person().note(QStringLiteral("no program answers: trying the drive's loader"));
    else if (link.IsTorqueEnabled())
        return s.failure(QStringLiteral("the torque is enabled: no download"));

    ProgramDownload download(link, s.person());
    ProgramDownload::Hooks hooks;
    // The progress hook is installed only for a terminal. "\r" redraws one line in place, and the
    // newline at 100 % ends it, so a log never fills with progress lines.
    if (StandardErrorIsTerminal()) {
        hooks.progress = [transfer](int percent, int blocks) {
            std::fprintf(stderr, "\r%s block %d (%d %%)", transfer ? "Transferring" : "Comparing", blocks, percent);
            if (percent == 100)
                std::fputc('\n', stderr);
            std::fflush(stderr);
        };
    }
    download.setHooks(hooks);

    // No other exchange may cut into the restart and the loader's acknowledge.
    state.flags.DownloadInProgress = true;
    // If EnterMonitor fails, outcome keeps its default value. The NotStarted case below separates
    // that from a transfer the questions stopped.
    ProgramDownload::Outcome outcome;
    if (download.EnterMonitor(false)) {
        if (!ProgramDownload::IsVersion6000(state.session.FirmwareVersion))
            download.ReadLoaderVersion();
        // Leftover bytes from the restart and the loader version read are dropped in both
        // directions, so the first block's exchange starts clean.
        link.ClearInput();
        link.ClearOutput();
        outcome = download.TransferOrCompare(mode, path, false);
        // Leaving the loader: the drive restarts into its program, new or old.
        link.RestartDrive();
    }
    // Cleared on every path, because nothing between setting and clearing returns early.
    state.flags.DownloadInProgress = false;

    const QString stillInLoader = QStringLiteral(
        "the drive did not answer after its restart: it may still wait in its loader (a new download catches it there)");
    switch (outcome.kind) {
    case ProgramDownload::Outcome::Kind::NotStarted:
        // The loader did not answer. If the program answered earlier this is a failure; if neither
        // answered, the drive counts as offline.
        if (!download.monitorEntered())
            return wasOnline ? s.failure(QStringLiteral("the drive's loader did not answer")) : DriveOffline;
        return s.failure(QStringLiteral("%1 stopped before the first block (answer the questions with --yes)")
                             .arg(transfer ? QStringLiteral("transfer") : QStringLiteral("comparison")));
    case ProgramDownload::Outcome::Kind::Failure:
        s.person().note(outcome.text);
        if (!state.session.DriveOnline)
            s.person().note(stillInLoader);
        // A link error after which the drive stays silent is reported as DriveOffline; any other
        // failure is OperationFailed.
        return outcome.status == ProgramDownload::LinkError && !state.session.DriveOnline ? DriveOffline : OperationFailed;
    case ProgramDownload::Outcome::Kind::Success:
        break;
    }
    if (!state.session.DriveOnline)
        s.person().note(stillInLoader);
    if (s.json()) {
        QJsonObject o{{transfer ? QStringLiteral("transferred") : QStringLiteral("compared"), QDir::toNativeSeparators(path)},
                      {QStringLiteral("blocks"), outcome.blocks},
                      {QStringLiteral("loaderVersion"), download.loaderVersion()},
                      // The same version as the download window writes it.
                      {QStringLiteral("loaderVersionText"), ProgramDownload::VersionText(download.loaderVersion())},
                      {QStringLiteral("online"), state.session.DriveOnline}};
        if (state.session.DriveOnline)
            o[QStringLiteral("firmwareVersion")] = state.session.FirmwareVersion;
        PrintJson(o);
    } else {
        // Plain output is the outcome text plus the block count, with the firmware line only when
        // the drive identified itself again.
        QString text = outcome.text + QStringLiteral(" (%1 blocks)\n").arg(outcome.blocks);
        if (state.session.DriveOnline)
            text += QStringLiteral("Firmware       %1 (version %2)\n").arg(state.captions.Firmware).arg(state.session.FirmwareVersion);
        Print(text);
    }
    // A transfer whose drive does not come back is not a success.
    return state.session.DriveOnline ? Success : s.failure(QString());
}
}
