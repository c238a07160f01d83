/*
 * Finds the SHA-256 entry of an MCUboot image's TLV info area and copies it into g_ImageHash. The
 * 32-byte header gives the header size and the image size, and their sum is the offset of the info
 * area. The entries there are walked until a SHA-256 entry is read or the area's total size is
 * used up. Every field is read little-endian.
 */
#include "device/firmware/ImageHash.h"

#include "device/firmware/Crypto.h"
#include "device/DeviceState.h"
#include "device/firmware/FirmwareContainer.h"

#include <cstdint>
#include <cstring>

namespace
{

constexpr uint32_t kImageMagic = 0x96f3b83d;
constexpr uint16_t kTlvInfoMagic = 0x6907;
constexpr uint8_t kTlvSha256 = 0x10;
constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kTlvHeaderSize = 4;
constexpr std::size_t kSha256Size = sizeof g_ImageHash;

// Any short read, including one that runs past the end of the stream, throws the invalid-file
// error.
void ReadExactly(std::istream& stream, uint8_t* out, std::size_t size)
{
    if (!stream.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(size)))
        throw FirmwareFileInvalidError();
}

uint16_t LoadUint16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t LoadUint32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

void ReadImageHash(std::istream& stream)
{
    stream.clear();
    stream.seekg(0, std::ios::beg);

    uint8_t header[kHeaderSize];
    ReadExactly(stream, header, sizeof header);
    if (LoadUint32(header) != kImageMagic)
        throw g_InternalError;
    const uint16_t headerSize = LoadUint16(header + 8);
    const uint32_t imageSize = LoadUint32(header + 12);

    // Example: a header size of 32 and an image size of 1000 put the info area at byte 1032.
    stream.seekg(static_cast<std::streamoff>(headerSize) + static_cast<std::streamoff>(imageSize), std::ios::beg);
    uint8_t info[kTlvHeaderSize];
    ReadExactly(stream, info, sizeof info);
    if (LoadUint16(info) != kTlvInfoMagic)
        throw g_InternalError;
    const long totalSize = LoadUint16(info + 2);

    // The walk counts the info header and each entry with its header.
    long consumed = kTlvHeaderSize;
    // Example: a total of 40 that holds one 36-byte SHA-256 entry: consumed 4 is below 36, so that
    // entry is read.
    while (consumed < totalSize - static_cast<long>(kTlvHeaderSize))
    {
        uint8_t entry[kTlvHeaderSize];
        ReadExactly(stream, entry, sizeof entry);
        const uint8_t type = entry[0];
        const uint16_t length = LoadUint16(entry + 2);
        if (type == kTlvSha256)
        {
            if (length != kSha256Size)
                throw g_InternalError;
            uint8_t hash[kSha256Size];
            ReadExactly(stream, hash, sizeof hash);
            std::memcpy(g_ImageHash, hash, sizeof hash);
            return;
        }
        // Entries of any other type are skipped by their length, and consumed grows by the entry's
        // header plus that length.
        stream.seekg(length, std::ios::cur);
        consumed += static_cast<long>(kTlvHeaderSize) + length;
    }
    // Without its own hash the image would be offered under whatever hash was read before.
    throw FirmwareFileInvalidError();
}
