/*
 * Decides the motor setup window's options from facts read at load, updates them on motor clicks
 * and gates the "&OK" write, all without a window. DecideMotorOptions builds the state, whose
 * loaded flag and selections KindsToApply checks; ClickMotorOption changes that same state later.
 * The Hiperface and EnDat texts fill the detected panel, and FeedbackReport builds a CRLF text of
 * header, data lines and a checksum conclusion.
 */
#include "setup/MotorSetup.h"

#include "params/ValueFormat.h"

namespace MotorSetup
{
QString FirmwareLimitText(int firmwareVersion)
{
    return QStringLiteral("The firmware version ") + QString::number(firmwareVersion)
        + QStringLiteral(" includes regulation only for brushless motor with a resolver feedback");
}
}

using namespace MotorSetup;

HiperfaceType HiperfaceTypeName(std::optional<int> code)
{
    if (!code)
        return {QStringLiteral("Unknown"), false};
    // Every listed code allows position clear except 18; unlisted codes give "Unknown" without it.
    switch (*code) {
    case 2:
        return {QStringLiteral("SCS 512"), true};
    case 7:
        return {QStringLiteral("SCM 512"), true};
    case 18:
        return {QStringLiteral("SNS 1024"), false};
    case 34:
        return {QStringLiteral("SRS 1024"), true};
    case 39:
        return {QStringLiteral("SRM 1024"), true};
    case 50:
        return {QStringLiteral("SKS 128"), true};
    case 55:
        return {QStringLiteral("SKM 128"), true};
    default:
        return {QStringLiteral("Unknown"), false};
    }
}

QString EnDatTypeText(std::optional<int> pattern)
{
    if (!pattern)
        return QStringLiteral("Unknown");
    // Only the low 16 bits count: the top nibble picks the kind and the low 12 bits give the
    // count.
    const int word = *pattern & 0xFFFF;
    QString kind;
    // 0xC800 gives "Singleturn / 2048 sines/turn".
    switch (word & 0xF000) {
    case 0xC000:
        kind = QStringLiteral("Singleturn /");
        break;
    case 0xE000:
        kind = QStringLiteral("Multiturn /");
        break;
    case 0x4000:
        kind = QStringLiteral("Linear /");
        break;
    default:
        // Any other top nibble, zero included, gives "Unknown".
        return QStringLiteral("Unknown");
    }
    return kind + QLatin1Char(' ') + QString::number(word & 0x0FFF) + QStringLiteral(" sines/turn");
}

bool NeedsEncoderType(int abilities)
{
    return abilities & (HiperfaceAbility | EnDatAbility);
}

MotorOptionState DecideMotorOptions(const MotorDriveFacts &facts)
{
    MotorOptionState s;
    s.motorEnabled[Brushless] = true;
    s.feedbackEnabled[Resolver] = true;
    s.setupToolEnabled = false;
    // Failed reads disable every option and leave loaded false, so KindsToApply refuses.
    if (!facts.readsOk) {
        s.motorEnabled = {};
        s.feedbackEnabled = {};
        s.message = OfflineText;
        return s;
    }
    s.setupToolEnabled = facts.setupToolsAvailable;
    const int abilities = facts.abilities;
    // Firmware below 1000 or no abilities fixes brushless with resolver and counts as loaded; the
    // setup tool still follows the facts.
    if (facts.firmwareVersion < 1000 || abilities == 0) {
        s.message = FirmwareLimitText(facts.firmwareVersion);
        s.motorSelected = Brushless;
        s.feedbackSelected = Resolver;
        s.loaded = true;
        return s;
    }
    // The Hiperface block runs before the EnDat block, so a drive with both abilities ends with
    // EnDat's selection, text and position clear.
    if (abilities & HiperfaceAbility) {
        s.feedbackEnabled[Hiperface] = true;
        s.feedbackSelected = Hiperface;
        s.feedbackEnabled[Resolver] = false;
        s.detectedPanelEnabled = true;
        const HiperfaceType type = HiperfaceTypeName(facts.encoderType);
        s.positionClearEnabled = type.positionClear;
        s.detectedText = type.text;
    }
    if (abilities & EnDatAbility) {
        s.feedbackEnabled[EnDat] = true;
        s.option4Caption = QStringLiteral("Endat ");
        s.feedbackSelected = EnDat;
        s.feedbackEnabled[Resolver] = false;
        s.detectedPanelEnabled = true;
        s.positionClearEnabled = false;
        s.detectedText = EnDatTypeText(facts.encoderType);
        s.feedbackInfoEnabled = true;
    }
    if (abilities & AsynchronousAbility)
        s.motorEnabled[Asynchron] = true;
    // A motor type outside 0 to 1 leaves the selection at -1, so KindsToApply refuses.
    if (facts.motorType >= 0 && facts.motorType <= 1)
        s.motorSelected = facts.motorType;
    // A reported type 0 to 4 is enabled even where an ability block disabled it; type 5 or another
    // value keeps the selection from the ability blocks.
    if (facts.feedbackType >= 0 && facts.feedbackType <= 4) {
        s.feedbackEnabled[facts.feedbackType] = true;
        s.feedbackSelected = facts.feedbackType;
    }
    if (facts.feedbackType == Uvw) {
        s.motorSelected = Brushless;
        s.motorEnabled[Asynchron] = false;
    }
    // Type 5 is shown through the EnDat slot with another caption, and Resolver, Hiperface and Uvw
    // are disabled; the Encoder option keeps its state.
    if (facts.feedbackType == Rexroth) {
        s.feedbackEnabled[EnDat] = true;
        s.option4Caption = QStringLiteral("REXROTH ");
        s.feedbackSelected = EnDat;
        s.feedbackEnabled[Hiperface] = false;
        s.feedbackEnabled[Uvw] = false;
        s.feedbackEnabled[Resolver] = false;
        s.detectedPanelEnabled = false;
        s.positionClearEnabled = false;
        s.detectedText.clear();
        s.feedbackInfoEnabled = false;
        s.setupToolEnabled = false;
    }
    s.loaded = true;
    return s;
}

