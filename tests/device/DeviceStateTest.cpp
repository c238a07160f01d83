/*
 * Tests the shared device-state helpers: the byte layout of DeviceInfo, the lookup and ordering of
 * paired hosts, the identified and ready conditions, and that g_DeviceLock can be taken again by
 * the thread that already holds it.
 */
#include "device/DeviceState.h"
#include "tests/support/TestSupport.h"

#include <cstddef>
#include <thread>

class DeviceStateTest : public GlobalStateTest
{
};

TEST_F(DeviceStateTest, DeviceInfoFieldsSitAtTheirByteOffsets)
{
    // These are the positions IdentityBuilder writes in the emulated info: options at 6, hub type
    // and state at 10 and 11, serial from 20.
    EXPECT_EQ(offsetof(DeviceInfo, Options), 6u);
    EXPECT_EQ(offsetof(DeviceInfo, HubType), 10u);
    EXPECT_EQ(offsetof(DeviceInfo, HubState), 11u);
    EXPECT_EQ(offsetof(DeviceInfo, HubBluetoothVersion), 18u);
    EXPECT_EQ(offsetof(DeviceInfo, SerialNumber), 20u);
    EXPECT_EQ(offsetof(DeviceInfo, Reserved), 32u);
}

TEST_F(DeviceStateTest, PairedHostNameOfAnUnpairedSlotIsEmpty)
{
    {
        std::lock_guard lock(g_DeviceLock);
        g_PairedHosts = {{1, "Laptop"}};
    }
    EXPECT_EQ(GetPairedHostName(1), "Laptop");
    // Slots 0 and 255 have no entry, so the name comes back empty instead of failing.
    EXPECT_EQ(GetPairedHostName(0), "");
    EXPECT_EQ(GetPairedHostName(255), "");
}

TEST_F(DeviceStateTest, PairedHostsComeInAscendingSlotOrder)
{
    {
        std::lock_guard lock(g_DeviceLock);
        // Stored out of slot order; GetPairedHosts must return them sorted by slot.
        g_PairedHosts = {{2, "Tablet"}, {0, "Phone"}};
    }
    auto hosts = GetPairedHosts();
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(hosts[0].Slot, 0);
    EXPECT_EQ(hosts[0].Name, "Phone");
    EXPECT_EQ(hosts[1].Slot, 2);
    EXPECT_EQ(hosts[1].Name, "Tablet");
}

TEST_F(DeviceStateTest, IdentifiedAndReadyConditions)
{
    struct Case
    {
        const char* serial;
        bool joystickMode;
        bool loaderMode;
        UpdateKind update;
        bool identified;
        bool ready;
    };
    // From the table: identification needs a serial and no joystick mode; readiness also needs no
    // loader mode and no running update.
    const Case cases[] = {
        {"", false, false, UpdateKind::None, false, false},
        {"PV4-000123", false, false, UpdateKind::None, true, true},
        {"PV4-000123", true, false, UpdateKind::None, false, false},
        {"PV4-000123", false, true, UpdateKind::None, true, false},
        {"PV4-000123", false, false, UpdateKind::Bluetooth, true, false},
    };
    for (const auto& c : cases)
    {
        g_SerialNumber = c.serial;
        g_JoystickMode = c.joystickMode;
        g_LoaderMode = c.loaderMode;
        g_UpdateKind = c.update;
        EXPECT_EQ(IsDeviceIdentified(), c.identified) << c.serial << c.joystickMode << c.loaderMode;
        EXPECT_EQ(IsDeviceReady(), c.ready) << c.serial << c.joystickMode << c.loaderMode;
    }
}

TEST_F(DeviceStateTest, DeviceLockReentersOnTheHoldingThread)
{
    std::lock_guard outer(g_DeviceLock);
    // GetPairedHostName takes the lock again on this thread; a plain mutex would deadlock here.
    EXPECT_EQ(GetPairedHostName(7), "");
    bool otherThreadGotIt = true;
    // Another thread must fail try_lock while this one holds the lock, so reentry works only per
    // thread and the lock still excludes others.
    std::thread other([&] { otherThreadGotIt = g_DeviceLock.try_lock(); if (otherThreadGotIt) g_DeviceLock.unlock(); });
    other.join();
    EXPECT_FALSE(otherThreadGotIt);
}
