/*
 * Exercises the program's firmware updates against emulated devices: core containers sent through
 * the device's loader, hub containers forwarded through a joystick, Pelvoro 4 images offered by
 * hash and then sent or activated, and Bluetooth module images with an optional helper and reset.
 * Each case adds a device through the fixture, gives the program its picture of it, starts an
 * update, waits for the single end message, then compares what the device recorded with what the
 * case expects. Each recorded request is a triple of command, Index and Length, and completed
 * firmware is listed per target. The moment tests put a watching HID backend in front of the
 * fixture's backend, which records the program's update kind and progress as each report leaves.
 * Several cases change shared state such as device timeouts, g_UpdateKind, g_DeviceInfo or the
 * update starter, and the fixture's set-up and tear-down bracket each case.
 */
#include "device/DeviceCommands.h"
#include "device/DeviceErrors.h"
#include "device/DeviceIdentity.h"
#include "device/firmware/FirmwareUpdate.h"
#include "device/firmware/FirmwareUpdateContainer.h"
#include "device/firmware/FirmwareUpdateImages.h"
#include "device/firmware/FirmwareUpdateMcuboot.h"
#include "device/ReadDevice.h"
#include "emulator/EmulatedFirmware.h"
#include "platform/DeviceTimeouts.h"
#include "platform/WorkerThreads.h"
#include "res/firmware/FirmwareImages.h"
#include "tests/device/firmware/FirmwareUpdateFixture.h"
#include "tests/device/ForwardingHidBackend.h"
#include "tests/support/TestSupport.h"
#include "tools/firmware-image/FirmwareContainerWriter.h"
#include "tools/firmware-image/McubootImageWriter.h"
#include "tools/firmware-image/ToolCrypto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace
{

using emulator::DeviceModel;
using emulator::Fault;
using emulator::Form;
using emulator::Transfer;
using RequestList = std::vector<std::array<int, 3>>;
namespace cmd = emulator::command;

// The exact text the program reports for a file it refuses; outcomes are compared with it as a
// string, so it must match the program's wording.
const std::string InvalidFileText = "The firmware file is invalid.";

// Turns the sections a case built into the (id, data) pairs the emulator records, keeping order
// and any empty sections. Callers that expect empty sections to be dropped pass only the non-empty
// ones.
std::vector<emulator::ReceivedSection> Received(const std::vector<FirmwareSection>& sections)
{
    std::vector<emulator::ReceivedSection> received;
    for (const FirmwareSection& section : sections)
        received.push_back({section.Id, section.Data});
    return received;
}

// Keeps only the completions for one target, in the order the device finished them. One device can
// finish several targets in a case, such as a Bluetooth helper and then the module.
std::vector<emulator::CompletedFirmware> CompletedOf(emulator::EmulatedDevice& device, emulator::FirmwareTarget target)
{
    std::vector<emulator::CompletedFirmware> completed = device.Firmware().Completed();
    std::erase_if(completed, [&](const emulator::CompletedFirmware& done) { return done.Target != target; });
    return completed;
}

// Reads three little-endian 16-bit words from the 36-byte identity block, starting at byte at. For
// example, the bytes 01 00 09 00 09 00 give {1, 9, 9}. Offset 0 holds the device's own version,
// and the hub test reads the hub's version at 12.
FirmwareVersion VersionOf(const std::array<uint8_t, 36>& info, std::size_t at = 0)
{
    auto word = [&](std::size_t offset) { return static_cast<uint16_t>(info[at + offset] | info[at + offset + 1] << 8); };
    return {word(0), word(2), word(4)};
}

// Only the commands, in order.
std::vector<int> Commands(const RequestList& requests)
{
    // Element 0 of each (command, Index, Length) triple is the command.
    std::vector<int> commands;
    for (const auto& request : requests)
        commands.push_back(request[0]);
    return commands;
}

// ---------------------------------------------------------------------------------------------------------------------
// Core firmware from a container

TEST_F(FirmwareUpdateTest, CoreContainerGoesThroughTheLoaderInNumberedChunks)
{
    // The device starts in its application, so the update must first send it into its loader with
    // EnterLoader.
    auto device = AddDevice(IdentityBuilder(DeviceModel::PV3).Version(1, 9, 9));
    KnowDevice(*device);
    // Copied before the start so that the update's own snapshot can be compared with the picture
    // the program held at that moment.
    const DeviceInfo infoAtStart = g_DeviceInfo;
    // The sizes are chosen so that the first section spans two reports, while the other two fit in
    // one report each.
    const std::vector<FirmwareSection> sections{
        {0x11223344, Pattern(300, 1)}, {0x00000002, Pattern(2, 2)}, {0xA0B0C0D0, Pattern(60, 3)}};
    const std::vector<uint8_t> container = SignedContainer("PVFW", sections);

    {
        // The worker cannot open the device while the lock is held, so it cannot end before the state is seen.
        std::lock_guard lock(g_DeviceLock);
        // The start call sets the kind and name itself, before the worker runs, so the checks
        // below can read them while the lock is held.
        StartFirmwareUpdate(UpdateKind::Core, StreamOf(container));

        // Running from the start: the sheet rebuilds its pages for it at once.
        EXPECT_EQ(g_UpdateKind.load(), UpdateKind::Core);
        EXPECT_STREQ(g_UpdateName.load(), "core");
        // Exactly one state change, with no error text, is posted when the update begins.
        EXPECT_EQ(StateChanges(), std::vector<std::string>{""});
        // Byte-for-byte comparison of the snapshot the update took with the program's picture from
        // just before the start.
        EXPECT_EQ(std::memcmp(&g_DeviceInfoAtUpdateStart, &infoAtStart, sizeof infoAtStart), 0);
        // The device was in its application, so the update did not begin in loader mode.
        EXPECT_FALSE(g_LoaderModeAtUpdateStart);
    }

    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd();
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->Core);
    EXPECT_EQ(outcome->Error, std::nullopt);
    // Once the end message is out, the kind is cleared and the progress is left at 100.
    EXPECT_EQ(g_UpdateKind.load(), UpdateKind::None);
    EXPECT_EQ(g_UpdateProgress.load(), 100);

    // Id + 248 bytes, then 52; a 2-byte and a 60-byte section; the trailer; Index counts every report.
    EXPECT_EQ(Requests(*device), (RequestList{{cmd::EnterLoader, 0, 0},
                                           {cmd::ImageStart, 0, 252},
                                           {cmd::ImageData, 1, 52},
                                           {cmd::SectionStart, 2, 6},
                                           {cmd::SectionStart, 3, 64},
                                           {cmd::ImageEnd, 0, 20}}));
    std::vector<emulator::CompletedFirmware> completed = CompletedOf(*device, emulator::FirmwareTarget::Core);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].Sections, Received(sections));

    // The device restarts in its application with the new firmware.
    EXPECT_TRUE(device->WaitForForm(Form::Application, std::chrono::seconds(2)));
    EXPECT_EQ(VersionOf(device->Info()), g_ExpectedVersionPV3);
}

