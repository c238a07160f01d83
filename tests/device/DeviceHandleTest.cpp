/*
 * Tests DeviceHandle, the scoped connection to the device, against the emulated backend. Open
 * searches the listed interfaces, chooses one by tie-break rules and records the type and form in
 * g_DeviceType and g_LoaderMode. OpenApplication requires the application form. OpenLoader uses a
 * loader directly or sends the application into its loader and waits on g_LoaderArrived. During a
 * core update opens are refused unless allowed or the device is a PV4. An open handle stops the
 * live stream and saves it in g_SavedLiveParams for a restart when it closes. A handle opened
 * while the stream is already stopped saves Off and restarts nothing, and so does the loader open.
 */
#include "device/DeviceHandle.h"

#include "device/LiveData.h"
#include "device/LoaderArrivalEvent.h"
#include "platform/DeviceNotifications.h"
#include "platform/HidBackend.h"
#include "tests/device/DeviceLinkFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using emulator::DeviceModel;
using emulator::Fault;
using emulator::Form;
using emulator::Transfer;

// Exception texts the tests compare through ErrorOf.
constexpr const char* UpdateError = "An error occurred when updating the device.";
constexpr const char* ConnectError = "An error occurred while connecting to the device.";
constexpr const char* UpdateRunning = "Cannot perform a device operation while a firmware update is in progress.";
constexpr const char* NoDevice = "No device is connected.";

// Lists interfaces exactly as written and remembers which one was opened.
class ListedInterfaces : public platform::HidBackend
{
public:
    // Keeps only a reference, so the wrapped backend must outlive this wrapper.
    explicit ListedInterfaces(emulator::EmulatedHidBackend& backend) : m_Backend(backend) {}
    std::optional<std::vector<platform::HidInterfaceInfo>> EnumerateInterfaces() override
    {
        return m_Backend.EnumerateInterfaces();
    }
    std::unique_ptr<platform::HidConnection> Open(const std::string& interfacePath) override
    {
        // The path is recorded before the open is tried, so failed opens appear in Opened too.
        Opened.push_back(interfacePath);
        return m_Backend.Open(interfacePath);
    }
    // Paths in the order Open was called, which tests read to see which interface the search
    // chose.
    std::vector<std::string> Opened;

private:
    emulator::EmulatedHidBackend& m_Backend;
};

struct SearchCase
{
    // Used as the test name.
    const char* Name;
    std::vector<const char*> HardwareIds;  // in the order the system lists them; VVVV is the family's vendor id
    ConnectionState Found;
    DeviceType Type;  // g_DeviceType afterwards (it starts as PV3)
    int Opened;       // index of the opened interface; -1 when none
};

class DeviceSearchTest : public DeviceLinkTest, public ::testing::WithParamInterface<SearchCase>
{
};

// Each id becomes a foreign interface with path interface#i, so an index in Opened maps back to
// the list position. The type starts as PV3 and loader mode as true to show what Open overwrites.
// With nothing found, the type stays PV3 but loader mode turns false.
TEST_P(DeviceSearchTest, ChoosesTheInterfaceByTheTieBreaks)
{
    const SearchCase& c = GetParam();
    for (std::size_t i = 0; i < c.HardwareIds.size(); ++i)
        m_Backend.AddForeignInterface({WithVendorId(c.HardwareIds[i]), "\\\\?\\interface#" + std::to_string(i)});
    ListedInterfaces listed(m_Backend);
    // Every open now goes through the recorder.
    platform::SetHidBackend(&listed);
    g_DeviceType = DeviceType::PV3;
    g_LoaderMode = true;

    DeviceHandle handle;
    EXPECT_EQ(handle.Open(false), c.Found);
    EXPECT_EQ(g_DeviceType, c.Type);
    EXPECT_EQ(g_LoaderMode, c.Found == ConnectionState::Loader);
    if (c.Opened < 0)
        EXPECT_TRUE(listed.Opened.empty());
    else
        EXPECT_EQ(listed.Opened, std::vector<std::string>{"\\\\?\\interface#" + std::to_string(c.Opened)});
    // The handle is closed and m_Backend reinstalled before the local recorder is destroyed, so
    // nothing later reaches the destroyed wrapper.
    handle.CloseHandle();
    platform::SetHidBackend(&m_Backend);
}

