// The emulated joystick's settings store as the device's side of the protocol: writes stored report by report and
// acknowledged, requests it cannot take refused by status, the read-back sequence after the identity block, the reset
// and the message exchange.
#include "emulator/EmulatedHidBackend.h"
#include "emulator/SettingsStore.h"

#include "platform/HidBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace emulator;
using namespace std::chrono_literals;

// Requests use the same layout as the device's feature replies, with the command, index and
// payload written by MakeFeatureReply.
Report Request(std::uint8_t command, std::uint8_t index, std::vector<std::uint8_t> payload)
{
    return MakeFeatureReply(command, index, payload);
}

class SettingsStoreTest : public ::testing::Test
{
protected:
    // ASSERT_NE in SetUp ends the test before any body runs when the open fails.
    void SetUp() override
    {
        m_Device = m_Backend.AddDevice(DeviceModel::PV3, Form::Application);
        m_Connection = m_Backend.Open(m_Device->Interfaces().front().InterfacePath);
        ASSERT_NE(m_Connection, nullptr);
    }

    // Sends the request as a feature report and returns the status of its acknowledgement; -1 when none came.
    int Send(const Report& request)
    {
        EXPECT_TRUE(m_Connection->SetFeature(request));
        std::array<std::uint8_t, 256> ack{};
        platform::HidResult read = m_Connection->Read(std::span(ack.data(), wire::ApplicationInputSize), 50ms);
        // A timed-out read, or any reply other than an Ack of length 1, counts as no
        // acknowledgement.
        if (!read || ack[1] != command::Ack || ack[3] != 1)
            return -1;
        return ack[4];
    }

    // Fetches the next armed reply with report ID 1; its command byte is 0 when nothing is queued.
    Report ReadFeature()
    {
        Report reply{};
        reply[0] = 1;
        EXPECT_TRUE(m_Connection->GetFeature(reply));
        return reply;
    }

    EmulatedHidBackend m_Backend;
    std::shared_ptr<EmulatedDevice> m_Device;
    std::unique_ptr<platform::HidConnection> m_Connection;
};

TEST_F(SettingsStoreTest, StoresWhatIsWrittenAndReadsItBackAfterTheIdentityBlock)
{
    std::vector<std::uint8_t> block(settings::BlockSize, 0);
    block[0] = 253;  // the action data that follows
    block[16] = 70;
    EXPECT_EQ(Send(Request(command::Settings, 0, block)), status::Ok);
    EXPECT_EQ(Send(Request(command::VelocityCurve2, 0, std::vector<std::uint8_t>(128, 9))), status::Ok);
    // Table index 1 fills bytes 252 to 503, which is why bytes 251 and 504 stay zero. Data chunks
    // 0 and 1 then make up the 253 bytes announced in the block.
    EXPECT_EQ(Send(Request(command::ActionTable, 1, std::vector<std::uint8_t>(252, 5))), status::Ok);
    EXPECT_EQ(Send(Request(command::ActionData, 0, std::vector<std::uint8_t>(252, 'a'))), status::Ok);
    EXPECT_EQ(Send(Request(command::ActionData, 1, {'z'})), status::Ok);

    SettingsStore stored = m_Device->GetSettings();
    EXPECT_EQ(stored.DataLength(), 253u);
    EXPECT_EQ(stored.Block[16], 70);
    EXPECT_EQ(stored.Curves[1][127], 9);
    EXPECT_EQ(stored.Curves[0][0], 0);
    EXPECT_EQ(stored.Table[251], 0);
    EXPECT_EQ(stored.Table[252], 5);
    EXPECT_EQ(stored.Table[504], 0);
    ASSERT_EQ(stored.Data.size(), 253u);
    EXPECT_EQ(stored.Data[252], 'z');

    ASSERT_TRUE(m_Connection->SetFeature(Request(command::ReadInfo, 0, {})));
    std::vector<std::array<int, 3>> replies;
    for (int i = 0; i < 7; ++i)
    {
        Report reply = ReadFeature();
        replies.push_back({reply[1], reply[2], reply[3]});
    }
    // The expected sequence is the 36-byte identity block, then a 50-byte block, then three table
    // chunks of 252, 252 and 108 bytes, then two data chunks of 252 and 1 byte.
    EXPECT_EQ(replies, (std::vector<std::array<int, 3>>{
                           {1, 0, 36}, {2, 0, 50}, {5, 0, 252}, {5, 1, 252}, {5, 2, 108}, {6, 0, 252}, {6, 1, 1}}));
    // Nothing further is queued.
    EXPECT_EQ(ReadFeature()[1], 0);
}

