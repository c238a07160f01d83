// Sending the whole of g_Settings to the device.
#pragma once

// Encodes the actions (refusing data that does not fit before the device is opened), then sends, each acknowledged
// before the next: optionally the reset of the device's settings, the settings block, both velocity curves, the
// action table in three chunks and the action data in chunks of up to 252 bytes. Throws on every failure with the
// user-facing text; nothing is rolled back.
void WriteSettingsToDevice(bool resetFirst);

struct DeviceActionBlocks;
// The sending part of WriteSettingsToDevice, for actions already encoded from g_Settings.
void SendSettingsToDevice(const DeviceActionBlocks& actions, bool resetFirst);
