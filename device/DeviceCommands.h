// Self-contained requests to the device, each over its own handle (the live-data stream pauses meanwhile): a bare
// command, the unpairing of one Bluetooth host, and the exchange of a diagnostic text message.
#pragma once

#include "device/DeviceReport.h"

#include <cstdint>
#include <string>

inline constexpr const char* DeviceNeedsProgrammingText =
    "The device needs to be programmed. Click Update Firmware on the General page.";

// Sends the report as a feature report to the device's application, then reads its acknowledgement when asked.
// Throws "No device is connected." without a device and the text above while the device sits in its loader.
void SendDeviceReport(const DeviceReport& report, bool waitForAck);

// A report that carries only the command.
void SendDeviceCommand(uint8_t command, bool waitForAck);

// Forgets the Bluetooth host in the slot (0-based; slot i is the target Bluetooth i+1); acknowledged.
void UnpairHost(uint8_t slot);

// Sends text (its first 251 bytes) and returns the device's 252-byte reply, zero bytes included. A device in its
// loader only acknowledges the message, and the reply is empty. A reply that does not match throws a plain
// std::exception.
std::string ExchangeDeviceMessage(std::string text);
