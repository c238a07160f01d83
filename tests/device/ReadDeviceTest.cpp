/*
 * Tests ReadDevice and its helpers against emulated devices. The cases cover forgetting everything
 * when no device is present, the loader and joystick forms, the version comparisons that start
 * automatic updates, settings and action data read in chunks, retries after faults, cleanup of
 * serial numbers, Bluetooth and hub update decisions with the host's question, confirmation of an
 * installed image, and the program time a silent device may take. Each case arranges an identity
 * or settings store, may inject faults, calls ReadDevice, and then checks the globals,
 * RecordingHost questions, RecordingStarter starts, posted state changes and the device's transfer
 * log. A read makes up to 21 attempts, each beginning with a ReadInfo request, before it posts its
 * failure once.
 */
#include "device/ReadDevice.h"

#include "device/DeviceErrors.h"
#include "device/DeviceIdentity.h"
#include "device/DeviceState.h"
#include "model/DeviceSettings.h"
#include "platform/DeviceTimeouts.h"
#include "tests/device/DeviceTransferFixture.h"
#include "tests/device/ForwardingHidBackend.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using emulator::DeviceModel;
using emulator::Fault;
using emulator::Form;
using emulator::Transfer;

// The UTF-8 bytes of U+FFFD, which the expected serial numbers hold in place of each malformed
// byte or control character.
constexpr const char* ReplacementCharacter = "\xEF\xBF\xBD";

std::size_t Count(emulator::EmulatedDevice& device, Transfer kind, std::uint8_t command)
{
    return device.Log().Find(kind, command).size();
}

// The feature replies of this command carry length as their Length byte, on every read.
Fault FeatureReplyLength(std::uint8_t command, std::uint8_t length, int times = 0)
{
    // With times 0 the fault applies to every read, so an attempt can never succeed. The serial
    // cases pass 1 so that only the first info reply is cut.
    Fault fault = Fault::ReplyLength(command, length).Repeat(times);
    // Aims the fault at the GetFeature reply the program reads, not at the request that asked for
    // it.
    fault.On = Transfer::GetFeature;
    return fault;
}

// Copies the settings block into a vector, so blocks compare byte for byte and a failure prints
// the contents.
std::vector<uint8_t> BlockOf(const DeviceSettings& settings)
{
    return {settings.Block().begin(), settings.Block().end()};
}

class ReadDeviceTest : public DeviceTransferTest
{
};

TEST_F(ReadDeviceTest, WithoutDeviceEverythingIsForgottenAndNothingIsPosted)
{
    // Sets values a previous device could have left, so the case shows that each of them is reset.
    g_DeviceType = DeviceType::PV4;
    g_SerialNumber = "PV4-1";
    g_ConfigurationName = "Bedroom";
    g_Settings.Actions[0] = "[Joystick Mode]";

    ReadDevice();

    EXPECT_EQ(g_DeviceType, DeviceType::None);
    EXPECT_EQ(g_SerialNumber, "");
    EXPECT_EQ(g_ConfigurationName, "");
    const DeviceSettings noDevice;
    EXPECT_EQ(BlockOf(g_Settings), BlockOf(noDevice));
    EXPECT_TRUE(std::equal(std::begin(g_Settings.Actions), std::end(g_Settings.Actions), std::begin(noDevice.Actions)));
    EXPECT_TRUE(TakeStateChanges().empty());
}

TEST_F(ReadDeviceTest, JoystickModeIsReportedOnceWithoutQuestionOrUpdate)
{
    // In joystick form the serial comes from the USB string rather than from the identity block's
    // "2346", and the outdated version and Bluetooth module lead to no question and no update.
    AddDevice(IdentityBuilder(DeviceModel::PV3).Version(1, 9, 9).Bluetooth(10).Serial("2346"), Form::Joystick);

    ReadDevice();

    EXPECT_EQ(TakeStateChanges(), std::vector<std::string>{""});
    EXPECT_TRUE(g_JoystickMode);
    EXPECT_FALSE(g_LoaderMode);
    EXPECT_EQ(g_DeviceType, DeviceType::PV3);
    EXPECT_EQ(g_SerialNumber, "EMU10001");
    EXPECT_TRUE(m_Host.Questions.empty());
    EXPECT_TRUE(m_Starter.Started.empty());
}