TEST_F(FirmwareUpdateTest, ReportCounterWrapsAtByteRangeAcrossSections)
{
    // Starting in Loader form means the program can skip the restart request.
    auto device = AddDevice(DeviceModel::ZTC, Form::Loader);
    KnowDevice(*device);
    // 70000 bytes need 279 reports, so Index passes 255 inside the first section.
    const std::vector<FirmwareSection> sections{{1, Pattern(70000, 4)}, {2, Pattern(600, 5)}};

    StartFirmwareUpdate(UpdateKind::Core, StreamOf(SignedContainer("ZTFW", sections)));

    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->Error, std::nullopt);
    const RequestList requests = Requests(*device);
    // More than 256 reports guarantee that Index wraps at least once.
    ASSERT_GT(requests.size(), 280u);
    // Index is a single byte, so it goes 254, 255, 0, 1 from one report to the next. The final
    // report is skipped because its Index is 0, as the first test's list shows.
    for (std::size_t i = 0; i + 1 < requests.size(); ++i)
        ASSERT_EQ(requests[i][1], static_cast<int>(i % 256)) << "report " << i;
    // Already in its loader: no restart request before the transfer.
    EXPECT_EQ(requests.front()[0], cmd::ImageStart);
    std::vector<emulator::CompletedFirmware> completed = CompletedOf(*device, emulator::FirmwareTarget::Core);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].Sections, Received(sections));
}

// An empty section sends no report, so the first command goes with the first section that has data: the device
// takes any other first report as a transfer that never began.
TEST_F(FirmwareUpdateTest, EmptyFirstSectionLeavesTheFirstCommandToTheNextSection)
{
    // The sections alternate empty and non-empty, with an empty one first. If an empty section
    // opened the transfer, the data would start with a section command.
    auto device = AddDevice(IdentityBuilder(DeviceModel::PV3).Version(1, 9, 9));
    KnowDevice(*device);
    const std::vector<FirmwareSection> sections{{7, {}}, {0x11223344, Pattern(300, 1)}, {9, {}}, {3, Pattern(4, 2)}};

    // The device checks the trailer against the sections it received, and empty ones never reach it.
    FirmwareContainerWriter received("PVFW");
    // This writer holds only the two sections that will actually be sent, and it exists only to
    // compute the digest the device will compute over them.
    received.AddSection(sections[1].Id, sections[1].Data).AddSection(sections[3].Id, sections[3].Data);
    FirmwareContainerWriter writer("PVFW");
    for (const FirmwareSection& section : sections)
        writer.AddSection(section.Id, section.Data);
    // The container carries all four sections but the digest of the two non-empty ones, and it is
    // signed with the case's trusted key.
    writer.AddTrailer(received.SignedDigest()).AddSignature(Key());

    StartFirmwareUpdate(UpdateKind::Core, StreamOf(writer.Bytes()));

    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->Error, std::nullopt);
    // The 4-byte section opens with SectionStart at Index 2 and Length 8, which is its id plus 4
    // bytes. Neither empty section takes an Index.
    EXPECT_EQ(Requests(*device), (RequestList{{cmd::EnterLoader, 0, 0},
                                           {cmd::ImageStart, 0, 252},
                                           {cmd::ImageData, 1, 52},
                                           {cmd::SectionStart, 2, 8},
                                           {cmd::ImageEnd, 0, 20}}));
    std::vector<emulator::CompletedFirmware> completed = CompletedOf(*device, emulator::FirmwareTarget::Core);
    ASSERT_EQ(completed.size(), 1u);
    // Only the two non-empty sections reach the device, in their original order.
    EXPECT_EQ(completed[0].Sections, Received({sections[1], sections[3]}));
}

// A container may come without a trailer: the final report then carries none, and says so with Length 0.
TEST_F(FirmwareUpdateTest, ContainerWithoutATrailerEndsWithAFinalReportOfLengthZero)
{
    auto device = AddDevice(IdentityBuilder(DeviceModel::PV3).Version(1, 9, 9));
    KnowDevice(*device);
    const std::vector<FirmwareSection> sections{{0x11223344, Pattern(100, 1)}};
    FirmwareContainerWriter writer("PVFW");
    // No AddTrailer call is made, so the container is signed with no trailer in it.
    writer.AddSection(sections[0].Id, sections[0].Data).AddSignature(Key());

    StartFirmwareUpdate(UpdateKind::Core, StreamOf(writer.Bytes()));

    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->Error, std::nullopt);
    EXPECT_EQ(Requests(*device),
              (RequestList{{cmd::EnterLoader, 0, 0}, {cmd::ImageStart, 0, 104}, {cmd::ImageEnd, 0, 0}}));
    std::vector<emulator::CompletedFirmware> completed = CompletedOf(*device, emulator::FirmwareTarget::Core);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].Sections, Received(sections));
    // The emulator received no trailer bytes at all.
    EXPECT_TRUE(completed[0].Trailer.empty());
}

// One refused-container case, which becomes a named instance of the parameterised test.
struct ContainerCheck
{
    // Used as the test instance's name, so every case needs a distinct name.
    const char* Name;
    DeviceModel Model;
    // The magic written into the container. A magic that belongs to another device type must be
    // refused.
    std::string Magic;
    // When set, the case's signed container is replaced with one signed by a freshly generated key
    // that the program does not trust.
    bool OtherKey;
    // Any other value truncates the container to that many bytes after it has been built and
    // signed.
    std::size_t CutTo;  // 0: whole
};

class FirmwareContainerRefusedTest : public FirmwareUpdateTest, public ::testing::WithParamInterface<ContainerCheck>
{
};

// Nothing of a container reaches the device before its signature verifies for the device it is meant for.
TEST_P(FirmwareContainerRefusedTest, NothingIsSent)
{
    const ContainerCheck& check = GetParam();
    auto device = AddDevice(check.Model);
    KnowDevice(*device);
    const std::vector<FirmwareSection> sections{{7, Pattern(500, 6)}};
    std::vector<uint8_t> container = SignedContainer(check.Magic, sections);
    if (check.OtherKey)
    {
        // The replacement keeps a correct trailer and digest, so its signature is the only thing
        // that can fail.
        FirmwareSigningKey other = FirmwareSigningKey::Generate();
        FirmwareContainerWriter writer(check.Magic);
        writer.AddSection(7, sections[0].Data);
        writer.AddTrailer(writer.SignedDigest());
        writer.AddSignature(other);
        container = writer.Bytes();
    }
    // Truncation happens after signing, so the file no longer matches its signature or its
    // structure.
    if (check.CutTo != 0)
        container.resize(check.CutTo);

    StartFirmwareUpdate(UpdateKind::Core, StreamOf(container));
    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd();

    ASSERT_TRUE(outcome);
    ASSERT_TRUE(outcome->Error);
    EXPECT_EQ(*outcome->Error, InvalidFileText);
    // Not even EnterLoader goes out, which shows that verification finishes before the device is
    // touched.
    EXPECT_EQ(Requests(*device), RequestList{});
    // The device stays in its application rather than waiting in a loader for firmware that never
    // comes.
    EXPECT_EQ(device->GetForm(), Form::Application);
    EXPECT_EQ(g_UpdateKind.load(), UpdateKind::None);
}

