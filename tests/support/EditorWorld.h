#pragma once

#include "SimWorld.h"
#include "editor/ui/Param.h"
#include "shell/ui/WindowTable.h"

#include <QTest>
#include <QTimer>

// The parameter editor against the simulated drive, identified as at start-up.
struct EditorWorld : ShellWorld
{
    explicit EditorWorld(const SimConfig &config = {}) : ShellWorld(config)
    {
        link.ConnectDrive();
        shell.registerWindow(WindowKind::ParameterEditor, [this](int) { return new Param(shell, WindowRowOf(WindowKind::ParameterEditor)); });
    }

    // Opens the editor, active, its timer stopped: the tests tick it.
    Param *open()
    {
        auto *editor = qobject_cast<Param *>(shell.openWindow(WindowKind::ParameterEditor));
        if (!editor)
            qFatal("no parameter editor");
        editor->activateWindow();
        if (!QTest::qWaitForWindowActive(editor))
            qFatal("editor not active");
        editor->refreshTimer()->stop();
        return editor;
    }
};

// Every group of four rows read once: the display is rewritten.
inline void FullRefresh(Param *editor)
{
    for (int tick = 0; tick < 4; ++tick)
        editor->TimerRefresh_Timer();
}
