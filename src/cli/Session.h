#pragma once

#include "app/AppState.h"
#include "app/DriveIdentity.h"
#include "cli/CommandLine.h"
#include "cli/ConsolePersonService.h"
#include "linelog/LineLog.h"
#include "link/DriveLink.h"
#include "link/NetworkTransport.h"

#include <memory>

namespace VantorCtl
{
// The program's world: state, serial port, link and what follows its identifications.
class Session
{
public:
    Session(const CommandLine &line, const QString &appFolder);

    AppState &state() { return m_state; }
    DriveLink &link() { return *m_link; }
    ConsolePersonService &person() { return m_person; }
    bool json() const { return m_json; }
    int axis() const { return m_state.session.AxisNumber; }

    // Settings file, then the command line's port and axis; opens the port and
    // identifies the drive. Returns Success, or DriveOffline with the reason said.
    // With an unanswered identification allowed, only a port that cannot be opened
    // counts as offline (a drive without a running program still has its loader).
    enum class Identification { Required, Optional };
    int connect(Identification identification = Identification::Required);

    // An exchange that failed is tried again as the window program recovers: the drive
    // identified again when the failure left it offline, then the same exchange, at
    // most --retries more times. True once an attempt succeeded.
    template<typename Attempt>
    [[nodiscard]] bool retried(Attempt attempt)
    {
        for (int tries = 0;; ++tries) {
            if (m_state.session.DriveOnline && attempt())
                return true;
            if (tries >= m_retries)
                return false;
            noteRetry(QStringLiteral("the exchange"), tries + 2);
            if (!m_state.session.DriveOnline)
                m_link->ConnectDrive();
        }
    }

    // After an operation that failed: the drive gone counts as offline.
    int failure(const QString &text);

    // The command's exit status, or "bad file" when it succeeded but its line log
    // could not be written whole.
    int exitCode(int commandCode) const;

private:
    // The command line's --port, --axis, --retries and overlapped reads over the settings file's.
    void applyCommandLine();
    // Why a network port stopped working (the connection lost…), when it did.
    void noteLineFault();
    // A retry in the line log: what is tried again, which try of how many, and why.
    void noteRetry(const QString &what, int attempt);
    // Tells a line log that cannot be written on once, and that it stops there.
    void lineLogFailed(const QString &error);

    const CommandLine &m_line;
    AppState m_state;
    PortTransport m_transport;
    ConsolePersonService m_person;
    // Before the link: it outlives the link's last use of it.
    LineLog m_lineLog;
    std::unique_ptr<DriveLink> m_link;
    std::unique_ptr<IdentityFollower> m_follower;
    bool m_json = false;
    int m_retries = 2;
    bool m_lineLogFailed = false;
};
}
