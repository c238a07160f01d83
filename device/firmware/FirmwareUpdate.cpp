#include "device/firmware/FirmwareUpdate.h"

#include "device/firmware/Crypto.h"
#include "device/DeviceCommands.h"
#include "device/DeviceErrors.h"
#include "device/DeviceLinkHost.h"
#include "device/firmware/FirmwareUpdateBluetooth.h"
#include "device/firmware/FirmwareUpdateContainer.h"
#include "device/firmware/FirmwareUpdateImages.h"
#include "device/firmware/FirmwareUpdateMcuboot.h"
#include "platform/DeviceTimeouts.h"
#include "platform/MessageQueue.h"
#include "platform/WorkerThreads.h"

#include <atomic>
#include <exception>
#include <stdexcept>
#include <string>

namespace
{

// Modules up to this version lose their pairings with the update and are reset after it.
constexpr uint16_t LastBluetoothVersionNeedingReset = 15;

// Updates whose worker has not finished yet.
std::atomic<int> g_RunningUpdates{0};

// Counts an update as running from the start until its worker has posted its end.
class RunningUpdate
{
public:
    RunningUpdate() { ++g_RunningUpdates; }
    ~RunningUpdate() { --g_RunningUpdates; }
    RunningUpdate(const RunningUpdate&) = delete;
    RunningUpdate& operator=(const RunningUpdate&) = delete;
};

const char* UpdateNameOf(UpdateKind kind)
{
    switch (kind)
    {
    case UpdateKind::Core:
        return "core";
    case UpdateKind::Hub:
        return "Zentrovac";
    case UpdateKind::Bluetooth:
        return "Bluetooth";
    case UpdateKind::None:
        break;
    }
    return "";
}

void StartUpdate(UpdateKind kind, FirmwareUpdateRoutine routine, std::unique_ptr<std::istream> image)
{
    if (!image)
        throw std::invalid_argument("a firmware update needs an image");

    auto job = std::make_shared<FirmwareJob>();
    job->Routine = routine;
    job->Image = std::move(image);
    job->Context.Kind = kind;
    job->Context.Type = g_DeviceType;
    job->Context.Info = g_DeviceInfo;

    auto running = std::make_shared<RunningUpdate>();
    g_UpdateKind = kind;
    g_UpdateName = UpdateNameOf(kind);
    g_DeviceInfoAtUpdateStart = g_DeviceInfo;
    g_LoaderModeAtUpdateStart = g_LoaderMode;
    // The main sheet rebuilds its pages for the update.
    PostDeviceStateChanged();

    try
    {
        platform::StartWorkerThread([job, running = std::move(running)](std::stop_token stop) mutable {
            // Released when the worker is done, whatever way it ends.
            auto done = std::move(running);
            // Every wait and every report of the update checks it, whenever the stop comes.
            job->Context.Stop = stop;
            FirmwareUpdateThread(*job);
        });
    }
    catch (...)
    {
        // No worker runs: the application must be usable again.
        g_UpdateKind = UpdateKind::None;
        PostDeviceStateChanged();
        throw;
    }
}

bool NeedsModuleReset(const FirmwareUpdateContext& context)
{
    const uint16_t version = context.Info.BluetoothVersion;
    return version >= 1 && version <= LastBluetoothVersionNeedingReset;
}

void PostFirmwareUpdated(bool core, bool succeeded, const std::string& errorText)
{
    platform::WindowMessage message;
    message.Message = WM_FIRMWAREUPDATED;
    message.WParam = core ? 1 : 0;
    if (!succeeded)
        message.Payload = errorText;
    platform::PostMessage(GetDeviceLinkHost().MainSheetWindow(), std::move(message));
}

}  // namespace

bool IsFirmwareUpdateRunning()
{
    return g_RunningUpdates.load() > 0;
}

std::chrono::milliseconds FirmwareUpdateStopBound()
{
    return platform::GetDeviceTimeouts().SyncRead;
}

void StartCoreFirmwareUpdate()
{
    int resource = 0;
    switch (g_DeviceType)
    {
    case DeviceType::PV3:
        resource = FirmwareResourcePelvoro3Core;
        break;
    case DeviceType::ZTC:
    case DeviceType::YV4:
        resource = FirmwareResourceZentrovacCore;
        break;
    case DeviceType::PV4:
        resource = FirmwareResourcePelvoro4Core;
        break;
    default:
        throw std::runtime_error(NoDeviceText);
    }
    StartFirmwareUpdate(UpdateKind::Core, LoadFirmwareResource(resource));
}

void StartFirmwareUpdate(UpdateKind kind, std::unique_ptr<std::istream> image)
{
    if (kind != UpdateKind::Core && kind != UpdateKind::Hub)
        throw std::invalid_argument("a firmware file updates the core firmware or the hub");
    const bool mcuboot = kind == UpdateKind::Core && g_DeviceType == DeviceType::PV4;
    StartUpdate(kind, mcuboot ? &UpdateMcubootImage : &UpdateFromContainer, std::move(image));
}

void StartBluetoothFirmwareUpdate(std::unique_ptr<std::istream> image)
{
    StartUpdate(UpdateKind::Bluetooth, &UpdateBluetoothFirmware, std::move(image));
}

void FirmwareUpdateThread(FirmwareJob& job)
{
    g_UpdateProgress = 0;
    const FirmwareUpdateContext& context = job.Context;

    bool succeeded = false;
    bool guardTakenOver = false;
    std::string errorText;
    for (int attempt = 0; attempt < FirmwareUpdateAttempts && !succeeded; ++attempt)
    {
        if (attempt > 0)
        {
            if (context.Stop.stop_requested())
                break;
            // A container routine clears the kind before its final report; a retry runs guarded again. A device
            // read may have started another update in that time: that one owns the device and its guard now.
            UpdateKind cleared = UpdateKind::None;
            if (g_UpdateKind.load() != context.Kind && !g_UpdateKind.compare_exchange_strong(cleared, context.Kind))
            {
                guardTakenOver = true;
                break;
            }
        }
        errorText.clear();
        try
        {
            job.Routine(*job.Image, context);
            succeeded = true;
        }
        catch (const std::exception& failure)
        {
            errorText = failure.what();
        }
        catch (...)
        {
            errorText = g_InternalError.what();
        }
        // A failure must never read as success.
        if (!succeeded && errorText.empty())
            errorText = g_InternalError.what();
    }

    if (!guardTakenOver)
        g_UpdateKind = UpdateKind::None;

    // The snapshot, not the live identity block: a removal during the update clears that. The reset restarts the
    // module: not once the program has asked the update to stop.
    if (succeeded && job.Routine == &UpdateBluetoothFirmware && NeedsModuleReset(context) &&
        !context.Stop.stop_requested())
    {
        try
        {
            SendDeviceCommand(CmdResetBluetooth, false);
        }
        catch (const std::exception&)
        {
            // The device may be gone by now; the module has its firmware all the same.
        }
    }

    PostFirmwareUpdated(context.Kind == UpdateKind::Core, succeeded, errorText);
    job.Image.reset();
}
