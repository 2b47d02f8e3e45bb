#pragma once

#include "FirmwareCatalogue.h"
#include "SimWorld.h"
#include "app/Supervision.h"
#include "scope/ScopeAcquisition.h"
#include "scope/ui/Oscillo.h"
#include "shell/ui/WindowTable.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

// The two-channel scope measuring on the simulated drive (identified, the catalogue
// of firmware 2020), with the supervision whose tick finds the drive's record done.
struct ScopeMeasureWorld : ShellWorld
{
    Supervision supervision{state, link};
    bool collectDue = false;

    ScopeMeasureWorld()
    {
        LoadFirmwareCatalogue(state, 2020);
        link.ConnectDrive();
        supervision.hooks().scopeMeasureFinished = [this] { collectDue = true; };
    }

    // The scope's waits move the virtual clock on (10 ms a turn).
    void pumpOf(Oscillo *scope)
    {
        scope->acquisition().setEventPump([this] {
            clock().advanceBy(10'000);
            QCoreApplication::processEvents();
        });
    }

    // A scope in a frame of the multi-document area, as in the main window.
    Oscillo *scopeInFrame()
    {
        auto *scope = new Oscillo(shell, WindowRowOf(WindowKind::Scope));
        pumpOf(scope);
        QMdiSubWindow *frame = shell.area().addSubWindow(scope);
        shell.area().resize(1000, 640);
        shell.area().show();
        frame->show();
        return scope;
    }

    // Supervision ticks (450 ms apart) until one finds the record done, then the scope
    // collects it; false when none does within maxTicks.
    bool collect(Oscillo *scope, int maxTicks = 40)
    {
        for (int i = 0; i < maxTicks; ++i) {
            clock().advanceBy(450'000);
            supervision.Tick();
            if (collectDue) {
                collectDue = false;
                scope->StartMeasure_suite();
                return true;
            }
        }
        return false;
    }
};
