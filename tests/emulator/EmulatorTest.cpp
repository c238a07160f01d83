/*
 * Tests the emulated HID backend from the host's side: devices added in a given form are listed
 * like system interfaces, opened as connections, and driven with feature, output and input reports
 * while faults, delays and re-enumeration are injected. Before each test the fixture installs a
 * recording message queue and a manual tick clock as the platform's globals and registers a window
 * for device notifications, and after the test it undoes these steps in reverse order.
 * TakeNotifications drains that queue so tests can compare arrival and removal events. The
 * parameterised FaultTest runs each fault kind against the acknowledged CalibrateRange command.
 */
#include "emulator/EmulatedHidBackend.h"

#include "platform/DeviceNotifications.h"
#include "platform/DeviceVendorId.h"
#include "platform/MessageQueue.h"
#include "platform/RecordingMessageQueue.h"
#include "platform/TickClock.h"
#include "tests/support/VendorIdText.h"
#include "platform/WindowRegistry.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace emulator;
using namespace std::chrono_literals;
using platform::HidStatus;

// Lays out a request with report ID 1 at byte 0, the command at byte 1, the length at byte 3 and
// the first payload byte at byte 4, leaving byte 2 zero. For example, Request(LiveMode, 1, 10)
// gives {1, LiveMode, 0, 1, 10, 0, ...}.
Report Request(std::uint8_t code, std::uint8_t length = 0, std::uint8_t payload0 = 0)
{
    Report report{};
    report[0] = 1;
    report[1] = code;
    report[3] = length;
    report[4] = payload0;
    return report;
}

// The 256-byte buffer is large enough for every read size the tests ask for, including the
// 253-byte application reads and the loader's input size.
struct ReadBack
{
    platform::HidResult Result;
    std::array<std::uint8_t, 256> Bytes{};
};

// Reads into only the first size bytes of the buffer. Tests that expect TimedOut pass a short
// timeout such as 20ms so the wait stays brief.
ReadBack ReadOne(platform::HidConnection& connection, std::size_t size = wire::ApplicationInputSize,
                 std::chrono::milliseconds timeout = 200ms)
{
    ReadBack read;
    read.Result = connection.Read(std::span(read.Bytes.data(), size), timeout);
    return read;
}

class EmulatorTest : public ::testing::Test
{
protected:
    // The queue and clock are installed before the window registers, so every notification posted
    // during a test lands in m_Queue and every logged transfer carries a tick from m_Clock.
    void SetUp() override
    {
        platform::SetMessageQueue(&m_Queue);
        platform::SetTickClock(&m_Clock);
        m_Window = platform::RegisterWindow(m_Receiver);
        platform::GetDeviceNotifications().Register(m_Window);
    }

    // Undoes SetUp in reverse order: the window stops receiving notifications before it is
    // unregistered, and the globals are cleared last.
    void TearDown() override
    {
        platform::GetDeviceNotifications().Unregister(m_Window);
        platform::UnregisterWindow(m_Window);
        platform::SetTickClock(nullptr);
        platform::SetMessageQueue(nullptr);
    }

    // Opens the device's first listed interface; the result is null when the backend refuses the
    // open, as the failure test relies on.
    std::unique_ptr<platform::HidConnection> OpenFirst(EmulatedDevice& device)
    {
        return m_Backend.Open(device.Interfaces().at(0).InterfacePath);
    }

    // The device notifications posted so far: event and interface name.
    std::vector<std::pair<std::uintptr_t, std::string>> TakeNotifications()
    {
        std::vector<std::pair<std::uintptr_t, std::string>> notifications;
        // TakePending empties the queue, and any message that is not WM_DEVICECHANGE is dropped
        // here.
        for (auto& posted : m_Queue.TakePending())
            if (posted.Message.Message == WM_DEVICECHANGE)
                notifications.emplace_back(posted.Message.WParam,
                                           posted.Message.PayloadAs<platform::DeviceInterfaceNotification>()->InterfaceName);
        return notifications;
    }

