// The production database client: headers and key checks, the reading of bodies and records, the status check, and
// both requests against a loopback HTTPS service.
#include "tests/online/OnlineFixture.h"

#include "online/ProductionDatabase.h"
#include "online/ServiceConfig.h"

#include <gtest/gtest.h>

namespace
{

const std::string Base = OSTRELAN_PRODUCTION_BASE_ID;
// The production base identifier comes from a build-time definition, and both request paths below
// are built from it.
const std::string ListTarget = "/v0/" + Base + "/" + OSTRELAN_PRODUCTION_TABLE_ID +
                               "?fields%5B%5D=Serial%20Number&sort%5B0%5D%5Bfield%5D=Serial%20Number"
                               "&sort%5B0%5D%5Bdirection%5D=desc";
// Record creation posts to the Devices table by name, not to the table identifier that the list
// query uses.
const std::string CreateTarget = "/v0/" + Base + "/Devices";

// Gives the list path without its query string. The loopback route matches on the path alone,
// while the recorded request target keeps the query so it can be checked against ListTarget.
std::string ListPath()
{
    return "/v0/" + Base + "/" + OSTRELAN_PRODUCTION_TABLE_ID;
}

}  // namespace

TEST_F(OnlineTest, TheHeadersCarryTheKeyInThreeLinesEndedByLineFeeds)
{
    // Each of the three header lines ends with a bare line feed, the last one included, and the
    // key follows "Bearer " unchanged.
    m_Profile->Set("Production/ApiKey", "patA1.b2");
    EXPECT_EQ(GetApiHeaders(),
              "Accept: application/json\nContent-Type: application/json\nAuthorization: Bearer patA1.b2\n");
}

TEST_F(OnlineTest, AMissingOrControlCharacterKeyIsRefusedWithoutShowingIt)
{
    // The fixture's profile holds no key yet, so building the headers throws the missing-key text.
    // An empty key counts as missing too.
    EXPECT_EQ(ErrorOf([] { GetApiHeaders(); }), ApiKeyMissingText);
    m_Profile->Set("Production/ApiKey", "");
    EXPECT_EQ(ErrorOf([] { GetApiHeaders(); }), ApiKeyMissingText);
    // Each key holds one control character: a line feed that could start a second header line, a
    // carriage return, a tab, and DEL (0x7f). Each must be refused with the invalid-key text
    // rather than the missing-key text.
    for (const char* key : {"secret\nX-Evil: 1", "secret\r", "sec\tret", "secret\x7f"})
    {
        m_Profile->Set("Production/ApiKey", key);
        std::string error = ErrorOf([] { GetApiHeaders(); });
        EXPECT_EQ(error, ApiKeyInvalidText);
        // The error must never echo the key. Every key here contains "secret", so that word must
        // be absent from the message.
        EXPECT_EQ(error.find("secret"), std::string::npos);
    }
    // Without a profile at all the key is missing too.
    SetOnlineProfile(nullptr);
    EXPECT_EQ(ErrorOf([] { GetApiHeaders(); }), ApiKeyMissingText);
}

