#include "device/ReadDevice.h"

#include "device/ActionEncoding.h"
#include "device/DeviceErrors.h"
#include "device/DeviceHandle.h"
#include "device/DeviceIdentity.h"
#include "device/DeviceLinkHost.h"
#include "device/DeviceState.h"
#include "device/DeviceStateReset.h"
#include "device/FeatureReports.h"
#include "device/FirmwareUpdateStarter.h"
#include "model/DeviceSettings.h"
#include "platform/DeviceTimeouts.h"
#include "platform/HidBackend.h"
#include "platform/TickClock.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace
{

// The first attempt and 20 retries, one right after the other, within the read's time (DeviceReadTotal).
constexpr int ReadAttempts = 21;
constexpr uint8_t LoaderInfoLength = 8;

// Table chunks of 63, 63 and 27 entries.
constexpr uint8_t ActionTableChunkLengths[] = {252, 252, 108};

void ReadSerialNumber(DeviceHandle& handle)
{
    std::optional<std::string> serial = handle.Handle->GetSerialNumberString();
    if (!serial)
        throw std::runtime_error(SerialNumberReadErrorText);
    g_SerialNumber = DeviceSerialNumberText(*serial);
}

// In the single-collection form the device either sits in its loader or is attached in joystick mode, which refuses
// output reports. Returns false for joystick mode.
bool ReadLoaderInfo(DeviceHandle& handle)
{
    DeviceReport request = MakeDeviceReport(CmdReadInfo);
    platform::HidResult sent = handle.Handle->SetOutputReport(request.Bytes());
    if (sent.Status == platform::HidStatus::InvalidFunction)
        return false;
    if (!sent)
        throw std::runtime_error(DeviceUpdateErrorText);

    DeviceReport reply;
    handle.ReadReport(reply, CmdInfo, LoaderInfoLength);
    g_DeviceInfo = DeviceInfo{};
    std::memcpy(&g_DeviceInfo, reply.Payload, LoaderInfoLength);
    return true;
}

// The settings block, the action table and the action data of a joystick, in the order the device sends them after
// the identity block; decoded into g_Settings and g_ConfigurationName.
void ReadJoystickSettings(DeviceHandle& handle)
{
    DeviceReport block = ReadExpectedFeature(handle, CmdSettings, 0, DeviceSettings::BlockSize);
    std::copy_n(block.Payload, DeviceSettings::BlockSize, g_Settings.Block().begin());

    DeviceActionBlocks actions;
    std::size_t at = 0;
    for (uint8_t chunk = 0; chunk < std::size(ActionTableChunkLengths); ++chunk)
    {
        uint8_t length = ActionTableChunkLengths[chunk];
        DeviceReport part = ReadExpectedFeature(handle, CmdActionTable, chunk, length);
        std::copy_n(part.Payload, length, actions.Table.begin() + at);
        at += length;
    }

    // Compared as signed 32-bit numbers, so a length of 2^31 or more reads nothing. The chunk number travels in a
    // byte, so a length beyond 256 chunks fails rather than reading on.
    constexpr int64_t ChunkSize = DeviceReport::MaxPayload;
    const int64_t dataLength = static_cast<int32_t>(g_Settings.ActionDataLength);
    for (int64_t chunk = 0; dataLength - ChunkSize * chunk > 0; ++chunk)
    {
        if (chunk > UINT8_MAX)
            throw std::runtime_error(ActionDataTooLongText);
        const auto length = static_cast<uint8_t>(std::min(ChunkSize, dataLength - ChunkSize * chunk));
        DeviceReport part = ReadExpectedFeature(handle, CmdActionData, static_cast<uint8_t>(chunk), length);
        actions.Data.append(reinterpret_cast<const char*>(part.Payload), length);
    }

    DecodeDeviceActions(actions, g_Settings, g_ConfigurationName);
}

enum class AttemptResult
{
    Read,
    NoDevice,
    JoystickMode,
};

// One attempt; throws when it fails. coreUpdateNeeded holds the outcome of the last version comparison.
AttemptResult ReadOnce(DeviceHandle& handle, bool& coreUpdateNeeded)
{
    ConnectionState state = handle.Open(false);
    g_Settings = DeviceSettings();
    if (state == ConnectionState::NotConnected)
        return AttemptResult::NoDevice;

    ReadSerialNumber(handle);

    if (state == ConnectionState::Loader)
    {
        if (!ReadLoaderInfo(handle))
            return AttemptResult::JoystickMode;
        coreUpdateNeeded = true;
        return AttemptResult::Read;
    }

    ReadDeviceInfo();
    const FirmwareVersion expected = ExpectedFirmwareVersion(g_DeviceType);
    const FirmwareVersion found = DeviceFirmwareVersion(g_DeviceInfo);
    coreUpdateNeeded = found < expected;
    g_DeviceFirmwareNewer = expected < found;

    if (g_DeviceType == DeviceType::PV3 || g_DeviceType == DeviceType::PV4)
        ReadJoystickSettings(handle);
    return AttemptResult::Read;
}

void ConfirmInstalledImage(DeviceHandle& handle, std::string& errorText)
{
    if (g_DeviceType != DeviceType::PV4 || !g_ImageConfirmPending.load())
        return;
    try
    {
        DeviceReport confirm = MakeDeviceReport(CmdConfirmImage, 0, std::span<const uint8_t>(g_ImageHash));
        handle.WriteReport(confirm, true);
        g_ImageConfirmPending = false;
    }
    catch (const std::exception& failure)
    {
        // Still pending: the next read confirms again.
        errorText = failure.what();
    }
}

}  // namespace

void ReadDevice()
{
    ResetDeviceState();
    std::string errorText;
    bool coreUpdateNeeded = false;
    DeviceHandle handle;
    // The read holds the UI thread: a device that never answers must not hold it for every attempt's full wait.
    const platform::DeviceTimeouts timeouts = platform::GetDeviceTimeouts();
    const std::uint32_t deadline = GetTickCount() + static_cast<std::uint32_t>(timeouts.DeviceReadTotal.count());
    handle.LimitReads(timeouts.DeviceReadReply, deadline);

    bool read = false;
    for (int attempt = 0; attempt < ReadAttempts && !read; ++attempt)
    {
        // Attempts that fail at once all run; once the waits have used up the read's time, none is left to try.
        if (attempt > 0 && static_cast<std::int32_t>(deadline - GetTickCount()) <= 0)
            break;
        try
        {
            switch (ReadOnce(handle, coreUpdateNeeded))
            {
            case AttemptResult::NoDevice:
                return;
            case AttemptResult::JoystickMode:
                g_JoystickMode = true;
                g_LoaderMode = false;
                PostDeviceStateChanged();
                return;
            case AttemptResult::Read:
                read = true;
                break;
            }
        }
        catch (const std::exception&)
        {
            // The next attempt starts at once.
        }
    }
    if (!read)
        errorText = ReadSettingsFailedText;

    g_Settings.Validate();

    FirmwareUpdateStarter* starter = GetFirmwareUpdateStarter();
    if (starter != nullptr && !starter->StartAutomaticUpdate(coreUpdateNeeded, errorText))
        return;

    ConfirmInstalledImage(handle, errorText);

    PostDeviceStateChanged(g_UpdateKind.load() == UpdateKind::None ? errorText : std::string());
}