    // Before the backend, so that the devices' restart threads have ended before these go.
    platform::RecordingMessageQueue m_Queue;
    // The clock starts at tick 500, which the logging test expects as the tick of the first
    // transfer.
    platform::ManualTickClock m_Clock{500};
    EmulatedHidBackend m_Backend;
    platform::WindowHandle m_Window = platform::NoWindow;

private:
    // Ignores every message; it exists only so that a window can be registered for device
    // notifications.
    struct Receiver : platform::MessageReceiver
    {
        void OnMessage(platform::WindowMessage&) override {}
    } m_Receiver;
};

// Enumeration follows the order in which devices were added. The application's collections appear
// in the order given to SetCollectionOrder (Col02, Col01, Col03), the foreign interface keeps its
// place, the loader lists one interface with no collection suffix, and the Absent device lists
// nothing.
TEST_F(EmulatorTest, ListsEachFormAsTheSystemDoes)
{
    auto application = m_Backend.AddDevice(DeviceModel::PV4, Form::Application);
    m_Backend.AddForeignInterface({"HID\\VID_045E&PID_0040&REV_0300", "\\\\?\\HID#VID_045E&PID_0040#mouse"});
    auto loader = m_Backend.AddDevice(DeviceModel::YV4, Form::Loader);
    m_Backend.AddDevice(DeviceModel::PV3, Form::Absent);
    application->SetCollectionOrder({2, 1, 3});

    std::vector<std::pair<std::string, std::string>> listed;
    std::vector<platform::HidInterfaceInfo> interfaces = m_Backend.EnumerateInterfaces().value();
    for (const auto& info : interfaces)
        listed.emplace_back(info.HardwareId, info.InterfacePath);

    // Emulated entries are written with VVVV in the vendor id position and passed through
    // WithVendorId, while the foreign interface is compared exactly as given.
    std::vector<std::pair<std::string, std::string>> expected = {
        {WithVendorId("HID\\VID_VVVV&PID_0003&REV_0100&Col02"), WithVendorId("\\\\?\\HID#VID_VVVV&PID_0003&Col02#emu1")},
        {WithVendorId("HID\\VID_VVVV&PID_0003&REV_0100&Col01"), WithVendorId("\\\\?\\HID#VID_VVVV&PID_0003&Col01#emu1")},
        {WithVendorId("HID\\VID_VVVV&PID_0003&REV_0100&Col03"), WithVendorId("\\\\?\\HID#VID_VVVV&PID_0003&Col03#emu1")},
        {"HID\\VID_045E&PID_0040&REV_0300", "\\\\?\\HID#VID_045E&PID_0040#mouse"},
        {WithVendorId("HID\\VID_VVVV&PID_0004&REV_0100"), WithVendorId("\\\\?\\HID#VID_VVVV&PID_0004#emu2")},
    };
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(loader->GetForm(), Form::Loader);
}

// Each failure count covers exactly that many calls: FailEnumerations(1) fails only the next
// enumeration and FailOpens(1) only the next open. An unknown path yields null regardless of any
// count.
TEST_F(EmulatorTest, ListAndOpenFailuresComeWhenAskedFor)
{
    auto device = m_Backend.AddDevice(DeviceModel::PV3, Form::Application);
    m_Backend.FailEnumerations(1);
    EXPECT_FALSE(m_Backend.EnumerateInterfaces().has_value());
    EXPECT_TRUE(m_Backend.EnumerateInterfaces().has_value());

    m_Backend.FailOpens(1);
    EXPECT_EQ(OpenFirst(*device), nullptr);
    EXPECT_NE(OpenFirst(*device), nullptr);
    EXPECT_EQ(m_Backend.Open("\\\\?\\HID#nothing#here"), nullptr);
}

