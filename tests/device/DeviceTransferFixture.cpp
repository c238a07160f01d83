/*
 * Implements the transfer fixture's helpers. A firmware-update starter records each request and
 * can be made to fail. A builder writes version, options, Bluetooth, hub and serial fields into an
 * emulated identity's info bytes. DeviceTransferTest builds on the link fixture: it shortens the
 * synchronous read time-out, installs its host and starter and rebuilds the action catalog. Posted
 * messages are drained into m_Posted, and the Take methods remove only the posts they match.
 */
#include "tests/device/DeviceTransferFixture.h"

#include "model/ActionCatalog.h"
#include "platform/DeviceTimeouts.h"

#include <algorithm>
#include <stdexcept>

void RecordingStarter::Start(AutomaticUpdate update, UpdateKind kind)
{
    // The request is recorded before the failure check, so a failing start still shows in Started;
    // g_UpdateKind is set only when no failure is configured.
    Started.push_back(update);
    if (Failure)
        throw std::runtime_error(*Failure);
    g_UpdateKind = kind;
}

void PutLittleEndian(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value, std::size_t size)
{
    // Writes the low `size` bytes of value, least significant first: 0x0102 with size 2 gives
    // 0x02, then 0x01.
    for (std::size_t i = 0; i < size; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

IdentityBuilder& IdentityBuilder::Version(std::uint16_t major, std::uint16_t minor, std::uint16_t patch)
{
    PutLittleEndian(Identity.Info, 0, major, 2);
    PutLittleEndian(Identity.Info, 2, minor, 2);
    PutLittleEndian(Identity.Info, 4, patch, 2);
    return *this;
}

IdentityBuilder& IdentityBuilder::Options(std::uint16_t options)
{
    PutLittleEndian(Identity.Info, 6, options, 2);
    return *this;
}

IdentityBuilder& IdentityBuilder::Bluetooth(std::uint16_t version)
{
    PutLittleEndian(Identity.Info, 8, version, 2);
    return *this;
}

IdentityBuilder& IdentityBuilder::Hub(std::uint8_t type, std::uint8_t state, std::uint16_t major, std::uint16_t minor,
                                      std::uint16_t patch)
{
    // Bytes 10 and 11 take the hub type and state, followed by three 16-bit version parts at 12,
    // 14 and 16.
    Identity.Info[10] = type;
    Identity.Info[11] = state;
    PutLittleEndian(Identity.Info, 12, major, 2);
    PutLittleEndian(Identity.Info, 14, minor, 2);
    PutLittleEndian(Identity.Info, 16, patch, 2);
    return *this;
}

IdentityBuilder& IdentityBuilder::Serial(std::string_view bytes)
{
    // The 12 serial bytes at offset 20 are cleared first, so a shorter serial leaves no old bytes
    // behind; longer input is cut at 12.
    std::fill_n(Identity.Info.begin() + 20, 12, 0);
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), 12), Identity.Info.begin() + 20);
    return *this;
}

void DeviceTransferTest::SetUp()
{
    DeviceLinkTest::SetUp();
    // Starts from the link fixture's time-outs and shortens only SyncRead, from 100 to 30 ms.
    platform::DeviceTimeouts timeouts = platform::GetDeviceTimeouts();
    timeouts.SyncRead = std::chrono::milliseconds(30);
    platform::SetDeviceTimeouts(timeouts);
    m_Host.Window = m_Window;
    SetDeviceLinkHost(&m_Host);
    SetFirmwareUpdateStarter(&m_Starter);
    RebuildActionCatalog();
}

void DeviceTransferTest::TearDown()
{
    // Removed in reverse order of SetUp, before the link fixture takes down the backend and the
    // queue.
    SetFirmwareUpdateStarter(nullptr);
    SetDeviceLinkHost(nullptr);
    DeviceLinkTest::TearDown();
}

std::shared_ptr<emulator::EmulatedDevice> DeviceTransferTest::AddDevice(emulator::DeviceModel model,
                                                                        emulator::Form form)
{
    return m_Backend.AddDevice(model, form);
}

std::shared_ptr<emulator::EmulatedDevice> DeviceTransferTest::AddDevice(const IdentityBuilder& identity,
                                                                        emulator::Form form)
{
    return m_Backend.AddDevice(identity.Identity, form);
}

void DeviceTransferTest::TakePending()
{
    for (auto& posted : m_Queue.TakePending())
        m_Posted.push_back(std::move(posted));
}

std::vector<std::string> DeviceTransferTest::TakeStateChanges()
{
    TakePending();
    std::vector<std::string> texts;
    // Removes each state-change post to the main window and keeps its text; a post without a
    // string payload yields an empty text.
    std::erase_if(m_Posted, [&](const platform::PostedMessage& posted) {
        if (posted.Window != m_Window || posted.Message.Message != WM_DEVICESTATECHANGED)
            return false;
        const std::string* text = posted.Message.PayloadAs<std::string>();
        texts.push_back(text != nullptr ? *text : std::string());
        return true;
    });
    return texts;
}

std::size_t DeviceTransferTest::TakeMainSheetMessages(std::uint32_t message)
{
    TakePending();
    // erase_if returns the number of removed posts, which is the count reported.
    return std::erase_if(m_Posted, [&](const platform::PostedMessage& posted) {
        return posted.Window == m_Window && posted.Message.Message == message;
    });
}

std::vector<std::array<int, 3>> DeviceTransferTest::Requests(emulator::EmulatedDevice& device)
{
    std::vector<std::array<int, 3>> requests;
    for (const emulator::LoggedTransfer& transfer : device.Log().Entries())
        if ((transfer.Kind == emulator::Transfer::SetFeature || transfer.Kind == emulator::Transfer::SetOutputReport) &&
            transfer.Status == platform::HidStatus::Ok && transfer.Command() != emulator::command::LiveMode)
            requests.push_back({transfer.Command(), transfer.Index(), transfer.Length()});
    return requests;
}