void ClickMotorOption(MotorOptionState &state, int abilities, int motor)
{
    // Out-of-range motors are ignored, leaving the state unchanged.
    if (motor < 0 || motor > 1)
        return;
    state.motorSelected = motor;
    // With Hiperface only the motor selection changes; the Encoder option is left untouched.
    if (abilities & HiperfaceAbility)
        return;
    if (motor == Asynchron) {
        state.feedbackEnabled[Encoder] = true;
    } else {
        state.feedbackEnabled[Encoder] = false;
        if (state.feedbackSelected == Encoder) {
            // "Resolver" when the firmware offers it, else the first option it offers,
            // else none (then "&OK" writes nothing).
            state.feedbackSelected = -1;
            // Encoder is skipped since it was just disabled; the search order is Resolver,
            // Hiperface, Uvw, EnDat.
            for (int f : {int(Resolver), int(Hiperface), int(Uvw), int(EnDat)}) {
                if (state.feedbackEnabled[size_t(f)]) {
                    state.feedbackSelected = f;
                    break;
                }
            }
        }
    }
}

std::optional<ChosenKinds> KindsToApply(const MotorOptionState &state)
{
    // For example, a motor type 3 at load leaves motorSelected at -1 and yields nothing.
    if (!state.loaded || state.motorSelected < 0 || state.feedbackSelected < 0)
        return std::nullopt;
    return ChosenKinds{state.motorSelected, state.feedbackSelected};
}

namespace FeedbackReport
{
QString Header(const QString &date, const QString &driveCaption, int serialNumber, int firmwareVersion)
{
    // The serial number as a number is written: a blank before it when not negative.
    QString serial = serialNumber >= 0 ? QLatin1Char(' ') + QString::number(serialNumber) : QString::number(serialNumber);
    // Padded or cut to 6 characters: 42 gives " 42   ", -7 gives "-7    ", 1234567 gives " 12345".
    serial = serial.leftJustified(6, QLatin1Char(' '), true);
    // The second Eol after the firmware line makes the empty third line.
    return QStringLiteral("ENDAT feedback information") + QString(16, QLatin1Char(' ')) + date + Eol
        + QStringLiteral("Drive: ") + LastWord(driveCaption) + QStringLiteral("    S/N: ") + serial
        + QString(10, QLatin1Char(' ')) + QStringLiteral("Firmware: ") + QString::number(firmwareVersion) + Eol + Eol;
}

QString Line(int index, int value, const QString &catalogueName)
{
    // Padded to 3 characters but never cut: 5 gives " 5 ", 12 gives " 12", 100 gives " 100".
    const QString number = (QLatin1Char(' ') + QString::number(index)).leftJustified(3, QLatin1Char(' '));
    // The catalogue name loses its first 7 characters; a shorter name leaves nothing after the
    // semicolon.
    return QLatin1Char('P') + number + QStringLiteral("= ") + ToHex4(value) + QStringLiteral("H  ;")
        + catalogueName.mid(7) + Eol;
}

Checksum Check(const std::array<int, 48> &values)
{
    int total = 0;
    for (int i = ChecksumFirst; i <= ChecksumLast; ++i)
        total += qint16(quint16(values[i] & 0xFFFF));
    // Masking keeps the sum modulo 65536: words 0xFFFF and 0x0002 give -1 + 2 = 1.
    const quint16 sum = quint16(total & 0xFFFF);
    return {sum, sum == quint16(values[ChecksumLine] & 0xFFFF)};
}

QString Conclusion(const Checksum &checksum)
{
    // Uppercase hex without padding: a sum of 0x00AB prints as "AB".
    const QString sum = QString::number(checksum.sum, 16).toUpper();
    if (checksum.ok)
        return QStringLiteral("The checksum ") + sum + QStringLiteral(" is OK.") + Eol + Eol;
    return QStringLiteral("Warming : the checksum ") + sum + QStringLiteral(" is not OK.") + Eol
        + QStringLiteral("To be sure to have the right datas, stop the scope,") + Eol
        + QStringLiteral("reset the drive and retry to ask the feedback infos.") + Eol + Eol;
}
}
