/*
 * Tests ReadImageHash, which reads an MCUboot-style image from a stream and copies the SHA-256
 * from its TLV area into the global g_ImageHash. Each image is built from a header-plus-payload
 * body made by BuildMcubootBody and a TLV area added by AppendMcubootTlvArea. Every case begins
 * with g_ImageHash set to a known earlier value. Accepted images must replace it with the body's
 * hash. Rejected ones must leave it unchanged and throw one of two messages.
 */
#include "device/DeviceState.h"
#include "device/firmware/ImageHash.h"
#include "tests/support/TestSupport.h"
#include "tools/firmware-image/McubootImageWriter.h"
#include "tools/firmware-image/ToolCrypto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <sstream>
#include <string>

namespace
{

using Hash = std::array<uint8_t, 32>;

constexpr McubootVersion kVersion{0, 6, 1, 0};
// A recognizable fill value: any case that must not write the hash expects to find exactly these
// bytes afterwards.
const Hash kEarlierHash = [] {
    Hash hash;
    hash.fill(0x5A);
    return hash;
}();

// Deterministic filler bytes (i * 13 + 5) truncated to 8 bits: i = 0 gives 5, i = 1 gives 18, i =
// 20 gives 265, which wraps to 9.
std::vector<uint8_t> Payload(std::size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 13 + 5);
    return bytes;
}

std::vector<uint8_t> Bytes(const Hash& hash)
{
    return {hash.begin(), hash.end()};
}

// The TLV area is appended straight after the body, so it starts at offset body.size().
std::vector<uint8_t> Image(const std::vector<uint8_t>& body, const std::vector<McubootTlv>& entries)
{
    std::vector<uint8_t> image = body;
    AppendMcubootTlvArea(image, entries);
    return image;
}

// g_ImageHash starts each case holding the hash of an "earlier" image.
class ImageHashTest : public GlobalStateTest
{
protected:
    // The base SetUp runs first so the earlier hash is written into state it has already prepared.
    void SetUp() override
    {
        GlobalStateTest::SetUp();
        std::memcpy(g_ImageHash, kEarlierHash.data(), kEarlierHash.size());
    }

    static Hash CurrentHash()
    {
        Hash hash;
        std::memcpy(hash.data(), g_ImageHash, hash.size());
        return hash;
    }

