// The HTTPS layer against loopback servers: production address forms, whole bodies, certificate and host checks,
// https-only redirects, time-outs, the body cap, header checks and a stop that ends a request at once.
#include "tests/online/OnlineFixture.h"

#include "online/ServiceConfig.h"

#include <gtest/gtest.h>

#include <functional>
#include <stop_token>
#include <thread>

namespace
{

// The manifest address keeps the production host name; RouteTo sends that name to a loopback port,
// so the client connects locally while the Host header and the certificate check still see the
// production name.
const std::string SiteUrl = std::string("https://") + OSTRELAN_UPDATE_SITE_HOST + "/s/versions.txt";

// The transport failure a GET of the site's manifest ends with; nullopt when it succeeded.
std::optional<CInternetException> FailureOf(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const CInternetException& failure)
    {
        // The exception is returned by value so the test can read its message and error code after
        // the call. Exceptions of any other type pass through and fail the test.
        return failure;
    }
    return std::nullopt;
}

}  // namespace

// The server pauses 200 ms between two chunks, so a client that stopped after the first read would
// see only "first half, ".
TEST_F(OnlineTest, AGetReachesTheServerByTheProductionNameAndReadsABodySentInPieces)
{
    HttpsServer server(TestPki::Get().ProductionHosts);
    server.Routes().Get("/s/versions.txt", [](const httplib::Request&, httplib::Response& response) {
        // A chunked reply carries no Content-Length, so any length the client reports must come
        // from the bytes it has actually received.
        response.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
            sink.write("first half, ", 12);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            sink.write("second half", 11);
            sink.done();
            return true;
        });
    });
    RouteTo(server.Port());

    // The session's agent string becomes the User-Agent header, which is checked below.
    CInternetSession session("Ostrelan");
    std::unique_ptr<CHttpFile> file = session.OpenURL(SiteUrl, INTERNET_FLAG_SECURE, "X-Probe: 1\n");
    std::uint32_t status = 0;
    ASSERT_TRUE(file->QueryInfoStatusCode(status));
    EXPECT_EQ(status, 200u);
    // 23 = 12 + 11, the whole chunked body, is reported before ReadAll runs. After ReadAll
    // consumes it, the length left is 0.
    EXPECT_EQ(file->GetLength(), 23u);
    EXPECT_EQ(file->ReadAll(), "first half, second half");
    EXPECT_EQ(file->GetLength(), 0u);

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Method, "GET");
    EXPECT_EQ(requests[0].Target, "/s/versions.txt");
    // The Host header keeps the production name even though the connection went to 127.0.0.1.
    EXPECT_EQ(requests[0].Host, OSTRELAN_UPDATE_SITE_HOST);
    EXPECT_EQ(requests[0].Headers.find("User-Agent")->second, "Ostrelan");
    EXPECT_EQ(requests[0].Headers.find("X-Probe")->second, "1");
}

TEST_F(OnlineTest, AGetFollowsARedirectToHttpsOnly)
{
    HttpsServer server(TestPki::Get().ProductionHosts);
    server.Routes().Get("/s/versions.txt", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(std::string("https://") + OSTRELAN_UPDATE_SITE_HOST + "/moved.txt");
    });
    server.Routes().Get("/moved.txt", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("moved", "text/plain");
    });
    server.Routes().Get("/to-http", [](const httplib::Request&, httplib::Response& response) {
        // Port 443 of the same host is routed to this same server, so only the http scheme
        // separates this hop from the one that was followed.
        response.set_redirect(std::string("http://") + OSTRELAN_UPDATE_SITE_HOST + ":" + "443/moved.txt");
    });
    RouteTo(server.Port());

    CInternetSession session;
    // This fetch costs two requests: /s/versions.txt and then /moved.txt.
    EXPECT_EQ(session.OpenURL(SiteUrl)->ReadAll(), "moved");

    const std::string toHttp = std::string("https://") + OSTRELAN_UPDATE_SITE_HOST + "/to-http";
    auto refused = FailureOf([&] { session.OpenURL(toHttp); });
    ASSERT_TRUE(refused.has_value());
    // The http address was never asked for.
    auto requests = server.Requests();
    // 3 = the two requests from the followed redirect plus /to-http. A fourth request would mean
    // the http hop had been taken.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].Target, "/to-http");
}

TEST_F(OnlineTest, APlainHttpAddressIsRefusedBeforeAnyConnection)
{
    SilentListener listener;
    // Port 80 of the site host is mapped to a listener that counts connections, so any attempt to
    // connect would show up in TakeConnections.
    RouteTo({std::string(OSTRELAN_UPDATE_SITE_HOST) + ":80:127.0.0.1:" + std::to_string(listener.Port())});
    CInternetSession session;
    EXPECT_TRUE(FailureOf([&] { session.OpenURL(std::string("http://") + OSTRELAN_UPDATE_SITE_HOST + "/"); }));
    EXPECT_EQ(listener.TakeConnections(), 0);
}

