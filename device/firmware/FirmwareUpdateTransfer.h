// The two ways firmware travels to the device: the sections of a verified container, and a raw image stream. Every
// report is an output report that the device acknowledges before the next one goes; g_UpdateProgress follows the
// transfer in percent.
#pragma once

#include "device/DeviceHandle.h"
#include "device/DeviceReport.h"
#include "device/firmware/FirmwareContainer.h"
#include "device/UpdateStop.h"

#include <cstdint>
#include <istream>
#include <stop_token>
#include <vector>

// Sends every section in order: the first chunk of a section carries its Id and up to 248 data bytes (firstCommand
// for the first section with data, CmdSectionStart for the others; an empty section sends nothing), continuation
// chunks up to 252 bytes
// (CmdImageData). Index is a running counter over the whole transfer that wraps at 256.
void SendFirmwareSections(DeviceHandle& handle, const std::vector<FirmwareSection>& sections, uint8_t firstCommand,
                          std::stop_token stop = {});

// Reopens the handle on the device's application and sends the whole stream from its start in chunks of up to 252
// bytes (firstCommand, then CmdImageData; Index 0). A size that is a multiple of 252 ends with an empty chunk. Then
// the end report: CmdImageEnd carrying the stream's SHA-256 when sendHash, else CmdBluetoothImageEnd. An empty or
// unreadable stream fails with "The firmware file is invalid." before anything is sent.
void SendFirmwareStream(DeviceHandle& handle, uint8_t firstCommand, std::istream& stream, bool sendHash,
                        std::stop_token stop = {});

// The stream's size, leaving it at its start; fails with "The firmware file is invalid." for an empty stream or
// one whose size cannot be had.
std::streamoff FirmwareStreamSize(std::istream& stream);
