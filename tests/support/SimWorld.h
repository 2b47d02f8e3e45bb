#pragma once

#include "LoopbackTransport.h"
#include "ScriptedPersonService.h"
#include "TestShell.h"
#include "app/AppState.h"
#include "app/DriveIdentity.h"
#include "link/DriveLink.h"
#include "link/FrameCodec.h"
#include "model/SimLine.h"

#include <QDir>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <array>

// A fresh application in a temporary folder whose link talks to the drive simulator
// in-process over a loopback line on a virtual clock: the port is open, the drive
// not yet identified (tests that want it online call link.ConnectDrive()).
// Person is the scripted person the link and windows answer to.
template<typename Person = ScriptedPersonService>
struct BasicSimWorld
{
    QTemporaryDir folder;
    SimLine line;
    LoopbackTransport transport{line};
    AppState state;
    Person person;
    DriveLink link{LinkStateOf(state), transport, person};
    IdentityFollower identity{state, link};

    explicit BasicSimWorld(const SimConfig &config = {}, const QList<int> &axes = {1}) : line(axes, config)
    {
        InitApplication(state, folder.path());
        state.session.PortDevice = QStringLiteral("loopback");
        link.OpenSerialPort(1, state.session.PortSettings);
    }
    BasicSimWorld(const BasicSimWorld &) = delete;
    BasicSimWorld &operator=(const BasicSimWorld &) = delete;

    DriveModel &drive(int axis = 1) { return *line.axis(axis); }
    // Puts a 16-bit word into a parameter of axis 1 (values above 32767 wrap).
    void set(int parameter, int value) { drive().setParameter(parameter, qint16(quint16(value))); }
    VirtualClock &clock() { return transport.virtualClock(); }
    qint64 now() { return transport.virtualClock().nowUs(); }
    // A fault of the simulated line from now on.
    void fault(SimLine::FaultKind kind, qint64 argument = 0) { line.injectFault(kind, argument, now()); }
    // A fault of the drive's set-up (axis 1) from now on, or its end.
    void setupFault(SimSetupTools::Fault kind, bool on = true)
    {
        line.advanceTo(now());
        drive().setupTools().setFault(kind, on);
    }
    // The enable input of axis 1 (80 bit 2; torque enabled while on).
    void enable(bool on)
    {
        line.advanceTo(now());
        drive().setupTools().setEnabled(on);
    }
    // A file in the application folder, as the file dialogs return it.
    QString path(const QString &name) const { return QDir::toNativeSeparators(folder.filePath(name)); }
    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }

    // Requests the tool has sent to axis 1 so far.
    int stores() const { return int(transport.written().count(BuildFrame(QByteArrayLiteral("1ST")))); }
    int writes() const { return int(transport.written().count(QByteArray(1, Frame::STX) + "1W")); }
    int writesOf(int parameter) const
    {
        return int(transport.written().count(QByteArray(1, Frame::STX) + "1W" + ParameterCharacter(parameter)));
    }
    int readsOf(int parameter) const
    {
        return int(transport.written().count(QByteArray(1, Frame::STX) + "1R" + ParameterCharacter(parameter)));
    }

    // The drive parameters 0..95 of axis 1, as a parameter file holds them.
    std::array<qint16, 96> snapshot() const
    {
        std::array<qint16, 96> values{};
        for (int n = 0; n < 96; ++n)
            values[n] = line.axis(1)->parameter(n);
        return values;
    }
    // Every drive parameter 0..95 of axis 1 given another value (another drive word too).
    void scramble()
    {
        SimConfig other = drive().config();
        other.polePairs = drive().config().polePairs == 2 ? 4 : 2;
        drive().setParameter(0, qint16(DriveModel::driveWord(other)));
        for (int n = 1; n < 96; ++n)
            drive().setParameter(n, qint16(drive().parameter(n) ^ 0x0155));
    }
};

// The same with a stand-in main window over it; the test registers its windows.
template<typename Person = ScriptedPersonService>
struct BasicShellWorld : BasicSimWorld<Person>
{
    using BasicSimWorld<Person>::BasicSimWorld;
    TestShell shell{this->state, this->link, this->person};
};

using SimWorld = BasicSimWorld<>;
using ShellWorld = BasicShellWorld<>;
