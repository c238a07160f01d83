// The firmware updates that a device read starts by itself: which one the device needs, and the memory that keeps a
// device that still needs an update after it was started (the update failed, or did not take) from being sent into
// the same update again and again.
#pragma once

#include "device/DeviceState.h"
#include "device/FirmwareUpdateStarter.h"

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

// The starter that the application installs (SetFirmwareUpdateStarter): decides what a read needs and starts it
// from the built-in images. Tests replace the three starts.
class AutomaticFirmwareUpdateStarter : public FirmwareUpdateStarter
{
public:
    bool StartAutomaticUpdate(bool coreUpdateNeeded, std::string& errorText) override;

    // Each either starts its update (g_UpdateKind set, the main sheet told, the worker running) or throws before
    // anything has changed, for example when the built-in image is not available.

    // The device's core firmware from the built-in image for g_DeviceType.
    virtual void StartCoreFirmwareUpdate();
    // The Bluetooth module's firmware from the built-in image.
    virtual void StartBluetoothFirmwareUpdate();
    // The firmware of the hub behind a joystick from the built-in hub container.
    virtual void StartHubFirmwareUpdate();

private:
    void Start(AutomaticUpdate update);
};

// The starter from the built-in images, for the application to install.
AutomaticFirmwareUpdateStarter& BuiltInFirmwareUpdateStarter();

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
