/*
 * Tests the device report primitives: how MakeDeviceReport lays out a report, that the command
 * codes match the emulator's, and how DeviceHandle's SendFeature, WriteReport, ReadAck and
 * ReadReport behave against an emulated device with injected faults. ReportPrimitivesTest opens a
 * handle to an emulated PV3 in application form for each case. The parameterised suites run one
 * case per acknowledgement status and one per report arriving ahead of an acknowledgement. Errors
 * are compared as message text through ErrorOf, and the tests expect "(nothing thrown)" when the
 * call succeeds.
 */
#include "device/DeviceHandle.h"
#include "device/DeviceReport.h"

#include "tests/device/DeviceLinkFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using emulator::Fault;
using emulator::Form;
using emulator::Transfer;

// The single message the tests expect from a failed transfer, a closed handle, a time-out or a
// malformed reply.
constexpr const char* UpdateError = "An error occurred when updating the device.";

TEST(DeviceReportLayoutTest, BuildsAClearedReportWithHeaderAndPayload)
{
    const std::vector<uint8_t> payload = {0xAA, 0x00, 0x55};
    // Worked layout: byte 0 holds 1, byte 1 the command's code, byte 2 the index 7, byte 3 the
    // payload length 3, and the payload starts at byte 4; the payload's zero byte and every byte
    // past it stay zero.
    DeviceReport report = MakeDeviceReport(CmdUnpairHost, 7, payload);

    std::array<uint8_t, 256> expected{};
    expected[0] = 1;
    expected[1] = 37;
    expected[2] = 7;
    expected[3] = 3;
    expected[4] = 0xAA;
    expected[6] = 0x55;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), report.Bytes().begin()));
}

TEST(DeviceReportLayoutTest, AcceptsAFullPayloadAndRefusesALongerOne)
{
    // 256 bytes less the four-byte header leave 252 bytes of payload, the most a report takes; one
    // more byte throws length_error.
    std::vector<uint8_t> full(252, 0x11);
    EXPECT_EQ(MakeDeviceReport(CmdActionData, 0, full).Length, 252);
    std::vector<uint8_t> tooLong(253, 0x11);
    EXPECT_THROW(MakeDeviceReport(CmdActionData, 0, tooLong), std::length_error);
}

TEST(DeviceReportLayoutTest, CommandCodesAreTheDevicesCodes)
{
    // The device's side is written down separately; both must agree on the codes they share.
    EXPECT_EQ(CmdInfo, emulator::command::Info);
    EXPECT_EQ(CmdLiveData, emulator::command::LiveData);
    EXPECT_EQ(CmdAck, emulator::command::Ack);
    EXPECT_EQ(CmdReadInfo, emulator::command::ReadInfo);
    EXPECT_EQ(CmdLiveMode, emulator::command::LiveMode);
    EXPECT_EQ(CmdEnterLoader, emulator::command::EnterLoader);
    EXPECT_EQ(CmdCalibrateRange, emulator::command::CalibrateRange);
    EXPECT_EQ(CmdPairedHost, emulator::command::PairedHost);
}

class ReportPrimitivesTest : public DeviceLinkTest
{
protected:
    void SetUp() override
    {
        DeviceLinkTest::SetUp();
        m_Device = m_Backend.AddDevice(emulator::DeviceModel::PV3, Form::Application);
        // An ASSERT in SetUp stops the case when the handle does not come up in application form.
        ASSERT_EQ(m_Handle.Open(false), ConnectionState::Application);
    }

    void TearDown() override
    {
        m_Handle.CloseHandle();
        DeviceLinkTest::TearDown();
    }

    // A bare command that the device acknowledges.
    void SendAcknowledgedCommand()
    {
        // A fault injected for CmdCalibrateRange therefore hits either the send or the
        // acknowledgement read of this pair.
        m_Handle.SendFeature(CmdCalibrateRange);
        m_Handle.ReadAck();
    }

    std::shared_ptr<emulator::EmulatedDevice> m_Device;
    DeviceHandle m_Handle;
};

