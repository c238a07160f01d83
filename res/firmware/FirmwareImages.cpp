/*
 * Maps firmware resource ids to image names through kKnownFirmwareImages and finds image bytes by
 * name. It checks a process-wide map of injected images first and the embedded images second, so
 * an injected image shadows an embedded one of the same name. One mutex guards the map, and every
 * lookup returns its own copy of the bytes.
 */
#include "res/firmware/FirmwareImages.h"

#include "res/firmware/EmbeddedFirmwareImages.h"

#include <map>
#include <mutex>
#include <string>

// Defined once, in res/firmware/CMakeLists.txt, which also hands it to the embedding step.
const std::string_view kPlaceholderFirmwareMarker = OSTRELAN_PLACEHOLDER_FIRMWARE_MARKER;

namespace
{

struct InjectedImages
{
    std::mutex Mutex;
    // std::less<> lets find take a string_view directly.
    std::map<std::string, std::vector<uint8_t>, std::less<>> Images;
};

InjectedImages& Injected()
{
    // Created on the first call, so it exists whenever another file's static initializer calls in.
    static InjectedImages injected;
    return injected;
}

}  // namespace

std::optional<std::string_view> FirmwareImageName(int resourceId)
{
    for (const KnownFirmwareImage& image : kKnownFirmwareImages)
        if (image.ResourceId == resourceId)
            return image.Name;
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> FindFirmwareImage(std::string_view name)
{
    {
        InjectedImages& injected = Injected();
        std::lock_guard lock(injected.Mutex);
        if (auto found = injected.Images.find(name); found != injected.Images.end())
            return found->second;
    }
    for (const EmbeddedFirmwareImage& image : EmbeddedFirmwareImages())
        if (image.Name == name)
            return std::vector<uint8_t>(image.Bytes.begin(), image.Bytes.end());
    return std::nullopt;
}

void InjectFirmwareImage(std::string_view name, std::vector<uint8_t> bytes)
{
    InjectedImages& injected = Injected();
    std::lock_guard lock(injected.Mutex);
    // Replaces any earlier image of the same name.
    injected.Images.insert_or_assign(std::string(name), std::move(bytes));
}

void RemoveInjectedFirmwareImages()
{
    InjectedImages& injected = Injected();
    std::lock_guard lock(injected.Mutex);
    injected.Images.clear();
}

std::vector<std::string_view> EmbeddedFirmwareImageNames()
{
    std::vector<std::string_view> names;
    for (const EmbeddedFirmwareImage& image : EmbeddedFirmwareImages())
        names.push_back(image.Name);
    return names;
}