// The cases are: a Zentrovac magic sent to a Pelvoro 3, a Pelvoro magic sent to a Yovenda 4 (whose
// built-in core is the Zentrovac one, as the last suite shows), a container from an untrusted key,
// and a truncated file.
INSTANTIATE_TEST_SUITE_P(
    Containers, FirmwareContainerRefusedTest,
    ::testing::Values(ContainerCheck{"HubMagicForPelvoro3", DeviceModel::PV3, "ZTFW", false, 0},
                      ContainerCheck{"JoystickMagicForYovenda", DeviceModel::YV4, "PVFW", false, 0},
                      ContainerCheck{"SignedWithAnotherKey", DeviceModel::PV3, "PVFW", true, 0},
                      ContainerCheck{"CutInsideTheSection", DeviceModel::ZTC, "ZTFW", false, 510}),
    [](const auto& info) { return std::string(info.param.Name); });

// The device read decides on the core update by itself, starts it from the built-in image, and the next read finds
// the device current.
class AutomaticCoreUpdateTest : public FirmwareUpdateTest, public ::testing::WithParamInterface<Form>
{
};

// KnowDevice is not called here because the read builds the program's picture of the device
// itself.
TEST_P(AutomaticCoreUpdateTest, ReadStartsItAndTheNextReadFindsTheNewVersion)
{
    auto device = AddDevice(IdentityBuilder(DeviceModel::PV3).Version(1, 9, 9), GetParam());
    const std::vector<FirmwareSection> sections{{1, Pattern(1000, 7)}, {2, Pattern(100, 8)}, {3, Pattern(10, 9)}};
    // The built-in Pelvoro 3 core is replaced with a container signed by the case's key, so the
    // update the read starts can be checked section by section.
    InjectFirmwareImage(*FirmwareImageName(FirmwareResourcePelvoro3Core), SignedContainer("PVFW", sections));
    // With this starter set, ReadDevice can start the core update on its own from built-in images.
    SetFirmwareUpdateStarter(&BuiltInFirmwareUpdateStarter());

    {
        // Holding the lock keeps the worker from opening the device, so the kind set by the read
        // is still there to be checked.
        std::lock_guard lock(g_DeviceLock);
        ReadDevice();
        EXPECT_EQ(g_UpdateKind.load(), UpdateKind::Core);
    }
    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->Error, std::nullopt);
    // The update began in loader mode only when the device was already in its loader when it was
    // found.
    EXPECT_EQ(g_LoaderModeAtUpdateStart, GetParam() == Form::Loader);
    // The restart request is sent only when the device starts in its application.
    EXPECT_EQ(Sent(*device, cmd::EnterLoader), GetParam() == Form::Loader ? 0u : 1u);
    ASSERT_TRUE(device->WaitForForm(Form::Application, std::chrono::seconds(2)));

    // Discards the state changes posted so far, so that the check below sees only those from the
    // second read.
    StateChanges();
    ReadDevice();

    // The second read finds the new version, starts nothing, and posts one state change without
    // error.
    EXPECT_EQ(DeviceFirmwareVersion(g_DeviceInfo), g_ExpectedVersionPV3);
    EXPECT_EQ(g_UpdateKind.load(), UpdateKind::None);
    EXPECT_EQ(StateChanges(), std::vector<std::string>{""});
    // Still one completion, because the second read did not update the device again.
    EXPECT_EQ(CompletedOf(*device, emulator::FirmwareTarget::Core).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(FromEitherForm, AutomaticCoreUpdateTest, ::testing::Values(Form::Application, Form::Loader),
                         [](const auto& info) { return info.param == Form::Loader ? "Loader" : "Application"; });

// ---------------------------------------------------------------------------------------------------------------------
// The hub behind a joystick

TEST_F(FirmwareUpdateTest, HubUpdateIsForwardedWithoutRestartingTheJoystick)
{
    auto device = AddDevice(IdentityBuilder(DeviceModel::PV3).Hub(2, 1, 1, 6, 5));
    KnowDevice(*device);
    const std::vector<FirmwareSection> sections{{9, Pattern(400, 10)}, {10, Pattern(20, 11)}};

    // A hub takes Zentrovac containers, even though the device it sits behind is a Pelvoro 3.
    StartFirmwareUpdate(UpdateKind::Hub, StreamOf(SignedContainer("ZTFW", sections)));
    EXPECT_STREQ(g_UpdateName.load(), "Zentrovac");
    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd();

    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->Core);
    EXPECT_EQ(outcome->Error, std::nullopt);
    // HubImageStart replaces EnterLoader and ImageStart, so the joystick is never sent into its
    // loader. The 400-byte section takes 252 and then 152 bytes, the 20-byte section takes 24, and
    // the trailer takes 20.
    EXPECT_EQ(Requests(*device), (RequestList{{cmd::HubImageStart, 0, 252},
                                           {cmd::ImageData, 1, 152},
                                           {cmd::SectionStart, 2, 24},
                                           {cmd::ImageEnd, 0, 20}}));
    EXPECT_EQ(device->GetForm(), Form::Application);
    const auto info = device->Info();
    // The hub's version is read from offset 12 of the identity block.
    EXPECT_EQ(VersionOf(info, 12), g_ExpectedVersionZTC);
    EXPECT_EQ(info[11], 0) << "the hub has left its loader";
}

TEST_F(FirmwareUpdateTest, HubUpdateWithoutAHubSendsNothing)
{
    auto device = AddDevice(DeviceModel::PV3);
    KnowDevice(*device);
    // A joystick's own container would otherwise pass for the missing hub.
    StartFirmwareUpdate(UpdateKind::Hub, StreamOf(SignedContainer("PVFW", {{1, Pattern(100, 12)}})));
    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd();

    ASSERT_TRUE(outcome);
    // The missing hub is reported before any request is sent.
    EXPECT_EQ(outcome->Error, std::string(NoHubAttachedText));
    EXPECT_EQ(Requests(*device), RequestList{});
    EXPECT_EQ(g_UpdateKind.load(), UpdateKind::None);
}

// ---------------------------------------------------------------------------------------------------------------------
// The Pelvoro 4 image

std::array<uint8_t, 32> TlvHashOf(const std::vector<uint8_t>& image, std::size_t bodySize)
{
    // SHA-256 over the first bodySize bytes, which is the body without its TLV area. Offers,
    // stored images and pending confirmations all name an image by this hash.
    return Sha256Of(std::span(image.data(), bodySize));
}

class McubootUpdateTest : public FirmwareUpdateTest
{
protected:
    void SetUp() override
    {
        FirmwareUpdateTest::SetUp();
        m_Device = AddDevice(IdentityBuilder(DeviceModel::PV4).Version(0, 5, 20));
        KnowDevice(*m_Device);
        const std::vector<uint8_t> payload = Pattern(3000, 13);
        m_Image = BuildMcubootImage(payload, McubootVersion{0, 7, 2, 0});
        // The body is rebuilt from the same payload and version only to learn its size, which
        // marks where the hashed part of the image ends.
        m_Hash = TlvHashOf(m_Image, BuildMcubootBody(payload, McubootVersion{0, 7, 2, 0}).size());
    }