struct TransportCase
{
    const char* Name;
    // Serve sets up whatever the case needs and fills the server pointer only when it starts an
    // HTTPS server, so the test can check that server afterwards.
    std::function<int(std::unique_ptr<HttpsServer>&, SilentListener&)> Serve;  // the port to route to
    // MessagePart is text that the error message must contain, besides the host name.
    const char* MessagePart;
};

class TransportFailureTest : public OnlineTest, public ::testing::WithParamInterface<TransportCase>
{
};

TEST_P(TransportFailureTest, FailsWithAnInternetExceptionNamingTheHost)
{
    std::unique_ptr<HttpsServer> server;
    SilentListener listener;
    RouteTo(GetParam().Serve(server, listener));

    CInternetSession session;
    auto failure = FailureOf([&] { session.OpenURL(SiteUrl); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->GetErrorMessage().find(OSTRELAN_UPDATE_SITE_HOST), std::string::npos)
        << failure->GetErrorMessage();
    EXPECT_NE(failure->GetErrorMessage().find(GetParam().MessagePart), std::string::npos)
        << failure->GetErrorMessage();
    if (server)
    {
        // Requests are recorded only after routing. An empty list shows the request was refused
        // before any HTTP request was read.
        EXPECT_TRUE(server->Requests().empty());
    }
}

std::unique_ptr<HttpsServer> ServingOk(const TestCredential& credential)
{
    auto server = std::make_unique<HttpsServer>(credential);
    // The ".*" pattern matches every path, so any request that got through TLS would be answered
    // 200 and recorded.
    server->Routes().Get(".*", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("{}", "application/json");
    });
    return server;
}

INSTANTIATE_TEST_SUITE_P(
    Https, TransportFailureTest,
    ::testing::Values(
        TransportCase{"UntrustedCertificate",
                      [](std::unique_ptr<HttpsServer>& server, SilentListener&) {
                          // SelfSigned names the production hosts but is signed by its own key,
                          // not by the CA in AuthorityFile that the client trusts.
                          server = ServingOk(TestPki::Get().SelfSigned);
                          return server->Port();
                      },
                      "certificate"},
        TransportCase{"CertificateForAnotherHost",
                      [](std::unique_ptr<HttpsServer>& server, SilentListener&) {
                          // WrongHost is signed by the trusted CA, but its only name is
                          // wrong.test.invalid.
                          server = ServingOk(TestPki::Get().WrongHost);
                          return server->Port();
                      },
                      "certificate"},
        TransportCase{"ConnectionRefused", [](std::unique_ptr<HttpsServer>&, SilentListener&) { return ClosedPort(); },
                      "Couldn't connect"},
        TransportCase{"ServerThatNeverAnswers",
                      [](std::unique_ptr<HttpsServer>&, SilentListener& listener) { return listener.Port(); },
                      "timeout"}),
    [](const ::testing::TestParamInfo<TransportCase>& info) { return std::string(info.param.Name); });

TEST_F(OnlineTest, ABodyOverTheCapFails)
{
    HttpsServer server(TestPki::Get().ProductionHosts);
    server.Routes().Get("/s/versions.txt", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(2048, 'x'), "text/plain");
    });
    RouteTo(server.Port());
    platform::HttpLimits limits = platform::GetHttpLimits();
    // 2047 is one byte under the 2048-byte body. Raising the cap to 2048 below makes the same body
    // pass, so a body exactly at the cap is accepted.
    limits.MaxBody = 2047;
    platform::SetHttpLimits(limits);

    CInternetSession session;
    auto failure = FailureOf([&] { session.OpenURL(SiteUrl); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->m_dwError, HttpErrorBodyTooLarge);

    limits.MaxBody = 2048;
    platform::SetHttpLimits(limits);
    EXPECT_EQ(session.OpenURL(SiteUrl)->ReadAll().size(), 2048u);
}

