#pragma once

#include "app/AppState.h"
#include "app/DriveIdentity.h"

// The base catalogue adapted to a firmware version, as for a drive identified with it.
inline void LoadFirmwareCatalogue(AppState &state, int firmware)
{
    state.session.FirmwareVersion = firmware;
    ResetCatalogue(state);
    ApplyIdentityCatalogue(state);
}