// An input report reaches only the connections open when it is emitted. Its length byte is 6, made
// of the slot byte 3 at byte 4 and the five name characters starting at byte 5.
TEST_F(EmulatorTest, InputReportsReachEveryConnectionOpenAtTheTime)
{
    auto device = m_Backend.AddDevice(DeviceModel::PV3, Form::Application);
    auto first = OpenFirst(*device);
    auto second = OpenFirst(*device);
    ASSERT_TRUE(device->EmitPairedHost(3, "Phone"));
    auto late = OpenFirst(*device);

    for (auto* connection : {first.get(), second.get()})
    {
        ReadBack read = ReadOne(*connection);
        ASSERT_EQ(read.Result.Status, HidStatus::Ok);
        EXPECT_EQ(read.Result.Bytes, 253u);
        EXPECT_EQ(read.Bytes[1], command::PairedHost);
        EXPECT_EQ(read.Bytes[3], 6);
        EXPECT_EQ(read.Bytes[4], 3);
        EXPECT_EQ(std::string(read.Bytes.begin() + 5, read.Bytes.begin() + 10), "Phone");
    }
    EXPECT_EQ(ReadOne(*late, 253, 20ms).Result.Status, HidStatus::TimedOut);

    // The count follows live connection objects, so destroying one lowers it from 3 to 2.
    EXPECT_EQ(device->OpenConnections(), 3u);
    first.reset();
    EXPECT_EQ(device->OpenConnections(), 2u);
}

// EmitLive returns false while the live mode is 0, and sending the LiveMode feature with payload
// 10 turns emission on.
TEST_F(EmulatorTest, LiveReportsFlowOnlyWhileALiveModeIsSet)
{
    auto device = m_Backend.AddDevice(DeviceModel::PV3, Form::Application);
    auto connection = OpenFirst(*device);
    EXPECT_FALSE(device->EmitLive({}));

    ASSERT_TRUE(connection->SetFeature(Request(command::LiveMode, 1, 10)));
    EXPECT_EQ(device->LiveMode(), 10);
    LiveFields fields;
    fields.StickX = -2;
    fields.Gesture = 0x0102;
    fields.Leds = 1ull << 46;
    fields.Problems = 0x04030201;
    ASSERT_TRUE(device->EmitLive(fields));
    ReadBack read = ReadOne(*connection);
    ASSERT_EQ(read.Result.Status, HidStatus::Ok);
    EXPECT_EQ(read.Bytes[1], command::LiveData);
    EXPECT_EQ(read.Bytes[3], 20);
    // Gesture 0x0102 is written little-endian at bytes 8 and 9, and StickX -2 appears at byte 10
    // as 0xFE. Bit 46 of Leds is bit 6 of the sixth byte, so it reads 0x40 at byte 18. Problems
    // appears little-endian at bytes 19 to 22.
    EXPECT_EQ(read.Bytes[8], 0x02);
    EXPECT_EQ(read.Bytes[9], 0x01);
    EXPECT_EQ(read.Bytes[10], 0xFE);
    EXPECT_EQ(read.Bytes[18], 0x40);
    EXPECT_EQ((std::vector<std::uint8_t>(read.Bytes.begin() + 19, read.Bytes.begin() + 23)),
              (std::vector<std::uint8_t>{1, 2, 3, 4}));

    // Setting the mode back to 0 stops live reports again.
    ASSERT_TRUE(connection->SetFeature(Request(command::LiveMode, 1, 0)));
    EXPECT_FALSE(device->EmitLive({}));
}

