// Serialization end to end: the emulated device in each of its forms, and a loopback production database.
#include "tests/online/OnlineFixture.h"

#include "device/DeviceErrors.h"
#include "emulator/EmulatedDevice.h"
#include "online/DeviceSerialization.h"
#include "online/ProductionDatabase.h"
#include "online/ServiceConfig.h"

#include <gtest/gtest.h>

#include <array>

using emulator::DeviceModel;
using emulator::Fault;
using emulator::Form;
using emulator::Transfer;

namespace
{

// Both paths come from build-time macros. The list path reads the configured table, and the create
// path posts to the Devices table in the same base.
const std::string ListPath = std::string("/v0/") + OSTRELAN_PRODUCTION_BASE_ID + "/" + OSTRELAN_PRODUCTION_TABLE_ID;
const std::string CreatePath = std::string("/v0/") + OSTRELAN_PRODUCTION_BASE_ID + "/Devices";

// The report as the device must receive it, byte by byte.
std::array<std::uint8_t, 256> ExpectedReport(std::string_view serial, std::string_view revision)
{
    // The report is 256 zero bytes with four fixed header bytes. The serial text is copied,
    // without a terminator, from offset 132, and the revision text from 148, so the serial has 16
    // bytes before the revision field begins.
    std::array<std::uint8_t, 256> bytes{};
    bytes[0] = 1;
    bytes[1] = 12;
    bytes[2] = 0;
    bytes[3] = 160;
    std::copy(serial.begin(), serial.end(), bytes.begin() + 132);
    std::copy(revision.begin(), revision.end(), bytes.begin() + 148);
    return bytes;
}

std::string InfoSerial(emulator::EmulatedDevice& device)
{
    auto info = device.Info();
    // The serial sits in bytes 20 to 31 of the device's Info block and is cut at its first zero
    // byte.
    std::string serial(info.begin() + 20, info.begin() + 32);
    return serial.substr(0, serial.find('\0'));
}

}  // namespace

struct ReportCase
{
    const char* Serial;
    const char* Revision;
};

class SerializationReportTest : public ::testing::TestWithParam<ReportCase>
{
};

TEST_P(SerializationReportTest, PlacesTheSerialAndRevisionTextsInTheirFields)
{
    DeviceReport report = BuildSerializationReport(GetParam().Serial, GetParam().Revision);
    // Comparing hex text makes a mismatch print readable bytes.
    EXPECT_EQ(HexBytes(report.Bytes()), HexBytes(ExpectedReport(GetParam().Serial, GetParam().Revision)));
}

// The cases cover an empty revision, a 16-character revision that fills its field, a negative
// serial, a ten-digit serial, and a revision whose UTF-8 bytes are copied as they are.
INSTANTIATE_TEST_SUITE_P(Fields, SerializationReportTest,
                         ::testing::Values(ReportCase{"42", ""}, ReportCase{"1234", "A1B"},
                                           ReportCase{"-5", "ABCDEFGHIJKLMNOP"},
                                           ReportCase{"2147483647", "\xC3\xA9t\xC3\xA9"}));

TEST(ProductionRecord, HoldsTheProductTheBoardAndTheRevisionOnlyWhenGiven)
{
    // Board holds the board identity when one is given, otherwise the board number as text ("77").
    // Revision is left out when empty, and Serialize Tech is always present. As the expected texts
    // show, dump lists the keys in sorted order.
    EXPECT_EQ(BuildProductionRecord(DeviceType::PV3, 42, 77, "", "", "AB").dump(),
              R"({"Board":"77","Product":"PV3","Serial Number":42,"Serialize Tech":"AB"})");
    EXPECT_EQ(BuildProductionRecord(DeviceType::PV4, 7, 77, "PV4-0042", "B2", "").dump(),
              R"({"Board":"PV4-0042","Product":"PV4","Revision":"B2","Serial Number":7,"Serialize Tech":""})");
    EXPECT_EQ(BuildProductionRecord(DeviceType::None, 1, 0, "", "", "")["Product"], "");
    EXPECT_EQ(BuildProductionRecord(DeviceType::ZTC, 1, 0, "", "", "")["Product"], "ZTC");
    EXPECT_EQ(BuildProductionRecord(DeviceType::YV4, 1, 0, "", "", "")["Product"], "YV4");
    // A board identity with bytes that are not UTF-8 still makes a record that can be sent.
    EXPECT_EQ(BuildProductionRecord(DeviceType::PV4, 1, 0, "id\xFF", "", "")["Board"], "id\xEF\xBF\xBD");
    EXPECT_NO_THROW(BuildProductionRecord(DeviceType::PV4, 1, 0, "id\xFF", "r\xC3", "t\x80").dump());
}

