/*
 * Talks to the production database. Each request takes its headers from GetApiHeaders, and
 * CheckHttpStatus turns any non-200 response into an exception carrying the cleaned body.
 * Responses are read as JSON through ReadHttpBody and ParseFirstRecord. QueryHighestSerialNumber
 * reads the first record of a descending sort, and CreateDeviceRecord posts a new record through
 * PostFields.
 */
#include "online/ProductionDatabase.h"

#include "online/OnlineProfile.h"
#include "online/ServiceConfig.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace
{

constexpr std::uint32_t RequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_SECURE;

bool HoldsControlCharacter(std::string_view text)
{
    // Bytes 0x80 and above pass, so a UTF-8 key is accepted; only ASCII control bytes are refused,
    // since they would break the header text.
    return std::any_of(text.begin(), text.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

[[noreturn]] void FailOutOfRange(const nlohmann::json& value)
{
    throw std::runtime_error("The highest serial number in the production database (" + value.dump() +
                             ") leaves no next serial number.");
}

}  // namespace

void CheckHttpStatus(CHttpFile& file)
{
    // Stays 0 when there is no request or the status cannot be read, and the message then shows 0.
    std::uint32_t status = 0;
    if (file.HasRequest() && file.QueryInfoStatusCode(status) && status == 200)
        return;
    std::string body = ReadHttpBody(file);
    throw std::runtime_error("The production database service failed with status code " + std::to_string(status) +
                             ". " + body);
}

std::string CleanHttpBody(std::string body)
{
    // The mark is removed before the cut, so a body holding only a mark and a zero byte becomes
    // empty.
    if (body.starts_with("\xEF\xBB\xBF"))
        body.erase(0, 3);
    if (std::size_t zero = body.find('\0'); zero != std::string::npos)
        body.resize(zero);
    return body;
}

std::string ReadHttpBody(CHttpFile& file)
{
    return CleanHttpBody(file.ReadAll());
}

nlohmann::json ParseFirstRecord(const std::string& body)
{
    // The non-const operator[] gives null for a missing member or element, as the service's empty table needs.
    nlohmann::json document = nlohmann::json::parse(body);
    // On an object without "records", the first operator[] inserts null, and [0] then turns it
    // into a one-element array of null; an empty array likewise grows by one null.
    return document["records"][0];
}

nlohmann::json ReadFirstRecord(CHttpFile& file)
{
    return ParseFirstRecord(ReadHttpBody(file));
}

int ReadHighestSerialNumber(const nlohmann::json& record)
{
    // Copied so the non-const operator[] can be used: it gives null for a missing member instead
    // of the const form's undefined behaviour.
    nlohmann::json copy = record;
    const nlohmann::json& value = copy["fields"]["Serial Number"];
    // A double outside the integers' range would make the conversion undefined: check it first.
    if (value.is_number_float())
    {
        double number = value.get<double>();
        // Example: 41.9 gives 41 and -0.5 gives 0; INT_MAX and above fail, so that the caller's
        // increment cannot overflow.
        if (!std::isfinite(number) || number <= -1.0 || number >= double(INT_MAX))
            FailOutOfRange(value);
        return static_cast<int>(number);
    }
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    // Large unsigned values are rejected here, before they are read as a signed number.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() >= std::uint64_t(INT_MAX))
        FailOutOfRange(value);
    std::int64_t number = value.get<std::int64_t>();  // the library's type error for anything but a number
    if (number < 0 || number >= INT_MAX)
        FailOutOfRange(value);
    return static_cast<int>(number);
}

std::string GetApiHeaders()
{
    std::shared_ptr<OnlineProfile> profile = GetOnlineProfile();
    std::string key = profile ? profile->GetProfileString("Production", "ApiKey", OSTRELAN_PRODUCTION_API_KEY_DEFAULT)
                              : std::string(OSTRELAN_PRODUCTION_API_KEY_DEFAULT);
    if (key.empty())
        throw std::runtime_error(ApiKeyMissingText);
    if (HoldsControlCharacter(key))
        throw std::runtime_error(ApiKeyInvalidText);
    return "Accept: application/json\nContent-Type: application/json\nAuthorization: Bearer " + key + "\n";
}

void PostFields(CHttpFile& request, const nlohmann::json& fields)
{
    nlohmann::json body = nlohmann::json::object();
    body["fields"] = fields;
    std::string text = body.dump();
    // The headers are fetched after the body is built; a missing or invalid key throws before
    // anything is sent.
    std::string headers = GetApiHeaders();
    request.SendRequest(headers, text);
    CheckHttpStatus(request);
}

std::string GetNextSerialQueryUrl()
{
    // Percent-decoded, the query asks only for fields[]=Serial Number and sorts by it descending,
    // so the first record holds the highest.
    return std::string("https://") + OSTRELAN_PRODUCTION_API_HOST + "/v0/" + OSTRELAN_PRODUCTION_BASE_ID + "/" +
           OSTRELAN_PRODUCTION_TABLE_ID +
           "?fields%5B%5D=Serial%20Number&sort%5B0%5D%5Bfield%5D=Serial%20Number&sort%5B0%5D%5Bdirection%5D=desc";
}

int QueryHighestSerialNumber(CInternetSession& session)
{
    std::string headers = GetApiHeaders();
    std::unique_ptr<CHttpFile> file =
        session.OpenURL(GetNextSerialQueryUrl(), RequestFlags | INTERNET_FLAG_TRANSFER_BINARY, headers);
    CheckHttpStatus(*file);
    nlohmann::json record = ReadFirstRecord(*file);
    int highest = ReadHighestSerialNumber(record);
    file->Close();
    return highest;
}

void CreateDeviceRecord(CInternetSession& session, const nlohmann::json& fields)
{
    std::unique_ptr<CHttpConnection> connection =
        session.GetHttpConnection(OSTRELAN_PRODUCTION_API_HOST, INTERNET_DEFAULT_HTTPS_PORT);
    std::unique_ptr<CHttpFile> request = connection->OpenRequest(
        "POST", std::string("v0/") + OSTRELAN_PRODUCTION_BASE_ID + "/Devices", RequestFlags);
    PostFields(*request, fields);
    request->Close();
    connection->Close();
}
