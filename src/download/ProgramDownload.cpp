/*
 * Drives the drive's program loader: EnterMonitor restarts the drive and polls until the loader
 * acknowledges, ReadLoaderVersion asks for its version, and TransferOrCompare checks a whole
 * program file, assembles its blocks, then sends them as download frames or reads them back and
 * compares. The three runs hold the link through an OwnerScope, and every event pass or message
 * box runs inside an EventsRunScope. Firmware, loader and hardware versions found along the way
 * are kept in members that CompatibilityChecks reads; without ReadLoaderVersion first,
 * m_loaderVersion stays -1 and a 3000..3999 file is refused. The window sees waiting, progress and
 * blinking only through the hooks.
 */
#include "download/ProgramDownload.h"

#include "core/PersonService.h"
#include "link/DriveLink.h"
#include "link/FrameCodec.h"

namespace
{
// Times are in microseconds, as nowUs gives them: KvInterval is 0.05 s, DotInterval 0.5 s,
// BlinkInterval 0.3 s.
constexpr qint64 Ms = 1000;
constexpr qint64 KvInterval = 50 * Ms;
constexpr qint64 DotInterval = 500 * Ms;
constexpr qint64 BlinkInterval = 300 * Ms;
constexpr double LoaderVersionWait = 0.25;

bool InRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

// Unreadable digits give 0, so a damaged field reads as no stamp rather than failing the run.
int HexNumber(const QByteArray &digits)
{
    bool ok = false;
    const int value = digits.toInt(&ok, 16);
    return ok ? value : 0;
}
} // namespace

qint64 ProgramDownload::nowUs() const
{
    return m_link.transport().clock().nowUs();
}

bool ProgramDownload::letEventsRun()
{
    // Without an events hook the run always goes on.
    if (!m_hooks.events)
        return true;
    // Whatever the window's events start is refused by the link: only this run talks.
    const DriveLink::EventsRunScope events(m_link);
    return m_hooks.events();
}

PersonService::Answer ProgramDownload::tell(const QString &text, const QString &title, PersonService::Icon icon,
                                            PersonService::Buttons buttons)
{
    // A message box lets events run too.
    const DriveLink::EventsRunScope events(m_link);
    return m_person.showMessage(text, title, icon, buttons);
}

bool ProgramDownload::EnterMonitor(bool skipRestart)
{
    const DriveLink::OwnerScope owner(m_link);
    const int axis = m_link.session().AxisNumber;
    const ReadResult firmware = m_link.ReadParameter(axis, 73);
    // A failed read of parameter 73 leaves firmware 0, which makes any file version pass the
    // "older" check later.
    m_driveFirmware = firmware.isValue() ? firmware.toInt() : 0;
    m_link.ClearInput();
    m_link.ClearOutput();
    m_monitorEntered = true;
    if (skipRestart)
        return true;

    m_link.SendCommand(axis, QByteArrayLiteral("CH"));
    const qint64 start = nowUs();
    // MonitorWaitSeconds 8 makes end = start + 8,000,000 us.
    const qint64 end = start + MonitorWaitSeconds * 1000 * Ms;
    qint64 nextKv = start + KvInterval;
    qint64 nextDot = start + DotInterval;
    int dots = 0;
    int remaining = MonitorWaitSeconds;
    for (;;) {
        qint64 now = nowUs();
        // The while loops catch up after a slow pass: at start + 120 ms, "kvKV" goes out for 50 ms
        // and 100 ms, two at once; none goes out after end.
        while (now >= nextKv && nextKv <= end) {
            m_link.SendCommand(axis, QByteArrayLiteral("kvKV"));
            nextKv += KvInterval;
        }
        while (now >= nextDot && nextDot <= end) {
            ++dots;
            // Every second half-second tick counts a second down, so remaining falls from 8 to 0
            // at the sixteenth tick, 8 s in.
            if (dots % 2 == 0)
                --remaining;
            if (m_hooks.waitTick)
                m_hooks.waitTick(remaining, dots % 2 == 0);
            nextDot += DotInterval;
        }
        // A window that says stop ends the wait as a failure.
        if (!letEventsRun())
            break;
        now = nowUs();
        if (now >= end)
            break;
        // The receive waits only until the earliest of the next "kvKV", the next tick or the end,
        // so the loop keeps its pace.
        const qint64 until = qMin(qMin(nextKv, nextDot), end);
        // Waits for a character until the next thing to do; a dead port waits too.
        const QByteArray reply = m_link.ReceiveReply(1, double(until - now) / 1e6);
        // Only a reply that is exactly one ACK character counts as the loader caught.
        if (reply == QByteArray(1, Frame::ACK))
            return true;
        // A reply that came early but was not ACK is followed by sleeping out the rest of the
        // slice.
        if (nowUs() < until)
            m_link.WaitSeconds(double(until - nowUs()) / 1e6);
    }
    // When the countdown was cut short, the window still gets a final zero.
    if (m_hooks.waitTick && remaining != 0)
        m_hooks.waitTick(0, true);
    tell(QStringLiteral("Monitor request failed !"), QStringLiteral("Message"), PersonService::Icon::Stop);
    m_monitorEntered = false;
    return false;
}