class SerializeTest : public OnlineTest
{
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        // The API key must be set before any serialization is allowed to go ahead.
        m_Profile->Set("Production/ApiKey", "patKey");
        m_Server = std::make_unique<HttpsServer>(TestPki::Get().ProductionHosts);
        m_Server->Routes().Get(ListPath, [](const httplib::Request&, httplib::Response& response) {
            // The table's only record holds serial 41, so asking the database gives 42 as the next
            // serial number.
            response.set_content(R"({"records":[{"id":"rec41","fields":{"Serial Number":41}}]})", "application/json");
        });
        // m_CreateStatus lets a test make record creation fail. 200 returns a record id, and any
        // other status returns an error body.
        m_Server->Routes().Post(CreatePath, [this](const httplib::Request&, httplib::Response& response) {
            response.status = m_CreateStatus;
            response.set_content(m_CreateStatus == 200 ? R"({"id":"recNew"})" : R"({"error":"INVALID_VALUE"})",
                                 "application/json");
        });
        RouteTo(m_Server->Port());
    }

    std::shared_ptr<emulator::EmulatedDevice> Device(DeviceModel model, Form form)
    {
        // The global device type must match the emulated model before the device is added.
        g_DeviceType = static_cast<DeviceType>(model);
        return m_Backend.AddDevice(model, form);
    }

    // Each request becomes its method, its path with the query string dropped, and its body if it
    // has one, so expected lines need not spell out query parameters.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> lines;
        for (const RecordedRequest& request : m_Server->Requests())
            lines.push_back(request.Method + " " + request.Target.substr(0, request.Target.find('?')) +
                            (request.Body.empty() ? "" : " " + request.Body));
        return lines;
    }

    static std::size_t SerializeReports(emulator::EmulatedDevice& device)
    {
        // Counts the serialize output reports the emulator logged.
        return device.Log().Find(Transfer::SetOutputReport, CmdSerialize).size();
    }

    std::unique_ptr<HttpsServer> m_Server;
    int m_CreateStatus = 200;
};

struct FormCase
{
    const char* Name;
    DeviceModel Model;
    Form Start;
    bool EntersLoader;
    const char* BoardId;
    const char* Record;  // the fields posted
};

class SerializeFormTest : public SerializeTest, public ::testing::WithParamInterface<FormCase>
{
};

TEST_P(SerializeFormTest, WritesTheNextSerialNumberIntoTheDeviceThenRecordsIt)
{
    const FormCase& c = GetParam();
    auto device = Device(c.Model, c.Start);

    // Serial 0 means the next free number is taken from the database: 41 is listed, so 42 is
    // written. After that come board number 77, the board identity, revision B2 and technician AB.
    SerializeDevice(0, 77, c.BoardId, "B2", "AB");

    auto reports = device->Log().Find(Transfer::SetOutputReport, CmdSerialize);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(HexBytes(reports[0].Bytes), HexBytes(ExpectedReport("42", "B2")));
    // Only a Pelvoro 3 or the hub in its application first enters the loader. A Pelvoro 4 is
    // written in its application and stays there, and every other model ends in its loader.
    EXPECT_EQ(device->Log().Find(Transfer::SetFeature, CmdEnterLoader).size(), c.EntersLoader ? 1u : 0u);
    EXPECT_EQ(device->GetForm(), c.Model == DeviceModel::PV4 ? Form::Application : Form::Loader);
    EXPECT_EQ(InfoSerial(*device), "42");
    EXPECT_EQ(Requests(), (std::vector<std::string>{"GET " + ListPath,
                                                    "POST " + CreatePath + " {\"fields\":" + c.Record + "}"}));
}

