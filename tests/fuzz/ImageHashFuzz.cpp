// MCUboot images are files a technician chooses: any bytes must give a hash or an exception.
#include "device/DeviceState.h"
#include "device/firmware/ImageHash.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    uint8_t before[sizeof g_ImageHash];
    std::memset(g_ImageHash, 0xA5, sizeof g_ImageHash);
    std::memcpy(before, g_ImageHash, sizeof before);

    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    try
    {
        ReadImageHash(stream);
        // The hash is taken from the image as it stands, never made up.
        if (memmem(data, size, g_ImageHash, sizeof g_ImageHash) == nullptr)
            __builtin_trap();
    }
    catch (const std::exception&)
    {
        // A refused image leaves the hash of the one before.
        if (std::memcmp(before, g_ImageHash, sizeof before) != 0)
            __builtin_trap();
    }
    return 0;
}
