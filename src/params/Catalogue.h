#pragma once

#include "link/DriveSession.h"

class ParameterCatalogue;
struct FixedLists;

// Empties the catalogue and loads the base names, scales, units and bit labels.
void LoadBaseCatalogue(ParameterCatalogue &catalogue);

// Adapts the catalogue to the session's firmware, motor, feedback and abilities,
// updates the identity captions and rebuilds DefinedParameterList.
void ApplyFirmwareCatalogue(ParameterCatalogue &catalogue, FixedLists &lists, const DriveSession &session,
                            MainCaptions &captions);

// Parameter 26: 1 runs the drive in the current loop, else in the speed loop.
constexpr int LoopModeParameter = 26;
// Scales and units of 50 "Digital command" and 29 "Command slope" in the loop mode:
// the connection, the loop diagram, the automatic command and the parameter editor
// all follow the drive's 26 through this one rule.
void ApplyLoopModeScales(ParameterCatalogue &catalogue, bool currentLoop, float digitalCommandScale);
// The same for a loop mode read from the drive: a catalogue still in speed units keeps
// its slope scale and only 50 takes the command scale; one that shows the current
// loop's amperes gets the whole rule.
void FollowLoopMode(ParameterCatalogue &catalogue, bool currentLoop, float digitalCommandScale);

// Currents whose scale follows the drive's maximum current (86, in amperes): the
// motor's currents (3, 4, 10) by that maximum, the instant ones (67, 182..187) by
// its peak.
void ApplyCurrentScales(ParameterCatalogue &catalogue, int maxDriveCurrent);
// The scale of 50 "Digital command" in the speed loop: a drive able to run fast
// (ability bit 1) whose maximum speed (23, in RPM) is above 6000 RPM counts it
// twice as coarse.
float SpeedLoopCommandScale(int firmwareAbilities, double speedLimitRpm);
