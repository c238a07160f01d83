// Interface ids in tests are written as the system lists them, with VVVV standing for the family's vendor id.
#pragma once

#include "platform/DeviceVendorId.h"

#include <cstdio>
#include <string>

inline std::string WithVendorId(std::string text)
{
    char vendor[5];
    std::snprintf(vendor, sizeof vendor, "%04X", static_cast<unsigned>(DeviceVendorId));
    for (std::size_t at = text.find("VVVV"); at != std::string::npos; at = text.find("VVVV", at))
        text.replace(at, 4, vendor);
    return text;
}
