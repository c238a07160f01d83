#include "device/DeviceHandle.h"

#include "device/DeviceErrors.h"
#include "device/LiveData.h"
#include "device/LoaderArrivalEvent.h"
#include "device/UpdateStop.h"
#include "platform/DeviceTimeouts.h"
#include "platform/TickClock.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>

namespace
{

[[noreturn]] void Fail(const char* text)
{
    throw std::runtime_error(text);
}

void SetSavedLiveModeOff()
{
    std::lock_guard lock(g_DeviceLock);
    g_SavedLiveParams.Mode = LiveMode::Off;
}

// Reports the device sends on its own; they may sit in the input queue ahead of an expected reply.
bool IsUnsolicited(const DeviceReport& report)
{
    if (report.Command == CmdLiveData)
        return report.Length == 20;
    // A paired-host record of any length: it tells of a slot, never answers a request.
    return report.Command == CmdPairedHost;
}

}  // namespace

DeviceHandle::~DeviceHandle()
{
    CloseHandle();
    if (!RestoreLiveData)
        return;
    LiveDataParams saved;
    {
        std::lock_guard lock(g_DeviceLock);
        saved = g_SavedLiveParams;
    }
    if (saved.Mode != LiveMode::Off)
        StartLiveData(saved.Mode, saved.Window, saved.NotifyWhenReady);
}

ConnectionState DeviceHandle::Open(bool allowDuringUpdate)
{
    CloseHandle();

    if (g_UpdateKind.load() != UpdateKind::None && !allowDuringUpdate && g_DeviceType != DeviceType::PV4)
        Fail(UpdateInProgressText);

    if (RestoreLiveData)
    {
        {
            std::lock_guard lock(g_DeviceLock);
            g_SavedLiveParams = g_LiveParams;
        }
        StopLiveData();
    }

    platform::HidBackend& backend = platform::GetHidBackend();
    auto interfaces = backend.EnumerateInterfaces();
    if (!interfaces)
        Fail(DeviceConnectErrorText);

    const platform::HidInterfaceInfo* chosen = nullptr;
    ConnectionState found = ConnectionState::NotConnected;
    for (const platform::HidInterfaceInfo& candidate : *interfaces)
    {
        std::optional<HardwareIdMatch> match = MatchHardwareId(candidate.HardwareId);
        if (!match)
            continue;
        // The first application interface wins at once; a later loader interface replaces an earlier one.
        chosen = &candidate;
        g_DeviceType = match->Type;
        found = match->Form;
        if (found == ConnectionState::Application)
            break;
    }

    m_LoaderForm = found == ConnectionState::Loader;
    g_LoaderMode = m_LoaderForm;
    if (chosen != nullptr)
        Handle = backend.Open(chosen->InterfacePath);
    return IsOpen() ? found : ConnectionState::NotConnected;
}

void DeviceHandle::OpenApplication(bool allowDuringUpdate)
{
    if (Open(allowDuringUpdate) != ConnectionState::Application)
        Fail(DeviceUpdateErrorText);
}

void DeviceHandle::OpenLoader(bool allowDuringUpdate, std::stop_token stop)
{
    ConnectionState state = Open(allowDuringUpdate);
    if (state == ConnectionState::NotConnected)
        Fail(NoDeviceText);

    if (state == ConnectionState::Application)
    {
        std::shared_ptr<platform::ManualResetEvent> arrived = g_LoaderArrived.Create();
        // Registered before the check: a stop from then on ends the wait, one from before runs this at once.
        std::stop_callback endWait(stop, [arrived] { arrived->Set(); });
        try
        {
            // Closing leaves the device as it is.
            ThrowIfStopped(stop);
            SendFeature(CmdEnterLoader);
            const bool signalled = arrived->WaitFor(platform::GetDeviceTimeouts().LoaderArrival);
            ThrowIfStopped(stop);
            if (!signalled)
                Fail(DeviceUpdateErrorText);
        }
        catch (...)
        {
            g_LoaderArrived.Close();
            throw;
        }
        g_LoaderArrived.Close();

        if (Open(allowDuringUpdate) != ConnectionState::Loader)
            Fail(NoDeviceText);
    }

    // Closing a handle must not try to restart the live-data stream on a device that sits in its loader.
    SetSavedLiveModeOff();
}

void DeviceHandle::SendFeature(DeviceCommand command)
{
    DeviceReport report = MakeDeviceReport(command);
    if (!Handle || !Handle->SetFeature(report.Bytes()))
        Fail(DeviceUpdateErrorText);
}

void DeviceHandle::WriteReport(const DeviceReport& report, bool waitForAck)
{
    if (!Handle || !Handle->SetOutputReport(report.Bytes()))
        Fail(DeviceUpdateErrorText);
    if (waitForAck)
        ReadAck();
}

DeviceReport& DeviceHandle::ReadReport(DeviceReport& buffer, DeviceCommand command, uint8_t length)
{
    if (!Handle)
        Fail(DeviceUpdateErrorText);

    const std::size_t readSize = m_LoaderForm ? DeviceReport::LoaderInputSize : DeviceReport::ApplicationInputSize;
    // One bound for the whole read, so that a device that keeps sending live reports cannot hold it forever. Ticks
    // are the program's clock and are compared by signed difference, as they wrap.
    const std::uint32_t start = GetTickCount();
    std::int64_t bound = platform::GetDeviceTimeouts().SyncRead.count();
    if (m_ReadLimit)
        bound = std::min<std::int64_t>(m_ReadLimit->PerRead.count(),
                                       static_cast<std::int32_t>(m_ReadLimit->Deadline - start));
    const std::uint32_t deadline = start + static_cast<std::uint32_t>(std::max<std::int64_t>(bound, 0));
    for (;;)
    {
        const std::int32_t remaining = static_cast<std::int32_t>(deadline - GetTickCount());
        if (remaining <= 0)
            Fail(DeviceUpdateErrorText);

        std::memset(&buffer, 0, sizeof buffer);
        platform::HidResult result =
            Handle->Read(std::span(buffer.Bytes().data(), readSize), std::chrono::milliseconds(remaining));
        if (!result || result.Bytes != readSize)
            Fail(DeviceUpdateErrorText);
        if (IsUnsolicited(buffer))
            continue;
        if (buffer.Command != command || buffer.Length != length)
            Fail(DeviceUpdateErrorText);
        return buffer;
    }
}

void DeviceHandle::LimitReads(std::chrono::milliseconds perRead, std::uint32_t deadline)
{
    m_ReadLimit = ReadLimit{perRead, deadline};
}

void DeviceHandle::ReadAck()
{
    DeviceReport ack;
    ReadReport(ack, CmdAck, 1);
    uint8_t status = ack.Payload[0];
    if (status != static_cast<uint8_t>(AckStatus::Ok))
        throw std::runtime_error("The device reported that it failed to update (error " + std::to_string(status) +
                                 ").");
}
