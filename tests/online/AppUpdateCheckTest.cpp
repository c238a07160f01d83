// The application update check: the start rule, the reading and comparing of versions, and the worker against a
// loopback HTTPS site, whose every failure is silent.
#include "tests/online/OnlineFixture.h"

#include "online/AppUpdateCheck.h"
#include "platform/WindowRegistry.h"
#include "platform/WorkerThreads.h"
#include "platform/ui/ProfileStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace
{

// The running version that every offered version is compared with.
constexpr VersionNumber Own{2, 0, 1, 0};
// 2026-12-14 10:59 UTC, and the hour a check at that time records.
constexpr std::int64_t CheckedAt = 1797245940;
// Integer division drops the minutes, giving the whole hour since 1970 that a check at CheckedAt
// stores under Update/LastCheckTime.
constexpr std::int64_t CheckedHour = CheckedAt / 3600;

// The version, and the Link only when it is not empty, sit in the Windows object under
// SettingsApplication. The sibling Mac object and the unrelated top-level key must be ignored by
// the reader.
std::string Manifest(const std::string& version, const std::string& link = "https://www.halvorix.example/get")
{
    std::string windows = "\"Version\":\"" + version + "\"";
    if (!link.empty())
        windows += ",\"Link\":\"" + link + "\"";
    return "{\"Other\":1,\"Ostrelan\":{\"SettingsApplication\":{\"Mac\":{},\"Windows\":{" + windows + "}}}}";
}

}  // namespace

struct VersionTextCase
{
    const char* Text;
    std::optional<VersionNumber> Expected;
};

class VersionTextTest : public ::testing::TestWithParam<VersionTextCase>
{
};

TEST_P(VersionTextTest, ReadsFourNumbersAsTheFormatDoes)
{
    EXPECT_EQ(ParseVersionText(GetParam().Text), GetParam().Expected) << GetParam().Text;
}

// The cases show the rules. Whitespace and a sign may come before each number, and leading zeros
// are fine, so "007" reads as 7. Text after the fourth number is ignored ("beta", ".9"). A space
// before a dot, an empty or signless field, a non-digit, fewer than four numbers, and any value
// that does not fit in an int all give nullopt.
INSTANTIATE_TEST_SUITE_P(
    Manifest, VersionTextTest,
    ::testing::Values(VersionTextCase{"2.0.1.0", VersionNumber{2, 0, 1, 0}},
                      VersionTextCase{"2.0.2.0 beta", VersionNumber{2, 0, 2, 0}},
                      VersionTextCase{" 3.\t+1. -1.007", VersionNumber{3, 1, -1, 7}},
                      VersionTextCase{"2.0.1.0.9", VersionNumber{2, 0, 1, 0}},
                      VersionTextCase{"-2147483648.2147483647.0.0", VersionNumber{INT_MIN, INT_MAX, 0, 0}},
                      VersionTextCase{"2.1", std::nullopt}, VersionTextCase{"2.0.1.", std::nullopt},
                      VersionTextCase{"2 .0.1.0", std::nullopt}, VersionTextCase{"2..0.1", std::nullopt},
                      VersionTextCase{"2.0.1.x", std::nullopt}, VersionTextCase{"2.0.-.1", std::nullopt},
                      VersionTextCase{"2147483648.0.0.0", std::nullopt},
                      VersionTextCase{"2.0.1.99999999999999999999999", std::nullopt},
                      VersionTextCase{"", std::nullopt}));

struct NewerCase
{
    VersionNumber Offered;
    bool Newer;
};

class NewerVersionTest : public ::testing::TestWithParam<NewerCase>
{
};

TEST_P(NewerVersionTest, TheFirstDifferingPositionDecides)
{
    EXPECT_EQ(IsNewerVersion(Own, GetParam().Offered), GetParam().Newer);
}

INSTANTIATE_TEST_SUITE_P(Own2010, NewerVersionTest,
                         ::testing::Values(NewerCase{{2, 0, 1, 0}, false}, NewerCase{{2, 0, 1, 1}, true},
                                           NewerCase{{2, 1, 0, 0}, true}, NewerCase{{3, 0, 0, 0}, true},
                                           NewerCase{{2, 0, 0, 9}, false}, NewerCase{{1, 9, 9, 9}, false},
                                           NewerCase{{2, 0, 1, -1}, false}));

