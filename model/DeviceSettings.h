// The settings of a joystick of the family: the device block and the action text of every gesture slot.
#pragma once

#include "model/Gestures.h"

#include <bit>
#include <boost/property_tree/ptree_fwd.hpp>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

// Declared with the device state; the settings only need to tell the types apart.
enum class DeviceType : int;

// Bit mask of settings groups: what ResetToDefaults resets and what Load reads.
namespace SettingsGroup
{
constexpr int General = 0x01;
constexpr int Stick = 0x02;
constexpr int SipAndPuff = 0x04;
constexpr int Mouse1 = 0x08;
constexpr int Mouse2 = 0x10;
constexpr int Actions = 0x20;
constexpr int All = 63;
}

// Bits of DeviceSettings::Flags; the other bits are carried as the device reports them.
namespace SettingsFlag
{
constexpr uint8_t PowerBedController = 0x02;
constexpr uint8_t SleepModeEnabled = 0x04;
constexpr uint8_t ConfigurationNameStored = 0x08;
constexpr uint8_t Customized = 0x10;
}

// The allowed SipAndPuffGestures values, in the order the Actions page lists them ("2", "2R", "4", "4R", "8", "12").
inline constexpr uint8_t g_SipAndPuffGestureChoices[] = {2, 0x82, 4, 0x84, 8, 12};

// The members up to ConfigurationCode are the 50-byte block the device sends and receives byte for byte
// (little-endian). Their natural alignment already leaves no gap between them, so Block() is the wire form.
struct DeviceSettings
{
    static constexpr std::size_t BlockSize = 50;

    uint32_t ActionDataLength;  // bytes of action data last read from or written to the device
    uint16_t IncompleteTime;    // ms
    uint16_t ResetTime;         // ms
    uint16_t ScrollHoldTime;    // ms
    uint16_t HelpGestureTime;   // ms; 0 = help gesture off
    uint16_t GestureHoldTime;   // ms
    uint16_t RecenterTime;      // ms; 0 = recentering off
    uint8_t Brightness;         // LED brightness 0..100
    uint8_t IndependentGesturesEnabled;
    uint8_t ResetZone;
    uint8_t FullRangeOfMotion;
    uint8_t SipAndPuffGestures;  // low 7 bits: gestures per mode; bit 0x80: the "R" variant
    uint8_t PuffLowPressure;
    uint8_t PuffHighPressure;
    uint8_t ModeSelectDeadband;
    uint8_t SipLowPressure;
    uint8_t SipHighPressure;
    uint8_t CrossRate;
    uint8_t ScrollRate;
    uint8_t Reserved;
    uint8_t AbsoluteMovementThreshold[2];  // [0] mouse profile 1, [1] mouse profile 2
    uint8_t PointerSpeed[2];               // 1..10
    uint8_t PointerAcceleration[2];        // 0..9
    uint8_t ClickDeadband;
    uint8_t DefaultTarget;        // ActionTarget; 0 = none
    uint8_t ResetToDefaultsTime;  // minutes; 0 = off
    uint16_t EdgeActivationTime;  // ms
    uint8_t EdgeActivationDistance;
    uint8_t DefaultMode;  // DeviceMode; 0 = none
    uint8_t Flags;        // SettingsFlag bits
    uint8_t PointerDeadband[2];
    uint8_t InnerBandRepeatTime;  // tenths of a second; 0 = off
    char ConfigurationCode[4];    // ASCII, NUL-padded, not terminated when 4 characters long

    // Action text (UTF-8) of each gesture slot; "" = no action.
    std::string Actions[ActionSlotCount];

    // The defaults of the current g_DeviceType and the gesture table's default actions.
    DeviceSettings();
    // The same for the device type given.
    explicit DeviceSettings(DeviceType type);
    ~DeviceSettings() = default;
    DeviceSettings(const DeviceSettings&) = default;
    DeviceSettings& operator=(const DeviceSettings&) = default;
    // Takes the block and every action string; the source's strings are left empty.
    DeviceSettings& operator=(DeviceSettings&& other) noexcept;

