// The pieces of the settings file (JSON) behind DeviceSettings::Load and DeviceSettings::Save, for callers that
// hold the text rather than a file.
#pragma once

#include "model/DeviceSettings.h"

#include <boost/property_tree/ptree.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The largest settings file read: one holds a few kilobytes.
constexpr std::size_t g_MaxSettingsFileSize = std::size_t(4) << 20;

// Direction words of the legacy "Gestures" section: ("Up", "North"), ("Right", "East"), ("Down", "South"), ("Left", "West").
struct LegacyDirectionName
{
    const char* Current;
    const char* Legacy;
};
extern const LegacyDirectionName g_LegacyDirectionNames[4];

// The gesture's key in the legacy "Gestures" section ("Down Sip G1" gives "South 0 G1"); "" when it has none.
std::string LegacyGestureName(std::string_view name);

// Store the value at `key`, or else at `legacyKey` (when not null), when it converts completely to the field's
// type: a uint8 or uint16 is an unsigned decimal number within the type's range, white space around allowed;
// a text is any value that is not an object. Return whether a value was stored.
bool ReadByteSetting(const boost::property_tree::ptree& tree, const char* key, uint8_t& field, const char* legacyKey = nullptr);
bool ReadWordSetting(const boost::property_tree::ptree& tree, const char* key, uint16_t& field, const char* legacyKey = nullptr);
bool ReadTextSetting(const boost::property_tree::ptree& tree, const char* key, std::string& field, const char* legacyKey = nullptr);

// Parses a settings file's text. Throws boost::property_tree::json_parser_error with the parser's message,
// "nesting too deep" for a file nested beyond what any settings file needs, or "expected object" for a text that
// is JSON but not an object.
boost::property_tree::ptree ParseSettingsText(std::string_view text);
// Reads the SettingsGroup bits in `groups` from a parsed file into `settings`, then validates it. A file without a
// version stores some times in the older units of every device type but the Pelvoro 3.
void LoadSettingsTree(DeviceSettings& settings, const boost::property_tree::ptree& tree, int groups, DeviceType type);
// The text DeviceSettings::Save writes: the whole record, pretty-printed, ending in a newline.
std::string FormatSettingsText(const DeviceSettings& settings);