// Col01 wins over the other collections, and an application wins over a loader wherever it is
// listed. Of two applications the first is opened, and of two loaders the last. A bad product id,
// another vendor or a non-HID id is skipped and the search goes on: in that row only index 1 is
// valid, a ZTC loader.
INSTANTIATE_TEST_SUITE_P(
    Orders, DeviceSearchTest,
    ::testing::Values(
        SearchCase{"NoInterfaces", {}, ConnectionState::NotConnected, DeviceType::PV3, -1},
        SearchCase{"SecondCollectionBeforeTheVendorCollection",
                   {"HID\\VID_VVVV&PID_0003&REV_0102&Col02", "HID\\VID_VVVV&PID_0003&REV_0102&Col01",
                    "HID\\VID_VVVV&PID_0003&REV_0102&Col03"},
                   ConnectionState::Application, DeviceType::PV4, 1},
        SearchCase{"ApplicationAfterALoader",
                   {"HID\\VID_VVVV&PID_0001&REV_0100", "HID\\VID_VVVV&PID_0004&REV_0100&Col01"},
                   ConnectionState::Application, DeviceType::YV4, 1},
        SearchCase{"ApplicationBeforeALoader",
                   {"HID\\VID_VVVV&PID_0004&REV_0100&Col01", "HID\\VID_VVVV&PID_0001&REV_0100"},
                   ConnectionState::Application, DeviceType::YV4, 0},
        SearchCase{"FirstOfTwoApplications",
                   {"HID\\VID_VVVV&PID_0002&REV_0100&Col01", "HID\\VID_VVVV&PID_0003&REV_0100&Col01"},
                   ConnectionState::Application, DeviceType::ZTC, 0},
        SearchCase{"LastOfTwoLoaders", {"HID\\VID_VVVV&PID_0001&REV_0100", "HID\\VID_VVVV&PID_0004&REV_0009"},
                   ConnectionState::Loader, DeviceType::YV4, 1},
        SearchCase{"ForeignIdsAreSkippedAndTheSearchGoesOn",
                   {"HID\\VID_VVVV&PID_WXYZ&REV_0000", "HID\\VID_VVVV&PID_0002&REV_0001",
                    "HID\\VID_045E&PID_0002&REV_0001", "HID\\VID_VVVV&PID_0009&REV_0000", "USB\\ROOT"},
                   ConnectionState::Loader, DeviceType::ZTC, 1},
        SearchCase{"LowerCaseCollectionSuffix", {"HID\\VID_VVVV&PID_0002&REV_0105&col01"},
                   ConnectionState::Application, DeviceType::ZTC, 0},
        SearchCase{"OnlyOtherCollections", {"HID\\VID_VVVV&PID_0003&REV_0102&Col02"},
                   ConnectionState::NotConnected, DeviceType::PV3, -1}),
    [](const auto& info) { return std::string(info.param.Name); });

// Opens fail on a listed PV4 loader. Open returns NotConnected and the handle stays closed, but
// g_DeviceType and g_LoaderMode still describe what the search found.
TEST_F(DeviceLinkTest, AFailedOpenIsNotConnectedButTheFormFoundIsKept)
{
    m_Backend.AddDevice(DeviceModel::PV4, Form::Loader);
    m_Backend.FailOpens();
    DeviceHandle handle;
    EXPECT_EQ(handle.Open(false), ConnectionState::NotConnected);
    EXPECT_FALSE(handle.IsOpen());
    EXPECT_EQ(g_DeviceType, DeviceType::PV4);
    EXPECT_TRUE(g_LoaderMode);
}

// The failing enumeration makes Open throw the connect error, and the Open after it finds the
// application form.
TEST_F(DeviceLinkTest, AFailedInterfaceListFailsTheSearch)
{
    m_Backend.AddDevice(DeviceModel::PV3, Form::Application);
    m_Backend.FailEnumerations();
    DeviceHandle handle;
    EXPECT_EQ(ErrorOf([&] { handle.Open(false); }), ConnectError);
    EXPECT_EQ(handle.Open(false), ConnectionState::Application);
}

