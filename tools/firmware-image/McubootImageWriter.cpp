/*
 * Lays out an MCUboot image. BuildMcubootBody writes a zero-filled header of headerSize bytes,
 * with magic, sizes and version at fixed little-endian offsets, followed by the payload.
 * AppendMcubootTlvArea adds the TLV info header and the entries. BuildMcubootImage hashes the body
 * before it appends the area.
 */
#include "tools/firmware-image/McubootImageWriter.h"

#include "tools/firmware-image/ToolCrypto.h"

#include <stdexcept>

namespace
{

constexpr std::size_t kUsedHeaderSize = 32;
constexpr std::size_t kTlvHeaderSize = 4;

void Put16(std::vector<uint8_t>& out, std::size_t at, uint16_t value)
{
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(std::vector<uint8_t>& out, std::size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<uint8_t> BuildMcubootBody(std::span<const uint8_t> payload, McubootVersion version, uint16_t headerSize)
{
    // The written fields end at offset 27, and the rest of the header up to headerSize stays zero.
    if (headerSize < kUsedHeaderSize)
        throw std::invalid_argument("an MCUboot header is at least 32 bytes");
    std::vector<uint8_t> body(headerSize);
    Put32(body, 0, kMcubootImageMagic);
    Put32(body, 4, 0);  // load address
    Put16(body, 8, headerSize);
    Put16(body, 10, 0);  // no protected TLVs
    Put32(body, 12, static_cast<uint32_t>(payload.size()));
    Put32(body, 16, 0);  // flags
    body[20] = version.Major;
    body[21] = version.Minor;
    Put16(body, 22, version.Revision);
    Put32(body, 24, version.Build);
    body.insert(body.end(), payload.begin(), payload.end());
    return body;
}

void AppendMcubootTlvArea(std::vector<uint8_t>& image, const std::vector<McubootTlv>& entries)
{
    // The total counts the 4-byte info header itself plus each entry's 4-byte header and value.
    // For the three entries of BuildMcubootImage it is 4 + 36 + 36 + 260 = 336. Because the total
    // is bounded by 0xffff, each entry's length also fits the 16-bit cast below.
    std::size_t total = kTlvHeaderSize;
    for (const McubootTlv& entry : entries)
        total += kTlvHeaderSize + entry.Value.size();
    if (total > 0xffff)
        throw std::invalid_argument("an MCUboot TLV area is at most 65535 bytes");

    const std::size_t at = image.size();
    image.resize(at + kTlvHeaderSize);
    Put16(image, at, kMcubootTlvInfoMagic);
    Put16(image, at + 2, static_cast<uint16_t>(total));
    for (const McubootTlv& entry : entries)
    {
        const std::size_t entryAt = image.size();
        image.resize(entryAt + kTlvHeaderSize);
        image[entryAt] = entry.Type;
        // Each entry is its type, a zero byte, then a 16-bit length, and then its value.
        image[entryAt + 1] = 0;
        Put16(image, entryAt + 2, static_cast<uint16_t>(entry.Value.size()));
        image.insert(image.end(), entry.Value.begin(), entry.Value.end());
    }
}

std::vector<uint8_t> BuildMcubootImage(std::span<const uint8_t> payload, McubootVersion version)
{
    std::vector<uint8_t> image = BuildMcubootBody(payload, version);
    // The hash covers the header and payload only, so it must be taken before the TLV area is
    // appended.
    const auto hash = Sha256Of(image);
    AppendMcubootTlvArea(image, {
                                    {kMcubootTlvSha256, std::vector<uint8_t>(hash.begin(), hash.end())},
                                    {kMcubootTlvKeyHash, std::vector<uint8_t>(32)},
                                    {kMcubootTlvRsa2048, std::vector<uint8_t>(256)},
                                });
    return image;
}
