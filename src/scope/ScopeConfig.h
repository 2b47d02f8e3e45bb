#pragma once

#include <QString>

class ScopeSettings;

// The two-channel scope's channel and trigger configuration in the section
// "SCOPE_PARAMETERS" of the settings file, so the next opening of the window
// starts where the person left off.
namespace ScopeConfig
{
inline const QString Section = QStringLiteral("SCOPE_PARAMETERS");

// "Save &Config." and closing with SAVE_WINDOWS_WHEN_QUIT: writes the ten keys in
// their fixed order. False when the file cannot be written (the caller says nothing).
bool Save(const QString &settingsFile, const ScopeSettings &settings);

// Window load, after the channel lists are filled: channel texts, then scales (a
// parameter change clears a bit selection, so the bits come after), then time base,
// trigger and values saturation. Absent keys leave the current values. Every value
// goes through the same action a person uses, with its effects.
void Load(const QString &settingsFile, ScopeSettings &settings);
} // namespace ScopeConfig