    std::shared_ptr<emulator::EmulatedDevice> m_Device;
    std::vector<uint8_t> m_Image;
    std::array<uint8_t, 32> m_Hash{};
};

TEST_F(McubootUpdateTest, OfferedImageIsSentInstalledAndConfirmedByTheNextRead)
{
    StartFirmwareUpdate(UpdateKind::Core, StreamOf(m_Image));
    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd();

    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->Core);
    EXPECT_EQ(outcome->Error, std::nullopt);
    // The program now owes the device a confirmation, and it remembers the image by its hash.
    EXPECT_TRUE(g_ImageConfirmPending.load());
    EXPECT_EQ(std::memcmp(g_ImageHash, m_Hash.data(), m_Hash.size()), 0);

    const RequestList requests = Requests(*m_Device);
    ASSERT_GE(requests.size(), 4u);
    // The offer carries the 32-byte hash.
    EXPECT_EQ(requests.front(), (std::array<int, 3>{cmd::OfferImage, 0, 32}));
    // The first chunk of the file follows the offer in full 252 bytes.
    EXPECT_EQ(requests[1], (std::array<int, 3>{cmd::ImageStart, 0, 252}));
    // The end carries the whole file's digest in its payload while Length stays 0; the device checked it.
    EXPECT_EQ(requests[requests.size() - 2], (std::array<int, 3>{cmd::ImageEnd, 0, 0}));
    // The image is installed only after the whole file has been sent and checked.
    EXPECT_EQ(requests.back(), (std::array<int, 3>{cmd::InstallImage, 0, 0}));
    std::vector<emulator::CompletedFirmware> stored = CompletedOf(*m_Device, emulator::FirmwareTarget::Pelvoro4Image);
    ASSERT_EQ(stored.size(), 1u);
    // The device stores the whole file, TLV area included.
    EXPECT_EQ(stored[0].Image, m_Image);

    // The device restarts with the image's version and waits for the confirmation that the next read sends.
    ASSERT_TRUE(WaitUntil([&] { return VersionOf(m_Device->Info()) == FirmwareVersion{0, 7, 2}; }));
    ASSERT_TRUE(m_Device->WaitForForm(Form::Application, std::chrono::seconds(2)));
    // After its restart the device waits to be confirmed for exactly this image's hash.
    EXPECT_EQ(m_Device->Firmware().PendingConfirmation(), m_Hash);

    // This read sends the confirmation, which clears both the program's pending flag and the
    // device's own.
    ReadDevice();

    EXPECT_FALSE(g_ImageConfirmPending.load());
    EXPECT_EQ(m_Device->Firmware().PendingConfirmation(), std::nullopt);
}

TEST_F(McubootUpdateTest, StoredImageIsActivatedWithoutSendingItAgain)
{
    // The device already holds this image, so its answer to the offer lets the program skip the
    // transfer.
    m_Device->Firmware().SetStoredImage(m_Hash, m_Image);

    StartFirmwareUpdate(UpdateKind::Core, StreamOf(m_Image));
    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd();

    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->Error, std::nullopt);
    EXPECT_EQ(Requests(*m_Device),
              (RequestList{{cmd::OfferImage, 0, 32}, {cmd::ActivateImage, 0, 0}, {cmd::InstallImage, 0, 0}}));
    EXPECT_TRUE(g_ImageConfirmPending.load());
}

TEST_F(McubootUpdateTest, RunningImageFailsEveryAttemptAndInstallsNothing)
{
    m_Device->Firmware().SetRunningImage(m_Hash);

    StartFirmwareUpdate(UpdateKind::Core, StreamOf(m_Image));
    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd();

    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->Error, std::string(FirmwareAlreadyRunningText));
    // Each of the three attempts stops at its offer, and no transfer or install follows.
    EXPECT_EQ(Commands(Requests(*m_Device)), (std::vector<int>{cmd::OfferImage, cmd::OfferImage, cmd::OfferImage}));
    EXPECT_FALSE(g_ImageConfirmPending.load());
    EXPECT_EQ(g_UpdateKind.load(), UpdateKind::None);
}

TEST_F(McubootUpdateTest, ImageWithoutItsOwnHashIsNotOfferedUnderAnEarlierOne)
{
    // A hash left over from an earlier update is placed where the program keeps its pending image
    // hash.
    std::memcpy(g_ImageHash, m_Hash.data(), m_Hash.size());
    std::vector<uint8_t> unhashed = BuildMcubootBody(Pattern(500, 14), McubootVersion{0, 8, 0, 0});
    // The TLV area has a key-hash entry but no hash of the image itself.
    AppendMcubootTlvArea(unhashed, {{kMcubootTlvKeyHash, std::vector<uint8_t>(32)}});

    StartFirmwareUpdate(UpdateKind::Core, StreamOf(unhashed));
    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd();

    ASSERT_TRUE(outcome);
    // The image is refused as an invalid file instead of being offered under the leftover hash,
    // and nothing is sent.
    EXPECT_EQ(outcome->Error, InvalidFileText);
    EXPECT_EQ(Requests(*m_Device), RequestList{});
}

// ---------------------------------------------------------------------------------------------------------------------
// The Bluetooth module

struct BluetoothCase
{
    // Set on the emulated device as the version of the module's loader.
    uint16_t LoaderVersion;
    // The module's version as it appears in the identity block.
    uint16_t ModuleVersion;
    bool Helper;  // the helper goes first
    bool Reset;   // the module is reset after the update
};

class BluetoothUpdateTest : public FirmwareUpdateTest, public ::testing::WithParamInterface<BluetoothCase>
{
};

