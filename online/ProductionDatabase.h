// The client of the production database (a table of manufactured devices behind a REST service, reached over https
// with a bearer key from the profile): the request headers, the JSON body, the reading of responses, the status
// check, and the two requests, the next-serial query and the record creation. Failures throw std::exception with the
// user-facing text (or the JSON library's own errors); transport failures throw CInternetException.
#pragma once

#include "platform/Http.h"

#include <nlohmann/json.hpp>

#include <string>

inline constexpr const char* ApiKeyMissingText = "The production database access API key is not in the registry.";
inline constexpr const char* ApiKeyInvalidText =
    "The production database access API key in the registry holds a control character.";

// Returns when the response's status is 200; otherwise throws "The production database service failed with status
// code N. <body>" (N is 0 when there is no status).
void CheckHttpStatus(CHttpFile& file);

// The response body as 8-bit text without a leading UTF-8 byte-order mark, up to a first zero byte.
std::string ReadHttpBody(CHttpFile& file);
// The same rules applied to a body already read.
std::string CleanHttpBody(std::string body);

// Element 0 of the member "records" of the JSON body: null when "records" is missing or empty; the library's parse
// error when the body is not JSON and its type error when the body or "records" has the wrong type.
nlohmann::json ReadFirstRecord(CHttpFile& file);
nlohmann::json ParseFirstRecord(const std::string& body);

// The member "Serial Number" of the record's "fields" as the highest serial number recorded: a fraction is cut, a
// boolean gives 0 or 1, any other type fails with the library's type error. A number that leaves no next serial
// number (below 0, or at least the largest int) fails with a message of its own.
int ReadHighestSerialNumber(const nlohmann::json& record);

// The three header lines, each ended by a line feed, with the key from Production/ApiKey. Throws ApiKeyMissingText
// when there is no key and ApiKeyInvalidText when it holds a control character (it would end its header line).
std::string GetApiHeaders();

// Sends {"fields": fields} compactly as the request's body with the API headers, then checks the status.
void PostFields(CHttpFile& request, const nlohmann::json& fields);

// The next-serial query: the "Serial Number" of the record with the highest one (GET, sorted descending).
int QueryHighestSerialNumber(CInternetSession& session);
// The record creation: a POST of the fields to the "Devices" table; only status 200 passes.
void CreateDeviceRecord(CInternetSession& session, const nlohmann::json& fields);

// The address of the next-serial query.
std::string GetNextSerialQueryUrl();
