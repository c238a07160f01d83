// The firmware updates that a device read starts by itself: which one the device needs, and the memory that keeps a
// device that still needs an update after it was started (the update failed, or did not take) from being sent into
// the same update again and again.
#pragma once

#include "device/DeviceState.h"

#include <set>
#include <string>
#include <utility>

enum class AutomaticUpdate
{
    None,
    Core,
    Bluetooth,
    Hub,
};

// The Bluetooth module reports a version that the built-in image replaces (1 to 20), and the device does not opt out.
bool IsBluetoothUpdateCandidate(const DeviceInfo& info);
// Updating modules up to version 15 clears the Bluetooth pairings, so the user is asked first.
bool BluetoothUpdateNeedsConsent(const DeviceInfo& info);
// A hub is attached behind the joystick and sits in its loader or runs older firmware than expected.
bool HubNeedsUpdate(const DeviceInfo& info);

// At most one update per read: the core firmware when it is needed, else the Bluetooth module when the serial number
// allows it, else the hub.
AutomaticUpdate ChooseAutomaticUpdate(bool coreUpdateNeeded, const DeviceInfo& info, bool serialAllowsBluetooth);

// Runs the update's starter (FirmwareUpdateStarter); throws what the starter throws.
void StartAutomaticUpdate(AutomaticUpdate update);

// Which automatic updates were started for which device (by serial number) while the program runs. UI thread only.
class AutomaticUpdateHistory
{
public:
    bool WasStarted(AutomaticUpdate update, const std::string& serialNumber) const;
    void RecordStart(AutomaticUpdate update, const std::string& serialNumber);
    void Clear();

private:
    std::set<std::pair<AutomaticUpdate, std::string>> m_Started;
};

extern AutomaticUpdateHistory g_AutomaticUpdateHistory;
