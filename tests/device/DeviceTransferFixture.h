// A fixture for reading, writing and commanding the device through the emulator: the link fixture plus an
// application host (main window, switches, answers to questions) and a firmware-update starter that record what the
// device link asks of them.
#pragma once

#include "device/firmware/AutomaticFirmwareUpdate.h"
#include "device/DeviceLinkHost.h"
#include "emulator/EmulatedDevice.h"
#include "tests/device/DeviceLinkFixture.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class RecordingHost : public DeviceLinkHost
{
public:
    platform::WindowHandle MainSheetWindow() const override { return Window; }
    bool AreAllFeaturesVisible() const override { return ShowAll; }
    bool UpdateAllFirmware() const override { return UpdateAll; }
    void ClearUpdateAllFirmware() override { UpdateAll = false; }
    bool ConfirmWarning(const std::string& caption, const std::string& text) override
    {
        Questions.emplace_back(caption, text);
        return Answer;
    }

    platform::WindowHandle Window = platform::NoWindow;
    bool ShowAll = false;
    bool UpdateAll = false;
    bool Answer = true;  // OK
    std::vector<std::pair<std::string, std::string>> Questions;  // caption, text
};

// The automatic update decisions with starts that are recorded. Like the real starters, a started update counts as
// running (g_UpdateKind) from its start on.
class RecordingStarter : public AutomaticFirmwareUpdateStarter
{
public:
    void StartCoreFirmwareUpdate() override { Start(AutomaticUpdate::Core, UpdateKind::Core); }
    void StartBluetoothFirmwareUpdate() override { Start(AutomaticUpdate::Bluetooth, UpdateKind::Bluetooth); }
    void StartHubFirmwareUpdate() override { Start(AutomaticUpdate::Hub, UpdateKind::Hub); }

    std::vector<AutomaticUpdate> Started;  // every call, also those that failed
    std::optional<std::string> Failure;    // when set, every start throws with this text and changes nothing

private:
    void Start(AutomaticUpdate update, UpdateKind kind);
};

// Writes a little-endian field into an identity block or a settings block.
void PutLittleEndian(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value, std::size_t size);

// Identity blocks as the device reports them, written at the offsets the device uses.
struct IdentityBuilder
{
    emulator::Identity Identity;

    explicit IdentityBuilder(emulator::DeviceModel model) : Identity(emulator::Identity::For(model)) {}
    IdentityBuilder& Version(std::uint16_t major, std::uint16_t minor, std::uint16_t patch);
    IdentityBuilder& Options(std::uint16_t options);
    IdentityBuilder& Bluetooth(std::uint16_t version);
    IdentityBuilder& Hub(std::uint8_t type, std::uint8_t state, std::uint16_t major, std::uint16_t minor,
                         std::uint16_t patch);
    // The serial number field: at most 12 bytes, zero after them.
    IdentityBuilder& Serial(std::string_view bytes);
};

class DeviceTransferTest : public DeviceLinkTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<emulator::EmulatedDevice> AddDevice(emulator::DeviceModel model,
                                                        emulator::Form form = emulator::Form::Application);
    std::shared_ptr<emulator::EmulatedDevice> AddDevice(const IdentityBuilder& identity,
                                                        emulator::Form form = emulator::Form::Application);

    // WM_DEVICESTATECHANGED posted to the main sheet since the last call: the error text of each, "" when none.
    std::vector<std::string> TakeStateChanges();
    // How many messages with this id reached the main sheet since the last call.
    std::size_t TakeMainSheetMessages(std::uint32_t message);

    // The requests (feature and output reports) the device accepted, as (command, index, length).
    static std::vector<std::array<int, 3>> Requests(emulator::EmulatedDevice& device);

    RecordingHost m_Host;
    RecordingStarter m_Starter;

private:
    void TakePending();
    std::vector<platform::PostedMessage> m_Posted;
};