TEST(AppUpdateCheckRule, IsDueWithoutARecordAt20HoursAfterTheRecordedHourAndWhenTheClockIsBehind)
{
    // The first argument is the recorded hour, where 0 means no record, and the second is the time
    // in seconds. No record makes the check due at once.
    EXPECT_TRUE(IsUpdateCheckDue(0, CheckedAt));
    // The recorded hour began at 10:00, so the check is first due 20 hours after that, at 06:00
    // the next day. One minute before that it is not due.
    const std::int64_t nextDay0600 = CheckedHour * 3600 + 20 * 3600;  // 10:00 + 20 h
    EXPECT_TRUE(IsUpdateCheckDue(CheckedHour, nextDay0600));
    EXPECT_FALSE(IsUpdateCheckDue(CheckedHour, nextDay0600 - 60));
    EXPECT_FALSE(IsUpdateCheckDue(CheckedHour, CheckedAt));
    // A time before the recorded hour even began means the clock went back, and the check is due
    // again.
    EXPECT_TRUE(IsUpdateCheckDue(CheckedHour, CheckedHour * 3600 - 1));
    // A stored value beyond any real hour still compares in 64 bits: the clock is behind it.
    EXPECT_TRUE(IsUpdateCheckDue(0xFFFFFFFFu, CheckedAt));
}

TEST_F(OnlineTest, MaintenanceModeNeverChecksOtherwiseTheProfileDecides)
{
    // True stands for maintenance mode, which suppresses the check. False leaves the decision to
    // the profile, which holds no record yet.
    EXPECT_TRUE(IsAppUpdateCheckDue(false));
    EXPECT_FALSE(IsAppUpdateCheckDue(true));
    m_Profile->Set("Update/LastCheckTime", std::to_string(SecondsSince1970() / 3600));
    EXPECT_FALSE(IsAppUpdateCheckDue(false));
    // A record 20 hours old is exactly at the threshold, and so it is due.
    m_Profile->Set("Update/LastCheckTime", std::to_string(SecondsSince1970() / 3600 - 20));
    EXPECT_TRUE(IsAppUpdateCheckDue(false));
}

struct ManifestCase
{
    const char* Name;
    // The HTTP status the loopback server answers with.
    int Status;
    std::vector<std::string> BodyParts;  // sent 150 ms apart
    AppUpdateCheckResult Expected;
    std::string PostedLink;  // when Newer
};

class ManifestTest : public OnlineTest, public ::testing::WithParamInterface<ManifestCase>
{
protected:
    // The check is built with a fixed clock, so a recorded hour can be compared with CheckedHour.
    // Page receives any notice, and Profile receives the recorded time.
    AppUpdateCheck Check()
    {
        AppUpdateCheck check;
        check.Page = m_Window;
        check.OwnVersion = Own;
        check.Profile = m_Profile;
        check.Now = [] { return CheckedAt; };
        return check;
    }
};

TEST_P(ManifestTest, PostsTheNoticeOrRecordsTheCheckOrDoesNothing)
{
    const ManifestCase& c = GetParam();
    HttpsServer server(TestPki::Get().ProductionHosts);
    server.Routes().Get("/s/versions.txt", [&c](const httplib::Request&, httplib::Response& response) {
        response.status = c.Status;
        std::vector<std::string> parts = c.BodyParts;
        std::size_t size = 0;
        for (const std::string& part : parts)
            size += part.size();
        // The total size is declared up front. On its first call, at offset 0, the provider writes
        // every part, pausing 150 ms between parts so the body reaches the client in separate
        // pieces. Later calls write nothing.
        response.set_content_provider(size, "application/json",
                                      [parts](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          if (offset > 0)
                                              return true;
                                          for (std::size_t i = 0; i < parts.size(); ++i)
                                          {
                                              if (i > 0)
                                                  std::this_thread::sleep_for(std::chrono::milliseconds(150));
                                              sink.write(parts[i].data(), parts[i].size());
                                          }
                                          return true;
                                      });
    });
    RouteTo(server.Port());

    EXPECT_EQ(CheckForAppUpdate(Check()), c.Expected);

    auto posted = m_Queue.TakePending();
    // Newer means exactly one message, WM_APPUPDATEAVAILABLE, posted to the page with both
    // parameters zero and an AppUpdateAvailable payload that carries the offered link.
    if (c.Expected == AppUpdateCheckResult::Newer)
    {
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].Window, m_Window);
        EXPECT_EQ(posted[0].Message.Message, WM_APPUPDATEAVAILABLE);
        EXPECT_EQ(posted[0].Message.WParam, 0u);
        EXPECT_EQ(posted[0].Message.LParam, 0);
        const AppUpdateAvailable* available = posted[0].Message.PayloadAs<AppUpdateAvailable>();
        ASSERT_NE(available, nullptr);
        EXPECT_EQ(available->Link, c.PostedLink);
    }
    else
    {
        EXPECT_TRUE(posted.empty());
    }
    // Only a NotNewer result records the hour. Newer and Failed leave the profile unwritten.
    if (c.Expected == AppUpdateCheckResult::NotNewer)
        EXPECT_EQ(m_Profile->Get("Update/LastCheckTime"), std::to_string(CheckedHour));
    else
        EXPECT_EQ(m_Profile->Writes(), 0);
    // Each check makes exactly one request, with no retry, even when it fails.
    EXPECT_EQ(server.Requests().size(), 1u);
}