INSTANTIATE_TEST_SUITE_P(
    Devices, SerializeFormTest,
    ::testing::Values(
        FormCase{"Pelvoro4InItsApplication", DeviceModel::PV4, Form::Application, false, "PV4-USB-0042",
                 R"({"Board":"PV4-USB-0042","Product":"PV4","Revision":"B2","Serial Number":42,)"
                 R"("Serialize Tech":"AB"})"},
        FormCase{"Pelvoro3InItsApplication", DeviceModel::PV3, Form::Application, true, "",
                 R"({"Board":"77","Product":"PV3","Revision":"B2","Serial Number":42,"Serialize Tech":"AB"})"},
        FormCase{"Pelvoro3InItsLoader", DeviceModel::PV3, Form::Loader, false, "",
                 R"({"Board":"77","Product":"PV3","Revision":"B2","Serial Number":42,"Serialize Tech":"AB"})"},
        FormCase{"HubInItsApplication", DeviceModel::ZTC, Form::Application, true, "",
                 R"({"Board":"77","Product":"ZTC","Revision":"B2","Serial Number":42,"Serialize Tech":"AB"})"},
        FormCase{"Yovenda4InItsLoader", DeviceModel::YV4, Form::Loader, false, "",
                 R"({"Board":"77","Product":"YV4","Revision":"B2","Serial Number":42,"Serialize Tech":"AB"})"}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.Name); });

TEST_F(SerializeTest, AGivenSerialNumberMakesNoQuery)
{
    auto device = Device(DeviceModel::PV3, Form::Loader);
    // A nonzero serial skips the list query. The record is made from board number 5 and leaves out
    // Revision, because no revision is given.
    SerializeDevice(1234, 5, "", "", "");
    auto reports = device->Log().Find(Transfer::SetOutputReport, CmdSerialize);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(HexBytes(reports[0].Bytes), HexBytes(ExpectedReport("1234", "")));
    EXPECT_EQ(Requests(), (std::vector<std::string>{
                              "POST " + CreatePath +
                              R"( {"fields":{"Board":"5","Product":"PV3","Serial Number":1234,)"
                              R"("Serialize Tech":""}})"}));
}

TEST_F(SerializeTest, AFailedAcknowledgementLeavesTheDatabaseUntouched)
{
    auto device = Device(DeviceModel::PV3, Form::Loader);
    device->Inject(Fault::AckStatus(CmdSerialize, 5));
    // The device acknowledges the serialize command with status 5. The list query already ran, but
    // no record is posted.
    EXPECT_EQ(ErrorOf([] { SerializeDevice(0, 77, "", "", ""); }),
              "The device reported that it failed to update (error 5).");
    EXPECT_EQ(Requests(), (std::vector<std::string>{"GET " + ListPath}));
}

