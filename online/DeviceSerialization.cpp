/*
 * Serializes a device in a fixed order. It checks the revision and the API key, settles the serial
 * number, writes the serialization report to the device, and then creates the production record.
 * Every check that can fail without touching the device runs before the write. A failure after the
 * write is rethrown with text naming the serial number the device now holds.
 * BuildSerializationReport and BuildProductionRecord only build values, so each can be used on its
 * own.
 */
#include "online/DeviceSerialization.h"

#include "device/DeviceHandle.h"
#include "model/Utf8.h"
#include "online/ProductionDatabase.h"
#include "platform/Http.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace
{

constexpr std::size_t SerialTextAt = 128;    // within the payload
constexpr std::size_t RevisionTextAt = 144;  // within the payload

std::string NotRecordedText(int serial)
{
    return "The device now holds serial number " + std::to_string(serial) +
           ", but the production database has no record of it.\n\n";
}

}  // namespace

DeviceReport BuildSerializationReport(const std::string& serialText, const std::string& revisionText)
{
    // Value-initialized, so the padding after each text and every unused byte stay zero; copy_n
    // truncates each text to 16 bytes.
    std::array<std::uint8_t, SerializationPayloadLength> payload{};
    std::copy_n(serialText.begin(), std::min(serialText.size(), SerializationFieldSize),
                payload.begin() + SerialTextAt);
    std::copy_n(revisionText.begin(), std::min(revisionText.size(), SerializationFieldSize),
                payload.begin() + RevisionTextAt);
    return MakeDeviceReport(CmdSerialize, 0, payload);
}

const char* GetProductCode(DeviceType type)
{
    switch (type)
    {
    case DeviceType::PV3:
        return "PV3";
    case DeviceType::ZTC:
        return "ZTC";
    case DeviceType::PV4:
        return "PV4";
    case DeviceType::YV4:
        return "YV4";
    default:
        return "";
    }
}

nlohmann::json BuildProductionRecord(DeviceType type, int serial, int boardSerial, const std::string& boardId,
                                     const std::string& revision, const std::string& tech)
{
    // Texts from the device or the user are made valid UTF-8 first: the JSON writer refuses anything else.
    nlohmann::json fields = nlohmann::json::object();
    fields["Product"] = GetProductCode(type);
    fields["Serial Number"] = serial;
    // Example: an empty boardId with boardSerial 42 records Board as "42".
    fields["Board"] = boardId.empty() ? std::to_string(boardSerial) : SanitizeUtf8(boardId);
    if (!revision.empty())
        fields["Revision"] = SanitizeUtf8(revision);
    fields["Serialize Tech"] = SanitizeUtf8(tech);
    return fields;
}

void SerializeDevice(int serial, int boardSerial, const std::string& boardId, const std::string& revision,
                     const std::string& tech)
{
    // Sanitizing comes before the length check, so the limit counts bytes after replacement: a
    // lone 0xFF byte counts as three.
    const std::string revisionText = SanitizeUtf8(revision);
    if (revisionText.size() > SerializationFieldSize)
        throw std::runtime_error(RevisionTooLongText);

    CInternetSession session;
    // The key is needed for the record after the device write; a device must never be given a serial number that
    // then cannot be recorded for want of a key.
    GetApiHeaders();

    // ReadHighestSerialNumber keeps the highest below INT_MAX, so adding one cannot overflow.
    if (serial == 0)
        serial = QueryHighestSerialNumber(session) + 1;
    const std::string serialText = std::to_string(serial);

    {
        // The handle is destroyed at the end of this block, before the record request is made.
        DeviceHandle handle;
        if (g_DeviceType.load() == DeviceType::PV4)
            handle.OpenApplication(false);
        else
            handle.OpenLoader(false);
        handle.WriteReport(BuildSerializationReport(serialText, revisionText), true);
    }

    nlohmann::json record =
        BuildProductionRecord(g_DeviceType.load(), serial, boardSerial, boardId, revisionText, tech);
    try
    {
        CreateDeviceRecord(session, record);
    }
    catch (const CInternetException& failure)
    {
        // The error code and the exception type are kept; only the text gains the notice that the
        // device holds an unrecorded serial number.
        throw CInternetException(failure.m_dwError, NotRecordedText(serial) + failure.GetErrorMessage());
    }
    catch (const std::exception& failure)
    {
        throw std::runtime_error(NotRecordedText(serial) + failure.what());
    }
}
