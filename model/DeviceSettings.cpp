/*
 * Implements the settings record: the two default device blocks, construction from them, moving,
 * group-wise reset, range validation and the text form of the gestures-per-mode byte. Defaults
 * come from g_SettingsDefaults, picked by device type through DefaultsOf, plus the gesture table's
 * default actions. ResetToDefaults builds such a record and copies the chosen groups from it.
 * Validate copies single fields back byte for byte from the same image, relying on a field's
 * offset in the record being its offset in the image.
 */
#include "model/DeviceSettings.h"

#include "device/DeviceState.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

// Little-endian images of the device block; the comments name the field at each offset.
constinit const uint8_t g_SettingsDefaults[2][DeviceSettings::BlockSize] = {
    {
        0x00, 0x00, 0x00, 0x00,  //  0 ActionDataLength 0
        0xBC, 0x02,              //  4 IncompleteTime 700
        0x32, 0x00,              //  6 ResetTime 50
        0xE8, 0x03,              //  8 ScrollHoldTime 1000
        0x00, 0x00,              // 10 HelpGestureTime 0
        0xE8, 0x03,              // 12 GestureHoldTime 1000
        0xF4, 0x01,              // 14 RecenterTime 500
        30,                      // 16 Brightness
        0,                       // 17 IndependentGesturesEnabled
        14,                      // 18 ResetZone
        70,                      // 19 FullRangeOfMotion
        0x84,                    // 20 SipAndPuffGestures "4R"
        20, 30, 5, 20, 30,       // 21 PuffLow, PuffHigh, ModeSelectDeadband, SipLow, SipHigh
        24,                      // 26 CrossRate
        20,                      // 27 ScrollRate
        0,                       // 28 Reserved
        0, 100,                  // 29 AbsoluteMovementThreshold [0], [1]
        8, 7,                    // 31 PointerSpeed [0], [1]
        8, 9,                    // 33 PointerAcceleration [0], [1]
        20,                      // 35 ClickDeadband
        101,                     // 36 DefaultTarget USB
        0,                       // 37 ResetToDefaultsTime
        0xB8, 0x0B,              // 38 EdgeActivationTime 3000
        100,                     // 40 EdgeActivationDistance
        1,                       // 41 DefaultMode Mouse 1
        0,                       // 42 Flags
        2, 0,                    // 43 PointerDeadband [0], [1]
        0,                       // 45 InnerBandRepeatTime
        0, 0, 0, 0,              // 46 ConfigurationCode
    },
    {
        0x00, 0x00, 0x00, 0x00,  //  0 ActionDataLength 0
        0xBC, 0x02,              //  4 IncompleteTime 700
        0x32, 0x00,              //  6 ResetTime 50
        0xE8, 0x03,              //  8 ScrollHoldTime 1000
        0x00, 0x00,              // 10 HelpGestureTime 0
        0xE8, 0x03,              // 12 GestureHoldTime 1000
        0xC8, 0x00,              // 14 RecenterTime 200
        10,                      // 16 Brightness
        0,                       // 17 IndependentGesturesEnabled
        15,                      // 18 ResetZone
        70,                      // 19 FullRangeOfMotion
        0x84,                    // 20 SipAndPuffGestures "4R"
        25, 45, 7, 25, 45,       // 21 PuffLow, PuffHigh, ModeSelectDeadband, SipLow, SipHigh
        75,                      // 26 CrossRate
        20,                      // 27 ScrollRate
        0,                       // 28 Reserved
        0, 100,                  // 29 AbsoluteMovementThreshold [0], [1]
        7, 7,                    // 31 PointerSpeed [0], [1]
        8, 9,                    // 33 PointerAcceleration [0], [1]
        20,                      // 35 ClickDeadband
        101,                     // 36 DefaultTarget USB
        0,                       // 37 ResetToDefaultsTime
        0xB8, 0x0B,              // 38 EdgeActivationTime 3000
        100,                     // 40 EdgeActivationDistance
        1,                       // 41 DefaultMode Mouse 1
        0,                       // 42 Flags
        2, 0,                    // 43 PointerDeadband [0], [1]
        0,                       // 45 InnerBandRepeatTime
        0, 0, 0, 0,              // 46 ConfigurationCode
    },
};

// Its default constructor reads g_DeviceType at the moment this global is initialised.
DeviceSettings g_Settings;

namespace
{

const uint8_t* DefaultsOf(DeviceType type)
{
    // PV4 selects row 1 and any other type selects row 0. The rows differ only in RecenterTime,
    // Brightness, ResetZone, the five pressure and deadband bytes, CrossRate and PointerSpeed[0].
    return g_SettingsDefaults[type == DeviceType::PV4 ? 1 : 0];
}

}  // namespace