TEST_F(OnlineTest, APostSendsItsBodyAndHeaderLinesAndDoesNotFollowARedirect)
{
    HttpsServer server(TestPki::Get().ProductionHosts);
    server.Routes().Post("/v0/base/table", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(std::string("https://") + OSTRELAN_PRODUCTION_API_HOST + "/elsewhere");
    });
    RouteTo(server.Port());

    CInternetSession session;
    // The connection names the API host. RouteTo maps that host to the same loopback server as the
    // site host.
    auto connection = session.GetHttpConnection(OSTRELAN_PRODUCTION_API_HOST);
    auto request = connection->OpenRequest("POST", "v0/base/table");
    std::uint32_t status = 0;
    // No status is available before SendRequest has run.
    EXPECT_FALSE(request->QueryInfoStatusCode(status));
    // The empty line between the two header lines is skipped, as both headers arrive. The body is
    // 7 bytes with a NUL in the middle ('{"a":' is 5, then \0 and '}'), and it must arrive whole.
    request->SendRequest("Accept: application/json\n\nAuthorization: Bearer k\n", std::string("{\"a\":\0}", 7));
    ASSERT_TRUE(request->QueryInfoStatusCode(status));
    // The 302 is handed back to the caller. The single recorded request below shows the redirect
    // was not followed.
    EXPECT_EQ(status, 302u);

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Method, "POST");
    EXPECT_EQ(requests[0].Body, std::string("{\"a\":\0}", 7));
    EXPECT_EQ(requests[0].Host, OSTRELAN_PRODUCTION_API_HOST);
    EXPECT_EQ(requests[0].Headers.find("Accept")->second, "application/json");
    EXPECT_EQ(requests[0].Headers.find("Authorization")->second, "Bearer k");
    EXPECT_EQ(requests[0].Headers.count("Expect"), 0u);

    request->Close();
    EXPECT_FALSE(request->HasRequest());
    // After Close the request is dropped, so no status can be queried any more.
    EXPECT_FALSE(request->QueryInfoStatusCode(status));
}

TEST_F(OnlineTest, AHeaderLineWithAControlCharacterIsRefusedBeforeAnyConnection)
{
    SilentListener listener;
    RouteTo(listener.Port());
    CInternetSession session;
    // The three lines contain a carriage return, a tab and DEL. Each one must be refused on its
    // own, without a connection being made.
    for (const char* headers : {"Authorization: Bearer a\rX-Injected: 1\n", "A: b\tc\n", "A: \x7f\n"})
    {
        auto failure = FailureOf([&] { session.OpenURL(SiteUrl, 0, headers); });
        ASSERT_TRUE(failure.has_value()) << headers;
        EXPECT_EQ(failure->m_dwError, HttpErrorBadRequest);
        // The error message must not repeat the header value.
        EXPECT_EQ(failure->GetErrorMessage().find("Bearer"), std::string::npos);
    }
    EXPECT_EQ(listener.TakeConnections(), 0);
}

TEST_F(OnlineTest, AStopEndsARequestThatWaitsForAnAnswer)
{
    SilentListener listener;
    RouteTo(listener.Port());
    platform::HttpLimits limits = platform::GetHttpLimits();
    limits.Connect = std::chrono::minutes(1);  // the TLS handshake counts as connecting
    // Both limits are a minute, far above the 10 s wait below, so within the test only the stop
    // can end the request.
    limits.Total = std::chrono::minutes(1);
    platform::SetHttpLimits(limits);

    std::stop_source stop;
    std::jthread stopper([&] {
        // The stop is requested only once the listener has taken a TCP connection, so it lands
        // while the client is waiting for the TLS answer.
        WaitUntil([&] { return listener.TakeConnections() > 0; }, std::chrono::seconds(10));
        stop.request_stop();
    });
    CInternetSession session({}, stop.get_token());
    auto failure = FailureOf([&] { session.OpenURL(SiteUrl); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->m_dwError, HttpErrorStopped);
}

struct UrlCase
{
    const char* Url;
    bool Https;
};

class HttpsUrlTest : public ::testing::TestWithParam<UrlCase>
{
};

TEST_P(HttpsUrlTest, OnlyAbsoluteHttpsAddressesWithAHostPass)
{
    // The cases show that the scheme is matched without regard to case, that a host must follow
    // it, and that a leading space or an embedded newline fails the check.
    EXPECT_EQ(platform::IsHttpsUrl(GetParam().Url), GetParam().Https) << GetParam().Url;
}

INSTANTIATE_TEST_SUITE_P(Links, HttpsUrlTest,
                         ::testing::Values(UrlCase{"https://www.halvorix.example/download", true},
                                           UrlCase{"HTTPS://host.example/a?b=c#d", true},
                                           UrlCase{"hTtPs://host.example:8443", true},
                                           UrlCase{"http://host.example/", false},
                                           UrlCase{"file:///usr/bin/xterm", false},
                                           UrlCase{"C:\\setup.exe", false},
                                           UrlCase{"/usr/bin/xterm", false},
                                           UrlCase{"//host.example/path", false},
                                           UrlCase{"https://", false},
                                           UrlCase{"javascript:alert(1)", false},
                                           UrlCase{" https://host.example/", false},
                                           UrlCase{"https://host.example/\nfile:///x", false},
                                           UrlCase{"", false}));
