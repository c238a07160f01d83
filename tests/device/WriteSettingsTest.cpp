/*
 * Checks settings writes against an emulated device: the exact sequence of requests, that each
 * acknowledgement is read before the next request, how action data is split into chunks, refusal
 * of data that does not fit, failures while opening the device, a fault at each report, and round
 * trips of every built-in configuration. The fixture resets the device type, settings record and
 * configuration name before each test. UseActionDataOfSize builds actions and a name whose encoded
 * action data has an exact length, so tests can control chunk counts. Fault cases pair each step
 * of WriteSteps with four fault kinds.
 */
#include "device/WriteSettings.h"

#include "device/ActionEncoding.h"
#include "device/ApplyConfiguration.h"
#include "device/DeviceState.h"
#include "device/ReadDevice.h"
#include "model/Configurations.h"
#include "model/DeviceSettings.h"
#include "model/VelocityCurve.h"
#include "tests/device/DeviceTransferFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{

using emulator::DeviceModel;
using emulator::Fault;
using emulator::Form;
using emulator::Transfer;
using Request = std::array<int, 3>;

constexpr const char* UpdateError = "An error occurred when updating the device.";
constexpr const char* NoRoom =
    "There is not enough room to store all the gesture actions. Remove actions from gestures with two or more actions "
    "assigned.";

// The parts of a settings record that travel to the device and back.
struct RecordImage
{
    std::vector<uint8_t> Block;
    std::vector<std::string> Actions;
    bool operator==(const RecordImage&) const = default;
};

// Copies the block bytes and the action strings, so a later comparison shows whether a write or a
// refused write changed the record.
RecordImage ImageOf(const DeviceSettings& settings)
{
    return {{settings.Block().begin(), settings.Block().end()},
            {std::begin(settings.Actions), std::end(settings.Actions)}};
}

// How a write failed: its text, and whether it says that it sent something (nothing: no SettingsWriteError).
struct WriteFailure
{
    // The default text makes a write that did not throw fail any message comparison with a
    // readable value.
    std::string Text = "(nothing thrown)";
    std::optional<bool> AnythingSent;
};

WriteFailure FailureOf(const std::function<void()>& write)
{
    try
    {
        write();
    }
    catch (const SettingsWriteError& e)
    {
        // Only SettingsWriteError reports whether anything was sent; every other exception leaves
        // AnythingSent empty.
        return {e.what(), e.AnythingSent()};
    }
    catch (const std::exception& e)
    {
        return {e.what(), std::nullopt};
    }
    return {};
}

class WriteSettingsTest : public DeviceTransferTest
{
protected:
    void SetUp() override
    {
        DeviceTransferTest::SetUp();
        g_DeviceType = DeviceType::PV3;
        g_Settings = DeviceSettings();
        g_ConfigurationName.clear();
    }

    // Actions and configuration name whose action data is exactly `size` bytes: text runs of 100 letters (101 bytes
    // each), the rest in the name (its length byte and letters).
    static void UseActionDataOfSize(std::size_t size)
    {
        // Each call starts from no actions and no name, so sizes from earlier calls do not add up.
        for (std::string& action : g_Settings.Actions)
            action.clear();
        g_ConfigurationName.clear();
        std::size_t remaining = size;
        // Example for 253: two runs of 101 bytes leave 51, which become a 50-letter name. The loop
        // stops once 128 or fewer bytes remain, so the name takes between 1 and 128 bytes.
        for (std::size_t slot = 0; remaining > 128; ++slot)
        {
            std::size_t text = remaining == 129 ? 99 : 100;  // never leave a single byte for the name
            g_Settings.Actions[slot] = std::string(text, 'a');
            remaining -= text + 1;
        }
        if (remaining > 0)
            g_ConfigurationName = std::string(remaining - 1, 'n');
        // Sizes above MaxActionDataLength skip the encoding check; the 3073-byte refusal test
        // relies on this.
        if (size <= MaxActionDataLength)
        {
            // The encoder is given a copy, so anything it does to its argument leaves g_Settings
            // untouched.
            DeviceSettings copy = g_Settings;
            ASSERT_EQ(EncodeDeviceActions(copy, g_ConfigurationName).Data.size(), size);
        }
    }
};

