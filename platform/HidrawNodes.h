// The system's hidraw nodes as libudev lists them, each read from sysfs and named in the Windows forms.
#pragma once

#include "platform/HidBackend.h"
#include "platform/HidSysfs.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform
{

struct HidrawNode
{
    std::string Name;     // "hidraw3": the instance part of its interface paths
    std::string DevNode;  // "/dev/hidraw3"
    HidNodeInfo Info;
};

// The interfaces one node stands for: one per top-level collection; none for a node on any bus but USB.
std::vector<HidInterfaceInfo> InterfacesOf(const HidrawNode& node);

// Every hidraw node present, by node number; nodes that vanish or cannot be read while listing are left out.
// Nothing when libudev cannot list them at all.
std::optional<std::vector<HidrawNode>> ListHidrawNodes();

// The node of that name, read anew; nothing when it is not present or cannot be read.
std::optional<HidrawNode> FindHidrawNode(const std::string& name);

// Test-only: a tree that stands for the system's /dev and /sys. While it is set, nodes are listed from
// Sys/class/hidraw (as the kernel lays it out; libudev reads only the system's own) and opened as Dev/hidrawN.
// Only tests call this; nothing in the program reads it from its environment or settings.
struct HidrawRoots
{
    std::filesystem::path Dev;
    std::filesystem::path Sys;
};
void SetHidrawRootsForTesting(std::optional<HidrawRoots> roots);  // nothing: the system's own again

}  // namespace platform
