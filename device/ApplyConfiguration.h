// Replacing settings groups with a settings file or the factory defaults, naming the configuration now in force and
// keeping its customized flag right.
#pragma once

#include <filesystem>

// The name that marks the factory defaults without a built-in configuration.
inline constexpr const char* HomeConfigurationName = "Home";

// Replaces the SettingsGroup bits in groups of g_Settings: from the settings file at path, or with an empty path from
// the defaults (for all groups also the device's built-in configuration); names the configuration and writes the
// settings to the device (after resetting the device's own settings for a factory reset). Throws the file's or the
// write's failure; a file that fails to load changes neither the name nor the device.
void ApplyConfiguration(const std::filesystem::path& path, int groups);

// The user's own edits are applied: the factory name "Home" gives way to none; any other name is kept and marked
// customized.
void MarkConfigurationCustomized();
