// Firmware containers are files a technician chooses: any bytes must end in sections or an exception.
#include "device/firmware/Crypto.h"
#include "device/firmware/FirmwareContainer.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const bool ready = (InitCryptography(), true);
    (void)ready;

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream stream(bytes);
    const std::string magic = bytes.starts_with("ZTFW") ? "ZTFW" : "PVFW";
    std::vector<uint8_t> trailer;
    try
    {
        const std::vector<FirmwareSection> sections = ReadFirmwareContainer(stream, magic, trailer);
        std::size_t total = 0;
        for (const FirmwareSection& section : sections)
            total += section.Data.size();
        // What comes back was read from the input: never more bytes than it holds.
        if (total > size || (!trailer.empty() && trailer.size() != 20))
            __builtin_trap();
    }
    catch (const std::exception&)
    {
        // Every refusal is an exception; the trailer is touched only for a verified container.
        if (!trailer.empty())
            __builtin_trap();
    }
    return 0;
}
