// Sending the whole of g_Settings to the device.
#pragma once

#include <stdexcept>
#include <string>

// A write of the settings that failed once the actions were encoded; what() is the user-facing text.
class SettingsWriteError : public std::runtime_error
{
public:
    SettingsWriteError(const std::string& what, bool anythingSent) : std::runtime_error(what), m_AnythingSent(anythingSent)
    {
    }
    // Whether any report went to the device, counting one whose transfer failed (the device may have taken it).
    // False when the device could not be found or opened: then it holds exactly what it held before.
    bool AnythingSent() const { return m_AnythingSent; }

private:
    bool m_AnythingSent;
};

// Encodes the actions (refusing data that does not fit before the device is opened), then sends, each acknowledged
// before the next: optionally the reset of the device's settings, the settings block, both velocity curves, the
// action table in three chunks and the action data in chunks of up to 252 bytes. Throws on every failure with the
// user-facing text: data that does not fit as such, every later failure as a SettingsWriteError. Nothing is rolled
// back.
void WriteSettingsToDevice(bool resetFirst);

struct DeviceActionBlocks;
// The sending part of WriteSettingsToDevice, for actions already encoded from g_Settings; throws SettingsWriteError.
void SendSettingsToDevice(const DeviceActionBlocks& actions, bool resetFirst);
