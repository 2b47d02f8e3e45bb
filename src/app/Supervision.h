#pragma once

#include "link/DriveSession.h"

#include <QString>
#include <functional>

struct AppState;
class DriveLink;

// Heatsink temperature panel: blue when cold, pure red from 60 °C on.
Rgb HeatsinkColour(int celsius);
QString HeatsinkText(int celsius);

// What the person is told when the connection of a network port drops: the port, the
// cause the transport gave, and that the drive is offline now.
QString LineLossText(const QString &portName, const QString &cause);

// The main window's periodic check of the drive (timer TimerOnOffLineTest, 450 ms):
// a cycle of four ticks with alarm and status polls on ticks 2 and 4, connection check,
// heatsink temperature and port reopening on tick 4, motor state, calibration text and
// pending scope measurement on every tick. The windows plug in through the hooks; a
// hook left empty is simply skipped.
class Supervision
{
public:
    static constexpr int IntervalMs = 450;
    static constexpr int HeatsinkParameter = 66;
    static constexpr int CalibrationStepParameter = 57;
    static constexpr int ScopeRunningParameter = 41;

    struct Hooks
    {
        // True while the main window is the active window of the desktop.
        std::function<bool()> mainWindowActive;
        std::function<void()> sendBackgroundToBack;
        std::function<void()> refreshAlarms;
        // View "&Status" / "&Motor State" carry their check marks.
        std::function<bool()> statusShown;
        std::function<void()> refreshStatus;
        std::function<bool()> motorStateShown;
        std::function<void()> refreshMotorState;
        // Shows or hides ButtonSaveF2, the plain button lying over the flash button.
        std::function<void(bool visible)> showSaveF2;
        // Calibration window: the step read from the drive while CalibrationRunning is set.
        std::function<void(int step)> calibrationStep;
        // Two-channel scope: the recorder finished (or stopped answering); fetch the samples.
        std::function<void()> scopeMeasureFinished;
        // The open port stopped working and its transport said why (a network
        // connection dropped): once per loss, with LineLossText.
        std::function<void(const QString &text)> lineLost;
    };

    Supervision(AppState &state, DriveLink &link);

    Hooks &hooks() { return m_hooks; }

    // One tick of the timer.
    void Tick();

    // 1..4 within the cycle, 0 after tick 4.
    int SupervisionTick() const { return m_tick; }
    bool saveF2Visible() const { return m_saveF2Visible; }

private:
    void tick();
    // Tells of a lost line once: the flag stays until the port works again, so every
    // reader that meets the dead port (and every failed reopen) adds nothing.
    void noticeLineLoss();
    bool mainWindowActive() const { return m_hooks.mainWindowActive && m_hooks.mainWindowActive(); }
    // False when the drive was taken as offline by a failed temperature read.
    bool checkConnection();
    void takeOffline();

    AppState &m_state;
    DriveLink &m_link;
    Hooks m_hooks;
    int m_tick = 0;
    bool m_saveF2Visible = false;
    bool m_inTick = false;
    bool m_lossTold = false;
};
