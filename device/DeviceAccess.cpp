#include "device/DeviceAccess.h"

#include "device/DeviceDiscovery.h"
#include "platform/HidBackend.h"

bool IsDeviceFoundButNotOpened()
{
    platform::HidBackend& backend = platform::GetHidBackend();
    auto interfaces = backend.EnumerateInterfaces();
    if (!interfaces)
        return false;
    for (const platform::HidInterfaceInfo& candidate : *interfaces)
    {
        if (MatchHardwareId(candidate.HardwareId) && !backend.Open(candidate.InterfacePath))
            return true;
    }
    return false;
}
