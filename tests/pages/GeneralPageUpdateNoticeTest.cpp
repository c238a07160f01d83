// The application-update notice on the real General page: the check the page starts when it opens asks an HTTPS
// server on loopback (standing in for the maker's site) for the versions manifest.
#include "app/AppPropertySheet.h"
#include "device/DeviceState.h"
#include "online/AppUpdateCheck.h"
#include "online/ServiceConfig.h"
#include "platform/Http.h"
#include "res/Resource.h"
#include "tests/app/support/SheetFixture.h"
#include "tests/online/OnlineFixture.h"

#include <QLabel>

#include <string>

using apptest::SheetTest;

namespace
{

std::string Manifest(const std::string& version, const std::string& link)
{
    return R"({"Ostrelan": {"SettingsApplication": {"Windows": {"Version": ")" + version + R"(", "Link": ")" + link +
           R"("}}}, "Other": {"Version": "9.9.9.9"}})";
}

// One row of the table below: a manifest, the maintenance switch, and what the page must do with
// them.
struct NoticeCase
{
    const char* Name;
    const char* Version;  // this program is 2.0.1.0
    const char* Link;
    // Copied into theApp.m_AreAllFeaturesVisible before the sheet opens; with it on, no request
    // reaches the server.
    bool Maintenance;
    bool Asked;     // the manifest was requested
    bool Shown;     // the notice appears
    bool Recorded;  // Update/LastCheckTime written
    bool Opens;     // a click on the notice's link opens the link
};

class UpdateNoticeTest : public SheetTest, public ::testing::WithParamInterface<NoticeCase>
{
protected:
    // Short connect and total limits keep a check that cannot reach the server from holding the
    // test. The profile is handed to the online code so that Update/LastCheckTime lands in
    // m_Profile, where the test reads it.
    void SetUp() override
    {
        SheetTest::SetUp();
        platform::HttpLimits limits;
        limits.Connect = std::chrono::milliseconds(2000);
        limits.Total = std::chrono::milliseconds(3000);
        platform::SetHttpLimits(limits);
        SetOnlineProfile(m_Profile);
    }

    // Undoes SetUp in reverse order, handing empty values back, before the base fixture tears the
    // sheet down.
    void TearDown() override
    {
        SetOnlineProfile(nullptr);
        platform::SetHttpLimits({});
        SheetTest::TearDown();
    }

    // The maker's site is the server, with the test authority's certificate.
    static void RouteTo(const HttpsServer& server)
    {
        // The route pairs the update site's host and port 443 with the loopback server's port. The
        // test authority's file lets the server's certificate for the production hosts pass.
        std::string route = OSTRELAN_UPDATE_SITE_HOST;
        route += ":443:127.0.0.1:" + std::to_string(server.Port());
        platform::SetHttpTestRoute({TestPki::Get().AuthorityFile.string(), {route}});
    }

    // Shared with the online code through SetOnlineProfile, and read again after the sheet has
    // closed.
    std::shared_ptr<TestProfile> m_Profile = std::make_shared<TestProfile>();
};

TEST_P(UpdateNoticeTest, ShowsTheNoticeOnlyForANewerVersionAndOpensOnlyHttpsLinks)
{
    const NoticeCase& c = GetParam();
    // The server presents a certificate for the production hosts, so the routed site name matches
    // it.
    HttpsServer server(TestPki::Get().ProductionHosts);
    const std::string manifest = Manifest(c.Version, c.Link);
    // Only this path is answered. The request count checked after the sheet closes proves whether
    // the page asked at all.
    server.Routes().Get("/s/versions.txt", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(manifest, "text/plain");
    });
    RouteTo(server);
    // Set before the device is added and the sheet runs, so the page sees it when it opens and
    // starts its check.
    theApp.m_AreAllFeaturesVisible = c.Maintenance;
    AddDevice(emulator::DeviceModel::PV3);

    RunSheet([&](CAppPropertySheet& sheet) {
        CGeneralPage& page = sheet.m_GeneralPage;
        CWnd* notice = page.GetDlgItem(IDC_UPDATE_LINK);
        // The sheet body waits one of three ways: until the notice shows, until the check has been
        // recorded, or for a fixed settle when neither happens. The last two settle a little so
        // that a late notice would still appear before visibility is compared.
        if (c.Shown)
        {
            // Waits for the device too, so the snapshot shows a read device next to the notice.
            ASSERT_TRUE(WaitUntil([&] { return notice->IsWindowVisible() && IsDeviceReady(); }));
            uitest::SaveSnapshot(sheet.GetWidget(), QStringLiteral("general-page-update-notice"));
            // It stays whatever the overview does next.
            page.UpdateOverview();
            EXPECT_TRUE(notice->IsWindowVisible());
            EXPECT_EQ(page.m_UpdateLink, QString::fromUtf8(c.Link));
            if (c.Opens)
                m_Prompts.ThenReturn(TRUE);
            // The label's activation carries "0", yet the opened prompt must carry c.Link, so the
            // page opens its stored m_UpdateLink rather than the activated text.
            emit static_cast<QLabel*>(notice->GetWidget())->linkActivated(QStringLiteral("0"));
        }
        else if (c.Recorded)
        {
            // Equal and Older: the check ends by writing the time, then 100 ms more lets a wrongly
            // shown notice surface.
            ASSERT_TRUE(WaitUntil([&] { return m_Profile->Get("Update/LastCheckTime").has_value(); }));
            Settle(100);
        }
        else
        {
            Settle(300);
        }
        EXPECT_EQ(notice->IsWindowVisible(), c.Shown);
    });

    // Exactly one manifest request when the check runs, none in maintenance mode.
    EXPECT_EQ(server.Requests().size(), c.Asked ? 1u : 0u);
    // Taken with the table, the time is written only when the manifest holds no newer version. The
    // three rows that show the notice leave it unset.
    EXPECT_EQ(m_Profile->Get("Update/LastCheckTime").has_value(), c.Recorded);
    std::vector<QString> opened;
    // Only OpenDocument prompts count as opening a link; other prompts the sheet shows are
    // ignored.
    for (const auto& prompt : m_Prompts.Prompts())
    {
        if (prompt.Kind == ui::PromptKind::OpenDocument)
            opened.push_back(prompt.Text);
    }
    EXPECT_EQ(opened, c.Opens ? std::vector<QString>{QString::fromUtf8(c.Link)} : std::vector<QString>{});
}

// Newer rows with a file: or plain http: link still show the notice but open nothing. Only an
// https link is opened.
INSTANTIATE_TEST_SUITE_P(
    Manifests, UpdateNoticeTest,
    ::testing::Values(
        NoticeCase{"Newer", "2.0.2.0", "https://www.halvorix.example/download/ostrelan", false, true, true, false,
                   true},
        NoticeCase{"Equal", "2.0.1.0", "https://www.halvorix.example/download/ostrelan", false, true, false, true,
                   false},
        NoticeCase{"Older", "2.0.0.9", "https://www.halvorix.example/download/ostrelan", false, true, false, true,
                   false},
        NoticeCase{"NewerWithAFileLink", "3.0.0.0", "file:///etc/passwd", false, true, true, false, false},
        NoticeCase{"NewerWithAPlainHttpLink", "3.0.0.0", "http://www.halvorix.example/download", false, true, true,
                   false, false},
        NoticeCase{"MaintenanceMode", "3.0.0.0", "https://www.halvorix.example/download/ostrelan", true, false, false,
                   false, false}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