// Type is placed in g_DeviceType before the open. Refused says whether the update-in-progress text
// is expected.
struct GuardCase
{
    DeviceType Type;
    bool AllowDuringUpdate;
    bool Refused;
};

class UpdateGuardTest : public DeviceLinkTest, public ::testing::WithParamInterface<GuardCase>
{
};

// With a core update running, PV3, ZTC and None are refused unless the call allows the update, and
// PV4 goes ahead. A refusal must happen before any side effect: the saved params stay Off, the
// live params stay Stick and the type is untouched.
TEST_P(UpdateGuardTest, RefusesOnlyOtherOperationsOnDevicesOtherThanPV4)
{
    m_Backend.AddDevice(DeviceModel::PV3, Form::Application);
    g_DeviceType = GetParam().Type;
    g_UpdateKind = UpdateKind::Core;
    {
        std::lock_guard lock(g_DeviceLock);
        g_LiveParams.Mode = LiveMode::Stick;
    }
    DeviceHandle handle;
    std::string error = ErrorOf([&] { handle.Open(GetParam().AllowDuringUpdate); });
    // ErrorOf gives "(nothing thrown)" when the call returns normally, so the allowed cases
    // compare against that text.
    EXPECT_EQ(error, GetParam().Refused ? UpdateRunning : "(nothing thrown)");
    if (GetParam().Refused)
    {
        // Nothing else happened: the live parameters were neither saved nor stopped.
        std::lock_guard lock(g_DeviceLock);
        EXPECT_EQ(g_SavedLiveParams.Mode, LiveMode::Off);
        EXPECT_EQ(g_LiveParams.Mode, LiveMode::Stick);
        EXPECT_EQ(g_DeviceType, GetParam().Type);
    }
    {
        // Both params are reset in every case, so the next case starts from Off.
        std::lock_guard lock(g_DeviceLock);
        g_LiveParams.Mode = LiveMode::Off;
        g_SavedLiveParams.Mode = LiveMode::Off;
    }
}

// Names come from DeviceTypeName, with AllowedDuringUpdate appended for the one allowed case.
INSTANTIATE_TEST_SUITE_P(Guard, UpdateGuardTest,
                         ::testing::Values(GuardCase{DeviceType::PV3, false, true},
                                           GuardCase{DeviceType::ZTC, false, true},
                                           GuardCase{DeviceType::None, false, true},
                                           GuardCase{DeviceType::PV4, false, false},
                                           GuardCase{DeviceType::PV3, true, false}),
                         [](const auto& info) {
                             return DeviceTypeName(int(info.param.Type)) +
                                    std::string(info.param.AllowDuringUpdate ? "AllowedDuringUpdate" : "");
                         });

// OpenApplication gives the update error both with no device and with only the loader form listed.
TEST_F(DeviceLinkTest, OpenApplicationRequiresTheApplication)
{
    DeviceHandle handle;
    EXPECT_EQ(ErrorOf([&] { handle.OpenApplication(false); }), UpdateError);
    m_Backend.AddDevice(DeviceModel::PV3, Form::Loader);
    EXPECT_EQ(ErrorOf([&] { handle.OpenApplication(false); }), UpdateError);
}

// The device is already in its loader form, so OpenLoader opens it without sending anything, and
// the device log stays empty. g_LiveParams says General, but no stream was started, and the saved
// mode stays Off.
TEST_F(DeviceLinkTest, OpenLoaderOnALoaderSendsNothing)
{
    auto device = m_Backend.AddDevice(DeviceModel::PV3, Form::Loader);
    {
        std::lock_guard lock(g_DeviceLock);
        g_LiveParams = {LiveMode::General, m_Window, false};
    }
    DeviceHandle handle;
    handle.OpenLoader(false);
    EXPECT_TRUE(handle.IsOpen());
    EXPECT_TRUE(g_LoaderMode);
    EXPECT_TRUE(device->Log().Entries().empty());
    std::lock_guard lock(g_DeviceLock);
    EXPECT_EQ(g_SavedLiveParams.Mode, LiveMode::Off);
}