TEST_F(WriteSettingsTest, SendsEveryPartAcknowledgedInOrder)
{
    auto device = AddDevice(DeviceModel::PV3);
    UseActionDataOfSize(253);
    // A length of 77 that does not match the 253 encoded bytes shows that the device's length
    // comes from the encoding, and that the record's field is left as it was.
    g_Settings.ActionDataLength = 77;
    g_Settings.PointerSpeed[0] = 3;
    g_Settings.PointerAcceleration[0] = 0;
    g_Settings.PointerSpeed[1] = 9;
    g_Settings.PointerAcceleration[1] = 5;

    WriteSettingsToDevice(true);

    EXPECT_EQ(Requests(*device), (std::vector<Request>{{38, 0, 0},
                                                       {2, 0, 50},
                                                       {3, 0, 128},
                                                       {4, 0, 128},
                                                       {5, 0, 252},
                                                       {5, 1, 252},
                                                       {5, 2, 108},
                                                       {6, 0, 252},
                                                       {6, 1, 1}}));
    // Every request's acknowledgement was read before the next request.
    std::vector<emulator::Transfer> kinds;
    for (const auto& transfer : device->Log().Entries())
        if (transfer.Command() != emulator::command::LiveMode)
            kinds.push_back(transfer.Kind);
    // Log entries alternate between requests and reads once live-mode transfers are dropped. The
    // ASSERT_LT makes a trailing request with no read fail, not read past the end.
    for (std::size_t i = 0; i < kinds.size(); i += 2)
    {
        EXPECT_EQ(kinds[i], Transfer::SetFeature);
        ASSERT_LT(i + 1, kinds.size());
        EXPECT_EQ(kinds[i + 1], Transfer::Read);
    }

    emulator::SettingsStore stored = device->GetSettings();
    EXPECT_EQ(stored.DataLength(), 253u);
    EXPECT_EQ(g_Settings.ActionDataLength, 77u);
    // Only the 46 bytes from offset 4 are compared between the stored block and the record.
    EXPECT_EQ(HexBytes({stored.Block.data() + 4, 46}), HexBytes({g_Settings.Block().data() + 4, 46}));
    DeviceSettings copy = g_Settings;
    DeviceActionBlocks expected = EncodeDeviceActions(copy, g_ConfigurationName);
    EXPECT_EQ(HexBytes(stored.Table), HexBytes(expected.Table));
    EXPECT_EQ(std::string(stored.Data.begin(), stored.Data.end()), expected.Data);

    // Each profile's expected curve is rebuilt from its own speed and acceleration. The two
    // profiles use different values, so the final check proves the curves are not one shared copy.
    for (int profile = 0; profile < 2; ++profile)
    {
        VelocityCurve curve{};
        VelocityCurvePoints points =
            GetVelocityCurvePoints(g_Settings.PointerSpeed[profile], g_Settings.PointerAcceleration[profile]);
        BuildVelocityCurve(points.C, points.E, curve);
        EXPECT_EQ(HexBytes(stored.Curves[profile]), HexBytes(curve)) << "profile " << profile;
    }
    EXPECT_NE(stored.Curves[0], stored.Curves[1]);
}

struct DataSizeCase
{
    std::size_t Size;
    std::vector<Request> DataReports;
};

class WriteSettingsDataSizeTest : public WriteSettingsTest, public ::testing::WithParamInterface<DataSizeCase>
{
};

TEST_P(WriteSettingsDataSizeTest, SendsTheActionDataInChunksOfUpTo252Bytes)
{
    const DataSizeCase& c = GetParam();
    auto device = AddDevice(DeviceModel::PV3);
    UseActionDataOfSize(c.Size);

    WriteSettingsToDevice(false);

    std::vector<Request> data;
    for (const Request& request : Requests(*device))
        if (request[0] == emulator::command::ActionData)
            data.push_back(request);
    EXPECT_EQ(data, c.DataReports);
    auto settingsBlock = device->Log().Find(Transfer::SetFeature, emulator::command::Settings);
    ASSERT_EQ(settingsBlock.size(), 1u);
    // Bytes 4 to 7 of the settings report hold the data length, low byte first. For 3072 (0x0C00)
    // that is 00 0C 00 00.
    EXPECT_EQ(HexBytes({settingsBlock[0].Bytes.data() + 4, 4}),
              HexBytes(std::array<uint8_t, 4>{uint8_t(c.Size), uint8_t(c.Size >> 8), 0, 0}));
}

