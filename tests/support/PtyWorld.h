#pragma once

#include "ScriptedPersonService.h"
#include "SimProcess.h"
#include "TestShell.h"
#include "app/AppState.h"
#include "app/DriveIdentity.h"
#include "link/DriveLink.h"
#include "link/SerialTransport.h"

#include <QStringList>
#include <QTemporaryDir>

// The tool's link on the simulator behind a real pseudo-terminal and the real
// serial port, in a fresh application folder.
struct PtyWorld
{
    SimProcess sim;
    QTemporaryDir folder;
    AppState state;
    SerialTransport transport;
    ScriptedPersonService person;
    DriveLink link{LinkStateOf(state), transport, person};
    IdentityFollower identity{state, link};

    explicit PtyWorld(const QStringList &arguments = {}) : sim(arguments) { InitApplication(state, folder.path()); }
    PtyWorld(const PtyWorld &) = delete;
    PtyWorld &operator=(const PtyWorld &) = delete;

    // Starts the simulator and opens its line; false when either fails.
    bool start()
    {
        if (!sim.start())
            return false;
        state.session.PortDevice = sim.devicePath();
        return link.OpenSerialPort(1, state.session.PortSettings) == 1;
    }
    // Starts, opens and identifies the drive; true when it is online.
    bool startOnline()
    {
        if (!start())
            return false;
        link.ConnectDrive();
        return state.session.DriveOnline;
    }
};

// The same with a stand-in main window the test registers its windows with.
struct PtyShellWorld : PtyWorld
{
    using PtyWorld::PtyWorld;
    TestShell shell{state, link, person};
};
