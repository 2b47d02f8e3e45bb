#pragma once

#include "link/DriveLink.h"

struct AppState;

// The base catalogue; the digital command scale back to its default.
void ResetCatalogue(AppState &state);
// Adapts the catalogue to the session's identity; CatalogueChanged set, the windows told.
void ApplyIdentityCatalogue(AppState &state);
// The whole catalogue for the session's identity: base load, then the firmware,
// motor, feedback and ability rules; CatalogueChanged set and the windows told.
void LoadCatalogueForIdentity(AppState &state);

// Follows the drive link's identifications for the rest of the program: the main
// window's captions, the motor adjust group's rows, the catalogue and the scales
// that depend on the drive's currents and control mode. Registers itself with the
// link for its lifetime.
class IdentityFollower : public DriveIdentityListener
{
public:
    IdentityFollower(AppState &state, DriveLink &link);
    ~IdentityFollower() override;
    IdentityFollower(const IdentityFollower &) = delete;
    IdentityFollower &operator=(const IdentityFollower &) = delete;

    void driveIdentified(const ReadResult &controlMode) override;
    void driveOffline() override;

private:
    AppState &m_state;
    DriveLink &m_link;
};