// Chunks hold at most 252 bytes. For example, 3072 = 12 × 252 + 48 gives twelve full chunks and a
// 48-byte last one. Zero bytes send no data report at all.
INSTANTIATE_TEST_SUITE_P(Sizes, WriteSettingsDataSizeTest,
                         ::testing::Values(DataSizeCase{0, {}}, DataSizeCase{2, {{6, 0, 2}}},
                                           DataSizeCase{253, {{6, 0, 252}, {6, 1, 1}}},
                                           DataSizeCase{3072, {{6, 0, 252}, {6, 1, 252}, {6, 2, 252}, {6, 3, 252},
                                                               {6, 4, 252}, {6, 5, 252}, {6, 6, 252}, {6, 7, 252},
                                                               {6, 8, 252}, {6, 9, 252}, {6, 10, 252}, {6, 11, 252},
                                                               {6, 12, 48}}}),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param.Size); });

TEST_F(WriteSettingsTest, DataThatDoesNotFitIsRefusedBeforeTheDeviceIsOpened)
{
    auto device = AddDevice(DeviceModel::PV3);
    emulator::SettingsStore before = device->GetSettings();
    // Marking one block byte makes the device's settings distinguishable, so the later equality
    // check shows that nothing was written.
    before.Block[16] = 42;
    device->SetSettings(before);
    UseActionDataOfSize(3073);
    const RecordImage record = ImageOf(g_Settings);

    EXPECT_EQ(ErrorOf([] { WriteSettingsToDevice(false); }), NoRoom);

    // An empty log means the size check ran before any transfer, including opening the device.
    EXPECT_TRUE(device->Log().Entries().empty());
    EXPECT_EQ(device->GetSettings(), before);
    EXPECT_EQ(ImageOf(g_Settings), record);
}

// A write that cannot open the device sends nothing and says so.
TEST_F(WriteSettingsTest, OpenFailuresGiveTheirTextsAndSendNothing)
{
    // The cases run in sequence on one fixture: no device, a device in its loader, failing opens,
    // failing enumeration, then an update in progress. Each case adds to the state left by the
    // earlier ones.
    const auto write = [] { WriteSettingsToDevice(true); };
    WriteFailure failure = FailureOf(write);
    EXPECT_EQ(failure.Text, UpdateError);
    EXPECT_EQ(failure.AnythingSent, false) << "no device";

    auto loader = AddDevice(DeviceModel::PV3, Form::Loader);
    failure = FailureOf(write);
    EXPECT_EQ(failure.Text, UpdateError);
    EXPECT_EQ(failure.AnythingSent, false) << "in its loader";
    EXPECT_TRUE(loader->Log().Entries().empty());
    loader->Unplug();

    auto device = AddDevice(DeviceModel::PV3);
    const emulator::SettingsStore before = device->GetSettings();
    m_Backend.FailOpens();
    failure = FailureOf(write);
    EXPECT_EQ(failure.Text, UpdateError);
    EXPECT_EQ(failure.AnythingSent, false) << "cannot be opened";
    m_Backend.FailEnumerations();
    failure = FailureOf(write);
    EXPECT_EQ(failure.Text, "An error occurred while connecting to the device.");
    EXPECT_EQ(failure.AnythingSent, false) << "no list of devices";
    // With an update in progress, the write is refused with its own message, different from the
    // enumeration failure set just before.
    g_UpdateKind = UpdateKind::Bluetooth;
    failure = FailureOf(write);
    EXPECT_EQ(failure.Text, "Cannot perform a device operation while a firmware update is in progress.");
    EXPECT_EQ(failure.AnythingSent, false) << "during an update";
    EXPECT_TRUE(device->Log().Entries().empty());
    EXPECT_EQ(device->GetSettings(), before);
}

// One fault at one report of a write with reset and two data chunks.
struct StepFault
{
    int Step;  // index of the report in the write
    const char* FaultName;
};

struct WriteStep
{
    uint8_t Command;
    // Lets a fault target, for example, the third command-5 report, not the first.
    int Skip;  // reports of the same command before it
};

