/*
 * Runs each case over the Linux HID backend against hidraw nodes served by a FUSE mount of
 * emulated devices. SetUp skips the case when FUSE is unavailable or the mount fails, then points
 * the backend at the mount's roots and lengthens its time-outs. TearDown undoes this in reverse
 * order, closing every user of a node before the mount goes. Plug adds an emulated device and
 * hands it to the file system, which lists a node for it while it shows a form.
 */
#include "tests/hidfuse/HidrawFuseFixture.h"

#include "device/DeviceDiscovery.h"
#include "device/LiveData.h"
#include "platform/DeviceTimeouts.h"
#include "platform/HidBackend.h"
#include "platform/HidrawNodes.h"
#include "platform/WorkerThreads.h"

void HidrawFuseTest::SetUp()
{
    FirmwareUpdateTest::SetUp();
    if (auto reason = hidfuse::HidrawFuse::Unavailable())
        GTEST_SKIP() << "hidraw nodes over FUSE cannot be served here: " << *reason;
    m_Fuse = std::make_unique<hidfuse::HidrawFuse>();
    if (!m_Fuse->IsMounted())
        GTEST_SKIP() << "hidraw nodes over FUSE cannot be served here: " << m_Fuse->Error();

    // The roots and the backend are both set before any case enumerates, so enumeration only sees
    // the mounted tree.
    platform::SetHidrawRootsForTesting(m_Fuse->Roots());
    platform::SetHidBackend(&m_Linux);
    // Every transfer now crosses the kernel twice; the bounds stay far from what a loaded machine needs.
    platform::DeviceTimeouts timeouts = platform::GetDeviceTimeouts();
    timeouts.SyncRead = std::chrono::seconds(5);
    timeouts.LoaderArrival = std::chrono::seconds(10);
    platform::SetDeviceTimeouts(timeouts);
}

void HidrawFuseTest::TearDown()
{
    // The live stream's node and any worker's are closed while the file system still serves them.
    CloseLiveData();
    // Workers are joined and the backend removed before m_Fuse is reset, because unmounting makes
    // every file still open fail.
    platform::JoinWorkerThreads();
    platform::SetHidBackend(nullptr);
    platform::SetHidrawRootsForTesting(std::nullopt);
    m_Fuse.reset();
    FirmwareUpdateTest::TearDown();
}

std::shared_ptr<emulator::EmulatedDevice> HidrawFuseTest::Plug(emulator::DeviceModel model, emulator::Form form)
{
    auto device = AddDevice(model, form);
    m_Fuse->Serve(device);
    return device;
}

std::shared_ptr<emulator::EmulatedDevice> HidrawFuseTest::Plug(const IdentityBuilder& identity, emulator::Form form)
{
    auto device = AddDevice(identity, form);
    m_Fuse->Serve(device);
    return device;
}

std::unique_ptr<platform::HidConnection> HidrawFuseTest::OpenFirstInterface()
{
    auto interfaces = m_Linux.EnumerateInterfaces();
    if (!interfaces)
        return nullptr;
    // Returns the first match in enumeration order; nullptr when enumeration fails or no interface
    // matches.
    for (const platform::HidInterfaceInfo& info : *interfaces)
        if (MatchHardwareId(info.HardwareId))
            return m_Linux.Open(info.InterfacePath);
    return nullptr;
}
