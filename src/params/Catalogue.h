#pragma once

struct AppState;

// Empties the catalogue and loads the base names, scales, units and bit labels;
// DigitalCommandScale back to 0.23125.
void LoadBaseCatalogue(AppState &state);

// Adapts the catalogue to the session's firmware, motor, feedback and abilities,
// updates the identity captions, rebuilds DefinedParameterList and sets CatalogueChanged.
// Emits AppEvents::catalogueApplied and captionsChanged.
void ApplyFirmwareCatalogue(AppState &state);
