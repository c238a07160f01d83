// Replacing settings groups with a settings file or the factory defaults, naming the configuration now in force and
// keeping its customized flag right.
#pragma once

#include "device/WriteSettings.h"

#include <filesystem>
#include <string>

// The name that marks the factory defaults without a built-in configuration.
inline constexpr const char* HomeConfigurationName = "Home";

// The settings were replaced but writing them failed: g_Settings and the configuration name hold the new settings,
// and the device may hold any part of them, or none when nothing was sent. what() is the write's failure.
class ConfigurationWriteError : public SettingsWriteError
{
public:
    ConfigurationWriteError(const SettingsWriteError& write, bool resetFirst)
        : SettingsWriteError(write), m_ResetFirst(resetFirst)
    {
    }
    // Whether the write began with the device's own reset (a factory reset), which a repeat must do again.
    bool ResetFirst() const { return m_ResetFirst; }

private:
    bool m_ResetFirst;
};

// Replaces the SettingsGroup bits in groups of g_Settings: from the settings file at path, or with an empty path from
// the defaults (for all groups also the device's built-in configuration); names the configuration and writes the
// settings to the device (after resetting the device's own settings for a factory reset). Throws the file's failure or
// the refusal of actions that do not fit, which change neither the settings, the name nor the device, or the write's
// as a ConfigurationWriteError, which leaves the new settings in place for the caller to show and write again.
void ApplyConfiguration(const std::filesystem::path& path, int groups);

// The user's own edits are applied: the factory name "Home" gives way to none; any other name is kept and marked
// customized.
void MarkConfigurationCustomized();