TEST_F(ReportPrimitivesTest, SendFeatureSendsABareCommandAndReadsNothing)
{
    // Each command is checked on its own: the log is cleared first, and exactly one 256-byte
    // SetFeature with only byte 0 and the code byte set must appear.
    for (DeviceCommand command : {CmdResetBluetooth, CmdLedTestStart, CmdEnableBluetoothProgramming})
    {
        m_Device->Log().Clear();
        m_Handle.SendFeature(command);

        auto entries = m_Device->Log().Entries();
        ASSERT_EQ(entries.size(), 1u) << int(command);
        EXPECT_EQ(entries[0].Kind, Transfer::SetFeature);
        std::vector<uint8_t> expected(256, 0);
        expected[0] = 1;
        expected[1] = command;
        EXPECT_EQ(entries[0].Bytes, expected) << int(command);
    }
}

TEST_F(ReportPrimitivesTest, FailedCallsGiveTheUpdateErrorAndKeepTheHandleOpen)
{
    // Each fault fails one call of the given transfer kind; all three must come out as the same
    // update error.
    m_Device->Inject(Fault::FailCall(Transfer::SetFeature));
    EXPECT_EQ(ErrorOf([&] { m_Handle.SendFeature(CmdLedTestStop); }), UpdateError);

    m_Device->Inject(Fault::FailCall(Transfer::SetOutputReport));
    EXPECT_EQ(ErrorOf([&] { m_Handle.WriteReport(MakeDeviceReport(CmdSerialize), false); }), UpdateError);

    m_Device->Inject(Fault::FailCall(Transfer::Read));
    m_Handle.SendFeature(CmdCalibrateRange);
    EXPECT_EQ(ErrorOf([&] { m_Handle.ReadAck(); }), UpdateError);

    // After those failures the handle is still open and a full command-and-acknowledgement
    // exchange still succeeds.
    EXPECT_TRUE(m_Handle.IsOpen());
    m_Device->Log().Clear();
    EXPECT_NO_THROW(SendAcknowledgedCommand());
}

TEST_F(ReportPrimitivesTest, WriteReportSendsTheReportAndWaitsForItsAckOnlyWhenAsked)
{
    int requests = 0;
    // The handler acknowledges the first CmdConfirmImage with status 0 and every later one with 7,
    // so only the second write's reply reports a failure.
    m_Device->SetCommandHandler(Form::Application, Transfer::SetOutputReport, CmdConfirmImage,
                                [&](emulator::Exchange& exchange) {
                                    ++requests;
                                    exchange.Ack(requests == 1 ? 0 : 7);
                                });
    std::vector<uint8_t> hash(32, 0x5A);
    DeviceReport report = MakeDeviceReport(CmdConfirmImage, 0, hash);

    EXPECT_NO_THROW(m_Handle.WriteReport(report, true));
    auto sent = m_Device->Log().Find(Transfer::SetOutputReport, CmdConfirmImage);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(std::equal(sent[0].Bytes.begin(), sent[0].Bytes.end(), report.Bytes().begin()));

    // Without waiting, the second request's failing acknowledgement stays unread.
    EXPECT_NO_THROW(m_Handle.WriteReport(report, false));
    EXPECT_EQ(ErrorOf([&] { m_Handle.ReadAck(); }), "The device reported that it failed to update (error 7).");
}

struct AckCase
{
    uint8_t Status;
    // A null Error means the status is accepted and the call must not throw.
    const char* Error;  // nullptr: accepted
};

class AckStatusTest : public ReportPrimitivesTest, public ::testing::WithParamInterface<AckCase>
{
};

TEST_P(AckStatusTest, EveryNonZeroStatusFailsWithItsNumber)
{
    m_Device->Inject(Fault::AckStatus(CmdCalibrateRange, GetParam().Status));
    std::string error = ErrorOf([&] { SendAcknowledgedCommand(); });
    EXPECT_EQ(error, GetParam().Error ? GetParam().Error : "(nothing thrown)");
}

