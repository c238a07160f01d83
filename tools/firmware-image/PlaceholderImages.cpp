/*
 * Produces deterministic placeholder firmware. PlaceholderBytes fills a buffer with the marker and
 * then an xorshift32 stream from a seed. BuildPlaceholderImages wraps such bytes into an MCUboot
 * image, two signed containers and two bare Bluetooth images, each seeded with its resource id.
 * InjectPlaceholderImages hands each to InjectFirmwareImage under its name.
 */
#include "tools/firmware-image/PlaceholderImages.h"

#include "res/firmware/FirmwareImages.h"
#include "tools/firmware-image/FirmwareContainerWriter.h"
#include "tools/firmware-image/McubootImageWriter.h"

#include <algorithm>
#include <stdexcept>

namespace
{

// Close to the sizes of the maker's images: the core container about 46 KB, the hub's 23 KB,
// the Pelvoro 4 image about 430 KB.
constexpr std::size_t kPelvoro3Sections[] = {40960, 4096, 1024};
constexpr std::size_t kZentrovacSections[] = {20480, 2048, 512};
constexpr std::size_t kPelvoro4PayloadSize = 430080;
constexpr McubootVersion kPelvoro4Version{0, 6, 1, 0};

std::string_view NameOf(int resourceId)
{
    const auto name = FirmwareImageName(resourceId);
    // An id with no known name throws std::logic_error rather than yielding an unnamed image.
    if (!name)
        throw std::logic_error("no firmware image name for a placeholder");
    return *name;
}

std::vector<uint8_t> BuildContainer(std::string_view magic, std::span<const std::size_t> sectionSizes,
                                    uint32_t seed, const FirmwareSigningKey& key)
{
    FirmwareContainerWriter writer(magic);
    // Sections get ids 1, 2, 3 and successive seeds: "PVFW" with seed 138 fills its three payloads
    // from seeds 138, 139 and 140.
    uint32_t id = 1;
    for (std::size_t size : sectionSizes)
        writer.AddSection(id++, PlaceholderBytes(size, seed++));
    // The device checks the trailer; a placeholder carries the digest of its sections.
    writer.AddTrailer(writer.SignedDigest());
    writer.AddSignature(key);
    return writer.Bytes();
}

}  // namespace

std::vector<uint8_t> PlaceholderBytes(std::size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    // A size smaller than the marker gets only the marker's first bytes, and a zero size gives an
    // empty vector.
    const std::size_t markerSize = std::min(size, kPlaceholderFirmwareMarker.size());
    std::copy_n(kPlaceholderFirmwareMarker.begin(), markerSize, bytes.begin());
    uint32_t state = seed * 2654435761u + 1;  // xorshift32 must not start at 0
    for (std::size_t i = markerSize; i < size; ++i)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = static_cast<uint8_t>(state);
    }
    return bytes;
}

std::vector<PlaceholderImage> BuildPlaceholderImages(const FirmwareSigningKey& key)
{
    std::vector<PlaceholderImage> images;
    images.push_back({102, NameOf(102), BuildMcubootImage(PlaceholderBytes(kPelvoro4PayloadSize, 102), kPelvoro4Version)});
    images.push_back({138, NameOf(138), BuildContainer("PVFW", kPelvoro3Sections, 138, key)});
    images.push_back({139, NameOf(139), BuildContainer("ZTFW", kZentrovacSections, 139, key)});
    images.push_back({143, NameOf(143), PlaceholderBytes(kBluetoothModuleImageSize, 143)});
    images.push_back({144, NameOf(144), PlaceholderBytes(kBluetoothHelperImageSize, 144)});
    return images;
}

void InjectPlaceholderImages(const FirmwareSigningKey& key)
{
    for (PlaceholderImage& image : BuildPlaceholderImages(key))
        InjectFirmwareImage(image.Name, std::move(image.Bytes));
}