int ProgramDownload::ReadLoaderVersion()
{
    const DriveLink::OwnerScope owner(m_link);
    // Reset first, so a drive that gives no version leaves -1 and not an earlier loader's version.
    m_loaderVersion = -1;
    if (IsVersion6000(m_link.session().FirmwareVersion))
        return m_loaderVersion;
    // Acknowledges of "kvKV" still on their way must not push the version out of
    // the ten characters read.
    m_link.ClearInput();
    m_link.SendCommand(m_link.session().AxisNumber, QByteArrayLiteral("V"));
    // The reply is shorter than the ten characters asked for: this waits the whole
    // 0.25 s and takes what came, from the port itself and not only what was pulled in.
    const QByteArray reply = m_link.ReceiveReply(10, LoaderVersionWait);
    m_loaderVersion = ParseLoaderVersion(reply);
    return m_loaderVersion;
}

int ProgramDownload::ParseLoaderVersion(const QByteArray &reply)
{
    // Four hexadecimal digits after the first "V", nothing else: a sign or a blank
    // would pass a number parser and make a version the loader never gave.
    const qsizetype at = reply.indexOf('V');
    // Four characters must follow the V: "V0512" (size 5, V at 0) passes, "V051" gives -1.
    if (at < 0 || at + 4 >= reply.size())
        return -1;
    int version = 0;
    for (qsizetype i = at + 1; i <= at + 4; ++i) {
        const char c = reply.at(i);
        // "V0512" yields 0x0512 = 1298.
        const int digit = c >= '0' && c <= '9' ? c - '0'
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                 : -1;
        if (digit < 0)
            return -1;
        version = version * 16 + digit;
    }
    return version;
}

QString ProgramDownload::VersionText(int version)
{
    // -1 gives "unknown"; 1298 gives "512".
    return version < 0 ? QStringLiteral("unknown") : QString::number(version, 16).toUpper();
}

QString ProgramDownload::MonitorVersionText(int version)
{
    return QStringLiteral("Monitor version : ") + VersionText(version);
}

QString ProgramDownload::StatusText(Mode mode, int status, int detail)
{
    QString text = mode == Mode::Transfer ? QStringLiteral("Tansfer aborted, ") : QStringLiteral("Compare aborted, ");
    // The default covers LinkError and any code without its own text.
    switch (status) {
    case NoAck:
        return text + QStringLiteral("no ACK !");
    case ChecksumError:
        return text + QStringLiteral("checksum error in input file, line ") + QString::number(detail);
    case Mismatch:
        return text + QStringLiteral("error in comparison of bloc ") + QString::number(detail);
    default:
        return text + QStringLiteral("link error");
    }
}

QByteArray ProgramDownload::ReceiveBlockReply(int block)
{
    // Waits up to 2 s for all 264 characters.
    const QByteArray reply = m_link.ReceiveReply(BlockReplyLength, BlockReplyTimeout);
    return BlockReplyData(reply, block);
}

QByteArray ProgramDownload::BlockReplyData(const QByteArray &reply, int block)
{
    // A short or foreign reply is no reply: it must never pass for the drive's memory.
    if (reply.size() != BlockReplyLength || reply.at(0) != Frame::STX || reply.mid(3, 4) != HexField(block))
        return {};
    // The last character closes the reply: a check character, or ETX from a drive
    // that ends its block replies so.
    if (reply.back() != Frame::ETX && !CheckReplyBcc(reply))
        return {};
    return reply.mid(7, 256);
}

QByteArray ProgramDownload::ReadBlock(int block)
{
    // Clearing input first keeps a stale reply from being taken as this block's.
    m_link.ClearInput();
    m_link.SendBlockReadRequest(m_link.session().AxisNumber, block);
    return ReceiveBlockReply(block);
}