TEST_P(BluetoothUpdateTest, HelperWhenTheLoaderNeedsItAndResetWhenTheModuleNeedsIt)
{
    const BluetoothCase& c = GetParam();
    // This Pelvoro 3 carries a Bluetooth module.
    auto device = AddDevice(IdentityBuilder(DeviceModel::PV3).Bluetooth(c.ModuleVersion));
    device->Firmware().SetBluetoothLoaderVersion(c.LoaderVersion);
    KnowDevice(*device);
    const std::vector<uint8_t> helper = Pattern(600, 15);
    const std::vector<uint8_t> image = Pattern(1000, 16);
    // The helper is provided as a built-in resource, which is the only place the program takes it
    // from.
    InjectFirmwareImage(*FirmwareImageName(FirmwareResourceBluetoothHelper), helper);

    {
        // The worker cannot open the device while the lock is held, so it cannot end before the state is seen.
        std::lock_guard lock(g_DeviceLock);
        StartBluetoothFirmwareUpdate(StreamOf(image));
        EXPECT_EQ(g_UpdateKind.load(), UpdateKind::Bluetooth);
        EXPECT_STREQ(g_UpdateName.load(), "Bluetooth");
    }
    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd();

    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->Core);
    EXPECT_EQ(outcome->Error, std::nullopt);
    // Every module update opens by asking for the version of the module's loader.
    std::vector<int> expected{cmd::QueryBluetoothLoader};
    // The 600-byte helper fits in a start report and two data reports (252, 252, 96), and it has
    // its own end report.
    if (c.Helper)
        expected.insert(expected.end(), {cmd::BluetoothHelperStart, cmd::ImageData, cmd::ImageData,
                                         cmd::BluetoothImageEnd});
    // The 1000-byte image takes a start report and three data reports (252, 252, 252, 244).
    // Bluetooth reports keep Index 0, as the next test shows.
    expected.insert(expected.end(), {cmd::BluetoothImageStart, cmd::ImageData, cmd::ImageData, cmd::ImageData,
                                     cmd::BluetoothImageEnd});
    if (c.Reset)
        expected.push_back(cmd::ResetBluetooth);
    EXPECT_EQ(Commands(Requests(*device)), expected);

    std::vector<emulator::CompletedFirmware> modules = CompletedOf(*device, emulator::FirmwareTarget::BluetoothModule);
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_EQ(modules[0].Image, image);
    std::vector<emulator::CompletedFirmware> helpers = CompletedOf(*device, emulator::FirmwareTarget::BluetoothHelper);
    // The helper is stored only in the cases that need it.
    ASSERT_EQ(helpers.size(), c.Helper ? 1u : 0u);
    if (c.Helper)
    {
        EXPECT_EQ(helpers[0].Image, helper);
    }
}

// According to the cases, loader versions 0 and 1 need the helper and 2 does not. Modules 15 and 1
// are reset after the update, while 16 and 0 are not.
INSTANTIATE_TEST_SUITE_P(Modules, BluetoothUpdateTest,
                         ::testing::Values(BluetoothCase{1, 15, true, true}, BluetoothCase{2, 15, false, true},
                                           BluetoothCase{2, 1, false, true}, BluetoothCase{2, 16, false, false},
                                           BluetoothCase{0, 0, true, false}),
                         [](const auto& info) {
                             // The name joins both versions, and each case has a different pair,
                             // so the names are unique.
                             return "Loader" + std::to_string(info.param.LoaderVersion) + "Module" +
                                    std::to_string(info.param.ModuleVersion);
                         });

TEST_F(FirmwareUpdateTest, StreamOfTwoFullChunksEndsWithAnEmptyOne)
{
    auto device = AddDevice(IdentityBuilder(DeviceModel::PV3).Bluetooth(16));
    KnowDevice(*device);

    // 504 bytes are exactly two 252-byte chunks, so an empty data report marks the end of the
    // stream. Module 16 needs no reset, so no reset request follows.
    StartBluetoothFirmwareUpdate(StreamOf(Pattern(504, 17)));
    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd();

    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->Error, std::nullopt);
    EXPECT_EQ(Requests(*device), (RequestList{{cmd::QueryBluetoothLoader, 0, 0},
                                           {cmd::BluetoothImageStart, 0, 252},
                                           {cmd::ImageData, 0, 252},
                                           {cmd::ImageData, 0, 0},
                                           {cmd::BluetoothImageEnd, 0, 0}}));
}

TEST_F(FirmwareUpdateTest, EmptyModuleFileFailsBeforeAnythingIsSent)
{
    auto device = AddDevice(IdentityBuilder(DeviceModel::PV3).Bluetooth(16));
    KnowDevice(*device);

    // An empty file is refused before the loader query, which is why the device records nothing.
    StartBluetoothFirmwareUpdate(StreamOf({}));
    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd();

    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->Error, InvalidFileText);
    EXPECT_EQ(Requests(*device), RequestList{});
}

TEST_F(FirmwareUpdateTest, FailedModuleResetAfterASuccessfulUpdateStillReportsSuccess)
{
    auto device = AddDevice(IdentityBuilder(DeviceModel::PV3).Bluetooth(15));
    KnowDevice(*device);
    // Only the module reset fails. Version 15 needs the reset, so the failing call really is made.
    device->Inject(Fault::FailCall(Transfer::SetFeature, cmd::ResetBluetooth));

    StartBluetoothFirmwareUpdate(StreamOf(Pattern(300, 18)));
    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd();

    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->Error, std::nullopt);
    // The failed reset is neither retried nor reported as an error.
    EXPECT_EQ(Sent(*device, cmd::ResetBluetooth), 1u);
    EXPECT_EQ(g_UpdateKind.load(), UpdateKind::None);
}

// ---------------------------------------------------------------------------------------------------------------------
// Attempts

TEST_F(FirmwareUpdateTest, AttemptAfterAFailedEndSendsTheWholeImageAgain)
{
    auto device = AddDevice(IdentityBuilder(DeviceModel::PV3).Bluetooth(16));
    KnowDevice(*device);
    // The first end report fails, which forces a second attempt.
    device->Inject(Fault::FailCall(Transfer::SetOutputReport, cmd::BluetoothImageEnd));
    const std::vector<uint8_t> image = Pattern(700, 19);

    StartBluetoothFirmwareUpdate(StreamOf(image));
    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd();

    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->Error, std::nullopt);
    // Both attempts begin at the start: 700 bytes take a start report and two data reports each,
    // so two attempts give four data reports.
    EXPECT_EQ(Sent(*device, cmd::BluetoothImageStart), 2u);
    EXPECT_EQ(Sent(*device, cmd::ImageData), 4u);
    std::vector<emulator::CompletedFirmware> modules = CompletedOf(*device, emulator::FirmwareTarget::BluetoothModule);
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_EQ(modules[0].Image, image);
}

TEST_F(FirmwareUpdateTest, RetryAfterTheKindWasClearedRunsGuardedAgain)
{
    // A short read timeout ends the stalled attempt quickly, letting the third attempt run within
    // the case's time.
    platform::DeviceTimeouts timeouts = platform::GetDeviceTimeouts();
    timeouts.SyncRead = std::chrono::milliseconds(500);
    platform::SetDeviceTimeouts(timeouts);
    // A hub must be present for a hub update.
    auto device = AddDevice(IdentityBuilder(DeviceModel::PV3).Hub(4, 0, 1, 0, 0));
    KnowDevice(*device);
    const std::vector<FirmwareSection> sections{{3, Pattern(300, 20)}};
    // The first attempt fails at its final report, after the kind was cleared; the second one stalls at its data.
    device->Inject(Fault::FailCall(Transfer::SetOutputReport, cmd::ImageEnd));
    // Together these faults give the following order. Attempt 1 sends HubImageStart, then
    // ImageData (answered), then ImageEnd, which fails. Attempt 2 stalls at its ImageData. Attempt
    // 3 succeeds.
    device->Inject(Fault::NoReply(cmd::ImageData).After(1));

    StartFirmwareUpdate(UpdateKind::Hub, StreamOf(SignedContainer("ZTFW", sections)));
    // The second data report belongs to the second attempt, which is now stalled.
    ASSERT_TRUE(WaitUntil([&] { return Sent(*device, cmd::ImageData) == 2; }));

    // The retry set the kind again after attempt 1 cleared it before its final report.
    EXPECT_EQ(g_UpdateKind.load(), UpdateKind::Hub);
    // While the kind is set, other device commands are refused with the update-in-progress text.
    EXPECT_EQ(ErrorOf([] { SendDeviceCommand(CmdTestCan, true); }), UpdateInProgressText);

    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->Error, std::nullopt);
    // Three starts, one for each attempt.
    EXPECT_EQ(Sent(*device, cmd::HubImageStart), 3u);
    std::vector<emulator::CompletedFirmware> completed = CompletedOf(*device, emulator::FirmwareTarget::Hub);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].Sections, Received(sections));
}

