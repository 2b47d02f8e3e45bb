#pragma once

#include "app/AppState.h"
#include "params/Catalogue.h"

// The base catalogue adapted to a firmware version, as for a drive identified with it.
inline void LoadFirmwareCatalogue(AppState &state, int firmware)
{
    state.session.FirmwareVersion = firmware;
    LoadBaseCatalogue(state);
    ApplyFirmwareCatalogue(state);
}