// The name generator turns each status into a test name such as Status18.
INSTANTIATE_TEST_SUITE_P(
    Statuses, AckStatusTest,
    ::testing::Values(AckCase{0, nullptr},
                      AckCase{1, "The device reported that it failed to update (error 1)."},
                      // The image-offer answers mean failure for every other request.
                      AckCase{18, "The device reported that it failed to update (error 18)."},
                      AckCase{19, "The device reported that it failed to update (error 19)."},
                      AckCase{255, "The device reported that it failed to update (error 255)."}),
                         [](const auto& info) { return "Status" + std::to_string(info.param.Status); });

struct AheadCase
{
    const char* Name;
    std::vector<uint8_t> Report;  // arrives ahead of the acknowledgement
    bool Accepted;
};

std::vector<uint8_t> InputReport(uint8_t command, uint8_t length)
{
    // Builds an application-sized input report that carries only a command and a declared length,
    // with index 0 and an empty payload.
    return emulator::MakeInputReport(command, 0, length, {}, emulator::wire::ApplicationInputSize);
}

class ReportAheadOfAckTest : public ReportPrimitivesTest, public ::testing::WithParamInterface<AheadCase>
{
};

TEST_P(ReportAheadOfAckTest, UnsolicitedReportsAreDroppedAndAnythingElseFails)
{
    m_Device->Inject(Fault::ReportBefore(CmdCalibrateRange, GetParam().Report));
    std::string error = ErrorOf([&] { SendAcknowledgedCommand(); });
    // Accepted cases must not throw; every other case must give the update error.
    EXPECT_EQ(error, GetParam().Accepted ? "(nothing thrown)" : UpdateError);
    if (GetParam().Accepted)
    {
        // The acknowledgement after the dropped report was read and accepted.
        auto reads = m_Device->Log().Entries();
        // At least the sent feature and two reads are expected, the last of them the
        // acknowledgement.
        ASSERT_GE(reads.size(), 3u);
        EXPECT_EQ(reads.back().Kind, Transfer::Read);
        EXPECT_EQ(reads.back().Command(), CmdAck);
    }
}