TEST_F(FirmwareUpdateTest, NoRetryOnceAReadHasStartedAnotherUpdate)
{
    // A short read timeout lets the unanswered final report fail soon.
    platform::DeviceTimeouts timeouts = platform::GetDeviceTimeouts();
    timeouts.SyncRead = std::chrono::milliseconds(300);
    platform::SetDeviceTimeouts(timeouts);
    auto device = AddDevice(IdentityBuilder(DeviceModel::PV3).Hub(4, 0, 1, 0, 0));
    KnowDevice(*device);
    // The final report goes out unguarded and its acknowledgement never comes.
    device->Inject(Fault::NoReply(cmd::ImageEnd));

    StartFirmwareUpdate(UpdateKind::Hub, StreamOf(SignedContainer("ZTFW", {{3, Pattern(300, 22)}})));
    ASSERT_TRUE(WaitUntil([&] { return Sent(*device, cmd::ImageEnd) == 1; }));
    // Meanwhile the device's arrival was read and started the module update.
    g_UpdateKind = UpdateKind::Bluetooth;

    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd();
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->Error);
    // The failed attempt was not retried, because another update was already running.
    EXPECT_EQ(Sent(*device, cmd::HubImageStart), 1u);
    EXPECT_EQ(g_UpdateKind.load(), UpdateKind::Bluetooth);
    // Cleared by hand because no worker of that kind exists to clear it.
    g_UpdateKind = UpdateKind::None;
}

TEST_F(FirmwareUpdateTest, ExitStopsTheUpdateAfterTheAttemptUnderWay)
{
    platform::DeviceTimeouts timeouts = platform::GetDeviceTimeouts();
    // The read timeout bounds how long the attempt that is already under way can take.
    timeouts.SyncRead = std::chrono::milliseconds(500);
    platform::SetDeviceTimeouts(timeouts);
    auto device = AddDevice(IdentityBuilder(DeviceModel::PV3).Bluetooth(16));
    KnowDevice(*device);
    // The data reports are not answered, so the attempt hangs at its first one.
    device->Inject(Fault::NoReply(cmd::ImageData).Repeat(0));

    StartBluetoothFirmwareUpdate(StreamOf(Pattern(2000, 21)));
    ASSERT_TRUE(WaitUntil([&] { return Sent(*device, cmd::ImageData) == 1; }));
    // Joining the workers stops the update, and the call returns only after the worker has
    // finished.
    platform::JoinWorkerThreads();

    // Joined: the worker has ended, after one attempt instead of three, and left the application usable.
    EXPECT_EQ(Sent(*device, cmd::BluetoothImageStart), 1u);
    EXPECT_EQ(g_UpdateKind.load(), UpdateKind::None);
    // The end message was posted before the join returned, so a zero wait finds it.
    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd(std::chrono::milliseconds(0));
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->Error);
}

TEST_F(FirmwareUpdateTest, ExitEndsAWaitForALoaderThatNeverComes)
{
    // Far longer than ctest lets the case run: only the stop can end this wait in time.
    platform::DeviceTimeouts timeouts = platform::GetDeviceTimeouts();
    // The loader wait is made far longer than the case may run, so the wait can end in time only
    // through the stop.
    timeouts.LoaderArrival = std::chrono::minutes(10);
    platform::SetDeviceTimeouts(timeouts);
    auto device = AddDevice(IdentityBuilder(DeviceModel::PV3).Version(1, 9, 9));
    KnowDevice(*device);
    // With no delay given, the device never comes back in its loader after EnterLoader.
    device->SetEnterLoaderDelay(std::nullopt);

    StartFirmwareUpdate(UpdateKind::Core, StreamOf(SignedContainer("PVFW", {{1, Pattern(100, 4)}})));
    ASSERT_TRUE(WaitUntil([&] { return Sent(*device, cmd::EnterLoader) == 1; }));
    // The join must end the wait for the loader without waiting the ten minutes.
    platform::JoinWorkerThreads();

    EXPECT_EQ(Sent(*device, cmd::EnterLoader), 1u);
    EXPECT_EQ(g_UpdateKind.load(), UpdateKind::None);
    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd(std::chrono::milliseconds(0));
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->Error);
}

TEST_F(FirmwareUpdateTest, ExitBeforeTheCoreOpenLeavesTheDeviceInItsApplication)
{
    auto device = AddDevice(IdentityBuilder(DeviceModel::PV3).Version(1, 9, 9));
    KnowDevice(*device);
    // The stop is requested before the job runs, as it would be on exit before the worker opened
    // the device.
    std::stop_source exiting;
    exiting.request_stop();
    // The job is built by hand, as a start would build it, so that the worker routine can run on
    // this thread.
    FirmwareJob job;
    job.Routine = &UpdateFromContainer;
    job.Image = StreamOf(SignedContainer("PVFW", {{1, Pattern(100, 4)}}));
    job.Context.Kind = UpdateKind::Core;
    job.Context.Type = DeviceType::PV3;
    job.Context.Info = g_DeviceInfo;
    job.Context.Stop = exiting.get_token();
    // Set as a start would set it, so the test can check that the worker clears it.
    g_UpdateKind = UpdateKind::Core;

    // Runs to its end here, with no worker thread involved.
    FirmwareUpdateThread(job);

    // Not sent into its loader, where it would sit without firmware being sent.
    EXPECT_EQ(Requests(*device), RequestList{});
    EXPECT_EQ(device->GetForm(), Form::Application);
    EXPECT_EQ(g_UpdateKind.load(), UpdateKind::None);
    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd(std::chrono::milliseconds(0));
    ASSERT_TRUE(outcome);
    // Even a stopped core update posts its end message, as a core update and with an error.
    EXPECT_TRUE(outcome->Core);
    EXPECT_TRUE(outcome->Error);
}

// ---------------------------------------------------------------------------------------------------------------------
// Built-in images

TEST_F(FirmwareUpdateTest, MissingBuiltInImageFailsBeforeAnythingChanges)
{
    // Skipped when the build carries images, because then a start would find one.
    if (!EmbeddedFirmwareImageNames().empty())
        GTEST_SKIP() << "this build carries firmware images";
    auto device = AddDevice(IdentityBuilder(DeviceModel::PV3).Version(1, 9, 9));
    KnowDevice(*device);

    // A start with no built-in image fails at once with its own error text.
    EXPECT_EQ(ErrorOf([] { StartCoreFirmwareUpdate(); }), FirmwareImageMissingText);

    EXPECT_EQ(g_UpdateKind.load(), UpdateKind::None);
    // No state change is posted, because the update never began.
    EXPECT_EQ(StateChanges(), std::vector<std::string>{});
    EXPECT_EQ(Requests(*device), RequestList{});
}

