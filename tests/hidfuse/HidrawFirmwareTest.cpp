// A firmware update of each kind through hidraw nodes: the core firmware through the loader (the node goes and a
// loader node comes, read in 12-byte reports), the hub behind the joystick, the Pelvoro 4 image and the Bluetooth
// module.
#include "device/firmware/FirmwareUpdate.h"
#include "device/firmware/FirmwareUpdateImages.h"
#include "device/ReadDevice.h"
#include "emulator/EmulatedFirmware.h"
#include "res/firmware/FirmwareImages.h"
#include "tests/hidfuse/HidrawFuseFixture.h"
#include "tools/firmware-image/McubootImageWriter.h"
#include "tools/firmware-image/ToolCrypto.h"

#include <gtest/gtest.h>

namespace
{

using emulator::DeviceModel;
using emulator::Form;
using RequestList = std::vector<std::array<int, 3>>;
namespace cmd = emulator::command;

// Copies the device's completed firmware records and keeps only those for the given target, in
// their order, so a test can count one target's completions even when others, such as the
// Bluetooth helper and module, finish on the same device.
std::vector<emulator::CompletedFirmware> CompletedOf(emulator::EmulatedDevice& device, emulator::FirmwareTarget target)
{
    std::vector<emulator::CompletedFirmware> completed = device.Firmware().Completed();
    std::erase_if(completed, [&](const emulator::CompletedFirmware& done) { return done.Target != target; });
    return completed;
}

// Turns the sections handed to the update into the emulator's received form (id and data only,
// same order), so a completed record can be compared with == against what was sent.
std::vector<emulator::ReceivedSection> Received(const std::vector<FirmwareSection>& sections)
{
    std::vector<emulator::ReceivedSection> received;
    for (const FirmwareSection& section : sections)
        received.push_back({section.Id, section.Data});
    return received;
}

// Adds nothing to the base fixture; each test plugs and registers its own device.
class HidrawFirmwareTest : public HidrawFuseTest
{
};

TEST_F(HidrawFirmwareTest, CoreFirmwareGoesThroughTheLoaderNodeAndTheDeviceComesBack)
{
    // Starts at version 1.9.9; after the loader pass the test expects the patch part read back as
    // 10.
    auto device = Plug(IdentityBuilder(DeviceModel::PV3).Version(1, 9, 9));
    KnowDevice(*device);
    // 700 bytes do not fit one request, so the first section spans three (248 + 252 + 200 = 700),
    // while the 60-byte second section fits in one.
    const std::vector<FirmwareSection> sections{{0x11223344, Pattern(700, 1)}, {2, Pattern(60, 2)}};

    // The sections go in a signed container, streamed as the update's input.
    StartFirmwareUpdate(UpdateKind::Core, StreamOf(SignedContainer("PVFW", sections)));
    // Returns nullopt if the update has not ended within 60 s; the ASSERT below then stops the
    // test.
    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd(std::chrono::seconds(60));

    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->Core);
    EXPECT_EQ(outcome->Error, std::nullopt);
    // The first section's id and 248 bytes, 252, the last 200; the second section whole; the trailer.
    EXPECT_EQ(Requests(*device), (RequestList{{cmd::EnterLoader, 0, 0},
                                           {cmd::ImageStart, 0, 252},
                                           {cmd::ImageData, 1, 252},
                                           {cmd::ImageData, 2, 200},
                                           {cmd::SectionStart, 3, 64},
                                           {cmd::ImageEnd, 0, 20}}));
    std::vector<emulator::CompletedFirmware> completed = CompletedOf(*device, emulator::FirmwareTarget::Core);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].Sections, Received(sections));

    // Back in its application under a node of its own, read as before.
    ASSERT_TRUE(device->WaitForForm(Form::Application, std::chrono::seconds(10)));
    // Reads the device again through its new node; g_LoaderMode false shows the application was
    // found, not the loader.
    ReadDevice();
    EXPECT_FALSE(g_LoaderMode);
    EXPECT_EQ(static_cast<int>(g_DeviceInfo.FirmwarePatch), 10);
}

