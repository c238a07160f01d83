// The firmware images built into the program, by the resource id that each update asks for.
#pragma once

#include <istream>
#include <memory>

// The built-in images.
constexpr int FirmwareResourcePelvoro4Core = 102;     // MCUboot image of the Pelvoro 4
constexpr int FirmwareResourcePelvoro3Core = 138;     // container "PVFW"
constexpr int FirmwareResourceZentrovacCore = 139;    // container "ZTFW": Zentrovac, Yovenda 4 and the hub
constexpr int FirmwareResourceBluetoothModule = 143;  // raw Bluetooth module image
constexpr int FirmwareResourceBluetoothHelper = 144;  // raw helper for module loaders below version 2

// The program carries only the images supplied when it was built, never placeholders.
inline constexpr const char* FirmwareImageMissingText =
    "The firmware image for this device is not included in this build.";

// A stream over the image's bytes. An image that this build does not carry (or an empty one) throws
// std::runtime_error with FirmwareImageMissingText.
std::unique_ptr<std::istream> LoadFirmwareResource(int resourceId);
