// The update of the Pelvoro 4's core firmware, an MCUboot image: offered by its SHA-256, sent unless the device
// already holds it, then installed. The next device read confirms it.
#pragma once

#include "device/firmware/FirmwareUpdateContext.h"

#include <istream>

inline constexpr const char* FirmwareAlreadyRunningText = "Firmware already programmed and running.";

// Opens the device's application, reads the image's hash into g_ImageHash and offers it: status 0 sends the image,
// 19 (stored) activates the stored one, 18 (running) fails with FirmwareAlreadyRunningText, anything else with the
// device-update error. Then CmdInstallImage (no acknowledgement) and g_ImageConfirmPending.
void UpdateMcubootImage(std::istream& image, const FirmwareUpdateContext& context);
