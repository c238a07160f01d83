#include "device/firmware/AutomaticFirmwareUpdate.h"

#include "device/DeviceIdentity.h"
#include "device/FirmwareUpdateStarter.h"

AutomaticUpdateHistory g_AutomaticUpdateHistory;

namespace
{

constexpr uint16_t LastReplacedBluetoothVersion = 20;
constexpr uint16_t LastBluetoothVersionKeepingNoPairings = 15;
constexpr uint8_t HubInLoader = 1;

}  // namespace

bool IsBluetoothUpdateCandidate(const DeviceInfo& info)
{
    return (info.Options & DeviceOption::SkipBluetoothUpdate) == 0 && info.BluetoothVersion >= 1 &&
           info.BluetoothVersion <= LastReplacedBluetoothVersion;
}

bool BluetoothUpdateNeedsConsent(const DeviceInfo& info)
{
    return IsBluetoothUpdateCandidate(info) && info.BluetoothVersion <= LastBluetoothVersionKeepingNoPairings;
}

bool HubNeedsUpdate(const DeviceInfo& info)
{
    return info.HubType != 0 && (info.HubState == HubInLoader || HubFirmwareVersion(info) < g_ExpectedVersionZTC);
}

AutomaticUpdate ChooseAutomaticUpdate(bool coreUpdateNeeded, const DeviceInfo& info, bool serialAllowsBluetooth)
{
    if (coreUpdateNeeded)
        return AutomaticUpdate::Core;
    if (IsBluetoothUpdateCandidate(info) && serialAllowsBluetooth)
        return AutomaticUpdate::Bluetooth;
    if (HubNeedsUpdate(info))
        return AutomaticUpdate::Hub;
    return AutomaticUpdate::None;
}

void StartAutomaticUpdate(AutomaticUpdate update)
{
    FirmwareUpdateStarter& starter = GetFirmwareUpdateStarter();
    switch (update)
    {
    case AutomaticUpdate::Core:
        starter.StartCoreFirmwareUpdate();
        break;
    case AutomaticUpdate::Bluetooth:
        starter.StartBluetoothFirmwareUpdate();
        break;
    case AutomaticUpdate::Hub:
        starter.StartHubFirmwareUpdate();
        break;
    case AutomaticUpdate::None:
        break;
    }
}

bool AutomaticUpdateHistory::WasStarted(AutomaticUpdate update, const std::string& serialNumber) const
{
    return m_Started.contains({update, serialNumber});
}

void AutomaticUpdateHistory::RecordStart(AutomaticUpdate update, const std::string& serialNumber)
{
    m_Started.insert({update, serialNumber});
}

void AutomaticUpdateHistory::Clear()
{
    m_Started.clear();
}
