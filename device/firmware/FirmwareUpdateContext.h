// What a running firmware update knows besides its image: what it was started for, and whether the program asks it
// to stop. Both are fixed by the starter, because the device state may be reset while the update runs (the device
// re-enumerates, or is unplugged and plugged in again).
#pragma once

#include "device/DeviceState.h"

#include <cstdint>
#include <stop_token>

struct FirmwareUpdateContext
{
    UpdateKind Kind = UpdateKind::None;
    DeviceType Type = DeviceType::None;  // the connected device when the update started
    DeviceInfo Info{};                   // its identity block then (the attached hub, the Bluetooth module)
    std::stop_token Stop;                // set when the program exits
};