// A newer version with no link fails, but an older one needs no link. A local path passes through
// as the link. A link that is not UTF-8 fails. A 404 fails even with a valid body. The body split
// in two arrives 150 ms apart mid-object and still parses, so the reader waits for the whole body.
INSTANTIATE_TEST_SUITE_P(
    Site, ManifestTest,
    ::testing::Values(
        ManifestCase{"Newer", 200, {Manifest("2.0.2.0")}, AppUpdateCheckResult::Newer,
                     "https://www.halvorix.example/get"},
        ManifestCase{"Equal", 200, {Manifest("2.0.1.0")}, AppUpdateCheckResult::NotNewer, ""},
        ManifestCase{"Older", 200, {Manifest("1.9.9.9")}, AppUpdateCheckResult::NotNewer, ""},
        ManifestCase{"OlderWithoutLink", 200, {Manifest("2.0.0.9", "")}, AppUpdateCheckResult::NotNewer, ""},
        ManifestCase{"NewerWithoutLink", 200, {Manifest("3.0.0.0", "")}, AppUpdateCheckResult::Failed, ""},
        ManifestCase{"NewerWithLocalPath", 200, {Manifest("3.0.0.0", "/usr/bin/xterm")},
                     AppUpdateCheckResult::Newer, "/usr/bin/xterm"},
        ManifestCase{"LinkNotUtf8", 200, {Manifest("3.0.0.0", "https://x.example/\xC3(")},
                     AppUpdateCheckResult::Failed, ""},
        ManifestCase{"TwoNumbers", 200, {Manifest("2.1")}, AppUpdateCheckResult::Failed, ""},
        ManifestCase{"VersionOutOfRange", 200, {Manifest("99999999999.0.0.0")}, AppUpdateCheckResult::Failed, ""},
        ManifestCase{"VersionMissing", 200, {"{\"Ostrelan\":{\"SettingsApplication\":{}}}"},
                     AppUpdateCheckResult::Failed, ""},
        ManifestCase{"NotJson", 200, {"<html>moved</html>"}, AppUpdateCheckResult::Failed, ""},
        ManifestCase{"NotFound", 404, {Manifest("2.0.2.0")}, AppUpdateCheckResult::Failed, ""},
        ManifestCase{"EmptyBody", 200, {}, AppUpdateCheckResult::Failed, ""},
        ManifestCase{"BodyInTwoPieces", 200, {"{\"Ostrelan\":{\"SettingsApplication\":", "{\"Windows\":{"
                                                                                       "\"Version\":\"2.1.0.0\","
                                                                                       "\"Link\":\"https://a.example/"
                                                                                       "\"}}}}"},
                     AppUpdateCheckResult::Newer, "https://a.example/"}),
    [](const ::testing::TestParamInfo<ManifestCase>& info) { return std::string(info.param.Name); });

TEST_F(OnlineTest, TransportFailuresOfTheCheckAreSilent)
{
    // No clock is set here, so the default one is used. Nothing is recorded in any of these cases
    // anyway.
    auto check = [&] {
        AppUpdateCheck c;
        c.Page = m_Window;
        c.OwnVersion = Own;
        c.Profile = m_Profile;
        return CheckForAppUpdate(c);
    };
    auto serving = [](const TestCredential& credential) {
        auto server = std::make_unique<HttpsServer>(credential);
        server->Routes().Get("/s/versions.txt", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(Manifest("9.0.0.0"), "application/json");
        });
        server->Routes().Get("/to-http", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("http://www.halvorix.example/s/versions.txt");
        });
        return server;
    };

    auto untrusted = serving(TestPki::Get().SelfSigned);
    RouteTo(untrusted->Port());
    // A self-signed certificate and a certificate for another host must both be rejected during
    // the handshake.
    EXPECT_EQ(check(), AppUpdateCheckResult::Failed);
    auto wrongHost = serving(TestPki::Get().WrongHost);
    RouteTo(wrongHost->Port());
    EXPECT_EQ(check(), AppUpdateCheckResult::Failed);
    RouteTo(ClosedPort());
    EXPECT_EQ(check(), AppUpdateCheckResult::Failed);
    // The listener accepts the connection but never answers, so only the HTTP time limits end this
    // request.
    SilentListener silent;
    RouteTo(silent.Port());
    EXPECT_EQ(check(), AppUpdateCheckResult::Failed);
    EXPECT_EQ(silent.TakeConnections(), 1);

    EXPECT_TRUE(m_Queue.TakePending().empty());
    EXPECT_EQ(m_Profile->Writes(), 0);
    // The TLS servers never saw a request, which shows the check stopped at the certificate and
    // not after sending.
    EXPECT_TRUE(untrusted->Requests().empty());
    EXPECT_TRUE(wrongHost->Requests().empty());
}

