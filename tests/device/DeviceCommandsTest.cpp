/*
 * Tests the device command layer against an emulated device. Each test plugs a device in through
 * the DeviceTransferTest fixture and calls SendDeviceCommand, UnpairHost or ExchangeDeviceMessage.
 * It then searches the device's transfer log to check which reports went out, their sizes and
 * payload bytes, and whether an acknowledgement was read. Faults injected into the device drive
 * the failure paths, and ErrorOf compares their exception texts. The last test checks that a
 * running live-data stream is stopped around every request and resumed afterwards, also when the
 * request fails.
 */
#include "device/DeviceCommands.h"

#include "device/DeviceErrors.h"
#include "device/DeviceState.h"
#include "device/LiveData.h"
#include "tests/device/DeviceTransferFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{

using emulator::DeviceModel;
using emulator::Fault;
using emulator::Form;
using emulator::Transfer;
using Request = std::array<int, 3>;

// Exception texts that several tests compare through ErrorOf, kept in one place so the wording
// cannot drift between tests.
constexpr const char* UpdateError = "An error occurred when updating the device.";
constexpr const char* NoDevice = "No device is connected.";
constexpr const char* NeedsProgramming =
    "The device needs to be programmed. Click Update Firmware on the General page.";

// True when every byte of the report from payload offset `from` to its end is zero. The loop
// starts at 4 + from because the tests read the payload from Bytes[4]. For a 256-byte report and
// from 1, bytes 5 to 255 are checked. A start past the end checks nothing and gives true.
bool PayloadIsZeroFrom(const emulator::LoggedTransfer& transfer, std::size_t from)
{
    for (std::size_t at = 4 + from; at < transfer.Bytes.size(); ++at)
        if (transfer.Bytes[at] != 0)
            return false;
    return true;
}

// A fixture name of its own over DeviceTransferTest, so the command tests share that setup without
// adding any.
class DeviceCommandsTest : public DeviceTransferTest
{
};

// One parameter of SendDeviceCommandTest: the command byte, and whether SendDeviceCommand is asked
// to wait for the acknowledgement.
struct CommandCase
{
    uint8_t Command;
    bool WaitForAck;
};

class SendDeviceCommandTest : public DeviceCommandsTest, public ::testing::WithParamInterface<CommandCase>
{
};

// For each case exactly one SetFeature with that command must be logged. It must be 256 bytes
// long, with first byte 1, index and length both 0 and an all-zero payload. An Ack read appears
// only when WaitForAck is set.
TEST_P(SendDeviceCommandTest, SendsOnlyTheCommandAndReadsTheAcknowledgementWhenAsked)
{
    const CommandCase& c = GetParam();
    auto device = AddDevice(DeviceModel::PV3);

    SendDeviceCommand(c.Command, c.WaitForAck);

    auto sent = device->Log().Find(Transfer::SetFeature, c.Command);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Bytes.size(), 256u);
    EXPECT_EQ(sent[0].Bytes[0], 1);
    EXPECT_EQ(sent[0].Index(), 0);
    EXPECT_EQ(sent[0].Length(), 0);
    EXPECT_TRUE(PayloadIsZeroFrom(sent[0], 0));
    // With WaitForAck false the count must be 0, so the acknowledgement is not read at all, not
    // merely read and ignored.
    EXPECT_EQ(device->Log().Find(Transfer::Read, emulator::command::Ack).size(), c.WaitForAck ? 1u : 0u);
}

// Three commands wait for the acknowledgement and four do not. The name generator turns {47, true}
// into Command47WithAck and {19, false} into Command19WithoutAck.
INSTANTIATE_TEST_SUITE_P(Commands, SendDeviceCommandTest,
                         ::testing::Values(CommandCase{47, true}, CommandCase{21, true}, CommandCase{26, true},
                                           CommandCase{19, false}, CommandCase{22, false}, CommandCase{25, false},
                                           CommandCase{27, false}),
                         [](const auto& info) {
                             return "Command" + std::to_string(info.param.Command) +
                                    (info.param.WaitForAck ? "WithAck" : "WithoutAck");
                         });