// The device comes back as its loader 20 ms after the enter-loader request. OpenLoader must send
// CmdEnterLoader once and end with the loader's handle open and loader mode set. The
// g_LoaderArrived event must be gone afterwards.
TEST_F(DeviceLinkTest, OpenLoaderSendsTheApplicationIntoItsLoaderAndOpensIt)
{
    auto device = m_Backend.AddDevice(DeviceModel::PV3, Form::Application);
    device->SetEnterLoaderDelay(std::chrono::milliseconds(20));

    // Nothing handles WM_DEVICECHANGE on this thread while it waits, as on the UI thread.
    DeviceHandle handle;
    handle.OpenLoader(false);

    EXPECT_TRUE(handle.IsOpen());
    EXPECT_TRUE(g_LoaderMode);
    EXPECT_EQ(device->GetForm(), Form::Loader);
    EXPECT_EQ(device->Log().Find(Transfer::SetFeature, CmdEnterLoader).size(), 1u);
    EXPECT_FALSE(g_LoaderArrived.Exists());
    // The open handle is the loader's: it answers the loader's info request.
    handle.WriteReport(MakeDeviceReport(CmdReadInfo), false);
    DeviceReport reply;
    EXPECT_NO_THROW(handle.ReadReport(reply, CmdInfo, 8));
}

// With a nullopt delay the device never comes back as a loader. OpenLoader fails with the update
// error and leaves no g_LoaderArrived event behind.
TEST_F(DeviceLinkTest, ALoaderThatNeverArrivesFailsAndLeavesNoEvent)
{
    auto device = m_Backend.AddDevice(DeviceModel::ZTC, Form::Application);
    device->SetEnterLoaderDelay(std::nullopt);

    DeviceHandle handle;
    EXPECT_EQ(ErrorOf([&] { handle.OpenLoader(false); }), UpdateError);
    EXPECT_FALSE(g_LoaderArrived.Exists());
}

// A failed enter-loader request also gives the update error and leaves no event.
TEST_F(DeviceLinkTest, AFailedEnterLoaderRequestLeavesNoEvent)
{
    auto device = m_Backend.AddDevice(DeviceModel::PV3, Form::Application);
    device->Inject(Fault::FailCall(Transfer::SetFeature, CmdEnterLoader));
    DeviceHandle handle;
    EXPECT_EQ(ErrorOf([&] { handle.OpenLoader(false); }), UpdateError);
    EXPECT_FALSE(g_LoaderArrived.Exists());
}

// The handler for the enter-loader request unplugs the device and then announces the loader's
// arrival. The wait is woken, but nothing is listed when OpenLoader searches again. The result is
// the no-device text, not the update error of a loader that never arrives.
TEST_F(DeviceLinkTest, ALoaderThatIsGoneAgainWhenOpenedIsNoDevice)
{
    auto device = m_Backend.AddDevice(DeviceModel::PV3, Form::Application);
    // The loader announces itself and is gone before the second search.
    std::string loaderName = WithVendorId("\\\\?\\HID#VID_VVVV&PID_0001#emu1");
    device->SetCommandHandler(Form::Application, Transfer::SetFeature, CmdEnterLoader,
                              [&](emulator::Exchange& exchange) {
                                  exchange.Then([&] {
                                      device->Unplug();
                                      platform::GetDeviceNotifications().Notify(DBT_DEVICEARRIVAL, loaderName);
                                  });
                              });
    DeviceHandle handle;
    EXPECT_EQ(ErrorOf([&] { handle.OpenLoader(false); }), NoDevice);
    EXPECT_FALSE(g_LoaderArrived.Exists());
}

// With nothing plugged in, OpenLoader reports no device.
TEST_F(DeviceLinkTest, OpenLoaderWithoutADeviceIsNoDevice)
{
    DeviceHandle handle;
    EXPECT_EQ(ErrorOf([&] { handle.OpenLoader(false); }), NoDevice);
}

// --- Scoping: an operation's handle stops the live-data stream while it is open and restarts it afterwards.

