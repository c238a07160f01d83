/*
 * Checks how HidrawChangeTracker turns hidraw node arrivals and removals into per-interface
 * changes by remembering which interfaces each node name carried. Arrived records the interfaces
 * for a name and returns one arrival per interface, Removed returns one removal per interface
 * recorded for the name and then forgets it, and Seed records a node without reporting it. The
 * Changes helper builds the expected lists in interface order.
 */
#include "platform/DeviceNotifications.h"
#include "platform/HidInterfaceNames.h"
#include "platform/HidrawChangeTracker.h"

#include <gtest/gtest.h>

using namespace platform;

namespace
{

std::vector<InterfaceChange> Changes(std::uintptr_t event, const std::vector<HidInterfaceInfo>& interfaces)
{
    std::vector<InterfaceChange> changes;
    for (const auto& info : interfaces)
        changes.push_back({event, info.InterfacePath});
    return changes;
}

}  // namespace

TEST(HidrawChangeTrackerTest, RemovalNamesWhatArrived)
{
    HidrawChangeTracker tracker;
    auto application = MakeHidInterfaces(0x3C72, 0x0003, 0x0100, 4, "hidraw3");

    EXPECT_EQ(tracker.Arrived("hidraw3", application), Changes(DBT_DEVICEARRIVAL, application));
    EXPECT_EQ(tracker.Removed("hidraw3"), Changes(DBT_DEVICEREMOVECOMPLETE, application));
    EXPECT_TRUE(tracker.Removed("hidraw3").empty());  // gone already
}

TEST(HidrawChangeTrackerTest, NodesPresentAtTheStartAreRemovedByName)
{
    HidrawChangeTracker tracker;
    auto loader = MakeHidInterfaces(0x3C72, 0x0001, 0x0000, 1, "hidraw0");
    // Seed reports nothing, but the node now counts as present, so its removal is reported by
    // name.
    tracker.Seed("hidraw0", loader);
    EXPECT_EQ(tracker.Removed("hidraw0"), Changes(DBT_DEVICEREMOVECOMPLETE, loader));
    // A name never seen gives no changes.
    EXPECT_TRUE(tracker.Removed("hidraw9").empty());
}

TEST(HidrawChangeTrackerTest, ReusedNodeNameAnnouncesTheMissedRemovalFirst)
{
    HidrawChangeTracker tracker;
    auto application = MakeHidInterfaces(0x3C72, 0x0003, 0x0100, 2, "hidraw3");
    auto loader = MakeHidInterfaces(0x3C72, 0x0003, 0x0000, 1, "hidraw3");
    tracker.Seed("hidraw3", application);

    auto expected = Changes(DBT_DEVICEREMOVECOMPLETE, application);
    auto arrivals = Changes(DBT_DEVICEARRIVAL, loader);
    expected.insert(expected.end(), arrivals.begin(), arrivals.end());
    // A different set arriving under a remembered name first reports the removal of the old
    // interfaces, then the new arrivals.
    EXPECT_EQ(tracker.Arrived("hidraw3", loader), expected);

    // The same interfaces once more (an arrival that overlapped the first listing): no removal.
    EXPECT_EQ(tracker.Arrived("hidraw3", loader), arrivals);
    // Only the latest set recorded for the name is reported as removed.
    EXPECT_EQ(tracker.Removed("hidraw3"), Changes(DBT_DEVICEREMOVECOMPLETE, loader));
}
