// Faults at the reports of every firmware transfer: the attempts the update makes, the text it ends with, the update
// state cleared afterwards, and no wait without end.
#include "device/DeviceErrors.h"
#include "device/ReadDevice.h"
#include "device/firmware/FirmwareUpdate.h"
#include "device/firmware/FirmwareUpdateImages.h"
#include "emulator/EmulatedFirmware.h"
#include "res/firmware/FirmwareImages.h"
#include "tests/device/firmware/FirmwareUpdateFixture.h"
#include "tools/firmware-image/McubootImageWriter.h"
#include "tools/firmware-image/ToolCrypto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace
{

using emulator::DeviceModel;
using emulator::Fault;
using emulator::Transfer;
namespace cmd = emulator::command;

enum class Update
{
    Core,       // a container through the loader
    Hub,        // a container forwarded to the hub
    Pelvoro4,   // an MCUboot image
    Bluetooth,  // a module image
};

enum class FaultKind
{
    FailedCall,
    ErrorAck,
    NoReply,
    Disconnect,
};

const std::string UpdateError = DeviceUpdateErrorText;
const std::string AckError = "The device reported that it failed to update (error 7).";
const std::string NoDevice = NoDeviceText;

struct FaultCase
{
    Update What;
    std::uint8_t Command;  // the report that fails
    int Skip;              // reports of that command that pass first
    FaultKind Kind;
    std::string Error;     // "" when the update ends well after all
    std::size_t Attempts;  // how often the transfer's first report went out
};

// Each transfer: its first report, a data report in its middle (the second of its kind) and its last report.
const std::vector<FaultCase> FaultCases{
    // The loader takes the core container; a device that was unplugged cannot be brought back into it.
    {Update::Core, cmd::ImageStart, 0, FaultKind::FailedCall, UpdateError, 3},
    {Update::Core, cmd::ImageStart, 0, FaultKind::ErrorAck, AckError, 3},
    {Update::Core, cmd::ImageStart, 0, FaultKind::NoReply, UpdateError, 3},
    {Update::Core, cmd::ImageStart, 0, FaultKind::Disconnect, NoDevice, 1},
    {Update::Core, cmd::ImageData, 1, FaultKind::FailedCall, UpdateError, 3},
    {Update::Core, cmd::ImageData, 1, FaultKind::ErrorAck, AckError, 3},
    {Update::Core, cmd::ImageData, 1, FaultKind::NoReply, UpdateError, 3},
    {Update::Core, cmd::ImageData, 1, FaultKind::Disconnect, NoDevice, 1},
    {Update::Core, cmd::ImageEnd, 0, FaultKind::FailedCall, UpdateError, 3},
    {Update::Core, cmd::ImageEnd, 0, FaultKind::ErrorAck, AckError, 3},
    {Update::Core, cmd::ImageEnd, 0, FaultKind::NoReply, UpdateError, 3},
    {Update::Core, cmd::ImageEnd, 0, FaultKind::Disconnect, NoDevice, 1},

    {Update::Hub, cmd::HubImageStart, 0, FaultKind::FailedCall, UpdateError, 3},
    {Update::Hub, cmd::HubImageStart, 0, FaultKind::ErrorAck, AckError, 3},
    {Update::Hub, cmd::HubImageStart, 0, FaultKind::NoReply, UpdateError, 3},
    {Update::Hub, cmd::HubImageStart, 0, FaultKind::Disconnect, UpdateError, 1},
    {Update::Hub, cmd::ImageData, 1, FaultKind::FailedCall, UpdateError, 3},
    {Update::Hub, cmd::ImageData, 1, FaultKind::ErrorAck, AckError, 3},
    {Update::Hub, cmd::ImageData, 1, FaultKind::NoReply, UpdateError, 3},
    {Update::Hub, cmd::ImageData, 1, FaultKind::Disconnect, UpdateError, 1},
    {Update::Hub, cmd::ImageEnd, 0, FaultKind::FailedCall, UpdateError, 3},
    {Update::Hub, cmd::ImageEnd, 0, FaultKind::ErrorAck, AckError, 3},
    {Update::Hub, cmd::ImageEnd, 0, FaultKind::NoReply, UpdateError, 3},
    {Update::Hub, cmd::ImageEnd, 0, FaultKind::Disconnect, UpdateError, 1},

    // Any offer status but 0, 18 and 19 is the device-update error, not the acknowledgement text.
    {Update::Pelvoro4, cmd::OfferImage, 0, FaultKind::FailedCall, UpdateError, 3},
    {Update::Pelvoro4, cmd::OfferImage, 0, FaultKind::ErrorAck, UpdateError, 3},
    {Update::Pelvoro4, cmd::OfferImage, 0, FaultKind::NoReply, UpdateError, 3},
    {Update::Pelvoro4, cmd::OfferImage, 0, FaultKind::Disconnect, UpdateError, 1},
    {Update::Pelvoro4, cmd::ImageData, 1, FaultKind::FailedCall, UpdateError, 3},
    {Update::Pelvoro4, cmd::ImageData, 1, FaultKind::ErrorAck, AckError, 3},
    {Update::Pelvoro4, cmd::ImageData, 1, FaultKind::NoReply, UpdateError, 3},
    {Update::Pelvoro4, cmd::ImageData, 1, FaultKind::Disconnect, UpdateError, 1},
    {Update::Pelvoro4, cmd::ImageEnd, 0, FaultKind::FailedCall, UpdateError, 3},
    // The device kept the image although its answer went wrong: the next offer finds it stored and activates it.
    {Update::Pelvoro4, cmd::ImageEnd, 0, FaultKind::ErrorAck, "", 2},
    {Update::Pelvoro4, cmd::ImageEnd, 0, FaultKind::NoReply, "", 2},
    {Update::Pelvoro4, cmd::ImageEnd, 0, FaultKind::Disconnect, UpdateError, 1},

    {Update::Bluetooth, cmd::BluetoothImageStart, 0, FaultKind::FailedCall, UpdateError, 3},
    {Update::Bluetooth, cmd::BluetoothImageStart, 0, FaultKind::ErrorAck, AckError, 3},
    {Update::Bluetooth, cmd::BluetoothImageStart, 0, FaultKind::NoReply, UpdateError, 3},
    {Update::Bluetooth, cmd::BluetoothImageStart, 0, FaultKind::Disconnect, UpdateError, 1},
    {Update::Bluetooth, cmd::ImageData, 1, FaultKind::FailedCall, UpdateError, 3},
    {Update::Bluetooth, cmd::ImageData, 1, FaultKind::ErrorAck, AckError, 3},
    {Update::Bluetooth, cmd::ImageData, 1, FaultKind::NoReply, UpdateError, 3},
    {Update::Bluetooth, cmd::ImageData, 1, FaultKind::Disconnect, UpdateError, 1},
    {Update::Bluetooth, cmd::BluetoothImageEnd, 0, FaultKind::FailedCall, UpdateError, 3},
    {Update::Bluetooth, cmd::BluetoothImageEnd, 0, FaultKind::ErrorAck, AckError, 3},
    {Update::Bluetooth, cmd::BluetoothImageEnd, 0, FaultKind::NoReply, UpdateError, 3},
    {Update::Bluetooth, cmd::BluetoothImageEnd, 0, FaultKind::Disconnect, UpdateError, 1},
};

// The fault fires at its report in every attempt (the first matching reports pass once).
Fault FaultFor(const FaultCase& c)
{
    Fault fault;
    switch (c.Kind)
    {
    case FaultKind::FailedCall:
        fault = Fault::FailCall(Transfer::SetOutputReport, c.Command);
        break;
    case FaultKind::ErrorAck:
        fault = Fault::AckStatus(c.Command, 7);
        break;
    case FaultKind::NoReply:
        fault = Fault::NoReply(c.Command);
        break;
    case FaultKind::Disconnect:
        fault = Fault::Disconnect(c.Command);
        break;
    }
    return fault.After(c.Skip).Repeat(0);
}

std::uint8_t FirstReportOf(Update update)
{
    switch (update)
    {
    case Update::Core:
        return cmd::ImageStart;
    case Update::Hub:
        return cmd::HubImageStart;
    case Update::Pelvoro4:
        return cmd::OfferImage;
    case Update::Bluetooth:
        return cmd::BluetoothImageStart;
    }
    return 0;
}

std::string NameOf(const FaultCase& c)
{
    const char* update[] = {"Core", "Hub", "Pelvoro4", "Bluetooth"};
    const char* kind[] = {"FailedCall", "ErrorAck", "NoReply", "Disconnect"};
    return std::string(update[static_cast<int>(c.What)]) + "_Command" + std::to_string(c.Command) + "_" +
           (c.Skip > 0 ? "Middle_" : "") + kind[static_cast<int>(c.Kind)];
}

class FirmwareUpdateFaultTest : public FirmwareUpdateTest, public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P(FirmwareUpdateFaultTest, AttemptsThenTheErrorAndTheApplicationIsUsableAgain)
{
    const FaultCase& c = GetParam();
    // Sections of 1000, 300 and 600 bytes make data reports in the middle of the first and the last section.
    const std::vector<FirmwareSection> sections{{1, Pattern(1000, 30)}, {2, Pattern(300, 31)}, {3, Pattern(600, 32)}};

    std::shared_ptr<emulator::EmulatedDevice> device;
    switch (c.What)
    {
    case Update::Core:
        device = AddDevice(IdentityBuilder(DeviceModel::PV3).Version(1, 9, 9));
        KnowDevice(*device);
        device->Inject(FaultFor(c));
        StartFirmwareUpdate(UpdateKind::Core, StreamOf(SignedContainer("PVFW", sections)));
        break;
    case Update::Hub:
        device = AddDevice(IdentityBuilder(DeviceModel::PV4).Hub(2, 0, 1, 6, 5));
        KnowDevice(*device);
        device->Inject(FaultFor(c));
        StartFirmwareUpdate(UpdateKind::Hub, StreamOf(SignedContainer("ZTFW", sections)));
        break;
    case Update::Pelvoro4:
        device = AddDevice(IdentityBuilder(DeviceModel::PV4).Version(0, 5, 20));
        KnowDevice(*device);
        device->Inject(FaultFor(c));
        StartFirmwareUpdate(UpdateKind::Core, StreamOf(BuildMcubootImage(Pattern(1500, 33), McubootVersion{0, 6, 1, 0})));
        break;
    case Update::Bluetooth:
        device = AddDevice(IdentityBuilder(DeviceModel::PV3).Bluetooth(16));
        KnowDevice(*device);
        device->Inject(FaultFor(c));
        StartBluetoothFirmwareUpdate(StreamOf(Pattern(1500, 34)));
        break;
    }

    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd();

    ASSERT_TRUE(outcome) << "the update did not end";
    EXPECT_EQ(outcome->Core, c.What == Update::Core || c.What == Update::Pelvoro4);
    EXPECT_EQ(outcome->Error.value_or(""), c.Error);
    EXPECT_EQ(Sent(*device, FirstReportOf(c.What)), c.Attempts);
    EXPECT_EQ(g_UpdateKind.load(), UpdateKind::None);
}

INSTANTIATE_TEST_SUITE_P(EveryTransfer, FirmwareUpdateFaultTest, ::testing::ValuesIn(FaultCases),
                         [](const auto& info) { return NameOf(info.param); });

// ---------------------------------------------------------------------------------------------------------------------
// Every report of each transfer, one at a time: small images keep each transfer to a handful of reports, so that
// every one of them (also the requests whose answer is not read) can be faulted in turn.

enum class LinkTransfer
{
    Core,       // a container through the loader
    Hub,        // a container forwarded to the hub
    Pelvoro4,   // an MCUboot image the device does not hold yet
    Activate,   // an MCUboot image the device holds already
    Bluetooth,  // helper and module image, then the module's reset
    Confirm,    // the confirmation of an installed image by the next read
};

const char* NameOf(LinkTransfer transfer)
{
    const char* names[] = {"Core", "Hub", "Pelvoro4", "Activate", "Bluetooth", "Confirm"};
    return names[static_cast<int>(transfer)];
}

// The requests of each transfer when nothing goes wrong, in order.
std::vector<std::uint8_t> ReportsOf(LinkTransfer transfer)
{
    switch (transfer)
    {
    case LinkTransfer::Core:
        return {cmd::EnterLoader, cmd::ImageStart, cmd::ImageData, cmd::SectionStart, cmd::ImageEnd};
    case LinkTransfer::Hub:
        return {cmd::HubImageStart, cmd::ImageData, cmd::SectionStart, cmd::ImageEnd};
    case LinkTransfer::Pelvoro4:
        return {cmd::OfferImage, cmd::ImageStart, cmd::ImageData, cmd::ImageData, cmd::ImageData, cmd::ImageEnd,
                cmd::InstallImage};
    case LinkTransfer::Activate:
        return {cmd::OfferImage, cmd::ActivateImage, cmd::InstallImage};
    case LinkTransfer::Bluetooth:
        return {cmd::QueryBluetoothLoader, cmd::BluetoothHelperStart, cmd::ImageData, cmd::BluetoothImageEnd,
                cmd::BluetoothImageStart, cmd::ImageData, cmd::BluetoothImageEnd, cmd::ResetBluetooth};
    case LinkTransfer::Confirm:
        return {cmd::ReadInfo, cmd::ConfirmImage};
    }
    return {};
}

// Requests whose answer is an acknowledgement (or, for the offer, a status the update judges).
bool IsAcknowledged(std::uint8_t command)
{
    return command != cmd::EnterLoader && command != cmd::InstallImage && command != cmd::ResetBluetooth &&
           command != cmd::QueryBluetoothLoader && command != cmd::ReadInfo;
}

struct ReportFault
{
    LinkTransfer What;
    std::size_t Report;  // index in ReportsOf
    FaultKind Kind;
};

std::string NameOf(const ReportFault& c)
{
    const char* kind[] = {"FailedCall", "ErrorAck", "NoReply", "Disconnect"};
    return std::string(NameOf(c.What)) + "_Report" + std::to_string(c.Report) + "_Command" +
           std::to_string(ReportsOf(c.What)[c.Report]) + "_" + kind[static_cast<int>(c.Kind)];
}

std::vector<ReportFault> EveryReportFault()
{
    std::vector<ReportFault> cases;
    for (LinkTransfer transfer : {LinkTransfer::Core, LinkTransfer::Hub, LinkTransfer::Pelvoro4, LinkTransfer::Activate,
                              LinkTransfer::Bluetooth, LinkTransfer::Confirm})
    {
        const std::vector<std::uint8_t> reports = ReportsOf(transfer);
        for (std::size_t report = 0; report < reports.size(); ++report)
        {
            // The read's own identity request has its own tables; here it only leads to the confirmation.
            if (transfer == LinkTransfer::Confirm && reports[report] == cmd::ReadInfo)
                continue;
            const bool acknowledged = IsAcknowledged(reports[report]);
            const bool answered = acknowledged || reports[report] == cmd::QueryBluetoothLoader;
            cases.push_back({transfer, report, FaultKind::FailedCall});
            if (acknowledged)
                cases.push_back({transfer, report, FaultKind::ErrorAck});
            if (answered)
                cases.push_back({transfer, report, FaultKind::NoReply});
            cases.push_back({transfer, report, FaultKind::Disconnect});
        }
    }
    return cases;
}

// How the update ends when this report fails in this way in every attempt.
struct ExpectedEnd
{
    std::string Error;     // "" when the update ends well after all
    std::size_t Attempts;  // how often the attempt's first request went out
};

ExpectedEnd ExpectedEndOf(const ReportFault& c)
{
    const std::uint8_t command = ReportsOf(c.What)[c.Report];
    if (c.What == LinkTransfer::Confirm)
        return {c.Kind == FaultKind::ErrorAck ? AckError : UpdateError, 1};

    // The module's reset after a good update is not part of the update: its failure changes nothing. Nor does a
    // device that goes once it has taken the install request: it restarts with the image either way.
    if (command == cmd::ResetBluetooth || (command == cmd::InstallImage && c.Kind == FaultKind::Disconnect))
        return {"", 1};
    if (c.Kind == FaultKind::Disconnect)
    {
        // A core update that lost its device cannot bring it back into the loader.
        return {c.What == LinkTransfer::Core ? NoDevice : UpdateError, 1};
    }
    // The device stored the image although its answer to the end went wrong: the next offer finds it stored and
    // activates it.
    if (c.What == LinkTransfer::Pelvoro4 && command == cmd::ImageEnd && c.Kind != FaultKind::FailedCall)
        return {"", 2};
    // Any offer status but 0, 18 and 19 is the update error, not the acknowledgement text.
    if (c.Kind == FaultKind::ErrorAck && command != cmd::OfferImage)
        return {AckError, 3};
    return {UpdateError, 3};
}

class EveryReportFaultTest : public FirmwareUpdateTest, public ::testing::WithParamInterface<ReportFault>
{
protected:
    // The transfer's device, its fault injected; the update (or the read) runs after this.
    std::shared_ptr<emulator::EmulatedDevice> Run(const ReportFault& c, std::optional<Fault> fault)
    {
        const std::vector<FirmwareSection> sections{{1, Pattern(300, 50)}, {2, Pattern(10, 51)}};
        const std::vector<uint8_t> payload = Pattern(100, 52);
        const McubootVersion version{0, 6, 1, 0};
        const std::vector<uint8_t> image = BuildMcubootImage(payload, version);
        const std::array<uint8_t, 32> hash =
            Sha256Of(std::span(image.data(), BuildMcubootBody(payload, version).size()));

        std::shared_ptr<emulator::EmulatedDevice> device;
        switch (c.What)
        {
        case LinkTransfer::Core:
            device = AddDevice(IdentityBuilder(DeviceModel::PV3).Version(1, 9, 9));
            break;
        case LinkTransfer::Hub:
            device = AddDevice(IdentityBuilder(DeviceModel::PV3).Hub(2, 0, 1, 6, 5));
            break;
        case LinkTransfer::Pelvoro4:
        case LinkTransfer::Activate:
        case LinkTransfer::Confirm:
            // The read that confirms finds the firmware current, so no update hides its error.
            device = AddDevice(c.What == LinkTransfer::Confirm ? IdentityBuilder(DeviceModel::PV4).Version(0, 6, 1)
                                                               : IdentityBuilder(DeviceModel::PV4).Version(0, 5, 20));
            if (c.What == LinkTransfer::Activate)
                device->Firmware().SetStoredImage(hash, image);
            break;
        case LinkTransfer::Bluetooth:
            device = AddDevice(IdentityBuilder(DeviceModel::PV3).Bluetooth(10));
            device->Firmware().SetBluetoothLoaderVersion(1);
            InjectFirmwareImage(*FirmwareImageName(FirmwareResourceBluetoothHelper), Pattern(300, 53));
            break;
        }
        KnowDevice(*device);
        if (fault)
            device->Inject(*fault);

        switch (c.What)
        {
        case LinkTransfer::Core:
            StartFirmwareUpdate(UpdateKind::Core, StreamOf(SignedContainer("PVFW", sections)));
            break;
        case LinkTransfer::Hub:
            StartFirmwareUpdate(UpdateKind::Hub, StreamOf(SignedContainer("ZTFW", sections)));
            break;
        case LinkTransfer::Pelvoro4:
        case LinkTransfer::Activate:
            StartFirmwareUpdate(UpdateKind::Core, StreamOf(image));
            break;
        case LinkTransfer::Bluetooth:
            StartBluetoothFirmwareUpdate(StreamOf(Pattern(300, 54)));
            break;
        case LinkTransfer::Confirm:
            std::memcpy(g_ImageHash, hash.data(), hash.size());
            g_ImageConfirmPending = true;
            ReadDevice();
            break;
        }
        return device;
    }
};

// The premise of the table: without a fault, each transfer sends exactly the reports it lists.
TEST_F(EveryReportFaultTest, WithoutAFaultEachTransferSendsItsListedReports)
{
    for (LinkTransfer transfer : {LinkTransfer::Core, LinkTransfer::Hub, LinkTransfer::Pelvoro4, LinkTransfer::Activate,
                              LinkTransfer::Bluetooth, LinkTransfer::Confirm})
    {
        SCOPED_TRACE(NameOf(transfer));
        auto device = Run({transfer, 0, FaultKind::FailedCall}, std::nullopt);
        if (transfer != LinkTransfer::Confirm)
        {
            std::optional<UpdateOutcome> outcome = WaitForUpdateEnd();
            ASSERT_TRUE(outcome);
            EXPECT_EQ(outcome->Error, std::nullopt);
        }
        std::vector<std::uint8_t> sent;
        for (const auto& request : Requests(*device))
            sent.push_back(static_cast<std::uint8_t>(request[0]));
        EXPECT_EQ(sent, ReportsOf(transfer));
        device->Unplug();
        StateChanges();
    }
}

TEST_P(EveryReportFaultTest, EndsWithTheErrorAfterItsAttempts)
{
    const ReportFault& c = GetParam();
    const std::vector<std::uint8_t> reports = ReportsOf(c.What);
    const std::uint8_t command = reports[c.Report];
    // The fault fires at this report and at every later one of its command.
    const int before = static_cast<int>(std::count(reports.begin(), reports.begin() + c.Report, command));
    Fault fault;
    switch (c.Kind)
    {
    case FaultKind::FailedCall:
        fault = Fault::FailCall(command == cmd::EnterLoader || command == cmd::InstallImage ||
                                        command == cmd::ResetBluetooth || command == cmd::QueryBluetoothLoader
                                    ? Transfer::SetFeature
                                    : Transfer::SetOutputReport,
                                command);
        break;
    case FaultKind::ErrorAck:
        fault = Fault::AckStatus(command, 7);
        break;
    case FaultKind::NoReply:
        fault = Fault::NoReply(command);
        break;
    case FaultKind::Disconnect:
        fault = Fault::Disconnect(command);
        break;
    }

    auto device = Run(c, fault.After(before).Repeat(0));
    const ExpectedEnd expected = ExpectedEndOf(c);

    if (c.What == LinkTransfer::Confirm)
    {
        EXPECT_EQ(StateChanges(), std::vector<std::string>{expected.Error});
        EXPECT_TRUE(g_ImageConfirmPending.load());
        EXPECT_EQ(Sent(*device, cmd::ConfirmImage), expected.Attempts);
        return;
    }
    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd();
    ASSERT_TRUE(outcome) << "the update did not end";
    EXPECT_EQ(outcome->Error.value_or(""), expected.Error);
    // A core attempt starts with the loader's first report; only the first one has to send the device there.
    const bool loaderRequest = c.What == LinkTransfer::Core && c.Report == 0;
    EXPECT_EQ(Sent(*device, reports[c.What == LinkTransfer::Core && !loaderRequest ? 1 : 0]), expected.Attempts);
    EXPECT_EQ(g_UpdateKind.load(), UpdateKind::None);
}

INSTANTIATE_TEST_SUITE_P(EveryReport, EveryReportFaultTest, ::testing::ValuesIn(EveryReportFault()),
                         [](const auto& info) { return NameOf(info.param); });

}  // namespace
