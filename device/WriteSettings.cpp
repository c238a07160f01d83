/*
 * Sends encoded settings to a device opened in application mode, as a series of feature reports
 * that are each acknowledged: an optional reset, then the settings block carrying the action-data
 * length, both velocity curves, the action table and the action data. Each sender splits its bytes
 * into chunks numbered from zero. A failure while opening is marked as nothing sent; any later
 * failure is marked as something sent.
 */
#include "device/WriteSettings.h"

#include "device/ActionEncoding.h"
#include "device/DeviceHandle.h"
#include "device/DeviceState.h"
#include "device/FeatureReports.h"
#include "model/DeviceSettings.h"
#include "model/VelocityCurve.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <span>

namespace
{

// The action table travels as 63, 63 and 27 entries.
constexpr std::size_t ActionTableChunkEntries = 63;

void SendSettingsBlock(DeviceHandle& handle, uint32_t actionDataLength)
{
    std::array<uint8_t, DeviceSettings::BlockSize> block;
    std::copy_n(g_Settings.Block().begin(), block.size(), block.begin());
    // The block carries the length of the data that follows, whatever the record says.
    for (std::size_t i = 0; i < sizeof actionDataLength; ++i)
        block[i] = static_cast<uint8_t>(actionDataLength >> (8 * i));
    // The first four bytes now hold the action-data length, low byte first: a length of 300
    // becomes 2C 01 00 00.
    WriteAcknowledgedFeature(handle, MakeDeviceReport(CmdSettings, 0, block));
}

void SendVelocityCurves(DeviceHandle& handle)
{
    const DeviceCommand commands[] = {CmdVelocityCurve1, CmdVelocityCurve2};
    for (int profile = 0; profile < 2; ++profile)
    {
        VelocityCurve curve{};
        VelocityCurvePoints points = GetVelocityCurvePoints(profile);
        // Profiles 0 and 1 pair with the two curve commands in order. Each curve is rebuilt from
        // its stored C and E points and sent with index 0.
        BuildVelocityCurve(points.C, points.E, curve);
        WriteAcknowledgedFeature(handle, MakeDeviceReport(commands[profile], 0, curve));
    }
}

void SendActionTable(DeviceHandle& handle, const ActionTable& table)
{
    const std::size_t chunkSize = ActionTableChunkEntries * ActionTableEntrySize;
    // Each chunk holds 63 entries, so a table of 153 entries goes as 63, 63 and 27 entries with
    // chunk indices 0, 1 and 2.
    for (std::size_t at = 0, chunk = 0; at < table.size(); at += chunkSize, ++chunk)
    {
        std::size_t length = std::min(chunkSize, table.size() - at);
        WriteAcknowledgedFeature(handle, MakeDeviceReport(CmdActionTable, static_cast<uint8_t>(chunk),
                                                          std::span(table).subspan(at, length)));
    }
}

void SendActionData(DeviceHandle& handle, const std::string& data)
{
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    // Empty data sends no chunk; the length in the settings block already tells the device to
    // expect none. For example, 600 bytes go as 252, 252 and 96 with indices 0, 1 and 2.
    for (std::size_t at = 0, chunk = 0; at < bytes.size(); at += DeviceReport::MaxPayload, ++chunk)
    {
        std::size_t length = std::min(DeviceReport::MaxPayload, bytes.size() - at);
        const uint8_t index = static_cast<uint8_t>(chunk);
        WriteAcknowledgedFeature(handle, MakeDeviceReport(CmdActionData, index, bytes.subspan(at, length)));
    }
}

}  // namespace

void WriteSettingsToDevice(bool resetFirst)
{
    // Before anything is opened: data that does not fit is refused here and nothing reaches the device.
    SendSettingsToDevice(EncodeDeviceActions(g_Settings, g_ConfigurationName), resetFirst);
}

void SendSettingsToDevice(const DeviceActionBlocks& actions, bool resetFirst)
{
    DeviceHandle handle;
    try
    {
        // A failure here is reported with anythingSent false, because no report has reached the
        // device yet.
        handle.OpenApplication(false);
    }
    catch (const std::exception& e)
    {
        throw SettingsWriteError(e.what(), false);
    }
    try
    {
        if (resetFirst)
            WriteAcknowledgedFeature(handle, MakeDeviceReport(CmdResetSettings));
        SendSettingsBlock(handle, static_cast<uint32_t>(actions.Data.size()));
        SendVelocityCurves(handle);
        SendActionTable(handle, actions.Table);
        SendActionData(handle, actions.Data);
    }
    catch (const std::exception& e)
    {
        // Any failure from here is marked as sent, including a transfer that failed partway.
        // Earlier reports may already be applied, and nothing is undone.
        throw SettingsWriteError(e.what(), true);
    }
}
