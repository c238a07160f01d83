// Placeholder firmware images in every format the program reads, for tests and the emulator;
// the maker's images are not available. Each carries kPlaceholderFirmwareMarker, so the build
// refuses to embed one and a real device never receives it.
#pragma once

#include "tools/firmware-image/FirmwareSigningKey.h"

#include <cstdint>
#include <string_view>
#include <vector>

struct PlaceholderImage
{
    int ResourceId;
    std::string_view Name;  // as in kKnownFirmwareImages
    std::vector<uint8_t> Bytes;
};

inline constexpr std::size_t kBluetoothModuleImageSize = 126976;
inline constexpr std::size_t kBluetoothHelperImageSize = 12288;

// Bytes that start with the placeholder marker and go on with a fixed pseudo-random sequence.
std::vector<uint8_t> PlaceholderBytes(std::size_t size, uint32_t seed);

// One image for each of kKnownFirmwareImages: containers "PVFW" and "ZTFW" (three sections, a
// trailer, signed with key), an MCUboot image (version 0.6.1) and the two Bluetooth images.
std::vector<PlaceholderImage> BuildPlaceholderImages(const FirmwareSigningKey& key);

// Makes every placeholder image available through FindFirmwareImage.
void InjectPlaceholderImages(const FirmwareSigningKey& key);
