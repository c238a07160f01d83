/*
 * Runs the MCUboot update: it offers the image's hash, then sends the image, activates the stored
 * one or fails, depending on the acknowledged status, and ends by asking the device to install.
 */
#include "device/firmware/FirmwareUpdateMcuboot.h"

#include "device/DeviceErrors.h"
#include "device/DeviceHandle.h"
#include "device/firmware/FirmwareUpdateTransfer.h"
#include "device/firmware/ImageHash.h"

#include <span>
#include <stdexcept>

void UpdateMcubootImage(std::istream& image, const FirmwareUpdateContext& context)
{
    DeviceHandle handle;
    handle.OpenApplication(true);

    // Fills g_ImageHash, which the offer below sends; the device is already open, so a malformed
    // image fails only after that.
    ReadImageHash(image);

    // The offer's acknowledgement is judged here: two of its statuses are answers, not failures.
    handle.WriteReport(MakeDeviceReport(CmdOfferImage, 0, std::span<const uint8_t>(g_ImageHash)), false);
    DeviceReport ack;
    handle.ReadReport(ack, CmdAck, 1);
    switch (static_cast<AckStatus>(ack.Payload[0]))
    {
    case AckStatus::Ok:
        // true makes the end report carry the stream's SHA-256 digest.
        SendFirmwareStream(handle, CmdImageStart, image, true, context.Stop);
        break;
    case AckStatus::ImageRunning:
        throw std::runtime_error(FirmwareAlreadyRunningText);
    case AckStatus::ImageStored:
        ThrowIfStopped(context.Stop);
        // The device already holds this image, so only the activation goes out and no image data
        // is sent.
        handle.WriteReport(MakeDeviceReport(CmdActivateImage), true);
        break;
    default:
        throw std::runtime_error(DeviceUpdateErrorText);
    }

    // Installing restarts the device into the new image.
    ThrowIfStopped(context.Stop);
    handle.SendFeature(CmdInstallImage);
    // Set only once the install request has gone out; any throw above leaves the flag as it was.
    g_ImageConfirmPending = true;
}
