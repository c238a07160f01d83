// Feeds arbitrary device action tables and action data to the decoder, which must only ever return texts
// or throw a standard exception.
//
// Input layout: byte 0 is the settings flags (0x08: the data begins with the configuration name), the next
// 612 bytes the action table (zero-filled when the input is shorter), the rest the action data. The same
// data is also decoded as the payload of an entry whose kind is byte 0.

#include "device/ActionEncoding.h"
#include "model/DeviceSettings.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    if (size == 0)
        return 0;

    DeviceActionBlocks blocks;
    const size_t tableBytes = std::min(size - 1, ActionTableSize);
    std::copy_n(input + 1, tableBytes, blocks.Table.begin());
    blocks.Data.assign(reinterpret_cast<const char*>(input) + 1 + tableBytes, size - 1 - tableBytes);

    static DeviceSettings settings;
    settings.Flags = input[0];
    std::string configurationName;
    try
    {
        DecodeDeviceActions(blocks, settings, configurationName);
    }
    catch (const std::exception&)
    {
    }

    size_t offset = 0;
    try
    {
        DecodeDeviceAction(input[0], blocks.Data, offset);
    }
    catch (const std::exception&)
    {
    }
    return 0;
}
