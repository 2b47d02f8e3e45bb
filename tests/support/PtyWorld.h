#pragma once

#include "ScriptedPersonService.h"
#include "SimProcess.h"
#include "TestShell.h"
#include "app/AppState.h"
#include "app/DriveIdentity.h"
#include "link/DriveLink.h"
#include "link/NetworkTransport.h"
#include "link/SerialTransport.h"

#include <QStringList>
#include <QTemporaryDir>
#include <type_traits>

// The tool's link on a real port, in a fresh application folder: the window
// program's side of a line whose far end the test provides. PtyLink opens serial
// devices; NetLink opens any port name as the programs do (a network address too).
template<typename LineTransport>
struct BasicPortLink
{
    QTemporaryDir folder;
    AppState state;
    LineTransport transport;
    ScriptedPersonService person;
    DriveLink link{LinkStateOf(state), transport, person};
    IdentityFollower identity{state, link};

    BasicPortLink() { InitApplication(state, folder.path()); }
    BasicPortLink(const BasicPortLink &) = delete;
    BasicPortLink &operator=(const BasicPortLink &) = delete;

    // Opens device as the port; what OpenSerialPort answers (1: open).
    int open(const QString &device)
    {
        state.session.PortDevice = device;
        // A network port goes by its address in messages.
        if constexpr (std::is_same_v<LineTransport, PortTransport>)
            state.session.PortName = device;
        return link.OpenSerialPort(1, state.session.PortSettings);
    }
    // Opens device and identifies the drive; true when it is online.
    bool connect(const QString &device)
    {
        if (open(device) != 1)
            return false;
        link.ConnectDrive();
        return state.session.DriveOnline;
    }
};
using PtyLink = BasicPortLink<SerialTransport>;
using NetLink = BasicPortLink<PortTransport>;

// The simulator behind a real pseudo-terminal. A base of its own so that it is built
// before the link and goes after it.
struct SimBehindLine
{
    SimProcess sim;
    explicit SimBehindLine(const QStringList &arguments) : sim(arguments) {}
};

// The tool's link on the simulator behind a real pseudo-terminal and the real
// serial port, in a fresh application folder.
struct PtyWorld : SimBehindLine, PtyLink
{
    explicit PtyWorld(const QStringList &arguments = {}) : SimBehindLine(arguments) {}

    // Starts the simulator and opens its line; false when either fails.
    bool start() { return sim.start() && open(sim.devicePath()) == 1; }
    // Starts, opens and identifies the drive; true when it is online.
    bool startOnline() { return sim.start() && connect(sim.devicePath()); }
};

// The same with a stand-in main window the test registers its windows with.
struct PtyShellWorld : PtyWorld
{
    using PtyWorld::PtyWorld;
    TestShell shell{state, link, person};
};
