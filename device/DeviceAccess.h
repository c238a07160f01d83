// Telling "no device" from "a device this user may not open": without the udev rule that the installation puts in
// place, the family's hidraw nodes exist but cannot be opened, and the device link then finds nothing.
#pragma once

// The rule file that gives the logged-in user access to the family's devices, as the installation names it.
inline constexpr const char* DeviceAccessRuleName = "70-ostrelan.rules";

// True when the system lists an interface of the family that cannot be opened. Never throws.
bool IsDeviceFoundButNotOpened();
