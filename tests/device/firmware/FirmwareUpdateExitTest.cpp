// The program's exit (the join of the workers) at chosen points of a running update. The worker halts at the point
// until the exit has asked it to stop, so that the stop comes exactly there, whatever the machine's speed.

#include "device/DeviceState.h"
#include "device/firmware/FirmwareUpdate.h"
#include "device/firmware/FirmwareUpdateImages.h"
#include "device/firmware/ImageHash.h"
#include "device/ReadDevice.h"
#include "emulator/EmulatedFirmware.h"
#include "platform/DeviceTimeouts.h"
#include "platform/ManualResetEvent.h"
#include "platform/WorkerThreads.h"
#include "res/firmware/FirmwareImages.h"
#include "tests/device/firmware/FirmwareUpdateFixture.h"
#include "tests/device/ForwardingHidBackend.h"
#include "tools/firmware-image/McubootImageWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using emulator::DeviceModel;
using emulator::Fault;
using emulator::Transfer;
namespace cmd = emulator::command;

// Longer than any case runs: the halted worker waits at most this for the exit.
constexpr std::chrono::seconds HaltBound{10};

class FirmwareUpdateExitTest : public FirmwareUpdateTest
{
protected:
    void SetUp() override
    {
        FirmwareUpdateTest::SetUp();
        platform::DeviceTimeouts timeouts = platform::GetDeviceTimeouts();
        // The stop's bound, with room for a loaded machine.
        timeouts.SyncRead = std::chrono::seconds(1);
        // Far past the stop's bound: a wait for the loader that the stop did not end shows in the join's time.
        timeouts.LoaderArrival = std::chrono::seconds(10);
        platform::SetDeviceTimeouts(timeouts);
        platform::SetHidBackend(&m_Watched);
        m_TestThread = std::this_thread::get_id();
    }

    // The worker halts at its first search for the device (the start of a device open).
    void HaltAtFirstSearch()
    {
        std::lock_guard lock(m_Mutex);
        m_HaltAtSearch = true;
    }
    // The worker halts at the first request of this command, before the device gets it.
    void HaltAtFirst(int command)
    {
        std::lock_guard lock(m_Mutex);
        m_HaltAtCommand = command;
    }

    // Waits for the worker to halt, then exits as the program does: every worker is told to stop and joined. The
    // join must end within the stop's bound.
    void ExitAtTheHalt()
    {
        ASSERT_TRUE(m_Halted.WaitFor(HaltBound)) << "the update never reached the point";
        // The exit asks its workers to stop in the order they started, all before it joins one: once this worker,
        // started after the update's, is asked, the update's worker has been asked too.
        platform::StartWorkerThread([this](std::stop_token stop) {
            std::stop_callback asked(stop, [this] { m_ExitAsked.Set(); });
            m_ExitAsked.WaitFor(HaltBound);
        });
        const auto start = std::chrono::steady_clock::now();
        platform::JoinWorkerThreads();
        EXPECT_LT(std::chrono::steady_clock::now() - start, FirmwareUpdateStopBound()) << "the join took too long";
        EXPECT_FALSE(m_HaltOverran.load()) << "the exit never came to the halted worker";
        EXPECT_FALSE(IsFirmwareUpdateRunning());
        EXPECT_EQ(g_UpdateKind.load(), UpdateKind::None);
    }

    // Whether the update ended with an error, as the worker posted it before the join ended.
    std::optional<bool> EndedWithAnError()
    {
        std::optional<UpdateOutcome> outcome = WaitForUpdateEnd(std::chrono::milliseconds(0));
        if (!outcome)
            return std::nullopt;
        return outcome->Error.has_value();
    }

    // Opens of the device after the worker went on from its halt.
    int OpensAfterTheStop() const { return m_Opens.load() - m_OpensAtStop.load(); }

private:
    void Halt()
    {
        m_Halted.Set();
        if (!m_ExitAsked.WaitFor(HaltBound))
            m_HaltOverran = true;
        m_OpensAtStop = m_Opens.load();
    }

    bool TakeHalt(bool& armed)
    {
        std::lock_guard lock(m_Mutex);
        return std::exchange(armed, false);
    }

    void Observe(std::span<const std::uint8_t, platform::HidConnection::ReportSize> report)
    {
        bool halt = false;
        {
            std::lock_guard lock(m_Mutex);
            if (report[1] == m_HaltAtCommand)
            {
                m_HaltAtCommand = -1;
                halt = true;
            }
        }
        if (halt)
            Halt();
    }

