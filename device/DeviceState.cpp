/*
 * Defines the shared device globals with their empty starting values and the two readiness tests
 * built on them. The paired-host map is read only under g_DeviceLock, and its readers return
 * vectors and strings by value, so callers keep no references into the map once the lock is
 * released.
 */
#include "device/DeviceState.h"

std::atomic<DeviceType> g_DeviceType{DeviceType::None};
bool g_JoystickMode = false;
std::atomic<bool> g_LoaderMode{false};
bool g_DeviceFirmwareNewer = false;
std::string g_SerialNumber;
std::string g_UsbSerialNumber;
DeviceInfo g_DeviceInfo{};
DeviceInfo g_DeviceInfoAtUpdateStart{};
bool g_LoaderModeAtUpdateStart = false;
uint8_t g_ImageHash[32]{};
int g_SettingsChangeCount = 0;
std::string g_ConfigurationName;

std::atomic<UpdateKind> g_UpdateKind{UpdateKind::None};
std::atomic<const char*> g_UpdateName{nullptr};
std::atomic<int> g_UpdateProgress{0};
std::atomic<bool> g_ImageConfirmPending{false};

std::recursive_mutex g_DeviceLock;
std::map<uint8_t, std::string> g_PairedHosts;

bool IsDeviceIdentified()
{
    // Joystick mode counts as unidentified even when a serial number is known.
    return !g_SerialNumber.empty() && !g_JoystickMode;
}

bool IsDeviceReady()
{
    return IsDeviceIdentified() && !g_LoaderMode && g_UpdateKind.load() == UpdateKind::None;
}

std::vector<PairedHost> GetPairedHosts()
{
    std::lock_guard lock(g_DeviceLock);
    std::vector<PairedHost> hosts;
    // The map's order is kept, so hosts come out sorted by slot.
    hosts.reserve(g_PairedHosts.size());
    for (const auto& [slot, name] : g_PairedHosts)
        hosts.push_back({slot, name});
    return hosts;
}

std::string GetPairedHostName(uint8_t slot)
{
    std::lock_guard lock(g_DeviceLock);
    auto found = g_PairedHosts.find(slot);
    // An unknown slot yields an empty string.
    return found == g_PairedHosts.end() ? std::string() : found->second;
}
