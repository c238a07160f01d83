/*
 * Tells an absent device apart from one this user may not open. It lists the HID interfaces and
 * tries to open each one whose hardware id matches the family. When an open fails, it lists the
 * interfaces again to see whether that interface is still there.
 */
#include "device/DeviceAccess.h"

#include "device/DeviceDiscovery.h"
#include "platform/HidBackend.h"

#include <algorithm>
#include <string>

namespace
{

bool IsListed(platform::HidBackend& backend, const std::string& interfacePath)
{
    // The second listing is taken fresh. If that listing fails, the interface counts as gone, so a
    // failed open then does not count as refused access.
    const auto interfaces = backend.EnumerateInterfaces();
    return interfaces && std::any_of(interfaces->begin(), interfaces->end(), [&](const platform::HidInterfaceInfo& info) {
               return info.InterfacePath == interfacePath;
           });
}

}  // namespace

bool IsDeviceFoundButNotOpened()
{
    platform::HidBackend& backend = platform::GetHidBackend();
    auto interfaces = backend.EnumerateInterfaces();
    if (!interfaces)
        return false;
    for (const platform::HidInterfaceInfo& candidate : *interfaces)
    {
        // An interface that went away meanwhile (a device restarting into another form) is no refused access.
        if (MatchHardwareId(candidate.HardwareId) && !backend.Open(candidate.InterfacePath) &&
            IsListed(backend, candidate.InterfacePath))
            return true;
    }
    return false;
}
