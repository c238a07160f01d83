// Serialization gives the connected device its product serial number during manufacturing: the number is settled
// (given, or the next free one from the production database), written into the device with one acknowledged report,
// and then the device is recorded in the production database. Runs on the caller's (UI) thread and blocks it.
#pragma once

#include "device/DeviceReport.h"
#include "device/DeviceState.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

// The serial text and the revision text each have a 16-byte field in the report.
constexpr std::size_t SerializationFieldSize = 16;
constexpr std::uint8_t SerializationPayloadLength = 160;

inline constexpr const char* RevisionTooLongText = "The board revision is longer than 16 bytes.";

// serial: the product serial number, 0 for the next free one; boardSerial: used only when boardId is empty; boardId,
// revision, tech: UTF-8 (the Maintenance page passes the USB serial-number string of a Pelvoro 4 as boardId).
// Throws std::exception with the user-facing text, or CInternetException on a transport failure. The key and the
// revision are checked before anything is sent. When the device was written but the record could not be created,
// the text says so first: the device then holds a serial number the database does not have.
void SerializeDevice(int serial, int boardSerial, const std::string& boardId, const std::string& revision,
                     const std::string& tech);

// The report: Serialize, index 0, length 160; the serial text at byte 132 and the revision at 148, each at most 16
// bytes and zero-padded, everything else zero.
DeviceReport BuildSerializationReport(const std::string& serialText, const std::string& revisionText);

// "PV3", "ZTC", "PV4", "YV4", or the empty text for any other type.
const char* GetProductCode(DeviceType type);

// The record's fields: Product, Serial Number, Board (boardId, or boardSerial as text when boardId is empty),
// Revision (only when not empty) and Serialize Tech (always).
nlohmann::json BuildProductionRecord(DeviceType type, int serial, int boardSerial, const std::string& boardId,
                                     const std::string& revision, const std::string& tech);
