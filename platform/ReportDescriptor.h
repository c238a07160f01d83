// What the hidraw backend needs from a HID report descriptor: its top-level collections (the system lists one
// interface per collection) and the report ids each of them uses.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace platform
{

struct TopLevelCollection
{
    std::uint16_t UsagePage = 0;
    std::uint16_t Usage = 0;
    // Report ids of the collection's main items; 0 when the descriptor declares no report ids.
    std::set<std::uint8_t> InputReports;
    std::set<std::uint8_t> OutputReports;
    std::set<std::uint8_t> FeatureReports;
};

// The top-level collections in descriptor order; nothing when the descriptor is malformed (an item cut short, an
// End Collection without its Collection, a collection left open, a Pop without a Push).
std::optional<std::vector<TopLevelCollection>> ParseReportDescriptor(std::span<const std::uint8_t> descriptor);

}  // namespace platform
