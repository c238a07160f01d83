// Loopback HTTPS for the online services: a test certificate authority and certificates made when the tests run, an
// HTTPS server (cpp-httplib) that records what it receives, a listener that never answers, and a fixture that routes
// the production host names to them, shrinks the time-outs and installs an in-memory profile.
#pragma once

#include "online/OnlineProfile.h"
#include "platform/Http.h"
#include "tests/device/DeviceLinkFixture.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A key and its certificate.
struct TestCredential
{
    std::shared_ptr<EVP_PKEY> Key;
    std::shared_ptr<X509> Certificate;
};

// Made once per test program: a CA, a leaf it signs for the production hosts, a leaf it signs for another host
// name, and a self-signed leaf for the production hosts that no one trusts.
struct TestPki
{
    TestCredential Authority;
    TestCredential ProductionHosts;
    TestCredential WrongHost;
    TestCredential SelfSigned;
    std::filesystem::path AuthorityFile;  // the CA in PEM form, for the client

    static const TestPki& Get();
};

struct RecordedRequest
{
    std::string Method;
    std::string Target;  // path and query as sent
    std::string Host;    // the Host header
    httplib::Headers Headers;
    std::string Body;
};

// An HTTPS server on 127.0.0.1 with a port of its own, in a thread of its own; stops when destroyed.
class HttpsServer
{
public:
    explicit HttpsServer(const TestCredential& credential);
    ~HttpsServer();

    int Port() const { return m_Port; }
    httplib::Server& Routes() { return *m_Server; }
    std::vector<RecordedRequest> Requests() const;

private:
    std::unique_ptr<httplib::SSLServer> m_Server;
    int m_Port = 0;
    std::thread m_Thread;
    mutable std::mutex m_Mutex;
    std::vector<RecordedRequest> m_Requests;
};

// A TCP port on 127.0.0.1 that takes connections into its backlog and never answers them.
class SilentListener
{
public:
    SilentListener();
    ~SilentListener();
    int Port() const { return m_Port; }
    // Accepts whatever has connected since the last call, and keeps it open; the number of connections.
    int TakeConnections();

private:
    int m_Socket = -1;
    std::vector<int> m_Clients;
    int m_Port = 0;
};

// A port on 127.0.0.1 on which nothing listens.
int ClosedPort();

// The profile in memory. Thread-safe.
class TestProfile : public OnlineProfile
{
public:
    unsigned int GetProfileInt(const std::string& section, const std::string& entry, int defaultValue) override;
    bool WriteProfileInt(const std::string& section, const std::string& entry, int value) override;
    std::string GetProfileString(const std::string& section, const std::string& entry,
                                 const std::string& defaultValue) override;

    void Set(const std::string& key, const std::string& value);
    std::optional<std::string> Get(const std::string& key) const;  // key: "Section/Entry"
    int Writes() const;

private:
    mutable std::mutex m_Mutex;
    std::map<std::string, std::string> m_Values;
    int m_Writes = 0;
};

class OnlineTest : public DeviceLinkTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Sends the production host names to this port on loopback (the CA file stays the test CA).
    void RouteTo(int port);
    void RouteTo(const std::vector<std::string>& connectTo);

    std::shared_ptr<TestProfile> m_Profile = std::make_shared<TestProfile>();
};
