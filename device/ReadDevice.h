// Bringing the application's picture of the device up to date: identity, firmware versions, a joystick's settings and
// actions, the automatic firmware updates and the confirmation of a freshly installed Pelvoro 4 image.
#pragma once

// The text posted with the device state when every attempt to read the device failed.
inline constexpr const char* ReadSettingsFailedText = "Unable to read settings from device.";

inline constexpr const char* BluetoothUpdateCaption = "Ostrelan Device Update Required";
inline constexpr const char* BluetoothUpdateQuestion =
    "This version of the Ostrelan application requires an update to the Ostrelan device. The update will cause "
    "Bluetooth device pairings to be cleared.\n\nClick OK to proceed with the update or Cancel to exit.";

// Forgets what was known, then reads the device in up to 21 attempts and tells the main sheet of the outcome with
// WM_DEVICESTATECHANGED (nothing when no device is connected; WM_CLOSE instead when the user declines the Bluetooth
// update). Catches every failure of the read itself.
void ReadDevice();
