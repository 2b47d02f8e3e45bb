#pragma once

#include <QString>
#include <array>
#include <cstdint>

// Numbers a serial port can carry on any of our platforms.
constexpr int HighestPortNumber = 255;

// How list reads use the line: "Automatic" keeps two requests on it where the line
// proves to carry them (a full-duplex line), "Always" as though it did (falling back
// with a notice when it garbles them), "Never" one request at a time.
enum class OverlappedReadMode { Automatic, Always, Never };

// Whether the port returns the bytes it sends (a two-wire RS-485 adapter hearing
// itself): "Automatic" recognises a request's exact echo ahead of its reply, "On"
// takes as many bytes as were sent as their echo, "Off" expects none.
enum class LineEchoMode { Automatic, On, Off };

// Process-wide connection state of the drive on the serial line.
struct DriveSession
{
    int PortNumber = 1;
    QString PortSettings = QStringLiteral("9600,n,8,1");
    QString PortName = QStringLiteral("COM1");
    // A device path chosen under "Other" (for example a pseudo-terminal); empty means COM<PortNumber>.
    QString PortDevice;
    bool PortUsable = false;
    int AxisNumber = 1;
    bool DriveOnline = false;
    // List reads keep two requests on the line; only a full-duplex line carries them.
    OverlappedReadMode OverlappedReads = OverlappedReadMode::Automatic;
    // Added to every reply time-out on a network port (its latency); serial lines wait as ever.
    int NetworkAllowanceMs = 50;
    LineEchoMode LineEcho = LineEchoMode::Automatic;

    int FirmwareVersion = 0;
    int MaxDriveCurrent = 0;
    int NominalDriveCurrent = 0;
    int LineVoltage = 0;
    int SerialNumber = 0;
    int FirmwareAbilities = 0;
    int SpeedLimitRpm = 0; // parameter 23 × 0.925, read at identification
    // The hardware version the program download read from the drive's loader, and the
    // serial number of the drive it belongs to; the identification cannot read it.
    int HardwareVersion = -1;
    int HardwareVersionSerial = 0;

    int MotorType = 0;
    int FeedbackType = 0;
    int MaxPolePairs = 6;
    bool ExtendedPolePairs = false;
    bool SetupToolsAvailable = false;
    float DigitalCommandScale = 0.23125f;
    qint64 CatalogueKey = -1;
};

// Flags shared by the windows and the drive link; all start clear.
struct ProcessFlags
{
    bool UnsavedChanges = false;
    int LastWrittenParameter = -1;
    bool QuietWrite = false;
    bool DriveRestarted = false;
    bool ParametersStored = false;
    bool CatalogueChanged = false;
    bool MainWindowClosing = false;
    int ProgressTotal = 0;
    bool DownloadInProgress = false;
    bool ScopeMeasurePending = false;
    bool ScopeStarting = false;
    bool EightChannelScopeOpen = false;
    int ScopeProgressTotal = 0;
    int BitEditorParameter = -1;
    int LastEnableState = 0;
    bool CalibrationRunning = false;
    bool FeedbackInfoMode = false;
    bool RestoringLayout = false;
    // Stores ("ST") sent by StoreParametersInDrive, so that what follows the stored
    // state notices them.
    int StoresSent = 0;
    // What a test command changed and could not put back yet (a swept gain): while
    // it is said here nothing is stored, so the drive's memory never keeps it.
    QString PendingRestore;
};

constexpr int ParameterCount = 208;

// Raw values by parameter number, as last read by ReadParameterList.
using LastReadValues = std::array<qint16, ParameterCount>;

struct Rgb
{
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const Rgb &, const Rgb &) = default;
};

// What the main window shows of the drive's identity. The drive link and the
// catalogue write it; the main window displays it when told it changed.
struct MainCaptions
{
    QString DriveType;        // BoxDriveInfo_LblDriveType
    QString AxisPanel;        // BoxAxisNumber
    QString TemperatureText;  // BoxDriveTemp
    Rgb TemperatureColour{192, 192, 192};
    QString MotorType = QStringLiteral("Motor :");       // BoxMotor_LblMotorType
    QString FeedbackType = QStringLiteral("Feedback :"); // BoxMotor_LblCaptorType
    QString Firmware;         // LblDriveFirmware
    bool BetaVisible = false; // LblBeta
    bool SoftwareEnableVisible = false; // MenuUtilities_soft_ena
    bool CalibrationMenuVisible = false;
};
