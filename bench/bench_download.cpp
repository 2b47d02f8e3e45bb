// Program download against the simulator paced at 9600 baud over a real
// pseudo-terminal: a 64 KiB image transferred into the drive's loader and
// compared, each next to its line time (bytes × 10 bits / 9600 baud).
//   bench_download            full run (64 KiB, about two and a half minutes a direction)
//   bench_download --smoke    one quick pass over 2 KiB (CI)
#include "BenchSupport.h"
#include "ProgramImage.h"
#include "download/ProgramDownload.h"

#include <QElapsedTimer>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool smoke = Bench::IsSmoke(app);
    const int size = smoke ? 2 * 1024 : 64 * 1024;

    Bench::PacedDrive drive;
    if (!drive.start(true))
        return 1;
    QByteArray image = ProgramImage::Pattern(size, 3);
    const QString binary = drive.folder.filePath(QStringLiteral("image.bin"));
    const QString hex = drive.folder.filePath(QStringLiteral("image.hex"));
    if (!ProgramImage::WriteFile(binary, image) || !ProgramImage::Objcopy(binary, hex).isEmpty()) {
        std::fprintf(stderr, "cannot make the HEX file\n");
        return 1;
    }

    drive.state.flags.DownloadInProgress = true;
    ProgramDownload download(drive.link, drive.person);
    if (!download.EnterMonitor(false)) {
        std::fprintf(stderr, "loader did not answer\n");
        return 1;
    }
    download.ReadLoaderVersion();

    const int blocks = size / 128;
    // A frame: STX, axis, "F", 4 hex digits, 256 data characters, ETX, BCC; then ACK.
    const int frameBytes = 1 + 1 + 1 + 4 + 256 + 1 + 1 + 1;
    // A block read: STX, axis, "R", 4 hex digits, ETX, BCC; the 264-byte reply.
    const int readBytes = 9 + 264;
    QElapsedTimer timer;
    timer.start();
    const ProgramDownload::Outcome transfer = download.TransferOrCompare(ProgramDownload::Mode::Transfer, hex, true);
    const double transferSeconds = timer.nsecsElapsed() / 1e9;
    timer.start();
    const ProgramDownload::Outcome compare = download.TransferOrCompare(ProgramDownload::Mode::Compare, hex, true);
    const double compareSeconds = timer.nsecsElapsed() / 1e9;
    if (transfer.kind != ProgramDownload::Outcome::Kind::Success
        || compare.kind != ProgramDownload::Outcome::Kind::Success) {
        std::fprintf(stderr, "%s / %s\n", qPrintable(transfer.text), qPrintable(compare.text));
        return 1;
    }
    char name[64];
    std::snprintf(name, sizeof name, "transfer %d KiB (%d frames)", size / 1024, blocks);
    Bench::Report(name, {transferSeconds}, blocks * frameBytes * Bench::SecondsPerByte, 34);
    std::snprintf(name, sizeof name, "  without the 2 s erase");
    Bench::Report(name, {transferSeconds - 2.0}, blocks * frameBytes * Bench::SecondsPerByte, 34);
    std::snprintf(name, sizeof name, "compare %d KiB (%d block reads)", size / 1024, blocks);
    Bench::Report(name, {compareSeconds}, blocks * readBytes * Bench::SecondsPerByte, 34);
    drive.link.RestartDrive();
    return 0;
}
