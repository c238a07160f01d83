// Writes images in the MCUboot format: a header, the payload, then the TLV area.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct McubootVersion
{
    uint8_t Major = 0;
    uint8_t Minor = 0;
    uint16_t Revision = 0;
    uint32_t Build = 0;
};

struct McubootTlv
{
    uint8_t Type;
    std::vector<uint8_t> Value;
};

inline constexpr uint32_t kMcubootImageMagic = 0x96f3b83d;
inline constexpr uint16_t kMcubootTlvInfoMagic = 0x6907;
inline constexpr uint8_t kMcubootTlvKeyHash = 0x01;
inline constexpr uint8_t kMcubootTlvSha256 = 0x10;
inline constexpr uint8_t kMcubootTlvRsa2048 = 0x20;

// The header (headerSize bytes, zero after its 32 used bytes) followed by the payload.
std::vector<uint8_t> BuildMcubootBody(std::span<const uint8_t> payload, McubootVersion version,
                                      uint16_t headerSize = 512);

// Appends the TLV information (magic 0x6907, total size) and the entries in the order given.
void AppendMcubootTlvArea(std::vector<uint8_t>& image, const std::vector<McubootTlv>& entries);

// The body followed by the SHA-256 entry over it, a key-hash entry and a 256-byte signature entry,
// in the order the maker's images carry them. The bootloader's keys are the maker's, so the key
// hash and the signature are zero: only the emulator accepts such an image.
std::vector<uint8_t> BuildMcubootImage(std::span<const uint8_t> payload, McubootVersion version);
