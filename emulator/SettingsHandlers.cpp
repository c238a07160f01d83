// What the device does with the settings exchanges: the read-back after the identity block and the acknowledged
// writes of the settings block, the velocity curves, the action table and the action data, and the reset.
#include "emulator/EmulatedDevice.h"

#include <algorithm>

namespace emulator
{

namespace
{

constexpr std::size_t TableChunkLengths[] = {252, 252, 108};

bool IsJoystick(DeviceModel model)
{
    return model == DeviceModel::PV3 || model == DeviceModel::PV4;
}

std::uint32_t ReadLittleEndian32(std::span<const std::uint8_t> bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

}  // namespace

void EmulatedDevice::InstallSettingsHandlers()
{
    // The identity block, then for a joystick its settings, one feature read each. A new request starts the
    // sequence anew.
    SetCommandHandler(Form::Application, Transfer::SetFeature, command::ReadInfo, [](Exchange& exchange) {
        EmulatedDevice& device = exchange.Device();
        device.m_FeatureReplies.clear();
        exchange.ReplyFeature(MakeFeatureReply(command::Info, 0, device.m_Info));
        if (IsJoystick(device.m_Identity.Model))
            for (const Report& reply : device.m_Settings.ReadBackReports())
                exchange.ReplyFeature(reply);
    });

    // The block announces the length of the action data that follows.
    SetCommandHandler(Form::Application, Transfer::SetFeature, command::Settings, [](Exchange& exchange) {
        if (exchange.Length() != settings::BlockSize)
            return exchange.Ack(status::BadRequest);
        auto block = exchange.Payload().first<settings::BlockSize>();
        const std::uint32_t dataLength = ReadLittleEndian32(block);
        if (dataLength > settings::MaxDataLength)
            return exchange.Ack(status::NoRoom);
        SettingsStore& store = exchange.Device().m_Settings;
        std::copy(block.begin(), block.end(), store.Block.begin());
        store.Data.resize(dataLength, 0);
        exchange.Ack();
    });

    for (std::uint8_t curve : {command::VelocityCurve1, command::VelocityCurve2})
        SetCommandHandler(Form::Application, Transfer::SetFeature, curve, [](Exchange& exchange) {
            if (exchange.Length() != settings::CurveSize)
                return exchange.Ack(status::BadRequest);
            auto& stored = exchange.Device().m_Settings.Curves[exchange.Command() == command::VelocityCurve1 ? 0 : 1];
            std::copy_n(exchange.Payload().begin(), settings::CurveSize, stored.begin());
            exchange.Ack();
        });

    SetCommandHandler(Form::Application, Transfer::SetFeature, command::ActionTable, [](Exchange& exchange) {
        const std::size_t chunk = exchange.Index();
        if (chunk >= std::size(TableChunkLengths) || exchange.Length() != TableChunkLengths[chunk])
            return exchange.Ack(status::BadRequest);
        auto& table = exchange.Device().m_Settings.Table;
        std::copy_n(exchange.Payload().begin(), exchange.Length(), table.begin() + settings::ChunkSize * chunk);
        exchange.Ack();
    });

    // Pieces of the data whose length the last settings block announced.
    SetCommandHandler(Form::Application, Transfer::SetFeature, command::ActionData, [](Exchange& exchange) {
        SettingsStore& store = exchange.Device().m_Settings;
        const std::size_t at = settings::ChunkSize * exchange.Index();
        const std::size_t length = exchange.Length();
        if (length == 0 || length > settings::ChunkSize || at + length > store.Data.size())
            return exchange.Ack(status::BadRequest);
        std::copy_n(exchange.Payload().begin(), length, store.Data.begin() + static_cast<std::ptrdiff_t>(at));
        exchange.Ack();
    });

    SetCommandHandler(Form::Application, Transfer::SetFeature, command::ResetSettings, [](Exchange& exchange) {
        exchange.Device().m_Settings.Reset();
        exchange.Ack();
    });
}

SettingsStore EmulatedDevice::GetSettings() const
{
    std::lock_guard lock(m_Mutex);
    return m_Settings;
}

void EmulatedDevice::SetSettings(SettingsStore settings)
{
    std::lock_guard lock(m_Mutex);
    m_Settings = std::move(settings);
}

}  // namespace emulator
