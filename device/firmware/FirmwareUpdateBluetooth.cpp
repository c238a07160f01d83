/*
 * Updates the Bluetooth module through the device's application: the image's size is checked, the
 * loader's two-byte version is read, old loaders get the helper image, and then SendFirmwareStream
 * sends the module image.
 */
#include "device/firmware/FirmwareUpdateBluetooth.h"

#include "device/DeviceHandle.h"
#include "device/firmware/FirmwareUpdateImages.h"
#include "device/firmware/FirmwareUpdateTransfer.h"

#include <cstdint>

namespace
{

constexpr uint8_t LoaderInfoLength = 2;
// Loaders before this version cannot take the image without the helper.
constexpr uint16_t FirstLoaderWithoutHelper = 2;

}  // namespace

void UpdateBluetoothFirmware(std::istream& image, const FirmwareUpdateContext& context)
{
    // Called only for its check, so an empty or unsized image throws before the device is opened.
    FirmwareStreamSize(image);

    DeviceHandle handle;
    handle.OpenApplication(true);

    handle.SendFeature(CmdQueryBluetoothLoader);
    DeviceReport info;
    handle.ReadReport(info, CmdBluetoothLoaderInfo, LoaderInfoLength);
    // Little-endian: payload bytes 0x01 then 0x00 give version 1, which is below the limit and
    // takes the helper.
    const auto loaderVersion = static_cast<uint16_t>(info.Payload[0] | info.Payload[1] << 8);

    if (loaderVersion < FirstLoaderWithoutHelper)
    {
        std::unique_ptr<std::istream> helper = LoadFirmwareResource(FirmwareResourceBluetoothHelper);
        SendFirmwareStream(handle, CmdBluetoothHelperStart, *helper, false, context.Stop);
    }
    SendFirmwareStream(handle, CmdBluetoothImageStart, image, false, context.Stop);
}
