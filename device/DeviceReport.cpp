/*
 * Builds a report in the shared 256-byte layout, checking the payload size before writing
 * anything.
 */
#include "device/DeviceReport.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

DeviceReport MakeDeviceReport(DeviceCommand command, uint8_t index, std::span<const uint8_t> payload)
{
    if (payload.size() > DeviceReport::MaxPayload)
        throw std::length_error("a device report holds at most 252 payload bytes");
    DeviceReport report;
    // Zeroing the whole struct keeps the rule that every byte after Length is 0.
    std::memset(&report, 0, sizeof report);
    report.ReportId = 1;
    report.Command = command;
    report.Index = index;
    report.Length = static_cast<uint8_t>(payload.size());
    std::copy(payload.begin(), payload.end(), report.Payload);
    return report;
}
