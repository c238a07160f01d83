// The update from a signed firmware container: the core firmware of the Pelvoro 3, Zentrovac and Yovenda 4 through
// the device's loader, and the firmware of the hub behind a joystick, which the joystick forwards.
#pragma once

#include "device/firmware/FirmwareUpdateContext.h"

#include <istream>

// A hub update for a joystick with no hub attached fails with this before anything is sent.
inline constexpr const char* NoHubAttachedText = "No hub is attached to the device.";

// Verifies the container for the device it was started for (Kind Core or Hub) and only then opens the device: in
// its loader for a core update, in its application for a hub update. Sends the sections, clears g_UpdateKind (the
// device restarts after the final report, and its arrival must be read) and ends with CmdImageEnd carrying the
// container's trailer. Throws the message of the first failure.
void UpdateFromContainer(std::istream& image, const FirmwareUpdateContext& context);
