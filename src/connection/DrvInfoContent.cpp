/*
 * Fills the drive information window from the identity read at connection, classifying the drive's
 * housing from its firmware, nominal current and, when needed, the power-module count read from
 * parameter 89.
 */
#include "connection/DrvInfoContent.h"

#include "app/AppState.h"
#include "link/DriveLink.h"
#include "params/ValueFormat.h"

namespace
{
constexpr int PowerModulesParameter = 89;
}

bool SizeClassNeedsPowerModules(int firmwareVersion)
{
    // Firmware 6000 to 6999 identifies a Compact drive; every other version needs the power-module
    // count.
    return firmwareVersion < 6000 || firmwareVersion > 6999;
}

DriveSizeClass ClassifyDrive(int firmwareVersion, int nominalCurrent, std::optional<int> powerModules)
{
    if (!SizeClassNeedsPowerModules(firmwareVersion))
        return {DriveHousing::Compact, QStringLiteral("Compact ")};
    if (!powerModules)
        return {};
    const int modules = *powerModules;
    // At 20 A nominal or more, exactly 30 modules means Medium and any other count means Large.
    if (nominalCurrent >= 20) {
        if (modules == 30)
            return {DriveHousing::Medium, QStringLiteral("Medium ")};
        return {DriveHousing::Large, QStringLiteral("Large ")};
    }
    // Below 20 A the module count picks the class, e.g. 85 gives "Mini3 "; counts under 64 or
    // above 127 fall through to "Small ".
    if (modules >= 64 && modules <= 79)
        return {DriveHousing::Mini, QStringLiteral("Mini ")};
    if (modules >= 80 && modules <= 89)
        return {DriveHousing::Mini, QStringLiteral("Mini3 ")};
    if (modules >= 90 && modules <= 127)
        return {DriveHousing::Small, QStringLiteral("Small AT")};
    return {DriveHousing::Small, QStringLiteral("Small ")};
}

QString DrvInfoFirmwareText(const QString &firmwareLabel)
{
    // "Firm" matches both "Firmware " and "Firmw. ", leaving only the version.
    if (firmwareLabel.contains(QLatin1String("Firm")))
        return LastWord(firmwareLabel);
    return firmwareLabel;
}

DrvInfoContent BuildDrvInfoContent(const AppState &state, DriveLink &link)
{
    const DriveSession &session = state.session;
    DrvInfoContent content;
    // Each value starts with a space to keep it off the label's edge.
    content.serialNumber = QStringLiteral(" ") + QString::number(session.SerialNumber);
    content.maxCurrent = QStringLiteral(" ") + QString::number(session.MaxDriveCurrent) + QStringLiteral(" A");
    content.nominalCurrent = QStringLiteral(" ") + QString::number(session.NominalDriveCurrent) + QStringLiteral(" A");
    content.lineVoltage = QStringLiteral(" ") + QString::number(session.LineVoltage) + QStringLiteral(" V");
    content.firmware = DrvInfoFirmwareText(state.captions.Firmware);
    content.betaVisible = state.captions.BetaVisible;

    std::optional<int> powerModules;
    // Parameter 89 is read only when the firmware cannot tell the class; a failed read leaves no
    // class and an empty drive type.
    if (SizeClassNeedsPowerModules(session.FirmwareVersion)) {
        const ReadResult read = link.ReadParameter(session.AxisNumber, PowerModulesParameter);
        if (read.isValue())
            powerModules = read.toInt();
    }
    const DriveSizeClass sizeClass = ClassifyDrive(session.FirmwareVersion, session.NominalDriveCurrent, powerModules);
    content.housing = sizeClass.housing;
    if (sizeClass.housing != DriveHousing::None)
        content.driveType = sizeClass.name + LastWord(state.captions.DriveType);
    return content;
}
