#pragma once

#include <QString>
#include <optional>

class DriveLink;
struct AppState;

// The housings a drive of the family comes in.
enum class DriveHousing { None, Compact, Large, Medium, Mini, Small };

struct DriveSizeClass
{
    DriveHousing housing = DriveHousing::None;
    QString name; // put before the model: "Compact ", "Mini3 ", "Small AT", ...

    friend bool operator==(const DriveSizeClass &, const DriveSizeClass &) = default;
};

// Compact drives are known by their firmware; the others need parameter 89
// ("Power modules"). Without it no size class is known.
bool SizeClassNeedsPowerModules(int firmwareVersion);
DriveSizeClass ClassifyDrive(int firmwareVersion, int nominalCurrent, std::optional<int> powerModules);

// The firmware panel: the version alone for the "Firmware "/"Firmw. " labels,
// the label whole otherwise.
QString DrvInfoFirmwareText(const QString &firmwareLabel);

// Everything the drive information window shows.
struct DrvInfoContent
{
    QString driveType; // size class name + model; empty when no class is known
    QString serialNumber;
    QString firmware;
    bool betaVisible = false;
    QString maxCurrent;
    QString nominalCurrent;
    QString lineVoltage;
    DriveHousing housing = DriveHousing::None;
};

// From the identity the connection read; reads parameter 89 of the current axis
// unless the firmware tells the class.
DrvInfoContent BuildDrvInfoContent(const AppState &state, DriveLink &link);
