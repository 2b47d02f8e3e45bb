#include "core/PersonService.h"
#include "core/Rounding.h"
#include "link/DriveLink.h"

void DriveLink::ShowDriveOffline()
{
    m_state.session.DriveOnline = false;
    if (m_listener)
        m_listener->driveOffline();
}

void DriveLink::identificationFailed(int parameter)
{
    ShowDriveOffline();
    // Once while it stays offline: every later try adds only its own time-out.
    if (m_offlineNoted)
        return;
    m_offlineNoted = true;
    m_onlineNoted = false;
    noteLine({QStringLiteral("drive offline"), QStringLiteral("axis %1").arg(m_state.session.AxisNumber),
              QStringLiteral("no valid reply to the read of P%1 during the identification").arg(parameter), true});
}

void DriveLink::ConnectDrive()
{
    // Refused, the drive keeps the state it had: nothing was learnt about it.
    if (refuseExchange())
        return;
    const ExchangeScope exchange(*this);
    DriveSession &session = m_state.session;
    const int axis = session.AxisNumber;

    const bool wasOnline = session.DriveOnline;
    session.DriveOnline = true;
    const ReadResult firmware = ReadParameter(axis, 73);
    if (!firmware.isValue()) {
        identificationFailed(73);
        return;
    }
    session.FirmwareVersion = firmware.toInt();

    struct IdentityField
    {
        int parameter;
        int *field;
    };
    const IdentityField identity[] = {
        {86, &session.MaxDriveCurrent},  {87, &session.NominalDriveCurrent},
        {90, &session.LineVoltage},      {95, &session.SerialNumber},
        {96, &session.FirmwareAbilities},
    };
    for (const IdentityField &item : identity) {
        const ReadResult result = ReadParameter(axis, item.parameter);
        if (!result.isValue()) {
            identificationFailed(item.parameter);
            return;
        }
        *item.field = result.toInt();
    }
    const ReadResult speed = ReadParameter(axis, 23);
    if (!speed.isValue()) {
        identificationFailed(23);
        return;
    }
    session.SpeedLimitRpm = int(RoundHalfEven(double(float(speed.toInt()) * 0.925f)));
    // The drive word (motor kind, feedback kind and pole pairs, decoded by the read) and
    // the control mode, which decides the scale of the command. On a line not yet found
    // out they go back to back: the same requests, and the line shows what it carries.
    ReadResult driveWord = ReadResult::error();
    ReadResult controlMode = ReadResult::error();
    if (session.OverlappedReads == OverlappedReadMode::Automatic && lineOverlap() == LineOverlap::Unknown) {
        readPairOverlapped(axis, 0, 26, driveWord, controlMode);
    } else {
        driveWord = ReadParameter(axis, 0);
        if (driveWord.isValue())
            controlMode = ReadParameter(axis, 26);
    }
    if (!driveWord.isValue()) {
        identificationFailed(0);
        return;
    }
    session.SetupToolsAvailable = (session.FirmwareAbilities & (1 << 14)) != 0;
    if (!wasOnline || !m_onlineNoted) {
        m_offlineNoted = false;
        m_onlineNoted = true;
        noteLine({QStringLiteral("drive online"),
                  QStringLiteral("axis %1 identified, firmware %2").arg(axis).arg(session.FirmwareVersion), QString()});
    }

    // A failed read of the control mode leaves the drive online.
    if (m_listener)
        m_listener->driveIdentified(controlMode);
}

// ---- Drive commands ---------------------------------------------------------

bool DriveLink::IsTorqueEnabled()
{
    if (m_person.isCtrlDown())
        return false;
    // The check cannot be made now: the function must not run.
    if (refuseExchange())
        return true;
    const ExchangeScope exchange(*this);
    m_state.session.DriveOnline = true;
    const ReadResult status = ReadParameter(m_state.session.AxisNumber, 64);
    if (!status.isValue())
        return false;
    if (status.toInt() & 0x8000)
        return false;
    const EventsRunScope events(*this);
    m_person.showMessage(QStringLiteral("Torque enable detected !\nPlease, switch torque disable and try to start function again."),
                         QStringLiteral("Function ABORTED"), PersonService::Icon::Stop);
    return true;
}

void DriveLink::StoreParametersInDrive()
{
    if (refuseExchange())
        return;
    if (!m_state.flags.PendingRestore.isEmpty()) {
        m_person.showMessage(QStringLiteral("Not stored: %1.").arg(m_state.flags.PendingRestore), QStringLiteral("Warning"),
                             PersonService::Icon::Exclamation);
        return;
    }
    const ExchangeScope exchange(*this);
    if (IsTorqueEnabled())
        return;
    SendCommand(m_state.session.AxisNumber, QByteArrayLiteral("ST"));
    WaitSeconds(0.1);
    m_state.flags.ParametersStored = true;
    m_state.flags.UnsavedChanges = false;
    m_state.flags.LastWrittenParameter = -1;
    ++m_state.flags.StoresSent;
    ConnectDrive();
}

void DriveLink::RestartDrive()
{
    if (refuseExchange())
        return;
    const ExchangeScope exchange(*this);
    if (!m_state.flags.DownloadInProgress && IsTorqueEnabled())
        return;
    SendCommand(m_state.session.AxisNumber, QByteArrayLiteral("CH"));
    // Two seconds for the control unit to start again; a dot every 0.4 s for the download window.
    for (int slice = 1; slice <= 5; ++slice) {
        WaitSeconds(0.4);
        if (slice < 5 && m_state.flags.DownloadInProgress) {
            const EventsRunScope events(*this);
            emit restartWaitDot();
        }
    }
    m_state.flags.DriveRestarted = true;
    m_state.flags.UnsavedChanges = false;
    m_state.flags.LastWrittenParameter = -1;
    ConnectDrive();
}