    // Counts opens and halts the worker (never the test's own thread, whose reads may start the update) at its
    // first search when asked to.
    class WatchedBackend : public ForwardingBackend
    {
    public:
        WatchedBackend(FirmwareUpdateExitTest& test, platform::HidBackend& inner)
            : ForwardingBackend(inner, RequestObserver([&test](auto report) { test.Observe(report); })), m_Test(test)
        {
        }
        std::optional<std::vector<platform::HidInterfaceInfo>> EnumerateInterfaces() override
        {
            if (std::this_thread::get_id() != m_Test.m_TestThread && m_Test.TakeHalt(m_Test.m_HaltAtSearch))
                m_Test.Halt();
            return ForwardingBackend::EnumerateInterfaces();
        }
        std::unique_ptr<platform::HidConnection> Open(const std::string& interfacePath) override
        {
            ++m_Test.m_Opens;
            return ForwardingBackend::Open(interfacePath);
        }

    private:
        FirmwareUpdateExitTest& m_Test;
    };

    std::mutex m_Mutex;
    bool m_HaltAtSearch = false;
    int m_HaltAtCommand = -1;
    std::thread::id m_TestThread;
    platform::ManualResetEvent m_Halted;
    platform::ManualResetEvent m_ExitAsked;
    std::atomic<bool> m_HaltOverran{false};
    std::atomic<int> m_Opens{0};
    std::atomic<int> m_OpensAtStop{0};
    WatchedBackend m_Watched{*this, m_Backend};
};

// ---------------------------------------------------------------------------------------------------------------------
// A stop between the update's own check and the wait for the loader

struct LoaderCase
{
    const char* Name;
    DeviceModel Model;
    const char* Magic;
    int BuiltInResource;  // started by a device read from this built-in image; 0: started from a file
};

const LoaderCase LoaderCases[] = {
    {"Pelvoro3", DeviceModel::PV3, "PVFW", 0},
    {"Zentrovac", DeviceModel::ZTC, "ZTFW", 0},
    {"Yovenda4", DeviceModel::YV4, "ZTFW", 0},
    {"Pelvoro3StartedByARead", DeviceModel::PV3, "PVFW", FirmwareResourcePelvoro3Core},
};

class ExitBeforeTheLoaderWaitTest : public FirmwareUpdateExitTest, public ::testing::WithParamInterface<LoaderCase>
{
};

// The stop comes while the core open searches for the device: the device is never sent into its loader, and the exit
// does not wait out the loader's arrival time.
TEST_P(ExitBeforeTheLoaderWaitTest, SendsNothingThatChangesTheDeviceAndEndsAtOnce)
{
    const LoaderCase& c = GetParam();
    auto device = AddDevice(IdentityBuilder(c.Model).Version(1, 9, 9));
    // As at exit, when the device monitor has gone: nothing would tell of the loader's arrival.
    device->SetEnterLoaderDelay(std::nullopt);
    const std::vector<uint8_t> container = SignedContainer(c.Magic, {{1, Pattern(100, 4)}});
    HaltAtFirstSearch();

    if (c.BuiltInResource != 0)
    {
        InjectFirmwareImage(*FirmwareImageName(c.BuiltInResource), container);
        SetFirmwareUpdateStarter(&BuiltInFirmwareUpdateStarter());
        std::lock_guard lock(g_DeviceLock);
        ReadDevice();
        ASSERT_EQ(g_UpdateKind.load(), UpdateKind::Core);
    }
    else
    {
        KnowDevice(*device);
        StartFirmwareUpdate(UpdateKind::Core, StreamOf(container));
    }
    ExitAtTheHalt();

    EXPECT_EQ(EndedWithAnError(), true);
    EXPECT_EQ(Sent(*device, cmd::EnterLoader), 0u);
    EXPECT_EQ(device->GetForm(), emulator::Form::Application);
}

