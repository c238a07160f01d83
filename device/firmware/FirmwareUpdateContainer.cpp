#include "device/firmware/FirmwareUpdateContainer.h"

#include "device/DeviceHandle.h"
#include "device/firmware/FirmwareContainer.h"
#include "device/firmware/FirmwareUpdateTransfer.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace
{

bool IsHubType(DeviceType type)
{
    return type == DeviceType::ZTC || type == DeviceType::YV4;
}

// Zentrovac and Yovenda 4 firmware comes as "ZTFW", everything else as "PVFW".
std::string ExpectedMagic(DeviceType type)
{
    return IsHubType(type) ? "ZTFW" : "PVFW";
}

}  // namespace

void UpdateFromContainer(std::istream& image, const FirmwareUpdateContext& context)
{
    const bool hub = context.Kind == UpdateKind::Hub;
    const DeviceType target = hub ? static_cast<DeviceType>(context.Info.HubType) : context.Type;
    // Without a hub the container would be streamed to nothing behind the joystick.
    if (hub && !IsHubType(target))
        throw std::runtime_error(NoHubAttachedText);

    // Nothing reaches the device before the signature verifies.
    std::vector<uint8_t> trailer;
    image.clear();
    const std::vector<FirmwareSection> sections = ReadFirmwareContainer(image, ExpectedMagic(target), trailer);

    // At exit, leave the device as it is. The core open checks again just before it sends the device into its
    // loader, and its wait for the loader ends with the stop.
    ThrowIfStopped(context.Stop);

    DeviceHandle handle;
    if (hub)
        handle.OpenApplication(true);
    else
        handle.OpenLoader(true, context.Stop);

    SendFirmwareSections(handle, sections, hub ? CmdHubImageStart : CmdImageStart, context.Stop);

    // The final report restarts the device (or the hub).
    ThrowIfStopped(context.Stop);
    // The device restarts once it has the final report; its arrival must find no update running, so that it is read.
    g_UpdateKind = UpdateKind::None;
    handle.WriteReport(MakeDeviceReport(CmdImageEnd, 0, trailer), true);
}
