// The firmware public key build setting (OSTRELAN_FIRMWARE_PUBLIC_KEY): a key file in LibTomCrypt's DER form, or the
// same bytes as hex text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The key the setting names, checked by the program's own key import: the whole content of the file it names, else
// its text as hex digits (either case), which may have whitespace around them but nothing else. Throws
// std::runtime_error saying why when that is not exactly one firmware public key.
std::vector<uint8_t> FirmwarePublicKeyFromSetting(const std::string& setting);

// Two lower-case hex digits a byte: the one text of a key that configure compares and compiles in.
std::string LowerHex(std::span<const uint8_t> bytes);
