/*
 * Decides after a device read whether one automatic firmware update is due, and starts it.
 * StartAutomaticUpdate works from the globals that the read filled in and may ask the user before
 * a Bluetooth update that clears pairings. It picks the update with ChooseAutomaticUpdate and
 * hands it to one of three overridable starters. A history keyed by update and serial number stops
 * the same update from starting twice for one device. The function returns false only when the
 * user declines, after it has posted the close of the main sheet.
 */
#include "device/firmware/AutomaticFirmwareUpdate.h"

#include "device/DeviceIdentity.h"
#include "device/DeviceLinkHost.h"
#include "device/ReadDevice.h"
#include "device/firmware/FirmwareUpdate.h"
#include "device/firmware/FirmwareUpdateImages.h"

#include <exception>

AutomaticUpdateHistory g_AutomaticUpdateHistory;

namespace
{

constexpr uint16_t LastReplacedBluetoothVersion = 20;
constexpr uint16_t LastBluetoothVersionKeepingNoPairings = 15;
constexpr uint8_t HubInLoader = 1;

}  // namespace

bool IsBluetoothUpdateCandidate(const DeviceInfo& info)
{
    // Versions 1 to 20 qualify unless the skip-update option bit is set; versions 0 and 21 do not.
    return (info.Options & DeviceOption::SkipBluetoothUpdate) == 0 && info.BluetoothVersion >= 1 &&
           info.BluetoothVersion <= LastReplacedBluetoothVersion;
}

bool BluetoothUpdateNeedsConsent(const DeviceInfo& info)
{
    return IsBluetoothUpdateCandidate(info) && info.BluetoothVersion <= LastBluetoothVersionKeepingNoPairings;
}

bool HubNeedsUpdate(const DeviceInfo& info)
{
    // A zero HubType never needs an update. Otherwise a hub in its loader needs one whatever its
    // version, and a running hub needs one only when its version is below g_ExpectedVersionZTC.
    return info.HubType != 0 && (info.HubState == HubInLoader || HubFirmwareVersion(info) < g_ExpectedVersionZTC);
}

AutomaticUpdate ChooseAutomaticUpdate(bool coreUpdateNeeded, const DeviceInfo& info, bool serialAllowsBluetooth)
{
    // The order is a priority: a needed core update hides the Bluetooth and hub updates for this
    // read.
    if (coreUpdateNeeded)
        return AutomaticUpdate::Core;
    if (IsBluetoothUpdateCandidate(info) && serialAllowsBluetooth)
        return AutomaticUpdate::Bluetooth;
    if (HubNeedsUpdate(info))
        return AutomaticUpdate::Hub;
    return AutomaticUpdate::None;
}

void AutomaticFirmwareUpdateStarter::Start(AutomaticUpdate update)
{
    switch (update)
    {
    case AutomaticUpdate::Core:
        StartCoreFirmwareUpdate();
        break;
    case AutomaticUpdate::Bluetooth:
        StartBluetoothFirmwareUpdate();
        break;
    case AutomaticUpdate::Hub:
        StartHubFirmwareUpdate();
        break;
    case AutomaticUpdate::None:
        break;
    }
}

bool AutomaticFirmwareUpdateStarter::StartAutomaticUpdate(bool coreUpdateNeeded, std::string& errorText)
{
    DeviceLinkHost& host = GetDeviceLinkHost();
    // When all features are visible and the update of all firmware is not requested, no automatic
    // update runs and the read goes on.
    if (host.AreAllFeaturesVisible() && !host.UpdateAllFirmware())
        return true;

    const std::string serialNumber = g_SerialNumber;
    const bool needsConsent = BluetoothUpdateNeedsConsent(g_DeviceInfo);
    bool consented = false;
    // The user is asked only when the read produced no error, the module's version is 15 or lower,
    // and this device has not had the Bluetooth update started before.
    if (errorText.empty() && needsConsent &&
        !g_AutomaticUpdateHistory.WasStarted(AutomaticUpdate::Bluetooth, serialNumber))
    {
        if (!host.ConfirmWarning(BluetoothUpdateCaption, BluetoothUpdateQuestion))
        {
            // Returning false tells ReadDevice to post no device state, because the main sheet is
            // closing.
            PostCloseMainSheet();
            return false;
        }
        consented = true;
    }

    AutomaticUpdate update = ChooseAutomaticUpdate(coreUpdateNeeded, g_DeviceInfo, SerialAllowsBluetoothUpdate());
    if (update == AutomaticUpdate::None)
    {
        // Nothing is due, so a pending request to update all firmware is cleared.
        host.ClearUpdateAllFirmware();
        return true;
    }
    // One update at a time, and the same one only once for a device: when it is still needed afterwards it failed or
    // did not take, and starting it again would only fail again. An update that clears the Bluetooth pairings waits
    // for a read in which the user could agree to it.
    if (g_UpdateKind.load() != UpdateKind::None || g_AutomaticUpdateHistory.WasStarted(update, serialNumber) ||
        (update == AutomaticUpdate::Bluetooth && needsConsent && !consented))
        return true;

    // Recorded before the start, so an update whose start throws is not tried again for this
    // device either.
    g_AutomaticUpdateHistory.RecordStart(update, serialNumber);
    try
    {
        Start(update);
    }
    catch (const std::exception& failure)
    {
        // The thrown message becomes the read's error text; returning true still lets the read
        // post its state.
        errorText = failure.what();
    }
    return true;
}

void AutomaticFirmwareUpdateStarter::StartCoreFirmwareUpdate()
{
    ::StartCoreFirmwareUpdate();
}

void AutomaticFirmwareUpdateStarter::StartBluetoothFirmwareUpdate()
{
    ::StartBluetoothFirmwareUpdate(LoadFirmwareResource(FirmwareResourceBluetoothModule));
}

void AutomaticFirmwareUpdateStarter::StartHubFirmwareUpdate()
{
    StartFirmwareUpdate(UpdateKind::Hub, LoadFirmwareResource(FirmwareResourceZentrovacCore));
}

AutomaticFirmwareUpdateStarter& BuiltInFirmwareUpdateStarter()
{
    // A single starter for the whole program, created on first use.
    static AutomaticFirmwareUpdateStarter starter;
    return starter;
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
