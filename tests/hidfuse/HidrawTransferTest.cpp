// Reading and writing the whole device through hidraw nodes: feature reports by ioctl, acknowledgements by poll and
// read, output reports by ioctl or, where the kernel lacks that request, by write.
#include "device/ApplyConfiguration.h"
#include "device/DeviceState.h"
#include "device/ReadDevice.h"
#include "model/DeviceSettings.h"
#include "tests/hidfuse/HidrawFuseFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

using emulator::DeviceModel;
using emulator::Form;
namespace cmd = emulator::command;

struct RecordImage
{
    std::vector<uint8_t> Block;
    std::vector<std::string> Actions;
    std::string Name;
    bool operator==(const RecordImage&) const = default;
};

RecordImage Image()
{
    return {{g_Settings.Block().begin(), g_Settings.Block().end()},
            {std::begin(g_Settings.Actions), std::end(g_Settings.Actions)},
            g_ConfigurationName};
}

class HidrawTransferTest : public HidrawFuseTest
{
};

TEST_F(HidrawTransferTest, SettingsWrittenThroughTheNodeAreReadBackWhole)
{
    auto device = Plug(DeviceModel::PV3);
    emulator::SettingsStore store;
    std::memcpy(&store.Block[emulator::settings::ConfigurationCodeAt], "KBTL", 4);
    device->SetSettings(store);
    ReadDevice();
    ASSERT_EQ(TakeStateChanges(), std::vector<std::string>{""});
    device->Log().Clear();

    // The built-in configuration of the device's code: every gesture's default action, data in several chunks.
    ApplyConfiguration({}, SettingsGroup::All);
    const RecordImage written = Image();
    const emulator::SettingsStore stored = device->GetSettings();
    ASSERT_GT(stored.Data.size(), emulator::settings::ChunkSize);
    ASSERT_FALSE(written.Name.empty());

    const auto requests = Requests(*device);
    ASSERT_GE(requests.size(), 7u);
    EXPECT_EQ(requests.front(), (std::array<int, 3>{cmd::ResetSettings, 0, 0}));

    ReadDevice();

    EXPECT_EQ(TakeStateChanges(), std::vector<std::string>{""});
    const RecordImage read = Image();
    // The block as written, with the length of the action data the device stored in its first four bytes (the
    // write sends that length but leaves the record's own field alone).
    std::vector<uint8_t> expectedBlock = written.Block;
    const auto length = static_cast<uint32_t>(stored.Data.size());
    for (int i = 0; i < 4; ++i)
        expectedBlock[i] = static_cast<uint8_t>(length >> (8 * i));
    EXPECT_EQ(HexBytes(read.Block), HexBytes(expectedBlock));
    EXPECT_EQ(read.Actions, written.Actions);
    EXPECT_EQ(read.Name, written.Name);
    EXPECT_EQ(device->GetSettings(), stored);
}

// Kernels before 5.11 have no output request: the backend sends by write(), and the device sees the same report.
class OutputRequestTest : public HidrawFuseTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(OutputRequestTest, TheLoaderAnswersItsOutputReport)
{
    m_Fuse->SetOutputRequestSupported(GetParam());
    auto device = Plug(IdentityBuilder(DeviceModel::PV3).Version(1, 8, 4), Form::Loader);

    ReadDevice();

    EXPECT_EQ(Requests(*device), (std::vector<std::array<int, 3>>{{cmd::ReadInfo, 0, 0}}));
    EXPECT_EQ(static_cast<int>(g_DeviceInfo.FirmwareMinor), 8);
    EXPECT_EQ(static_cast<int>(g_DeviceInfo.FirmwarePatch), 4);
    EXPECT_EQ(TakeStateChanges(), std::vector<std::string>{""});
}

INSTANTIATE_TEST_SUITE_P(Kernels, OutputRequestTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "WithOutputRequest" : "ByWrite");
});

}  // namespace