TEST_F(FirmwareUpdateTest, ReadShowsAMissingBuiltInImageOnceAndSendsNoFirmware)
{
    if (!EmbeddedFirmwareImageNames().empty())
        GTEST_SKIP() << "this build carries firmware images";
    auto device = AddDevice(IdentityBuilder(DeviceModel::PV3).Version(1, 9, 9));
    SetFirmwareUpdateStarter(&BuiltInFirmwareUpdateStarter());

    // The first read reports the missing image in its state change.
    ReadDevice();
    EXPECT_EQ(StateChanges(), std::vector<std::string>{FirmwareImageMissingText});
    // The next read does not repeat the error, so the missing image is shown only once.
    ReadDevice();
    EXPECT_EQ(StateChanges(), std::vector<std::string>{""});

    EXPECT_EQ(g_UpdateKind.load(), UpdateKind::None);
    // The device is never sent into its loader for an image that does not exist.
    EXPECT_EQ(Sent(*device, cmd::EnterLoader), 0u);
    EXPECT_EQ(device->GetForm(), Form::Application);
}

TEST_F(FirmwareUpdateTest, CoreUpdateWithoutADeviceFailsBeforeAnythingChanges)
{
    // With no device known, a core start fails before it looks for an image.
    g_DeviceType = DeviceType::None;
    EXPECT_EQ(ErrorOf([] { StartCoreFirmwareUpdate(); }), NoDeviceText);
    EXPECT_EQ(g_UpdateKind.load(), UpdateKind::None);
    EXPECT_EQ(StateChanges(), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------------------------------------------------
// The update's state at the moment each report crosses the link

// What the program showed when a request went to the device.
struct RequestMoment
{
    // The command byte of the outgoing report.
    int Command;
    // The update kind the program held when the report went out.
    UpdateKind Kind;
    // The progress the program showed when the report went out.
    int Progress;
};

// Puts a forwarding backend in front of the fixture's backend, so every outgoing report is
// recorded with the program's kind and progress at that moment.
class FirmwareUpdateMomentTest : public FirmwareUpdateTest
{
protected:
    void SetUp() override
    {
        FirmwareUpdateTest::SetUp();
        // From here on, all HID traffic passes through m_Watched, which forwards it to m_Backend.
        platform::SetHidBackend(&m_Watched);
    }

    std::vector<RequestMoment> Moments()
    {
        // A copy is taken under the mutex, because Observe appends from the sending thread.
        std::lock_guard lock(m_Mutex);
        return m_Moments;
    }
    // The progress shown at each request of these commands, in order.
    std::vector<int> ProgressAt(std::initializer_list<int> commands)
    {
        std::vector<int> progress;
        for (const RequestMoment& moment : Moments())
            if (std::find(commands.begin(), commands.end(), moment.Command) != commands.end())
                progress.push_back(moment.Progress);
        return progress;
    }
    // Runs once, on the sending thread, just before the first request of this command goes out.
    void AtFirst(int command, std::function<void()> action)
    {
        // Only one action is pending at a time, and setting a new one replaces the old.
        std::lock_guard lock(m_Mutex);
        m_AtCommand = command;
        m_Action = std::move(action);
    }

private:
    // The command is taken from byte 1 of the report.
    void Observe(std::span<const std::uint8_t, platform::HidConnection::ReportSize> report)
    {
        std::function<void()> action;
        {
            std::lock_guard lock(m_Mutex);
            // The kind and progress are read just before the report is forwarded, which is the
            // state the device's reaction would meet.
            m_Moments.push_back({report[1], g_UpdateKind.load(), g_UpdateProgress.load()});
            if (report[1] == m_AtCommand)
                action = std::exchange(m_Action, nullptr);
        }
        // The action runs after the lock is released, so it may do anything that does not need
        // this fixture's mutex held.
        if (action)
            action();
    }

    std::mutex m_Mutex;
    std::vector<RequestMoment> m_Moments;
    // No report command is negative, so -1 matches nothing until AtFirst sets a command.
    int m_AtCommand = -1;
    std::function<void()> m_Action;
    // m_Watched is declared last, so it is built after the mutex and the other members it uses.
    ForwardingBackend m_Watched{m_Backend, RequestObserver([this](auto report) { Observe(report); })};
};

class ContainerKindMomentTest : public FirmwareUpdateMomentTest, public ::testing::WithParamInterface<UpdateKind>
{
};

// The device restarts on the final report, and its arrival must find no update running: the kind is cleared just
// before that report goes out, and not earlier.
TEST_P(ContainerKindMomentTest, TheKindIsClearedJustBeforeTheFinalReport)
{
    const UpdateKind kind = GetParam();
    // The device has both a core and a hub, so either kind of update can run on it.
    auto device = AddDevice(IdentityBuilder(DeviceModel::PV3).Version(1, 9, 9).Hub(2, 0, 1, 6, 5));
    KnowDevice(*device);
    const std::vector<FirmwareSection> sections{{1, Pattern(300, 1)}, {2, Pattern(20, 2)}};

    // The magic follows the kind: Zentrovac for the hub, Pelvoro for the core.
    StartFirmwareUpdate(kind, StreamOf(SignedContainer(kind == UpdateKind::Hub ? "ZTFW" : "PVFW", sections)));
    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->Error, std::nullopt);

    const std::vector<RequestMoment> moments = Moments();
    ASSERT_GE(moments.size(), 4u);
    EXPECT_EQ(moments.back().Command, cmd::ImageEnd);
    // Only the final report goes out with no update running. Every earlier one carries the case's
    // kind.
    EXPECT_EQ(moments.back().Kind, UpdateKind::None);
    for (std::size_t i = 0; i + 1 < moments.size(); ++i)
        EXPECT_EQ(moments[i].Kind, kind) << "request " << i << ", command " << moments[i].Command;
}

INSTANTIATE_TEST_SUITE_P(Containers, ContainerKindMomentTest, ::testing::Values(UpdateKind::Core, UpdateKind::Hub),
                         [](const auto& info) { return info.param == UpdateKind::Core ? "Core" : "Hub"; });

// A stream's progress moves with every data report, from 0 at the start of a new update whatever the last one
// left behind.
TEST_F(FirmwareUpdateMomentTest, ModuleProgressStartsAtZeroAndMovesWithEveryReport)
{
    auto device = AddDevice(IdentityBuilder(DeviceModel::PV3).Bluetooth(16));
    // Loader version 2 needs no helper, so only the module's own stream is measured.
    device->Firmware().SetBluetoothLoaderVersion(2);
    KnowDevice(*device);
    // A leftover value from an earlier update, which the new update must replace with 0.
    g_UpdateProgress = 77;

    StartBluetoothFirmwareUpdate(StreamOf(Pattern(1500, 16)));
    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->Error, std::nullopt);

    ASSERT_FALSE(Moments().empty());
    // The loader query is already sent with progress 0.
    EXPECT_EQ(Moments().front().Progress, 0);
    // Chunks start at 0, 252, 504, 756, 1008 and 1260 of 1500 bytes.
    EXPECT_EQ(ProgressAt({cmd::BluetoothImageStart, cmd::ImageData}), (std::vector<int>{0, 16, 33, 50, 67, 84}));
}