// The device gives no reply to CalibrateRange. Since no wait is asked, SendDeviceCommand must
// return after its single SetFeature and never try the Ack read.
TEST_F(DeviceCommandsTest, ACommandWithoutAcknowledgementReturnsOnceTheReportIsTaken)
{
    auto device = AddDevice(DeviceModel::PV3);
    device->Inject(Fault::NoReply(emulator::command::CalibrateRange));

    SendDeviceCommand(emulator::command::CalibrateRange, false);

    EXPECT_EQ(device->Log().Find(Transfer::SetFeature, emulator::command::CalibrateRange).size(), 1u);
    EXPECT_TRUE(device->Log().Find(Transfer::Read, emulator::command::Ack).empty());
}

// Goes through the failure texts in order: no device, a device in its loader form, a nonzero
// acknowledgement status, a failed SetFeature, a missing reply, and last an update in progress.
TEST_F(DeviceCommandsTest, FailuresGiveTheirTexts)
{
    // Nothing is plugged in yet, so the first call must give the no-device text.
    EXPECT_EQ(ErrorOf([] { SendDeviceCommand(47, true); }), NoDevice);

    auto loader = AddDevice(DeviceModel::PV3, Form::Loader);
    EXPECT_EQ(ErrorOf([] { SendDeviceCommand(47, true); }), NeedsProgramming);
    EXPECT_EQ(ErrorOf([] { UnpairHost(1); }), NeedsProgramming);
    // The loader form is refused for both calls, and Requests finds nothing on the loader.
    EXPECT_TRUE(Requests(*loader).empty());
    // Removed so that the following calls meet only the application-form device added next.
    loader->Unplug();

    auto device = AddDevice(DeviceModel::PV3);
    // The device acknowledges TestCan with status 200, and SendDeviceCommand turns that status
    // into the failed-to-update text carrying 200.
    device->Inject(Fault::AckStatus(emulator::command::TestCan, 200));
    EXPECT_EQ(ErrorOf([] { SendDeviceCommand(emulator::command::TestCan, true); }),
              "The device reported that it failed to update (error 200).");
    // A failed SetFeature and a missing reply both give the generic update error, whereas a
    // nonzero status names its code.
    device->Inject(Fault::FailCall(Transfer::SetFeature, emulator::command::TestCan));
    EXPECT_EQ(ErrorOf([] { SendDeviceCommand(emulator::command::TestCan, true); }), UpdateError);
    device->Inject(Fault::NoReply(emulator::command::TestCan));
    EXPECT_EQ(ErrorOf([] { SendDeviceCommand(emulator::command::TestCan, true); }), UpdateError);

    // With a core update marked as running, the same command is refused with the
    // update-in-progress text.
    g_UpdateKind = UpdateKind::Core;
    EXPECT_EQ(ErrorOf([] { SendDeviceCommand(47, true); }),
              "Cannot perform a device operation while a firmware update is in progress.");
}

// UnpairHost(3) sends command 37 with a payload length of 1 and the slot 3 as its only nonzero
// payload byte, then reads the acknowledgement. An ack status of 4 later turns into the
// failed-to-update text with error 4.
TEST_F(DeviceCommandsTest, UnpairingNamesTheSlotAndWaitsForTheAcknowledgement)
{
    auto device = AddDevice(DeviceModel::PV3);

    UnpairHost(3);

    auto sent = device->Log().Find(Transfer::SetFeature, 37);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Length(), 1);
    EXPECT_EQ(sent[0].PayloadByte(0), 3);
    EXPECT_TRUE(PayloadIsZeroFrom(sent[0], 1));
    EXPECT_EQ(device->Log().Find(Transfer::Read, emulator::command::Ack).size(), 1u);

    device->Inject(Fault::AckStatus(37, 4));
    EXPECT_EQ(ErrorOf([] { UnpairHost(0); }), "The device reported that it failed to update (error 4).");
}