TEST_F(HidrawFirmwareTest, HubFirmwareIsForwardedByTheJoystick)
{
    auto device = Plug(IdentityBuilder(DeviceModel::PV3).Hub(2, 1, 1, 6, 5));
    KnowDevice(*device);
    const std::vector<FirmwareSection> sections{{9, Pattern(400, 10)}};

    StartFirmwareUpdate(UpdateKind::Hub, StreamOf(SignedContainer("ZTFW", sections)));
    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd(std::chrono::seconds(60));

    ASSERT_TRUE(outcome);
    // The hub update does not count as a core update, and the device never leaves its application
    // form, so no node is replaced.
    EXPECT_FALSE(outcome->Core);
    EXPECT_EQ(outcome->Error, std::nullopt);
    std::vector<emulator::CompletedFirmware> completed = CompletedOf(*device, emulator::FirmwareTarget::Hub);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].Sections, Received(sections));
    EXPECT_EQ(device->GetForm(), Form::Application);
}

TEST_F(HidrawFirmwareTest, Pelvoro4ImageIsOfferedSentInstalledAndConfirmed)
{
    auto device = Plug(IdentityBuilder(DeviceModel::PV4).Version(0, 5, 20));
    KnowDevice(*device);
    const std::vector<uint8_t> payload = Pattern(3000, 13);
    const std::vector<uint8_t> image = BuildMcubootImage(payload, McubootVersion{0, 7, 2, 0});
    // Built from the same payload and version as image; only its size is used, to hash the leading
    // part of image that the device holds awaiting confirmation.
    const std::vector<uint8_t> body = BuildMcubootBody(payload, McubootVersion{0, 7, 2, 0});

    StartFirmwareUpdate(UpdateKind::Core, StreamOf(image));
    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd(std::chrono::seconds(60));

    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->Error, std::nullopt);
    std::vector<emulator::CompletedFirmware> stored = CompletedOf(*device, emulator::FirmwareTarget::Pelvoro4Image);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Image, image);

    // The device restarts with the image under a new node; the next read confirms it.
    ASSERT_TRUE(WaitUntil([&] { return device->Firmware().PendingConfirmation().has_value(); }, std::chrono::seconds(10)));
    ASSERT_TRUE(device->WaitForForm(Form::Application, std::chrono::seconds(10)));
    EXPECT_EQ(device->Firmware().PendingConfirmation(), Sha256Of(std::span(image.data(), body.size())));
    // This read is what confirms the image: it clears both the host-side flag and the device's
    // pending hash.
    ReadDevice();
    EXPECT_FALSE(g_ImageConfirmPending.load());
    EXPECT_EQ(device->Firmware().PendingConfirmation(), std::nullopt);
}

TEST_F(HidrawFirmwareTest, BluetoothModuleGetsTheHelperThenItsImage)
{
    auto device = Plug(IdentityBuilder(DeviceModel::PV3).Bluetooth(15));
    device->Firmware().SetBluetoothLoaderVersion(1);
    KnowDevice(*device);
    const std::vector<uint8_t> helper = Pattern(600, 15);
    const std::vector<uint8_t> image = Pattern(1000, 16);
    // Registers the 600 helper bytes under the helper resource's name; the test later checks that
    // the device stored exactly these bytes as its helper.
    InjectFirmwareImage(*FirmwareImageName(FirmwareResourceBluetoothHelper), helper);

    // Only the module image is streamed; the helper comes from the registered resource, and each
    // target must complete exactly once.
    StartBluetoothFirmwareUpdate(StreamOf(image));
    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd(std::chrono::seconds(60));

    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->Error, std::nullopt);
    std::vector<emulator::CompletedFirmware> helpers = CompletedOf(*device, emulator::FirmwareTarget::BluetoothHelper);
    std::vector<emulator::CompletedFirmware> modules = CompletedOf(*device, emulator::FirmwareTarget::BluetoothModule);
    ASSERT_EQ(helpers.size(), 1u);
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_EQ(helpers[0].Image, helper);
    EXPECT_EQ(modules[0].Image, image);
}

}  // namespace