TEST_F(FirmwareUpdateMomentTest, ImageProgressStartsAtZeroAndMovesWithEveryReport)
{
    auto device = AddDevice(IdentityBuilder(DeviceModel::PV4).Version(0, 5, 20));
    KnowDevice(*device);
    const std::vector<uint8_t> image = BuildMcubootImage(Pattern(1000, 17), McubootVersion{0, 6, 1, 0});
    g_UpdateProgress = 77;

    StartFirmwareUpdate(UpdateKind::Core, StreamOf(image));
    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->Error, std::nullopt);

    ASSERT_FALSE(Moments().empty());
    // The offer is sent first, and progress is already reset to 0 when it goes out.
    EXPECT_EQ(Moments().front().Command, cmd::OfferImage);
    EXPECT_EQ(Moments().front().Progress, 0);
    std::vector<int> expected;
    // One value for each 252-byte chunk, computed from where the chunk starts, rounded down.
    for (std::size_t position = 0; position < image.size(); position += 252)
        expected.push_back(static_cast<int>(position * 100 / image.size()));
    // When the size is a multiple of 252, an extra empty data report closes the stream at 100.
    if (image.size() % 252 == 0)
        expected.push_back(100);
    EXPECT_EQ(ProgressAt({cmd::ImageStart, cmd::ImageData}), expected);
}

struct ModuleResetCase
{
    // Used as the test instance's name.
    const char* Name;
    std::uint16_t VersionAtStart;  // the module's version when the update started
    std::uint16_t VersionLater;    // what the identity block holds by the end (a removal zeroes it)
    bool Reset;
};

class ModuleResetMomentTest : public FirmwareUpdateMomentTest, public ::testing::WithParamInterface<ModuleResetCase>
{
};

// Whether the module is reset after its update is decided by the version it had when the update started, not by
// whatever the identity block holds once the transfer is done.
TEST_P(ModuleResetMomentTest, TheResetFollowsTheModuleAtTheStart)
{
    const ModuleResetCase& c = GetParam();
    auto device = AddDevice(IdentityBuilder(DeviceModel::PV3).Bluetooth(c.VersionAtStart));
    device->Firmware().SetBluetoothLoaderVersion(2);
    KnowDevice(*device);
    // As the module's stream starts, the program's picture of the module changes to VersionLater,
    // as a removal or a new read might change it.
    AtFirst(cmd::BluetoothImageStart, [&] { g_DeviceInfo.BluetoothVersion = c.VersionLater; });

    StartBluetoothFirmwareUpdate(StreamOf(Pattern(600, 18)));
    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->Error, std::nullopt);

    // The change made during the transfer is still there at the end.
    EXPECT_EQ(g_DeviceInfo.BluetoothVersion, c.VersionLater);
    // The reset follows VersionAtStart and ignores VersionLater.
    EXPECT_EQ(Sent(*device, cmd::ResetBluetooth), c.Reset ? 1u : 0u);
}

// Version 10 at the start needs the reset even though it is later zeroed, while 16 at the start
// needs none even though it is later reported as 10.
INSTANTIATE_TEST_SUITE_P(Modules, ModuleResetMomentTest,
                         ::testing::Values(ModuleResetCase{"OldModuleForgottenByARemoval", 10, 0, true},
                                           ModuleResetCase{"CurrentModuleReportedOldLater", 16, 10, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------------------------------------------------
// The built-in image of each device type

struct BuiltInImageCase
{
    // Used as the test instance's name.
    const char* Name;
    DeviceModel Model;
    // The completion list in which the image must appear.
    emulator::FirmwareTarget Target;
    int Image;  // the resource the device must receive
};

class BuiltInCoreImageTest : public FirmwareUpdateTest, public ::testing::WithParamInterface<BuiltInImageCase>
{
};

TEST_P(BuiltInCoreImageTest, EachTypeGetsItsOwnImage)
{
    const BuiltInImageCase& c = GetParam();
    // Every built-in image is present and different, so a wrong choice shows in what the device stores.
    const std::vector<FirmwareSection> pelvoro3{{1, Pattern(400, 40)}};
    const std::vector<FirmwareSection> zentrovac{{2, Pattern(500, 41)}};
    const std::vector<uint8_t> pelvoro4Payload = Pattern(700, 42);
    InjectFirmwareImage(*FirmwareImageName(FirmwareResourcePelvoro3Core), SignedContainer("PVFW", pelvoro3));
    InjectFirmwareImage(*FirmwareImageName(FirmwareResourceZentrovacCore), SignedContainer("ZTFW", zentrovac));
    InjectFirmwareImage(*FirmwareImageName(FirmwareResourcePelvoro4Core),
                        BuildMcubootImage(pelvoro4Payload, McubootVersion{0, 6, 1, 0}));
    // Version 0.0.1 makes each device older than any of the images.
    auto device = AddDevice(IdentityBuilder(c.Model).Version(0, 0, 1));
    KnowDevice(*device);

    // The start picks the built-in image from the device type the program knows.
    StartCoreFirmwareUpdate();
    std::optional<UpdateOutcome> outcome = WaitForUpdateEnd();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->Error, std::nullopt);

    std::vector<emulator::CompletedFirmware> completed = CompletedOf(*device, c.Target);
    ASSERT_EQ(completed.size(), 1u);
    // For Pelvoro 4 only the body at the start of the stored file is compared, and the rest of the
    // file is not checked.
    if (c.Image == FirmwareResourcePelvoro4Core)
    {
        const std::vector<uint8_t> body = BuildMcubootBody(pelvoro4Payload, McubootVersion{0, 6, 1, 0});
        ASSERT_GE(completed[0].Image.size(), body.size());
        EXPECT_TRUE(std::equal(body.begin(), body.end(), completed[0].Image.begin()));
    }
    else
    {
        EXPECT_EQ(completed[0].Sections,
                  Received(c.Image == FirmwareResourcePelvoro3Core ? pelvoro3 : zentrovac));
    }
}

// The Yovenda 4 takes the Zentrovac core and stores it as core firmware.
INSTANTIATE_TEST_SUITE_P(
    Types, BuiltInCoreImageTest,
    ::testing::Values(
        BuiltInImageCase{"Pelvoro3", DeviceModel::PV3, emulator::FirmwareTarget::Core, FirmwareResourcePelvoro3Core},
        BuiltInImageCase{"Zentrovac", DeviceModel::ZTC, emulator::FirmwareTarget::Core, FirmwareResourceZentrovacCore},
        BuiltInImageCase{"Pelvoro4", DeviceModel::PV4, emulator::FirmwareTarget::Pelvoro4Image,
                         FirmwareResourcePelvoro4Core},
        BuiltInImageCase{"Yovenda4", DeviceModel::YV4, emulator::FirmwareTarget::Core, FirmwareResourceZentrovacCore}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