INSTANTIATE_TEST_SUITE_P(CoreUpdates, ExitBeforeTheLoaderWaitTest, ::testing::ValuesIn(LoaderCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------------------------------------------------
// A stop during a failing attempt

struct FailingAttemptCase
{
    const char* Name;
    int FirstCommand;  // the first report of an attempt's transfer
};

class ExitDuringAFailingAttemptTest : public FirmwareUpdateExitTest,
                                      public ::testing::WithParamInterface<FailingAttemptCase>
{
};

// The first data report fails while the exit asks the update to stop: no second attempt begins, so the device is
// not opened again.
TEST_P(ExitDuringAFailingAttemptTest, NoFurtherAttemptOpensTheDevice)
{
    const FailingAttemptCase& c = GetParam();
    const bool module = c.FirstCommand == cmd::BluetoothImageStart;
    auto device = AddDevice(module ? IdentityBuilder(DeviceModel::PV3).Bluetooth(16)
                                   : IdentityBuilder(DeviceModel::PV4).Version(0, 5, 20));
    KnowDevice(*device);
    device->Inject(Fault::FailCall(Transfer::SetOutputReport, cmd::ImageData).Repeat(0));
    HaltAtFirst(cmd::ImageData);

    if (module)
        StartBluetoothFirmwareUpdate(StreamOf(Pattern(600, 5)));
    else
        StartFirmwareUpdate(UpdateKind::Core, StreamOf(BuildMcubootImage(Pattern(600, 6), McubootVersion{0, 7, 2, 0})));
    ExitAtTheHalt();

    EXPECT_EQ(EndedWithAnError(), true);
    EXPECT_EQ(Sent(*device, c.FirstCommand), 1u);
    EXPECT_EQ(OpensAfterTheStop(), 0);
}

INSTANTIATE_TEST_SUITE_P(UpdatesThatOpenFirst, ExitDuringAFailingAttemptTest,
                         ::testing::Values(FailingAttemptCase{"Bluetooth", cmd::BluetoothImageStart},
                                           FailingAttemptCase{"Mcuboot", cmd::OfferImage}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------------------------------------------------
// A stop just before the report that restarts the device

struct RestartCase
{
    const char* Name;
    int HaltAt;     // the stop comes as this report goes out; it is still answered
    int NotSent;    // the report that would restart the device, the hub or the module
};

class ExitBeforeARestartTest : public FirmwareUpdateExitTest, public ::testing::WithParamInterface<RestartCase>
{
};

// The device is left as the stop found it: the update does not go on to the report that would restart it.
TEST_P(ExitBeforeARestartTest, TheRestartingReportIsNotSent)
{
    const RestartCase& c = GetParam();
    const std::string name = c.Name;
    HaltAtFirst(c.HaltAt);
    std::shared_ptr<emulator::EmulatedDevice> device;
    if (name == "Core" || name == "Hub")
    {
        device = AddDevice(IdentityBuilder(DeviceModel::PV3).Version(1, 9, 9).Hub(2, 0, 1, 6, 5));
        KnowDevice(*device);
        const bool hub = name == "Hub";
        StartFirmwareUpdate(hub ? UpdateKind::Hub : UpdateKind::Core,
                            StreamOf(SignedContainer(hub ? "ZTFW" : "PVFW", {{1, Pattern(100, 7)}})));
    }
    else if (name == "Module")
    {
        // A module of this version is reset after its update.
        device = AddDevice(IdentityBuilder(DeviceModel::PV3).Bluetooth(15));
        device->Firmware().SetBluetoothLoaderVersion(2);
        KnowDevice(*device);
        StartBluetoothFirmwareUpdate(StreamOf(Pattern(300, 8)));
    }
    else
    {
        device = AddDevice(IdentityBuilder(DeviceModel::PV4).Version(0, 5, 20));
        KnowDevice(*device);
        const std::vector<uint8_t> image = BuildMcubootImage(Pattern(600, 9), McubootVersion{0, 7, 2, 0});
        if (name == "McubootStored")
        {
            ReadImageHash(*StreamOf(image));
            emulator::Sha256 hash{};
            std::memcpy(hash.data(), g_ImageHash, hash.size());
            device->Firmware().SetStoredImage(hash, image);
        }
        StartFirmwareUpdate(UpdateKind::Core, StreamOf(image));
    }
    ExitAtTheHalt();

    // The module has all of its firmware by then; only its reset is left out.
    EXPECT_EQ(EndedWithAnError(), name != "Module");
    EXPECT_EQ(Sent(*device, c.HaltAt), 1u);
    EXPECT_EQ(Sent(*device, c.NotSent), 0u);
    if (name == "McubootStored")
    {
        EXPECT_EQ(Sent(*device, cmd::InstallImage), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Updates, ExitBeforeARestartTest,
    ::testing::Values(RestartCase{"Core", cmd::ImageStart, cmd::ImageEnd},
                      RestartCase{"Hub", cmd::HubImageStart, cmd::ImageEnd},
                      RestartCase{"Module", cmd::BluetoothImageEnd, cmd::ResetBluetooth},
                      RestartCase{"Mcuboot", cmd::ImageEnd, cmd::InstallImage},
                      RestartCase{"McubootStored", cmd::OfferImage, cmd::ActivateImage}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