DeviceSettings::DeviceSettings() : DeviceSettings(g_DeviceType)
{
}

DeviceSettings::DeviceSettings(DeviceType type)
{
    // Copies all 50 bytes, so ActionDataLength and ConfigurationCode start at zero; slots without
    // a gesture row keep empty strings.
    std::memcpy(Block().data(), DefaultsOf(type), BlockSize);
    for (const GestureInfo& gesture : g_Gestures)
        Actions[gesture.Slot] = gesture.DefaultActions;
}

DeviceSettings& DeviceSettings::operator=(DeviceSettings&& other) noexcept
{
    // Self-move returns at once; without this check the loop below would clear the very strings it
    // is moving.
    if (this == &other)
        return *this;
    std::memcpy(Block().data(), other.Block().data(), BlockSize);
    for (std::size_t slot = 0; slot < ActionSlotCount; ++slot)
    {
        Actions[slot] = std::move(other.Actions[slot]);
        // A moved-from string is valid but not necessarily empty; clearing it gives the empty
        // source that callers are promised.
        other.Actions[slot].clear();
    }
    return *this;
}

void DeviceSettings::ResetToDefaults(int groups)
{
    ResetToDefaults(groups, g_DeviceType);
}

void DeviceSettings::ResetToDefaults(int groups, DeviceType type)
{
    // A whole default record is built, action strings included, even when the Actions bit is
    // clear. Fields in no group are never reset: ActionDataLength, Reserved, ConfigurationCode,
    // and every Flags bit except sleep mode.
    const DeviceSettings defaults(type);

    if (groups & SettingsGroup::General)
        Brightness = defaults.Brightness;

    if (groups & SettingsGroup::Stick)
    {
        ResetZone = defaults.ResetZone;
        FullRangeOfMotion = defaults.FullRangeOfMotion;
        ClickDeadband = defaults.ClickDeadband;
        RecenterTime = defaults.RecenterTime;
        InnerBandRepeatTime = defaults.InnerBandRepeatTime;
        GestureHoldTime = defaults.GestureHoldTime;
        EdgeActivationTime = defaults.EdgeActivationTime;
        EdgeActivationDistance = defaults.EdgeActivationDistance;
        DefaultTarget = defaults.DefaultTarget;
        DefaultMode = defaults.DefaultMode;
        ResetToDefaultsTime = defaults.ResetToDefaultsTime;
        // Only the sleep-mode bit belongs to the Stick group; the other flags describe the device's state.
        Flags = static_cast<uint8_t>((Flags & ~SettingsFlag::SleepModeEnabled) | (defaults.Flags & SettingsFlag::SleepModeEnabled));
    }

    if (groups & SettingsGroup::SipAndPuff)
    {
        PuffLowPressure = defaults.PuffLowPressure;
        PuffHighPressure = defaults.PuffHighPressure;
        ModeSelectDeadband = defaults.ModeSelectDeadband;
        SipLowPressure = defaults.SipLowPressure;
        SipHighPressure = defaults.SipHighPressure;
        CrossRate = defaults.CrossRate;
        IncompleteTime = defaults.IncompleteTime;
        ResetTime = defaults.ResetTime;
        ScrollHoldTime = defaults.ScrollHoldTime;
        ScrollRate = defaults.ScrollRate;
        HelpGestureTime = defaults.HelpGestureTime;
    }

    for (int profile = 0; profile < 2; ++profile)
    {
        // Profile 0 goes with Mouse1 and profile 1 with Mouse2, so groups 0x18 resets both
        // profiles.
        if (!(groups & (profile == 0 ? SettingsGroup::Mouse1 : SettingsGroup::Mouse2)))
            continue;
        AbsoluteMovementThreshold[profile] = defaults.AbsoluteMovementThreshold[profile];
        PointerSpeed[profile] = defaults.PointerSpeed[profile];
        PointerAcceleration[profile] = defaults.PointerAcceleration[profile];
        PointerDeadband[profile] = defaults.PointerDeadband[profile];
    }

    if (groups & SettingsGroup::Actions)
    {
        // Every slot, also those without a gesture row: they become empty.
        std::copy(std::begin(defaults.Actions), std::end(defaults.Actions), std::begin(Actions));
        SipAndPuffGestures = defaults.SipAndPuffGestures;
        IndependentGesturesEnabled = defaults.IndependentGesturesEnabled;
    }
}

