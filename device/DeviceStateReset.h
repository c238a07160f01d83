// Forgetting what is known about the device, when it is gone or about to be read anew.
#pragma once

// Clears the device type, the loader, joystick and newer-firmware flags, the serial number, the identity block, the
// configuration name and the paired hosts, and replaces g_Settings by the defaults of no device. The firmware-update
// state and the USB serial number stay as they are.
void ResetDeviceState();
