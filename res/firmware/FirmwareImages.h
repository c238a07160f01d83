// The firmware images the program carries: the maker's files supplied at build time
// (OSTRELAN_FIRMWARE_DIR), never placeholders, plus images that tests and the emulator inject.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

struct KnownFirmwareImage
{
    int ResourceId;         // the id the firmware update asks for
    std::string_view Name;  // the file name in the build's firmware folder
};

// Keep in step with the list in res/firmware/CMakeLists.txt.
inline constexpr std::array<KnownFirmwareImage, 5> kKnownFirmwareImages{{
    {102, "pelvoro4-core.img"},     // MCUboot image of the Pelvoro 4 core firmware
    {138, "pelvoro3-core.pvfw"},    // signed container "PVFW"
    {139, "zentrovac-core.ztfw"},   // signed container "ZTFW" (Zentrovac, Yovenda 4, hub)
    {143, "bluetooth-module.bin"},  // Bluetooth module firmware, raw, 126976 bytes
    {144, "bluetooth-helper.bin"},  // Bluetooth module helper, raw, 12288 bytes
}};

// The name of the image with this resource id, if the program knows one.
std::optional<std::string_view> FirmwareImageName(int resourceId);

// The image's bytes, or nullopt when it is not available in this build (nor injected).
std::optional<std::vector<uint8_t>> FindFirmwareImage(std::string_view name);

// Makes an image available under name for the rest of the process, ahead of an embedded one.
// For tests and the emulator only: the shipped program embeds what the build was given.
void InjectFirmwareImage(std::string_view name, std::vector<uint8_t> bytes);
void RemoveInjectedFirmwareImages();

// The names of the images embedded in this build; empty when none were supplied.
std::vector<std::string_view> EmbeddedFirmwareImageNames();

// Every placeholder image carries this text; the build refuses to embed an image holding it.
extern const std::string_view kPlaceholderFirmwareMarker;
