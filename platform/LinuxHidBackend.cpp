/*
 * Turns the system's hidraw nodes into the list of HID interfaces and opens one of them by its
 * interface path. Each node is expanded into its interfaces with InterfacesOf. Open parses the
 * path back into an instance, a vendor id, a product id and a collection number, finds the node
 * again and checks it against those parts. It then opens the node with the output report ids of
 * the chosen collection.
 */
#include "platform/LinuxHidBackend.h"

#include "platform/HidInterfaceNames.h"
#include "platform/HidrawConnection.h"
#include "platform/HidrawNodes.h"

namespace platform
{

std::optional<std::vector<HidInterfaceInfo>> LinuxHidBackend::EnumerateInterfaces()
{
    auto nodes = ListHidrawNodes();
    // The node listing itself failed, so the whole enumeration fails; an empty listing gives an
    // empty vector instead.
    if (!nodes)
        return std::nullopt;
    std::vector<HidInterfaceInfo> interfaces;
    for (const HidrawNode& node : *nodes)
    {
        auto ofNode = InterfacesOf(node);
        interfaces.insert(interfaces.end(), ofNode.begin(), ofNode.end());
    }
    return interfaces;
}

std::unique_ptr<HidConnection> LinuxHidBackend::Open(const std::string& interfacePath)
{
    auto parts = ParseInterfacePath(interfacePath);
    if (!parts)
        return nullptr;
    auto node = FindHidrawNode(parts->Instance);
    if (!node || node->Info.Bus != HidBusUsb || node->Info.VendorId != parts->VendorId || node->Info.ProductId != parts->ProductId)
        return nullptr;

    const auto& collections = node->Info.Collections;
    bool single = collections.size() == 1;
    // A node with one collection accepts only collection 0; otherwise the number is 1-based, so
    // with three collections 2 picks index 1 and both 0 and 4 are refused.
    if (single ? parts->Collection != 0
               : parts->Collection < 1 || static_cast<std::size_t>(parts->Collection) > collections.size())
        return nullptr;
    const TopLevelCollection& collection = collections[single ? 0 : static_cast<std::size_t>(parts->Collection - 1)];
    return HidrawConnection::Open(node->DevNode, collection.OutputReports, node->Info.SerialNumber);
}

}  // namespace platform
