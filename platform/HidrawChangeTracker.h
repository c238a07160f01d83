// Turns hidraw node arrivals and removals into interface notifications. A removed node can no longer be read, so
// its interfaces are remembered from its arrival (or from the listing taken when watching began).
#pragma once

#include "platform/HidBackend.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace platform
{

struct InterfaceChange
{
    std::uintptr_t Event = 0;  // DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE
    std::string InterfaceName;

    bool operator==(const InterfaceChange&) const = default;
};

class HidrawChangeTracker
{
public:
    // A node that was present before watching began: remembered, announced to no one.
    void Seed(const std::string& nodeName, const std::vector<HidInterfaceInfo>& interfaces);
    // A node appeared. A node of the same name still remembered with other interfaces was missed going away: its
    // removal comes first.
    std::vector<InterfaceChange> Arrived(const std::string& nodeName, const std::vector<HidInterfaceInfo>& interfaces);
    // A node went away: the removal of every interface it arrived with; nothing for a node never seen.
    std::vector<InterfaceChange> Removed(const std::string& nodeName);

private:
    std::map<std::string, std::vector<std::string>> m_Names;
};

}  // namespace platform
