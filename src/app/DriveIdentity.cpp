/*
 * Adapts the model to the drive the link reports. IdentityFollower registers with the link while
 * it lives. driveOffline puts the main captions into their offline form. driveIdentified rebuilds
 * the captions and the motor group's row count, and resets and reapplies the catalogue only when
 * the identity key changes. The current scales are set again on every identification, between the
 * reset and the reapply. LoadCatalogueForIdentity runs the same reset-then-apply pair on its own.
 */
#include "app/DriveIdentity.h"

#include "app/AppState.h"
#include "params/Catalogue.h"

namespace
{
// Only voltages up to 230 and exactly 400 or 480 have their own letter; for example, 415 falls
// through to "type PX".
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

// Catalogue parameter numbers whose scale follows the drive's maximum current.
const int CurrentScaledByMaximum[] = {3, 4, 10};
// Catalogue parameter numbers whose scale follows the peak current, 2 × 1.414 times the maximum.
const int CurrentScaledByPeak[] = {67, 182, 183, 184, 185, 186, 187};

// The firmware number as the catalogue classifies it: the 10000 series counts as its 0 series.
int FirmwareClass(int version)
{
    // For example, 12999 becomes 2999 and 19500 becomes 9500; 20000 and above stay as they are.
    return version >= 10000 && version < 20000 ? version - 10000 : version;
}

} // namespace

void ResetCatalogue(AppState &state)
{
    LoadBaseCatalogue(state.catalogue);
    state.session.DigitalCommandScale = 0.23125f;
}

void ApplyIdentityCatalogue(AppState &state)
{
    ApplyFirmwareCatalogue(state.catalogue, state.lists, state.session, state.captions);
    // The flag is set before both signals are emitted, so a window reacting to them already finds
    // it set.
    state.flags.CatalogueChanged = true;
    emit state.events.catalogueApplied();
    emit state.events.captionsChanged();
}

void LoadCatalogueForIdentity(AppState &state)
{
    ResetCatalogue(state);
    ApplyIdentityCatalogue(state);
}

IdentityFollower::IdentityFollower(AppState &state, DriveLink &link) : m_state(state), m_link(link)
{
    m_link.setIdentityListener(this);
}

IdentityFollower::~IdentityFollower()
{
    // Clearing the registration leaves the link with no pointer to a destroyed follower.
    m_link.setIdentityListener(nullptr);
}

void IdentityFollower::driveOffline()
{
    MainCaptions &captions = m_state.captions;
    captions.DriveType = QStringLiteral("Drive Offline");
    captions.Firmware.clear();
    captions.BetaVisible = false;
    captions.SoftwareEnableVisible = false;
    captions.CalibrationMenuVisible = false;
    captions.AxisPanel = QStringLiteral("Axis %1").arg(m_state.session.AxisNumber);
    captions.TemperatureText.clear();
    captions.TemperatureColour = Rgb{192, 192, 192};
    captions.MotorType = QStringLiteral("Motor :");
    captions.FeedbackType = QStringLiteral("Feedback :");
    emit m_state.events.captionsChanged();
}

void IdentityFollower::driveIdentified(const ReadResult &controlMode)
{
    DriveSession &session = m_state.session;
    MainCaptions &captions = m_state.captions;
    ParameterCatalogue &catalogue = m_state.catalogue;

    // A drive coming back from offline always gets a fresh catalogue.
    if (captions.DriveType.isEmpty() || captions.DriveType.contains(QLatin1String("Offline")))
        session.CatalogueKey = -1;

    captions.AxisPanel = QStringLiteral("Axis %1").arg(session.AxisNumber);
    // The current is zero-padded to two digits: 400 V and 5 give "Drive type PB05", while 12 stays
    // "12".
    QString current = QString::number(session.NominalDriveCurrent);
    if (current.size() == 1)
        current.prepend(QLatin1Char('0'));
    captions.DriveType = QStringLiteral("Drive ") + DriveDesignation(session.LineVoltage) + current;

    AdjustGroup &motorGroup = m_state.lists.AdjustGroupTable[1];
    const int motorRows = session.MotorType == 1 ? 8 : 6;
    // The signal is emitted only on a real change, so an open motor window is rebuilt only then.
    if (motorGroup.count != motorRows) {
        motorGroup.count = motorRows;
        emit m_state.events.adjustGroupCountChanged(1);
    }

    // Firmware, motor and feedback are packed into one number: firmware 2999, motor 1 and feedback
    // 2 give 2999 + 65536 + 2097152 = 2165687.
    const qint64 key = qint64(session.FirmwareVersion) + 65536LL * session.MotorType + 1048576LL * session.FeedbackType;
    const bool identityChanged = key != session.CatalogueKey;
    if (identityChanged)
        ResetCatalogue(m_state);

    // The maximum current is spread over 32767 counts: with a maximum of 20, one count is about
    // 0.00061, and the peak scale is about 0.00173.
    const float maximumScale = float(double(session.MaxDriveCurrent) / 32767.0);
    const float peakScale = float(2.0 * 1.414 * double(session.MaxDriveCurrent) / 32767.0);
    for (int n : CurrentScaledByMaximum)
        catalogue.setScale(n, Scale::single(maximumScale));
    for (int n : CurrentScaledByPeak)
        catalogue.setScale(n, Scale::single(peakScale));

    if (identityChanged) {
        ApplyIdentityCatalogue(m_state);
        // The key is stored only after the apply, so the next identification of the same drive
        // skips both the reset and the apply.
        session.CatalogueKey = key;
    }

    // Only a readable control mode of 1 counts as current loop; the scale is then kept as it is.
    // An unreadable mode computes the speed scale with no abilities.
    const bool currentLoop = controlMode.isValue() && controlMode.toInt() == 1;
    if (!currentLoop)
        session.DigitalCommandScale = SpeedCommandScale(controlMode.isValue() ? session.FirmwareAbilities : 0,
                                                        session.SpeedLimitRpm);
    FollowLoopMode(catalogue, currentLoop, session.DigitalCommandScale);

    // The two firmware-bound menu items follow the drive identified now, also when
    // the catalogue was kept: they must never stay live for a drive that left.
    const int w = FirmwareClass(session.FirmwareVersion);
    // For example, 9500 or 19500 shows software enable, and 2999 or 12999 shows the calibration
    // menu.
    captions.SoftwareEnableVisible = w >= 9000 && w <= 9999;
    captions.CalibrationMenuVisible = w == 2999;

    if (session.FirmwareAbilities & (1 << 10))
        catalogue.bits().setLabel(96, 10, QStringLiteral("Software Limits"));
    if (session.SetupToolsAvailable) {
        catalogue.bits().setLabel(64, 6, QStringLiteral("Setup mode"));
        catalogue.bits().setLabel(96, 14, QStringLiteral("Setup tools"));
    }
    emit m_state.events.captionsChanged();
}
