// The gestures the device recognises, by action slot: names, availability and default actions.
#pragma once

#include <cstddef>
#include <cstdint>

// Slots of the device's action table and of DeviceSettings::Actions (0..152).
constexpr std::size_t ActionSlotCount = 153;
// Named gestures: rows of g_Gestures.
constexpr std::size_t GestureCount = 105;

struct GestureInfo
{
    uint32_t Slot;               // index into DeviceSettings::Actions and the device's action table
    const char* Name;            // ASCII, unique; the key of the gesture in a settings file
    uint32_t MinGestures;        // smallest gestures-per-mode count (2, 4, 8 or 12) at which it exists
    const char* DefaultActions;  // action text of a new record; "" for most rows
};

// In the fixed list order (settings-file key order, Actions page order), which is not slot order.
// Constant-initialised, so g_Settings may walk it during start-up.
extern const GestureInfo g_Gestures[GestureCount];

// The row whose Slot is `slot`, or nullptr for a slot that no gesture names (or one out of range).
const GestureInfo* FindGestureBySlot(uint32_t slot);

// Whether the gesture exists at a gestures-per-mode setting. Takes the count (2, 4, 8, 12) or the whole
// DeviceSettings::SipAndPuffGestures byte: the "R" bit 0x80 is ignored.
bool GestureExists(const GestureInfo& gesture, uint32_t gesturesPerMode);
