// The real HID backend: the system's hidraw nodes, found with libudev and opened directly. Device notifications
// come from a UdevMonitor that the program runs beside it.
#pragma once

#include "platform/HidBackend.h"

namespace platform
{

class LinuxHidBackend : public HidBackend
{
public:
    std::optional<std::vector<HidInterfaceInfo>> EnumerateInterfaces() override;
    // The node is looked up anew; the open fails when it now belongs to another device than the path names.
    std::unique_ptr<HidConnection> Open(const std::string& interfacePath) override;
};

}  // namespace platform