TEST_F(SettingsStoreTest, RefusesRequestsItCannotTakeByStatus)
{
    std::vector<std::uint8_t> block(settings::BlockSize, 0);
    block[0] = 10;
    ASSERT_EQ(Send(Request(command::Settings, 0, block)), status::Ok);

    std::vector<std::uint8_t> tooLong(settings::BlockSize, 0);
    tooLong[0] = 0x01;
    // 3073
    tooLong[1] = 0x0C;  // 3073
    // The stored length 10 leaves the following requests out of range: a 49-byte block, a 127-byte
    // curve, table index 3, a full 252 bytes at index 2 whose chunk holds 108, an 11-byte data
    // chunk, and data index 1.
    EXPECT_EQ(Send(Request(command::Settings, 0, tooLong)), status::NoRoom);
    EXPECT_EQ(Send(Request(command::Settings, 0, std::vector<std::uint8_t>(49, 0))), status::BadRequest);
    EXPECT_EQ(Send(Request(command::VelocityCurve1, 0, std::vector<std::uint8_t>(127, 0))), status::BadRequest);
    EXPECT_EQ(Send(Request(command::ActionTable, 3, std::vector<std::uint8_t>(108, 0))), status::BadRequest);
    EXPECT_EQ(Send(Request(command::ActionTable, 2, std::vector<std::uint8_t>(252, 0))), status::BadRequest);
    EXPECT_EQ(Send(Request(command::ActionData, 0, std::vector<std::uint8_t>(11, 0))), status::BadRequest);
    EXPECT_EQ(Send(Request(command::ActionData, 1, {1})), status::BadRequest);

    EXPECT_EQ(m_Device->GetSettings().DataLength(), 10u);
}

TEST_F(SettingsStoreTest, AResetKeepsOnlyTheConfigurationCode)
{
    SettingsStore store;
    store.Block.fill(0x5A);
    store.Curves[0].fill(1);
    store.Table.fill(2);
    store.Data.assign(20, 3);
    m_Device->SetSettings(store);

    EXPECT_EQ(Send(Request(command::ResetSettings, 0, {})), status::Ok);

    SettingsStore expected;
    // After the reset, only the configuration code bytes of the block keep their old value 0x5A,
    // and every other field matches a default store.
    std::fill_n(expected.Block.begin() + settings::ConfigurationCodeAt, settings::ConfigurationCodeSize, 0x5A);
    EXPECT_EQ(m_Device->GetSettings(), expected);
}

TEST_F(SettingsStoreTest, ReadsBackAtMost256DataChunks)
{
    SettingsStore store;
    store.SetDataLength(0x7FFFFFFF);
    // Besides the cap of 256 data chunks, four reports are always present. A length with the top
    // bit set yields no data chunks at all.
    EXPECT_EQ(store.ReadBackReports().size(), 1u + 3u + 256u);
    store.SetDataLength(0x80000000u);
    EXPECT_EQ(store.ReadBackReports().size(), 4u);
}

// A hub queues only the Info reply, so the second GetFeature returns an empty reply.
TEST_F(SettingsStoreTest, HubsAnswerWithTheIdentityBlockOnly)
{
    auto hub = m_Backend.AddDevice(DeviceModel::ZTC, Form::Application);
    auto connection = m_Backend.Open(hub->Interfaces().front().InterfacePath);
    ASSERT_TRUE(connection->SetFeature(Request(command::ReadInfo, 0, {})));
    Report reply{};
    reply[0] = 1;
    ASSERT_TRUE(connection->GetFeature(reply));
    EXPECT_EQ(reply[1], command::Info);
    reply.fill(0);
    reply[0] = 1;
    ASSERT_TRUE(connection->GetFeature(reply));
    EXPECT_EQ(reply[1], 0);
}

TEST_F(SettingsStoreTest, AnswersAMessageWithTheResponderOrAnEcho)
{
    std::vector<std::uint8_t> text(252, 0);
    std::copy_n("ping", 4, text.begin());
    // Without a responder, the 252-byte text is echoed back unchanged.
    ASSERT_TRUE(m_Connection->SetFeature(Request(command::Message, 0, text)));
    Report echo = ReadFeature();
    EXPECT_EQ(echo[1], command::Message);
    EXPECT_EQ(echo[3], 252);
    EXPECT_EQ(std::string(echo.begin() + 4, echo.begin() + 9), std::string("ping\0", 5));

    // The responder receives the text up to its first NUL, so it sees "ping", and its answer comes
    // back followed by a NUL.
    m_Device->SetMessageResponder([](std::string_view asked) { return std::string(asked) + " pong"; });
    ASSERT_TRUE(m_Connection->SetFeature(Request(command::Message, 0, text)));
    Report answer = ReadFeature();
    EXPECT_EQ(std::string(answer.begin() + 4, answer.begin() + 14), std::string("ping pong\0", 10));
}

}  // namespace