// A 300-character text is cut to its first 251 bytes and sent as command 28 with length 252, so
// payload byte 251 is a zero terminator. The responder's 12-character answer comes back padded
// with 240 zeros to the full 252 bytes.
TEST_F(DeviceCommandsTest, AMessageIsCutTo251BytesAndTheReplyIsAlways252)
{
    auto device = AddDevice(DeviceModel::PV3);
    std::string seen;
    // Captures what the device received and answers with a fixed string, so that both directions
    // of the exchange can be checked.
    device->SetMessageResponder([&](std::string_view text) {
        seen = text;
        return std::string("range 12 240");
    });
    const std::string text(300, 'x');

    std::string reply = ExchangeDeviceMessage(text);

    auto sent = device->Log().Find(Transfer::SetFeature, 28);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Length(), 252);
    // The payload starts at Bytes[4], so bytes 4 to 254 must hold the 251 kept characters.
    EXPECT_EQ(std::string(sent[0].Bytes.begin() + 4, sent[0].Bytes.begin() + 4 + 251), std::string(251, 'x'));
    EXPECT_EQ(sent[0].PayloadByte(251), 0);
    EXPECT_EQ(seen, std::string(251, 'x'));
    ASSERT_EQ(reply.size(), 252u);
    EXPECT_EQ(reply.substr(0, 12), "range 12 240");
    EXPECT_EQ(reply.substr(12), std::string(240, '\0'));
}

// Sent to the loader form, the message goes as an output report, still 252 bytes long. Only an Ack
// is read back, so the reply is empty. A nonzero ack status still fails with its code.
TEST_F(DeviceCommandsTest, AMessageToTheLoaderIsOnlyAcknowledged)
{
    auto device = AddDevice(DeviceModel::PV3, Form::Loader);

    EXPECT_EQ(ExchangeDeviceMessage("status"), "");

    auto sent = device->Log().Find(Transfer::SetOutputReport, 28);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Length(), 252);
    EXPECT_EQ(device->Log().Find(Transfer::Read, emulator::command::Ack).size(), 1u);

    device->Inject(Fault::AckStatus(28, 3));
    EXPECT_EQ(ErrorOf([] { ExchangeDeviceMessage("status"); }),
              "The device reported that it failed to update (error 3).");
}

// With no device the call gives the no-device text. A reply one byte short or no reply at all
// gives UnexpectedReplyText, and a failed SetFeature gives the update error.
TEST_F(DeviceCommandsTest, AMessageReplyThatDoesNotMatchFails)
{
    EXPECT_EQ(ErrorOf([] { ExchangeDeviceMessage("status"); }), NoDevice);

    auto device = AddDevice(DeviceModel::PV3);
    // On is set to GetFeature so that the 251-byte length applies to the reply that is read back.
    Fault shortReply = Fault::ReplyLength(28, 251);
    shortReply.On = Transfer::GetFeature;
    device->Inject(shortReply);
    EXPECT_EQ(ErrorOf([] { ExchangeDeviceMessage("status"); }), UnexpectedReplyText);

    device->Inject(Fault::NoReply(28));
    EXPECT_EQ(ErrorOf([] { ExchangeDeviceMessage("status"); }), UnexpectedReplyText);

    device->Inject(Fault::FailCall(Transfer::SetFeature, 28));
    EXPECT_EQ(ErrorOf([] { ExchangeDeviceMessage("status"); }), UpdateError);
}

// The Stick stream is logged by the device as live mode 10. Three requests follow, two of them
// failing. Each request stops the stream with mode 0 and restarts it with 10, so the log holds the
// first 10 plus three 0,10 pairs, seven modes in all, and the stream ends up running.
TEST_F(DeviceCommandsTest, TheLiveDataStreamResumesAfterEveryRequest)
{
    auto device = AddDevice(DeviceModel::PV3);
    StartLiveData(LiveMode::Stick, m_Window, true);
    ASSERT_EQ(device->LiveMode(), 10);

    SendDeviceCommand(emulator::command::LedTestStart, false);
    device->Inject(Fault::AckStatus(37, 6));
    EXPECT_EQ(ErrorOf([] { UnpairHost(1); }), "The device reported that it failed to update (error 6).");
    device->Inject(Fault::NoReply(28));
    EXPECT_EQ(ErrorOf([] { ExchangeDeviceMessage("status"); }), UnexpectedReplyText);

    // Stopped for each request and resumed after it, also after a failure.
    EXPECT_EQ(LiveModesSent(*device), (std::vector<uint8_t>{10, 0, 10, 0, 10, 0, 10}));
    EXPECT_EQ(device->LiveMode(), 10);
}

}  // namespace