    // Returns the exception's message, or "accepted" when ReadImageHash returns normally, so a
    // case can compare one string for either outcome.
    static std::string Failure(const std::vector<uint8_t>& image)
    {
        std::istringstream stream(std::string(image.begin(), image.end()));
        try
        {
            ReadImageHash(stream);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return "accepted";
    }
};

TEST_F(ImageHashTest, ReadsTheSha256EntryWhereverItStands)
{
    const Hash other = Sha256Of(Payload(7));
    struct Case
    {
        const char* name;
        uint16_t headerSize;
        std::size_t payloadSize;
        bool keyHashFirst;
        bool bigEntryFirst;
    };
    const Case cases[] = {
        {"the maker's order", 512, 1000, false, false},
        {"key hash first", 512, 1000, true, false},
        {"a 256-byte entry first", 512, 1000, false, true},
        {"a 32-byte header", 32, 64, true, true},
        {"an empty payload", 1024, 0, false, false},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> body = BuildMcubootBody(Payload(c.payloadSize), kVersion, c.headerSize);
        const Hash hash = Sha256Of(body);
        std::vector<McubootTlv> entries;
        // Entries put ahead of the SHA-256 entry move it to a later offset, so the reader has to
        // walk the TLV chain rather than expect the hash at a fixed place.
        if (c.bigEntryFirst)
            entries.push_back({kMcubootTlvRsa2048, std::vector<uint8_t>(256, 0x10)});
        if (c.keyHashFirst)
            entries.push_back({kMcubootTlvKeyHash, Bytes(other)});
        entries.push_back({kMcubootTlvSha256, Bytes(hash)});
        // A key-hash entry after the SHA-256 entry must not overwrite the hash that has already
        // been found.
        entries.push_back({kMcubootTlvKeyHash, Bytes(other)});
        const std::vector<uint8_t> image = Image(body, entries);

        std::istringstream stream(std::string(image.begin(), image.end()));
        ASSERT_NO_THROW(ReadImageHash(stream)) << c.name;
        EXPECT_EQ(CurrentHash(), hash) << c.name;
        // The update goes on to stream the image to its end; a throwing stream would break that.
        EXPECT_EQ(stream.exceptions(), std::ios::goodbit) << c.name;
    }
}

TEST_F(ImageHashTest, AFullImageAsTheBuilderWritesIt)
{
    const std::vector<uint8_t> image = BuildMcubootImage(Payload(4000), kVersion);
    std::istringstream stream(std::string(image.begin(), image.end()));
    // The read still succeeds, so ReadImageHash does not rely on the stream being in a good state
    // when it is called.
    stream.setstate(std::ios::eofbit | std::ios::failbit);  // as a previous reader may leave it
    ReadImageHash(stream);
    // The expected hash covers the builder's 512-byte header plus the 4000 payload bytes and
    // leaves out the TLV area.
    EXPECT_EQ(CurrentHash(), Sha256Of(std::span(image).first(512 + 4000)));
}

TEST_F(ImageHashTest, FailuresLeaveTheEarlierHashUntouched)
{
    const std::string internal = "An internal error occurred.";
    const std::string invalid = "The firmware file is invalid.";
    const std::vector<uint8_t> body = BuildMcubootBody(Payload(100), kVersion, 64);
    const std::vector<uint8_t> sha = Bytes(Sha256Of(body));
    const auto patched = [&](std::size_t at, uint8_t value) {
        auto image = Image(body, {{kMcubootTlvSha256, sha}});
        image[at] = value;
        return image;
    };
    // The TLV area opens with a 2-byte magic followed by a 2-byte total size, which is why the
    // size cases patch tlvAt + 2.
    const std::size_t tlvAt = body.size();
    struct Case
    {
        const char* name;
        std::vector<uint8_t> image;
        std::string message;
    };
    // Damaged magics and a wrongly sized SHA-256 entry give the internal-error message. Missing or
    // truncated data gives the invalid-file message.
    const Case cases[] = {
        {"wrong header magic", patched(0, 0x3C), internal},
        {"wrong TLV magic", patched(tlvAt, 0x08), internal},
        {"SHA-256 entry of 31 bytes", Image(body, {{kMcubootTlvSha256, std::vector<uint8_t>(31)}}), internal},
        {"SHA-256 entry of 33 bytes", Image(body, {{kMcubootTlvSha256, std::vector<uint8_t>(33)}}), internal},
        // Without its own hash the image would be offered under the earlier image's hash.
        {"no SHA-256 entry", Image(body, {{kMcubootTlvKeyHash, sha}, {kMcubootTlvRsa2048, std::vector<uint8_t>(256)}}),
         invalid},
        {"an empty TLV area", Image(body, {}), invalid},
        {"TLV total size 0", patched(tlvAt + 2, 0), invalid},
        {"TLV total size 3", patched(tlvAt + 2, 3), invalid},
        {"image size beyond the file", patched(12, 0xFF), invalid},
        {"empty file", {}, invalid},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Failure(c.image), c.message) << c.name;
        EXPECT_EQ(CurrentHash(), kEarlierHash) << c.name;
    }
}

TEST_F(ImageHashTest, ACutOffImageFailsUntilItsSha256EntryIsWhole)
{
    const std::vector<uint8_t> body = BuildMcubootBody(Payload(40), kVersion, 32);
    const Hash hash = Sha256Of(body);
    const std::vector<uint8_t> image =
        Image(body, {{kMcubootTlvKeyHash, std::vector<uint8_t>(32, 1)}, {kMcubootTlvSha256, Bytes(hash)},
                     {kMcubootTlvRsa2048, std::vector<uint8_t>(256, 2)}});
    // The body, then the 4-byte TLV area header, then the key-hash entry (a 4-byte entry header
    // plus 32 bytes), then the 36-byte SHA-256 entry.
    const std::size_t shaEnd = body.size() + 4 + 36 + 36;

    // No prefix is the whole image, so every accepted cut shows that the reader stops at the
    // SHA-256 entry and never needs the trailing 256-byte entry.
    for (std::size_t size = 0; size < image.size(); ++size)
    {
        // Reset on each pass, because an earlier accepted cut has already stored the new hash and
        // would hide a later cut that failed to write it.
        std::memcpy(g_ImageHash, kEarlierHash.data(), kEarlierHash.size());
        const std::vector<uint8_t> cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(size));
        const std::string result = Failure(cut);
        if (size < shaEnd)
        {
            EXPECT_EQ(result, "The firmware file is invalid.") << "cut at " << size;
            EXPECT_EQ(CurrentHash(), kEarlierHash) << "cut at " << size;
        }
        else
        {
            EXPECT_EQ(result, "accepted") << "cut at " << size;
            EXPECT_EQ(CurrentHash(), hash) << "cut at " << size;
        }
    }
}

}  // namespace
