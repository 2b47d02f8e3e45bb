#pragma once

#include "LoopbackTransport.h"
#include "ScriptedPersonService.h"
#include "model/SimLine.h"
#include "shell/ui/VantorApplication.h"
#include "shell/ui/start.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <memory>

// A name for the program's single-instance check that no other test run shares.
inline QString UniqueInstanceName(const QString &test)
{
    static int count = 0;
    return QStringLiteral("vantor-%1-test-%2-%3").arg(test).arg(QCoreApplication::applicationPid()).arg(++count);
}

// The whole program (start-up, main window) on the drive simulator in-process, in a
// fresh application folder, with no splash pause. A test may adjust the options
// before launch().
template<typename Person = ScriptedPersonService>
struct BasicSimApplication
{
    QTemporaryDir dir;
    SimLine line;
    LoopbackTransport loopback{line};
    Person person;
    VantorApplication::Options options;
    std::unique_ptr<VantorApplication> app;

    explicit BasicSimApplication(const QString &instanceName)
    {
        options.appFolder = dir.path();
        options.person = &person;
        options.transport = &loopback;
        options.splashMinimumMs = 0;
        options.instanceName = instanceName;
    }
    BasicSimApplication(const BasicSimApplication &) = delete;
    BasicSimApplication &operator=(const BasicSimApplication &) = delete;

    // Builds the program and runs its start-up; false when it did not start.
    bool launch()
    {
        app = std::make_unique<VantorApplication>(options);
        return app->Start();
    }
    ::start &mainWindow() { return *app->mainWindow(); }
};

using SimApplication = BasicSimApplication<>;
