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