    // Resets the fields of the SettingsGroup bits in `groups` to the current device type's defaults.
    void ResetToDefaults(int groups);
    void ResetToDefaults(int groups, DeviceType type);
    // Puts every field that fails its range rule back to the current device type's default.
    void Validate();
    void Validate(DeviceType type);

    // The settings file (JSON). Load reads the chosen groups and validates; it throws FileError (model/ChosenFile.h)
    // for a file it cannot read and boost::property_tree::json_parser_error, naming the file, for one it cannot
    // parse. Save throws FileError saying why the file could not be written.
    void Load(const std::filesystem::path& path, int groups);
    void Save(const std::filesystem::path& path) const;
    // Sets or clears `bit` of Flags when `key` holds a bool; otherwise leaves Flags alone.
    void ReadFlag(const boost::property_tree::ptree& tree, const char* key, uint8_t bit);

    std::span<uint8_t, BlockSize> Block() { return std::span<uint8_t, BlockSize>(reinterpret_cast<uint8_t*>(this), BlockSize); }
    std::span<const uint8_t, BlockSize> Block() const
    {
        return std::span<const uint8_t, BlockSize>(reinterpret_cast<const uint8_t*>(this), BlockSize);
    }
};

static_assert(std::endian::native == std::endian::little, "the device block is little-endian in memory and on the wire");
static_assert(std::is_standard_layout_v<DeviceSettings>, "Block() relies on the block starting the record");
static_assert(offsetof(DeviceSettings, IncompleteTime) == 4);
static_assert(offsetof(DeviceSettings, RecenterTime) == 14);
static_assert(offsetof(DeviceSettings, Brightness) == 16);
static_assert(offsetof(DeviceSettings, SipAndPuffGestures) == 20);
static_assert(offsetof(DeviceSettings, CrossRate) == 26);
static_assert(offsetof(DeviceSettings, Reserved) == 28);
static_assert(offsetof(DeviceSettings, AbsoluteMovementThreshold) == 29);
static_assert(offsetof(DeviceSettings, PointerSpeed) == 31);
static_assert(offsetof(DeviceSettings, PointerAcceleration) == 33);
static_assert(offsetof(DeviceSettings, ClickDeadband) == 35);
static_assert(offsetof(DeviceSettings, DefaultTarget) == 36);
static_assert(offsetof(DeviceSettings, EdgeActivationTime) == 38);
static_assert(offsetof(DeviceSettings, DefaultMode) == 41);
static_assert(offsetof(DeviceSettings, Flags) == 42);
static_assert(offsetof(DeviceSettings, PointerDeadband) == 43);
static_assert(offsetof(DeviceSettings, InnerBandRepeatTime) == 45);
static_assert(offsetof(DeviceSettings, ConfigurationCode) == 46);
static_assert(offsetof(DeviceSettings, ConfigurationCode) + sizeof(DeviceSettings::ConfigurationCode) == DeviceSettings::BlockSize);

// Default blocks: [0] for every device type but the model-4 joystick, [1] for DeviceType::PV4.
extern const uint8_t g_SettingsDefaults[2][DeviceSettings::BlockSize];

// The settings of the connected device (defaults of type 0 until a device is read). UI thread only.
extern DeviceSettings g_Settings;

// Text form of SipAndPuffGestures: the count's digits, then "R" when bit 0x80 is set (0x82 gives "2R").
std::string FormatSipAndPuffGestures(uint8_t value);
// The number in a gestures-per-mode text with the "R"s at both ends removed; 0 without digits.
int ParseSipAndPuffGestures(std::string_view text);
// The SipAndPuffGestures value of a text, as the settings file and the pages set it: the low 8 bits of the
// parsed number, with 0x80 when the text's first "R" stands after its first character.
uint8_t SipAndPuffGesturesFromText(std::string_view text);
