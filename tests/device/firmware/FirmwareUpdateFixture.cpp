/*
 * Provides the shared fixture for firmware update tests. Each case swaps in a generated test
 * public key as the firmware key and restores the saved one afterwards. Helpers build signed
 * containers and repeatable byte patterns as update input, then read results back from messages
 * posted to the test window and from the emulated device's transfer log. WaitForUpdateEnd and
 * StateChanges both drain the queue into m_Posted first and each removes only its own message
 * kind, so the other kind stays for later.
 */
#include "tests/device/firmware/FirmwareUpdateFixture.h"

#include "device/firmware/Crypto.h"
#include "device/firmware/FirmwareUpdate.h"
#include "platform/WorkerThreads.h"
#include "res/firmware/FirmwareImages.h"
#include "tools/firmware-image/FirmwareContainerWriter.h"

#include <cstring>
#include <sstream>

namespace
{

// Generated once per process, since SetUpTestSuite only creates it while empty, so every suite
// signs with the same key.
std::optional<FirmwareSigningKey> g_TestKey;
std::vector<uint8_t> g_TestPublicKey;

}  // namespace

void FirmwareUpdateTest::SetUpTestSuite()
{
    InitCryptography();
    if (!g_TestKey)
    {
        g_TestKey.emplace(FirmwareSigningKey::Generate());
        g_TestPublicKey = g_TestKey->PublicKey();
    }
}

void FirmwareUpdateTest::SetUp()
{
    DeviceTransferTest::SetUp();
    // Saved before replacement so TearDown can restore whatever key was in place.
    m_SavedPublicKey = g_FirmwarePublicKey;
    g_FirmwarePublicKey = g_TestPublicKey;
    RemoveInjectedFirmwareImages();
}

void FirmwareUpdateTest::TearDown()
{
    // No worker of this case may outlive it.
    platform::JoinWorkerThreads();
    // Removal follows the join, so no worker of this case is still running when the injected
    // images go.
    RemoveInjectedFirmwareImages();
    g_FirmwarePublicKey = m_SavedPublicKey;
    DeviceTransferTest::TearDown();
}

void FirmwareUpdateTest::KnowDevice(const emulator::EmulatedDevice& device)
{
    const emulator::Identity& identity = device.GetIdentity();
    // Casts the emulator's model value straight to DeviceType, so both enums must share their
    // numbering.
    g_DeviceType = static_cast<DeviceType>(identity.Model);
    g_LoaderMode = device.GetForm() == emulator::Form::Loader;
    const auto info = device.Info();
    // Copies exactly sizeof g_DeviceInfo bytes, so Info() must return at least that many.
    std::memcpy(&g_DeviceInfo, info.data(), sizeof g_DeviceInfo);
    g_SerialNumber = identity.UsbSerial.value_or("");
}

void FirmwareUpdateTest::CollectPosted()
{
    // Messages for other windows are dropped here rather than kept.
    for (auto& posted : m_Queue.TakePending())
        if (posted.Window == m_Window)
            m_Posted.push_back(std::move(posted));
}

std::optional<UpdateOutcome> FirmwareUpdateTest::WaitForUpdateEnd(std::chrono::milliseconds timeout)
{
    std::optional<UpdateOutcome> outcome;
    WaitUntil(
        [&] {
            CollectPosted();
            for (auto it = m_Posted.begin(); it != m_Posted.end(); ++it)
            {
                if (it->Message.Message != WM_FIRMWAREUPDATED)
                    continue;
                outcome.emplace();
                // WParam 1 marks a core update; an update with no string payload leaves Error
                // empty, which the tests read as success.
                outcome->Core = it->Message.WParam == 1;
                if (const std::string* text = it->Message.PayloadAs<std::string>())
                    outcome->Error = *text;
                // Only the first end message is taken; any later one stays in m_Posted for a
                // following wait.
                m_Posted.erase(it);
                return true;
            }
            return false;
        },
        timeout);
    return outcome;
}

std::vector<std::string> FirmwareUpdateTest::StateChanges()
{
    CollectPosted();
    std::vector<std::string> texts;
    std::erase_if(m_Posted, [&](const platform::PostedMessage& posted) {
        if (posted.Message.Message != WM_DEVICESTATECHANGED)
            return false;
        const std::string* text = posted.Message.PayloadAs<std::string>();
        // A state change without a string payload is reported as an empty text.
        texts.push_back(text != nullptr ? *text : std::string());
        return true;
    });
    return texts;
}

std::vector<uint8_t> FirmwareUpdateTest::SignedContainer(std::string_view magic,
                                                         const std::vector<FirmwareSection>& sections)
{
    FirmwareContainerWriter writer(magic);
    for (const FirmwareSection& section : sections)
        writer.AddSection(section.Id, section.Data);
    writer.AddTrailer(writer.SignedDigest());
    writer.AddSignature(Key());
    return writer.Bytes();
}

const FirmwareSigningKey& FirmwareUpdateTest::Key()
{
    return *g_TestKey;
}

std::unique_ptr<std::istream> FirmwareUpdateTest::StreamOf(const std::vector<uint8_t>& bytes)
{
    return std::make_unique<std::istringstream>(std::string(bytes.begin(), bytes.end()));
}

std::vector<uint8_t> FirmwareUpdateTest::Pattern(std::size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    // Seeds a linear congruential generator and keeps each state's top byte; for seed 0 the state
    // starts at 1, steps to 1015568748, and the first byte is 60.
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& byte : bytes)
    {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

std::size_t FirmwareUpdateTest::Sent(emulator::EmulatedDevice& device, std::uint8_t command)
{
    std::size_t count = 0;
    // Counts feature reports as well as output reports, since some commands travel as features.
    for (const emulator::LoggedTransfer& transfer : device.Log().Entries())
        if ((transfer.Kind == emulator::Transfer::SetOutputReport || transfer.Kind == emulator::Transfer::SetFeature) &&
            transfer.Command() == command)
            ++count;
    return count;
}
