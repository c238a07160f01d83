// What the application knows about the connected device, shared by every subsystem.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

enum class DeviceType : int
{
    None = 0,
    PV3 = 1,  // Pelvoro 3 joystick
    ZTC = 2,  // Zentrovac hub
    PV4 = 3,  // Pelvoro 4 joystick
    YV4 = 4,  // Yovenda 4
};

enum class UpdateKind : int
{
    None = 0,
    Core = 1,
    Bluetooth = 2,
    Hub = 3,  // the hub behind a joystick
};

namespace DeviceOption
{
constexpr uint16_t SkipBluetoothUpdate = 0x10;
constexpr uint16_t ShowConfigurationOwner = 0x20;
}

#pragma pack(push, 1)
// Payload bytes 0..35 of the device's info reply, little-endian, byte for byte.
struct DeviceInfo
{
    uint16_t FirmwareMajor;
    uint16_t FirmwareMinor;
    uint16_t FirmwarePatch;
    uint16_t Options;
    uint16_t BluetoothVersion;
    uint8_t HubType;
    uint8_t HubState;
    uint16_t HubFirmwareMajor;
    uint16_t HubFirmwareMinor;
    uint16_t HubFirmwarePatch;
    uint16_t HubBluetoothVersion;
    char SerialNumber[12];  // UTF-8, zero-padded, not terminated when 12 bytes long
    uint32_t Reserved;
};
#pragma pack(pop)
static_assert(sizeof(DeviceInfo) == 36, "DeviceInfo is the device's 36-byte identity block");

struct PairedHost
{
    uint8_t Slot;
    std::string Name;
};

// A firmware worker's device open sets these too, while the UI thread reads them.
extern std::atomic<DeviceType> g_DeviceType;
extern std::atomic<bool> g_LoaderMode;  // DeviceHandle reads in the form it opened, not by this flag

// Written on the UI thread, except that the firmware worker keeps g_ImageHash.
extern bool g_JoystickMode;
extern bool g_DeviceFirmwareNewer;
extern std::string g_SerialNumber;     // UTF-8; empty when no device is known
extern std::string g_UsbSerialNumber;  // the USB serial-number string as read
extern DeviceInfo g_DeviceInfo;
extern DeviceInfo g_DeviceInfoAtUpdateStart;
extern bool g_LoaderModeAtUpdateStart;
extern uint8_t g_ImageHash[32];
extern int g_SettingsChangeCount;
extern std::string g_ConfigurationName;  // UTF-8

// Shared between the UI thread and the firmware-update worker.
extern std::atomic<UpdateKind> g_UpdateKind;
extern std::atomic<const char*> g_UpdateName;  // "core", "Bluetooth" or "Zentrovac"
extern std::atomic<int> g_UpdateProgress;
extern std::atomic<bool> g_ImageConfirmPending;

// Re-entrant for the thread that holds it; guards g_PairedHosts and the live-data stream.
extern std::recursive_mutex g_DeviceLock;
// Slot i is the target Bluetooth i+1; names hold the device's bytes as they came.
extern std::map<uint8_t, std::string> g_PairedHosts;

// A device is identified when its serial number is known and it is not in joystick mode.
bool IsDeviceIdentified();
// An identified device is ready when it is not in its loader and no firmware update runs.
bool IsDeviceReady();

std::vector<PairedHost> GetPairedHosts();
std::string GetPairedHostName(uint8_t slot);