// A loader fails the LiveMode feature and answers ReadInfo, sent as an output report, with a
// 12-byte input report: report ID 1, Info, 0, length 8, then the first eight bytes of
// identity.Info. A joystick refuses both calls with InvalidFunction but still reports the serial
// from its identity.
TEST_F(EmulatorTest, EachFormAnswersInItsOwnWay)
{
    Identity identity = Identity::For(DeviceModel::PV3);
    // Twelve bytes are given, but only the first eight are expected in the loader's reply.
    identity.Info = {1, 0, 9, 0, 10, 0, 0x20, 0, 7, 0, 2, 1};
    auto loader = m_Backend.AddDevice(identity, Form::Loader);
    auto loaderConnection = OpenFirst(*loader);
    EXPECT_EQ(loaderConnection->SetFeature(Request(command::LiveMode, 1, 9)).Status, HidStatus::Failed);
    ASSERT_TRUE(loaderConnection->SetOutputReport(Request(command::ReadInfo)));
    ReadBack info = ReadOne(*loaderConnection, wire::LoaderInputSize);
    ASSERT_EQ(info.Result.Status, HidStatus::Ok);
    EXPECT_EQ(info.Result.Bytes, 12u);
    EXPECT_EQ((std::vector<std::uint8_t>(info.Bytes.begin(), info.Bytes.begin() + 12)),
              (std::vector<std::uint8_t>{1, command::Info, 0, 8, 1, 0, 9, 0, 10, 0, 0x20, 0}));

    auto joystick = m_Backend.AddDevice(DeviceModel::PV4, Form::Joystick);
    auto joystickConnection = OpenFirst(*joystick);
    EXPECT_EQ(joystickConnection->SetOutputReport(Request(command::ReadInfo)).Status, HidStatus::InvalidFunction);
    EXPECT_EQ(joystickConnection->SetFeature(Request(command::LiveMode, 1, 9)).Status, HidStatus::InvalidFunction);
    EXPECT_EQ(joystickConnection->GetSerialNumberString(), joystick->GetIdentity().UsbSerial);
}

TEST_F(EmulatorTest, EnterLoaderReenumeratesWithNotifications)
{
    auto device = m_Backend.AddDevice(DeviceModel::PV3, Form::Application);
    // A short delay lets the loader's arrival come quickly while still running on the device's
    // restart thread.
    device->SetEnterLoaderDelay(5ms);
    auto connection = OpenFirst(*device);
    std::vector<platform::HidInterfaceInfo> before = device->Interfaces();

    ASSERT_TRUE(connection->SetFeature(Request(command::EnterLoader)));
    ASSERT_TRUE(device->WaitForForm(Form::Loader, 2s));
    // Waiting for the queued messages before TakeNotifications keeps the comparison from racing
    // the restart thread.
    ASSERT_TRUE(m_Queue.WaitForPending(4, 2s));

    std::vector<std::pair<std::uintptr_t, std::string>> expected;
    for (const auto& info : before)
        expected.emplace_back(DBT_DEVICEREMOVECOMPLETE, info.InterfacePath);
    // The loader keeps the emu1 serial but is listed as a single interface with its own product
    // id.
    expected.emplace_back(DBT_DEVICEARRIVAL, WithVendorId("\\\\?\\HID#VID_VVVV&PID_0001#emu1"));
    EXPECT_EQ(TakeNotifications(), expected);

    // The old connection belongs to the device that went away.
    EXPECT_EQ(connection->SetFeature(Request(command::LiveMode, 1, 9)).Status, HidStatus::NotConnected);
    EXPECT_EQ(ReadOne(*connection).Result.Status, HidStatus::NotConnected);
    EXPECT_NE(OpenFirst(*device), nullptr);
}

TEST_F(EmulatorTest, ALoaderThatNeverComesLeavesTheDeviceAbsent)
{
    auto device = m_Backend.AddDevice(DeviceModel::ZTC, Form::Application);
    // With no delay set, the loader never arrives, so the device stays Absent and enumeration
    // comes back empty.
    device->SetEnterLoaderDelay(std::nullopt);
    auto connection = OpenFirst(*device);
    ASSERT_TRUE(connection->SetFeature(Request(command::EnterLoader)));
    EXPECT_FALSE(device->WaitForForm(Form::Loader, 30ms));
    EXPECT_EQ(device->GetForm(), Form::Absent);
    EXPECT_TRUE(m_Backend.EnumerateInterfaces()->empty());
}

