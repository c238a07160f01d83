/*
 * Turns a resource id into a stream over a copy of the built-in image's bytes.
 */
#include "device/firmware/FirmwareUpdateImages.h"

#include "res/firmware/FirmwareImages.h"

#include <sstream>
#include <stdexcept>
#include <string>

std::unique_ptr<std::istream> LoadFirmwareResource(int resourceId)
{
    std::optional<std::string_view> name = FirmwareImageName(resourceId);
    std::optional<std::vector<uint8_t>> bytes = name ? FindFirmwareImage(*name) : std::nullopt;
    // An unknown id, an image this build lacks and an empty image all throw the same error.
    if (!bytes || bytes->empty())
        throw std::runtime_error(FirmwareImageMissingText);
    return std::make_unique<std::istringstream>(std::string(bytes->begin(), bytes->end()));
}