ProgramDownload::Checks ProgramDownload::CompatibilityChecks(const ProgramFile &file, const QString &fileName)
{
    const QByteArray hardwareBlock = ReadBlock(127);
    if (hardwareBlock.isEmpty())
        return Checks::LinkError;
    // Data characters 112..115 are bytes 56 and 57 of block 127, low byte first: "C8" then "00"
    // gives 200; erased "FFFF" reads as -1 through qint16.
    m_hardwareVersion = qint16(quint16(HexNumber(hardwareBlock.mid(114, 2)) * 256 + HexNumber(hardwareBlock.mid(112, 2))));
    // Kept for the commissioning report, for as long as this drive is the one connected.
    m_link.session().HardwareVersion = m_hardwareVersion;
    m_link.session().HardwareVersionSerial = m_link.session().SerialNumber;
    const QByteArray versionBlock = ReadBlock(64);
    if (versionBlock.isEmpty())
        return Checks::LinkError;
    // A stamp from block 64 (hexadecimal digits 10 to 13) replaces the parameter 73 value; a zero
    // stamp keeps it.
    if (const int stamp = HexNumber(versionBlock.mid(9, 4)); stamp != 0)
        m_driveFirmware = stamp;

    // Without a stamp in the file, the name's digits stand in: "fw3105.hex" gives 3105.
    const int fileVersion = file.firmwareVersion.value_or(VersionFromFileName(fileName));
    const auto ask = [this](const QString &text) {
        return tell(text, QStringLiteral("Warning"), PersonService::Icon::Exclamation, PersonService::Buttons::YesNo)
            == PersonService::Answer::Yes;
    };
    // Each question answered No ends the run as Refused, with nothing sent.
    if (fileVersion > 1000 && m_hardwareVersion < 100
        && !ask(QStringLiteral("Firmware V%1 may be not compatible with detected hardware V%2 . Continue ?")
                    .arg(fileVersion)
                    .arg(m_hardwareVersion)))
        return Checks::Refused;
    // Asks when the file is older than the drive, e.g. file 3100 on drive 3105, unless either
    // version lies in 9000..9999.
    if (!(fileVersion >= m_driveFirmware || InRange(fileVersion, 9000, 9999) || InRange(m_driveFirmware, 9000, 9999))
        && !ask(QStringLiteral("Firmware V%1 may be older than version V%2 actually in the drive. Continue ?")
                    .arg(fileVersion)
                    .arg(m_driveFirmware)))
        return Checks::Refused;
    // Files 3000..3999 are refused without a question unless hardware is 200..299 and the loader
    // 0x500..0x5FF.
    if (InRange(fileVersion, 3000, 3999)) {
        const auto refuse = [this](const QString &text) {
            tell(text, QStringLiteral("Transfer aborted"), PersonService::Icon::Stop);
            return Checks::Refused;
        };
        if (!InRange(m_hardwareVersion, 200, 299))
            return refuse(QStringLiteral("Firmware V%1 is not compatible with detected hardware V%2.")
                              .arg(fileVersion)
                              .arg(m_hardwareVersion));
        if (!InRange(m_loaderVersion, 0x500, 0x5FF))
            return refuse(QStringLiteral("Firmware V%1 is not compatible with detected monitor V%2.")
                              .arg(fileVersion)
                              .arg(QString::number(quint16(m_loaderVersion), 16).toUpper()));
    }
    // From here the file's version is taken as the drive's firmware.
    m_driveFirmware = fileVersion;
    return Checks::Passed;
}

bool ProgramDownload::step(int index, int count)
{
    const qint64 now = nowUs();
    // The blink fires at most once per 0.3 s however often step is called.
    if (m_hooks.blink && now - m_lastBlinkUs >= BlinkInterval) {
        m_lastBlinkUs = now;
        m_hooks.blink();
    }
    if (m_hooks.progress)
        m_hooks.progress(count > 0 ? int(qint64(index) * 100 / count) : 100, index);
    return letEventsRun();
}

int ProgramDownload::Transfer(const QVector<ProgramBlock> &blocks, int &failedBlock, int &sent)
{
    DownloadHandshake &handshake = m_link.download;
    // The link reads these flags while sending frames: first frame set here, last frame set before
    // the final block.
    handshake = {};
    handshake.DownloadFirstFrame = true;
    const int axis = m_link.session().AxisNumber;
    for (int i = 0; i < blocks.size(); ++i) {
        if (!step(i, int(blocks.size())))
            return LinkError;
        if (i == blocks.size() - 1)
            handshake.DownloadLastFrame = true;
        m_link.SendDownloadFrame(axis, blocks[i].address, blocks[i].text);
        // A frame left unacknowledged ends the transfer: nothing goes after it, even
        // if its acknowledge came late.
        if (handshake.DownloadStatus != Success) {
            // Address 0x2000 is block 64.
            failedBlock = int(blocks[i].address / ProgramBlock::Bytes);
            return handshake.DownloadStatus;
        }
        // sent counts only frames that came back with Success.
        sent = i + 1;
    }
    return Success;
}