TEST(ProductionBody, DropsAByteOrderMarkAndEndsAtAZeroByte)
{
    // The three bytes of a UTF-8 byte order mark are dropped only at the very start of the body.
    // The last case puts a mark after other text, and it stays.
    EXPECT_EQ(CleanHttpBody("\xEF\xBB\xBF{\"a\":1}"), "{\"a\":1}");
    EXPECT_EQ(CleanHttpBody("{\"a\":1}"), "{\"a\":1}");
    // A body made of the mark alone becomes empty.
    EXPECT_EQ(CleanHttpBody("\xEF\xBB\xBF"), "");
    // The string is built with an explicit length of 5 so that its zero byte survives. Cleaning
    // cuts the body at that byte, leaving "ab".
    EXPECT_EQ(CleanHttpBody(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(CleanHttpBody("x\xEF\xBB\xBF"), "x\xEF\xBB\xBF");
}

// One case for ParseFirstRecord: the name gtest shows, the body text, and the expected output.
struct RecordCase
{
    const char* Name;
    const char* Body;
    const char* Expected;  // the record as compact JSON, or the start of the error text
};

class FirstRecordTest : public ::testing::TestWithParam<RecordCase>
{
};

TEST_P(FirstRecordTest, ReadsElementZeroOfTheRecords)
{
    std::string result;
    try
    {
        // The record is dumped as compact JSON. nlohmann's default object type sorts keys, so
        // "fields" comes before "id" in the expected text.
        result = ParseFirstRecord(GetParam().Body).dump();
    }
    catch (const nlohmann::json::exception& error)
    {
        // Parse and type errors both derive from nlohmann::json::exception, and what() begins with
        // the bracketed error id.
        result = error.what();
    }
    // Only a prefix as long as Expected is compared, so error cases match on the exception id and
    // ignore the rest of the message. On a mismatch the full result is printed.
    EXPECT_EQ(result.substr(0, std::string(GetParam().Expected).size()), GetParam().Expected) << result;
}

// Only element zero is returned, and a second record or an offset is ignored. Records that are
// empty, missing or null all give a null value, which dumps as "null". A body that is not JSON, or
// is empty, throws parse_error.101. A top-level array, or records that are not an array, throws
// type_error.305.
INSTANTIATE_TEST_SUITE_P(
    Bodies, FirstRecordTest,
    ::testing::Values(
        RecordCase{"FirstOfTwo",
                   R"({"records":[{"id":"rec1","fields":{"Serial Number":41}},{"fields":{"Serial Number":7}}],)"
                   R"("offset":"x"})",
                   R"({"fields":{"Serial Number":41},"id":"rec1"})"},
        RecordCase{"EmptyRecords", R"({"records":[]})", "null"},
        RecordCase{"MissingRecords", R"({"error":"NOT_FOUND"})", "null"},
        RecordCase{"NullRecords", R"({"records":null})", "null"},
        RecordCase{"NotJson", "<html>", "[json.exception.parse_error.101]"},
        RecordCase{"Empty", "", "[json.exception.parse_error.101]"},
        RecordCase{"ArrayBody", "[1,2]", "[json.exception.type_error.305]"},
        RecordCase{"RecordsNotArray", R"({"records":"many"})", "[json.exception.type_error.305]"}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.Name); });

// One case for ReadHighestSerialNumber: the expected value, or, when there is none, a fragment
// that must appear in the error.
struct SerialCase
{
    const char* Name;
    const char* Record;
    std::optional<int> Expected;
    const char* Error;  // a part of the error text when nothing is expected
};

class HighestSerialTest : public ::testing::TestWithParam<SerialCase>
{
};

TEST_P(HighestSerialTest, ConvertsOrFailsClearly)
{
    // A record of "null" is what an empty table yields from ParseFirstRecord.
    nlohmann::json record = nlohmann::json::parse(GetParam().Record);
    if (GetParam().Expected)
    {
        // A fraction is truncated (41.9 gives 41), and true reads as 1. 2147483646 is accepted
        // because its successor still fits in an int.
        EXPECT_EQ(ReadHighestSerialNumber(record), *GetParam().Expected);
        return;
    }
    // Null records and empty cells fail the number type check. 2147483647, values beyond 64 bits,
    // 1e300 and -3 fail the next-serial check, and the message quotes the value in parentheses.
    std::string error = ErrorOf([&] { ReadHighestSerialNumber(record); });
    EXPECT_NE(error.find(GetParam().Error), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Records, HighestSerialTest,
    ::testing::Values(
        SerialCase{"Integer", R"({"fields":{"Serial Number":41}})", 41, ""},
        SerialCase{"Fraction", R"({"fields":{"Serial Number":41.9}})", 41, ""},
        SerialCase{"True", R"({"fields":{"Serial Number":true}})", 1, ""},
        SerialCase{"Zero", R"({"fields":{"Serial Number":0}})", 0, ""},
        SerialCase{"LargestWithANext", R"({"fields":{"Serial Number":2147483646}})", 2147483646, ""},
        SerialCase{"EmptyTable", "null", std::nullopt, "type must be number, but is null"},
        SerialCase{"EmptyCell", R"({"fields":{}})", std::nullopt, "type must be number, but is null"},
        SerialCase{"Text", R"({"fields":{"Serial Number":"41"}})", std::nullopt, "type must be number, but is string"},
        SerialCase{"NoNextSerial", R"({"fields":{"Serial Number":2147483647}})", std::nullopt,
                   "(2147483647) leaves no next serial number"},
        SerialCase{"Beyond64Bits", R"({"fields":{"Serial Number":18446744073709551615}})", std::nullopt,
                   "leaves no next serial number"},
        SerialCase{"HugeFraction", R"({"fields":{"Serial Number":1e300}})", std::nullopt,
                   "leaves no next serial number"},
        SerialCase{"Negative", R"({"fields":{"Serial Number":-3}})", std::nullopt,
                   "(-3) leaves no next serial number"}),
    [](const ::testing::TestParamInfo<SerialCase>& info) { return std::string(info.param.Name); });

TEST_F(OnlineTest, TheNextSerialQueryAsksForTheHighestSerialNumberWithTheKey)
{
    m_Profile->Set("Production/ApiKey", "patKey");
    // The loopback server presents a certificate for the production hosts, issued by the test PKI.
    // RouteTo sends the client's connections to the server's port.
    HttpsServer server(TestPki::Get().ProductionHosts);
    server.Routes().Get(ListPath(), [](const httplib::Request&, httplib::Response& response) {
        // The body starts with a byte order mark, so the query must clean the body before parsing
        // it. The record's 41 is the expected result.
        response.set_content("\xEF\xBB\xBF{\"records\":[{\"id\":\"rec9\",\"fields\":{\"Serial Number\":41}}]}",
                             "application/json");
    });
    RouteTo(server.Port());

    CInternetSession session;
    EXPECT_EQ(QueryHighestSerialNumber(session), 41);
    auto requests = server.Requests();
    // One query makes exactly one request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Method, "GET");
    EXPECT_EQ(requests[0].Target, ListTarget);
    // The Host header must name the production API host even though the connection goes to
    // loopback.
    EXPECT_EQ(requests[0].Host, OSTRELAN_PRODUCTION_API_HOST);
    EXPECT_EQ(requests[0].Headers.find("Authorization")->second, "Bearer patKey");
    EXPECT_EQ(requests[0].Headers.find("Accept")->second, "application/json");
    EXPECT_EQ(requests[0].Headers.find("Content-Type")->second, "application/json");
}

TEST_F(OnlineTest, TheRecordCreationPostsTheFieldsCompactlyAndNeedsStatus200)
{
    m_Profile->Set("Production/ApiKey", "patKey");
    HttpsServer server(TestPki::Get().ProductionHosts);
    // status is captured by reference, so changing it between calls changes the next response.
    int status = 200;
    server.Routes().Post(CreateTarget, [&status](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_content(R"({"id":"recNew","fields":{}})", "application/json");
    });
    RouteTo(server.Port());

    nlohmann::json fields = nlohmann::json::object();
    fields["Serial Number"] = 7;
    fields["Product"] = "PV4";
    CInternetSession session;
    // With status 200 the creation returns without throwing.
    CreateDeviceRecord(session, fields);
    // 201 is refused as well: creation needs exactly 200. The error quotes the status and the raw
    // body.
    status = 201;
    EXPECT_EQ(ErrorOf([&] { CreateDeviceRecord(session, fields); }),
              "The production database service failed with status code 201. {\"id\":\"recNew\",\"fields\":{}}");

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Method, "POST");
    EXPECT_EQ(requests[0].Target, CreateTarget);
    // The fields are dumped compactly with sorted keys, so Product comes before Serial Number. The
    // size check of 46 bytes rules out added whitespace or a trailing line feed.
    EXPECT_EQ(requests[0].Body, R"({"fields":{"Product":"PV4","Serial Number":7}})");
    EXPECT_EQ(requests[0].Body.size(), 46u);
    EXPECT_EQ(requests[0].Headers.find("Authorization")->second, "Bearer patKey");
    EXPECT_EQ(requests[0].Headers.find("Content-Type")->second, "application/json");
}

// One error response: its status code and the body it sends.
struct StatusCase
{
    int Status;
    const char* Body;
};

// Combines the online fixture (profile and routing) with a parameter per status.
class ServiceStatusTest : public OnlineTest, public ::testing::WithParamInterface<StatusCase>
{
};

TEST_P(ServiceStatusTest, AnyStatusButOkFailsWithTheStatusAndTheBody)
{
    m_Profile->Set("Production/ApiKey", "patKey");
    HttpsServer server(TestPki::Get().ProductionHosts);
    server.Routes().Get(ListPath(), [](const httplib::Request&, httplib::Response& response) {
        // GetParam is static in WithParamInterface, so the lambda can call it without a capture.
        response.status = GetParam().Status;
        // The body carries a byte order mark, but the expected message quotes the body without it,
        // so the mark is stripped before the error is built.
        response.set_content(std::string("\xEF\xBB\xBF") + GetParam().Body, "application/json");
    });
    RouteTo(server.Port());

    CInternetSession session;
    // The message takes the form "...status code N. body". With 500 and an empty body it ends in
    // ". ". A 201 list response fails too, even with a valid records array.
    EXPECT_EQ(ErrorOf([&] { QueryHighestSerialNumber(session); }),
              "The production database service failed with status code " + std::to_string(GetParam().Status) +
                  ". " + GetParam().Body);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ServiceStatusTest,
    ::testing::Values(StatusCase{401, R"({"error":{"type":"AUTHENTICATION_REQUIRED","message":"Login required"}})"},
                      StatusCase{403, R"({"error":{"type":"INVALID_PERMISSIONS_OR_MODEL_NOT_FOUND"}})"},
                      StatusCase{404, R"({"error":"NOT_FOUND"})"},
                      StatusCase{422, R"({"error":{"type":"UNKNOWN_FIELD_NAME","message":"Unknown field name"}})"},
                      StatusCase{429, R"({"errors":[{"error":"RATE_LIMIT_REACHED"}]})"},
                      StatusCase{500, ""}, StatusCase{201, R"({"records":[]})"}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::to_string(info.param.Status); });

TEST_F(OnlineTest, NoKeyOrABadKeyMakesNoConnection)
{
    // The listener accepts connections but never answers, and it counts each one.
    SilentListener listener;
    RouteTo(listener.Port());
    nlohmann::json fields = {{"Product", "PV3"}};
    CInternetSession session;

    // Both requests check the key before connecting. The second key adds a line feed that would
    // inject another Authorization header.
    EXPECT_EQ(ErrorOf([&] { QueryHighestSerialNumber(session); }), ApiKeyMissingText);
    EXPECT_EQ(ErrorOf([&] { CreateDeviceRecord(session, fields); }), ApiKeyMissingText);
    m_Profile->Set("Production/ApiKey", "good\nAuthorization: Bearer other");
    EXPECT_EQ(ErrorOf([&] { QueryHighestSerialNumber(session); }), ApiKeyInvalidText);
    EXPECT_EQ(ErrorOf([&] { CreateDeviceRecord(session, fields); }), ApiKeyInvalidText);
    // Zero connections shows that every key failure happened before any network activity.
    EXPECT_EQ(listener.TakeConnections(), 0);
}

TEST_F(OnlineTest, AnUntrustedServiceIsATransportFailure)
{
    m_Profile->Set("Production/ApiKey", "patKey");
    // A self-signed certificate outside the test PKI, which the client must refuse during the TLS
    // handshake.
    HttpsServer server(TestPki::Get().SelfSigned);
    server.Routes().Get(ListPath(), [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"records":[{"fields":{"Serial Number":41}}]})", "application/json");
    });
    RouteTo(server.Port());

    CInternetSession session;
    bool transportFailure = false;
    try
    {
        // The refusal surfaces as a CInternetException, not as a service status error.
        QueryHighestSerialNumber(session);
    }
    catch (const CInternetException& failure)
    {
        transportFailure = true;
        // The transport error message must not contain the key either.
        EXPECT_EQ(failure.GetErrorMessage().find("patKey"), std::string::npos);
    }
    EXPECT_TRUE(transportFailure);
    // No request reached the route, so nothing was sent over the refused connection.
    EXPECT_TRUE(server.Requests().empty());
}