TEST_F(OnlineTest, TheWorkerPostsToThePageAndAResultForAPageThatIsGoneIsDropped)
{
    HttpsServer server(TestPki::Get().ProductionHosts);
    server.Routes().Get("/s/versions.txt", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(Manifest("9.0.0.0"), "application/json");
    });
    RouteTo(server.Port());

    // StartAppUpdateCheck runs the check on a worker thread. The wait gives it up to 10 s to post,
    // and the join makes sure the worker has ended before the queue is read.
    StartAppUpdateCheck(m_Window);
    ASSERT_TRUE(m_Queue.WaitForPending(1, std::chrono::seconds(10)));
    platform::JoinWorkerThreads();
    auto posted = m_Queue.TakePending();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].Window, m_Window);
    ASSERT_NE(posted[0].Message.PayloadAs<AppUpdateAvailable>(), nullptr);
    EXPECT_EQ(posted[0].Message.PayloadAs<AppUpdateAvailable>()->Link, "https://www.halvorix.example/get");

    // The page's window is gone by the time the worker ends: nothing is queued for it.
    struct Page : platform::MessageReceiver
    {
        void OnMessage(platform::WindowMessage&) override { ++Received; }
        int Received = 0;
    } page;
    // Registering and at once unregistering yields a handle to a window that no longer exists. The
    // check still finds a newer version, but its notice is dropped: nothing is queued, nothing is
    // dispatched, and the receiver is never called.
    platform::WindowHandle gone = platform::RegisterWindow(page);
    platform::UnregisterWindow(gone);
    AppUpdateCheck check;
    check.Page = gone;
    EXPECT_EQ(CheckForAppUpdate(check), AppUpdateCheckResult::Newer);
    EXPECT_EQ(m_Queue.PendingCount(), 0u);
    EXPECT_EQ(m_Queue.DispatchPending(), 0u);
    EXPECT_EQ(page.Received, 0);
    // One request came from the worker and one from the direct call.
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(OnlineTest, ExitDoesNotWaitForAServerThatNeverAnswers)
{
    SilentListener silent;
    RouteTo(silent.Port());
    platform::HttpLimits limits = platform::GetHttpLimits();
    // Longer than the suite's own time-out: only the stop can end the request in time.
    limits.Connect = std::chrono::minutes(2);
    limits.Total = std::chrono::minutes(2);
    platform::SetHttpLimits(limits);

    StartAppUpdateCheck(m_Window);
    // Waiting for the connection makes the join happen while the request is still in flight, so
    // the join itself has to stop it.
    ASSERT_TRUE(WaitUntil([&] { return silent.TakeConnections() > 0; }, std::chrono::seconds(10)));
    platform::JoinWorkerThreads();
    // A stopped check neither posts nor records.
    EXPECT_TRUE(m_Queue.TakePending().empty());
    EXPECT_EQ(m_Profile->Writes(), 0);
}

TEST_F(OnlineTest, TheShellsProfileStoreBacksTheCheckTime)
{
    // The file is removed first, so the profile starts with no record and the check is due.
    std::filesystem::path file = TestPki::Get().AuthorityFile.parent_path() / "profile-check-time.conf";
    std::filesystem::remove(file);
    auto profile = std::make_shared<OnlineProfileOver<ProfileStore>>(ProfileStore(file.string()));
    SetOnlineProfile(profile);

    HttpsServer server(TestPki::Get().ProductionHosts);
    server.Routes().Get("/s/versions.txt", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(Manifest("1.0.0.0"), "application/json");
    });
    RouteTo(server.Port());

    EXPECT_TRUE(IsAppUpdateCheckDue(false));
    AppUpdateCheck check;  // the profile installed, the program's own version and the clock
    check.Page = m_Window;
    EXPECT_EQ(CheckForAppUpdate(check), AppUpdateCheckResult::NotNewer);
    EXPECT_FALSE(IsAppUpdateCheckDue(false));
    // A fresh ProfileStore rereads the file. The key Update/LastCheckTime is stored as section
    // Update, key LastCheckTime, and holds the current hour.
    EXPECT_EQ(ProfileStore(file.string()).GetProfileInt("Update", "LastCheckTime", 0),
              unsigned(SecondsSince1970() / 3600));
    // Only the owner may read and write the stored profile.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}
