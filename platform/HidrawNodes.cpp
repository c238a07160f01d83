/*
 * Lists and looks up hidraw nodes. Normally it uses libudev; while test roots are set, it walks
 * Sys/class/hidraw under them instead. Each node is read through ReadHidNode into a HidrawNode
 * with its name, device path and info. The roots are global and guarded by a mutex, and Roots()
 * returns a copy, so the reading runs without the lock held. InterfacesOf turns a node into its
 * Windows-style interface names.
 */
#include "platform/HidrawNodes.h"

#include "platform/HidInterfaceNames.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <system_error>

#include <libudev.h>

namespace platform
{
namespace
{

struct UdevDeleter
{
    // One deleter serves all three libudev handle types, chosen by overload.
    void operator()(udev* handle) const { udev_unref(handle); }
    void operator()(udev_enumerate* handle) const { udev_enumerate_unref(handle); }
    void operator()(udev_device* handle) const { udev_device_unref(handle); }
};
template <typename T>
using UdevPtr = std::unique_ptr<T, UdevDeleter>;

std::mutex g_RootsMutex;
std::optional<HidrawRoots> g_Roots;

std::optional<HidrawRoots> Roots()
{
    std::lock_guard lock(g_RootsMutex);
    return g_Roots;
}

std::optional<HidrawNode> ReadRootedNode(const HidrawRoots& roots, const std::string& name)
{
    auto info = ReadHidNode(roots.Sys / "class" / "hidraw" / name);
    if (!info)
        return std::nullopt;
    return HidrawNode{name, (roots.Dev / name).string(), std::move(*info)};
}

std::optional<std::vector<HidrawNode>> ListRootedNodes(const HidrawRoots& roots)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(roots.Sys / "class" / "hidraw", error);
    if (error)
        return std::nullopt;
    std::vector<HidrawNode> nodes;
    for (const auto& entry : entries)
    {
        std::string name = entry.path().filename().string();
        // Entries not named hidrawN are skipped, so the sort below compares only present numbers.
        if (!HidrawNumber(name))
            continue;
        if (auto node = ReadRootedNode(roots, name))
            nodes.push_back(std::move(*node));
    }
    return nodes;
}

bool ByNumber(const HidrawNode& a, const HidrawNode& b)
{
    // Numeric order puts hidraw2 before hidraw10, which string order would not.
    return HidrawNumber(a.Name) < HidrawNumber(b.Name);
}

std::optional<HidrawNode> ReadNode(udev_device* device)
{
    const char* name = udev_device_get_sysname(device);
    const char* devNode = udev_device_get_devnode(device);
    const char* sysPath = udev_device_get_syspath(device);
    // A device missing any of these, or with a name that is not hidrawN, is skipped.
    if (name == nullptr || devNode == nullptr || sysPath == nullptr || !HidrawNumber(name))
        return std::nullopt;
    auto info = ReadHidNode(sysPath);
    if (!info)
        return std::nullopt;
    return HidrawNode{name, devNode, std::move(*info)};
}

}  // namespace

std::vector<HidInterfaceInfo> InterfacesOf(const HidrawNode& node)
{
    // The device search matches USB hardware ids only; a Bluetooth link to the device must never be taken for it.
    if (node.Info.Bus != HidBusUsb)
        return {};
    // The node name is the instance, so "hidraw3" gives paths ending in "#hidraw3". A single
    // collection gives one unsuffixed path.
    return MakeHidInterfaces(node.Info.VendorId, node.Info.ProductId, node.Info.Revision,
                             static_cast<int>(node.Info.Collections.size()), node.Name);
}

void SetHidrawRootsForTesting(std::optional<HidrawRoots> roots)
{
    std::lock_guard lock(g_RootsMutex);
    g_Roots = std::move(roots);
}

std::optional<std::vector<HidrawNode>> ListHidrawNodes()
{
    if (auto roots = Roots())
    {
        auto nodes = ListRootedNodes(*roots);
        // Only a successful listing is sorted, and a failure is passed on as nothing.
        if (nodes)
            std::sort(nodes->begin(), nodes->end(), ByNumber);
        return nodes;
    }
    UdevPtr<udev> context(udev_new());
    if (!context)
        return std::nullopt;
    UdevPtr<udev_enumerate> enumeration(udev_enumerate_new(context.get()));
    if (!enumeration || udev_enumerate_add_match_subsystem(enumeration.get(), "hidraw") < 0 ||
        udev_enumerate_scan_devices(enumeration.get()) < 0)
        return std::nullopt;

    std::vector<HidrawNode> nodes;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumeration.get()))
    {
        // Each list entry's name is a syspath, so the device is opened from it.
        UdevPtr<udev_device> device(udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
        if (!device)
            continue;  // gone since the scan
        if (auto node = ReadNode(device.get()))
            nodes.push_back(std::move(*node));
    }
    std::sort(nodes.begin(), nodes.end(), ByNumber);
    return nodes;
}

std::optional<HidrawNode> FindHidrawNode(const std::string& name)
{
    // Checking the name first keeps text such as "../x" from being joined onto the test roots or
    // passed to libudev.
    if (!HidrawNumber(name))
        return std::nullopt;  // only plain node names, never a path
    if (auto roots = Roots())
        return ReadRootedNode(*roots, name);
    UdevPtr<udev> context(udev_new());
    if (!context)
        return std::nullopt;
    // The device is looked up directly by subsystem and name, with no enumeration.
    UdevPtr<udev_device> device(udev_device_new_from_subsystem_sysname(context.get(), "hidraw", name.c_str()));
    if (!device)
        return std::nullopt;
    return ReadNode(device.get());
}

}  // namespace platform
