#include "tests/support/TestSupport.h"

#include "device/DeviceState.h"
#include "model/DeviceSettings.h"

#include <cstring>

struct GlobalStateTest::Saved
{
    DeviceType deviceType = g_DeviceType;
    bool joystickMode = g_JoystickMode;
    bool loaderMode = g_LoaderMode;
    bool firmwareNewer = g_DeviceFirmwareNewer;
    std::string serialNumber = g_SerialNumber;
    std::string usbSerialNumber = g_UsbSerialNumber;
    DeviceInfo deviceInfo = g_DeviceInfo;
    DeviceInfo deviceInfoAtUpdateStart = g_DeviceInfoAtUpdateStart;
    bool loaderModeAtUpdateStart = g_LoaderModeAtUpdateStart;
    int settingsChangeCount = g_SettingsChangeCount;
    std::string configurationName = g_ConfigurationName;
    UpdateKind updateKind = g_UpdateKind.load();
    const char* updateName = g_UpdateName.load();
    int updateProgress = g_UpdateProgress.load();
    bool imageConfirmPending = g_ImageConfirmPending.load();
    std::map<uint8_t, std::string> pairedHosts = GetPairedHostsMap();
    uint8_t imageHash[32];
    DeviceSettings settings = g_Settings;

    Saved() { std::memcpy(imageHash, g_ImageHash, sizeof imageHash); }

    static std::map<uint8_t, std::string> GetPairedHostsMap()
    {
        std::lock_guard lock(g_DeviceLock);
        return g_PairedHosts;
    }

    void Restore() const
    {
        g_DeviceType = deviceType;
        g_JoystickMode = joystickMode;
        g_LoaderMode = loaderMode;
        g_DeviceFirmwareNewer = firmwareNewer;
        g_SerialNumber = serialNumber;
        g_UsbSerialNumber = usbSerialNumber;
        g_DeviceInfo = deviceInfo;
        g_DeviceInfoAtUpdateStart = deviceInfoAtUpdateStart;
        g_LoaderModeAtUpdateStart = loaderModeAtUpdateStart;
        g_SettingsChangeCount = settingsChangeCount;
        g_ConfigurationName = configurationName;
        g_UpdateKind = updateKind;
        g_UpdateName = updateName;
        g_UpdateProgress = updateProgress;
        g_ImageConfirmPending = imageConfirmPending;
        std::memcpy(g_ImageHash, imageHash, sizeof imageHash);
        g_Settings = settings;
        std::lock_guard lock(g_DeviceLock);
        g_PairedHosts = pairedHosts;
    }
};

void GlobalStateTest::SetUp()
{
    m_Saved = std::make_shared<Saved>();
}

void GlobalStateTest::TearDown()
{
    if (m_Saved)
        m_Saved->Restore();
}

std::string HexBytes(std::span<const uint8_t> bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t byte : bytes)
    {
        if (!text.empty())
            text += ' ';
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

std::string ErrorOf(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return "(nothing thrown)";
}
