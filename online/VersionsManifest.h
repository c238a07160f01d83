// The maker's versions manifest and the four-part version numbers it compares.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

using VersionNumber = std::array<int, 4>;

// Reads "%d.%d.%d.%d": four decimal numbers, each optionally preceded by white space and a sign, joined by single
// dots; text after the fourth is ignored. Nothing when there are fewer than four numbers or one does not fit an int.
std::optional<VersionNumber> ParseVersionText(std::string_view text);

// The first position where the two differ decides; equal versions are not newer.
bool IsNewerVersion(const VersionNumber& own, const VersionNumber& offered);

// This program's product version, as the build sets it.
VersionNumber GetOwnProductVersion();

struct VersionsManifest
{
    std::string Version;              // at "Ostrelan.SettingsApplication.Windows.Version"
    std::optional<std::string> Link;  // at "Ostrelan.SettingsApplication.Windows.Link"
};

// Parses the manifest's text as JSON (up to a first zero byte). Throws boost::property_tree::ptree_error when the
// text is not JSON or the version is missing.
VersionsManifest ParseVersionsManifest(std::string_view text);