int ProgramDownload::Compare(const QVector<ProgramBlock> &blocks, int &failedBlock, int &sent)
{
    const int axis = m_link.session().AxisNumber;
    const auto blockNumber = [&blocks](qsizetype i) { return int(blocks[i].address / ProgramBlock::Bytes); };
    // Input is cleared once, before the first request, since later requests overlap replies still
    // arriving.
    m_link.ClearInput();
    m_link.SendBlockReadRequest(axis, blockNumber(0));
    for (int i = 0; i < blocks.size(); ++i) {
        if (!step(i, int(blocks.size())))
            return LinkError;
        // The request for the next block goes out before this block's reply is checked.
        if (i + 1 < blocks.size())
            m_link.SendBlockReadRequest(axis, blockNumber(i + 1));
        const QByteArray data = ReceiveBlockReply(blockNumber(i));
        // Set before the checks, so a missing reply and a mismatch both name this block.
        failedBlock = blockNumber(i);
        if (data.isEmpty())
            return LinkError;
        if (data != blocks[i].text)
            return Mismatch;
        sent = i + 1;
    }
    return Success;
}

ProgramDownload::Outcome ProgramDownload::TransferOrCompare(Mode mode, const QString &fileName, bool skipChecks)
{
    const DriveLink::OwnerScope owner(m_link);
    Outcome outcome;
    const ProgramFile file = ReadProgramFile(fileName);
    // A missing file or bad first line is told by a message box and leaves the outcome NotStarted;
    // any other fault becomes a ChecksumError failure with the file's own fault text.
    switch (file.fault) {
    case ProgramFile::Fault::None:
        break;
    case ProgramFile::Fault::NotFound:
        tell(QStringLiteral("File not found !"), QStringLiteral("Message"), PersonService::Icon::Stop);
        return outcome;
    case ProgramFile::Fault::BadFirstLine:
        tell(QStringLiteral("Bad format of file !"), QStringLiteral("Message"), PersonService::Icon::Stop);
        return outcome;
    default:
        outcome.kind = Outcome::Kind::Failure;
        outcome.status = ChecksumError;
        outcome.text = (mode == Mode::Transfer ? QStringLiteral("Tansfer aborted, ") : QStringLiteral("Compare aborted, "))
                       + ProgramFileFaultText(file);
        return outcome;
    }

    // Compatibility checks apply only to a transfer, not with skipChecks, and not to firmware
    // 6000..6999.
    if (mode == Mode::Transfer && !skipChecks && !IsVersion6000(m_link.session().FirmwareVersion)) {
        switch (CompatibilityChecks(file, fileName)) {
        case Checks::Passed:
            break;
        case Checks::Refused:
            // A refused check returns the outcome still NotStarted.
            return outcome;
        case Checks::LinkError:
            outcome.kind = Outcome::Kind::Failure;
            outcome.status = LinkError;
            outcome.text = StatusText(mode, LinkError, 0);
            return outcome;
        }
    }

    const QVector<ProgramBlock> blocks = AssembleBlocks(file.records);
    // The blink timer starts here, so the first blink comes 0.3 s into the run.
    m_lastBlinkUs = nowUs();
    int failedBlock = 0;
    int sent = 0;
    const int status = mode == Mode::Transfer ? Transfer(blocks, failedBlock, sent) : Compare(blocks, failedBlock, sent);
    outcome.blocks = sent;
    outcome.status = status;
    if (status == Success) {
        // The last step showed the final block's start; this brings the bar to 100.
        if (m_hooks.progress)
            m_hooks.progress(100, sent);
        outcome.kind = Outcome::Kind::Success;
        outcome.text = mode == Mode::Transfer ? QStringLiteral("Transfer successfully ended")
                                              : QStringLiteral("Comparison successfully ended");
    } else {
        outcome.kind = Outcome::Kind::Failure;
        // failedBlock shows only for a Mismatch; NoAck and link errors ignore it.
        outcome.text = StatusText(mode, status, failedBlock);
    }
    return outcome;
}