class HandleScopeTest : public DeviceLinkTest
{
protected:
    // Each scope test starts with a PV3 application streaming in Stick mode with the notify flag
    // set, so the device's live-mode log begins with 10.
    void SetUp() override
    {
        DeviceLinkTest::SetUp();
        m_Device = m_Backend.AddDevice(DeviceModel::PV3, Form::Application);
        StartLiveData(LiveMode::Stick, m_Window, true);
        ASSERT_TRUE(g_LiveHandle.IsOpen());
    }

    // Copies g_SavedLiveParams under g_DeviceLock.
    LiveDataParams Saved()
    {
        std::lock_guard lock(g_DeviceLock);
        return g_SavedLiveParams;
    }

    // Kept so the tests can read the device's live-mode log and inject faults.
    std::shared_ptr<emulator::EmulatedDevice> m_Device;
};

// Opening stops the stream with mode 0 and saves its mode, window and notify flag. Leaving the
// scope restarts it with mode 10 and restores the mode and window in g_LiveParams.
TEST_F(HandleScopeTest, AnOperationStopsTheStreamAndItsEndRestartsIt)
{
    {
        DeviceHandle handle;
        handle.OpenApplication(false);
        EXPECT_FALSE(g_LiveHandle.IsOpen());
        EXPECT_EQ(LiveModesSent(*m_Device), (std::vector<uint8_t>{10, 0}));
        EXPECT_EQ(Saved().Mode, LiveMode::Stick);
        EXPECT_EQ(Saved().Window, m_Window);
        EXPECT_TRUE(Saved().NotifyWhenReady);
    }
    EXPECT_TRUE(g_LiveHandle.IsOpen());
    EXPECT_EQ(LiveModesSent(*m_Device), (std::vector<uint8_t>{10, 0, 10}));
    std::lock_guard lock(g_DeviceLock);
    EXPECT_EQ(g_LiveParams.Mode, LiveMode::Stick);
    EXPECT_EQ(g_LiveParams.Window, m_Window);
}

// The inner handle opens with the stream already stopped, so it saves Off and its close restarts
// nothing. The outer re-open saves the stopped stream again, so the outer close restarts nothing
// either. The device only ever sees 10 and 0.
TEST_F(HandleScopeTest, NestedOpensRestartNothing)
{
    {
        DeviceHandle outer;
        outer.OpenApplication(false);
        {
            DeviceHandle inner;
            inner.OpenApplication(false);
            EXPECT_EQ(Saved().Mode, LiveMode::Off);
        }
        EXPECT_FALSE(g_LiveHandle.IsOpen());
        // A re-open of the same handle also saves the stopped stream.
        outer.Open(false);
    }
    EXPECT_FALSE(g_LiveHandle.IsOpen());
    EXPECT_EQ(LiveModesSent(*m_Device), (std::vector<uint8_t>{10, 0}));
}

// ReadAck throws inside the scope because no reply comes. The handle's destructor still restarts
// the stream, giving 10, 0, 10.
TEST_F(HandleScopeTest, AFailedOperationStillRestartsTheStream)
{
    {
        DeviceHandle handle;
        handle.OpenApplication(false);
        m_Device->Inject(Fault::NoReply(CmdCalibrateRange));
        handle.SendFeature(CmdCalibrateRange);
        EXPECT_THROW(handle.ReadAck(), std::runtime_error);
    }
    EXPECT_TRUE(g_LiveHandle.IsOpen());
    EXPECT_EQ(LiveModesSent(*m_Device), (std::vector<uint8_t>{10, 0, 10}));
}

// After a 5 ms switch to the loader, closing the handle leaves the stream closed and the saved
// mode Off.
TEST_F(HandleScopeTest, TheLoaderOpenNeverRestartsTheStream)
{
    m_Device->SetEnterLoaderDelay(std::chrono::milliseconds(5));
    {
        DeviceHandle handle;
        handle.OpenLoader(false);
    }
    EXPECT_FALSE(g_LiveHandle.IsOpen());
    EXPECT_EQ(Saved().Mode, LiveMode::Off);
}

}  // namespace
