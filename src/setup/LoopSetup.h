#pragma once

#include "params/Catalogue.h"

#include <QString>
#include <QVector>
#include <optional>

struct AdjustGroup;
class ParameterCatalogue;

// Rules of the adjust windows: the rows of a group, the value texts, what Enter
// and the steps write.
namespace AdjustRules
{
constexpr int GroupCount = 10;
constexpr int RefreshMs = 300;
constexpr int RowPitch = 360;     // 1/1440 inch between rows
constexpr int ValueLength = 10;   // characters a person may type
constexpr int ShownLength = 9;    // characters of the display text shown
// The parameters the rows show now (the group's count first of its list).
QVector<int> RowParameters(const AdjustGroup &group);
// "P20"
QString RowNumberText(int parameter);
// The display text without leading blanks, cut to 9 characters.
QString ValueText(const ParameterCatalogue &catalogue, int raw, int parameter);
// Whether a typed text holds a number to write ("12.5", "-3", "&H1F", "5 RPM");
// "Offline" or "x5" hold none.
bool HoldsNumber(const QString &text);
// The raw word Enter writes, or nothing when the text holds no number.
std::optional<int> EnteredValue(const ParameterCatalogue &catalogue, const QString &text, int parameter);
}

// Rules of the regulation loop diagram: which blocks and paths it shows for a
// drive, the catalogue scales of the loop mode, the encoder input word.
namespace LoopDiagram
{
constexpr int LoopModeParameter = 26;
constexpr int EncoderConfigParameter = 14;
constexpr int CurrentLoop = 1;
constexpr int EncoderSlaveAbility = 1 << 3;
constexpr int DirectToOutputBit = 1 << 0;
constexpr int ResetOnZBit = 1 << 1;

struct Look
{
    bool canVisible = false;          // Button_CAN_adj
    bool encoderSlaveVisible = false; // Button_codslave_adj
    QString feedbackCaption = QStringLiteral("Feedback"); // ButtonResolver
    QString upperFeedbackLabel = QStringLiteral("Resolver");
    QString letter = QStringLiteral("R");
    QString encoderSimCaption = QStringLiteral("Encoder Simulation");
    bool encoderSimVisible = true;
    int encoderSimGroup = 0;
    bool codeInputVisible = true;     // GRPCodeInput
    bool codeHipVisible = false;      // GRPCodeHip
    bool checkBoxesVisible = true;
    bool checkBoxesEnabled = true;
    bool arrowDownVisible = true;     // PictArrowDown(2)
    // Parameter 14 holds the encoder input bits (else the boxes are not read).
    bool readsEncoderConfig = true;
    friend bool operator==(const Look &, const Look &) = default;
};
Look DecideLook(int firmwareVersion, int abilities, int feedbackType);

// Which path from the feedback is drawn: to the encoder output, or from the encoder input.
struct Paths
{
    bool encoderSimu = false; // PictEncoderSimu
    bool encoderInp = false;  // PictEncoderInp
    friend bool operator==(const Paths &, const Paths &) = default;
};
Paths DecidePaths(const Look &look, bool directToOutput);

// Scales and units of 50 and 29 in the loop mode: the catalogue's one rule.
using ::ApplyLoopModeScales;

// Parameter 14 holds other data than the two encoder input bits (the EnDat or
// Hiperface type code): only bits 0-1 may change, from a fresh read.
bool KeepsOtherBits(int feedbackType);
// The word the check boxes write: bits 0-1 from the boxes; the other bits from the
// fresh read for kinds that keep them, else 0. Nothing when a fresh read was needed
// and failed.
std::optional<int> EncoderConfigValue(bool directToOutput, bool resetOnZ, int feedbackType,
                                      std::optional<int> freshRead);
}