// The SetFeature is logged at tick 500. The clock is advanced by 40 before the second connection
// reads the Ack, so the Read entry carries tick 540 and a different connection.
TEST_F(EmulatorTest, LogsEveryTransferWithItsConnectionAndTick)
{
    auto device = m_Backend.AddDevice(DeviceModel::PV3, Form::Application);
    auto first = OpenFirst(*device);
    auto second = OpenFirst(*device);
    ASSERT_TRUE(first->SetFeature(Request(command::CalibrateRange)));
    m_Clock.Advance(40);
    ASSERT_EQ(ReadOne(*second).Result.Status, HidStatus::Ok);
    // Report ID 1 at byte 0 selects the feature report to fetch.
    std::array<std::uint8_t, 256> feature{};
    feature[0] = 1;
    ASSERT_TRUE(second->GetFeature(feature));

    auto log = device->Log().Entries();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].Kind, Transfer::SetFeature);
    EXPECT_EQ(log[0].Command(), command::CalibrateRange);
    EXPECT_EQ(log[0].Tick, 500u);
    EXPECT_EQ(log[1].Kind, Transfer::Read);
    EXPECT_EQ(log[1].Command(), command::Ack);
    EXPECT_EQ(log[1].Tick, 540u);
    EXPECT_NE(log[1].Connection, log[0].Connection);
    EXPECT_EQ(log[2].Kind, Transfer::GetFeature);
    // nothing armed: an empty reply
    EXPECT_EQ(log[2].Command(), 0);  // nothing armed: an empty reply
}

// The replacement handler applies only to the Application form and SetFeature command 28. It
// echoes the request with 'O' and 'K' at bytes 4 and 5 and arms the result with ReplyFeature, so
// the next GetFeature returns it.
TEST_F(EmulatorTest, HandlersCanBeReplacedAndUnknownCommandsGetNoReply)
{
    auto device = m_Backend.AddDevice(DeviceModel::PV3, Form::Application);
    device->SetCommandHandler(Form::Application, Transfer::SetFeature, 28, [](Exchange& exchange) {
        Report reply = exchange.Request();
        reply[4] = 'O';
        reply[5] = 'K';
        exchange.ReplyFeature(reply);
    });
    auto connection = OpenFirst(*device);
    ASSERT_TRUE(connection->SetFeature(Request(28, 252, 'Q')));
    std::array<std::uint8_t, 256> reply{};
    reply[0] = 1;
    ASSERT_TRUE(connection->GetFeature(reply));
    EXPECT_EQ(reply[1], 28);
    EXPECT_EQ(reply[3], 252);
    EXPECT_EQ(reply[4], 'O');

    // An unknown command is accepted and logged exactly once, but produces no input report.
    ASSERT_TRUE(connection->SetFeature(Request(99)));
    EXPECT_EQ(ReadOne(*connection, 253, 20ms).Result.Status, HidStatus::TimedOut);
    EXPECT_EQ(device->Log().Find(Transfer::SetFeature, 99).size(), 1u);
}

// --- Faults, each on the acknowledged CmdCalibrateRange.

struct FaultCase
{
    // The case name is also used as the test instance's name.
    const char* Name;
    Fault Injected;
    HidStatus CallStatus;
    // The reads that follow, in order: their status, size, command, length and payload byte 0.
    struct Read
    {
        HidStatus Status;
        std::size_t Bytes;
        std::uint8_t Command;
        std::uint8_t Length;
        // The first payload byte, which for an Ack holds the device's status.
        std::uint8_t Status0;
    };
    std::vector<Read> Reads;
};

class FaultTest : public EmulatorTest, public ::testing::WithParamInterface<FaultCase>
{
};

// Injects the fault, sends CalibrateRange and checks the call's status, then reads the expected
// reports in order with a 30ms timeout. A read that is not Ok skips the byte checks.
TEST_P(FaultTest, ChangesTheExchangeAsAsked)
{
    auto device = m_Backend.AddDevice(DeviceModel::PV3, Form::Application);
    device->Inject(GetParam().Injected);
    auto connection = OpenFirst(*device);

    EXPECT_EQ(connection->SetFeature(Request(command::CalibrateRange)).Status, GetParam().CallStatus);
    for (const auto& expected : GetParam().Reads)
    {
        ReadBack read = ReadOne(*connection, 253, 30ms);
        ASSERT_EQ(read.Result.Status, expected.Status);
        if (expected.Status != HidStatus::Ok)
            continue;
        EXPECT_EQ(read.Result.Bytes, expected.Bytes);
        EXPECT_EQ(read.Bytes[1], expected.Command);
        EXPECT_EQ(read.Bytes[3], expected.Length);
        EXPECT_EQ(read.Bytes[4], expected.Status0);
    }
}

