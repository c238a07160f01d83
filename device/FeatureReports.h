// Feature reports of the settings exchanges: a feature write that the device takes as a request, and a feature read
// of the next reply of a read-back sequence. Both work on an open DeviceHandle.
#pragma once

#include "device/DeviceHandle.h"
#include "device/DeviceReport.h"

#include <cstdint>

// Sends the 256 bytes of the report as a feature report; fails with "An error occurred when updating the device.".
void WriteFeatureReport(DeviceHandle& handle, const DeviceReport& report);

// Sends the report as a feature report, then reads its acknowledgement (DeviceHandle::ReadAck).
void WriteAcknowledgedFeature(DeviceHandle& handle, const DeviceReport& report);

// Reads the next reply of a read-back sequence into a buffer whose report id is preset. Returns whether the read
// succeeded; the caller judges the reply's Command, Index and Length.
bool ReadFeatureReport(DeviceHandle& handle, DeviceReport& reply);

// Reads the next reply and requires exactly this Command, Index and Length; anything else throws
// std::runtime_error with UnexpectedReplyText.
DeviceReport ReadExpectedFeature(DeviceHandle& handle, DeviceCommand command, uint8_t index, uint8_t length);
