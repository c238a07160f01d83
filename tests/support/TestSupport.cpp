/*
 * Implements the shared test helpers: ResetDeviceGlobals writes the device globals back to their
 * start-up values, and GlobalStateTest calls it both before and after each case, so no case sees
 * or leaves another case's state. The other helpers format bytes, case names, device types and
 * exception texts for assertions.
 */
#include "tests/support/TestSupport.h"

#include "device/DeviceState.h"
#include "device/firmware/AutomaticFirmwareUpdate.h"
#include "device/LiveData.h"
#include "model/DeviceSettings.h"

#include <cctype>
#include <cstring>
#include <iterator>
#include <mutex>

void ResetDeviceGlobals()
{
    // The type first: the fresh settings take the defaults of the type in force.
    g_DeviceType = DeviceType::None;
    g_Settings = DeviceSettings();
    g_JoystickMode = false;
    g_LoaderMode = false;
    g_DeviceFirmwareNewer = false;
    g_SerialNumber.clear();
    g_UsbSerialNumber.clear();
    g_DeviceInfo = DeviceInfo{};
    g_DeviceInfoAtUpdateStart = DeviceInfo{};
    g_LoaderModeAtUpdateStart = false;
    std::memset(g_ImageHash, 0, sizeof g_ImageHash);
    g_SettingsChangeCount = 0;
    g_ConfigurationName.clear();
    g_UpdateKind = UpdateKind::None;
    g_UpdateName = nullptr;
    g_UpdateProgress = 0;
    g_ImageConfirmPending = false;
    g_AutomaticUpdateHistory.Clear();
    g_LiveConsumerReady = false;

    // Only the paired hosts and the live-data parameters and queue are cleared under g_DeviceLock,
    // which stays held until the function returns.
    std::lock_guard lock(g_DeviceLock);
    g_PairedHosts.clear();
    g_LiveParams = {};
    g_SavedLiveParams = {};
    g_LiveReports.clear();
}

void GlobalStateTest::SetUp()
{
    ResetDeviceGlobals();
}

void GlobalStateTest::TearDown()
{
    ResetDeviceGlobals();
}

std::string HexBytes(std::span<const uint8_t> bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t byte : bytes)
    {
        if (!text.empty())
            text += ' ';
        // The high nibble comes first, then the low one: 0xBC gives 'B' and then 'C'.
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

std::string TestNameOf(std::string_view text)
{
    constexpr std::size_t MaxLength = 64;
    std::string name;
    bool separate = false;
    for (char c : text)
    {
        // The cast keeps std::isalnum defined for negative char values.
        if (std::isalnum(static_cast<unsigned char>(c)))
        {
            // An underscore is added only before the next letter or digit of a name already
            // started, so "Pv3 (BT)!" gives "Pv3_BT", with nothing leading or trailing.
            if (separate && !name.empty())
                name += '_';
            separate = false;
            name += c;
        }
        else
        {
            separate = true;
        }
        // The loop stops as soon as the name holds 64 or more characters.
        if (name.size() >= MaxLength)
            break;
    }
    return name.empty() ? "Empty" : name;
}

std::string DeviceTypeName(int type)
{
    static const char* const names[] = {"None", "PV3", "ZTC", "PV4", "YV4"};
    // Types 0 to 4 index the table; 7 gives "Type7" and -1 gives "Type-1".
    return type >= 0 && type < int(std::size(names)) ? names[type] : "Type" + std::to_string(type);
}

std::string ErrorOf(const std::function<void()>& call)
{
    try
    {
        // Only std::exception is caught; anything else the call throws propagates to the test.
        call();
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return "(nothing thrown)";
}