using R = FaultCase::Read;
// Short aliases keep the rows of the table below readable.
constexpr auto Ack = command::Ack;
constexpr auto Calibrate = command::CalibrateRange;

// "None" attaches a fault to command 99, leaving CalibrateRange with the normal Ack of 253 bytes,
// length 1 and status 0 as the baseline. ReportBefore queues a live report of length 20 ahead of
// the Ack. FailedRead fails one read with no command filter, and the next read gets the Ack.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FaultTest,
    ::testing::Values(
        FaultCase{"None", Fault::NoReply(99), HidStatus::Ok, {R{HidStatus::Ok, 253, Ack, 1, 0}}},
        FaultCase{"FailCall", Fault::FailCall(Transfer::SetFeature, Calibrate), HidStatus::Failed,
                  {R{HidStatus::TimedOut, 0, 0, 0, 0}}},
        FaultCase{"FailCallOtherCommand", Fault::FailCall(Transfer::SetFeature, 22), HidStatus::Ok,
                  {R{HidStatus::Ok, 253, Ack, 1, 0}}},
        FaultCase{"AckStatus", Fault::AckStatus(Calibrate, 19), HidStatus::Ok, {R{HidStatus::Ok, 253, Ack, 1, 19}}},
        FaultCase{"NoReply", Fault::NoReply(Calibrate), HidStatus::Ok, {R{HidStatus::TimedOut, 0, 0, 0, 0}}},
        FaultCase{"ReplyLength", Fault::ReplyLength(Calibrate, 2), HidStatus::Ok, {R{HidStatus::Ok, 253, Ack, 2, 0}}},
        FaultCase{"ReplySize", Fault::ReplySize(Calibrate, 12), HidStatus::Ok, {R{HidStatus::Ok, 12, Ack, 1, 0}}},
        FaultCase{"ReportBefore", Fault::ReportBefore(Calibrate, MakeLiveReport({}, 20)), HidStatus::Ok,
                  {R{HidStatus::Ok, 253, command::LiveData, 20, 0}, R{HidStatus::Ok, 253, Ack, 1, 0}}},
        FaultCase{"Disconnect", Fault::Disconnect(Calibrate), HidStatus::Ok, {R{HidStatus::NotConnected, 0, 0, 0, 0}}},
        FaultCase{"FailedRead", Fault::FailCall(Transfer::Read, std::nullopt, HidStatus::Failed), HidStatus::Ok,
                  {R{HidStatus::Failed, 0, 0, 0, 0}, R{HidStatus::Ok, 253, Ack, 1, 0}}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(EmulatorTest, AFaultCanWaitAndRepeat)
{
    auto device = m_Backend.AddDevice(DeviceModel::PV3, Form::Application);
    // After(1) lets the first matching request pass and Repeat(2) applies the fault to the next
    // two, so four sends yield the statuses 0, 5, 5, 0.
    device->Inject(Fault::AckStatus(command::CalibrateRange, 5).After(1).Repeat(2));
    auto connection = OpenFirst(*device);
    std::vector<std::uint8_t> statuses;
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE(connection->SetFeature(Request(command::CalibrateRange)));
        statuses.push_back(ReadOne(*connection).Bytes[4]);
    }
    EXPECT_EQ(statuses, (std::vector<std::uint8_t>{0, 5, 5, 0}));
}

// A slow request holds the host's call for its time, then is carried out and answered as usual.
TEST_F(EmulatorTest, ADelayHoldsTheCallThenCarriesTheRequestOut)
{
    auto device = m_Backend.AddDevice(DeviceModel::PV3, Form::Application);
    device->Inject(Fault::Delay(command::CalibrateRange, 200ms));
    auto connection = OpenFirst(*device);

    // Wall-clock time is measured because the delay holds the host's SetFeature call itself.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(connection->SetFeature(Request(command::CalibrateRange)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
    ReadBack read = ReadOne(*connection);
    EXPECT_EQ(read.Bytes[1], Ack);
    EXPECT_EQ(read.Bytes[4], 0);
}

TEST_F(EmulatorTest, ADisconnectInTheMiddleOfATransferNotifiesTheRemoval)
{
    auto device = m_Backend.AddDevice(DeviceModel::PV3, Form::Application);
    // With two collections, removing the device posts one removal per interface, and the form is
    // already Absent when SetFeature returns.
    device->SetCollectionCount(2);
    device->Inject(Fault::Disconnect(command::CalibrateRange));
    auto connection = OpenFirst(*device);
    ASSERT_TRUE(connection->SetFeature(Request(command::CalibrateRange)));
    EXPECT_EQ(device->GetForm(), Form::Absent);
    auto notifications = TakeNotifications();
    ASSERT_EQ(notifications.size(), 2u);
    EXPECT_EQ(notifications[0].first, DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(notifications[1].first, DBT_DEVICEREMOVECOMPLETE);
}

// LiveMode is sent on one connection only, yet both connections receive every report. Each emitter
// writes its index into Target (byte 4) and a sequence into Gesture (bytes 8 and 9).
TEST_F(EmulatorTest, ManyThreadsCanEmitWhileOthersRead)
{
    auto device = m_Backend.AddDevice(DeviceModel::PV3, Form::Application);
    auto first = OpenFirst(*device);
    auto second = OpenFirst(*device);
    ASSERT_TRUE(first->SetFeature(Request(command::LiveMode, 1, 9)));
    constexpr int Emitters = 4;
    constexpr int PerEmitter = 200;

    auto reader = [](platform::HidConnection& connection, std::vector<int>& lastSeen, int& count) {
        // Starting each entry at -1 lets sequence 0 pass the order check.
        lastSeen.assign(Emitters, -1);
        // A reader stops early on a failed read or an out-of-order sequence, so its count reaches
        // 800 only when every report arrived in order for each emitter.
        for (int i = 0; i < Emitters * PerEmitter; ++i)
        {
            ReadBack read = ReadOne(connection, 253, 2s);
            if (read.Result.Status != HidStatus::Ok)
                return;
            int emitter = read.Bytes[4];
            int sequence = read.Bytes[8] | read.Bytes[9] << 8;
            if (sequence <= lastSeen[emitter])
                return;  // out of order for one emitter
            lastSeen[emitter] = sequence;
            ++count;
        }
    };
    std::vector<int> lastFirst, lastSecond;
    int countFirst = 0, countSecond = 0;
    // std::ref is needed because std::thread copies its arguments, while the readers must fill the
    // vectors and counts owned by the test.
    std::thread readFirst(reader, std::ref(*first), std::ref(lastFirst), std::ref(countFirst));
    std::thread readSecond(reader, std::ref(*second), std::ref(lastSecond), std::ref(countSecond));
    std::vector<std::thread> emitters;
    for (int e = 0; e < Emitters; ++e)
        emitters.emplace_back([&, e] {
            for (int i = 0; i < PerEmitter; ++i)
            {
                LiveFields fields;
                fields.Target = static_cast<std::uint8_t>(e);
                fields.Gesture = static_cast<std::uint16_t>(i);
                device->EmitLive(fields);
            }
        });
    // Emitters are joined first. Each reader then ends after 800 reads or after a 2s read timeout.
    for (auto& emitter : emitters)
        emitter.join();
    readFirst.join();
    readSecond.join();
    EXPECT_EQ(countFirst, Emitters * PerEmitter);
    EXPECT_EQ(countSecond, Emitters * PerEmitter);
}

}  // namespace
