#include "device/DeviceStateReset.h"

#include "device/DeviceState.h"
#include "model/DeviceSettings.h"

#include <mutex>

void ResetDeviceState()
{
    // The type goes first: the fresh settings take the defaults of the type in force.
    g_DeviceType = DeviceType::None;
    g_LoaderMode = false;
    g_JoystickMode = false;
    g_DeviceFirmwareNewer = false;
    g_SerialNumber.clear();
    g_DeviceInfo = DeviceInfo{};
    g_Settings = DeviceSettings();
    ++g_SettingsChangeCount;
    g_ConfigurationName.clear();
    std::lock_guard lock(g_DeviceLock);
    g_PairedHosts.clear();
}
