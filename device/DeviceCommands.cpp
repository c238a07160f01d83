/*
 * Sends self-contained requests, each over a DeviceHandle that opens and closes within the call.
 * When the call returns or throws, the handle's destructor restarts the live-data stream whose
 * saved mode is not off. SendDeviceReport refuses both an absent device and the loader form.
 * ExchangeDeviceMessage also reaches the loader, by an output report.
 */
#include "device/DeviceCommands.h"

#include "device/DeviceErrors.h"
#include "device/DeviceHandle.h"
#include "device/FeatureReports.h"

#include <algorithm>
#include <array>
#include <exception>
#include <stdexcept>

namespace
{

// The message always ends with at least one zero byte.
constexpr std::size_t MaxMessageLength = DeviceReport::MaxPayload - 1;

}  // namespace

void SendDeviceReport(const DeviceReport& report, bool waitForAck)
{
    DeviceHandle handle;
    // Open(false) itself throws while a firmware update runs, unless g_DeviceType is PV4, and when
    // the interface list cannot be had.
    switch (handle.Open(false))
    {
    case ConnectionState::NotConnected:
        throw std::runtime_error(NoDeviceText);
    case ConnectionState::Loader:
        throw std::runtime_error(DeviceNeedsProgrammingText);
    case ConnectionState::Application:
        break;
    }
    WriteFeatureReport(handle, report);
    if (waitForAck)
        handle.ReadAck();
}

void SendDeviceCommand(uint8_t command, bool waitForAck)
{
    SendDeviceReport(MakeDeviceReport(static_cast<DeviceCommand>(command)), waitForAck);
}

void UnpairHost(uint8_t slot)
{
    // The slot is the only payload byte, with Index 0.
    SendDeviceReport(MakeDeviceReport(CmdUnpairHost, 0, std::span(&slot, 1)), true);
}

std::string ExchangeDeviceMessage(std::string text)
{
    DeviceHandle handle;
    ConnectionState state = handle.Open(false);
    if (state == ConnectionState::NotConnected)
        throw std::runtime_error(NoDeviceText);

    std::array<uint8_t, DeviceReport::MaxPayload> payload{};
    // A text longer than 251 bytes is cut to 251, so the value-initialised last byte stays zero. A
    // 300-byte text sends 251 bytes followed by one zero.
    std::copy_n(text.begin(), std::min(text.size(), MaxMessageLength), payload.begin());
    const DeviceReport request = MakeDeviceReport(CmdMessage, 0, payload);

    if (state == ConnectionState::Loader)
    {
        // The loader gets the message as an output report and only its acknowledgement is awaited.
        handle.WriteReport(request, true);
        return {};
    }

    WriteFeatureReport(handle, request);
    DeviceReport reply = ReadExpectedFeature(handle, CmdMessage, 0, DeviceReport::MaxPayload);
    // All 252 payload bytes are returned, including zeros after the text.
    return std::string(reinterpret_cast<const char*>(reply.Payload), DeviceReport::MaxPayload);
}
