// Faults at the first, a middle and the last report of every firmware transfer: the attempts the update makes, the
// text it ends with, the update state cleared afterwards, and no wait without end.
#include "device/DeviceErrors.h"
#include "device/firmware/FirmwareUpdate.h"
#include "emulator/EmulatedFirmware.h"
#include "tests/device/firmware/FirmwareUpdateFixture.h"
#include "tools/firmware-image/McubootImageWriter.h"

#include <gtest/gtest.h>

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

}  // namespace