TEST_F(ReadDeviceTest, LoaderGivesOnlyTheFirstEightIdentityBytesAndStartsTheCoreUpdate)
{
    IdentityBuilder identity(DeviceModel::PV3);
    // Version 1.9.10 needs no core update in application form (see the version cases), so the
    // start here comes from the loader form itself.
    identity.Version(1, 9, 10).Options(0x20).Bluetooth(10).Hub(2, 1, 1, 0, 0).Serial("2346");
    AddDevice(identity, Form::Loader);

    ReadDevice();

    EXPECT_TRUE(g_LoaderMode);
    const auto* info = reinterpret_cast<const uint8_t*>(&g_DeviceInfo);
    EXPECT_EQ(HexBytes({info, 8}), HexBytes({identity.Identity.Info.data(), 8}));
    // Only the first 8 bytes of the identity block are copied. Every byte after them must stay
    // zero, not keep the later fields.
    EXPECT_TRUE(std::all_of(info + 8, info + sizeof(DeviceInfo), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(m_Starter.Started, std::vector{AutomaticUpdate::Core});
    EXPECT_EQ(TakeStateChanges(), std::vector<std::string>{""});
}

TEST_F(ReadDeviceTest, WithoutAnInstalledStarterAnOutdatedDeviceIsReadAndNothingStarts)
{
    // Without a starter, even an outdated core, an outdated module, a hub and a pending UpdateAll
    // lead to no question and no start. The read itself still succeeds.
    SetFirmwareUpdateStarter(nullptr);
    AddDevice(IdentityBuilder(DeviceModel::PV3).Version(1, 9, 9).Bluetooth(16).Serial("2346").Hub(2, 1, 1, 0, 0));
    m_Host.UpdateAll = true;

    ReadDevice();

    EXPECT_EQ(g_UpdateKind.load(), UpdateKind::None);
    EXPECT_TRUE(m_Starter.Started.empty());
    EXPECT_TRUE(m_Host.Questions.empty());
    EXPECT_EQ(g_SerialNumber, "2346");
    EXPECT_EQ(TakeStateChanges(), std::vector<std::string>{""});
}

// The General page shows what ReadDeviceInfo throws, so a reply that does not match says so in words.
TEST_F(ReadDeviceTest, ReadDeviceInfoNamesAReplyThatDoesNotMatch)
{
    auto device = AddDevice(DeviceModel::PV3);
    // A Length of 7 is shorter than the info block's first fields, so ReadDeviceInfo throws
    // UnexpectedReplyText.
    device->Inject(FeatureReplyLength(CmdInfo, 7));

    EXPECT_EQ(ErrorOf([] { ReadDeviceInfo(); }), UnexpectedReplyText);
}

struct VersionCase
{
    DeviceModel Model;
    uint16_t Major, Minor, Patch;
    bool CoreUpdate;
    bool Newer;
};

class ReadDeviceVersionTest : public ReadDeviceTest, public ::testing::WithParamInterface<VersionCase>
{
};

// Each model has an expected version. Older firmware starts the core update, newer firmware sets
// g_DeviceFirmwareNewer, and an equal version does neither. For PV3, 1.9.9 is older, 1.9.10 is
// equal, 1.10.0 is newer, and 0.255.255 is older because the major part is compared first.
TEST_P(ReadDeviceVersionTest, ComparesTheFirmwareWithTheExpectedVersion)
{
    const VersionCase& c = GetParam();
    AddDevice(IdentityBuilder(c.Model).Version(c.Major, c.Minor, c.Patch));

    ReadDevice();

    const std::string version =
        std::to_string(c.Major) + "." + std::to_string(c.Minor) + "." + std::to_string(c.Patch);
    EXPECT_EQ(FormatFirmwareVersion(), version);
    EXPECT_EQ(g_DeviceFirmwareNewer, c.Newer);
    EXPECT_EQ(m_Starter.Started, c.CoreUpdate ? std::vector{AutomaticUpdate::Core} : std::vector<AutomaticUpdate>{});
    EXPECT_EQ(TakeStateChanges(), std::vector<std::string>{""});
}

INSTANTIATE_TEST_SUITE_P(Versions, ReadDeviceVersionTest,
                         ::testing::Values(VersionCase{DeviceModel::PV3, 1, 9, 9, true, false},
                                           VersionCase{DeviceModel::PV3, 1, 9, 10, false, false},
                                           VersionCase{DeviceModel::PV3, 1, 10, 0, false, true},
                                           VersionCase{DeviceModel::PV3, 0, 255, 255, true, false},
                                           VersionCase{DeviceModel::PV4, 0, 6, 1, false, false},
                                           VersionCase{DeviceModel::PV4, 0, 5, 20, true, false},
                                           VersionCase{DeviceModel::ZTC, 1, 6, 5, true, false},
                                           VersionCase{DeviceModel::YV4, 1, 6, 6, false, false},
                                           VersionCase{DeviceModel::YV4, 2, 0, 0, false, true}),
                         [](const auto& info) {
                             // Builds the test name from the model name and the version parts
                             // joined by underscores, since gtest accepts only letters, digits and
                             // underscores in parameter names.
                             const VersionCase& c = info.param;
                             return DeviceTypeName(int(c.Model)) + "_" + std::to_string(c.Major) + "_" + std::to_string(c.Minor) + "_" +
                                    std::to_string(c.Patch);
                         });

// ZTC and YV4 receive only the identity request, and g_Settings ends as validated defaults. Each
// loop unplugs its device, so the next model is the only one present.
TEST_F(ReadDeviceTest, HubsAreNotAskedForSettingsAndKeepValidatedDefaults)
{
    for (DeviceModel model : {DeviceModel::ZTC, DeviceModel::YV4})
    {
        auto device = AddDevice(model);
        ReadDevice();
        device->Unplug();

        EXPECT_EQ(Count(*device, Transfer::GetFeature, emulator::command::Info), 1u);
        EXPECT_EQ(Count(*device, Transfer::GetFeature, emulator::command::Settings), 0u);
        DeviceSettings defaults;
        defaults.Validate();
        EXPECT_EQ(BlockOf(g_Settings), BlockOf(defaults));
        EXPECT_EQ(TakeStateChanges(), std::vector<std::string>{""});
    }
}

TEST_F(ReadDeviceTest, JoystickSettingsActionsAndNameComeFromTheDevice)
{
    auto device = AddDevice(DeviceModel::PV4);
    emulator::SettingsStore store;
    store.Block[16] = 55;                                      // Brightness
    store.Block[42] = SettingsFlag::ConfigurationNameStored;  // Flags
    std::memcpy(&store.Block[46], "KPU", 3);
    // The name "Bed", then at offset 4 a text run "Hi" for slot 2; slot 1 is a catalogue action.
    store.Data = {3, 'B', 'e', 'd', 2, 'H', 'i'};
    store.SetDataLength(static_cast<uint32_t>(store.Data.size()));
    store.Table[1 * 4] = 6;  // [Joystick Mode]
    store.Table[1 * 4 + 1] = 2;
    store.Table[1 * 4 + 2] = 3;
    // Four table bytes per slot, the kind first and the data offset little-endian in bytes 2 and
    // 3, as in StoreWithData. Slot 2 has kind 8 and offset 4.
    store.Table[2 * 4] = 8;
    store.Table[2 * 4 + 2] = 4;
    device->SetSettings(store);

    ReadDevice();

    EXPECT_EQ(g_Settings.Brightness, 55);
    EXPECT_EQ(std::string(g_Settings.ConfigurationCode, 3), "KPU");
    // The announced length equals the 7 data bytes stored.
    EXPECT_EQ(g_Settings.ActionDataLength, 7u);
    EXPECT_EQ(g_ConfigurationName, "Bed");
    EXPECT_EQ(g_Settings.Actions[0], "");
    EXPECT_EQ(g_Settings.Actions[1], "[Joystick Mode]");
    EXPECT_EQ(g_Settings.Actions[2], "Hi");
    EXPECT_EQ(TakeStateChanges(), std::vector<std::string>{""});
}

// A fault in the middle of a read costs that attempt only: the next one reads everything anew, and what stays is the
// device's settings exactly, with nothing of the failed attempt mixed in.
TEST_F(ReadDeviceTest, AReadThatFailsOnceMidwayEndsWithExactlyTheDevicesSettings)
{
    auto device = AddDevice(DeviceModel::PV3);
    emulator::SettingsStore store;
    store.Block[16] = 55;                                      // Brightness
    store.Block[42] = SettingsFlag::ConfigurationNameStored;  // Flags
    std::memcpy(&store.Block[46], "KPU", 3);
    // The name "Bed", then at offset 4 a text run of 290 letters for slot 2: two action-data chunks.
    std::string text;
    for (int i = 0; i < 290; ++i)
        text += static_cast<char>('a' + i % 26);
    // The data is 296 bytes in all (6 header bytes plus 290 letters), more than one 252-byte
    // chunk.
    store.Data = {3, 'B', 'e', 'd', 0xA2, 0x02};
    store.Data.insert(store.Data.end(), text.begin(), text.end());
    store.SetDataLength(static_cast<uint32_t>(store.Data.size()));
    store.Table[1 * 4] = 6;  // [Joystick Mode]
    store.Table[1 * 4 + 1] = 2;
    store.Table[1 * 4 + 2] = 3;
    store.Table[2 * 4] = 8;
    store.Table[2 * 4 + 2] = 4;
    device->SetSettings(store);
    // The second action-data chunk of the first attempt fails.
    device->Inject(Fault::FailCall(Transfer::GetFeature, emulator::command::ActionData).After(1));

    ReadDevice();

    EXPECT_EQ(TakeStateChanges(), std::vector<std::string>{""});
    // Two ReadInfo requests: the attempt that failed and the retry.
    EXPECT_EQ(Count(*device, Transfer::SetFeature, emulator::command::ReadInfo), 2u);
    EXPECT_EQ(g_Settings.Brightness, 55);
    EXPECT_EQ(std::string(g_Settings.ConfigurationCode, 3), "KPU");
    EXPECT_EQ(g_Settings.ActionDataLength, 296u);
    EXPECT_EQ(g_ConfigurationName, "Bed");
    EXPECT_EQ(g_Settings.Actions[0], "");
    EXPECT_EQ(g_Settings.Actions[1], "[Joystick Mode]");
    EXPECT_EQ(g_Settings.Actions[2], text);
    // The slots after 2 are all empty, so nothing from the failed attempt is mixed in.
    for (std::size_t slot = 3; slot < std::size(g_Settings.Actions); ++slot)
        EXPECT_EQ(g_Settings.Actions[slot], "") << "slot " << slot;

    // A read without the fault gives the same record, byte for byte.
    const std::vector<uint8_t> block = BlockOf(g_Settings);
    ReadDevice();
    EXPECT_EQ(BlockOf(g_Settings), block);
}

struct DataLengthCase
{
    uint32_t Length;
    std::vector<std::array<int, 2>> Chunks;  // index, length of each action-data reply read
};

class ReadDeviceDataLengthTest : public ReadDeviceTest, public ::testing::WithParamInterface<DataLengthCase>
{
};

// Action data is requested in chunks of at most 252 bytes, indexed from 0. For 3072, that is 12
// full chunks and a last one of 3072 - 12 × 252 = 48 bytes.
TEST_P(ReadDeviceDataLengthTest, ReadsTheActionDataInChunksForTheAnnouncedLength)
{
    const DataLengthCase& c = GetParam();
    auto device = AddDevice(DeviceModel::PV3);
    emulator::SettingsStore store;
    store.SetDataLength(c.Length);
    // The stored data is capped at 4096 bytes, so the 0x80000000 case does not allocate its
    // announced length. That case requests no chunk at all.
    store.Data.assign(std::min<uint32_t>(c.Length, 4096), 0);
    device->SetSettings(store);

    ReadDevice();

    std::vector<std::array<int, 2>> chunks;
    for (const auto& reply : device->Log().Find(Transfer::GetFeature, emulator::command::ActionData))
        chunks.push_back({reply.Index(), reply.Length()});
    EXPECT_EQ(chunks, c.Chunks);
    EXPECT_EQ(TakeStateChanges(), std::vector<std::string>{""});
}

INSTANTIATE_TEST_SUITE_P(Lengths, ReadDeviceDataLengthTest,
                         ::testing::Values(DataLengthCase{0, {}}, DataLengthCase{1, {{0, 1}}},
                                           DataLengthCase{252, {{0, 252}}},
                                           DataLengthCase{253, {{0, 252}, {1, 1}}},
                                           DataLengthCase{3072, {{0, 252}, {1, 252}, {2, 252}, {3, 252}, {4, 252},
                                                                 {5, 252}, {6, 252}, {7, 252}, {8, 252}, {9, 252},
                                                                 {10, 252}, {11, 252}, {12, 48}}},
                                           // Taken as signed: a "negative" length reads nothing.
                                           DataLengthCase{0x80000000u, {}}),
                         [](const auto& info) { return "Length" + std::to_string(info.param.Length); });

// Replies from a confused device: each fails every attempt, and the read ends with its message.
struct GarbageCase
{
    const char* Name;
    std::function<void(emulator::EmulatedDevice&)> Arrange;
};

class ReadDeviceGarbageTest : public ReadDeviceTest, public ::testing::WithParamInterface<GarbageCase>
{
};

TEST_P(ReadDeviceGarbageTest, FailsEveryAttemptAndReportsTheFailure)
{
    auto device = AddDevice(DeviceModel::PV3);
    GetParam().Arrange(*device);

    ReadDevice();

    EXPECT_EQ(TakeStateChanges(), std::vector<std::string>{ReadSettingsFailedText});
    // 21 ReadInfo requests means every attempt was made before the failure was posted.
    EXPECT_EQ(Count(*device, Transfer::SetFeature, emulator::command::ReadInfo), 21u);
}

// Points table slot 0 at the given offset with the given kind. With 3 data bytes, offset 10 lies
// past the end of the data.
emulator::SettingsStore StoreWithData(std::vector<uint8_t> data, uint8_t kind, uint16_t offset)
{
    emulator::SettingsStore store;
    store.Data = std::move(data);
    store.SetDataLength(static_cast<uint32_t>(store.Data.size()));
    store.Table[0] = kind;
    store.Table[2] = static_cast<uint8_t>(offset);
    store.Table[3] = static_cast<uint8_t>(offset >> 8);
    return store;
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReadDeviceGarbageTest,
    ::testing::Values(
        GarbageCase{"InfoShorterThanItsFirstFields",
                    [](emulator::EmulatedDevice& d) {
                        d.Inject(FeatureReplyLength(emulator::command::Info, 7));
                    }},
        GarbageCase{"NoInfoReply",
                    [](emulator::EmulatedDevice& d) {
                        d.Inject(Fault::NoReply(emulator::command::ReadInfo).Repeat(0));
                    }},
        GarbageCase{"SettingsBlockOfWrongLength",
                    [](emulator::EmulatedDevice& d) {
                        d.Inject(FeatureReplyLength(emulator::command::Settings, 49));
                    }},
        GarbageCase{"ActionTableChunkOfWrongLength",
                    [](emulator::EmulatedDevice& d) {
                        d.Inject(
                            FeatureReplyLength(emulator::command::ActionTable, 250));
                    }},
        GarbageCase{"ActionDataPastItsEnd",
                    [](emulator::EmulatedDevice& d) { d.SetSettings(StoreWithData({2, 'H', 'i'}, 8, 10)); }},
        GarbageCase{"SequencesNestedWithoutEnd",
                    [](emulator::EmulatedDevice& d) {
                        // 3000 bytes of the same two-byte pair, read from offset 0 with kind 7.
                        std::vector<uint8_t> data;
                        for (int i = 0; i < 1500; ++i)
                            data.insert(data.end(), {1, 7});
                        d.SetSettings(StoreWithData(data, 7, 0));
                    }},
        GarbageCase{"DataLengthBeyondWhatChunkNumbersCount",
                    [](emulator::EmulatedDevice& d) {
                        // A positive length so large that its chunk count does not fit in a chunk
                        // number, unlike 0x80000000, which reads as negative and requests nothing.
                        emulator::SettingsStore store;
                        store.SetDataLength(0x7FFFFFFF);
                        d.SetSettings(store);
                    }}),
    [](const ::testing::TestParamInfo<GarbageCase>& info) { return std::string(info.param.Name); });

struct SerialCase
{
    const char* Name;
    std::string UsbSerial;
    std::string InfoSerial;
    std::optional<uint8_t> InfoLength;  // the reply's Length when not the full block
    std::string Expected;
};

class ReadDeviceSerialTest : public ReadDeviceTest, public ::testing::WithParamInterface<SerialCase>
{
};

TEST_P(ReadDeviceSerialTest, TakesADefinedSerialNumber)
{
    const SerialCase& c = GetParam();
    IdentityBuilder identity(DeviceModel::PV3);
    identity.Identity.UsbSerial = c.UsbSerial;
    identity.Serial(c.InfoSerial);
    auto device = AddDevice(identity);
    // Only the first info reply is cut to the given Length. The serial field lies past it, so the
    // USB serial is kept and the read still succeeds.
    if (c.InfoLength)
        device->Inject(FeatureReplyLength(emulator::command::Info, *c.InfoLength, 1));

    ReadDevice();

    EXPECT_EQ(g_SerialNumber, c.Expected);
    EXPECT_EQ(g_UsbSerialNumber, DeviceSerialNumberText(c.UsbSerial));
    EXPECT_EQ(TakeStateChanges(), std::vector<std::string>{""});
}

// A 12-byte serial fills the field with no terminator and is taken whole. An empty field keeps the
// USB serial, and each malformed byte or control character becomes one replacement character, in
// either source.
INSTANTIATE_TEST_SUITE_P(
    Serials, ReadDeviceSerialTest,
    ::testing::Values(SerialCase{"FromTheIdentityBlock", "USB1", "PV3-000042", {}, "PV3-000042"},
                      SerialCase{"TwelveBytesWithoutTerminator", "USB1", "ABCDEFGHIJKL", {}, "ABCDEFGHIJKL"},
                      SerialCase{"EmptyFieldKeepsTheUsbSerial", "USB1", "", {}, "USB1"},
                      SerialCase{"ShortReplyKeepsTheUsbSerial", "USB1", "PV3-000042", 20, "USB1"},
                      SerialCase{"MalformedUtf8", "USB1", "\xFF\xFE" "12", {},
                                 std::string(ReplacementCharacter) + ReplacementCharacter + "12"},
                      SerialCase{"ControlCharacters", "USB1", "\x01" "A\x7F" "B", {},
                                 std::string(ReplacementCharacter) + "A" + ReplacementCharacter + "B"},
                      SerialCase{"MalformedUsbSerial", "\xC3(", "", {}, std::string(ReplacementCharacter) + "("}),
    [](const ::testing::TestParamInfo<SerialCase>& info) { return std::string(info.param.Name); });

// All digits in the serial are joined into one number and compared: 2346 allows the update and
// 2345 does not. "S-2-3-4-6" and "0002346" also give 2346, a 20-digit number still allows it, and
// no digits at all does not.
TEST(SerialAllowsBluetoothUpdateTest, ReadsTheDigitsAsOneNumber)
{
    const std::pair<const char*, bool> cases[] = {
        {"2345", false}, {"2346", true},  {"", false},        {"PV-", false},
        {"A0012", false}, {"S-2-3-4-6", true}, {"99999999999999999999", true}, {"0002346", true},
    };
    // g_SerialNumber is a global and this TEST has no fixture to reset it, so it is saved here and
    // restored afterwards.
    const std::string saved = g_SerialNumber;
    for (const auto& [serial, allowed] : cases)
    {
        g_SerialNumber = serial;
        EXPECT_EQ(SerialAllowsBluetoothUpdate(), allowed) << serial;
    }
    g_SerialNumber = saved;
}

struct BluetoothCase
{
    const char* Name;
    uint16_t Version;
    uint16_t Options;
    const char* Serial;
    bool Answer;
    bool Asked;
    bool Started;
};

class ReadDeviceBluetoothTest : public ReadDeviceTest, public ::testing::WithParamInterface<BluetoothCase>
{
};

// Versions 1 to 15 ask first, 16 to 20 start without asking, 21 is current, and 0 means no module.
// The device option skips the update, and a serial below 2346 stops the start even after OK.
TEST_P(ReadDeviceBluetoothTest, AsksAndStartsTheModuleUpdateByVersionAndSerial)
{
    const BluetoothCase& c = GetParam();
    m_Host.Answer = c.Answer;
    AddDevice(IdentityBuilder(DeviceModel::PV3).Bluetooth(c.Version).Options(c.Options).Serial(c.Serial));

    ReadDevice();

    ASSERT_EQ(m_Host.Questions.size(), c.Asked ? 1u : 0u);
    if (c.Asked)
    {
        EXPECT_EQ(m_Host.Questions[0].first, "Ostrelan Device Update Required");
        EXPECT_EQ(m_Host.Questions[0].second,
                  "This version of the Ostrelan application requires an update to the Ostrelan device. The update "
                  "will cause Bluetooth device pairings to be cleared.\n\nClick OK to proceed with the update or "
                  "Cancel to exit.");
    }
    EXPECT_EQ(m_Starter.Started, c.Started ? std::vector{AutomaticUpdate::Bluetooth} : std::vector<AutomaticUpdate>{});
    // Exactly one state change is posted whatever is decided, and OK never closes the application.
    EXPECT_EQ(TakeStateChanges().size(), 1u);
    EXPECT_EQ(TakeMainSheetMessages(WM_CLOSE), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Modules, ReadDeviceBluetoothTest,
    ::testing::Values(BluetoothCase{"NoModule", 0, 0, "2346", true, false, false},
                      BluetoothCase{"CurrentModule", 21, 0, "2346", true, false, false},
                      BluetoothCase{"DeviceOptsOut", 10, DeviceOption::SkipBluetoothUpdate, "2346", true, false, false},
                      BluetoothCase{"NoQuestionFrom16", 16, 0, "2346", true, false, true},
                      BluetoothCase{"SerialTooLow", 20, 0, "2345", true, false, false},
                      BluetoothCase{"QuestionUpTo15", 15, 0, "2346", true, true, true},
                      BluetoothCase{"ConfirmedButSerialTooLow", 1, 0, "2345", true, true, false}),
    [](const ::testing::TestParamInfo<BluetoothCase>& info) { return std::string(info.param.Name); });

// Declining posts WM_CLOSE to the main sheet and ends the read before anything else: no state
// change, no start and no image confirmation, so the pending confirmation remains.
TEST_F(ReadDeviceTest, DecliningTheBluetoothUpdateClosesTheApplicationAndEndsTheRead)
{
    m_Host.Answer = false;
    auto device = AddDevice(IdentityBuilder(DeviceModel::PV4).Bluetooth(10).Serial("2346"));
    g_ImageConfirmPending = true;

    ReadDevice();

    EXPECT_EQ(m_Host.Questions.size(), 1u);
    EXPECT_EQ(TakeMainSheetMessages(WM_CLOSE), 1u);
    EXPECT_TRUE(TakeStateChanges().empty());
    EXPECT_TRUE(m_Starter.Started.empty());
    EXPECT_EQ(Count(*device, Transfer::SetOutputReport, emulator::command::ConfirmImage), 0u);
    EXPECT_TRUE(g_ImageConfirmPending);
}

TEST_F(ReadDeviceTest, ACoreUpdateGoesBeforeTheBluetoothUpdate)
{
    AddDevice(IdentityBuilder(DeviceModel::PV3).Version(1, 9, 9).Bluetooth(16).Serial("2346"));

    ReadDevice();

    // Only the core update is started: it counts as running from its start, so the Bluetooth
    // update is not started in the same read.
    EXPECT_EQ(m_Starter.Started, std::vector{AutomaticUpdate::Core});
}

struct HubCase
{
    uint8_t Type, State;
    uint16_t Major, Minor, Patch;
    bool Started;
};

class ReadDeviceHubTest : public ReadDeviceTest, public ::testing::WithParamInterface<HubCase>
{
};

TEST_P(ReadDeviceHubTest, UpdatesAnAttachedHubInItsLoaderOrWithOlderFirmware)
{
    const HubCase& c = GetParam();
    AddDevice(IdentityBuilder(DeviceModel::PV3).Hub(c.Type, c.State, c.Major, c.Minor, c.Patch));

    ReadDevice();

    EXPECT_EQ(m_Starter.Started, c.Started ? std::vector{AutomaticUpdate::Hub} : std::vector<AutomaticUpdate>{});
}

// State 1 starts the hub update even at the current 1.6.6, older firmware starts it in state 0,
// equal or newer firmware does not, and type 0 starts nothing even in state 1.
INSTANTIATE_TEST_SUITE_P(Hubs, ReadDeviceHubTest,
                         ::testing::Values(HubCase{2, 1, 1, 6, 6, true}, HubCase{4, 0, 1, 6, 5, true},
                                           HubCase{2, 0, 1, 6, 6, false}, HubCase{4, 0, 2, 0, 0, false},
                                           HubCase{0, 1, 0, 0, 0, false}),
                         [](const auto& info) {
                             const HubCase& c = info.param;
                             return "Type" + std::to_string(c.Type) + "State" + std::to_string(c.State) + "Version" +
                                    std::to_string(c.Major) + "_" + std::to_string(c.Minor) + "_" + std::to_string(c.Patch);
                         });

// In show-all mode no question is asked and no update starts, but a pending image confirmation is
// still sent and cleared.
TEST_F(ReadDeviceTest, ShowAllModeDecidesNothingButStillConfirmsAnInstalledImage)
{
    m_Host.ShowAll = true;
    auto device = AddDevice(IdentityBuilder(DeviceModel::PV4).Version(0, 5, 0).Bluetooth(10).Serial("2346"));
    g_ImageConfirmPending = true;
    for (uint8_t i = 0; i < 32; ++i)
        g_ImageHash[i] = static_cast<uint8_t>(0xA0 + i);

    ReadDevice();

    EXPECT_TRUE(m_Host.Questions.empty());
    EXPECT_TRUE(m_Starter.Started.empty());
    auto confirmations = device->Log().Find(Transfer::SetOutputReport, emulator::command::ConfirmImage);
    ASSERT_EQ(confirmations.size(), 1u);
    EXPECT_EQ(confirmations[0].Length(), 32);
    // The 32-byte hash follows the report's 4 header bytes.
    EXPECT_EQ(HexBytes({confirmations[0].Bytes.data() + 4, 32}), HexBytes(g_ImageHash));
    EXPECT_FALSE(g_ImageConfirmPending);
    EXPECT_EQ(TakeStateChanges(), std::vector<std::string>{""});
}

TEST_F(ReadDeviceTest, TheUpdateAllRequestStaysPendingUntilAReadFindsNothingToUpdate)
{
    m_Host.ShowAll = true;
    m_Host.UpdateAll = true;
    auto old = AddDevice(IdentityBuilder(DeviceModel::PV3).Version(1, 9, 9));
    ReadDevice();
    EXPECT_EQ(m_Starter.Started, std::vector{AutomaticUpdate::Core});
    // UpdateAll stays set while this read started an update.
    EXPECT_TRUE(m_Host.UpdateAll);

    old->Unplug();
    // The recording starter marked the core update as running, so it is reset here to let the next
    // read decide.
    g_UpdateKind = UpdateKind::None;
    AddDevice(DeviceModel::PV3);
    ReadDevice();
    // A read that finds nothing to update clears the request.
    EXPECT_FALSE(m_Host.UpdateAll);
}

TEST_F(ReadDeviceTest, TwentyOneFailedAttemptsPostTheFailureOnce)
{
    auto device = AddDevice(DeviceModel::PV3);
    // The info reply fails on every attempt, so no version is known and nothing starts.
    device->Inject(Fault::FailCall(Transfer::GetFeature, emulator::command::Info).Repeat(0));

    ReadDevice();

    EXPECT_EQ(TakeStateChanges(), std::vector<std::string>{"Unable to read settings from device."});
    EXPECT_EQ(Count(*device, Transfer::SetFeature, emulator::command::ReadInfo), 21u);
    EXPECT_TRUE(m_Starter.Started.empty());
}

// The emulated system on the program's clock: a read that finds no report waits no real time but moves the manual
// tick clock on by its whole time-out, as a device that never answers would make the program wait.
class ProgramTimeConnection : public ForwardingConnection
{
public:
    ProgramTimeConnection(std::unique_ptr<platform::HidConnection> inner, platform::ManualTickClock& clock)
        : ForwardingConnection(std::move(inner), nullptr), m_Clock(clock)
    {
    }
    platform::HidResult Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override
    {
        // The inner read is polled without waiting. Only a time-out moves the clock, by the whole
        // time asked for, so a reply that is already there costs no program time.
        platform::HidResult result = Inner().Read(buffer, std::chrono::milliseconds(0));
        if (result.Status == platform::HidStatus::TimedOut)
            m_Clock.Advance(static_cast<std::uint32_t>(timeout.count()));
        return result;
    }

private:
    platform::ManualTickClock& m_Clock;
};

// The read runs on the UI thread: with the program's own time-outs, a device that never answers must give its error
// within five seconds in all, however many attempts the read makes.
class ReadDeviceSilentTest : public ReadDeviceTest
{
protected:
    void SetUp() override
    {
        ReadDeviceTest::SetUp();
        // Default DeviceTimeouts are installed, so the bound is measured against the program's own
        // time-outs, and m_ProgramTime puts every connection the read opens on the manual clock.
        platform::SetDeviceTimeouts(platform::DeviceTimeouts{});
        platform::SetHidBackend(&m_ProgramTime);
    }

    // Program time the read took, in milliseconds.
    std::uint32_t TimedRead()
    {
        const std::uint32_t start = m_Clock.TickCount();
        ReadDevice();
        // Unsigned subtraction keeps the difference right even if the tick count wraps during the
        // read.
        return m_Clock.TickCount() - start;
    }

    // Every connection opened through this backend is wrapped in a ProgramTimeConnection driven by
    // the fixture's m_Clock.
    ForwardingBackend m_ProgramTime{m_Backend, [this](std::unique_ptr<platform::HidConnection> connection) {
        return std::make_unique<ProgramTimeConnection>(std::move(connection), m_Clock);
    }};
};

// Five seconds of program time, in milliseconds.
constexpr std::uint32_t SilentDeviceBound = 5000;

TEST_F(ReadDeviceSilentTest, ALoaderThatNeverAnswersGivesItsErrorWithinTheBound)
{
    auto device = AddDevice(DeviceModel::PV3, Form::Loader);
    device->Inject(Fault::NoReply(emulator::command::ReadInfo).Repeat(0));

    EXPECT_LE(TimedRead(), SilentDeviceBound);

    EXPECT_EQ(TakeStateChanges(), std::vector<std::string>{ReadSettingsFailedText});
    // In loader form ReadInfo goes out as an output report. At least two requests means that a
    // retry still fit within the bound.
    EXPECT_GE(Count(*device, Transfer::SetOutputReport, emulator::command::ReadInfo), 2u);
    EXPECT_TRUE(m_Starter.Started.empty());
}

// One lost reply costs one bounded wait, not the whole read: the attempt after it still reads the device.
TEST_F(ReadDeviceSilentTest, AReplyLostOnceLeavesTimeForTheNextAttempt)
{
    auto device = AddDevice(IdentityBuilder(DeviceModel::PV3).Version(1, 9, 10), Form::Loader);
    // Without Repeat, only the first reply is lost, so the second attempt reads the loader and
    // starts the core update.
    device->Inject(Fault::NoReply(emulator::command::ReadInfo));

    EXPECT_LE(TimedRead(), SilentDeviceBound);

    EXPECT_EQ(Count(*device, Transfer::SetOutputReport, emulator::command::ReadInfo), 2u);
    EXPECT_EQ(m_Starter.Started, std::vector{AutomaticUpdate::Core});
    EXPECT_EQ(TakeStateChanges(), std::vector<std::string>{""});
}

TEST_F(ReadDeviceSilentTest, AnImageConfirmationThatIsNeverAcknowledgedEndsWithinTheBound)
{
    auto device = AddDevice(DeviceModel::PV4);
    device->Inject(Fault::NoReply(emulator::command::ConfirmImage).Repeat(0));
    g_ImageConfirmPending = true;

    EXPECT_LE(TimedRead(), SilentDeviceBound);

    // A confirmation that is never acknowledged posts the update error and leaves the confirmation
    // pending.
    EXPECT_EQ(TakeStateChanges(), std::vector<std::string>{"An error occurred when updating the device."});
    EXPECT_TRUE(g_ImageConfirmPending);
}

TEST_F(ReadDeviceTest, FailedAttemptsThatFoundOlderFirmwareStartTheCoreUpdateAndHideTheText)
{
    auto device = AddDevice(IdentityBuilder(DeviceModel::PV3).Version(1, 9, 9));
    device->Inject(Fault::FailCall(Transfer::GetFeature, emulator::command::Settings).Repeat(0));

    ReadDevice();

    EXPECT_EQ(m_Starter.Started, std::vector{AutomaticUpdate::Core});
    EXPECT_EQ(TakeStateChanges(), std::vector<std::string>{""});
}

// Module version 10 would need the question that clears pairings. After a failed read, nothing is
// asked and nothing starts.
TEST_F(ReadDeviceTest, AFailedReadAsksNoQuestionAndClearsNoPairingsWithoutConsent)
{
    auto device = AddDevice(IdentityBuilder(DeviceModel::PV3).Bluetooth(10).Serial("2346"));
    device->Inject(Fault::FailCall(Transfer::GetFeature, emulator::command::Settings).Repeat(0));

    ReadDevice();

    EXPECT_TRUE(m_Host.Questions.empty());
    EXPECT_TRUE(m_Starter.Started.empty());
    EXPECT_EQ(TakeStateChanges(), std::vector<std::string>{ReadSettingsFailedText});
}

// Module version 16 needs no question, so its update starts even though the settings could not be
// read.
TEST_F(ReadDeviceTest, AFailedReadStillStartsABluetoothUpdateThatKeepsThePairings)
{
    auto device = AddDevice(IdentityBuilder(DeviceModel::PV3).Bluetooth(16).Serial("2346"));
    device->Inject(Fault::FailCall(Transfer::GetFeature, emulator::command::Settings).Repeat(0));

    ReadDevice();

    EXPECT_TRUE(m_Host.Questions.empty());
    EXPECT_EQ(m_Starter.Started, std::vector{AutomaticUpdate::Bluetooth});
}

TEST_F(ReadDeviceTest, AFailedConfirmationIsPostedAndRepeatedByTheNextRead)
{
    auto device = AddDevice(DeviceModel::PV4);
    // The acknowledgement carries status 5, which the posted text includes. The confirmation stays
    // pending and is sent again by the next read.
    device->Inject(Fault::AckStatus(emulator::command::ConfirmImage, 5));
    g_ImageConfirmPending = true;

    ReadDevice();
    EXPECT_EQ(TakeStateChanges(), std::vector<std::string>{"The device reported that it failed to update (error 5)."});
    EXPECT_TRUE(g_ImageConfirmPending);

    ReadDevice();
    EXPECT_EQ(TakeStateChanges(), std::vector<std::string>{""});
    EXPECT_FALSE(g_ImageConfirmPending);
    EXPECT_EQ(Count(*device, Transfer::SetOutputReport, emulator::command::ConfirmImage), 2u);
}

// The first read starts the core update for this device. Three later reads of the same outdated
// device, each after the update was marked as ended, start nothing further, and each of the four
// reads posts "".
TEST_F(ReadDeviceTest, AnUpdateStillNeededAfterItWasStartedIsNotStartedAgain)
{
    AddDevice(IdentityBuilder(DeviceModel::PV3).Version(1, 9, 9).Serial("PV3-7"));
    ReadDevice();
    ASSERT_EQ(m_Starter.Started, std::vector{AutomaticUpdate::Core});

    // The update ended, and the device still runs the old firmware.
    for (int read = 0; read < 3; ++read)
    {
        g_UpdateKind = UpdateKind::None;
        ReadDevice();
    }

    EXPECT_EQ(m_Starter.Started, std::vector{AutomaticUpdate::Core});
    EXPECT_EQ(TakeStateChanges(), std::vector<std::string>(4, ""));
}

TEST_F(ReadDeviceTest, AnUpdateThatCannotStartIsReportedOnceAndNotRetried)
{
    // A start that throws is recorded, its text is posted, and g_UpdateKind stays None. The next
    // read does not try it again.
    m_Starter.Failure = "The firmware image is not available.";
    AddDevice(IdentityBuilder(DeviceModel::PV3).Version(1, 9, 9).Serial("PV3-7"));

    ReadDevice();
    EXPECT_EQ(TakeStateChanges(), std::vector<std::string>{"The firmware image is not available."});
    EXPECT_EQ(g_UpdateKind.load(), UpdateKind::None);

    ReadDevice();
    EXPECT_EQ(TakeStateChanges(), std::vector<std::string>{""});
    EXPECT_EQ(m_Starter.Started, std::vector{AutomaticUpdate::Core});
}

// After the first device is unplugged, a device with another serial number and the same old
// firmware still gets its own core update.
TEST_F(ReadDeviceTest, AnotherDeviceStillGetsItsUpdate)
{
    auto first = AddDevice(IdentityBuilder(DeviceModel::PV3).Version(1, 9, 9).Serial("PV3-7"));
    ReadDevice();
    first->Unplug();
    g_UpdateKind = UpdateKind::None;

    AddDevice(IdentityBuilder(DeviceModel::PV3).Version(1, 9, 9).Serial("PV3-8"));
    ReadDevice();

    EXPECT_EQ(m_Starter.Started, (std::vector{AutomaticUpdate::Core, AutomaticUpdate::Core}));
}

}  // namespace
