/*
 * Walks the descriptor's short items and skips its long ones. It tracks the global usage page and
 * report id, which Push and Pop save to and restore from a stack, and it keeps the first local
 * usage. Each Collection at depth 0 starts a TopLevelCollection, and the Input, Output and Feature
 * items inside it add the current report id to its sets. Any malformed item makes the whole parse
 * return nothing.
 */
#include "platform/ReportDescriptor.h"

#include <cstddef>

namespace platform
{
namespace
{

// Item types and tags of the HID short-item encoding.
enum ItemType : std::uint8_t
{
    Main = 0,
    Global = 1,
    Local = 2,
};
enum MainTag : std::uint8_t
{
    Input = 0x8,
    Output = 0x9,
    Collection = 0xA,
    Feature = 0xB,
    EndCollection = 0xC,
};
enum GlobalTag : std::uint8_t
{
    UsagePage = 0x0,
    ReportId = 0x8,
    Push = 0xA,
    Pop = 0xB,
};
enum LocalTag : std::uint8_t
{
    Usage = 0x0,
};
constexpr std::uint8_t LongItemPrefix = 0xFE;

struct GlobalState
{
    std::uint16_t UsagePage = 0;
    std::uint8_t ReportId = 0;
};

}  // namespace

std::optional<std::vector<TopLevelCollection>> ParseReportDescriptor(std::span<const std::uint8_t> descriptor)
{
    std::vector<TopLevelCollection> collections;
    std::vector<GlobalState> stack;
    GlobalState global;
    // Local state, cleared after every main item: the first usage, with its page when it was given in 4 bytes.
    bool haveUsage = false;
    std::uint32_t firstUsage = 0;
    bool firstUsageExtended = false;
    // Nesting level of collections; only a Collection opened at level 0 is top-level.
    int depth = 0;

    std::size_t pos = 0;
    while (pos < descriptor.size())
    {
        std::uint8_t prefix = descriptor[pos++];
        if (prefix == LongItemPrefix)
        {
            // Long items carry vendor data only: skip them whole.
            if (pos + 2 > descriptor.size())
                return std::nullopt;
            // In a long item the byte after the prefix holds its data size and the next byte its
            // tag, so prefix, size 5 and tag take 3 bytes and 5 data bytes follow.
            std::size_t size = descriptor[pos];
            pos += 2;
            if (pos + size > descriptor.size())
                return std::nullopt;
            pos += size;
            continue;
        }

        // The low two bits give the data size, with 3 meaning 4 bytes: prefix 0x85 has size 1,
        // type 1 (Global) and tag 8 (ReportId).
        std::size_t size = prefix & 0x3;
        if (size == 3)
            size = 4;
        if (pos + size > descriptor.size())
            return std::nullopt;
        std::uint32_t data = 0;
        // Data bytes are little-endian.
        for (std::size_t i = 0; i < size; ++i)
            data |= static_cast<std::uint32_t>(descriptor[pos + i]) << (8 * i);
        pos += size;

        std::uint8_t type = (prefix >> 2) & 0x3;
        std::uint8_t tag = prefix >> 4;
        if (type == Main)
        {
            switch (tag)
            {
            case Collection:
                if (depth == 0)
                {
                    TopLevelCollection collection;
                    // A collection with no usage before it gets usage 0.
                    std::uint32_t usage = haveUsage ? firstUsage : 0;
                    // A 4-byte usage carries its own usage page in the upper half.
                    collection.UsagePage =
                        firstUsageExtended ? static_cast<std::uint16_t>(usage >> 16) : global.UsagePage;
                    collection.Usage = static_cast<std::uint16_t>(usage);
                    collections.push_back(collection);
                }
                ++depth;
                break;
            case EndCollection:
                if (depth == 0)
                    return std::nullopt;
                --depth;
                break;
            case Input:
            case Output:
            case Feature:
                // Main items outside every collection belong to no interface the system lists.
                if (depth > 0)
                {
                    // At depth above 0 a top-level collection has been pushed, so back() exists
                    // and is the one enclosing this item.
                    TopLevelCollection& collection = collections.back();
                    auto& reports = tag == Input    ? collection.InputReports
                                    : tag == Output ? collection.OutputReports
                                                    : collection.FeatureReports;
                    // The report id is 0 until a Report ID item sets one.
                    reports.insert(global.ReportId);
                }
                break;
            default:
                break;
            }
            haveUsage = false;
        }
        else if (type == Global)
        {
            switch (tag)
            {
            case UsagePage:
                global.UsagePage = static_cast<std::uint16_t>(data);
                break;
            case ReportId:
                global.ReportId = static_cast<std::uint8_t>(data);
                break;
            case Push:
                // Saves a copy of the globals; a later Pop restores them, undoing any changes made
                // in between.
                stack.push_back(global);
                break;
            case Pop:
                if (stack.empty())
                    return std::nullopt;
                global = stack.back();
                stack.pop_back();
                break;
            default:
                break;
            }
        }
        else if (type == Local && tag == Usage && !haveUsage)
        {
            // Only the first Usage before a main item is kept; later ones are ignored until the
            // next main item clears it.
            haveUsage = true;
            firstUsage = data;
            firstUsageExtended = size == 4;
        }
    }
    if (depth != 0)
        return std::nullopt;
    return collections;
}

}  // namespace platform
