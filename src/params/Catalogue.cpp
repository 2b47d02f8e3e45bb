/*
 * Builds the table of drive parameter names, units, scales and bit labels, then adapts it to the
 * drive the session describes. LoadBaseCatalogue empties the catalogue and fills it from the base
 * tables below. ApplyFirmwareCatalogue then layers changes in a fixed order: firmware family,
 * motor type, feedback type, ability bits, two exact test versions. Because each step can define,
 * rename or undefine numbers an earlier one touched, that order decides what is left; at the end
 * it sets the identity captions and rebuilds DefinedParameterList. The loop-mode and current
 * helpers rescale a few command and current parameters. ApplyLoopModeScales reads 67's scale, so
 * it sees the drive-based peak only when ApplyCurrentScales has run before it.
 */
#include "params/Catalogue.h"

#include "params/FixedLists.h"
#include "params/ParameterCatalogue.h"

#include <cmath>

namespace
{
// What the adaptation changes, under the names the rules below use.
struct CatalogueTarget
{
    // All four members are references, so a target is only valid while the call that built it
    // runs. The helpers take it by const reference, yet they still change the catalogue, lists and
    // captions it refers to.
    ParameterCatalogue &catalogue;
    FixedLists &lists;
    // Only read: the firmware version, motor and feedback types, ability bits and the online flag.
    const DriveSession &session;
    MainCaptions &captions;
};

// One named parameter. An empty unit marks a value without a unit.
struct BaseEntry
{
    int number;
    const char *name;
    const char *unit;
};

// Names and units of the base catalogue; every other number keeps its default.
const BaseEntry BaseEntries[] = {
    {0, "Pair of motor Poles", "Pairs"},
    {1, "Resolver shift angle", "DEG"},
    {2, "Motor Thermostat n/o or n/c", ""},
    {3, "Maximum motor current", "Arms"},
    {4, "Nominal motor current", "Arms"},
    {5, "I2t motor", "ms"},
    {6, "Current loop Prop. gain (Kp)", ""},
    {7, "Current loop Integral gain (Ki)", ""},
    {8, "Current loop Diff. gain (Kd)", ""},
    {9, "Phase advance", ""},
    {10, "External I-limit/Loop select", "Arms"},
    {12, "Adj.factor sine/cosine", ""},
    {13, "Power down back-up", ""},
    {14, "Encoder input configuration", ""},
    {15, "Optional delay", ""},
    {17, "Encoder resolution", "ppr"},
    {18, "Encoder marker pulse width", ""},
    {19, "Encoder marker pulse position", "DEG"},
    {20, "Speed loop Proportional gain", ""},
    {21, "Speed loop Integral gain", ""},
    {22, "Speed loop Differential gain", ""},
    {23, "Maximum speed (for 10V input)", "RPM"},
    {24, "End limit switches n/o or n/c", ""},
    {25, "Direction stop", ""},
    {26, "Speed or Current loop control", ""},
    {27, "Digital/Analog/Other command", ""},
    {28, "Analog command offset", "mV"},
    {29, "Command slope", "RPM/s"},
    {30, "Monitoring Relay Rdy/Ala/Ena", ""},
    {31, "Enable hardware/serial/edge", ""},
    {32, "Watchdog soft.communication", ""},
    {33, "Alarm latch", ""},
    {34, "Encoder Dead Window", "rev/4096"},
    {35, "Motor brake delay", "ms"},
    {38, "SSI number total of bit", ""},
    {39, "SSI number of bit / revolution", ""},
    {40, "IU/CU cyclic transmit period", "ms"},
    {41, "Scope parameter 1", ""},
    {42, "Scope parameter 2", ""},
    {43, "Scope parameter 3", ""},
    {44, "Scope parameter 4", ""},
    {45, "Scope parameter 5", ""},
    {46, "Scope options", ""},
    {48, "IU/CU command", ""},
    {49, "Cyclic parameter address", ""},
    {50, "Digital command", "RPM"},
    {51, "Status disp.7 segment value", ""},
    {52, "Motor revolutions counter", "rev"},
    {53, "Encoder input counter", ""},
    {60, "Internal register1", ""},
    {61, "Internal register2", ""},
    {62, "Internal register3", ""},
    {63, "Internal register4", ""},
    {64, "Statusregister", ""},
    {65, "Alarm register", ""},
    {66, "Heatsink temperature", "\u00B0C"},
    {67, "Instant current", "Apeak"},
    {68, "Instant speed", "RPM"},
    {69, "Resolver position", "DEG"},
    {71, "Axis address", ""},
    {72, "Monitor version", ""},
    {73, "Firmware version", ""},
    {74, "FPGA version", ""},
    {80, "IO2 out", ""},
    {82, "FAN switch on temperature", ""},
    {83, "Control Unit ID", ""},
    {84, "Commutations dead time", ""},
    {85, "Options 2", ""},
    {86, "Maximum drive current", "Arms"},
    {87, "Nominal cont. drive current", "Arms"},
    {88, "Maximal drive I2t", ""},
    {89, "Power modules", ""},
    {90, "Line voltage input", "V"},
    {91, "Options 1", ""},
    {92, "Hardware version", ""},
    {93, "Delivery date", ""},
    {94, "Customer", ""},
    {95, "Serial Number", ""},
    {96, "Firmware abilities", ""},
    {97, "External analog.command 10V", "V"},
    {98, "External analog.command 2V5", "V"},
    {99, "Internal digital command", ""},
    {180, "Resolver sine", "Vp"},
    {181, "Resolver cosine", "Vp"},
    {182, "Current command", "Apeak"},
    {185, "Phase U current", "Apeak"},
    {186, "Phase V current", "Apeak"},
    {187, "Phase W current", "Apeak"},
    {188, "PWM phase U", ""},
    {189, "PWM phase V", ""},
    {190, "PWM phase W", ""},
    {192, "I2t threshold", ""},
    {193, "Instant I2t", ""},
};

// A label for one bit of a parameter's 16-bit word; bit runs 0..15.
struct BitEntry
{
    int number;
    int bit;
    const char *label;
};

// Applied after the names by LoadBaseCatalogue. The 16 labels of 65 are then copied onto 33, so
// each alarm bit and its latch bit read alike.
const BitEntry BaseBitLabels[] = {
    {14, 0, "Encoder input direct to output"},
    {14, 1, "Count reset on Z input"},
    {24, 0, "End switch 1 normally closed"},
    {24, 1, "End switch 2 normally closed"},
    {24, 15, "End switches special function"},
    {25, 0, "Stop positive speed command"},
    {25, 1, "Stop negative speed command"},
    {27, 0, "0=Digital 1=Analog speed cmd"},
    {27, 1, "IU or encoder speed command"},
    {30, 0, "0: ready, 1:alarm"},
    {30, 1, "relay on enable"},
    {46, 15, "No value saturation"},
    {51, 0, "Segment G"},
    {51, 1, "Segment F"},
    {51, 2, "Segment E"},
    {51, 3, "Segment D"},
    {51, 4, "Segment C"},
    {51, 5, "Segment B"},
    {51, 6, "Segment A"},
    {51, 7, "DP"},
    {64, 0, "Fault Int : Over or under voltage"},
    {64, 1, "FO/N Powermodule fault"},
    {64, 2, "FO/UP Powermodule fault"},
    {64, 3, "FO/VP Powermodule fault"},
    {64, 4, "FO/WP Powermodule fault"},
    {64, 7, "Limit stop"},
    {64, 8, "Thermostat Motor"},
    {64, 9, "V6 OK"},
    {64, 10, "Endswitch 1"},
    {64, 11, "Endswitch 2"},
    {64, 12, "IU input (Power down)"},
    {64, 13, "External I-limit/Loop select input"},
    {64, 14, "IU input (AC fail)"},
    {64, 15, "Torque enable/disable"},
    // The first character is the code of the drive's seven-segment display.
    {65, 0, "7 - Over- or under voltage"},
    {65, 1, "6 - Power module fault"},
    {65, 2, "d - (Earth fault (only if latched))"},
    {65, 3, "4 - Internal Over temperature"},
    {65, 4, "2 - I2t (only if latched)"},
    {65, 5, "5 - Resolver fault"},
    {65, 6, "b - Over speed (only if latched)"},
    {65, 7, "C - Motor Link fault"},
    {65, 8, "3 - Thermostat Motor"},
    {65, 9, "h - Over braking"},
    {65, 10, "Reserve  10"},
    {65, 11, "Reserve 11"},
    {65, 12, "Reserve 12"},
    {65, 13, "9 - Software Watchdog"},
    {65, 14, "F - Firmware not OK"},
    {65, 15, "E - Parameters not OK"},
    {80, 0, "Ref out off/on"},
    {80, 1, "Reset Coder input"},
    {80, 2, "Enable off/on"},
    {80, 3, "Relais off/on"},
    {80, 4, "Tristate RS485"},
    {80, 5, "RX 232/485 selection"},
    {80, 6, "Fan control off/on"},
    {80, 7, "Motor brake off/on"},
    {96, 0, "Asynchronous motor"},
    {96, 1, "Vmax > 6000 RPM"},
    {96, 2, "Analog calibration"},
    {96, 3, "Encoder slave"},
    {96, 4, "Mini + AT compatible"},
    {96, 9, "Positioning"},
    {96, 10, "Software Limits"},
    {96, 11, "HIPERFACE SINCOS"},
    {96, 13, "EnDat"},
};

// Raw-to-display factors: a raw 65535 shows as 360 DEG, 32767 as 100 %, and 4096 as one turn.
const Scale AngleScale = Scale::real(360.0 / 65535.0);
const Scale PercentScale = Scale::real(100.0 / 32767.0);
const Scale TurnScale = Scale::real(1.0 / 4096.0);
const Scale SinCosEncoderScale = Scale::real(0.000036);
const Scale One = Scale::integer(1);

// Latin-1 conversion for the ASCII texts of the adaptation rules. The base table goes through
// fromUtf8 instead, because the unit of 66 holds a non-ASCII degree sign.
QString text(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

// Renames without touching the unit or scale the parameter already has.
void rename(ParameterCatalogue &c, int n, const char *name)
{
    c.setName(n, text(name));
}

// An empty unit text clears the unit, as the 2503..2599 gains do.
void renameWithUnit(ParameterCatalogue &c, int n, const char *name, const char *unit)
{
    c.setName(n, text(name));
    c.setUnit(n, text(unit));
}

void setLabel(ParameterCatalogue &c, int n, int bit, const char *label)
{
    c.bits().setLabel(n, bit, text(label));
}

// "Input 1" … "Input 16" on bits 0..15.
void labelInputs(ParameterCatalogue &c, int n)
{
    for (int bit = 0; bit < 16; ++bit)
        c.bits().setLabel(n, bit, QStringLiteral("Input %1").arg(bit + 1));
}

// Replaces slot 2, which InitFixedLists sets to "Resolver configuration" with only 1, so that
// feedbacks without a resolver also show 54. The count is stored apart from the list and has to be
// set together with it.
void useFeedbackAdjustGroup(FixedLists &lists)
{
    AdjustGroup &g = lists.AdjustGroupTable[2];
    g.title = QStringLiteral("Feedback adjust");
    g.parameters = {1, 54};
    g.count = 2;
}

// Absolute sin/cos encoders with a serial channel (Hiperface, EnDat): their
// configuration words take effect at once, so no save reminder for them.
void dropFromActiveAfterSave(FixedLists &lists)
{
    for (int n : {14, 16, 17, 18})
        lists.ActiveAfterSaveList.remove(n);
}

// v is the raw version and is used only in captions. w is the folded version and picks the family:
// 1..999 beta, 1000..1999 test, 2000..3999 vector, anything else plain or burn. Example: v 12710
// folds to w 2710, which takes the CAN branch and gives the caption "Vector 12710". Captions
// change only while online; the catalogue changes happen either way.
void applyFirmwareFamily(const CatalogueTarget &state, int v, int w)
{
    ParameterCatalogue &c = state.catalogue;
    MainCaptions &captions = state.captions;
    const bool online = state.session.DriveOnline;
    const QString version = QString::number(v);

    // Beta and test return early, so they leave 29's base name and unit as they are.
    if (w >= 1 && w <= 999) { // beta firmware
        if (online)
            captions.Firmware = QStringLiteral("Firmw. ") + version + QStringLiteral("(Beta)");
        renameWithUnit(c, 183, "Phase U current command", "Apeak");
        renameWithUnit(c, 184, "Phase V current command", "Apeak");
        return;
    }
    if (w >= 1000 && w <= 1999) { // test firmware
        if (online)
            captions.Firmware = QStringLiteral("Test ") + version;
        return;
    }
    if (w >= 2000 && w <= 3999) { // vector firmware
        if (online)
            captions.Firmware = QStringLiteral("Vector ") + version;
        renameWithUnit(c, 29, "Command slope", "RPM/s");
        // Only w 2069 gets a text; every other vector build gets an empty label on bit 2 of 30.
        setLabel(c, 30, 2, w == 2069 ? "after P15ms of current limit" : "");
        if (w == 2999)
            captions.CalibrationMenuVisible = true;

        // The sub-ranges leave gaps. w in 2500..2502, 2600..2699 or 2800..3999 gets only the
        // common vector changes above.
        if (w >= 2300 && w <= 2499) { // profile
            c.undefine(30);
            c.define(57, QStringLiteral("Profile Override"), QStringLiteral("%"), PercentScale);
            rename(c, 58, "Profile Prop. Gain");
            c.define(59, QStringLiteral("Max following speed error"), QStringLiteral("RPM"),
                     Scale::single(0.23125f));
            rename(c, 75, "Profile Status");
            rename(c, 76, "Profile Inputs");
            rename(c, 77, "Profile Outputs");
            labelInputs(c, 76);
            labelInputs(c, 77);
        } else if (w >= 2503 && w <= 2599) {
            rename(c, 14, "ABZi / Var. slopes");
            setLabel(c, 14, 2, "Variable slopes");
            rename(c, 15, "Encoder marker pulse period");
            rename(c, 16, "Detect 3 or 4 pairs of poles");
            renameWithUnit(c, 35, "P Gain High Speed", "");
            renameWithUnit(c, 36, "I Gain High Speed", "");
            renameWithUnit(c, 37, "P Gain Low Speed, 4 PP", "");
            renameWithUnit(c, 38, "I Gain Low Speed, 4 PP", "");
            renameWithUnit(c, 39, "P Gain High Speed, 4 PP", "");
            renameWithUnit(c, 40, "I Gain High Speed, 4 PP", "");
            // Otherwise 40 would keep the base factor real(0.13) from LoadBaseCatalogue, which
            // suits a period in ms and not a gain.
            c.setScale(40, One);
            renameWithUnit(c, 57, "Command slope START", "Hz/s");
            renameWithUnit(c, 58, "Command slope TALON", "Hz/s");
            renameWithUnit(c, 59, "Command slope EMERGENCY", "Hz/s");
            setLabel(c, 65, 11, "P - False number of motor poles");
        } else if (w >= 2700 && w <= 2799) { // CAN
            rename(c, 27, "Dig. 1:Analog 2:CAN command");
            // The loop below labels bits 7..13 with the powers 1 << bit. Bit 7 gives "bits per
            // revolution  128" and bit 13 gives 8192.
            renameWithUnit(c, 56, "CAN Resolution", "bpr");
            // The power is written with the leading blank of a positive number.
            for (int bit = 7; bit <= 13; ++bit)
                c.bits().setLabel(56, bit, QStringLiteral("bits per revolution  %1").arg(1 << bit));
            rename(c, 57, "CAN Baudrate / Axis no");
            rename(c, 24, "End limit switches NO / NC");
            // The base labels of 24 (bits 0, 1 and 15) are dropped first, so none of them stays
            // under the CAN meaning of the word.
            c.bits().clearParameter(24);
            setLabel(c, 24, 0, "SW1 NO / NC");
            setLabel(c, 24, 1, "SW2 reset alarms on -/+ edge");
            setLabel(c, 24, 2, "SW1 used as FDC MAX / MIN");
            setLabel(c, 24, 3, "SW1 used as REF / REF+SW");
            setLabel(c, 24, 4, "ExtI NO / NC");
            setLabel(c, 24, 5, "ExtI used as FDC MAX / MIN");
            c.undefine(10);
        }
        return;
    }
    // 0 or below, 4000 and above.
    if (online) {
        // Both captions replace the plain number ApplyFirmwareCatalogue wrote. Only the 9000..9999
        // range also shows the software enable control.
        if (w >= 9000 && w <= 9999) {
            captions.Firmware = QStringLiteral("Burn ") + version;
            captions.SoftwareEnableVisible = true;
        } else {
            captions.Firmware = QStringLiteral("Firmware ") + version;
        }
    }
    // Same name and unit as the vector branch, so beta and test builds are the only ones that skip
    // this reset of 29.
    renameWithUnit(c, 29, "Command slope", "RPM/s");
}

// Only type 1 changes the catalogue. An unknown type sets its caption even when offline, unlike
// the known types.
void applyMotorKind(const CatalogueTarget &state)
{
    ParameterCatalogue &c = state.catalogue;
    const bool online = state.session.DriveOnline;
    switch (state.session.MotorType) {
    case 0:
        if (online)
            state.captions.MotorType = QStringLiteral("Motor: Brushless");
        break;
    case 1:
        // These definitions are why "Motor features" in FixedLists lists 9 and 11 past its count
        // of six. Number 9 already holds the base "Phase advance" and is redefined here.
        c.define(11, QStringLiteral("Cos phi"), QString(), Scale::integer(32767)); // cosine/sine pair mark
        c.define(9, QStringLiteral("Slip factor"), QStringLiteral("%"), PercentScale);
        c.define(55, QStringLiteral("Field weakening speed"), QStringLiteral("RPM"), Scale::single(0.925f));
        setLabel(c, 65, 10, "U - Overspeed asynchronous");
        if (online)
            state.captions.MotorType = QStringLiteral("Motor: Asynchronous");
        break;
    default:
        state.captions.MotorType = QStringLiteral("Motor: unknown");
        break;
    }
}

// Hiperface and EnDat share everything but their texts.
void applySinCosEncoder(const CatalogueTarget &state, bool endat)
{
    // The shared part runs first. Hiperface returns before the EnDat-only names. 14 turns into a
    // type word, so its two base encoder bit labels are blanked.
    ParameterCatalogue &c = state.catalogue;
    c.bits().setLabel(14, 0, QString());
    c.bits().setLabel(14, 1, QString());
    rename(c, 14, endat ? "EnDat type" : "Hiperface type");
    rename(c, 78, endat ? "Type of EnDat alarm" : "Type of Hiperface alarm");
    c.define(180, text(endat ? "EnDat Sin" : "Hiperface Sin"), QStringLiteral("Vp"), SinCosEncoderScale);
    c.define(181, text(endat ? "EnDat Cos" : "Hiperface Cos"), QStringLiteral("Vp"), SinCosEncoderScale);
    setLabel(c, 24, 2, "Software limits active");
    if (endat) {
        setLabel(c, 78, 0, "Type of encoder unknown");
        setLabel(c, 78, 1, "Initialisation error");
        setLabel(c, 78, 2, "SIN + COS out of range");
        setLabel(c, 78, 3, "Timeout EnDat SSI");
        setLabel(c, 78, 4, "Position error");
        setLabel(c, 78, 5, "EnDat SSI CRC error");
        setLabel(c, 78, 6, "EnDat alarm register or bit");
        setLabel(c, 78, 15, "Initialisation");
    } else {
        setLabel(c, 78, 0, "Type of encoder unknown");
        setLabel(c, 78, 1, "Initialisation error (SINCOD)");
        setLabel(c, 78, 2, "SIN + COS out of range");
        setLabel(c, 78, 3, "Timeout RS485 Hiperface");
        setLabel(c, 78, 4, "Position error");
        setLabel(c, 78, 5, "CRC error");
    }
    setLabel(c, 96, 1, "Vmax > 6000 RPM");
    // Runs for both Hiperface and EnDat, with the same four numbers.
    dropFromActiveAfterSave(state.lists);

    if (!endat)
        return;
    // The recorder's sample area carries the encoder's data words.
    for (int n = 115; n <= 159; ++n)
        c.setName(n, QStringLiteral("S.s. or EnDat data %1").arg(n - 112));
    const BaseEntry endatNames[] = {
        {112, "S.s. or EnDat alarm", ""},
        {113, "S.s. or EnDat warning", ""},
        {114, "S.s. or EnDat write protection", ""},
        {120, "S.s. or EnDat interface version", ""},
        {125, "S.s. or EnDat nr clock pulses", ""},
        {126, "S.s. or EnDat encoder type", ""},
        {127, "S.s. or EnDat sinus len or spr", ""},
        {128, "S.s. or EnDat HW", ""},
        {133, "S.s. or EnDat HW", ""},
        {129, "S.s. or EnDat number of turns", ""},
        {132, "S.s. or EnDat step for abs.pos.", ""},
        {136, "S.s. or EnDat ID number 1", ""},
        {137, "S.s. or EnDat ID number 2", ""},
        {138, "S.s. or EnDat ID number 3", ""},
        {139, "S.s. or EnDat serial number 1", ""},
        {140, "S.s. or EnDat serial number 2", ""},
        {141, "S.s. or EnDat serial number 3", ""},
        {144, "S.s. or EnDat max speed", ""},
        {147, "S.s. or EnDat support of alarms", ""},
        {148, "S.s. or EnDat support warnings", ""},
        {159, "S.s. or EnDat checksum 4..46", ""},
    };
    // Each name is padded with blanks to 31 characters. leftJustified does not truncate by
    // default, so a longer name would stay whole.
    for (const BaseEntry &e : endatNames)
        c.setName(e.number, text(e.name).leftJustified(31, QLatin1Char(' ')));
}

// Types 0..5 are resolver, encoder, Hiperface, ABZ+UVW, EnDat and REXROTH. This runs after the
// motor step, so cases 3 and 5 redefine 55, which an asynchronous motor had made "Field weakening
// speed". An unknown type sets its caption even when offline.
void applyFeedbackKind(const CatalogueTarget &state)
{
    ParameterCatalogue &c = state.catalogue;
    QString &caption = state.captions.FeedbackType;
    const bool online = state.session.DriveOnline;
    switch (state.session.FeedbackType) {
    case 0:
        if (online)
            caption = QStringLiteral("Feedback: Resolver");
        break;
    case 1:
        if (online)
            caption = QStringLiteral("Feedback: Encoder");
        renameWithUnit(c, 54, "Encoder input resolution", "ppr");
        break;
    case 2:
        if (online)
            caption = QStringLiteral("Feedback: Hiperface");
        applySinCosEncoder(state, false);
        break;
    case 3:
        if (online)
            caption = QStringLiteral("Feedback: ABZ+UVW");
        rename(c, 1, "Feedback shift angle");
        renameWithUnit(c, 54, "Encoder input resolution", "ppr");
        c.define(55, QStringLiteral("UVW input state"), QString(), One);
        useFeedbackAdjustGroup(state.lists);
        break;
    case 4:
        if (online)
            caption = QStringLiteral("Feedback: EnDat");
        applySinCosEncoder(state, true);
        break;
    case 5:
        if (online)
            caption = QStringLiteral("Feedback: REXROTH");
        rename(c, 1, "Feedback shift angle");
        c.define(54, QStringLiteral("Index position LW"), QString(), One);
        c.define(55, QStringLiteral("Index position HW"), QString(), One);
        c.define(56, QStringLiteral("Delta position"), QString(), One);
        c.define(57, QStringLiteral("Feed forward"), QString(), One);
        c.define(58, QStringLiteral("Gain P position"), QString(), One);
        c.undefine(75);
        rename(c, 76, "Position to reach HW");
        rename(c, 77, "Position to reach LW");
        labelInputs(c, 76);
        labelInputs(c, 77);
        rename(c, 78, "Type of Rexroth alarm");
        setLabel(c, 78, 2, "SIN + COS out of range");
        // Same adjust group as ABZ+UVW: both need 1 and 54 shown together.
        useFeedbackAdjustGroup(state.lists);
        break;
    default:
        caption = QStringLiteral("Feedback: unknown");
        break;
    }
}

// Tests bits of FirmwareAbilities that the base table labels on 96: bit 10 software limits, bit 9
// positioning, bit 3 encoder slave. The blocks are independent and run in this order. With bits 9
// and 3 both set, the encoder-slave block comes last on 58 and 59.
void applyAbilities(const CatalogueTarget &state)
{
    ParameterCatalogue &c = state.catalogue;
    const int abilities = state.session.FirmwareAbilities;

    if (abilities & (1 << 10)) { // software limits
        c.define(16, QStringLiteral("Software limit min HW"), QString(), One);
        c.define(17, QStringLiteral("Software limit min LW"), QStringLiteral("DEG"), AngleScale);
        c.define(18, QStringLiteral("Software limit max HW"), QString(), One);
        c.define(19, QStringLiteral("Software limit max LW"), QStringLiteral("DEG"), AngleScale);
    }
    if (abilities & (1 << 9)) { // positioning
        const BaseEntry positioning[] = {
            {50, "Jog speed position", ""},   {55, "Delta position OK", ""},
            {58, "Gain P position", ""},      {59, "Max speed following error", ""},
            {75, "Positioning status", ""},   {76, "Position to reach HW", ""},
            {77, "Position to reach LW", ""},
        };
        // Positioning values are all shown raw, with no unit and a factor of one.
        for (const BaseEntry &e : positioning)
            c.define(e.number, text(e.name), QString(), One);
        setLabel(c, 75, 0, "Homing not done");
        setLabel(c, 75, 1, "Position not reached");
        setLabel(c, 75, 2, "Homing mode");
        setLabel(c, 75, 3, "Speed mode");
        setLabel(c, 75, 4, "Stop mode");
    }
    if (abilities & (1 << 3)) { // encoder slave
        renameWithUnit(c, 54, "Encoder input resolution", "ppr");
        c.define(56, QStringLiteral("Differential counter"), QStringLiteral("turn"), TurnScale);
        c.define(57, QStringLiteral("Feed forward factor"), QStringLiteral("%"), PercentScale);
        rename(c, 58, "Position prop. gain");
        c.define(59, QStringLiteral("Max following error"), QStringLiteral("turn"), TurnScale);
        setLabel(c, 14, 2, "Start synchro on Z");
        setLabel(c, 14, 3, "Input in stepper mode");
        setLabel(c, 65, 12, "A - Position test error");
    }
}
} // namespace

// Resetting first keeps nothing from an earlier drive's adaptation. A number missing from
// BaseEntries keeps whatever default the reset leaves.
void LoadBaseCatalogue(ParameterCatalogue &c)
{
    c.reset();

    for (const BaseEntry &e : BaseEntries)
        c.define(e.number, QString::fromUtf8(e.name), QString::fromUtf8(e.unit));
    // Names 100..179 "Scope sample 1" to "Scope sample 80". The base entries for 180 and 181
    // follow right after this range.
    for (int n = 100; n <= 179; ++n)
        c.setName(n, QStringLiteral("Scope sample %1").arg(n - 99));

    for (int n : {1, 19, 69})
        c.setScale(n, AngleScale);
    c.setScale(12, Scale::real(1.0 / 32768.0));
    // 23 and 68 share one factor, so a maximum speed and the instant speed display in the same RPM
    // steps.
    c.setScale(23, Scale::single(0.925f));
    c.setScale(68, Scale::single(0.925f));
    c.setScale(28, Scale::real(0.3));
    c.setScale(29, Scale::single(55.5f));
    c.setScale(40, Scale::real(0.13));
    c.setScale(50, Scale::single(0.23125f));
    c.setScale(67, Scale::real(1.414));
    c.setScale(97, Scale::real(-10.0 / 32767.0));
    c.setScale(98, Scale::real(-2.5 / 32767.0));
    c.setScale(180, Scale::real(0.0001526));
    c.setScale(181, Scale::real(0.0001526));

    // Must run before the latch loop below, which copies the labels 65 has by then.
    for (const BitEntry &e : BaseBitLabels)
        setLabel(c, e.number, e.bit, e.label);
    // The alarm latch has one bit per alarm.
    for (int bit = 0; bit < 16; ++bit)
        c.bits().setLabel(33, bit, c.bitLabel(65, bit));
}

// Layers changes on whatever the catalogue already holds; to start from the base,
// LoadBaseCatalogue has to run first.
void ApplyFirmwareCatalogue(ParameterCatalogue &catalogue, FixedLists &lists, const DriveSession &session,
                            MainCaptions &captions)
{
    const CatalogueTarget state{catalogue, lists, session, captions};
    // Example: 12345 folds to 2345. 9876 and 20000 stay as they are.
    const int v = state.session.FirmwareVersion;
    // Releases 1xxxx are numbered like their 0xxxx counterparts.
    const int w = (v >= 10000 && v < 20000) ? v - 10000 : v;

    state.captions.BetaVisible = false;
    // The plain number is a fallback that applyFirmwareFamily overwrites for every family while
    // online.
    if (state.session.DriveOnline)
        state.captions.Firmware = QString::number(v);

    applyFirmwareFamily(state, v, w);
    // Uses the raw v. 2095 gives 95 >= 90, so true; 2910 gives 910 >= 900, so true; 2150 gives 150
    // and 50, so false.
    state.captions.BetaVisible = v % 1000 >= 900 || v % 100 >= 90;
    applyMotorKind(state);
    applyFeedbackKind(state);
    // Tests the hundreds digit of v mod 1000. 2150 gives 1, so the ability bits are ignored; 2250
    // gives 2, so they are applied.
    if ((v % 1000) / 100 != 1)
        applyAbilities(state);

    // Runs last, so its test limits take 56..59 and bit 12 of 65 from any earlier step.
    if (v == 3030 || v == 3930) {
        ParameterCatalogue &c = state.catalogue;
        c.define(56, QStringLiteral("Test limit min HW"), QStringLiteral("turn"), One);
        c.define(57, QStringLiteral("Test limit min LW"), QString(), One);
        c.define(58, QStringLiteral("Test limit max HW"), QStringLiteral("turn"), One);
        c.define(59, QStringLiteral("Test limit max LW"), QString(), One);
        setLabel(c, 65, 12, "A - Position test error");
    }

    // Emptied and refilled in ascending order, so the list matches every define and undefine
    // above.
    QVector<int> &defined = state.lists.DefinedParameterList;
    defined.clear();
    for (int n = 0; n < ParameterCatalogue::Count; ++n) {
        if (state.catalogue.isDefined(n))
            defined.append(n);
    }
}

// Example: ApplyCurrentScales with 10 A gives 67 a factor near 0.000863. The current loop then
// gives 50 about 0.000432 Apeak and 29 about 0.1036 A/s.
void ApplyLoopModeScales(ParameterCatalogue &catalogue, bool currentLoop, float digitalCommandScale)
{
    if (currentLoop) {
        const double peak = catalogue.scale(67).value;
        catalogue.setScale(50, Scale::single(float(peak / 2.0)));
        catalogue.setUnit(50, QStringLiteral("Apeak"));
        catalogue.setScale(29, Scale::single(float(peak * 120.0)));
        catalogue.setUnit(29, QStringLiteral("A/s"));
    } else {
        catalogue.setScale(50, Scale::single(digitalCommandScale));
        catalogue.setUnit(50, QStringLiteral("RPM"));
        catalogue.setScale(29, Scale::integer(54));
        catalogue.setUnit(29, QStringLiteral("RPM/s"));
    }
}

void FollowLoopMode(ParameterCatalogue &catalogue, bool currentLoop, float digitalCommandScale)
{
    // A freshly loaded base catalogue already has "RPM" on 50 and "RPM/s" on 29. So a speed-loop
    // read keeps 29 at the base single(55.5), while ApplyLoopModeScales would set integer(54).
    if (currentLoop || catalogue.unit(50) != QLatin1String("RPM") || catalogue.unit(29) != QLatin1String("RPM/s"))
        ApplyLoopModeScales(catalogue, currentLoop, digitalCommandScale);
    else
        catalogue.setScale(50, Scale::single(digitalCommandScale));
}

void ApplyCurrentScales(ParameterCatalogue &catalogue, int maxDriveCurrent)
{
    // Example: 10 A gives 3, 4 and 10 a factor of 10/32767, about 0.000305. It gives the instant
    // currents 2*1.414*10/32767, about 0.000863.
    const float maximumScale = float(double(maxDriveCurrent) / 32767.0);
    const float peakScale = float(2.0 * 1.414 * double(maxDriveCurrent) / 32767.0);
    for (int n : {3, 4, 10})
        catalogue.setScale(n, Scale::single(maximumScale));
    for (int n : {67, 182, 183, 184, 185, 186, 187})
        catalogue.setScale(n, Scale::single(peakScale));
}

float SpeedLoopCommandScale(int firmwareAbilities, double speedLimitRpm)
{
    // 0x2 is bit 1, which the base table labels "Vmax > 6000 RPM" on 96. With that bit, 8000 and
    // -7000 both give 0.4625, because the sign is dropped; 6000 itself gives 0.23125.
    return (firmwareAbilities & 0x2) && std::abs(speedLimitRpm) > 6000 ? 0.4625f : 0.23125f;
}