void DeviceSettings::Validate()
{
    Validate(g_DeviceType);
}

void DeviceSettings::Validate(DeviceType type)
{
    const uint8_t* defaults = DefaultsOf(type);
    const auto* base = reinterpret_cast<const uint8_t*>(this);
    // Copies the field's bytes from the default image at the field's own offset in the record, so
    // only members inside the block may be passed.
    auto restoreWhen = [&](auto& field, bool invalid) {
        if (invalid)
            std::memcpy(&field, defaults + (reinterpret_cast<const uint8_t*>(&field) - base), sizeof field);
    };
    auto restoreAbove = [&](auto& field, unsigned limit) { restoreWhen(field, field > limit); };

    // For example, a ResetTime of 65000 is above 60000, so the two bytes at offset 6 of the image
    // are copied back and the field becomes 50.
    for (uint16_t* time : {&IncompleteTime, &ResetTime, &ScrollHoldTime, &HelpGestureTime, &GestureHoldTime, &RecenterTime,
                           &EdgeActivationTime})
        restoreAbove(*time, 60000);

    // CrossRate, DefaultTarget, DefaultMode and Flags have no range; speeds and accelerations have their own.
    for (uint8_t* value : {&Brightness, &IndependentGesturesEnabled, &ResetZone, &FullRangeOfMotion, &PuffLowPressure,
                           &PuffHighPressure, &ModeSelectDeadband, &SipLowPressure, &SipHighPressure, &ScrollRate, &Reserved,
                           &AbsoluteMovementThreshold[0], &AbsoluteMovementThreshold[1], &ClickDeadband,
                           &ResetToDefaultsTime, &EdgeActivationDistance, &PointerDeadband[0], &PointerDeadband[1],
                           &InnerBandRepeatTime})
        restoreAbove(*value, 100);

    for (int profile = 0; profile < 2; ++profile)
    {
        // Speed must be 1 to 10, so 0 or 11 restores the default, for example 8 from row 0 or 7
        // from row 1 for PointerSpeed[0].
        restoreWhen(PointerSpeed[profile], PointerSpeed[profile] == 0 || PointerSpeed[profile] > 10);
        restoreAbove(PointerAcceleration[profile], 9);
    }

    // An unknown gestures-per-mode value becomes the smallest count, not the default.
    if (std::find(std::begin(g_SipAndPuffGestureChoices), std::end(g_SipAndPuffGestureChoices), SipAndPuffGestures) ==
        std::end(g_SipAndPuffGestureChoices))
        SipAndPuffGestures = 2;
}

std::string FormatSipAndPuffGestures(uint8_t value)
{
    // The count is the low 7 bits: 0x84 gives "4R", 12 gives "12" and 0x80 gives "0R".
    std::string text = std::to_string(value & 0x7F);
    if (value & 0x80)
        text += 'R';
    return text;
}

int ParseSipAndPuffGestures(std::string_view text)
{
    // Every run of R at either end is removed, so "RR4R" leaves "4"; an R inside, as in "4R2",
    // ends the digit loop below and yields 4.
    while (!text.empty() && text.back() == 'R')
        text.remove_suffix(1);
    while (!text.empty() && text.front() == 'R')
        text.remove_prefix(1);

    // Leading white space, an optional sign, then digits up to the first other character, saturating at the
    // int limits; ASCII only, so the user's locale plays no part.
    std::size_t i = 0;
    while (i < text.size() && std::string_view(" \t\n\v\f\r").find(text[i]) != std::string_view::npos)
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // The cap is INT_MAX + 1 so that "-2147483648" reaches INT_MIN exactly, while "99999999999"
    // stops at the cap and is clamped to INT_MAX. Capping at each step keeps magnitude * 10 within
    // long long.
    constexpr long long limit = static_cast<long long>(INT_MAX) + 1;
    long long magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        magnitude = std::min(magnitude * 10 + (text[i] - '0'), limit);
    // Text without digits, such as "" or "R", leaves magnitude at 0 and returns 0.
    const long long value = negative ? -magnitude : magnitude;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

uint8_t SipAndPuffGesturesFromText(std::string_view text)
{
    // Only the low byte of the number is kept: "300" gives 44 and "-1" gives 255.
    auto value = static_cast<uint8_t>(ParseSipAndPuffGestures(text) & 0xFF);
    const std::size_t firstR = text.find('R');
    // The R bit needs an R after the first character: "4R" gives 0x84, while "R4" gives 4 because
    // its first R stands at position 0.
    if (firstR != std::string_view::npos && firstR > 0)
        value |= 0x80;
    return value;
}
