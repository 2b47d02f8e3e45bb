#include "app/Supervision.h"

#include "app/AppState.h"
#include "link/DriveLink.h"
#include "params/ValueFormat.h"

#include <algorithm>

Rgb HeatsinkColour(int celsius)
{
    const double t = std::clamp(celsius, 0, 60);
    const double red = 255.0 * t / 60.0;
    return Rgb{int(RoundHalfEven(red)), 0, int(RoundHalfEven(255.0 - red))};
}

QString HeatsinkText(int celsius)
{
    return QString::number(celsius) + QStringLiteral("°C");
}

QString LineLossText(const QString &portName, const QString &cause)
{
    return QStringLiteral("%1: %2\nDrive Offline").arg(portName, cause);
}

Supervision::Supervision(AppState &state, DriveLink &link) : m_state(state), m_link(link)
{
}

void Supervision::Tick()
{
    // A tick that lets events run (a message box of a command, a list read) must not
    // start another one inside it.
    // Nor may it speak while an exchange is in progress (a save reminder is up in the
    // middle of a write): the turn is skipped, the cycle goes on with the next tick.
    if (m_inTick || m_state.flags.DownloadInProgress || m_link.busy() || m_link.reserved())
        return;
    m_inTick = true;
    struct Leave
    {
        bool &flag;
        ~Leave() { flag = false; }
    } leave{m_inTick};

    // Before and after the tick's own exchanges: a window may have met the loss since
    // the last tick, or this tick's reads meet it now.
    noticeLineLoss();
    tick();
    noticeLineLoss();
}

void Supervision::tick()
{
    if (mainWindowActive() && m_hooks.sendBackgroundToBack)
        m_hooks.sendBackgroundToBack();

    ++m_tick;
    if (m_tick == 2 || m_tick == 4) {
        if (m_hooks.refreshAlarms)
            m_hooks.refreshAlarms();
        if (m_hooks.statusShown && m_hooks.statusShown() && m_hooks.refreshStatus)
            m_hooks.refreshStatus();
        // Blinks while changes are not stored in the drive; steady otherwise.
        m_saveF2Visible = m_state.flags.UnsavedChanges ? !m_saveF2Visible : false;
        if (m_hooks.showSaveF2)
            m_hooks.showSaveF2(m_saveF2Visible);
    }
    if (m_tick == 4) {
        m_tick = 0;
        if (!checkConnection())
            return;
    }

    if (m_hooks.motorStateShown && m_hooks.motorStateShown() && m_hooks.refreshMotorState)
        m_hooks.refreshMotorState();

    if (m_state.flags.CalibrationRunning) {
        const ReadResult step = m_link.ReadParameter(m_state.session.AxisNumber, CalibrationStepParameter);
        if (step.isValue() && m_hooks.calibrationStep)
            m_hooks.calibrationStep(step.toInt());
    }

    if (m_state.flags.ScopeMeasurePending && m_state.session.DriveOnline) {
        const ReadResult running = m_link.ReadParameter(m_state.session.AxisNumber, ScopeRunningParameter);
        // A recorder that stops answering counts as finished; the scope's own reads report it.
        if (!running.isValue() || running.toInt() == 0) {
            m_state.flags.ScopeMeasurePending = false;
            if (m_hooks.scopeMeasureFinished)
                m_hooks.scopeMeasureFinished();
        }
    }
}

bool Supervision::checkConnection()
{
    DriveSession &session = m_state.session;
    m_link.ConnectDrive();
    if (session.DriveOnline) {
        const ReadResult temperature = m_link.ReadParameter(session.AxisNumber, HeatsinkParameter);
        if (!temperature.isValue()) {
            m_link.noteLine({QStringLiteral("drive offline"), QStringLiteral("axis %1").arg(session.AxisNumber),
                             QStringLiteral("no valid reply to the read of P%1 (heatsink temperature)").arg(HeatsinkParameter), true});
            takeOffline();
            return false;
        }
        m_state.captions.TemperatureText = HeatsinkText(temperature.toInt());
        m_state.captions.TemperatureColour = HeatsinkColour(temperature.toInt());
        emit m_state.events.captionsChanged();
        return true;
    }
    // The device may have gone and come back: reopen the port, but only while the person
    // works in this tool, so another program can have the port meanwhile.
    if (mainWindowActive()) {
        // Reopening forgets why the line was lost: say it first.
        noticeLineLoss();
        const QString fault = m_link.transport().lineFault();
        m_link.noteLine({QStringLiteral("reconnect"), QStringLiteral("the port is opened again"),
                         fault.isEmpty() ? QStringLiteral("the drive does not answer") : fault});
        m_link.ClosePort();
        m_link.OpenSerialPort(session.PortNumber, session.PortSettings);
        m_link.ConnectDrive();
    }
    m_link.ConnectDrive();
    return true;
}

void Supervision::noticeLineLoss()
{
    const DriveSession &session = m_state.session;
    // A transport that says why has closed itself: the line is gone until reopened.
    const QString cause = m_link.transport().lineFault();
    if (cause.isEmpty()) {
        if (session.PortUsable)
            m_lossTold = false;
        return;
    }
    if (m_lossTold)
        return;
    m_lossTold = true;
    // Offline at once, not at the next connection check: the box and the panels agree.
    if (session.DriveOnline)
        takeOffline();
    if (m_hooks.lineLost)
        m_hooks.lineLost(LineLossText(session.PortName, cause));
}

void Supervision::takeOffline()
{
    m_state.captions.CalibrationMenuVisible = false;
    m_link.ShowDriveOffline();
}
