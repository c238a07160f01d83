// Starting the firmware updates that a device read decides on by itself. The updates run on the firmware-update
// worker; tests install a starter that records the calls.
#pragma once

class FirmwareUpdateStarter
{
public:
    virtual ~FirmwareUpdateStarter() = default;

    // Each either starts its update (g_UpdateKind set, the main sheet told, the worker running) or throws before
    // anything has changed, for example when the built-in image is not available.

    // The device's core firmware from the built-in image for g_DeviceType.
    virtual void StartCoreFirmwareUpdate() = 0;
    // The Bluetooth module's firmware from the built-in image.
    virtual void StartBluetoothFirmwareUpdate() = 0;
    // The firmware of the hub behind a joystick from the built-in hub container.
    virtual void StartHubFirmwareUpdate() = 0;
};

// The starter in use: the firmware update's own (BuiltInFirmwareUpdateStarter) until another is set.
FirmwareUpdateStarter& GetFirmwareUpdateStarter();
// The caller keeps the starter alive while it is installed; nullptr restores the default.
void SetFirmwareUpdateStarter(FirmwareUpdateStarter* starter);