// These steps mirror the nine requests expected in SendsEveryPartAcknowledgedInOrder: one 38
// report, the command 2 to 4 reports, three 5 reports and two 6 reports.
constexpr WriteStep WriteSteps[] = {{38, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {5, 1}, {5, 2}, {6, 0}, {6, 1}};

class WriteSettingsFaultTest : public WriteSettingsTest, public ::testing::WithParamInterface<StepFault>
{
};

TEST_P(WriteSettingsFaultTest, FailsWithTheMessageAndLeavesTheRecordAlone)
{
    const StepFault& c = GetParam();
    const WriteStep step = WriteSteps[c.Step];
    auto device = AddDevice(DeviceModel::PV3);
    UseActionDataOfSize(253);
    // The flag is set before the record image is taken, so the comparison after the failure also
    // covers the flags.
    g_Settings.Flags |= SettingsFlag::ConfigurationNameStored;
    const RecordImage record = ImageOf(g_Settings);
    const std::string name = g_ConfigurationName;

    std::string expected = UpdateError;
    const std::string faultName = c.FaultName;
    if (faultName == "FailedCall")
        device->Inject(Fault::FailCall(Transfer::SetFeature, step.Command).After(step.Skip));
    else if (faultName == "ErrorAck")
    {
        device->Inject(Fault::AckStatus(step.Command, 9).After(step.Skip));
        // An acknowledgement status of 9 reaches the message as the error number.
        expected = "The device reported that it failed to update (error 9).";
    }
    else if (faultName == "NoAck")
        device->Inject(Fault::NoReply(step.Command).After(step.Skip));
    else
        device->Inject(Fault::Disconnect(step.Command).After(step.Skip));

    const WriteFailure failure = FailureOf([] { WriteSettingsToDevice(true); });
    EXPECT_EQ(failure.Text, expected);
    // Also a report whose transfer failed counts as sent: the device may have taken it.
    EXPECT_EQ(failure.AnythingSent, true);

    EXPECT_EQ(ImageOf(g_Settings), record);
    EXPECT_EQ(g_ConfigurationName, name);
    // Nothing after the failing report was sent.
    std::vector<Request> sent = Requests(*device);
    // A report whose transfer failed is not logged as received, so the count stops at the step.
    // With the other faults, the device got the failing report, so it is counted too.
    const std::size_t reached = faultName == "FailedCall" ? c.Step : c.Step + 1;
    EXPECT_EQ(sent.size(), reached);
}

std::vector<StepFault> AllStepFaults()
{
    std::vector<StepFault> cases;
    // Nine steps times four faults gives 36 cases.
    for (int step = 0; step < static_cast<int>(std::size(WriteSteps)); ++step)
        for (const char* fault : {"FailedCall", "ErrorAck", "NoAck", "Disconnect"})
            cases.push_back({step, fault});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Reports, WriteSettingsFaultTest, ::testing::ValuesIn(AllStepFaults()),
                         [](const ::testing::TestParamInfo<StepFault>& info) {
                             return "Report" + std::to_string(info.param.Step) + info.param.FaultName;
                         });

// Every built-in configuration, applied as a factory reset on a device that carries its code, reads back as written.
struct RoundTripCase
{
    DeviceModel Model;
    const Configuration* Row;
};

class ConfigurationRoundTripTest : public WriteSettingsTest, public ::testing::WithParamInterface<RoundTripCase>
{
};

TEST_P(ConfigurationRoundTripTest, WriteThenReadGivesAnEqualRecord)
{
    const RoundTripCase& c = GetParam();
    auto device = AddDevice(c.Model);
    emulator::SettingsStore store;
    // Writes up to four characters of the configuration's code into the block at offset 46. The
    // first ReadDevice then picks up that code from the device.
    std::memcpy(&store.Block[46], c.Row->Code, strnlen(c.Row->Code, 4));
    device->SetSettings(store);
    ReadDevice();

    // Applying with an empty selection and all groups writes the configuration to the device,
    // which must set the name to the row's name.
    ApplyConfiguration({}, SettingsGroup::All);
    ASSERT_EQ(g_ConfigurationName, c.Row->Name);
    DeviceSettings written = g_Settings;
    // The write leaves the record's action data length unchanged, while reading takes it from the
    // device. The expected record therefore takes the device's length.
    written.ActionDataLength = device->GetSettings().DataLength();
    const std::string writtenName = g_ConfigurationName;

    ReadDevice();

    EXPECT_EQ(ImageOf(g_Settings), ImageOf(written));
    EXPECT_EQ(g_ConfigurationName, writtenName);
}

std::vector<RoundTripCase> AllConfigurations()
{
    std::vector<RoundTripCase> cases;
    for (DeviceModel model : {DeviceModel::PV3, DeviceModel::PV4})
        for (const Configuration* row = g_Configurations; row->Code != nullptr; ++row)
            cases.push_back({model, row});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Configurations, ConfigurationRoundTripTest, ::testing::ValuesIn(AllConfigurations()),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) {
                             // Test names join the model and the configuration code, for example
                             // PV3_ followed by the code.
                             return std::string(info.param.Model == DeviceModel::PV3 ? "PV3_" : "PV4_") +
                                    info.param.Row->Code;
                         });

}  // namespace
