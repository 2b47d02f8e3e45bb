#pragma once

#include "core/PersonService.h"
#include "download/ProgramBlocks.h"
#include "download/ProgramFile.h"

#include <QString>
#include <functional>

class DriveLink;
class PersonService;

// The drive's program loader seen from the download window: catching it during a
// restart, its version, and the transfer or comparison of a program file. Blocking,
// on the caller's thread; the hooks let the window paint and see its events.
class ProgramDownload
{
public:
    // Status codes of a run.
    enum Status { Success = 0, NoAck = 1, ChecksumError = 2, Mismatch = 3, LinkError = 4 };
    enum class Mode { Transfer, Compare };

    static constexpr int BlockReplyLength = 264;
    static constexpr double BlockReplyTimeout = 2.0;
    static constexpr int MonitorWaitSeconds = 8;

    struct Hooks
    {
        // Another 0.5 s waiting for the loader; the seconds still to wait.
        std::function<void(int remainingSeconds, bool secondPassed)> waitTick;
        // Lets the window's events run; false when the run must not go on.
        std::function<bool()> events;
        // The progress of a run: percent, and blocks sent so far.
        std::function<void(int percent, int blocks)> progress;
        // The status box's blink, every 0.3 s of a run.
        std::function<void()> blink;
    };

    // What a run ended with.
    struct Outcome
    {
        enum class Kind { NotStarted, Success, Failure };
        Kind kind = Kind::NotStarted;
        int status = Success;
        QString text; // the status text
        int blocks = 0; // blocks sent or compared
    };

    ProgramDownload(DriveLink &link, PersonService &person) : m_link(link), m_person(person) {}

    void setHooks(const Hooks &hooks) { m_hooks = hooks; }

    // Restarts the drive and catches its loader ("kvKV" every 0.05 s, for at most
    // 8 s). With skipRestart (Shift held) nothing is sent and the loader is taken as
    // caught. Reads the firmware version (73) first.
    bool EnterMonitor(bool skipRestart);
    // Asks the loader for its version; -1 when it gave none. Not asked of drives
    // with firmware 6000..6999.
    int ReadLoaderVersion();
    static bool IsVersion6000(int firmware) { return firmware >= 6000 && firmware <= 6999; }

    // The transfer or comparison of a program file. fileName is the name the person
    // chose (its digits stand in for a missing version stamp); skipChecks (Ctrl held)
    // leaves out the compatibility checks of a transfer.
    Outcome TransferOrCompare(Mode mode, const QString &fileName, bool skipChecks);

    int loaderVersion() const { return m_loaderVersion; }
    int hardwareVersion() const { return m_hardwareVersion; }
    bool monitorEntered() const { return m_monitorEntered; }

    // The loader's version in its reply to "V": the four hexadecimal digits after the
    // first "V"; -1 without them.
    static int ParseLoaderVersion(const QByteArray &reply);
    // The 256 data characters of a block reply to the request for block; empty when
    // the reply is not that block's whole reply.
    static QByteArray BlockReplyData(const QByteArray &reply, int block);

    // The loader version as the window shows it: hexadecimal digits, or "unknown".
    static QString VersionText(int version);
    // "Monitor version : " and the version in hexadecimal, or "unknown".
    static QString MonitorVersionText(int version);
    // The failure status text after "Tansfer aborted, " or "Compare aborted, ".
    static QString StatusText(Mode mode, int status, int detail);

private:
    enum class Checks { Passed, Refused, LinkError };
    Checks CompatibilityChecks(const ProgramFile &file, const QString &fileName);
    // The 128 data bytes of a block as 256 characters; empty without a whole reply.
    QByteArray ReadBlock(int block);
    QByteArray ReceiveBlockReply(int block);
    int Transfer(const QVector<ProgramBlock> &blocks, int &failedBlock, int &sent);
    int Compare(const QVector<ProgramBlock> &blocks, int &failedBlock, int &sent);
    bool step(int index, int count);
    // Lets the window's events run (never reaching the line); false to stop.
    bool letEventsRun();
    PersonService::Answer tell(const QString &text, const QString &title, PersonService::Icon icon,
                               PersonService::Buttons buttons = PersonService::Buttons::Ok);
    qint64 nowUs() const;

    DriveLink &m_link;
    PersonService &m_person;
    Hooks m_hooks;
    int m_driveFirmware = 0;
    int m_loaderVersion = -1;
    int m_hardwareVersion = 0;
    bool m_monitorEntered = false;
    qint64 m_lastBlinkUs = 0;
};
