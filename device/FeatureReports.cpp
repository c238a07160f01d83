/*
 * Wraps feature-report reads and writes on a DeviceHandle. Each function checks that the handle is
 * open first, and writes fail by throwing DeviceUpdateErrorText. ReadExpectedFeature adds a strict
 * header check over the raw read.
 */
#include "device/FeatureReports.h"

#include "device/DeviceErrors.h"

#include <cstring>
#include <stdexcept>

void WriteFeatureReport(DeviceHandle& handle, const DeviceReport& report)
{
    if (!handle.IsOpen() || !handle.Handle->SetFeature(report.Bytes()))
        throw std::runtime_error(DeviceUpdateErrorText);
}

void WriteAcknowledgedFeature(DeviceHandle& handle, const DeviceReport& report)
{
    WriteFeatureReport(handle, report);
    handle.ReadAck();
}

bool ReadFeatureReport(DeviceHandle& handle, DeviceReport& reply)
{
    // The buffer is cleared and given report id 1 before the read, because GetFeature receives all
    // 256 bytes, id included.
    std::memset(&reply, 0, sizeof reply);
    reply.ReportId = 1;
    return handle.IsOpen() && static_cast<bool>(handle.Handle->GetFeature(reply.Bytes()));
}

DeviceReport ReadExpectedFeature(DeviceHandle& handle, DeviceCommand command, uint8_t index, uint8_t length)
{
    DeviceReport reply;
    // Example: a reply with Index 2 when 1 was asked throws, as does a failed read.
    if (!ReadFeatureReport(handle, reply) || reply.Command != command || reply.Index != index || reply.Length != length)
        throw std::runtime_error(UnexpectedReplyText);
    return reply;
}
