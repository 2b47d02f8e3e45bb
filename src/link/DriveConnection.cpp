#include "app/AppState.h"
#include "app/PersonService.h"
#include "link/DriveLink.h"
#include "params/Catalogue.h"
#include "params/ValueFormat.h"

namespace
{
QString DriveDesignation(int lineVoltage)
{
    if (lineVoltage <= 230)
        return QStringLiteral("type PA");
    if (lineVoltage == 400)
        return QStringLiteral("type PB");
    if (lineVoltage == 480)
        return QStringLiteral("type PC");
    return QStringLiteral("type PX");
}

const int CurrentScaledByMaximum[] = {3, 4, 10};
const int CurrentScaledByPeak[] = {67, 182, 183, 184, 185, 186, 187};
}

void DriveLink::ShowDriveOffline()
{
    DriveSession &session = m_state.session;
    MainCaptions &captions = m_state.captions;
    session.DriveOnline = false;
    captions.DriveType = QStringLiteral("Drive Offline");
    captions.Firmware.clear();
    captions.BetaVisible = false;
    captions.SoftwareEnableVisible = false;
    captions.AxisPanel = QStringLiteral("Axis %1").arg(session.AxisNumber);
    captions.TemperatureText.clear();
    captions.TemperatureColour = Rgb{192, 192, 192};
    captions.MotorType = QStringLiteral("Motor :");
    captions.FeedbackType = QStringLiteral("Feedback :");
    emit m_state.events.captionsChanged();
}

void DriveLink::ConnectDrive()
{
    DriveSession &session = m_state.session;
    MainCaptions &captions = m_state.captions;
    ParameterCatalogue &catalogue = m_state.catalogue;
    const int axis = session.AxisNumber;

    session.DriveOnline = true;
    const ReadResult firmware = ReadParameter(axis, 73);
    if (!firmware.isValue()) {
        ShowDriveOffline();
        return;
    }
    session.FirmwareVersion = firmware.toInt();
    // A drive coming back from offline always gets a fresh catalogue.
    if (captions.DriveType.isEmpty() || captions.DriveType.contains(QLatin1String("Offline")))
        session.CatalogueKey = -1;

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
            ShowDriveOffline();
            return;
        }
        *item.field = result.toInt();
    }
    const ReadResult speed = ReadParameter(axis, 23);
    if (!speed.isValue()) {
        ShowDriveOffline();
        return;
    }
    session.SpeedLimitRpm = int(RoundHalfEven(double(float(speed.toInt()) * 0.925f)));
    if (!ReadParameter(axis, 0).isValue()) {
        ShowDriveOffline();
        return;
    }

    captions.AxisPanel = QStringLiteral("Axis %1").arg(axis);
    QString current = QString::number(session.NominalDriveCurrent);
    if (current.size() == 1)
        current.prepend(QLatin1Char('0'));
    captions.DriveType = QStringLiteral("Drive ") + DriveDesignation(session.LineVoltage) + current;

    AdjustGroup &motorGroup = m_state.lists.AdjustGroupTable[1];
    const int motorRows = session.MotorType == 1 ? 8 : 6;
    if (motorGroup.count != motorRows) {
        motorGroup.count = motorRows;
        emit m_state.events.adjustGroupCountChanged(1);
    }

    const qint64 key = qint64(session.FirmwareVersion) + 65536LL * session.MotorType + 1048576LL * session.FeedbackType;
    const bool identityChanged = key != session.CatalogueKey;
    if (identityChanged)
        LoadBaseCatalogue(m_state);

    const float maximumScale = float(double(session.MaxDriveCurrent) / 32767.0);
    const float peakScale = float(2.0 * 1.414 * double(session.MaxDriveCurrent) / 32767.0);
    for (int n : CurrentScaledByMaximum)
        catalogue.setScale(n, Scale::single(maximumScale));
    for (int n : CurrentScaledByPeak)
        catalogue.setScale(n, Scale::single(peakScale));

    if (identityChanged) {
        ApplyFirmwareCatalogue(m_state);
        session.CatalogueKey = key;
    }

    const ReadResult controlMode = ReadParameter(axis, 26);
    if (controlMode.isValue() && controlMode.toInt() == 1) {
        const double peak = catalogue.scale(67).value;
        catalogue.setScale(50, Scale::single(float(peak / 2.0)));
        catalogue.setUnit(50, QStringLiteral("Apeak"));
        catalogue.setScale(29, Scale::single(float(peak * 240.0 / 2.0)));
        catalogue.setUnit(29, QStringLiteral("A/s"));
    } else {
        const bool fastSpeeds = controlMode.isValue() && (session.FirmwareAbilities & 0x2)
            && qAbs(session.SpeedLimitRpm) > 6000;
        session.DigitalCommandScale = fastSpeeds ? 0.4625f : 0.23125f;
        catalogue.setScale(50, Scale::single(session.DigitalCommandScale));
    }

    if (session.FirmwareAbilities & (1 << 10))
        catalogue.bits().setLabel(96, 10, QStringLiteral("Software Limits"));
    session.SetupToolsAvailable = (session.FirmwareAbilities & (1 << 14)) != 0;
    if (session.SetupToolsAvailable) {
        catalogue.bits().setLabel(64, 6, QStringLiteral("Setup mode"));
        catalogue.bits().setLabel(96, 14, QStringLiteral("Setup tools"));
    }
    emit m_state.events.captionsChanged();
}

// ---- Drive commands ---------------------------------------------------------

bool DriveLink::IsTorqueEnabled()
{
    if (m_person.isCtrlDown())
        return false;
    m_state.session.DriveOnline = true;
    const ReadResult status = ReadParameter(m_state.session.AxisNumber, 64);
    if (!status.isValue())
        return false;
    if (status.toInt() & 0x8000)
        return false;
    m_person.showMessage(QStringLiteral("Torque enable detected !\nPlease, switch torque disable and try to start function again."),
                         QStringLiteral("Function ABORTED"), PersonService::Icon::Stop);
    return true;
}

void DriveLink::StoreParametersInDrive()
{
    if (IsTorqueEnabled())
        return;
    SendCommand(m_state.session.AxisNumber, QByteArrayLiteral("ST"));
    WaitSeconds(0.1);
    m_state.flags.ParametersStored = true;
    m_state.flags.UnsavedChanges = false;
    m_state.flags.LastWrittenParameter = -1;
    ConnectDrive();
}

void DriveLink::RestartDrive()
{
    if (!m_state.flags.DownloadInProgress && IsTorqueEnabled())
        return;
    SendCommand(m_state.session.AxisNumber, QByteArrayLiteral("CH"));
    // Two seconds for the control unit to start again; a dot every 0.4 s for the download window.
    for (int slice = 1; slice <= 5; ++slice) {
        WaitSeconds(0.4);
        if (slice < 5 && m_state.flags.DownloadInProgress)
            emit restartWaitDot();
    }
    m_state.flags.DriveRestarted = true;
    m_state.flags.UnsavedChanges = false;
    m_state.flags.LastWrittenParameter = -1;
    ConnectDrive();
}
