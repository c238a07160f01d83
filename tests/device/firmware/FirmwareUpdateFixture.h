// A fixture for firmware updates against the emulator: the transfer fixture plus a signing key of its own that the
// program trusts for the case, images built with it, and the wait for the update's end.
#pragma once

#include "device/firmware/FirmwareContainer.h"
#include "emulator/EmulatedDevice.h"
#include "tests/device/DeviceTransferFixture.h"
#include "tools/firmware-image/FirmwareSigningKey.h"

#include <chrono>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How an update ended, as WM_FIRMWAREUPDATED told the main sheet.
struct UpdateOutcome
{
    bool Core = false;                // WParam 1
    std::optional<std::string> Error;  // the payload; nothing on success
};

class FirmwareUpdateTest : public DeviceTransferTest
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The program's picture of the device as a read would leave it: type, form, identity block and serial number.
    static void KnowDevice(const emulator::EmulatedDevice& device);

    // Waits (bounded) for the one WM_FIRMWAREUPDATED of the update; nothing when none came.
    std::optional<UpdateOutcome> WaitForUpdateEnd(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // WM_DEVICESTATECHANGED posted to the main sheet since the last call: the error text of each, "" when none.
    std::vector<std::string> StateChanges();

    // A container signed with the case's key; its trailer is what the device checks (the sections' digest).
    static std::vector<uint8_t> SignedContainer(std::string_view magic, const std::vector<FirmwareSection>& sections);
    static const FirmwareSigningKey& Key();

    static std::unique_ptr<std::istream> StreamOf(const std::vector<uint8_t>& bytes);
    // Bytes that differ from position to position, so that a chunk sent twice or out of place shows.
    static std::vector<uint8_t> Pattern(std::size_t size, uint8_t seed);

    // Every request of this command the device saw (failed calls included).
    static std::size_t Sent(emulator::EmulatedDevice& device, std::uint8_t command);

private:
    void CollectPosted();
    std::vector<platform::PostedMessage> m_Posted;
    std::span<const uint8_t> m_SavedPublicKey;
};