// Live reports and paired-host reports, of length 20 or as built by MakePairedHostRecord, are
// dropped; a live report of length 19, a reply to another command, or an acknowledgement of length
// 2 fails the exchange.
INSTANTIATE_TEST_SUITE_P(
    Reports, ReportAheadOfAckTest,
    ::testing::Values(AheadCase{"LiveReport", emulator::MakeLiveReport({}), true},
                      AheadCase{"PairedHostOfLength20", InputReport(CmdPairedHost, 20), true},
                      AheadCase{"PairedHostOfOtherLength", emulator::MakePairedHostRecord(1, "Phone"), true},
                      AheadCase{"LiveReportOfLength19", emulator::MakeLiveReport({}, 19), false},
                      AheadCase{"AnotherReply", InputReport(CmdInfo, 36), false},
                      AheadCase{"AckOfLength2", InputReport(CmdAck, 2), false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ReportPrimitivesTest, AReplyOfTheWrongLengthOrSizeFails)
{
    // A reply whose length field is 2 is refused even though its command is the acknowledgement.
    m_Device->Inject(Fault::ReplyLength(CmdCalibrateRange, 2));
    EXPECT_EQ(ErrorOf([&] { SendAcknowledgedCommand(); }), UpdateError);

    // A short input report (the loader's size while the application runs).
    m_Device->Inject(Fault::ReplySize(CmdCalibrateRange, 12));
    EXPECT_EQ(ErrorOf([&] { SendAcknowledgedCommand(); }), UpdateError);
}

TEST_F(ReportPrimitivesTest, ADeviceThatNeverAnswersFailsAfterTheReadTimeOut)
{
    // With no reply, the read waits out a time-out set by the fixture and then fails with the
    // update error.
    m_Device->Inject(Fault::NoReply(CmdCalibrateRange));
    EXPECT_EQ(ErrorOf([&] { SendAcknowledgedCommand(); }), UpdateError);
}

TEST_F(ReportPrimitivesTest, ADeviceGoneInTheMiddleOfATransferFailsTheRead)
{
    m_Device->Inject(Fault::Disconnect(CmdCalibrateRange));
    // The device is removed only after it accepts the command, so the send succeeds and only the
    // read fails.
    EXPECT_NO_THROW(m_Handle.SendFeature(CmdCalibrateRange));
    EXPECT_EQ(ErrorOf([&] { m_Handle.ReadAck(); }), UpdateError);
}

TEST_F(DeviceLinkTest, PrimitivesOnAClosedHandleFailInsteadOfCrashing)
{
    DeviceHandle handle;
    DeviceReport buffer;
    // A default-constructed handle was never opened; each primitive must throw the update error
    // instead of reaching a device.
    EXPECT_EQ(ErrorOf([&] { handle.SendFeature(CmdLedTestStart); }), UpdateError);
    EXPECT_EQ(ErrorOf([&] { handle.WriteReport(MakeDeviceReport(CmdSerialize), true); }), UpdateError);
    EXPECT_EQ(ErrorOf([&] { handle.ReadReport(buffer, CmdAck, 1); }), UpdateError);
}

TEST_F(DeviceLinkTest, InTheLoaderEveryReadIsTwelveBytesAndTheInfoReplyCarriesEightBytes)
{
    emulator::Identity identity = emulator::Identity::For(emulator::DeviceModel::PV3);
    // Fills the 36 info bytes with 0xA0, 0xA1 and so on, so each byte shows its position; the
    // loader's reply carries only 0xA0 to 0xA7 and the rest of the payload stays zero.
    for (int i = 0; i < 36; ++i)
        identity.Info[i] = static_cast<uint8_t>(0xA0 + i);
    m_Backend.AddDevice(identity, Form::Loader);

    DeviceHandle handle;
    ASSERT_EQ(handle.Open(false), ConnectionState::Loader);
    // Opening a device in loader form also sets the global loader flag.
    ASSERT_TRUE(g_LoaderMode);
    handle.WriteReport(MakeDeviceReport(CmdReadInfo), false);
    DeviceReport reply;
    handle.ReadReport(reply, CmdInfo, 8);

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(reply.Payload[i], 0xA0 + i) << i;
    for (int i = 8; i < 252; ++i)
        ASSERT_EQ(reply.Payload[i], 0) << i;
}

// The removal handling on the UI thread resets the device state at any moment, also while a firmware worker talks
// to the loader it has just opened: the handle keeps reading in the form it found.
TEST_F(DeviceLinkTest, TheReadSizeFollowsTheFormTheHandleOpenedEvenWhenTheStateIsResetMeanwhile)
{
    struct Case
    {
        Form form;
        std::function<void(DeviceHandle&)> exchange;
    };
    const Case cases[] = {
        {Form::Loader,
         [](DeviceHandle& handle) {
             handle.WriteReport(MakeDeviceReport(CmdReadInfo), false);
             DeviceReport reply;
             handle.ReadReport(reply, CmdInfo, 8);
         }},
        {Form::Application,
         [](DeviceHandle& handle) {
             handle.SendFeature(CmdCalibrateRange);
             handle.ReadAck();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.form == Form::Loader ? "loader" : "application");
        std::shared_ptr<emulator::EmulatedDevice> device = m_Backend.AddDevice(emulator::DeviceModel::PV3, c.form);
        DeviceHandle handle;
        ASSERT_EQ(handle.Open(false), c.form == Form::Loader ? ConnectionState::Loader : ConnectionState::Application);
        // Flips the global flag against the form found, as a concurrent reset would; the exchange
        // must still use the read size of the form the handle opened.
        g_LoaderMode = c.form != Form::Loader;
        EXPECT_EQ(ErrorOf([&] { c.exchange(handle); }), "(nothing thrown)");
        handle.CloseHandle();
        // Closing and unplugging before the next case means the next Open meets only that case's
        // device.
        device->Unplug();
    }
}

}  // namespace