TEST_F(SerializeTest, APelvoro4InItsLoaderIsNotWritten)
{
    auto device = Device(DeviceModel::PV4, Form::Loader);
    // A Pelvoro 4 in its loader is refused before any report is sent or any request is made, even
    // though a serial number is given.
    EXPECT_EQ(ErrorOf([] { SerializeDevice(1234, 0, "id", "", ""); }), DeviceUpdateErrorText);
    EXPECT_EQ(SerializeReports(*device), 0u);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(SerializeTest, WithoutADeviceTheDatabaseIsUntouched)
{
    g_DeviceType = DeviceType::PV3;
    EXPECT_EQ(ErrorOf([] { SerializeDevice(1234, 0, "", "", ""); }), NoDeviceText);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(SerializeTest, AFailedRecordCreationSaysTheDeviceHoldsAnUnrecordedSerialNumber)
{
    auto device = Device(DeviceModel::PV3, Form::Loader);
    m_CreateStatus = 422;
    // The device keeps serial 42. The message names that serial, then gives the service's status
    // and response body.
    EXPECT_EQ(ErrorOf([] { SerializeDevice(0, 77, "", "", ""); }),
              "The device now holds serial number 42, but the production database has no record of it.\n\n"
              "The production database service failed with status code 422. {\"error\":\"INVALID_VALUE\"}");
    EXPECT_EQ(InfoSerial(*device), "42");
    EXPECT_EQ(Requests().size(), 2u);
}

TEST_F(SerializeTest, ATransportFailureOfTheRecordCreationSaysSoToo)
{
    auto device = Device(DeviceModel::PV4, Form::Application);
    RouteTo(ClosedPort());
    std::string message;
    try
    {
        SerializeDevice(1234, 0, "id", "", "");
    }
    catch (const CInternetException& failure)
    {
        message = failure.GetErrorMessage();
    }
    // rfind with position 0 tests only whether the message starts with the expected text, since
    // the transport error that follows may vary.
    EXPECT_EQ(message.rfind("The device now holds serial number 1234, but the production database has no record of "
                            "it.\n\nThe connection to " OSTRELAN_PRODUCTION_API_HOST " failed",
                            0),
              0u)
        << message;
    EXPECT_EQ(InfoSerial(*device), "1234");
}

TEST_F(SerializeTest, AMissingOrBadKeyOrALongRevisionStopsBeforeTheDeviceIsTouched)
{
    auto device = Device(DeviceModel::PV3, Form::Application);
    SilentListener listener;
    RouteTo(listener.Port());

    // The checks run in order: an empty key, a key containing CR LF, and a revision too long for
    // its 16-byte field. All of them happen before the device or the network is touched.
    m_Profile->Set("Production/ApiKey", "");
    EXPECT_EQ(ErrorOf([] { SerializeDevice(1234, 0, "", "", ""); }), ApiKeyMissingText);
    m_Profile->Set("Production/ApiKey", "key\r\nX: y");
    EXPECT_EQ(ErrorOf([] { SerializeDevice(1234, 0, "", "", ""); }), ApiKeyInvalidText);
    m_Profile->Set("Production/ApiKey", "patKey");
    EXPECT_EQ(ErrorOf([] { SerializeDevice(1234, 0, "", "ABCDEFGHIJKLMNOPQ", ""); }), RevisionTooLongText);
    // 16 characters, but 17 bytes of UTF-8.
    EXPECT_EQ(ErrorOf([] { SerializeDevice(1234, 0, "", "\xC3\xA9" "ABCDEFGHIJKLMN" "X", ""); }),
              RevisionTooLongText);

    // The device log stays empty, the form is unchanged, and the listener saw no connection, which
    // shows every check ran first.
    EXPECT_TRUE(device->Log().Entries().empty());
    EXPECT_EQ(device->GetForm(), Form::Application);
    EXPECT_EQ(listener.TakeConnections(), 0);
}

TEST_F(SerializeTest, ADeviceBusyWithAFirmwareUpdateIsNotWritten)
{
    auto device = Device(DeviceModel::PV3, Form::Application);
    // Marks a core firmware update as in progress. Serialization is then refused with no report
    // sent and no request made.
    g_UpdateKind = UpdateKind::Core;
    EXPECT_EQ(ErrorOf([] { SerializeDevice(1234, 0, "", "", ""); }), UpdateInProgressText);
    EXPECT_EQ(SerializeReports(*device), 0u);
    EXPECT_TRUE(Requests().empty());
}
