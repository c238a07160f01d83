/*
 * Remembers, for each hidraw node name, the interface paths it was last known with, and turns
 * arrivals and removals into ordered lists of arrival and removal notices. Arrived calls Removed
 * first when the remembered paths differ. The map is the only state and is changed only by Seed,
 * Arrived and Removed.
 */
#include "platform/HidrawChangeTracker.h"

#include "platform/DeviceNotifications.h"

namespace platform
{
namespace
{

// Only the paths are kept, since a removal notice needs nothing else.
std::vector<std::string> PathsOf(const std::vector<HidInterfaceInfo>& interfaces)
{
    std::vector<std::string> paths;
    for (const HidInterfaceInfo& info : interfaces)
        paths.push_back(info.InterfacePath);
    return paths;
}

}  // namespace

void HidrawChangeTracker::Seed(const std::string& nodeName, const std::vector<HidInterfaceInfo>& interfaces)
{
    m_Names[nodeName] = PathsOf(interfaces);
}

std::vector<InterfaceChange> HidrawChangeTracker::Arrived(const std::string& nodeName,
                                                          const std::vector<HidInterfaceInfo>& interfaces)
{
    std::vector<std::string> paths = PathsOf(interfaces);
    auto known = m_Names.find(nodeName);
    // The same interfaces again (an arrival that overlapped the first listing) need no removal.
    std::vector<InterfaceChange> changes =
        known != m_Names.end() && known->second == paths ? std::vector<InterfaceChange>{} : Removed(nodeName);
    for (const std::string& path : paths)
        changes.push_back({DBT_DEVICEARRIVAL, path});
    m_Names[nodeName] = std::move(paths);
    return changes;
}

std::vector<InterfaceChange> HidrawChangeTracker::Removed(const std::string& nodeName)
{
    std::vector<InterfaceChange> changes;
    auto found = m_Names.find(nodeName);
    if (found == m_Names.end())
        return changes;
    for (const std::string& path : found->second)
        changes.push_back({DBT_DEVICEREMOVECOMPLETE, path});
    // Erasing the entry makes a second Removed for the same node return nothing.
    m_Names.erase(found);
    return changes;
}

}  // namespace platform
