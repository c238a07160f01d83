// The update of the Bluetooth module inside the joystick: the module's loader is asked for its version, loaders
// below version 2 first receive the built-in helper image, then the module image follows.
#pragma once

#include "device/firmware/FirmwareUpdateContext.h"

#include <istream>

// Opens the device's application, queries the module's loader, sends the helper when needed and then the image.
// An empty or unreadable image fails with "The firmware file is invalid." before anything is sent.
void UpdateBluetoothFirmware(std::istream& image, const FirmwareUpdateContext& context);
